/*
 * Splits the notes that a straight stroke crosses and hands everything that pointed at a split
 * note over to its pieces. The stroke is matched against the notes through callbacks over the
 * roll's geometry, which gives a list of cuts worked off one by one in the sequence. Selection,
 * focus, followed note and design source are moved right after each split, since the old id may no
 * longer name a note. Deleting one side comes as a second pass, once every split is done, and the
 * view is synced from the model at the end.
 */
#include "gui/roll/RollRazorCut.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RazorCutCalls.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/CurveMath.h"
#include "model/NoteSequence.h"
#include "model/NoteSequenceEdit.h"
#include "model/RazorCut.h"
#include "model/ThreadContract.h"

#include <cmath>

namespace quirkstave
{
namespace
{
// The callbacks hold the geometry by reference, so the result must not outlive it.
RazorGeometry razorGeometryOf (const RollGeometry& g)
{
    RazorGeometry r;
    r.beatToX = [&g] (double beat) { return (double) g.beatToX (beat); };
    r.xToBeat = [&g] (double x) { return g.xToBeat ((float) x); };
    r.rowTop = [&g] (double pitch) { return (double) g.pitchToY (pitch); };
    r.rowHeight = g.pixelsPerRow ();
    r.pitchOffsetToDeltaY = [&g] (double base, double offset) { return (double) g.pitchOffsetToDeltaY (base, offset); };
    return r;
}

/** A right piece that starts bent sounds the same from the note its bend lands on, with its curve
    lowered by as much; it stays put when that would leave 0..127. */
void rebaseRightPiece (NoteSequence& sequence, int id)
{
    NoteSequence::ScopedEdit edit (sequence);
    auto* note = edit.findNoteForEdit (id);
    if (note == nullptr || note->PP.empty ())
        return;
    // Only the whole semitones move, since nn is an integer. With nn 60 and a curve starting at
    // 2.3, h is 2: the note becomes 62, the curve starts at 0.3, and both sound 62.3.
    const double h = std::round (evaluatePitchCurve (note->PP, 0.0));
    if (h == 0.0 || note->nn + h < 0.0 || note->nn + h > 127.0)
        return;
    note->nn += (int) h;
    for (auto& p : note->PP)
        p.p -= h;
    // The LFO points and levels are lowered by the same h as the curve, otherwise the vibrato
    // would sit h semitones too high on the moved note.
    for (auto& lfo : note->LFO)
    {
        for (auto& p : lfo.GP)
            p.p -= h;
        lfo.p0 -= h;
        lfo.p1 -= h;
    }
    edit.publish ();
}

/** Whatever the roll holds of a note (the design source, the followed note, the primary
    selection) goes to another. */
void moveReferences (const RollPointerContext& roll, RazorCutCalls& calls, int from, int to)
{
    calls.moveDesignSource (from, to);
    auto& followed = roll.calls.viewSettings ().followNoteId;
    if (followed == from)
        followed = to;
    if (roll.view.focusedNoteId == from)
        roll.view.focusedNoteId = to;
}
} // namespace

std::vector<std::pair<int, int>> applyRazorCut (const RollPointerContext& roll, RazorCutCalls& calls,
                                                juce::Point<float> from, juce::Point<float> to, int mode)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    std::vector<std::pair<int, int>> pieces;
    // A stroke shorter than one pixel cuts nothing, so a plain click changes neither notes nor
    // settings.
    if (from.getDistanceFrom (to) < 1.0f)
        return pieces;
    auto& sequence = roll.edits.sequence ();
    auto& view = roll.view;
    auto& settings = roll.calls.viewSettings ();
    const auto cuts = findRazorCuts (view.notes, razorGeometryOf (view.geometry), from.x, from.y, to.x, to.y);
    double lastBeat = 0.0, lastLeftLength = 0.0;
    for (const auto& cut : cuts)
    {
        // Read before the ids are swapped below, because the answer is lost once the old id leaves
        // the selection.
        const bool selected = view.selectedNoteIds.count (cut.noteId) > 0 || view.focusedNoteId == cut.noteId;
        const auto [left, right] = sequence.splitNote (cut.noteId, cut.beat);
        // A negative id means the note was not split, so its selection and references stay as they
        // are.
        if (left < 0)
            continue;
        pieces.emplace_back (left, right);
        lastBeat = cut.beat;
        calls.moveDesignSource (cut.noteId, left);
        if (settings.followNoteId == cut.noteId)
            settings.followNoteId = left;
        if (selected)
        {
            view.selectedNoteIds.erase (cut.noteId);
            view.selectedNoteIds.insert (left);
            view.selectedNoteIds.insert (right);
        }
        // The left piece takes the focus if the note had it, or if the note was selected while
        // nothing was focused.
        if (view.focusedNoteId == cut.noteId || (selected && view.focusedNoteId < 0))
            view.focusedNoteId = left;
        rebaseRightPiece (sequence, right);
        for (const int id : {left, right})
            calls.refreshCutPiece (id);
        NoteData piece;
        if (sequence.getNote (left, piece))
            lastLeftLength = piece.len;
    }
    if (pieces.empty ())
        return pieces;
    // The next drawn note is as long as the last left piece, as after a resize.
    settings.setNoteLength (juce::jmax (0.03125, lastLeftLength));

    if (mode == 1 || mode == 2)
    {
        // Synced while both pieces of every split still exist; the pop is spawned before the notes
        // are removed.
        roll.edits.syncFromModel ();
        std::vector<int> doomed;
        for (const auto& [left, right] : pieces)
        {
            const int gone = mode == 1 ? left : right, kept = mode == 1 ? right : left;
            doomed.push_back (gone);
            // The loop above left the references on the left piece, so mode 1 must move them to
            // the right one before the left is removed.
            moveReferences (roll, calls, gone, kept);
        }
        calls.spawnDeletePop (doomed);
        for (const int id : doomed)
        {
            // Pieces carry no smart link, so none leaves a group of one behind.
            sequence.removeNote (id);
            view.selectedNoteIds.erase (id);
            if (view.focusedNoteId == id)
                view.focusedNoteId = -1;
        }
    }
    roll.edits.syncFromModel ();

    const auto& g = view.geometry;
    NoteData last;
    const double pitch = sequence.getNote (pieces.back ().first, last) ? last.exactPitch () : 60.0;
    calls.showCutShapeChip (pieces, {g.beatToX (lastBeat), g.pitchToY (pitch)});
    return pieces;
}

} // namespace quirkstave
