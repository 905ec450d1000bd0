/*
 * Builds the editor from the knob table and the two embedded typefaces, restores the width the
 * processor last stored under a fixed 3:2 aspect ratio, and starts a 16 ms timer. Each tick eases
 * the two meter readings, the knob and button glows and the power lamp a fixed fraction towards
 * their targets, then asks for a repaint. Resizing writes the width back to the processor for its
 * saved state and empties both image caches. Parameter reads go through the processor's value tree
 * by ID.
 */
#include "PluginEditor.h"

#include "BinaryData.h"

#include <algorithm>
#include <cmath>

namespace
{
// Centre x, parameter, caption, dB scale, icon: one row per knob in panel order.
constexpr std::array<MorvAudioProcessorEditor::KnobSpec, 7> knobTable{{
    {89.0f, "input", "INPUT", true, 0},
    {231.0f, "grit", "GRIT", false, 1},
    {373.0f, "warp", "WARP", false, 2},
    {515.0f, "dust", "DUST", false, 3},
    {656.0f, "color", "COLOR", false, 4},
    {798.0f, "veil", "VEIL", false, 5},
    {937.0f, "output", "OUTPUT", true, 6},
}};

constexpr int defaultWidth = 1020;
constexpr int minWidth = 612;
constexpr int minHeight = 408;
constexpr int maxWidth = 1836;
constexpr int maxHeight = 1224;

juce::Typeface::Ptr embeddedTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

// Smoothed meter step towards the reading of one needle position.
float meterStep (float reading, float position)
{
    // A position of 0.5 gives x = 0.785, about -2.1 dB, so the target is 15.9; a non-positive
    // position gives -42, the same as the -60 floor plus 18. Each call moves the reading halfway,
    // so from 0 it reads 7.95.
    const float x = position * 1.5699f;
    const float target = x > 0.0f ? std::max (20.0f * std::log10 (x), -60.0f) + 18.0f : -42.0f;
    return reading + (target - reading) * 0.5f;
}
} // namespace

MorvAudioProcessorEditor::MorvAudioProcessorEditor (MorvAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
    , knobs (knobTable)
    , processorRef (processorToEdit)
    , labelTypeface (embeddedTypeface (BinaryData::OswaldMedium_ttf, BinaryData::OswaldMedium_ttfSize))
    , titleTypeface (embeddedTypeface (BinaryData::AntonRegular_ttf, BinaryData::AntonRegular_ttfSize))
{
    setOpaque (true);
    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (1.5);
    getConstrainer()->setSizeLimits (minWidth, minHeight, maxWidth, maxHeight);

    // Only a damaged or foreign saved state can hold a width outside the
    // limits; such a width is brought back inside them here.
    const int stored = processorRef.editorWidth.load (std::memory_order_relaxed);
    // A stored 0, as when no state has set it, picks 1020; a stored 2000 is cut to 1836.
    const int width = stored > 0 ? juce::jlimit (minWidth, maxWidth, stored) : defaultWidth;
    // Height follows the 1020 x 680 design, so 612 gives 408 and 1836 gives 1224, which are
    // exactly the size limits.
    setSize (width, juce::roundToInt ((double) width * 680.0 / 1020.0));

    startTimer (16);
}

MorvAudioProcessorEditor::~MorvAudioProcessorEditor() {}

void MorvAudioProcessorEditor::resized()
{
    processorRef.editorWidth.store (getWidth(), std::memory_order_relaxed);
    staticCache = juce::Image();
    stillCache = juce::Image();
}

void MorvAudioProcessorEditor::timerCallback()
{
    const auto& engine = processorRef.engine;
    vuDb[0] = meterStep (vuDb[0], engine.needleL.position.load (std::memory_order_relaxed));
    vuDb[1] = meterStep (vuDb[1], engine.needleR.position.load (std::memory_order_relaxed));

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const int row = (int) i;
        // A dragged knob glows fully even while hovered; each tick closes a quarter of the gap to
        // the target.
        const float target = dragKnob == row ? 1.0f : (hoverKnob == row ? 0.45f : 0.0f);
        knobGlowLevel[i] += (target - knobGlowLevel[i]) * 0.25f;
    }

    powerHoverGlow += ((hoverPower ? 0.6f : 0.0f) - powerHoverGlow) * 0.25f;
    linkHoverGlow += ((hoverLink ? 0.6f : 0.0f) - linkHoverGlow) * 0.25f;

    // When no power parameter exists, paramNorm returns 0.5, which is not above 0.5, so the lamp
    // fades out.
    powerLamp += ((paramNorm ("power") > 0.5f ? 1.0f : 0.0f) - powerLamp) * 0.12f;

    repaint();
}

juce::RangedAudioParameter* MorvAudioProcessorEditor::parameter (juce::StringRef paramId) const
{
    return processorRef.apvts.getParameter (paramId);
}

float MorvAudioProcessorEditor::paramNorm (juce::StringRef paramId) const
{
    if (const auto* param = parameter (paramId))
        return param->getValue();
    return 0.5f;
}

float MorvAudioProcessorEditor::baseScale() const
{
    return (float) getWidth() / 1020.0f;
}

juce::Point<float> MorvAudioProcessorEditor::toBase (const juce::MouseEvent& event) const
{
    const float s = baseScale();
    // At width 612 the scale is 0.6, so a pixel x of 60 maps to base x 100.
    return {event.position.x / s, event.position.y / s};
}

juce::Font MorvAudioProcessorEditor::fontFrom (const juce::Typeface::Ptr& typeface, float height)
{
#if JUCE_MAJOR_VERSION >= 8
    if (typeface != nullptr)
        return juce::Font (juce::FontOptions (typeface).withHeight (height));
    return juce::Font (
        juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain));
#else
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (height);
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain);
#endif
}
