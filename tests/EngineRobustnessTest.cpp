// Input that is not a finite number, absurdly large input and parameter copies
// outside their ranges: nothing non-finite ever leaves the engine, no read or
// write leaves a buffer, and the engine recovers by itself.
#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using vx::MorvEngine;
using namespace morvtest;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

bool allFinite (const Stereo& s)
{
    for (size_t i = 0; i < s.left.size(); ++i)
        if (!std::isfinite (s.left[i]) || !std::isfinite (s.right[i]))
            return false;
    return true;
}

void prepareWith (MorvEngine& e, bool powerOn, float dust = 100.0f, float veil = 100.0f)
{
    e.bypassed = !powerOn;
    e.dust = dust;
    e.veil = veil;
    e.grit = 100.0f;
    e.warp = 100.0f;
    prepareEngine (e, 96000.0);
}
} // namespace

// A non-finite input sample is read as silence on both paths, so the output is
// exactly that of the same signal with zeros in place of the bad samples.
TEST (EngineRobustness, NonFiniteInputReadsAsSilence)
{
    struct Case
    {
        const char* name;
        float bad;
        bool powerOn;
    };
    for (const Case& c : {Case{"NaN, power on", kNaN, true}, Case{"NaN, power off", kNaN, false},
                          Case{"+kInf, power on", kInf, true}, Case{"-kInf, power off", -kInf, false}})
    {
        auto clean = Stereo{testSignal (30000, 0.5f, 5), testSignal (30000, 0.5f, 6)};
        for (int i = 10000; i < 10300; ++i)
            clean.left[(size_t) i] = clean.right[(size_t) i] = 0.0f;
        auto damaged = clean;
        for (int i = 10000; i < 10300; i += 3)
            damaged.left[(size_t) i] = damaged.right[(size_t) (i + 1)] = c.bad;

        MorvEngine a, b;
        prepareWith (a, c.powerOn);
        prepareWith (b, c.powerOn);
        const auto expected = render (a, clean);
        const auto got = render (b, damaged);
        EXPECT_TRUE (allFinite (got)) << c.name;
        EXPECT_EQ (got.left, expected.left) << c.name;
        EXPECT_EQ (got.right, expected.right) << c.name;
        EXPECT_TRUE (std::isfinite (b.needleL.position.load())) << c.name;
    }
}

// Finite input so large that its power overflows drives the running state out
// of range; the engine starts afresh and carries on with sound output.
TEST (EngineRobustness, AbsurdlyLargeInputRecovers)
{
    for (bool powerOn : {true, false})
    {
        MorvEngine e;
        prepareWith (e, powerOn);
        auto audio = Stereo{testSignal (40000, 0.5f, 7), testSignal (40000, 0.5f, 8)};
        for (int i = 10000; i < 10100; ++i)
            audio.left[(size_t) i] = (i % 2 ? 1.0e30f : -3.0e38f);
        const auto input = audio;
        const auto out = render (e, audio, {256});
        EXPECT_TRUE (allFinite (out)) << powerOn;
        EXPECT_TRUE (std::isfinite (e.levelEnvelope) && std::isfinite (e.inputPower) &&
                     std::isfinite (e.outputPower));

        // Well after the burst the engine behaves normally again.
        float peak = 0.0f;
        for (int i = 30000; i < 40000; ++i)
            peak = std::max (peak, std::fabs (out.left[(size_t) i]));
        EXPECT_GT (peak, 0.05f) << powerOn;
        if (powerOn)
            EXPECT_LE (peak, 1.0f);
        else
            for (int i = 30000; i < 40000; ++i)
                ASSERT_EQ (out.left[(size_t) i], input.left[(size_t) (i - e.dryDelaySamples)]) << i;
    }
}

// Parameter copies the processor would never hand over (the framework clamps
// them) still keep every read inside the lines and every sample finite.
TEST (EngineRobustness, ParameterCopiesOutsideTheirRanges)
{
    struct Case
    {
        const char* name;
        float MorvEngine::*field;
        float value;
    };
    const Case cases[] = {
        {"warp NaN", &MorvEngine::warp, kNaN},      {"warp kInf", &MorvEngine::warp, kInf},
        {"warp huge", &MorvEngine::warp, 1.0e6f},   {"warp negative", &MorvEngine::warp, -500.0f},
        {"color NaN", &MorvEngine::color, kNaN},    {"dust NaN", &MorvEngine::dust, kNaN},
        {"veil NaN", &MorvEngine::veil, kNaN},      {"grit NaN", &MorvEngine::grit, kNaN},
        {"input kInf", &MorvEngine::inputDb, kInf}, {"output NaN", &MorvEngine::outputDb, kNaN},
        {"veil huge", &MorvEngine::veil, 1.0e9f},   {"color huge", &MorvEngine::color, 1.0e4f},
    };
    for (const auto& c : cases)
    {
        MorvEngine e;
        prepareWith (e, true);
        render (e, Stereo{testSignal (4000), testSignal (4000)});
        e.*(c.field) = c.value;
        const auto out = render (e, Stereo{testSignal (20000), testSignal (20000)});
        EXPECT_TRUE (allFinite (out)) << c.name;
        EXPECT_GE (e.warpIndex, 0);
        EXPECT_LT (e.warpIndex, e.warpSize);
    }
}
