#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

// A tiny deterministic generator (32-bit xorshift) for the panel's weathering.
// Every mark builds its own from a fixed seed, so the panel looks the same on
// every paint, at every size and in every instance.
class WearRng
{
public:
    // A seed of 0 would stay 0 forever, so it is replaced by 0x9E3779B9.
    explicit WearRng (uint32_t seed) noexcept;

    // Steps the state and returns its top 24 bits as a float in [0, 1).
    float next() noexcept;

    // lo + (hi - lo) * next(): exactly one draw.
    float range (float lo, float hi) noexcept;

private:
    uint32_t state;
};

// Weathering marks. Each sets the colour or gradient it needs before every fill
// and leaves the last one set; none saves, restores, clips or transforms the
// context. Angles are in radians in screen sense (0 along +x, pi/2 downwards).
namespace wear
{
// A soft round blot of `colour` fading out from `alpha` at the centre.
void stain (juce::Graphics& g, float x, float y, float radius, juce::Colour colour, float alpha);

// `count` (at least 1) corrosion blobs spread evenly over a disc, larger and
// stronger towards its middle.
void corrosionPatch (juce::Graphics& g, float cx, float cy, float radius, uint32_t seed, int count,
                     float intensity);

// `count` (at least 1) straight scratches, mostly horizontal or vertical, then
// max (1, count / 3) pits, all inside `area`.
void scuffs (juce::Graphics& g, juce::Rectangle<float> area, uint32_t seed, int count, float alpha);

// A slotted, domed screw head in its countersink.
void screw (juce::Graphics& g, float cx, float cy, float radius, float slotAngle);

// A run-off streak hanging down from (x, y), fading downwards, with a column of
// blobs that thin and fade along it.
void corrosionDrip (juce::Graphics& g, float x, float y, float length, uint32_t seed, float alpha);

// A small dark dent with a bare-metal glint on one side.
void dent (juce::Graphics& g, float cx, float cy, uint32_t seed);

// Letters a label one character at a time with extra `tracking` after every
// character but the last, optionally embossed, then wears it with chips of
// `base`, dark specks and fine scratches. `justification` 1 centres the line on
// x, 2 ends it at x, anything else starts it at x. Sets `font` on the context.
void agedText (juce::Graphics& g, const juce::Font& font, const juce::String& text, float x, float baseline,
               float tracking, int justification, juce::Colour ink, juce::Colour base, uint32_t seed,
               bool emboss);
} // namespace wear
