/*
 * Exercises the sequence that owns the notes: handing out ids, clamping edits, scaling time,
 * batching, undo and publishing. Most tests read the version before and after a call, because it
 * rises by one per publication and stays put when an edit changes nothing. Edits go either through
 * the sequence, which locks for each call, or through a ScopedEdit that holds the lock for its
 * lifetime. Readers take a published snapshot through a guard, and later edits must leave that
 * snapshot as it was. Stored notes are checked through copies, so a test has to fetch a note again
 * after each edit.
 */
#include "model/NoteSequence.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

#include <system_error>

using namespace quirkstave;
using quirkstave::test::ap;
using quirkstave::test::pp;

namespace
{
// Takes the position first, unlike noteOf, which wants the pitch first.
NoteData noteAt (double start, double len, int pitch = 60)
{
    return quirkstave::test::noteOf (pitch, start, len);
}
} // namespace

TEST (NoteSequence, IdsAreUniqueAndOnlyGrow)
{
    NoteSequence seq;
    const int a = seq.addNoteAt (60, 0.0, 1.0);
    const int b = seq.addNote (noteAt (1.0, 1.0));
    EXPECT_EQ (a, 1);
    EXPECT_EQ (b, 2);

    // Clearing empties the notes but not the id counter, so ids 1 and 2 stay retired and the next
    // note is 3. Replacing all notes below counts as another clear and continues with 4 and 5.
    seq.clear ();
    EXPECT_EQ (seq.getClearCount (), 1);
    EXPECT_EQ (seq.addNoteAt (62, 0.0, 1.0), 3) << "clearing never hands an id out again";

    std::vector<NoteData> fresh{noteAt (0, 1), noteAt (1, 1)};
    seq.replaceNotesWithNewIds (fresh);
    EXPECT_EQ (seq.getClearCount (), 2);
    const auto notes = seq.getNotesCopy ();
    ASSERT_EQ (notes.size (), 2u);
    EXPECT_EQ (notes[0].id, 4);
    EXPECT_EQ (notes[1].id, 5);

    // Loaded notes keep their ids; missing and repeated ids are replaced so ids stay unique.
    std::vector<NoteData> loaded{noteAt (0, 1), noteAt (1, 1), noteAt (2, 1), noteAt (3, 1)};
    // Covers the three situations at once: a repeated id (40 twice), a missing one (0) and a
    // usable one (7). One note keeps 40, one keeps 7, and the other two receive fresh ids.
    loaded[0].id = 40;
    loaded[1].id = 40;
    loaded[2].id = 0;
    loaded[3].id = 7;
    loaded[3].sgrp = 9;
    seq.setNotes (loaded);
    // A set drops duplicates, so four entries for four notes prove that the ids differ.
    std::set<int> ids;

    for (const auto& n : seq.getNotesCopy ())
        ids.insert (n.id);

    EXPECT_EQ (ids.size (), 4u);
    EXPECT_EQ (ids.count (40), 1u);
    EXPECT_EQ (ids.count (7), 1u);
    // The counter must move past the largest loaded id, or a later note could collide with 40.
    EXPECT_GT (seq.addNoteAt (60, 0, 1), *ids.rbegin ());

    // This comes last because the edit holds the sequence's lock until the end of the test. The
    // next group is one above the loaded group 9.
    NoteSequence::ScopedEdit edit (seq);
    EXPECT_EQ (edit.getNextSmartLinkGroup (), 10);
}

TEST (NoteSequence, AddedNotesGetDefaultCurvesButKeepTheirOwn)
{
    NoteSequence seq;
    NoteData n;
    // Starts at 0.2 and ends at 0.8 on purpose: a lane that has points is stored as given, not
    // stretched to 0 and 1. Only empty lanes are filled, with a flat pair at 0 and 1.
    n.PressP = {ap (0.2, 0.3), ap (0.8, 0.7)};
    const int id = seq.addNote (n);

    NoteData stored;
    ASSERT_TRUE (seq.getNote (id, stored));
    ASSERT_EQ (stored.PressP.size (), 2u);
    EXPECT_EQ (stored.PressP[0].t, 0.2);
    ASSERT_EQ (stored.SlideP.size (), 2u);
    EXPECT_EQ (stored.SlideP[0].t, 0.0);
    EXPECT_EQ (stored.SlideP[0].v, 0.5);
    EXPECT_EQ (stored.SlideP[1].t, 1.0);
    EXPECT_EQ (stored.SlideP[1].v, 0.5);
    ASSERT_EQ (stored.PanP.size (), 2u);
    EXPECT_EQ (stored.PanP[1].v, 0.5);
}

TEST (NoteSequence, VelocityIsClamped)
{
    // Stored velocities stay within 1..127; 0 is raised to 1.
    struct Case
    {
        int given, stored;
    };

    for (const auto c : {Case{0, 1}, Case{-5, 1}, Case{64, 64}, Case{127, 127}, Case{128, 127}, Case{200, 127}})
    {
        NoteSequence seq;
        const int id = seq.addNoteAt (60, 0, 1);
        seq.setNoteVelocity (id, c.given);
        NoteData n;
        ASSERT_TRUE (seq.getNote (id, n));
        EXPECT_EQ (n.vel, c.stored) << c.given;
    }
}

TEST (NoteSequence, OperationsOnMissingIdsChangeAndPublishNothing)
{
    NoteSequence seq;
    seq.addNoteAt (60, 0, 1);
    // Read after the add, so the comparison covers only the calls with the unknown id.
    const auto before = seq.getVersion ();

    seq.setNoteVelocity (99, 50);
    seq.setChop (99, {});
    seq.setPitchPoints (99, {pp (0, 1)});
    seq.clearPitchLfos (99);
    seq.clearExpressionLfos (99);
    seq.addPressureValue (99, 0.5, 0.5);
    EXPECT_EQ (seq.getVersion (), before);
}

TEST (NoteSequence, ClearingLfosPublishesOnlyWhenThereWereAny)
{
    NoteSequence seq;
    NoteData n;
    // Only pitch LFOs are added, so clearing this note's expression LFOs finds nothing and must
    // not publish either.
    n.LFO.resize (2);
    const int withLfos = seq.addNote (n);
    const int without = seq.addNoteAt (60, 0, 1);
    auto v = seq.getVersion ();

    seq.clearPitchLfos (without);
    seq.clearExpressionLfos (withLfos);
    EXPECT_EQ (seq.getVersion (), v);
    seq.clearPitchLfos (withLfos);
    EXPECT_EQ (seq.getVersion (), v + 1);

    NoteData stored;
    ASSERT_TRUE (seq.getNote (withLfos, stored));
    EXPECT_TRUE (stored.LFO.empty ());
}

TEST (NoteSequence, LaneValuesAreClampedSortedAndMarkTheLaneEdited)
{
    NoteSequence seq;
    const int id = seq.addNoteAt (60, 0, 1);
    // The default points at 0 and 1 are already there, so the new point has to land between them
    // at index 1. Values are limited to 0..1, and each lane has its own edited flag: pressure is
    // untouched and its flag stays false.
    seq.addSlideValue (id, 0.5, 1.7);
    seq.addPanValue (id, 0.25, -1.0);

    NoteData n;
    ASSERT_TRUE (seq.getNote (id, n));
    ASSERT_EQ (n.SlideP.size (), 3u);
    EXPECT_EQ (n.SlideP[1].t, 0.5);
    EXPECT_EQ (n.SlideP[1].v, 1.0);
    EXPECT_TRUE (n.slEd);
    EXPECT_FALSE (n.prEd);
    EXPECT_EQ (n.PanP[1].v, 0.0);
    EXPECT_TRUE (n.paEd);
}

TEST (NoteSequence, ScaleTimeMapsNotesAboutTheOrigin)
{
    struct Case
    {
        double start, len, factor, expectedStart, expectedLen;
    };

    // A start maps to origin + (start - origin) * factor with origin 4: 4 + (2 - 4) * 0.5 = 3. In
    // the third row 4 + (0 - 4) * 3 = -8 is raised to 0 while the length stays the full 3 beats,
    // not trimmed by what was cut off.
    const Case cases[] = {
        {2.0, 1.0, 0.5, 3.0, 0.5},
        {0.0, 0.01, 0.5, 2.0, 1.0 / 64.0}, // the shortest length is 1/64 beat
        {0.0, 1.0, 3.0, 0.0, 3.0},         // starts before 0 are clamped
    };

    for (const auto& c : cases)
    {
        NoteSequence seq;
        const int id = seq.addNote (noteAt (c.start, c.len));
        seq.scaleTime (4.0, c.factor);
        NoteData n;
        ASSERT_TRUE (seq.getNote (id, n));
        EXPECT_DOUBLE_EQ (n.start, c.expectedStart);
        EXPECT_DOUBLE_EQ (n.len, c.expectedLen);
    }
}

TEST (NoteSequence, ScaleTimeIgnoresFactorsNearOneAndMapsLanes)
{
    NoteSequence seq;
    seq.addNote (noteAt (2, 1));
    const auto v = seq.getVersion ();
    // Neither a factor this close to 1 nor a factor of 0 may touch or publish anything; 0 would
    // collapse every note onto the origin.
    seq.scaleTime (4.0, 1.0000000000001);
    seq.scaleTime (4.0, 0.0);
    EXPECT_EQ (seq.getVersion (), v);

    const int lane = seq.addCCLane (1, "Mod", 0);
    // The point moves to 4 + (2 - 4) * 0.5 = 3. Its handles are offsets from the point, so they
    // are multiplied by the factor without the origin: -0.4 becomes -0.2.
    seq.appendCCLanePoints (lane, {ap (2.0, 0.5, -0.4, 0, 0.4, 0)});
    const auto lanesVersion = seq.getCCLanesVersion ();
    seq.scaleTime (4.0, 0.5);
    EXPECT_EQ (seq.getCCLanesVersion (), lanesVersion + 1);
    const auto lanes = seq.getCCLanesCopy ();
    EXPECT_DOUBLE_EQ (lanes[0].CCP[0].t, 3.0);
    EXPECT_DOUBLE_EQ (lanes[0].CCP[0].hix, -0.2);
    EXPECT_DOUBLE_EQ (lanes[0].CCP[0].hox, 0.2);
}

TEST (NoteSequence, BatchesPublishOnceAndUnmatchedEndDoesNothing)
{
    NoteSequence seq;
    const auto v = seq.getVersion ();
    // The address is kept only to be compared: the same address later means that no new snapshot
    // was published.
    const auto* before = seq.acquirePublishedNotes ().get ();

    seq.beginBatch ();
    seq.beginBatch ();

    for (int i = 0; i < 5; ++i)
        seq.addNoteAt (60 + i, i, 1);

    // Batches nest, and this closes only the inner one; the five notes stay unpublished until the
    // outer batch ends.
    seq.endBatch ();
    EXPECT_EQ (seq.getVersion (), v);
    EXPECT_EQ (seq.acquirePublishedNotes ().get (), before);

    seq.endBatch ();
    EXPECT_EQ (seq.getVersion (), v + 1);
    EXPECT_EQ (seq.acquirePublishedNotes ().notes ().pieces ().size (), 5u);

    // With no batch open this must neither publish nor push the nesting below zero.
    seq.endBatch ();
    EXPECT_EQ (seq.getVersion (), v + 1);
}

TEST (NoteSequence, VersionRisesByOnePerPublication)
{
    NoteSequence seq;
    EXPECT_EQ (seq.getVersion (), 0u);
    const int id = seq.addNoteAt (60, 0, 1);
    EXPECT_EQ (seq.getVersion (), 1u);
    seq.setNoteVelocity (id, 70);
    seq.undo (); // nothing to undo
    EXPECT_EQ (seq.getVersion (), 2u);
    // Taking the undo snapshot publishes nothing. The count runs 2, then 3 for velocity 80, then 4
    // for the undo: an undo is itself a publication and does not bring the old version back.
    seq.pushUndoSnapshot ();
    seq.setNoteVelocity (id, 80);
    seq.undo ();
    EXPECT_EQ (seq.getVersion (), 4u);
    EXPECT_EQ (seq.acquirePublishedNotes ().version (), 4u);

    seq.redo ();
    EXPECT_EQ (seq.getVersion (), 5u);

    // Scaling with lanes publishes the notes once, whatever it does to the lanes.
    seq.addCCLane (1, "Mod", 0);
    seq.appendCCLanePoints (1, {ap (1, 0.5)});
    const auto lanesVersion = seq.getCCLanesVersion ();
    seq.scaleTime (0, 2);
    EXPECT_EQ (seq.getVersion (), 6u);
    EXPECT_GT (seq.getCCLanesVersion (), lanesVersion);

    NoteSequence::SequenceState state;
    state.id = 1;
    // The vector is built with a count and a value: one copy of the note.
    state.notes = std::make_shared<std::vector<NoteData>> (1, noteAt (0, 1, 40));
    seq.setStates ({state}, 0, 2);
    EXPECT_EQ (seq.getVersion (), 6u) << "installing States publishes nothing";
    ASSERT_TRUE (seq.switchToState (1));
    EXPECT_EQ (seq.getVersion (), 7u);
    EXPECT_EQ (seq.acquirePublishedNotes ().version (), 7u);
}

TEST (NoteSequence, ReplaceNotesByIdWithUnknownIdsOnlyAppends)
{
    NoteSequence seq;
    const int keep = seq.addNoteAt (60, 0, 1);
    // A named vector is needed because the call writes the new ids and the default curves back
    // into it.
    std::vector<NoteData> added{noteAt (1, 1), noteAt (2, 1)};
    const auto newIds = seq.replaceNotesById ({77, 78}, added);

    EXPECT_EQ (newIds, (std::set<int>{2, 3}));
    EXPECT_EQ (added[0].id, 2) << "the caller's vector gets the ids";
    EXPECT_EQ (added[1].SlideP.size (), 2u) << "and the default curves";
    const auto notes = seq.getNotesCopy ();
    ASSERT_EQ (notes.size (), 3u);
    EXPECT_EQ (notes[0].id, keep);

    // Replacing with an empty vector is a plain deletion: three notes become two.
    std::vector<NoteData> none;
    seq.replaceNotesById ({keep}, none);
    EXPECT_EQ (seq.getNoteCount (), 2);
}

TEST (NoteSequence, AllocatorsStartAboveWhatTheNotesHold)
{
    NoteSequence seq;
    NoteData n;
    n.ExprLayer.resize (2);
    // The sign does not count: the largest magnitude is 7, so the next group is 8.
    n.ExprLayer[0].g = -7;
    n.ExprLayer[1].g = 3;
    // Both fields share one number range; the larger, 9, decides the next key.
    n.jik = 4;
    n.jif = 9;
    seq.addNote (n);

    EXPECT_EQ (seq.allocateLayerGroupId (), 8);
    EXPECT_EQ (seq.allocateLayerGroupId (), 9);
    EXPECT_EQ (seq.allocateJustIntonationKey (), 10);
    EXPECT_EQ (seq.allocateJustIntonationKey (), 11);
}

TEST (NoteSequence, SetPitchPointsSortsAndReanchors)
{
    NoteSequence seq;
    NoteData n;
    n.PP = {pp (0.2, 0), pp (0.8, 0)};
    PitchLfo lfo;
    lfo.t0 = 0.2;
    lfo.t1 = 0.8;
    // The anchors are indices into the pitch points. Once the new points are sorted to 0.1, 0.2,
    // 0.8, the times 0.2 and 0.8 sit at 1 and 2, and the anchors must follow or the LFO would hang
    // on the wrong points.
    lfo.ai0 = 0;
    lfo.ai1 = 1;
    n.LFO.push_back (lfo);
    const int id = seq.addNote (n);

    seq.setPitchPoints (id, {pp (0.8, 0), pp (0.1, 0), pp (0.2, 0)});
    NoteData stored;
    ASSERT_TRUE (seq.getNote (id, stored));
    ASSERT_EQ (stored.PP.size (), 3u);
    EXPECT_EQ (stored.PP[0].t, 0.1);
    EXPECT_EQ (stored.LFO[0].ai0, 1);
    EXPECT_EQ (stored.LFO[0].ai1, 2);
}

TEST (NoteSequence, RelockingFromTheOwningThreadThrowsInsteadOfDeadlocking)
{
    NoteSequence seq;
    // The edit already owns the lock, so code inside its scope must go through the edit; calling
    // the sequence itself tries to lock again.
    NoteSequence::ScopedEdit edit (seq);
    EXPECT_THROW (seq.getNoteCount (), std::system_error);
    EXPECT_THROW (seq.addNoteAt (60, 0, 1), std::system_error);
    EXPECT_EQ (edit.getNoteCount (), 0) << "the held lock is still intact";
}

TEST (NoteSequence, DirectEditsCopyOnlyTheChangedNoteAndLeaveSnapshotsAlone)
{
    NoteSequence seq;
    seq.addNoteAt (60, 0, 1);
    seq.addNoteAt (62, 1, 1);
    auto guard = seq.acquirePublishedNotes ();
    const auto& before = guard.notes ();

    // Taken before the edit, so the undo at the end has the pitch 60 to go back to.
    seq.pushUndoSnapshot ();
    {
        // The inner scope ends the edit and frees the lock before the sequence is called again.
        NoteSequence::ScopedEdit edit (seq);
        auto* note = edit.findNoteForEdit (1);
        ASSERT_NE (note, nullptr);
        note->nn = 72;
        EXPECT_EQ (edit.findNoteForEdit (99), nullptr);
        edit.publish ();
    }

    EXPECT_EQ (before[0].nn, 60) << "a published snapshot never changes";
    guard.release ();

    auto after = seq.acquirePublishedNotes ();
    EXPECT_EQ (after.notes ()[0].nn, 72);
    EXPECT_NE (after.get ()->notes.pieces ()[0], before.pieces ()[0]);
    EXPECT_EQ (after.get ()->notes.pieces ()[1], before.pieces ()[1]) << "the untouched note is shared";
    after.release ();

    seq.undo ();
    EXPECT_EQ (seq.getNotesCopy ()[0].nn, 60);
}

TEST (NoteSequence, LoneSmartLinksAreDissolvedOnce)
{
    NoteSequence seq;
    std::vector<NoteData> notes;
    // Group 5 has three members and stays, 7 has a single one and becomes 0, and 0 already means
    // no group. A second run finds nothing to change, returns false and publishes nothing.
    for (int group : {5, 5, 5, 7, 0})
    {
        auto n = noteAt ((double) notes.size (), 1.0);
        n.sgrp = group;
        notes.push_back (n);
    }
    seq.setNotes (notes);
    const auto version = seq.getVersion ();

    EXPECT_TRUE (seq.dissolveLoneSmartLinks ());
    EXPECT_GT (seq.getVersion (), version);
    std::vector<int> groups;
    for (const auto& n : seq.getNotesCopy ())
        groups.push_back (n.sgrp);
    EXPECT_EQ (groups, (std::vector<int>{5, 5, 5, 0, 0}));

    const auto after = seq.getVersion ();
    EXPECT_FALSE (seq.dissolveLoneSmartLinks ());
    EXPECT_EQ (seq.getVersion (), after);
}
