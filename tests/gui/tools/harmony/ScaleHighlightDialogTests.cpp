/*
 * Drives the scale highlight dialog with made-up mouse events and checks its public fields, its
 * callbacks and its painted pixels. A shared fixture wires every callback to a counter or a list,
 * so a test presses the centre of a rectangle the dialog laid out and then reads what changed.
 * Most tests first turn the highlight on, since the key cells ignore presses while it is off. One
 * test moves a real pointer on an X screen and skips itself when there is none.
 */
#include "gui/tools/harmony/ScaleHighlightDialog.h"
#include "tests/gui/tools/timing/TimingWindowSupport.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
// gtest builds a new fixture for each test, so the counters start at zero and no dialog state
// carries over from one test to the next.
struct ScalePanel : ::testing::Test
{
    test::ScopedUiScale scale{100};
    ScaleHighlightDialog dialog;
    int changes = 0, dones = 0, fixes = 0;
    std::vector<bool> switches, fixedWith;
    // The count that countOutOfScale reports. The callback reads it through this at call time, so
    // a test can change it between two presses.
    int outside = 3;

    ScalePanel ()
    {
        dialog.onChange = [this] { ++changes; };
        dialog.onDone = [this] { ++dones; };
        dialog.onToggle = [this] (bool on)
        {
            switches.push_back (on);
            // The dialog does not resize itself in these tests. The callback stands in for its
            // owner and picks the height from the new switch state and the grid kind.
            dialog.setSize (360, ScaleHighlightDialog::logicalHeightFor (on, dialog.twelveToneGrid));
        };
        dialog.countOutOfScale = [this] (int, int) { return std::make_pair (outside, true); };
        dialog.fixOutOfScale = [this] (bool remove) { fixedWith.push_back (remove); };
        dialog.setSize (360, 176);
    }
    void press (juce::Point<float> at) { dialog.mouseDown (test::pressAtLogical (dialog, at, 1.0f)); }
    // Call this before pressing anything below the switch. The ASSERT leaves only this helper when
    // it fails, not the calling test. The layout is redone at the end because the toggle has
    // changed the height.
    void switchOn ()
    {
        press (dialog.scaleSwitch.getCentre ());
        ASSERT_TRUE (dialog.highlightOn);
        dialog.layOut ();
    }
};

TEST_F (ScalePanel, TheSwitchResizesAndEveryEditPreviews)
{
    press (dialog.rootCells[3].getCentre ());
    EXPECT_EQ (dialog.root, 0) << "while off the key cells are hidden";
    switchOn ();
    EXPECT_EQ (switches, std::vector<bool>{true});
    EXPECT_EQ (dialog.getHeight (), 456);
    // Only the switch counted. The earlier press on the hidden key cell raised no change.
    EXPECT_EQ (changes, 1);

    press (dialog.rootCells[10].getCentre ()); // Bb major reads with flats
    EXPECT_EQ (dialog.root, 10);
    EXPECT_TRUE (dialog.preferFlats);
    press (dialog.sharpRect.getCentre ());
    EXPECT_FALSE (dialog.preferFlats) << "the sharp button overrides";
    press (dialog.scaleCells[11].getCentre ());
    EXPECT_EQ (dialog.scaleIndex, 11);
    press (dialog.lockSwitch.getCentre ());
    press (dialog.predictorRow.getCentre ());
    press (dialog.foldRow.getCentre ());
    press (dialog.nameRow.getCentre ());
    EXPECT_TRUE (dialog.lockToScale && dialog.predictorOn && dialog.foldToScale && dialog.nameRowsByDegree);
    // Ten units from the panel's left edge but level with the fold switch, so only the horizontal
    // position can make this press miss.
    press ({10.0f, dialog.foldRow.getCentreY ()});
    EXPECT_TRUE (dialog.foldToScale) << "the label left of the switch column does not toggle";
    // One change for the switch, then one each for root, sharp, scale, lock, predictor, fold and
    // names: 1 + 7 = 8. The press on the label adds none.
    EXPECT_EQ (changes, 8);
    press (dialog.doneRect.getCentre ());
    press (dialog.closeRect.getCentre ());
    EXPECT_EQ (dones, 2);
}

TEST_F (ScalePanel, TheHandShowsOverTheWholeOfEverySwitchRow)
{
    switchOn ();
    for (const auto& row : {dialog.predictorRow, dialog.foldRow, dialog.nameRow})
        for (const float x : {4.0f, row.getCentreX (), row.getRight () - 4.0f})
        {
            dialog.mouseMove (test::pressAtLogical (dialog, {x, row.getCentreY ()}, 1.0f));
            EXPECT_TRUE (dialog.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor))
                << "x " << x << " on the row at y " << row.getY ();
        }
}

// At the smallest interface scale the panel is narrower in pixels than its layout: the hand still
// reaches the end of every switch row that a press there toggles.
TEST_F (ScalePanel, AtTheSmallestScaleTheHandStillReachesTheEndOfEverySwitchRow)
{
    test::ScopedUiScale small{75};
    // The closed panel at 75 percent: 360 * 0.75 = 270 and 176 * 0.75 = 132. The layout rectangles
    // stay in logical units, so each event is given the 0.75 factor.
    dialog.setSize (270, 132);
    dialog.layOut ();
    dialog.mouseDown (test::pressAtLogical (dialog, dialog.scaleSwitch.getCentre (), 0.75f));
    ASSERT_TRUE (dialog.highlightOn);
    // This test calls no switchOn, so it sets the open height itself: 456 * 0.75 = 342.
    dialog.setSize (270, (int) ((float) ScaleHighlightDialog::logicalHeightFor (true, dialog.twelveToneGrid) * 0.75f));
    dialog.layOut ();
    for (const auto& row : {dialog.predictorRow, dialog.foldRow, dialog.nameRow})
    {
        const juce::Point<float> far (row.getRight () - 4.0f, row.getCentreY ());
        dialog.mouseMove (test::pressAtLogical (dialog, far, 0.75f));
        EXPECT_TRUE (dialog.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor))
            << "x " << far.x << " on the row at y " << row.getY ();
    }
    // Compared with the value before the press, so the check does not depend on the predictor's
    // default.
    const bool wasOn = dialog.predictorOn;
    dialog.mouseDown (test::pressAtLogical (
        dialog, {dialog.predictorRow.getRight () - 4.0f, dialog.predictorRow.getCentreY ()}, 0.75f));
    EXPECT_NE (dialog.predictorOn, wasOn) << "a press there toggles";
}

// The real pointer over each switch row's far end, past its switch: the hand shows there too.
struct ScaleWindowScreen : ScalePanel
{
};

TEST_F (ScaleWindowScreen, TheRealPointerGetsTheHandAtTheFarEndOfEverySwitchRow)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    switchOn ();
    dialog.setSize (360, ScaleHighlightDialog::logicalHeightFor (true, dialog.twelveToneGrid));
    auto shown = std::make_optional (screen.show (dialog, {80, 80, 360, dialog.getHeight ()}));
    dialog.layOut ();
    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor);
    for (const auto& row : {dialog.predictorRow, dialog.foldRow, dialog.nameRow})
    {
        // Each round starts over the title, where the hand must be absent. A hand left over from
        // the previous row can then not pass for this one.
        ASSERT_TRUE (screen.moveTo (dialog, {20.0f, 20.0f}));
        screen.turn (100);
        ASSERT_FALSE (dialog.getMouseCursor () == hand) << "no hand over the title";
        ASSERT_TRUE (screen.moveTo (dialog, {row.getRight () - 4.0f, row.getCentreY ()}));
        screen.turn (100);
        EXPECT_TRUE (dialog.getMouseCursor () == hand) << "the row at y " << row.getY ();
    }
    // Ends the shown window while the dialog and the screen both still exist.
    shown.reset ();
}

TEST_F (ScalePanel, BrightnessStaysOnItsTrack)
{
    switchOn ();
    const auto track = dialog.brightnessTrack;
    // The middle of the track. Brightness runs from 0 to 3 along it, so this point gives 1.5.
    const auto at = juce::Point<float> (track.getX () + track.getWidth () / 2.0f, track.getCentreY ());
    dialog.mouseDown (test::pressAtLogical (dialog, at, 1.0f));
    EXPECT_NEAR (dialog.brightness, 1.5f, 1e-4);
    // 500 units is more than the whole panel width of 360, so the pointer is far past the end and
    // the value must stop at the limit.
    dialog.mouseDrag (test::pressAtLogical (dialog, at.translated (500.0f, 0.0f), 1.0f));
    EXPECT_EQ (dialog.brightness, 3.0f);
    dialog.mouseDrag (test::pressAtLogical (dialog, at.translated (-500.0f, 0.0f), 1.0f));
    EXPECT_EQ (dialog.brightness, 0.0f);
    dialog.mouseUp (test::pressAtLogical (dialog, at, 1.0f));
}

TEST_F (ScalePanel, OutOfScaleButtonsNeedNotesOutsideAndAScaleThatLeavesSomethingOut)
{
    switchOn ();
    press (dialog.snapRect.getCentre ());
    press (dialog.deleteRect.getCentre ());
    // The flag is the remove argument: snapping passes false, deleting passes true.
    EXPECT_EQ (fixedWith, (std::vector<bool>{false, true}));
    outside = 0;
    press (dialog.snapRect.getCentre ());
    // With nothing outside the scale the snap press makes no call, so the two earlier entries are
    // still the only ones.
    EXPECT_EQ (fixedWith.size (), 2u);

    // A 19-division grid: the section is gone and the panel is shorter.
    dialog.twelveToneGrid = false;
    EXPECT_EQ (ScaleHighlightDialog::logicalHeightFor (true, false), 404);
    // Notes are outside again, so the grid alone is what keeps the next press from fixing
    // anything. The open panel is 456 - 404 = 52 units shorter here.
    outside = 3;
    press (dialog.snapRect.getCentre ());
    EXPECT_EQ (fixedWith.size (), 2u);
}

TEST_F (ScalePanel, PaintsTheGuessAndTheChosenRootAtBothScales)
{
    dialog.predicted = true;
    auto off = test::paintWindow (dialog, "scale-panel-off.png");
    EXPECT_GT (off.getWidth (), 0);
    // The fields are set directly instead of by presses, so no callback runs and the size has to
    // be set by hand below.
    dialog.highlightOn = true;
    dialog.root = 7;

    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scaled (percent);
        const float s = (float) percent / 100.0f;
        dialog.setSize (360 * percent / 100, 456 * percent / 100);
        const auto image = test::paintWindow (dialog, "scale-panel-" + juce::String (percent) + ".png");
        // Both cells are sampled 3 units in from their top left corner, so like is compared with
        // like. The chosen root 7 must be brighter than cell 5 by more than 0.2 at either scale.
        const auto chosen = dialog.rootCells[7], other = dialog.rootCells[5];
        EXPECT_GT (test::brightnessAt (image, {chosen.getX () + 3.0f, chosen.getY () + 3.0f}, s),
                   test::brightnessAt (image, {other.getX () + 3.0f, other.getY () + 3.0f}, s) + 0.2f)
            << percent;
    }
}
} // namespace
} // namespace quirkstave
