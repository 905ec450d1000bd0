#pragma once

#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The weathered panel: one component that draws everything itself in the base
// units of a 1020 x 680 design space, scaled uniformly to the editor's width.
//
// PluginEditor.cpp   construction, size rules, timer, parameter reads
// EditorMouse.cpp    hover, toggles, knob drags, double-click reset
// EditorFrame.cpp    paint: cached panel, lamp, switch, knob glows, link button
// EditorPanel.cpp    the static panel layer and the nameplate
// EditorKnobs.cpp    the static knob bodies
// EditorMeters.cpp   the meter housings and faces
class MorvAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    struct KnobSpec
    {
        float x;
        const char* paramId;
        const char* label;
        bool isDb;
        int index;
    };

    explicit MorvAudioProcessorEditor (MorvAudioProcessor& processor);
    ~MorvAudioProcessorEditor() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // The first knob (row order) within 48 base units of p, or -1.
    int hitKnob (juce::Point<float> p) const;
    // Normalised value of a parameter; 0.5 when the tree holds no such ID.
    float paramNorm (juce::StringRef paramId) const;
    // Needle position 0..1 for a reading in meter decibels.
    static float dbToNeedle (float db);

    void drawStaticLayer (juce::Graphics& g) const;
    void drawNameplate (juce::Graphics& g) const;
    void drawKnobStatic (juce::Graphics& g, const KnobSpec& spec) const;
    void drawKnobDynamic (juce::Graphics& g, const KnobSpec& spec, int row) const;
    void drawSwitch (juce::Graphics& g) const;
    void drawVUStatic (juce::Graphics& g, float cx, const juce::String& label) const;
    void drawVUFace (juce::Graphics& g, float cx, float db) const;
    // The two halves of drawVUFace: the window with its scale, which follows only
    // the lamp, then the needle and everything over it.
    void drawVUDial (juce::Graphics& g, float cx) const;
    void drawVUNeedleAndGlass (juce::Graphics& g, float cx, float db) const;

private:
    friend struct EditorTestAccess;

    void timerCallback() override;

    juce::RangedAudioParameter* parameter (juce::StringRef paramId) const;
    float baseScale() const;
    juce::Point<float> toBase (const juce::MouseEvent& event) const;

    // What the parts of a frame that stay put while nothing moves depend on
    // (EditorFrame.cpp): the lamp and the switch on the power, the link button
    // on the link, the meters' dials on the lamp's glow, held while it is the
    // same as on the frame before. Nothing is held still (lampStill is false)
    // on a frame drawn under a display scale.
    struct StillParts
    {
        bool powerOn;
        bool linkOn;
        bool lampStill;
        bool switchStill;
        bool linkStill;
        bool dialsStill;
        float dialLamp;

        bool operator== (const StillParts& other) const;
    };

    // The panel a frame starts from, w x h pixels at scale s (EditorFrame.cpp).
    juce::Image renderPanel (int w, int h, float s) const;
    // The panel with the still parts drawn over it, as a frame draws them.
    juce::Image renderStillParts (const StillParts& still, float s) const;
    StillParts stillPartsNow (bool unscaled) const;
    void drawLampShadow (juce::Graphics& g) const;
    void drawSwitchShadow (juce::Graphics& g) const;

    // Per-frame steps of paint (EditorFrame.cpp).
    void drawPowerLamp (juce::Graphics& g) const;
    void drawLinkButton (juce::Graphics& g) const;

    // A font from one of the embedded typefaces, or the default monospaced
    // font at the same height when that typeface could not be made.
    static juce::Font fontFrom (const juce::Typeface::Ptr& typeface, float height);

    std::array<KnobSpec, 7> knobs;
    float knobGlowLevel[7] = {};
    int hoverKnob = -1;
    bool hoverPower = false;
    bool hoverLink = false;
    float powerHoverGlow = 0.0f;
    float linkHoverGlow = 0.0f;
    float vuDb[2] = {0.0f, 0.0f};
    float powerLamp = 0.0f;
    // The background, the static layer and the fixed shadows, opaque, at the editor size.
    juce::Image staticCache;
    // staticCache with the still parts of stillParts drawn over it (staticCache
    // itself when none is still).
    juce::Image stillCache;
    StillParts stillParts{};
    // The lamp's glow on the frame before, or -1 before the first frame.
    float lampOnLastFrame = -1.0f;
    MorvAudioProcessor& processorRef;
    juce::Typeface::Ptr labelTypeface;
    juce::Typeface::Ptr titleTypeface;
    int dragKnob = -1;
    float dragStartValue = 0.0f;
    juce::Point<float> dragStartPos;
    float dragStartOutput = 0.0f;
    bool dragLinked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvAudioProcessorEditor)
};
