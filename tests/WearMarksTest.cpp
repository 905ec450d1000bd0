// The weathering marks: what each draws, in which colours, shapes and ranges.
#include "Palette.h"
#include "RecordingContext.h"
#include "Wear.h"

#include <gtest/gtest.h>

#include <cmath>

using morvtest::asSegment;
using morvtest::DrawOp;
using morvtest::record;

namespace
{
// Pi over 2 in single precision; since y grows downwards, an atan2 angle of +halfPi means a
// segment running straight down.
constexpr float halfPi = 1.5707964f;

// Compares RGB only, by forcing both alphas to 255, for marks whose alpha varies.
bool sameRgb (juce::Colour a, juce::Colour b)
{
    return a.withAlpha ((juce::uint8) 255) == b.withAlpha ((juce::uint8) 255);
}

// Nearest byte for a float alpha; callers allow one step either side where the drawn alpha comes
// from its own rounding.
int alphaByte (float alpha)
{
    return juce::roundToInt (alpha * 255.0f);
}

// Bounds to within 1e-4 on each value, for marks whose geometry is fixed by the arguments rather
// than by draws.
void expectBounds (const DrawOp& op, juce::Rectangle<float> expected)
{
    const auto b = op.bounds();
    EXPECT_NEAR (b.getX(), expected.getX(), 1e-4f);
    EXPECT_NEAR (b.getY(), expected.getY(), 1e-4f);
    EXPECT_NEAR (b.getWidth(), expected.getWidth(), 1e-4f);
    EXPECT_NEAR (b.getHeight(), expected.getHeight(), 1e-4f);
}

// Checks one gradient stop's position and its colour, alpha included.
void expectStop (const juce::ColourGradient& g, int index, double position, juce::Colour colour)
{
    EXPECT_DOUBLE_EQ (g.getColourPosition (index), position) << "stop " << index;
    EXPECT_EQ (g.getColour (index), colour) << "stop " << index;
}
} // namespace

// A stain is one filled circle of the given radius around the centre, coloured by a radial
// gradient that fades out towards the rim.
TEST (Stain, OneRadialBlotWithFourStops)
{
    const auto ops =
        record ([] (juce::Graphics& g) { wear::stain (g, 100.0f, 50.0f, 20.0f, col::morvStain, 0.5f); });
    ASSERT_EQ (ops.size(), 1u);
    // Centre (100, 50) and radius 20 give the box from (80, 30), 40 across.
    expectBounds (ops[0], {80.0f, 30.0f, 40.0f, 40.0f});

    ASSERT_TRUE (ops[0].fill.isGradient());
    const auto& gradient = *ops[0].fill.gradient;
    EXPECT_TRUE (gradient.isRadial);
    // The gradient runs from the centre to a point one radius to the right, so stop positions are
    // fractions of the radius.
    EXPECT_EQ (gradient.point1, juce::Point<float> (100.0f, 50.0f));
    EXPECT_EQ (gradient.point2, juce::Point<float> (120.0f, 50.0f));
    ASSERT_EQ (gradient.getNumColours(), 4);
    // Alphas 0.5, 0.275, 0.09 and 0.
    expectStop (gradient, 0, 0.0, col::morvStain.withAlpha ((juce::uint8) 0x80));
    // 0.275 × 255 = 70.1 gives 70; below, 0.09 × 255 = 22.95 gives 23.
    expectStop (gradient, 1, 0.45, col::morvStain.withAlpha ((juce::uint8) 70));
    expectStop (gradient, 2, 0.78, col::morvStain.withAlpha ((juce::uint8) 23));
    expectStop (gradient, 3, 1.0, col::morvStain.withAlpha ((juce::uint8) 0));
}

// Counts 1, 12, 14 and 300 must each draw exactly one op per blob; only 300 is large enough for
// the share checks at the end.
TEST (CorrosionPatch, BlobsGrowAndStrengthenTowardsTheMiddle)
{
    const float cx = 300.0f, cy = 200.0f, radius = 40.0f, intensity = 0.5f;
    for (int count : {1, 12, 14, 300})
    {
        const auto ops = record ([&] (juce::Graphics& g)
                                 { wear::corrosionPatch (g, cx, cy, radius, 77u, count, intensity); });
        ASSERT_EQ ((int) ops.size(), count);

        int pits = 0, stains = 0, cores = 0, inner = 0;
        for (const auto& op : ops)
        {
            // Every blob is a filled shape, never a stroked segment.
            ASSERT_FALSE (asSegment (op.path));
            const auto c = op.colour();
            pits += sameRgb (c, col::morvPit) ? 1 : 0;
            stains += sameRgb (c, col::morvStain) ? 1 : 0;
            cores += sameRgb (c, col::morvCore) ? 1 : 0;

            // The blob's point lies half its width below its top; rr is its distance
            // from the centre as a fraction of the radius.
            const auto b = op.bounds();
            const float w = b.getWidth();
            const juce::Point<float> point (b.getX() + 0.5f * w, b.getY() + 0.5f * w);
            const float rr = point.getDistanceFrom ({cx, cy}) / radius;
            // No blob's point lies outside the disc, beyond a small allowance for rounding.
            ASSERT_LE (rr, 1.0001f);
            inner += rr < 0.5f ? 1 : 0;
            // Height stays between 0.7 and 1.35 of the width.
            EXPECT_GE (b.getHeight() / w, 0.7f - 1e-4f);
            EXPECT_LE (b.getHeight() / w, 1.35f + 1e-4f);
            // The width range 1.6 to 5.2 is scaled by 1.2 - 0.5 rr: at the centre 1.92 to 6.24, at
            // the rim 1.12 to 3.64.
            EXPECT_GE (w, 1.6f * (1.2f - 0.5f * rr) - 1e-3f);
            EXPECT_LE (w, 5.2f * (1.2f - 0.5f * rr) + 1e-3f);
            // Alpha lies between 0.6 and 1 of (1 - 0.7 rr) × intensity: at the rim with intensity
            // 0.5, between 0.09 and 0.15, bytes 23 to 38, with one byte of slack each way.
            EXPECT_GE (c.getAlpha(), alphaByte (0.6f * (1.0f - 0.7f * rr) * intensity) - 1);
            EXPECT_LE (c.getAlpha(), alphaByte ((1.0f - 0.7f * rr) * intensity) + 1);
        }
        // Each blob must be one of the three corrosion colours.
        EXPECT_EQ (pits + stains + cores, count);
        if (count == 300)
        {
            // Half pits, three tenths stains, a fifth cores; spread evenly over the
            // disc's area, so a quarter lie within half the radius.
            EXPECT_NEAR (pits, 150, 25);
            EXPECT_NEAR (stains, 90, 25);
            EXPECT_NEAR (cores, 60, 25);
            EXPECT_NEAR (inner, 75, 25);
        }
    }
}

// With intensity 10 even the weakest blob's strength, 0.6 × 0.3 × 10, is above the cap, so all 40
// carry byte 242 whatever their distance; intensity 0 makes all of them fully transparent.
TEST (CorrosionPatch, AlphaIsClampedBelowFullOpacity)
{
    struct Case
    {
        float intensity;
        int byte;
    };
    for (auto c : {Case{10.0f, 242}, Case{0.0f, 0}})
    {
        const auto ops = record ([&] (juce::Graphics& g)
                                 { wear::corrosionPatch (g, 0.0f, 0.0f, 30.0f, 5u, 40, c.intensity); });
        ASSERT_EQ (ops.size(), 40u);
        for (const auto& op : ops)
            EXPECT_EQ (op.colour().getAlpha(), c.byte) << c.intensity;
    }
}

// One pit follows the scratches for every three whole scratches, with at least one: 8 scratches
// give two pits, and 1 or 2 give one.
TEST (Scuffs, ScratchesThenAPitForEveryThreeScratches)
{
    struct Case
    {
        int count, pits;
    };
    const juce::Rectangle<float> area (40.0f, 30.0f, 200.0f, 60.0f);
    const float alpha = 0.6f;
    for (auto c : {Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{6, 2}, Case{8, 2}, Case{9, 3}})
    {
        const auto ops = record ([&] (juce::Graphics& g) { wear::scuffs (g, area, 321u, c.count, alpha); });
        // Each pit adds two ops, the dark disc and its fleck.
        ASSERT_EQ ((int) ops.size(), c.count + 2 * c.pits) << c.count;

        for (int i = 0; i < c.count; ++i)
        {
            const auto line = asSegment (ops[(size_t) i].path);
            ASSERT_TRUE (line) << "scratch " << i;
            // Only the start is checked: a scratch begins inside the area but may end past its
            // edge.
            EXPECT_TRUE (area.contains (line->start));
            EXPECT_GE (line->length(), 5.0f - 1e-3f);
            // With the area 200 wide the length limit is 100, as the width test below shows.
            EXPECT_LT (line->length(), 100.0f);
            EXPECT_GE (line->thickness, 0.6f - 1e-4f);
            EXPECT_LT (line->thickness, 1.3f + 1e-4f);
            // Mostly horizontal or vertical: within half a radian of either.
            const auto d = line->end - line->start;
            const float angle = std::atan2 (d.y, d.x);
            // Only angles near 0 and near +halfPi pass, so scratches run rightwards or downwards
            // from their start.
            EXPECT_TRUE (std::abs (angle) <= 0.5001f || std::abs (angle - halfPi) <= 0.5001f) << angle;

            const auto colour = ops[(size_t) i].colour();
            // Either bare metal brightened by 0.3 or black; only the RGB is checked here.
            EXPECT_TRUE (sameRgb (colour, col::metalBare.brighter (0.3f)) ||
                         sameRgb (colour, juce::Colours::black));
            // Scratch alpha spans half to all of the alpha argument, 0.3 to 0.6 here.
            EXPECT_GE (colour.getAlpha(), alphaByte (0.5f * alpha));
            EXPECT_LE (colour.getAlpha(), alphaByte (alpha));
        }

        // The pit pairs follow the last scratch, two ops at a time: disc, then fleck.
        for (int i = c.count; i < (int) ops.size(); i += 2)
        {
            const auto& pit = ops[(size_t) i];
            const auto& fleck = ops[(size_t) i + 1];
            // Unlike scratches, pits have fixed alphas: the full argument for the disc and 0.6 of
            // it for the fleck.
            EXPECT_EQ (pit.colour(), juce::Colours::black.withAlpha (alpha));
            EXPECT_EQ (fleck.colour(), col::metalBare.withAlpha (0.6f * alpha));

            // The pit is drawn from its top-left corner; the fleck sits in its lower right.
            const auto b = pit.bounds();
            const float d = b.getWidth();
            // The pit diameter lies from 1.4 to 3.
            EXPECT_GE (d, 1.4f - 1e-4f);
            EXPECT_LT (d, 3.0f + 1e-4f);
            // The disc's corner stays at least 2 inside the area on every side.
            EXPECT_TRUE (area.reduced (2.0f).contains (b.getPosition()));
            expectBounds (fleck, {b.getX() + 0.3f * d, b.getY() + 0.3f * d, 0.5f * d, 0.5f * d});
        }
    }
}

// The longest allowed scratch is half the area's width but never under 10: widths 12 and 19.9 both
// give 10, width 120 gives 60.
TEST (Scuffs, ScratchLengthsFollowTheAreaWidth)
{
    struct Case
    {
        float width, longest;
    };
    for (auto c : {Case{12.0f, 10.0f}, Case{19.9f, 10.0f}, Case{120.0f, 60.0f}})
    {
        const auto ops = record (
            [&] (juce::Graphics& g) {
                wear::scuffs (g, {0.0f, 0.0f, c.width, 40.0f}, 99u, 60, 1.0f);
            });
        float longest = 0.0f;
        for (int i = 0; i < 60; ++i)
        {
            const float length = asSegment (ops[(size_t) i].path)->length();
            EXPECT_GE (length, 5.0f - 1e-3f);
            // Every one of seed 99's 60 scratches is at least 5 long and within the limit.
            EXPECT_LT (length, c.longest + 1e-3f);
            longest = std::max (longest, length);
        }
        // At least one length passes 0.8 of the limit, so lengths that stayed short would fail
        // here.
        EXPECT_GT (longest, 0.8f * c.longest) << "lengths spread up to the limit";
    }
}

// Angle 0 lays the slot horizontally and halfPi vertically; the six ops must come as countersink,
// dome, rim, inner highlight ring, slot and its shine.
TEST (Screw, CountersinkDomeRimsSlotAndHighlightInOrder)
{
    struct Case
    {
        float angle;
        bool horizontal;
    };
    const float cx = 50.0f, cy = 60.0f, r = 8.0f;
    for (auto c : {Case{0.0f, true}, Case{halfPi, false}})
    {
        const auto ops = record ([&] (juce::Graphics& g) { wear::screw (g, cx, cy, r, c.angle); });
        ASSERT_EQ (ops.size(), 6u);

        EXPECT_EQ (ops[0].colour(), col::screwEdge);
        // The countersink disc reaches 1.5 beyond the head's radius on each side.
        expectBounds (ops[0], {cx - r - 1.5f, cy - r - 1.5f, 2.0f * r + 3.0f, 2.0f * r + 3.0f});

        ASSERT_TRUE (ops[1].fill.isGradient());
        const auto& dome = *ops[1].fill.gradient;
        EXPECT_TRUE (dome.isRadial);
        // The dome gradient starts 0.4 r up and left of the centre and ends at (cx + r, cy + r),
        // going from the highlight to the shadow colour.
        EXPECT_EQ (dome.point1, juce::Point<float> (cx - 0.4f * r, cy - 0.4f * r));
        EXPECT_EQ (dome.point2, juce::Point<float> (cx + r, cy + r));
        ASSERT_EQ (dome.getNumColours(), 3);
        expectStop (dome, 0, 0.0, col::screwHi);
        expectStop (dome, 1, 0.55, col::screw);
        expectStop (dome, 2, 1.0, col::screwLo);
        expectBounds (ops[1], {cx - r, cy - r, 2.0f * r, 2.0f * r});

        // Outlines are filled rings: their bounds reach half the thickness outside.
        EXPECT_EQ (ops[2].colour(), col::screwEdge);
        // A rim of stroke width 1.2 at radius r reaches 0.6 outside it.
        expectBounds (ops[2], {cx - r - 0.6f, cy - r - 0.6f, 2.0f * r + 1.2f, 2.0f * r + 1.2f});
        EXPECT_EQ (ops[3].colour(), col::screwHi.withAlpha ((juce::uint8) 0x66));
        // The highlight ring sits at radius r - 1.1 with stroke width 0.7, so its bounds reach
        // 0.35 beyond that radius: 7.25 for r = 8.
        const float inner = r - 1.1f + 0.35f;
        expectBounds (ops[3], {cx - inner, cy - inner, 2.0f * inner, 2.0f * inner});

        const auto slot = asSegment (ops[4].path);
        const auto shine = asSegment (ops[5].path);
        ASSERT_TRUE (slot && shine);
        EXPECT_EQ (ops[4].colour(), col::screwEdge);
        EXPECT_EQ (ops[5].colour(), col::screwHi.withAlpha ((juce::uint8) 0x80));
        // The slot is 0.28 r thick, 2.24 for r = 8, while the shine is a fixed 0.7.
        EXPECT_NEAR (slot->thickness, 0.28f * r, 1e-4f);
        EXPECT_NEAR (shine->thickness, 0.7f, 1e-4f);
        // The slot spans the head less 2 at each end, 12 long for r = 8, and is centred on the
        // head.
        EXPECT_NEAR (slot->length(), 2.0f * (r - 2.0f), 1e-4f);
        EXPECT_NEAR ((slot->start + slot->end).x / 2.0f, cx, 1e-4f);
        EXPECT_NEAR ((slot->start + slot->end).y / 2.0f, cy, 1e-4f);
        // A horizontal slot has equal y at both ends, a vertical one equal x.
        EXPECT_NEAR (c.horizontal ? slot->start.y - slot->end.y : slot->start.x - slot->end.x, 0.0f, 1e-4f);
        // The shine is the slot moved 0.8 upwards, whatever the slot's angle.
        const juce::Point<float> up (0.0f, -0.8f);
        EXPECT_NEAR (shine->start.getDistanceFrom (slot->start + up), 0.0f, 1e-4f);
        EXPECT_NEAR (shine->end.getDistanceFrom (slot->end + up), 0.0f, 1e-4f);
    }
}

// The blob count is a third of the length, rounded down, but at least 4: lengths 5 and 14.9 give
// 4, 15 gives 5, 31 gives 10 and 100 gives 33.
TEST (CorrosionDrip, StreakThenBlobsThatThinAndFadeDownwards)
{
    struct Case
    {
        float length;
        int blobs;
    };
    const float x = 120.0f, y = 40.0f, alpha = 0.7f;
    for (auto c :
         {Case{5.0f, 4}, Case{14.9f, 4}, Case{15.0f, 5}, Case{30.0f, 10}, Case{31.0f, 10}, Case{100.0f, 33}})
    {
        const auto ops =
            record ([&] (juce::Graphics& g) { wear::corrosionDrip (g, x, y, c.length, 4242u, alpha); });
        ASSERT_EQ ((int) ops.size(), 1 + c.blobs) << c.length;

        // The first op is the streak, a linear fade from full alpha at the top to transparent at
        // the bottom.
        ASSERT_TRUE (ops[0].fill.isGradient());
        const auto& fade = *ops[0].fill.gradient;
        EXPECT_FALSE (fade.isRadial);
        EXPECT_EQ (fade.point1, juce::Point<float> (x, y));
        EXPECT_EQ (fade.point2, juce::Point<float> (x, y + c.length));
        ASSERT_EQ (fade.getNumColours(), 2);
        expectStop (fade, 0, 0.0, col::morvStain.withAlpha (alpha));
        expectStop (fade, 1, 1.0, col::morvStain.withAlpha (0.0f));
        // The streak is 6 wide, centred on x, and exactly as long as the drip.
        expectBounds (ops[0], {x - 3.0f, y, 6.0f, c.length});

        for (int i = 0; i < c.blobs; ++i)
        {
            const auto& blob = ops[(size_t) i + 1];
            // t is the blob's fraction of the way down: with length 30 and 10 blobs, blob 5 has t
            // = 0.5 and its point at y + 15.
            const float t = (float) i / (float) c.blobs;
            const auto b = blob.bounds();
            const float w = b.getWidth();
            EXPECT_TRUE (sameRgb (blob.colour(), col::morvPit) || sameRgb (blob.colour(), col::morvStain));
            // Alpha falls with t, from 0.6 to 1 of alpha at the top towards nothing at the bottom.
            EXPECT_GE (blob.colour().getAlpha(), alphaByte (0.6f * (1.0f - t) * alpha) - 1);
            EXPECT_LE (blob.colour().getAlpha(), alphaByte ((1.0f - t) * alpha) + 1);
            // The width range 1 to 2.6 narrows by up to 40 percent towards the bottom, and each
            // blob is 1.4 times as tall as wide.
            EXPECT_GE (w, 1.0f * (1.0f - 0.4f * t) - 1e-4f);
            EXPECT_LE (w, 2.6f * (1.0f - 0.4f * t) + 1e-4f);
            EXPECT_NEAR (b.getHeight(), 1.4f * w, 1e-4f);
            // Blobs stray at most 3 either side of the axis, the streak's half width.
            EXPECT_LE (std::abs (b.getCentreX() - x), 3.0f + 1e-4f);
            // The blob's top is 0.6 of its width above its point on the axis.
            EXPECT_NEAR (b.getY() + 0.6f * w, y + t * c.length, 1e-3f);
        }
    }
}

TEST (CorrosionDrip, BlobAlphaIsClamped)
{
    // At full alpha this seed's first blob draws a strength above 0.9.
    const auto ops =
        record ([] (juce::Graphics& g) { wear::corrosionDrip (g, 0.0f, 0.0f, 12.0f, 5u, 1.0f); });
    // Length 12 gives the minimum of four blobs, so five ops.
    ASSERT_EQ (ops.size(), 5u);
    EXPECT_EQ (ops[1].colour().getAlpha(), 230) << "held at the 0.9 limit";
}

TEST (Dent, DarkHollowWithAGlintOnOneSide)
{
    const float cx = 500.0f, cy = 300.0f;
    // The same checks hold for several seeds, so they describe the dent's shape rather than one
    // seed's draws.
    for (uint32_t seed : {1u, 17u, 901u, 0xDEADBEEFu})
    {
        const auto ops = record ([&] (juce::Graphics& g) { wear::dent (g, cx, cy, seed); });
        ASSERT_EQ (ops.size(), 2u);
        // Both alphas are fixed for every seed: the hollow at 0x80, the glint at 0xB2.
        EXPECT_EQ (ops[0].colour(), juce::Colours::black.withAlpha ((juce::uint8) 0x80));
        EXPECT_EQ (ops[1].colour(), col::metalBare.withAlpha ((juce::uint8) 0xB2));

        const auto hollow = ops[0].bounds();
        const float d = hollow.getWidth();
        // The hollow's diameter lies from 2.4 to 4.4, and it is a circle centred on the given
        // point.
        EXPECT_GE (d, 2.4f - 1e-4f);
        EXPECT_LT (d, 4.4f + 1e-4f);
        EXPECT_NEAR (hollow.getHeight(), d, 1e-4f);
        EXPECT_NEAR (ops[0].bounds().getCentre().getDistanceFrom ({cx, cy}), 0.0f, 1e-4f);

        // The glint, 0.55 d across, has its corner 0.35 d from the centre along
        // the drawn direction, less 0.28 d on both axes.
        const auto glint = ops[1].bounds();
        EXPECT_NEAR (glint.getWidth(), 0.55f * d, 1e-4f);
        EXPECT_NEAR (glint.getHeight(), 0.55f * d, 1e-4f);
        // For d = 3 the glint's corner lies 1.05 from (cx - 0.84, cy - 0.84).
        const juce::Point<float> corner (cx - 0.28f * d, cy - 0.28f * d);
        EXPECT_NEAR (glint.getPosition().getDistanceFrom (corner), 0.35f * d, 1e-3f) << seed;
    }
}
