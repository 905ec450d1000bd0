// Hover, presses, knob drags, the link rule, double-click reset and what the
// host hears of them.
#include "EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

using morvtest::EditorRig;
using Access = EditorTestAccess;
using Strings = std::vector<std::string>;
using Floats = std::vector<float>;

//==============================================================================
struct HitCase
{
    // Base editor coordinates at the 1020-wide size; rig.at and editor.hitKnob scale them for each
    // width under test.
    float x, y;
    // Row of the knob expected under the point, or -1 where none should be.
    int knob;
    bool power, link;
};

// Widths whose scale is exact in binary, so that a base position survives the
// trip to pixels and back unchanged.
class EditorHitTest : public ::testing::TestWithParam<int>
{
protected:
    // Each row is checked at every width, so a boundary that holds only at scale 1 fails at 765 or
    // 1530.
    static const std::vector<HitCase> cases;
};

// The rows come in pairs a hair apart: knobs reach 48 base units from their centres along both
// axes, so 137 is inside knob 0 and 137.01 is not, and 416 is inside knob 1 and 415.99 is not. The
// power switch takes 792 up to, but not including, 838 across and includes 271.99 but not 272
// down. The link switch includes 60 to 117.99 across and 600 to 622.99 down. The last row is empty
// panel.
const std::vector<HitCase> EditorHitTest::cases = {
    {89.0f, 464.0f, 0, false, false},    {231.0f, 464.0f, 1, false, false},
    {373.0f, 464.0f, 2, false, false},   {515.0f, 464.0f, 3, false, false},
    {656.0f, 464.0f, 4, false, false},   {798.0f, 464.0f, 5, false, false},
    {937.0f, 464.0f, 6, false, false},   {137.0f, 464.0f, 0, false, false},
    {137.01f, 464.0f, -1, false, false}, {231.0f, 416.0f, 1, false, false},
    {231.0f, 415.99f, -1, false, false}, {889.0f, 464.0f, 6, false, false},
    {888.99f, 464.0f, -1, false, false}, {792.0f, 168.0f, -1, true, false},
    {837.99f, 271.99f, -1, true, false}, {838.0f, 200.0f, -1, false, false},
    {815.0f, 272.0f, -1, false, false},  {791.99f, 200.0f, -1, false, false},
    {60.0f, 600.0f, -1, false, true},    {117.99f, 622.99f, -1, false, true},
    {118.0f, 610.0f, -1, false, false},  {89.0f, 623.0f, -1, false, false},
    {89.0f, 599.99f, -1, false, false},  {10.0f, 10.0f, -1, false, false},
};

TEST_P (EditorHitTest, HoverFindsWhatLiesUnderTheMouse)
{
    EditorRig rig (GetParam());
    auto& editor = *rig.editor;
    for (const auto& c : cases)
    {
        // Only hover is checked here; pressing is covered by the next test.
        editor.mouseMove (rig.at (c.x, c.y));
        EXPECT_EQ (Access::hoverKnob (editor), c.knob) << c.x << ", " << c.y;
        EXPECT_EQ (Access::hoverPower (editor), c.power) << c.x << ", " << c.y;
        EXPECT_EQ (Access::hoverLink (editor), c.link) << c.x << ", " << c.y;
        // The editor's own hit test must agree with hover on knobs, since both read the same
        // layout.
        EXPECT_EQ (editor.hitKnob ({c.x, c.y}), c.knob);
    }
    // Leaving the editor clears every hover flag, even from over knob 0.
    editor.mouseExit (rig.at (89.0f, 464.0f));
    EXPECT_EQ (Access::hoverKnob (editor), -1);
    EXPECT_FALSE (Access::hoverPower (editor));
    EXPECT_FALSE (Access::hoverLink (editor));
    // Neither moving nor leaving asks for a repaint.
    EXPECT_EQ (rig.repaints, 0);
}

TEST_P (EditorHitTest, PressTogglesSwitchesOrGrabsTheKnobUnderTheMouse)
{
    EditorRig rig (GetParam());
    auto& editor = *rig.editor;
    for (const auto& c : cases)
    {
        // Values are read before each press because every toggle row flips its switch, and later
        // rows start from what earlier rows left.
        const float power = rig.value ("power");
        const float link = rig.value ("link");
        // Zeroed before each press so each row counts only its own repaint.
        rig.repaints = 0;

        editor.mouseDown (rig.at (c.x, c.y));

        EXPECT_EQ (Access::dragKnob (editor), c.knob) << c.x << ", " << c.y;
        // A switch press flips 0 to 1 or 1 to 0; a knob press or an empty press leaves it alone.
        EXPECT_EQ (rig.value ("power"), c.power ? 1.0f - power : power) << c.x << ", " << c.y;
        EXPECT_EQ (rig.value ("link"), c.link ? 1.0f - link : link) << c.x << ", " << c.y;
        // Only a switch flip repaints; grabbing a knob does not until it moves.
        EXPECT_EQ (rig.repaints, c.power || c.link ? 1 : 0) << c.x << ", " << c.y;
        // Releasing ends any grab so the next row starts with no knob held.
        editor.mouseUp (rig.at (c.x, c.y));
    }
}

INSTANTIATE_TEST_SUITE_P (EditorWidths, EditorHitTest, ::testing::Values (765, 1020, 1530));

//==============================================================================
TEST (EditorToggles, SwitchAndLinkFlipWithoutGesturesAndRepaint)
{
    EditorRig rig;
    auto& editor = *rig.editor;

    // Power starts on, so one press turns it off and the release does nothing more.
    editor.mouseDown (rig.at (815.0f, 200.0f));
    editor.mouseUp (rig.at (815.0f, 200.0f));
    EXPECT_EQ (rig.value ("power"), 0.0f);
    // The link press needs no release before the checks: the flip happens on the press.
    editor.mouseDown (rig.at (89.0f, 610.0f));
    EXPECT_EQ (rig.value ("link"), 1.0f);
    EXPECT_EQ (rig.repaints, 2);

    EXPECT_EQ (rig.log.valuesSent ("power"), Floats{0.0f});
    EXPECT_EQ (rig.log.valuesSent ("link"), Floats{1.0f});
    // Switches send plain value changes with no begin or end gesture around them.
    EXPECT_TRUE (rig.log.gestures().empty());
    EXPECT_EQ (Access::dragKnob (editor), -1);

    // On only above one half.
    rig.set ("power", 0.5f);
    // A value of exactly 0.5 reads as off, so the press turns it on and sends 1.0.
    editor.mouseDown (rig.at (815.0f, 200.0f));
    EXPECT_EQ (rig.log.valuesSent ("power"), Floats{1.0f});
    rig.set ("link", 0.51f);
    // 0.51 reads as on, so the press turns it off and sends 0.0.
    editor.mouseDown (rig.at (89.0f, 610.0f));
    EXPECT_EQ (rig.log.valuesSent ("link"), Floats{0.0f});
}

TEST (EditorToggles, DoubleClickOnASwitchLeavesItWhereItWas)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    // The same check runs on both switches: the power switch and then the link switch.
    for (const auto& [x, y, paramId] :
         {std::tuple{815.0f, 200.0f, "power"}, std::tuple{89.0f, 610.0f, "link"}})
    {
        const float before = rig.value (paramId);
        editor.mouseDown (rig.at (x, y));
        editor.mouseUp (rig.at (x, y));
        // The second press flips the switch back, so the value is already where it started.
        editor.mouseDown (rig.at (x, y));
        rig.repaints = 0;
        // The double click that follows two presses must not flip the switch a third time, and it
        // must not repaint.
        editor.mouseDoubleClick (rig.at (x, y));
        EXPECT_EQ (rig.repaints, 0) << paramId;
        editor.mouseUp (rig.at (x, y));
        EXPECT_EQ (rig.value (paramId), before) << paramId;
    }
    // Neither switch opened a gesture at any point.
    EXPECT_TRUE (rig.log.gestures().empty());
}

//==============================================================================
struct DragCase
{
    // Negative values move the mouse down.
    float dy; // pixels upwards from the press
    bool shift;
    float value;

    // Names each parameterised case in test output.
    friend void PrintTo (const DragCase& c, std::ostream* os)
    {
        *os << c.dy << " px up" << (c.shift ? " with Shift" : "");
    }
};

class EditorDrag : public ::testing::TestWithParam<DragCase>
{
};

// Every case starts from "grit" at its default of one half.
TEST_P (EditorDrag, TravelFromThePressSetsTheValue)
{
    const auto& c = GetParam();
    EditorRig rig;
    auto& editor = *rig.editor;
    // The grit knob centre, converted to pixels at this rig's width.
    const auto press = rig.pixels (231.0f, 464.0f);

    editor.mouseDown (morvtest::mouseAt (editor, press));
    // Sideways movement counts for nothing.
    editor.mouseDrag (morvtest::mouseAt (editor, press + juce::Point<float> (40.0f, -c.dy), c.shift));
    editor.mouseUp (morvtest::mouseAt (editor, press));

    const auto sent = rig.log.valuesSent ("grit");
    ASSERT_EQ (sent.size(), 1u);
    // Travel runs 260 px across the whole range without Shift and 900 px with it: 13 px gives 0.5
    // + 13/260 = 0.55, and 449 px with Shift gives 0.5 + 449/900 = 0.99889.
    EXPECT_NEAR (sent[0], c.value, 1e-6f);
    // The parameter stores the value with its own rounding, so it is checked more loosely than
    // what was sent.
    EXPECT_NEAR (rig.value ("grit"), c.value, 0.005f);
    // The link is off by default, so no other knob moves along with grit.
    EXPECT_TRUE (rig.log.valuesSent ("output").empty());
    // One drag event makes exactly one repaint.
    EXPECT_EQ (rig.repaints, 1);
}

// The cases at 130 and 450 reach the ends exactly, and the cases at 131 and 2000 show that travel
// beyond the ends is clamped.
INSTANTIATE_TEST_SUITE_P (FromOneHalf, EditorDrag,
                          ::testing::Values (DragCase{130.0f, false, 1.0f}, DragCase{-130.0f, false, 0.0f},
                                             DragCase{450.0f, true, 1.0f}, DragCase{-450.0f, true, 0.0f},
                                             DragCase{13.0f, false, 0.55f}, DragCase{45.0f, true, 0.55f},
                                             DragCase{-26.0f, false, 0.4f}, DragCase{-90.0f, true, 0.4f},
                                             DragCase{129.0f, false, 0.99615383f},
                                             DragCase{449.0f, true, 0.99888891f},
                                             DragCase{131.0f, false, 1.0f}, DragCase{2000.0f, true, 1.0f},
                                             DragCase{-131.0f, false, 0.0f}, DragCase{0.0f, false, 0.5f}));

TEST (EditorDrag, ValueIsRecomputedFromThePressAtEveryEvent)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    const auto press = rig.pixels (231.0f, 464.0f);
    // Each call measures from the press and not from the last position.
    const auto dragTo = [&] (float dy, bool shift = false)
    { editor.mouseDrag (morvtest::mouseAt (editor, press - juce::Point<float> (0.0f, dy), shift)); };

    editor.mouseDown (morvtest::mouseAt (editor, press));
    // Far above the range this clamps to 1.0, and the next step starts from the press again with
    // no overshoot to undo.
    dragTo (300.0f);
    dragTo (117.0f); // back inside the range: no overshoot to undo
    dragTo (-300.0f);
    dragTo (-117.0f);
    // 0.5 + 90/260 = 0.84615; with Shift the same 90 px gives 0.5 + 90/900 = 0.6, and releasing
    // Shift returns it to 0.84615.
    dragTo (90.0f);
    dragTo (90.0f, true); // Shift pressed mid-drag rescales the whole travel
    dragTo (90.0f);
    editor.mouseUp (morvtest::mouseAt (editor, press));

    const auto sent = rig.log.valuesSent ("grit");
    const Floats expected{1.0f, 0.95f, 0.0f, 0.05f, 0.84615386f, 0.6f, 0.84615386f};
    ASSERT_EQ (sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_NEAR (sent[i], expected[i], 1e-6f) << i;
    // A drag makes one begin and end pair, however many values it sends.
    EXPECT_EQ (rig.log.gestures(), (Strings{"begin grit", "end grit"}));
    // One repaint for each of the seven drag events.
    EXPECT_EQ (rig.repaints, 7);
}

TEST (EditorDrag, TravelIsCountedInPixelsAtEveryEditorSize)
{
    // Base positions are scaled, but the 65 px of travel is not, so the value change must be the
    // same at every width.
    for (const int width : {612, 1020, 1836})
    {
        EditorRig rig (width);
        auto& editor = *rig.editor;
        const auto press = rig.pixels (937.0f, 464.0f);
        rig.set ("output", 0.25f);

        editor.mouseDown (morvtest::mouseAt (editor, press));
        editor.mouseDrag (morvtest::mouseAt (editor, press - juce::Point<float> (0.0f, 65.0f)));
        editor.mouseUp (morvtest::mouseAt (editor, press));

        // 0.25 + 65/260 = 0.5 at each of the three widths.
        EXPECT_EQ (rig.log.valuesSent ("output"), Floats{0.5f}) << width;
        EXPECT_EQ (rig.value ("output"), 0.5f) << width;
    }
}

TEST (EditorDrag, PressAndReleaseAloneRepaintNothingAndDragsWithoutAPressDoNothing)
{
    EditorRig rig;
    auto& editor = *rig.editor;

    // A drag with no press before it must not grab a knob.
    editor.mouseDrag (rig.at (231.0f, 300.0f));
    // This press lands off every knob, so the drag after it changes nothing.
    editor.mouseDown (rig.at (300.0f, 300.0f));
    editor.mouseDrag (rig.at (300.0f, 100.0f));
    editor.mouseUp (rig.at (300.0f, 100.0f));
    EXPECT_TRUE (rig.log.events.empty());

    editor.mouseDown (rig.at (373.0f, 464.0f));
    editor.mouseUp (rig.at (373.0f, 464.0f));
    // Pressing a knob begins a gesture even without moving; the release ends it.
    EXPECT_EQ (rig.log.gestures(), (Strings{"begin warp", "end warp"}));
    // A press and release with no movement ask for no repaint.
    EXPECT_EQ (rig.repaints, 0);
}

//==============================================================================
TEST (EditorLink, LinkedInputDragMovesOutputTheOtherWayWithinItsRange)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    // With the link on, input drags move output by the same amount the other way, from where
    // output stood at the press.
    rig.set ("link", 1.0f);
    rig.set ("output", 0.125f);
    const auto press = rig.pixels (89.0f, 464.0f);
    const auto dragTo = [&] (float dy)
    { editor.mouseDrag (morvtest::mouseAt (editor, press - juce::Point<float> (0.0f, dy))); };

    editor.mouseDown (morvtest::mouseAt (editor, press));
    // Whether the drag is linked is decided at the press.
    EXPECT_TRUE (Access::dragLinked (editor));
    dragTo (26.0f);
    dragTo (65.0f);
    dragTo (0.0f);
    dragTo (-65.0f);
    editor.mouseUp (morvtest::mouseAt (editor, press));

    const auto input = rig.log.valuesSent ("input");
    const auto output = rig.log.valuesSent ("output");
    const Floats expectedInput{0.6f, 0.75f, 0.5f, 0.25f};
    // Input goes up by 0.1 and output goes down by 0.1, so 0.125 becomes 0.025; at +0.25 output
    // would be -0.125 and clamps to 0. Back at the press, output returns to 0.125, because each
    // value is worked out again from the press.
    const Floats expectedOutput{0.025f, 0.0f, 0.125f, 0.375f};
    ASSERT_EQ (input.size(), 4u);
    ASSERT_EQ (output.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (input[i], expectedInput[i], 1e-6f) << i;
        EXPECT_NEAR (output[i], expectedOutput[i], 1e-6f) << i;
    }
    // Output's gesture opens after input's, and both close on release in the same order.
    EXPECT_EQ (rig.log.gestures(), (Strings{"begin input", "begin output", "end input", "end output"}));
    // Release clears the linked flag and the grabbed knob.
    EXPECT_FALSE (Access::dragLinked (editor));
    EXPECT_EQ (Access::dragKnob (editor), -1);
}

TEST (EditorLink, OtherKnobsAndUnlinkedInputLeaveOutputAlone)
{
    struct Case
    {
        float x;
        float link;
    };
    // The link is off at 0 and also at 0.5, since on means strictly above one half; grit and the
    // sixth knob never drive output even with the link on.
    for (const auto& c : {Case{89.0f, 0.0f}, Case{89.0f, 0.5f}, Case{231.0f, 1.0f}, Case{798.0f, 1.0f}})
    {
        EditorRig rig;
        auto& editor = *rig.editor;
        rig.set ("link", c.link);

        editor.mouseDown (rig.at (c.x, 464.0f));
        EXPECT_FALSE (Access::dragLinked (editor)) << c.x;
        editor.mouseDrag (rig.at (c.x, 400.0f));
        editor.mouseUp (rig.at (c.x, 400.0f));

        EXPECT_TRUE (rig.log.valuesSent ("output").empty()) << c.x;
        // Just the dragged knob's own begin and end pair.
        EXPECT_EQ (rig.log.gestures().size(), 2u) << c.x;
    }
}

TEST (EditorLink, LinkChangedDuringADragCountsFromTheNextPress)
{
    EditorRig rig;
    auto& editor = *rig.editor;

    editor.mouseDown (rig.at (89.0f, 464.0f));
    // rig.set clears the log, so the "begin input" from the press above is dropped.
    rig.set ("link", 1.0f);
    editor.mouseDrag (rig.at (89.0f, 400.0f));
    editor.mouseUp (rig.at (89.0f, 400.0f));
    // The press happened while unlinked, so this drag moves input only.
    EXPECT_TRUE (rig.log.valuesSent ("output").empty());
    EXPECT_EQ (rig.log.gestures(), (Strings{"end input"}));

    // The link is now on at the press, so this drag moves output too.
    editor.mouseDown (rig.at (89.0f, 464.0f));
    editor.mouseDrag (rig.at (89.0f, 400.0f));
    editor.mouseUp (rig.at (89.0f, 400.0f));
    EXPECT_EQ (rig.log.valuesSent ("output").size(), 1u);
}

//==============================================================================
struct ResetCase
{
    float x;
    const char* paramId;
    float start;
    float link;
    float outputStart;
    float value;
    float output;

    friend void PrintTo (const ResetCase& c, std::ostream* os)
    {
        *os << c.paramId << " from " << c.start << ", link " << c.link << ", output " << c.outputStart;
    }
};

class EditorReset : public ::testing::TestWithParam<ResetCase>
{
};

TEST_P (EditorReset, DoubleClickResetsTheKnobAndFollowsTheLinkRule)
{
    // Every case double-clicks on the knob row at base height 464.
    const auto& c = GetParam();
    EditorRig rig;
    auto& editor = *rig.editor;
    // Set in this order so that the parameter under test wins if it is "output", and the log is
    // cleared after each one.
    rig.set ("link", c.link);
    rig.set ("output", c.outputStart);
    rig.set (c.paramId, c.start);

    editor.mouseDoubleClick (rig.at (c.x, 464.0f));

    // The reset values must be exact, not merely close.
    EXPECT_EQ (rig.value (c.paramId), c.value);
    EXPECT_EQ (rig.value ("output"), c.output);
    // A reset sends its values without a gesture around them.
    EXPECT_TRUE (rig.log.gestures().empty());
    EXPECT_EQ (rig.repaints, 1);
}

// grit resets to 0.5 and warp to 0.35. A linked input reset moves output by minus the input's
// change: input 0.75 to 0.5 moves output 0.5 to 0.75. Input 0.875 to 0.5 would move output from
// 0.75 to 1.125, which clamps to 1.0. Input 0.125 to 0.5 takes output 0.25 to 0, after clamping.
INSTANTIATE_TEST_SUITE_P (Knobs, EditorReset,
                          ::testing::Values (ResetCase{231.0f, "grit", 0.8f, 0.0f, 0.5f, 0.5f, 0.5f},
                                             ResetCase{373.0f, "warp", 0.9f, 1.0f, 0.5f, 0.35f, 0.5f},
                                             ResetCase{89.0f, "input", 0.75f, 0.0f, 0.5f, 0.5f, 0.5f},
                                             ResetCase{89.0f, "input", 0.75f, 1.0f, 0.5f, 0.5f, 0.75f},
                                             ResetCase{89.0f, "input", 0.25f, 1.0f, 0.625f, 0.5f, 0.375f},
                                             ResetCase{89.0f, "input", 0.5f, 1.0f, 0.25f, 0.5f, 0.25f},
                                             ResetCase{89.0f, "input", 0.125f, 1.0f, 0.875f, 0.5f, 0.5f},
                                             ResetCase{89.0f, "input", 0.875f, 1.0f, 0.75f, 0.5f, 1.0f},
                                             ResetCase{89.0f, "input", 0.125f, 1.0f, 0.25f, 0.5f, 0.0f}));

TEST (EditorReset, DoubleClickOffTheKnobsDoesNothing)
{
    EditorRig rig;
    rig.set ("grit", 0.8f);
    // Points between knobs, on empty panel and on the power switch: a double click resets knobs
    // only.
    for (const auto& [x, y] :
         {std::pair{183.0f, 410.0f}, std::pair{500.0f, 100.0f}, std::pair{815.0f, 200.0f}})
        rig.editor->mouseDoubleClick (rig.at (x, y));
    EXPECT_TRUE (rig.log.events.empty());
    EXPECT_EQ (rig.repaints, 0);
}

//==============================================================================
TEST (EditorMissingParameter, KnobWithoutParameterReadsOneHalfAndWritesNothing)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    // Points knob 1, which is grit in the hit cases, at an id the processor does not have.
    Access::knob (editor, 1).paramId = "missing";
    // A parameter the processor does not have reads as one half.
    EXPECT_EQ (editor.paramNorm ("missing"), 0.5f);

    editor.mouseMove (rig.at (231.0f, 464.0f));
    EXPECT_EQ (Access::hoverKnob (editor), 1);
    editor.mouseDown (rig.at (231.0f, 464.0f));
    EXPECT_EQ (Access::dragKnob (editor), 1);
    editor.mouseDrag (rig.at (231.0f, 400.0f));
    editor.mouseUp (rig.at (231.0f, 400.0f));
    editor.mouseDoubleClick (rig.at (231.0f, 464.0f));

    EXPECT_TRUE (rig.log.events.empty());
    // Hover, press, release and double click ask for no repaint; only the drag does.
    EXPECT_EQ (rig.repaints, 1); // the drag event only
    // grit is no longer tied to knob 1, so it keeps its default.
    EXPECT_EQ (rig.value ("grit"), 0.5f);
}

TEST (EditorMissingParameter, LinkedDragOfAnInputWithoutParameterStillMovesOutput)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    Access::knob (editor, 0).paramId = "missing";
    rig.set ("link", 1.0f);

    editor.mouseDown (rig.at (89.0f, 464.0f));
    editor.mouseDrag (rig.at (89.0f, 464.0f - 65.0f));
    editor.mouseUp (rig.at (89.0f, 464.0f - 65.0f));

    // The missing input drags from one half; only "output" hears anything.
    EXPECT_EQ (rig.log.gestures(), (Strings{"begin output", "end output"}));
    // Input counts from one half, so 65 px is +0.25, and output moves from its default 0.5 down to
    // 0.25.
    EXPECT_EQ (rig.log.valuesSent ("output"), Floats{0.25f});
}
