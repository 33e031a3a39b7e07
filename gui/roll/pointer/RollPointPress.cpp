#include "gui/roll/pointer/RollClicks.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/pointer/ClickRules.h"
#include "gui/roll/pointer/LfoHitTests.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollLfoGestures.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/NoteSequence.h"

namespace quirkstave
{

using clickrules::pressCameraHandle;
using clickrules::shortestNote;
using clickrules::straightenOnSecondPress;

bool RollClicks::pointPress (const Press& press)
{
    const int tool = ctx.view.currentTool;
    const bool pointsShown = (tool == 0 || tool == 1 || tool == 4 || tool == 5) && pencilSubMode == 0;
    auto& view = ctx.view;
    auto& gestures = parts.gestures;
    const bool shift = press.mods.isShiftDown ();
    const auto point = pointsShown ? hit::pitchPointAt (view, press.p.x, press.p.y) : std::pair<int, int> (-1, -1);
    // The Point tool: a note's handle off the points (or with Alt) before the camera path's.
    if (tool == 1 && pointsShown && (point.first < 0 || press.mods.isAltDown ())
        && grabHandle (press, point.first >= 0))
        return true;
    if (tool == 1 && pressCameraHandle (ctx, records, press.p))
        return true;
    if (! pointsShown)
        return false;
    if (grabHandle (press, point.first >= 0))
        return true;
    if (press.mods.isAltDown ())
    {
        if (point.first >= 0)
        {
            // Alt on a point pulls new handles out of it; with Shift the Point tool keeps the
            // larger selection the point belongs to.
            view.focusedNoteId = point.first;
            if (! (tool == 1 && shift && view.selectedPoints.size () > 1 && view.selectedPoints.count (point) > 0))
            {
                view.selectedPoints.clear ();
                view.selectedSegments.clear ();
            }
            view.selectedPoints.insert (point);
            gestures.armHandleDrag (point.first, point.second, false, true, press.p);
            ctx.surface.repaint ();
            return true;
        }
        auto found = hit::curveSegmentAt (view, press.p.x, press.p.y);
        if (found.first < 0)
            found = hit::lfoBaseSegmentAt (view, press.p.x, press.p.y);
        const auto [noteId, segment] = found;
        if (noteId >= 0)
        {
            // Alt on a segment bends it at once; released as a click it adds a point there. It counts
            // as the last segment press; only the Point tool straightens on a quick second one.
            if (tool == 1)
            {
                if (straightenOnSecondPress (ctx, parts.pitchOps, records.segmentPress, nowMs (), press.p, noteId,
                                             segment))
                    return true;
            }
            else
            {
                records.segmentPress = {true, nowMs (), press.p};
            }
            gestures.takeUndoStep ();
            gestures.armSegmentBend (noteId, segment, press.p, false);
            if (! shift)
            {
                view.selectedPoints.clear ();
                view.selectedSegments.clear ();
            }
            view.selectedSegments.insert ({noteId, segment});
            view.selectedPoints.insert ({noteId, segment});
            view.selectedPoints.insert ({noteId, segment + 1});
            records.addPointNoteId = noteId;
            records.addPointX = press.p.x, records.addPointY = press.p.y;
            auto& sequence = ctx.edits.sequence ();
            sequence.setPitchPointHandlesBroken (noteId, segment, true);
            sequence.setPitchPointHandlesBroken (noteId, segment + 1, true);
            ctx.edits.syncFromModel ();
            ctx.surface.repaint ();
            return true;
        }
        // Off every point and segment the Point tool goes on to its other presses; the others
        // to the note presses.
        if (tool != 1)
            return false;
    }

    if (point.first >= 0)
    {
        const bool selected = view.selectedPoints.count (point) > 0;
        // With Shift the Point tool grabs only a point of a larger selection; the Pencil grabs
        // points of one note without Shift.
        const bool grab = tool == 1 ? ! shift || (view.selectedPoints.size () > 1 && selected)
                                    : ! shift && view.selectedNoteIds.size () < 2;
        if (grab)
        {
            view.focusedNoteId = point.first;
            if (! shift && ! selected)
                view.selectedPoints.clear ();
            view.selectedPoints.insert (point);
            // The Point tool's grab settles every selected trailing point, the others' only this one.
            gestures.armPointDrag (point.first, point.second, press.p,
                                   tool == 1 ? RollGestures::TrailFix::everySelected
                                             : RollGestures::TrailFix::grabbedOnly);
            ctx.surface.setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
            ctx.surface.repaint ();
            return true;
        }
        return false;
    }

    // The Point tool bends a segment once dragged 4 px; pressed twice quickly it straightens it.
    if (tool == 1 && ! shift)
    {
        auto segment = hit::curveSegmentAt (view, press.p.x, press.p.y);
        if (segment.first < 0)
            segment = hit::lfoBaseSegmentAt (view, press.p.x, press.p.y);
        if (segment.first >= 0)
        {
            if (! straightenOnSecondPress (ctx, parts.pitchOps, records.segmentPress, nowMs (), press.p, segment.first,
                                           segment.second))
                gestures.armSegmentBend (segment.first, segment.second, press.p, true);
            ctx.surface.repaint ();
            return true;
        }
    }

    if (tool == 1)
    {
        const int under = hit::noteAt (view, press.p.x, press.p.y, false, false);
        // Add Pitch Points on a selected note: the point goes in where it was pressed, at the
        // press, and the selection stays as it was; a drag after it moves nothing.
        if (modifierHeld (1, press.mods) && under >= 0 && view.isNoteSelected (under))
        {
            records.addPointNoteId = under;
            records.addPointX = press.p.x, records.addPointY = press.p.y;
            gestures.addCandidatePoint (press.mods, false);
            ctx.surface.repaint ();
            return true;
        }
        // A selected note's end chevron is still the note presses' (its resize).
        const int chevron = hit::noteEndChevronAt (view, press.p.x, press.p.y);
        const bool onChevron = chevron >= 0 && (view.focusedNoteId >= 0 || ! view.selectedNoteIds.empty ())
                               && view.isNoteSelected (chevron);
        if (under < 0 && ! onChevron)
        {
            if (parts.lfoGestures.gridPress (press.p, press.mods, true))
                return true;
            // Off the notes the Point tool frames points; it draws no notes.
            if (! shift)
            {
                view.selectedPoints.clear ();
                view.selectedSegments.clear ();
            }
            const auto& g = ctx.view.geometry;
            records.boxAnchorX = press.p.x, records.boxAnchorY = press.p.y;
            records.boxAnchorBeat = g.xToBeat (press.p.x);
            records.boxAnchorRow = (press.p.y - (float) g.headerHeight) / g.pixelsPerRow () + g.scrollY;
            gestures.armBoxSelect (press.p, false);
            ctx.surface.repaint ();
            return true;
        }
        if (! shift && ! onChevron)
            if (const auto* n = ctx.edits.findCachedNote (under))
            {
                view.focusedNoteId = under;
                ctx.calls.viewSettings ().setNoteLength (juce::jmax (shortestNote, n->len));
            }
        // On a note that owns selected points the press drags those points, not the note.
        for (const auto& [id, k] : view.selectedPoints)
            if (id == under)
            {
                view.focusedNoteId = under;
                gestures.armPointDrag (under, k, press.p, RollGestures::TrailFix::none);
                ctx.surface.setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
                ctx.surface.repaint ();
                return true;
            }
    }

    // A Pencil press on a segment bends it once dragged 4 px; the note presses still run.
    if (tool == 0)
        if (const auto [noteId, segment] = hit::curveSegmentAt (view, press.p.x, press.p.y); noteId >= 0)
        {
            if (! shift && view.selectedSegments.count ({noteId, segment}) != 0)
            {
                // A selected segment is grabbed whole: both its points follow the pointer.
                view.focusedNoteId = noteId;
                view.selectedPoints.insert ({noteId, segment});
                view.selectedPoints.insert ({noteId, segment + 1});
                gestures.armPointDrag (noteId, segment, press.p);
                gestures.pointDrag.segmentFlag = true;
                ctx.surface.setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
                ctx.surface.repaint ();
                return true;
            }
            gestures.armSegmentBend (noteId, segment, press.p, true);
            if (! shift)
            {
                view.focusedNoteId = noteId;
                view.selectedPoints = {{noteId, segment}, {noteId, segment + 1}};
                view.selectedSegments = {{noteId, segment}};
            }
        }
    return false;
}

bool RollClicks::grabHandle (const Press& press, bool pointUnderPress)
{
    // The Point tool takes a handle over a point too, breaking it when it lies off the points;
    // the other tools leave a handle over a point to the point unless Alt, and break with Alt.
    const bool pointTool = ctx.view.currentTool == 1, alt = press.mods.isAltDown ();
    if (! press.left () || (! pointTool && pointUnderPress && ! alt))
        return false;
    auto& view = ctx.view;
    const auto handle = hit::bezierHandleAtAnyNote (view, press.p.x, press.p.y);
    if (! handle.found ())
        return false;
    auto& gestures = parts.gestures;
    gestures.takeUndoStep ();
    view.focusedNoteId = handle.noteId;
    if (pointTool ? (! pointUnderPress || alt) : alt)
    {
        NoteSequence::ScopedEdit edit (ctx.edits.sequence ());
        if (auto* note = edit.findNoteForEdit (handle.noteId);
            note != nullptr && handle.index < (int) note->PP.size () && ! note->PP[(size_t) handle.index].broken)
        {
            note->PP[(size_t) handle.index].broken = true;
            edit.publish ();
        }
    }
    ctx.edits.syncFromModel ();
    gestures.armHandleDrag (handle.noteId, handle.index, handle.inSide, false, press.p);
    gestures.armPressAndHold (HoldRing::pitchPointHandle, handle.noteId, handle.index, handle.inSide, press.mods,
                              press.clicks, press.p, nowMs ());
    ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    ctx.surface.repaint ();
    return true;
}

} // namespace quirkstave
