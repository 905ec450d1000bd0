#pragma once

// Shared by the meter and knob drawing tests: an editor to draw with, rendering
// into images in base units under the editor's scale, and pixel helpers.

#include "PluginEditor.h"
#include "SamePixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

struct EditorTestAccess
{
    static void setPowerLamp (MorvAudioProcessorEditor& editor, float lamp) { editor.powerLamp = lamp; }

    static void setLabelTypeface (MorvAudioProcessorEditor& editor, juce::Typeface::Ptr typeface)
    {
        editor.labelTypeface = std::move (typeface);
    }

    static juce::Typeface::Ptr labelTypeface (const MorvAudioProcessorEditor& editor)
    {
        return editor.labelTypeface;
    }

    static const std::array<MorvAudioProcessorEditor::KnobSpec, 7>&
    knobs (const MorvAudioProcessorEditor& editor)
    {
        return editor.knobs;
    }
};

namespace drawtest
{
using morvtest::samePixels;

using Draw = std::function<void (juce::Graphics&)>;

// The editor's design space in base units.
inline const juce::Rectangle<float> designSpace (0.0f, 0.0f, 1020.0f, 680.0f);

// Draws into a fresh image of the editor's size at this scale, in base units.
// A transparent background shows exactly which pixels the drawing touched.
inline juce::Image render (float scale, juce::Colour background, const Draw& draw)
{
    const auto size = (designSpace * scale).getSmallestIntegerContainer();
    juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    juce::Graphics g (image);
    if (!background.isTransparent())
        g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}

inline int countDifferentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    const auto bytes = static_cast<size_t> (da.pixelStride);
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (std::memcmp (da.getPixelPointer (x, y), db.getPixelPointer (x, y), bytes) != 0)
                ++count;
    return count;
}

// The smallest rectangle holding every pixel that is not fully transparent.
inline juce::Rectangle<int> paintedBounds (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int left = image.getWidth(), top = image.getHeight(), right = 0, bottom = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y).getAlpha() != 0)
            {
                left = juce::jmin (left, x);
                top = juce::jmin (top, y);
                right = juce::jmax (right, x + 1);
                bottom = juce::jmax (bottom, y + 1);
            }
    return right > left ? juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom)
                        : juce::Rectangle<int>();
}

// A base-unit area as the pixels it covers at this scale, one pixel of
// anti-aliasing added around it.
inline juce::Rectangle<int> pixelArea (juce::Rectangle<float> base, float scale)
{
    return (base * scale).getSmallestIntegerContainer().expanded (1);
}

// Counts the pixels in a base-unit area whose perceived brightness passes the test.
inline int countPixels (const juce::Image& image, juce::Rectangle<float> base, float scale,
                        const std::function<bool (float)>& brightnessTest)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto area = (base * scale).toNearestInt().getIntersection (image.getBounds());
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (brightnessTest (data.getPixelColour (x, y).getPerceivedBrightness()))
                ++count;
    return count;
}

// Draws on a context that already has a scale and a clip of its own, then checks
// that both are as they were: the clip reads back the same, and a marker filled
// afterwards lands exactly where it lands on an untouched context.
inline void expectContextKept (const Draw& draw)
{
    constexpr float scale = 1.8f;
    const juce::Rectangle<int> clip (1, 1, 1000, 660);
    const juce::Rectangle<float> marker (2.0f, 2.0f, 9.0f, 9.0f);
    const auto drawMarker = [&] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::red);
        g.fillRect (marker);
    };

    const auto expected = render (scale, juce::Colours::transparentBlack,
                                  [&] (juce::Graphics& g)
                                  {
                                      g.reduceClipRegion (clip);
                                      drawMarker (g);
                                  });
    const auto drawn = render (scale, juce::Colours::transparentBlack,
                               [&] (juce::Graphics& g)
                               {
                                   g.reduceClipRegion (clip);
                                   const auto before = g.getClipBounds();
                                   draw (g);
                                   EXPECT_EQ (g.getClipBounds(), before);
                                   drawMarker (g);
                               });
    const auto markerPixels = pixelArea (marker, scale).expanded (2);
    EXPECT_EQ (countDifferentPixels (expected, drawn, markerPixels), 0);
}

// The framework's default monospaced typeface, made independently of the editor.
inline juce::Typeface::Ptr defaultMonospacedTypeface()
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (
               juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain))
        .getTypefacePtr();
#else
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain).getTypefacePtr();
#endif
}

// One editor on its own processor, as the host would open it.
class EditorDrawing : public ::testing::Test
{
protected:
    MorvAudioProcessor processor;
    MorvAudioProcessorEditor editor{processor};
};
} // namespace drawtest
