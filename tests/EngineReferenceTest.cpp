// The engine against a second, plain implementation of the same chain
// (tests/reference/StraightEngine): every output sample and every needle
// position must agree bit for bit, over a table of rates, settings, channel
// counts, block sizes and mid-run changes.
#include "MorvEngine.h"
#include "reference/StraightEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using morvtest::StraightEngine;
using vx::MorvEngine;

namespace
{
struct Settings
{
    bool power;
    float inputDb, grit, warp, dust, color, veil, outputDb;
};

const Settings defaults{true, 0, 50, 35, 0, 50, 30, 0};
const Settings allMax{true, 0, 100, 100, 100, 100, 100, 0};
const Settings allMin{true, 0, 0, 0, 0, 0, 0, 0};
const Settings odd{true, 3.5f, 37, 73, 13, 88, 61, -7.5f};

// Takes the settings by value, so the shared constants stay untouched; nesting two calls sets two
// fields, e.g. with (with (defaults, &Settings::inputDb, 18), &Settings::outputDb, -18).
Settings with (Settings s, float Settings::*field, float value)
{
    s.*field = value;
    return s;
}

Settings powered (Settings s, bool on)
{
    s.power = on;
    return s;
}

// Works for both engines because they expose the same member names; the power switch is stored
// inverted, as bypassed.
template <typename Engine>
void apply (Engine& e, const Settings& s)
{
    e.bypassed = !s.power;
    e.inputDb = s.inputDb;
    e.grit = s.grit;
    e.warp = s.warp;
    e.dust = s.dust;
    e.color = s.color;
    e.veil = s.veil;
    e.outputDb = s.outputDb;
}

// What the processor does on activation.
template <typename Engine>
void activate (Engine& e, double rate)
{
    // Order matters: updateParams derives the targets from the fields just applied, and the
    // smoothed values are then set to those targets, so a run starts at the settings instead of
    // gliding toward them from earlier values.
    e.prepare (rate);
    e.updateParams();
    e.driveSmoothed = e.driveTarget;
    e.biasSmoothed = e.biasTarget;
    e.emphasisSmoothed = e.emphasisTarget;
}

uint32_t bitsOf (float x)
{
    // Copying the bytes reads the float's representation without aliasing it; comparing these bits
    // makes 0 and -0 differ and lets a NaN match a NaN with the same bits.
    uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

// Phrases of 0.3 s that cycle through a tone with noise, exact silence, a noise
// burst, a decaying tone and a very quiet tone near the dust gate's threshold.
std::vector<float> signal (int length, double rate, float amplitude, uint32_t seed)
{
    std::vector<float> s ((size_t) length);
    // Samples per phrase, e.g. 0.3 × 96000 = 28800; the cycle of five phrases repeats every 1.5 s
    // at any rate.
    const int phrase = (int) (0.3 * rate);
    for (int i = 0; i < length; ++i)
    {
        // A 32-bit linear congruential step on the local copy of the seed, so each call of signal
        // with the same seed gives the same sequence.
        seed = seed * 22695477u + 1u;
        // The top 24 bits of the state over 2^23 give 0 to just under 2, so noise lies in [-1, 1).
        const float noise = (float) (seed >> 8) / 8388608.0f - 1.0f;
        const int within = i % phrase;
        // Time restarts at zero at each phrase, so the decaying tone starts loud at every fourth
        // phrase.
        const float t = (float) within / (float) rate;
        float x = 0.0f;
        switch ((i / phrase) % 5)
        {
            case 0:
                x = 0.7f * std::sin (1382.3f * t) + 0.2f * std::sin (9100.0f * t) + 0.1f * noise;
                break;
            case 1:
                // Exact zeros, not merely small values.
                break;
            case 2:
                x = noise;
                break;
            case 3:
                x = std::exp (-12.0f * t) * std::sin (4400.0f * t + 3.0f * std::sin (31.0f * t));
                break;
            default:
                x = 0.0004f * std::sin (2513.0f * t);
                break;
        }
        // The amplitude scales every phrase, the noise included.
        s[(size_t) i] = amplitude * x;
    }
    return s;
}

// A parameter change (or a new activation) taken at the first block that
// starts at or after the given second.
struct Change
{
    // Compared with the block's first sample divided by nothing: the change applies once start ≥
    // atSeconds × rate.
    double atSeconds;
    Settings settings;
    // When set, activation runs again after the settings are applied, as the processor would on
    // being restarted.
    bool reactivate = false;
};

// One parameterised run: its name labels the test, the signal lasts seconds × rate samples, and
// changes must be sorted by time because runBoth only looks at the next one.
struct Case
{
    const char* name;
    double rate;
    Settings settings;
    bool stereo;
    std::vector<int> blocks; // cycled
    float amplitude;
    double seconds;
    std::vector<Change> changes;
};

// Every field that the two engines share, for a field-by-field comparison.
// clang-format off
#define MORV_FIELDS(X)                                                                                       \
    X (sampleRate) X (powerEpsilon) X (bypassed) X (inputDb) X (outputDb) X (grit) X (warp) X (dust)         \
    X (color) X (veil) X (inputGain) X (outputGain) X (driveTarget) X (biasTarget) X (emphasisTarget)        \
    X (highpassPole) X (lowpassCoefs.b0) X (lowpassCoefs.b1) X (lowpassCoefs.b2) X (lowpassCoefs.a1)         \
    X (lowpassCoefs.a2) X (shelfCoefs.b0) X (shelfCoefs.b1) X (shelfCoefs.b2) X (shelfCoefs.a1)              \
    X (shelfCoefs.a2) X (wowDepth) X (flutterDepth) X (driftDepth) X (hissLevel) X (crackleLevel)            \
    X (crackleThreshold) X (veilAmount) X (tapAWeight) X (tapBWeight) X (dropoutDepth) X (veilDryWeight)     \
    X (driveSmoothed) X (biasSmoothed) X (emphasisSmoothed) X (paramSmoothCoef) X (envAttack)                \
    X (envRelease) X (levelEnvelope) X (gateThreshold) X (gateAttack) X (gateRelease) X (gateLevel)          \
    X (emphasisPole) X (hissPole) X (powerSmoothCoef) X (inputPower) X (outputPower) X (rateWobble)          \
    X (wowNoiseK) X (wowNoiseGain) X (flutterRate) X (flutterNoiseK) X (flutterNoiseGain) X (driftGain)      \
    X (flutterPhase) X (flutterNoise) X (warpBaseDelay) X (dryDelaySamples) X (tapASweep)                    \
    X (veilLfoIncrement) X (tapAPole) X (veilLfoPhase) X (tapBDriftDepth) X (tapBWowDepth) X (tapBPole)      \
    X (dropoutNoiseK) X (dropoutGainCoef) X (dropoutNoiseGain) X (dropoutThreshold) X (dropoutNoise)         \
    X (dropoutGain) X (resonatorRadius) X (resonatorOmega) X (resonatorA1) X (resonatorA2)                   \
    X (clipThreshold) X (clipKnee) X (warpSize) X (veilASize) X (veilBSize) X (warpIndex) X (veilAIndex)     \
    X (veilBIndex) X (mixCoef) X (mix) X (drySize) X (dryIndex) X (flutterRng) X (dropoutRng)                \
    X (needleL.dt) X (needleL.stiffness) X (needleL.damping) X (needleL.velocity)                            \
    X (needleR.dt) X (needleR.stiffness) X (needleR.damping) X (needleR.velocity)

// Each is compared element by element up to std::size of the reference's member, so each must be a
// fixed-size array in both engines.
#define MORV_ARRAYS(X)                                                                                       \
    X (wowRate) X (driftNoiseK) X (driftWeight) X (wowPhase) X (wowNoise) X (driftNoise) X (tapADelay)       \
    X (tapBDelay) X (emphasisState) X (adaaPrev) X (hissState) X (resonatorY1) X (resonatorY2)               \
    X (highpassState) X (shelfState[0]) X (shelfState[1]) X (lowpassState[0]) X (lowpassState[1])            \
    X (tapAState) X (tapBState) X (hissRng) X (driftRng) X (wowRng) X (crackleRng)

// Whole delay lines per channel, compared with != and reported only by name and channel, without
// values.
#define MORV_LINES(X) X (warpLine) X (veilLineA) X (veilLineB) X (dryDelayLine)
// clang-format on

template <typename T>
bool same (T a, T b)
{
    // Plain equality for booleans, integers and the like.
    return a == b;
}

// Bitwise, so a NaN in both engines counts as the same while 0 and -0 do not.
bool same (float a, float b)
{
    return bitsOf (a) == bitsOf (b);
}

bool same (double a, double b)
{
    // Same bitwise rule for doubles, through memcmp.
    return std::memcmp (&a, &b, sizeof a) == 0;
}

// Names every field (and delay line) in which the two engines differ, with both values.
std::string fieldDifferences (const MorvEngine& e, const StraightEngine& r)
{
    std::ostringstream out;
    // Nine significant digits are enough to tell any two distinct floats apart in the message.
    out.precision (9);
#define MORV_COMPARE(name)                                                                                   \
    if (!same (e.name, r.name))                                                                              \
        out << " " #name " engine " << e.name << " reference " << r.name << ";";
    // Expands into one comparison per listed field, each appending its name and both values when
    // they differ.
    MORV_FIELDS (MORV_COMPARE)
#undef MORV_COMPARE
#define MORV_COMPARE_ARRAY(name)                                                                             \
    for (size_t k = 0; k < std::size (r.name); ++k)                                                          \
        if (!same (e.name[k], r.name[k]))                                                                    \
            out << " " #name "[" << k << "] engine " << e.name[k] << " reference " << r.name[k] << ";";
    MORV_ARRAYS (MORV_COMPARE_ARRAY)
#undef MORV_COMPARE_ARRAY
#define MORV_COMPARE_LINE(name)                                                                              \
    for (size_t c = 0; c < 2; ++c)                                                                           \
        if (e.name[c] != r.name[c])                                                                          \
            out << " " #name "[" << c << "];";
    MORV_LINES (MORV_COMPARE_LINE)
#undef MORV_COMPARE_LINE
    if (!same (e.needleL.position.load(), r.needleL.position))
        out << " needleL.position engine " << e.needleL.position.load() << " reference " << r.needleL.position
            << ";";
    // Needle positions are atomic in the engine and read with load; the reference holds a plain
    // float.
    if (!same (e.needleR.position.load(), r.needleR.position))
        out << " needleR.position engine " << e.needleR.position.load() << " reference " << r.needleR.position
            << ";";
    return out.str();
}

// The first sample at which the two disagree, or an empty string.
std::string firstDifference (const std::vector<float>& engineOut, const std::vector<float>& referenceOut,
                             const float* input, int start, int channel)
{
    // Both vectors hold the same block, so one index serves both; start turns it into the sample's
    // position in the whole run.
    for (size_t i = 0; i < engineOut.size(); ++i)
        if (bitsOf (engineOut[i]) != bitsOf (referenceOut[i]))
        {
            std::ostringstream out;
            out.precision (9);
            out << "channel " << channel << " differs first at sample " << (size_t) start + i << ": engine "
                << engineOut[i] << " reference " << referenceOut[i] << " (input " << input[i] << ")";
            return out.str();
        }
    return {};
}

// Runs both engines block by block over the same input, applying the changes,
// and fails at the first differing output sample or needle position.
void runBoth (const Case& c, const std::vector<float>& left, const std::vector<float>& right)
{
    // Both engines get the same settings and activation, and must already agree field by field
    // before any sample is processed.
    MorvEngine engine;
    StraightEngine reference;
    apply (engine, c.settings);
    apply (reference, c.settings);
    activate (engine, c.rate);
    activate (reference, c.rate);
    // ASSERT stops this function at the first failure, so later blocks are not compared against a
    // diverged state.
    ASSERT_EQ (fieldDifferences (engine, reference), "") << "after activation";

    const int length = (int) left.size();
    size_t nextChange = 0;
    size_t whichBlock = 0;
    for (int start = 0; start < length;)
    {
        // Changes take effect only at block boundaries: at 96 kHz with 512-sample blocks, a change
        // at 0.4 s (sample 38400) applies exactly at block 75, which starts there, while a later
        // time waits for the next boundary.
        while (nextChange < c.changes.size() && (double) start >= c.changes[nextChange].atSeconds * c.rate)
        {
            const Change& change = c.changes[nextChange++];
            apply (engine, change.settings);
            apply (reference, change.settings);
            if (change.reactivate)
            {
                activate (engine, c.rate);
                activate (reference, c.rate);
            }
        }

        // Block sizes cycle through the list; the last block is cut to the samples left.
        const int n = std::min (c.blocks[whichBlock++ % c.blocks.size()], length - start);
        const float* inL = left.data() + start;
        const float* inR = right.data() + start;
        // Each engine processes its own copy in place; both copies start equal to the input.
        std::vector<float> engineL (inL, inL + n), referenceL = engineL;
        std::vector<float> engineR (inR, inR + n), referenceR = engineR;

        float* channels[2] = {engineL.data(), engineR.data()};
        // Wraps the existing arrays without copying; in mono only the left one is processed, and
        // the right copies stay as the input on both sides.
        juce::AudioBuffer<float> view (channels, c.stereo ? 2 : 1, n);
        engine.process (view);
        // The reference takes a null right channel for mono.
        reference.process (referenceL.data(), c.stereo ? referenceR.data() : nullptr, n);

        // Left is searched first, so only one difference, the earliest on the left if any, is
        // reported.
        std::string difference = firstDifference (engineL, referenceL, inL, start, 0);
        if (difference.empty())
            difference = firstDifference (engineR, referenceR, inR, start, 1);
        ASSERT_EQ (difference, "") << "block of " << n << " at " << start
                                   << "; fields:" << fieldDifferences (engine, reference);
        // Needles are checked after every block, since they are not output samples.
        ASSERT_TRUE (same (engine.needleL.position.load(), reference.needleL.position) &&
                     same (engine.needleR.position.load(), reference.needleR.position))
            << "needles after the block at " << start << ":" << fieldDifferences (engine, reference);
        // Advances by the clipped size, so the loop ends exactly at the signal's length.
        start += n;
    }
    EXPECT_EQ (fieldDifferences (engine, reference), "") << "at the end";
}

// Lets googletest print a parameter by its name instead of its raw bytes.
void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

// The name becomes the test's suffix, so each must be unique and usable in a test name.
std::string caseName (const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

class EngineReference : public testing::TestWithParam<Case>
{
};

TEST_P (EngineReference, OutputAndNeedlesMatchBitForBit)
{
    const Case& c = GetParam();
    // The right channel uses another seed and 0.8 times the amplitude, so the two channels differ.
    const int length = (int) (c.seconds * c.rate);
    runBoth (c, signal (length, c.rate, c.amplitude, 7), signal (length, c.rate, c.amplitude * 0.8f, 11));
}

// Cycled block sizes that include 1 and 2 and sizes that are not powers of two, so block
// boundaries fall at varied points.
const std::vector<int> odds{1, 7, 333, 64, 1023, 2, 509};

// Fields in order: name, rate, settings, stereo, block sizes, amplitude, seconds, mid-run changes.
INSTANTIATE_TEST_SUITE_P (
    Cases, EngineReference,
    testing::Values (
        Case{"Defaults96kStereo512", 96000, defaults, true, {512}, 0.5f, 3.0, {}},
        Case{"Defaults88kMono64", 88200, defaults, false, {64}, 0.5f, 3.0, {}},
        Case{"Defaults192kStereoOddBlocks", 192000, defaults, true, odds, 0.5f, 2.0, {}},
        Case{"DefaultVeilRawValue96k",
             96000,
             with (defaults, &Settings::veil, 30.000002f),
             true,
             {512},
             0.5f,
             1.0,
             {}},
        Case{"AllMax96kStereo", 96000, allMax, true, {512}, 0.5f, 3.0, {}},
        Case{"AllMax88kMonoOddBlocks", 88200, allMax, false, odds, 0.5f, 2.0, {}},
        Case{"AllMax192kStereo64", 192000, allMax, true, {64}, 0.5f, 2.0, {}},
        Case{"AllMin96kStereo", 96000, allMin, true, {512}, 0.5f, 2.0, {}},
        Case{"AllMin192kMono", 192000, allMin, false, {512}, 0.5f, 1.5, {}},
        Case{"InputUpOutputDown96k",
             96000,
             with (with (defaults, &Settings::inputDb, 18), &Settings::outputDb, -18),
             true,
             {512},
             0.5f,
             2.0,
             {}},
        Case{"InputDownOutputUp88k",
             88200,
             with (with (allMax, &Settings::inputDb, -18), &Settings::outputDb, 18),
             true,
             {333},
             0.5f,
             2.0,
             {}},
        Case{"Color51Shelf96k", 96000, with (defaults, &Settings::color, 51), true, {512}, 0.5f, 2.0, {}},
        Case{"Color100Shelf192k", 192000, with (odd, &Settings::color, 100), true, {512}, 0.5f, 1.5, {}},
        Case{"Color0Mono88k", 88200, with (defaults, &Settings::color, 0), false, {512}, 0.5f, 1.5, {}},
        Case{"Dust1Stereo96k", 96000, with (defaults, &Settings::dust, 1), true, {512}, 0.5f, 3.0, {}},
        Case{"Dust100Mono96k", 96000, with (defaults, &Settings::dust, 100), false, {64}, 0.5f, 3.0, {}},
        Case{"OddValues88k", 88200, odd, true, odds, 0.5f, 3.0, {}},
        Case{"OddValues192kMono", 192000, odd, false, {1023}, 0.5f, 2.0, {}},
        Case{"LoudIntoTheClip96k", 96000, with (allMax, &Settings::outputDb, 18), true, {512}, 4.0f, 2.0, {}},
        Case{"LoudGritZero88k",
             88200,
             with (with (allMin, &Settings::inputDb, 18), &Settings::outputDb, 18),
             true,
             {64},
             3.0f,
             1.5,
             {}},
        Case{"SingleSampleBlocks88k", 88200, odd, true, {1}, 0.5f, 0.7, {{0.3, allMax}}},
        Case{"SingleSampleBlocksMono96k", 96000, allMax, false, {1}, 0.5f, 0.5, {}},
        Case{"ChangesBetweenBlocks96k",
             96000,
             defaults,
             true,
             {512},
             0.5f,
             4.0,
             {{0.4, allMax},
              {0.9, with (defaults, &Settings::dust, 0)},
              {1.3, with (odd, &Settings::veil, 0)},
              {1.7, with (odd, &Settings::color, 51)},
              {2.1, with (allMin, &Settings::dust, 40)},
              {2.6, with (with (allMax, &Settings::inputDb, -12), &Settings::outputDb, 9.5f)},
              {3.2, defaults}}},
        Case{"ChangesBetweenOddBlocksMono192k",
             192000,
             odd,
             false,
             odds,
             0.5f,
             2.5,
             {{0.5, allMin}, {1.0, allMax}, {1.6, with (odd, &Settings::dust, 0)}, {2.0, defaults}}},
        Case{"PowerOffAndOn96k",
             96000,
             allMax,
             true,
             {512},
             0.5f,
             3.0,
             {{0.5, powered (allMax, false)}, {1.4, allMax}, {1.45, powered (allMax, false)}, {2.2, allMax}}},
        Case{
            "PowerOffFromTheStart88kMono", 88200, powered (odd, false), false, {64}, 0.5f, 2.0, {{1.0, odd}}},
        Case{"ActivatedAgainWhileOff192k",
             192000,
             defaults,
             true,
             odds,
             0.5f,
             2.5,
             {{0.5, powered (allMax, false)},
              {1.0, powered (allMax, false), true},
              {1.6, allMax},
              {2.0, odd, true}}}),
    caseName);

// The coefficients and constants that activation derives, at every rate and
// every step of every parameter (the percentages run up together while the
// two gains sweep their half-decibel steps), with the power on and off.
TEST (EngineReferenceSetup, ActivationGivesTheSameFields)
{
    // 44.1 and 48 kHz are covered here as well as the rates used in the runs.
    for (const double rate : {88200.0, 96000.0, 192000.0, 44100.0, 48000.0})
        for (int i = 0; i <= 100; ++i)
        {
            const float step = (float) i;
            // Runs over -18 to +18 dB in half-decibel steps and wraps: i = 72 gives 18, i = 73
            // gives -18 again; the output gain gets the opposite sign.
            const float db = -18.0f + 0.5f * (float) (i % 73);
            // The power alternates, on for even steps; at step 30 the veil takes the raw value
            // next to the default of 30.
            const Settings s{i % 2 == 0, db, step, step, step, step, i == 30 ? 30.000002f : step, -db};
            MorvEngine engine;
            StraightEngine reference;
            apply (engine, s);
            apply (reference, s);
            activate (engine, rate);
            activate (reference, rate);
            EXPECT_EQ (fieldDifferences (engine, reference), "") << "rate " << rate << ", step " << i;
        }
}

// Samples that are not finite count as silence; finite samples too large to
// square make the running state non-finite, which resets the chain.
TEST (EngineReferenceSetup, NonFiniteAndHugeInputMatch)
{
    // Mixes non-finite values with finite ones so large that squaring them overflows.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float max = std::numeric_limits<float>::max();
    for (const bool stereo : {true, false})
    {
        const double rate = 96000;
        const int length = (int) (1.5 * rate);
        auto left = signal (length, rate, 0.5f, 3);
        auto right = signal (length, rate, 0.4f, 5);
        // Seven spikes, cycled, with the right channel offset by three so the channels get
        // different ones at once.
        const float spikes[] = {nan, inf, -inf, 1e20f, -max, max, 3e19f};
        for (int i = 0; i < 4000; ++i)
        {
            // Spikes every 13 samples on the left (last at 71987) and every 17 on the right (last
            // at 88000), inside the 144000-sample signal.
            left[(size_t) (20000 + i * 13)] = spikes[i % 7];
            right[(size_t) (20005 + i * 17)] = spikes[(i + 3) % 7];
        }
        // Long runs of NaN on the left and -inf on the right, beyond the spike regions.
        for (int i = 90000; i < 90400; ++i)
            left[(size_t) i] = nan;
        for (int i = 100000; i < 100100; ++i)
            right[(size_t) i] = -inf;

        // A NaN warp at activation as well; seconds is unused here because runBoth takes its
        // length from the vectors, and the alternating 512 and 31 sample blocks shift where the
        // spikes fall within a block.
        runBoth (Case{"",
                      rate,
                      with (allMax, &Settings::warp, nan),
                      stereo,
                      {512, 31},
                      0.5f,
                      0.0,
                      {{0.5, allMax}, {0.9, powered (odd, false)}, {1.2, defaults}}},
                 left, right);
    }
}
} // namespace
