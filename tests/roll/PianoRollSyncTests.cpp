/*
 * Checks that the roll's own copy of the notes follows the model, and that its view follows the
 * component's size. Model changes reach the roll through syncFromModel or setSequence, and
 * getNotes and getUsedPitchMask then show the result. The layout tests resize the roll and read
 * its geometry back.
 */
#include "roll/PianoRollEditor.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct RollFixture : ::testing::Test
{
    // Declared first, so JUCE is up before the roll is built and shut down after it is gone. The
    // sequence likewise precedes the roll that refers to it.
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll { sequence };
};
} // namespace

TEST_F (RollFixture, FollowsTheModelOnTheNextSyncAndUndoPutsItBack)
{
    roll.syncFromModel ();
    EXPECT_TRUE (roll.getNotes ().empty ());

    // Taken before the add, so that undo leads back to the empty sequence.
    sequence.pushUndoSnapshot ();
    const int id = sequence.addNoteAt (67, 2.0, 1.0);
    EXPECT_TRUE (roll.getNotes ().empty ()); // the roll works on its own copy until it syncs

    roll.syncFromModel ();
    ASSERT_EQ (roll.getNotes ().size (), 1u);
    EXPECT_EQ (roll.getNotes ()[0].id, id);
    EXPECT_EQ (roll.getNotes ()[0].nn, 67);
    EXPECT_TRUE (roll.getUsedPitchMask ().test (67));

    sequence.undo ();
    roll.syncFromModel ();
    EXPECT_TRUE (roll.getNotes ().empty ());
    EXPECT_FALSE (roll.getUsedPitchMask ().test (67));
}

TEST_F (RollFixture, ANewSequenceIsCopiedEvenAtTheSameVersion)
{
    NoteSequence other;
    other.addNoteAt (48, 0.0, 4.0);
    roll.syncFromModel ();
    // No sync follows, so setSequence has to make the copy itself.
    roll.setSequence (other, 16.0);
    ASSERT_EQ (roll.getNotes ().size (), 1u);
    EXPECT_EQ (roll.getNotes ()[0].nn, 48);
    EXPECT_DOUBLE_EQ (roll.getTimeOffset (), 16.0);
}

TEST_F (RollFixture, GeometryFollowsTheComponentSize)
{
    roll.setSize (800, 400);
    EXPECT_EQ (roll.getGeometry ().width, 800);
    EXPECT_FLOAT_EQ (roll.getGeometry ().pixelsPerRow (), 12.48f);
}

TEST_F (RollFixture, TheFirstUsableLayoutCentresOnPitch72)
{
    roll.setBounds (0, 0, 800, 0);
    EXPECT_FALSE (roll.isInitialLayoutDone ()) << "a height of 0 waits for the next layout";
    roll.setBounds (0, 0, 800, 600);
    EXPECT_TRUE (roll.isInitialLayoutDone ());
    // With 25 rows in view, 127 - 72 + 0.5 - 12.5 = 43 puts the middle of pitch 72's row at half
    // height.
    EXPECT_FLOAT_EQ (roll.getGeometry ().scrollY, 43.0f);
}

TEST_F (RollFixture, AnEarlierScrollIsKeptByTheFirstLayout)
{
    roll.setView (0.0f, 20.0f, 2.0f, 5.12f);
    roll.setBounds (0, 0, 800, 600);
    EXPECT_TRUE (roll.isInitialLayoutDone ());
    EXPECT_FLOAT_EQ (roll.getGeometry ().scrollY, 20.0f);
}
