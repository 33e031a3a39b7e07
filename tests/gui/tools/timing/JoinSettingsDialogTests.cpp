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
        dialog.onSeedChanged = [this] { ++reseeds; };
        dialog.onApply = [this] { ++applies; };
        dialog.onCancel = [this] { ++cancels; };
        dialog.applyEnabled = true;
        dialog.resetHistory ();
        dialog.setSize (420, 300);
    }
    void press (juce::Point<float> at) { dialog.mouseDown (test::pressAtLogical (dialog, at, 1.0f)); }
};

TEST_F (JoinPanel, LaysOutBothHeights)
{
    EXPECT_EQ (dialog.getHeight (), 300);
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
    EXPECT_EQ (dialog.getHeight (), 592);
    EXPECT_EQ (dialog.applyButton.getY (), 496);
}

TEST_F (JoinPanel, PresetsRecordStepsOnlyWhenSomethingChangesButAlwaysPreview)
{
    press (dialog.gridCells[3].getCentre ());
    EXPECT_DOUBLE_EQ (dialog.transitionLength, joinPresetBeats (3));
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
    press (dialog.randomizeSegments[2].getCentre ());
    const auto seed = dialog.seed;
    EXPECT_EQ (reseeds, 1);
    EXPECT_TRUE (dialog.stepHistory (false)); // the seed
    EXPECT_TRUE (dialog.stepHistory (false)); // Randomize
    EXPECT_FALSE (dialog.randomize);
    EXPECT_EQ (dialog.getHeight (), 300);
    EXPECT_FALSE (dialog.stepHistory (false));
    EXPECT_TRUE (dialog.stepHistory (true));
    EXPECT_TRUE (dialog.stepHistory (true));
    EXPECT_EQ (dialog.seed, seed);
    EXPECT_EQ (reseeds, 5) << "every undo and redo reports the seed";
}

TEST_F (JoinPanel, MinAndMaxPushEachOther)
{
    press (dialog.randomizeSegments[0].getCentre ());
    dialog.minIndex = 0;
    dialog.maxIndex = 3; // "1/4"
    press (dialog.minCells[4].getCentre ());
    EXPECT_EQ (dialog.minIndex, 4);
    EXPECT_EQ (dialog.maxIndex, 4);
    EXPECT_DOUBLE_EQ (dialog.randomMin, joinPresetBeats (4));
    EXPECT_DOUBLE_EQ (dialog.randomMax, joinPresetBeats (4));
    EXPECT_EQ (dialog.lengthText (),
               joinPresetLabel (4) + " " + juce::String::charToString (0x2013) + " " + joinPresetLabel (4));
    press (dialog.maxCells[1].getCentre ());
    EXPECT_EQ (dialog.minIndex, 1);
    EXPECT_EQ (dialog.maxIndex, 1);
    press (dialog.voiceSegments[1].getCentre ());
    EXPECT_FALSE (dialog.smartVoices);
}

TEST_F (JoinPanel, KeysAndTheLengthText)
{
    EXPECT_FALSE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (cancels, 1);
    EXPECT_EQ (applies, 1);
    dialog.transitionLength = 0.01;
    EXPECT_EQ (dialog.lengthText (), "Instant");
    dialog.transitionLength = 0.5;
    EXPECT_EQ (dialog.lengthText (), "0.500 beats");
}

TEST_F (JoinPanel, ApplyIsDisabledWithoutTwoNotes)
{
    dialog.applyEnabled = false;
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
        EXPECT_GT (test::brightnessAt (image, {chosen.getX () + 6.0f, chosen.getY () + 6.0f}, s),
                   test::brightnessAt (image, {other.getX () + 6.0f, other.getY () + 6.0f}, s) + 0.2f)
            << percent;
    }
}
} // namespace
} // namespace quirkstave
