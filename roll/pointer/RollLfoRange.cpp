/*
 * Lets the inner points of the LFO window's pitch run be picked up and dragged in the roll.
 * rangePointPress stores the index that rangePointAt finds and starts a gesture, and
 * dragRangePoint then rewrites that entry of session.originalPoints as the pointer moves. A
 * negative rangePointDragIndex means that no drag is running, so the press has to come first.
 */
#include "roll/PianoRollEditor.h"
#include "roll/pointer/RollGestures.h"
#include "roll/pointer/RollHitTests.h"

#include "model/ThreadContract.h"
#include "tools/expression/PitchLfoSession.h"

#include <cmath>

namespace quirkstave
{

int RollGestures::rangePointAt (float x, float y) const
{
    const int id = roll.lfoWindow.editedNoteId ();
    const auto* n = roll.findCachedNote (id);
    if (n == nullptr || ! (n->len > 0.0))
        return -1;
    auto& session = roll.lfoWindow.pitchSession ();
    const auto& range = session.originalPoints;
    const int first = session.startIndex, last = session.endIndex;
    // Without a run of positive duration inside the stored points there is nothing to hit.
    if (first < 0 || last >= (int) range.size () || ! (range[(size_t) last].t > range[(size_t) first].t))
        return -1;
    const auto& g = roll.getGeometry ();
    const auto bounds = hit::noteBox (g, *n);
    int best = -1;
    float bestDistance = 12.0f;
    // The run's two ends are left out: with first = 2 and last = 5, points 3 and 4 can be hit. A
    // hit must be nearer than 12 pixels, and on a tie the earlier point stays.
    for (int i = first + 1; i < last; ++i)
    {
        const auto& p = range[(size_t) i];
        const float d = juce::Point<float> (x, y).getDistanceFrom ({bounds.xAt (p.t), bounds.curveY (g, *n, p.p)});
        if (d < bestDistance)
            bestDistance = d, best = i;
    }
    return best;
}

bool RollGestures::rangePointPress (juce::Point<float> position)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const int index = rangePointAt (position.x, position.y);
    if (index < 0)
        return false;
    rangePointDragIndex = index;
    roll.rollView.focusedNoteId = roll.lfoWindow.editedNoteId ();
    setActiveGesture ((int) GestureKind::pointEdit);
    roll.setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    roll.repaint ();
    return true;
}

bool RollGestures::dragRangePoint (const juce::MouseEvent& e)
{
    if (rangePointDragIndex < 0)
        return false;
    auto& session = roll.lfoWindow.pitchSession ();
    auto& range = session.originalPoints;
    const int i = rangePointDragIndex, first = session.startIndex, last = session.endIndex;
    const auto* n = roll.findCachedNote (roll.lfoWindow.editedNoteId ());
    if (n == nullptr || ! (first < i && i < last && last < (int) range.size ()))
    {
        // The window closed or its run changed under the drag.
        rangePointDragIndex = -1;
        clearActiveGesture ();
        return true;
    }
    const auto& g = roll.getGeometry ();
    const auto bounds = hit::noteBox (g, *n);
    const bool alt = e.mods.isAltDown (), shift = e.mods.isShiftDown (), ctrl = e.mods.isCommandDown ();
    double u = (double) (e.position.x - bounds.x) / juce::jmax (1.0f, bounds.w);
    if (! alt && ! shift && n->len > 0.0)
        u = (roll.snapBeatToGrid (n->start + n->len * u, false) - n->start) / n->len;
    // Neighbours at 0.25 and 0.5 leave 0.251 to 0.499, so the order of the points never changes
    // and the drag index stays valid. If they are too close the limits cross, which jlimit does
    // not accept, so the move is swallowed.
    const double low = range[(size_t) i - 1].t + 0.001, high = range[(size_t) i + 1].t - 0.001;
    if (low > high)
        return true;
    u = juce::jlimit (low, high, u);

    const double exact = n->exactPitch ();
    const float rowCentre = g.pitchToY (exact) + g.pixelsPerRow () * 0.5f;
    double v = g.deltaYToPitchOffset (exact, e.position.y - rowCentre);
    // The absolute pitch is snapped, not the offset: with exact = 60.25 and v = 1.5, 61.75 rounds
    // to 62 and v becomes 1.75.
    if (roll.pitchSnapping && ! ctrl)
        v = (roll.isEdoGrid () ? roll.getNaming ().grid.snapPitchToDivision (exact + v) : std::round (exact + v))
            - exact;
    if (roll.getScale ().lock && roll.getScale ().highlight && ! roll.isEdoGrid () && ! ctrl)
        v = snapOffsetToScale (n->nn, v);

    auto& point = range[(size_t) i];
    // A move that snaps to the same place skips the render and the sync.
    if (std::abs (point.t - u) > 1e-9 || std::abs (point.p - v) > 1e-9)
    {
        point.t = u;
        point.p = v;
        point.org = false;
        // The window renders its LFO over the curve as it is now and previews it in the note.
        roll.lfoWindow.captureBase (true);
        roll.syncFromModel ();
    }
    roll.repaint ();
    return true;
}

} // namespace quirkstave
