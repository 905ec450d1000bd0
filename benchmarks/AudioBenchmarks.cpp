// The audio path at a host rate of 48 kHz in blocks of 512 samples: the 2x
// oversampler alone, the whole processor and the engine alone. Every figure is
// per second of host audio, so the three compare directly.
#include "BenchmarkReport.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int blockSize = 512;
constexpr double blockSeconds = blockSize / hostRate;
constexpr int inputBlocks = 188; // about 2 s of input, cycled
constexpr int warmUpBlocks = 94; // about 1 s, so that every glide has settled

// The five character parameters; input, output and power stay at their defaults.
struct Character
{
    float grit, warp, dust, color, veil;
};

const Character defaults{50, 35, 0, 50, 30};
const Character everythingOn{100, 100, 100, 100, 100};

// A stretch of programme-like input, different on each channel: two tones and
// a little noise, peaking near -4 dBFS.
std::vector<float> testSignal (int channel, int length, double rate)
{
    std::vector<float> s ((size_t) length);
    uint32_t seed = 12345u + (uint32_t) channel;
    const double low = 2.0 * juce::MathConstants<double>::pi * (110.0 + 55.0 * channel) / rate;
    const double high = 2.0 * juce::MathConstants<double>::pi * (2300.0 + 700.0 * channel) / rate;
    for (int i = 0; i < length; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const double noise = (double) seed / 4294967296.0 - 0.5;
        s[(size_t) i] = (float) (0.4 * std::sin (low * i) + 0.2 * std::sin (high * i) + 0.05 * noise);
    }
    return s;
}

// Input for in-place processing: each call copies the next block of the
// cycled test signal into the buffer.
class InputCycle
{
public:
    InputCycle (int numChannels, int blockLength, double rate)
        : length (blockLength)
    {
        for (int c = 0; c < numChannels; ++c)
            channels.push_back (testSignal (c, blockLength * inputBlocks, rate));
    }

    void copyNextInto (float* const* destination)
    {
        for (size_t c = 0; c < channels.size(); ++c)
            std::memcpy (destination[c], channels[c].data() + (size_t) (next * length),
                         (size_t) length * sizeof (float));
        next = (next + 1) % inputBlocks;
    }

private:
    int length;
    int next = 0;
    std::vector<std::vector<float>> channels;
};

// Runs a second of audio to settle, then times one block per iteration.
template <typename ProcessBlock>
void timeBlocks (benchmark::State& state, InputCycle& input, float* const* channels, ProcessBlock&& process)
{
    juce::ScopedNoDenormals noDenormals;
    for (int i = 0; i < warmUpBlocks; ++i)
    {
        input.copyNextInto (channels);
        process();
    }
    for (auto _ : state)
    {
        input.copyNextInto (channels);
        process();
        benchmark::ClobberMemory();
    }
    morvbench::countAudio (state, blockSeconds);
}

// The oversampler as the processor builds it for a stereo bus: up, then down.
void Oversampler (benchmark::State& state, int numChannels)
{
    juce::dsp::Oversampling<float> oversampling (
        (size_t) numChannels, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
    oversampling.initProcessing ((size_t) blockSize);
    oversampling.reset();

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::dsp::AudioBlock<float> block (buffer);
    InputCycle input (numChannels, blockSize, hostRate);
    timeBlocks (state, input, buffer.getArrayOfWritePointers(),
                [&]
                {
                    oversampling.processSamplesUp (block);
                    oversampling.processSamplesDown (block);
                });
}

void setParameter (MorvAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The whole processor with its parameters set through the parameter tree.
void Processor (benchmark::State& state, int numChannels, Character character)
{
    MorvAudioProcessor processor;
    if (numChannels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        processor.setBusesLayout (mono);
    }
    setParameter (processor, "grit", character.grit);
    setParameter (processor, "warp", character.warp);
    setParameter (processor, "dust", character.dust);
    setParameter (processor, "color", character.color);
    setParameter (processor, "veil", character.veil);
    processor.prepareToPlay (hostRate, blockSize);

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    InputCycle input (numChannels, blockSize, hostRate);
    timeBlocks (state, input, buffer.getArrayOfWritePointers(),
                [&] { processor.processBlock (buffer, midi); });
}

// The engine alone at the oversampled rate, activated as the processor does.
void Engine (benchmark::State& state, int numChannels, Character character)
{
    vx::MorvEngine engine;
    engine.grit = character.grit;
    engine.warp = character.warp;
    engine.dust = character.dust;
    engine.color = character.color;
    engine.veil = character.veil;
    engine.prepare (2.0 * hostRate);
    engine.updateParams();
    engine.driveSmoothed = engine.driveTarget;
    engine.biasSmoothed = engine.biasTarget;
    engine.emphasisSmoothed = engine.emphasisTarget;

    juce::AudioBuffer<float> buffer (numChannels, 2 * blockSize);
    InputCycle input (numChannels, 2 * blockSize, 2.0 * hostRate);
    timeBlocks (state, input, buffer.getArrayOfWritePointers(), [&] { engine.process (buffer); });
}
} // namespace

BENCHMARK_CAPTURE (Oversampler, stereo, 2);
BENCHMARK_CAPTURE (Processor, stereo_default, 2, defaults);
BENCHMARK_CAPTURE (Processor, stereo_everything_on, 2, everythingOn);
BENCHMARK_CAPTURE (Processor, mono_default, 1, defaults);
BENCHMARK_CAPTURE (Processor, mono_everything_on, 1, everythingOn);
BENCHMARK_CAPTURE (Engine, stereo_default, 2, defaults);
BENCHMARK_CAPTURE (Engine, stereo_everything_on, 2, everythingOn);
