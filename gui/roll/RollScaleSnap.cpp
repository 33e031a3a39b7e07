/*
 * Finds the notes that lie outside the roll's scale and either deletes them or moves them to the
 * nearest row inside it. notesOutsideScale picks the ids, from the selection if there is one, and
 * snapNotesToScale acts on them as one undo step. After the sequence has changed, the affected
 * notes are retuned, the view is synced from the model and a toast reports the count.
 */
#include "gui/paint/PitchRows.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollTuningSnap.h"
#include "gui/roll/TuningSnapCalls.h"
#include "gui/roll/TuningSnapModal.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "tools/harmony/PitchNames.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
bool inScale (int pitch, int root, int mode)
{
    const auto mask = rollScaleTable ()[(size_t) juce::jlimit (0, 11, mode)].mask;
    // The second modulo lifts a negative difference back into 0 to 11. Pitch 61 with root 2 gives
    // 1 - 2 = -1, then 11, so bit 11 of the mask decides; bit 0 is the root itself.
    const int degree = (((pitch % 12) - root) % 12 + 12) % 12;
    return (mask >> degree) & 1;
}

juce::String notesWord (int n)
{
    return juce::String (n) + (n == 1 ? " note" : " notes");
}

juce::String keyName (const RollTuningSnap& snap)
{
    const auto& scale = snap.settings ().getScale ();
    const int mode = juce::jlimit (0, 11, scale.mode);
    const juce::String word = mode == 0 ? "major" : mode == 1 ? "minor" : rollScaleTable ()[(size_t) mode].name;
    return spellPitchClassInKey (juce::jlimit (0, 11, scale.root), scale.flats) + " " + word;
}
} // namespace

std::vector<int> tuningsnap::notesOutsideScale (RollTuningSnap& snap, int root, int mode, bool& ofSelection)
{
    const auto& view = snap.parts.ctx.view;
    // A focused note narrows the search just as a selection does. With neither, the whole sequence
    // is searched, and ofSelection tells the caller which case held.
    ofSelection = ! view.selectedNoteIds.empty () || view.focusedNoteId >= 0;
    std::vector<int> outside;
    for (const auto& note : snap.parts.ctx.edits.sequence ().getNotesCopy ())
        if ((! ofSelection || view.isNoteSelected (note.id)) && ! inScale (note.nn, root, mode))
            outside.push_back (note.id);
    return outside;
}

void tuningsnap::snapNotesToScale (RollTuningSnap& snap, bool remove)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& scale = snap.settings ().getScale ();
    const int division = snap.pitchDivision ();
    // The masks know twelve degrees, so another pitch division has no scale rows to snap to. A
    // scale that is not highlighted is left alone too.
    if (! scale.highlight || ! (division < 2 || division == 12))
        return;
    const int root = juce::jlimit (0, 11, scale.root), mode = scale.mode;
    bool ofSelection = false;
    const auto outside = notesOutsideScale (snap, root, mode, ofSelection);
    if (outside.empty ())
        return;
    const auto key = keyName (snap);
    auto& sequence = snap.parts.ctx.edits.sequence ();
    const auto notes = sequence.getNotesCopy ();
    sequence.pushUndoSnapshot ();
    auto& view = snap.parts.ctx.view;

    if (remove)
    {
        // The span the deleted notes covered is gathered from the copy made before the removal,
        // since the retuning below needs it once they are gone.
        double from = std::numeric_limits<double>::max (), to = std::numeric_limits<double>::lowest ();
        const std::set<int> ids (outside.begin (), outside.end ());
        for (const auto& note : notes)
            if (ids.count (note.id) > 0)
                from = std::min (from, note.start), to = std::max (to, note.endBeat ());
        snap.parts.calls.spawnDeletePop (outside);
        {
            NoteSequence::ScopedEdit edit (sequence);
            edit.removeNotes ({ids.begin (), ids.end ()});
            edit.publish ();
        }
        // A smart-link group left with one member is no group.
        sequence.dissolveLoneSmartLinks ();
        retuneNotesInSpan (snap, from, to, {});
        // Deleted ids must leave the selection and the focus as well, or the view would keep
        // pointing at notes that no longer exist.
        for (const int id : ids)
            view.selectedNoteIds.erase (id);
        if (ids.count (view.focusedNoteId) > 0)
            view.focusedNoteId = -1;
        view.selectedPoints.clear ();
        view.selectedSegments.clear ();
        snap.parts.ctx.edits.syncFromModel ();
        snap.parts.ctx.surface.repaint ();
        snap.parts.ctx.edits.showToast ("Deleted " + notesWord ((int) ids.size ()) + " outside " + key, 2500);
        return;
    }

    std::set<int> moved;
    int stuck = 0;
    for (const auto& note : notes)
    {
        if (std::find (outside.begin (), outside.end (), note.id) == outside.end ())
            continue;
        // Starting both at 0 keeps the unbent pitch within the range even when the bends all go
        // one way.
        double low = 0.0, high = 0.0;
        for (const auto& p : note.PP)
            low = std::min (low, p.p), high = std::max (high, p.p);
        // Limits the rows so that the bent note stays within 0 to 127. A bend down to -2.5 gives
        // lo = 3, and one up to 1.5 gives hi = 125.
        const int lo = juce::jlimit (0, 127, (int) std::ceil (-low));
        const int hi = juce::jlimit (0, 127, (int) std::floor (127.0 - high));
        int down = -1, up = -1;
        for (int p = note.nn - 1; p >= lo && down < 0; --p)
            if (p <= hi && inScale (p, root, mode))
                down = p;
        for (int p = note.nn + 1; p <= hi && up < 0; ++p)
            if (p >= lo && inScale (p, root, mode))
                up = p;
        int chosen = -1;
        // A side without a fitting row is -1, so the larger value is the side that was found, or
        // -1 when there is none.
        if (down < 0 || up < 0)
            chosen = std::max (down, up);
        else if (note.nn - down != up - note.nn)
            chosen = note.nn - down < up - note.nn ? down : up;
        else
        {
            // On a tie the bend decides: 61 in C major lies one step from both 60 and 62, and goes
            // to 62 if its last point is more than 0.05 above its first, else to 60.
            const bool rising = note.PP.size () >= 2 && note.PP.back ().p - note.PP.front ().p > 0.05;
            chosen = rising ? up : down;
        }
        if (chosen < 0)
        {
            ++stuck;
            continue;
        }
        sequence.moveNote (note.id, chosen, note.start);
        moved.insert (note.id);
    }
    retuneNoteSet (snap, moved);
    snap.parts.ctx.edits.syncFromModel ();
    snap.parts.ctx.surface.repaint ();
    juce::String text = "Snapped " + notesWord ((int) moved.size ()) + " to " + key;
    if (stuck > 0)
        text << " (" << stuck << " bent past the roll's edge, left alone)";
    snap.parts.ctx.edits.showToast (text, 2500);
}

} // namespace quirkstave
