/*
 * Runs a pointer gesture on the roll from the press through its drag events. beginPress clears the
 * state of the last gesture, an arm method records what the new one starts from, and drag() passes
 * each event down an ordered chain in which a handler that takes it usually ends the pass. Moves,
 * resizes and box scaling work mainly from values kept at the start, so rounding does not build up
 * and dragging back undoes the change. Edits share one undo step per press, and the cached notes
 * are synced from the model after each batch of writes.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollLfoWindow.h"
#include "gui/roll/RollPaintTools.h"
#include "gui/roll/RollStampPalette.h"
#include "gui/roll/pointer/GestureCalls.h"
#include "gui/roll/pointer/GestureToolCalls.h"
#include "gui/roll/pointer/RollClicks.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollPointerContext.h"

#include "gui/tools/generators/LFODialog.h"
#include "model/CurveMath.h"
#include "model/NoteIdRemapper.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quirkstave
{

namespace
{
// In beats. Resizing and box scaling use it as the lower limit for lengths, so no dragged edge
// reaches the opposite one.
constexpr double shortestNote = 1.0 / 64.0;

// Such notes take a fine pitch shift in their pitch points, where plain notes can take it in the
// fine tune.
bool hasCurveOrLfo (const NoteData& n) noexcept
{
    return ! n.PP.empty () || ! n.LFO.empty ();
}
} // namespace

//============================================================================== the press
void RollGestures::beginPress (juce::Point<float> position, juce::ModifierKeys mods, int clicks)
{
    // The second press of a double click keeps the answer of the first, which doubleClick reads so
    // as not to add a point to a note that was only just selected. It has to be worked out before
    // the press changes the selection.
    if (clicks <= 1)
    {
        const int id = calls.noteAt (position.x, position.y);
        pressSelectedNewNote = id >= 0 && ! ctx.view.isNoteSelected (id);
    }
    pressPosition = position;
    pressMods = mods;
    maxDragDistance = 0;
    undoTaken = false;
    resetNoteGestures ();
    peers.clicks.records.addPointNoteId = -1;
    peers.clicks.records.addPointForLfoTool = false;
    clearHoverTip ();
}

// Both tests are needed: a pointer that wandered off and came back to the press is a drag, not a
// click.
bool RollGestures::releaseIsClick (juce::Point<float> releasePosition) const noexcept
{
    return maxDragDistance < 4 && releasePosition.getDistanceFrom (pressPosition) < 4.0f;
}

// The first call in a press takes the snapshot and later calls do nothing, so handlers may call it
// on each event and the whole drag still undoes in one step. It must come before the first write,
// or the snapshot would already hold part of the edit.
void RollGestures::takeUndoStep ()
{
    if (std::exchange (undoTaken, true))
        return;
    ctx.edits.sequence ().pushUndoSnapshot ();
}

void RollGestures::armNoteMove (int noteId, juce::Point<float> position, bool duplicate)
{
    const auto* note = ctx.edits.findCachedNote (noteId);
    if (note == nullptr)
        return;
    const auto& g = ctx.view.geometry;
    move = {};
    move.active = true;
    move.noteId = noteId;
    move.pressX = position.x, move.pressY = position.y;
    // Kept as beat and pitch rather than pixels, so the distance dragged stays right while the
    // view scrolls.
    move.grabBeat = g.xToBeat (position.x);
    move.grabPitch = g.yToPitch (position.y);
    move.origStart = note->start, move.origPitch = note->nn, move.origFine = note->mp;
    // The grabbed note is recorded even when it is not selected. Each origin holds the note number
    // first and the start beat second.
    for (const auto& n : ctx.view.notes)
        if (ctx.view.selectedNoteIds.count (n.id) != 0 || n.id == noteId)
        {
            move.origins[n.id] = {n.nn, n.start};
            move.origFines[n.id] = n.mp;
        }
    move.duplicateOnMove = duplicate;
    setActiveGesture ((int) GestureKind::noteMove);
}

void RollGestures::armResize (int noteId, bool leftEdge, juce::Point<float> position)
{
    const auto* note = ctx.edits.findCachedNote (noteId);
    if (note == nullptr)
        return;
    resize = {};
    resize.active = true;
    resize.noteId = noteId;
    resize.leftEdge = leftEdge;
    // The gap between the pointer and the note's end, so the end does not jump on the first event:
    // pressing at beat 5.9 on a note ending at 6 adds 0.1 throughout. A left edge goes straight to
    // the pointer.
    resize.grabOffset = leftEdge ? 0.0 : note->start + note->len - ctx.view.geometry.xToBeat (position.x);
    const auto& selected = ctx.view.selectedNoteIds;
    // The whole selection resizes only when the grabbed note belongs to it; otherwise that note
    // goes alone. The keys of origLengths then serve as the list of notes to change.
    const bool group = selected.size () > 1 && selected.count (noteId) != 0;
    for (const auto& n : ctx.view.notes)
        if (group ? selected.count (n.id) != 0 : n.id == noteId)
        {
            resize.origLengths[n.id] = n.len;
            if (leftEdge)
                resize.origStarts[n.id] = n.start;
        }
    setActiveGesture ((int) GestureKind::noteResize);
}

void RollGestures::armBoxSelect (juce::Point<float> position, bool pointsOnly)
{
    const auto& g = ctx.view.geometry;
    box = {};
    box.active = true;
    box.pointsOnly = pointsOnly;
    ctx.view.gestures.pointGroupSelected = false;
    // The fixed corner is stored as beat and row, so it stays on the same music when the box
    // scrolls the view.
    box.anchorBeat = g.xToBeat (position.x);
    box.anchorRow = (position.y - (float) g.headerHeight) / g.pixelsPerRow () + g.scrollY;
    setActiveGesture ((int) GestureKind::boxSelect);
    box.restoreScrollOnRelease = gestureStartedWithoutCamera;
    auto& marks = ctx.view.gestures;
    marks.marqueeActive = true;
    marks.marqueeSelectsPoints = pointsOnly || ctx.view.currentTool == 1;
    marks.marqueeStart = marks.marqueeEnd = position;
}

void RollGestures::armViewPan (juce::Point<float> position)
{
    const auto& g = ctx.view.geometry;
    // dragPan measures from this scroll position and press, not from the event before.
    pan = {true, g.scrollX, g.scrollY, position};
    ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

double RollGestures::beginSelectionBoxScale (int handle, juce::Point<float> position)
{
    takeUndoStep ();
    const auto& view = ctx.view;
    boxScale = {};
    boxScale.active = true;
    boxScale.handle = handle;
    boxScale.start = selectionBounds (view.notes, view.selectedNoteIds);
    // Whole copies, because scaling needs the original start, length, pitch and curve of each note
    // on each event.
    for (const auto& n : view.notes)
        if (view.selectedNoteIds.count (n.id) != 0)
            boxScale.origNotes[n.id] = n;
    const auto& g = ctx.view.geometry;
    const double beat = g.xToBeat (position.x);
    const double pitch = g.rowPositionToPitch ((position.y - (float) g.headerHeight) / g.pixelsPerRow () + g.scrollY);
    const auto& b = boxScale.start;
    // The distance from the pointer to the edge it holds. Handles 0, 6 and 7 move the left edge,
    // 2, 3 and 4 the right one, 0 to 2 the top and 4 to 6 the bottom. Grabbing an end at beat 8
    // from 8.1 stores -0.1, so a pointer at 10.1 puts the edge at 10.
    boxScale.beatGrab = handle == 0 || handle == 6 || handle == 7   ? b.minStart - beat
                        : handle == 2 || handle == 3 || handle == 4 ? b.maxEnd - beat
                                                                    : 0.0;
    boxScale.pitchGrab = handle <= 2 ? b.maxPitch - pitch : handle >= 4 && handle <= 6 ? b.minPitch - pitch : 0.0;
    return pitch;
}

//============================================================================== the drag chain
void RollGestures::drag (const juce::MouseEvent& e)
{
    // Updated before any handler can return, so releaseIsClick knows the farthest point of the
    // whole drag.
    maxDragDistance = juce::jmax (maxDragDistance, e.getDistanceFromDragStart ());
    if (ctx.view.currentTool == 5)
    {
        peers.stampPalette.pointerMoved (e.position);
        ctx.calls.moveHeldPatternGhost (e.position.x, e.position.y);
    }
    if (pressAndHoldDragCheck (e.position))
        return;
    if (repeatSpanDrag (e))
        return;
    if (peers.paintTools.dragPanels (e.position))
        return;
    if (tools.dragScanTrace (e.position))
        return;
    if (brush.active)
        return dragBrushStroke (e);
    // Checked ahead of the range drags, which end the pass and would keep the general check
    // further down from running.
    if (auto& records = peers.clicks.records;
        records.addPointForLfoTool
        && (std::abs (e.position.x - records.addPointX) > 4.0f || std::abs (e.position.y - records.addPointY) > 4.0f))
        records.addPointNoteId = -1, records.addPointForLfoTool = false;
    if (dragRangePoint (e) || dragRangeBend (e))
        return;
    // Moving more than 3 px cancels the press-and-hold actions armed for this press.
    if (noteMenuHoldArmed && e.getDistanceFromDragStart () > 3)
        noteMenuHoldArmed = false, noteMenuHoldNoteId = -1;
    if (pointSelectHoldArmed && e.getDistanceFromDragStart () > 3)
        pointSelectHoldArmed = false, pointSelectHoldNoteId = -1;

    // A press in a note's end zone becomes a resize after 4 px.
    if (pendingNewNoteZoneId >= 0 && e.getDistanceFromDragStart () > 4)
    {
        // Cleared as it is read, so the press turns into a resize only once. The resize is armed
        // at the original press, which keeps the first few pixels of travel in the result.
        const int id = std::exchange (pendingNewNoteZoneId, -1);
        takeUndoStep ();
        armResize (id, false, pressPosition);
        resize.origNotes.clear ();
    }

    // A press that would add a pitch point at its release stops being one past 4 px either way.
    if (auto& records = peers.clicks.records;
        records.addPointNoteId >= 0
        && (std::abs (e.position.x - records.addPointX) > 4.0f || std::abs (e.position.y - records.addPointY) > 4.0f))
        records.addPointNoteId = -1;
    // The result is not needed: if the pull becomes a handle drag, the same event reaches
    // dragHandle below, unless an earlier gesture takes it.
    pullHandles (e);
    if (drawDrag.active)
        return dragDrawnNote (e);
    if (eraser.strokeActive || eraser.pendingNoteId >= 0)
        return dragEraser (e);
    if (pan.active)
        return dragPan (e);
    if (box.active)
        return dragBox (e);
    if (groupMove.active)
        return dragGroupMove (e);
    if (boxScale.active)
        return dragBoxScale (e);
    if (pointTransform.active)
        return dragPointTransform (e);
    // Order matters here: a bend that has just been promoted returns false and is picked up by the
    // next test.
    if (segmentBend.pending && promoteSegmentBend (e))
        return;
    if (segmentBend.active)
        return dragSegmentBend (e);
    if (dragSegmentHold (e))
        return;
    if (handleDragActive)
        return dragHandle (e);
    if (movesNotes () || move.active || resize.active || pointDrag.active)
        ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    if (resize.active)
        return dragResize (e);
    if (pointDrag.active)
        return dragPoint (e);
    if (move.active)
        return dragNoteMove (e);
}

void RollGestures::followSmartLinks ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Only once the gesture has taken its undo step, so the copies undo with the drag.
    if (! undoTaken || ! (is (GestureKind::pointEdit) || is (GestureKind::noteResize) || is (GestureKind::curveHandle)))
        return;
    const int id = ctx.view.focusedNoteId;
    const auto* note = id >= 0 ? ctx.edits.findCachedNote (id) : nullptr;
    if (note == nullptr || note->sgrp <= 0)
        return;
    auto& sequence = ctx.edits.sequence ();
    // The version tells whether the sync changed anything, which saves a refresh and a repaint
    // when it did not.
    const auto before = sequence.getVersion ();
    sequence.syncSmartLinkedNotes (id);
    if (sequence.getVersion () == before)
        return;
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollGestures::autoScroll (juce::Point<float> position, bool horizontalOnly)
{
    auto& g = ctx.view.geometry;
    const float sx = g.scrollX, sy = g.scrollY;
    g.autoScrollAtEdges (position.x, position.y, horizontalOnly);
    // The press point of a note move stays over the same music: scrolling 0.5 beats at 80 px per
    // beat moves it 40 px left.
    if (move.active)
    {
        move.pressX -= (g.scrollX - sx) * g.pixelsPerBeat ();
        move.pressY -= (g.scrollY - sy) * g.pixelsPerRow ();
    }
    ctx.surface.repaint ();
}

//============================================================================== note move
void RollGestures::duplicateSelection ()
{
    takeUndoStep ();
    auto& view = ctx.view;
    auto& sequence = ctx.edits.sequence ();
    // Copied out first, so adding notes cannot disturb the list being read.
    std::vector<NoteData> sources;
    for (const auto& n : view.notes)
        if (view.isNoteSelected (n.id) || n.id == move.noteId)
            sources.push_back (n);
    NoteIdRemapper remapper (sequence);
    std::set<int> copies;
    {
        NoteSequence::BatchScope batch (sequence);
        for (auto n : sources)
        {
            // Read before the remapper gets the note, because origins and duplicateIds are both
            // keyed by the source's id.
            const int source = n.id;
            remapper.apply (n);
            const int copy = sequence.addNote (n);
            move.duplicateIds[source] = copy;
            copies.insert (copy);
            if (source == move.noteId)
            {
                // From here the drag holds the copy, and the original stays where it was.
                move.noteId = copy;
                view.focusedNoteId = copy;
            }
        }
    }
    view.selectedNoteIds = copies;
    move.duplicated = true;
    move.duplicateOnMove = false;
    // drag() tests for a handle drag before a note move, so leaving this set would send the next
    // events to dragHandle instead.
    handleDragActive = false;
    ctx.edits.syncFromModel ();
}

void RollGestures::dragNoteMove (const juce::MouseEvent& e)
{
    auto& view = ctx.view;
    auto& g = ctx.view.geometry;
    const auto pos = e.position;
    if (move.duplicateOnMove)
    {
        if (pos.getDistanceFrom ({move.pressX, move.pressY}) < 5.0f)
            return;
        duplicateSelection ();
    }

    const bool alt = e.mods.isAltDown (), ctrl = e.mods.isCommandDown ();
    // Fine movement, with Command held or pitch snapping off, follows the pointer between
    // semitones.
    const bool fine = ctrl || ! settings ().pitchSnapping;
    const bool edo = ctx.view.naming.grid.isEdoGrid () && ! fine;
    const double d = g.yToPitch (pos.y) - move.grabPitch;
    // Splits the pitch change into whole semitones and a remainder: d = 2.7 gives s = 3 and f =
    // -0.3. Without fine movement the remainder is dropped.
    const double s = fine ? std::floor (d + 0.5) : (double) std::lround (d);
    const double f = fine ? d - s : 0.0;

    auto targetPitch = [&] (int from)
    {
        double target = from + s;
        if (g.rowsFolded && ! fine)
        {
            // With folded rows the drag counts displayed rows instead of semitones. Going from row
            // 10 to row 8 gives r = 2, so a note on row 12 takes the pitch of row 10.
            const double r =
                std::round (g.pitchToRowPosition (move.grabPitch) - g.pitchToRowPosition (g.yToPitch (pos.y)));
            target = std::round (g.rowPositionToPitch (g.pitchToRowPosition ((double) from) - r));
        }
        return calls.snapPitchToScale (juce::jlimit (0, 127, (int) target));
    };
    // Snaps the full pitch, fine tune included. The result is stored as the nearest note number
    // plus a fine tune: 60.6 becomes 61 and -0.4.
    auto edoPitch = [&] (int from, double fineBefore)
    { return ctx.view.naming.grid.snapPitchToDivision (from + fineBefore + d); };

    // The time change, the grabbed note landing on the grid; each note stops at beat 0 on its own.
    double t = g.xToBeat (pos.x) - move.grabBeat;
    if (! alt)
    {
        // Under half a grid step the time stays exactly as it was, so a change of pitch alone does
        // not pull an off-grid note onto the grid. Past that the landing beat is snapped: from
        // 1.1, if 1.3 snaps to 1.25, t becomes 0.15 for all moved notes, which keeps their
        // spacing.
        if (settings ().timeSnapping && std::abs (t) < calls.gridStepBeats () * 0.5)
            t = 0.0;
        else
            t = ctx.edits.snapBeatToGrid (move.origStart + t, false) - move.origStart;
    }

    const bool group = view.selectedNoteIds.size () >= 2 && ! move.origins.empty ();
    std::vector<int> moved;
    if (move.duplicated)
        for (const auto& [source, copy] : move.duplicateIds)
            moved.push_back (source);
    else if (group)
        for (const auto& [id, origin] : move.origins)
            if (view.selectedNoteIds.count (id) != 0)
                moved.push_back (id);
    // Outside a group or a duplicating drag, only the grabbed note moves.
    if (moved.empty ())
        moved.push_back (move.duplicated ? -1 : move.noteId);
    auto& sequence = ctx.edits.sequence ();
    takeUndoStep ();
    {
        NoteSequence::BatchScope batch (sequence);
        if (move.duplicated)
        {
            // Copies are placed from the origin of their source, since they did not exist at the
            // press.
            for (const auto& [source, copy] : move.duplicateIds)
            {
                const auto origin = move.origins.find (source);
                if (origin == move.origins.end ())
                    continue;
                const double start = std::max (0.0, t + origin->second.second);
                if (edo)
                {
                    const double p = edoPitch (origin->second.first, move.origFines[source]);
                    const int number = juce::jlimit (0, 127, (int) std::lround (p));
                    sequence.moveNote (copy, number, start);
                    sequence.setNoteFineTune (copy, p - number);
                }
                else
                    sequence.moveNote (copy, targetPitch (origin->second.first), start);
            }
        }
        else
        {
            // Fine movement has ended during the drag, for instance because Command was released.
            // Plain notes get their first fine tune back and curved ones have the added offset
            // subtracted, so whole-semitone movement starts from the original pitch.
            if (! fine && std::abs (move.fineApplied) > 1e-4)
            {
                for (int id : moved)
                    if (const auto* n = ctx.edits.findCachedNote (id))
                    {
                        if (! hasCurveOrLfo (*n))
                            sequence.setNoteFineTune (id, move.origFines[id]);
                        else
                            sequence.addToPitchPoints (id, -move.fineApplied);
                    }
                move.fineApplied = 0.0;
            }
            // Stays set for the rest of the move, even if the note returns to its first pitch.
            if (s != 0.0)
                move.crossedSemitone = true;
            for (int id : moved)
            {
                const auto* n = ctx.edits.findCachedNote (id);
                const auto origin = move.origins.find (id);
                if (n == nullptr || origin == move.origins.end ())
                    continue;
                const int fromPitch = origin->second.first;
                const double fineBefore = move.origFines[id];
                const double start = std::max (0.0, t + origin->second.second);
                if (edo)
                {
                    const double p = edoPitch (fromPitch, fineBefore);
                    const int number = juce::jlimit (0, 127, (int) std::lround (p));
                    sequence.moveNote (id, number, start);
                    sequence.setNoteFineTune (id, p - number);
                    continue;
                }
                int number = targetPitch (fromPitch);
                sequence.moveNote (id, number, start);
                if (! fine)
                {
                    if (! settings ().getTuneSnap ().on && fineBefore != 0.0 && ! hasCurveOrLfo (*n))
                    {
                        // A detuned note keeps its fine tune while it moves only in time, and
                        // drops it to 0 once the drag has crossed a semitone.
                        const double want = move.crossedSemitone ? 0.0 : fineBefore;
                        if (std::abs (n->mp - want) > 1e-6)
                            sequence.setNoteFineTune (id, want);
                    }
                }
                else if (! hasCurveOrLfo (*n) && ! ctrl)
                {
                    // The remainder may carry into the note number: 60 with b = 0.7 becomes 61
                    // with -0.3. With a locked scale on a grid of twelve the number stays as
                    // targetPitch chose it, since its neighbour may lie outside the scale, and b
                    // is limited to half a semitone. The same limit applies at notes 0 and 127.
                    double b = fineBefore + f;
                    const bool lockedTwelve = settings ().getScale ().lock && ! ctx.view.naming.grid.isEdoGrid ();
                    if (! lockedTwelve)
                    {
                        if (b > 0.5 && number + 1 <= 127)
                            sequence.moveNote (id, ++number, start), b -= 1.0;
                        else if (b < -0.5 && number - 1 >= 0)
                            sequence.moveNote (id, --number, start), b += 1.0;
                    }
                    sequence.setNoteFineTune (id, juce::jlimit (-0.5, 0.5, b));
                }
                else if (std::abs (f - move.fineApplied) > 1e-4)
                {
                    // The points already hold the shift of earlier events, so only the difference
                    // is added: going from 0.2 to 0.3 adds 0.1. The start point comes first, so
                    // that a note without a curve has something to carry the shift.
                    sequence.ensurePitchStartPoint (id);
                    sequence.addToPitchPoints (id, f - move.fineApplied);
                }
            }
            // Set after the loop, because each note in it needs the same earlier value for its
            // difference.
            if (fine)
                move.fineApplied = f;
        }
    }
    if (! move.duplicated)
        carryCcPoints (move.origins, moved, t);
    // With Tuning Snap on the moved notes land on the loaded tuning, or only the selected points do;
    // copies wait for the release.
    if (! move.duplicated && ! tools.retuneSelectedPoints ())
    {
        if (group)
            tools.retuneNoteSet (std::set<int> (moved.begin (), moved.end ()));
        else
            tools.retuneForRootChange (move.noteId);
    }
    ctx.edits.syncFromModel ();
    if (! move.duplicated && ! group && auditionKey >= 0)
        if (const auto* n = ctx.edits.findCachedNote (move.noteId))
        {
            // The sound follows the curve at the pointer's place in the note, so a bent note is
            // heard at the pitch held there. This reads the cached note and therefore comes after
            // the sync.
            const double u = juce::jlimit (0.0, 1.0, (g.xToBeat (pos.x) - n->start) / juce::jmax (1e-9, n->len));
            auditionMovedPitch (n->exactPitch () + n->pitchOffsetAt (u), n->vel);
        }
    ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    autoScroll (pos, false);
}

//============================================================================== resize
void RollGestures::dragResize (const juce::MouseEvent& e)
{
    auto& g = ctx.view.geometry;
    auto& sequence = ctx.edits.sequence ();
    const bool alt = e.mods.isAltDown ();
    double a = g.xToBeat (e.position.x) + (resize.leftEdge ? 0.0 : resize.grabOffset);
    if (! alt)
        a = ctx.edits.snapBeatToGrid (a, false);

    if (resize.origNotes.empty ())
    {
        // Decided on the first event and kept for the whole resize. Shift flips the setting: on
        // with Shift held means keep, off with Shift held means stretch.
        resize.stretch = AppSettings::instance ().resizeStretchCurves != e.mods.isShiftDown ();
        // These full copies let each event rebuild curves from their state before the resize, so
        // repeated stretching does not add up.
        for (const auto& n : ctx.view.notes)
            if (resize.origLengths.count (n.id) != 0)
                resize.origNotes[n.id] = n;
        if (resize.stretch)
            ctx.edits.showNotice ("Resize: Stretch",
                                  "The curves scale with the note. Keep | Stretch: the lane header; Shift flips it.",
                                  0.0f);
    }
    takeUndoStep ();
    auto lengthBefore = [&] (int id, double fallback)
    {
        const auto found = resize.origLengths.find (id);
        return found != resize.origLengths.end () ? found->second : fallback;
    };

    if (resize.leftEdge)
    {
        const auto startFound = resize.origStarts.find (resize.noteId);
        const double s0 = startFound != resize.origStarts.end () ? startFound->second : 0.0;
        const double l0 = lengthBefore (resize.noteId, 0.25);
        // The change in the grabbed note's start, held between beat 0 and just before its end. The
        // other notes apply the same change to their own starts.
        const double d = juce::jlimit (0.0, juce::jmax (0.0, l0 + s0 - shortestNote), a) - s0;
        {
            NoteSequence::BatchScope batch (sequence);
            for (const auto& [id, startBefore] : resize.origStarts)
            {
                const double li = lengthBefore (id, 0.25);
                const double end = startBefore + li;
                // Every note keeps its end; none is pushed past it.
                const double s = juce::jlimit (0.0, juce::jmax (0.0, end - shortestNote), d + startBefore);
                // A note from beat 2 to 3 moved by d = 2 stops at 2.984375 with a length of 1/64,
                // and its end stays at 3.
                sequence.setNoteSpan (id, s, juce::jmax (shortestNote, end - s));
                if (const auto copy = resize.origNotes.find (id); copy != resize.origNotes.end ())
                    sequence.copyExpressionFrom (id, copy->second, resize.stretch);
            }
        }
        ctx.edits.syncFromModel ();
        ctx.surface.repaint ();
        return;
    }

    const auto* grabbed = ctx.edits.findCachedNote (resize.noteId);
    if (grabbed == nullptr)
        return;
    const double s = grabbed->start;
    const double l0 = lengthBefore (resize.noteId, grabbed->len);
    double length = a - s;
    if (! alt)
        length = ctx.edits.snapBeatToGrid (length + s, false) - s;
    // The change in length, not the new length, is what the notes share. With d = -0.75, lengths
    // of 1 and 0.5 become 0.25 and 1/64, the second stopped by the limit.
    const double d = juce::jmax (shortestNote, length) - l0;

    // The curve offset at the end of each note before the resize, taken from the copies. It lets a
    // group's ends move by a shared amount.
    if (resize.endPitchBase.empty ())
        for (const auto& [id, copy] : resize.origNotes)
            if (! copy.PP.empty ())
                resize.endPitchBase[id] = copy.pitchOffsetAtBeat (copy.start + copy.len);

    // The open LFO window's note goes on from what the window shows now: its copy is retaken
    // from the model, so the drag never puts back a preview the window has moved on from.
    const int lfoNote = peers.lfoWindow.editedNoteId ();
    const bool lfoResized = lfoNote >= 0 && resize.origLengths.count (lfoNote) > 0;
    if (lfoResized)
    {
        calls.captureLfoDialogBase (true);
        if (NoteData current; sequence.getNote (lfoNote, current))
            resize.origNotes[lfoNote] = current;
    }
    {
        NoteSequence::BatchScope batch (sequence);
        for (const auto& [id, before] : resize.origLengths)
        {
            sequence.setNoteLength (id, juce::jmax (shortestNote, d + before));
            if (const auto copy = resize.origNotes.find (id); copy != resize.origNotes.end ())
                sequence.copyExpressionFrom (id, copy->second, resize.stretch);
        }
    }
    // The window works on its note as the resize leaves it: rates over the new length, the span
    // where its points now are.
    if (lfoResized)
    {
        // The sync comes first, so that the window is given the new length and not the one before
        // this event.
        ctx.edits.syncFromModel ();
        if (const auto* resized = ctx.edits.findCachedNote (lfoNote); resized != nullptr)
            if (auto* window = peers.lfoWindow.dialog (); window != nullptr)
            {
                if (resize.stretch)
                {
                    peers.lfoWindow.pitchSession ().noteLength = resized->len;
                    window->noteBeats = resized->len;
                    calls.captureLfoDialogBase (true);
                    window->updateRateReadout (1.0);
                }
                else
                    calls.rescaleLfoEditRange (lfoNote, resized->len);
            }
    }
    resize.lastY = e.position.y;
    resize.lastCtrl = e.mods.isCommandDown ();

    // When curves are kept rather than stretched, the drag also works vertically: the pointer's
    // height sets the pitch offset at the note's end.
    if (! resize.stretch)
    {
        ctx.edits.syncFromModel ();
        // Looked up again because the sync may have replaced the cached notes.
        grabbed = ctx.edits.findCachedNote (resize.noteId);
        if (grabbed != nullptr && ! grabbed->PP.empty ())
        {
            const auto rowY = g.pitchToY (grabbed->exactPitch ()) + g.pixelsPerRow () * 0.5f;
            // Snapped on the grid's own rows, so a divided octave snaps to its steps.
            const auto& grid = ctx.view.naming.grid;
            const bool snapping = settings ().pitchSnapping && ! e.mods.isCommandDown ();
            auto snap = [&] (double base, double v) { return snapping ? grid.snapPitchOffset (base, v) : v; };
            const double target =
                snap (grabbed->exactPitch (), g.deltaYToPitchOffset (grabbed->exactPitch (), e.position.y - rowY));
            const double range = calls.bendRangeSemitones ();
            const double grabbedBase =
                resize.endPitchBase.count (resize.noteId) ? resize.endPitchBase[resize.noteId] : 0.0;
            std::optional<PitchPoint> lfoEndPoint;
            NoteSequence::BatchScope batch (sequence);
            NoteSequence::ScopedEdit edit (sequence);
            for (const auto& [id, before] : resize.origLengths)
            {
                auto* n = edit.findNoteForEdit (id);
                if (n == nullptr || n->PP.empty ())
                    continue;
                // Other notes shift their end by the grabbed note's change: if that goes from 0.5
                // to 2.5, one that ended at -1 goes to 1, then snaps if snapping is on.
                double value = id == resize.noteId
                                   ? target
                                   : snap (n->exactPitch (), target - grabbedBase + resize.endPitchBase[id]);
                // First the bend range, then the playable notes: with note 120, a range of 12 and
                // a value of 12, the result is 7, which ends on 127.
                value = juce::jlimit ((double) -n->nn, 127.0 - n->nn, juce::jlimit (-range, range, value));
                const auto index = resize.endPointIndex.find (id);
                // An end point added earlier in this resize is moved while it is still the last
                // one. Otherwise a new one is added, unless the curve already has a point at the
                // end, which is then left as it is.
                if (index != resize.endPointIndex.end () && index->second == (int) n->PP.size () - 1)
                {
                    n->PP.back ().t = 1.0;
                    n->PP.back ().p = value;
                }
                else if (std::abs (n->PP.back ().t - 1.0) >= 0.001)
                {
                    // The trailing marker takes its value on the curve before its flag is cleared,
                    // and then stays behind as an ordinary point.
                    if (n->PP.back ().org)
                        n->PP.back ().p = evaluatePitchCurve (n->PP, n->PP.back ().t), n->PP.back ().org = false;
                    PitchPoint end;
                    end.t = 1.0;
                    end.p = value;
                    n->PP.push_back (end);
                    n->reanchorByTime ();
                    resize.endPointIndex[id] = (int) n->PP.size () - 1;
                    if (id == lfoNote)
                        lfoEndPoint = end;
                }
                n->followAnchors ();
            }
            edit.publish ();
            // Only the event that adds the point passes it on, and only for the note in the LFO
            // window.
            if (lfoEndPoint)
                peers.lfoWindow.appendToEditRange (lfoNote, *lfoEndPoint);
        }
    }
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

//============================================================================== boxes
void RollGestures::dragBox (const juce::MouseEvent& e)
{
    auto& view = ctx.view;
    auto& g = ctx.view.geometry;
    if (box.pointsOnly)
        ctx.surface.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    const float anchorX = g.beatToX (box.anchorBeat);
    const float anchorY = g.pixelsPerRow () * (box.anchorRow - g.scrollY) + (float) g.headerHeight;
    // The rectangle sorts its two corners, so the box may be dragged in any direction.
    const auto rect = juce::Rectangle<float> ({anchorX, anchorY}, e.position);
    // The rubber band the pipeline draws: its anchor follows the view as it scrolls.
    view.gestures.marqueeStart = {anchorX, anchorY};
    view.gestures.marqueeEnd = e.position;
    const bool shift = e.mods.isShiftDown ();

    if (view.currentTool == 1 || box.pointsOnly)
    {
        // Without Shift the selection is rebuilt on each event, so points the box no longer covers
        // drop out. With Shift points are only added, and one touched in passing stays selected.
        if (! shift)
            view.selectedPoints.clear (), view.selectedSegments.clear ();
        for (const auto& n : view.notes)
        {
            if (n.ghosted)
                continue;
            const auto b = hit::noteBox (g, n);
            for (int k = 0; k < (int) n.PP.size (); ++k)
            {
                const auto& p = n.PP[(size_t) k];
                const float px = b.x + g.pixelsPerBeat () * (float) n.len * (float) p.t;
                const float py = b.curveY (g, n, p.p);
                if (px >= rect.getX () && px <= rect.getRight () && py >= rect.getY () && py <= rect.getBottom ())
                    view.selectedPoints.insert ({n.id, k});
            }
        }
        box.hasPoints = ! view.selectedPoints.empty ();
        view.gestures.pointGroupSelected = box.hasPoints;
    }
    else
        calls.selectNotesInBox (anchorX, anchorY, e.position.x, e.position.y, shift);
    autoScroll (e.position, false);
}

void RollGestures::dragBoxScale (const juce::MouseEvent& e)
{
    auto& g = ctx.view.geometry;
    auto& sequence = ctx.edits.sequence ();
    const int h = boxScale.handle;
    const auto& b = boxScale.start;
    const double l = b.minStart, rb = b.maxEnd, bottom = b.minPitch, top = b.maxPitch;
    const double w = rb - l, height = top - bottom;
    const bool ctrl = e.mods.isCommandDown ();

    double a = g.xToBeat (e.position.x) + boxScale.beatGrab;
    if (! ctrl)
        a = ctx.edits.snapBeatToGrid (a, false);
    const double q = g.rowPositionToPitch ((e.position.y - (float) g.headerHeight) / g.pixelsPerRow () + g.scrollY)
                     + boxScale.pitchGrab;

    // Only the held edge moves, and it stops 1/64 of a beat before the opposite one.
    const double left = h == 0 || h == 6 || h == 7 ? std::min (a, rb - shortestNote) : l;
    const double right = h == 2 || h == 3 || h == 4 ? std::max (a, l + shortestNote) : rb;
    // Pitch scales only when the selection spans more than about a semitone, and not from the side
    // handles 3 and 7.
    const bool vertical = height > 1.001 && h != 3 && h != 7;
    double newTop = top, newBottom = bottom;
    if (height > 1.001)
    {
        if (h <= 2)
            newTop = std::max (q, bottom + 1.0);
        if (h >= 4 && h <= 6)
            newBottom = std::min (q, top - 1.0);
    }
    if (h == 8)
        return;
    const double span = std::max (0.25, right - left);
    const double pitchSpan = std::max (1.0, newTop - newBottom);
    // The pitch scaling factor, applied to the curves as well. It is 1 when only time is scaled.
    const double c = height > 0.001 && vertical ? pitchSpan / height : 1.0;

    {
        NoteSequence::BatchScope batch (sequence);
        for (const auto& [id, n] : boxScale.origNotes)
        {
            // Each note keeps its relative place in the box. Stretching a box from 4 to 8 out to
            // 12 gives a span of 8, so a note at 6 with length 1 goes to 8 with length 2. A box
            // without width puts its notes at the left edge.
            const double u = w > 0.001 ? (n.start - l) / w : 0.0;
            const double start = std::max (0.0, u * span + left);
            const double length = std::max (shortestNote, span / std::max (0.001, w) * n.len);
            int number = n.nn;
            double micro = n.mp;
            if (vertical)
            {
                // With the bottom at 60 and the height going from 12 to 24, note 66 lies halfway
                // up and lands on 72.
                const double z = (n.nn + n.mp - bottom) / height * pitchSpan + newBottom;
                if (ctrl || ! settings ().pitchSnapping)
                    number = juce::jlimit (0, 127, (int) std::lround (z)), micro = z - number;
                else if (ctx.view.naming.grid.isEdoGrid ())
                {
                    const double snapped = ctx.view.naming.grid.snapPitchToDivision (z);
                    number = juce::jlimit (0, 127, (int) std::lround (snapped)), micro = snapped - number;
                }
                else
                    number = juce::jlimit (0, 127, (int) std::lround (z - n.mp));
            }
            sequence.moveNote (id, number, start);
            sequence.setNoteFineTune (id, micro);
            sequence.setNoteLengthOnly (id, length);
            if (! n.PP.empty ())
            {
                // Starts from the original points, so the factor applies once however many events
                // arrive. Only pitch values are scaled: times and horizontal handle offsets are
                // shares of the note and follow its length by themselves.
                auto points = n.PP;
                for (auto& p : points)
                {
                    p.p *= c;
                    p.hiy *= c, p.hoy *= c;
                }
                sequence.setPitchPoints (id, points);
            }
        }
    }
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollGestures::dragPan (const juce::MouseEvent& e)
{
    auto& g = ctx.view.geometry;
    const auto delta = e.position - pan.press;
    if (e.mods.isCommandDown () || e.mods.isAltDown ())
    {
        // Zooms about the press, each event from the one before.
        const float f = AppSettings::instance ().middleDragZoomSpeed * 0.004f;
        // The pivot stays at the press while the anchors follow each event.
        const auto& records = peers.clicks.records;
        // Dragging down shrinks the rows and dragging right widens the beats. At a speed of 1, 50
        // px to the right is a factor of 1.2.
        calls.zoomYAt (records.pressY, 1.0f - delta.y * f);
        calls.zoomXAt (records.pressX, 1.0f + delta.x * f);
        calls.holdDragCursor (std::abs (delta.x) > std::abs (delta.y), e.getScreenPosition ());
        // Restarting from here makes the next factor count only new movement, and lets a pan
        // continue without a jump when the key is released.
        pan.press = e.position;
        pan.pressScrollX = g.scrollX, pan.pressScrollY = g.scrollY;
        ctx.surface.repaint ();
        return;
    }
    calls.holdDragCursor (std::abs (e.getDistanceFromDragStartX ()) > std::abs (e.getDistanceFromDragStartY ()),
                          e.getScreenPosition ());
    // Pixels become beats, measured from the scroll position at the press; the lower limit avoids
    // dividing by zero.
    const float target = pan.pressScrollX - delta.x / juce::jmax (1.0e-3f, g.pixelsPerBeat ());
    const float end = juce::jmax (0.0f, g.maxScrollX ());
    if (target > end && target > g.scrollX)
    {
        // Past the end the view follows a quarter of the way.
        const float from = juce::jmax (g.scrollX, end);
        // With the end at 100 and the view there, a target of 104 moves it to 101, and another
        // event with the same target to 101.75.
        g.scrollX = from + (target - from) * 0.25f;
    }
    else
        g.scrollX = g.clampScrollX (target, g.maxScrollX ());
    g.scrollY = g.clampScrollY (pan.pressScrollY - delta.y / juce::jmax (1.0e-3f, g.pixelsPerRow ()));
    ctx.surface.repaint ();
}

} // namespace quirkstave
