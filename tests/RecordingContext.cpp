/*
 * Implements a juce::LowLevelGraphicsContext that paints nothing. Every fill, line, image and
 * glyph run becomes a DrawOp in ops, carrying the fill that was set at that moment. Clip, origin,
 * transform and layer calls only increase transformOrClipChanges. The stack openSaves tracks, for
 * each open saveState, whether only glyphs have arrived since it opened: notText marks the
 * innermost one as holding more, and restoreState uses that mark to take back the save instead of
 * counting a restore. Free helpers recover a line from its outlined path, build a monospaced font
 * and measure text the same way across framework versions.
 */
#include "RecordingContext.h"

#include <gtest/gtest.h>

namespace morvtest
{
namespace
{
// Text drawing fills the framework's font and glyph caches; free them before the
// leak checks of debug builds run at exit.
struct FrameworkCaches : ::testing::Environment
{
    // Runs once after all tests, so the fonts and glyphs cached by any test are released together.
    void TearDown() override { juce::DeletedAtShutdown::deleteAll(); }
};

// Registering during static initialisation is what installs the environment; gtest takes ownership
// of the pointer, and the variable only holds the call.
[[maybe_unused]] auto* const frameworkCaches = ::testing::AddGlobalTestEnvironment (new FrameworkCaches);
} // namespace

void PrintTo (const DrawOp& op, std::ostream* os)
{
    // A gradient has no single colour, so it is named instead; true asks for the alpha to be shown
    // too.
    const auto colour = op.fill.isGradient() ? juce::String ("gradient") : op.colour().toDisplayString (true);
    if (op.isText())
        *os << op.glyphs << " glyph(s) at " << op.glyphOrigin.toString() << " in " << colour;
    else
        *os << "fill of " << op.bounds().toString() << " in " << colour;
}

std::optional<Segment> asSegment (const juce::Path& path)
{
    // juce::Path::addLineSegment: a closed quad whose first two corners straddle
    // the start and whose last two straddle the end.
    std::vector<juce::Point<float>> corners;
    juce::Path::Iterator it (path);
    while (it.next())
    {
        using Type = juce::Path::Iterator::PathElementType;
        // Start and line points are collected as corners; any curve element means the path is not
        // a line's outline.
        if (it.elementType == Type::startNewSubPath || it.elementType == Type::lineTo)
            corners.emplace_back (it.x1, it.y1);
        else if (it.elementType != Type::closePath)
            return std::nullopt;
    }
    // Anything other than exactly four corners is rejected.
    if (corners.size() != 4)
        return std::nullopt;

    Segment s;
    // Example: a horizontal line from (0,0) to (10,0) of thickness 2 has corners (0,±1) and then
    // (10,±1); the midpoints give back (0,0) and (10,0), and the first pair lies 2 apart.
    s.start = (corners[0] + corners[1]) / 2.0f;
    s.end = (corners[2] + corners[3]) / 2.0f;
    s.thickness = corners[0].getDistanceFrom (corners[1]);
    return s;
}

juce::Font monospacedFont (float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (
        juce::FontOptions (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain));
#else
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain);
#endif
}

float stringWidth (const juce::Font& font, const juce::String& text)
{
    // The call is deprecated in newer JUCE; the warning is silenced so that both versions build
    // with the same call.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    return font.getStringWidthFloat (text);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

void RecordingContext::changeTransformOrClip()
{
    // Any clip or transform change also means the innermost save encloses more than text, so its
    // restore will be counted.
    notText();
    ++transformOrClipChanges;
}

void RecordingContext::notText()
{
    // Only the innermost save is marked; each outer save was already marked more when the inner
    // save opened.
    if (!openSaves.empty())
        openSaves.back() = Enclosed::more;
}

void RecordingContext::saveState()
{
    // Marking the enclosing save first means a nested save always makes the outer one count.
    notText();
    openSaves.push_back (Enclosed::nothing);
    ++saves;
}

void RecordingContext::restoreState()
{
    // The mark is read before popping. A restore with no save open counts as a plain restore.
    // Example: save, glyphs, restore leaves both saves and restores at zero.
    const bool lineOfText = !openSaves.empty() && openSaves.back() == Enclosed::onlyGlyphs;
    if (!openSaves.empty())
        openSaves.pop_back();
    if (lineOfText)
        --saves; // the framework setting a line of text
    else
        ++restores;
}

bool RecordingContext::clipToRectangle (const juce::Rectangle<int>&)
{
    changeTransformOrClip();
    return true;
}

bool RecordingContext::clipToRectangleList (const juce::RectangleList<int>&)
{
    changeTransformOrClip();
    return true;
}

void RecordingContext::clipToImageAlpha (const juce::Image&, const juce::AffineTransform&)
{
    changeTransformOrClip();
}

juce::Rectangle<int> RecordingContext::getClipBounds() const
{
    // Reports a fixed square from -100000 to 100000 on both axes whatever clip calls came before,
    // since those are only counted.
    return {-100000, -100000, 200000, 200000};
}

void RecordingContext::fillRect (const juce::Rectangle<float>& r)
{
    // Rectangles are recorded as paths, so tests see rectangles and paths in one form and compare
    // them through bounds().
    juce::Path p;
    p.addRectangle (r);
    fillPath (p, {});
}

void RecordingContext::fillRectList (const juce::RectangleList<float>& list)
{
    for (auto& r : list)
        fillRect (r);
}

void RecordingContext::fillPath (const juce::Path& path, const juce::AffineTransform& transform)
{
    notText();
    DrawOp op;
    op.fill = currentFill;
    op.path = path;
    // The transform is baked into the recorded path, so ops hold final coordinates; fillRect and
    // drawLine pass the identity.
    op.path.applyTransform (transform);
    ops.push_back (std::move (op));
}

void RecordingContext::drawImage (const juce::Image& image, const juce::AffineTransform& transform)
{
    // An image is recorded as a fill of its transformed bounds with the current fill, so only its
    // placement is kept.
    fillRect (image.getBounds().toFloat().transformedBy (transform));
}

void RecordingContext::drawLine (const juce::Line<float>& line)
{
    juce::Path p;
    // A 1-pixel-thick outline, which asSegment can turn back into the line.
    p.addLineSegment (line, 1.0f);
    fillPath (p, {});
}

void RecordingContext::addGlyphs (int count, juce::Point<float> origin)
{
    // Only a save that has enclosed nothing yet becomes onlyGlyphs; one already marked more stays
    // so, and glyphs never call notText.
    if (!openSaves.empty() && openSaves.back() == Enclosed::nothing)
        openSaves.back() = Enclosed::onlyGlyphs;
    DrawOp op;
    op.fill = currentFill;
    op.glyphs = count;
    op.glyphOrigin = origin;
    ops.push_back (std::move (op));
}

#if JUCE_MAJOR_VERSION >= 8
void RecordingContext::drawGlyphs (juce::Span<const uint16_t> glyphNumbers,
                                   juce::Span<const juce::Point<float>> positions,
                                   const juce::AffineTransform& transform)
{
    // An empty run records nothing and leaves the mark alone; the origin is the first glyph's
    // position after the transform.
    if (glyphNumbers.size() > 0)
        addGlyphs ((int) glyphNumbers.size(), positions[0].transformedBy (transform));
}

std::unique_ptr<juce::ImageType> RecordingContext::getPreferredImageTypeForTemporaryImages() const
{
    return std::make_unique<juce::SoftwareImageType>();
}
#else
void RecordingContext::drawGlyph (int, const juce::AffineTransform& transform)
{
    // Each glyph arrives on its own, as a run of one at (0,0) mapped through the transform.
    addGlyphs (1, juce::Point<float>().transformedBy (transform));
}
#endif
} // namespace morvtest
