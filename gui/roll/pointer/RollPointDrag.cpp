/*
 * Turns pointer movement into edits of the pitch points of notes on the roll: one point, a
 * selection of points, the box around selected points, or the first or last points of several
 * notes at once. The arm methods record the notes as they were at the press in pointDrag,
 * pointTransform or edgePoints, and the drag methods work from those records on each mouse event.
 * Changes go to the sequence inside a batch, syncFromModel then brings the cached notes up to
 * date, and the LFOs over the curve are refreshed last. Point times are fractions of the note's
 * length and point values are semitone offsets from its pitch, so a new span or key means
 * recomputing them.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollLfoWindow.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/pointer/GestureCalls.h"
#include "gui/roll/pointer/GestureToolCalls.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "processor/RollHost.h"

#include "model/CurveMath.h"
#include "model/NoteSequence.h"
#include "tools/expression/PitchLfoSession.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

namespace quirkstave
{

namespace
{
// In beats. It is the floor for the lengths computed here, and it also keeps the divisions by a
// new length away from zero.
constexpr double shortestNote = 1.0 / 64.0;

// The points laid out again over a new span, keeping their beats; handles follow the scale.
void retime (PitchCurve& points, double oldStart, double oldLength, double newStart, double newLength)
{
    // A point at t 0.5 in a note at beat 4 with length 2 sits on beat 5; if the length becomes 4,
    // t becomes 0.25 and the handles halve, so the curve keeps its shape in beats. A note of
    // almost no length leaves its handles unscaled.
    const double scale = oldLength > 1e-4 ? oldLength / newLength : 1.0;
    for (auto& p : points)
    {
        p.t = (oldStart + p.t * oldLength - newStart) / newLength;
        p.hix *= scale;
        p.hox *= scale;
    }
}
} // namespace

// Records what dragPoint needs from the press. A stale note or index returns before pointDrag is
// reset, so no gesture starts. The later returns to watch are those after the reset, when the
// record is already marked active.
void RollGestures::armPointDrag (int noteId, int index, juce::Point<float> position, TrailFix fix)
{
    const auto* n = ctx.edits.findCachedNote (noteId);
    if (n == nullptr || index < 0 || index >= (int) n->PP.size ())
        return;
    pointDrag = {};
    pointDrag.active = true;
    pointDrag.noteId = noteId;
    pointDrag.index = index;
    pointDrag.pressX = position.x, pointDrag.pressY = position.y;
    auto& view = ctx.view;
    // Points that trail the curve take the value they show before they move.
    bool fixed = false;
    std::set<std::pair<int, int>> toFix;
    if (fix == TrailFix::everySelected)
        toFix = view.selectedPoints;
    else if (fix == TrailFix::grabbedOnly)
        toFix = {{noteId, index}};
    // The curve is evaluated on the cached note while the value goes to the sequence, so the
    // points fixed in this loop are computed from the curve as it was shown. Selected entries
    // whose note or index no longer exists are skipped.
    for (const auto& [id, k] : toFix)
        if (const auto* owner = ctx.edits.findCachedNote (id);
            owner != nullptr && k >= 0 && k < (int) owner->PP.size () && owner->PP[(size_t) k].org)
        {
            // The undo step is taken just before the first value is written, and only once for the
            // loop. A press that fixes no point takes no step here and leaves that to the drag.
            if (! std::exchange (fixed, true))
                takeUndoStep ();
            ctx.edits.sequence ().setPitchPointValue (id, k, evaluatePitchCurve (owner->PP, owner->PP[(size_t) k].t));
        }
    if (fixed)
    {
        ctx.edits.syncFromModel ();
        // Looked up again because the sync refreshes the cached notes, and the values read below
        // must include the ones just fixed.
        n = ctx.edits.findCachedNote (noteId);
        if (n == nullptr)
            return;
    }
    pointDrag.origT = n->PP[(size_t) index].t;
    pointDrag.origOffset = n->PP[(size_t) index].p;
    for (const auto& [id, k] : view.selectedPoints)
        if (const auto* owner = ctx.edits.findCachedNote (id);
            owner != nullptr && k >= 0 && k < (int) owner->PP.size ())
        {
            // Spans and points of the whole selection are kept as they were at the press.
            // dragPoints adds the total travel to these, so rounding and limits in one event don't
            // build up in the next.
            pointDrag.noteSpans[id] = {owner->start, owner->len};
            pointDrag.origPoints[{id, k}] = {owner->PP[(size_t) k].t, owner->PP[(size_t) k].p};
        }
    setActiveGesture ((int) GestureKind::pointEdit);
    if (ctx.host () != nullptr && isPreviewKindOn (2) && n->hasPlayableKey ())
    {
        releaseDragAudition ();
        auditionKey = n->nn;
        // The bend goes out before the note-on so the note starts at the point's pitch instead of
        // sliding to it. A MIDI pitch wheel runs from 0 to 16383 with 8192 as no bend, hence the
        // offset and the limits.
        send (juce::MidiMessage::pitchWheel (
            16, juce::jlimit (
                    0, 16383,
                    8192 + (int) std::lround (calls.pitchBendUnitsPerSemitone () * (n->mp + pointDrag.origOffset)))));
        sendExpressionDefaults (16);
        previewNoteOn (auditionKey, 2, n->vel);
    }
}

namespace
{
/** True when the point is an end of the run the open LFO window edits on that note. */
bool isLfoRunEnd (RollLfoWindow& window, int noteId, int index, int pointCount)
{
    if (window.dialog () == nullptr || window.editedNoteId () != noteId)
        return false;
    const auto& session = window.pitchSession ();
    // The window's preview puts its rendered points into the run, so the run's end moves on by
    // the points it added.
    const int shift = pointCount - (int) session.originalPoints.size ();
    return index == session.startIndex || index == session.endIndex || index == session.endIndex + shift;
}
} // namespace

// Works out the new value v first, as a semitone offset from the note, and either hands it to
// dragPoints or moves the one grabbed point. Which limits apply to the time depends on whether
// that point is the last, the first, an end of the LFO run or a middle one.
void RollGestures::dragPoint (const juce::MouseEvent& e)
{
    const auto* n = ctx.edits.findCachedNote (pointDrag.noteId);
    const int k = pointDrag.index;
    if (n == nullptr || k < 0 || k >= (int) n->PP.size ())
        return;
    auto& g = ctx.view.geometry;
    const bool ctrl = e.mods.isCommandDown (), alt = e.mods.isAltDown ();
    const double range = calls.bendRangeSemitones ();
    const int key = n->nn;

    double v = pointDrag.origOffset + g.pixelsToPitchDelta (e.position.y - pointDrag.pressY);
    // While the tuning applies to the grid the release lands the point on it; rounding to the
    // plain grid first would pull it off its tuned degree.
    if (! ctrl && settings ().pitchSnapping && ! calls.usesTwelveToneNames ())
        v = (ctx.view.naming.grid.isEdoGrid () ? ctx.view.naming.grid.snapPitchToDivision (n->exactPitch () + v)
                                               : std::round (n->exactPitch () + v))
            - n->exactPitch ();
    // Keeps key plus offset inside the MIDI note range 0 to 127. This comes before the bend range
    // limit so that the hint below appears only when the bend range itself holds the point back.
    v = juce::jlimit ((double) -key, 127.0 - key, v);
    const double clamped = juce::jlimit (-range, range, v);
    contextHint = clamped != v ? "Max bend reached: +/-" + juce::String ((int) range) + " st from "
                                     + ctx.view.naming.noteName (key) + " - drag the note's body to move the whole note"
                               : juce::String ();
    v = clamped;
    if (settings ().getScale ().lock && settings ().getScale ().highlight && ! ctx.view.naming.grid.isEdoGrid ()
        && ! ctrl)
        v = calls.snapPitchToScale (juce::jlimit (0, 127, key + (int) v)) - key;
    // With the value locked the drag changes only the point's time. This follows the snapping
    // steps so none of them can alter the value from the press.
    if (pointDrag.valueLock)
        v = pointDrag.origOffset;
    // Set before the selection is handed over, because retuneEditedPoints checks it for both kinds
    // of drag.
    pointDrag.moved = true;
    if (pointDragMovesSelection ())
        return dragPoints (e, v);

    const auto noteBounds = hit::noteBox (g, *n);
    double t = (e.position.x - noteBounds.x) / juce::jmax (1.0f, noteBounds.w);
    // The grid works in absolute beats, so the fraction is converted there and back. In a note at
    // beat 1 with length 2, t 0.3 is beat 1.6; if the grid puts that on 1.5, t becomes 0.25.
    // Holding Alt skips this.
    if (! alt)
        t = (ctx.edits.snapBeatToGrid (n->start + t * n->len, false) - n->start) / juce::jmax (1e-9, n->len);

    auto& sequence = ctx.edits.sequence ();
    takeUndoStep ();
    const int count = (int) n->PP.size ();
    const double start = n->start, length = n->len, end = start + length;
    auto points = n->PP;
    {
        // The scope ends before syncFromModel below, so the cached notes are read again only once
        // the whole change is written.
        NoteSequence::BatchScope batch (sequence);
        if (k == count - 1 && count > 1)
        {
            // The last point sets the note's end.
            double newLength = juce::jmax (shortestNote, t * length);
            if (t <= 1.0)
            {
                const double t2 = points[(size_t) count - 2].t;
                // Shrinking stops just after the point before the last, which must stay at or
                // under 0.998 of the new length and at least 1/128 beat from the end. With length
                // 4 and that point at t 0.5, it sits 2 beats in, so the length can't go below
                // 2.0078.
                newLength = juce::jmax (newLength, juce::jmax (length * t2 / 0.998, length * t2 + 1.0 / 128.0));
            }
            retime (points, start, length, start, newLength);
            // The end point is pinned to exactly 1.0, and clearing org gives it a value of its own
            // instead of one that trails the curve. The other points are then held at 0.999 or
            // less so none shares its time.
            points.back ().t = 1.0, points.back ().p = v, points.back ().org = false;
            for (size_t i = 0; i + 1 < points.size (); ++i)
                points[i].t = juce::jlimit (0.0, 0.999, points[i].t);
            sequence.setNoteLength (pointDrag.noteId, newLength);
            sequence.setPitchPoints (pointDrag.noteId, points);
        }
        else if (k == 0 && count > 1)
        {
            // The first point sets the note's start; the end stays.
            double newStart = juce::jmax (0.0, start + t * length);
            // A negative t pulls the start earlier and needs no check against the next point.
            // Otherwise the start stops just before that point: for a note from 4 to 8 with its
            // second point on beat 5, d is 3, the length stays at least 3.0078 and the start can't
            // pass 4.9922.
            if (t >= 0.0)
            {
                const double d = end - (start + points[1].t * length);
                double newLength = juce::jmax (shortestNote, end - newStart);
                newLength = juce::jmax (newLength, juce::jmax (d / 0.998, d + 1.0 / 128.0));
                newStart = end - newLength;
            }
            // Computed again from the final start, since the limit above applies only to t of zero
            // or more and the start may also have been held at beat 0.
            const double newLength = juce::jmax (shortestNote, end - newStart);
            retime (points, start, length, newStart, newLength);
            points.front ().t = 0.0, points.front ().p = v;
            for (size_t i = 1; i < points.size (); ++i)
                points[i].t = juce::jlimit (0.001, 1.0, points[i].t);
            // The points were laid out for the new span, so span and points have to be written
            // together; either one alone would shift the curve in time.
            sequence.setNoteSpan (pointDrag.noteId, newStart, newLength);
            sequence.setPitchPoints (pointDrag.noteId, points);
        }
        else if (isLfoRunEnd (peers.lfoWindow, pointDrag.noteId, k, count))
        {
            // The ends of the run the LFO window edits hold the run's place: even with Alt they stay
            // between their neighbours, so the window's span keeps its points.
            sequence.movePitchPointClamped (pointDrag.noteId, k, juce::jlimit (0.0, 1.0, t), v);
        }
        else
        {
            // A middle point stays between its neighbours unless Alt lets it pass them.
            if (! alt)
                t = juce::jlimit (k > 0 ? points[(size_t) k - 1].t + 1e-4 : 0.0,
                                  k + 1 < count ? points[(size_t) k + 1].t - 1e-4 : 1.0, t);
            t = juce::jlimit (0.0, 1.0, t);
            // Passing a neighbour re-sorts the curve; the LFOs tied to its points follow the move.
            const int newIndex = sequence.movePitchPoint (pointDrag.noteId, k, t, v);
            if (newIndex < 0)
                return;
            // Written at the index the point has after the move, because k may by now belong to
            // the neighbour it passed.
            sequence.setPitchPointValue (pointDrag.noteId, newIndex, v);
            if (newIndex != k)
            {
                // The next event must find the same point, so the stored index follows the
                // re-sort. A single selected point has its selection entry moved along with it.
                pointDrag.index = newIndex;
                if (ctx.view.selectedPoints.size () == 1)
                    ctx.view.selectedPoints = {{pointDrag.noteId, newIndex}};
            }
        }
        // Rebasing may change the note's key. It is left out while the first point itself is
        // dragged, and Ctrl (Command on a Mac) suppresses it.
        if (k != 0 && ! ctrl && sequence.rebaseNoteOnFirstPoint (pointDrag.noteId))
        {
            NoteData after;
            if (sequence.getNote (pointDrag.noteId, after))
                pointDrag.origOffset -= after.nn - key;
        }
    }
    ctx.edits.syncFromModel ();
    if (auditionKey >= 0)
        if (const auto* moved = ctx.edits.findCachedNote (pointDrag.noteId))
        {
            // v was computed against the key before any rebase, so the key change is taken off
            // again. The wheel value below is measured from auditionKey, the key that was actually
            // started, which stays put while the note changes.
            const double pitch = moved->exactPitch () + v - (moved->nn - key);
            send (juce::MidiMessage::pitchWheel (
                16,
                juce::jlimit (0, 16383,
                              8192 + (int) std::lround (calls.pitchBendUnitsPerSemitone () * (pitch - auditionKey)))));
            if (pointDrag.index >= 0 && pointDrag.index < (int) moved->PP.size ())
                sendExpressionPreview (*moved, moved->PP[(size_t) pointDrag.index].t);
            soundingPitch = (int) std::lround (pitch);
        }
    const float scrollY = g.scrollY;
    autoScroll (e.position, false);
    // Scrolling moves the rows under a still pointer, so the press position moves by the same
    // pixels. Two rows at 20 pixels each shift pressY by 40, and the next event counts the
    // scrolled rows as pitch travel.
    pointDrag.pressY -= (g.scrollY - scrollY) * g.pixelsPerRow ();
    // The LFOs over the curve ride on it again (an open LFO window previews against it).
    peers.pitchOps.refreshNoteAfterEdit (pointDrag.noteId);
    ctx.surface.repaint ();
}

// Does nothing unless a drag is active, has moved and tune snap is on, so a plain click leaves the
// values as they are. It takes the same branch as the drag did: the recorded points for a
// selection, otherwise the grabbed point.
void RollGestures::retuneEditedPoints ()
{
    // While it moves the point follows the pointer; only the finished gesture lands on the tuning.
    if (! pointDrag.active || ! pointDrag.moved || ! settings ().getTuneSnap ().on)
        return;
    std::set<std::pair<int, int>> dragged;
    if (pointDragMovesSelection ())
        for (const auto& [point, press] : pointDrag.origPoints)
            dragged.insert (point);
    else if (NoteData moved; ctx.edits.sequence ().getNote (pointDrag.noteId, moved) && ! moved.PP.empty ())
        dragged.insert ({pointDrag.noteId, juce::jlimit (0, (int) moved.PP.size () - 1, pointDrag.index)});
    if (dragged.empty ())
        return;
    tools.retunePitchPoints (dragged);
    ctx.edits.syncFromModel ();
}

// Decides between moving the selection and moving the grabbed point alone. One selected point, or
// two without segmentFlag, drag as a single point; three or more go together. In an edge-point
// gesture one selected point is enough. A value lock rules out the selection move.
bool RollGestures::pointDragMovesSelection () const
{
    const int tool = ctx.view.currentTool;
    const auto count = ctx.view.selectedPoints.size ();
    return (tool == 0 || tool == 1) && count > 0 && ! pointDrag.valueLock
           && (edgePoints.mode != 0 || count > 2 || (count == 2 && pointDrag.segmentFlag));
}

// Takes and returns an offset from baseNote but decides on the absolute pitch. With pitch snapping
// on, the result is a whole scale note; with it off, a pitch that already rounds to a scale note
// is returned untouched so that fine bends survive.
double RollGestures::snapOffsetToScale (int baseNote, double offset) const
{
    const auto& grid = ctx.view.naming.grid;
    if (! settings ().getScale ().lock || ! grid.scaleHighlight)
        return offset;
    const double pitch = baseNote + offset;
    const int i = (int) std::lround (pitch);
    if (settings ().pitchSnapping)
        return calls.snapPitchToScale (juce::jlimit (0, 127, i)) - baseNote;
    if (i >= 0 && i <= 127 && grid.isPitchInScale (i))
        return offset;
    // -1 stands for no scale note on that side. Both searches start inside 0 to 127, so a pitch
    // beyond the range still finds its nearest scale note.
    int below = -1, above = -1;
    for (int k = juce::jmin (i, 127); k >= 0; --k)
        if (grid.isPitchInScale (k))
        {
            below = k;
            break;
        }
    for (int k = juce::jmax (i, 0); k <= 127; ++k)
        if (grid.isPitchInScale (k))
        {
            above = k;
            break;
        }
    if (below < 0 && above < 0)
        return offset;
    // Just inside the rounding range of the in-scale note: the bend stays, the note sounds in scale.
    const double low = below + 0.499, high = above - 0.499;
    if (below < 0)
        return high - baseNote;
    if (above < 0)
        return low - baseNote;
    // With base 60, offset 0.8 and only 60 and 62 in the scale nearby, the pitch 60.8 rounds to
    // 61, which is outside. The edges are 60.499 and 61.501; the lower is nearer, so the offset
    // becomes 0.499. A tie goes to the lower one.
    return (std::abs (pitch - low) <= std::abs (high - pitch) ? low : high) - baseNote;
}

// Moves the recorded points by one shared travel, dt in beats and dv in semitones, both measured
// from the press. A note whose first or last point is among them changes its span as well. v is
// the grabbed point's value as dragPoint already limited it.
void RollGestures::dragPoints (const juce::MouseEvent& e, double v)
{
    auto& g = ctx.view.geometry;
    auto& view = ctx.view;
    const bool ctrl = e.mods.isCommandDown (), alt = e.mods.isAltDown ();
    const auto grabbed = pointDrag.noteSpans.find (pointDrag.noteId);
    if (grabbed == pointDrag.noteSpans.end ())
        return;

    double dt = (e.position.x - pointDrag.pressX) / juce::jmax (1.0e-3f, g.pixelsPerBeat ());
    if (! alt)
    {
        // Only the grabbed point is snapped, and the resulting travel is used for the others,
        // which keeps their spacing. Pressed at beat 1.1 and dragged by 0.3, a snap to 1.5 gives a
        // travel of 0.4.
        const double a = grabbed->second.first + pointDrag.origT * grabbed->second.second;
        dt = ctx.edits.snapBeatToGrid (a + dt, false) - a;
    }
    // Three cases follow. An edge-point drag without snapping uses the raw pointer travel,
    // snapping rounds the travel to whole grid steps (1.4 becomes 1 with a step of 1), and
    // otherwise the travel is that of the limited value v. Rounding the travel, not each pitch,
    // keeps the intervals between points.
    double dv = v - pointDrag.origOffset;
    const double rawRows = g.pixelsToPitchDelta (e.position.y - pointDrag.pressY);
    if (edgePoints.mode != 0 && (ctrl || ! settings ().pitchSnapping))
        dv = rawRows;
    else if (settings ().pitchSnapping && ! ctrl)
    {
        const double step = ctx.view.naming.grid.pitchDivisionStep ();
        if (step > 1e-9)
            dv = std::round (rawRows / step) * step;
    }

    if (auditionKey >= 0 && ctx.host () != nullptr)
        if (const auto* n = ctx.edits.findCachedNote (pointDrag.noteId))
            send (juce::MidiMessage::pitchWheel (
                16, juce::jlimit (
                        0, 16383,
                        8192 + (int) std::lround (calls.pitchBendUnitsPerSemitone () * (n->nn + v - auditionKey)))));

    const double range = calls.bendRangeSemitones ();
    const bool scaleLocked = settings ().getScale ().lock && settings ().getScale ().highlight
                             && ! ctx.view.naming.grid.isEdoGrid () && ! ctrl;
    auto& sequence = ctx.edits.sequence ();
    takeUndoStep ();
    {
        NoteSequence::BatchScope batch (sequence);
        bool movePoints = true;
        if (edgePoints.mode != 0)
        {
            // Every event starts again from the notes as they were at the press.
            for (const auto& [id, before] : edgePoints.notes)
                sequence.replaceNote (id, before);
            // The steps below read the cached notes, so they have to see the restored state before
            // anything is moved.
            ctx.edits.syncFromModel ();
            if (edgePoints.mode != 3)
            {
                moveEdgePointNoteEdges (e.mods.isShiftDown (), dt, dv, ctrl);
                // With Shift the helper has already reshaped the notes along with their points, so
                // the loop below must not move the points a second time. Without Shift the helper
                // handles only the notes that have no points. Mode 3, a middle point, has no note
                // edge to move.
                movePoints = ! e.mods.isShiftDown ();
            }
        }
        for (const auto& [id, span] : pointDrag.noteSpans)
        {
            if (! movePoints)
                break;
            const auto* n = ctx.edits.findCachedNote (id);
            if (n == nullptr)
                continue;
            const double s = span.first, l = span.second, end = s + l;
            const int count = (int) n->PP.size ();
            std::vector<std::pair<int, std::pair<double, double>>> selected; // index -> press (t, p)
            // The map is ordered by note and then by index, so this walks one note's points in
            // ascending order. The front and back of the list therefore tell whether the note's
            // first and last points are included.
            for (auto it = pointDrag.origPoints.lower_bound ({id, 0});
                 it != pointDrag.origPoints.end () && it->first.first == id; ++it)
                if (it->first.second < count)
                    selected.push_back ({it->first.second, it->second});
            // Notes without points are recorded with a span only and leave here; their edges were
            // moved above.
            if (selected.empty ())
                continue;
            auto offsetOf = [&] (double p)
            {
                // Starts from the value at the press, then applies the bend range, the key range
                // and last the scale. Points that hit a limit stop there while the others go on,
                // and they regain their distance when the pointer returns.
                double o = juce::jlimit (-range, range, p + dv);
                o = juce::jlimit ((double) -n->nn, 127.0 - n->nn, o);
                return scaleLocked ? snapOffsetToScale (n->nn, o) : o;
            };
            const bool first = selected.front ().first == 0, last = selected.back ().first == count - 1;
            const bool shifts = std::abs (dt) > 0.001;
            // The press times of the unselected points, for the span limits below.
            auto pressTimeOf = [&] (int k)
            {
                const auto found = pointDrag.origPoints.find ({id, k});
                // An unselected point is known only by its current time, which refers to the
                // note's current span, so it is converted to the span at the press. With a press
                // span of 4 to 8 and a current one of 4 to 6, t 0.5 is beat 5 and yields 0.25.
                return found != pointDrag.origPoints.end () ? found->second.first
                                                            : (n->start + n->PP[(size_t) k].t * n->len - s) / l;
            };
            std::vector<NoteSequence::PitchPointMove> moves;
            // With both ends selected the note slides as a whole: its length and the times of the
            // selected points stay as at the press, and only the start changes, not going below
            // beat 0.
            if (first && last && shifts)
            {
                sequence.setNoteSpan (id, juce::jmax (0.0, s + dt), l);
                for (const auto& [k, press] : selected)
                    moves.push_back ({offsetOf (press.second), press.first, k});
            }
            else if (first && shifts)
            {
                // Only the start moves and the end stays. The first unselected point limits it, by
                // the same 0.998 and 1/128 beat margins as in dragPoint, so the start can't run
                // over a point that stays behind.
                int unselected = -1;
                for (int k = 0; k < count && unselected < 0; ++k)
                    if (pointDrag.origPoints.count ({id, k}) == 0)
                        unselected = k;
                const double d = unselected >= 0 ? end - (s + pressTimeOf (unselected) * l) : 0.0;
                const double newStart =
                    juce::jmin (juce::jmax (0.0, s + dt), end - juce::jmax (d / 0.998, d + 1.0 / 128.0));
                const double newLength = juce::jmax (shortestNote, end - newStart);
                sequence.setNoteSpan (id, newStart, newLength);
                // Each selected point travels by dt in beats and is then expressed in the new
                // span. For a note from 4 to 8 moved by 1, the start becomes 5 and the length 3; a
                // point from beat 5 lands on 6, which is t 1/3. Point 0 is set to exactly 0 even
                // if the start was held back.
                for (const auto& [k, press] : selected)
                    moves.push_back (
                        {offsetOf (press.second), k == 0 ? 0.0 : (s + press.first * l + dt - newStart) / newLength, k});
            }
            else if (last && shifts)
            {
                // The mirror case: the start stays and the last unselected point limits how short
                // the note may get. With length 4 and a travel of 1, the length becomes 5 and a
                // selected point at t 0.5 goes to 0.6.
                int unselected = -1;
                for (int k = count - 1; k >= 0 && unselected < 0; --k)
                    if (pointDrag.origPoints.count ({id, k}) == 0)
                        unselected = k;
                const double d = unselected >= 0 ? pressTimeOf (unselected) * l : 0.0;
                const double newLength =
                    juce::jmax (juce::jmax (shortestNote, l + dt), juce::jmax (d / 0.998, d + 1.0 / 128.0));
                sequence.setNoteSpan (id, s, newLength);
                for (const auto& [k, press] : selected)
                    moves.push_back ({offsetOf (press.second), (s + press.first * l + dt - s) / newLength, k});
            }
            else
                for (const auto& [k, press] : selected)
                    moves.push_back ({offsetOf (press.second), juce::jlimit (0.0, 1.0, press.first + dt / l), k});
            // All moves of a note are passed together because their indices refer to the order
            // before the move; moving points one by one could re-sort the curve under the
            // remaining indices.
            sequence.movePitchPoints (id, moves);
        }
    }
    ctx.edits.syncFromModel ();
    view.focusedNoteId = pointDrag.noteId;
    const float scrollY = g.scrollY;
    autoScroll (e.position, false);
    pointDrag.pressY -= (g.scrollY - scrollY) * g.pixelsPerRow ();
    for (const auto& [id, span] : pointDrag.noteSpans)
        peers.pitchOps.refreshNoteAfterEdit (id);
    ctx.surface.repaint ();
}

//============================================================================== the points box
void RollGestures::armPointTransform (int handle)
{
    auto& view = ctx.view;
    // Measured before the trailing points get their own values, and an empty box or a handle
    // outside 0 to 8 ends the call before the undo step is taken.
    const auto bounds = hit::selectedPointsBounds (view);
    if (! bounds.any || handle < 0 || handle > 8)
        return;
    takeUndoStep ();
    for (const auto& [id, k] : view.selectedPoints)
        if (const auto* n = ctx.edits.findCachedNote (id);
            n != nullptr && k >= 0 && k < (int) n->PP.size () && n->PP[(size_t) k].org)
            ctx.edits.sequence ().setPitchPointValue (id, k, evaluatePitchCurve (n->PP, n->PP[(size_t) k].t));
    ctx.edits.syncFromModel ();
    pointTransform = {};
    pointTransform.active = true;
    pointTransform.handle = handle;
    pointTransform.left = bounds.startBeat, pointTransform.right = bounds.endBeat;
    pointTransform.bottom = bounds.lowPitch, pointTransform.top = bounds.highPitch;
    for (const auto& [id, k] : view.selectedPoints)
    {
        const auto* n = ctx.edits.findCachedNote (id);
        if (n == nullptr || k < 0 || k >= (int) n->PP.size ())
            continue;
        // The first selected point of a note creates its record with the complete point list, and
        // later ones only set their flag. Unselected points are kept too, because
        // dragPointTransform rebuilds the whole curve when the span changes.
        auto& record = pointTransform.notes[id];
        if (record.selected.empty ())
        {
            record.start = n->start, record.length = n->len, record.pitch = n->exactPitch ();
            record.points = n->PP;
            record.selected.assign (n->PP.size (), false);
        }
        record.selected[(size_t) k] = true;
    }
}

// Rebuilds each recorded note from its state at the press: place maps the selected points, the
// note's span is fitted around the result, and the points are expressed in that span. Since
// nothing is read from the previous event, dragging back restores the shape.
void RollGestures::dragPointTransform (const juce::MouseEvent& e)
{
    auto& g = ctx.view.geometry;
    const auto& tb = pointTransform;
    const int h = tb.handle;
    // Each event works from the box at the press: a move takes the box's centre to the pointer,
    // a border takes its edge there. The pitch is read as the points are drawn (on the middle of
    // their row), so a point under the pointer stays under it.
    const double beat = g.xToBeat (e.position.x);
    const double pitch = g.rowPositionToPitch ((double) (e.position.y - (float) g.headerHeight) / g.pixelsPerRow ()
                                               + (double) g.scrollY - 0.5);
    const double w = tb.right - tb.left, height = tb.top - tb.bottom;

    // Each selected point's new beat and pitch, and how its handles scale.
    std::function<void (double&, double&)> place;
    double handleX = 1.0, handleY = 1.0;
    if (h == 8)
    {
        const double mid = (tb.left + tb.right) * 0.5;
        double dt = beat - mid;
        // The centre of the box is what snaps to the grid, not the single points, so their spacing
        // is kept. Alt turns the snap off.
        if (! e.mods.isAltDown ())
            dt = ctx.edits.snapBeatToGrid (dt + mid, false) - mid;
        const double dp = pitch - (tb.bottom + tb.top) * 0.5;
        place = [dt, dp] (double& b, double& p) { b += dt, p += dp; };
    }
    else
    {
        // Handles run clockwise from the top left: 0, 1 and 2 hold the top, 2, 3 and 4 the right,
        // 4, 5 and 6 the bottom, and 6, 7 and 0 the left. Corners move two borders. The small gaps
        // to the opposite border stop the box from collapsing or turning over.
        const double left = h == 0 || h == 6 || h == 7 ? std::min (beat, tb.right - 0.001) : tb.left;
        const double right = h == 2 || h == 3 || h == 4 ? std::max (beat, tb.left + 0.001) : tb.right;
        const double top = h <= 2 ? std::max (pitch, tb.bottom + 0.01) : tb.top;
        const double bottom = h >= 4 && h <= 6 ? std::min (pitch, tb.top - 0.01) : tb.bottom;
        // A box without width or height can't be scaled on that axis, as the mapping would divide
        // by zero. Points that share one pitch keep it, and handleY stays 1.
        const bool scaleX = w >= 1e-4, scaleY = height >= 0.001;
        if (scaleX)
            handleX = (right - left) / w;
        if (scaleY)
            handleY = (top - bottom) / height;
        // Captures by value because place is called after left, right, top and bottom have gone
        // out of scope. With the left border at 2, width 4 and the right border pulled to 10, a
        // point on beat 4 goes to 2 + 2/4 * 8 = 6.
        place = [=, l = tb.left, b0 = tb.bottom] (double& b, double& p)
        {
            if (scaleX)
                b = left + (b - l) / w * (right - left);
            if (scaleY)
                p = bottom + (p - b0) / height * (top - bottom);
        };
    }

    auto& sequence = ctx.edits.sequence ();
    takeUndoStep ();
    {
        NoteSequence::BatchScope batch (sequence);
        for (const auto& [id, record] : tb.notes)
        {
            if (ctx.edits.findCachedNote (id) == nullptr)
                continue;
            const double s = record.start, l = record.length;
            std::vector<std::pair<double, double>> placed; // beat, pitch
            // earliest begins at the old start, so the note can grow to the left but its start is
            // not pulled in. latest begins close to the start, so the end follows the latest point
            // both ways: a last point pulled from beat 8 to 7 ends the note at 7.
            double earliest = s, latest = s + shortestNote;
            for (size_t k = 0; k < record.points.size (); ++k)
            {
                double b = s + l * record.points[k].t, p = record.pitch + record.points[k].p;
                if (record.selected[k])
                    place (b, p);
                placed.push_back ({b, p});
                earliest = std::min (earliest, b), latest = std::max (latest, b);
            }
            const double newStart = juce::jmax (0.0, earliest);
            const double newLength = juce::jmax (shortestNote, latest - newStart);
            // The span is written only when an edge has really moved, so a purely vertical drag
            // usually leaves it alone.
            if (std::abs (newStart - s) > 1e-4 || std::abs (newStart + newLength - (s + l)) > 1e-4)
                sequence.setNoteSpan (id, newStart, newLength);
            auto points = record.points;
            for (size_t k = 0; k < points.size (); ++k)
            {
                // All points are recomputed, since a new span changes the fraction of unselected
                // ones too. Points pushed before beat 0 end up at t 0.
                points[k].t = juce::jlimit (0.0, 1.0, (placed[k].first - newStart) / newLength);
                if (record.selected[k])
                {
                    points[k].p = placed[k].second - record.pitch;
                    points[k].hix *= handleX, points[k].hox *= handleX;
                    points[k].hiy *= handleY, points[k].hoy *= handleY;
                }
            }
            // Has to come after the loop, because placed and record.selected are indexed by the
            // order at the press. The stable sort keeps points with equal times, such as several
            // held at 0, in their former order.
            std::stable_sort (points.begin (), points.end (),
                              [] (const PitchPoint& a, const PitchPoint& b) { return a.t < b.t; });
            sequence.setPitchPoints (id, points);
        }
    }
    // The LFOs of each note ride on its reshaped curve and lanes again.
    for (const auto& [id, record] : tb.notes)
    {
        peers.pitchOps.refreshNoteAfterEdit (id);
        peers.pitchOps.rerenderExpressionLfos (id);
    }
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

//============================================================================== first and last points
bool RollGestures::dragFirstOrLastPoints (juce::Point<float> position)
{
    auto& view = ctx.view;
    const auto [noteId, k] = calls.pitchPointAt (position.x, position.y);
    const auto* grabbed = ctx.edits.findCachedNote (noteId);
    if (grabbed == nullptr || (noteId != view.focusedNoteId && view.selectedNoteIds.count (noteId) == 0))
        return false;
    const int e = (int) grabbed->PP.size ();
    if (k < 0 || k >= e)
        return false;
    // Mode 1 is the first point, 2 the last and 3 one in between. A note with a single point
    // counts as mode 1 because the first test wins.
    const int mode = k == 0 ? 1 : k == e - 1 ? 2 : 3;

    takeUndoStep ();
    view.selectedPoints.clear ();
    view.selectedSegments.clear ();
    edgePoints = {};
    edgePoints.mode = mode;
    auto& sequence = ctx.edits.sequence ();
    bool fixed = false;
    for (const auto& n : ctx.view.notes)
    {
        if (n.id != view.focusedNoteId && view.selectedNoteIds.count (n.id) == 0)
            continue;
        const int c = (int) n.PP.size ();
        // A middle point is matched by index only in notes with the same number of points as the
        // grabbed one; other notes stay out of a mode 3 drag. Notes without points join modes 1
        // and 2 through their start or end.
        const int index = c == 0 ? -1 : mode == 1 ? 0 : mode == 2 ? c - 1 : c == e ? k : -1;
        if (c == 0 && mode != 3)
            edgePoints.bareNotes.insert (n.id);
        if (index < 0)
            continue;
        view.selectedPoints.insert ({n.id, index});
        if (n.PP[(size_t) index].org)
        {
            sequence.setPitchPointValue (n.id, index, evaluatePitchCurve (n.PP, n.PP[(size_t) index].t));
            fixed = true;
        }
    }
    if (fixed)
        ctx.edits.syncFromModel ();

    pointDrag = {};
    // A second pass after the sync, so the recorded values include the trailing points just fixed.
    // Full copies go into edgePoints.notes because dragPoints puts the notes back from them on
    // each event.
    for (const auto& n : ctx.view.notes)
    {
        bool owns = edgePoints.bareNotes.count (n.id) != 0;
        for (auto it = view.selectedPoints.lower_bound ({n.id, 0});
             it != view.selectedPoints.end () && it->first == n.id; ++it)
            if (it->second < (int) n.PP.size ())
            {
                pointDrag.origPoints[*it] = {n.PP[(size_t) it->second].t, n.PP[(size_t) it->second].p};
                owns = true;
            }
        if (owns)
        {
            pointDrag.noteSpans[n.id] = {n.start, n.len};
            edgePoints.notes[n.id] = n;
        }
    }
    grabbed = ctx.edits.findCachedNote (noteId);
    if (grabbed == nullptr)
        return false;
    pointDrag.origT = grabbed->PP[(size_t) k].t;
    pointDrag.origOffset = grabbed->PP[(size_t) k].p;
    view.focusedNoteId = noteId;
    pointDrag.active = true;
    pointDrag.noteId = noteId;
    pointDrag.index = k;
    setActiveGesture ((int) GestureKind::pointEdit);
    pointDrag.pressX = position.x, pointDrag.pressY = position.y;
    ctx.surface.setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    if (mode == 1)
        ctx.edits.showToast ("Moving the first point of every selected note  -  Shift: stretch the notes", 2500);
    else if (mode == 2)
        ctx.edits.showToast ("Moving the last point of every selected note  -  Shift: stretch the notes", 2500);
    ctx.surface.repaint ();
    return true;
}

// Works from the copies made at the press. Notes without points have their edge moved in any case,
// the others only with moveAll, and there the edge point's value changes along with the edge.
void RollGestures::moveEdgePointNoteEdges (bool moveAll, double dt, double dv, bool noScaleSnap)
{
    const int mode = edgePoints.mode;
    const double range = calls.bendRangeSemitones ();
    auto& sequence = ctx.edits.sequence ();
    for (const auto& [id, before] : edgePoints.notes)
    {
        const bool bare = edgePoints.bareNotes.count (id) != 0;
        if (! bare && ! moveAll)
            continue;
        const double s = before.start, l = before.len;
        double start = s, length = l;
        if (mode == 2)
            length = juce::jmax (l + dt, shortestNote);
        else
        {
            // The end stays fixed and the start stops 1/64 beat before it, or at beat 0. For a
            // note at 4 with length 2, a travel of 3 gives a start of 5.984375 and a length of
            // 0.015625.
            start = juce::jlimit (0.0, juce::jmax (0.0, s + l - shortestNote), s + dt);
            length = l + s - start;
        }
        if (bare)
        {
            if (mode == 2)
                sequence.setNoteLength (id, length);
            else
                sequence.setNoteSpan (id, start, length);
            continue;
        }
        auto changed = before;
        // The points keep their fractions, so the curve stretches or shrinks with the note. Only
        // the edge point gets a new value, limited by bend range, key range and scale in the same
        // order as in dragPoints.
        changed.start = start, changed.len = length;
        if (! changed.PP.empty ())
        {
            auto& point = mode == 2 ? changed.PP.back () : changed.PP.front ();
            const auto& was = mode == 2 ? before.PP.back () : before.PP.front ();
            double o = juce::jlimit (-range, range, was.p + dv);
            o = juce::jlimit ((double) -changed.nn, 127.0 - changed.nn, o);
            if (! noScaleSnap && ! ctx.view.naming.grid.isEdoGrid ())
                o = snapOffsetToScale (changed.nn, o);
            point.p = o;
        }
        sequence.replaceNote (id, changed);
    }
    ctx.edits.syncFromModel ();
}

} // namespace quirkstave
