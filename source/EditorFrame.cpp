#include "Palette.h"
#include "PluginEditor.h"
#include "Shadow.h"
#include "Wear.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr float knobCentreY = 464.0f;
const juce::Rectangle<float> switchArea{792.0f, 168.0f, 46.0f, 104.0f};
const juce::Rectangle<float> linkArea{60.0f, 600.0f, 58.0f, 23.0f};

juce::Colour haloRed()
{
    return col::ledRed.interpolatedWith (col::ledHaloDirty, 0.35f);
}

juce::Colour litRed()
{
    return col::ledRed.interpolatedWith (col::ledHaloDirty, 0.18f);
}

bool isOn (float normalised)
{
    return normalised > 0.5f;
}

// `count` concentric outlines from the innermost (t = 0) outwards (t = 1), each
// in `colour` at (1 - t)^2 x amount x factor; outline (t) strokes ring t.
template <typename Outline>
void drawGlowRings (juce::Graphics& g, int count, float amount, float factor, juce::Colour colour,
                    Outline outline)
{
    for (int k = 0; k < count; ++k)
    {
        const float t = static_cast<float> (k) / static_cast<float> (count - 1);
        const float alpha = (1.0f - t) * (1.0f - t) * amount * factor;
        g.setColour (colour.withAlpha (alpha));
        outline (t);
    }
}

// Sixteen rounded outlines around `area`, grown by e = 2 + growth x t, corner + e.
void drawRectangleGlow (juce::Graphics& g, juce::Rectangle<float> area, float corner, float growth,
                        float amount, juce::Colour colour)
{
    drawGlowRings (g, 16, amount, 0.35f, colour,
                   [&g, area, corner, growth] (float t)
                   {
                       const float e = 2.0f + growth * t;
                       g.drawRoundedRectangle (area.getX() - e, area.getY() - e, area.getWidth() + 2.0f * e,
                                               area.getHeight() + 2.0f * e, corner + e, 1.6f);
                   });
}

constexpr float meterCentres[] = {394.0f, 646.0f};

// Everything a meter face draws lies within a unit of its window, so a clip to
// whole pixels around it, with room to spare, cuts nothing off; it spares the
// window's clips from spanning the whole frame.
void clipToMeter (juce::Graphics& g, float cx)
{
    g.reduceClipRegion (static_cast<int> (cx) - 90, 92, 180, 128);
}

void dropShadow (juce::Graphics& g, const juce::Path& shape, float alpha, int radius, juce::Point<int> offset)
{
    drawDropShadow (g, shape, juce::Colours::black.withAlpha (alpha), radius, offset);
}
} // namespace

void MorvAudioProcessorEditor::paint (juce::Graphics& g)
{
    const int w = std::max (1, getWidth());
    const int h = std::max (1, getHeight());
    const float s = baseScale();

    if (staticCache.isNull() || staticCache.getWidth() != w || staticCache.getHeight() != h)
    {
        staticCache = renderPanel (w, h, s);
        stillCache = juce::Image();
    }

    // The cached panels are drawn pixel for pixel only onto a frame at the
    // editor's own size; under a display scale the parts are drawn on each frame,
    // at the display's resolution.
    const StillParts still = stillPartsNow (g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f);
    lampOnLastFrame = powerLamp;
    if (stillCache.isNull() || !(still == stillParts))
    {
        stillCache = renderStillParts (still, s);
        stillParts = still;
    }

    // The cached panel is opaque and covers the whole editor.
    g.drawImageAt (stillCache, 0, 0);

    g.addTransform (juce::AffineTransform::scale (s));

    for (const auto& [cx, db] : {std::pair{meterCentres[0], vuDb[0]}, std::pair{meterCentres[1], vuDb[1]}})
    {
        const juce::Graphics::ScopedSaveState saved (g);
        clipToMeter (g, cx);
        if (!still.dialsStill)
            drawVUDial (g, cx);
        drawVUNeedleAndGlass (g, cx, db);
    }
    if (!still.lampStill)
        drawPowerLamp (g);
    if (!still.switchStill)
        drawSwitch (g);
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // A knob's glow rings and pointer stay within 66 units of its centre.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (static_cast<int> (knobs[i].x) - 70, static_cast<int> (knobCentreY) - 70, 140,
                            140);
        drawKnobDynamic (g, knobs[i], static_cast<int> (i));
    }
    if (!still.linkStill)
        drawLinkButton (g);
}

bool MorvAudioProcessorEditor::StillParts::operator== (const StillParts& other) const
{
    return powerOn == other.powerOn && linkOn == other.linkOn && lampStill == other.lampStill &&
           switchStill == other.switchStill && linkStill == other.linkStill &&
           dialsStill == other.dialsStill && dialLamp == other.dialLamp;
}

MorvAudioProcessorEditor::StillParts MorvAudioProcessorEditor::stillPartsNow (bool unscaled) const
{
    // The hover tests are those of drawSwitch and drawLinkButton, so that a part
    // held still draws no hover glow.
    const bool dialsStill = unscaled && powerLamp == lampOnLastFrame;
    return {isOn (paramNorm ("power")),
            isOn (paramNorm ("link")),
            unscaled,
            unscaled && !(powerHoverGlow > 0.01f),
            unscaled && !(0.4f * linkHoverGlow > 0.01f),
            dialsStill,
            dialsStill ? powerLamp : 0.0f};
}

// The background, the static layer over it, and the shadows of the lamp's socket
// and the switch's housing: nothing drawn before them on a frame reaches their
// pixels, so they land on the same background here as they would there.
juce::Image MorvAudioProcessorEditor::renderPanel (int w, int h, float s) const
{
    juce::Image layer (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g (layer);
        g.addTransform (juce::AffineTransform::scale (s));
        drawStaticLayer (g);
    }

    // Without an alpha channel: a blend onto an opaque pixel gives the same colour
    // in either format, and an opaque image is copied onto a frame, not blended.
    // The layer goes over the background pixel by pixel, with the blend the
    // renderer uses to draw one image over another.
    juce::Image panel (juce::Image::RGB, w, h, false);
    {
        const juce::Image::BitmapData from (layer, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (panel, juce::Image::BitmapData::writeOnly);
        const juce::PixelARGB background = col::bgOff.getPixelARGB();
        for (int y = 0; y < h; ++y)
        {
            const auto* source = reinterpret_cast<const juce::PixelARGB*> (from.getLinePointer (y));
            auto* pixel = reinterpret_cast<juce::PixelRGB*> (to.getLinePointer (y));
            for (int x = 0; x < w; ++x, ++pixel)
            {
                if (source[x].getAlpha() == 255)
                {
                    pixel->set (source[x]); // an opaque pixel blends to itself
                }
                else
                {
                    pixel->set (background);
                    pixel->blend (source[x]);
                }
            }
        }
    }

    juce::Graphics g (panel);
    g.addTransform (juce::AffineTransform::scale (s));
    drawLampShadow (g);
    drawSwitchShadow (g);
    return panel;
}

// The parts of a frame that `still` holds still, over the panel. Nothing else
// drawn on a frame reaches their pixels (the meters' windows, the lamp, the
// switch, the knobs and the link button lie apart), so each lands on the same
// pixels here as it would on the frame, in the frame's clip.
juce::Image MorvAudioProcessorEditor::renderStillParts (const StillParts& still, float s) const
{
    if (!still.lampStill)
        return staticCache;

    juce::Image image = staticCache.createCopy();
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (s));

    if (still.dialsStill)
        for (const float cx : meterCentres)
        {
            const juce::Graphics::ScopedSaveState saved (g);
            clipToMeter (g, cx);
            drawVUDial (g, cx);
        }
    drawPowerLamp (g);
    if (still.switchStill)
        drawSwitch (g);
    if (still.linkStill)
        drawLinkButton (g);
    return image;
}

void MorvAudioProcessorEditor::drawLampShadow (juce::Graphics& g) const
{
    juce::Path socket;
    socket.addEllipse (802.0f, 115.0f, 26.0f, 26.0f);
    dropShadow (g, socket, 0.5f, 4, {2, 3});
}

void MorvAudioProcessorEditor::drawSwitchShadow (juce::Graphics& g) const
{
    juce::Path housing;
    housing.addRoundedRectangle (switchArea, 6.0f);
    dropShadow (g, housing, 0.5f, 5, {3, 5});
}

void MorvAudioProcessorEditor::drawPowerLamp (juce::Graphics& g) const
{
    const bool lit = isOn (paramNorm ("power"));

    if (lit)
    {
        const juce::Colour halo = haloRed();
        for (int k = 0; k < 7; ++k)
        {
            const float r = 11.0f + 4.0f * static_cast<float> (k);
            g.setColour (halo.withAlpha (0.2f * (1.0f - static_cast<float> (k) / 7.0f)));
            g.fillEllipse (815.0f - r, 128.0f - r, 2.0f * r, 2.0f * r);
        }
    }

    g.setColour (juce::Colours::black);
    g.fillEllipse (802.0f, 115.0f, 26.0f, 26.0f);

    g.setColour (col::vuBezelLo);
    g.fillEllipse (804.5f, 117.5f, 21.0f, 21.0f);

    g.setColour (lit ? litRed() : col::ledRed.darker (0.75f));
    g.fillEllipse (806.0f, 119.0f, 18.0f, 18.0f);

    wear::corrosionPatch (g, 815.0f, 128.0f, 9.0f, 4711u, 12, 0.22f);

    g.setColour (lit ? col::ledRedHi.withAlpha (0.55f) : juce::Colours::white.withAlpha (0.1f));
    g.fillEllipse (810.4f, 123.4f, 5.4f, 5.4f);
}

void MorvAudioProcessorEditor::drawSwitch (juce::Graphics& g) const
{
    const bool on = isOn (paramNorm ("power"));

    const auto drawPowerIcon = [&g] (juce::Colour colour, float dx, float dy)
    {
        const juce::Point<float> c{815.0f + dx, 292.0f + dy};
        g.setColour (colour);
        juce::Path arc;
        arc.addCentredArc (c.x, c.y, 8.5f, 8.5f, 0.0f, 0.4886922f, 5.794493f, true);
        g.strokePath (
            arc, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.drawLine (c.x, c.y - 10.5f, c.x, c.y + 1.0f, 2.2f);
    };

    if (powerHoverGlow > 0.01f)
        drawRectangleGlow (g, switchArea, 6.0f, 12.0f, powerHoverGlow, col::hoverGlow);

    g.setColour (col::swHousing);
    g.fillRoundedRectangle (switchArea, 6.0f);
    g.setColour (col::swEdge);
    g.drawRoundedRectangle (switchArea, 6.0f, 1.4f);

    g.setColour (col::vuBezelLo);
    g.fillRoundedRectangle ({800.0f, 176.0f, 30.0f, 88.0f}, 4.0f);

    // The toggle sits up when on, down when off.
    const float y = on ? 176.0f : 220.0f;
    const juce::Rectangle<float> toggle{802.0f, y, 26.0f, 44.0f};
    g.setGradientFill (
        juce::ColourGradient (col::swToggleHi, 815.0f, y, col::swToggle, 815.0f, y + 44.0f, false));
    g.fillRoundedRectangle (toggle, 3.0f);
    g.setColour (col::swEdge);
    g.drawRoundedRectangle (toggle, 3.0f, 1.0f);

    g.setColour (on ? col::swRed : col::swRed.darker (0.6f));
    g.fillRoundedRectangle ({807.0f, y + 20.0f, 16.0f, 4.0f}, 2.0f);

    wear::scuffs (g, {794.0f, 170.0f, 42.0f, 100.0f}, 6161u, 12, 0.3f);

    // Two dents on the housing, each a dark pit with a bare-metal fleck.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (795.41217f, 260.41217f, 3.17568f, 3.17568f);
    g.setColour (col::metalBare.withAlpha (0.7f));
    g.fillEllipse (795.02533f, 260.87201f, 1.74662f, 1.74662f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (830.41211f, 180.41211f, 3.17580f, 3.17580f);
    g.setColour (col::metalBare.withAlpha (0.7f));
    g.fillEllipse (830.05414f, 180.76588f, 1.74669f, 1.74669f);

    drawPowerIcon (col::panelHi.brighter (0.2f).withAlpha (0.55f), 0.9f, 0.9f);
    drawPowerIcon (col::panelEdge.darker (0.25f), 0.0f, 0.0f);
}

void MorvAudioProcessorEditor::drawKnobDynamic (juce::Graphics& g, const KnobSpec& spec, int row) const
{
    const float level = knobGlowLevel[row];
    if (level > 0.01f)
        drawGlowRings (g, 24, level, 0.45f, col::knobGlow,
                       [&g, &spec] (float t)
                       {
                           const float r = 45.0f + 19.0f * t;
                           g.drawEllipse (spec.x - r, knobCentreY - r, 2.0f * r, 2.0f * r, 2.0f);
                       });

    const float v = paramNorm (spec.paramId);
    const float a = v * 4.712389f - 2.3561945f;
    const float dirX = std::sin (a);
    const float dirY = -std::cos (a);
    g.setColour (col::pointer);
    g.drawLine (spec.x + 8.8f * dirX, knobCentreY + 8.8f * dirY, spec.x + 38.0f * dirX,
                knobCentreY + 38.0f * dirY, 3.0f);
}

void MorvAudioProcessorEditor::drawLinkButton (juce::Graphics& g) const
{
    const bool lit = isOn (paramNorm ("link"));

    if (lit)
        drawRectangleGlow (g, linkArea, 5.0f, 15.0f, 1.1f, haloRed());

    const float hover = 0.4f * linkHoverGlow;
    if (hover > 0.01f)
        drawRectangleGlow (g, linkArea, 5.0f, 12.0f, hover, col::hoverGlow);

    juce::Path housing;
    housing.addRoundedRectangle (linkArea, 5.0f);
    dropShadow (g, housing, 0.45f, 4, {2, 3});

    g.setColour (col::btnHousing);
    g.fillRoundedRectangle (linkArea, 5.0f);
    g.setColour (col::btnEdge);
    g.drawRoundedRectangle (linkArea, 5.0f, 1.2f);

    const juce::Colour face = lit ? litRed() : col::linkOff;
    g.setColour (face);
    g.fillRoundedRectangle ({63.0f, 603.0f, 52.0f, 17.0f}, 3.5f);

    if (lit)
    {
        g.setColour (col::ledRedHi.withAlpha (0.4f));
        g.fillRoundedRectangle ({63.0f, 603.0f, 52.0f, 7.65f}, 3.5f);
    }

    wear::corrosionPatch (g, 89.0f, 611.5f, 23.2f, 9092u, 14, 0.16f);
    wear::scuffs (g, {62.0f, 602.0f, 54.0f, 19.0f}, 9090u, 7, 0.28f);

    wear::agedText (g, fontFrom (labelTypeface, 16.0f), "LINK", 89.0f, 616.5f, 0.6f, 1, col::offWhite, face,
                    9091u, false);
}
