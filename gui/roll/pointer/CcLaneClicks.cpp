/*
 * Handles mouse presses, drags and releases on the points, handles and segments of the controller
 * lane shown below the roll. A press picks one gesture and sets its flag, drag carries it out, and
 * release flushes what is left and resets the state. Edits are made on the view's copy of the lane
 * and written to the model, from which the view is refreshed; dirty marks a change not yet
 * written. Selection and drag marks live in the lane panel's state and name points by index, so
 * they mean something only together with the owning lane's id.
 */
#include "gui/roll/pointer/CcLaneClicks.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollLaneLfoRefresh.h"
#include "gui/roll/RollLaneLfos.h"
#include "gui/roll/RollLanePanel.h"
#include "gui/roll/pointer/LaneHandles.h"
#include "gui/roll/pointer/LaneMenus.h"
#include "gui/roll/pointer/RollClicks.h"
#include "gui/roll/pointer/RollGestures.h"
#include "model/NoteSequence.h"
#include "model/NoteSequenceEdit.h"
#include "model/ThreadContract.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quirkstave
{

namespace
{
// Reaches in pixels: grabReach for points and handle tips, areaMargin for presses just outside the
// lane area, and segmentReach for the vertical distance from the curve.
constexpr float grabReach = 10.0f, areaMargin = 12.0f, segmentReach = 12.0f;
// Smallest distance in beats that a drag leaves between a moved point and its neighbour.
constexpr double neighbourGap = 0.001;
// Limits throttled view refreshes to just under 60 a second.
constexpr juce::uint32 publishEveryMs = 17;
} // namespace

//============================================================================== geometry
CCAutomationLane* CcLaneClicks::shownLane ()
{
    return const_cast<CCAutomationLane*> (std::as_const (*this).shownLane ());
}

// Looks the lane up by id at every call and gives null when the view has no such lane. The pointer
// goes into ctx.view.lanes, so it must not be kept beyond a change to that container.
const CCAutomationLane* CcLaneClicks::shownLane () const
{
    const int id = gestures.shownCcLane ();
    for (const auto& lane : ctx.view.lanes)
        if (lane.id == id)
            return &lane;
    return nullptr;
}

juce::Rectangle<float> CcLaneClicks::laneArea () const
{
    return expressionLaneBounds (ctx.view);
}

juce::Point<float> CcLaneClicks::pointPosition (const AutomationPoint& point) const
{
    return {ctx.view.geometry.beatToX (point.t), expressionYFromValue (point.v, laneArea ())};
}

// Handles are stored as offsets from their point, in beats and lane value. At 40 pixels per beat a
// hox of 0.5 puts the tip 20 px to the right; the value is subtracted because screen y grows
// downwards.
juce::Point<float> CcLaneClicks::handleTip (const AutomationPoint& point, bool inSide) const
{
    const auto at = pointPosition (point);
    const double dt = inSide ? point.hix : point.hox, dv = inSide ? point.hiy : point.hoy;
    return {at.x + (float) dt * ctx.view.geometry.pixelsPerBeat (),
            at.y - expressionValueSpanToPixels (dv, laneArea ())};
}

// Only selected points are searched, and a handle with both offsets 0 counts as absent. Among tips
// within reach the highest laneHandleTipScore wins, with the first found kept on a tie. inSide is
// written only when a tip is found.
int CcLaneClicks::handleTipAt (const CCAutomationLane& lane, juce::Point<float> p, bool& inSide) const
{
    const auto& marks = lanePanel.state ().ccMarks;
    int winner = -1;
    float best = -1.0e9f;
    for (int i = 0; i < (int) lane.CCP.size (); ++i)
    {
        const auto& point = lane.CCP[(size_t) i];
        if (! marks.isSelected (lane.id, i))
            continue;
        for (const bool side : {true, false})
        {
            if ((side ? point.hix == 0.0 && point.hiy == 0.0 : point.hox == 0.0 && point.hoy == 0.0))
                continue;
            const auto tip = handleTip (point, side);
            const float d = tip.getDistanceFrom (p);
            if (d > grabReach)
                continue;
            if (const float score = laneHandleTipScore (pointPosition (point), tip, p); score > best)
                best = score, winner = i, inSide = side;
        }
    }
    return winner;
}

int CcLaneClicks::handleUnder (const CCAutomationLane& lane, juce::Point<float> p, bool& inSide) const
{
    // A point within 7 px is taken before any handle tip.
    return pointNear (lane, p, 7.0f) < 0 ? handleTipAt (lane, p, inSide) : -1;
}

// Returns the index of the segment's left point. The distance is taken to the lane's value at that
// beat, so a bent segment is hit along its curve. On a beat shared by two segments the left one
// wins if it is in reach.
int CcLaneClicks::segmentAt (const CCAutomationLane& lane, juce::Point<float> p) const
{
    const double beat = ctx.view.geometry.xToBeat (p.x);
    for (int i = 0; i + 1 < (int) lane.CCP.size (); ++i)
        if (beat >= lane.CCP[(size_t) i].t && beat <= lane.CCP[(size_t) i + 1].t
            && std::abs (expressionYFromValue (lane.valueAt (beat), laneArea ()) - p.y) <= segmentReach)
            return i;
    return -1;
}

bool CcLaneClicks::handleUnder (juce::Point<float> p) const
{
    bool inSide = false;
    const auto* lane = shownLane ();
    return lane != nullptr && handleUnder (*lane, p, inSide) >= 0;
}

juce::String CcLaneClicks::hoverHint (juce::Point<float> p) const
{
    const auto* lane = shownLane ();
    if (lane == nullptr)
        return {};
    // Points are tested before segments with the same reaches as in press, so the hint names the
    // target a press would find there.
    if (pointNear (*lane, p, grabReach) >= 0)
        return "Drag to move  |  Alt+Click: bezier handles  |  RClick: menu";
    if (segmentAt (*lane, p) >= 0)
        return "Segment  |  Alt+Drag: Bend curve  |  Alt+Click: clear its handles  |  RClick: Add LFO  |  Click: Add "
               "point";
    return {};
}

int CcLaneClicks::pointNear (const CCAutomationLane& lane, juce::Point<float> p, float reach) const
{
    int nearest = -1;
    float best = reach;
    // best starts at the reach and the test is <=, so a point exactly at the reach counts, and of
    // points equally far away the later one wins.
    for (int i = 0; i < (int) lane.CCP.size (); ++i)
        if (const float d = pointPosition (lane.CCP[(size_t) i]).getDistanceFrom (p); d <= best)
            best = d, nearest = i;
    return nearest;
}

double CcLaneClicks::snapBeat (double beat, bool alt) const
{
    if (alt || ! lanePanel.state ().laneSnap)
        return beat;
    return ctx.edits.snapBeatToGrid (beat, false);
}

double CcLaneClicks::snapValue (double value, bool alt) const
{
    value = juce::jlimit (0.0, 1.0, value);
    if (alt || ! lanePanel.state ().laneSnap)
        return value;
    const float h = laneArea ().getHeight ();
    const double step = h >= 300.0f ? 0.05 : h >= 180.0f ? 0.1 : 0.25;
    return juce::jlimit (0.0, 1.0, std::round (value / step) * step);
}

//============================================================================== edits
void CcLaneClicks::clearSelection ()
{
    auto& marks = lanePanel.state ().ccMarks;
    marks.selected.clear ();
    marks.selectedOwner = -1;
}

void CcLaneClicks::select (int index, bool keepOthers)
{
    auto& marks = lanePanel.state ().ccMarks;
    // Indices from another lane would point at the wrong points here, so they are dropped even
    // when the caller asks to keep the others.
    if (! keepOthers || marks.selectedOwner != laneId)
        marks.selected.clear ();
    marks.selectedOwner = laneId;
    marks.selected.insert (index);
}

// Changes the view's copy and the model together. It holds the beat at 0 or above and the value
// within 0..1, but does not look at the neighbours; drag limits the beat before calling.
void CcLaneClicks::movePoint (CCAutomationLane& lane, int index, double beat, double value)
{
    auto& point = lane.CCP[(size_t) index];
    point.t = juce::jmax (0.0, beat);
    point.v = juce::jlimit (0.0, 1.0, value);
    // Playback reads the model, so the point reaches it at every event.
    ctx.edits.sequence ().moveCCPoint (lane.id, index, point.t, point.v);
    // An LFO span that starts or ends on this point follows it.
    for (auto& lfo : lane.CCLFO)
    {
        if (lfo.ai0 == index)
            lfo.t0 = point.t, lfo.v0 = point.v;
        if (lfo.ai1 == index)
            lfo.t1 = point.t, lfo.v1 = point.v;
    }
    dirty = true;
}

void CcLaneClicks::publish (bool force)
{
    if (! dirty)
        return;
    // Normally only the gesture's lane is written. If another lane, or none, is shown by now, the
    // whole set of lanes in the view goes to the model instead.
    if (const auto* lane = shownLane (); lane != nullptr && lane->id == laneId)
        writeLane (*lane, true);
    else
    {
        dirty = false;
        ++publishes;
        ctx.edits.sequence ().setCCLanes (ctx.view.lanes);
    }
    // Unforced calls may skip the view refresh when the last one is too recent, but the model has
    // been written by then.
    if (force || msCounter () - lastPublishMs >= publishEveryMs)
        refreshView ();
}

// With points set the whole lane replaces the model's; without it only the LFOs are copied, for
// callers whose points have already gone through movePoint. dirty is cleared even when the model
// has no such lane.
void CcLaneClicks::writeLane (const CCAutomationLane& lane, bool points)
{
    dirty = false;
    ++publishes;
    NoteSequence::ScopedEdit edit (ctx.edits.sequence ());
    auto* edited = edit.editCCLane (lane.id);
    if (edited == nullptr)
        return;
    if (points)
        *edited = lane;
    else
        edited->CCLFO = lane.CCLFO;
    edit.republishCCLanes ();
}

void CcLaneClicks::refreshView ()
{
    lastPublishMs = msCounter ();
    ctx.edits.syncLanesFromModel ();
}

void CcLaneClicks::deletePoint (int index)
{
    auto* lane = shownLane ();
    // A lane keeps at least one point: the last one cannot be deleted here.
    if (lane == nullptr || lane->CCP.size () < 2 || index < 0 || index >= (int) lane->CCP.size ())
        return;
    ctx.edits.sequence ().pushUndoSnapshot ();
    ctx.edits.sequence ().deleteCCPoint (lane->id, index);
    ctx.edits.syncLanesFromModel ();
    // Deleting shifts the indices of the points after it, so the old selection no longer fits.
    clearSelection ();
}

//============================================================================== press
bool CcLaneClicks::press (juce::Point<float> p, const juce::ModifierKeys& mods, int clickCount)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const int shown = gestures.shownCcLane ();
    if (shown < 0 || p.y < expressionHeaderBounds (ctx.view).getBottom ())
        return false;
    pointDrag = multiDrag = boxActive = false;
    auto* lane = shownLane ();
    if (lane == nullptr || ! laneArea ().expanded (areaMargin).contains (p))
    {
        ctx.surface.repaint ();
        return true;
    }
    laneId = lane->id;
    auto& marks = lanePanel.state ().ccMarks;
    auto& sequence = ctx.edits.sequence ();
    const auto& g = ctx.view.geometry;
    const double beat = g.xToBeat (p.x);
    const int k = pointNear (*lane, p, grabReach);
    // Taken before any branch changes the selection, because later steps depend on whether the
    // point was already selected.
    const bool selected = k >= 0 && marks.isSelected (laneId, k);
    handleDrag = segmentBend = false;
    pressAt = p;

    // A handle tip of a selected point, where no point lies within 7 px.
    if (! mods.isRightButtonDown ())
    {
        bool inSide = false;
        // Handle tips come before the point found with grabReach, otherwise a tip close to its own
        // point could not be grabbed.
        if (const int h = handleUnder (*lane, p, inSide); h >= 0)
        {
            sequence.pushUndoSnapshot ();
            handleDrag = true, handleInSide = inSide, handleFresh = false, handleAlt = mods.isAltDown ();
            pointIndex = h;
            ctx.edits.setActiveGesture ((int) GestureKind::curveHandle);
            // The hold is armed with this lane and point; completeHandleHold checks both against
            // the running drag.
            gestures.armPressAndHold (HoldRing::ccLanePoint, laneId, h, inSide, mods, clickCount, p, clicks.nowMs ());
            ctx.surface.repaint ();
            return true;
        }
    }

    if (mods.isRightButtonDown ())
    {
        if (k >= 0)
        {
            // A right click deletes a point at once, unless it belongs to a selection of several,
            // which gets a menu for all of them.
            if (selected && marks.selected.size () > 1)
                laneMenus.showCcPointMenu ({laneId, marks.selected});
            else
                deletePoint (k);
        }
        else
        {
            // LFO spans are matched by beat alone, at any height, ends included, and before
            // segments. Where spans overlap the first in the list gets the menu.
            for (int i = 0; i < (int) lane->CCLFO.size (); ++i)
                if (beat >= lane->CCLFO[(size_t) i].t0 && beat <= lane->CCLFO[(size_t) i].t1)
                {
                    const auto screen = ctx.surface.localPointToGlobal (p);
                    laneLfos.showCCLaneLfoMenu (laneId, i, screen.x, screen.y);
                    ctx.surface.repaint ();
                    return true;
                }
            if (const int i = segmentAt (*lane, p); i >= 0)
                laneMenus.showCcLfoMenu ({laneId, {i, i + 1}});
            else if (! marks.selected.empty ())
                clearSelection ();
        }
        ctx.surface.repaint ();
        return true;
    }

    if (k < 0)
    {
        // Off the points only a left press edits; a middle press counts on a point alone.
        if (mods.isMiddleButtonDown ())
        {
            ctx.surface.repaint ();
            return true;
        }
        if (RollClicks::modifierHeld (0, mods))
        {
            if (! mods.isShiftDown ())
                clearSelection ();
            // A box only selects, so no undo snapshot is pushed.
            boxActive = true;
            marks.boxShown = marks.boxDragging = true;
            marks.boxStart = marks.boxEnd = p;
            ctx.edits.setActiveGesture ((int) GestureKind::boxSelect);
            ctx.surface.repaint ();
            return true;
        }
        // Alt near a segment bends it.
        if (mods.isAltDown ())
            if (const int i = segmentAt (*lane, p); i >= 0)
            {
                sequence.pushUndoSnapshot ();
                segmentBend = true;
                pointIndex = i;
                // Selecting both ends matters after the drag too: handleTipAt sees selected points
                // only, so the new handles can be grabbed by the next press.
                marks.selected = {i, i + 1};
                marks.selectedOwner = laneId;
                marks.markSegment (laneId, i);
                ctx.edits.setActiveGesture ((int) GestureKind::curveHandle);
                ctx.surface.repaint ();
                return true;
            }
        // A new point, then dragged.
        const bool alt = mods.isAltDown ();
        const double t = juce::jmax (0.0, snapBeat (beat, alt));
        const double v = snapValue (expressionValueFromY (p.y, laneArea ()), alt);
        clearSelection ();
        sequence.pushUndoSnapshot ();
        // The model adds the point and returns its index, and the view is synced before any drag
        // uses that index. A negative result starts no drag.
        const int added = sequence.addCCPoint (laneId, t, v);
        ctx.edits.syncLanesFromModel ();
        if (added >= 0)
        {
            pointIndex = added;
            pointDrag = true;
            marks.dragging = true, marks.dragOwner = laneId, marks.dragIndex = added;
            marks.markPoint (laneId, added);
            ctx.edits.setActiveGesture ((int) GestureKind::laneValue);
        }
        ctx.surface.repaint ();
        return true;
    }

    if (clickCount > 1)
    {
        deletePoint (k);
        ctx.surface.repaint ();
        return true;
    }
    // Alt or the middle button: a selected point's handles go (Alt), else its out-handle is pulled.
    if (mods.isAltDown () || mods.isMiddleButtonDown ())
    {
        const auto& point = lane->CCP[(size_t) k];
        const bool handles = point.hix != 0.0 || point.hiy != 0.0 || point.hox != 0.0 || point.hoy != 0.0;
        sequence.pushUndoSnapshot ();
        // Alt on a selected point with handles clears all four offsets, writes the lane and ends
        // there, with no drag to follow. The middle button never clears; it goes on to pull a
        // handle.
        if (handles && selected && mods.isAltDown ())
        {
            auto& edited = lane->CCP[(size_t) k];
            edited.hix = edited.hiy = edited.hox = edited.hoy = 0.0;
            dirty = true;
            publish (true);
            ctx.surface.repaint ();
            return true;
        }
        // handleFresh marks a point that had no handles: dragHandle then picks the side from the
        // direction of the first movement.
        handleDrag = true, handleInSide = false, handleFresh = ! handles, handleAlt = mods.isAltDown ();
        pointIndex = k;
        select (k, mods.isShiftDown ());
        ctx.edits.setActiveGesture ((int) GestureKind::curveHandle);
        ctx.surface.repaint ();
        return true;
    }
    sequence.pushUndoSnapshot ();
    if (selected && marks.selected.size () > 1)
    {
        multiDrag = true;
        // The positions at the press are kept because each drag event starts from them again.
        // Snapping and clamping therefore do not add up, and a point pushed to the value limit
        // gets its offset back when the pointer returns.
        atPress = lane->CCP;
        anchorBeat = lane->CCP[(size_t) k].t;
        anchorValue = lane->CCP[(size_t) k].v;
    }
    else
    {
        // An already selected point keeps the selection as it is; otherwise a press without Shift
        // replaces it.
        select (k, mods.isShiftDown () || selected);
        pointDrag = true;
    }
    pointIndex = k;
    marks.dragging = true, marks.dragOwner = laneId, marks.dragIndex = k;
    marks.markPoint (laneId, k);
    ctx.edits.setActiveGesture ((int) GestureKind::laneValue);
    ctx.surface.repaint ();
    return true;
}

//============================================================================== drag
bool CcLaneClicks::drag (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    if (! dragActive ())
        return false;
    auto& marks = lanePanel.state ().ccMarks;
    auto* lane = shownLane ();
    // If the lane is gone or another is shown, the event is still consumed, but nothing is edited.
    if (lane == nullptr || lane->id != laneId)
        return true;
    const auto& g = ctx.view.geometry;
    const bool alt = mods.isAltDown ();

    if (boxActive)
    {
        marks.boxEnd = p;
        // The rectangle is built from two opposite corners, so the box may be drawn in any
        // direction.
        const auto box = juce::Rectangle<float> (marks.boxStart, marks.boxEnd);
        // The selection is rebuilt at every event, so points drop out again when the box shrinks.
        // The comparisons below include points lying exactly on an edge.
        marks.selected.clear ();
        marks.selectedOwner = laneId;
        for (int i = 0; i < (int) lane->CCP.size (); ++i)
        {
            const auto at = pointPosition (lane->CCP[(size_t) i]);
            if (at.x >= box.getX () && at.x <= box.getRight () && at.y >= box.getY () && at.y <= box.getBottom ())
                marks.selected.insert (i);
        }
        ctx.surface.repaint ();
        return true;
    }

    if (handleDrag || segmentBend)
    {
        // A bend also needs the point to the right of pointIndex, so the bound is one tighter.
        if (pointIndex >= 0 && pointIndex + (segmentBend ? 1 : 0) < (int) lane->CCP.size ())
        {
            if (handleDrag)
                dragHandle (*lane, p, mods);
            else
                dragSegment (*lane, p);
        }
        ctx.surface.repaint ();
        return true;
    }

    const double b = juce::jmax (0.0, snapBeat (g.xToBeat (p.x), alt));
    const double v = snapValue (expressionValueFromY (p.y, laneArea ()), alt);
    const int count = (int) lane->CCP.size ();
    if (pointDrag && pointIndex >= 0 && pointIndex < count)
    {
        // Between its neighbours, when they leave room.
        const double lo = pointIndex > 0 ? lane->CCP[(size_t) pointIndex - 1].t + neighbourGap : 0.0;
        // Between neighbours at 1.0 and 1.5 the point can move from 1.001 to 1.499. The last point
        // has no real upper limit.
        const double hi = pointIndex + 1 < count ? lane->CCP[(size_t) pointIndex + 1].t - neighbourGap : 1.0e12;
        movePoint (*lane, pointIndex, lo <= hi ? juce::jlimit (lo, hi, b) : b, v);
    }
    else if (multiDrag && (int) atPress.size () == count)
    {
        // The shift comes from the pressed point alone: that one lands on the grid and the others
        // keep their spacing. With the anchor at 1.1 and the pointer snapped to 2.0, a point at
        // 1.6 goes to 2.5.
        double dt = b - anchorBeat;
        const double dv = v - anchorValue;
        // No selected point passes an unselected neighbour.
        double low = -1.0e12, high = 1.0e12;
        for (int i : marks.selected)
        {
            if (i < 0 || i >= count)
                continue;
            // A selected neighbour moves along and sets no limit. A selected point at 2.0 with an
            // unselected one at 1.5 before it allows a shift down to -0.499. The tightest limits
            // over the whole selection apply, so the group stops together.
            if (i > 0 && marks.selected.count (i - 1) == 0)
                low = juce::jmax (low, atPress[(size_t) i - 1].t + neighbourGap - atPress[(size_t) i].t);
            if (i + 1 < count && marks.selected.count (i + 1) == 0)
                high = juce::jmin (high, atPress[(size_t) i + 1].t - neighbourGap - atPress[(size_t) i].t);
        }
        if (low <= high)
            dt = juce::jlimit (low, high, dt);
        for (int i : marks.selected)
            if (i >= 0 && i < count)
                movePoint (*lane, i, atPress[(size_t) i].t + dt, atPress[(size_t) i].v + dv);
    }
    // The lane's drawn LFOs ride on the points that moved; the points themselves are in the model.
    rerenderLaneLfos (*lane);
    if (dirty)
    {
        // movePoint has already sent the points, so only the re-rendered LFOs are written here.
        writeLane (*lane, false);
        refreshView ();
    }
    ctx.surface.repaint ();
    return true;
}

void CcLaneClicks::dragHandle (CCAutomationLane& lane, juce::Point<float> p, const juce::ModifierKeys& mods)
{
    if (handleFresh)
    {
        // A new handle waits until the pointer is 8 px from the press, so a slightly shaky click
        // creates none. Moving left pulls the in-handle, moving right the out-handle.
        if (p.getDistanceFrom (pressAt) < 8.0f)
            return;
        handleInSide = pressAt.x > p.x;
    }
    auto& point = lane.CCP[(size_t) pointIndex];
    const auto at = pointPosition (point);
    float px = p.x - at.x, py = p.y - at.y;
    // Shift locks the pull to its larger direction: (30, -8) becomes (30, 0).
    if (mods.isShiftDown ())
        (std::abs (px) < std::abs (py) ? px : py) = 0.0f;
    const double height = juce::jmax (1.0f, laneArea ().getHeight ());
    // Pixels become beats and lane value, with y turned round so that up is positive: in a lane
    // 220 px high, 20 px up gives 0.1. The minimum of 1 in both divisors avoids dividing by zero.
    const double dx = px / juce::jmax (1.0f, ctx.view.geometry.pixelsPerBeat ()), dy = -py * 1.1 / height;
    pullLaneHandle (point, dx, dy, handleInSide, handleFresh, handleAlt);
    dirty = true;
    publishBent (lane, false);
}

void CcLaneClicks::dragSegment (CCAutomationLane& lane, juce::Point<float> p)
{
    auto &a = lane.CCP[(size_t) pointIndex], &b = lane.CCP[(size_t) pointIndex + 1];
    const double d = b.t - a.t;
    // Points this close together leave no room for handles, so the segment is not bent.
    if (d <= 0.001)
        return;
    // Both handles are pulled to one spot. From a point at beat 1 to one at beat 3 with the
    // pointer at 1.5, d is 2 and f 0.25: hox becomes 0.5 and hix -1.5, both ending at beat 1.5.
    // The limits on f keep that spot off the ends.
    const double f = juce::jlimit (0.05, 0.95, (ctx.view.geometry.xToBeat (p.x) - a.t) / d);
    const double v = expressionValueFromY (p.y, laneArea ());
    a.hox = f * d, a.hoy = v - a.v;
    b.hix = f * d - d, b.hiy = v - b.v;
    dirty = true;
    publishBent (lane, false);
}

void CcLaneClicks::publishBent (CCAutomationLane& lane, bool force)
{
    // The model takes the bent curve at every event; the drawn LFOs that ride on it, and the
    // view's copy, follow at the throttle's pace.
    const bool due = force || msCounter () - lastPublishMs >= publishEveryMs;
    // The LFOs are rendered before the write so that the model gets them with the curve, and the
    // view is refreshed last so that it picks up both.
    if (due)
        rerenderLaneLfos (lane);
    if (dirty || due)
        writeLane (lane, true);
    if (due)
        refreshView ();
}

bool CcLaneClicks::completeHandleHold (int targetId, int index, bool inSide)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The hold counts only while the handle drag it was armed for is still running on the same
    // lane and point.
    if (! handleDrag || laneId != targetId || pointIndex != index)
        return false;
    auto* lane = shownLane ();
    if (lane == nullptr || lane->id != targetId || index < 0 || index >= (int) lane->CCP.size ())
        return false;
    const bool linked = toggleHeldLaneHandles (lane->CCP[(size_t) index], inSide);
    // The handles have been dealt with by the toggle, so further dragging goes on without the 8 px
    // wait.
    handleFresh = false;
    rerenderLaneLfos (*lane);
    dirty = true;
    publish (true);
    ctx.edits.showToast (linked ? "Handles linked" : "Handles independent", 1500);
    return true;
}

bool CcLaneClicks::release ()
{
    if (! dragActive ())
        return false;
    auto& marks = lanePanel.state ().ccMarks;
    auto* lane = shownLane ();
    // The forced call brings in the LFO rendering and view refresh that the throttle may have
    // skipped on the last drag event. Other gestures go through publish, which does nothing when
    // no change is pending.
    if ((handleDrag || segmentBend) && lane != nullptr && lane->id == laneId)
        publishBent (*lane, true);
    else
        publish (true);
    marks.dragging = false;
    marks.dragOwner = marks.dragIndex = -1;
    marks.clearHandleMarks ();
    marks.boxShown = marks.boxDragging = false;
    // The flags are cleared only after the flush above, which chooses its path by them.
    pointDrag = multiDrag = boxActive = handleDrag = segmentBend = false;
    atPress.clear ();
    ctx.edits.clearActiveGesture ();
    ctx.surface.repaint ();
    return true;
}

} // namespace quirkstave
