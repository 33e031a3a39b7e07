/*
 * Keeps lane LFOs in step with the points they lie over. One path renders the stored LFOs of a CC
 * lane again in a 0..1 span and maps the result back to beats, leaving the lane's own points
 * alone. The other compares an open session's saved points with the live lane, takes over what
 * changed, and passes the new span and base curve to the window.
 */
#include "gui/roll/RollLaneLfoRefresh.h"

#include "gui/paint/RollView.h"
#include "gui/roll/RollLaneLfos.h"
#include "gui/roll/RollLfoWindow.h"
#include "gui/tools/generators/LFODialog.h"
#include "model/CCAutomationLane.h"
#include "model/CurveMath.h"
#include "model/LfoRendering.h"
#include "model/ThreadContract.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// The result points into the view's own vectors, so it holds only until those are refilled; the
// caller copies points out by value. Null means the lane or note with the session's id is gone.
const AutomationCurve* liveLane (const RollView& view, const LaneLfoSession& s)
{
    if (s.isCcLane ())
    {
        for (const auto& lane : view.lanes)
            if (lane.id == s.laneId)
                return &lane.CCP;
        return nullptr;
    }
    for (const auto& note : view.notes)
        if (note.id == s.noteId)
            return s.selector == 1 ? &note.PressP : s.selector == 2 ? &note.SlideP : &note.PanP;
    return nullptr;
}

bool differs (const AutomationPoint& a, const AutomationPoint& b) noexcept
{
    return std::abs (a.t - b.t) > 1e-6 || std::abs (a.v - b.v) > 1e-6;
}
} // namespace

void rerenderLaneLfos (CCAutomationLane& lane)
{
    for (auto& lfo : lane.CCLFO)
    {
        const double t0 = lfo.t0, length = lfo.t1 - lfo.t0;
        // The negated comparison also skips a NaN length.
        if (lfo.CGP.empty () || ! (length > 0.001))
            continue;
        PitchLfo render;
        render.t0 = 0.0, render.t1 = 1.0;
        render.p0 = laneValueToDialog (lfo.v0), render.p1 = laneValueToDialog (lfo.v1);
        render.cy = lfo.cy, render.dp = lfo.dp, render.tied = lfo.tied, render.perp = lfo.perp;
        render.SP = lfo.CSP, render.DP = lfo.CDP, render.EP = lfo.CEP;
        const auto& points = lane.CCP;
        // The renderer's x runs over 0..1, so the base is read at t0 + length * x: with t0 = 4 and
        // length = 2, x = 0.25 reads the lane at beat 4.5.
        lfo.CGP = dialogPointsToLane (
            renderPitchLfo (
                render, [&points, t0, length] (double x)
                { return laneValueToDialog (evaluateUnitCurve (points, t0 + length * std::clamp (x, 0.0, 1.0))); }),
            t0, length);
    }
}

bool refreshLaneLfoDialogFromModel (const RollView& view, RollLaneLfos& laneLfos, RollLfoWindow& lfoWindow)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& s = laneLfos.session ();
    auto* window = lfoWindow.dialog ();
    if (! s.isOpen () || window == nullptr || lfoWindow.editedNoteId () >= 0)
        return false;
    auto& base = s.savedPoints;
    const int n = s.i0, a = s.i1, m = (int) base.size ();
    if (n < 0 || ! (n < a && a < m))
        return false;
    const auto* live = liveLane (view, s);
    // The saved copy has its old points from n to a where the live lane has k rendered ones. With
    // m = 10, n = 3, a = 5 and k = 20, run is 3, the live size must be 27, and saved point 6 pairs
    // with live point 23.
    const int k = std::max (2, s.pointCount), run = a - n + 1;
    if (live == nullptr || (int) live->size () != m - run + k)
        return false;

    bool changed = false;
    const auto follow = [&] (int baseIndex, int liveIndex)
    {
        const auto& p = (*live)[(size_t) liveIndex];
        if (differs (p, base[(size_t) baseIndex]))
            base[(size_t) baseIndex] = p, changed = true;
    };
    for (int j = 0; j < n; ++j)
        follow (j, j);
    for (int j = a + 1; j < m; ++j)
        follow (j, j + k - run);

    // The run's own ends carry the anchors with them when they are moved.
    if (s.endpointsValid)
    {
        // Moves the anchor by the distance the live end travelled instead of copying it, since a
        // rendered end need not have the anchor's value. A live end going from 0.5 to 0.7 takes an
        // anchor at 0.9 to 1.0 after the clamp. Storing seen keeps the next tick from adding the
        // same move again.
        const auto shift = [&] (AutomationPoint& seen, const AutomationPoint& now, AutomationPoint& anchor)
        {
            if (! differs (seen, now))
                return;
            anchor.t += now.t - seen.t;
            anchor.v = std::clamp (anchor.v + now.v - seen.v, 0.0, 1.0);
            seen = now;
            changed = true;
        };
        shift (s.firstPoint, (*live)[(size_t) n], base[(size_t) n]);
        shift (s.lastPoint, (*live)[(size_t) (n + k - 1)], base[(size_t) a]);
    }

    if (! changed || base[(size_t) a].t - base[(size_t) n].t < 0.001)
        return false;
    s.t0 = base[(size_t) n].t, s.v0 = base[(size_t) n].v;
    s.t1 = base[(size_t) a].t, s.v1 = base[(size_t) a].v;
    window->updateCycleLabels ();
    const auto span = s.dialogSpan ();
    window->setSpan (span.t0, span.p0, span.t1, span.p1);
    if (s.isCcLane ())
    {
        window->noteBeats = std::max (s.t1 - s.t0, 0.001);
        window->updateRateReadout (1.0);
    }
    window->setBasePitchFunction (s.baseFunction ());
    window->updateCycleLabels ();
    return true;
}

} // namespace quirkstave
