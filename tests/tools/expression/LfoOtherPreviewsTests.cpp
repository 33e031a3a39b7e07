/*
 * Compares previewLfoOnOtherNotes with what PitchLfoSession::apply really lays on the other notes
 * of an edit. The session is opened on one note with a list of other ids, the preview is computed
 * from a copy of the notes, and then apply runs with the same values and rate. Both results are
 * matched per note, and undo resets the sequence for the next rate. The preview also has to stay
 * empty when no edit is open or no other notes were given.
 */
#include "tools/expression/LfoOtherPreviews.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// The notes cover the cases the preview must tell apart: bent and twin have the same curve and
// length, longer has that curve over twice the beats, plain and plainTwin have no points, and
// covered already has an LFO from 0 to 1.
struct OtherNotes : ::testing::Test
{
    NoteSequence seq;
    PitchLfoSession session{seq};
    int main = 0, bent = 0, plain = 0, covered = 0, outside = 0, twin = 0, longer = 0, plainTwin = 0;
    LfoDialogValues values;

    static NoteData noteWith (int points, double start, double len)
    {
        NoteData n;
        n.start = start;
        n.len = len;
        for (int i = 0; i < points; ++i)
        {
            PitchPoint p;
            // Points are spread evenly from 0 to 1. A single point is put at 0, as the division
            // would otherwise be 0 / 0.
            p.t = points > 1 ? i / (points - 1.0) : 0.0;
            p.p = 0.25 * i;
            n.PP.push_back (p);
        }
        return n;
    }

    OtherNotes ()
    {
        main = seq.addNote (noteWith (5, 0.0, 2.0));
        bent = seq.addNote (noteWith (3, 2.0, 1.0));
        plain = seq.addNote (noteWith (0, 3.0, 0.5));
        auto withLfo = noteWith (2, 4.0, 1.0);
        PitchLfo own;
        own.t0 = 0.0;
        own.t1 = 1.0;
        own.cy = 3.0;
        withLfo.LFO.push_back (own);
        covered = seq.addNote (withLfo);
        outside = seq.addNote (noteWith (3, 5.0, 1.0));
        // A chord's notes share their curve and length, or not quite.
        twin = seq.addNote (noteWith (3, 6.0, 1.0));
        longer = seq.addNote (noteWith (3, 7.0, 2.0));
        plainTwin = seq.addNote (noteWith (0, 9.0, 0.5));
        values.cycles = 4.0;
        values.depth = 1.5;
        values.shape = {AutomationPoint{0.0, 0.0}, AutomationPoint{0.25, 1.0}, AutomationPoint{0.75, -1.0},
                        AutomationPoint{1.0, 0.0}};
    }

    NoteData note (int id) const
    {
        NoteData n;
        seq.getNote (id, n);
        return n;
    }
};
} // namespace

// What the roll paints on the other selected notes is what Apply then lays on them.
TEST_F (OtherNotes, ThePreviewIsWhatApplyLays)
{
    // Rate 0 keeps the dialog's 4 cycles on each note; rate 8 is in cycles per beat and makes the
    // count follow the note's length.
    for (const double rate : {0.0, 8.0})
    {
        SCOPED_TRACE (rate);
        ASSERT_TRUE (session.open (main, 1, 3, {bent, plain, covered, twin, longer, plainTwin}));
        // The version is read after open, so that only a change made by the preview itself could
        // alter it.
        const auto version = seq.getVersion ();
        const auto previews = previewLfoOnOtherNotes (session, seq.getNotesCopy (), values, rate);
        EXPECT_EQ (seq.getVersion (), version) << "the preview leaves the model alone";
        // Six other ids were given and five come back, since covered has no free part of its curve
        // left.
        ASSERT_EQ (previews.size (), 5u) << "the note whose LFO covers its curve gets nothing";
        ASSERT_EQ (previews.count (bent), 1u);
        ASSERT_EQ (previews.count (plain), 1u);
        EXPECT_EQ (previews.count (outside), 0u) << "a note outside the edit";

        session.apply (values, rate);
        for (const int id : {bent, plain, twin, longer, plainTwin})
        {
            const auto& shown = previews.at (id);
            const auto laid = note (id).LFO;
            ASSERT_EQ (shown.size (), laid.size ()) << id;
            ASSERT_EQ (laid.size (), 1u);
            EXPECT_DOUBLE_EQ (shown[0].t0, laid[0].t0);
            EXPECT_DOUBLE_EQ (shown[0].t1, laid[0].t1);
            EXPECT_DOUBLE_EQ (shown[0].cy, laid[0].cy);
            EXPECT_DOUBLE_EQ (shown[0].dp, 1.5);
            // The sizes are asserted first because the loop below indexes both lists with the same
            // i.
            ASSERT_EQ (shown[0].GP.size (), laid[0].GP.size ()) << id;
            ASSERT_FALSE (shown[0].GP.empty ());
            for (size_t i = 0; i < shown[0].GP.size (); ++i)
                ASSERT_NEAR (shown[0].GP[i].p, laid[0].GP[i].p, 1e-9) << id << " point " << i;
        }
        EXPECT_DOUBLE_EQ (note (bent).LFO[0].cy, rate > 0.0 ? 8.0 : 4.0) << "one beat at the matched rate";
        // At 8 cycles per beat the 2-beat note gets 16, while its 1-beat twins get 8. A result
        // shared between notes with equal curves must therefore also take the length into account.
        EXPECT_DOUBLE_EQ (previews.at (longer)[0].cy, rate > 0.0 ? 16.0 : 4.0) << "its own length, not its twin's";
        EXPECT_EQ (note (covered).LFO.size (), 1u);
        // One undo clears the LFOs from the other notes as well, and the next pass relies on
        // starting without them.
        seq.undo ();
        EXPECT_TRUE (note (bent).LFO.empty ());
    }
}

TEST_F (OtherNotes, NothingWithoutAnOpenEditOrOtherNotes)
{
    EXPECT_TRUE (previewLfoOnOtherNotes (session, seq.getNotesCopy (), values, 0.0).empty ());
    ASSERT_TRUE (session.open (main, 1, 3));
    EXPECT_TRUE (previewLfoOnOtherNotes (session, seq.getNotesCopy (), values, 0.0).empty ());
    // Opened again without a cancel in between; the new list of other notes replaces the empty
    // one.
    ASSERT_TRUE (session.open (main, 1, 3, {bent}));
    EXPECT_EQ (previewLfoOnOtherNotes (session, seq.getNotesCopy (), values, 0.0).size (), 1u);
    session.cancel ();
    EXPECT_TRUE (previewLfoOnOtherNotes (session, seq.getNotesCopy (), values, 0.0).empty ());
}
