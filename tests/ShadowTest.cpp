// The editor's drop shadow against the framework's own, pixel for pixel, on a
// busy background at the editor's scales, for shapes inside, across and outside
// the frame's edges, under a full clip, a clipped repaint and a moved origin.
#include "Shadow.h"

#include "SamePixels.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using morvtest::samePixels;

// Premultiplied pixels of every alpha, from a fixed xorshift sequence.
juce::Image noise (int width, int height, bool opaque)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    juce::uint32 state = 2463534242u;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const auto alpha = opaque ? juce::uint8 (255) : static_cast<juce::uint8> (state >> 24);
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
            pixel->setARGB (alpha, static_cast<juce::uint8> (state), static_cast<juce::uint8> (state >> 8),
                            static_cast<juce::uint8> (state >> 16));
            pixel->premultiply();
        }
    return image;
}

juce::Path roundedRectangle (float x, float y, float w, float h, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (x, y, w, h, corner);
    return path;
}

juce::Path ellipse (float x, float y, float w, float h)
{
    juce::Path path;
    path.addEllipse (x, y, w, h);
    return path;
}

struct ShadowCase
{
    const char* name;
    juce::Path path;
    float alpha;
    int radius;
    juce::Point<int> offset;
};

// How the context is set up before the scale: the whole image, one clipped
// rectangle of a repaint, or an origin moved by whole pixels.
struct ContextSetup
{
    const char* name;
    std::function<void (juce::Graphics&)> apply;
};
} // namespace

TEST (DropShadow, MatchesTheFrameworkShadowPixelForPixel)
{
    const ShadowCase shapes[] = {
        {"lamp", ellipse (802.0f, 115.0f, 26.0f, 26.0f), 0.5f, 4, {2, 3}},
        {"switch", roundedRectangle (792.0f, 168.0f, 46.0f, 104.0f, 6.0f), 0.5f, 5, {3, 5}},
        {"link", roundedRectangle (60.0f, 600.0f, 58.0f, 23.0f, 5.0f), 0.45f, 4, {2, 3}},
        {"knob", ellipse (891.0f, 418.0f, 92.0f, 92.0f), 0.45f, 6, {2, 4}},
        {"meter", roundedRectangle (537.0f, 70.0f, 218.0f, 214.0f, 12.0f), 0.5f, 8, {4, 7}},
        {"top left corner", ellipse (-12.0f, -9.0f, 30.0f, 24.0f), 0.55f, 4, {1, 2}},
        {"bottom right corner", roundedRectangle (990.0f, 650.0f, 60.0f, 50.0f, 5.0f), 0.7f, 7, {4, 6}},
        {"outside", ellipse (1040.0f, 300.0f, 20.0f, 20.0f), 0.5f, 4, {2, 3}},
    };
    const ContextSetup setups[] = {
        {"whole image", [] (juce::Graphics&) {}},
        {"clipped repaint", [] (juce::Graphics& g) { g.reduceClipRegion (301, 97, 1203, 911); }},
        {"moved origin",
         [] (juce::Graphics& g) {
             g.setOrigin ({-7, 5});
         }},
    };

    for (const int width : {612, 700, 1020, 1234, 1357, 1836})
    {
        const int height = juce::roundToInt (width * 680.0 / 1020.0);
        const float scale = static_cast<float> (width) / 1020.0f;
        for (const bool opaque : {true, false})
        {
            const juce::Image background = noise (width, height, opaque);
            for (const auto& setup : setups)
                for (const auto& shape : shapes)
                {
                    SCOPED_TRACE (testing::Message() << width << ", " << (opaque ? "opaque" : "translucent")
                                                     << ", " << setup.name << ", " << shape.name);
                    const auto colour = juce::Colours::black.withAlpha (shape.alpha);
                    // After the shadow, a square in the current colour shows which one is left set.
                    const auto draw = [&] (juce::Image& image, auto&& shadow)
                    {
                        juce::Graphics g (image);
                        setup.apply (g);
                        g.addTransform (juce::AffineTransform::scale (scale));
                        g.setColour (juce::Colours::red);
                        shadow (g);
                        g.fillRect (500, 300, 20, 20);
                    };

                    juce::Image expected = background.createCopy();
                    draw (
                        expected,
                        [&] (juce::Graphics& g) {
                            juce::DropShadow (colour, shape.radius, shape.offset).drawForPath (g, shape.path);
                        });
                    juce::Image actual = background.createCopy();
                    draw (actual, [&] (juce::Graphics& g)
                          { drawDropShadow (g, shape.path, colour, shape.radius, shape.offset); });

                    EXPECT_TRUE (samePixels (expected, actual));
                }
        }
    }
}
