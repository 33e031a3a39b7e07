/*
 * Serves the roll's LFO key: it repeats the last applied LFO on the selected notes or opens the
 * LFO window for one of them. The key handler tries the repeat first and falls back to the window
 * when the repeat reports that it had nothing to do. Before the window opens, the note is given at
 * least two pitch points so that there is a span to work on.
 */
#include "roll/RollLfoKeys.h"

#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"
#include "tools/expression/PitchLfoSession.h"

#include <algorithm>
#include <vector>

namespace quirkstave::lfokeys
{

// Fills note with the sequence's copy and returns true only if it ends up with two or more points.
// A note that already has them is left alone, with no undo step.
bool ensureWholeNoteSpan (PianoRollEditor& roll, int id, NoteData& note)
{
    auto& sequence = roll.getSequence ();
    if (! sequence.getNote (id, note))
        return false;
    if (note.PP.size () >= 2)
        return true;
    sequence.pushUndoSnapshot ();
    sequence.ensurePitchStartPoint (id);
    // A lone point at 0.0 gets a twin at 1.0 with the same values, which makes a flat line over
    // the whole note. The handles are zeroed so the copy brings no curve shape along.
    if (sequence.getNote (id, note) && note.PP.size () == 1 && note.PP[0].t < 1.0)
    {
        auto end = note.PP[0];
        end.t = 1.0;
        end.hix = end.hiy = end.hox = end.hoy = 0.0;
        note.PP.push_back (end);
        sequence.setPitchPoints (id, note.PP);
    }
    roll.syncFromModel ();
    return sequence.getNote (id, note) && note.PP.size () >= 2;
}

bool repeatLastLfo (PianoRollEditor& roll)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& view = roll.rollView;
    auto& session = roll.lfoWindow.pitchSession ();
    if (view.selectedNoteIds.empty () || ! session.hasLastApplied)
        return false;
    roll.syncFromModel ();
    std::vector<int> ids;
    // Walking the cached notes drops selected ids that no longer exist.
    for (const auto& n : roll.getNotes ())
        if (view.selectedNoteIds.count (n.id) > 0)
            ids.push_back (n.id);
    quirkstave::repeatLastLfo (roll.getSequence (), session, ids, roll.lfoWindow.selectionSpans (ids));
    roll.syncFromModel ();
    roll.repaint ();
    return true;
}

void openForSelection (PianoRollEditor& roll)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& view = roll.rollView;
    if (view.selectedNoteIds.empty ())
        return;
    // The selection is an ordered set, so the lowest id is the one edited.
    const int id = *view.selectedNoteIds.begin ();
    NoteData note;
    if (! ensureWholeNoteSpan (roll, id, note))
        return;

    const auto runs = roll.selectedPointRuns (id);

    const int last = (int) note.PP.size () - 1;
    int first = 0, end = last;
    if (! runs.empty ())
    {
        first = runs.front ().first;
        // The end is clamped because a run may reach past the last point.
        end = std::min (runs.front ().second, last);
    }
    else
    {
        std::vector<int> points;
        for (const auto& [noteId, index] : view.selectedPoints)
            if (noteId == id && index >= 0 && index <= last)
                points.push_back (index);
        // Indices 5, 2 and 3 give the span 2 to 5. A single point spans nothing, so the whole note
        // from 0 to last is used.
        if (points.size () >= 2)
        {
            first = *std::min_element (points.begin (), points.end ());
            end = *std::max_element (points.begin (), points.end ());
        }
    }
    roll.lfoWindow.showLfoDialog (id, first, end, runs);
}

bool quickLfoKey (PianoRollEditor& roll, bool ctrl)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& view = roll.rollView;
    // With nothing selected, the focused note stands in and becomes the selection, because both
    // actions below read only that.
    if (view.selectedNoteIds.empty () && view.focusedNoteId >= 0)
        view.selectedNoteIds.insert (view.focusedNoteId);
    if (view.selectedNoteIds.empty ())
        return false;
    if (ctrl || ! repeatLastLfo (roll))
        openForSelection (roll);
    roll.repaint ();
    return true;
}

} // namespace quirkstave::lfokeys
