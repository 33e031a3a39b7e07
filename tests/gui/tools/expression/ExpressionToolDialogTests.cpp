#include "gui/tools/expression/ExpressionChips.h"
#include "gui/tools/expression/ExpressionToolDialog.h"
#include "tests/gui/tools/generators/WindowTestSupport.h"
#include "tools/expression/ExpressionPresets.h"

#include "tests/support/InkRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quirkstave
{
namespace
{
struct ExpressionWindow : ::testing::Test
{
    test::ScopedUiScale scale{100};
    ExpressionToolDialog dialog;
    int changes = 0;

    ExpressionWindow ()
    {
        dialog.history.anyMouseButtonDown = [] { return false; };
        dialog.onChange = [this] { ++changes; };
        dialog.setSize (360, 480);
        dialog.resized ();
    }
    void press (juce::Rectangle<float> r) { dialog.mouseDown (test::pressAt (dialog, r.getCentre ().roundToInt ())); }
};
} // namespace

TEST_F (ExpressionWindow, TheVelocityLaneRemembersWhatItChanged)
{
    dialog.spec.ln = 0;
    dialog.spec.sp = 0, dialog.spec.cb = 2, dialog.spec.dp = 0.8;
    dialog.setLane (3);
    EXPECT_EQ (dialog.spec.sp, 1);
    EXPECT_EQ (dialog.spec.cb, 0);
    EXPECT_DOUBLE_EQ (dialog.spec.dp, 0.3);
    EXPECT_EQ (dialog.spec.dr, 0);
    dialog.setLane (0);
    EXPECT_EQ (dialog.spec.sp, 0);
    EXPECT_EQ (dialog.spec.cb, 2);
    EXPECT_DOUBLE_EQ (dialog.spec.dp, 0.8);

    dialog.setLane (3);
    dialog.spec.dp = 0.5;
    dialog.setLane (0);
    EXPECT_EQ (dialog.spec.cb, 0);
    EXPECT_DOUBLE_EQ (dialog.spec.dp, 0.5);
    EXPECT_GT (changes, 0);

    // On Velocity the span row offers two halves, the first segment gone.
    dialog.setLane (3);
    EXPECT_TRUE (dialog.layout.span[0].isEmpty ());
    EXPECT_FLOAT_EQ (dialog.layout.span[1].getWidth (), dialog.layout.span[2].getWidth ());
    EXPECT_FLOAT_EQ (dialog.layout.span[1].getWidth (), (360.0f - 24.0f) / 2.0f);
}

TEST_F (ExpressionWindow, ThePeriodFieldReadsBeatsMillisecondsSecondsAndFractions)
{
    dialog.spec.sp = 0, dialog.spec.ft = 1, dialog.tempoBpm = 120.0;
    dialog.syncControls ();
    const std::pair<const char*, double> typed[] = {{"1/8", 0.125}, {"250ms", 0.5}, {"2s", 4.0}, {"100", 64.0}};
    for (const auto& [text, beats] : typed)
    {
        dialog.typeRepeat (text);
        EXPECT_DOUBLE_EQ (dialog.spec.lb, beats) << text;
    }
    dialog.typeRepeat ("0");
    EXPECT_DOUBLE_EQ (dialog.spec.lb, 64.0);
    EXPECT_EQ (dialog.repeatField.getText (), "32.0s");

    const std::pair<double, const char*> shown[] = {{0.25, "125ms"}, {3.0, "1.5s"}, {4.0, "2.0s"}, {64.0, "32.0s"}};
    for (const auto& [beats, text] : shown)
    {
        dialog.spec.lb = beats;
        EXPECT_EQ (dialog.repeatFieldText (), text) << beats;
    }
}

TEST_F (ExpressionWindow, CountsAndDepthAreRoundedAndClamped)
{
    dialog.spec.sp = 1;
    dialog.typeRepeat ("3.1");
    EXPECT_DOUBLE_EQ (dialog.spec.cy, 3.0);
    dialog.typeRepeat ("0.1");
    EXPECT_DOUBLE_EQ (dialog.spec.cy, 0.25);
    dialog.typeDepth ("150");
    EXPECT_DOUBLE_EQ (dialog.spec.dp, 1.0);
    EXPECT_EQ (dialog.depthField.getText (), "100%");
    dialog.typeDepth ("abc");
    EXPECT_DOUBLE_EQ (dialog.spec.dp, 1.0);

    // The EVERY slider's reset step is the ladder's 0.25 beats, chosen by the user.
    dialog.everySlider.setValue (7.0, juce::sendNotificationSync);
    dialog.periodTyped = false;
    dialog.everySlider.setValue (3.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (dialog.spec.lb, 0.25);
    EXPECT_TRUE (dialog.periodTyped);
}

TEST_F (ExpressionWindow, EverySetTimeDerivesItsPeriodFromTheNotesOnce)
{
    dialog.spec.sp = 0, dialog.spec.cy = 2.0;
    dialog.syncControls ();
    dialog.noteSpans = {{0, 0.2, 1.0}, {0.2, 0.5, 2.0}, {0.5, 1.0, 4.0}};
    press (dialog.layout.repeat[1]);
    EXPECT_EQ (dialog.spec.ft, 1);
    EXPECT_DOUBLE_EQ (dialog.spec.lb, 1.0);
    EXPECT_TRUE (dialog.spec.lp);

    press (dialog.layout.every[0]); // the user picks 1/16
    press (dialog.layout.repeat[0]);
    press (dialog.layout.repeat[1]);
    EXPECT_DOUBLE_EQ (dialog.spec.lb, 0.0625);
}

TEST_F (ExpressionWindow, TheSpeedSpanRowIsFixedAcrossThePhrase)
{
    dialog.spec.sp = 1;
    dialog.setCurveTab (2);
    dialog.resized ();
    const int before = changes;
    press (dialog.layout.curveSpan[1]);
    EXPECT_EQ (dialog.spec.ss, 0);
    EXPECT_EQ (changes, before);
    dialog.setCurveTab (1);
    dialog.resized ();
    press (dialog.layout.curveSpan[2]);
    EXPECT_EQ (dialog.spec.ds, 2);
}

TEST_F (ExpressionWindow, TheHistoryKeepsTwoHundredStepsAndWaitsForTheButton)
{
    bool held = false;
    dialog.history.anyMouseButtonDown = [&held] { return held; };
    int logged = 0;
    dialog.onHistoryChanged = [&logged] { ++logged; };
    dialog.history.commit (false); // initialises
    for (int i = 0; i < 201; ++i)
    {
        dialog.typeDepth (juce::String (i % 100));
        dialog.history.commit (false);
    }
    EXPECT_EQ (dialog.history.undoStack.size (), 200u);
    EXPECT_EQ (logged, 201);
    ASSERT_TRUE (dialog.history.undo ());
    EXPECT_FALSE (dialog.history.redoStack.empty ());
    dialog.typeDepth ("42");
    dialog.history.commit (false);
    EXPECT_TRUE (dialog.history.redoStack.empty ());

    held = true;
    dialog.typeDepth ("43");
    dialog.history.commit (false);
    EXPECT_TRUE (dialog.history.pending);
    EXPECT_NEAR (dialog.history.baseline.spec.dp, 0.42, 1e-9);
    held = false;
    dialog.history.commit (false);
    EXPECT_FALSE (dialog.history.pending);
    EXPECT_NEAR (dialog.history.undoStack.back ().spec.dp, 0.42, 1e-9);
    EXPECT_NEAR (dialog.history.baseline.spec.dp, 0.43, 1e-9);
}

TEST_F (ExpressionWindow, AGrowingWindowMovesUpInsideItsParent)
{
    juce::Component parent;
    parent.setSize (800, 900);
    parent.addAndMakeVisible (dialog);
    dialog.setTopLeftPosition (100, 880 - dialog.getHeight ());
    const int closedHeight = dialog.getHeight ();
    press (dialog.layout.advancedToggle);
    EXPECT_TRUE (dialog.advancedOpen);
    EXPECT_GT (dialog.getHeight (), closedHeight);
    EXPECT_EQ (dialog.getBottom (), 890);
    EXPECT_TRUE (ExpressionToolDialog::lastAdvancedOpen ());
    press (dialog.layout.advancedToggle);
    ExpressionToolDialog::lastAdvancedOpen () = false;
    parent.removeChildComponent (&dialog);
}

TEST_F (ExpressionWindow, TheGroupStripCountsAndTheButtonsFollowTheGroup)
{
    dialog.selectedGroupCount = 2;
    EXPECT_TRUE (dialog.groupCountText ().endsWith ("2 groups selected - Apply replaces them"));
    dialog.selectedGroupCount = 0;
    dialog.setGroupInfo (true, 5, 2, 0, 3, true);
    EXPECT_TRUE (dialog.groupCountText ().endsWith ("2 of 5 selected"));
    EXPECT_TRUE (dialog.removeGroupButton.isVisible ());
    EXPECT_TRUE (dialog.unlinkButton.isVisible ());
    EXPECT_EQ (dialog.unlinkButton.text, "Unlink 2");
    EXPECT_FALSE (dialog.joinButton.isVisible ());
    dialog.setGroupInfo (false, 1, 0, 0, 0, true);
    EXPECT_TRUE (dialog.groupCountText ().endsWith ("1 note"));
    EXPECT_FALSE (dialog.removeGroupButton.isVisible ());
    EXPECT_TRUE (dialog.joinButton.isVisible ());

    // Unlink without a question goes at once, keeping the sound.
    dialog.setGroupInfo (true, 5, 2, 0, 3, false);
    int unlinked = -1;
    dialog.shouldOfferUnlinkChoice = [] { return false; };
    dialog.onUnlink = [&unlinked] (bool keep) { unlinked = keep ? 1 : 0; };
    dialog.pressUnlink ();
    EXPECT_EQ (unlinked, 1);
}

TEST_F (ExpressionWindow, PresetsFlipsAndFit)
{
    dialog.pickShapePreset (1);
    EXPECT_EQ (dialog.shapePresetIndex, 1);
    EXPECT_DOUBLE_EQ (dialog.spec.XS.front ().v, 1.0);
    EXPECT_DOUBLE_EQ (dialog.spec.XS.back ().v, -1.0);
    dialog.flipVerticalButton.onClick ();
    EXPECT_EQ (dialog.shapePresetIndex, -1);
    EXPECT_DOUBLE_EQ (dialog.spec.XS.front ().v, -1.0);
    dialog.pickShapePreset (6);
    EXPECT_TRUE (dialog.spec.lp);
    EXPECT_EQ (dialog.spec.an, 1);
    EXPECT_TRUE (dialog.shapeEditor.tiedEndpoints);

    dialog.fitViews ();
    EXPECT_DOUBLE_EQ (dialog.shapeEditor.getViewX (), 0.0);
    EXPECT_DOUBLE_EQ (dialog.shapeEditor.getViewY (), 0.0);
}

TEST_F (ExpressionWindow, PaintsAtScaleOneAndTwo)
{
    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scaled (percent);
        ExpressionToolDialog window;
        window.spec.ln = 1;
        window.advancedOpen = true;
        window.setSize (360 * percent / 100, 480 * percent / 100);
        window.layoutKey = -1;
        window.syncControls ();
        window.resized ();
        const auto image = test::paintWindow (window, "expression-window-" + juce::String (percent) + ".png");
        // The selected span segment (Across the phrase) is lit in the accent; the others are dark.
        const auto lit = window.layout.span[1].getCentre ().translated (0.0f, 16.0f * (float) percent / 100.0f);
        const auto dark = window.layout.span[0].getCentre ().translated (0.0f, 16.0f * (float) percent / 100.0f);
        EXPECT_GT (image.getPixelAt ((int) lit.x, (int) lit.y).getBrightness (),
                   image.getPixelAt ((int) dark.x, (int) dark.y).getBrightness () + 0.15f)
            << percent;
        // The lane chip wears the slide colour.
        const auto chip = window.layout.laneChip;
        const auto edge = image.getPixelAt ((int) chip.getX () + 2, (int) chip.getCentreY ());
        EXPECT_GT (edge.getBlue (), edge.getGreen ()) << percent;
        EXPECT_FALSE (window.layout.combine[2].isEmpty ());
    }
}

TEST (ExpressionChips, TheAddChipSizesToItsLabelAndTheCutChipSplitsItsRow)
{
    test::ScopedUiScale scale (100);
    ExprAddChip chip ("Add to this shape", juce::Colour (expressionLaneColour (0)));
    EXPECT_EQ (chip.getHeight (), 22);
    EXPECT_GT (chip.getWidth (), 60);
    int clicks = 0;
    chip.onClick = [&clicks] { ++clicks; };
    chip.mouseDown (test::pressAt (chip, {5, 5}));
    EXPECT_EQ (clicks, 1);
    test::paintWindow (chip, "expression-add-chip.png");

    ExprCutChip cut (0);
    EXPECT_EQ (cut.getWidth (), 270);
    int chosen = -1, dismissed = 0;
    cut.onModeChosen = [&chosen] (int m) { chosen = m; };
    cut.onDismiss = [&dismissed] { ++dismissed; };
    cut.mouseDown (test::pressAt (cut, cut.buttonArea (1).getCentre ().roundToInt ()));
    EXPECT_EQ (chosen, 1);
    EXPECT_EQ (cut.mode, 1);
    cut.mouseDown (test::pressAt (cut, cut.tickBox ().getCentre ().roundToInt ()));
    EXPECT_EQ (dismissed, 1);
    const auto image = test::paintWindow (cut, "expression-cut-chip.png");
    const auto split = cut.buttonArea (1).getCentre ();
    const auto whole = cut.buttonArea (0).getCentre ();
    EXPECT_NE (image.getPixelAt ((int) split.x - 20, (int) split.y + 6),
               image.getPixelAt ((int) whole.x - 20, (int) whole.y + 6));
}

// The font functions take the interface scale themselves: at twice the scale the window's title
// and a chip's label are twice as tall, not four times.
TEST (ExpressionTexts, AtTwiceTheScaleTheTextsAreTwiceAsTall)
{
    const auto inkHeight = [] (const juce::Image& image, juce::Rectangle<int> area)
    { return test::inkHeight (image, area, 0.45f); };
    // Each case paints at scale k and gives the image and where its text lies.
    using Painted = std::pair<juce::Image, juce::Rectangle<int>>;
    const std::pair<const char*, std::function<Painted (float k)>> cases[] = {
        {"window title",
         [] (float k)
         {
             ExpressionToolDialog window;
             window.setSize ((int) (360 * k), (int) (480 * k));
             window.layoutKey = -1;
             window.syncControls ();
             window.resized ();
             auto image = test::paintWindow (window, "expression-title-" + juce::String ((int) (k * 100)) + ".png");
             return Painted{image, window.layout.title.getSmallestIntegerContainer ()};
         }},
        {"add chip",
         [] (float k)
         {
             ExprAddChip chip ("Add to this shape", juce::Colour (expressionLaneColour (0)));
             auto image = test::paintWindow (chip, "expression-chip-" + juce::String ((int) (k * 100)) + ".png");
             // The label, inside the chip's outline and right of its plus.
             const auto label = chip.getLocalBounds ().withTrimmedLeft ((int) (21 * k)).reduced ((int) (3 * k));
             return Painted{image, label};
         }},
    };
    for (const auto& [name, paint] : cases)
    {
        int heights[2] = {};
        for (const int percent : {100, 200})
        {
            test::ScopedUiScale scaled (percent);
            const auto [image, area] = paint ((float) percent / 100.0f);
            ASSERT_FALSE (area.isEmpty ()) << name;
            heights[percent / 100 - 1] = inkHeight (image, area);
        }
        EXPECT_GT (heights[0], 5) << name;
        EXPECT_NEAR ((double) heights[1] / std::max (heights[0], 1), 2.0, 0.35)
            << name << " at 100 %: " << heights[0] << ", at 200 %: " << heights[1];
    }
}

} // namespace quirkstave
