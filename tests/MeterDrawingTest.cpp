// The needle scale and the two layers of each meter: housing and face.

#include "MeterKnobTestSupport.h"
#include "Palette.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace drawtest;

namespace
{
// The x centres, in base units, of the two meters; the tests below label the one left of 500 "L"
// and the other "R".
constexpr float meterCentres[] = {394.0f, 646.0f};
// Height of the needle's pivot in base units: traceNeedle measures from here, and the dial numbers
// are placed 100 units out from it.
constexpr float pivotY = 230.0f;

// The bezel's box: 218 units wide centred on cx, from y 70 down to 284.
juce::Rectangle<float> housingArea (float cx)
{
    return {cx - 109.0f, 70.0f, 218.0f, 214.0f};
}

// The face window: 172 by 120 units, from cx - 86 to cx + 86 and y 96 to 216. The face must paint
// only inside it, and the needle is traced only inside it.
juce::Rectangle<float> windowArea (float cx)
{
    return {cx - 86.0f, 96.0f, 172.0f, 120.0f};
}

// Sets the editor's power lamp before drawing because drawVUFace reads it; the lamp stays at that
// value for later draws on the same editor.
juce::Image face (MorvAudioProcessorEditor& editor, float scale, float cx, float db, float lamp)
{
    EditorTestAccess::setPowerLamp (editor, lamp);
    return render (scale, juce::Colours::transparentBlack,
                   [&] (juce::Graphics& g) { editor.drawVUFace (g, cx, db); });
}

juce::Image housing (const MorvAudioProcessorEditor& editor, float scale, float cx, const char* label,
                     juce::Colour background = juce::Colours::transparentBlack)
{
    return render (scale, background, [&] (juce::Graphics& g) { editor.drawVUStatic (g, cx, label); });
}

// Pixels outside the area that are not one of the housing's faint scuff
// scratches: bright bare metal or black, at no more than the scuffs' alpha 0.3.
int countOutsideExceptScratches (const juce::Image& image, juce::Rectangle<int> area)
{
    // The two colours the scuffs may be drawn in; a faint pixel close to either is allowed outside
    // the area.
    const juce::Colour scratchColours[] = {col::metalBare.brighter (0.3f), juce::Colours::black};
    const auto isScratch = [&] (juce::Colour pixel)
    {
        // Alpha 80 is a little above 0.3 of 255 (76.5), so anything more opaque than a scuff is
        // never excused.
        if (pixel.getAlpha() > 80)
            return false;
        for (const auto& c : scratchColours)
        {
            // Compare premultiplied: faint pixels keep little of their colour.
            const auto off = [&] (int got, int want)
            { return std::abs (got - want) * pixel.getAlpha() / 255; };
            // Example: at alpha 51 a red channel 10 off weighs 10 * 51 / 255 = 2 and passes; at
            // alpha 77 the same gap weighs 3 and fails.
            if (off (pixel.getRed(), c.getRed()) <= 2 && off (pixel.getGreen(), c.getGreen()) <= 2 &&
                off (pixel.getBlue(), c.getBlue()) <= 2)
                return true;
        }
        return false;
    };
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = data.getPixelColour (x, y);
            // Fully transparent pixels were never touched, so only painted pixels outside the area
            // count.
            if (pixel.getAlpha() != 0 && !area.contains (x, y) && !isScratch (pixel))
                ++count;
        }
    return count;
}

// Where the needle lies, read from pixels: the pixels that the needle at `db`
// darkens, compared with a face whose needle stands elsewhere, seen from the pivot.
struct NeedleTrace
{
    float angle = 0.0f; // median angle of the needle's pixels, clockwise from straight up
    float reach = 0.0f; // distance of its farthest pixel from the pivot
};

// Renders the left meter's face twice at scale 2 with the lamp full, once at db and once at
// elsewhereDb. Pixels darker in the first by more than 0.15 brightness are taken as the needle.
// Each is turned into base units relative to the pivot, with y flipped so that up is positive.
// That makes atan2(dx, dy) the angle clockwise from straight up. If no pixel differs, both angle
// and reach stay 0.
NeedleTrace traceNeedle (MorvAudioProcessorEditor& editor, float db, float elsewhereDb)
{
    constexpr float scale = 2.0f;
    constexpr float cx = 394.0f;
    const auto withNeedle = face (editor, scale, cx, db, 1.0f);
    const auto withoutNeedle = face (editor, scale, cx, elsewhereDb, 1.0f);
    const juce::Image::BitmapData a (withNeedle, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (withoutNeedle, juce::Image::BitmapData::readOnly);

    std::vector<float> angles;
    NeedleTrace trace;
    const auto window = (windowArea (cx) * scale).toNearestInt();
    for (int y = window.getY(); y < window.getBottom(); ++y)
        for (int x = window.getX(); x < window.getRight(); ++x)
        {
            if (a.getPixelColour (x, y).getPerceivedBrightness() + 0.15f >=
                b.getPixelColour (x, y).getPerceivedBrightness())
                continue;
            // Pixel centres, not corners: at scale 2, pixel column 800 is base x 400.25, so dx is
            // 6.25.
            const float dx = (static_cast<float> (x) + 0.5f) / scale - cx;
            const float dy = pivotY - (static_cast<float> (y) + 0.5f) / scale;
            const float distance = std::hypot (dx, dy);
            trace.reach = std::max (trace.reach, distance);
            // Every needle pixel counts towards reach, but only those more than 40 units from the
            // pivot vote on the angle.
            if (distance > 40.0f)
                angles.push_back (std::atan2 (dx, dy));
        }
    if (!angles.empty())
    {
        // Partial sort to find the middle element; with an even count it takes the upper of the
        // two middles.
        std::nth_element (angles.begin(), angles.begin() + static_cast<long> (angles.size() / 2),
                          angles.end());
        trace.angle = angles[angles.size() / 2];
    }
    return trace;
}
} // namespace

// Below -24 the position clamps to 0 and above +3 to 1; between the table's points it must match
// to 1e-6, with 0 dB at 0.75.
TEST (DbToNeedle, FollowsTheScaleTableAndClampsOutsideIt)
{
    struct Case
    {
        float db, position;
    };
    const Case cases[] = {
        {-30.0f, 0.0f}, {-24.0f, 0.0f}, {-20.0f, 0.06f}, {-15.0f, 0.18f}, {-10.0f, 0.30f},  {-7.0f, 0.42f},
        {-6.0f, 0.47f}, {-5.0f, 0.52f}, {-3.0f, 0.62f},  {-1.0f, 0.71f},  {0.0f, 0.75f},    {1.0f, 0.85f},
        {2.0f, 0.93f},  {2.5f, 0.965f}, {3.0f, 1.0f},    {10.0f, 1.0f},   {-1000.0f, 0.0f}, {1000.0f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (MorvAudioProcessorEditor::dbToNeedle (c.db), c.position, 1.0e-6f) << "reading " << c.db;
}

TEST (DbToNeedle, RisesSteadilyWithinZeroToOne)
{
    float previous = 0.0f;
    // 1/32 dB is exact in binary, so the loop visits exact steps with no drift. Starting previous
    // at 0 also checks that no position falls below 0.
    for (float db = -40.0f; db <= 10.0f; db += 0.03125f)
    {
        const float position = MorvAudioProcessorEditor::dbToNeedle (db);
        EXPECT_GE (position, previous) << "reading " << db;
        EXPECT_LE (position, 1.0f) << "reading " << db;
        previous = position;
    }
}

using MeterDrawing = EditorDrawing;

// The expected angles are -0.8 + 1.6 * position: -20 dB gives position 0.06, so -0.8 + 0.096 =
// -0.704. Readings of -24 and below would give -0.8 by the table, but the needle is held at the
// -20 mark.
TEST_F (MeterDrawing, NeedleStandsAtTheReadingsAngleAndIsPinnedAtTheScaleEnds)
{
    struct Case
    {
        float db;
        float angle;
        bool tipInWindow; // at +-0.8 rad the tip lies beyond the window's side
    };
    const Case cases[] = {
        {-42.0f, -0.704f, true}, // the editor's floor for silence sits on the -20 mark, not at -0.8
        {-24.0f, -0.704f, true}, {-20.0f, -0.704f, true}, {-10.0f, -0.32f, true},
        {0.0f, 0.4f, true},      {3.0f, 0.8f, false},     {10.0f, 0.8f, false},
    };
    for (const auto& c : cases)
    {
        // The comparison needle goes to the far end of the scale (+3 for low readings, -20 for
        // high ones) so the two needles do not overlap.
        const auto trace = traceNeedle (editor, c.db, c.db < -5.0f ? 3.0f : -20.0f);
        EXPECT_NEAR (trace.angle, c.angle, 0.01f) << "reading " << c.db;
        if (c.tipInWindow)
        {
            // The needle's length from the pivot, checked only where its tip stays inside the
            // traced window.
            EXPECT_NEAR (trace.reach, 124.0f, 1.5f) << "reading " << c.db;
        }
    }
}

TEST_F (MeterDrawing, ReadingsBeyondTheScaleDrawLikeItsEnds)
{
    struct Case
    {
        float db, sameAsDb;
        bool same;
    };
    // Readings past either end must draw identically to the end itself, while -19 and 2.5, just
    // inside, must not.
    const Case cases[] = {
        {-42.0f, -20.0f, true}, {-24.0f, -20.0f, true}, {-19.0f, -20.0f, false},
        {10.0f, 3.0f, true},    {3.5f, 3.0f, true},     {2.5f, 3.0f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ (samePixels (face (editor, 1.0f, 394.0f, c.db, 1.0f),
                               face (editor, 1.0f, 394.0f, c.sameAsDb, 1.0f)),
                   c.same)
            << "reading " << c.db << " against " << c.sameAsDb;
}

TEST_F (MeterDrawing, FaceLightsUpWithThePowerLamp)
{
    // Starting at -1 lets the first lamp pass; each later lamp must raise the mean brightness of
    // the window by more than 0.1.
    float previous = -1.0f;
    for (const float lamp : {0.0f, 0.5f, 1.0f})
    {
        const auto image = face (editor, 1.0f, 646.0f, 0.0f, lamp);
        // The window less 4 units on each side.
        const auto window = windowArea (646.0f).reduced (4.0f).toNearestInt();
        float sum = 0.0f;
        for (int y = window.getY(); y < window.getBottom(); ++y)
            for (int x = window.getX(); x < window.getRight(); ++x)
                sum += image.getPixelAt (x, y).getPerceivedBrightness();
        const float mean = sum / static_cast<float> (window.getWidth() * window.getHeight());
        EXPECT_GT (mean, previous + 0.1f) << "lamp " << lamp;
        previous = mean;
    }
}

TEST_F (MeterDrawing, EachLayerStaysInsideItsMeter)
{
    for (const float scale : {1.0f, 1.8f})
        for (const float cx : meterCentres)
        {
            // The housing's scuffs are not clipped: scratches that start near the
            // bezel's edge may run past it. Nothing else may.
            const auto image = housing (editor, scale, cx, cx < 500.0f ? "L" : "R");
            // The housing is checked on a transparent background, so any painted pixel outside the
            // bezel's box that is not a scuff fails.
            EXPECT_EQ (countOutsideExceptScratches (image, pixelArea (housingArea (cx), scale)), 0)
                << "housing at " << cx << ", scale " << scale;

            for (const float lamp : {0.0f, 1.0f})
                for (const float db : {-42.0f, 0.0f, 12.0f})
                {
                    // Readings of -42 and 12 lie beyond both ends of the scale, with the lamp both
                    // off and full.
                    const auto faceBounds = paintedBounds (face (editor, scale, cx, db, lamp));
                    // Half a unit of slack on top of pixelArea's extra pixel.
                    EXPECT_TRUE (pixelArea (windowArea (cx).expanded (0.5f), scale).contains (faceBounds))
                        << "face at " << cx << ", scale " << scale << ", lamp " << lamp << ", reading " << db
                        << ": " << faceBounds.toString();
                }
        }
}

TEST_F (MeterDrawing, RepeatsExactlyAndLeavesTheContextAsFound)
{
    for (const float cx : meterCentres)
    {
        EXPECT_TRUE (samePixels (housing (editor, 1.8f, cx, "L"), housing (editor, 1.8f, cx, "L")));
        EXPECT_TRUE (samePixels (face (editor, 1.8f, cx, -3.0f, 0.6f), face (editor, 1.8f, cx, -3.0f, 0.6f)));

        // Lamp values on both sides of the dimming and glow thresholds, so every clip is taken.
        for (const float lamp : {0.0f, 0.5f, 1.0f})
        {
            // The lamp is set outside the draw because drawVUFace reads it from the editor.
            EditorTestAccess::setPowerLamp (editor, lamp);
            expectContextKept ([&] (juce::Graphics& g) { editor.drawVUFace (g, cx, -3.0f); });
        }
        expectContextKept ([&] (juce::Graphics& g) { editor.drawVUStatic (g, cx, "R"); });
    }
}

TEST_F (MeterDrawing, TextsFallBackToTheDefaultMonospacedFont)
{
    constexpr float scale = 2.0f;
    constexpr float cx = 394.0f;
    const auto oswald = EditorTestAccess::labelTypeface (editor);
    ASSERT_NE (oswald, nullptr);

    // Reading +10 keeps the needle clear of every number.
    const auto faceWith = [&] (juce::Typeface::Ptr typeface)
    {
        EditorTestAccess::setLabelTypeface (editor, typeface);
        // Reading +10 leaves the needle pinned at the scale's end.
        return face (editor, scale, cx, 10.0f, 1.0f);
    };
    const auto housingWith = [&] (juce::Typeface::Ptr typeface)
    {
        EditorTestAccess::setLabelTypeface (editor, typeface);
        return housing (editor, scale, cx, "L", juce::Colours::black);
    };

    const auto fallbackFace = faceWith (nullptr);
    const auto fallbackHousing = housingWith (nullptr);
    const auto embeddedFace = faceWith (oswald);
    const auto embeddedHousing = housingWith (oswald);

    // Every dial number prints dark ink on the lit face, in the fallback font.
    for (const float numberAngle : {-0.704f, -0.32f, 0.032f, 0.4f, 0.688f})
    {
        // Each number sits 100 units from the pivot along its angle; at 0.4 rad the centre is
        // about (394 + 38.9, 230 - 92.1) = (432.9, 137.9).
        const juce::Point<float> centre (cx + 100.0f * std::sin (numberAngle),
                                         pivotY - 100.0f * std::cos (numberAngle));
        const auto box = juce::Rectangle<float> (14.0f, 10.0f).withCentre (centre);
        // Dark ink on the lit face: brightness under 0.4.
        EXPECT_GT (countPixels (fallbackFace, box, scale, [] (float b) { return b < 0.4f; }), 10)
            << "number at " << numberAngle << " rad";
        EXPECT_GT (countDifferentPixels (fallbackFace, embeddedFace, pixelArea (box, scale)), 0)
            << "number at " << numberAngle << " rad";
    }

    // The channel letter prints bright ink on the bezel, in the fallback font.
    const juce::Rectangle<float> letter (cx - 7.0f, 240.0f, 14.0f, 16.0f);
    // Bright ink on the bezel: brightness over 0.6. The housing is drawn on black here.
    EXPECT_GT (countPixels (fallbackHousing, letter, scale, [] (float b) { return b > 0.6f; }), 10);
    EXPECT_GT (countDifferentPixels (fallbackHousing, embeddedHousing, pixelArea (letter, scale)), 0);

    // The fallback must match the framework's default monospaced font exactly, not merely differ
    // from the embedded one.
    EXPECT_TRUE (samePixels (fallbackFace, faceWith (defaultMonospacedTypeface())));
    EXPECT_TRUE (samePixels (fallbackHousing, housingWith (defaultMonospacedTypeface())));
}
