/*
 * Carries a press on the roll through its drag and its release. The press has left armed flags,
 * indices and its position in the shared records; the drag offers each move to the possible owners
 * in a fixed order, and the release completes what is still armed and then clears it. Right
 * presses are the delicate part: depending on distance and hold time they become an erase sweep, a
 * menu or a deletion.
 */
#include "gui/roll/pointer/RollClicks.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollNoteMenu.h"
#include "gui/roll/RollPerform.h"
#include "gui/roll/pointer/ChromeClicks.h"
#include "gui/roll/pointer/ClickCalls.h"
#include "gui/roll/pointer/ClickRules.h"
#include "gui/roll/pointer/ExportOverlay.h"
#include "gui/roll/pointer/KeysColumnClicks.h"
#include "gui/roll/pointer/PreferencesClicks.h"
#include "gui/roll/pointer/RollDragOut.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/RulerClicks.h"
#include "gui/roll/pointer/SettingsModalClicks.h"
#include "gui/roll/pointer/ShortcutEditorClicks.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteSequence.h"
#include "processor/RollHost.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quirkstave
{

using clickrules::auditionChannel;
using clickrules::dragCameraHandle;
using clickrules::razorX;

// The order of the checks decides who owns the drag: drag-out first, then the export overlay,
// panels and bars, and only then the grid's own gestures. Most branches return so that one move is
// not used twice.
void RollClicks::handleMouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.getPosition ().toFloat ();
    // Only grows, so a pointer that returns to the press still counts as having been dragged.
    records.maxDragDistance =
        juce::jmax (records.maxDragDistance, p.getDistanceFrom ({records.pressX, records.pressY}));

    // The MIDI drag-out: the DRAG MIDI button past 4 px, the export overlay's handle past 5 px.
    const float fromPress = p.getDistanceFrom ({records.pressX, records.pressY});
    if (records.dragOutArmed && ! records.dragOutStarted && fromPress > 4.0f)
    {
        records.dragOutStarted = true;
        // One or more selected notes start the drag-out with 1, none with 2.
        parts.dragOut.start (parts.dragOut.dragOutSelectionCount () >= 1 ? 1 : 2);
        return;
    }
    // The drag-out owns the rest of this press, so no later move may edit the roll.
    if (records.dragOutStarted)
        return;
    // While the overlay is open it takes every drag, also one that starts nothing, which keeps the
    // roll beneath unchanged.
    if (parts.exportOverlay.isOpen ())
    {
        if (! parts.dragOut.overlayDragStarted && fromPress > 5.0f && parts.exportOverlay.tab == ExportOverlay::midi
            && parts.exportOverlay.layout ().dragOut.contains (records.pressX, records.pressY))
        {
            parts.dragOut.overlayDragStarted = true;
            parts.dragOut.start (0);
        }
        return;
    }

    // The chain stops at the first control that takes the move, so a scroll bar being dragged
    // never moves the ruler too.
    if (parts.shortcutEditor.dragScrollBar (p) || parts.preferences.drag (p) || parts.settingsModals.drag (p)
        || parts.keysColumn.drag (p) || parts.ruler.drag (p, e.mods.isAltDown ()))
        return;

    // A right press that travels past eraseAfterPx turns from a wait for a menu into an erase
    // stroke, which begins by deleting the pressed note.
    for (auto* record : {&records.timedNote, &records.pendingNote, &records.timedPoint, &records.pendingPoint})
        if (record->armed && p.getDistanceFrom ({record->x, record->y}) > PressRecords::eraseAfterPx)
        {
            // Read out before clearRightPresses, because record points into the very records it
            // clears.
            const int id = record->noteId;
            const juce::Point<float> from{record->x, record->y};
            records.clearRightPresses ();
            records.eraseStrokeActive = true;
            records.eraseDeletedAny = true;
            deleteNoteWithUndo (id);
            // The sweep goes on from the press; this stroke has taken its undo step.
            parts.gestures.armRightPress (-1, from);
            // Set after armRightPress, and tells the eraser that the stroke has already deleted
            // something.
            parts.gestures.eraser.deletedAny = true;
            break;
        }

    if (dragLanePoint (p, e.mods))
        return;
    if (records.ghostSweepActive)
    {
        sweepGhostsTo (p);
        return;
    }

    if (records.razorActive)
    {
        // The end lands on the grid as the start did, unless Alt is held.
        records.razorEnd = {razorX (ctx, p.x, e.mods.isAltDown ()), p.y};
        parts.gestures.updateToolHint (e.mods, p);
        ctx.surface.repaint ();
    }

    const auto& cameraPath = ctx.calls.viewSettings ().cameraPath;
    // The index is tested against the current size at every move, since the path can be shorter
    // than it was at the press.
    if (records.cameraDragIndex >= 0 && records.cameraDragIndex < (int) cameraPath.size ())
        dragCameraPoint (p, e.mods.isAltDown ());
    if (records.cameraHandleIndex >= 0 && records.cameraHandleIndex < (int) cameraPath.size ())
        dragCameraHandle (ctx, records, p, e.mods.isShiftDown ());
}

// Settles the press in order: held menus open first, then short right presses act, and only after
// that are the records cleared. A release taken by the chrome controls ends before any of this.
void RollClicks::handleMouseUp (const juce::MouseEvent& e)
{
    // The ghosts come back under the pointer as soon as a Stamp press's gesture ends.
    stamp.stampGestureBusy = false;
    if (parts.chromeClicks.release (e.position))
        return;
    parts.gestures.clearHoverTip ();
    parts.ruler.release ();
    placeChord (e.position, e.mods.isAltDown ());
    parts.shortcutEditor.scrollDragActive = false;
    parts.preferences.release ();
    parts.settingsModals.release ();
    parts.keysColumn.release ();
    const auto now = nowMs ();
    auto& menus = parts.menus;
    // A timed press released before its hold deletes; one held past it whose tick has not come
    // yet opens the menu the tick would have opened.
    openHeldContextMenus (now, e.getLengthOfMousePress ());
    // At most one of these runs. The timed records delete on a short press, while the pending ones
    // open their menu on release.
    if (records.timedNote.armed)
        deleteNoteWithUndo (records.timedNote.noteId);
    else if (records.timedPoint.armed)
        deletePitchPointWithUndo (records.timedPoint.noteId, records.timedPoint.pointIndex);
    else if (records.pendingNote.armed)
    {
        parts.noteMenu.request (records.pendingNote.noteId, records.pendingNote.x, records.pendingNote.y);
        menus.showNoteContextMenu ();
    }
    else if (records.pendingPoint.armed)
    {
        // At the press, not where the pointer drifted to before the release.
        const auto screen =
            ctx.surface.localPointToGlobal (juce::Point<float> (records.pendingPoint.x, records.pendingPoint.y))
                .roundToInt ();
        menus.showPitchPointMenu (records.pendingPoint.noteId, records.pendingPoint.pointIndex,
                                  juce::Rectangle<int> (screen.x, screen.y, 1, 1));
    }
    // Only now, as the branches above still read the ids and positions.
    records.clearRightPresses ();

    records.drawArmed = false;
    records.eraseStrokeActive = records.stampRightPress = false;
    records.laneEraseLane = 0;
    records.moveActive = records.resizeActive = records.duplicateArmed = false;
    records.viewPanActive = records.ghostSweepActive = false;
    // A razor drag of 5 px or less cuts nothing. The tool window check stands last, so it is made
    // only when there is a cut to block.
    if (records.razorActive && records.razorStart.getDistanceFrom (records.razorEnd) > 5.0f
        && ! parts.toolWindows.blockIfToolWindowOpen ("Slice"))
    {
        ctx.edits.sequence ().pushUndoSnapshot ();
        // Ctrl wins when both keys are held: Ctrl gives 2, Shift alone 1, neither 0. The undo
        // snapshot has to come before the cut.
        rollCalls.applyRazorCut (records.razorStart, records.razorEnd,
                                 e.mods.isCtrlDown ()    ? 2
                                 : e.mods.isShiftDown () ? 1
                                                         : 0);
        ctx.surface.repaint ();
    }
    // Cleared after the cut, which still needs the razor's state, and also when no cut was made.
    records.razorActive = records.pendingHandlePull = false;
    records.cameraDragIndex = records.cameraHandleIndex = -1;
    records.cameraHandleFresh = false;
    if (records.laneDrag.active)
    {
        records.laneDrag = {};
        ctx.edits.clearActiveGesture ();
    }
    // A running stroke is finished before endStroke, which is called on every release.
    if (parts.perform.strokeActive)
        parts.perform.finishStroke ();
    parts.perform.endStroke (); // a press that waited for playback ends with it
    if (previewNote >= 0)
    {
        // A painted take leaves the channel bent: centre it, or the next sound on it starts off pitch.
        if (RollSoundHost* host = ctx.host ())
        {
            host->pushGuiMidiMessage (juce::MidiMessage::noteOff (auditionChannel, previewNote, (juce::uint8) 0));
            host->pushGuiMidiMessage (juce::MidiMessage::pitchWheel (auditionChannel, 8192));
        }
        // Forgotten once its note-off has been sent, so a later release does not send another; the
        // view's copy is cleared with it.
        previewNote = -1;
        ctx.view.soundingPreviewNote = -1;
    }
    ctx.surface.setMouseCursor (juce::MouseCursor::NormalCursor);
}

// Opens the menu for each armed timed press that was held long enough. The release calls it too,
// so a hold that ends before the next tick still gets its menu.
void RollClicks::openHeldContextMenus (juce::uint32 nowMsCounter, juce::int64 pressLengthMs)
{
    auto& menus = parts.menus;
    // A press on a note taken away meanwhile (an undo while the button is held) opens nothing.
    const auto held = [&] (const auto& press)
    {
        // Either clock is enough: the time since the recorded start or the press length given by
        // the caller.
        return ctx.edits.findCachedNote (press.noteId) != nullptr
               && (nowMsCounter - press.startMs >= PressRecords::holdForMenuMs
                   || pressLengthMs >= PressRecords::holdForMenuMs);
    };
    if (records.timedNote.armed && held (records.timedNote))
    {
        // Disarmed before the menu opens, or the release would find the record still armed and
        // delete the note.
        records.timedNote.armed = false;
        parts.noteMenu.request (records.timedNote.noteId, records.timedNote.x, records.timedNote.y);
        menus.showNoteContextMenu ();
    }
    if (records.timedPoint.armed && held (records.timedPoint))
    {
        records.timedPoint.armed = false;
        // The menu takes screen coordinates, so the press position on the surface is converted and
        // passed as a 1 by 1 rectangle.
        const auto screen =
            ctx.surface.localPointToGlobal (juce::Point<float> (records.timedPoint.x, records.timedPoint.y))
                .roundToInt ();
        menus.showPitchPointMenu (records.timedPoint.noteId, records.timedPoint.pointIndex,
                                  juce::Rectangle<int> (screen.x, screen.y, 1, 1));
    }
}

} // namespace quirkstave
