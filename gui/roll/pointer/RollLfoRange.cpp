/*
 * Lets the pointer edit the pitch points that an open LFO window works over: the run from
 * startIndex to endIndex in the session's originalPoints. The two ends keep their times, while the
 * points between can be moved, added or deleted and the segments bent. A press hit-tests and
 * leaves an index in the gesture state; the drag methods check that index again, since the window
 * can close or the run change in between. An edit writes originalPoints, calls
 * captureLfoDialogBase, then syncs the cached notes and repaints, in that order. Point times are
 * fractions of the note's length, point pitches are offsets from its exact pitch.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollLfoWindow.h"
#include "gui/roll/pointer/GestureCalls.h"
#include "gui/roll/pointer/RollClicks.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollPointerContext.h"

#include "model/CurveMath.h"
#include "model/ThreadContract.h"
#include "tools/expression/PitchLfoSession.h"

#include <cmath>

namespace quirkstave
{

// Index in originalPoints of the inner run point nearest to the position, or -1 when none lies
// closer than 12 px, the note is gone or has no length, or the run spans no time.
int RollGestures::rangePointAt (float x, float y) const
{
    const int id = peers.lfoWindow.editedNoteId ();
    const auto* n = ctx.edits.findCachedNote (id);
    if (n == nullptr || ! (n->len > 0.0))
        return -1;
    auto& session = peers.lfoWindow.pitchSession ();
    const auto& range = session.originalPoints;
    const int first = session.startIndex, last = session.endIndex;
    if (first < 0 || last >= (int) range.size () || ! (range[(size_t) last].t > range[(size_t) first].t))
        return -1;
    const auto& g = ctx.view.geometry;
    const auto bounds = hit::noteBox (g, *n);
    int best = -1;
    float bestDistance = 12.0f;
    // The loop leaves out both ends of the run, so they can't be grabbed. The comparison below is
    // strict: of two points equally near, the earlier one wins.
    for (int i = first + 1; i < last; ++i)
    {
        const auto& p = range[(size_t) i];
        const float d = juce::Point<float> (x, y).getDistanceFrom ({bounds.xAt (p.t), bounds.curveY (g, *n, p.p)});
        if (d < bestDistance)
            bestDistance = d, best = i;
    }
    return best;
}

// Arms the drag of an inner run point: it stores the index that dragRangePoint reads and makes the
// edited note the focused one. Returns false and changes nothing when no point is under the
// pointer, so the press can go on to other handlers.
bool RollGestures::rangePointPress (juce::Point<float> position)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const int index = rangePointAt (position.x, position.y);
    if (index < 0)
        return false;
    rangePointDragIndex = index;
    ctx.view.focusedNoteId = peers.lfoWindow.editedNoteId ();
    // The dragged range point is the one lit; a pitch point hovered before would stay lit too.
    hoverPointNoteId = hoverPointIndex = -1;
    setActiveGesture ((int) GestureKind::pointEdit);
    ctx.surface.setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    ctx.surface.repaint ();
    return true;
}

// Moves the grabbed point with the pointer. True means the event was used, also when nothing could
// move; false means no range point is being dragged. Alt or Shift turns off the time snap, the
// command modifier turns off the pitch and scale snaps.
bool RollGestures::dragRangePoint (const juce::MouseEvent& e)
{
    if (rangePointDragIndex < 0)
        return false;
    auto& session = peers.lfoWindow.pitchSession ();
    auto& range = session.originalPoints;
    const int i = rangePointDragIndex, first = session.startIndex, last = session.endIndex;
    const auto* n = ctx.edits.findCachedNote (peers.lfoWindow.editedNoteId ());
    if (n == nullptr || ! (first < i && i < last && last < (int) range.size ()))
    {
        // The window closed or its run changed under the drag.
        rangePointDragIndex = -1;
        clearActiveGesture ();
        return true;
    }
    const auto& g = ctx.view.geometry;
    const auto bounds = hit::noteBox (g, *n);
    const bool alt = e.mods.isAltDown (), shift = e.mods.isShiftDown (), ctrl = e.mods.isCommandDown ();
    double u = (double) (e.position.x - bounds.x) / juce::jmax (1.0f, bounds.w);
    // The grid works in beats, the point in note fractions, so the time goes there and back. In a
    // note that starts at beat 4 and is 2 long, u = 0.3 is beat 4.6; if the grid gives 4.5, u
    // becomes 0.25.
    if (! alt && ! shift && n->len > 0.0)
        u = (ctx.edits.snapBeatToGrid (n->start + n->len * u, false) - n->start) / n->len;
    // The point stays at least 0.001 from both neighbours, which keeps the points sorted by time.
    // When the neighbours are less than 0.002 apart no room is left and the point stays where it
    // is. Both neighbours exist because the check above demands first < i < last.
    const double low = range[(size_t) i - 1].t + 0.001, high = range[(size_t) i + 1].t - 0.001;
    if (low > high)
        return true;
    u = juce::jlimit (low, high, u);

    const double exact = n->exactPitch ();
    const float rowCentre = g.pitchToY (exact) + g.pixelsPerRow () * 0.5f;
    double v = g.deltaYToPitchOffset (exact, e.position.y - rowCentre);
    // Snapping applies to the absolute pitch and is turned back into an offset. With an exact
    // pitch of 60.3 and v = 1.1 the sum 61.4 rounds to 61, so v becomes 0.7.
    if (settings ().pitchSnapping && ! ctrl)
        v = (ctx.view.naming.grid.isEdoGrid () ? ctx.view.naming.grid.snapPitchToDivision (exact + v)
                                               : std::round (exact + v))
            - exact;
    // The scale snap runs on the value that is already snapped to a semitone, and it is left out
    // on an equal-division grid.
    if (settings ().getScale ().lock && settings ().getScale ().highlight && ! ctx.view.naming.grid.isEdoGrid ()
        && ! ctrl)
        v = snapOffsetToScale (n->nn, v);

    auto& point = range[(size_t) i];
    // A drag event that leaves time and pitch as they were skips the costly part: no new LFO
    // render, no sync and no scrolling.
    if (std::abs (point.t - u) > 1e-9 || std::abs (point.p - v) > 1e-9)
    {
        point.t = u;
        point.p = v;
        point.org = false;
        // The window renders its LFO over the curve as it is now and previews it in the note.
        calls.captureLfoDialogBase (true);
        autoScroll (e.position, false);
        ctx.edits.syncFromModel ();
    }
    ctx.surface.repaint ();
    return true;
}

// The edited note, or null unless the run can be edited: the note exists with a length above zero,
// and the run has two different ends inside originalPoints with time between them. The methods
// below index the run without further checks once this has returned a note.
const NoteData* RollGestures::rangeNote () const
{
    const auto* n = ctx.edits.findCachedNote (peers.lfoWindow.editedNoteId ());
    if (n == nullptr || ! (n->len > 0.0))
        return nullptr;
    const auto& session = peers.lfoWindow.pitchSession ();
    const int first = session.startIndex, last = session.endIndex;
    const auto& range = session.originalPoints;
    if (first < 0 || first >= last || last >= (int) range.size ()
        || ! (range[(size_t) last].t > range[(size_t) first].t))
        return nullptr;
    return n;
}

// Whether the position belongs to the run, either near its curve or on the note's body. On success
// segment is the index of the point that starts the segment under the pointer, and onCurve tells
// the two cases apart. A result of false can leave onCurve written, so callers read it only after
// true.
bool RollGestures::rangeCurveAt (float x, float y, int& segment, bool& onCurve) const
{
    const auto* n = rangeNote ();
    if (n == nullptr)
        return false;
    const auto& g = ctx.view.geometry;
    const auto bounds = hit::noteBox (g, *n);
    if (! (bounds.w > 1.0f))
        return false;
    const auto& session = peers.lfoWindow.pitchSession ();
    const auto& range = session.originalPoints;
    const int first = session.startIndex, last = session.endIndex;
    const double t0 = range[(size_t) first].t, t1 = range[(size_t) last].t;
    const double u = (double) (x - bounds.x) / bounds.w;
    if (! (u > t0 + 0.0001 && u < t1 - 0.0001))
        return false;
    // A pitch point of the note outside the run, or of another note, keeps its own press.
    if (const auto point = hit::pitchPointAt (ctx.view, x, y); point.first >= 0)
        if (point.first != n->id
            || (point.second < (int) n->PP.size ()
                && (n->PP[(size_t) point.second].t < t0 || n->PP[(size_t) point.second].t > t1)))
            return false;
    // Two curves count as the target: the note's current one and the run's own points in
    // originalPoints. They can differ while the window previews its LFO in the note, and a press
    // within 12 px of either is taken.
    onCurve = std::abs (y - bounds.curveY (g, *n, evaluatePitchCurve (n->PP, u))) <= 12.0f
              || std::abs (y - bounds.curveY (g, *n, evaluatePitchCurve (range, u))) <= 12.0f;
    if (! onCurve && calls.noteAt (x, y) != n->id)
        return false;
    // The last point at or before u starts the segment. With run points at 0.2, 0.5 and 0.8, u =
    // 0.6 picks the one at 0.5.
    segment = first;
    for (int i = first; i < last; ++i)
        if (range[(size_t) i].t <= u)
            segment = i;
    return true;
}

// A press on the run away from its points. On the curve it prepares a bend of that segment; off
// the curve, but on the note, it sets a point and only with Alt. A press on a point is refused
// here so that it stays a point drag.
bool RollGestures::rangeCurvePress (juce::Point<float> position, juce::ModifierKeys mods)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (rangePointAt (position.x, position.y) >= 0)
        return false;
    int segment = -1;
    bool onCurve = false;
    if (! rangeCurveAt (position.x, position.y, segment, onCurve))
        return false;
    auto& view = ctx.view;
    if (onCurve)
    {
        rangeBend = {};
        rangeBend.index = segment;
        rangeBend.press = position;
        view.focusedNoteId = peers.lfoWindow.editedNoteId ();
        // Without Shift the bend replaces the selection of points and segments; with Shift the
        // selection is kept.
        if (! mods.isShiftDown ())
        {
            view.selectedPoints.clear ();
            view.selectedSegments.clear ();
        }
        view.hoveredSegmentNoteId = view.hoveredSegmentIndex = -1;
        if (mods.isAltDown ())
        {
            rangeBend.active = true;
            setActiveGesture ((int) GestureKind::curveHandle);
            // A click that stays put adds a point to the run there.
            auto& records = peers.clicks.records;
            records.addPointNoteId = view.focusedNoteId;
            records.addPointX = position.x, records.addPointY = position.y;
            records.addPointForLfoTool = true;
        }
        else
            rangeBend.pending = true;
        // A pending bend changes nothing yet: dragRangeBend waits until the pointer has moved more
        // than 4 px. With Alt the bend is active at once.
        ctx.surface.repaint ();
        return true;
    }
    if (! mods.isAltDown ())
        return false;
    setRangePointAt (position, mods);
    return true;
}

// Turns a screen position into a point of the run. Shift leaves out the time snap, the command
// modifier the pitch and scale snaps. The result goes to setRangePoint, which refuses a time
// outside the run.
void RollGestures::setRangePointAt (juce::Point<float> position, juce::ModifierKeys mods)
{
    const auto* n = rangeNote ();
    if (n == nullptr)
        return;
    const auto& g = ctx.view.geometry;
    const auto bounds = hit::noteBox (g, *n);
    double t = juce::jlimit (0.0, 1.0, (double) (position.x - bounds.x) / juce::jmax (1.0f, bounds.w));
    if (! mods.isShiftDown ())
    {
        // The grid wins only inside the run; a snap onto or past its ends keeps the pointer's time.
        const auto& session = peers.lfoWindow.pitchSession ();
        const auto& range = session.originalPoints;
        const double snapped =
            juce::jlimit (0.0, 1.0, (ctx.edits.snapBeatToGrid (n->start + n->len * t, false) - n->start) / n->len);
        if (snapped > range[(size_t) session.startIndex].t + 0.0001
            && snapped < range[(size_t) session.endIndex].t - 0.0001)
            t = snapped;
    }
    const bool ctrl = mods.isCommandDown ();
    const double exact = n->exactPitch ();
    double v = g.deltaYToPitchOffset (exact, position.y - (bounds.rowY + bounds.rowH * 0.5f));
    if (settings ().pitchSnapping && ! ctrl)
        v = (ctx.view.naming.grid.isEdoGrid () ? ctx.view.naming.grid.snapPitchToDivision (exact + v)
                                               : std::round (exact + v))
            - exact;
    if (settings ().getScale ().lock && settings ().getScale ().highlight && ! ctx.view.naming.grid.isEdoGrid ()
        && ! ctrl)
        v = snapOffsetToScale (n->nn, v);
    setRangePoint (t, v);
}

// Sets the run's curve to offset v at time t, by changing a point that is already there or
// inserting one. False when the run can't be edited or t isn't strictly between its ends.
bool RollGestures::setRangePoint (double t, double v)
{
    if (rangeNote () == nullptr)
        return false;
    auto& session = peers.lfoWindow.pitchSession ();
    auto& range = session.originalPoints;
    const int first = session.startIndex, last = session.endIndex;
    if (! (t > range[(size_t) first].t + 0.0001 && t < range[(size_t) last].t - 0.0001))
        return false;
    bool taken = false;
    // An inner point within 0.0001 of t is reused. A second point at nearly the same time would
    // leave a segment too short to bend.
    for (int i = first + 1; i < last && ! taken; ++i)
        if (std::abs (range[(size_t) i].t - t) <= 0.0001)
        {
            range[(size_t) i].p = v;
            range[(size_t) i].org = false;
            taken = true;
        }
    if (! taken)
    {
        // The new point goes before the first inner point at or after t, or else just before the
        // run's end. Either way it lands inside the run, so endIndex grows by one while startIndex
        // stays.
        int at = last;
        for (int i = first + 1; i < last; ++i)
            if (range[(size_t) i].t >= t)
            {
                at = i;
                break;
            }
        PitchPoint point;
        point.t = t;
        point.p = v;
        range.insert (range.begin () + at, point);
        ++session.endIndex;
        // The window's runs count points of the same curve.
        for (auto& run : session.extraRuns)
        {
            if (run.first >= at)
                ++run.first;
            if (run.second >= at)
                ++run.second;
        }
    }
    calls.captureLfoDialogBase (true);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
    return true;
}

// Removes an inner point of the run. The ends are refused because the run is defined by them, and
// the other runs' indices past the removed point move down to keep naming the same points.
bool RollGestures::deleteRangePoint (int index)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (rangeNote () == nullptr)
        return false;
    auto& session = peers.lfoWindow.pitchSession ();
    auto& range = session.originalPoints;
    if (index <= session.startIndex || index >= session.endIndex || index >= (int) range.size ())
        return false;
    range.erase (range.begin () + index);
    --session.endIndex;
    for (auto& run : session.extraRuns)
    {
        if (run.first > index)
            --run.first;
        if (run.second > index)
            --run.second;
    }
    if (rangePointDragIndex == index)
        rangePointDragIndex = -1;
    calls.captureLfoDialogBase (true);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
    return true;
}

// Bends the armed segment so that its curve is pulled toward the pointer. True while a bend is
// pending or active, even when the event changes nothing.
bool RollGestures::dragRangeBend (const juce::MouseEvent& e)
{
    if (! rangeBend.pending && ! rangeBend.active)
        return false;
    if (rangeBend.pending)
    {
        if (e.position.getDistanceFrom (rangeBend.press) <= 4.0f)
            return true;
        rangeBend.pending = false;
        rangeBend.active = true;
        setActiveGesture ((int) GestureKind::curveHandle);
    }
    const auto* n = rangeNote ();
    auto& session = peers.lfoWindow.pitchSession ();
    auto& range = session.originalPoints;
    const int i = rangeBend.index;
    // The stored index may no longer fit the points, so the bend is dropped before any element is
    // touched.
    if (n == nullptr || i < 0 || i + 1 >= (int) range.size ())
    {
        rangeBend = {};
        clearActiveGesture ();
        return true;
    }
    auto& a = range[(size_t) i];
    auto& b = range[(size_t) i + 1];
    const double diff = b.t - a.t;
    if (diff < 0.001)
        return true;
    // Markers that trail the curve take the curve's value before they carry a handle.
    const auto settled = range;
    for (auto* point : {&a, &b})
        if (point->org)
        {
            point->p = evaluatePitchCurve (settled, point->t);
            point->org = false;
        }
    const auto& g = ctx.view.geometry;
    // The pointer's place along the segment is kept between 5% and 95%, so neither handle shrinks
    // to zero length in time.
    const auto bounds = hit::noteBox (g, *n);
    const double f =
        juce::jlimit (0.05, 0.95, ((g.xToBeat (e.position.x) - n->start) / std::max (1e-9, n->len) - a.t) / diff);
    const double p = g.deltaYToPitchOffset (n->exactPitch (), e.position.y - (bounds.rowY + bounds.rowH * 0.5f));
    // Both handles end at the pointer's time and pitch. For points at 0.2 and 0.6 with the pointer
    // at 0.3, f is 0.25: the out handle is 0.1 long and the in handle -0.3, and both reach 0.3.
    // The handles are marked broken so that the two sides of a point can differ.
    a.broken = b.broken = true;
    a.hox = f * diff;
    a.hoy = p - a.p;
    b.hix = -(1.0 - f) * diff;
    b.hiy = p - b.p;
    calls.captureLfoDialogBase (true);
    ctx.edits.syncFromModel ();
    auto& geometry = ctx.view.geometry;
    // Auto-scroll moves the content under the pointer. The stored press position is shifted by the
    // same number of pixels, so it stays on the same beat and row.
    const float sx = geometry.scrollX, sy = geometry.scrollY;
    autoScroll (e.position, false);
    rangeBend.press.x -= (geometry.scrollX - sx) * geometry.pixelsPerBeat ();
    rangeBend.press.y -= (geometry.scrollY - sy) * geometry.pixelsPerRow ();
    ctx.surface.repaint ();
    return true;
}

} // namespace quirkstave
