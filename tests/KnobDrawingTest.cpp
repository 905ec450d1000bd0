// The static bodies of the seven knobs.

#include "MeterKnobTestSupport.h"

using namespace drawtest;
using KnobSpec = MorvAudioProcessorEditor::KnobSpec;

namespace
{
// Each knob owns the column halfway to its nearest neighbour (the closest pair
// is 139 apart), from above its label to below its icon's specks.
juce::Rectangle<float> knobArea (float x)
{
    return {x - 69.5f, 360.0f, 139.0f, 225.0f};
}

juce::Image knob (const MorvAudioProcessorEditor& editor, float scale, const KnobSpec& spec,
                  juce::Colour background = juce::Colours::transparentBlack)
{
    return render (scale, background, [&] (juce::Graphics& g) { editor.drawKnobStatic (g, spec); });
}

// On black the body's shadow vanishes, and of the wear only the ink is this bright.
bool isInk (float brightness)
{
    return brightness > 0.4f;
}

// The horizontal extent, in base units, of the ink in a band of rows.
juce::Range<float> inkExtent (const juce::Image& image, float scale, float top, float bottom)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int left = image.getWidth(), right = -1;
    for (int y = juce::roundToInt (top * scale); y < juce::roundToInt (bottom * scale); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (isInk (data.getPixelColour (x, y).getPerceivedBrightness()))
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x + 1);
            }
    return {static_cast<float> (left) / scale, static_cast<float> (right) / scale};
}
} // namespace

using KnobDrawing = EditorDrawing;

TEST_F (KnobDrawing, EachKnobStaysInsideItsColumn)
{
    for (const auto& typeface : {EditorTestAccess::labelTypeface (editor), juce::Typeface::Ptr()})
    {
        EditorTestAccess::setLabelTypeface (editor, typeface);
        for (const float scale : {1.0f, 1.8f})
            for (const auto& spec : EditorTestAccess::knobs (editor))
            {
                const auto bounds = paintedBounds (knob (editor, scale, spec));
                EXPECT_TRUE (pixelArea (knobArea (spec.x), scale).contains (bounds))
                    << spec.label << " at scale " << scale
                    << (typeface == nullptr ? ", fallback font: " : ": ") << bounds.toString();
            }
    }
}

TEST_F (KnobDrawing, RepeatsExactlyAndLeavesTheContextAsFound)
{
    for (const auto& spec : EditorTestAccess::knobs (editor))
    {
        EXPECT_TRUE (samePixels (knob (editor, 1.8f, spec), knob (editor, 1.8f, spec))) << spec.label;
        expectContextKept ([&] (juce::Graphics& g) { editor.drawKnobStatic (g, spec); });
    }
}

TEST_F (KnobDrawing, IconIndexOutsideTheTableDrawsNoIcon)
{
    const auto warp = EditorTestAccess::knobs (editor)[2];
    const auto withIndex = [&] (int index)
    {
        KnobSpec spec = warp;
        spec.index = index;
        return knob (editor, 1.0f, spec);
    };
    const auto iconBand = pixelArea ({warp.x - 20.0f, 552.0f, 40.0f, 28.0f}, 1.0f);
    const auto noIcon = withIndex (7);

    EXPECT_TRUE (samePixels (noIcon, withIndex (-1)));
    for (int index = 0; index < 7; ++index)
        EXPECT_GT (countDifferentPixels (noIcon, withIndex (index), iconBand), 20) << "icon " << index;
    // The specks still land on the empty band.
    EXPECT_GT (paintedBounds (noIcon.getClippedImage (iconBand)).getWidth(), 0);
}

TEST_F (KnobDrawing, ScaleEndsStartAndEndBesideTheFoot)
{
    // The low text starts at x - 42 and the high text ends at x + 42, whatever their width.
    for (const auto& typeface : {EditorTestAccess::labelTypeface (editor), juce::Typeface::Ptr()})
    {
        EditorTestAccess::setLabelTypeface (editor, typeface);
        for (const bool isDb : {true, false})
        {
            KnobSpec spec = EditorTestAccess::knobs (editor)[3];
            spec.isDb = isDb;
            const auto extent =
                inkExtent (knob (editor, 2.0f, spec, juce::Colours::black), 2.0f, 511.0f, 528.0f);
            EXPECT_GE (extent.getStart(), spec.x - 42.5f) << "isDb " << isDb;
            EXPECT_LE (extent.getStart(), spec.x - 39.0f) << "isDb " << isDb;
            EXPECT_LE (extent.getEnd(), spec.x + 42.5f) << "isDb " << isDb;
            EXPECT_GE (extent.getEnd(), spec.x + 39.0f) << "isDb " << isDb;
        }
    }
}

TEST_F (KnobDrawing, TextsFallBackToTheDefaultMonospacedFont)
{
    constexpr float scale = 2.0f;
    const auto oswald = EditorTestAccess::labelTypeface (editor);
    ASSERT_NE (oswald, nullptr);

    for (const auto& spec : EditorTestAccess::knobs (editor))
    {
        const auto with = [&] (juce::Typeface::Ptr typeface)
        {
            EditorTestAccess::setLabelTypeface (editor, typeface);
            return knob (editor, scale, spec, juce::Colours::black);
        };
        const auto fallback = with (nullptr);
        const auto embedded = with (oswald);

        // The label and both scale ends still print, each in the fallback font.
        const juce::Rectangle<float> texts[] = {
            {spec.x - 30.0f, 368.0f, 60.0f, 17.0f},
            {spec.x - 42.0f, 512.0f, 20.0f, 14.0f},
            {spec.x + 22.0f, 512.0f, 20.0f, 14.0f},
        };
        for (const auto& box : texts)
        {
            EXPECT_GT (countPixels (fallback, box, scale, isInk), 10) << spec.label << " " << box.toString();
            EXPECT_GT (countDifferentPixels (fallback, embedded, pixelArea (box, scale)), 0)
                << spec.label << " " << box.toString();
        }
        EXPECT_TRUE (samePixels (fallback, with (defaultMonospacedTypeface()))) << spec.label;
    }
}
