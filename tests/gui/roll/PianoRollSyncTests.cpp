/*
 * Checks the piano roll editor as a view with its own copy of a note sequence: an edit to the
 * sequence shows in the roll's notes, lanes and used-pitch mask once syncFromModel or setSequence
 * has run. The tests therefore edit the sequence, sync, and compare what the roll returns. The
 * rest set state on the roll directly and check groove, first layout, point highlighting and the
 * led playhead. One test stands apart and clamps an automation point's handles without a roll.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/TimelineLength.h"
#include "gui/roll/pointer/LaneHandles.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct RollFixture : ::testing::Test
{
    // Members are built in this order and destroyed in reverse, so JUCE is running for the roll's
    // whole life and the sequence exists before the roll is built on it and outlives it.
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
};
} // namespace

TEST_F (RollFixture, FollowsTheModelOnTheNextSyncAndUndoPutsItBack)
{
    roll.syncFromModel ();
    EXPECT_TRUE (roll.getNotes ().empty ());

    // The snapshot has to come before the edit: undo returns to the state it holds, here the empty
    // sequence.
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

TEST_F (RollFixture, TheUsedPitchesFollowTheNotesThatMoveAndASwitchedSequence)
{
    // The reference value: a mask counted from nothing over the notes the roll holds. The roll's
    // own mask must equal it after each kind of change, so a pitch left over or dropped along the
    // way shows up.
    const auto countedAfresh = [] (const std::vector<NoteData>& notes)
    {
        PitchUseCounts use;
        for (const auto& n : notes)
            use.add (n);
        return use.usedPitchMask ();
    };
    std::vector<NoteData> notes;
    for (int i = 0; i < 40; ++i)
    {
        NoteData n;
        // Pitches run from 50 to 57, five notes on each. The highest bend is 53 + 1.5 = 54.5, so
        // only the notes on 57 themselves keep 57 in use, and the mask can lose it once they have
        // gone.
        n.nn = 50 + i % 8;
        n.start = i * 0.5;
        n.len = 0.5;
        PitchPoint bend;
        bend.p = i % 3 == 0 && n.nn < 54 ? 1.5 : 0.0; // bends reach 55 at most
        n.PP.push_back (bend);
        notes.push_back (n);
    }
    sequence.setNotes (notes);
    roll.syncFromModel ();
    EXPECT_EQ (roll.getUsedPitchMask (), countedAfresh (roll.getNotes ()));

    // Every note on 57 moves up an octave, one by one, then one goes: 57 is used no more.
    for (const auto& n : std::vector<NoteData> (roll.getNotes ()))
        if (n.nn == 57)
        {
            // The loop walks a copy because each sync can replace the roll's own list. Five notes
            // move, and 57 has to stay in the mask until the fifth has left it.
            sequence.moveNote (n.id, 69, n.start);
            roll.syncFromModel ();
            EXPECT_EQ (roll.getUsedPitchMask (), countedAfresh (roll.getNotes ()));
        }
    EXPECT_FALSE (roll.getUsedPitchMask ().test (57));
    EXPECT_TRUE (roll.getUsedPitchMask ().test (69));
    sequence.removeNote (roll.getNotes ()[3].id);
    roll.syncFromModel ();
    EXPECT_EQ (roll.getUsedPitchMask (), countedAfresh (roll.getNotes ()));

    NoteSequence other;
    other.addNoteAt (90, 0.0, 1.0);
    roll.setSequence (other, 0.0);
    EXPECT_EQ (roll.getUsedPitchMask (), countedAfresh (roll.getNotes ()));
    // Pitch 50 was used by the first sequence only, so its bit must not survive the switch.
    EXPECT_FALSE (roll.getUsedPitchMask ().test (50));
    roll.setSequence (sequence, 0.0);
    EXPECT_EQ (roll.getUsedPitchMask (), countedAfresh (roll.getNotes ()));
}

TEST_F (RollFixture, ANewSequenceIsCopiedEvenAtTheSameVersion)
{
    NoteSequence other;
    other.addNoteAt (48, 0.0, 4.0);
    roll.syncFromModel ();
    // No sync follows: setSequence itself has to bring in the new notes, although the roll was
    // already up to date with its former sequence.
    roll.setSequence (other, 16.0);
    ASSERT_EQ (roll.getNotes ().size (), 1u);
    EXPECT_EQ (roll.getNotes ()[0].nn, 48);
    EXPECT_DOUBLE_EQ (roll.getTimeOffset (), 16.0);
}

TEST_F (RollFixture, ASwitchedPatternBringsItsOwnGrooveBack)
{
    GrooveSettings swung;
    swung.on = true;
    swung.swing = 0.5f;
    swung.division = 2;
    roll.setGrooveSettings (swung); // the pattern holds it now
    NoteSequence straight;          // a pattern without a groove
    roll.setSequence (straight, 0.0);
    EXPECT_FALSE (roll.grooveSettings ().isActive ()) << "the other pattern's grid is straight";
    // Nothing of the swung pattern may linger: 0.5 and 2 give way to the 0 and 4 of a pattern that
    // was never given a groove.
    EXPECT_EQ (roll.grooveSettings ().swing, 0.0f);
    EXPECT_EQ (roll.grooveSettings ().division, 4);
    roll.setSequence (sequence, 0.0);
    EXPECT_TRUE (roll.grooveSettings ().isActive ()) << "back on the swung pattern";
    EXPECT_EQ (roll.grooveSettings ().swing, 0.5f);
    EXPECT_EQ (roll.grooveSettings ().division, 2);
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
    EXPECT_FLOAT_EQ (roll.getGeometry ().scrollY, 43.0f);
}

TEST_F (RollFixture, AnEarlierScrollIsKeptByTheFirstLayout)
{
    // The second argument is the vertical scroll. It is set before any layout, so the first layout
    // must leave 20 alone instead of choosing 43, as it does at the same size in the test above.
    roll.setView (0.0f, 20.0f, 2.0f, 5.12f);
    roll.setBounds (0, 0, 800, 600);
    EXPECT_TRUE (roll.isInitialLayoutDone ());
    EXPECT_FLOAT_EQ (roll.getGeometry ().scrollY, 20.0f);
}

TEST_F (RollFixture, LanesAreCopiedWhenOnlyTheirVersionMoved)
{
    // This sync brings the roll up to date, so the next one finds a new lane and no changed note.
    roll.syncFromModel ();
    EXPECT_TRUE (roll.getLanes ().empty ());
    sequence.addCCLane (74, "Brightness", 0);
    roll.syncFromModel ();
    ASSERT_EQ (roll.getLanes ().size (), 1u);
    EXPECT_EQ (roll.getLanes ()[0].cc, 74);
}

TEST_F (RollFixture, APointIsHighlightedWhenSelectedOrAtAHoveredSegmentsEnds)
{
    roll.rollView.selectedPoints.insert ({4, 2});
    // A segment goes by its note's id and the index of its first point: segment 1 of note 7 joins
    // points 1 and 2, so both light up and point 3 does not.
    roll.rollView.hoveredSegmentNoteId = 7;
    roll.rollView.hoveredSegmentIndex = 1;
    EXPECT_TRUE (roll.isPointHighlighted (4, 2));
    EXPECT_TRUE (roll.isPointHighlighted (7, 1));
    EXPECT_TRUE (roll.isPointHighlighted (7, 2));
    EXPECT_FALSE (roll.isPointHighlighted (7, 3));
    EXPECT_FALSE (roll.isPointHighlighted (4, 1));
}

TEST (ClampHandleHeights, KeepsValuePlusHandleInsideTheUnitRange)
{
    AutomationPoint p;
    // Handle heights are relative to the point's value. 0.8 + 0.5 would reach 1.3, so the incoming
    // one is cut to 0.2; 0.8 - 1.0 would fall to -0.2, so the outgoing one is cut to -0.8.
    p.v = 0.8;
    p.hiy = 0.5;
    p.hoy = -1.0;
    clampHandleHeights (p);
    EXPECT_DOUBLE_EQ (p.hiy, 0.2);
    EXPECT_DOUBLE_EQ (p.hoy, -0.8);
}

TEST_F (RollFixture, TheLedPlayheadAddsTheLeadAndWrapsAtTheLoop)
{
    struct Case
    {
        double lead;
        int follow;
        bool leadActive, reveal;
        double wrapEnd, wrapStart, transport, shown;
    };
    // In the looped row 7.5 + 1.0 = 8.5 lies 0.5 past the end at 8, which gives 4 + 0.5 = 4.5. A
    // wrap beat of -1 means that none is set.
    const Case cases[] = {
        {0.0, 1, false, false, -1.0, -1.0, 3.0, 3.0},       // no lead
        {0.5, 0, false, false, -1.0, -1.0, 3.0, 3.0},       // follow off and no reveal lead
        {0.5, 0, true, true, -1.0, -1.0, 3.0, 3.5},         // the reveal lead
        {0.5, 1, false, false, -1.0, -1.0, 3.0, 3.5},       // following
        {1.0, 1, false, false, 8.0, 4.0, 7.5, 4.5},         // past the loop end: wrapped to its start
        {1.0, 1, false, false, 8.0, -1.0, 7.5, 8.0 - 1e-6}, // no loop start: just before the end
        {1.0, 1, false, false, 8.0, 9.0, 7.5, 8.0 - 1e-6},  // a start past the end counts as none
    };
    for (const auto& c : cases)
    {
        // One roll serves all rows, so every field is written each time; a value left from the row
        // before would change the result.
        roll.rollView.playheadLeadBeats = c.lead;
        roll.rollView.followMode = c.follow;
        roll.rollView.playheadLeadActive = c.leadActive;
        roll.rollView.revealMode = c.reveal;
        roll.rollView.playheadWrapEndBeat = c.wrapEnd;
        roll.rollView.playheadWrapStartBeat = c.wrapStart;
        EXPECT_DOUBLE_EQ (roll.ledPlayheadBeat (c.transport), c.shown);
    }

    roll.rollView.displayPlayheadBeat = 0.0;
    EXPECT_EQ (roll.displayedPlayheadBeat (), 0.0) << "an explicit 0 is used as it is";
    // A negative display beat means none is set, and the roll falls back on playheadBeat. Zero is
    // a real position, so the test for "unset" must not include it.
    roll.rollView.displayPlayheadBeat = -1.0;
    roll.rollView.playheadBeat = 2.0;
    // With follow off, the lead of 1.0 left by the last row is not added to the 2.0.
    roll.rollView.followMode = 0;
    EXPECT_EQ (roll.displayedPlayheadBeat (), 2.0);
}
