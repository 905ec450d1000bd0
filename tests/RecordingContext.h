#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <ostream>
#include <vector>

namespace morvtest
{
// One primitive that reached the graphics context, with the fill set for it.
// Filled shapes, outlines and thick lines all arrive as a filled path; text
// arrives as glyphs.
struct DrawOp
{
    juce::FillType fill;
    juce::Path path;
    int glyphs = 0;
    juce::Point<float> glyphOrigin; // where the first glyph sits on its baseline

    bool isText() const { return glyphs > 0; }
    juce::Colour colour() const { return fill.colour; }
    juce::Rectangle<float> bounds() const { return path.getBounds(); }

    bool operator== (const DrawOp& other) const
    {
        return fill == other.fill && path == other.path && glyphs == other.glyphs &&
               glyphOrigin == other.glyphOrigin;
    }
    bool operator!= (const DrawOp& other) const { return !operator== (other); }
};

// Lets test failures name the primitive.
void PrintTo (const DrawOp& op, std::ostream* os);

// The line that juce::Graphics::drawLine outlined, recovered from its path.
struct Segment
{
    juce::Point<float> start, end;
    float thickness = 0.0f;

    float length() const { return start.getDistanceFrom (end); }
};

// The segment a path outlines, or nothing when the path is not a line's outline.
std::optional<Segment> asSegment (const juce::Path& path);

// The framework's default monospaced font at the given height.
juce::Font monospacedFont (float height);

// The width of a string set on its own in `font`.
float stringWidth (const juce::Font& font, const juce::String& text);

// A graphics context that draws nothing and records every primitive, and
// counts any change to the origin, transform, clip or saved state made by the
// code that draws. A saved state that encloses nothing but glyphs is the
// framework's own way of setting a line of text (JUCE 8 wraps every glyph
// arrangement in one), so it is not counted.
class RecordingContext final : public juce::LowLevelGraphicsContext
{
public:
    std::vector<DrawOp> ops;
    int transformOrClipChanges = 0;
    int saves = 0;
    int restores = 0;

    bool isVectorDevice() const override { return false; }
    void setOrigin (juce::Point<int>) override { changeTransformOrClip(); }
    void addTransform (const juce::AffineTransform&) override { changeTransformOrClip(); }
#if JUCE_MAJOR_VERSION >= 8
    float getPhysicalPixelScaleFactor() const override
    {
        return 1.0f;
    }
#else
    float getPhysicalPixelScaleFactor() override
    {
        return 1.0f;
    }
#endif

    bool clipToRectangle (const juce::Rectangle<int>&) override;
    bool clipToRectangleList (const juce::RectangleList<int>&) override;
    void excludeClipRectangle (const juce::Rectangle<int>&) override
    {
        changeTransformOrClip();
    }
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override
    {
        changeTransformOrClip();
    }
    void clipToImageAlpha (const juce::Image&, const juce::AffineTransform&) override;
    bool clipRegionIntersects (const juce::Rectangle<int>&) override
    {
        return true;
    }
    juce::Rectangle<int> getClipBounds() const override;
    bool isClipEmpty() const override
    {
        return false;
    }

    void saveState() override;
    void restoreState() override;
    void beginTransparencyLayer (float) override
    {
        changeTransformOrClip();
    }
    void endTransparencyLayer() override
    {
        changeTransformOrClip();
    }

    void setFill (const juce::FillType& newFill) override
    {
        notText();
        currentFill = newFill;
    }
    void setOpacity (float) override
    {
        notText();
    }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality) override
    {
        notText();
    }

    void fillRect (const juce::Rectangle<int>& r, bool) override
    {
        fillRect (r.toFloat());
    }
    void fillRect (const juce::Rectangle<float>& r) override;
    void fillRectList (const juce::RectangleList<float>& list) override;
    void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override;
    void drawImage (const juce::Image& image, const juce::AffineTransform& transform) override;
    void drawLine (const juce::Line<float>& line) override;

    void setFont (const juce::Font& newFont) override
    {
        currentFont = newFont;
    }
    const juce::Font& getFont() override
    {
        return currentFont;
    }
#if JUCE_MAJOR_VERSION >= 8
    void drawGlyphs (juce::Span<const uint16_t> glyphNumbers, juce::Span<const juce::Point<float>> positions,
                     const juce::AffineTransform& transform) override;
    std::unique_ptr<juce::ImageType> getPreferredImageTypeForTemporaryImages() const override;
    uint64_t getFrameId() const override
    {
        return 0;
    }
#else
    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override;
#endif

private:
    void addGlyphs (int count, juce::Point<float> origin);
    void changeTransformOrClip();
    // Something other than glyphs reached the innermost saved state.
    void notText();

    // What each saved state still open has enclosed so far.
    enum class Enclosed
    {
        nothing,
        onlyGlyphs,
        more
    };
    std::vector<Enclosed> openSaves;

    juce::FillType currentFill;
    juce::Font currentFont = monospacedFont (12.0f);
};

// What `draw` did to a fresh graphics context.
template <typename DrawFunction>
std::vector<DrawOp> record (DrawFunction&& draw)
{
    RecordingContext context;
    {
        juce::Graphics g (context);
        draw (g);
    }
    return context.ops;
}
} // namespace morvtest
