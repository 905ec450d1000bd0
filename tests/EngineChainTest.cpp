// The character chain as a whole: silence, channel handling, block independence,
// repeatability, the power crossfade, the clip ceiling, the switched-off stages
// and the audio path's allocation-free promise.
#include "AllocationCounter.h"
#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using vx::MorvEngine;
using namespace morvtest;

namespace
{
// All tests here prepare at this rate; the times derived below, such as the dry delay and fade
// time constant, assume it.
constexpr double rate96k = 96000.0;

struct Settings
{
    // The five character amounts run 0 to 100 in these sets, and the two gains are in decibels.
    float grit, warp, dust, color, veil, inputDb, outputDb;
};

// Copies every field, so a setting chosen earlier never leaks into the next apply.
void apply (MorvEngine& e, const Settings& s)
{
    e.grit = s.grit;
    e.warp = s.warp;
    e.dust = s.dust;
    e.color = s.color;
    e.veil = s.veil;
    e.inputDb = s.inputDb;
    e.outputDb = s.outputDb;
}

const Settings defaults{50, 35, 0, 50, 30, 0, 0};
// Every character amount at 100 with 6 dB of input gain, the setting that uses every stage at
// once.
const Settings everything{100, 100, 100, 100, 100, 6, 0};

// Different amplitudes and seeds per channel, so that crossed channels would show up as a
// mismatch.
Stereo stereoSignal (int length)
{
    return {testSignal (length, 0.5f, 1), testSignal (length, 0.4f, 2)};
}
} // namespace

TEST (EngineChain, SilenceAfterResetGivesExactZeroAtAnySetting)
{
    // The third set pairs minimum character with the lowest input and highest output gain.
    for (const Settings& s : {defaults, everything, Settings{0, 0, 0, 0, 0, -18, 18}})
    {
        MorvEngine e;
        apply (e, s);
        prepareEngine (e, rate96k);
        const auto out = render (e, {std::vector<float> (20000, 0.0f), std::vector<float> (20000, 0.0f)});
        for (size_t i = 0; i < out.left.size(); ++i)
        {
            // An exact zero, not a small value: with silent input, no noise or generator may add
            // anything.
            ASSERT_EQ (out.left[i], 0.0f) << i;
            ASSERT_EQ (out.right[i], 0.0f) << i;
        }
        // The dust gate stays shut and the needle stays at rest.
        EXPECT_EQ (e.gateLevel, 0.0f);
        EXPECT_EQ (e.needleL.position.load(), 0.0f);
    }
}

TEST (EngineChain, MonoEqualsTheLeftOfStereoWithEqualInputsAndLeavesTheRightNeedleAtRest)
{
    const auto signal = testSignal (30000);
    MorvEngine stereo, mono;
    for (auto* e : {&stereo, &mono})
    {
        apply (*e, everything);
        prepareEngine (*e, rate96k);
    }
    const auto both = render (stereo, {signal, signal});
    // The right channel holds a constant that the mono pass must leave unchanged.
    Stereo monoIn{signal, std::vector<float> (signal.size(), 0.25f)};
    // Run with a 512-sample block and a final argument of true, which gives a one-channel pass, as
    // the untouched right channel shows.
    const auto single = render (mono, monoIn, {512}, true);

    // With both stereo inputs equal, the left output of the stereo run must match the mono pass
    // bit for bit.
    EXPECT_EQ (single.left, both.left);
    EXPECT_EQ (single.right, monoIn.right) << "the second channel must not be touched";
    EXPECT_EQ (mono.needleR.position.load(), 0.0f);
    EXPECT_EQ (mono.needleR.velocity, 0.0f);
    EXPECT_GT (mono.needleL.position.load(), 0.0f);
    EXPECT_EQ (mono.needleL.position.load(), stereo.needleL.position.load());
}

TEST (EngineChain, OutputDoesNotDependOnBlockSizesAndRepeatsAfterEveryPrepare)
{
    const auto input = stereoSignal (40000);
    MorvEngine a, b;
    for (auto* e : {&a, &b})
    {
        apply (*e, everything);
        prepareEngine (*e, rate96k);
    }
    const auto whole = render (a, input, {40000});
    // Odd sizes, including an empty block, must give the same samples as a single 40000-sample
    // block.
    const auto pieces = render (b, input, {1, 7, 333, 64, 0, 4096, 2});
    EXPECT_EQ (whole.left, pieces.left);
    EXPECT_EQ (whole.right, pieces.right);

    // A second prepare at the same rate restarts every generator and state.
    prepareEngine (a, rate96k);
    const auto again = render (a, input, {512});
    EXPECT_EQ (whole.left, again.left);
    EXPECT_EQ (whole.right, again.right);
}

TEST (EngineChain, PowerOffFromThePrepareGivesTheInputDelayedByTheDryDelay)
{
    MorvEngine e;
    apply (e, everything);
    e.bypassed = true;
    prepareEngine (e, rate96k);
    const auto input = stereoSignal (5000);
    const auto out = render (e, input);
    const int delay = e.dryDelaySamples;
    // 768 samples is 8 ms at 96 kHz.
    ASSERT_EQ (delay, 768);
    for (int i = 0; i < (int) input.left.size(); ++i)
    {
        // Before the delay has filled, the output is exactly zero.
        const float expectedL = i >= delay ? input.left[(size_t) (i - delay)] : 0.0f;
        const float expectedR = i >= delay ? input.right[(size_t) (i - delay)] : 0.0f;
        ASSERT_EQ (out.left[(size_t) i], expectedL) << i;
        ASSERT_EQ (out.right[(size_t) i], expectedR) << i;
    }
    EXPECT_EQ (e.needleL.position.load(), 0.0f);
    EXPECT_EQ (e.needleR.position.load(), 0.0f);
}

TEST (EngineChain, SwitchingThePowerOffFadesTowardsTheDrySignal)
{
    MorvEngine e;
    prepareEngine (e, rate96k);
    auto input = stereoSignal (20000);
    render (e, input);
    // After 20000 samples with the power on, the wet mix has fully reached 1.
    ASSERT_EQ (e.mix, 1.0f);
    const float needleBefore = e.needleL.position.load();

    e.bypassed = true;
    float expectedMix = 1.0f;
    // The same one-pole step towards 0 that the engine takes once per sample, repeated 480 times,
    // so the result can be compared exactly.
    for (int i = 0; i < 480; ++i)
        expectedMix = (expectedMix - 0.0f) * e.mixCoef + 0.0f;
    render (e, {testSignal (480), testSignal (480)});
    EXPECT_EQ (e.mix, expectedMix);
    // A 15 ms time constant: exp(-480 / 1440) is about 0.717.
    EXPECT_NEAR (e.mix, std::exp (-480.0 / (0.015 * rate96k)), 1e-4);

    // After many time constants only the delayed dry signal remains.
    const auto later = render (e, input, {512});
    // After another 20000 samples, exp(-20480 / 1440) is below 1e-6.
    EXPECT_LT (e.mix, 1e-6f);
    EXPECT_LT (e.needleL.position.load(), needleBefore);
    const int delay = e.dryDelaySamples;
    for (int i = 19000; i < 20000; ++i)
        ASSERT_NEAR (later.left[(size_t) i], input.left[(size_t) (i - delay)], 2e-6f) << i;
}

TEST (EngineChain, TheProcessedSignalNeverExceedsFullScale)
{
    MorvEngine e;
    apply (e, {100, 100, 100, 100, 100, 18, 18});
    prepareEngine (e, rate96k);
    // Amplitude 4 with 18 dB on both gains drives the signal far past full scale.
    const auto out = render (e, {testSignal (20000, 4.0f, 3), testSignal (20000, 4.0f, 4)});
    float peak = 0.0f;
    for (size_t i = 0; i < out.left.size(); ++i)
        peak = std::max ({peak, std::fabs (out.left[i]), std::fabs (out.right[i])});
    EXPECT_EQ (peak, 1.0f) << "the knee ends exactly at 1.0";
}

TEST (EngineChain, DustAtZeroFreezesItsStateAndDrawsNothing)
{
    MorvEngine e;
    apply (e, everything);
    prepareEngine (e, rate96k);
    render (e, stereoSignal (10000));
    ASSERT_GT (e.gateLevel, 0.0f);

    e.dust = 0.0f;
    // A sample of the gate, resonator, hiss and both random generators; none may move while dust
    // is at zero.
    const float gate = e.gateLevel, y1 = e.resonatorY1[0], y2 = e.resonatorY2[1], hiss = e.hissState[0];
    const uint32_t hissRng = e.hissRng[1], crackleRng = e.crackleRng[0];
    render (e, stereoSignal (5000));
    EXPECT_EQ (e.gateLevel, gate);
    EXPECT_EQ (e.resonatorY1[0], y1);
    EXPECT_EQ (e.resonatorY2[1], y2);
    EXPECT_EQ (e.hissState[0], hiss);
    EXPECT_EQ (e.hissRng[1], hissRng);
    EXPECT_EQ (e.crackleRng[0], crackleRng);
}

TEST (EngineChain, DustAtZeroAddsNothingToTheSignal)
{
    // With dust at zero the output equals that of an engine whose dust stage
    // state was scrambled: the stage is not consulted at all.
    MorvEngine a, b;
    for (auto* e : {&a, &b})
    {
        apply (*e, defaults);
        prepareEngine (*e, rate96k);
    }
    // This state is scrambled in b only; defaults leave dust at zero, so the outputs must still
    // match.
    b.gateLevel = 1.0f;
    b.resonatorY1[0] = b.resonatorY1[1] = 0.5f;
    b.hissRng[0] = 12345u;
    const auto input = stereoSignal (8000);
    const auto outA = render (a, input);
    const auto outB = render (b, input);
    EXPECT_EQ (outA.left, outB.left);
    EXPECT_EQ (outA.right, outB.right);
}

TEST (EngineChain, VeilAtZeroFreezesItsModulationButKeepsTheLinesCurrent)
{
    MorvEngine e;
    apply (e, everything);
    prepareEngine (e, rate96k);
    render (e, stereoSignal (10000));
    ASSERT_NE (e.dropoutNoise, 0.0f);

    e.veil = 0.0f;
    // The veil's random generators, LFO and tap state are frozen, but its delay lines keep being
    // written.
    const float phase = e.veilLfoPhase, tapA = e.tapAState[0], tapB = e.tapBState[1], noise = e.dropoutNoise;
    const uint32_t rng = e.dropoutRng;
    const int indexA = e.veilAIndex, indexB = e.veilBIndex;
    render (e, stereoSignal (1000));
    EXPECT_EQ (e.veilLfoPhase, phase);
    EXPECT_EQ (e.tapAState[0], tapA);
    EXPECT_EQ (e.tapBState[1], tapB);
    EXPECT_EQ (e.dropoutNoise, noise);
    EXPECT_EQ (e.dropoutRng, rng);
    EXPECT_EQ (e.dropoutGain, 1.0f);
    // The write positions still advance one step per sample, wrapping at the line length.
    EXPECT_EQ (e.veilAIndex, (indexA + 1000) % e.veilASize);
    EXPECT_EQ (e.veilBIndex, (indexB + 1000) % e.veilBSize);
    const int last = (e.veilAIndex + e.veilASize - 1) % e.veilASize;
    // The newest sample written to line A is not zero, so the line is still being written.
    EXPECT_NE (e.veilLineA[0][(size_t) last], 0.0f);
}

TEST (EngineChain, ANeedleSettlesAtZeroAfterAPeakAndNeverGoesBelow)
{
    MorvEngine e;
    prepareEngine (e, rate96k);
    std::vector<float> burst (96000, 0.0f);
    // A 50 ms burst at 0.9, followed by 0.95 s of silence.
    std::fill (burst.begin(), burst.begin() + 4800, 0.9f);
    float lowest = 1.0f;
    Stereo audio{burst, burst};
    // Processed in 64-sample blocks so the needle's lowest point can be read after each one.
    for (int start = 0; start < 96000; start += 64)
    {
        float* ch[2] = {audio.left.data() + start, audio.right.data() + start};
        juce::AudioBuffer<float> view (ch, 2, 64);
        e.process (view);
        lowest = std::min (lowest, e.needleL.position.load());
    }
    EXPECT_GE (lowest, 0.0f);
    EXPECT_LT (e.needleL.position.load(), 1e-6f);
    // By the end the needle has settled, with no downward speed left to carry it below zero.
    EXPECT_GE (e.needleL.velocity, -1e-3f);
}

TEST (EngineChain, ProcessAllocatesNothing)
{
    MorvEngine e;
    prepareEngine (e, rate96k);
    auto input = stereoSignal (4096);
    {
        ScopedAllocationCheck check;
        for (int block = 0; block < 400; ++block)
        {
            // Settings change on every block and the power toggles every 50 blocks, so the
            // crossfade and every stage run inside the check.
            apply (e, (block % 3) == 0 ? everything : defaults);
            e.bypassed = (block / 50) % 2 == 1;
            // Block sizes cover 1 to 1024: block 11 gives 1 + 1067 % 1024 = 44.
            const int n = 1 + (block * 97) % 1024;
            float* ch[2] = {input.left.data(), input.right.data()};
            juce::AudioBuffer<float> view (ch, 2, n);
            e.process (view);
            // reset and updateParams are inside the check too, so they must not allocate either.
            e.reset();
            e.updateParams();
        }
        EXPECT_EQ (check.allocations(), 0u);
    }
}
