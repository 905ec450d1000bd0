#pragma once

#include "MorvEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace morvtest
{
// Prepares an engine the way the processor does on activation.
inline void prepareEngine (vx::MorvEngine& engine, double engineRate)
{
    engine.prepare (engineRate);
    engine.updateParams();
    engine.driveSmoothed = engine.driveTarget;
    engine.biasSmoothed = engine.biasTarget;
    engine.emphasisSmoothed = engine.emphasisTarget;
}

// A repeatable, music-like test signal: two detuned partials and some noise.
inline std::vector<float> testSignal (int length, float amplitude = 0.5f, uint32_t seed = 1)
{
    std::vector<float> s ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float noise = (float) ((double) seed / 4294967296.0 - 0.5);
        s[(size_t) i] = amplitude * (0.6f * std::sin (0.013f * (float) i) +
                                     0.3f * std::sin (0.0771f * (float) i) + 0.1f * noise);
    }
    return s;
}

struct Stereo
{
    std::vector<float> left, right;
};

// Runs the engine over the input in blocks of the given sizes (cycled), in place.
inline Stereo render (vx::MorvEngine& engine, Stereo audio, std::vector<int> blockSizes = {512},
                      bool mono = false)
{
    const int length = (int) audio.left.size();
    size_t which = 0;
    for (int start = 0; start < length;)
    {
        const int n = std::min (blockSizes[which++ % blockSizes.size()], length - start);
        float* channels[2] = {audio.left.data() + start, audio.right.data() + start};
        juce::AudioBuffer<float> view (channels, mono ? 1 : 2, n);
        engine.process (view);
        start += n;
    }
    return audio;
}
} // namespace morvtest
