/*
 * Tests a dialog for joining notes, in which preset cells and segment controls change public
 * fields and each change may be recorded, previewed and laid out again. Turning Randomize on swaps
 * the single grid for a Min and a Max row and alters the dialog's height, so control rectangles
 * have to be read after that press. Undo and redo go through stepHistory (), with false for back
 * and true for forward, and must restore the layout along with the values. Cells and segments are
 * kept in unscaled units, while the two child buttons have real pixel bounds.
 */
#include "gui/tools/timing/JoinSettingsDialog.h"
#include "tests/gui/tools/timing/TimingWindowSupport.h"
#include "tools/timing/JoinSettings.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
struct JoinPanel : ::testing::Test
{
    test::ScopedUiScale scale{100};
    JoinSettingsDialog dialog;
    int previews = 0, reseeds = 0, applies = 0, cancels = 0;

    JoinPanel ()
    {
        dialog.onPreview = [this] { ++previews; };
        dialog.onReseed = [this] { ++reseeds; };
        dialog.onApply = [this] { ++applies; };
        dialog.onCancel = [this] { ++cancels; };
        dialog.applyEnabled = true;
        // Makes the state set up so far the starting point, so that a test's first change is the
        // first undo step.
        dialog.resetHistory ();
        dialog.setSize (420, 300);
    }
    void press (juce::Point<float> at) { dialog.mouseDown (test::pressAtLogical (dialog, at, 1.0f)); }
};

TEST_F (JoinPanel, LaysOutBothHeights)
{
    EXPECT_EQ (dialog.getHeight (), 300);
    // Both buttons keep 14 from the sides and 12 from the bottom: 300 - 12 - 36 = 252 and 420 - 14
    // - 110 = 296.
    EXPECT_EQ (dialog.applyButton.getBounds (), juce::Rectangle<int> (14, 252, 110, 36));
    EXPECT_EQ (dialog.cancelButton.getBounds (), juce::Rectangle<int> (296, 252, 110, 36));
    press (dialog.randomizeSegments[0].getCentre ());
    EXPECT_TRUE (dialog.randomize);
    EXPECT_EQ (dialog.getHeight (), 296);
    EXPECT_EQ (dialog.randomizeSegments.size (), 3u) << "Seed appears";
    EXPECT_EQ (dialog.minRowY, 156);
    EXPECT_EQ (dialog.maxRowY, 190);

    test::ScopedUiScale doubled (200);
    dialog.setSize (840, 600);
    // The dialog corrects the 600 it was given to twice its own 296. The button follows at 2 *
    // (296 - 12 - 36) = 496.
    EXPECT_EQ (dialog.getHeight (), 592);
    EXPECT_EQ (dialog.applyButton.getY (), 496);
}

TEST_F (JoinPanel, PresetsRecordStepsOnlyWhenSomethingChangesButAlwaysPreview)
{
    press (dialog.gridCells[3].getCentre ());
    EXPECT_DOUBLE_EQ (dialog.transitionLength, joinPresetBeats (3));
    // The stack grows only if the press altered a value, otherwise undo would have steps that seem
    // to do nothing.
    EXPECT_EQ (dialog.undoStack.size (), 1u);
    press (dialog.gridCells[3].getCentre ());
    EXPECT_EQ (dialog.undoStack.size (), 1u) << "the same preset again records nothing";
    EXPECT_EQ (previews, 2) << "but still previews";
    press ({200.0f, 230.0f}); // the hint line: nothing
    EXPECT_EQ (previews, 2);
}

TEST_F (JoinPanel, UndoOfRandomizeRestoresTheLayoutAndRedoTheSameSeed)
{
    press (dialog.randomizeSegments[0].getCentre ());
    // The third segment exists only while Randomize is on, so the order of these two presses
    // matters.
    press (dialog.randomizeSegments[2].getCentre ());
    const auto seed = dialog.seed;
    EXPECT_EQ (reseeds, 1);
    EXPECT_TRUE (dialog.stepHistory (false)); // the seed
    EXPECT_TRUE (dialog.stepHistory (false)); // Randomize
    EXPECT_FALSE (dialog.randomize);
    EXPECT_EQ (dialog.getHeight (), 300);
    // The stack is empty again; a refused step returns false and must not report a seed either.
    EXPECT_FALSE (dialog.stepHistory (false));
    EXPECT_TRUE (dialog.stepHistory (true));
    EXPECT_TRUE (dialog.stepHistory (true));
    EXPECT_EQ (dialog.seed, seed);
    // One from the press on Seed, two from the undos and two from the redos.
    EXPECT_EQ (reseeds, 5) << "every undo and redo reports the seed";
}

TEST_F (JoinPanel, MinAndMaxPushEachOther)
{
    press (dialog.randomizeSegments[0].getCentre ());
    dialog.minIndex = 0;
    dialog.maxIndex = 3; // "1/4"
    // Cell 4 lies above the current maximum of 3. The press is accepted all the same and drags the
    // maximum up with it, so minIndex <= maxIndex holds.
    press (dialog.minCells[4].getCentre ());
    EXPECT_EQ (dialog.minIndex, 4);
    EXPECT_EQ (dialog.maxIndex, 4);
    // The lengths in beats have to follow the indices at both ends, including the end that was
    // only pushed.
    EXPECT_DOUBLE_EQ (dialog.randomMin, joinPresetBeats (4));
    EXPECT_DOUBLE_EQ (dialog.randomMax, joinPresetBeats (4));
    EXPECT_EQ (dialog.lengthText (),
               joinPresetLabel (4) + " " + juce::String::charToString (0x2013) + " " + joinPresetLabel (4));
    // The same rule the other way round: a maximum of 1 pulls the minimum down from 4.
    press (dialog.maxCells[1].getCentre ());
    EXPECT_EQ (dialog.minIndex, 1);
    EXPECT_EQ (dialog.maxIndex, 1);
    press (dialog.voiceSegments[1].getCentre ());
    EXPECT_FALSE (dialog.smartVoices);
}

TEST_F (JoinPanel, KeysAndTheLengthText)
{
    // Return with a modifier is left for others, so only the plain key applies.
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (cancels, 1);
    EXPECT_EQ (applies, 1);
    // Very short lengths get a word; other lengths are written in beats with three decimals.
    dialog.transitionLength = 0.01;
    EXPECT_EQ (dialog.lengthText (), "Instant");
    dialog.transitionLength = 0.5;
    EXPECT_EQ (dialog.lengthText (), "0.500 beats");
}

TEST_F (JoinPanel, ApplyIsDisabledWithoutTwoNotes)
{
    dialog.applyEnabled = false;
    // applyEnabled is a plain field, so the layout has to run again to carry it over to the
    // button.
    dialog.resized ();
    dialog.applyButton.mouseUp (test::pressAt (dialog.applyButton, {5, 5}));
    EXPECT_EQ (applies, 0);
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (applies, 1) << "Return still reaches the roll, which leaves the notes alone";
}

TEST_F (JoinPanel, PaintsTheChosenPresetLitAtBothScales)
{
    dialog.transitionLength = joinPresetBeats (2);

    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scaled (percent);
        const float s = (float) percent / 100.0f;
        dialog.setSize (420 * percent / 100, 300 * percent / 100);
        const auto image = test::paintWindow (dialog, "join-panel-" + juce::String (percent) + ".png");
        const auto chosen = dialog.gridCells[2], other = dialog.gridCells[5];
        // The cells are in unscaled units and s turns them into pixels, so one pair of offsets
        // works at both scales.
        EXPECT_GT (test::brightnessAt (image, {chosen.getX () + 6.0f, chosen.getY () + 6.0f}, s),
                   test::brightnessAt (image, {other.getX () + 6.0f, other.getY () + 6.0f}, s) + 0.2f)
            << percent;
    }
}
// The Voices control is the plainer one (no top lines, lighter idle label), Cancel is a filled
// button, and presets the other end of the range rules out fade to 30 %.
TEST_F (JoinPanel, TheVoicesControlIsPlainCancelIsFilledAndRuledOutPresetsFade)
{
    test::ScopedUiScale scaled (200);
    const float s = 2.0f;
    dialog.setSize (840, 600);
    dialog.smartVoices = false; // Smart is the unselected segment
    auto image = test::paintWindow (dialog, "join-panel-voices.png");
    const auto smart = dialog.voiceSegments[0];
    // Captures image by reference, so after image is painted again it reads the new picture.
    const auto pixel = [&] (float lx, float ly) { return image.getPixelAt ((int) (lx * s), (int) (ly * s)); };

    // Just under the top edge and a little further down: the same fill, no lighter line.
    const float x = smart.getX () + 8.0f;
    // Three quarters of a unit and one unit further down are different pixel rows only because the
    // scale is 200 %.
    EXPECT_LT (std::abs (pixel (x, smart.getY () + 0.75f).getBrightness ()
                         - pixel (x, smart.getY () + 1.75f).getBrightness ()),
               0.03f);
    // The idle label's strokes reach 0xffb0bec5.
    int brightest = 0;
    // The brightest red value stands for the label, as strokes are blurred at their edges. Four
    // pixels are left out on each side to keep the segment's borders from being measured.
    for (int py = (int) (smart.getY () * s); py < (int) (smart.getBottom () * s); ++py)
        for (int px = (int) (smart.getX () * s) + 4; px < (int) (smart.getRight () * s) - 4; ++px)
            brightest = std::max (brightest, (int) image.getPixelAt (px, py).getRed ());
    EXPECT_GE (brightest, 0xa8) << "lighter than the other controls' 0x94";
    EXPECT_LE (brightest, 0xb4);
    // Cancel is filled with its slate, as Apply is with its green.
    const auto cancel = dialog.cancelButton.getBounds ();
    // These are a child component's bounds and already in pixels, so they are not multiplied by s.
    EXPECT_GT (image.getPixelAt (cancel.getX () + 8, cancel.getCentreY ()).getBrightness (), 0.35f);

    // With the range 0..3, the Min row's presets 4..7 fade against 0..2.
    dialog.mouseDown (test::pressAtLogical (dialog, dialog.randomizeSegments[0].getCentre (), s));
    // Stops the test here if the press missed, since the checks on the Min and Max rows mean
    // nothing without Randomize.
    ASSERT_TRUE (dialog.randomize);
    dialog.minIndex = 0;
    dialog.maxIndex = 3;
    image = test::paintWindow (dialog, "join-panel-range.png");
    // The brightest pixel of a cell is that of its label, so comparing two cells measures how far
    // one label is faded.
    const auto labelPeak = [&] (juce::Rectangle<float> cell)
    {
        float peak = 0.0f;
        for (int py = (int) (cell.getY () * s); py < (int) (cell.getBottom () * s); ++py)
            for (int px = (int) (cell.getX () * s) + 3; px < (int) (cell.getRight () * s) - 3; ++px)
                peak = std::max (peak, image.getPixelAt (px, py).getBrightness ());
        return peak;
    };
    const float inRange = labelPeak (dialog.minCells[2]), ruledOut = labelPeak (dialog.minCells[5]);
    // Cell 5 is above the maximum of 3 and cell 2 below it. The tolerance leaves room for the
    // background showing through the faded text.
    EXPECT_NEAR (ruledOut / inRange, 0.3f, 0.08f) << ruledOut << " against " << inRange;
    EXPECT_NEAR (labelPeak (dialog.maxCells[5]), inRange, 0.05f) << "the Max row fades only below the minimum";
}

} // namespace
} // namespace quirkstave
