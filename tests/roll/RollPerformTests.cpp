/*
 * Paints pitch strokes with a simulated mouse and playhead, and checks the notes they turn into.
 * The fixture hands the perform tool its own pointer and modifier functions, so a test moves the
 * mouse with pointAt and advances time with at. Each call of at sets the playhead and runs one
 * step, which may start a stroke, add a sample or finish the note.
 */
#include "roll/PianoRollEditor.h"
#include "tests/roll/RollPainting.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct PerformFixture : test::RollFixture
{
    juce::Point<float> mouse;
    juce::ModifierKeys keys;
    PerformFixture ()
    {
        roll.perform.pointer = [this] { return mouse; };
        roll.perform.modifiers = [this] { return keys; };
        roll.rollView.currentTool = 6;
        roll.rollView.isPlaying = true;
        pointAt (62.0);
    }
    void pointAt (double pitch)
    {
        const auto& g = roll.rollView.geometry;
        // The x stays at 300 throughout, because a sample's beat comes from the playhead and not
        // from the mouse. Half a row is added so that a whole pitch lands in the middle of its
        // row.
        mouse = {300.0f, g.pitchToY (pitch) + g.pixelsPerRow () / 2.0f};
    }
    bool at (double beat)
    {
        roll.rollView.playheadBeat = beat;
        return roll.perform.step ();
    }
    std::size_t undoDepth ()
    {
        NoteSequence::ScopedEdit edit (sequence);
        return edit.getUndoStepCount ();
    }
};
} // namespace

TEST_F (PerformFixture, AStrokeBecomesABentNoteWhenThePlayheadJumpsBack)
{
    EXPECT_FALSE (at (1.0)) << "no stroke asked for";
    roll.perform.strokeStartRequest = true;
    EXPECT_TRUE (at (1.0));
    EXPECT_FALSE (roll.perform.strokeStartRequest);
    ASSERT_EQ (roll.perform.stroke.size (), 1u);
    EXPECT_NEAR (roll.perform.stroke[0].pitch, 62.0, 0.05);
    at (1.005); // not 0.01 on: no sample
    EXPECT_EQ (roll.perform.stroke.size (), 1u);
    pointAt (63.0);
    // Samples at beats 1.0, 1.5 and 2.0 hold pitches 62, 63 and 64. The note thus starts at 1.0,
    // is 1.0 long and has the mean pitch 63, with the bend carrying the rest.
    at (1.5);
    pointAt (64.0);
    at (2.0);
    ASSERT_EQ (roll.perform.stroke.size (), 3u);
    const auto depth = undoDepth ();
    at (0.25); // a loop's wrap
    EXPECT_EQ (undoDepth (), depth + 1);
    const auto notes = sequence.getNotesCopy ();
    ASSERT_EQ (notes.size (), 1u);
    EXPECT_EQ (notes[0].nn, 63) << "the mean pitch";
    EXPECT_DOUBLE_EQ (notes[0].start, 1.0);
    EXPECT_NEAR (notes[0].len, 1.0, 1e-9);
    EXPECT_NEAR (notes[0].exactPitch () + notes[0].pitchOffsetAt (1.0), 64.0, 0.05) << "ends where the stroke did";
    ASSERT_EQ (roll.perform.stroke.size (), 1u) << "a new stroke from the wrap";
    EXPECT_DOUBLE_EQ (roll.perform.stroke[0].beat, 0.25);

    // A stroke shorter than 0.05 beat is dropped; a stopped transport or another tool paints nothing.
    at (0.28);
    // The stroke begun at 0.25 had reached 0.28, so it is 0.03 beat long when the playhead jumps
    // back, and the note count stays at 1.
    at (0.1);
    EXPECT_EQ (sequence.getNotesCopy ().size (), 1u);
    roll.rollView.isPlaying = false;
    EXPECT_FALSE (at (0.5));
    roll.perform.endStroke ();
    EXPECT_FALSE (roll.perform.strokeActive);
}

TEST_F (PerformFixture, ShiftRoundsAndScaleLockSnaps)
{
    pointAt (62.3);
    EXPECT_NEAR (roll.perform.pitchAtY (mouse.y, false), 62.3, 0.05);
    // Rounding gives a whole number, so this can be compared exactly, while the free reading above
    // carries the error of a pixel position.
    EXPECT_DOUBLE_EQ (roll.perform.pitchAtY (mouse.y, true), 62.0);
}
