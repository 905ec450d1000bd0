// The editor opened and closed hundreds of times the way a host does it, while
// the audio thread keeps processing: every editor's timer runs while it is open
// and no tick reaches it once it is gone, and the audio never stops. Leaks are
// the leak checker's to find in the sanitized build.
#include "HostThreads.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// How long a cycle keeps its editor open, by the cycle's number modulo 3:
// 0: to the next step, before its timer can fire;
// 1: 5 ms, so that a tick may be on its way when it closes;
// 2: until it has ticked twice and the audio thread has finished a block
//    meanwhile. Only a broken timer or audio thread waits out the limit, which
//    ends the run.
constexpr int cycles = 240;
constexpr double briefMs = 5.0;
constexpr double heldLimitMs = 30000.0;
} // namespace

TEST (EditorLifecycle, HundredsOfOpenCloseCyclesWhileAudioRuns)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    morvtest::TickCountingProcessor processor;
    processor.editorWidth = 612;
    morvtest::HostAudioThread audio (processor);

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    int cycle = 0, ticksAtOpen = 0, ticksAtClose = 0, blocksAtOpen = 0;
    double openedAt = 0.0, closedAt = 0.0;
    int ticksAfterClose = 0, heldWithoutTicks = 0, heldWithoutAudio = 0, wrongActiveEditor = 0;

    morvtest::runMessageLoop (
        [&]
        {
            if (editor == nullptr)
            {
                ticksAfterClose += processor.ticks - ticksAtClose;
                ticksAtClose = processor.ticks;
                // After the last cycle, long enough for a tick still on its
                // way to the last editor to arrive.
                if (cycle == cycles)
                    return morvtest::nowMs() - closedAt < 100.0;

                editor.reset (processor.createEditorIfNeeded());
                wrongActiveEditor += processor.getActiveEditor() != editor.get();
                ticksAtOpen = processor.ticks;
                blocksAtOpen = audio.blocks();
                openedAt = morvtest::nowMs();
                return true;
            }

            const double openFor = morvtest::nowMs() - openedAt;
            const bool held = cycle % 3 == 2;
            const bool ticked = processor.ticks - ticksAtOpen >= 2;
            const bool heard = audio.blocks() > blocksAtOpen;
            if (cycle % 3 == 1 && openFor < briefMs)
                return true;
            if (held && !(ticked && heard))
            {
                if (openFor < heldLimitMs)
                    return true;
                heldWithoutTicks += !ticked;
                heldWithoutAudio += !heard;
                morvtest::closeEditor (processor, editor);
                return false;
            }

            // Some editors are drawn; now and then one is resized, so that
            // the next opens at the width it left behind.
            if (cycle % 40 == 0)
            {
                if (cycle % 80 == 0)
                    editor->setSize (cycle % 160 == 0 ? 660 : 612, cycle % 160 == 0 ? 440 : 408);
                editor->createComponentSnapshot (editor->getLocalBounds());
            }

            morvtest::closeEditor (processor, editor);
            wrongActiveEditor += processor.getActiveEditor() != nullptr;
            ticksAtClose = processor.ticks;
            closedAt = morvtest::nowMs();
            ++cycle;
            return true;
        });
    audio.stop();

    EXPECT_EQ (cycle, cycles);
    EXPECT_EQ (wrongActiveEditor, 0);
    EXPECT_EQ (ticksAfterClose, 0);
    EXPECT_EQ (heldWithoutTicks, 0);
    EXPECT_EQ (heldWithoutAudio, 0);
    EXPECT_TRUE (audio.outputFinite());
    EXPECT_EQ (processor.editorWidth.load(), 660);
}
