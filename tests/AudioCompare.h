/*
 * Helpers for audio tests: makeBuffer spreads one signal over several channels, and sameSamples
 * compares two buffers bit for bit, reporting the first sample that differs.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace morvtest
{
inline juce::AudioBuffer<float> makeBuffer (int numChannels, const std::vector<float>& signal)
{
    juce::AudioBuffer<float> buffer (numChannels, (int) signal.size());
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, signal[(size_t) i] * (c == 0 ? 1.0f : -0.7f));
    return buffer;
}

// Bit-for-bit comparison that names the first differing sample.
inline ::testing::AssertionResult sameSamples (const juce::AudioBuffer<float>& actual,
                                               const juce::AudioBuffer<float>& expected)
{
    if (actual.getNumChannels() != expected.getNumChannels() ||
        actual.getNumSamples() != expected.getNumSamples())
        return ::testing::AssertionFailure() << "buffer shapes differ";
    for (int c = 0; c < actual.getNumChannels(); ++c)
        for (int i = 0; i < actual.getNumSamples(); ++i)
        {
            const float a = actual.getSample (c, i);
            const float e = expected.getSample (c, i);
            // Comparing bytes rather than with == treats -0.0 and 0.0 as different and a NaN as
            // equal to the same NaN.
            if (std::memcmp (&a, &e, sizeof (float)) != 0)
                return ::testing::AssertionFailure()
                       << "channel " << c << " sample " << i << ": " << a << " instead of " << e;
        }
    return ::testing::AssertionSuccess();
}
} // namespace morvtest
