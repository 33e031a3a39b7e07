#include "gui/roll/pointer/RollClicks.h"

#include "gui/kit/ConfirmDialog.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollDetune.h"
#include "gui/roll/RollLfoWindow.h"
#include "gui/roll/RollStampPalette.h"
#include "gui/roll/StampSound.h"
#include "gui/roll/pointer/ClickCalls.h"
#include "gui/roll/pointer/ClickRules.h"
#include "gui/roll/pointer/LfoHitTests.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/SaveAsPatternPanel.h"
#include "gui/tools/harmony/StampPalette.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteIdRemapper.h"
#include "model/NoteSequence.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{

using clickrules::endZone;
using clickrules::shortestNote;

bool RollClicks::gridPressBeforeTools (const Press& press)
{
    const auto& g = ctx.view.geometry;
    if (ctx.view.currentTool == 0 && pencilSubMode != 0 && press.left () && ! press.right () && ! press.middle ())
        return false;

    // Outside the song or the keyboard.
    const double row = (press.p.y - (float) g.headerHeight) / g.pixelsPerRow () + g.scrollY;
    const bool outsideRows = row < 0.0 || row >= (double) g.rowCount ();
    const double beat = g.xToBeat (press.p.x);
    const bool boxSelectBeforeBarOne = press.left () && ! press.right () && modifierHeld (0, press.mods);
    if (outsideRows || (beat < 0.0 && ! boxSelectBeforeBarOne))
    {
        ctx.edits.showToast (beat < 0.0 ? "Before bar 1 - the song starts at the bright line"
                                        : "Past the end of the keyboard - no notes out here",
                             4000);
        return true;
    }

    if (selectionFramePress (press))
        return true;

    // The points box: its handles scale the selected points, its centre moves them.
    const int tool = ctx.view.currentTool;
    auto& view = ctx.view;
    if ((tool == 0 || tool == 1) && ! press.right ())
        if (const int handle = hit::pointBoxHandleAt (view, press.p.x, press.p.y, view.gestures.pointGroupSelected,
                                                      view.selectedSegments);
            handle >= 0)
        {
            parts.gestures.armPointTransform (handle);
            ctx.surface.repaint ();
            return true;
        }
    // The first or last point of one of several selected notes grabs those of them all.
    if (tool == 0 && pencilSubMode == 0 && view.selectedNoteIds.size () > 1 && press.left () && ! press.right ()
        && ! press.mods.isShiftDown () && parts.gestures.dragFirstOrLastPoints (press.p))
        return true;
    if (selectionFrameMove (press))
        return true;

    // Start and end points: Alt (or Add Pitch Points) on a note with at most one pitch point
    // gives it a flat curve from 0 to 1 at its first point's value.
    if ((tool == 0 || tool == 1) && pencilSubMode == 0 && press.left () && ! press.right ()
        && (press.mods.isAltDown () || modifierHeld (1, press.mods)))
    {
        const int id = hit::noteAt (ctx.view, press.p.x, press.p.y, false, false);
        if (const auto* note = ctx.edits.findCachedNote (id); note != nullptr && note->PP.size () <= 1)
        {
            const double value = note->PP.empty () ? 0.0 : note->PP.front ().p;
            PitchCurve points (2);
            points[0].t = 0.0, points[0].p = value;
            points[1].t = 1.0, points[1].p = value;
            auto& sequence = ctx.edits.sequence ();
            sequence.pushUndoSnapshot ();
            parts.gestures.undoTaken = true; // the press's one undo step
            sequence.setPitchPoints (id, points);
            ctx.edits.syncFromModel ();
        }
    }

    if (handleTipPress (press))
        return true;
    if (tool == 0 && pencilSubMode == 0 && ! press.right () && modifierHeld (1, press.mods)
        && ! modifierHeld (0, press.mods) && addPitchPointClick (press))
        return true;
    return pointButtonPress (press) || unlinkBadgePress (press) || smartCopyPress (press);
}

bool RollClicks::selectionFramePress (const Press& press)
{
    auto& view = ctx.view;
    if (ctx.view.currentTool != 0 || ! view.gestures.pencilBoxSelected || press.right ())
        return false;
    const int handle = hit::selectionBoxHandleAt (view, press.p.x, press.p.y);
    if (handle < 0)
        return false;
    if (! parts.detuneTool.startDetunePull (handle))
        parts.gestures.beginSelectionBoxScale (handle, press.p);
    ctx.surface.repaint ();
    return true;
}

bool RollClicks::selectionFrameMove (const Press& press)
{
    auto& view = ctx.view;
    if (ctx.view.currentTool != 0 || ! view.gestures.pencilBoxSelected || press.right ())
        return false;
    const int id = hit::noteAt (view, press.p.x, press.p.y, false, false);
    if (view.selectedNoteIds.count (id) == 0)
    {
        view.gestures.pencilBoxSelected = false;
        return false;
    }
    // A press on a selected note's own end handles resizes it instead.
    const auto& g = ctx.view.geometry;
    for (const auto& n : view.notes)
    {
        if (view.selectedNoteIds.count (n.id) == 0)
            continue;
        const auto box = hit::noteBox (g, n);
        if (n.PP.empty ())
        {
            if (std::abs (press.p.x - (box.x + box.w)) <= endZone (box.w) && press.p.y >= box.rowY
                && press.p.y <= box.rowY + g.pixelsPerRow ())
                return false;
            continue;
        }
        juce::Rectangle<float> chevron, chevronHit;
        if (hit::noteEndChevronBox (view, n, chevron, chevronHit) && chevronHit.contains (press.p))
            return false;
        if (n.id == id)
        {
            double last = 0.0;
            for (const auto& p : n.PP)
                last = juce::jmax (last, p.t);
            const double f = box.w > 0.0f ? (double) (press.p.x - box.x) / box.w : 0.0;
            if (f > last + 0.02 && last < 0.95)
                return false;
        }
    }
    armSelectionMove (id, press);
    view.focusedNoteId = id;
    if (const auto* note = ctx.edits.findCachedNote (id); note != nullptr && view.selectedNoteIds.size () <= 1)
        audition (*note, press.p.x, false);
    ctx.surface.repaint ();
    return true;
}

namespace
{
// The tips of the handles of the points a press may take: the selected ones, the ends of the
// segment under the press and the point whose handle is dragged.
hit::HandleHit selectedHandleTipAt (const RollView& view, const RollGestures& gestures, juce::Point<float> p)
{
    const auto& g = view.geometry;
    std::pair<int, int> segment{-1, -1};
    if (hit::pitchPointAt (view, p.x, p.y).first < 0)
    {
        segment = hit::curveSegmentAt (view, p.x, p.y);
        if (segment.first < 0)
            segment = hit::lfoBaseSegmentAt (view, p.x, p.y);
    }
    for (const auto& n : view.notes)
    {
        const auto box = hit::noteBox (g, n);
        for (int i = 0; i < (int) n.PP.size (); ++i)
        {
            const auto& point = n.PP[(size_t) i];
            const bool taken = view.selectedPoints.count ({n.id, i}) > 0
                               || (segment.first == n.id && (i == segment.second || i == segment.second + 1))
                               || (gestures.handleDragActive && gestures.handleDragNoteId == n.id
                                   && gestures.handleDragPointIndex == i);
            if (! taken)
                continue;
            const juce::Point<float> at{box.xAt (point.t), box.curveY (g, n, point.p)};
            for (const bool inSide : {true, false})
            {
                const double hx = inSide ? point.hix : point.hox, hy = inSide ? point.hiy : point.hoy;
                if (hx == 0.0 && hy == 0.0)
                    continue;
                const juce::Point<float> tip{at.x + (float) hx * box.w, at.y - (float) hy * g.pixelsPerRow ()};
                if (tip.getDistanceFrom (p) < 11.0f)
                    return {n.id, i, inSide};
            }
        }
    }
    return {};
}
} // namespace

bool RollClicks::handleTipPress (const Press& press)
{
    if (! (press.mods.isAltDown () || modifierHeld (1, press.mods)) || press.right () || press.middle ()
        || pencilSubMode != 0)
        return false;
    const auto tip = selectedHandleTipAt (ctx.view, parts.gestures, press.p);
    if (! tip.found ())
        return false;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    parts.gestures.undoTaken = true; // the press's one undo step holds the drag
    ctx.view.focusedNoteId = tip.noteId;
    sequence.setPitchPointHandlesBroken (tip.noteId, tip.index, true);
    parts.gestures.armHandleDrag (tip.noteId, tip.index, tip.inSide, false, parts.gestures.handleDragPress);
    ctx.edits.syncFromModel ();
    ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    ctx.surface.repaint ();
    return true;
}

bool RollClicks::pointButtonPress (const Press& press)
{
    auto& view = ctx.view;
    const bool lfo = view.gestures.pointLfoButton.contains (press.p);
    if (! lfo && ! view.gestures.pointChopButton.contains (press.p))
        return false;
    auto& sequence = ctx.edits.sequence ();
    if (! view.selectedSegments.empty ())
    {
        const auto [noteId, segment] = *view.selectedSegments.begin ();
        if (lfo)
            parts.lfoWindow.showLfoDialog (noteId, segment, segment + 1);
        else if (const auto* note = ctx.edits.findCachedNote (noteId);
                 note != nullptr && segment + 1 < (int) note->PP.size ())
        {
            view.focusedNoteId = noteId;
            view.selectedNoteIds = {noteId};
            parts.launchers.showChopDialog (segment, segment + 1);
        }
    }
    else if (const auto* note = ctx.edits.findCachedNote (view.focusedNoteId))
    {
        const int id = note->id;
        if (lfo)
        {
            sequence.ensurePitchStartPoint (id);
            ctx.edits.syncFromModel ();
            parts.lfoWindow.showLfoDialog (id, 0, 1);
        }
        else
        {
            const int count = (int) note->PP.size ();
            view.selectedNoteIds = {id};
            parts.launchers.showChopDialog (count >= 2 ? 0 : -1, count >= 2 ? count - 1 : -1);
        }
    }
    ctx.surface.repaint ();
    return true;
}

bool RollClicks::unlinkBadgePress (const Press& press)
{
    const auto& mods = press.mods;
    if (! press.left () || press.right () || press.middle () || mods.isShiftDown () || mods.isCtrlDown ()
        || mods.isAltDown ())
        return false;
    auto& view = ctx.view;
    const int badge = hit::smartLinkBadgeAt (view, press.p.x, press.p.y);
    if (badge < 0)
        return false;
    std::set<int> candidates{badge};
    if (view.isNoteSelected (badge))
    {
        candidates.insert (view.selectedNoteIds.begin (), view.selectedNoteIds.end ());
        if (view.focusedNoteId >= 0)
            candidates.insert (view.focusedNoteId);
    }
    std::vector<int> linked;
    for (const int id : candidates)
        if (const auto* note = ctx.edits.findCachedNote (id); note != nullptr && note->sgrp > 0)
            linked.push_back (id);
    if (linked.empty ())
        return true;

    auto& slot = parts.toolWindows.confirmDialog;
    if (auto* old = dynamic_cast<ConfirmDialog*> (slot.get ()))
        old->onResult = nullptr;
    parts.toolWindows.deleteLater (slot);
    const int count = (int) linked.size ();
    auto dialog =
        std::make_unique<ConfirmDialog> ("Unlink Smart Copies",
                                         juce::String (count)
                                             + (count == 1 ? " note will break free and become independent."
                                                           : " notes will break free and become independent."),
                                         "Unlink", 0, "Cancel");
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    dialog->onResult = [this, safe, linked] (bool confirmed)
    {
        if (safe == nullptr)
            return;
        if (confirmed)
            unlinkSmartCopies (linked);
        parts.toolWindows.deleteLater (parts.toolWindows.confirmDialog);
        ctx.surface.repaint ();
    };
    auto* shown = dialog.get ();
    slot = std::move (dialog);
    ctx.surface.addAndMakeVisible (shown);
    shown->setBounds (ctx.surface.getLocalBounds ());
    shown->toFront (true);
    return true;
}

void RollClicks::unlinkSmartCopies (const std::vector<int>& ids)
{
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    for (const int id : ids)
    {
        NoteSequence::ScopedEdit edit (sequence);
        auto* note = edit.findNoteForEdit (id);
        if (note == nullptr || note->sgrp <= 0)
            continue;
        const int group = std::exchange (note->sgrp, 0);
        // A group never keeps a single member.
        int members = 0, member = -1;
        for (int i = 0; i < edit.getNoteCount (); ++i)
            if (edit.getNote (i).sgrp == group && members++ == 0)
                member = i;
        if (members == 1)
            edit.editNote (member).sgrp = 0;
        edit.publish ();
    }
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

bool RollClicks::smartCopyPress (const Press& press)
{
    if (! press.right () || ! press.mods.isShiftDown () || modifierHeld (0, press.mods))
        return false;
    auto& view = ctx.view;
    const auto* source = ctx.edits.findCachedNote (hit::noteAt (view, press.p.x, press.p.y, false, false));
    if (source == nullptr)
        return false;
    const int sourceId = source->id;
    NoteData copy = *source;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    const int group = sequence.ensureSmartLinkGroup (sourceId);
    NoteIdRemapper remapper (sequence);
    remapper.apply (copy);
    copy.sgrp = group;
    const int id = sequence.addNote (copy);
    ctx.edits.syncFromModel ();
    const auto* added = ctx.edits.findCachedNote (id);
    if (added == nullptr)
        return true;
    view.focusedNoteId = id;
    view.selectedNoteIds = {id};
    armMove (*added, press, false, false);
    parts.gestures.ccCarriedShift = 0.0;
    parts.gestures.ccCarriedPoints.clear ();
    ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    ctx.surface.repaint ();
    return true;
}

bool RollClicks::addPitchPointClick (const Press& press)
{
    auto& view = ctx.view;
    const auto& g = ctx.view.geometry;
    const auto& grid = view.naming.grid;
    // Only on open grid: a curve, a curve under an LFO or a handle tip (taken by the step before)
    // has its own presses.
    if (hit::noteAt (view, press.p.x, press.p.y, false, false) >= 0
        || hit::pitchPointAt (view, press.p.x, press.p.y).first >= 0
        || hit::curveSegmentAt (view, press.p.x, press.p.y).first >= 0
        || hit::lfoBaseSegmentAt (view, press.p.x, press.p.y).first >= 0)
        return false;

    auto& sequence = ctx.edits.sequence ();
    const double beat = ctx.edits.snapBeatToGrid (juce::jmax (0.0, g.xToBeat (press.p.x)), press.mods.isShiftDown ());
    const auto* current = ctx.edits.findCachedNote (view.focusedNoteId);
    if (current == nullptr)
    {
        // No note yet: a tiny one starts the curve.
        const double pitch = grid.isEdoGrid () ? grid.snapPitchToDivision (g.yToPitch (press.p.y))
                                               : (double) rollCalls.snapPitchToScale (g.yToNoteNumber (press.p.y));
        sequence.pushUndoSnapshot ();
        sequence.beginBatch ();
        const int id = addDrawnNote (pitch, beat, shortestNote);
        sequence.insertPitchPointAt (id, 0.0, 0.0);
        sequence.endBatch ();
        rollCalls.retuneForRootChange (id);
        ctx.edits.syncFromModel ();
        view.focusedNoteId = id;
        ctx.surface.repaint ();
        return true;
    }

    // The current note's curve grows to the press.
    const NoteData note = *current;
    const float rowCentre = g.pitchToY (note.exactPitch ()) + g.pixelsPerRow () * 0.5f;
    double offset = g.deltaYToPitchOffset (note.exactPitch (), press.p.y - rowCentre);
    const bool ctrl = press.mods.isCtrlDown ();
    const auto& settings = ctx.calls.viewSettings ();
    if (settings.pitchSnapping && ! ctrl)
        offset = grid.snapPitchOffset (note.exactPitch (), offset);
    if (settings.getScale ().highlight && settings.getScale ().lock && ! grid.isEdoGrid () && ! ctrl)
        offset = rollCalls.snapPitchToScale ((int) std::lround (note.exactPitch () + offset)) - note.exactPitch ();

    sequence.pushUndoSnapshot ();
    sequence.beginBatch ();
    // The curve drawn so far keeps its beats while the note grows to the press.
    if (beat > note.endBeat ())
        sequence.setNoteLength (note.id, beat - note.start);
    NoteData now;
    if (! sequence.getNote (note.id, now) || ! (now.len > 0.0))
    {
        sequence.endBatch ();
        return true;
    }
    const double t = juce::jlimit (0.0, 1.0, (beat - now.start) / now.len);
    if (now.PP.empty () && t > 0.01)
        sequence.insertPitchPointAt (note.id, 0.0, 0.0);
    sequence.insertPitchPointAt (note.id, t, offset);
    sequence.endBatch ();
    rollCalls.retunePointAt (note.id, t);
    ctx.edits.syncFromModel ();

    int nearest = -1;
    if (const auto* grown = ctx.edits.findCachedNote (note.id))
        for (int i = 0; i < (int) grown->PP.size (); ++i)
            if (nearest < 0 || std::abs (grown->PP[(size_t) i].t - t) < std::abs (grown->PP[(size_t) nearest].t - t))
                nearest = i;
    view.selectedPoints.clear ();
    view.selectedSegments.clear ();
    view.hoveredSegmentNoteId = view.hoveredSegmentIndex = -1;
    if (nearest >= 0)
        view.selectedPoints.insert ({note.id, nearest});
    records.pendingHandlePull = true;
    records.pendingHandlePullNoteId = note.id;
    records.pendingHandlePullPoint = nearest;
    records.pendingHandlePullTime = t;
    parts.gestures.armHandlePull (note.id, nearest, press.p);
    ctx.surface.repaint ();
    return true;
}

void RollClicks::gridRightPress (const Press& press)
{
    auto& view = ctx.view;
    const auto& settings = AppSettings::instance ();
    const int tool = ctx.view.currentTool;
    const auto at = press.p;

    auto startEraser = [this, at]
    {
        records.eraseStrokeActive = true;
        records.eraseDeletedAny = false;
        parts.gestures.armRightPress (-1, at);
        ctx.surface.repaint ();
    };
    auto arm = [&] (PressRecords::RightPress& record, int noteId, int index)
    { record = {true, noteId, index, at.x, at.y, nowMs ()}; };
    // The camera point nearest the press within 14 px goes.
    auto removeCameraPoint = [this, at]
    {
        auto& path = ctx.calls.viewSettings ().cameraPath;
        const auto& g = ctx.view.geometry;
        auto nearest = path.end ();
        float best = 14.0f;
        for (auto it = path.begin (); it != path.end (); ++it)
        {
            const float d = at.getDistanceFrom ({g.beatToX (it->t), cameraPathY (g, it->v)});
            if (d < best)
                best = d, nearest = it;
        }
        if (nearest != path.end ())
            path.erase (nearest);
        ctx.view.gestures.cameraHoverIndex = -1;
        ctx.surface.repaint ();
    };

    // A trace being drawn keeps the pointer to itself.
    if (rollCalls.scanTraceActive ())
        return;

    // Stamp: a right press deletes the note under it at once, whatever the settings say; on
    // empty grid with a chord chosen it only cancels the placement.
    if (tool == 5)
    {
        const int id = hit::noteAt (view, at.x, at.y, false, false);
        if (auto* palette = parts.stampPalette.get ();
            id < 0 && palette != nullptr && ! parts.saveAsPattern.patternsViewShown && rollCalls.hasChordBuildTarget ())
        {
            palette->buildTargetId = -1;
            parts.stampSound.stopChordPreview ();
            view.selectedNoteIds.clear ();
            view.focusedNoteId = -1;
            ctx.surface.repaint ();
            return;
        }
        if (id >= 0)
            deleteNoteWithUndo (id);
        records.stampRightPress = true;
        stamp.stampGestureBusy = true;
        startEraser ();
        return;
    }

    // Point tool: a pitch point under the press.
    if (tool == 1)
    {
        const auto [noteId, index] = hit::pitchPointAt (view, at.x, at.y);
        if (noteId >= 0 && index >= 0)
        {
            if (settings.rightClickPointsMode == 1)
                arm (records.timedPoint, noteId, index);
            else
            {
                if (view.selectedPoints.count ({noteId, index}) == 0)
                {
                    view.selectedPoints.clear ();
                    view.selectedSegments.clear ();
                    view.selectedPoints.insert ({noteId, index});
                }
                view.focusedNoteId = noteId;
                arm (records.pendingPoint, noteId, index);
            }
            ctx.surface.repaint ();
            return;
        }
    }

    int clicked = hit::noteAt (view, at.x, at.y, false, false);
    if (clicked < 0)
        clicked = hit::lfoBaseSegmentAt (view, at.x, at.y).first;
    if (clicked < 0)
    {
        if (const int ghost = hit::noteAt (view, at.x, at.y, false, true); ghost >= 0)
        {
            parts.menus.showGhostNoteMenu (ghost);
            return;
        }
    }

    if (clicked < 0 && ! view.selectedNoteIds.empty ())
    {
        records.selectionClearing = true;
        clearSelections ();
        records.pendingNote = {};
        startEraser ();
        return;
    }

    if (view.selectedNoteIds.size () >= 2)
    {
        const bool selected = view.selectedNoteIds.count (clicked) > 0;
        if (selected || hit::selectionBoundsRect (view).contains (at))
        {
            parts.menus.showSelectionMenu (selected ? clicked : *view.selectedNoteIds.begin ());
            return;
        }
    }

    if (tool == 0 && pencilSubMode != 0)
    {
        // The point under the press goes at once; the sweep that starts here takes the rest.
        records.laneEraseLane = pencilSubMode;
        records.laneEraseUndone = false;
        eraseLanePointAt (at);
        return;
    }

    if (tool == 3 || tool == 5 || tool == 7)
    {
        if (tool == 7 && ! ctx.calls.viewSettings ().cameraPath.empty ())
        {
            removeCameraPoint ();
            return;
        }
        clearSelections ();
        ctx.surface.repaint ();
        return;
    }

    const auto point = pencilSubMode == 0 ? hit::pitchPointAt (view, at.x, at.y) : std::pair<int, int> (-1, -1);
    if (point.first < 0 && clicked < 0)
    {
        records.selectionClearing = view.focusedNoteId >= 0 || ! view.selectedNoteIds.empty ()
                                    || ! view.selectedPoints.empty () || ! view.selectedSegments.empty ();
        clearSelections ();
        records.pendingNote = {};
        if (! ctx.calls.viewSettings ().cameraPath.empty ())
        {
            removeCameraPoint ();
            return;
        }
        startEraser ();
        return;
    }
    if (point.first < 0)
    {
        if (! view.isNoteSelected (clicked))
        {
            view.selectedNoteIds = {clicked};
            view.focusedNoteId = clicked;
        }
        arm (settings.rightClickMode == 1 ? records.timedNote : records.pendingNote, clicked, -1);
        ctx.surface.repaint ();
        return;
    }
    if (view.selectedPoints.count (point) == 0)
    {
        view.selectedPoints.clear ();
        view.selectedSegments.clear ();
        view.selectedPoints.insert (point);
    }
    view.focusedNoteId = point.first;
    arm (settings.rightClickPointsMode == 1 ? records.timedPoint : records.pendingPoint, point.first, point.second);
    ctx.surface.repaint ();
}

} // namespace quirkstave
