// The editor: one paint of a frame with the panels already cached, in a
// running editor and with everything that can move moving at once; one rebuild
// of the static panel (as the first paint after a resize does) and one of the
// panel with the still parts (as a frame on which one of them starts or stops
// moving does); each at the opening size 1020 x 680 and the largest
// 1836 x 1224; and the editor's construction. Every figure is per frame (or per
// editor) in milliseconds and as a share of the 16 ms between two of the
// editor's timer repaints.
#include "BenchmarkReport.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

struct EditorTestAccess
{
    static juce::Image renderPanel (const MorvAudioProcessorEditor& editor)
    {
        return editor.renderPanel (editor.getWidth(), editor.getHeight(), editor.baseScale());
    }

    static juce::Image renderStillParts (const MorvAudioProcessorEditor& editor)
    {
        return editor.renderStillParts (editor.stillParts, editor.baseScale());
    }

    // A running editor with the power on: the lamp warmed up, the needles off
    // their rest, nothing hovered.
    static void setMotion (MorvAudioProcessorEditor& editor)
    {
        editor.powerLamp = 1.0f;
        editor.vuDb[0] = -3.0f;
        editor.vuDb[1] = 1.0f;
    }

    // Everything that can move at once: the switch, a knob and the link button
    // glowing under the mouse, and the lamp still warming up.
    static void setEverythingMoving (MorvAudioProcessorEditor& editor, bool evenFrame)
    {
        editor.powerHoverGlow = 0.6f;
        editor.linkHoverGlow = 0.6f;
        editor.knobGlowLevel[1] = 1.0f;
        editor.powerLamp = evenFrame ? 0.98f : 0.985f;
    }
};

namespace
{
// What a window on Linux paints into: the X11 peer renders a repaint into an
// XBitmapImage, ARGB (32 bits a pixel) wherever shared-memory images have 32
// bits a pixel, as on every 24-bit TrueColor display, RGB otherwise; its size
// is rounded up to whole 32 pixels, the repainted area is the clip, and the
// context comes from the look and feel as the peer makes it.
class WindowFrame
{
public:
    explicit WindowFrame (juce::Component& component)
        : image (juce::Image::ARGB, (component.getWidth() + 31) & ~31, (component.getHeight() + 31) & ~31,
                 true)
        , area (component.getLocalBounds())
        , lookAndFeel (component.getLookAndFeel())
    {
    }

    void paint (juce::Component& component)
    {
        const auto context = lookAndFeel.createGraphicsContext (image, {}, area);
        juce::Graphics g (*context);
        component.paint (g);
    }

private:
    juce::Image image;
    juce::RectangleList<int> area;
    juce::LookAndFeel& lookAndFeel;
};

struct OpenEditor
{
    explicit OpenEditor (int width)
    {
        processor.apvts.getParameter ("power")->setValueNotifyingHost (1.0f);
        editor.setSize (width, width * 2 / 3);
        EditorTestAccess::setMotion (editor);
    }

    MorvAudioProcessor processor;
    MorvAudioProcessorEditor editor{processor};
};

void cachedPaint (benchmark::State& state)
{
    OpenEditor open (static_cast<int> (state.range (0)));
    WindowFrame frame (open.editor);
    frame.paint (open.editor); // builds the cached panel

    for (auto _ : state)
        frame.paint (open.editor);
    morvbench::countFrames (state);
}

void paintWithEverythingMoving (benchmark::State& state)
{
    OpenEditor open (static_cast<int> (state.range (0)));
    open.processor.apvts.getParameter ("link")->setValueNotifyingHost (1.0f);
    WindowFrame frame (open.editor);
    bool evenFrame = false;
    EditorTestAccess::setEverythingMoving (open.editor, evenFrame);
    frame.paint (open.editor);

    for (auto _ : state)
    {
        evenFrame = !evenFrame;
        EditorTestAccess::setEverythingMoving (open.editor, evenFrame);
        frame.paint (open.editor);
    }
    morvbench::countFrames (state);
}

void panelRebuild (benchmark::State& state)
{
    OpenEditor open (static_cast<int> (state.range (0)));

    for (auto _ : state)
        benchmark::DoNotOptimize (EditorTestAccess::renderPanel (open.editor));
    morvbench::countFrames (state);
}

void stillPartsRebuild (benchmark::State& state)
{
    OpenEditor open (static_cast<int> (state.range (0)));
    WindowFrame frame (open.editor);
    frame.paint (open.editor);
    frame.paint (open.editor); // the lamp held still: the dials join the still parts

    for (auto _ : state)
        benchmark::DoNotOptimize (EditorTestAccess::renderStillParts (open.editor));
    morvbench::countFrames (state);
}

void construction (benchmark::State& state)
{
    MorvAudioProcessor processor;

    for (auto _ : state)
    {
        auto editor = std::make_unique<MorvAudioProcessorEditor> (processor);
        benchmark::DoNotOptimize (editor.get());
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    morvbench::countFrames (state);
}

BENCHMARK (cachedPaint)->Name ("Editor/paint")->Arg (1020)->Arg (1836)->Unit (benchmark::kMillisecond);
BENCHMARK (paintWithEverythingMoving)
    ->Name ("Editor/paint_everything_moving")
    ->Arg (1020)
    ->Arg (1836)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (panelRebuild)
    ->Name ("Editor/panel_rebuild")
    ->Arg (1020)
    ->Arg (1836)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (stillPartsRebuild)
    ->Name ("Editor/still_parts_rebuild")
    ->Arg (1020)
    ->Arg (1836)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (construction)->Name ("Editor/construction")->Unit (benchmark::kMillisecond);
} // namespace
