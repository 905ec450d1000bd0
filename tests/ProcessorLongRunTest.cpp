// Minutes of audio through the whole processor at three host rates: randomly
// sized blocks (also longer than the prepared size), random automation of all
// nine parameters, bursts of NaN and infinity, and silence. No sample that is
// not a finite number and none beyond the bound below ever leaves the plug-in,
// the audio path never allocates and the memory in use stays where it was.
//
// Run alone with `ctest -L long`; MORV_LONG_RUN_SECONDS sets the seconds of
// audio per rate (60 unless set).
#include "AllocationCounter.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>

namespace
{
constexpr int kMaxBlock = 4096;

// Every finite input sample lies within full scale.
constexpr float kInputPeak = 1.0f;

// The soft clip's ceiling for every processed engine sample.
constexpr float kClipCeiling = 1.0f;

double secondsPerRate()
{
    const char* text = std::getenv ("MORV_LONG_RUN_SECONDS");
    const double seconds = text != nullptr ? std::atof (text) : 0.0;
    return seconds > 0.0 ? seconds : 60.0;
}

long residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    long totalPages = 0, residentPages = 0;
    statm >> totalPages >> residentPages;
    return residentPages * sysconf (_SC_PAGESIZE);
}

//==============================================================================
// Worst-case gains of the two paths through the processor's 2x oversampler,
// measured on an oversampler of the same design. A filter's absolute tap sum
// is the most it can amplify a signal of a given peak.
// - processed: the soft clip keeps every engine sample of the processed signal
//   within 1.0, and the downsampler makes each host sample from them through
//   one FIR: its gain is the absolute sum of that FIR's taps;
// - dry ("power" off): the upsampler, the engine's dry delay line and the
//   downsampler together form one filter at the host rate, whose absolute tap
//   sum bounds the delayed input against the input peak. An odd dry delay puts
//   the two half-band filters half a host sample apart, which makes that sum
//   much larger than with an even one.
struct PathGains
{
    float processed = 0.0f;
    float dry = 0.0f;
};

PathGains measurePathGains (int dryDelaySamples)
{
    constexpr int length = 4096; // longer than the dry delay and both filters together
    using Oversampling = juce::dsp::Oversampling<float>;
    juce::AudioBuffer<float> host (1, length);
    // Cleared through the block: the buffer would skip clearing what the
    // oversampler wrote through raw pointers since its own last clear.
    juce::dsp::AudioBlock<float> hostBlock (host);

    // Runs `engineSide` (given the upsampled host buffer, writes the engine's
    // samples) between the two filters and sums the output's magnitudes.
    auto absoluteSum = [&] (auto&& engineSide)
    {
        Oversampling os (1, 1, Oversampling::filterHalfBandFIREquiripple, true, false);
        os.initProcessing ((size_t) length);
        auto up = os.processSamplesUp (hostBlock);
        engineSide (up);
        os.processSamplesDown (hostBlock);
        float sum = 0.0f;
        for (int i = 0; i < length; ++i)
            sum += std::fabs (host.getSample (0, i));
        return sum;
    };

    // The downsampler keeps every second engine sample, so an impulse at an
    // even and one at an odd position together meet every tap.
    PathGains gains;
    for (int position : {2, 3})
    {
        hostBlock.clear();
        gains.processed += absoluteSum (
            [&] (juce::dsp::AudioBlock<float>& up)
            {
                up.clear();
                up.setSample (0, position, 1.0f);
            });
    }

    hostBlock.clear();
    hostBlock.setSample (0, 0, 1.0f);
    gains.dry = absoluteSum (
        [&] (juce::dsp::AudioBlock<float>& up)
        {
            for (int i = (int) up.getNumSamples() - 1; i >= 0; --i)
                up.setSample (0, i, i >= dryDelaySamples ? up.getSample (0, i - dryDelaySamples) : 0.0f);
        });
    return gains;
}

//==============================================================================
// Test input in segments of random kind and length: tones, noise, clicks,
// silence, and short bursts of NaN or infinity in one or both channels.
class TestSource
{
public:
    explicit TestSource (uint32_t seed, double rate)
        : random (seed)
        , sampleRate (rate)
    {
    }

    void fill (juce::AudioBuffer<float>& buffer, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            if (remaining-- <= 0)
                startSegment();
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, next (c));
        }
    }

private:
    enum class Kind
    {
        tone,
        noise,
        clicks,
        silence,
        badNumbers
    };

    float uniform (float lo, float hi) { return std::uniform_real_distribution<float> (lo, hi) (random); }
    int uniformInt (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); }

    void startSegment()
    {
        const int pick = uniformInt (0, 99);
        kind = pick < 35   ? Kind::tone
               : pick < 60 ? Kind::noise
               : pick < 70 ? Kind::clicks
               : pick < 85 ? Kind::silence
                           : Kind::badNumbers;
        amplitude = uniformInt (0, 9) == 0 ? kInputPeak : uniform (0.0f, kInputPeak);
        phaseStep = uniform (20.0f, 0.45f * (float) sampleRate) / (float) sampleRate;
        channelMask = uniformInt (1, 3);
        constexpr float nan = std::numeric_limits<float>::quiet_NaN();
        constexpr float inf = std::numeric_limits<float>::infinity();
        const float bad[] = {nan, inf, -inf};
        badValue = bad[uniformInt (0, 2)];
        remaining =
            kind == Kind::badNumbers ? uniformInt (1, 2000) : uniformInt (1, (int) (2.0 * sampleRate));
    }

    float next (int channel)
    {
        switch (kind)
        {
            case Kind::tone:
                if (channel == 0)
                    phase = std::fmod (phase + phaseStep, 1.0f);
                return amplitude * std::sin (6.2831855f * (phase + 0.25f * (float) channel));
            case Kind::noise:
                return uniform (-amplitude, amplitude);
            case Kind::clicks:
                return uniformInt (0, 499) == 0 ? (uniformInt (0, 1) ? amplitude : -amplitude) : 0.0f;
            case Kind::silence:
                return 0.0f;
            case Kind::badNumbers:
                return (channelMask >> channel) & 1 ? badValue : uniform (-amplitude, amplitude);
        }
        return 0.0f;
    }

    std::mt19937 random;
    double sampleRate;
    Kind kind = Kind::silence;
    int remaining = 0;
    float amplitude = 0.0f;
    float phase = 0.0f;
    float phaseStep = 0.0f;
    int channelMask = 0;
    float badValue = 0.0f;
};

//==============================================================================
struct LongRunCase
{
    double sampleRate;
    int preparedBlock;
    uint32_t seed;
};

void PrintTo (const LongRunCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, prepared for " << c.preparedBlock << " samples";
}

class ProcessorLongRun : public ::testing::TestWithParam<LongRunCase>
{
};

// Block sizes from 1 to kMaxBlock: a third of them longer than prepared.
int nextBlockSize (std::mt19937& random, int prepared)
{
    const int pick = std::uniform_int_distribution<int> (0, 5) (random);
    if (pick == 0)
        return prepared;
    if (pick <= 2)
        return std::uniform_int_distribution<int> (prepared + 1, kMaxBlock) (random);
    if (pick == 3)
        return std::uniform_int_distribution<int> (1, 16) (random);
    return std::uniform_int_distribution<int> (1, prepared) (random);
}

// Sets one to three random parameters, as a host's automation does between
// blocks; a third of the values are the ends of the range.
void automate (MorvAudioProcessor& processor, std::mt19937& random)
{
    const auto& parameters = processor.getParameters();
    const int count = std::uniform_int_distribution<int> (1, 3) (random);
    for (int i = 0; i < count; ++i)
    {
        auto* parameter = parameters[std::uniform_int_distribution<int> (0, parameters.size() - 1) (random)];
        const int pick = std::uniform_int_distribution<int> (0, 5) (random);
        const float value = pick == 0   ? 0.0f
                            : pick == 1 ? 1.0f
                                        : std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
        parameter->setValueNotifyingHost (value);
    }
}
} // namespace

TEST_P (ProcessorLongRun, OutputStaysFiniteAndBoundedWithoutAllocating)
{
    const auto c = GetParam();
    const double seconds = secondsPerRate();

    MorvAudioProcessor processor;
    processor.prepareToPlay (c.sampleRate, c.preparedBlock);

    // The crossfade mixes the two paths with weights that sum to 1 and move
    // slowly (15 ms) against the filters' span (about 1 ms), so no output sample
    // exceeds the larger of the two paths' bounds. A percent on top covers that
    // movement and the rounding of the filters' float sums.
    const auto gains = measurePathGains (processor.engine.dryDelaySamples);
    const float bound = std::max (gains.processed * kClipCeiling, gains.dry * kInputPeak) * 1.01f;

    std::vector<float> storage (2 * kMaxBlock);
    float* channels[2] = {storage.data(), storage.data() + kMaxBlock};
    juce::MidiBuffer midi;
    TestSource source (c.seed, c.sampleRate);
    std::mt19937 random (c.seed + 1);

    // A first block of the largest size touches every page the audio path uses.
    {
        juce::AudioBuffer<float> warmUp (channels, 2, kMaxBlock);
        source.fill (warmUp, kMaxBlock);
        processor.processBlock (warmUp, midi);
    }
    const long residentBefore = residentBytes();

    const auto totalSamples = (juce::int64) (seconds * c.sampleRate);
    juce::int64 done = 0;
    long blocks = 0;
    float loudest = 0.0f;
    while (done < totalSamples)
    {
        const int n = nextBlockSize (random, c.preparedBlock);
        juce::AudioBuffer<float> buffer (channels, 2, n);
        source.fill (buffer, n);

        std::size_t allocations = 0;
        {
            morvtest::ScopedAllocationCheck check;
            if (std::uniform_int_distribution<int> (0, 3) (random) == 0)
                automate (processor, random);
            processor.processBlock (buffer, midi);
            allocations = check.allocations();
        }
        ASSERT_EQ (allocations, 0u) << "block " << blocks << " of " << n << " samples allocated";

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float s = buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (s))
                    << "sample " << (done + i) << ", channel " << ch << ", block " << blocks << ": " << s;
                ASSERT_LE (std::fabs (s), bound)
                    << "sample " << (done + i) << ", channel " << ch << ", block " << blocks;
                loudest = std::max (loudest, std::fabs (s));
            }
        done += n;
        ++blocks;
    }

    const long growth = residentBytes() - residentBefore;
    std::cout << "[ long run ] " << c.sampleRate << " Hz, " << seconds << " s in " << blocks
              << " blocks: loudest " << loudest << " (bound " << bound << "), memory in use grew by "
              << growth << " bytes\n";
#ifndef MORV_SANITIZED
    // (Under the sanitizers the memory in use also holds their bookkeeping,
    // freed blocks held back and stack frames kept for checking, which grows
    // by itself; there the leak checker watches the memory.)
    EXPECT_LE (growth, 256 * 1024) << "memory in use grew over the run";
#endif
}

INSTANTIATE_TEST_SUITE_P (Rates, ProcessorLongRun,
                          ::testing::Values (LongRunCase{44100.0, 512, 44100},
                                             LongRunCase{48000.0, 1024, 48000},
                                             LongRunCase{96000.0, 256, 96000}),
                          [] (const ::testing::TestParamInfo<LongRunCase>& tested)
                          { return std::to_string ((int) tested.param.sampleRate) + "Hz"; });

int main (int argc, char** argv)
{
    // The parameter tree starts a timer, which expects the framework's message
    // machinery that a host provides.
    juce::ScopedJuceInitialiser_GUI framework;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
