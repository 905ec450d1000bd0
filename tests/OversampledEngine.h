#pragma once

#include "EngineTestHelpers.h"

#include <juce_dsp/juce_dsp.h>

namespace morvtest
{
// The parameter values that the processor copies into the engine at the start of a block.
struct EngineSettings
{
    bool bypassed = false;
    float inputDb = 0.0f;
    float grit = 50.0f;
    float warp = 35.0f;
    float dust = 0.0f;
    float color = 50.0f;
    float veil = 30.0f;
    float outputDb = 0.0f;
};

// The plug-in's signal path rebuilt from its parts, as a reference for the
// processor: the engine at twice the host rate between a one-stage half-band
// equiripple oversampler, prepared and fed one host block at a time.
class OversampledEngine
{
public:
    OversampledEngine (int numChannels, double hostRate, int maxBlockSize)
        : oversampler ((size_t) numChannels, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                       true, false)
    {
        oversampler.initProcessing ((size_t) maxBlockSize);
        oversampler.reset();
        prepareEngine (engine, hostRate * 2.0);
    }

    float filterLatency() const { return oversampler.getLatencyInSamples(); }

    // Processes one host block of at most the prepared size in place.
    void process (float* const* channels, int numChannels, int numSamples, const EngineSettings& settings)
    {
        engine.bypassed = settings.bypassed;
        engine.inputDb = settings.inputDb;
        engine.grit = settings.grit;
        engine.warp = settings.warp;
        engine.dust = settings.dust;
        engine.color = settings.color;
        engine.veil = settings.veil;
        engine.outputDb = settings.outputDb;

        juce::dsp::AudioBlock<float> block (channels, (size_t) numChannels, (size_t) numSamples);
        auto up = oversampler.processSamplesUp (block);
        float* upChannels[2] = {up.getChannelPointer (0),
                                numChannels > 1 ? up.getChannelPointer (1) : nullptr};
        juce::AudioBuffer<float> view (upChannels, numChannels > 1 ? 2 : 1, (int) up.getNumSamples());
        engine.process (view);
        oversampler.processSamplesDown (block);
    }

    vx::MorvEngine engine;

private:
    juce::dsp::Oversampling<float> oversampler;
};
} // namespace morvtest
