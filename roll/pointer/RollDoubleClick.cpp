#include "roll/PianoRollEditor.h"
#include "roll/RollScanDialog.h"
#include "roll/RollScanPanel.h"
#include "roll/pointer/RollGestures.h"
#include "roll/pointer/RollHitTests.h"

#include "model/NoteSequence.h"
#include "model/ThreadContract.h"

#include <cmath>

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

void PianoRollEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    gestures.clearPressAndHold ();
    gestures.doubleClick (e);
}

void RollGestures::doubleClick (const juce::MouseEvent& e)
{
    if (roll.keyDispatch.holdEraseActive && roll.keyDispatch.isHeldShortcutKeyDown ())
        return;
    // The Scan Audio dialog is modal; over the Scan panel a double click is the panel's.
    if (scanDialogDoubleClick (roll.pointerContext, roll.scans, e.position) || scanPanelContains (roll, e.position))
        return;
    if (roll.anyOverlayOpen ())
        return;
    if (roll.lfoGestures.bandDoubleClick (e))
        return;
    // The open help bar holds only texts and buttons: a double click on it reaches nothing below.
    if (roll.panels.helpBarOpen && roll.menus.helpBarArea.contains (e.position))
        return;
    if (roll.link.doubleClick (e))
        return;
    const auto& g = roll.getGeometry ();
    const float x = e.position.x, y = e.position.y;
    // The timeline band clears the loop.
    if (x >= (float) g.keysWidth && y < (float) g.headerHeight
        && y >= (float) (g.headerHeight - g.headerTimelineRowHeight))
    {
        if (roll.ruler.loopMarkersActive ())
            roll.ruler.clearLoop ();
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
    if (roll.lfoGestures.doubleClick (e))
        return;
    auto& view = roll.rollView;
    auto& sequence = roll.getSequence ();
    const int subMode = roll.clicks.pencilSubMode;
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
        roll.pitchOps.refreshNoteAfterEdit (noteId);
        roll.syncFromModel ();
        roll.repaint ();
        return;
    }

    // The note under the pointer, or the current note a few pixels away.
    int id = roll.noteAt (x, y);
    if (id < 0 && view.focusedNoteId >= 0)
        for (const float dx : {-4.0f, 0.0f, 4.0f})
            for (const float dy : {-4.0f, 0.0f, 4.0f})
                if (id < 0 && (dx != 0.0f || dy != 0.0f) && roll.noteAt (x + dx, y + dy) == view.focusedNoteId)
                    id = view.focusedNoteId;
    const auto* n = roll.findCachedNote (id);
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
        u = juce::jlimit (0.0, 1.0,
                          (roll.snapBeatToGrid (n->start + n->len * u, false) - n->start) / std::max (1e-9, n->len));
        const double base = n->exactPitch ();
        double offset = g.deltaYToPitchOffset (base, y - (nb.rowY + nb.rowH * 0.5f));
        if (roll.pitchSnapping && ! ctrl)
            offset = n->pitchOffsetAtBeat (n->start + n->len * u); // on the curve
        if (roll.getScale ().lock && roll.getScale ().highlight && ! roll.isEdoGrid () && ! ctrl)
            offset = roll.snapPitchToScale ((int) std::lround (offset) + n->nn) - n->nn;
        sequence.pushUndoSnapshot ();
        addPitchPointAt (sequence, id, u, offset);
        lastPointAddTime = roll.tick.clockMs ();
        roll.syncFromModel ();
        roll.repaint ();
        return;
    }

    // A fresh point stays: a double click that quickly follows the one that added it, or a
    // triple click, deletes nothing.
    if (e.getNumberOfClicks () > 2 || roll.tick.clockMs () - lastPointAddTime < 500)
        return;
    view.selectedPoints = {point};
    deletePitchPoints (point.first, point.second);
    view.selectedPoints.erase (point);
    roll.syncFromModel ();
    roll.repaint ();
}

} // namespace quirkstave
