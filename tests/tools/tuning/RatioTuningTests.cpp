/*
 * Checks tuning notes by just ratios from other notes. Ratios are first parsed, suggested from an
 * interval and measured in cents; then edits naming a note, a root and a ratio are applied to a
 * sequence built by Fixture. A tuned note's jif holds its root's jik, and that pair is how a later
 * move of the root reaches the note. Edits in one call are applied in order, so a later edit meets
 * the links made by the earlier ones.
 */
#include "tools/tuning/RatioTuning.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
NoteData note (int key, double start, double length, int jik = 0)
{
    NoteData n;
    n.nn = key;
    n.start = start;
    n.len = length;
    n.jik = jik;
    return n;
}

// Holds a sequence and the ids it gave out, so the tests can name notes by their place in the
// list.
struct Fixture
{
    NoteSequence sequence;
    std::vector<int> ids;

    explicit Fixture (const std::vector<NoteData>& notes)
    {
        for (const auto& n : notes)
            ids.push_back (sequence.addNote (n));
    }

    NoteData get (int index) const
    {
        NoteData n;
        sequence.getNote (ids[(size_t) index], n);
        return n;
    }

    // A negative rootIndex becomes root id -1, an edit that names no root.
    jilink::Edit edit (int noteIndex, int rootIndex, int num, int den) const
    {
        return {ids[(size_t) noteIndex], rootIndex < 0 ? -1 : ids[(size_t) rootIndex], num, den};
    }
};
} // namespace

TEST (RatioTuning, ParsesRatiosAsWritten)
{
    struct Case
    {
        const char* text;
        bool ok;
        int num, den;
    };
    // The limit of 1000000 holds after reduction: 2000000/2 becomes 1000000/1 and passes, while
    // 3000000/2 becomes 1500000/1 and is refused.
    for (const auto& c :
         {Case{"3/2", true, 3, 2}, Case{"3:2", true, 3, 2}, Case{"1.5", true, 3, 2}, Case{" 3 / 2 ", true, 3, 2},
          Case{"2", true, 2, 1}, Case{"1.25", true, 5, 4}, Case{"6/4", true, 3, 2},
          Case{"1000000/999999", true, 1000000, 999999}, Case{"2000000/2", true, 1000000, 1},
          Case{"3000000/2", false, 0, 0}, Case{"-3/2", false, 0, 0}, Case{"3/0", false, 0, 0}, Case{"3/", false, 0, 0},
          Case{"0.0004", false, 0, 0}, Case{"12345678901234567", false, 0, 0}, Case{"/", false, 0, 0},
          Case{"abc", false, 0, 0}})
    {
        int num = 0, den = 0;
        EXPECT_EQ (parseJustRatio (c.text, num, den), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ (num, c.num) << c.text;
            EXPECT_EQ (den, c.den) << c.text;
        }
    }
}

TEST (RatioTuning, SuggestsTheNearestSimpleRatio)
{
    struct Case
    {
        double semitones;
        const char* ratio;
    };
    // Intervals below the root or past the octave keep their direction and octave: -5 is 4/3
    // downward, so 3/4, and 19 is 12 + 7, so 2 x 3/2 = 3/1.
    for (const auto& c : {Case{7, "3/2"}, Case{4, "5/4"}, Case{6, "45/32"}, Case{10, "16/9"}, Case{-5, "3/4"},
                          Case{12, "2/1"}, Case{19, "3/1"}, Case{-0.1, "1/1"}, Case{3.5, "11/9"}, Case{0, "1/1"}})
        EXPECT_EQ (suggestJustRatio (c.semitones), c.ratio) << c.semitones;
    EXPECT_NEAR (justRatioCents (3, 2), 701.955000865, 1e-6);
}

TEST (RatioTuning, AFlatBendMovesIntoPitchAndMicroOffset)
{
    auto n = note (60, 0, 1);
    n.mp = 0.1;
    n.PP = {{0.0, 0.3}, {1.0, 0.3}};
    // Key, micro offset and flat bend add up: 60 + 0.1 + 0.3. Baking moves the 0.3 into mp and
    // leaves the curve at zero, so the sum stays the same.
    EXPECT_NEAR (noteSoundingPitch (n), 60.4, 1e-12);
    ASSERT_TRUE (bakeFlatBend (n));
    EXPECT_EQ (n.nn, 60);
    EXPECT_NEAR (n.mp, 0.4, 1e-12);
    EXPECT_NEAR (n.PP[0].p, 0.0, 1e-12);

    auto bent = note (60, 0, 1);
    bent.PP = {{0.0, 0.0}, {1.0, 2.0}};
    // A curve that moves is not counted: the pitch is that of the key alone.
    EXPECT_EQ (noteSoundingPitch (bent), 60.0);
    auto high = note (127, 0, 1);
    high.PP = {{0.0, 3.0}};
    // 127 + 3 would pass the highest key, so the bake is refused and the note keeps both key and
    // curve.
    EXPECT_FALSE (bakeFlatBend (high));
    EXPECT_EQ (high.nn, 127);
    EXPECT_EQ (high.PP[0].p, 3.0);
}

TEST (RatioTuning, LinksFollowTheirRootAndRefuseLoopsAndLaterRoots)
{
    // 0: root C4 at 0..2; 1: a note at 0..1; 2: starts at 0.5 overlapping 0; 3: after 0 ended.
    Fixture f ({note (60, 0, 2), note (67, 0, 1), note (64, 0.5, 2), note (70, 3, 1), note (55, 10, 1)});
    const auto undoBefore = f.sequence.getUndoPushCount ();
    auto counts = applyRatioTuningEdits (f.sequence, {}, {f.edit (1, 0, 3, 2), f.edit (1, 1, 5, 4)});
    EXPECT_EQ (counts.tuned, 1);
    EXPECT_EQ (counts.later + counts.loops, 0) << "a note tuned from itself is ignored";
    // Both edits of the call share one undo step.
    EXPECT_EQ (f.sequence.getUndoPushCount (), undoBefore + 1);
    // The root had jik 0 until it was used; the first link gives it a key of its own.
    EXPECT_GT (f.get (0).jik, 0);
    EXPECT_EQ (f.get (1).jif, f.get (0).jik);
    // 3/2 is 7.01955 semitones, so 60 + 7.01955 splits into key 67 and an offset of 0.01955.
    EXPECT_EQ (f.get (1).nn, 67);
    EXPECT_NEAR (f.get (1).mp, 0.01955, 1e-4) << "a just fifth above the root";

    // Root 2 starts after note 0 but overlaps it: accepted. Then 0 from 2 would loop.
    counts = applyRatioTuningEdits (f.sequence, {}, {f.edit (2, 0, 5, 4), f.edit (0, 2, 4, 5)});
    EXPECT_EQ (counts.tuned, 1);
    EXPECT_EQ (counts.loops, 1);
    EXPECT_EQ (ratioTuningNoticeTitle (counts), "1 note was left as they were");
    EXPECT_EQ (ratioTuningNoticeDetail (counts),
               "Tuning them that way would make a loop (a root tuned from its own note).");
    EXPECT_EQ (f.get (0).jif, 0) << "the refused note is as it was";
    // Key and offset are compared as a sum, because 63.863 may be held as 64 minus 0.137.
    EXPECT_NEAR (f.get (2).nn + f.get (2).mp, 60 + 3.86314, 1e-4);

    // A root that ended before the note starts: accepted with the fallback flag.
    counts = applyRatioTuningEdits (f.sequence, {}, {f.edit (3, 0, 16, 9)});
    // Note 0 ends at 2 and note 3 starts at 3, so the two never sound together; jim marks such a
    // link.
    EXPECT_EQ (counts.tuned, 1);
    EXPECT_TRUE (f.get (3).jim);
    // A root that starts after the note has ended: refused as later.
    counts = applyRatioTuningEdits (f.sequence, {}, {f.edit (3, 4, 3, 2)});
    // Note 4 starts at 10, long after note 3 has ended at 4.
    EXPECT_EQ (counts.later, 1);
    EXPECT_EQ (ratioTuningNoticeDetail (counts),
               "Tune from a note that sounds with it or comes before it, not one that starts later.");
    EXPECT_EQ (ratioTuningToast (counts), "0 notes tuned by ratio");
    EXPECT_EQ (f.get (3).jif, f.get (0).jik) << "the old link stays";

    // Moving the root moves the linked notes with it.
    NoteData root = f.get (0);
    root.nn = 62;
    {
        NoteSequence::ScopedEdit edit (f.sequence);
        *edit.findNoteForEdit (root.id) = root;
        // Publishing is what carries the move on: note 1 is not edited here, yet 62 + 7.01955 puts
        // it on key 69.
        edit.publish ();
    }
    EXPECT_EQ (f.get (1).nn, 69);
}

TEST (RatioTuning, ARatioAboveTheOctaveLandsNearTheNotesPitch)
{
    Fixture f ({note (48, 0, 1), note (55, 0, 1)});
    // 3/1 above key 48 is 67.02; taken down an octave it is 55.02, next to the key the note
    // already has.
    applyRatioTuningEdits (f.sequence, {}, {f.edit (1, 0, 3, 1)});
    EXPECT_EQ (f.get (1).nn, 55) << "3/1 is a fifth above in the nearest octave";
}

TEST (RatioTuning, ChainsLinkInRowOrderAndClearingKeepsPitchAndKeys)
{
    Fixture f ({note (60, 0, 1), note (64, 0.5, 1), note (67, 1, 1)});
    auto counts = applyRatioTuningEdits (f.sequence, {}, {f.edit (1, 0, 5, 4), f.edit (2, 1, 6, 5)});
    EXPECT_EQ (counts.tuned, 2);
    const double pitch2 = f.get (2).nn + f.get (2).mp;
    EXPECT_NEAR (pitch2, 60 + 12 * std::log2 (1.5), 1e-6) << "5/4 x 6/5 = 3/2 above the first";

    // A kept link stays when its edit names no root; a listed root edit unlinks otherwise.
    counts = applyRatioTuningEdits (f.sequence, {f.ids[2]}, {f.edit (2, -1, 1, 1)});
    EXPECT_EQ (f.get (2).jif, f.get (1).jik);
    applyRatioTuningEdits (f.sequence, {}, {f.edit (2, -1, 1, 1)});
    EXPECT_EQ (f.get (2).jif, 0);

    const auto undoBefore = f.sequence.getUndoPushCount ();
    // Note 0 is a root without a link of its own and note 2 was unlinked above, so the count is 0,
    // though the call still pushes an undo step.
    EXPECT_EQ (clearRatioTuningLinks (f.sequence, {f.ids[0], f.ids[2]}), 0);
    EXPECT_EQ (clearRatioTuningToast (0), "0 notes back to plain tuning (they keep their pitch)");
    EXPECT_EQ (f.sequence.getUndoPushCount (), undoBefore + 1);
    const double pitch1 = f.get (1).nn + f.get (1).mp;
    EXPECT_EQ (clearRatioTuningLinks (f.sequence, {f.ids[1]}), 1);
    EXPECT_EQ (f.get (1).jif, 0);
    // Note 1 got this key as the root of note 2. Clearing resets jif alone.
    EXPECT_GT (f.get (1).jik, 0) << "keys are not touched";
    EXPECT_NEAR (f.get (1).nn + f.get (1).mp, pitch1, 1e-12);
    EXPECT_EQ (clearRatioTuningToast (1), "1 note back to plain tuning (they keep their pitch)");
}
