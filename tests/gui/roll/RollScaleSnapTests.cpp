/*
 * Checks the two ways of dealing with notes outside the chosen key, moving them to a scale note or
 * deleting them. Each test adds notes, sets key and selection, calls the tuningsnap functions,
 * then compares notes, undo depth and toast text. The last argument of snapNotesToScale picks the
 * action: false snaps, true deletes.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/TuningSnapModal.h"
#include "tests/gui/roll/RollNotesFixture.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct ScaleSnapFixture : test::RollNotesFixture
{
    // Tests start in C major; key (2, 2) later gives D Dorian.
    ScaleSnapFixture () { key (0, 0); }
    void key (int root, int mode, bool flats = false)
    {
        PianoRollEditor::Scale scale;
        scale.highlight = true;
        scale.root = root, scale.mode = mode, scale.flats = flats, scale.keyChosen = true;
        roll.setScale (scale);
    }
};

TEST_F (ScaleSnapFixture, OutsideNotesGoToTheNearestKeyTheirCurveAllows)
{
    struct Case
    {
        const char* what;
        int nn;
        PitchCurve curve;
        int expected;
    };
    // Note 61 lies between 60 and 62, so a flat curve is a tie. Note 66 with a rise of 61 would
    // lean up to 67, but 67 + 61 = 128 passes 127, while 65 + 61 = 126 fits. In the last case a
    // reach of 70 both ways overshoots from either neighbour.
    const std::vector<Case> cases{
        {"a tie goes down", 61, {}, 60},
        {"a rising note goes up", 61, {{0.0, 0.0}, {1.0, 0.5}}, 62},
        {"the curve would pass 127 above", 66, {{0.0, 0.0}, {1.0, 61.0}}, 65},
        {"nowhere to go", 61, {{0.0, -70.0}, {1.0, 70.0}}, 61},
    };
    std::vector<int> ids;
    for (const auto& c : cases)
        ids.push_back (add (c.nn, (double) ids.size (), 1.0, c.curve));
    const int inside = add (64, 9.0, 1.0);
    // Starts as the opposite of the expected answer, so the check proves that the call wrote it.
    bool ofSelection = true;
    EXPECT_EQ (tuningsnap::notesOutsideScale (roll.tuningSnap, 0, 0, ofSelection).size (), cases.size ());
    EXPECT_FALSE (ofSelection);

    const auto depth = undoDepth ();
    tuningsnap::snapNotesToScale (roll.tuningSnap, false);
    for (size_t i = 0; i < cases.size (); ++i)
        EXPECT_EQ (note (ids[i]).nn, cases[i].expected) << cases[i].what;
    EXPECT_EQ (note (inside).nn, 64);
    EXPECT_EQ (undoDepth (), depth + 1);
    EXPECT_EQ (roll.notices.toastText (), "Snapped 3 notes to C major (1 bent past the roll's edge, left alone)");
    sequence.undo ();
    EXPECT_EQ (note (ids[0]).nn, 61) << "one undo step";
}

TEST_F (ScaleSnapFixture, TheSelectionIsTheScopeAndOtherGridsDoNothing)
{
    std::vector<int> ids;
    for (int i = 0; i < 10; ++i)
        ids.push_back (add (61, i, 1.0));
    // Two of ten equal notes are selected; the others must stay at 61.
    roll.rollView.selectedNoteIds = {ids[2], ids[5]};
    bool ofSelection = false;
    EXPECT_EQ (tuningsnap::notesOutsideScale (roll.tuningSnap, 0, 0, ofSelection).size (), 2u);
    EXPECT_TRUE (ofSelection);
    tuningsnap::snapNotesToScale (roll.tuningSnap, false);
    EXPECT_EQ (note (ids[2]).nn, 60);
    EXPECT_EQ (note (ids[3]).nn, 61);
    EXPECT_EQ (roll.notices.toastText (), "Snapped 2 notes to C major");

    // D Dorian has the same notes as C major, so 61 is still outside and just the name in the
    // toast changes.
    key (2, 2);
    roll.rollView.selectedNoteIds = {ids[3]};
    tuningsnap::snapNotesToScale (roll.tuningSnap, false);
    EXPECT_EQ (roll.notices.toastText (), "Snapped 1 note to D Dorian");

    roll.setPitchDivision (19);
    roll.rollView.selectedNoteIds = {ids[4]};
    const auto depth = undoDepth ();
    tuningsnap::snapNotesToScale (roll.tuningSnap, false);
    // This note is selected and was outside the key, yet neither it nor the undo depth may change.
    EXPECT_EQ (note (ids[4]).nn, 61) << "19-EDO: nothing";
    EXPECT_EQ (undoDepth (), depth);
}

TEST_F (ScaleSnapFixture, DeleteRemovesTheOutsideNotesAndUnlinksALoneLinkedNote)
{
    const int a = add (61, 0.0, 1.0), b = add (64, 1.0, 1.0), c = add (66, 2.0, 1.0);
    // Notes a and b share a group; deleting a leaves b alone in it.
    const int group = sequence.ensureSmartLinkGroup (a);
    {
        NoteSequence::ScopedEdit edit (sequence);
        edit.findNoteForEdit (b)->sgrp = group;
        edit.publish ();
    }
    roll.rollView.focusedNoteId = -1;
    key (0, 0);
    // Taken after the linking edit, so the one step counted below covers both the deletion and the
    // unlinking.
    const auto depth = undoDepth ();
    tuningsnap::snapNotesToScale (roll.tuningSnap, true);
    EXPECT_EQ (sequence.getNoteCount (), 1);
    EXPECT_EQ (note (b).sgrp, 0) << "its group partner went";
    EXPECT_EQ (undoDepth (), depth + 1);
    EXPECT_EQ (roll.notices.toastText (), "Deleted 2 notes outside C major");
    (void) c;
}
} // namespace
