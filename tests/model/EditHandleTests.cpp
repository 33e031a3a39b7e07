/*
 * Checks who owns what when a NoteSequence is edited, published, switched to a state or undone.
 * The first two tests hold one pointer across two publishes: they write, publish, write again and
 * read the published guard, which must show the first write until the second publish. The state
 * test appends points after a switch and after an undo, then looks for them where they must not
 * appear. The last two cover the note pieces: lists share them and can be moved but not copied,
 * and assigning over a guard lets go of what it held.
 */
#include "model/NoteSequence.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace quirkstave;
using quirkstave::test::ap;

// A ScopedEdit hands out raw pointers to notes and lanes; writing through them after
// a publish inside the same edit must reach only the live model.

TEST (EditHandles, NoteWrittenAfterAPublishLeavesTheSnapshotAlone)
{
    // With and without layer descriptions: a stripped note is published from a cached copy that
    // must not go stale either.
    for (const bool withDescriptions : {false, true})
    {
        NoteSequence seq;
        NoteData n;
        n.nn = 60;
        n.len = 1;

        if (withDescriptions)
        {
            ExpressionLayer layer;
            layer.XS = {ap (0, 0), ap (1, 1)};
            n.ExprLayer.push_back (layer);
        }

        const int id = seq.addNote (n);
        NoteSequence::ScopedEdit edit (seq);
        auto& note = *edit.findNoteForEdit (id);
        note.vel = 10;
        edit.publish ();
        note.vel = 20;

        {
            auto guard = seq.acquirePublishedNotes ();
            EXPECT_EQ (guard.notes ()[0].vel, 10) << withDescriptions;
        }

        // The pointer is written again after a snapshot was read, so a publish that took this note
        // for unchanged would still show 10.
        note.vel = 30;
        edit.publish ();
        EXPECT_EQ (seq.acquirePublishedNotes ().notes ()[0].vel, 30) << withDescriptions;
        EXPECT_EQ (edit.getNote (0).vel, 30);
        EXPECT_EQ (&edit.getNote (0), &note) << "the handle stays the live note";
    }
}

TEST (EditHandles, LaneWrittenAfterARepublishLeavesThePublishedLanesAlone)
{
    NoteSequence seq;
    const int id = seq.addCCLane (1, "Mod", 0);

    {
        NoteSequence::ScopedEdit edit (seq);
        auto* lane = edit.editCCLane (id);
        ASSERT_NE (lane, nullptr);
        lane->defVal = 0.1;
        edit.republishCCLanes ();
        // 0.9 is live only; if the published lanes shared storage with the edited ones, the guard
        // would read it instead of 0.1.
        lane->defVal = 0.9;

        {
            auto guard = seq.acquirePublishedCCLanes ();
            EXPECT_EQ (guard.lanes ()[0].defVal, 0.1);
        }

        lane->defVal = 0.7;
        edit.republishCCLanes ();
        EXPECT_EQ (seq.acquirePublishedCCLanes ().lanes ()[0].defVal, 0.7);
    }
}

TEST (EditHandles, LaneEditsAfterSwitchingToAStateLeaveTheStateAlone)
{
    NoteSequence seq;
    const int id = seq.addCCLane (1, "Mod", 0);
    NoteSequence::SequenceState state;
    state.id = 1;
    state.notes = std::make_shared<std::vector<NoteData>> ();
    // The state gets its own copy of the lanes, still without points, so a point found there later
    // can only have come through shared storage.
    state.ccLanes = std::make_shared<std::vector<CCAutomationLane>> (seq.getCCLanesCopy ());
    seq.setStates ({state}, 0, 2);

    ASSERT_TRUE (seq.switchToState (1));
    seq.appendCCLanePoints (id, {ap (0, 0.3)});
    EXPECT_EQ (seq.getCCLanesCopy ()[0].CCP.size (), 1u);
    EXPECT_TRUE ((*(*seq.getStates ())[0].ccLanes)[0].CCP.empty ());

    seq.undo ();
    // A lane shared between history steps would gather both 0.3 and 0.5 and end with two points.
    seq.appendCCLanePoints (id, {ap (0, 0.5)});
    seq.redo ();
    EXPECT_EQ (seq.getCCLanesCopy ()[0].CCP.size (), 1u) << "the redo step kept its own lanes";
}

TEST (EditHandles, NoteListsAreCopiedOnlyOnPurpose)
{
    static_assert (! std::is_copy_constructible_v<NoteList>);
    static_assert (! std::is_copy_assignable_v<NoteList>);
    static_assert (std::is_nothrow_move_constructible_v<NoteList>);

    NoteSequence seq;
    seq.addNoteAt (60, 0, 1);
    auto guard = seq.acquirePublishedNotes ();
    const auto list = seq.getNoteList ();
    ASSERT_EQ (list.pieces ().size (), 1u);
    EXPECT_EQ (list.pieces ()[0], guard.notes ().pieces ()[0]) << "the roll's list shares the published pieces";
}

TEST (EditHandles, MovingAGuardReleasesWhatItHeld)
{
    NoteSequence a, b;
    a.addNoteAt (60, 0, 1);
    b.addNoteAt (61, 0, 1);

    PublishedNotesGuard guard = a.acquirePublishedNotes ();
    // Kept only as an address and not read through: after the assignment below, the guard no
    // longer keeps this object alive.
    const auto* first = guard.get ();
    guard = b.acquirePublishedNotes ();
    EXPECT_EQ (guard.notes ()[0].nn, 61);

    // a's slot is free again: its next publication retires nothing it must keep.
    a.addNoteAt (62, 1, 1);
    NoteSequence::ScopedEdit edit (a);
    EXPECT_EQ (edit.getRetiredNotesCount (), 0u);
    EXPECT_NE (first, nullptr);
}
