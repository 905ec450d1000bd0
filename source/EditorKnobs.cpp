/*
 * Paints one knob's fixed artwork for the static layer: its aged label, an eleven-dot scale, a
 * shadowed two-tone body with a knurled rim, randomly chipped paint and bare spots, a flat face,
 * the two range labels, and an engraved icon with a speckled wear pass. Every element is placed
 * from the knob's x and the shared centre height. Each random element uses a WearRng seeded from
 * x, so each knob differs from its neighbours but looks the same on every repaint. The helpers in
 * the anonymous namespace only build geometry, and drawKnobStatic paints everything from back to
 * front.
 */
#include "Palette.h"
#include "PluginEditor.h"
#include "Shadow.h"
#include "Wear.h"

#include <cmath>
#include <cstdint>

namespace
{
// Centre height of every knob in base units; the mouse hit test uses the same 464.
constexpr float knobY = 464.0f;
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Seeds are computed from positions in float and cut toward zero.
uint32_t seedFrom (float value)
{
    return static_cast<uint32_t> (static_cast<int> (value));
}

// A point around the knob centre at angle a, radians from +x, clockwise on screen.
juce::Point<float> rimPoint (float x, float r, float a)
{
    return {x + r * std::cos (a), knobY + r * std::sin (a)};
}

// Fills a circle of the given diameter centred on centre, not placed by its top-left corner.
void fillDisc (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (centre.x - diameter / 2.0f, centre.y - diameter / 2.0f, diameter, diameter);
}

// Adds one open sub-path through the points in order: the first point starts a new sub-path and
// the rest are joined by straight lines, so separate calls never connect. An empty list adds
// nothing.
void addLine (juce::Path& path, std::initializer_list<juce::Point<float>> points)
{
    bool first = true;
    for (const auto& p : points)
    {
        if (first)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
        first = false;
    }
}

// The engraved icon under knob `index`; returns true for the icons that are filled
// rather than stroked. Any other index leaves the path empty.
bool buildIcon (juce::Path& icon, int index, float x)
{
    // Every icon sits between y 554 and 578 and within about 21 units of x, which is the area the
    // speck pass in drawKnobStatic covers.
    switch (index)
    {
        case 0:
            addLine (icon, {{x - 15.0f, 566.0f}, {x + 5.0f, 566.0f}});
            addLine (icon, {{x - 1.0f, 560.0f}, {x + 5.0f, 566.0f}, {x - 1.0f, 572.0f}});
            addLine (icon, {{x + 10.0f, 556.0f}, {x + 10.0f, 576.0f}});
            return false;
        // A closed six-corner outline, the one polygon icon that is filled.
        case 1:
            addLine (icon, {{x + 3.0f, 554.0f},
                            {x - 8.0f, 568.0f},
                            {x - 1.0f, 568.0f},
                            {x - 4.0f, 578.0f},
                            {x + 9.0f, 563.0f},
                            {x + 1.0f, 563.0f}});
            icon.closeSubPath();
            return true;
        case 2:
            // Three stacked waves, each one full sine period across 32 units drawn through 33
            // points. The negated phase makes each wave rise first on screen: at t = 0.25 the
            // point is 3.6 units above y0.
            for (const float y0 : {559.0f, 566.0f, 573.0f})
            {
                icon.startNewSubPath (x - 16.0f, y0);
                for (int i = 0; i <= 32; ++i)
                {
                    const float t = static_cast<float> (i) / 32.0f;
                    icon.lineTo (x - 16.0f + 32.0f * t, y0 + 3.6f * std::sin (-twoPi * t));
                }
            }
            return false;
        // Eleven dots of diameter 3.4, filled rather than stroked.
        case 3:
            for (const auto& c : {juce::Point<float> (x, 556.0f),
                                  {x - 6.0f, 561.0f},
                                  {x + 6.0f, 561.0f},
                                  {x - 10.0f, 567.0f},
                                  {x, 565.0f},
                                  {x + 10.0f, 567.0f},
                                  {x - 6.0f, 572.0f},
                                  {x + 6.0f, 572.0f},
                                  {x, 576.0f},
                                  {x - 3.0f, 568.0f},
                                  {x + 3.0f, 568.0f}})
                icon.addEllipse (c.x - 3.4f / 2.0f, c.y - 3.4f / 2.0f, 3.4f, 3.4f);
            return true;
        // A low horizontal run, a cubic step up by 16 units, then a high run, all stroked.
        case 4:
            addLine (icon, {{x - 16.0f, 573.0f}, {x - 5.0f, 573.0f}});
            icon.cubicTo (x + 1.0f, 573.0f, x - 1.0f, 557.0f, x + 6.0f, 557.0f);
            icon.lineTo (x + 16.0f, 557.0f);
            return false;
        // Three cubic bulges closed along the bottom; the outline is closed but stroked, not
        // filled.
        case 5:
            icon.startNewSubPath (x - 14.0f, 573.0f);
            icon.cubicTo (x - 21.0f, 573.0f, x - 21.0f, 563.0f, x - 12.0f, 563.0f);
            icon.cubicTo (x - 12.0f, 554.0f, x + 3.0f, 554.0f, x + 3.0f, 562.0f);
            icon.cubicTo (x + 13.0f, 557.0f, x + 19.0f, 569.0f, x + 11.0f, 573.0f);
            icon.closeSubPath();
            return false;
        case 6:
            addLine (icon, {{x - 10.0f, 556.0f}, {x - 10.0f, 576.0f}});
            addLine (icon, {{x - 6.0f, 566.0f}, {x + 14.0f, 566.0f}});
            addLine (icon, {{x + 8.0f, 560.0f}, {x + 14.0f, 566.0f}, {x + 8.0f, 572.0f}});
            return false;
        default:
            return false;
    }
}
} // namespace

void MorvAudioProcessorEditor::drawKnobStatic (juce::Graphics& g, const KnobSpec& spec) const
{
    const float x = spec.x;
    // The 92-unit outer ring centred on (x, 464), used for the shadow and the dark edge.
    const juce::Rectangle<float> edge (x - 46.0f, 418.0f, 92.0f, 92.0f);

    // The label sits 80 units above the knob centre. Seed example: a knob at x 100 gets 11·100 +
    // 100 = 1200.
    wear::agedText (g, fontFrom (labelTypeface, 20.0f), spec.label, x, 384.0f, 0.6f, 1, col::inkDim,
                    col::panel, seedFrom (11.0f * x + 100.0f), true);

    g.setColour (col::inkDim.withAlpha (0.8f));
    // Eleven dots over a 270-degree sweep, 27 degrees apart, measured clockwise from straight up:
    // k = 0 is at −135 degrees (lower left), k = 5 is straight up at y 412, and k = 10 is lower
    // right.
    for (int k = 0; k <= 10; ++k)
    {
        const float a = juce::degreesToRadians (-135.0f + 27.0f * static_cast<float> (k));
        fillDisc (g, {x + 52.0f * std::sin (a), knobY - 52.0f * std::cos (a)}, 3.2f);
    }

    // The shadow is cast from the full 92-unit outline before the body is filled, so the body
    // covers all of it except the offset part.
    juce::Path body;
    body.addEllipse (edge);
    drawDropShadow (g, body, juce::Colours::black.withAlpha (0.45f), 6, {2, 4});
    g.setColour (col::knobEdge);
    g.fillEllipse (edge);
    // The 88-unit body leaves a 2-unit ring of knobEdge showing, and its gradient runs from the
    // body's top to its bottom.
    g.setGradientFill (juce::ColourGradient (col::knobBody, x, 420.0f, col::knobBodyLo, x, 508.0f, false));
    g.fillEllipse (x - 44.0f, 420.0f, 88.0f, 88.0f);

    g.setColour (col::knurl.withAlpha (0.7f));
    // 36 knurl ticks, one every 10 degrees, just inside the body's radius of 44.
    for (int i = 0; i < 36; ++i)
    {
        const float a = juce::degreesToRadians (10.0f * static_cast<float> (i));
        g.drawLine ({rimPoint (x, 40.0f, a), rimPoint (x, 43.0f, a)}, 1.2f);
    }

    // Chipped paint on the rim, then two bare spots; one generator, its draws taken in order.
    WearRng rng (seedFrom (31.0f * x + 5.0f));
    const juce::PathStrokeType::JointStyle mitered = juce::PathStrokeType::mitered;
    const juce::PathStrokeType::EndCapStyle butt = juce::PathStrokeType::butt;
    // Each chip takes three draws, then one per point, then its alpha and width. Changing any
    // count or range here therefore moves every later chip and both spots.
    for (int chip = 0; chip < 4; ++chip)
    {
        const float a0 = rng.range (0.0f, twoPi);
        const float span = rng.range (0.18f, 0.55f);
        const float depth = rng.range (1.6f, 3.4f);
        // For span 0.18–0.55, span·14 is 2.52–7.7, so n is 3 to 7 segments; span 0.3 gives n = 4,
        // which is five points.
        const int n = juce::jmax (3, static_cast<int> (span * 14.0f));
        juce::Path path;
        for (int j = 0; j <= n; ++j)
        {
            const float a = a0 + span * static_cast<float> (j) / static_cast<float> (n);
            // Points start at the body's edge (radius 44) and dip inward by up to depth, which
            // gives a ragged line.
            const auto p = rimPoint (x, 44.0f - rng.range (0.0f, depth), a);
            if (j == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
        const float alpha = rng.range (0.45f, 0.7f);
        g.setColour (col::metalBare.brighter (0.15f).withAlpha (alpha));
        const float width = rng.range (1.2f, 2.2f);
        g.strokePath (path, juce::PathStrokeType (width, mitered, butt));
        // A thin dark line over the bare-metal stroke gives each chip a shadowed edge.
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.strokePath (path, juce::PathStrokeType (0.8f, mitered, butt));
    }
    for (int spot = 0; spot < 2; ++spot)
    {
        g.setColour (col::metalBare.withAlpha (0.6f));
        const float a = rng.range (0.0f, twoPi);
        const float size = rng.range (1.6f, 2.8f);
        fillDisc (g, rimPoint (x, 43.0f, a), size);
    }

    // The face, 70 across, is centred on the knob (429 + 35 = 464).
    const juce::Rectangle<float> face (x - 35.0f, 429.0f, 70.0f, 70.0f);
    g.setColour (col::knobFace);
    g.fillEllipse (face);
    g.setColour (col::knobBodyLo.withAlpha (0.6f));
    g.drawEllipse (face, 1.0f);

    // The range ends sit 42 units either side of centre, below the lowest scale dots, and the text
    // depends on spec.isDb. The two seeds differ by one, so the two labels wear differently.
    wear::agedText (g, fontFrom (labelTypeface, 16.0f), spec.isDb ? "-18" : "0", x - 42.0f, 525.0f, 0.3f, 0,
                    col::inkDim, col::panel, seedFrom (19.0f * x + 1.0f), false);
    wear::agedText (g, fontFrom (labelTypeface, 16.0f), spec.isDb ? "+18" : "100", x + 42.0f, 525.0f, 0.3f, 2,
                    col::inkDim, col::panel, seedFrom (19.0f * x + 2.0f), false);

    juce::Path icon;
    // Any index outside 0–6 leaves icon empty, so both passes below draw nothing.
    const bool solid = buildIcon (icon, spec.index, x);
    const auto drawIcon = [&]
    {
        if (solid)
            g.fillPath (icon);
        else
            g.strokePath (icon, juce::PathStrokeType (2.3f, juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));
    };
    {
        // The highlight copy sits 0.9 units right of and below the engraving.
        const juce::Graphics::ScopedSaveState saved (g);
        // The highlight is painted first, so the dark engraving drawn next covers it except for a
        // thin sliver along the lower-right edges. The saved state drops the offset before the
        // engraving is drawn.
        g.addTransform (juce::AffineTransform::translation (0.9f, 0.9f));
        g.setColour (col::panelHi.brighter (0.2f).withAlpha (0.55f));
        drawIcon();
    }
    g.setColour (col::panelEdge.darker (0.25f));
    drawIcon();

    // This is a separate generator, so the specks don't move when the chip draws change. It places
    // ten panel-coloured dots over the icon's 32 by 24 area.
    WearRng specks (seedFrom (7.0f * x + 566.0f));
    for (int i = 0; i < 10; ++i)
    {
        const float px = specks.range (x - 16.0f, x + 16.0f);
        const float py = specks.range (554.0f, 578.0f);
        const float d = specks.range (0.7f, 1.7f);
        const float alpha = specks.range (0.2f, 0.55f);
        g.setColour (col::panel.withAlpha (alpha));
        g.fillEllipse (px, py, d, d);
    }
}
