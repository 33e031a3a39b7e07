/*
 * Handles the presses of the Brush, Perform, Select and cut tools, plus the selection helpers they
 * share. Each press offers itself to the more specific targets first, such as a panel, a handle or
 * a scan trace, and returns as soon as one takes it; only then does the tool's own action start.
 * The handlers just arm a gesture: they store anchors and flags in the shared records and gesture
 * objects, for the drag that follows to work from.
 */
#include "gui/roll/pointer/RollClicks.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollDetune.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/RollPaintTools.h"
#include "gui/roll/RollPerform.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/pointer/ClickCalls.h"
#include "gui/roll/pointer/ClickRules.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/NoteSequence.h"
#include "processor/RollHost.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace quirkstave
{

using clickrules::razorX;

namespace clickrules
{
// Goes from pixels to beats, snaps, and goes back to pixels, so the cut line is drawn on the grid.
// On a one-beat grid, a press at beat 2.1 returns the x of beat 2. Alt keeps the raw x.
float razorX (RollPointerContext& ctx, float x, bool alt)
{
    const auto& g = ctx.view.geometry;
    return alt ? x : g.beatToX (ctx.edits.snapBeatToGrid (g.xToBeat (x), false));
}

} // namespace clickrules

void RollClicks::toggleInSelection (int id)
{
    auto& view = ctx.view;
    // The current note counts as selected even when the set does not hold it.
    if (view.isNoteSelected (id))
    {
        view.selectedNoteIds.erase (id);
        // When the focused note leaves, focus passes to the first id in the set, or to -1 when
        // none is left: taking 7 out of {3, 7, 9} focuses 3.
        if (view.focusedNoteId == id)
            view.focusedNoteId = view.selectedNoteIds.empty () ? -1 : *view.selectedNoteIds.begin ();
    }
    else
    {
        view.selectedNoteIds.insert (id);
        view.focusedNoteId = id;
    }
    ctx.surface.repaint ();
}

// The order of the checks decides who gets the press: a running stroke, the brush panel, a pitch
// point, the selection modifier, a scan trace, and last a new stroke.
void RollClicks::brushPress (const Press& press)
{
    auto& view = ctx.view;
    if (parts.gestures.brush.active) // another button went down and up: the stroke goes on
        return;
    if (parts.paintTools.brushPanelPress (press.p))
        return;
    // A pitch point is edited, never painted over (the point presses have had their turn).
    if (pencilSubMode == 0 && hit::pitchPointAt (view, press.p.x, press.p.y).first >= 0)
        return;
    if (modifierHeld (0, press.mods))
    {
        const int id = hit::noteAt (view, press.p.x, press.p.y, false, false);
        if (id < 0)
        {
            // The frame is drawn with the box cursor, not the brush.
            startBoxSelection (press);
            ctx.surface.setMouseCursor (juce::MouseCursor::CrosshairCursor);
            return;
        }
        toggleInSelection (id);
        return;
    }
    if (rollCalls.startScanTrace (press.p, press.mods))
        return;
    parts.gestures.startBrushStroke (press.p);
}

void RollClicks::performPress (const Press& press)
{
    auto& view = ctx.view;
    auto& perform = parts.perform;
    if (parts.paintTools.pitchPaintPanelPress (press.p))
        return;
    const double pitch = perform.pitchAtY (press.p.y, false);
    // The preview needs a whole MIDI key, while the stroke keeps the exact pitch: 60.4 sounds as
    // key 60 but is stored as 60.4.
    const int key = juce::jlimit (0, 127, (int) std::lround (pitch));
    perform.stroke.clear ();
    if (view.isPlaying.load ())
    {
        // The take starts at the playhead; the tick samples it from there.
        perform.stroke.push_back ({view.playheadBeat.load (), pitch, perform.expressionValue});
        perform.strokeActive = true;
    }
    else
        perform.strokeStartRequest = true; // painting starts with playback
    // Needed in both cases: a running take is sampled by the tick, and without playback only the
    // start request has been set.
    parts.tick.restart ();
    if (RollSoundHost* host = ctx.host ())
    {
        // The last preview is switched off before previewNote is overwritten, or its key would be
        // lost and the note would hang. The wheel is then centred so that an earlier bend on
        // channel 16 does not detune the new note.
        if (previewNote >= 0)
            host->pushGuiMidiMessage (juce::MidiMessage::noteOff (16, previewNote, (juce::uint8) 0));
        host->pushGuiMidiMessage (juce::MidiMessage::pitchWheel (16, 8192));
        host->pushGuiMidiMessage (juce::MidiMessage::noteOn (16, key, (juce::uint8) 100));
        previewNote = key;
        view.soundingPreviewNote = key;
    }
    ctx.surface.repaint ();
}

// Without Shift the old selection is dropped; with it the box starts from what is already
// selected.
void RollClicks::startBoxSelection (const Press& press)
{
    if (! press.mods.isShiftDown ())
        clearSelections ();
    const auto& g = ctx.view.geometry;
    records.boxAnchorX = press.p.x, records.boxAnchorY = press.p.y;
    records.boxAnchorBeat = g.xToBeat (press.p.x);
    // The anchor is also kept in beats and rows, which stay on the same music when the view
    // scrolls. With a 40 px header, 16 px rows and scrollY 50, a press at y 120 gives 80 / 16 + 50
    // = row 55.
    records.boxAnchorRow = (press.p.y - (float) g.headerHeight) / g.pixelsPerRow () + g.scrollY;
    parts.gestures.armBoxSelect (press.p, false);
    ctx.surface.repaint ();
}

void RollClicks::selectPress (const Press& press)
{
    auto& view = ctx.view;
    if (const int handle = hit::selectionBoxHandleAt (view, press.p.x, press.p.y); handle >= 0)
    {
        if (parts.detuneTool.startDetunePull (handle))
            return;
        parts.gestures.beginSelectionBoxScale (handle, press.p);
        ctx.surface.repaint ();
        return;
    }
    const int id = rollCalls.noteAt (press.p.x, press.p.y);
    // With TRACE on, empty space over the layer draws along it rather than a box.
    if (id < 0 && rollCalls.startScanTrace (press.p, press.mods))
        return;
    // A note outside the selection starts a box just as empty space does. Only a press on a note
    // already in the set goes on to move the selection.
    if (view.selectedNoteIds.empty () || view.selectedNoteIds.count (id) == 0)
    {
        startBoxSelection (press);
        return;
    }
    armSelectionMove (id, press);
    ctx.surface.repaint ();
}

// Expects id to be part of the selection. The undo snapshot comes first, so it holds the state
// before the move, and moveStarts is rebuilt with the start of each selected note.
void RollClicks::armSelectionMove (int id, const Press& press)
{
    auto& view = ctx.view;
    const auto& g = ctx.view.geometry;
    ctx.edits.sequence ().pushUndoSnapshot ();
    records.moveActive = true;
    records.moveNoteId = id;
    records.moveGrabBeat = g.xToBeat (press.p.x);
    records.moveGrabPitch = g.yToPitch (press.p.y);
    records.duplicateArmed = press.mods.isShiftDown ();
    // -1 means that no note is to be duplicated; Shift at the press arms the copy.
    records.duplicateNoteId = records.duplicateArmed ? id : -1;
    records.moveStarts.clear ();
    for (const auto& n : view.notes)
        if (view.selectedNoteIds.count (n.id) > 0)
            records.moveStarts[n.id] = n.start;

    if (const auto* grabbed = ctx.edits.findCachedNote (id))
        parts.design.inheritExpressionFrom (*grabbed);
    // A chord of the selection sounds where it was grabbed.
    parts.gestures.previewSelectionAt (press.p.x);
    parts.gestures.armGroupMove (press.p, records.duplicateArmed);
    parts.gestures.undoTaken = true; // the press took the gesture's undo step
    ctx.edits.setActiveGesture ((int) GestureKind::noteMove);
    ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void RollClicks::cutPress (const Press& press)
{
    const float x = razorX (ctx, press.p.x, press.mods.isAltDown ());
    records.razorActive = true;
    // Both ends start at the same point, so the cut has no length until a drag moves one. Only x
    // is snapped; y stays where the pointer is.
    records.razorStart = records.razorEnd = {x, press.p.y};
    ctx.surface.repaint ();
}

} // namespace quirkstave
