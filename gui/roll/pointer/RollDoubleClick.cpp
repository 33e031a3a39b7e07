#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollKeys.h"
#include "gui/roll/RollLink.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/pointer/GestureCalls.h"
#include "gui/roll/pointer/GestureToolCalls.h"
#include "gui/roll/pointer/RollClicks.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollLfoGestures.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/RulerClicks.h"

#include "model/NoteSequence.h"
#include "model/ThreadContract.h"

#include <cmath>
#include <set>
#include <utility>

namespace quirkstave
{

namespace
{
// One pitch point in time order; a note that had none also gets a start point (t > 0.01) and an
// end marker at 1 holding the offset (t < 0.99). The caller takes the undo step.
void addPitchPointAt (NoteSequence& sequence, int noteId, double t, double offset)
{
    NoteData before;
    if (! sequence.getNote (noteId, before))
        return;
    const bool flat = before.PP.empty ();
    NoteSequence::BatchScope batch (sequence);
    if (flat && t > 0.01)
        sequence.insertPitchPointAt (noteId, 0.0, 0.0);
    sequence.insertPitchPointAt (noteId, t, offset);
    if (flat && t < 0.99)
    {
        const int end = sequence.insertPitchPointAt (noteId, 1.0, offset);
        NoteSequence::ScopedEdit edit (sequence);
        if (auto* n = edit.findNoteForEdit (noteId); n != nullptr && end >= 0 && end < (int) n->PP.size ())
        {
            n->PP[(size_t) end].org = true;
            edit.publish ();
        }
    }
}
} // namespace

void RollGestures::doubleClick (const juce::MouseEvent& e)
{
    if (peers.keyDispatch.holdEraseActive && peers.keyDispatch.isHeldShortcutKeyDown ())
        return;
    // The Scan Audio dialog is modal.
    if (tools.scanDialogDoubleClick (e.position))
        return;
    // The shortcuts overlay covers the notes: a double click on its list edits nothing beneath.
    if (calls.anyOverlayOpen () || ctx.panels.shortcutsOverlayOpen)
        return;
    if (peers.lfoGestures.bandDoubleClick (e))
        return;
    // The open help bar holds only texts and buttons: a double click on it reaches nothing below.
    if (ctx.panels.helpBarOpen && peers.menus.helpBarArea.contains (e.position))
        return;
    if (peers.link.doubleClick (e))
        return;
    const auto& g = ctx.view.geometry;
    const float x = e.position.x, y = e.position.y;
    // The timeline band clears the loop.
    if (x >= (float) g.keysWidth && y < (float) g.headerHeight
        && y >= (float) (g.headerHeight - g.headerTimelineRowHeight))
    {
        if (peers.ruler.loopMarkersActive ())
            peers.ruler.clearLoop ();
        return;
    }
    if (x < (float) g.keysWidth || y < (float) g.headerHeight)
        return;
    // An inner point of the LFO Generator's run goes as a pitch point would.
    if (const int k = rangePointAt (x, y); k >= 0)
    {
        deleteRangePoint (k);
        return;
    }
    if (peers.lfoGestures.doubleClick (e))
        return;
    auto& view = ctx.view;
    auto& sequence = ctx.edits.sequence ();
    const int subMode = peers.clicks.pencilSubMode;
    const bool alt = e.mods.isAltDown (), ctrl = e.mods.isCommandDown ();

    // Alt straightens the nearest segment.
    if (alt && subMode == 0)
    {
        const auto [noteId, segment] = hit::curveSegmentAt (view, x, y);
        if (noteId < 0)
            return;
        sequence.pushUndoSnapshot ();
        {
            NoteSequence::BatchScope batch (sequence);
            sequence.setPitchPointHandle (noteId, segment, false, 0.0, 0.0);
            sequence.setPitchPointHandle (noteId, segment + 1, true, 0.0, 0.0);
        }
        // An LFO laid over the segment follows its new shape.
        peers.pitchOps.refreshNoteAfterEdit (noteId);
        ctx.edits.syncFromModel ();
        ctx.surface.repaint ();
        return;
    }

    // The note under the pointer, or the current note a few pixels away.
    int id = calls.noteAt (x, y);
    if (id < 0 && view.focusedNoteId >= 0)
        for (const float dx : {-4.0f, 0.0f, 4.0f})
            for (const float dy : {-4.0f, 0.0f, 4.0f})
                if (id < 0 && (dx != 0.0f || dy != 0.0f) && calls.noteAt (x + dx, y + dy) == view.focusedNoteId)
                    id = view.focusedNoteId;
    const auto* n = ctx.edits.findCachedNote (id);
    if (n == nullptr)
        return;

    const auto point = subMode == 0 ? hit::pitchPointAt (view, x, y) : std::pair<int, int> (-1, -1);
    if (point.first < 0)
    {
        if (! view.isNoteSelected (id) || pressSelectedNewNote || alt)
            return;
        view.focusedNoteId = id;
        view.selectedNoteIds = {id};
        view.selectedPoints.clear ();
        view.selectedSegments.clear ();
        const auto nb = hit::noteBox (g, *n);
        double u = juce::jlimit (0.0, 1.0, (double) (x - nb.x) / std::max (1.0f, nb.w));
        u = juce::jlimit (
            0.0, 1.0, (ctx.edits.snapBeatToGrid (n->start + n->len * u, false) - n->start) / std::max (1e-9, n->len));
        const double base = n->exactPitch ();
        double offset = g.deltaYToPitchOffset (base, y - (nb.rowY + nb.rowH * 0.5f));
        if (settings ().pitchSnapping && ! ctrl)
            offset = n->pitchOffsetAtBeat (n->start + n->len * u); // on the curve
        if (settings ().getScale ().lock && settings ().getScale ().highlight && ! ctx.view.naming.grid.isEdoGrid ()
            && ! ctrl)
            offset = calls.snapPitchToScale ((int) std::lround (offset) + n->nn) - n->nn;
        sequence.pushUndoSnapshot ();
        addPitchPointAt (sequence, id, u, offset);
        lastPointAddTime = peers.tick.clockMs ();
        ctx.edits.syncFromModel ();
        ctx.surface.repaint ();
        return;
    }

    // A fresh point stays: a double click that quickly follows the one that added it, or a
    // triple click, deletes nothing.
    if (e.getNumberOfClicks () > 2 || peers.tick.clockMs () - lastPointAddTime < 500)
        return;
    // Any point goes, an end point too: the note then ends (or starts) at its new last (first) point.
    sequence.pushUndoSnapshot ();
    sequence.deletePitchPoint (point.first, point.second);
    peers.pitchOps.refreshNoteAfterEdit (point.first);
    // The other selected points of the note keep pointing at the same points.
    std::set<std::pair<int, int>> kept;
    for (const auto& [noteId, index] : view.selectedPoints)
        if (noteId != point.first || index < point.second)
            kept.insert ({noteId, index});
        else if (index > point.second)
            kept.insert ({noteId, index - 1});
    view.selectedPoints = std::move (kept);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

} // namespace quirkstave
