// Renders the editor headlessly into images and checks what the panel shows:
// the cached static layer, the lamp, switch, knob pointers, link button and
// meters, the clip of the weathering and the font fallbacks.
#include "Palette.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include "SamePixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>

struct EditorTestAccess
{
    static juce::Image& cache (MorvAudioProcessorEditor& editor) { return editor.staticCache; }
    static void tick (MorvAudioProcessorEditor& editor) { editor.timerCallback(); }

    static void setTypefaces (MorvAudioProcessorEditor& editor, juce::Typeface::Ptr label,
                              juce::Typeface::Ptr title)
    {
        editor.labelTypeface = std::move (label);
        editor.titleTypeface = std::move (title);
        editor.staticCache = {};
    }

    struct Motion
    {
        float lamp, powerHover, linkHover, knobGlow, dbLeft, dbRight;
    };

    static void setMotion (MorvAudioProcessorEditor& editor, const Motion& m)
    {
        editor.powerLamp = m.lamp;
        editor.powerHoverGlow = m.powerHover;
        editor.linkHoverGlow = m.linkHover;
        for (int row = 0; row < 7; ++row)
            editor.knobGlowLevel[row] = m.knobGlow * static_cast<float> (7 - row) / 7.0f;
        editor.vuDb[0] = m.dbLeft;
        editor.vuDb[1] = m.dbRight;
    }

    // The static layer alone, on a transparent image, at the editor's size.
    static juce::Image plainLayer (const MorvAudioProcessorEditor& editor)
    {
        juce::Image layer (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (layer);
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (editor.getWidth()) / 1020.0f));
        editor.drawStaticLayer (g);
        return layer;
    }

    // The parts of a frame over the panel, with nothing cached, in paint's
    // order; with the two fixed shadows when the panel below has none.
    static void drawParts (const MorvAudioProcessorEditor& editor, juce::Graphics& g, bool fixedShadows)
    {
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (editor.getWidth()) / 1020.0f));
        editor.drawVUFace (g, 394.0f, editor.vuDb[0]);
        editor.drawVUFace (g, 646.0f, editor.vuDb[1]);
        if (fixedShadows)
            editor.drawLampShadow (g);
        editor.drawPowerLamp (g);
        if (fixedShadows)
            editor.drawSwitchShadow (g);
        editor.drawSwitch (g);
        for (size_t i = 0; i < editor.knobs.size(); ++i)
            editor.drawKnobDynamic (g, editor.knobs[i], static_cast<int> (i));
        editor.drawLinkButton (g);
    }

    // A frame drawn the plain way: the background, the static layer blended over
    // it, then every moving part with its shadow, in paint's order, with nothing
    // cached but the static layer.
    static juce::Image renderPlainly (const MorvAudioProcessorEditor& editor, const juce::Image& layer)
    {
        juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (frame);
        g.fillAll (col::bgOff);
        g.drawImageAt (layer, 0, 0);
        drawParts (editor, g, true);
        return frame;
    }

    static void setHover (MorvAudioProcessorEditor& editor, bool power, bool link, int knob)
    {
        editor.hoverPower = power;
        editor.hoverLink = link;
        editor.hoverKnob = knob;
    }

    static juce::Typeface::Ptr labelTypeface (const MorvAudioProcessorEditor& editor)
    {
        return editor.labelTypeface;
    }
    static juce::Typeface::Ptr titleTypeface (const MorvAudioProcessorEditor& editor)
    {
        return editor.titleTypeface;
    }
};

namespace
{
using morvtest::samePixels;

juce::Image render (MorvAudioProcessorEditor& editor)
{
    juce::Image image (juce::Image::ARGB, std::max (1, editor.getWidth()), std::max (1, editor.getHeight()),
                       true);
    juce::Graphics g (image);
    editor.paint (g);
    return image;
}

// FNV-1a over the pixels of an image, row by row.
uint64_t checksum (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    uint64_t hash = 14695981039346656037ull;
    for (int y = 0; y < data.height; ++y)
    {
        const juce::uint8* row = data.getLinePointer (y);
        for (int i = 0; i < data.width * data.pixelStride; ++i)
            hash = (hash ^ row[i]) * 1099511628211ull;
    }
    return hash;
}

void setParameter (MorvAudioProcessor& processor, const char* paramId, float normalised)
{
    processor.apvts.getParameter (paramId)->setValueNotifyingHost (normalised);
}

// A pixel that reads as lit red: a strong red channel well above green.
bool isLitRed (juce::Colour c)
{
    return c.getRed() > 170 && c.getGreen() < 120;
}

// Share of the pixels within `radius` of (cx, cy) that satisfy `test`, at scale 1.
template <typename Test>
float shareInDisc (const juce::Image& image, float cx, float cy, float radius, Test test)
{
    int hits = 0;
    int total = 0;
    for (int y = static_cast<int> (cy - radius); y <= static_cast<int> (cy + radius); ++y)
        for (int x = static_cast<int> (cx - radius); x <= static_cast<int> (cx + radius); ++x)
            if (std::hypot (static_cast<float> (x) + 0.5f - cx, static_cast<float> (y) + 0.5f - cy) <= radius)
            {
                ++total;
                hits += test (image.getPixelAt (x, y)) ? 1 : 0;
            }
    return static_cast<float> (hits) / static_cast<float> (total);
}

// Share of the pixels in a rectangle that satisfy `test`, at scale 1.
template <typename Test>
float shareInRect (const juce::Image& image, juce::Rectangle<int> area, Test test)
{
    int hits = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            hits += test (image.getPixelAt (x, y)) ? 1 : 0;
    return static_cast<float> (hits) / static_cast<float> (area.getWidth() * area.getHeight());
}

// Darkest brightness (0..1) in the 3 x 3 pixels around a point, at scale 1.
float darkestAround (const juce::Image& image, float x, float y)
{
    float darkest = 1.0f;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            darkest = std::min (
                darkest,
                image.getPixelAt (static_cast<int> (x) + dx, static_cast<int> (y) + dy).getBrightness());
    return darkest;
}

class EditorDrawing : public ::testing::Test
{
protected:
    MorvAudioProcessor processor;
    std::unique_ptr<MorvAudioProcessorEditor> editor = std::make_unique<MorvAudioProcessorEditor> (processor);
};

TEST_F (EditorDrawing, RebuildingTheStaticLayerAndASecondEditorGiveTheSamePanel)
{
    const juce::Image first = render (*editor);
    const juce::Image firstCache = EditorTestAccess::cache (*editor).createCopy();

    EditorTestAccess::cache (*editor) = {};
    const juce::Image second = render (*editor);
    EXPECT_TRUE (samePixels (firstCache, EditorTestAccess::cache (*editor)));
    EXPECT_TRUE (samePixels (first, second));

    MorvAudioProcessor otherProcessor;
    MorvAudioProcessorEditor otherEditor (otherProcessor);
    EXPECT_TRUE (samePixels (first, render (otherEditor)));
    EXPECT_TRUE (samePixels (firstCache, EditorTestAccess::cache (otherEditor)));
}

// The cached panel holds the background and the shadows that never move, and
// the parts that stay put while nothing moves; the frames drawn over it are the
// plain frames, pixel for pixel, at every size: the first frame of a state
// (drawn over the panel alone) and the next one (over the panel with the parts
// that held still).
TEST_F (EditorDrawing, CachedFramesMatchPlainFrames)
{
    struct State
    {
        const char* name;
        float power, link;
        EditorTestAccess::Motion motion;
    };
    const State states[] = {
        {"power off", 0.0f, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f, -40.0f, -40.0f}},
        {"power on", 1.0f, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f, -3.0f, 1.0f}},
        {"warming up", 1.0f, 0.0f, {0.5f, 0.0f, 0.0f, 0.0f, -10.0f, 2.5f}},
        {"link on", 1.0f, 1.0f, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"hover glows", 1.0f, 1.0f, {0.9f, 0.6f, 0.6f, 1.0f, -7.0f, -5.0f}},
        {"hover glows, power off", 0.0f, 0.0f, {0.1f, 0.3f, 0.45f, 0.5f, -20.0f, 3.0f}},
        {"link on, power off", 0.0f, 1.0f, {0.0f, 0.0f, 0.0f, 0.0f, -24.0f, -24.0f}},
    };

    setParameter (processor, "grit", 0.73f);
    for (const int width : {612, 700, 1020, 1021, 1234, 1777, 1836})
    {
        editor->setSize (width, juce::roundToInt (width * 680.0 / 1020.0));
        const juce::Image layer = EditorTestAccess::plainLayer (*editor);
        for (const auto& state : states)
        {
            SCOPED_TRACE (testing::Message() << width << ", " << state.name);
            setParameter (processor, "power", state.power);
            setParameter (processor, "link", state.link);
            EditorTestAccess::setMotion (*editor, state.motion);
            const juce::Image plain = EditorTestAccess::renderPlainly (*editor, layer);
            EXPECT_TRUE (samePixels (render (*editor), plain));
            EXPECT_TRUE (samePixels (render (*editor), plain));
        }
    }
}

// A window on Linux paints into an ARGB image whose size is rounded up to whole
// 32 pixels, clipped to the repainted area, through the look and feel's
// context: the editor's area shows the same frame there.
TEST_F (EditorDrawing, FramesInAWindowsImageMatchPlainFrames)
{
    editor->setSize (1777, juce::roundToInt (1777 * 680.0 / 1020.0));
    const juce::Image layer = EditorTestAccess::plainLayer (*editor);
    juce::Image window (juce::Image::ARGB, 1792, 1216, true);
    for (const float power : {1.0f, 0.0f})
    {
        SCOPED_TRACE (power);
        setParameter (processor, "power", power);
        for (int frame = 0; frame < 2; ++frame)
        {
            const auto context = editor->getLookAndFeel().createGraphicsContext (
                window, {}, juce::RectangleList<int> (editor->getLocalBounds()));
            juce::Graphics g (*context);
            editor->paint (g);
            EXPECT_TRUE (samePixels (window.getClippedImage (editor->getLocalBounds()),
                                     EditorTestAccess::renderPlainly (*editor, layer)));
        }
    }
}

// Under a display scale the cached panel is scaled with the frame, and every
// part that moves or could hold still is drawn on each frame, at the display's
// resolution, not taken from a cache at the editor's size.
TEST_F (EditorDrawing, FramesUnderADisplayScaleDrawThePartsAtItsResolution)
{
    setParameter (processor, "link", 1.0f);
    EditorTestAccess::setMotion (*editor, {1.0f, 0.0f, 0.0f, 0.0f, -3.0f, 1.0f});
    for (const float scale : {2.0f, 1.25f})
    {
        SCOPED_TRACE (scale);
        const auto size = (editor->getLocalBounds().toFloat() * scale).getSmallestIntegerContainer();
        const auto scaledFrame = [&] (auto draw)
        {
            juce::Image frame (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
            juce::Graphics g (frame);
            g.addTransform (juce::AffineTransform::scale (scale));
            draw (g);
            return frame;
        };

        for (int frame = 0; frame < 2; ++frame)
        {
            const juce::Image painted = scaledFrame ([this] (juce::Graphics& g) { editor->paint (g); });
            const juce::Image expected = scaledFrame (
                [this] (juce::Graphics& g)
                {
                    g.drawImageAt (EditorTestAccess::cache (*editor), 0, 0);
                    EditorTestAccess::drawParts (*editor, g, false);
                });
            EXPECT_TRUE (samePixels (painted, expected));
        }
    }
}

// Frame after frame as the timer drives them, through hovers that start and
// end, a drag, the power and the link switched, and the lamp warming up and
// cooling down, at a scale that is not a whole number.
TEST_F (EditorDrawing, TimerDrivenFramesMatchPlainFrames)
{
    struct Step
    {
        const char* name;
        int ticks;
        float power, link;
        bool hoverPower, hoverLink;
        int hoverKnob;
        float needle;
    };
    const Step steps[] = {
        {"warming up", 8, 1.0f, 0.0f, false, false, -1, 0.5f},
        {"switch hovered", 6, 1.0f, 0.0f, true, false, -1, 0.6f},
        {"switch left", 30, 1.0f, 0.0f, false, false, -1, 0.7f},
        {"link hovered", 5, 1.0f, 0.0f, false, true, -1, 0.4f},
        {"link switched on", 3, 1.0f, 1.0f, false, true, -1, 0.4f},
        {"link left", 30, 1.0f, 1.0f, false, false, 2, 0.9f},
        {"power off", 8, 0.0f, 1.0f, false, false, -1, 0.0f},
        {"link off", 2, 0.0f, 0.0f, false, false, -1, 0.0f},
    };

    editor->setSize (1777, juce::roundToInt (1777 * 680.0 / 1020.0));
    const juce::Image layer = EditorTestAccess::plainLayer (*editor);
    for (const auto& step : steps)
    {
        setParameter (processor, "power", step.power);
        setParameter (processor, "link", step.link);
        EditorTestAccess::setHover (*editor, step.hoverPower, step.hoverLink, step.hoverKnob);
        processor.engine.needleL.position.store (step.needle);
        processor.engine.needleR.position.store (step.needle * 0.8f);
        for (int tick = 0; tick < step.ticks; ++tick)
        {
            SCOPED_TRACE (testing::Message() << step.name << ", tick " << tick);
            EditorTestAccess::tick (*editor);
            EXPECT_TRUE (samePixels (render (*editor), EditorTestAccess::renderPlainly (*editor, layer)));
        }
    }
}

// Checksums of whole frames: however a frame or the static layer is put
// together, every pixel stays. The checksums are those of the plain frame
// (nothing cached but the static layer, drawn plainly too) as each framework
// version draws it: JUCE 8 shapes and rasterises text differently. First and
// second frame of each state, so that both cached panels are used; the width
// of 200 (below the size limits) draws the vignette whole.
TEST_F (EditorDrawing, FramesKeepTheirChecksums)
{
    struct State
    {
        float power, link;
        EditorTestAccess::Motion motion;
    };
    const State states[] = {
        {0.0f, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f, -40.0f, -40.0f}},
        {1.0f, 0.0f, {1.0f, 0.0f, 0.0f, 0.0f, -3.0f, 1.0f}},
        {1.0f, 1.0f, {0.9f, 0.6f, 0.6f, 1.0f, -7.0f, -5.0f}},
    };
    struct Case
    {
        int width;
        uint64_t checksums[3];
    };
    const Case cases[] = {
#if JUCE_MAJOR_VERSION >= 8
        {200, {0xc63ad93d5d4031c1ull, 0x1bdc14e175b03fb3ull, 0x46c0a404fab943c1ull}},
        {612, {0xd556464a7522fb12ull, 0x1ac32a48eb988aebull, 0x729e6a9bb661188eull}},
        {1020, {0x6cf7da35e85a46dfull, 0xe019dbf35d29833aull, 0x40389ec2e8dfd40dull}},
        {1021, {0x36f357504b41684dull, 0xd6e421d838da0126ull, 0x6658757ec098c122ull}},
        {1777, {0x4fc58332bff5c44eull, 0x54550991f348e3d1ull, 0x03286cd5a16d21d5ull}},
        {1836, {0xc5c37b3487e3182dull, 0xbd85625d81c4ec08ull, 0x6026979fa9c02cf0ull}},
#else
        {200, {0x635e2518fab9cc76ull, 0x2b925e43705142c8ull, 0x3e6d76b41cf3a028ull}},
        {612, {0x96af80c0eae2e9d6ull, 0xe95a2ee0cf7e044eull, 0xf36c09b0fa9c5d78ull}},
        {1020, {0x91383abcae87aceaull, 0x2f1fed909e5d3053ull, 0xe3d594eef2d2b824ull}},
        {1021, {0xe6ff193cebff3a3dull, 0x176e033e08820220ull, 0xf329c77dc23d1dadull}},
        {1777, {0xf99bdac8d361740aull, 0x82634a87a0014afeull, 0xd1e1ebbff32edb5aull}},
        {1836, {0xd8358267d5c65238ull, 0xc1e262147c0e4f57ull, 0xc6a1d9d2b0565e06ull}},
#endif
    };

    setParameter (processor, "grit", 0.73f);
    for (const auto& c : cases)
    {
        editor->setSize (c.width, juce::roundToInt (c.width * 680.0 / 1020.0));
        const juce::Image layer = EditorTestAccess::plainLayer (*editor);
        for (size_t i = 0; i < std::size (states); ++i)
        {
            SCOPED_TRACE (testing::Message() << c.width << ", state " << i);
            setParameter (processor, "power", states[i].power);
            setParameter (processor, "link", states[i].link);
            EditorTestAccess::setMotion (*editor, states[i].motion);
            const uint64_t plain = checksum (EditorTestAccess::renderPlainly (*editor, layer));
            const uint64_t first = checksum (render (*editor));
            const uint64_t second = checksum (render (*editor));
            EXPECT_EQ (plain, c.checksums[i]) << std::hex << "0x" << plain;
            EXPECT_EQ (first, c.checksums[i]) << std::hex << "0x" << first;
            EXPECT_EQ (second, c.checksums[i]) << std::hex << "0x" << second;
        }
    }
}

TEST_F (EditorDrawing, StaticLayerIsDrawnOncePerSize)
{
    render (*editor);
    const juce::Image cached = EditorTestAccess::cache (*editor);
    ASSERT_TRUE (cached.isValid());
    EXPECT_EQ (cached.getBounds(), juce::Rectangle<int> (0, 0, 1020, 680));

    render (*editor);
    EXPECT_EQ (EditorTestAccess::cache (*editor).getPixelData(), cached.getPixelData());

    editor->setSize (1200, 800);
    render (*editor);
    const juce::Image resized = EditorTestAccess::cache (*editor);
    EXPECT_NE (resized.getPixelData(), cached.getPixelData());
    EXPECT_EQ (resized.getBounds(), juce::Rectangle<int> (0, 0, 1200, 800));

    render (*editor);
    EXPECT_EQ (EditorTestAccess::cache (*editor).getPixelData(), resized.getPixelData());

    // A cache of another height, at the same width, is rebuilt as well.
    EditorTestAccess::cache (*editor) = juce::Image (juce::Image::ARGB, 1200, 700, true);
    render (*editor);
    EXPECT_EQ (EditorTestAccess::cache (*editor).getBounds(), juce::Rectangle<int> (0, 0, 1200, 800));
}

TEST_F (EditorDrawing, LampAndSwitchShowPower)
{
    for (const bool on : {true, false})
    {
        SCOPED_TRACE (on ? "power on" : "power off");
        setParameter (processor, "power", on ? 1.0f : 0.0f);
        const juce::Image frame = render (*editor);

        // Lens (806, 119, 18, 18): lit red when on, dark when off.
        const float litLens = shareInDisc (frame, 815.0f, 128.0f, 7.0f, isLitRed);
        if (on)
            EXPECT_GT (litLens, 0.6f);
        else
            EXPECT_EQ (litLens, 0.0f);

        // The stripe across the toggle, 20 below its top: y 176 up, 220 down.
        const auto reddish = [] (juce::Colour p) { return p.getRed() > 2 * p.getGreen() && p.getRed() > 90; };
        const float stripeUp = shareInRect (frame, {809, 197, 12, 2}, reddish);
        const float stripeDown = shareInRect (frame, {809, 241, 12, 2}, reddish);
        EXPECT_GT (on ? stripeUp : stripeDown, 0.8f);
        EXPECT_LT (on ? stripeDown : stripeUp, 0.2f);
    }
}

TEST_F (EditorDrawing, KnobPointerEndsWhereItsValuePointsIt)
{
    const float x = 231.0f; // "grit"
    const float angles[] = {-2.3561945f, 0.0f, 2.3561945f};
    const float values[] = {0.0f, 0.5f, 1.0f};
    const auto pointerColour = [] (juce::Colour p)
    { return p.getRed() > 170 && p.getGreen() > 165 && p.getBlue() > 140; };

    for (int v = 0; v < 3; ++v)
    {
        SCOPED_TRACE (values[v]);
        setParameter (processor, "grit", values[v]);
        const juce::Image frame = render (*editor);

        for (int a = 0; a < 3; ++a)
        {
            const float sinA = std::sin (angles[a]);
            const float cosA = std::cos (angles[a]);
            const auto at = [&] (float r)
            {
                return frame.getPixelAt (juce::roundToInt (x + r * sinA - 0.5f),
                                         juce::roundToInt (464.0f - r * cosA - 0.5f));
            };
            EXPECT_EQ (pointerColour (at (36.5f)), a == v) << "angle " << angles[a];
            EXPECT_EQ (pointerColour (at (20.0f)), a == v) << "angle " << angles[a];
            EXPECT_FALSE (pointerColour (at (41.0f))) << "angle " << angles[a];
        }
    }
}

TEST_F (EditorDrawing, LinkFaceLightsWithLink)
{
    for (const bool on : {false, true})
    {
        SCOPED_TRACE (on ? "link on" : "link off");
        setParameter (processor, "link", on ? 1.0f : 0.0f);
        const juce::Image frame = render (*editor);

        // The face (63, 603, 52, 17), left of the caption.
        const float lit = shareInRect (frame, {64, 604, 6, 15}, isLitRed);
        if (on)
            EXPECT_GT (lit, 0.6f);
        else
            EXPECT_EQ (lit, 0.0f);
    }
}

TEST_F (EditorDrawing, NothingIsDrawnOutsideThePanel)
{
    // Distance of a point from the rounded rectangle (14, 14, 992, 652), corner 16, in base units.
    const auto distanceFromPanel = [] (float x, float y)
    {
        const float qx = std::abs (x - 510.0f) - (496.0f - 16.0f);
        const float qy = std::abs (y - 340.0f) - (326.0f - 16.0f);
        return std::hypot (std::max (qx, 0.0f), std::max (qy, 0.0f)) + std::min (std::max (qx, qy), 0.0f) -
               16.0f;
    };

    // With the link button's rings lit as well.
    setParameter (processor, "link", 1.0f);
    for (const int width : {1020, 612, 1836})
    {
        SCOPED_TRACE (width);
        editor->setSize (width, width * 2 / 3);
        const juce::Image frame = render (*editor);
        const float s = static_cast<float> (width) / 1020.0f;

        int outside = 0;
        int wrong = 0;
        for (int y = 0; y < frame.getHeight(); ++y)
            for (int x = 0; x < frame.getWidth(); ++x)
                if (distanceFromPanel ((static_cast<float> (x) + 0.5f) / s,
                                       (static_cast<float> (y) + 0.5f) / s) > 2.0f + 1.0f / s)
                {
                    ++outside;
                    wrong += frame.getPixelAt (x, y) == col::bgOff ? 0 : 1;
                }
        EXPECT_GT (outside, 0);
        EXPECT_EQ (wrong, 0);
    }
}

TEST (EditorMeters, RightMeterRestsInMono)
{
    MorvAudioProcessor processor;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (processor.setBusesLayout (mono));
    processor.prepareToPlay (48000.0, 480);

    MorvAudioProcessorEditor editor (processor);
    juce::AudioBuffer<float> buffer (1, 480);
    juce::MidiBuffer midi;
    double phase = 0.0;
    for (int block = 0; block < 60; ++block)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, phase += 440.0 / 48000.0)
            buffer.setSample (
                0, i, static_cast<float> (0.5 * std::sin (juce::MathConstants<double>::twoPi * phase)));
        processor.processBlock (buffer, midi);
        EditorTestAccess::tick (editor);
    }
    const juce::Image frame = render (editor);

    // At rest a needle lies on the -20 mark, -0.704 rad from straight up about (cx, 230).
    const auto restingNeedleDarkness = [&] (float cx)
    {
        float darkest = 1.0f;
        for (const float r : {60.0f, 70.0f, 80.0f})
            darkest = std::min (
                darkest, darkestAround (frame, cx + r * std::sin (-0.704f), 230.0f - r * std::cos (-0.704f)));
        return darkest;
    };
    EXPECT_LT (restingNeedleDarkness (646.0f), 0.3f);
    EXPECT_GT (restingNeedleDarkness (394.0f), 0.5f);
}

juce::Typeface::Ptr defaultMonospacedTypeface()
{
#if JUCE_MAJOR_VERSION >= 8
    const juce::Font font (
        juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), 16.0f, juce::Font::plain));
#else
    const juce::Font font (juce::Font::getDefaultMonospacedFontName(), 16.0f, juce::Font::plain);
#endif
    return font.getTypefacePtr();
}

TEST_F (EditorDrawing, MissingTypefacesFallBack)
{
    const juce::Typeface::Ptr label = EditorTestAccess::labelTypeface (*editor);
    const juce::Typeface::Ptr title = EditorTestAccess::titleTypeface (*editor);
    const juce::Typeface::Ptr mono = defaultMonospacedTypeface();
    ASSERT_TRUE (label != nullptr && title != nullptr && mono != nullptr);
    const juce::Image normal = render (*editor);

    // Each text draws as if the missing typeface were the one it falls back to:
    // the title to the label typeface, then to the default monospaced font.
    struct Case
    {
        const char* name;
        juce::Typeface::Ptr label, title, expectedLabel, expectedTitle;
    };
    const Case cases[] = {
        {"both missing", nullptr, nullptr, mono, mono},
        {"title missing", label, nullptr, label, label},
        {"label missing", nullptr, title, mono, title},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorTestAccess::setTypefaces (*editor, c.label, c.title);
        const juce::Image fallback = render (*editor);
        EditorTestAccess::setTypefaces (*editor, c.expectedLabel, c.expectedTitle);
        const juce::Image expected = render (*editor);
        EXPECT_TRUE (samePixels (fallback, expected));
        EXPECT_FALSE (samePixels (fallback, normal));
    }
}

TEST_F (EditorDrawing, ZeroWidthEditorPaints)
{
    editor->setSize (0, 0);
    render (*editor);
    EXPECT_EQ (EditorTestAccess::cache (*editor).getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
}
} // namespace
