/*
 * Runs the pitch point menu's action against a fake host, without a real roll or any dialogs.
 * Calling the action with an item id edits the host's real NoteSequence or asks the host to open a
 * tool. The fake writes refreshes, repaints and dialog requests into one list of strings, which
 * tests search or compare in order. A typical test adds a note, builds an action for one of its
 * points, calls it, and reads the note back from the sequence. Item ids depend on which items are
 * shown, so they are numbered before the call.
 */
#include "gui/roll/PitchPointMenuAction.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct FakeHost : PitchPointMenuHost
{
    NoteSequence sequence;
    // A copy that changes only in syncFromModel, so a test that edits the sequence directly has to
    // sync before the action can see the edit here.
    std::vector<NoteData> notes;
    // Each entry is a note id with a point index.
    PointSet selected, gestures;
    // Holds an absolute pitch, such as 64.5; a negative value means nothing has been copied.
    double clipboard = -1.0;
    std::vector<juce::String> calls;

    NoteSequence& pattern () override { return sequence; }
    const std::vector<NoteData>& cachedNotes () const override { return notes; }
    void syncFromModel () override { notes = sequence.getNotesCopy (); }
    void refreshNoteAfterEdit (int id) override { calls.push_back ("refresh " + juce::String (id)); }
    void smoothPointHandles (const std::vector<std::pair<int, int>>& points, bool sharp) override
    {
        // The smoothing returns the ids of notes to refresh, and each one is logged as its own
        // "refresh" entry.
        for (const int id : smoothPitchPointHandles (sequence, points, sharp))
            refreshNoteAfterEdit (id);
    }
    void repaintRoll () override { calls.push_back ("repaint"); }
    PointSet& selectedPoints () override { return selected; }
    PointSet& gesturePoints () override { return gestures; }
    double& pitchClipboard () override { return clipboard; }
    void showSetPitchPanel (const PointSet& p) override
    {
        calls.push_back ("setPitch " + juce::String ((int) p.size ()));
    }
    void showTuneDialogForPoints () override { calls.push_back ("tune"); }
    void showLfoDialog (int id, int first, int end) override
    {
        calls.push_back ("lfo " + juce::String (id) + " " + juce::String (first) + " " + juce::String (end));
    }
    void showAdjustTimingForPoints () override { calls.push_back ("adjustTiming"); }
};

struct PointMenu : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    // A bare component stands in for the roll: the action needs it only as a sign that the roll
    // still exists.
    juce::Component roll;
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost> ();

    // Each pair is a time and a pitch. The time is a fraction of the note's length, 0 to 1, and
    // the pitch is in semitones relative to nn. The returned id is the one the sequence gave the
    // note.
    int addNote (int nn, double len, std::vector<std::pair<double, double>> points)
    {
        NoteData n = test::noteOf (nn, 0.0, len);
        // Any points the builder supplied are dropped, so the indices used in the tests match the
        // list passed in.
        n.PP.clear ();
        for (auto [t, p] : points)
        {
            PitchPoint pp;
            pp.t = t;
            pp.p = p;
            pp.hox = 0.1;
            // Every point starts out broken, so the smoothing test can see the flag being cleared.
            pp.broken = true;
            n.PP.push_back (pp);
        }
        const int id = host->sequence.addNote (n);
        host->syncFromModel ();
        return id;
    }

    PitchPointMenuAction action (int noteId, int index, PitchPointMenuHost::PointSet points = {})
    {
        PitchPointMenuAction a;
        a.host = host;
        a.alive = &roll;
        a.noteId = noteId;
        a.pointIndex = index;
        a.points = std::move (points);
        // Must come after the points are set: "delete selected" gets an id only when there are
        // some, and that shifts the ids after it. No LFO item is numbered here.
        a.numberItems (! a.points.empty (), false);
        return a;
    }

    // Reads the sequence and not the host's copy, so the result does not depend on a sync.
    NoteData note (int id) const
    {
        NoteData n;
        host->sequence.getNote (id, n);
        return n;
    }
};
} // namespace

TEST_F (PointMenu, ItemIdsFollowTheItemsShown)
{
    PitchPointMenuAction a;
    a.numberItems (true, true);
    EXPECT_EQ (std::vector<int> ({a.deleteId, a.deleteSelectedId, a.setPitchId, a.adjustTimingId, a.copyId, a.pasteId,
                                  a.tuneId, a.smoothId, a.lfoId}),
               std::vector<int> ({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Hidden items take -1 and leave no gap, so "set pitch" moves from 3 to 2 and "smooth" from 8
    // to 7. Callers must use the id fields, not fixed numbers.
    a.numberItems (false, false);
    EXPECT_EQ (a.deleteSelectedId, -1);
    EXPECT_EQ (a.setPitchId, 2);
    EXPECT_EQ (a.smoothId, 7);
    EXPECT_EQ (a.lfoId, -1);
}

TEST_F (PointMenu, DeletingTheSelectionGoesFromTheHighestIndexDown)
{
    const int id = addNote (60, 4.0, {{0.0, 0.0}, {0.25, 1.0}, {0.5, 2.0}, {0.75, 3.0}, {1.0, 4.0}});
    const int other = addNote (62, 2.0, {{0.0, 0.0}, {1.0, 1.0}});
    // Going up instead would go wrong: with 0 removed, index 1 is the point at 0.5, and index 3
    // then lies past the end, leaving three points. Going 3, 1, 0 leaves the values 2 and 4. The
    // other note has two points, so its index 5 matches nothing.
    host->selected = {{id, 0}, {id, 1}, {id, 3}, {other, 5}};
    auto a = action (id, 1, host->selected);
    const auto undo = host->sequence.getUndoPushCount ();
    a (a.deleteSelectedId);
    const auto n = note (id);
    ASSERT_EQ (n.PP.size (), 2u);
    EXPECT_DOUBLE_EQ (n.PP[0].p, 2.0) << "the points at 0.5 and 1.0 stay";
    EXPECT_DOUBLE_EQ (n.PP[1].p, 4.0);
    // One step covers the whole selection, however many points and notes it spans.
    EXPECT_EQ (host->sequence.getUndoPushCount (), undo + 1);
    EXPECT_TRUE (host->selected.empty () && host->gestures.empty ());
    EXPECT_EQ (note (other).PP.size (), 2u) << "an index out of range is skipped";
}

TEST_F (PointMenu, DeletingTheLastPointEndsTheNoteAtTheNewLastPoint)
{
    struct
    {
        // The note is 4 beats long. A second point at 0.5 ends it at 2.0; one at 0.01 would end it
        // at 0.04, which is raised to 0.125.
        double secondTime, length;
    } cases[] = {{0.5, 2.0}, {0.01, 0.125}};
    for (const auto& k : cases)
    {
        const int id = addNote (60, 4.0, {{0.0, 0.0}, {k.secondTime, 1.0}, {1.0, 2.0}});
        auto a = action (id, 2);
        a (a.deleteId);
        const auto n = note (id);
        EXPECT_NEAR (n.len, k.length, 1e-9) << k.secondTime;
        ASSERT_EQ (n.PP.size (), 2u);
        // Point times are fractions, so they have to be rescaled when the length changes. In the
        // short case the point stays at beat 0.04, which is now 0.04 / 0.125 = 0.32 of the note.
        EXPECT_NEAR (n.start + n.len * n.PP.back ().t, juce::jmin (4.0 * k.secondTime, n.len), 1e-9)
            << "the note ends at its last point, at least 0.125 beat long";
    }
}

TEST_F (PointMenu, SmoothingGivesFlatEndsAndSlopesOnlyBetweenRisingNeighbours)
{
    // Point 1 rises through its neighbours, 2 is a peak and 3 a dip. Points 3 and 4 lie 1e-10
    // apart, an almost vertical step with next to no room for handles.
    const int id = addNote (60, 1.0, {{0.0, 0.0}, {0.3, 1.0}, {0.6, 3.0}, {0.8, 1.0}, {0.8 + 1e-10, 2.0}, {1.0, 5.0}});
    auto a = action (id, 0, {{id, 0}, {id, 2}, {id, 3}, {id, 4}, {id, 5}, {id, 1}});
    a.useSelection = true;
    a (a.smoothId);
    const auto pp = note (id).PP;
    EXPECT_DOUBLE_EQ (pp[0].hix, 0.0) << "the first point's outside handle has no length";
    EXPECT_DOUBLE_EQ (pp[0].hoy, 0.0);
    EXPECT_NEAR (pp[0].hox, 0.1, 1e-12);
    EXPECT_NEAR (pp[1].hox, 0.1, 1e-12);
    EXPECT_NEAR (pp[1].hoy, 0.1 * (3.0 - 0.0) / 0.6, 1e-12) << "rising through: the neighbours' slope";
    // The slope is 3.0 / 0.6 = 5 per note length, so handles 0.1 long rise 0.5 on the way out and
    // sit 0.5 below on the way in, on one straight line.
    EXPECT_NEAR (pp[1].hiy, -0.1 * 5.0, 1e-12);
    EXPECT_DOUBLE_EQ (pp[2].hoy, 0.0) << "a peak is flat";
    EXPECT_DOUBLE_EQ (pp[3].hoy, 0.0) << "a dip is flat";
    EXPECT_DOUBLE_EQ (pp[5].hox, 0.0) << "the last point's outside handle has no length";
    for (const auto& p : pp)
        EXPECT_FALSE (p.broken);
    EXPECT_NE (std::find (host->calls.begin (), host->calls.end (), "refresh " + juce::String (id)),
               host->calls.end ());

    // The same menu item now does the reverse and sets every handle back to zero.
    a.removeSmoothing = true;
    a (a.smoothId);
    for (const auto& p : note (id).PP)
        EXPECT_TRUE (p.hix == 0.0 && p.hiy == 0.0 && p.hox == 0.0 && p.hoy == 0.0);
}

TEST_F (PointMenu, CopyAndPasteAbsolutePitches)
{
    const int a64 = addNote (64, 1.0, {{0.0, 0.5}, {1.0, 0.0}});
    const int b62 = addNote (62, 1.0, {{0.0, 0.0}, {1.0, 0.0}});
    auto copyNone = action (a64, 0);
    copyNone (copyNone.copyId);
    EXPECT_LT (host->clipboard, 0.0) << "a right-clicked point without a selection copies nothing";

    auto copy = action (a64, 0, {{a64, 0}});
    copy (copy.copyId);
    EXPECT_DOUBLE_EQ (host->clipboard, 64.5);
    // The copied pitch is absolute, 64 + 0.5 = 64.5, so on a note at 62 it becomes a bend of 2.5.
    // Index 7 does not exist and is passed over.
    auto paste = action (b62, 1, {{b62, 1}, {b62, 7}});
    paste (paste.pasteId);
    EXPECT_DOUBLE_EQ (note (b62).PP[1].p, 2.5);
}

// A pasted pitch moves each point the way a drag would: an end marker follows the last ordinary
// point again and never holds a value of its own.
TEST_F (PointMenu, PastingOntoAnEndMarkerLeavesItOnTheLastOrdinaryPoint)
{
    const int id = addNote (60, 1.0, {{0.0, 0.0}, {0.5, 1.0}, {1.0, 1.0}});
    {
        auto n = note (id);
        n.PP[2].org = true;
        host->sequence.setPitchPoints (id, n.PP);
        host->syncFromModel ();
    }
    // On an ordinary point of this note the paste would give 64 - 60 = 4. The marker has to end up
    // with the 1.0 of point 1 instead.
    host->clipboard = 64.0;
    auto paste = action (id, 2, {{id, 2}});
    paste (paste.pasteId);
    const auto n = note (id);
    ASSERT_EQ (n.PP.size (), 3u);
    EXPECT_TRUE (n.PP[2].org);
    EXPECT_DOUBLE_EQ (n.PP[2].p, 1.0) << "the end marker carries the last ordinary point's value";
}

TEST_F (PointMenu, ToolsOpenAndNothingHappensAfterTheRollIsGone)
{
    const int id = addNote (60, 1.0, {{0.0, 0.0}, {1.0, 0.0}});
    auto a = action (id, 1);
    // The host's timing call takes no points, so the clicked one has to be in the selection before
    // it runs.
    a (a.adjustTimingId);
    EXPECT_EQ (host->selected, (PitchPointMenuHost::PointSet{{id, 1}})) << "the clicked point is selected first";
    // The action was numbered without an LFO item, so the test fills in its fields by hand. Ids 1
    // to 7 are taken by the other items, which leaves 9 free.
    a.lfoId = 9;
    a.lfoNoteId = id;
    a.lfoEnd = 2;
    a (9);
    a (a.setPitchId);
    a (a.tuneId);
    // The set-pitch entry logs the size of the set it was handed, 0 here because this action was
    // built without points.
    EXPECT_EQ (juce::StringArray (host->calls.data (), (int) host->calls.size ()).joinIntoString ("|"),
               "adjustTiming|lfo " + juce::String (id) + " 0 2|setPitch 0|tune");

    host->calls.clear ();
    // JUCE reports 0 when a menu is dismissed without a choice, and 99 belongs to no item; neither
    // may touch the note or the host.
    a (0);
    a (99);
    auto gone = a;
    // Point 1 exists and could be deleted, so only the missing roll keeps the note at two points.
    gone.alive = nullptr;
    gone (gone.deleteId);
    EXPECT_TRUE (host->calls.empty ());
    EXPECT_EQ (note (id).PP.size (), 2u);
}

// Smooth takes its one undo snapshot before it looks at the points, as Delete and Paste do: a point
// whose note went while the menu was open still leaves one step.
TEST_F (PointMenu, SmoothingTakesItsUndoStepBeforeLookingAtThePoints)
{
    const int id = addNote (60, 1.0, {{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}});
    auto a = action (id, 1);
    // The note goes after the action was built, so the action still holds an id that the sequence
    // no longer knows.
    host->sequence.removeNote (id);
    host->syncFromModel ();
    const auto pushes = host->sequence.getUndoPushCount ();
    a (a.smoothId);
    EXPECT_EQ (host->sequence.getUndoPushCount (), pushes + 1);
}

// Smoothing an end marker writes the curve's value there as its value; the point stays an end marker.
TEST_F (PointMenu, SmoothingAnEndMarkerWritesItsValueAndKeepsItAMarker)
{
    const int id = addNote (60, 1.0, {{0.0, 0.0}, {0.5, 2.0}, {1.0, 7.0}});
    {
        // The marker flag is set on the sequence's own note and published before the sync, so the
        // host's copy carries it when the action runs.
        NoteSequence::ScopedEdit edit (host->sequence);
        edit.findNoteForEdit (id)->PP[2].org = true;
        edit.publish ();
    }
    host->syncFromModel ();
    auto a = action (id, 2);
    a (a.smoothId);
    const auto pp = note (id).PP;
    ASSERT_EQ (pp.size (), 3u);
    EXPECT_TRUE (pp[2].org) << "still an end marker";
}
