#pragma once

#include <juce_graphics/juce_graphics.h>

// Draws the blurred shadow of `path` exactly as juce::DropShadow (colour, radius,
// offset).drawForPath (g, path) does in the framework's software renderer, pixel
// for pixel, but without its cost at non-integer scales.
//
// Under a scale the renderer draws the shadow's mask by resampling it along every
// row of the clip, from the clip's left edge, down to the mask's bottom: for a
// shadow low on a large editor that is most of the frame. The resampling steps
// along a row depend on where the row starts and how long it is, so the clip
// may not be narrowed horizontally; the rows above and below the mask are left
// out instead, by a clip to whole device rows that spans the full width of the
// current clip. Each remaining row is resampled and blended exactly as before.
// That holds whenever the clip is a single rectangle, as it is for a full paint.
//
// Leaves `colour` as the current colour, as the framework's shadow does.
void drawDropShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                     juce::Point<int> offset);
