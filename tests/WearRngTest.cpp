// The weathering generator's sequences.
#include "Wear.h"

#include <gtest/gtest.h>

namespace
{
constexpr float twoToMinus24 = 1.0f / 16777216.0f;
}

TEST (WearRng, SeedOneStartsWithTheHandComputedXorshiftStates)
{
    // States after each step from 1: 0x00042021, 0x04080601, 0x9DCCA8C5, 0x1255994F,
    // 0x8EF917D1; a draw is the top 24 bits over 2^24.
    WearRng rng (1);
    EXPECT_EQ (rng.next(), 1056.0f * twoToMinus24); // about 0.0000629
    EXPECT_EQ (rng.next(), 264198.0f * twoToMinus24);
    EXPECT_EQ (rng.next(), 10341544.0f * twoToMinus24); // about 0.6164041
    EXPECT_EQ (rng.next(), 1201561.0f * twoToMinus24);
    EXPECT_EQ (rng.next(), 9369879.0f * twoToMinus24);
}

TEST (WearRng, SeedZeroRunsAsTheReplacementSeed)
{
    WearRng zero (0);
    WearRng replacement (0x9E3779B9u);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (zero.next(), replacement.next()) << "draw " << i;
}

TEST (WearRng, DrawsStayBelowOneAndReachZero)
{
    // These seeds step to the states 0xFFFFFFFF and 0x000000FF.
    EXPECT_EQ (WearRng (0x5E6CFCE7u).next(), 1.0f - twoToMinus24);
    EXPECT_EQ (WearRng (0xDAF75BD9u).next(), 0.0f);
}

TEST (WearRng, RangeScalesExactlyOneDraw)
{
    struct Case
    {
        float lo, hi;
    };
    for (auto c :
         {Case{0.0f, 6.2831855f}, Case{1.6f, 5.2f}, Case{-3.0f, 3.0f}, Case{0.12f, -0.12f}, Case{7.0f, 7.0f}})
    {
        WearRng ranged (12345);
        WearRng plain (12345);
        for (int i = 0; i < 20; ++i)
        {
            const float draw = plain.next();
            ASSERT_EQ (ranged.range (c.lo, c.hi), c.lo + (c.hi - c.lo) * draw) << c.lo << ".." << c.hi;
        }
        EXPECT_EQ (ranged.next(), plain.next()) << "range must consume exactly one draw";
    }
}
