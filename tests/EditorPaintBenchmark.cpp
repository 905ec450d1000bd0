// Times one paint of the editor with the static panel already cached, and one
// paint that has to rebuild it first (as the first paint after a resize does),
// at the opening and the largest editor sizes.
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

struct EditorTestAccess
{
    static void dropCache (MorvAudioProcessorEditor& editor) { editor.staticCache = {}; }
};

namespace
{
void paintFrames (benchmark::State& state, bool rebuild)
{
    const int width = static_cast<int> (state.range (0));
    MorvAudioProcessor processor;
    MorvAudioProcessorEditor editor (processor);
    editor.setSize (width, width * 2 / 3);

    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        juce::Graphics g (frame);
        editor.paint (g);
    }

    for (auto _ : state)
    {
        if (rebuild)
            EditorTestAccess::dropCache (editor);
        juce::Graphics g (frame);
        editor.paint (g);
    }
}

void cachedPaint (benchmark::State& state)
{
    paintFrames (state, false);
}

void paintWithRebuild (benchmark::State& state)
{
    paintFrames (state, true);
}

BENCHMARK (cachedPaint)->Arg (1020)->Arg (1836)->Unit (benchmark::kMillisecond);
BENCHMARK (paintWithRebuild)->Arg (1020)->Arg (1836)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
