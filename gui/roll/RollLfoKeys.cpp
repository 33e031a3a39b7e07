/*
 * Carries out the quick LFO key: quickLfoKey tries repeatLastLfo first and falls back on
 * openForSelection, which picks a span of points and passes it to the LFO window. Changes go to
 * the sequence, and syncFromModel then brings them into the view's cached notes.
 */
#include "gui/roll/RollLfoKeys.h"

#include "gui/paint/RollQueries.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollLfoWindow.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "tools/expression/PitchLfoSession.h"

#include <algorithm>
#include <vector>

namespace quirkstave::lfokeys
{

bool ensureWholeNoteSpan (const RollPointerContext& roll, int id, NoteData& note)
{
    auto& sequence = roll.edits.sequence ();
    if (! sequence.getNote (id, note))
        return false;
    if (note.PP.size () >= 2)
        return true;
    // Taken after the early returns, so a note that needs nothing leaves no undo step, and before
    // both additions, so one undo takes them back together.
    sequence.pushUndoSnapshot ();
    sequence.ensurePitchStartPoint (id);
    if (sequence.getNote (id, note) && note.PP.size () == 1 && note.PP[0].t < 1.0)
    {
        // A lone point at t 0 gets a copy at t 1 with the same pitch. A lone point already at t 1
        // gets no partner, and the method then returns false.
        auto end = note.PP[0];
        end.t = 1.0;
        end.hix = end.hiy = end.hox = end.hoy = 0.0;
        note.PP.push_back (end);
        sequence.setPitchPoints (id, note.PP);
    }
    roll.edits.syncFromModel ();
    return sequence.getNote (id, note) && note.PP.size () >= 2;
}

bool repeatLastLfo (const RollPointerContext& roll, RollLfoWindow& lfoWindow)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& view = roll.view;
    auto& session = lfoWindow.pitchSession ();
    if (view.selectedNoteIds.empty () || ! session.hasLastApplied)
        return false;
    roll.edits.syncFromModel ();
    std::vector<int> ids;
    // Going through the notes just synced drops selected ids that no longer have a note.
    for (const auto& n : view.notes)
        if (view.selectedNoteIds.count (n.id) > 0)
            ids.push_back (n.id);
    // The function outside lfokeys lays the LFO; this one only gathers its notes and spans.
    quirkstave::repeatLastLfo (roll.edits.sequence (), session, ids, lfoWindow.selectionSpans (ids));
    roll.edits.syncFromModel ();
    roll.surface.repaint ();
    return true;
}

void openForSelection (const RollPointerContext& roll, RollLfoWindow& lfoWindow)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& view = roll.view;
    if (view.selectedNoteIds.empty ())
        return;
    const int id = *view.selectedNoteIds.begin ();
    NoteData note;
    if (! ensureWholeNoteSpan (roll, id, note))
        return;

    const auto runs = selectedPointRuns (view.selectedSegments, id);

    const int last = (int) note.PP.size () - 1;
    int first = 0, end = last;
    if (! runs.empty ())
    {
        // Runs {0, 2} and {3, 4} on a note of five points give 0 to 2 here, and both runs still go
        // to the window. An end past the last point is cut back to it.
        first = runs.front ().first;
        end = std::min (runs.front ().second, last);
    }
    else
    {
        std::vector<int> points;
        for (const auto& [noteId, index] : view.selectedPoints)
            if (noteId == id && index >= 0 && index <= last)
                points.push_back (index);
        // Points 1 and 3 of five give the span 1 to 3; a single selected point keeps the whole
        // note, 0 to 4.
        if (points.size () >= 2)
        {
            first = *std::min_element (points.begin (), points.end ());
            end = *std::max_element (points.begin (), points.end ());
        }
    }
    lfoWindow.showLfoDialog (id, first, end, runs);
}

bool quickLfoKey (const RollPointerContext& roll, RollLfoWindow& lfoWindow, bool ctrl)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& view = roll.view;
    // The focused note really joins the selection and stays in it after the key.
    if (view.selectedNoteIds.empty () && view.focusedNoteId >= 0)
        view.selectedNoteIds.insert (view.focusedNoteId);
    if (view.selectedNoteIds.empty ())
        return false;
    // With ctrl the repeat is not even tried, so nothing is laid before the window opens.
    if (ctrl || ! repeatLastLfo (roll, lfoWindow))
        openForSelection (roll, lfoWindow);
    roll.surface.repaint ();
    return true;
}

} // namespace quirkstave::lfokeys
