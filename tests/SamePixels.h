#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstring>

namespace morvtest
{
// True when both images have the same bounds and every row holds the same bytes.
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y),
                         static_cast<size_t> (da.width * da.pixelStride)) != 0)
            return false;
    return true;
}
} // namespace morvtest
