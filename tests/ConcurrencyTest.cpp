// Every thread of a host at work on one processor at once, for a few seconds:
// the audio thread processing with automation applied before each block, a
// thread automating parameters in change gestures, the host's control thread
// saving and restoring the state and re-activating the processor, and the
// message thread running the open editor's timer, paint and mouse handling
// (hovers, knob drags, toggles, double-clicks) and reopening it now and then.
// Built under ThreadSanitizer, any data race between them fails the test.
#include "HostThreads.h"
#include "ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using morvtest::mouseAt;

// The run lasts at least this long and until every thread has done enough of
// its work; a machine too busy to get there within the limit fails the test.
constexpr double runMs = 4000.0;
constexpr double limitMs = 60000.0;
constexpr double reopenEveryMs = 1000.0;

struct Work
{
    int blocks, gestures, stateRoundTrips, userSteps, ticks, reopened;
};
constexpr Work enough{500, 40, 100, 16 * 14, 25, 3};

// A saved state with every parameter away from its default.
std::vector<uint8_t> otherState()
{
    MorvAudioProcessor p;
    for (const auto& id : morvtest::parameterIds)
        morvtest::parameter (p, id).setValueNotifyingHost (0.2f);
    p.editorWidth = 660;
    return morvtest::saveState (p);
}

// What the user does on the message thread, one action per step: the step
// number picks the action and the knob it works on.
void userStep (MorvAudioProcessorEditor& editor, int step)
{
    const float s = (float) editor.getWidth() / 1020.0f;
    const auto at = [&] (float x, float y, bool shift = false) {
        return mouseAt (editor, {x * s, y * s}, shift);
    };
    const float knob = EditorTestAccess::knob (editor, (step / 16) % 7).x;
    const float dragY = 464.0f - (float) (step % 16 - 4) * 20.0f;

    switch (step % 16)
    {
        case 0:
            editor.mouseMove (at (knob, 464.0f));
            break;
        case 1:
            editor.mouseMove (at (815.0f, 220.0f));
            break;
        case 2:
            editor.mouseMove (at (89.0f, 610.0f));
            break;
        case 3:
            editor.mouseExit (at (0.0f, 0.0f));
            break;
        case 4:
            editor.mouseDown (at (knob, 464.0f));
            break;
        case 5:
        case 6:
        case 7:
        case 8:
            editor.mouseDrag (at (knob, dragY, step % 2 == 0));
            break;
        case 9:
            editor.mouseUp (at (knob, dragY));
            break;
        case 10: // power switch
        case 12: // link button
        {
            const auto e = step % 16 == 10 ? at (815.0f, 220.0f) : at (89.0f, 610.0f);
            editor.mouseDown (e);
            editor.mouseUp (e);
            break;
        }
        case 14:
            editor.mouseDown (at (knob, 464.0f));
            editor.mouseUp (at (knob, 464.0f));
            editor.mouseDoubleClick (at (knob, 464.0f));
            break;
        case 15:
            editor.createComponentSnapshot (editor.getLocalBounds());
            break;
        default:
            break;
    }
}
} // namespace

TEST (Concurrency, AudioAutomationStateAndEditorAllAtOnce)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    morvtest::TickCountingProcessor processor;
    processor.editorWidth = 612;
    const auto restored = otherState();

    morvtest::HostAudioThread audio (processor);

    std::atomic<int> gestures{0};
    morvtest::LoopingThread automation (
        [&, n = 0]() mutable
        {
            auto& param = *processor.getParameters()[n++ % 9];
            param.beginChangeGesture();
            for (int i = 0; i < 8; ++i)
            {
                param.setValueNotifyingHost ((float) ((n + i) % 11) / 10.0f);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            param.endChangeGesture();
            ++gestures;
        });

    // Now and then the host re-activates the processor, which it does only
    // while processing is off; the callback lock that the audio thread holds
    // around each block keeps the two apart here.
    std::atomic<int> stateRoundTrips{0};
    morvtest::LoopingThread control (
        [&, n = 0]() mutable
        {
            const auto saved = morvtest::saveState (processor);
            morvtest::restoreState (processor, n % 2 == 0 ? restored : saved);
            if (++n % 25 == 0)
            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.releaseResources();
                processor.prepareToPlay (morvtest::HostAudioThread::sampleRate,
                                         morvtest::HostAudioThread::blockSize);
            }
            ++stateRoundTrips;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        });

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    const double start = morvtest::nowMs();
    double openedAt = start;
    int steps = 0, reopened = 0;
    morvtest::runMessageLoop (
        [&]
        {
            // Reopened only between two user actions, never inside a drag.
            if (steps % 16 == 0 && morvtest::nowMs() - openedAt >= reopenEveryMs)
            {
                morvtest::closeEditor (processor, editor);
                editor.reset (processor.createEditorIfNeeded());
                openedAt = morvtest::nowMs();
                ++reopened;
            }
            userStep (static_cast<MorvAudioProcessorEditor&> (*editor), steps++);

            const double elapsed = morvtest::nowMs() - start;
            const bool done = elapsed >= runMs && audio.blocks() >= enough.blocks &&
                              gestures >= enough.gestures && stateRoundTrips >= enough.stateRoundTrips &&
                              steps >= enough.userSteps && processor.ticks >= enough.ticks &&
                              reopened >= enough.reopened;
            return !done && elapsed < limitMs;
        });

    automation.stop();
    control.stop();
    audio.stop();
    morvtest::closeEditor (processor, editor);

    EXPECT_GE (audio.blocks(), enough.blocks);
    EXPECT_GE (gestures.load(), enough.gestures);
    EXPECT_GE (stateRoundTrips.load(), enough.stateRoundTrips);
    EXPECT_GE (steps, enough.userSteps);
    EXPECT_GE (processor.ticks, enough.ticks);
    EXPECT_GE (reopened, enough.reopened);
    EXPECT_TRUE (audio.outputFinite());

    // Once every thread has stopped, the saved state holds what the parameters
    // hold: restored into a fresh processor it gives them the same values.
    MorvAudioProcessor fresh;
    morvtest::restoreState (fresh, morvtest::saveState (processor));
    for (const auto& id : morvtest::parameterIds)
        EXPECT_EQ (morvtest::rawValue (fresh, id), morvtest::rawValue (processor, id)) << id;
    EXPECT_EQ (fresh.editorWidth.load(), processor.editorWidth.load());
}
