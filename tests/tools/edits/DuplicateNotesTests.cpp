/*
 * Builds small note lists with hand-picked ids and compares the id sets that the duplicate search
 * and the removal helper return. The first test settles which note of a pair is hidden and which
 * covers it, the second which ids a cleanup would delete, and the third plants one twin among ten
 * thousand notes.
 */
#include "tests/support/NoteBuilder.h"
#include "tools/edits/DuplicateNotes.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
NoteData note (int id, int nn, double start, double len)
{
    return test::noteOf (nn, start, len).withId (id);
}
} // namespace

TEST (DuplicateNotes, WhoIsDrawnUnderneath)
{
    struct Case
    {
        const char* what;
        std::vector<NoteData> notes;
        std::set<int> selected, hidden, covering;
    };
    // Same note number and times as its partner, but the curve climbs two semitones, so the two do
    // not count as duplicates.
    NoteData bentUp = note (2, 60, 0.0, 2.0);
    bentUp.PP = {{0.0, 0.0}, {1.0, 2.0}};
    NoteData lower = note (2, 59, 0.0, 2.0);
    lower.mp = 0.8; // sounds at 59.8
    const std::vector<Case> cases{
        {"the earlier start", {note (1, 60, 0.0, 2.0), note (2, 60, 0.02, 2.0)}, {}, {1}, {2}},
        {"past 1/32 beat later it does not cover", {note (1, 60, 0.0, 2.0), note (2, 60, 0.05, 2.0)}, {}, {}, {}},
        {"equal starts: the longer", {note (1, 60, 0.0, 1.99), note (2, 60, 0.0, 2.0)}, {}, {2}, {1}},
        {"equal everything: the earlier in the list", {note (1, 60, 0.0, 2.0), note (2, 60, 0.0, 2.0)}, {}, {1}, {2}},
        {"the selected one is drawn on top", {note (1, 60, 0.0, 2.0), note (2, 60, 0.0, 2.0)}, {1}, {2}, {1}},
        {"a curve that leaves the pitch", {note (1, 60, 0.0, 2.0), bentUp}, {}, {}, {}},
        {"equal starts, two note numbers: the lower", {note (1, 60, 0.0, 2.0), lower}, {}, {2}, {1}},
        {"a later, shorter note inside a longer one keeps, and hides nothing",
         {note (1, 60, 0.0, 4.0), note (2, 60, 1.0, 1.0)},
         {},
         {},
         {2}},
        {"1/64 beat later still duplicates", {note (1, 60, 0.0, 2.0), note (2, 60, 1.0 / 64.0, 2.0)}, {}, {1}, {2}},
        {"1/16 beat later does not", {note (1, 60, 0.0, 2.0), note (2, 60, 1.0 / 16.0, 2.0)}, {}, {}, {}},
        {"another pitch", {note (1, 60, 0.0, 2.0), note (2, 61, 0.0, 2.0)}, {}, {}, {}},
    };
    for (const auto& c : cases)
    {
        const auto sets = findDuplicateSets (c.notes, c.selected);
        EXPECT_EQ (sets.hidden, c.hidden) << c.what;
        EXPECT_EQ (sets.covering, c.covering) << c.what;
    }
}

TEST (DuplicateNotes, RemovalKeepsTheVisibleOneAndTheSolidOne)
{
    // Ids 1 and 2 are identical, 3 and 4 start 0.01 beat apart, and 6 is a short note inside the
    // long 5.
    std::vector<NoteData> notes{note (1, 60, 0.0, 2.0),  note (2, 60, 0.0, 2.0), note (3, 64, 1.0, 1.0),
                                note (4, 64, 1.01, 1.0), note (5, 67, 0.0, 4.0), note (6, 67, 1.0, 1.0)};
    EXPECT_EQ (duplicateNotesToRemove (notes, {}, {}), (std::vector<int>{1, 3}))
        << "not 5: it has no twin of its length";
    EXPECT_EQ (findDuplicateSets (notes, {}).hidden.count (5), 0u) << "the long note lies under nothing";
    notes[1].ghosted = true; // the covering twin is a ghost: it goes instead
    EXPECT_EQ (duplicateNotesToRemove (notes, {}, {}), (std::vector<int>{2, 3}));
    EXPECT_EQ (duplicateNotesToRemove (notes, {}, {3, 4}), (std::vector<int>{3})) << "only within the selection";
}

TEST (DuplicateNotes, TenThousandNotesSweepOnlyWhatOverlaps)
{
    std::vector<NoteData> notes;
    // Since 7 and 48 share no factor, a pitch returns after 48 steps, 12 beats later. One-beat
    // notes therefore never overlap another of their own pitch.
    for (int i = 0; i < 10000; ++i)
        notes.push_back (note (i + 1, 40 + (i * 7) % 48, i * 0.25, 1.0));
    // Index 5000 holds id 5001. The copy comes later in the list, so it covers and the original is
    // hidden.
    notes.push_back (note (20000, notes[5000].nn, notes[5000].start, 1.0));
    const auto sets = findDuplicateSets (notes, {});
    EXPECT_EQ (sets.hidden, (std::set<int>{5001}));
    EXPECT_EQ (sets.covering, (std::set<int>{20000}));
}
