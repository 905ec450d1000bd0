/*
 * Paints the static background layer in stacking order: the rounded plate with its vignette, edge
 * lines and weathering, then the four corner screws, shadows under the nameplate and both meter
 * bezels, the nameplate, the vent grille, both meters via drawVUStatic, and each knob via
 * drawKnobStatic. Coordinates are base units on a 1020 by 680 design whose plate is inset 14
 * units. Weathering comes from fixed tables of stains, corrosion patches and drips, plus WearRng
 * passes with constant seeds, so it is identical on every paint. Later shapes paint over earlier
 * ones, and shadows are cast before the shapes that sit on them.
 */
#include "Palette.h"
#include "PluginEditor.h"
#include "Shadow.h"
#include "Wear.h"

#include <cmath>
#include <cstdint>

namespace
{
// The painted plate, in base units; the weathering is clipped to it.
const juce::Rectangle<float> panelArea{14.0f, 14.0f, 992.0f, 652.0f};
constexpr float panelCorner = 16.0f;

// The nameplate's rectangle, shared by its shadow, its plate and its clipped corrosion.
const juce::Rectangle<float> nameplateArea{44.0f, 118.0f, 200.0f, 150.0f};
constexpr float nameplateCorner = 8.0f;

// Corner screws, 26 units inside each plate corner.
const juce::Point<float> screwPoints[] = {{40.0f, 40.0f}, {980.0f, 40.0f}, {40.0f, 640.0f}, {980.0f, 640.0f}};

// One stain entry; colour is a reference member bound to a palette constant.
struct Stain
{
    float x, y, radius;
    const juce::Colour& colour;
    float alpha;
};

// Large soft stains, mostly at the corners and along the bottom edge, plus one wide faint stain at
// the centre.
const Stain panelStains[] = {
    {70.0f, 80.0f, 130.0f, col::morvStain, 0.55f},   {965.0f, 90.0f, 150.0f, col::morvStain, 0.6f},
    {55.0f, 470.0f, 120.0f, col::morvStain, 0.5f},   {975.0f, 500.0f, 140.0f, col::morvCore, 0.42f},
    {250.0f, 650.0f, 150.0f, col::morvStain, 0.48f}, {660.0f, 655.0f, 180.0f, col::morvStain, 0.5f},
    {880.0f, 650.0f, 150.0f, col::morvCore, 0.4f},   {430.0f, 55.0f, 150.0f, col::morvStain, 0.3f},
    {512.0f, 300.0f, 240.0f, col::morv3, 0.2f},      {150.0f, 300.0f, 90.0f, col::morvStain, 0.3f},
    {760.0f, 300.0f, 90.0f, col::morvStain, 0.28f},
};

// Arguments passed straight to wear::corrosionPatch; fixed seeds keep each pattern constant.
struct Corrosion
{
    float cx, cy, radius;
    uint32_t seed;
    int count;
    float intensity;
};

const Corrosion panelCorrosion[] = {
    {65.0f, 78.0f, 95.0f, 11u, 150, 0.55f},    {968.0f, 88.0f, 100.0f, 22u, 170, 0.58f},
    {52.0f, 472.0f, 85.0f, 33u, 140, 0.52f},   {978.0f, 498.0f, 95.0f, 44u, 160, 0.52f},
    {250.0f, 652.0f, 120.0f, 55u, 150, 0.44f}, {660.0f, 655.0f, 150.0f, 66u, 190, 0.46f},
    {882.0f, 652.0f, 130.0f, 77u, 150, 0.44f}, {512.0f, 302.0f, 220.0f, 99u, 130, 0.22f},
};

struct Drip
{
    float x, y, length;
    uint32_t seed;
    float alpha;
};

// Arguments passed straight to wear::corrosionDrip.
const Drip panelDrips[] = {
    {72.0f, 110.0f, 170.0f, 201u, 0.5f},
    {968.0f, 130.0f, 210.0f, 202u, 0.5f},
    {55.0f, 500.0f, 190.0f, 203u, 0.44f},
    {900.0f, 120.0f, 150.0f, 205u, 0.4f},
};

juce::Path roundedRectanglePath (juce::Rectangle<float> area, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (area, corner);
    return path;
}

juce::Path ellipsePath (float x, float y, float width, float height)
{
    juce::Path path;
    path.addEllipse (x, y, width, height);
    return path;
}

// Twenty-six scratches, then fourteen dents, all placed by one generator: every
// scratch takes its eight draws, so the dents depend on all the scratches.
void drawScratchesAndDents (juce::Graphics& g)
{
    WearRng rng (31415u);

    for (int i = 0; i < 26; ++i)
    {
        const float u1 = rng.next();
        const float u2 = rng.next();
        const float u3 = rng.next();
        const float u4 = rng.next();
        const float u5 = rng.next();
        const float u6 = rng.next();
        const float u7 = rng.next();
        const float u8 = rng.next();

        // Scratches land within x 30–990 and y 26–654, inside the plate. 40 per cent run
        // vertically and the rest horizontally, each tilted up to 0.35 rad, with lengths of 18 to
        // 90 units.
        const float x = 30.0f + 960.0f * u1;
        const float y = 26.0f + 628.0f * u2;
        const float jitter = -0.35f + 0.7f * u3;
        const bool vertical = u4 < 0.4f;
        const float length = 18.0f + 72.0f * u5;
        const juce::Colour colour = u6 < 0.5f ? col::metalBare.brighter (0.2f) : juce::Colours::black;
        const float alpha = 0.1f + 0.22f * u7;
        const float thickness = 0.6f + 0.6f * u8;

        const float angle = vertical ? jitter + 1.5707964f : jitter;
        g.setColour (colour.withAlpha (alpha));
        g.drawLine (x, y, x + length * std::cos (angle), y + length * std::sin (angle), thickness);
    }

    for (int k = 0; k < 14; ++k)
    {
        // Dent positions take draws 209 to 236 from the shared generator, while each dent's own
        // seed (800 to 813) is fixed by its index.
        const float cx = 30.0f + 960.0f * rng.next();
        const float cy = 26.0f + 628.0f * rng.next();
        wear::dent (g, cx, cy, static_cast<uint32_t> (800 + k));
    }
}

// The weathering of the plate, clipped to its rounded rectangle.
void drawPanelWeathering (juce::Graphics& g)
{
    const juce::Graphics::ScopedSaveState saved (g);
    // Clipping to the plate stops stains centred near its edge from spilling past the rounded
    // corners.
    g.reduceClipRegion (roundedRectanglePath (panelArea, panelCorner));

    for (const auto& s : panelStains)
        wear::stain (g, s.x, s.y, s.radius, s.colour, s.alpha);

    for (const auto& c : panelCorrosion)
        wear::corrosionPatch (g, c.cx, c.cy, c.radius, c.seed, c.count, c.intensity);

    // Each screw gets its own stain and corrosion, seeded from its position: (40, 40) gives 7·40 +
    // 40 = 320, and (980, 640) gives 7500.
    for (const auto& p : screwPoints)
    {
        wear::stain (g, p.x, p.y, 40.0f, col::morvStain, 0.5f);
        const auto seed = static_cast<uint32_t> (static_cast<int> (7.0f * p.x + p.y));
        wear::corrosionPatch (g, p.x, p.y, 34.0f, seed, 80, 0.6f);
    }

    for (const auto& d : panelDrips)
        wear::corrosionDrip (g, d.x, d.y, d.length, d.seed, d.alpha);

    // Scratches and dents go last so they cut across the stains and corrosion.
    drawScratchesAndDents (g);
}

// One of the four corner screws: shadow, countersink, domed head, rim, inner
// ring, and a slot at 0.7 radians below the horizontal with its lit edge.
void drawPanelScrew (juce::Graphics& g, float x, float y)
{
    drawDropShadow (g, ellipsePath (x - 9.0f, y - 9.0f, 18.0f, 18.0f), juce::Colours::black.withAlpha (0.55f),
                    4, {1, 2});

    g.setColour (col::screwEdge);
    // A 21-unit dark countersink ring around the 18-unit head.
    g.fillEllipse (x - 10.5f, y - 10.5f, 21.0f, 21.0f);

    // A radial gradient centred up and left of the screw centre, so the head looks lit from the
    // upper left.
    juce::ColourGradient head (col::screwHi, x - 3.6f, y - 3.6f, col::screwLo, x + 9.0f, y + 9.0f, true);
    head.addColour (0.55, col::screw);
    g.setGradientFill (head);
    g.fillEllipse (x - 9.0f, y - 9.0f, 18.0f, 18.0f);

    g.setColour (col::screwEdge);
    g.drawEllipse (x - 9.0f, y - 9.0f, 18.0f, 18.0f, 1.3f);

    g.setColour (col::screwHi.withAlpha (0.4f));
    g.drawEllipse (x - 7.8f, y - 7.8f, 15.6f, 15.6f, 0.8f);

    // Half the slot is 7 units along its direction: 7·cos 0.7 ≈ 5.354 across and 7·sin 0.7 ≈ 4.510
    // down.
    constexpr float slotX = 5.353896f;
    constexpr float slotY = 4.509524f;
    g.setColour (col::screwEdge);
    g.drawLine (x - slotX, y - slotY, x + slotX, y + slotY, 2.4f);

    g.setColour (col::screwHi.withAlpha (0.5f));
    // The lit edge is a thinner copy drawn 0.9 units above the slot.
    g.drawLine (x - slotX, (y - slotY) - 0.9f, x + slotX, (y + slotY) - 0.9f, 0.8f);
}
} // namespace

void MorvAudioProcessorEditor::drawStaticLayer (juce::Graphics& g) const
{
    // Plate, vignette towards the corners, edge, lit top line and dark bottom line.
    g.setColour (col::panel);
    g.fillRoundedRectangle (panelArea, panelCorner);

    // A radial gradient centred on the design's middle (510, 340) with a radius reaching the
    // corner (1020, 680), √(510² + 340²) ≈ 613. It stays clear to 0.55 of that radius and darkens
    // to alpha 0x55 at the corners.
    juce::ColourGradient vignette (juce::Colours::transparentBlack, 510.0f, 340.0f,
                                   juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x55)), 1020.0f,
                                   680.0f, true);
    vignette.addColour (0.55, juce::Colours::transparentBlack);
    g.setGradientFill (vignette);
    // A blend of a clear pixel changes nothing, and the vignette is clear out to
    // 0.55 of its radius of 613 units (337 units) whenever the renderer's table
    // of its colours has all 512 entries, that is when the radius spans 171
    // pixels or more (so at half the design size and above). There its middle
    // is left out of the fill: a disc of radius 320 units, far enough inside
    // that every pixel on the disc's edge would be blended clear as well, and
    // 6 units inside the plate.
    juce::Path vignetteArea = roundedRectanglePath (panelArea, panelCorner);
    if (g.getInternalContext().getPhysicalPixelScaleFactor() >= 0.5f)
    {
        vignetteArea.addEllipse (190.0f, 20.0f, 640.0f, 640.0f);
        // Even-odd winding turns the added disc into a hole in the plate path.
        vignetteArea.setUsingNonZeroWinding (false);
    }
    g.fillPath (vignetteArea);

    g.setColour (col::panelEdge);
    g.drawRoundedRectangle (panelArea, panelCorner, 3.0f);

    g.setColour (col::panelHi.withAlpha (0.5f));
    g.drawLine (34.0f, 22.0f, 986.0f, 22.0f, 1.2f);
    g.setColour (col::panelLo.withAlpha (0.6f));
    g.drawLine (34.0f, 658.0f, 986.0f, 658.0f, 1.2f);

    // Weathering goes over the edge lines but under the screws, shadows and everything drawn
    // after.
    drawPanelWeathering (g);

    for (const auto& p : screwPoints)
        drawPanelScrew (g, p.x, p.y);

    // Shadows are cast before the nameplate and meters are painted, so they show only where those
    // shapes don't cover them. The rectangles at 285 and 537 match drawVUStatic's back plates for
    // cx 394 and 646.
    drawDropShadow (g, roundedRectanglePath (nameplateArea, nameplateCorner),
                    juce::Colours::black.withAlpha (0.45f), 7, {4, 6});
    for (const float left : {285.0f, 537.0f})
        drawDropShadow (g, roundedRectanglePath ({left, 70.0f, 218.0f, 214.0f}, 12.0f),
                        juce::Colours::black.withAlpha (0.5f), 8, {4, 7});

    drawNameplate (g);

    // Vent grille: nine dark slots, each with a lit lower lip.
    for (int k = 0; k < 9; ++k)
    {
        // Slots are spaced 190/9 ≈ 21.1 units apart starting at y 84, so the last one starts near
        // y 253.
        const float y = 84.0f + static_cast<float> (k) * 190.0f / 9.0f;
        g.setColour (col::vuBezelLo);
        g.fillRoundedRectangle (883.0f, y, 107.0f, 9.5f, 4.75f);
        g.setColour (col::panelHi.withAlpha (0.35f));
        g.fillRoundedRectangle (883.0f, y + 9.5f, 107.0f, 1.4f, 0.7f);
    }

    // The two meter centres, 252 units apart.
    drawVUStatic (g, 394.0f, "L");
    drawVUStatic (g, 646.0f, "R");

    g.setColour (col::panelEdge);
    g.drawLine (30.0f, 306.0f, 990.0f, 306.0f, 2.0f);
    g.setColour (col::panelHi.withAlpha (0.35f));
    g.drawLine (30.0f, 308.0f, 990.0f, 308.0f, 1.0f);

    // Knobs are drawn last, on top of the groove and the weathering.
    for (const auto& knob : knobs)
        drawKnobStatic (g, knob);
}

void MorvAudioProcessorEditor::drawNameplate (juce::Graphics& g) const
{
    g.setColour (col::plate);
    g.fillRoundedRectangle (nameplateArea, nameplateCorner);

    g.setColour (col::plateHi.withAlpha (0.5f));
    g.drawLine (52.0f, 121.0f, 236.0f, 121.0f, 1.0f);

    g.setColour (col::plateEdge);
    g.drawRoundedRectangle (nameplateArea, nameplateCorner, 1.6f);

    g.setColour (col::screwEdge);
    // fillEllipse takes a top-left corner, so the rivet centres lie 4 units right of and below
    // these points.
    for (const auto& rivet : {juce::Point<float>{53.0f, 127.0f}, juce::Point<float>{227.0f, 127.0f},
                              juce::Point<float>{53.0f, 251.0f}, juce::Point<float>{227.0f, 251.0f}})
        g.fillEllipse (rivet.x, rivet.y, 8.0f, 8.0f);

    wear::scuffs (g, {50.0f, 124.0f, 188.0f, 138.0f}, 4242u, 10, 0.1f);

    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (roundedRectanglePath (nameplateArea, nameplateCorner));
        // Corrosion at the lower-left and upper-right corners, clipped so it stays on the plate.
        wear::corrosionPatch (g, 50.0f, 262.0f, 40.0f, 4243u, 60, 0.3f);
        wear::corrosionPatch (g, 240.0f, 122.0f, 30.0f, 4244u, 40, 0.26f);
    }

    wear::agedText (g, fontFrom (labelTypeface, 23.0f), "STUDIO VARLO", 144.0f, 164.0f, 2.0f, 1,
                    col::ink.withAlpha (0.92f), col::plate, 5150u, true);

    // A ten-pointed star under the maker's name, points alternately at radius 8 and 3.36.
    juce::Path star;
    // Angles run clockwise from straight up: k = 0 is the top point at (144, 176), even k lie at
    // radius 8 and odd k at 3.36.
    for (int k = 0; k < 10; ++k)
    {
        const float angle = juce::degreesToRadians (36.0f * static_cast<float> (k));
        const float radius = k % 2 == 0 ? 8.0f : 3.36f;
        const float x = 144.0f + radius * std::sin (angle);
        const float y = 184.0f - radius * std::cos (angle);
        if (k == 0)
            star.startNewSubPath (x, y);
        else
            star.lineTo (x, y);
    }
    star.closeSubPath();
    g.setColour (col::titleMorv);
    g.fillPath (star);

    // The title: the first letter mirrored, then the rest, centred as a whole on x 144.
    const juce::Font titleFont = fontFrom (titleTypeface != nullptr ? titleTypeface : labelTypeface, 78.0f);
    const juce::String first = "M";
    const juce::String second = "ORV";
    // Newer framework versions deprecate this per-string measurement.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    const float w1 = titleFont.getStringWidthFloat (first);
    const float w2 = titleFont.getStringWidthFloat (second);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    const float gap = 3.0f;
    const float baseline = 248.0f;
    const float total = (w1 + gap) + w2;
    // x0 is where the combined "M", gap and "ORV" begin, chosen so their middle falls at x 144.
    const float x0 = 144.0f - total / 2.0f;

    g.setFont (titleFont);

    const auto drawTitleText =
        [&g, &first, &second, &x0, &w1, &baseline, &gap] (juce::Colour colour, float dx, float dy)
    {
        {
            const juce::Graphics::ScopedSaveState saved (g);
            // Mirroring about x0 + w1/2, the middle of the first letter's slot, flips the letter
            // in place, so drawing it at x0 keeps it within the same w1-wide span.
            g.addTransform (juce::AffineTransform::scale (-1.0f, 1.0f, x0 + w1 / 2.0f, 0.0f));
            g.setColour (colour);
            g.drawSingleLineText (first, juce::roundToInt (x0 + dx), juce::roundToInt (baseline + dy));
        }
        g.setColour (colour);
        g.drawSingleLineText (second, juce::roundToInt (((x0 + w1) + gap) + dx),
                              juce::roundToInt (baseline + dy));
    };

    // Three passes give an engraved look: a dark copy shifted up and left, a faint highlight
    // shifted down and right, then the title colour on top.
    drawTitleText (juce::Colours::black.withAlpha (0.45f), -1.0f, -1.2f);
    drawTitleText (col::titleMorvHi.withAlpha (0.3f), 1.0f, 1.2f);
    drawTitleText (col::titleMorv, 0.0f, 0.0f);

    // Worn flecks over the title.
    const float fh = titleFont.getHeight();
    const float boxTop = baseline - 0.72f * fh;
    const float boxHeight = 0.75f * fh;
    WearRng rng (7788u);
    // 46 flecks, five draws each, inside a box that starts 0.72 of the font height above the
    // baseline and is 0.75 of it tall. Seventy per cent use the plate colour.
    for (int i = 0; i < 46; ++i)
    {
        const float px = x0 + rng.next() * total;
        const float py = boxTop + rng.next() * boxHeight;
        const float d = 0.8f + 1.8f * rng.next();
        const juce::Colour colour = rng.next() < 0.7f ? col::plate : col::morv3;
        const float alpha = 0.25f + 0.45f * rng.next();
        g.setColour (colour.withAlpha (alpha));
        g.fillEllipse (px, py, d, d);
    }
}
