// The engine's shared per-sample functions.
#include "MorvEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

using vx::MorvEngine;

TEST (ClampedTanh, SaturatesExactlyBeyondFifteenAndFollowsTanhInside)
{
    EXPECT_EQ (MorvEngine::clampedTanh (15.0001f), 1.0f);
    EXPECT_EQ (MorvEngine::clampedTanh (1.0e30f), 1.0f);
    EXPECT_EQ (MorvEngine::clampedTanh (-15.0001f), -1.0f);
    EXPECT_EQ (MorvEngine::clampedTanh (0.0f), 0.0f);
    for (float x : {-14.0f, -3.0f, -0.5f, 0.25f, 2.0f, 9.0f})
        EXPECT_NEAR (MorvEngine::clampedTanh (x), std::tanh (x), 2e-7f) << x;
    EXPECT_TRUE (std::isnan (MorvEngine::clampedTanh (std::numeric_limits<float>::quiet_NaN())));
}

TEST (LogCosh, UsesTheAsymptoteOnlyBeyondTwenty)
{
    EXPECT_EQ (MorvEngine::logCosh (20.5f), 20.5f - 0.6931472f);
    EXPECT_EQ (MorvEngine::logCosh (-30.0f), 30.0f - 0.6931472f);
    EXPECT_EQ (MorvEngine::logCosh (20.0f), std::log (std::cosh (20.0f)));
    EXPECT_EQ (MorvEngine::logCosh (0.0f), 0.0f);
}

TEST (LcgNext, FirstValuesAndExtremes)
{
    uint32_t state = 0;
    EXPECT_EQ (MorvEngine::lcgNext (state), -0.52786404f);
    EXPECT_EQ (MorvEngine::lcgNext (state), -0.44286618f);
    EXPECT_EQ (MorvEngine::lcgNext (state), 0.63906753f);

    // The state that steps to 0 gives exactly -1; the top 64 states give exactly 1.
    const uint32_t inverseMultiplier = 4276115653u; // 1664525 * this == 1 (mod 2^32)
    auto predecessorOf = [&] (uint32_t next) { return (next - 1013904223u) * inverseMultiplier; };
    state = predecessorOf (0u);
    EXPECT_EQ (MorvEngine::lcgNext (state), -1.0f);
    EXPECT_EQ (state, 0u);
    for (uint32_t top : {0xFFFFFFFFu, 0xFFFFFFC0u})
    {
        state = predecessorOf (top);
        EXPECT_EQ (MorvEngine::lcgNext (state), 1.0f);
    }
    state = predecessorOf (0xFFFFFFBFu);
    EXPECT_LT (MorvEngine::lcgNext (state), 1.0f);
}

// The generator's float is the new state x 2^-31 - 1 in double precision,
// rounded once to float. Every one of the 2^32 states is checked against that
// expression: each is reached as the successor of its predecessor.
TEST (LcgNext, EveryStateGivesTheDoublePrecisionValueRoundedOnce)
{
    const uint32_t inverseMultiplier = 4276115653u;
    uint64_t mismatches = 0;
    uint32_t firstMismatch = 0;
    for (uint64_t next = 0; next <= 0xFFFFFFFFu; ++next)
    {
        const auto wanted = static_cast<uint32_t> (next);
        uint32_t state = (wanted - 1013904223u) * inverseMultiplier;
        const float value = MorvEngine::lcgNext (state);
        const auto expected = static_cast<float> (static_cast<double> (wanted) * 4.656612873077393e-10 - 1.0);
        if (value != expected || state != wanted)
        {
            if (mismatches++ == 0)
                firstMismatch = wanted;
        }
    }
    EXPECT_EQ (mismatches, 0u) << "first at state " << firstMismatch;
}

TEST (ReadFractional, InterpolatesAndWrapsAroundTheLine)
{
    const int size = 1000;
    std::vector<float> line (size);
    for (int i = 0; i < size; ++i)
        line[(size_t) i] = (float) (i * 3 + 1);
    auto at = [&] (int i) { return line[(size_t) i]; };

    EXPECT_EQ (MorvEngine::readFractional (line.data(), size, 0, 768.25f),
               0.25f * at (size - 769) + 0.75f * at (size - 768));
    EXPECT_EQ (MorvEngine::readFractional (line.data(), size, 3, 3.5f), 0.5f * at (size - 1) + 0.5f * at (0));
    EXPECT_EQ (MorvEngine::readFractional (line.data(), size, 500, 100.0f), at (400));

    // A tiny negative position rounds to exactly size after the wrap: index size folds to 0.
    const float tiny = 1.0e-5f;
    EXPECT_EQ (MorvEngine::readFractional (line.data(), size, 0, tiny), at (0));
}

// The shaper: difference quotient of the antiderivative, or the midpoint form
// when successive inputs are within 1e-4 of each other.
TEST (AdaaTanh, SwitchesToTheMidpointFormAtTheThreshold)
{
    MorvEngine engine;
    engine.biasSmoothed = 0.2f;
    const float offset = MorvEngine::clampedTanh (0.2f);

    struct Case
    {
        float previous, input;
        bool midpoint;
    };
    const Case cases[] = {
        {0.5f, 0.5f, true},  {0.0f, 1e-4f, true},   {0.0f, std::nextafter (1e-4f, 1.0f), false},
        {0.3f, 0.9f, false}, {-2.0f, 25.0f, false},
    };
    for (const auto& c : cases)
    {
        engine.adaaPrev[0] = c.previous;
        const float y = engine.adaaTanh (c.input, 0, offset);
        const float b = engine.biasSmoothed;
        const float expected = c.midpoint
                                   ? MorvEngine::clampedTanh ((c.previous + c.input) * 0.5f + b) - offset
                                   : ((MorvEngine::logCosh (c.input + b) - offset * c.input) -
                                      (MorvEngine::logCosh (c.previous + b) - offset * c.previous)) /
                                         (c.input - c.previous);
        EXPECT_EQ (y, expected) << c.previous << " -> " << c.input;
        // Either way it stays close to the static curve at the midpoint.
        if (std::fabs (c.input - c.previous) < 1.0f)
        {
            EXPECT_NEAR (y, std::tanh ((c.previous + c.input) * 0.5f + b) - std::tanh (b), 2e-2f);
        }
    }

    // Equal inputs give the static curve; silence gives exactly 0.
    engine.adaaPrev[1] = 0.0f;
    EXPECT_EQ (engine.adaaTanh (0.0f, 1, offset), 0.0f);
}

// The shaper keeps each channel's last antiderivative for the next sample. Over
// a long run of inputs, biases, channels and resets drawn from small sets (so
// that arguments recur, also with another bias, on the other channel or after
// the previous input was reset), every result equals the formula evaluated afresh.
TEST (AdaaTanh, KeptAntiderivativeNeverGoesStale)
{
    const float biases[] = {0.2f, 0.35f, 0.0f, -0.0f, 0.17500001f};
    const float inputs[] = {0.0f, -0.0f, 0.5f, 0.9f, -0.3f, 0.50005f, 25.0f, -24.0f, 0.3f};
    MorvEngine engine;
    uint32_t seed = 5;
    auto pick = [&seed] (uint32_t count)
    {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 16) % count;
    };

    for (int i = 0; i < 4000; ++i)
    {
        const int channel = (int) pick (2);
        engine.biasSmoothed = biases[pick (std::size (biases))];
        if (pick (10) == 0)
            engine.adaaPrev[channel] = 0.0f; // as reset leaves it
        const float u = inputs[pick (std::size (inputs))];
        const float p = engine.adaaPrev[channel];
        const float b = engine.biasSmoothed;
        const float offset = MorvEngine::clampedTanh (b);
        const float expected =
            std::fabs (u - p) > 1e-4f
                ? ((MorvEngine::logCosh (u + b) - offset * u) - (MorvEngine::logCosh (p + b) - offset * p)) /
                      (u - p)
                : MorvEngine::clampedTanh ((p + u) * 0.5f + b) - offset;

        const float y = engine.adaaTanh (u, channel, offset);
        engine.adaaPrev[channel] = u;
        ASSERT_EQ (std::memcmp (&y, &expected, sizeof y), 0)
            << "step " << i << ", channel " << channel << ": " << p << " -> " << u << " with bias " << b;
    }
}
