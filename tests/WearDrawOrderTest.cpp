// The marks that fixed seeds give. The expected values were worked out apart from
// this code, from the generator's sequence in emulated single precision: a draw
// consumed out of order, or one too many, moves every mark that follows.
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
// Absolute slack on coordinates and sizes; it allows float rounding but not a mark built from a
// different draw.
constexpr float tolerance = 2e-3f;

// One expected filled mark: its colour with the alpha byte it must carry, and the bounds of what
// was drawn.
struct Blob
{
    juce::Colour colour;
    int alpha;
    float x, y, w, h;
};

// Checks blobs against consecutive ops from index first, so a caller can skip ops that come before
// them; ops past the last blob are not looked at.
void expectBlobs (const std::vector<DrawOp>& ops, size_t first, const std::vector<Blob>& blobs)
{
    // A fatal assertion returns from this helper only, so the calling test carries on, though it
    // is still marked failed.
    ASSERT_GE (ops.size(), first + blobs.size());
    for (size_t i = 0; i < blobs.size(); ++i)
    {
        const auto& b = blobs[i];
        const auto& op = ops[first + i];
        const auto r = op.bounds();
        // Alpha is compared as an exact byte, so a strength one step in 255 off fails even when
        // the bounds match.
        EXPECT_EQ (op.colour(), b.colour.withAlpha ((juce::uint8) b.alpha)) << "blob " << i;
        EXPECT_NEAR (r.getX(), b.x, tolerance) << "blob " << i;
        EXPECT_NEAR (r.getY(), b.y, tolerance) << "blob " << i;
        EXPECT_NEAR (r.getWidth(), b.w, tolerance) << "blob " << i;
        EXPECT_NEAR (r.getHeight(), b.h, tolerance) << "blob " << i;
    }
}
} // namespace

TEST (WearDrawOrder, CorrosionPatch)
{
    const auto ops =
        record ([] (juce::Graphics& g) { wear::corrosionPatch (g, 300.0f, 200.0f, 40.0f, 77u, 3, 0.5f); });
    ASSERT_EQ (ops.size(), 3u);
    // Under the marks test's bounds, the second blob's point, about 30 from the centre (rr near
    // 0.75), allows alpha bytes of about 36 to 60, and 39 falls there; the first, near the centre,
    // allows about 73 to 121.
    expectBlobs (ops, 0,
                 {{col::morvCore, 92, 298.97394f, 201.00214f, 3.3998880f, 3.2784319f},
                  {col::morvPit, 39, 281.60196f, 223.52339f, 2.3819160f, 2.1669610f},
                  {col::morvCore, 46, 328.94373f, 200.49448f, 3.9368844f, 2.8735876f}});
}

TEST (WearDrawOrder, Scuffs)
{
    const auto ops = record (
        [] (juce::Graphics& g) {
            wear::scuffs (g, {40.0f, 30.0f, 200.0f, 60.0f}, 321u, 3, 0.6f);
        });
    // Three scratches and one pit, drawn as a dark disc and a lighter fleck, make five ops.
    ASSERT_EQ (ops.size(), 5u);

    struct Scratch
    {
        juce::Colour colour;
        int alpha;
        float x1, y1, x2, y2, thickness;
    };
    const juce::Colour bright (165, 161, 151); // col::metalBare brightened by 0.3
    const Scratch scratches[] = {
        {juce::Colours::black, 152, 44.040657f, 33.295734f, 99.838669f, 32.588303f, 1.0575215f},
        {bright, 78, 219.66638f, 41.000824f, 259.06583f, 34.057812f, 0.9384996f},
        {bright, 102, 102.83910f, 76.756165f, 112.41760f, 114.14308f, 1.2731764f},
    };
    // The scratches come first, in draw order, each a single stroked segment.
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& s = scratches[i];
        // asSegment gives nothing for an op that is not a plain segment, and the assertion stops
        // there before the optional is read.
        const auto line = asSegment (ops[i].path);
        ASSERT_TRUE (line);
        EXPECT_EQ (ops[i].colour(), s.colour.withAlpha ((juce::uint8) s.alpha)) << i;
        EXPECT_NEAR (line->start.x, s.x1, tolerance) << i;
        EXPECT_NEAR (line->start.y, s.y1, tolerance) << i;
        EXPECT_NEAR (line->end.x, s.x2, tolerance) << i;
        EXPECT_NEAR (line->end.y, s.y2, tolerance) << i;
        EXPECT_NEAR (line->thickness, s.thickness, tolerance) << i;
    }

    // The pit's diameter, shared by the dark disc and the fleck, which sits 0.3 d in from the
    // disc's corner at half its size; with d near 1.66 the fleck is about 0.83 across.
    const float d = 1.6634283f;
    expectBlobs (ops, 3,
                 {{juce::Colours::black, 153, 226.88370f, 85.518280f, d, d},
                  {col::metalBare, 92, 226.88370f + 0.3f * d, 85.518280f + 0.3f * d, 0.5f * d, 0.5f * d}});
}

TEST (WearDrawOrder, CorrosionDrip)
{
    const auto ops =
        record ([] (juce::Graphics& g) { wear::corrosionDrip (g, 120.0f, 40.0f, 15.0f, 4242u, 0.7f); });
    // The streak plus five blobs, since a drip of length 15 gets five.
    ASSERT_EQ (ops.size(), 6u);
    // Starting at 1 skips the streak, which is a gradient fill with no single colour to compare.
    expectBlobs (ops, 1,
                 {{col::morvPit, 163, 117.36781f, 38.631664f, 2.2805598f, 3.1927836f},
                  {col::morvPit, 125, 117.04503f, 42.313736f, 1.1437731f, 1.6012822f},
                  {col::morvStain, 98, 122.43787f, 45.413456f, 0.9775718f, 1.3686006f},
                  {col::morvPit, 54, 119.45821f, 47.882999f, 1.8616648f, 2.6063306f},
                  {col::morvStain, 27, 120.17983f, 51.018265f, 1.6362224f, 2.2907112f}});
}

TEST (WearDrawOrder, Dent)
{
    // The dent takes only a centre and a seed, so every size and offset below comes from seed 21's
    // draws.
    const auto ops = record ([] (juce::Graphics& g) { wear::dent (g, 500.0f, 300.0f, 21u); });
    ASSERT_EQ (ops.size(), 2u);
    const float d = 2.4026439f;
    // The hollow is centred on (500, 300), so its corner is half a diameter up and left, at 500 -
    // 1.2013 = 498.7987.
    expectBlobs (ops, 0,
                 {{juce::Colours::black, 0x80, 500.0f - 0.5f * d, 300.0f - 0.5f * d, d, d},
                  {col::metalBare, 0xB2, 498.92084f, 300.06345f, 0.55f * d, 0.55f * d}});
}

TEST (WearDrawOrder, AgedText)
{
    // One letter, so the box is that letter's width W; positions across the box
    // are given as the fractions that the draws put them at.
    const auto font = morvtest::monospacedFont (20.0f);
    const float width = morvtest::stringWidth (font, "M");
    ASSERT_GT (width, 0.0f);
    // The box top sits 0.78 of the 20-point size above the baseline at 50, at 34.4, and the box is
    // 0.85 of the size tall, 17.
    const float x0 = 10.0f, top = 50.0f - 0.78f * 20.0f, boxHeight = 0.85f * 20.0f;
    const auto ops =
        record ([&] (juce::Graphics& g)
                { wear::agedText (g, font, "M", x0, 50.0f, 3.0f, 0, col::ink, col::panel, 7u, false); });
    // Op 0, not checked here, then three chips in the panel colour, two black specks and the
    // scratch last, which is how the loops below index them.
    ASSERT_EQ (ops.size(), 1u + 3u + 2u + 1u);

    struct Chip
    {
        juce::Colour colour;
        int alpha;
        float across, down, size, aspect;
    };
    const Chip chips[] = {
        {col::panel, 192, 0.89881676f, 0.31800717f, 3.0201054f, 1.2896624f},
        {col::panel, 163, 0.15567821f, 0.56700355f, 2.9497435f, 0.8564933f},
        {col::panel, 143, 0.26766711f, 0.22914368f, 3.2500496f, 0.8574533f},
        {juce::Colours::black, 89, 0.50247300f, 0.62218010f, 1.1526479f, 1.0f},
        {juce::Colours::black, 83, 0.26900405f, 0.73439628f, 1.3289225f, 1.0f},
    };
    for (size_t i = 0; i < 5; ++i)
    {
        const auto& c = chips[i];
        const auto r = ops[1 + i].bounds();
        EXPECT_EQ (ops[1 + i].colour(), c.colour.withAlpha ((juce::uint8) c.alpha)) << i;
        // A chip's corner is placed at its fraction across the box: across 0.5 on a letter 12 wide
        // would put it at 16.
        EXPECT_NEAR (r.getX(), x0 + c.across * width, tolerance) << i;
        EXPECT_NEAR (r.getY(), top + c.down * boxHeight, tolerance) << i;
        EXPECT_NEAR (r.getWidth(), c.size, tolerance) << i;
        EXPECT_NEAR (r.getHeight(), c.size * c.aspect, tolerance) << i;
    }

    // The scratch: down 0.53258592, across 0.27316809 of the first 0.6 W, angle
    // -0.044047378, length 0.44902050 of the way from 0.25 W to 0.7 W.
    const auto line = asSegment (ops[6].path);
    ASSERT_TRUE (line);
    // The scratch colour is a fixed RGB rather than a palette entry, so only these values and
    // alpha 79 are compared.
    EXPECT_EQ (ops[6].colour(), juce::Colour (161, 157, 147).withAlpha ((juce::uint8) 79));
    EXPECT_NEAR (line->start.x, x0 + 0.27316809f * 0.6f * width, tolerance);
    EXPECT_NEAR (line->start.y, top + 0.53258592f * boxHeight, tolerance);
    const auto d = line->end - line->start;
    // The angle is checked from the segment's own direction, with 1e-4 radians of slack.
    EXPECT_NEAR (std::atan2 (d.y, d.x), -0.044047378f, 1e-4f);
    // The length works out to (0.25 + 0.2020592) W, about 0.452 W.
    EXPECT_NEAR (line->length(), (0.25f + 0.44902050f * 0.45f) * width, tolerance);
    EXPECT_NEAR (line->thickness, 0.96306974f, tolerance);
}
