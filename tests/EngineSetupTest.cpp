// Preparation, reset and the mapping from parameter copies to block settings.
#include "MorvEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vx::MorvEngine;

struct RateCase
{
    double engineRate;
    int warpSize, veilASize, veilBSize;
    float warpBaseDelay;
    int dryDelaySamples, drySize;
};

class EnginePrepare : public ::testing::TestWithParam<RateCase>
{
};

// Checks that prepare sizes each per-channel line to the expected length. It also checks that the
// longest delay each stage can request stays more than one sample short of its line's end.
TEST_P (EnginePrepare, SizesLinesAndDelaysForTheRate)
{
    const auto& rc = GetParam();
    MorvEngine engine;
    engine.prepare (rc.engineRate);

    EXPECT_EQ (engine.warpSize, rc.warpSize);
    EXPECT_EQ (engine.veilASize, rc.veilASize);
    EXPECT_EQ (engine.veilBSize, rc.veilBSize);
    EXPECT_FLOAT_EQ (engine.warpBaseDelay, rc.warpBaseDelay);
    EXPECT_EQ (engine.dryDelaySamples, rc.dryDelaySamples);
    EXPECT_EQ (engine.drySize, rc.drySize);
    // The dry line is always eight samples longer than the dry delay, for example 768 + 8 = 776 at
    // 96 kHz and 705 + 8 = 713 at 88.2 kHz.
    EXPECT_EQ (engine.drySize, engine.dryDelaySamples + 8);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ ((int) engine.warpLine[c].size(), rc.warpSize);
        EXPECT_EQ ((int) engine.veilLineA[c].size(), rc.veilASize);
        EXPECT_EQ ((int) engine.veilLineB[c].size(), rc.veilBSize);
        EXPECT_EQ ((int) engine.dryDelayLine[c].size(), rc.drySize);
    }
    // The needles' time step must equal the sample period computed in double and then rounded to
    // float, compared exactly.
    EXPECT_EQ (engine.needleL.dt, (float) (1.0 / rc.engineRate));
    EXPECT_EQ (engine.needleR.dt, (float) (1.0 / rc.engineRate));

    // The longest delays the chain can ask for stay inside their lines.
    const float fs = (float) rc.engineRate;
    // Full warp asks for at most 0.0062 s of modulation on top of the base delay: at 96 kHz that
    // is 768 + 595.2 = 1363.2 samples, well under 1735.
    EXPECT_LT (engine.warpBaseDelay + 0.0062f * fs, (float) engine.warpSize - 1.0f);
    EXPECT_LT (engine.tapADelay[1] + engine.tapASweep, (float) engine.veilASize - 1.0f);
    EXPECT_LT (engine.tapBDelay[1] + engine.tapBDriftDepth + engine.tapBWowDepth,
               (float) engine.veilBSize - 1.0f);
}

// The expected values follow the rate: the base delay is 0.008 s in float (768.00006 and
// 705.60004), and the dry delay is the same span truncated to whole samples (705.6 becomes 705).
INSTANTIATE_TEST_SUITE_P (HostRates, EnginePrepare,
                          ::testing::Values (RateCase{96000.0, 1736, 2888, 6729, 768.00006f, 768, 776},
                                             RateCase{88200.0, 1596, 2654, 6183, 705.60004f, 705, 713}));

// The knee moves from 0.15 to 0.14999998, one float step lower, so that threshold plus knee adds
// up to exactly 1.0f. The fixed generator seeds make two engines prepared alike produce identical
// noise, which the exact output comparisons in the robustness tests rely on.
TEST (EnginePrepareConstants, ExactConstantsNeedlesAndSeeds)
{
    MorvEngine engine;
    EXPECT_EQ (engine.clipKnee, 0.15f);
    engine.prepare (96000.0);

    EXPECT_EQ (engine.clipKnee, 0.14999998f);
    EXPECT_EQ (engine.clipThreshold + engine.clipKnee, 1.0f);
    EXPECT_EQ (engine.needleL.stiffness, 278.89f);
    EXPECT_EQ (engine.needleL.damping, 26.72f);
    EXPECT_EQ (engine.needleL.position.load(), 0.0f);
    EXPECT_EQ (engine.resonatorA2, 0.94f * 0.94f);
    // Each pair is expected to hold the same coefficient, so a change to one without the other
    // shows up here.
    EXPECT_EQ (engine.dropoutNoiseK, engine.driftNoiseK[0]);
    EXPECT_EQ (engine.powerSmoothCoef, engine.dropoutGainCoef);
    EXPECT_EQ (engine.hissRng[0], 22221u);
    EXPECT_EQ (engine.hissRng[1], 90907u);
    EXPECT_EQ (engine.driftRng[3], 28411u);
    EXPECT_EQ (engine.crackleRng[1], 58067u);
    EXPECT_EQ (engine.mix, 1.0f);

    // A prepare with the power already off starts the crossfade at the dry side.
    engine.bypassed = true;
    engine.prepare (96000.0);
    EXPECT_EQ (engine.mix, 0.0f);
}

// Reset clears the running state: envelopes, lines, write index, needle motion, and dropout gain
// back to 1. It leaves the smoothed controls, the generator states and the filter coefficients
// untouched.
TEST (EngineReset, ClearsRunningStateButKeepsGeneratorsAndSettings)
{
    MorvEngine engine;
    engine.prepare (96000.0);
    engine.updateParams();
    engine.levelEnvelope = 0.5f;
    engine.warpLine[1][17] = 0.25f;
    engine.dryDelayLine[0][3] = 1.0f;
    engine.dropoutGain = 0.3f;
    engine.warpIndex = 99;
    engine.needleR.position = 0.7f;
    engine.needleR.velocity = 2.0f;
    engine.driveSmoothed = 3.0f;
    // One LCG step from 0 gives a non-initial seed, so the check can tell that reset kept the
    // generator rather than reseeding it.
    uint32_t state = 0;
    MorvEngine::lcgNext (state);
    engine.hissRng[0] = state;
    // Saved so the check can show that reset does not recompute the filter coefficients.
    const float shelfB0 = engine.shelfCoefs.b0;

    engine.reset();

    EXPECT_EQ (engine.levelEnvelope, 0.0f);
    EXPECT_EQ (engine.warpLine[1][17], 0.0f);
    EXPECT_EQ (engine.dryDelayLine[0][3], 0.0f);
    EXPECT_EQ (engine.dropoutGain, 1.0f);
    EXPECT_EQ (engine.warpIndex, 0);
    EXPECT_EQ (engine.needleR.position.load(), 0.0f);
    EXPECT_EQ (engine.needleR.velocity, 0.0f);
    EXPECT_EQ (engine.driveSmoothed, 3.0f);
    EXPECT_EQ (engine.hissRng[0], state);
    EXPECT_EQ (engine.shelfCoefs.b0, shelfB0);
}

// updateParams at the settings whose results are known.
struct ParamCase
{
    const char* name;
    float grit, warp, dust, color, veil, inputDb, outputDb;
};

// Writes all seven parameter copies and runs updateParams once; the case's name is not used here.
static MorvEngine& mapped (MorvEngine& engine, const ParamCase& pc)
{
    engine.grit = pc.grit;
    engine.warp = pc.warp;
    engine.dust = pc.dust;
    engine.color = pc.color;
    engine.veil = pc.veil;
    engine.inputDb = pc.inputDb;
    engine.outputDb = pc.outputDb;
    engine.updateParams();
    return engine;
}

// A biquad with b0 = 1 and all other coefficients 0 passes its input through unchanged.
static bool isIdentity (const vx::BiquadCoefs& k)
{
    return k.b0 == 1.0f && k.b1 == 0.0f && k.b2 == 0.0f && k.a1 == 0.0f && k.a2 == 0.0f;
}

// Flattens every value updateParams derives into one vector, so two runs can be compared exactly
// with a single EXPECT_EQ.
static std::vector<float> blockSettings (const MorvEngine& e)
{
    const auto& l = e.lowpassCoefs;
    const auto& h = e.shelfCoefs;
    return {e.inputGain,
            e.outputGain,
            e.driveTarget,
            e.biasTarget,
            e.emphasisTarget,
            e.highpassPole,
            l.b0,
            l.b1,
            l.b2,
            l.a1,
            l.a2,
            h.b0,
            h.b1,
            h.b2,
            h.a1,
            h.a2,
            e.wowDepth,
            e.flutterDepth,
            e.driftDepth,
            e.hissLevel,
            e.crackleLevel,
            e.crackleThreshold,
            e.veilAmount,
            e.tapAWeight,
            e.tapBWeight,
            e.dropoutDepth,
            e.veilDryWeight};
}

static float corner (float pole, float fs)
{
    return -std::log (pole) * fs / 6.2831855f;
}

TEST (EngineUpdateParams, GritWarpDustVeilAndGains)
{
    MorvEngine e;
    e.prepare (96000.0);
    const float fs = 96000.0f;

    // Input -18 dB gives 10^(-18/20) = 0.12589, and output +18 dB gives 7.9433.
    mapped (e, {"zero", 0, 0, 0, 50, 0, -18, 18});
    EXPECT_EQ (e.driveTarget, 1.0f);
    EXPECT_EQ (e.biasTarget, 0.0f);
    EXPECT_EQ (e.emphasisTarget, 0.0f);
    EXPECT_EQ (e.wowDepth, 0.0f);
    EXPECT_EQ (e.flutterDepth, 0.0f);
    EXPECT_EQ (e.driftDepth, 0.0f);
    EXPECT_EQ (e.hissLevel, 0.0f);
    EXPECT_EQ (e.crackleLevel, 0.0f);
    EXPECT_EQ (e.crackleThreshold, 1.0f);
    EXPECT_EQ (e.veilAmount, 0.0f);
    EXPECT_EQ (e.veilDryWeight, 1.0f);
    EXPECT_FLOAT_EQ (e.inputGain, 0.12589253f);
    EXPECT_FLOAT_EQ (e.outputGain, 7.943282f);

    mapped (e, {"full", 100, 100, 100, 50, 100, 18, -18});
    EXPECT_EQ (e.driveTarget, 5.0f);
    EXPECT_FLOAT_EQ (e.biasTarget, 0.35f);
    EXPECT_EQ (e.emphasisTarget, 0.5f);
    // At 96 kHz the depths are 153.6, 19.2 and 422.4 samples, summing to 595.2, inside the base
    // delay of 768.
    EXPECT_FLOAT_EQ (e.wowDepth, 0.0016f * fs);
    EXPECT_FLOAT_EQ (e.flutterDepth, 0.0002f * fs);
    EXPECT_FLOAT_EQ (e.driftDepth, 0.0044f * fs);
    EXPECT_LT (e.wowDepth + e.flutterDepth + e.driftDepth, e.warpBaseDelay);
    EXPECT_FLOAT_EQ (e.hissLevel, 0.045f);
    EXPECT_FLOAT_EQ (e.crackleLevel, 0.045f);
    EXPECT_FLOAT_EQ (e.crackleThreshold, 0.9994f);
    EXPECT_EQ (e.veilAmount, 1.0f);
    EXPECT_FLOAT_EQ (e.tapAWeight, 0.6f);
    EXPECT_FLOAT_EQ (e.tapBWeight, 0.5f);
    EXPECT_FLOAT_EQ (e.dropoutDepth, 0.6f);
    EXPECT_FLOAT_EQ (e.veilDryWeight, 0.65f);
    EXPECT_FLOAT_EQ (e.inputGain, 7.943282f);

    // Dust 1 scales hiss to 1/10000 of full (0.045 to 4.5e-6), but shrinks the threshold's
    // distance from 1 only to 1/100 (0.0006 to 0.000006).
    mapped (e, {"dust 1", 50, 35, 1, 50, 30, 0, 0});
    EXPECT_FLOAT_EQ (e.hissLevel, 4.5e-6f);
    EXPECT_FLOAT_EQ (e.crackleThreshold, 0.999994f);
    EXPECT_EQ (e.inputGain, 1.0f);
    EXPECT_EQ (e.outputGain, 1.0f);

    // Dust back at 0 silences the stage but leaves the last threshold.
    mapped (e, {"dust 0", 50, 35, 0, 50, 30, 0, 0});
    EXPECT_EQ (e.hissLevel, 0.0f);
    EXPECT_FLOAT_EQ (e.crackleThreshold, 0.999994f);
}

TEST (EngineUpdateParams, ColourCornersAndShelf)
{
    MorvEngine e;
    e.prepare (96000.0);
    const float fs = 96000.0f;
    auto lowpassCorner = [&]
    {
        // b1 / b0 == 2 for the low-pass; recover w from a1 and a2: cos w = -a1 / (1 + a2).
        const float cosW = -e.lowpassCoefs.a1 / (1.0f + e.lowpassCoefs.a2);
        return std::acos (cosW) * fs / 6.2831855f;
    };

    struct Case
    {
        float color, highpassHz, lowpassHz;
        bool shelf;
    };
    // Colour 0 to 50 leaves the shelf as identity and moves the corners from 200/4000 Hz to
    // 80/8000 Hz. Just above 50 the shelf switches on; a highpassHz of 0 skips the corner checks
    // for that case.
    for (const Case& c : {Case{0, 200, 4000, false}, Case{50, 80, 8000, false}, Case{51, 0, 0, true},
                          Case{100, 32, 16000, true}})
    {
        mapped (e, {"colour", 50, 35, 0, c.color, 30, 0, 0});
        if (c.highpassHz > 0)
        {
            EXPECT_NEAR (corner (e.highpassPole, fs), c.highpassHz, c.highpassHz * 1e-3f) << c.color;
            EXPECT_NEAR (lowpassCorner(), c.lowpassHz, c.lowpassHz * 1e-3f) << c.color;
        }
        EXPECT_EQ (isIdentity (e.shelfCoefs), !c.shelf) << c.color;
    }

    // The shelf at full colour lifts high frequencies by 8 dB: its gain at Nyquist.
    mapped (e, {"colour", 50, 35, 0, 100, 30, 0, 0});
    // Evaluates the biquad's response at z = -1, that is (b0 - b1 + b2) / (1 - a1 + a2), the gain
    // at Nyquist.
    auto nyquistGainDb = [] (const vx::BiquadCoefs& k)
    { return 20.0f * std::log10 ((k.b0 - k.b1 + k.b2) / (1.0f - k.a1 + k.a2)); };
    EXPECT_NEAR (nyquistGainDb (e.shelfCoefs), 8.0f, 0.05f);
    mapped (e, {"colour", 50, 35, 0, 51, 30, 0, 0});
    // Just past the switch point the shelf lifts only about 0.16 dB.
    EXPECT_NEAR (nyquistGainDb (e.shelfCoefs), 0.16f, 0.01f);

    // The low-pass corner is capped at 0.45 of the rate at low engine rates.
    e.prepare (32000.0);
    mapped (e, {"colour", 50, 35, 0, 100, 30, 0, 0});
    const float cosW = -e.lowpassCoefs.a1 / (1.0f + e.lowpassCoefs.a2);
    EXPECT_NEAR (std::acos (cosW) * 32000.0f / 6.2831855f, 0.45f * 32000.0f, 1.0f);
}

// Given unchanged parameter copies, a second updateParams leaves every derived value
// bit-identical.
TEST (EngineUpdateParams, RunningTwiceChangesNothing)
{
    MorvEngine e;
    e.prepare (88200.0);
    mapped (e, {"odd", 73, 12, 40, 88, 61, -4.5f, 6.0f});
    const auto first = blockSettings (e);
    e.updateParams();
    EXPECT_EQ (first, blockSettings (e));
}
