// Every mark depends on its arguments alone and leaves the context's state alone.
#include "Palette.h"
#include "RecordingContext.h"
#include "SamePixels.h"
#include "Wear.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using morvtest::samePixels;

// A named mark paired with a call that always draws it with the same fixed arguments, seeds
// included.
struct Mark
{
    const char* name;
    std::function<void (juce::Graphics&)> draw;
};

// Built once on first use and shared by every test; its order is the order in which render and the
// afterEverything run draw the marks.
const std::vector<Mark>& allMarks()
{
    static const std::vector<Mark> marks{
        {"stain", [] (juce::Graphics& g) { wear::stain (g, 60.0f, 40.0f, 30.0f, col::morvStain, 0.4f); }},
        {"corrosionPatch",
         [] (juce::Graphics& g) { wear::corrosionPatch (g, 120.0f, 60.0f, 25.0f, 11u, 14, 0.8f); }},
        {"scuffs",
         [] (juce::Graphics& g) {
             wear::scuffs (g, {10.0f, 90.0f, 180.0f, 50.0f}, 5u, 9, 0.5f);
         }},
        {"screw", [] (juce::Graphics& g) { wear::screw (g, 30.0f, 30.0f, 9.0f, 0.7f); }},
        {"corrosionDrip",
         [] (juce::Graphics& g) { wear::corrosionDrip (g, 170.0f, 20.0f, 60.0f, 8u, 0.6f); }},
        {"dent", [] (juce::Graphics& g) { wear::dent (g, 90.0f, 120.0f, 21u); }},
        {"agedText",
         [] (juce::Graphics& g)
         {
             wear::agedText (g, morvtest::monospacedFont (16.0f), "COLOR", 100.0f, 150.0f, 2.5f, 1, col::ink,
                             col::panel, 4u, true);
         }},
    };
    return marks;
}

juce::Image render (float scale)
{
    // A cleared 260 by 200 software image. Every mark draws through the same Graphics, so later
    // marks land over earlier ones.
    juce::Image image (juce::Image::ARGB, 260, 200, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // At 1.37 the marks' coordinates fall between pixels, so anti-aliased edges are compared as
    // well.
    g.addTransform (juce::AffineTransform::scale (scale));
    for (const auto& mark : allMarks())
        mark.draw (g);
    return image;
}

} // namespace

TEST (WearMarks, NeverTouchTheTransformClipOrSavedState)
{
    for (const auto& mark : allMarks())
    {
        // A fresh context for each mark, so one mark's counts never carry into the next.
        morvtest::RecordingContext context;
        {
            juce::Graphics g (context);
            mark.draw (g);
        }
        // A mark that recorded nothing would pass the zero checks without drawing, so an empty ops
        // list fails.
        EXPECT_FALSE (context.ops.empty()) << mark.name;
        EXPECT_EQ (context.transformOrClipChanges, 0) << mark.name;
        EXPECT_EQ (context.saves, 0) << mark.name;
        EXPECT_EQ (context.restores, 0) << mark.name;
    }
}

// The check above must still see a mark that saves the state or clips, while
// letting through the saved state that the framework puts around a line of text.
TEST (WearMarks, RecordingContextCountsOnlyWhatTheDrawingCodeDoes)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::Graphics&)> draw;
        int saves, restores, transformOrClipChanges;
    };
    // Plain text leaves every count at zero because the framework's own save holds only glyphs; a
    // save around a clip or a transform counts one save, one restore and one change.
    const Case cases[] = {
        {"a line of text", [] (juce::Graphics& g) { g.drawSingleLineText ("COLOR", 10, 20); }, 0, 0, 0},
        {"a saved clip around a fill",
         [] (juce::Graphics& g)
         {
             g.saveState();
             g.reduceClipRegion (0, 0, 50, 50);
             g.fillRect (0, 0, 80, 80);
             g.restoreState();
         },
         1, 1, 1},
        {"a saved transform around text",
         [] (juce::Graphics& g)
         {
             g.saveState();
             g.addTransform (juce::AffineTransform::scale (2.0f));
             g.drawSingleLineText ("COLOR", 10, 20);
             g.restoreState();
         },
         1, 1, 1},
    };
    for (const auto& c : cases)
    {
        morvtest::RecordingContext context;
        {
            juce::Graphics g (context);
            g.setFont (morvtest::monospacedFont (16.0f));
            c.draw (g);
        }
        EXPECT_FALSE (context.ops.empty()) << c.name;
        EXPECT_EQ (context.saves, c.saves) << c.name;
        EXPECT_EQ (context.restores, c.restores) << c.name;
        EXPECT_EQ (context.transformOrClipChanges, c.transformOrClipChanges) << c.name;
    }
}

TEST (WearMarks, DrawTheSameWhateverWasDrawnBefore)
{
    for (const auto& mark : allMarks())
    {
        // record draws the mark on a fresh context. The second run draws every mark, this one
        // included, then this mark once more.
        const auto alone = morvtest::record (mark.draw);
        const auto afterEverything = morvtest::record (
            [&] (juce::Graphics& g)
            {
                for (const auto& other : allMarks())
                    other.draw (g);
                mark.draw (g);
            });
        // The mark's ops must be the last alone.size() ops of the longer run; checking the size
        // first keeps the subtraction from going before begin.
        ASSERT_GE (afterEverything.size(), alone.size());
        // Example: with 3 ops alone and 40 after everything, the tail is ops 37 to 39, which must
        // equal the lone run op for op, fill, path and glyphs included.
        const std::vector<morvtest::DrawOp> tail (afterEverything.end() - (std::ptrdiff_t) alone.size(),
                                                  afterEverything.end());
        EXPECT_EQ (tail, alone) << mark.name;
    }
}

TEST (WearMarks, RenderIdenticalPixelsEveryTime)
{
    for (float scale : {1.0f, 1.37f})
    {
        const auto first = render (scale);
        const auto second = render (scale);
        EXPECT_TRUE (samePixels (first, second)) << scale;
        // Two blank images would also compare equal, so each render must differ from an untouched
        // cleared image.
        EXPECT_FALSE (
            samePixels (first, juce::Image (juce::Image::ARGB, 260, 200, true, juce::SoftwareImageType())))
            << "something was drawn";
    }
}
