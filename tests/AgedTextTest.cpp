// Aged lettering: letter placement, emboss passes and the wear drawn over them.
#include "Palette.h"
#include "RecordingContext.h"
#include "Wear.h"

#include <gtest/gtest.h>

#include <cmath>

using morvtest::asSegment;
using morvtest::DrawOp;

namespace
{
const juce::Colour ink = col::ink.withAlpha (0.9f);
const juce::Colour base = col::panel;
constexpr float fontHeight = 20.0f;

struct Label
{
    std::vector<DrawOp> letters, chips, specks, scratches;
};

// Defaults used by every test unless it overrides a field: "GRIT" at x 10 on baseline 50, tracking
// 2, left-justified, seed 7 and no emboss.
struct Args
{
    juce::String text = "GRIT";
    float x = 10.0f, baseline = 50.0f, tracking = 2.0f;
    int justification = 0;
    uint32_t seed = 7;
    bool emboss = false;
};

// Draws a label and sorts what arrived: the glyphs first, then chips of the base
// colour, black specks and finally scratches (the only lines).
Label draw (const Args& a)
{
    // The recording keeps every draw operation agedText makes, in the order it makes them.
    const auto ops = morvtest::record (
        [&] (juce::Graphics& g)
        {
            wear::agedText (g, morvtest::monospacedFont (fontHeight), a.text, a.x, a.baseline, a.tracking,
                            a.justification, ink, base, a.seed, a.emboss);
        });
    Label label;
    size_t i = 0;
    // Glyphs come first, so the leading run of text operations is taken as the letters; the first
    // non-text operation ends it.
    for (; i < ops.size() && ops[i].isText(); ++i)
        label.letters.push_back (ops[i]);
    // The colour is compared at full alpha because chips and specks vary in alpha, and line
    // segments are excluded so that a black scratch is not taken for a speck.
    auto isPlainFill = [] (const DrawOp& op, juce::Colour rgb)
    { return !op.isText() && !asSegment (op.path) && op.colour().withAlpha ((juce::uint8) 255) == rgb; };
    // Chips and then specks are taken as consecutive runs, each ending at the first operation that
    // does not match, so a chip drawn after a speck would be counted among the scratches.
    for (; i < ops.size() && isPlainFill (ops[i], base); ++i)
        label.chips.push_back (ops[i]);
    for (; i < ops.size() && isPlainFill (ops[i], juce::Colours::black); ++i)
        label.specks.push_back (ops[i]);
    // Whatever follows the specks is counted as a scratch; WearCountsFollowTheNumberOfCharacters
    // checks that each one really is a segment.
    for (; i < ops.size(); ++i)
        label.scratches.push_back (ops[i]);
    return label;
}

// Uses the same font and height as draw, so widths here match the glyph advances that agedText
// uses.
float width (const juce::String& text)
{
    return morvtest::stringWidth (morvtest::monospacedFont (fontHeight), text);
}

// Chips, specks and scratches are joined in drawing order, so equality also requires the same
// order.
std::vector<DrawOp> wearOf (const Label& l)
{
    std::vector<DrawOp> all (l.chips);
    all.insert (all.end(), l.specks.begin(), l.specks.end());
    all.insert (all.end(), l.scratches.begin(), l.scratches.end());
    return all;
}

class AgedText : public ::testing::Test
{
protected:
    // A zero width means no monospaced font was found; every width-based expectation would then be
    // meaningless, so each test stops here.
    void SetUp() override
    {
        ASSERT_GT (width ("M"), 0.0f) << "the tests need a monospaced system font (fonts-dejavu-core)";
    }
};
} // namespace

TEST_F (AgedText, WearCountsFollowTheNumberOfCharacters)
{
    struct Case
    {
        const char* text;
        size_t chips, specks, scratches;
    };
    // Short labels, including the empty one, still get 3 chips, 2 specks and 1 scratch; from
    // "INPUT" (5 characters: 4, 2, 2) on the counts grow, reaching 18, 10 and 3 at 20 characters.
    const Case cases[] = {
        {"", 3, 2, 1},
        {"A", 3, 2, 1},
        {"GAIN", 3, 2, 1},
        {"INPUT", 4, 2, 2},
        {"OUTPUT", 5, 3, 2},
        {"ABCDEFGH", 7, 4, 2},
        {"ABCDEFGHI", 8, 4, 3},
        {"ABCDEFGHIJKL", 10, 6, 3},
        {"ABCDEFGHIJKLMNOPQRST", 18, 10, 3},
    };
    for (const auto& c : cases)
    {
        Args a;
        a.text = c.text;
        const auto label = draw (a);
        // Without emboss each character is exactly one text operation.
        EXPECT_EQ (label.letters.size(), (size_t) a.text.length()) << c.text;
        EXPECT_EQ (label.chips.size(), c.chips) << c.text;
        EXPECT_EQ (label.specks.size(), c.specks) << c.text;
        // ASSERT rather than EXPECT, so a wrong scratch count ends the whole test instead of
        // moving on to the next case.
        ASSERT_EQ (label.scratches.size(), c.scratches) << c.text;
        for (const auto& s : label.scratches)
            EXPECT_TRUE (asSegment (s.path)) << c.text;
    }
}

TEST_F (AgedText, EmbossDrawsHighlightAndShadowUnderEachLetter)
{
    struct Case
    {
        float x, baseline;
        int inkX, inkY, highlightX, highlightY, shadowX, shadowY;
    };
    // Anchors round to the nearest whole unit, halves to the even one.
    const Case cases[] = {
        {10.0f, 50.0f, 10, 50, 11, 51, 9, 49},
        {10.4f, 50.4f, 10, 50, 11, 51, 10, 50},
        {10.5f, 50.5f, 10, 50, 11, 51, 10, 50},
        {11.5f, 51.5f, 12, 52, 12, 52, 11, 51},
    };
    // The highlight and the shadow are compared with exact colours, alpha included.
    const juce::Colour highlight = juce::Colour (127, 128, 120).withAlpha ((juce::uint8) 0x80);
    const juce::Colour shadow = juce::Colours::black.withAlpha ((juce::uint8) 0x61);
    for (const auto& c : cases)
    {
        Args a;
        a.x = c.x;
        a.baseline = c.baseline;
        a.emboss = true;
        const auto label = draw (a);
        // With emboss each of the 4 letters becomes three text operations, always highlight, then
        // shadow, then ink.
        ASSERT_EQ (label.letters.size(), 12u);
        for (size_t i = 0; i < 12; i += 3)
        {
            EXPECT_EQ (label.letters[i].colour(), highlight);
            EXPECT_EQ (label.letters[i + 1].colour(), shadow);
            EXPECT_EQ (label.letters[i + 2].colour(), ink);
        }
        // Only the first letter's three origins are checked against the table: for x 10.4 the ink
        // rounds to 10 but the shadow also lands on 10 rather than 9, so highlight and shadow are
        // not just the rounded ink position plus or minus one.
        EXPECT_EQ (label.letters[0].glyphOrigin,
                   juce::Point<float> ((float) c.highlightX, (float) c.highlightY));
        EXPECT_EQ (label.letters[1].glyphOrigin, juce::Point<float> ((float) c.shadowX, (float) c.shadowY));
        EXPECT_EQ (label.letters[2].glyphOrigin, juce::Point<float> ((float) c.inkX, (float) c.inkY));

        // The same arguments without emboss: its single ink pass has to land where the embossed
        // ink pass did.
        a.emboss = false;
        const auto plain = draw (a);
        ASSERT_EQ (plain.letters.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (plain.letters[i].colour(), ink);
            EXPECT_EQ (plain.letters[i].glyphOrigin, label.letters[3 * i + 2].glyphOrigin);
        }
        EXPECT_EQ (wearOf (plain), wearOf (label)) << "the wear does not depend on emboss";
    }
}

TEST_F (AgedText, LettersAdvanceByTheirWidthPlusTracking)
{
    Args a;
    a.text = "WEAR";
    a.tracking = 3.5f;
    // All letters of a monospaced font share one width, so each step is width ("W") plus the
    // tracking.
    const float step = width ("W") + a.tracking;
    const auto label = draw (a);
    ASSERT_EQ (label.letters.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        // The tolerance of just over half a unit allows for origins being rounded to whole units.
        EXPECT_NEAR (label.letters[i].glyphOrigin.x, a.x + (float) i * step, 0.5001f) << i;
        EXPECT_EQ (label.letters[i].glyphOrigin.y, 50.0f);
    }
}

TEST_F (AgedText, JustificationPlacesTheLineAroundX)
{
    struct Case
    {
        int justification;
        float left;
    };
    // The line is 40 wide starting from x 100: centred (1) it starts at 80, ended at x (2) at 60,
    // and every other value, 3 and -1 included, starts it at 100.
    for (auto c : {Case{1, 80.0f}, Case{2, 60.0f}, Case{0, 100.0f}, Case{3, 100.0f}, Case{-1, 100.0f}})
    {
        Args a;
        a.text = "AB";
        a.x = 100.0f;
        // Tracking is added only between the two letters, so two widths plus one tracking make
        // exactly 40.
        a.tracking = 40.0f - 2.0f * width ("A"); // a total width of 40
        a.justification = c.justification;
        const auto label = draw (a);
        ASSERT_EQ (label.letters.size(), 2u);
        // Exact equality holds because every expected left edge is a whole number, so rounding
        // changes nothing.
        EXPECT_EQ (label.letters[0].glyphOrigin.x, c.left) << c.justification;
        // Each chip starts within the line's box, from its left edge to 40 further right.
        for (const auto& chip : label.chips)
        {
            EXPECT_GE (chip.bounds().getX(), c.left - 1e-3f);
            EXPECT_LT (chip.bounds().getX(), c.left + 40.0f);
        }
    }
}

TEST_F (AgedText, OneCharacterAddsNoTracking)
{
    Args a;
    a.text = "A";
    a.x = 100.0f;
    a.tracking = 50.0f;
    a.justification = 2;
    const float w = width ("A");
    const auto label = draw (a);
    ASSERT_EQ (label.letters.size(), 1u);
    // With one character the tracking is never added, so ending the line at 100 starts the letter
    // at 100 - w, rounded to a whole unit.
    EXPECT_EQ (label.letters[0].glyphOrigin.x, (float) juce::roundToInt (100.0f - w));
    // Scratch length scales with the line's width, here a single letter: between 0.25 and 0.7 of
    // w.
    const auto scratch = asSegment (label.scratches[0].path);
    ASSERT_TRUE (scratch);
    EXPECT_GE (scratch->length(), 0.25f * w - 1e-3f);
    EXPECT_LE (scratch->length(), 0.7f * w + 1e-3f);
}

TEST_F (AgedText, WearStaysInsideItsBox)
{
    const float w = width ("M");
    for (uint32_t seed : {1u, 2u, 99u, 123456u, 0xFFFFFFFFu})
    {
        Args a;
        a.text = "ABCDEFGHIJKL";
        a.seed = seed;
        a.x = 30.0f;
        a.baseline = 80.3f;
        // Twelve letters get only eleven trackings, since none follows the last one.
        const float total = 11.0f * a.tracking + 12.0f * w;
        // The wear box spans from 0.78 of the font height above the baseline down to 0.85 of it
        // below that top: with a height of 20 that is 15.6 above the baseline down to 1.4 below
        // it.
        const float top = a.baseline - 0.78f * fontHeight;
        const float bottom = top + 0.85f * fontHeight;
        const auto label = draw (a);
        ASSERT_EQ (label.chips.size(), 10u);
        ASSERT_EQ (label.specks.size(), 6u);
        ASSERT_EQ (label.scratches.size(), 3u);

        // Checks that a point lies in the half-open box from a.x to right and from top to bottom,
        // with 1e-3 of slack for float error.
        auto expectInBox = [&] (juce::Point<float> p, float right)
        {
            EXPECT_GE (p.x, a.x - 1e-3f);
            EXPECT_LT (p.x, right + 1e-3f);
            EXPECT_GE (p.y, top - 1e-3f);
            EXPECT_LT (p.y, bottom + 1e-3f);
        };
        for (const auto& chip : label.chips)
        {
            const auto b = chip.bounds();
            // Chips are 1.4 to 3.4 wide, 0.7 to 1.3 times as tall as wide, and have alpha 140 to
            // 217 anywhere in the box.
            expectInBox (b.getPosition(), a.x + total);
            EXPECT_GE (b.getWidth(), 1.4f - 1e-4f);
            EXPECT_LT (b.getWidth(), 3.4f + 1e-4f);
            EXPECT_GE (b.getHeight() / b.getWidth(), 0.7f - 1e-4f);
            EXPECT_LE (b.getHeight() / b.getWidth(), 1.3f + 1e-4f);
            EXPECT_GE (chip.colour().getAlpha(), 140);
            EXPECT_LE (chip.colour().getAlpha(), 217);
        }
        for (const auto& speck : label.specks)
        {
            const auto b = speck.bounds();
            // Specks are round, 0.8 to 1.8 across, with alpha 64 to 115.
            expectInBox (b.getPosition(), a.x + total);
            EXPECT_GE (b.getWidth(), 0.8f - 1e-4f);
            EXPECT_LT (b.getWidth(), 1.8f + 1e-4f);
            EXPECT_NEAR (b.getHeight(), b.getWidth(), 1e-4f);
            EXPECT_GE (speck.colour().getAlpha(), 64);
            EXPECT_LE (speck.colour().getAlpha(), 115);
        }
        for (const auto& scratch : label.scratches)
        {
            const auto line = asSegment (scratch.path);
            ASSERT_TRUE (line);
            // Scratches start within the first 60 % of the line and run rightwards, at most 0.12
            // radians off horizontal in either direction.
            expectInBox (line->start, a.x + 0.6f * total);
            EXPECT_GE (line->length(), 0.25f * total - 1e-3f);
            EXPECT_LT (line->length(), 0.7f * total + 1e-3f);
            const auto d = line->end - line->start;
            EXPECT_LE (std::abs (std::atan2 (d.y, d.x)), 0.12f + 1e-4f);
            EXPECT_GE (line->thickness, 0.8f - 1e-4f);
            EXPECT_LT (line->thickness, 1.2f + 1e-4f);
            const auto c = scratch.colour();
            // A scratch is either bare metal brightened by 0.25 or black, compared at full alpha.
            EXPECT_TRUE (c.withAlpha ((juce::uint8) 255) == col::metalBare.brighter (0.25f) ||
                         c.withAlpha ((juce::uint8) 255) == juce::Colours::black);
            EXPECT_GE (c.getAlpha(), 71);
            EXPECT_LE (c.getAlpha(), 115);
        }
    }
}

TEST_F (AgedText, EmptyTextStillWearsItsZeroWidthBox)
{
    Args a;
    // Centring an empty line at 42.5 gives a box of zero width, so all wear lands at x 42.5 and
    // the scratch, at least 0.25 of zero wide, has no length.
    a.text = "";
    a.x = 42.5f;
    a.justification = 1;
    const auto label = draw (a);
    EXPECT_TRUE (label.letters.empty());
    ASSERT_EQ (label.chips.size(), 3u);
    ASSERT_EQ (label.specks.size(), 2u);
    ASSERT_EQ (label.scratches.size(), 1u);
    for (const auto& mark : wearOf (label))
        EXPECT_NEAR (mark.bounds().getX(), 42.5f, 1e-4f);
    const auto scratch = asSegment (label.scratches[0].path);
    ASSERT_TRUE (scratch);
    EXPECT_EQ (scratch->length(), 0.0f);
}

TEST_F (AgedText, SeedsStepThroughTheOddMultiplierPlusOne)
{
    // Seed 0 starts the generator from state 1, whose first two draws are tiny:
    // the first chip sits at the box's left end and just below its top.
    Args a;
    a.seed = 0;
    const auto first = draw (a).chips[0].bounds();
    // The same box top as in WearStaysInsideItsBox: 15.6 above the baseline for a font height of
    // 20.
    const float top = a.baseline - 0.78f * fontHeight;
    EXPECT_NEAR (first.getX(), a.x, 0.01f);
    EXPECT_NEAR (first.getY(), top + 0.0157474f * 0.85f * fontHeight, 1e-3f);

    // 0xF174D0AF maps to 0, which the generator replaces by 0x9E3779B9, the state
    // that 0x65CE4B38 maps to.
    a.seed = 0xF174D0AFu;
    const auto replaced = wearOf (draw (a));
    a.seed = 0x65CE4B38u;
    EXPECT_EQ (replaced, wearOf (draw (a)));
    a.seed = 1;
    // Seed 1 gives different wear, showing that the match above comes from the two seeds mapping
    // to the same state and not from every seed drawing the same marks.
    EXPECT_NE (replaced, wearOf (draw (a)));
}
