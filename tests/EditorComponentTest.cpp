// The editor's opening size, resize, typefaces, smoothing timer and lifetime.
#include "EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <malloc.h>

using morvtest::EditorRig;
using Access = EditorTestAccess;

//==============================================================================
struct OpeningCase
{
    // The width held by the processor before the editor opens, then the size the editor must open
    // at.
    int storedWidth;
    int width, height;

    friend void PrintTo (const OpeningCase& c, std::ostream* os) { *os << "stored width " << c.storedWidth; }
};

class EditorOpening : public ::testing::TestWithParam<OpeningCase>
{
};

TEST_P (EditorOpening, OpensAtTheStoredWidthWithinTheLimitsAndWritesItBack)
{
    const auto& c = GetParam();
    MorvAudioProcessor processor;
    processor.editorWidth.store (c.storedWidth);

    MorvAudioProcessorEditor editor (processor);

    EXPECT_EQ (editor.getWidth(), c.width);
    EXPECT_EQ (editor.getHeight(), c.height);
    EXPECT_EQ (processor.editorWidth.load(), c.width);
}

// A zero or negative stored width opens at the default 1020 x 680; widths from 612 to 1836 are
// kept with height = width / 1.5 rounded (700 gives 467); widths outside that range are clamped to
// it, and the size actually used is written back.
INSTANTIATE_TEST_SUITE_P (StoredWidths, EditorOpening,
                          ::testing::Values (OpeningCase{0, 1020, 680}, OpeningCase{-7, 1020, 680},
                                             OpeningCase{1200, 1200, 800}, OpeningCase{612, 612, 408},
                                             OpeningCase{700, 700, 467}, OpeningCase{1000, 1000, 667},
                                             OpeningCase{1836, 1836, 1224}, OpeningCase{611, 612, 408},
                                             OpeningCase{300, 612, 408}, OpeningCase{1837, 1836, 1224},
                                             OpeningCase{5000, 1836, 1224}));

TEST (EditorOpening, RestoredWidthOutsideTheLimitsIsKeptRawAndClampedOnlyByTheEditor)
{
    MorvAudioProcessor processor;
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<PARAMS editorWidth=\"5000\"/>"), blob);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    // Restoring state stores the width exactly as given, with no clamping.
    ASSERT_EQ (processor.editorWidth.load(), 5000);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    ASSERT_NE (dynamic_cast<MorvAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1836, 1224));
    EXPECT_EQ (processor.editorWidth.load(), 1836);
}

TEST (EditorConstruction, ResizableOpaqueAtFixedRatioWithinLimits)
{
    EditorRig rig;
    auto& editor = *rig.editor;

    EXPECT_TRUE (editor.isOpaque());
    EXPECT_TRUE (editor.isResizable());
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 1.5);
    EXPECT_EQ (constrainer->getMinimumWidth(), 612);
    EXPECT_EQ (constrainer->getMinimumHeight(), 408);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1836);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1224);
    EXPECT_TRUE (Access::timerRunning (editor));
    EXPECT_EQ (Access::timerInterval (editor), 16);
    // No panel image is cached until something fills the cache.
    EXPECT_TRUE (Access::staticCache (editor).isNull());
}

TEST (EditorConstruction, ResizeStoresTheWidthAndDropsTheCachedPanel)
{
    EditorRig rig;
    auto& cache = Access::staticCache (*rig.editor);
    // A non-null image is put in the cache so that dropping it on resize can be seen.
    cache = juce::Image (juce::Image::ARGB, 1020, 680, true);

    rig.editor->setSize (900, 600);

    EXPECT_EQ (rig.processor.editorWidth.load(), 900);
    EXPECT_TRUE (cache.isNull());
}

TEST (EditorConstruction, TypefacesComeFromTheEmbeddedFonts)
{
    EditorRig rig;
    const auto& label = Access::labelTypeface (*rig.editor);
    const auto& title = Access::titleTypeface (*rig.editor);
    ASSERT_NE (label, nullptr);
    ASSERT_NE (title, nullptr);
    EXPECT_EQ (label->getName(), "Oswald");
    EXPECT_EQ (title->getName(), "Anton");

    const auto embedded = Access::fontFrom (title, 31.5f);
    EXPECT_EQ (embedded.getTypefaceName(), "Anton");
    EXPECT_EQ (embedded.getHeight(), 31.5f);

    // An empty typeface falls back to the default monospaced font, plain, at the requested height.
    const auto fallback = Access::fontFrom ({}, 9.0f);
    EXPECT_EQ (fallback.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_EQ (fallback.getStyleFlags(), (int) juce::Font::plain);
    EXPECT_EQ (fallback.getHeight(), 9.0f);
}

//==============================================================================
struct MeterCase
{
    float position;
    float target;
    float tolerance;

    friend void PrintTo (const MeterCase& c, std::ostream* os) { *os << "position " << c.position; }
};

class EditorMeterTick : public ::testing::TestWithParam<MeterCase>
{
};

TEST_P (EditorMeterTick, ReadingHalvesItsDistanceToTheNeedleTarget)
{
    const auto& c = GetParam();
    EditorRig rig;
    auto& engine = rig.processor.engine;
    engine.needleL.position.store (c.position);
    engine.needleR.position.store (0.0f);

    Access::tick (*rig.editor);
    // Both readings start at 0 and move half their remaining distance per tick: the right needle
    // at 0 aims at -42, so after one tick it reads -21.
    EXPECT_NEAR (Access::vuDb (*rig.editor, 0), c.target * 0.5f, c.tolerance * 0.5f);
    EXPECT_EQ (Access::vuDb (*rig.editor, 1), -21.0f);

    Access::tick (*rig.editor);
    EXPECT_NEAR (Access::vuDb (*rig.editor, 0), c.target * 0.75f, c.tolerance);

    // The right meter reads the right needle.
    engine.needleL.position.store (0.0f);
    engine.needleR.position.store (c.position);
    // After 40 halvings the remaining distance is a 2^-40 share of the start, well inside the
    // tolerances.
    for (int i = 0; i < 40; ++i)
        Access::tick (*rig.editor);
    EXPECT_NEAR (Access::vuDb (*rig.editor, 0), -42.0f, 1e-4f);
    EXPECT_NEAR (Access::vuDb (*rig.editor, 1), c.target, c.tolerance);
}

// A needle at 1 reads 21.91744 and at 0.5 reads 15.89684, while positions at or near 0 sit on the
// -42 floor.
INSTANTIATE_TEST_SUITE_P (NeedlePositions, EditorMeterTick,
                          ::testing::Values (MeterCase{1.0f, 21.91744f, 1e-4f},
                                             MeterCase{0.5f, 15.89684f, 1e-4f},
                                             MeterCase{0.0802f, 0.0f, 2e-3f}, MeterCase{0.0f, -42.0f, 0.0f},
                                             MeterCase{1e-5f, -42.0f, 0.0f}));

TEST (EditorTimer, LampFollowsPowerAtTwelvePercentATick)
{
    EditorRig rig;
    auto& editor = *rig.editor;

    Access::tick (editor);
    // The lamp starts at 0 and gains 12 % of its remaining distance each tick: 0.12 after one
    // tick, 1 - 0.88^10 = 0.7215 after ten.
    EXPECT_FLOAT_EQ (Access::powerLamp (editor), 0.12f);
    for (int i = 1; i < 10; ++i)
        Access::tick (editor);
    EXPECT_NEAR (Access::powerLamp (editor), 0.7215f, 1e-4f);

    // Off is a normalised value of 0.5 or below.
    rig.set ("power", 0.5f);
    const float before = Access::powerLamp (editor);
    Access::tick (editor);
    // Once off, the lamp loses 12 % of its own value per tick.
    EXPECT_FLOAT_EQ (Access::powerLamp (editor), before - before * 0.12f);
}

TEST (EditorTimer, KnobGlowRisesToOneWhileDraggedAndToHoverLevelUnderTheMouse)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    // 80 ticks bring every glow to within the 1e-5 tolerance of its target.
    const auto settle = [&editor]
    {
        for (int i = 0; i < 80; ++i)
            Access::tick (editor);
    };

    editor.mouseMove (rig.at (373.0f, 464.0f));
    Access::tick (editor);
    // Hover aims at 0.45 and each tick covers a quarter of the distance: 0.25 * 0.45 = 0.1125.
    EXPECT_FLOAT_EQ (Access::knobGlow (editor, 2), 0.1125f);
    settle();
    EXPECT_NEAR (Access::knobGlow (editor, 2), 0.45f, 1e-5f);

    // Hovered and dragged glows towards 1.
    editor.mouseDown (rig.at (373.0f, 464.0f));
    settle();
    EXPECT_NEAR (Access::knobGlow (editor, 2), 1.0f, 1e-5f);
    editor.mouseUp (rig.at (373.0f, 464.0f));
    settle();
    EXPECT_NEAR (Access::knobGlow (editor, 2), 0.45f, 1e-5f);

    // A drag of another knob leaves the hover where the last move put it.
    editor.mouseDown (rig.at (515.0f, 464.0f));
    settle();
    EXPECT_NEAR (Access::knobGlow (editor, 3), 1.0f, 1e-5f);
    EXPECT_NEAR (Access::knobGlow (editor, 2), 0.45f, 1e-5f);
    editor.mouseUp (rig.at (515.0f, 464.0f));
    settle();
    // After release knob 3 falls to 0 because the hover still belongs to knob 2, where the last
    // move left it.
    EXPECT_NEAR (Access::knobGlow (editor, 3), 0.0f, 1e-5f);

    editor.mouseExit (rig.at (0.0f, 0.0f));
    settle();
    for (int row = 0; row < 7; ++row)
        EXPECT_NEAR (Access::knobGlow (editor, row), 0.0f, 1e-5f) << row;
}

TEST (EditorTimer, HoverGlowsOfSwitchAndLinkButton)
{
    EditorRig rig;
    auto& editor = *rig.editor;

    editor.mouseMove (rig.at (815.0f, 200.0f));
    Access::tick (editor);
    // The switch's hover glow aims at 0.6, a quarter of which is 0.15 after one tick.
    EXPECT_FLOAT_EQ (Access::powerHoverGlow (editor), 0.15f);
    EXPECT_EQ (Access::linkHoverGlow (editor), 0.0f);

    editor.mouseMove (rig.at (89.0f, 610.0f));
    Access::tick (editor);
    // Moving to the link button lets the switch glow fall by a quarter: 0.15 - 0.0375 = 0.1125.
    EXPECT_FLOAT_EQ (Access::powerHoverGlow (editor), 0.1125f);
    EXPECT_FLOAT_EQ (Access::linkHoverGlow (editor), 0.15f);
    for (int i = 0; i < 80; ++i)
        Access::tick (editor);
    EXPECT_NEAR (Access::linkHoverGlow (editor), 0.6f, 1e-5f);
}

TEST (EditorTimer, EveryTickRepaintsTheWholeEditor)
{
    EditorRig rig;
    for (int i = 0; i < 5; ++i)
        Access::tick (*rig.editor);
    // Each tick adds exactly one repaint.
    EXPECT_EQ (rig.repaints, 5);
}

//==============================================================================
namespace
{
// Bytes handed out by glibc's malloc: those in ordinary chunks plus those in separately mapped
// blocks.
std::size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
} // namespace

// Runs the message loop, which can be stopped only once in a process: keep
// this the only test that runs it. It waits for the ticks it checks, however
// slowly a busy machine delivers them; the deadline only ends the wait when
// the timer is broken.
TEST (EditorLifetime, TimerTicksWhileOpenAndStopsWithTheEditor)
{
    // The lamp rises by 12 % of the way to "on" per tick: past 0.4 from the
    // fourth tick on.
    constexpr int ticksBeforeClosing = 5;
    // After the editor goes, a timer at the editor's interval ticks this often
    // before the check that no tick of the editor's followed.
    constexpr int witnessTicks = 10;
    constexpr double deadlineMs = 30000.0;

    MorvAudioProcessor processor;
    int ticks = 0;
    int ticksAtClose = -1;
    float lampAtClose = 0.0f;
    auto editor = std::make_unique<morvtest::CountingEditor> (processor, ticks);

    // A second timer at the editor's interval that keeps the message loop running after the close
    // long enough for a stray editor tick to arrive.
    struct Witness : juce::Timer
    {
        int ticks = 0;
        void timerCallback() override { ++ticks; }
    } witness;

    const double start = morvtest::nowMs();
    morvtest::runMessageLoop (
        [&]
        {
            if (morvtest::nowMs() - start > deadlineMs)
                return false;
            // Once the editor is gone, the loop only waits for the witness to reach its tick
            // count.
            if (editor == nullptr)
                return witness.ticks < witnessTicks;
            if (ticks >= ticksBeforeClosing)
            {
                ticksAtClose = ticks;
                // The lamp and the interval are read before reset destroys the editor.
                lampAtClose = Access::powerLamp (*editor);
                const int interval = Access::timerInterval (*editor);
                editor.reset();
                witness.startTimer (interval);
            }
            return true;
        });
    witness.stopTimer();

    ASSERT_GE (ticksAtClose, ticksBeforeClosing)
        << "the open editor's timer ticked " << ticks << " times in " << deadlineMs / 1000.0 << " s";
    EXPECT_GT (lampAtClose, 0.4f);
    ASSERT_GE (witness.ticks, witnessTicks) << "the message loop stopped before the wait after closing ended";
    EXPECT_EQ (ticks, ticksAtClose) << "the editor's timer ticked after the editor was destroyed";
}

TEST (EditorLifetime, OpeningAndClosingManyTimesKeepsTheHeapFlat)
{
    MorvAudioProcessor processor;
    const auto openUseAndClose = [&processor]
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto& e = static_cast<MorvAudioProcessorEditor&> (*editor);
        // Filling the cache gives each round a panel-sized image that has to be freed when the
        // editor is resized or destroyed.
        Access::staticCache (e) = juce::Image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
        Access::tick (e);
        e.setSize (900, 600);
    };

    // Three rounds before measuring keep allocations made only on the first openings out of the
    // measured span.
    for (int i = 0; i < 3; ++i)
        openUseAndClose();
    const auto before = heapInUse();
    for (int i = 0; i < 40; ++i)
        openUseAndClose();
    const auto after = heapInUse();

    // One editor holds far more than this (two font files and its panel image).
    EXPECT_LT ((long long) after - (long long) before, 64 * 1024);
}
