/*
 * Turns presses and drags in the expression lane panel into edits of the notes' pressure, slide or
 * pan curves. A press decides what was hit, takes an undo snapshot if it will edit, and sets one
 * drag mode: a point, several points, a handle, a segment bend or a selection box. Each drag step
 * copies the note's lane, changes the copy, writes it back and re-renders the LFOs at a limited
 * rate. The release clears the mode and the marks and renders once more. The selection and drag
 * marks live in the lane panel's state, which the press and drag keep in step with the edited
 * indexes.
 */
#include "gui/roll/pointer/NoteLaneClicks.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollLaneLfos.h"
#include "gui/roll/RollLanePanel.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/pointer/LaneHandles.h"
#include "gui/roll/pointer/LaneMenus.h"
#include "gui/roll/pointer/RollClicks.h"
#include "gui/roll/pointer/RollGestures.h"
#include "model/CurveMath.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quirkstave
{

namespace
{
// Pixels: how near a point or handle tip must be, how far outside the lane a press still counts,
// and how far above or below the curve a segment is still hit.
constexpr float grabReach = 10.0f, areaMargin = 12.0f, segmentReach = 12.0f;

// Inserts the point by time and returns its index. At an equal time it goes behind the existing
// point: 0.5 put into 0, 0.5, 1 gives index 2.
int insertSorted (AutomationCurve& points, AutomationPoint point)
{
    const auto at = std::upper_bound (points.begin (), points.end (), point.t,
                                      [] (double t, const AutomationPoint& q) { return t < q.t; });
    // Inserting may move the storage: the index is taken from the iterator insert returns.
    const auto inserted = points.insert (at, point);
    return (int) (inserted - points.begin ());
}
} // namespace

// 0 is pressure, 1 slide and 2 pan; -1 means the panel is closed or shows another tab. LaneMenus
// counts from 1, so calls to it pass this number plus one.
int NoteLaneClicks::shownLane () const noexcept
{
    const auto& s = lanePanel.state ();
    if (! lanePanel.isOpen () || s.activeLaneTab < pressureTab || s.activeLaneTab > panTab)
        return -1;
    return s.activeLaneTab - pressureTab;
}

juce::Rectangle<float> NoteLaneClicks::laneArea () const
{
    return expressionLaneBounds (ctx.view);
}

// Points into the note itself and is null when no expression lane is shown. Code that edits takes
// a copy of the curve first.
const AutomationCurve* NoteLaneClicks::laneOf (const NoteData& note) const
{
    const int lane = shownLane ();
    return lane == 0 ? &note.PressP : lane == 1 ? &note.SlideP : lane == 2 ? &note.PanP : nullptr;
}

// A point's time is a fraction of its note: in a note from beat 4 with length 2, time 0.25 is
// drawn a quarter of the way across, at beat 4.5.
juce::Point<float> NoteLaneClicks::pointPosition (const NoteData& note, const AutomationPoint& point) const
{
    const auto& g = ctx.view.geometry;
    const float x0 = g.beatToX (note.start), w = g.beatToX (note.start + note.len) - x0;
    return {x0 + w * (float) point.t, expressionYFromValue (point.v, laneArea ())};
}

juce::String NoteLaneClicks::noteLaneHover (const NoteData& note, juce::Point<float> p) const
{
    const auto* points = laneOf (note);
    const auto& g = ctx.view.geometry;
    const float x0 = g.beatToX (note.start), w = g.beatToX (note.start + note.len) - x0;
    // A note one pixel wide or less gives no hint, which also keeps the division by w below sound.
    if (points == nullptr || w <= 1.0f)
        return {};
    for (const auto& point : *points)
        if (pointPosition (note, point).getDistanceFrom (p) < grabReach)
            return "Drag to move  |  Alt+Click: bezier handles  |  RClick: menu";
    if (points->size () >= 2 && p.x >= x0 && p.x <= x0 + w)
    {
        const double t = juce::jlimit (0.0, 1.0, (double) ((p.x - x0) / w));
        if (std::abs (p.y - expressionYFromValue (evaluateUnitCurve (*points, t), laneArea ())) <= segmentReach)
            return "Segment  |  Alt+Drag: Bend curve  |  Alt+Click: clear its handles  |  Click: Add point";
    }
    return {};
}

// Returns the index of the selected point whose handle tip is under the press, or -1. inSide is
// written only when a tip is found, so callers read it after checking the result.
int NoteLaneClicks::handleTipAt (const NoteData& owner, juce::Point<float> p, bool& inSide) const
{
    const auto* points = laneOf (owner);
    if (points == nullptr)
        return -1;
    // A press within 7 px of any point belongs to that point, so a short handle cannot cover the
    // point it hangs on.
    for (const auto& q : *points)
        if (pointPosition (owner, q).getDistanceFrom (p) <= 7.0f)
            return -1;
    const auto& marks = lanePanel.state ().expressionMarks;
    int winner = -1;
    float score = -1.0e9f;
    for (int i : marks.selected)
    {
        // The selection may hold indexes the lane no longer has, and points without handles have
        // no tip to grab.
        if (i < 0 || i >= (int) points->size () || ! hasHandles ((*points)[(size_t) i]))
            continue;
        const auto& q = (*points)[(size_t) i];
        for (const bool side : {true, false})
        {
            const auto tip = handleTip (owner, q, side);
            if (tip.getDistanceFrom (p) > grabReach)
                continue;
            // The score favours a tip whose point lies in the same direction as the press, so
            // where tips crowd together the nearest one does not always win.
            if (const float s = laneHandleTipScore (pointPosition (owner, q), tip, p); s > score)
                score = s, winner = i, inSide = side;
        }
    }
    return winner;
}

bool NoteLaneClicks::handleUnder (juce::Point<float> p) const
{
    bool inSide = false;
    const auto* owner = ctx.edits.findCachedNote (lanePanel.state ().expressionMarks.selectedOwner);
    return owner != nullptr && handleTipAt (*owner, p, inSide) >= 0;
}

juce::Point<float> NoteLaneClicks::handleTip (const NoteData& note, const AutomationPoint& point, bool inSide) const
{
    const auto& g = ctx.view.geometry;
    const float w = g.beatToX (note.start + note.len) - g.beatToX (note.start);
    const auto at = pointPosition (note, point);
    // The height is subtracted because values grow upwards while screen y grows downwards.
    return {at.x + w * (float) (inSide ? point.hix : point.hox),
            at.y - expressionValueSpanToPixels (inSide ? point.hiy : point.hoy, laneArea ())};
}

// Snaps on the roll's beat grid, not on fractions of the note. With a quarter-beat grid and a note
// from beat 1.1 of length 1, time 0.35 is beat 1.45, which snaps to 1.5 and returns as 0.4. The
// nearest grid line can lie outside the note, hence the limit at the end. Alt turns the snap off.
double NoteLaneClicks::snapT (const NoteData& note, double t, bool alt) const
{
    if (! alt && lanePanel.state ().laneSnap && note.len > 1.0e-9)
        t = (ctx.edits.snapBeatToGrid (note.start + t * note.len, false) - note.start) / note.len;
    return juce::jlimit (0.0, 1.0, t);
}

double NoteLaneClicks::snapV (double v, bool alt) const
{
    v = juce::jlimit (0.0, 1.0, v);
    if (alt || ! lanePanel.state ().laneSnap)
        return v;
    // A taller lane gets finer steps: at 200 px the step is 0.1 and 0.37 becomes 0.4; at 300 px it
    // is 0.05 and 0.37 becomes 0.35.
    const float h = laneArea ().getHeight ();
    const double step = h >= 300.0f ? 0.05 : h >= 180.0f ? 0.1 : 0.25;
    return juce::jlimit (0.0, 1.0, std::round (v / step) * step);
}

// Keeps a moved point 0.001 away from its neighbours, so the order and all indexes hold during the
// drag. Between neighbours at 0.2 and 0.6 a wish for 0.7 gives 0.599. If the neighbours leave no
// room, the point keeps its time; the first and last points may reach 0 and 1.
double NoteLaneClicks::timeBetweenNeighbours (const AutomationCurve& points, int index, double t)
{
    const int count = (int) points.size ();
    const double lo = index > 0 ? points[(size_t) index - 1].t + 0.001 : 0.0;
    const double hi = index + 1 < count ? points[(size_t) index + 1].t - 0.001 : 1.0;
    return lo <= hi ? juce::jlimit (lo, hi, t) : points[(size_t) index].t;
}

// Stores the last dragged value per lane in the design's defaults.
void NoteLaneClicks::rememberLaneValue (double v)
{
    auto& defaults = design.expressionDefaults;
    const int lane = shownLane ();
    (lane == 0 ? defaults.lastPressure : lane == 1 ? defaults.lastSlide : defaults.lastPan) = v;
}

// Gives the partner points on the other notes the same fraction and value. Each is limited by its
// own neighbours, so one can stop earlier than the rest. Since no point passes another, the
// indexes stored at the press remain right.
void NoteLaneClicks::moveLinkedPoints (double t, double v)
{
    auto& sequence = ctx.edits.sequence ();
    for (const auto& [id, index] : laneLinkedPoints)
        if (const auto* linked = ctx.edits.findCachedNote (id))
            if (const auto* lanePoints = laneOf (*linked);
                lanePoints != nullptr && index >= 0 && index < (int) lanePoints->size ())
            {
                auto points = *lanePoints;
                auto& q = points[(size_t) index];
                q.t = timeBetweenNeighbours (points, index, t);
                q.v = v;
                sequence.setExpressionLane (id, shownLane (), points, -1);
            }
}

// Renders at most about once every 17 ms during a drag. The release forces a render, since the
// last step may have been skipped.
void NoteLaneClicks::rerenderLfos (bool force)
{
    const auto now = juce::Time::getMillisecondCounter ();
    if (! force && lastRenderMs != 0 && now - lastRenderMs < 17)
        return;
    // Zero means nothing has been rendered in this drag, so a clock reading of 0 is stored as 1.
    lastRenderMs = juce::jmax ((juce::uint32) 1, now);
    pitchOps.rerenderExpressionLfos (noteId);
    for (const auto& [id, index] : laneLinkedPoints)
        if (id != noteId)
            pitchOps.rerenderExpressionLfos (id);
}

// Takes no undo snapshot: the press has done that, so a whole drag undoes as one step.
void NoteLaneClicks::write (int id, const AutomationCurve& points)
{
    ctx.edits.sequence ().setExpressionLane (id, shownLane (), points, -1);
    ctx.edits.syncFromModel ();
}

//============================================================================== press
bool NoteLaneClicks::press (juce::Point<float> p, const juce::ModifierKeys& mods, int clickCount)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const int lane = shownLane ();
    if (lane < 0 || p.y < expressionHeaderBounds (ctx.view).getBottom ())
        return false;
    // All modes are cleared first, so one left over from an earlier press cannot mix with the new
    // one.
    pointDrag = multiDrag = boxActive = handleDrag = segmentBend = false;
    // The margin lets points at value 0 or 1, which sit on the lane's edge, be grabbed from just
    // outside it.
    if (! laneArea ().expanded (areaMargin).contains (p))
    {
        ctx.surface.repaint ();
        return true;
    }
    pressAt = p;
    auto& view = ctx.view;
    auto& marks = lanePanel.state ().expressionMarks;
    auto& sequence = ctx.edits.sequence ();
    const bool right = mods.isRightButtonDown (), alt = mods.isAltDown ();

    // 1. The nearest point of the active notes within 10 px.
    int hitNote = -1, k = -1;
    // The search starts at the reach itself, so a point exactly 10 px away still counts; of two
    // equally near points the later one is taken.
    float best = grabReach;
    for (const auto& n : view.notes)
        if (view.isNoteSelected (n.id))
            if (const auto* points = laneOf (n))
                for (int i = 0; i < (int) points->size (); ++i)
                    if (const float d = pointPosition (n, (*points)[(size_t) i]).getDistanceFrom (p); d <= best)
                        best = d, hitNote = n.id, k = i;

    // 2. A handle tip of the selection's note, where no point of it lies within 7 px.
    if (! right)
        if (const auto* owner = ctx.edits.findCachedNote (marks.selectedOwner))
        {
            bool side = false;
            // This comes before the point found above is used. With the point 8 px and the tip 5
            // px from the press the tip is taken; with the point 6 px away the point is.
            if (const int winner = handleTipAt (*owner, p, side); winner >= 0)
            {
                sequence.pushUndoSnapshot ();
                handleDrag = true, handleInSide = side, handleFresh = false, handleAlt = alt;
                noteId = owner->id, pointIndex = winner;
                ctx.edits.setActiveGesture ((int) GestureKind::curveHandle);
                // The values passed here are those completeHandleHold () compares, so a hold takes
                // effect only on the handle this press took.
                gestures.armPressAndHold (HoldRing::lanePoint, owner->id, winner, side, mods, clickCount, p,
                                          clicks.nowMs ());
                ctx.surface.repaint ();
                return true;
            }
        }

    const auto* current = ctx.edits.findCachedNote (view.focusedNoteId);
    const auto& g = ctx.view.geometry;
    if (k < 0)
    {
        const float x0 = current != nullptr ? g.beatToX (current->start) : 0.0f;
        const float w = current != nullptr ? g.beatToX (current->start + current->len) - x0 : 0.0f;
        // The press counts as inside only over the focused note's width; t is meaningful just then
        // and 0 otherwise.
        const bool inside = current != nullptr && w > 1.0f && p.x >= x0 && p.x <= x0 + w;
        const double t = inside ? juce::jlimit (0.0, 1.0, (double) ((p.x - x0) / w)) : 0.0;
        const auto* points = current != nullptr ? laneOf (*current) : nullptr;
        // Gives the index of the segment's left point, or -1. The time range comes first, then the
        // vertical distance to the curve at that time.
        auto segmentAt = [&] () -> int
        {
            if (points == nullptr)
                return -1;
            for (int i = 0; i + 1 < (int) points->size (); ++i)
                if ((*points)[(size_t) i].t <= t && t <= (*points)[(size_t) i + 1].t
                    && std::abs (expressionYFromValue (evaluateUnitCurve (*points, t), laneArea ()) - p.y)
                           <= segmentReach)
                    return i;
            return -1;
        };
        // a. Alt bends the segment under the press.
        if (alt && ! right && inside && points != nullptr && points->size () >= 2)
            if (const int i = segmentAt (); i >= 0)
            {
                sequence.pushUndoSnapshot ();
                segmentBend = true;
                noteId = current->id, pointIndex = i;
                // Both ends of the segment are selected, as the bend moves one handle on each. The
                // curve itself changes with the first drag step.
                marks.selectedOwner = current->id;
                marks.selected = {i, i + 1};
                marks.markSegment (current->id, i);
                ctx.edits.setActiveGesture ((int) GestureKind::curveHandle);
                ctx.surface.repaint ();
                return true;
            }
        // b. The box.
        if (! right && RollClicks::modifierHeld (0, mods))
        {
            if (! mods.isShiftDown ())
                marks.selected.clear (), marks.selectedOwner = -1;
            // The press only opens an empty box; the drag fills the selection from it.
            boxActive = true;
            marks.boxShown = marks.boxDragging = true;
            marks.boxStart = marks.boxEnd = p;
            ctx.edits.setActiveGesture ((int) GestureKind::boxSelect);
            ctx.surface.repaint ();
            return true;
        }
        // d. Right: the LFO menu inside a lane LFO, "Add LFO..." near a segment, else the
        // selection goes.
        if (right)
        {
            if (inside)
            {
                // Where several LFOs of this lane overlap at the press, the first in the note's
                // list gets the menu.
                for (int i = 0; i < (int) current->ExprLFO.size (); ++i)
                    if (const auto& l = current->ExprLFO[(size_t) i];
                        expressionLfoLane (l.type) == lane && l.t0 <= t && t <= l.t1)
                    {
                        const auto screen = ctx.surface.localPointToGlobal (p);
                        laneLfos.showExpressionLfoMenu (current->id, i, screen.x, screen.y);
                        ctx.surface.repaint ();
                        return true;
                    }
                if (const int i = segmentAt (); i >= 0)
                {
                    laneMenus.showExpressionLfoMenu ({current->id, lane + 1, {i, i + 1}});
                    ctx.surface.repaint ();
                    return true;
                }
            }
            if (! marks.selected.empty ())
                marks.selected.clear (), marks.selectedOwner = -1;
            ctx.surface.repaint ();
            return true;
        }
        // Only a left press adds; a middle press counts on a point alone.
        if (mods.isMiddleButtonDown ())
        {
            ctx.surface.repaint ();
            return true;
        }
        // c. A new point on the current note (over the press) and on every other selected note.
        if (view.selectedNoteIds.size () > 1 && ! inside)
            for (int id : view.selectedNoteIds)
                if (const auto* n = ctx.edits.findCachedNote (id);
                    n != nullptr && p.x >= g.beatToX (n->start) && p.x <= g.beatToX (n->start + n->len))
                {
                    view.focusedNoteId = id;
                    current = n;
                    break;
                }
        if (current == nullptr)
        {
            ctx.surface.repaint ();
            return true;
        }
        const float cx = g.beatToX (current->start), cw = g.beatToX (current->start + current->len) - cx;
        // Over no usable note nothing is added, and this comes before the snapshot so that no
        // empty undo step is made.
        if (cw <= 1.0f || p.x < cx || p.x > cx + cw)
        {
            ctx.surface.repaint ();
            return true;
        }
        const double nt = snapT (*current, (p.x - cx) / cw, alt);
        const double nv = snapV (expressionValueFromY (p.y, laneArea ()), alt);
        // One snapshot ahead of the loop, so the new points on all selected notes undo together.
        sequence.pushUndoSnapshot ();
        const int target = current->id;
        int added = -1;
        laneLinkedPoints.clear ();
        {
            NoteSequence::BatchScope batch (sequence);
            for (const auto& n : view.notes)
            {
                if (n.id != target && view.selectedNoteIds.count (n.id) == 0)
                    continue;
                // laneOf () cannot be null here, since the press has already checked that a lane
                // is shown.
                auto lanePoints = *laneOf (n);
                int existing = -1;
                // On the other notes a point within 0.002 of the new time takes the value instead
                // of getting a twin: with one at 0.501 and a press at 0.5 no point is added. The
                // note under the press always gets a new one.
                for (int i = 0; i < (int) lanePoints.size (); ++i)
                    if (n.id != target && std::abs (lanePoints[(size_t) i].t - nt) < 0.002)
                        existing = i;
                if (existing >= 0)
                {
                    lanePoints[(size_t) existing].v = nv;
                    sequence.setExpressionLane (n.id, lane, lanePoints, -1);
                    laneLinkedPoints.emplace_back (n.id, existing);
                    continue;
                }
                AutomationPoint q;
                q.t = nt, q.v = nv;
                const int at = insertSorted (lanePoints, q);
                if (n.id == target)
                    added = at;
                else
                    laneLinkedPoints.emplace_back (n.id, at);
                sequence.setExpressionLane (n.id, lane, lanePoints, -1);
                // The insertion moved the later points up by one, so the lane's LFO anchors are
                // told the index where it happened.
                sequence.shiftExpressionLfoAnchors (n.id, lane, at);
            }
        }
        ctx.edits.syncFromModel ();
        marks.selected.clear (), marks.selectedOwner = -1;
        if (added >= 0)
        {
            marks.selectedOwner = target, marks.selected = {added};
            // The new point goes straight into a drag, so one press can both place and move it,
            // together with its partners on the other notes.
            noteId = target, pointIndex = added;
            pointDrag = true;
            marks.dragging = true, marks.dragOwner = target, marks.dragIndex = added;
            marks.markPoint (target, added);
            ctx.edits.setActiveGesture ((int) GestureKind::laneValue);
        }
        ctx.surface.repaint ();
        return true;
    }

    const auto* note = ctx.edits.findCachedNote (hitNote);
    // A copy, so point and the edits below do not depend on the cached note once the model is
    // synced.
    const auto points = *laneOf (*note);
    const auto& point = points[(size_t) k];
    const bool selected = marks.isSelected (hitNote, k);
    const bool inMulti = selected && marks.selected.size () > 1;

    // b. A double press, or a right press off a multi-point selection, deletes (never the first
    // point, never below two).
    if ((right && ! inMulti) || clickCount > 1)
        if (k > 0 && points.size () > 2)
        {
            sequence.pushUndoSnapshot ();
            auto left = points;
            left.erase (left.begin () + k);
            sequence.setExpressionLane (hitNote, lane, left, k);
            marks.selected.clear (), marks.selectedOwner = -1;
            ctx.edits.syncFromModel ();
            ctx.surface.repaint ();
            return true;
        }
    // c. Alt or the middle button: a selected point's handles go (Alt), else its out-handle is pulled.
    if (alt || mods.isMiddleButtonDown ())
    {
        sequence.pushUndoSnapshot ();
        if (hasHandles (point) && selected && alt)
        {
            auto edited = points;
            auto& q = edited[(size_t) k];
            q.hix = q.hiy = q.hox = q.hoy = 0.0;
            write (hitNote, edited);
            ctx.surface.repaint ();
            return true;
        }
        // A point without handles makes the pull fresh: the side is then chosen by the direction
        // of the drag, and the in-side set here is only a start value.
        handleDrag = true, handleInSide = false, handleFresh = ! hasHandles (point), handleAlt = alt;
        noteId = hitNote, pointIndex = k;
        // Shift adds to the selection only within the same note, because the selected indexes all
        // refer to one owner.
        if (! mods.isShiftDown () || marks.selectedOwner != hitNote)
            marks.selected.clear ();
        marks.selectedOwner = hitNote;
        marks.selected.insert (k);
        ctx.edits.setActiveGesture ((int) GestureKind::curveHandle);
        ctx.surface.repaint ();
        return true;
    }
    // d. Right: the point menu.
    if (right)
    {
        // A right press inside a selection of several points keeps it, so the menu works on all of
        // them.
        if (! inMulti)
            marks.selectedOwner = hitNote, marks.selected = {k};
        laneMenus.showExpressionPointMenu ({hitNote, lane + 1, marks.selected});
        ctx.surface.repaint ();
        return true;
    }
    // e. The drag: the selection together, or the point alone.
    sequence.pushUndoSnapshot ();
    laneLinkedPoints.clear ();
    noteId = hitNote, pointIndex = k;
    if (inMulti)
    {
        multiDrag = true;
        // The whole curve as it was at the press; every drag step starts from it again.
        atPress = points;
        selectedAtPress = marks.selected;
        pressIndex = k;
        // The anchor is the pressed point's own place, so that point goes to the pointer: from 0.4
        // with the pointer at 0.5, every selected point moves by 0.1.
        anchorT = point.t, anchorV = point.v;
    }
    else
    {
        // A plain press on an unselected point replaces the selection; Shift adds the point to it.
        if (! mods.isShiftDown () && ! selected)
            marks.selected.clear ();
        marks.selectedOwner = hitNote;
        marks.selected.insert (k);
        pointDrag = true;
    }
    marks.dragging = true, marks.dragOwner = hitNote, marks.dragIndex = k;
    marks.markPoint (hitNote, k);
    ctx.edits.setActiveGesture ((int) GestureKind::laneValue);
    ctx.surface.repaint ();
    return true;
}

//============================================================================== drag
bool NoteLaneClicks::drag (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    if (! dragActive ())
        return false;
    auto& marks = lanePanel.state ().expressionMarks;
    const auto* found = ctx.edits.findCachedNote (noteId);
    if (boxActive)
    {
        marks.boxEnd = p;
        const auto box = juce::Rectangle<float> (marks.boxStart, marks.boxEnd);
        if (const auto* current = ctx.edits.findCachedNote (ctx.view.focusedNoteId))
            if (const auto* points = laneOf (*current))
            {
                // The selection is rebuilt at every step, so points the box no longer covers drop
                // out again. Only the focused note's points are tested.
                marks.selected.clear ();
                marks.selectedOwner = current->id;
                for (int i = 0; i < (int) points->size (); ++i)
                {
                    const auto at = pointPosition (*current, (*points)[(size_t) i]);
                    if (at.x >= box.getX () && at.x <= box.getRight () && at.y >= box.getY ()
                        && at.y <= box.getBottom ())
                        marks.selected.insert (i);
                }
            }
        ctx.surface.repaint ();
        return true;
    }
    // If the note disappears during the drag, the movement is still taken but nothing is written.
    if (found == nullptr || laneOf (*found) == nullptr)
        return true;
    // The note is copied because it is still read after the model has been written and synced.
    const NoteData note = *found;
    auto points = *laneOf (note);
    const int count = (int) points.size ();
    // The lane may have lost points since the press, so the stored index is checked at every step.
    if (pointIndex < 0 || pointIndex >= count)
        return true;
    const auto& g = ctx.view.geometry;
    const float x0 = g.beatToX (note.start), w = g.beatToX (note.start + note.len) - x0;
    if (w <= 1.0f)
        return true;
    const bool alt = mods.isAltDown ();
    if (handleDrag)
        dragHandle (note, points, p, mods);
    else if (segmentBend && pointIndex + 1 < count)
    {
        auto &a = points[(size_t) pointIndex], &b = points[(size_t) pointIndex + 1];
        const double d = b.t - a.t;
        if (d > 1.0e-6 && laneArea ().getHeight () > 1.0f)
        {
            // The pull point stays between 5 and 95 percent of the segment, so neither handle
            // shrinks to zero length in time.
            const double f = juce::jlimit (0.05, 0.95, ((p.x - x0) / w - a.t) / d);
            const double s = a.t + f * d, v = juce::jlimit (0.0, 1.0, expressionValueFromY (p.y, laneArea ()));
            // Both handles reach for the same spot under the pointer. With the ends at times 0.2
            // and 0.6, a left value of 0.4 and the pointer at time 0.4 and value 0.9, the left
            // out-handle becomes (0.2, 0.5) and the right in-handle's time part -0.2.
            a.hox = s - a.t, a.hoy = v - a.v;
            b.hix = s - b.t, b.hiy = v - b.v;
            write (note.id, points);
        }
    }
    else
    {
        const auto area = laneArea ();
        const double u = juce::jlimit (0.0, 1.0, (double) ((p.x - x0) / w));
        // The pointer is held inside the lane first, so dragging past its top or bottom gives the
        // end values.
        const double value = expressionValueFromY (juce::jlimit (area.getY (), area.getBottom (), p.y), area);
        if (pointDrag)
        {
            const double t = snapT (note, u, alt), v = snapV (value, alt);
            auto& q = points[(size_t) pointIndex];
            q.t = timeBetweenNeighbours (points, pointIndex, t);
            q.v = v;
            rememberLaneValue (v);
            // Partners get the snapped time before this note's own neighbours limit it, since
            // their neighbours may leave more room.
            moveLinkedPoints (t, v);
        }
        else if (multiDrag && (int) atPress.size () == count)
        {
            // The selection moves with the pointer, unquantised, each point by the pointer's
            // change from where it was at the press; the lane re-sorts, and the marks follow.
            const double du = u - anchorT, dv = juce::jlimit (0.0, 1.0, value) - anchorV;
            // Starting from the press state avoids adding up rounding, and points squeezed at 0 or
            // 1 regain their spacing when the pointer comes back.
            auto moved = atPress;
            for (int i : selectedAtPress)
                if (i >= 0 && i < count)
                {
                    moved[(size_t) i].t = juce::jlimit (0.0, 1.0, atPress[(size_t) i].t + du);
                    moved[(size_t) i].v = juce::jlimit (0.0, 1.0, atPress[(size_t) i].v + dv);
                }
            // order lists the old index for each new place. Times 0.2, 0.7, 0.5 give 0, 2, 1, so a
            // pressed point 1 is now at 2. The stable sort keeps points with equal times in their
            // old order.
            std::vector<int> order ((size_t) count);
            std::iota (order.begin (), order.end (), 0);
            std::stable_sort (order.begin (), order.end (),
                              [&moved] (int x, int y) { return moved[(size_t) x].t < moved[(size_t) y].t; });
            marks.selected.clear ();
            for (int k = 0; k < count; ++k)
            {
                const int from = order[(size_t) k];
                points[(size_t) k] = moved[(size_t) from];
                if (selectedAtPress.count (from) != 0)
                    marks.selected.insert (k);
                // pressIndex goes on naming the point in the press copy, while pointIndex and the
                // drag mark follow it to its new place.
                if (from == pressIndex)
                    pointIndex = marks.dragIndex = k;
            }
        }
        write (note.id, points);
    }
    rerenderLfos (false);
    ctx.surface.repaint ();
    return true;
}

void NoteLaneClicks::dragHandle (const NoteData& note, AutomationCurve points, juce::Point<float> p,
                                 const juce::ModifierKeys& mods)
{
    if (handleFresh)
    {
        // Nothing happens within 8 px of the press, so a slight tremble of the hand creates no
        // handles.
        if (p.getDistanceFrom (pressAt) < 8.0f)
            return;
        // A pull to the left makes the in-handle and one to the right the out-handle. This is
        // decided again at each step, so crossing the press position swaps the side.
        handleInSide = pressAt.x > p.x;
    }
    auto& q = points[(size_t) pointIndex];
    const auto at = pointPosition (note, q);
    float px = p.x - at.x, py = p.y - at.y;
    // Shift keeps the larger direction only: a pull of 3 px across and 10 px down becomes straight
    // down.
    if (mods.isShiftDown ())
        (std::abs (px) < std::abs (py) ? px : py) = 0.0f;
    const auto& g = ctx.view.geometry;
    // At least one pixel, so the division below cannot fail on a very narrow note.
    const float w = juce::jmax (1.0f, g.beatToX (note.start + note.len) - g.beatToX (note.start));
    const double dx = px / w, dy = -expressionPixelsToValueSpan (py, laneArea ());
    pullLaneHandle (q, dx, dy, handleInSide, handleFresh, handleAlt);
    write (note.id, points);
}

bool NoteLaneClicks::completeHandleHold (int targetId, int index, bool inSide)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The hold completes later than the press, so it must still match the running drag; otherwise
    // it is refused and nothing changes.
    if (! handleDrag || noteId != targetId || pointIndex != index)
        return false;
    const auto* note = ctx.edits.findCachedNote (targetId);
    const auto* points = note != nullptr ? laneOf (*note) : nullptr;
    if (points == nullptr || index < 0 || index >= (int) points->size ())
        return false;
    auto edited = *points;
    const bool linked = toggleHeldLaneHandles (edited[(size_t) index], inSide);
    // The next pull must not count as fresh, because a fresh pull links the handles again and
    // would undo the switch just made.
    handleFresh = false;
    write (targetId, edited);
    pitchOps.rerenderExpressionLfos (targetId);
    ctx.edits.showToast (linked ? "Handles linked" : "Handles independent", 1500);
    return true;
}

bool NoteLaneClicks::release ()
{
    if (! dragActive ())
        return false;
    auto& marks = lanePanel.state ().expressionMarks;
    marks.dragging = false;
    marks.dragOwner = marks.dragIndex = -1;
    marks.clearHandleMarks ();
    marks.boxShown = marks.boxDragging = false;
    pointDrag = multiDrag = boxActive = handleDrag = segmentBend = false;
    atPress.clear ();
    selectedAtPress.clear ();
    // This has to run before the linked points are cleared, because it also renders their notes.
    rerenderLfos (true);
    // Back to zero, so the first step of the next drag renders at once.
    lastRenderMs = 0;
    laneLinkedPoints.clear ();
    ctx.edits.clearActiveGesture ();
    ctx.surface.repaint ();
    return true;
}

} // namespace quirkstave
