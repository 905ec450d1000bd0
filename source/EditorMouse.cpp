/*
 * Turns mouse input on the editor into parameter changes. Pressing the power switch or link button
 * toggles that parameter. Pressing a knob starts a vertical drag: mouseDown records the starting
 * state, mouseDrag converts travel into a value, and mouseUp closes the gesture and clears the
 * drag fields. Hover flags are kept for painting, and a double-click resets a knob to its default.
 * With link on, knob 0 also moves output by the opposite amount.
 */
#include "PluginEditor.h"

#include <cmath>

namespace
{
// Hit areas in base units, tested against the point toBase returns.
const juce::Rectangle<float> powerSwitchArea (792.0f, 168.0f, 46.0f, 104.0f);
const juce::Rectangle<float> linkButtonArea (60.0f, 600.0f, 58.0f, 23.0f);
constexpr float knobCentreY = 464.0f;
// Two units larger than the knob's drawn radius of 46.
constexpr float knobHitRadius = 48.0f;

// Every operation below does nothing for a parameter that the tree lacks.
void toggle (juce::RangedAudioParameter* param)
{
    // Values above 0.5 go to 0 and all others go to 1.
    if (param != nullptr)
        param->setValueNotifyingHost (param->getValue() > 0.5f ? 0.0f : 1.0f);
}

void setValue (juce::RangedAudioParameter* param, float value)
{
    if (param != nullptr)
        param->setValueNotifyingHost (value);
}

void beginGesture (juce::RangedAudioParameter* param)
{
    if (param != nullptr)
        param->beginChangeGesture();
}

void endGesture (juce::RangedAudioParameter* param)
{
    if (param != nullptr)
        param->endChangeGesture();
}

float clamp01 (float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}
} // namespace

int MorvAudioProcessorEditor::hitKnob (juce::Point<float> p) const
{
    // If circles overlap, the first knob in the list wins; −1 means no knob was hit.
    for (size_t i = 0; i < knobs.size(); ++i)
        if (std::hypot (p.x - knobs[i].x, p.y - knobCentreY) <= knobHitRadius)
            return (int) i;
    return -1;
}

void MorvAudioProcessorEditor::mouseMove (const juce::MouseEvent& event)
{
    const auto p = toBase (event);
    hoverKnob = hitKnob (p);
    hoverPower = powerSwitchArea.contains (p);
    hoverLink = linkButtonArea.contains (p);
}

void MorvAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    hoverKnob = -1;
    hoverPower = false;
    hoverLink = false;
}

void MorvAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    const auto p = toBase (event);
    // The switch and button are tested before the knobs, and a press on either starts no drag.
    if (powerSwitchArea.contains (p))
    {
        toggle (parameter ("power"));
        repaint();
        return;
    }
    if (linkButtonArea.contains (p))
    {
        toggle (parameter ("link"));
        repaint();
        return;
    }

    dragKnob = hitKnob (p);
    if (dragKnob < 0)
        return;

    const char* paramId = knobs[(size_t) dragKnob].paramId;
    // The starting values are kept so each drag step is computed from the press rather than
    // accumulated.
    dragStartValue = paramNorm (paramId);
    dragStartPos = event.position;
    dragStartOutput = paramNorm ("output");
    beginGesture (parameter (paramId));

    // Output joins the gesture only for knob 0 with link on, so the host records both changes as
    // one edit.
    dragLinked = dragKnob == 0 && paramNorm ("link") > 0.5f;
    if (dragLinked)
        beginGesture (parameter ("output"));
}

void MorvAudioProcessorEditor::mouseDrag (const juce::MouseEvent& event)
{
    if (dragKnob < 0)
        return;

    // The travel counts from the press in component pixels, so the sweep
    // takes the same distance at every editor size.
    const float divisor = event.mods.isShiftDown() ? 900.0f : 260.0f;
    // Moving up raises the value: dragging 130 pixels up from 0.2 gives 0.2 + 130/260 = 0.7, or
    // about 0.34 with shift held.
    const float value = clamp01 (dragStartValue + (dragStartPos.y - event.position.y) / divisor);
    setValue (parameter (knobs[(size_t) dragKnob].paramId), value);

    if (dragLinked)
        setValue (parameter ("output"), clamp01 (dragStartOutput - (value - dragStartValue)));

    repaint();
}

void MorvAudioProcessorEditor::mouseUp (const juce::MouseEvent&)
{
    // Each gesture opened in mouseDown is closed here. Resetting dragKnob to −1 makes a later drag
    // without a press do nothing.
    if (dragKnob >= 0)
        endGesture (parameter (knobs[(size_t) dragKnob].paramId));
    if (dragLinked)
        endGesture (parameter ("output"));

    dragLinked = false;
    dragKnob = -1;
}

void MorvAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& event)
{
    const int k = hitKnob (toBase (event));
    if (k < 0)
        return;

    auto* param = parameter (knobs[(size_t) k].paramId);
    if (param == nullptr)
        return;

    const float old = param->getValue();
    const float defaultValue = param->getDefaultValue();
    param->setValueNotifyingHost (defaultValue);

    // Applies the same compensation as a linked drag: resetting knob 0 from 0.3 to a default of
    // 0.5 lowers output by 0.2.
    if (k == 0 && paramNorm ("link") > 0.5f)
        setValue (parameter ("output"), clamp01 (paramNorm ("output") - (defaultValue - old)));

    repaint();
}
