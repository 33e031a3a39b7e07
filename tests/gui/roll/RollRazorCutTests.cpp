/*
 * Draws razor strokes over the roll with simulated pointer gestures and checks the pieces they
 * leave. The fixture puts one bent and one plain note at beats 1 to 3, so a stroke at beat 2
 * halves both, and the tests then read the notes back from the sequence sorted by pitch and start.
 * Some tests add a note with an expression layer or LFOs to see how these are shared out between
 * the pieces. The roll works from its own view of the sequence: after an undo or an edit made
 * directly on the sequence it is synced before the next stroke.
 */
#include "gui/roll/PianoRollEditor.h"

#include "gui/tools/expression/ExpressionChips.h"
#include "model/CurveMath.h"
#include "model/NoteSequenceEdit.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"
#include "tools/expression/ExpressionPresets.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
using Mods = juce::ModifierKeys;

struct RazorFixture : test::RollFixture
{
    test::PointerDriver pointer{roll};
    int bent = 0, plain = 0;

    RazorFixture ()
    {
        // Rises two semitones by its middle and stays there.
        NoteData n;
        n.nn = 60;
        n.start = 1.0;
        n.len = 2.0;
        // Times are fractions of the note's length and pitches are semitones. With a start of 1
        // and a length of 2, t = 0.5 is beat 2, so a cut there meets the curve just as it reaches
        // +2.
        for (const auto& [t, p] : {std::pair{0.0, 0.0}, std::pair{0.5, 2.0}, std::pair{1.0, 2.0}})
        {
            PitchPoint point;
            point.t = t;
            point.p = p;
            n.PP.push_back (point);
        }
        bent = sequence.addNote (n);
        // Three semitones below the other note, so pieces of the two can be told apart by pitch
        // after a cut.
        NoteData flat;
        flat.nn = 57;
        flat.start = 1.0;
        flat.len = 2.0;
        plain = sequence.addNote (flat);
        roll.syncFromModel ();
        roll.setTool (3, 0);
        // The last chosen cut mode is static and outlives the fixture. It is reset so that a
        // choice made in one test does not carry over to the next.
        RollExpressionPanel::lastCutMode () = 0;
    }

    // Reads the count through a temporary edit that ends with the statement, so no edit stays open
    // while a test goes on.
    std::size_t undoSteps () { return NoteSequence::ScopedEdit (sequence).getUndoStepCount (); }

    /** A real stroke down through both notes at beat 2, from above the bent curve to below the
        plain note. */
    void strokeAtBeat2 (Mods mods = {})
    {
        // The bent curve peaks at 62 and the plain note lies at 57, so a line from 64 down to 55
        // passes through both.
        const auto& g = roll.getGeometry ();
        const float x = g.beatToX (2.0);
        // The left button is added to the given modifiers, so callers name just the keys that are
        // held.
        pointer.gesture ({x, g.pitchToY (64.0)}, {x, g.pitchToY (55.0)}, mods.withFlags (Mods::leftButtonModifier));
    }

    std::vector<NoteData> notesSorted () const
    {
        auto all = sequence.getNotesCopy ();
        // Pieces of one note can share a pitch, and the start then puts the left piece before the
        // right one. The tests rely on this when they index the result.
        std::sort (all.begin (), all.end (),
                   [] (const NoteData& a, const NoteData& b)
                   { return a.nn != b.nn ? a.nn < b.nn : a.start < b.start; });
        return all;
    }
};
} // namespace

TEST_F (RazorFixture, AStrokeSplitsEveryNoteItCrossesAsOneUndoStep)
{
    // The bent note alone is selected, so the checks below can tell that its pieces inherit the
    // selection while those of the plain note do not join it.
    roll.rollView.selectedNoteIds = {bent};
    roll.rollView.focusedNoteId = bent;
    strokeAtBeat2 ();

    // The cut lands at the pointer's pixel.
    const double pixel = 1.0 / roll.getGeometry ().pixelsPerBeat ();
    const auto all = notesSorted ();
    ASSERT_EQ (all.size (), 4u) << "both notes are cut";
    EXPECT_EQ (undoSteps (), 1u) << "the whole stroke is one undo step";
    // nn 57 left and right, then the bent note's left piece at 60 and its right piece moved up.
    EXPECT_EQ (all[0].nn, 57);
    EXPECT_EQ (all[1].nn, 57);
    EXPECT_NEAR (all[0].start + all[0].len, 2.0, pixel);
    // No tolerance here: wherever the cut falls, the right piece must start exactly where the left
    // one ends, without gap or overlap.
    EXPECT_DOUBLE_EQ (all[1].start, all[0].start + all[0].len);
    EXPECT_EQ (all[2].nn, 60);
    EXPECT_NEAR (all[2].len, 1.0, pixel);
    // At the cut the bend stands at +2, so the piece takes 60 + 2 = 62 as its note and 2 comes off
    // its curve. The sum stays 62 to the end.
    const auto& right = all[3];
    EXPECT_EQ (right.nn, 62) << "the right piece starts where the bend had risen to";
    ASSERT_FALSE (right.PP.empty ());
    // Looser than the check at the end of the curve, since a cut up to a pixel early still meets
    // the last bit of the rise.
    EXPECT_NEAR (evaluatePitchCurve (right.PP, 0.0), 0.0, 0.01) << "and its curve is lowered as much";
    EXPECT_NEAR (right.nn + evaluatePitchCurve (right.PP, 1.0), 62.0, 1e-9) << "so it sounds as before";

    EXPECT_EQ (roll.rollView.selectedNoteIds, (std::set<int>{all[2].id, right.id})) << "both pieces stay selected";
    EXPECT_EQ (roll.rollView.focusedNoteId, all[2].id) << "the primary note is the left piece";
    EXPECT_DOUBLE_EQ (roll.getNoteLength (), all[0].len)
        << "the next drawn note is as long as the last left piece (the plain note is cut last)";
    EXPECT_EQ (roll.expression.exprCutChip, nullptr) << "no cut layers, no chip";

    sequence.undo ();
    EXPECT_EQ (sequence.getNotesCopy ().size (), 2u);
}

TEST_F (RazorFixture, ShiftKeepsTheRightPiecesAndCtrlTheLeftOnes)
{
    struct Case
    {
        Mods mods;
        // Where the surviving piece begins: the right halves run from 2 to 3, the left ones from 1
        // to 2.
        double keptStart;
    };
    for (const auto& c : {Case{Mods::shiftModifier, 2.0}, Case{Mods::ctrlModifier, 1.0}})
    {
        SCOPED_TRACE (c.keptStart);
        strokeAtBeat2 (c.mods);
        const double pixel = 1.0 / roll.getGeometry ().pixelsPerBeat ();
        const auto all = notesSorted ();
        ASSERT_EQ (all.size (), 2u);
        for (const auto& n : all)
        {
            EXPECT_NEAR (n.start, c.keptStart, pixel);
            EXPECT_NEAR (n.len, 1.0, pixel);
        }
        // This holds on the second pass too, because the undo below takes the first pass's step
        // off the count again.
        EXPECT_EQ (undoSteps (), 1u);
        sequence.undo ();
        ASSERT_EQ (sequence.getNotesCopy ().size (), 2u);
        // The undo went straight to the sequence, so the roll has to pick up the whole notes again
        // before the next stroke.
        roll.syncFromModel ();
    }
}

TEST_F (RazorFixture, AShortStrokeOrOneOverNothingCutsNothing)
{
    const auto& g = roll.getGeometry ();
    const float x = g.beatToX (2.0);
    // Straight down for 4 px, which stays below the length that counts as a stroke.
    pointer.gesture ({x, g.pitchToY (60.0)}, {x, g.pitchToY (60.0) + 4.0f}, Mods::leftButtonModifier);
    EXPECT_EQ (sequence.getNotesCopy ().size (), 2u) << "5 px or less is no stroke";
    EXPECT_EQ (undoSteps (), 0u);
    // Long enough to count, but both notes end at beat 3, so at beat 6 there is nothing to cross.
    const float empty = g.beatToX (6.0);
    pointer.gesture ({empty, g.pitchToY (64.0)}, {empty, g.pitchToY (55.0)}, Mods::leftButtonModifier);
    EXPECT_EQ (sequence.getNotesCopy ().size (), 2u);
}

// The razor's end lands on the grid as its start does, so a stroke that drifts a little off the
// grid line still cuts every note on it; with Alt both ends stay at the pointer.
TEST_F (RazorFixture, TheRazorsEndSnapsToTheGridUnlessAltIsHeld)
{
    roll.timeSnapping = true;
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f); // beats 0..32
    paintOnce ();
    const auto& g = roll.getGeometry ();
    const double pixel = 1.0 / g.pixelsPerBeat ();
    // The widest drift that still lands on beat 2's grid line, at least 4 px.
    double drift = 0.0;
    // Walks outwards a pixel at a time while the point still snaps back to beat 2, and keeps 80 %
    // of the distance. If the last such point is 10 px away, the drift is 8 px. If 5 px already
    // snaps elsewhere, the drift stays 0 and the assertion below stops the test.
    for (int px = 4; px < 200 && roll.snapBeatToGrid (2.0 + (px + 1) * pixel, false) == 2.0; ++px)
        drift = 0.8 * (px + 1) * pixel; // whole pixels away from the half-way point
    ASSERT_GT (drift, 4.0 * pixel) << "a drift that stays on beat 2's grid line";
    const juce::Point<float> from (g.beatToX (2.0), g.pitchToY (64.0)), to (g.beatToX (2.0 + drift), g.pitchToY (55.0));

    pointer.gesture (from, to, Mods::leftButtonModifier);
    auto all = notesSorted ();
    ASSERT_EQ (all.size (), 4u);
    EXPECT_NEAR (all[0].start + all[0].len, 2.0, pixel) << "the lower note is cut on the grid line";
    EXPECT_NEAR (all[2].len, 1.0, pixel);

    // The second gesture has to start from the same two whole notes as the first, or the piece
    // count would not be 4.
    sequence.undo ();
    roll.syncFromModel ();
    pointer.gesture (from, to, Mods (Mods::leftButtonModifier | Mods::altModifier));
    all = notesSorted ();
    ASSERT_EQ (all.size (), 4u);
    // The line drifts evenly from pitch 64 to 55, so at 57 it is 7/9 of the way and about 0.78 of
    // the drift past beat 2. Half the drift is a bound that a snapped end could not reach.
    EXPECT_GT (all[0].start + all[0].len, 2.0 + 0.5 * drift) << "with Alt the line follows the pointer";
}

TEST_F (RazorFixture, CuttingANoteWithAShapeSpanningItOffersTheShapeChip)
{
    NoteData shaped;
    shaped.nn = 66;
    shaped.start = 1.0;
    shaped.len = 2.0;
    auto spec = defaultExpressionToolSpec (0);
    spec.sp = 0;
    shaped.ExprLayer.push_back (makeExpressionLayer (0, spec, 0.0, 1.0, 2.0, 0.0, 1.0));
    sequence.addNote (shaped);
    roll.syncFromModel ();
    const auto& g = roll.getGeometry ();
    const float x = g.beatToX (2.0);
    // From 67 to 65.5 the stroke meets the new note at 66 and stays above the bent curve's peak of
    // 62. Two untouched notes and two pieces make 4.
    pointer.gesture ({x, g.pitchToY (67.0)}, {x, g.pitchToY (65.5)}, Mods::leftButtonModifier);
    ASSERT_EQ (sequence.getNotesCopy ().size (), 4u);
    ASSERT_NE (roll.expression.exprCutChip, nullptr) << "the chip offers Whole each or Split";
    EXPECT_TRUE (roll.expression.exprCutChip->isVisible ());
    EXPECT_EQ (roll.expression.exprCutChip->getParentComponent (), &roll);
    EXPECT_EQ (roll.expression.exprCutChip->mode, 0);
    EXPECT_EQ (undoSteps (), 1u) << "the chip's choice belongs to the cut's own step";
}

TEST_F (RazorFixture, ShowingAnotherPatternTakesTheShapeChipAway)
{
    NoteData shaped;
    shaped.nn = 66;
    shaped.start = 1.0;
    shaped.len = 2.0;
    auto spec = defaultExpressionToolSpec (0);
    spec.sp = 0;
    shaped.ExprLayer.push_back (makeExpressionLayer (0, spec, 0.0, 1.0, 2.0, 0.0, 1.0));
    sequence.addNote (shaped);
    roll.syncFromModel ();
    const auto& g = roll.getGeometry ();
    const float x = g.beatToX (2.0);
    pointer.gesture ({x, g.pitchToY (67.0)}, {x, g.pitchToY (65.5)}, Mods::leftButtonModifier);
    ASSERT_NE (roll.expression.exprCutChip, nullptr);

    // The other pattern has notes with the same ids as the pieces.
    NoteSequence other;
    other.setNotes (sequence.getNotesCopy ());
    // The loop runs over copies, so each note is written back after its layer is cleared. With no
    // layers left here, one that turns up later can only have come from the cut.
    for (auto& n : other.getNotesCopy ())
    {
        n.ExprLayer.clear ();
        other.replaceNote (n.id, n);
    }
    roll.showSequence (other, 0.0);
    EXPECT_EQ (roll.expression.exprCutChip, nullptr);
    EXPECT_TRUE (roll.expression.exprCutPieces.empty ());
    // A late choice must find no pieces to work on. The ids match notes in the pattern now shown,
    // so leftover ids would change the wrong notes.
    roll.expression.applyCutShapeMode (1);
    for (const auto& n : other.getNotesCopy ())
        EXPECT_TRUE (n.ExprLayer.empty ()) << "nothing of the cut reaches the other pattern";
    // The other sequence is local to this test and goes before the roll does, so the roll must not
    // be left showing it.
    roll.showSequence (sequence, 0.0);
}

// A cut through a vibrato and a pressure tremolo leaves both pieces sounding as the whole did: the
// split hands the parts over without rendered points and the roll renders each part again.
TEST_F (RazorFixture, ACutThroughLfosRendersBothPartsAgainAndTheyPlayAsTheWhole)
{
    const AutomationCurve wave{{0.0, 0.0}, {0.25, 1.0}, {0.5, 0.0}, {0.75, -1.0}, {1.0, 0.0}};
    {
        // The braces end the edit before the roll refreshes the note and reads it back.
        NoteSequence::ScopedEdit edit (sequence);
        auto* n = edit.findNoteForEdit (plain);
        ASSERT_NE (n, nullptr);
        n->PP = {PitchPoint{}, PitchPoint{}};
        n->PP[1].t = 1.0;
        n->PressP = {{0.0, 0.5}, {1.0, 0.5}};
        n->prEd = true;
        PitchLfo vibrato;
        // Runs from 0.2 to 0.8 of the note, that is beats 1.4 to 2.6, so the cut at beat 2 falls
        // inside it and each piece gets a part.
        vibrato.t0 = 0.2, vibrato.t1 = 0.8, vibrato.cy = 3.3, vibrato.dp = 0.5, vibrato.sa = 1;
        vibrato.SP = wave;
        n->LFO = {vibrato};
        ExpressionLfo tremolo;
        tremolo.type = 0;
        // Wider than the vibrato, beats 1.2 to 2.8, so the two kinds of LFO are cut at different
        // points of their course.
        tremolo.t0 = 0.1, tremolo.t1 = 0.9, tremolo.cy = 2.6, tremolo.dp = 1.0;
        tremolo.ESP = wave;
        n->ExprLFO = {tremolo};
        edit.publish ();
    }
    // Both renders have to run before the copy is taken: the whole note is the reference for the
    // comparison and needs its rendered points.
    roll.pitchOps.refreshNoteAfterEdit (plain);
    roll.pitchOps.rerenderExpressionLfos (plain);
    NoteData whole;
    ASSERT_TRUE (sequence.getNote (plain, whole));
    ASSERT_FALSE (whole.LFO[0].GP.empty ());
    ASSERT_FALSE (whole.ExprLFO[0].EAP.empty ());

    strokeAtBeat2 ();
    std::vector<NoteData> pieces;
    // Keeps the plain note's pieces, left before right. The bent note is cut by the same stroke,
    // but its pieces lie at 60 and 62.
    for (const auto& n : notesSorted ())
        if (n.nn == 57)
            pieces.push_back (n);
    ASSERT_EQ (pieces.size (), 2u);
    for (const auto& piece : pieces)
    {
        ASSERT_EQ (piece.LFO.size (), 1u);
        ASSERT_EQ (piece.ExprLFO.size (), 1u);
        EXPECT_FALSE (piece.LFO[0].GP.empty ()) << piece.start;
        EXPECT_FALSE (piece.ExprLFO[0].EAP.empty ()) << piece.start;
    }
    const double cut = pieces[1].start;
    // 401 samples over beats 1 to 3, one every 0.005 beats, so the ends of the LFOs and the
    // stretches outside them are covered as well.
    for (int i = 0; i <= 400; ++i)
    {
        const double b = 1.0 + 2.0 * i / 400.0;
        // Right at the cut the two pieces meet and rounding decides which one a sample falls in,
        // so that point is left out.
        if (std::abs (b - cut) < 1e-6)
            continue;
        const auto& piece = b < cut ? pieces[0] : pieces[1];
        EXPECT_NEAR (piece.pitchOffsetAtBeat (b), whole.pitchOffsetAtBeat (b), 2e-3) << "pitch at " << b;
        EXPECT_NEAR (piece.pressureAtBeat (b, true), whole.pressureAtBeat (b, true), 2e-3) << "pressure at " << b;
    }
}
