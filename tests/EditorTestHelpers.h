#pragma once

#include "PluginEditor.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Reaches the editor's private state and its timer tick, which tests drive
// directly instead of waiting for the message loop.
struct EditorTestAccess
{
    using Editor = MorvAudioProcessorEditor;

    // Calls the editor's own tick, also from a subclass that overrides it.
    static void tick (Editor& e) { e.Editor::timerCallback(); }
    static bool timerRunning (const Editor& e) { return e.isTimerRunning(); }
    static int timerInterval (const Editor& e) { return e.getTimerInterval(); }

    static float vuDb (const Editor& e, int meter) { return e.vuDb[meter]; }
    static float knobGlow (const Editor& e, int row) { return e.knobGlowLevel[row]; }
    static float powerHoverGlow (const Editor& e) { return e.powerHoverGlow; }
    static float linkHoverGlow (const Editor& e) { return e.linkHoverGlow; }
    static float powerLamp (const Editor& e) { return e.powerLamp; }

    static int hoverKnob (const Editor& e) { return e.hoverKnob; }
    static bool hoverPower (const Editor& e) { return e.hoverPower; }
    static bool hoverLink (const Editor& e) { return e.hoverLink; }
    static int dragKnob (const Editor& e) { return e.dragKnob; }
    static bool dragLinked (const Editor& e) { return e.dragLinked; }

    static Editor::KnobSpec& knob (Editor& e, int row) { return e.knobs[(size_t) row]; }
    static juce::Image& staticCache (Editor& e) { return e.staticCache; }
    static const juce::Typeface::Ptr& labelTypeface (const Editor& e) { return e.labelTypeface; }
    static const juce::Typeface::Ptr& titleTypeface (const Editor& e) { return e.titleTypeface; }
    static juce::Font fontFrom (const juce::Typeface::Ptr& typeface, float height)
    {
        return Editor::fontFrom (typeface, height);
    }
};

namespace morvtest
{
// A mouse event on the editor at a position in component pixels.
inline juce::MouseEvent mouseAt (juce::Component& editor, juce::Point<float> pixels, bool shift = false)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::ModifierKeys mods (shift ? juce::ModifierKeys::shiftModifier : 0);
    return juce::MouseEvent (
        juce::Desktop::getInstance().getMainMouseSource(), pixels, mods,
        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
        juce::MouseInputSource::defaultTiltY, &editor, &editor, now, pixels, now, 1, false);
}

// Runs the framework's message loop on the calling thread, which must be the
// message thread, calling `step` on it every millisecond until `step` returns
// false. The loop can be stopped only once per message manager: a test that
// runs it holds its own juce::ScopedJuceInitialiser_GUI, or is the only one
// in its program that runs it.
inline void runMessageLoop (std::function<bool()> step)
{
    struct Driver : juce::Timer
    {
        std::function<bool()> step;

        void timerCallback() override
        {
            if (!step())
            {
                stopTimer();
                juce::MessageManager::getInstance()->stopDispatchLoop();
            }
        }
    };

    Driver driver;
    driver.step = std::move (step);
    driver.startTimer (1);
    juce::MessageManager::getInstance()->runDispatchLoop();
}

// Milliseconds since some fixed moment, for timing steps on the message loop.
inline double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Closes an editor made through createEditorIfNeeded the way the framework's
// wrappers do: the processor hears of it first (JUCE 8 keeps its active editor
// as a plain pointer, which only this clears), then the editor goes.
inline void closeEditor (juce::AudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    if (editor != nullptr)
        processor.editorBeingDeleted (editor.get());
    editor.reset();
}

// Everything the host hears from the processor: gestures and value changes,
// each as "begin <id>", "end <id>" or "set <id>" with the value sent.
class HostLog : public juce::AudioProcessorListener
{
public:
    struct Event
    {
        std::string what;
        float value;
    };

    explicit HostLog (juce::AudioProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
    }
    ~HostLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({"set " + idOf (index), value});
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({"begin " + idOf (index), 0.0f});
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({"end " + idOf (index), 0.0f});
    }

    // The gestures alone, in order.
    std::vector<std::string> gestures() const
    {
        std::vector<std::string> result;
        for (const auto& e : events)
            if (e.what.rfind ("set ", 0) != 0)
                result.push_back (e.what);
        return result;
    }

    // The values sent to one parameter, in order.
    std::vector<float> valuesSent (const std::string& paramId) const
    {
        std::vector<float> result;
        for (const auto& e : events)
            if (e.what == "set " + paramId)
                result.push_back (e.value);
        return result;
    }

    std::vector<Event> events;

private:
    std::string idOf (int index) const
    {
        const auto* param =
            dynamic_cast<const juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        return param != nullptr ? param->paramID.toStdString() : "?";
    }

    juce::AudioProcessor& processor;
};

// Counts whole-editor repaint requests; installed as the editor's cached
// image, which hears of every repaint of a visible component.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    explicit RepaintCounter (int& countToUse)
        : count (countToUse)
    {
    }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>&) override { return false; }
    void releaseResources() override {}

private:
    int& count;
};

// The real editor, counting the timer ticks that reach it before it runs its own.
class CountingEditor : public MorvAudioProcessorEditor
{
public:
    CountingEditor (MorvAudioProcessor& p, int& ticksToCount)
        : MorvAudioProcessorEditor (p)
        , ticks (ticksToCount)
    {
    }

private:
    void timerCallback() override
    {
        ++ticks;
        EditorTestAccess::tick (*this);
    }

    int& ticks;
};

// A processor with an open editor of the given width, a log of what the host
// hears and a count of the editor's repaints.
struct EditorRig
{
    explicit EditorRig (int width = 1020)
    {
        processor.editorWidth.store (width);
        editor = std::make_unique<MorvAudioProcessorEditor> (processor);
        editor->setVisible (true);
        editor->setCachedComponentImage (new RepaintCounter (repaints));
        repaints = 0;
    }

    float scale() const { return (float) editor->getWidth() / 1020.0f; }
    juce::Point<float> pixels (float baseX, float baseY) const { return {baseX * scale(), baseY * scale()}; }
    juce::MouseEvent at (float baseX, float baseY, bool shift = false) const
    {
        return mouseAt (*editor, pixels (baseX, baseY), shift);
    }

    juce::RangedAudioParameter& param (const char* paramId)
    {
        return *processor.apvts.getParameter (paramId);
    }
    // Sets a parameter before the action under test; the log starts after it.
    void set (const char* paramId, float normalised)
    {
        param (paramId).setValueNotifyingHost (normalised);
        log.events.clear();
    }
    float value (const char* paramId) { return param (paramId).getValue(); }

    MorvAudioProcessor processor;
    HostLog log{processor};
    int repaints = 0;
    std::unique_ptr<MorvAudioProcessorEditor> editor;
};
} // namespace morvtest
