/*
 * Handles the pointer's work on a note's pan, pressure and slide curves in the roll. lanePress
 * either grabs a point near the press, makes a note the focused one, or inserts a point into the
 * focused note's curve. A grab fills records.laneDrag, which dragLanePoint reads on each move;
 * while records.laneEraseLane is non-zero the same moves erase points instead. Edits go to the
 * NoteSequence after an undo snapshot and end in syncFromModel, after which notes are looked up
 * again by id.
 */
#include "gui/roll/pointer/RollClicks.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/pointer/ClickCalls.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/NoteSequence.h"
#include "processor/RollHost.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quirkstave
{

namespace
{
// How near a lane point a press grabs it, in px.
constexpr float lanePointReach = 8.0f;

// Sub-mode 1 is pan, 2 is pressure and any other value falls through to slide. The reference
// points into the note, so it must not be held over a sync that changes the cached notes.
const AutomationCurve& laneOf (const NoteData& note, int subMode)
{
    return subMode == 1 ? note.PanP : subMode == 2 ? note.PressP : note.SlideP;
}

// Has to split the sub-modes as laneOf does, or the active gesture would name another lane than
// the one being dragged.
GestureKind laneGesture (int subMode)
{
    return subMode == 1 ? GestureKind::panPoint : subMode == 2 ? GestureKind::pressurePoint : GestureKind::slidePoint;
}
/** The lane point of a non-ghost note nearest a point within reach: (note id, index), or -1s. */
std::pair<int, int> lanePointNear (const RollClicks& clicks, const RollView& view, const RollGeometry& g, int lane,
                                   juce::Point<float> p)
{
    const float r = g.pixelsPerRow ();
    int pointNote = -1, pointIndex = -1;
    // Starting at the reach lets one strict comparison do two jobs: a point 8 px away or farther
    // is refused, and of two equally near points the first one met wins.
    float best = lanePointReach;
    for (const auto& n : view.notes)
    {
        if (n.ghosted)
            continue;
        const float left = g.beatToX (n.start), width = g.beatToX (n.endBeat ()) - left;
        const float y0 = clicks.laneBaseline (n);
        const auto& points = laneOf (n, lane);
        for (int k = 0; k < (int) points.size (); ++k)
        {
            // A lane is five rows high and grows upward from its baseline: with 16 px rows a value
            // of 0.5 lies 40 px above it. laneValueAt inverts this mapping, so the two have to
            // change together.
            const juce::Point<float> at (left + (float) points[(size_t) k].t * width,
                                         y0 - 5.0f * r * (float) points[(size_t) k].v);
            if (const float d = at.getDistanceFrom (p); d < best)
                best = d, pointNote = n.id, pointIndex = k;
        }
    }
    return {pointNote, pointIndex};
}
} // namespace

// The lane hangs on the lowest pitch the note reaches. The search starts at the note's own key, so
// points above it do not lift the baseline. For key 60 with a point at -2.4 the lowest pitch is
// 57.6: the row of 58 is placed first, then the remaining -0.4 is added.
float RollClicks::laneBaseline (const NoteData& note) const
{
    const auto& g = ctx.view.geometry;
    double lowest = (double) note.nn;
    for (const auto& p : note.PP)
        lowest = juce::jmin (lowest, (double) note.nn + p.p);
    const int whole = (int) std::lround (lowest);
    return g.noteNumberToY (whole) + g.pitchOffsetToDeltaY ((double) whole, lowest - whole) + g.pixelsPerRow () * 0.5f;
}

std::pair<int, int> RollClicks::lanePointAt (juce::Point<float> p, int lane) const
{
    return lanePointNear (*this, ctx.view, ctx.view.geometry, lane, p);
}

// With 16 px rows, 40 px above the baseline gives 40 / 80 = 0.5; beyond the lane the value stops
// at 0 or 1. A row height near zero returns 0 rather than dividing by it.
double RollClicks::laneValueAt (const NoteData& note, float y) const
{
    const float r = ctx.view.geometry.pixelsPerRow ();
    if (r < 0.001f)
        return 0.0;
    return juce::jlimit (0.0, 1.0, (double) (-(y - laneBaseline (note)) / (5.0f * r)));
}

void RollClicks::lanePress (const Press& press)
{
    auto& view = ctx.view;
    const auto& g = ctx.view.geometry;
    const float r = g.pixelsPerRow ();
    const int mode = pencilSubMode;

    // The lane point nearest the press within reach.
    const auto [pointNote, pointIndex] = lanePointNear (*this, view, g, mode, press.p);

    // The id joins the selection; notes already selected stay selected.
    const auto makeCurrent = [this, &view] (int id)
    {
        view.focusedNoteId = id;
        view.selectedNoteIds.insert (id);
        ctx.surface.repaint ();
    };
    // The sub-mode is stored with the drag, so later moves keep to the lane of the press.
    const auto grab = [this] (int noteId, int index)
    {
        records.laneDrag = {true, noteId, index, pencilSubMode};
        ctx.edits.setActiveGesture ((int) laneGesture (pencilSubMode));
        ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    };

    if (pointNote >= 0)
    {
        // A point of an unfocused note is not grabbed yet: that press just focuses its note,
        // changes no curve and so takes no undo step.
        if (pointNote == view.focusedNoteId)
        {
            ctx.edits.sequence ().pushUndoSnapshot ();
            grab (pointNote, pointIndex);
            // The grabbed point sounds its note unbent, with the lanes' values at its time.
            auto& gestures = parts.gestures;
            if (const auto* owner = ctx.edits.findCachedNote (pointNote);
                owner != nullptr && ctx.host () != nullptr && owner->hasPlayableKey ())
            {
                const auto& lane = laneOf (*owner, mode);
                const double t = pointIndex >= 0 && pointIndex < (int) lane.size () ? lane[(size_t) pointIndex].t : 0.0;
                // The old audition is released before its key is overwritten. The centred wheel
                // (8192 of 0 to 16383) and the lane values go out ahead of the note-on, so the
                // note starts with them.
                gestures.releaseDragAudition ();
                gestures.auditionKey = owner->nn;
                ctx.host ()->pushGuiMidiMessage (juce::MidiMessage::pitchWheel (16, 8192));
                gestures.sendExpressionPreview (*owner, t);
                gestures.previewNoteOn (gestures.auditionKey, 2, owner->vel);
            }
            ctx.surface.repaint ();
        }
        else
        {
            makeCurrent (pointNote);
        }
        return;
    }

    const bool shift = press.mods.isShiftDown ();
    int id = hit::noteAt (view, press.p.x, press.p.y, mode == 3, false);
    // Shift lets a press on a note's body go on to insert a point.
    if (id >= 0 && ! shift)
    {
        makeCurrent (id);
        return;
    }
    if (id < 0)
        for (const auto& n : view.notes)
        {
            // The lane's area runs from five rows above the baseline to half a row below it. The
            // right edge is excluded, so where two notes abut the press belongs to the later one.
            const float left = g.beatToX (n.start), y0 = laneBaseline (n);
            if (! n.ghosted && press.p.x >= left && press.p.x < g.beatToX (n.endBeat ()) && press.p.y >= y0 - 5.0f * r
                && press.p.y < y0 + r * 0.5f)
            {
                id = n.id;
                break;
            }
        }
    const auto* note = ctx.edits.findCachedNote (id);
    if (note == nullptr)
    {
        rollCalls.showPitchModeNotice ();
        return;
    }
    if (id != view.focusedNoteId)
    {
        makeCurrent (id);
        return;
    }

    const float left = g.beatToX (note->start), width = g.beatToX (note->endBeat ()) - left;
    double u = width > 0.0f ? juce::jlimit (0.0, 1.0, (double) ((press.p.x - left) / width)) : 0.0;
    // Snapping works in beats: on a note at beat 4 of length 2, u = 0.3 is beat 4.6, and a snap to
    // 4.5 gives 0.25. The clamp catches a grid beat outside the note.
    if (! press.mods.isAltDown () && note->len > 0.0)
        u = juce::jlimit (0.0, 1.0,
                          (ctx.edits.snapBeatToGrid (note->start + u * note->len, false) - note->start) / note->len);
    const double v = laneValueAt (*note, press.p.y);
    const int noteId = note->id;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    // In time order after the points at the same time; the lane's expression LFOs keep the points
    // they are anchored on, so their anchors at or after the new point move up by one.
    auto points = laneOf (*note, mode);
    AutomationPoint point;
    point.t = u, point.v = juce::jlimit (0.0, 1.0, v);
    const auto at = points.insert (std::upper_bound (points.begin (), points.end (), u,
                                                     [] (double t, const AutomationPoint& q) { return t < q.t; }),
                                   point);
    {
        const NoteSequence::BatchScope once (sequence);
        // The sequence numbers its lanes differently from the sub-modes: pan is 2, pressure 0 and
        // slide 1.
        const int lane = mode == 1 ? 2 : mode == 2 ? 0 : 1;
        sequence.setExpressionLane (noteId, lane, points, -1);
        sequence.shiftExpressionLfoAnchors (noteId, lane, (int) (at - points.begin ()));
    }
    ctx.edits.syncFromModel ();
    // The new point is found again by its time in the synced copy. If none lies within 0.002, the
    // point stays but no drag starts.
    if (const auto* added = ctx.edits.findCachedNote (noteId))
    {
        const auto& lane = laneOf (*added, mode);
        for (int k = 0; k < (int) lane.size (); ++k)
            if (std::abs (lane[(size_t) k].t - u) <= 0.002)
            {
                grab (noteId, k);
                break;
            }
    }
    ctx.surface.repaint ();
}

// True means the move was used up. That includes a drag whose note or point has gone, which edits
// nothing but keeps the event from other handlers.
bool RollClicks::dragLanePoint (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    if (records.laneEraseLane != 0)
    {
        eraseLanePointAt (p);
        return true;
    }
    auto& drag = records.laneDrag;
    if (! drag.active)
        return false;
    const auto* note = ctx.edits.findCachedNote (drag.noteId);
    if (note == nullptr || drag.index < 0 || drag.index >= (int) laneOf (*note, drag.lane).size ())
        return true;
    const auto& g = ctx.view.geometry;
    const double len = note->len;
    const float width = g.pixelsPerBeat () * (float) len;
    double t = width > 0.0f ? juce::jlimit (0.0, 1.0, (double) ((p.x - g.beatToX (note->start)) / width)) : 0.0;
    if (! mods.isAltDown () && len > 0.0)
        t = juce::jlimit (0.0, 1.0, (ctx.edits.snapBeatToGrid (note->start + t * len, false) - note->start) / len);

    // The point stays between its neighbours, 0.001 apart.
    const int noteId = drag.noteId, index = drag.index;
    const double v = laneValueAt (*note, p.y);
    auto& sequence = ctx.edits.sequence ();
    if (drag.lane == 1)
        sequence.movePanPoint (noteId, index, t, v);
    else if (drag.lane == 2)
        sequence.movePressurePoint (noteId, index, t, v);
    else
        sequence.moveSlidePoint (noteId, index, t, v);
    ctx.edits.syncFromModel ();
    // The index is checked again after the sync, and the preview takes the time the model stored,
    // which may differ from the one asked for.
    if (const auto* moved = ctx.edits.findCachedNote (noteId);
        moved != nullptr && index < (int) laneOf (*moved, drag.lane).size ())
        parts.gestures.sendExpressionPreview (*moved, laneOf (*moved, drag.lane)[(size_t) index].t);
    ctx.surface.repaint ();
    return true;
}

void RollClicks::eraseLanePointAt (juce::Point<float> p)
{
    const int lane = records.laneEraseLane;
    const auto [noteId, index] = lanePointNear (*this, ctx.view, ctx.view.geometry, lane, p);
    // The lane's first point stays.
    if (index <= 0)
    {
        ctx.surface.repaint ();
        return;
    }
    auto& sequence = ctx.edits.sequence ();
    // One undo step serves the whole sweep. It is taken at the first point really erased, so a
    // sweep that meets none leaves no step behind.
    if (! records.laneEraseUndone)
    {
        sequence.pushUndoSnapshot ();
        records.laneEraseUndone = true;
    }
    // The lane's LFOs keep their points: one tied to the erased point goes, the others' anchors
    // after it move down by one.
    if (lane == 1)
        sequence.deletePanPoint (noteId, index);
    else if (lane == 2)
        sequence.deletePressurePoint (noteId, index);
    else
        sequence.deleteSlidePoint (noteId, index);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

} // namespace quirkstave
