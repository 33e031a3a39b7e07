/*
 * Decides what a press of the Pencil does and arms the matching drag. The tests run in a fixed
 * order: note edges and the end chevron first, then empty space, which starts a box selection or
 * draws a note, and last the body of the note that was hit. Nearly all outcomes write the click
 * records and hand the press to the gestures object, which follows the pointer from there.
 * Resizing, moving and drawing push their undo snapshot at the press and mark it as taken, so the
 * drag that follows belongs to the same step.
 */
#include "gui/roll/pointer/RollClicks.h"

#include "appearance/Theme.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollCursors.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/pointer/ClickCalls.h"
#include "gui/roll/pointer/ClickRules.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

using clickrules::endZone;
using clickrules::shortestNote;

// Prepares an edge drag for the note, or for the whole selection if the note is one of several
// selected. Otherwise the selection shrinks to this note.
void RollClicks::armResize (const NoteData& note, bool leftEdge)
{
    auto& view = ctx.view;
    const bool group = view.selectedNoteIds.size () > 1 && view.selectedNoteIds.count (note.id) > 0;
    if (! group)
        view.selectedNoteIds = {note.id};
    view.focusedNoteId = note.id;
    ctx.edits.sequence ().pushUndoSnapshot ();
    records.resizeActive = true;
    records.resizeLeftEdge = leftEdge;
    records.resizeNoteId = note.id;
    records.resizeStarts.clear ();
    records.resizeEnds.clear ();
    for (const auto& n : view.notes)
        if (n.id == note.id || (group && view.selectedNoteIds.count (n.id) > 0))
        {
            // Original starts are kept for both edges; the ends only when the left edge is
            // dragged.
            records.resizeStarts[n.id] = n.start;
            if (leftEdge)
                records.resizeEnds[n.id] = n.endBeat ();
        }
    ctx.edits.setActiveGesture ((int) GestureKind::noteResize);
    parts.gestures.armResize (note.id, leftEdge, {records.pressX, records.pressY});
    parts.gestures.undoTaken = true; // the press took the gesture's undo step
    // The arrow the hover showed, its half lit when two notes meet there.
    ctx.surface.setMouseCursor (parts.cursors.toolCursor (leftEdge ? 0 : 1, parts.gestures.resizeJunction,
                                                          Theme::get ().currentSkin ().noteColour ()));
}

// Prepares a move of the selected notes. The selection must be settled before the call, because
// the starts are collected from it here.
void RollClicks::armMove (const NoteData& note, const Press& press, bool duplicate, bool takeUndo)
{
    auto& view = ctx.view;
    const auto& g = ctx.view.geometry;
    view.focusedNoteId = note.id;
    // A caller that passes false must have pushed the snapshot itself: undoTaken is set below
    // either way, and the drag would then have no undo step of its own.
    if (takeUndo)
        ctx.edits.sequence ().pushUndoSnapshot ();
    records.moveActive = true;
    records.duplicateArmed = duplicate;
    records.moveNoteId = note.id;
    records.duplicateNoteId = duplicate ? note.id : -1;
    records.moveOrigPitch = note.nn;
    records.moveOrigFine = note.mp;
    records.moveOrigStart = note.start;
    // The grab point is kept in beats and pitch next to the note's original values, so both sides
    // of the later comparison are in musical units.
    records.moveGrabBeat = g.xToBeat (press.p.x);
    records.moveGrabPitch = g.yToPitch (press.p.y);
    records.moveStarts.clear ();
    for (const auto& n : view.notes)
        if (view.isNoteSelected (n.id))
            records.moveStarts[n.id] = n.start;
    ctx.edits.setActiveGesture ((int) GestureKind::noteMove);
    parts.gestures.armNoteMove (note.id, press.p, duplicate);
    parts.gestures.undoTaken = true; // the press took the gesture's undo step
    parts.design.inheritExpressionFrom (note);
    // With several notes selected the press stays silent.
    if (view.selectedNoteIds.size () <= 1)
        audition (note, press.p.x, false);
}

void RollClicks::pencilPress (const Press& press)
{
    const int tool = ctx.view.currentTool;
    if (tool != 0 && tool != 1)
        return;
    // With tool 0, only sub-mode 0 is handled here; tool 1 passes whatever the sub-mode.
    if (tool == 0 && pencilSubMode != 0)
        return;

    auto& view = ctx.view;
    const auto at = press.p;

    // Note edges: a plain note's end, any note's start; where two notes meet, the pointer's side.
    const auto& g = ctx.view.geometry;
    // Finds the first plain note whose end lies within the grab zone. Notes with curve points are
    // left out, as their end is tested further down against the last point.
    const NoteData* endEdge = nullptr;
    for (const auto& n : view.notes)
    {
        const auto box = hit::noteBox (g, n);
        const bool rendered =
            std::any_of (n.LFO.begin (), n.LFO.end (), [] (const auto& l) { return ! l.GP.empty (); });
        if (n.PP.empty () && ! rendered && std::abs (at.x - (box.x + box.w)) <= endZone (box.w) && at.y >= box.rowY
            && at.y <= box.rowY + box.rowH)
        {
            endEdge = &n;
            break;
        }
    }
    const NoteData* startEdge = ctx.edits.findCachedNote (hit::noteStartEdgeAt (view, at.x, at.y));
    if (endEdge != nullptr && startEdge != nullptr && endEdge != startEdge)
    {
        const auto endBox = hit::noteBox (g, *endEdge);
        const float endX = endBox.x + endBox.w, startX = hit::noteBox (g, *startEdge).x;
        // Edges under 3 px apart count as one junction, split at its middle: with an end at 100
        // and a start at 102, a press at 100 takes the end and one at 101 takes the start.
        if (std::abs (endX - startX) < 3.0f)
        {
            if ((endX + startX) * 0.5f > at.x)
                startEdge = nullptr;
            else
                endEdge = nullptr;
        }
        else if (parts.gestures.resizeEndHovered)
            startEdge = nullptr; // the end the hover offered
    }
    // With nothing selected, the start of any note can be grabbed. Otherwise only a selected
    // note's start counts, and the press goes on to the tests below.
    const bool nothingSelected = view.focusedNoteId < 0 && view.selectedNoteIds.empty ();
    if (startEdge != nullptr && (nothingSelected || view.isNoteSelected (startEdge->id)))
    {
        armResize (*startEdge, true);
        return;
    }
    // Tested ahead of the plain end edge, so on a selected note the chevron wins where the two
    // overlap.
    if (view.focusedNoteId >= 0 || ! view.selectedNoteIds.empty ())
        if (const int chevron = hit::noteEndChevronAt (view, at.x, at.y); chevron >= 0 && view.isNoteSelected (chevron))
        {
            // Dragged 4 px it resizes the note's end; a click adds a note there.
            records.pendingResizeNoteId = chevron;
            parts.gestures.armNewNoteZone (chevron);
            ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
            ctx.surface.repaint ();
            return;
        }
    if (endEdge != nullptr)
    {
        armResize (*endEdge, false);
        return;
    }

    const int id = hit::noteAt (view, at.x, at.y, false, false);
    const auto* note = ctx.edits.findCachedNote (id);
    if (note == nullptr)
    {
        // On empty space the modifier chooses a box selection; without it the press draws a note.
        if (modifierHeld (0, press.mods))
        {
            startBoxSelection (press);
            return;
        }
        view.focusedNoteId = -1;
        view.selectedPoints.clear ();
        drawNote (press);
        return;
    }

    const NoteData grabbed = *note; // the roll's copy changes with the syncs below
    if (modifierHeld (1, press.mods) && ! press.mods.isCtrlDown ())
    {
        // Only recorded, not carried out: the press may still turn into a bend.
        records.addPointNoteId = grabbed.id;
        records.addPointX = at.x, records.addPointY = at.y;
        // Dragged past 4 px instead, the press bends the segment it lies over.
        if (grabbed.PP.size () >= 2)
        {
            const auto box = hit::noteBox (g, grabbed);
            // The press position as a fraction of the note's width, with the width held at 1 px or
            // more to avoid dividing by zero.
            const double f = juce::jlimit (0.0, 1.0, (double) (at.x - box.x) / juce::jmax (1.0f, box.w));
            // The last segment is the fallback. With points at 0, 0.5 and 1, a press at 0.6 finds
            // segment 1, and one at exactly 0.5 finds segment 0 because the first match wins.
            int segment = (int) grabbed.PP.size () - 2;
            for (int i = 0; i + 1 < (int) grabbed.PP.size (); ++i)
                if (grabbed.PP[(size_t) i].t - 1e-9 <= f && f <= grabbed.PP[(size_t) i + 1].t + 1e-9)
                {
                    segment = i;
                    break;
                }
            parts.gestures.armSegmentBend (grabbed.id, segment, at, true);
        }
        // Without Shift the press ends here and waits; with Shift it goes on to arm a duplicating
        // move as well.
        if (! press.mods.isShiftDown ())
        {
            ctx.surface.repaint ();
            return;
        }
    }

    if (press.mods.isShiftDown ())
    {
        if (view.selectedNoteIds.count (grabbed.id) == 0)
        {
            // The focused note may not be in the selection set yet; it is added first so that it
            // is copied along with the pressed one.
            if (view.focusedNoteId >= 0)
                view.selectedNoteIds.insert (view.focusedNoteId);
            view.selectedNoteIds.insert (grabbed.id);
        }
        armMove (grabbed, press, true);
        ctx.surface.repaint ();
        return;
    }

    // A press on a selected note keeps the selection, so the drag can move the whole group.
    if (! view.isNoteSelected (grabbed.id))
        view.selectedNoteIds = {grabbed.id};
    view.focusedNoteId = grabbed.id;
    if (parts.gestures.segmentBend.noteId != grabbed.id) // a pending bend's segment stays selected
        view.selectedPoints.clear ();
    // The touched note's length becomes the length drawNote gives the next note.
    ctx.calls.viewSettings ().setNoteLength (juce::jmax (shortestNote, grabbed.len));

    const auto box = hit::noteBox (g, grabbed);
    const double f = box.w > 0.0f ? (double) (at.x - box.x) / box.w : 0.0;
    if (! grabbed.PP.empty ())
    {
        // On a curved note the stretch after the last point acts as the resize handle. With the
        // last point at 0.8, a press at 0.85 resizes and one at 0.81 moves. A curve reaching 0.95
        // or more leaves no such stretch, so the press moves the note.
        double last = 0.0;
        for (const auto& p : grabbed.PP)
            last = juce::jmax (last, p.t);
        if (f > last + 0.02 && last < 0.95)
        {
            armResize (grabbed, false);
            ctx.surface.repaint ();
            return;
        }
    }
    else if (at.x >= box.x + box.w - endZone (box.w))
    {
        armResize (grabbed, false);
        ctx.surface.repaint ();
        return;
    }

    armMove (grabbed, press, false);
    // Alt leaves a request for a point at the press position; any other press clears the one an
    // earlier press may have left.
    if (press.mods.isAltDown () && pencilSubMode == 0)
        records.addPointNoteId = grabbed.id, records.addPointX = at.x, records.addPointY = at.y;
    else
        records.addPointNoteId = -1;
    // On a curved note alone the drag moves the segment under the press (a press on the curve
    // line bends it instead once past 4 px); held still, the press grabs the whole note.
    if ((tool == 0 || tool == 1) && grabbed.PP.size () >= 2 && view.selectedNoteIds.size () <= 1)
        parts.gestures.armSegmentHold (grabbed, at, juce::Time::getMillisecondCounter ());
    ctx.surface.repaint ();
}

// Adds the note and gives it its defaults, returning the new id. It neither pushes an undo step
// nor syncs the roll; drawNote does both around it.
int RollClicks::addDrawnNote (double pitch, double beat, double length)
{
    auto& sequence = ctx.edits.sequence ();
    // On an EDO grid the pitch is split like a moved note's: 60.5 is stored as key 61 with mp at
    // -0.5. Without such a grid the fraction is not stored.
    const int noteNumber = juce::jlimit (0, 127, (int) std::lround (pitch));
    const int id = sequence.addNoteAt (noteNumber, beat, length);
    if (ctx.view.naming.grid.isEdoGrid () && pitch != (double) noteNumber)
    {
        NoteSequence::ScopedEdit edit (sequence);
        if (auto* added = edit.findNoteForEdit (id))
        {
            added->mp = pitch - noteNumber;
            edit.publish ();
        }
    }
    parts.design.applyExpressionDefaults (id);
    parts.design.copySourceDesignToNote (id);
    rollCalls.applyRowColourToNote (id, noteNumber);
    return id;
}

// Draws a note at the pointer, unless its place is taken, and arms the drag that lets the same
// press move or lengthen it.
void RollClicks::drawNote (const Press& press)
{
    auto& view = ctx.view;
    const auto& g = ctx.view.geometry;
    const auto& grid = view.naming.grid;
    const bool alt = press.mods.isAltDown ();

    const double pointerBeat = g.xToBeat (press.p.x);
    const double pitch = grid.isEdoGrid () ? grid.snapPitchToDivision (g.yToPitch (press.p.y))
                                           : (double) rollCalls.snapPitchToScale (g.yToNoteNumber (press.p.y));
    double beat = juce::jmax (0.0, ctx.edits.snapBeatToGrid (pointerBeat, alt));

    // A snapped start inside a note of this pitch that ended before the pointer moves to its end.
    if (hit::isPitchOccupiedAt (view, pitch, beat))
    {
        // Just under half a step, so a note exactly half a step away does not count as the same
        // pitch.
        const double halfStep = grid.pitchDivisionStep () * 0.5 - 0.000001;
        // If a note runs from 0 to 0.9, the pointer is at 0.95 and the start snapped back to 0.75,
        // the new note begins at 0.9. Ghosted notes do not push it.
        for (const auto& n : view.notes)
            if (! n.ghosted && std::abs (n.exactPitch () - pitch) <= halfStep && n.start <= beat && beat < n.endBeat ()
                && n.endBeat () <= pointerBeat)
                beat = n.endBeat ();
        // Still occupied means nothing is drawn. The check comes before the undo snapshot, so a
        // refused press leaves no empty step.
        if (hit::isPitchOccupiedAt (view, pitch, beat))
            return;
    }

    // Alt draws the shortest note, to be stretched by hand; otherwise the remembered length is
    // used.
    const double length = alt ? shortestNote : juce::jmax (shortestNote, ctx.calls.viewSettings ().getNoteLength ());
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    // The note and its defaults reach the audio thread in one publication.
    sequence.beginBatch ();
    const int id = addDrawnNote (pitch, beat, length);
    rollCalls.retuneForRootChange (id);
    sequence.endBatch ();
    // The drag and the audition below look the note up in the roll's cache, which holds it only
    // after this sync.
    ctx.edits.syncFromModel ();

    view.focusedNoteId = id;
    view.selectedNoteIds = {id};
    view.selectedPoints.clear ();
    records.drawArmed = true;
    records.drawNoteId = id;
    parts.gestures.armDrawDrag (id);
    parts.gestures.undoTaken = true; // the drawn note's undo step holds the drag too
    if (const auto* drawn = ctx.edits.findCachedNote (id))
        audition (*drawn, press.p.x, true);
    ctx.surface.repaint ();
}

} // namespace quirkstave
