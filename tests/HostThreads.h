#pragma once

#include "EditorTestHelpers.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

// The threads of a host around one processor, for the tests that run them
// together: its audio thread, threads of its own, and its UI thread running
// the framework's message loop.
namespace morvtest
{
// Runs `body` over and over on a thread of its own until stopped.
class LoopingThread
{
public:
    explicit LoopingThread (std::function<void()> body)
        : thread (
              [this, loopBody = std::move (body)]
              {
                  while (running)
                      loopBody();
              })
    {
    }

    ~LoopingThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> running{true};
    std::thread thread;
};

// The host's audio thread: stereo blocks of a tone with noise, in real time,
// each under the processor's callback lock as the VST3 wrapper holds it. Before
// each block it applies one queued automation value the way the wrapper does
// on this thread: the parameter's value, then its listeners.
class HostAudioThread
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    explicit HostAudioThread (MorvAudioProcessor& p)
        : processor (p)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        thread = std::make_unique<LoopingThread> ([this] { processNextBlock(); });
    }

    void stop() { thread->stop(); }

    int blocks() const { return blocksDone.load(); }
    bool outputFinite() const { return finite.load(); }

private:
    void processNextBlock()
    {
        const int block = blocksDone.load();
        const auto& parameters = processor.getParameters();
        auto* automated = parameters[block % parameters.size()];
        const float value = (float) (block % 97) / 96.0f;
        automated->setValue (value);
        automated->sendValueChangedMessageToListeners (value);

        for (int i = 0; i < blockSize; ++i)
        {
            const float sample = 0.5f * std::sin (phase) + 0.05f * (noise.nextFloat() - 0.5f);
            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, -sample);
            phase = std::fmod (phase + 2.0f * juce::MathConstants<float>::pi * 220.0f / (float) sampleRate,
                               2.0f * juce::MathConstants<float>::pi);
        }

        {
            const juce::ScopedLock lock (processor.getCallbackLock());
            processor.processBlock (buffer, midi);
        }

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (!std::isfinite (buffer.getSample (channel, i)))
                    finite = false;

        blocksDone = block + 1;
        std::this_thread::sleep_until (start + (block + 1) * blockTime);
    }

    MorvAudioProcessor& processor;
    juce::AudioBuffer<float> buffer{2, blockSize};
    juce::MidiBuffer midi;
    juce::Random noise{7};
    float phase = 0.0f;
    const std::chrono::duration<double> blockTime{blockSize / sampleRate};
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::atomic<int> blocksDone{0};
    std::atomic<bool> finite{true};
    std::unique_ptr<LoopingThread> thread;
};

// A processor whose editors, made through createEditorIfNeeded as a host makes
// them, count their ticks into one counter that outlives them (message thread).
class TickCountingProcessor : public MorvAudioProcessor
{
public:
    juce::AudioProcessorEditor* createEditor() override { return new CountingEditor (*this, ticks); }

    int ticks = 0;
};
} // namespace morvtest
