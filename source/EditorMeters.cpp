/*
 * Paints the two VU meters. drawVUStatic draws each meter's bezel, screws, wear and label for the
 * static layer. drawVUFace repaints the window by calling drawVUDial and then drawVUNeedleAndGlass
 * for a given reading. Readings pass through dbToNeedle, a piecewise-linear table from dB to a
 * 0-to-1 position, and needleAngle turns that into radians either side of vertical, so the scale
 * marks and the needle share one mapping. Both window passes recompute the same 172 by 120 face
 * rectangle and clip to it, and both scale their ink by powerLamp. Random wear comes from WearRng
 * generators seeded from the meter's centre x.
 */
#include "Palette.h"
#include "PluginEditor.h"
#include "Wear.h"

#include <cmath>
#include <cstdint>

namespace
{
// Seeds are computed from positions in float and cut toward zero.
uint32_t seedFrom (float value)
{
    return static_cast<uint32_t> (static_cast<int> (value));
}

// The pivot of the needle, 14 units below the window.
constexpr float pivotY = 230.0f;

// A point on the dial: radius r from the pivot at angle a, radians clockwise from straight up.
juce::Point<float> dialPoint (float cx, float r, float a)
{
    return {cx + r * std::sin (a), pivotY - r * std::cos (a)};
}

// Points 0..last on the scale's radius 120 at the given angles, joined by straight lines.
template <typename AngleOf>
juce::Path dialPolyline (float cx, int last, AngleOf angleOf)
{
    juce::Path path;
    path.startNewSubPath (dialPoint (cx, 120.0f, angleOf (0.0f)));
    for (int i = 1; i <= last; ++i)
        path.lineTo (dialPoint (cx, 120.0f, angleOf (static_cast<float> (i))));
    return path;
}

// Maps the 0–1 position onto −0.8 to +0.8 radians. For 0 dB the table gives 0.75, so 1.6·0.75 −
// 0.8 = 0.4 rad right of vertical; for −20 dB it gives 0.06, so −0.704.
float needleAngle (float db)
{
    return 1.6f * MorvAudioProcessorEditor::dbToNeedle (db) - 0.8f;
}

// Narrows the clip to a rounded rectangle; the caller's ScopedSaveState undoes it.
void clipToRounded (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
{
    juce::Path outline;
    outline.addRoundedRectangle (area, cornerRadius);
    g.reduceClipRegion (outline);
}

// Leaves the gradient as the current fill, so callers must set a colour before any later solid
// draw.
void fillGradient (juce::Graphics& g, juce::ColourGradient gradient, juce::Rectangle<float> area)
{
    g.setGradientFill (gradient);
    g.fillRect (area);
}
} // namespace

// Interpolates linearly between neighbouring rows of tbl; the dB column strictly rises, so no span
// divides by zero. Example: −15 dB lies between (−20, 0.06) and (−10, 0.30) and gives 0.06 +
// 0.24·5/10 = 0.18. Input at or below −24 gives 0 and input at or above +3 gives 1. A NaN fails
// every comparison and reaches the final return of 1.
float MorvAudioProcessorEditor::dbToNeedle (float db)
{
    static constexpr float tbl[11][2] = {{-24.0f, 0.0f}, {-20.0f, 0.06f}, {-10.0f, 0.30f}, {-7.0f, 0.42f},
                                         {-5.0f, 0.52f}, {-3.0f, 0.62f},  {-1.0f, 0.71f},  {0.0f, 0.75f},
                                         {1.0f, 0.85f},  {2.0f, 0.93f},   {3.0f, 1.0f}};

    if (db <= tbl[0][0])
        return 0.0f;
    if (db >= tbl[10][0])
        return 1.0f;

    for (int i = 1; i < 11; ++i)
    {
        if (tbl[i][0] >= db)
            return tbl[i - 1][1] +
                   (tbl[i][1] - tbl[i - 1][1]) * (db - tbl[i - 1][0]) / (tbl[i][0] - tbl[i - 1][0]);
    }
    return 1.0f;
}

void MorvAudioProcessorEditor::drawVUStatic (juce::Graphics& g, float cx, const juce::String& label) const
{
    // The plate is 214 wide and centred on cx. For the meters at 394 and 646, the back plate's
    // left edge (left − 2) falls at 285 and 537, where drawStaticLayer casts their shadows.
    const float left = cx - 107.0f;
    const juce::Rectangle<float> plate (left, 72.0f, 214.0f, 210.0f);

    // A 2-unit darker rim behind the plate, then the plate itself, a lit line near its top, and
    // its outline.
    g.setColour (col::vuBezelLo);
    g.fillRoundedRectangle (left - 2.0f, 70.0f, 218.0f, 214.0f, 12.0f);
    g.setColour (col::vuBezel);
    g.fillRoundedRectangle (plate, 11.0f);
    g.setColour (col::vuBezelHi.withAlpha (0.6f));
    g.drawLine (left + 10.0f, 75.0f, left + 204.0f, 75.0f, 1.2f);
    g.setColour (col::vuBezelLo);
    g.drawRoundedRectangle (plate, 11.0f, 1.4f);

    wear::screw (g, left + 15.0f, 87.0f, 5.5f, -0.7f);
    wear::screw (g, left + 199.0f, 87.0f, 5.5f, 0.7f);
    wear::screw (g, left + 15.0f, 267.0f, 5.5f, 0.7f);
    wear::screw (g, left + 199.0f, 267.0f, 5.5f, -0.7f);
    // Seeds come from cx, so the left and right meters wear differently; cx 394 gives a scuff seed
    // of 3·394 + 17 = 1199.
    wear::scuffs (g, {left + 6.0f, 78.0f, 202.0f, 198.0f}, seedFrom (3.0f * cx + 17.0f), 14, 0.3f);
    wear::dent (g, left + 10.0f, 270.0f, seedFrom (cx + 71.0f));
    wear::dent (g, left + 202.0f, 84.0f, seedFrom (cx + 72.0f));

    {
        // The corner's stain and corrosion end at the plate's edge.
        const juce::Graphics::ScopedSaveState saved (g);
        clipToRounded (g, plate, 11.0f);
        wear::stain (g, left + 6.0f, 276.0f, 60.0f, col::morvStain, 0.35f);
        wear::corrosionPatch (g, left + 4.0f, 278.0f, 50.0f, seedFrom (cx + 900.0f), 90, 0.55f);
    }

    // The label sits near the plate's foot, flanked by two short rules that leave a 30-unit gap
    // around it.
    wear::agedText (g, fontFrom (labelTypeface, 17.0f), label, cx, 255.0f, 0.5f, 1, col::ink, col::vuBezel,
                    seedFrom (5.0f * cx + 3.0f), true);
    g.setColour (col::ink.withAlpha (0.85f));
    g.drawLine (cx - 32.0f, 250.0f, cx - 15.0f, 250.0f, 1.4f);
    g.drawLine (cx + 15.0f, 250.0f, cx + 32.0f, 250.0f, 1.4f);
}

void MorvAudioProcessorEditor::drawVUFace (juce::Graphics& g, float cx, float db) const
{
    // The dial is drawn first so that the needle, hub and glass effects lie over the scale.
    drawVUDial (g, cx);
    drawVUNeedleAndGlass (g, cx, db);
}

void MorvAudioProcessorEditor::drawVUDial (juce::Graphics& g, float cx) const
{
    // One scale mark: its dB position, the text shown if it is major, and whether it is major.
    struct Tick
    {
        float db;
        const char* label;
        bool major;
    };
    static constexpr Tick ticks[] = {{-20.0f, "-20", true}, {-10.0f, "-10", true}, {-7.0f, "", false},
                                     {-5.0f, "-5", true},   {-3.0f, "", false},    {-1.0f, "", false},
                                     {0.0f, "0", true},     {1.0f, "", false},     {2.0f, "+2", true}};

    // The window is 172 by 120 with its bottom at 216, which is 14 units above the needle pivot.
    const float x0 = cx - 86.0f;
    const juce::Rectangle<float> face (x0, 96.0f, 172.0f, 120.0f);
    const float lamp = powerLamp;
    // Ink runs from 0.12 opacity with the lamp at 0 to full opacity at 1, so the markings stay
    // faintly visible when off.
    const float inkAlpha = 0.12f + 0.88f * lamp;

    g.setGradientFill (juce::ColourGradient (
        col::vuFaceOff.interpolatedWith (col::vuFace.brighter (0.06f), lamp), cx, 96.0f,
        col::vuFaceOff.darker (0.25f).interpolatedWith (col::vuFace.darker (0.1f), lamp), cx, 216.0f, false));
    g.fillRoundedRectangle (face, 5.0f);

    // The darkening is skipped only near full lamp and the glow only near zero. Between those ends
    // both are drawn, blending the dim and lit looks.
    if (lamp < 0.99f)
    {
        const juce::Graphics::ScopedSaveState saved (g);
        clipToRounded (g, face, 5.0f);
        const auto shade = juce::Colour::fromRGB (10, 12, 14);
        fillGradient (g,
                      {shade.withAlpha ((1.0f - lamp) * 0.62f), cx, 96.0f,
                       shade.withAlpha ((1.0f - lamp) * 0.38f), cx, 216.0f, false},
                      face);
    }

    if (lamp > 0.01f)
    {
        const juce::Graphics::ScopedSaveState saved (g);
        clipToRounded (g, face, 5.0f);
        // A radial gradient centred just below the window's bottom edge and fading out by y 84, so
        // the warm light seems to come from beneath the scale.
        juce::ColourGradient glow (col::vuGlowWarm.withAlpha (0.6f * lamp), cx, 218.0f,
                                   col::vuGlowWarm.withAlpha (0.0f), cx, 84.0f, true);
        glow.addColour (0.45, col::vuGlowWarm.withAlpha (0.2f * lamp));
        fillGradient (g, glow, face);
        g.setColour (col::vuGlowWarm.withAlpha (0.18f * lamp));
        g.fillEllipse (cx - 20.0f, 209.0f, 40.0f, 14.0f);
    }

    g.setColour (col::vuFaceEdge);
    g.drawRoundedRectangle (face, 5.0f, 1.0f);

    {
        const juce::Graphics::ScopedSaveState saved (g);
        clipToRounded (g, face, 5.0f);

        g.setColour (col::vuInk.withAlpha (inkAlpha));
        // The dark arc runs from −0.704 to +0.8 radians, which is −20 dB to +3 dB under
        // needleAngle's mapping. The red arc, 0.4 to 0.8, covers 0 dB to +3 dB.
        g.strokePath (dialPolyline (cx, 40, [] (float i) { return 1.504f * i / 40.0f - 0.704f; }),
                      juce::PathStrokeType (1.6f));
        g.setColour (col::vuRed.withAlpha (0.2f + 0.8f * lamp));
        g.strokePath (dialPolyline (cx, 16, [] (float j) { return 0.4f + 0.4f * j / 16.0f; }),
                      juce::PathStrokeType (2.8f));

        const auto numberFont = fontFrom (labelTypeface, 15.0f);
        // Each mark is an 8-unit tick just inside the scale arc, red from 0 dB up. Major marks
        // also get their label centred in a 36 by 16 box at radius 100.
        for (const auto& tick : ticks)
        {
            const float a = needleAngle (tick.db);
            g.setColour ((tick.db >= 0.0f ? col::vuRed : col::vuInk).withAlpha (inkAlpha));
            g.drawLine ({dialPoint (cx, 120.0f, a), dialPoint (cx, 112.0f, a)}, 1.5f);
            if (tick.major)
            {
                const auto centre = dialPoint (cx, 100.0f, a);
                g.setFont (numberFont);
                g.drawText (tick.label,
                            juce::Rectangle<float> (centre.x - 18.0f, centre.y - 8.0f, 36.0f, 16.0f),
                            juce::Justification::centred, true);
            }
        }
    }
}

void MorvAudioProcessorEditor::drawVUNeedleAndGlass (juce::Graphics& g, float cx, float db) const
{
    // Must match the face in drawVUDial; otherwise the needle and glass clip to a different window
    // than the dial.
    const float x0 = cx - 86.0f;
    const juce::Rectangle<float> face (x0, 96.0f, 172.0f, 120.0f);
    const float inkAlpha = 0.12f + 0.88f * powerLamp;

    {
        const juce::Graphics::ScopedSaveState saved (g);
        clipToRounded (g, face, 5.0f);

        // Readings off the scale pin the needle at its nearest end.
        const float a = needleAngle (juce::jlimit (-20.0f, 3.0f, db));
        // The needle runs from the pivot, which lies below the window, out to radius 124, just
        // past the scale arc at 120.
        g.setColour (col::needle.withAlpha (inkAlpha));
        g.drawLine ({{cx, pivotY}, dialPoint (cx, 124.0f, a)}, 2.0f);

        // The hub: only its cap above the window's lower edge shows.
        g.setColour (juce::Colours::black.withAlpha (0.3f * inkAlpha));
        // The hub is centred on the pivot (206 + 24 = 230) with radius 24, so its top reaches only
        // 10 units into the window. Its shadow disc sits 1.5 units lower.
        g.fillEllipse (cx - 25.0f, 207.5f, 50.0f, 50.0f);
        juce::ColourGradient hub (col::vuBezelHi.withAlpha (inkAlpha), cx, 206.0f,
                                  col::vuBezelLo.withAlpha (inkAlpha), cx, 254.0f, false);
        hub.addColour (0.5, col::vuBezel.withAlpha (inkAlpha));
        g.setGradientFill (hub);
        g.fillEllipse (cx - 24.0f, 206.0f, 48.0f, 48.0f);
        g.setColour (col::vuBezelHi.withAlpha (0.5f * inkAlpha));
        g.drawEllipse (cx - 24.0f, 206.0f, 48.0f, 48.0f, 1.0f);
        wear::screw (g, cx, 217.0f, 3.2f, 0.5f);
    }

    {
        // Scratches and stains on the glass; the generator's draws are taken one by one, in order.
        const juce::Graphics::ScopedSaveState saved (g);
        clipToRounded (g, face, 5.0f);
        // Each scratch takes eight draws and each stain then takes three, so the stains' positions
        // depend on every scratch.
        WearRng rng (seedFrom (7.0f * cx + 51.0f));
        for (int i = 0; i < 5; ++i)
        {
            const float u1 = rng.next();
            const float u2 = rng.next();
            const float u3 = rng.next();
            const float u4 = rng.next();
            const float u5 = rng.next();
            const float u6 = rng.next();
            const float u7 = rng.next();
            const float u8 = rng.next();
            const juce::Point<float> start (x0 + 172.0f * u1, 96.0f + 120.0f * u2);
            const float jitter = u3 - 0.5f;
            // Scratches with u4 below 0.35 run vertically and the rest horizontally, each tilted
            // up to half a radian either way. Lengths range from 25.8 to 94.6 units.
            const float theta = (u4 < 0.35f ? juce::MathConstants<float>::halfPi : 0.0f) + jitter;
            const float length = 25.8f + 68.8f * u5;
            const auto colour = u6 < 0.5f ? juce::Colours::white : juce::Colours::black;
            g.setColour (colour.withAlpha (0.05f + 0.07f * u7));
            g.drawLine (start.x, start.y, start.x + length * std::cos (theta),
                        start.y + length * std::sin (theta), 0.5f + 0.5f * u8);
        }
        for (int i = 0; i < 2; ++i)
        {
            const float x = x0 + 8.0f + 156.0f * rng.next();
            const float y = 104.0f + 104.0f * rng.next();
            const float radius = 10.0f + 10.0f * rng.next();
            wear::stain (g, x, y, radius, col::morvStain, 0.1f);
        }
    }

    {
        // Inner shadows, darkest at the window's edge.
        const juce::Graphics::ScopedSaveState saved (g);
        clipToRounded (g, face, 5.0f);
        const auto black = juce::Colours::black;
        const auto clear = black.withAlpha (0.0f);
        // Four edge bands, each fading to clear toward the centre: 14 units deep and darker at the
        // top and left, 8.4 units and lighter at the bottom and right.
        fillGradient (g, {black.withAlpha (0.42f), cx, 96.0f, clear, cx, 110.0f, false},
                      {x0, 96.0f, 172.0f, 14.0f});
        fillGradient (g, {black.withAlpha (0.38f), x0, 156.0f, clear, x0 + 14.0f, 156.0f, false},
                      {x0, 96.0f, 14.0f, 120.0f});
        fillGradient (g, {black.withAlpha (0.2f), cx, 216.0f, clear, cx, 207.6f, false},
                      {x0, 207.6f, 172.0f, 8.4f});
        fillGradient (g, {black.withAlpha (0.18f), x0 + 172.0f, 156.0f, clear, x0 + 163.6f, 156.0f, false},
                      {x0 + 163.6f, 96.0f, 8.4f, 120.0f});
    }

    // A faint slanted reflection strip down the window's left side, drawn unclipped but kept
    // within the face's bounds.
    juce::Path glare;
    glare.startNewSubPath (x0 + 3.0f, 97.0f);
    glare.lineTo (x0 + 26.0f, 97.0f);
    glare.lineTo (x0 + 10.0f, 215.0f);
    glare.lineTo (x0 + 3.0f, 215.0f);
    glare.closeSubPath();
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.fillPath (glare);
}
