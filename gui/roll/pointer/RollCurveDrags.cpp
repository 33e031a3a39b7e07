/*
 * Shapes pitch curves by pointer, either by dragging the handles of a point or by bending the
 * segment between two points. The arm methods store the press; later events turn a handle pull
 * into a handle drag, or a pending bend into an active one, once the pointer has moved far enough.
 * The drag methods read the cached note, write to the sequence and then refresh the note. Stored
 * ids and point indexes are checked again on use, since either may have gone since the press.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollPointerContext.h"

#include "model/CurveMath.h"
#include "model/NoteSequence.h"

#include <cmath>
#include <set>

namespace quirkstave
{

//============================================================================== arming
void RollGestures::armHandleDrag (int noteId, int index, bool inSide, bool fresh, juce::Point<float> position)
{
    handleDragActive = true;
    handleDragNoteId = noteId;
    handleDragPointIndex = index;
    handleDragInSide = inSide;
    handleDragFresh = fresh;
    handleDragPress = position;
    setActiveGesture ((int) GestureKind::curveHandle);
}

// A pending bend leaves the active gesture alone, because it may still end as a plain click;
// promoteSegmentBend claims the gesture later.
void RollGestures::armSegmentBend (int noteId, int segment, juce::Point<float> position, bool pending)
{
    segmentBend = {};
    segmentBend.pending = pending;
    segmentBend.active = ! pending;
    segmentBend.noteId = noteId;
    segmentBend.index = segment;
    segmentBend.press = position;
    if (! pending)
        setActiveGesture ((int) GestureKind::curveHandle);
}

void RollGestures::armHandlePull (int noteId, int pointIndex, juce::Point<float> position)
{
    handlePull = {true, noteId, pointIndex, position};
}

//============================================================================== the drags
bool RollGestures::pullHandles (const juce::MouseEvent& e)
{
    if (! handlePull.armed || e.position.getDistanceFrom (handlePull.press) < 8.0f)
        return false;
    // Taking the pull out disarms it, so it fires once even if the note has gone.
    const auto pull = std::exchange (handlePull, {});
    if (pull.index < 0 || ctx.edits.findCachedNote (pull.noteId) == nullptr)
        return false;
    // The original press is handed on, so dragHandle measures from there. The side passed here is
    // provisional: a fresh drag picks its own.
    armHandleDrag (pull.noteId, pull.index, false, true, pull.press);
    return true;
}

void RollGestures::dragHandle (const juce::MouseEvent& e)
{
    const auto* n = ctx.edits.findCachedNote (handleDragNoteId);
    const int k = handleDragPointIndex;
    if (n == nullptr || k < 0 || k >= (int) n->PP.size ())
        return;
    ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    if (handleDragFresh)
    {
        if (e.position.getDistanceFrom (handleDragPress) < 4.0f)
            return;
        // The handle on the pointer's side follows it.
        handleDragInSide = handleDragPress.x > e.position.x;
    }

    const auto& g = ctx.view.geometry;
    const auto nb = hit::noteBox (g, *n);
    const auto point = n->PP[(size_t) k];
    const double base = n->exactPitch ();
    const float pointX = nb.xAt (point.t), pointY = nb.curveY (g, *n, point.p);
    float px = e.position.x - pointX, py = e.position.y - pointY;
    // Shift keeps the larger axis only: an offset of 10 px across and 3 px down becomes 10 and 0.
    if (e.mods.isShiftDown ())
        (std::abs (px) < std::abs (py) ? px : py) = 0.0f;
    // Handles are offsets from their point, in shares of the note's length and in semitones: 50 px
    // right in a 200 px note gives dx = 0.25.
    const double dx = px / std::max (1.0f, nb.w);
    const double dy =
        py == 0.0f ? 0.0 : g.deltaYToPitchOffset (base, pointY + py - (nb.rowY + nb.rowH * 0.5f)) - point.p;

    auto& sequence = ctx.edits.sequence ();
    takeUndoStep ();
    const int id = n->id;
    // Keeps the state this event found, since a fresh drag joins broken handles below while the
    // other selected points still go by the old state.
    const bool inSide = handleDragInSide, brokenAtStart = point.broken;
    bool broken = point.broken;
    {
        NoteSequence::BatchScope batch (sequence);
        if (handleDragFresh && broken)
        {
            sequence.setPitchPointHandlesBroken (id, k, false);
            broken = false;
        }
        auto mirrored = [&] (int noteId, int index)
        {
            if (inSide)
                sequence.setPitchPointHandles (noteId, index, dx, dy, -dx, -dy);
            else
                sequence.setPitchPointHandles (noteId, index, -dx, -dy, dx, dy);
        };
        // Joined handles turn together. Broken ones move singly, unless Command is held.
        if (! broken || handleDragFresh)
            mirrored (id, k);
        else if (! e.mods.isCommandDown ())
            sequence.setPitchPointHandle (id, k, inSide, dx, dy);
        else
        {
            // The other handle moves by the opposite of this one's change.
            const double fx = inSide ? point.hix : point.hox, fy = inSide ? point.hiy : point.hoy;
            // If the in handle goes from (-0.1, 0) to (-0.15, 1), an out handle at (0.2, 0) goes
            // to (0.25, -1).
            const double ox = (inSide ? point.hox : point.hix) - (dx - fx),
                         oy = (inSide ? point.hoy : point.hiy) - (dy - fy);
            if (inSide)
                sequence.setPitchPointHandles (id, k, dx, dy, ox, oy);
            else
                sequence.setPitchPointHandles (id, k, ox, oy, dx, dy);
        }
        for (const auto& [noteId, index] : ctx.view.selectedPoints)
        {
            // The dragged point is already written, and its direct neighbours in the same note
            // stay as they are even when selected.
            if (noteId == id && std::abs (index - k) <= 1)
                continue;
            if (brokenAtStart)
                sequence.setPitchPointHandle (noteId, index, inSide, dx, dy);
            else
                mirrored (noteId, index);
        }
    }
    // The LFOs over the curve ride on it as the handles now shape it (an open LFO window
    // previews against it).
    std::set<int> shaped{id};
    for (const auto& [noteId, index] : ctx.view.selectedPoints)
        shaped.insert (noteId);
    for (const int noteId : shaped)
        peers.pitchOps.refreshNoteAfterEdit (noteId);
    ctx.surface.repaint ();
}

// True means the event is used up. False lets drag() go on, so a bend activated here is already
// applied by dragSegmentBend in the same event.
bool RollGestures::promoteSegmentBend (const juce::MouseEvent& e)
{
    if (! segmentBend.pending || move.active || pointDrag.active || resize.active || handleDragActive || box.active
        || groupMove.active)
        return false;
    if (e.position.getDistanceFrom (segmentBend.press) <= 4.0f)
        return true;
    auto& view = ctx.view;
    const int id = segmentBend.noteId, i = segmentBend.index;
    segmentBend.pending = false;
    const auto* n = ctx.edits.findCachedNote (id);
    if (n == nullptr || i < 0 || i + 1 >= (int) n->PP.size ())
        return true;
    // With several points selected, Shift adds the segment to the selection instead. The bend is
    // then neither pending nor active, so the rest of the drag bends nothing.
    if (e.mods.isShiftDown () && view.selectedPoints.size () > 1)
    {
        view.selectedPoints.insert ({id, i});
        view.selectedPoints.insert ({id, i + 1});
        view.selectedSegments.insert ({id, i});
        view.selectedNoteIds.insert (id);
        ctx.edits.syncFromModel ();
        ctx.surface.repaint ();
        return true;
    }
    takeUndoStep ();
    segmentBend.active = true;
    setActiveGesture ((int) GestureKind::curveHandle);
    if (! e.mods.isShiftDown ())
    {
        view.selectedPoints.clear ();
        view.selectedSegments.clear ();
    }
    view.selectedSegments.insert ({id, i});
    view.selectedPoints.insert ({id, i});
    view.selectedPoints.insert ({id, i + 1});
    auto& sequence = ctx.edits.sequence ();
    // Broken handles let the bend shape the inner side of each point while the outer side keeps
    // its shape.
    sequence.setPitchPointHandlesBroken (id, i, true);
    sequence.setPitchPointHandlesBroken (id, i + 1, true);
    ctx.edits.syncFromModel ();
    return false;
}

void RollGestures::dragSegmentBend (const juce::MouseEvent& e)
{
    const auto* n = ctx.edits.findCachedNote (segmentBend.noteId);
    const int i = segmentBend.index;
    if (n == nullptr || i < 0 || i + 1 >= (int) n->PP.size ())
        return;
    auto& sequence = ctx.edits.sequence ();
    const int id = n->id;
    takeUndoStep ();

    // Markers that trail the curve take the curve's value before they carry a handle.
    if (n->PP[(size_t) i].org || n->PP[(size_t) i + 1].org)
    {
        auto points = n->PP;
        for (const int k : {i, i + 1})
            if (points[(size_t) k].org)
            {
                // Read from the untouched curve, not the copy, so the first marker's new value
                // cannot shift the second's.
                points[(size_t) k].p = evaluatePitchCurve (n->PP, points[(size_t) k].t);
                points[(size_t) k].org = false;
            }
        sequence.setPitchPoints (id, points);
        ctx.edits.syncFromModel ();
        n = ctx.edits.findCachedNote (id);
        if (n == nullptr)
            return;
    }
    const auto a = n->PP[(size_t) i], b = n->PP[(size_t) i + 1];
    const double diff = b.t - a.t;
    if (diff < 0.001)
        return;
    const auto& g = ctx.view.geometry;
    const auto nb = hit::noteBox (g, *n);
    // How far along the segment the pointer is. In a note from beat 4 with length 2 and points at
    // 0.25 and 0.75, beat 5 is 0.5 of the note and f = 0.5. The limits keep both inner handles
    // from shrinking to no width.
    const double f =
        juce::jlimit (0.05, 0.95, ((g.xToBeat (e.position.x) - n->start) / std::max (1e-9, n->len) - a.t) / diff);
    const double p = g.deltaYToPitchOffset (n->exactPitch (), e.position.y - (nb.rowY + nb.rowH * 0.5f));
    {
        NoteSequence::BatchScope batch (sequence);
        // Both inner handles end at the same spot: f * diff after the first point, the rest before
        // the second, at pitch offset p.
        sequence.setPitchPointHandles (id, i, a.hix, a.hiy, f * diff, p - a.p);
        sequence.setPitchPointHandles (id, i + 1, -(1.0 - f) * diff, p - b.p, b.hox, b.hoy);
    }
    ctx.edits.syncFromModel ();
    auto& geometry = ctx.view.geometry;
    const float sx = geometry.scrollX, sy = geometry.scrollY;
    autoScroll (e.position, false);
    // Scrolling moves the notes under a still pointer, so the press moves with them.
    segmentBend.press.x -= (geometry.scrollX - sx) * geometry.pixelsPerBeat ();
    segmentBend.press.y -= (geometry.scrollY - sy) * geometry.pixelsPerRow ();
    peers.pitchOps.refreshNoteAfterEdit (id);
    ctx.surface.repaint ();
}

} // namespace quirkstave
