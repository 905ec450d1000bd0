/*
 * Paints procedural wear on a panel: soft stains, corrosion patches and drips, scuffs, dents,
 * screw heads and embossed lettering flecked with chips, specks and scratches. Each randomised
 * routine builds its own WearRng from a seed, so one seed gives the same marks on every paint. The
 * order of draws from that generator fixes every mark, so adding, removing or reordering a draw
 * moves all the marks after it. The routines leave the Graphics colour or fill changed and take
 * their colours from the col palette.
 */
#include "Wear.h"

#include "Palette.h"

#include <algorithm>
#include <cmath>

// Xorshift never leaves a zero state, so a zero seed is replaced by a fixed non-zero one.
WearRng::WearRng (uint32_t seed) noexcept
    : state (seed != 0 ? seed : 0x9E3779B9u)
{
}

// 32-bit xorshift with shifts 13, 17 and 5; the top 24 bits are scaled by 2^-24, so each result is
// exact in a float and lies in [0, 1). The largest, 16777215 / 16777216, is about 0.99999994.
float WearRng::next() noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (float) (state >> 8) * (1.0f / 16777216.0f);
}

// Uses exactly one draw, giving a value in [lo, hi).
float WearRng::range (float lo, float hi) noexcept
{
    return lo + (hi - lo) * next();
}

namespace
{
// 2π and π/2 as floats.
constexpr float twoPi = 6.2831855f;
constexpr float halfPi = 1.5707964f;

// A straight scratch of the given length from (x, y) in direction `angle`.
void drawScratch (juce::Graphics& g, float x, float y, float length, float angle, float thickness)
{
    const float c = std::cos (angle);
    const float s = std::sin (angle);
    g.drawLine (juce::Line<float> (x, y, x + length * c, y + length * s), thickness);
}

// Lettering is spaced by each character's own width. Newer framework versions
// deprecate this per-string measurement in favour of measuring whole layouts.
float characterWidth (const juce::Font& font, const juce::String& character)
{
    // Silences the deprecation warning on GCC-like compilers so the per-string call still builds
    // cleanly.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    return font.getStringWidthFloat (character);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}
} // namespace

namespace wear
{
void stain (juce::Graphics& g, float x, float y, float radius, juce::Colour colour, float alpha)
{
    // A radial gradient from full alpha at the centre to none at `radius`; the stops at 0.45 and
    // 0.78 make it fall through 0.55 and 0.18 of alpha, a soft edge rather than a linear ramp.
    juce::ColourGradient gradient (colour.withAlpha (alpha), x, y, colour.withAlpha (0.0f), x + radius, y,
                                   true);
    gradient.addColour (0.45, colour.withAlpha (0.55f * alpha));
    gradient.addColour (0.78, colour.withAlpha (0.18f * alpha));
    g.setGradientFill (gradient);
    g.fillEllipse (x - radius, y - radius, 2.0f * radius, 2.0f * radius);
}

void corrosionPatch (juce::Graphics& g, float cx, float cy, float radius, uint32_t seed, int count,
                     float intensity)
{
    WearRng rng (seed);
    for (int i = 0; i < count; ++i)
    {
        // The square root of a uniform draw spreads the blobs evenly over the disc's area instead
        // of crowding them at its centre; rr stays in [0, 1).
        const float rr = std::sqrt (rng.next());
        const float theta = rng.range (0.0f, twoPi);
        const float size = rng.range (1.6f, 5.2f);
        const float strength = rng.range (0.6f, 1.0f);
        const float pick = rng.next();
        // Half the blobs are pits, three in ten are stain and two in ten are core.
        const juce::Colour colour =
            pick < 0.5f ? col::morvPit : (pick < 0.8f ? col::morvStain : col::morvCore);

        const float distance = rr * radius;
        const float px = cx + distance * std::cos (theta);
        const float py = cy + distance * std::sin (theta);
        // Blobs shrink towards the rim: 1.2 x size at the centre, 0.7 x size at the edge.
        const float w = size * (1.2f - 0.5f * rr);
        // Opacity fades from strength x intensity at the centre to 0.3 of that at the rim, capped
        // at 0.95.
        const float alpha = juce::jlimit (0.0f, 0.95f, strength * ((1.0f - 0.7f * rr) * intensity));
        g.setColour (colour.withAlpha (alpha));

        const float h = rng.range (0.7f, 1.35f) * w;
        // Offset by half the width on both axes: taller blobs hang below their point.
        g.fillEllipse (px - w / 2.0f, py - w / 2.0f, w, h);
    }
}

void scuffs (juce::Graphics& g, juce::Rectangle<float> area, uint32_t seed, int count, float alpha)
{
    const float x = area.getX();
    const float y = area.getY();
    const float width = area.getWidth();
    const float right = x + width;
    const float bottom = y + area.getHeight();
    WearRng rng (seed);

    for (int i = 0; i < count; ++i)
    {
        const float px = rng.range (x, right);
        const float py = rng.range (y, bottom);
        const float jitter = rng.next() - 0.5f;
        // Each scratch runs roughly horizontally or vertically, turned by up to half a radian
        // either way.
        const float theta = (rng.next() < 0.5f ? 0.0f : halfPi) + jitter;
        // Lengths run from 5 up to half the area's width, but never up to less than 10: a width of
        // 40 gives 5 to 20, a width of 12 gives 5 to 10.
        const float length = rng.range (5.0f, std::max (0.5f * width, 10.0f));
        const juce::Colour colour =
            rng.next() < 0.55f ? col::metalBare.brighter (0.3f) : juce::Colours::black;
        const float strokeAlpha = rng.range (0.5f, 1.0f) * alpha;
        const float thickness = rng.range (0.6f, 1.3f);
        g.setColour (colour.withAlpha (strokeAlpha));
        drawScratch (g, px, py, length, theta, thickness);
    }

    // One pit for every three scuffs, at least one: a count of 10 gives 3.
    const int pits = std::max (1, count / 3);
    for (int i = 0; i < pits; ++i)
    {
        const float qx = rng.range (x + 2.0f, right - 2.0f);
        const float qy = rng.range (y + 2.0f, bottom - 2.0f);
        const float d = rng.range (1.4f, 3.0f);
        g.setColour (juce::Colours::black.withAlpha (alpha));
        // The ellipse's corner, not its centre, sits at the drawn point; the lighter dot inside it
        // is offset by 0.3 d to read as the pit's lit far wall.
        g.fillEllipse (qx, qy, d, d);
        g.setColour (col::metalBare.withAlpha (0.6f * alpha));
        g.fillEllipse (qx + 0.3f * d, qy + 0.3f * d, 0.5f * d, 0.5f * d);
    }
}

void screw (juce::Graphics& g, float cx, float cy, float radius, float slotAngle)
{
    const float r = radius;
    g.setColour (col::screwEdge);
    // A dark rim 1.5 units beyond the head, then a domed head lit from the upper left.
    g.fillEllipse (cx - r - 1.5f, cy - r - 1.5f, 2.0f * r + 3.0f, 2.0f * r + 3.0f);

    juce::ColourGradient dome (col::screwHi, cx - 0.4f * r, cy - 0.4f * r, col::screwLo, cx + r, cy + r,
                               true);
    dome.addColour (0.55, col::screw);
    g.setGradientFill (dome);
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

    g.setColour (col::screwEdge);
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 1.2f);

    g.setColour (col::screwHi.withAlpha (0.4f));
    g.drawEllipse (cx - r + 1.1f, cy - r + 1.1f, 2.0f * (r - 1.1f), 2.0f * (r - 1.1f), 0.7f);

    const float dx = (r - 2.0f) * std::cos (slotAngle);
    const float dy = (r - 2.0f) * std::sin (slotAngle);
    g.setColour (col::screwEdge);
    // The slot spans 2 (r - 2) and is 0.28 r thick; a thin highlight 0.8 above it gives its edge.
    g.drawLine (juce::Line<float> (cx - dx, cy - dy, cx + dx, cy + dy), 0.28f * r);

    g.setColour (col::screwHi.withAlpha (0.5f));
    g.drawLine (juce::Line<float> (cx - dx, cy - dy - 0.8f, cx + dx, cy + dy - 0.8f), 0.7f);
}

void corrosionDrip (juce::Graphics& g, float x, float y, float length, uint32_t seed, float alpha)
{
    // A 6-unit-wide streak fading from `alpha` at the top to nothing at y + length.
    g.setGradientFill (juce::ColourGradient (col::morvStain.withAlpha (alpha), x, y,
                                             col::morvStain.withAlpha (0.0f), x, y + length, false));
    g.fillRoundedRectangle (x - 3.0f, y, 6.0f, length, 3.0f);

    // About one blob per 3 units, at least 4: a length of 30 gives 10, a length of 6 gives 4.
    const int n = std::max (4, (int) (length / 3.0f));
    WearRng rng (seed);
    for (int i = 0; i < n; ++i)
    {
        // t steps from 0 to (n - 1) / n down the drip; lower blobs are up to 40% narrower and
        // fainter, with opacity capped at 0.9.
        const float t = (float) i / (float) n;
        const float px = x + rng.range (-3.0f, 3.0f);
        const float w = rng.range (1.0f, 2.6f) * (1.0f - 0.4f * t);
        const float blobAlpha = juce::jlimit (0.0f, 0.9f, ((1.0f - t) * alpha) * rng.range (0.6f, 1.0f));
        const juce::Colour colour = rng.next() < 0.6f ? col::morvPit : col::morvStain;
        g.setColour (colour.withAlpha (blobAlpha));
        g.fillEllipse (px - 0.5f * w, y + t * length - 0.6f * w, w, 1.4f * w);
    }
}

void dent (juce::Graphics& g, float cx, float cy, uint32_t seed)
{
    WearRng rng (seed);
    const float d = rng.range (2.4f, 4.4f);
    const float theta = rng.range (0.0f, twoPi);

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (cx - d / 2.0f, cy - d / 2.0f, d, d);

    const float c = std::cos (theta);
    const float s = std::sin (theta);
    g.setColour (col::metalBare.withAlpha (0.7f));
    // A 0.55 d highlight pushed 0.35 d from the centre towards theta, on a darker disc of diameter
    // d.
    g.fillEllipse (cx + (c * d) * 0.35f - 0.28f * d, cy + (s * d) * 0.35f - 0.28f * d, 0.55f * d, 0.55f * d);
}

void agedText (juce::Graphics& g, const juce::Font& font, const juce::String& text, float x, float baseline,
               float tracking, int justification, juce::Colour ink, juce::Colour base, uint32_t seed,
               bool emboss)
{
    g.setFont (font);

    // Each character is measured and drawn on its own, so pairs are never kerned together.
    const int n = text.length();
    auto characterAt = [&text] (int i) { return text.substring (i, i + 1); };
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += characterWidth (font, characterAt (i));
    // Widths plus tracking between characters; no text gives 0. Three characters 6 wide with
    // tracking 2 give 18 + 4 = 22.
    const float width = (float) (std::max (n, 1) - 1) * tracking + sum;
    // 1 centres on x, 2 ends at x, and any other value starts at x.
    const float x0 = justification == 1 ? x - 0.5f * width : (justification == 2 ? x - width : x);

    // drawSingleLineText takes whole pixels; the emboss highlight sits 0.7 lower right and the
    // shadow 0.6 upper left.
    const int inkBaseline = juce::roundToInt (baseline);
    const int highlightBaseline = juce::roundToInt (baseline + 0.7f);
    const int shadowBaseline = juce::roundToInt (baseline - 0.6f);
    const juce::Colour highlight = base.brighter (0.35f).withAlpha (0.5f);
    const juce::Colour shadow = juce::Colours::black.withAlpha (0.38f);

    float cursor = x0;
    for (int i = 0; i < n; ++i)
    {
        const juce::String character = characterAt (i);
        const float w = characterWidth (font, character);
        if (emboss)
        {
            g.setColour (highlight);
            g.drawSingleLineText (character, juce::roundToInt (cursor + 0.7f), highlightBaseline);
            g.setColour (shadow);
            g.drawSingleLineText (character, juce::roundToInt (cursor - 0.6f), shadowBaseline);
        }
        g.setColour (ink);
        g.drawSingleLineText (character, juce::roundToInt (cursor), inkBaseline);
        // The cursor advances in floats and is only rounded when drawing, so rounding errors do
        // not add up along the line.
        cursor = cursor + (w + tracking);
    }

    // The wear covers the box x0 .. x0 + width, from 0.78 of the font height above
    // the baseline down through 0.85 of it.
    const float fontHeight = font.getHeight();
    const float top = baseline - 0.78f * fontHeight;
    const float boxHeight = 0.85f * fontHeight;
    const float right = x0 + width;
    // The seed is mixed (the product wraps in 32 bits) so these marks do not repeat the sequence
    // that WearRng (seed) gives elsewhere.
    WearRng rng (seed * 0x9E3779B1u + 1u);

    // Chips in the base colour, as if the ink had flaked off: 0.9 per character and at least 3, so
    // 10 characters give 9.
    const int chips = std::max (3, (int) ((float) n * 0.9f));
    for (int i = 0; i < chips; ++i)
    {
        const float px = rng.range (x0, right);
        const float py = top + rng.next() * boxHeight;
        const float d = rng.range (1.4f, 3.4f);
        const float alpha = rng.range (0.55f, 0.85f);
        const float aspect = rng.range (0.7f, 1.3f);
        g.setColour (base.withAlpha (alpha));
        g.fillEllipse (px, py, d, d * aspect);
    }

    const int specks = std::max (2, (int) ((float) n * 0.5f));
    for (int i = 0; i < specks; ++i)
    {
        const float px = rng.range (x0, right);
        const float py = top + rng.next() * boxHeight;
        const float d = rng.range (0.8f, 1.8f);
        const float alpha = rng.range (0.25f, 0.45f);
        g.setColour (juce::Colours::black.withAlpha (alpha));
        g.fillEllipse (px, py, d, d);
    }

    // One to three scratches: 1 to 4 characters give 1, 5 to 8 give 2 and 9 or more give 3; empty
    // text gives 1, because (-1) / 4 truncates to 0.
    const int scratches = 1 + std::min (2, (n - 1) / 4);
    for (int i = 0; i < scratches; ++i)
    {
        const float py = top + rng.next() * boxHeight;
        // Scratches start in the left 60% of the text, span a quarter to seven tenths of its width
        // and tilt by at most 0.12 radians.
        const float px = rng.range (x0, x0 + 0.6f * width);
        const float angle = rng.range (-0.12f, 0.12f);
        const float length = rng.range (0.25f * width, 0.7f * width);
        const juce::Colour colour =
            rng.next() < 0.5f ? col::metalBare.brighter (0.25f) : juce::Colours::black;
        const float alpha = rng.range (0.28f, 0.45f);
        const float thickness = rng.range (0.8f, 1.2f);
        g.setColour (colour.withAlpha (alpha));
        drawScratch (g, px, py, length, angle, thickness);
    }
}
} // namespace wear
