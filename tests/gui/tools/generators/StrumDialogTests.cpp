/*
 * Exercises a StrumDialog by setting its fields, pressing its drawn cells and running the message
 * loop for short spells. A preview counter shows when the dialog reports a change, and explicit
 * history commits mark the undo steps that are then walked back and forth. Other tests cover the
 * amount readout, the curve presets and the layout at two scales. Tests that count on a settled
 * start must pump messages first, because the amount slider delivers its first value late.
 */
#include "gui/tools/generators/StrumDialog.h"
#include "tests/gui/tools/generators/WindowTestSupport.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
struct StrumWindow : ::testing::Test
{
    test::ScopedUiScale scale{100};
    StrumDialog dialog;
    int previews = 0;

    StrumWindow ()
    {
        dialog.setSize (480, 430);
        // Stands in for the real mouse state, so a button held on the machine running the tests
        // cannot affect the history.
        dialog.history.anyMouseButtonDown = [] { return false; };
        dialog.onPreview = [this] { ++previews; };
    }
    void press (const juce::Rectangle<int>& r) { dialog.mouseDown (test::pressAt (dialog, r.getCentre ())); }
};

TEST_F (StrumWindow, ReadsTheAmountInMillisecondsOrSeconds)
{
    // The time is beats * 60 / bpm seconds: 0.125 beats at 120 is 62.5 ms, shown as 63ms, and 2
    // beats at 10 is 12.0s. Seconds get a second decimal only where it is needed, as in 1.25s.
    struct Case
    {
        double bpm, beats;
        const char* text;
    } cases[] = {
        {120, 0.125, "63ms"}, {120, 2.0, "1.0s"}, {120, 3.0, "1.5s"},
        {120, 2.5, "1.25s"},  {10, 2.0, "12.0s"}, {0, 1.0, "1.0s"}, // a host's 0 BPM reads as 1 BPM... 60 s
    };
    for (const auto& k : cases)
    {
        dialog.tempoBpm = k.bpm;
        dialog.amountBeats = k.beats;
        dialog.updateAmountReadout ();
        if (k.bpm > 0)
            EXPECT_EQ (dialog.amountReadout.getText (), k.text) << k.bpm << " " << k.beats;
        else
            EXPECT_EQ (dialog.amountReadout.getText (), "60.0s");
    }
}

TEST_F (StrumWindow, TheFirstPreviewComesAfterTheCallbacksAreSet)
{
    EXPECT_EQ (previews, 0);
    test::pumpMessages (50);
    EXPECT_EQ (previews, 1) << "the slider's asynchronous start value";
    EXPECT_TRUE (dialog.amountFromSlider);
}

TEST_F (StrumWindow, ChipsSegmentsAndRandomEachPreviewAndUndoStepsBack)
{
    // Lets the late start value arrive first. Coming after the chip press, it would mark the
    // amount as set by the slider again.
    test::pumpMessages (50);
    dialog.history.commit (); // the baseline
    press (dialog.chipCells[2]);
    EXPECT_EQ (dialog.amountBeats, 0.125);
    EXPECT_FALSE (dialog.amountFromSlider) << "a chip lights";
    EXPECT_EQ (dialog.amountSlider.getValue (), 0.125);
    // Each commit closes one undo step. Without them the presses below could not be taken back one
    // at a time.
    dialog.history.commit ();

    press (dialog.directionSegments[1]);
    EXPECT_EQ (dialog.direction, 1);
    dialog.history.commit ();

    press (dialog.directionSegments[2]);
    // Read after the first press on this segment, since that press already draws a seed; the
    // second press must draw a different one.
    const int firstSeed = dialog.seed;
    dialog.history.commit ();
    press (dialog.directionSegments[2]);
    EXPECT_NE (dialog.seed, firstSeed) << "every press reshuffles";
    dialog.history.commit ();

    press (dialog.endModePills[1]);
    EXPECT_EQ (dialog.endMode, 1);
    dialog.history.commit ();

    const int before = previews;
    // The steps come back in reverse order: first the end mode, then the second shuffle. The redo
    // further down brings the second seed in again.
    EXPECT_TRUE (dialog.stepHistory (false));
    EXPECT_EQ (dialog.endMode, 0);
    EXPECT_TRUE (dialog.stepHistory (false));
    EXPECT_EQ (dialog.seed, firstSeed) << "undo brings the previous seed back";
    EXPECT_GE (previews - before, 2) << "each restore previews";
    EXPECT_TRUE (dialog.stepHistory (true));
    EXPECT_NE (dialog.seed, firstSeed);

    // The slider may already stand on 0.125, and setting an equal value sends nothing. Going
    // through 0.25 makes the last call a real change.
    dialog.amountSlider.setValue (0.125, juce::sendNotificationSync);
    dialog.amountSlider.setValue (0.25, juce::sendNotificationSync);
    dialog.amountSlider.setValue (0.125, juce::sendNotificationSync);
    EXPECT_TRUE (dialog.amountFromSlider) << "the slider puts the chip out even on 0.125";
}

TEST_F (StrumWindow, APresetReplacesTheCurveAndStaysMarkedWhileDrawing)
{
    dialog.curveButtons[1].onClick ();
    EXPECT_EQ (dialog.curvePreset, 1);
    EXPECT_TRUE (dialog.curveButtons[1].selected);
    EXPECT_FALSE (dialog.curveButtons[0].selected);
    ASSERT_EQ (dialog.curveCanvas.points.size (), 4u);
    EXPECT_EQ (dialog.curveCanvas.points[2].v, -0.35);
    // Flips the sign of the values and keeps the four points, so the third goes from -0.35 to the
    // 0.35 read below.
    dialog.curveCanvas.invertValues ();
    EXPECT_TRUE (dialog.curveButtons[1].selected);
    const auto curve = dialog.curveAsPitchPoints ();
    ASSERT_EQ (curve.size (), 4u);
    EXPECT_EQ (curve[2].p, 0.35);
}

TEST_F (StrumWindow, LaysOutAndPaintsAtBothScales)
{
    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scaled (percent);
        const int w = 480 * percent / 100, h = 430 * percent / 100;
        dialog.setSize (w, h);
        dialog.resized ();
        // The canvas is 12, 102, 456 by 110 at 100 %, and every one of these numbers doubles at
        // 200 %.
        EXPECT_EQ (dialog.curveCanvas.getBounds (), juce::Rectangle<int> (12 * percent / 100, 102 * percent / 100,
                                                                          w - 24 * percent / 100, 110 * percent / 100));
        EXPECT_EQ (dialog.cancelButton.getBounds ().getBottom (), 396 * percent / 100);
        const auto image = test::paintWindow (dialog, "strum-window-" + juce::String (percent) + ".png");
        // The selected "Up" segment is lit in the accent; "Down" is not.
        const auto up =
            image.getPixelAt (dialog.directionSegments[0].getX () + 4, dialog.directionSegments[0].getCentreY ());
        const auto down =
            image.getPixelAt (dialog.directionSegments[1].getX () + 4, dialog.directionSegments[1].getCentreY ());
        EXPECT_GT (up.getBrightness (), down.getBrightness () + 0.2f) << percent;
    }
}
} // namespace
} // namespace quirkstave
