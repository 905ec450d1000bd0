#include "Shadow.h"

namespace
{
// One pass of the framework's shadow blur over `num` samples `delta` apart:
// each becomes the rounded mean of itself and its neighbours.
void blurTriplets (juce::uint8* d, int num, int delta) noexcept
{
    juce::uint32 last = d[0];
    d[0] = static_cast<juce::uint8> ((d[0] + d[delta] + 1) / 3);
    d += delta;

    num -= 2;

    do
    {
        const juce::uint32 newLast = d[0];
        d[0] = static_cast<juce::uint8> ((last + d[0] + d[delta] + 1) / 3);
        d += delta;
        last = newLast;
    } while (--num > 0);

    d[0] = static_cast<juce::uint8> ((last + d[0] + 1) / 3);
}

// 2 x radius passes along every row, then along every column.
void blurMask (juce::Image& mask, int radius)
{
    const juce::Image::BitmapData bm (mask, juce::Image::BitmapData::readWrite);
    const int repetitions = 2 * radius;

    for (int y = 0; y < bm.height; ++y)
        for (int i = repetitions; --i >= 0;)
            blurTriplets (bm.getLinePointer (y), bm.width, 1);

    for (int x = 0; x < bm.width; ++x)
        for (int i = repetitions; --i >= 0;)
            blurTriplets (bm.data + x, bm.height, bm.lineStride);
}
} // namespace

void drawDropShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                     juce::Point<int> offset)
{
    jassert (radius > 0);

    const auto clip = g.getClipBounds();
    const auto area = (path.getBounds().getSmallestIntegerContainer() + offset)
                          .expanded (radius + 1)
                          .getIntersection (clip.expanded (radius + 1));

    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;

    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics maskGraphics (mask);
        maskGraphics.setColour (juce::Colours::white);
        maskGraphics.fillPath (
            path, juce::AffineTransform::translation (static_cast<float> (offset.x - area.getX()),
                                                      static_cast<float> (offset.y - area.getY())));
    }
    blurMask (mask, radius);

    g.setColour (colour);

    // Whole rows: one unit above and below the mask, so that every device row it
    // touches is kept; wider than the clip, so that no row is shortened.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (clip.getX() - 1, area.getY() - 1, clip.getWidth() + 2, area.getHeight() + 2);
    g.drawImageAt (mask, area.getX(), area.getY(), true);
}
