/*
 * Cuts an LFO in two at a point d of its note so that each part carries on the wave where it
 * stood. Both splitAt methods take the timing from computeLfoTiming and pass it to splitCommon,
 * which rescales the span to each part's own 0..1, shares out the cycles, crops the depth and rate
 * curves and turns the shape to the phase reached. The rendered points copied along with the parts
 * are cleared last.
 */
#include "model/CurveMath.h"
#include "model/LfoRendering.h"
#include "model/NoteData.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
double fraction (double x) noexcept
{
    return x - std::floor (x);
}

/** The phase travelled at f of the span, in units of the LFO's base cycles. */
double travelled (double f, const std::vector<AutomationPoint>& rate)
{
    if (rate.empty ())
        return f;

    // A midpoint sum over slices of at most 1/2048 of the span: f = 0.25 takes 512 slices. The
    // lower bound of one keeps f = 0 from dividing by zero, and the sum is then 0.
    const int n = std::max (1, (int) std::ceil (f * 2048.0));
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += f / n * std::clamp (evaluateCurve (rate, (i + 0.5) * f / n), 0.01, 4.0);
    return sum;
}

void insertPointAt (AutomationCurve& shape, double u)
{
    // A cut this close to an end would only add a point almost on top of the one already there.
    if (u > 0.001 && u < 0.999)
        splitAutomationCurveAt (shape, u);
}

/** Steps shared by both kinds of LFO: spans, cycles, envelopes and shapes. */
template <typename Lfo>
void splitCommon (const Lfo& lfo, double d, double invD, double invOneMinusD, double cycles, double startPhase,
                  double totalPhase, bool endAnchored, const AutomationCurve& shape, const AutomationCurve& depth,
                  const AutomationCurve& rate, Lfo& left, Lfo& right, AutomationCurve& leftShape,
                  AutomationCurve& rightShape, AutomationCurve& leftDepth, AutomationCurve& rightDepth,
                  AutomationCurve& leftRate, AutomationCurve& rightRate)
{
    // With t0 = 0.2, t1 = 0.6 and d = 0.3, f is 0.25. A cut outside the span gives 0 or 1, and the
    // 1e-9 keeps an empty span from dividing by zero.
    const double f = std::clamp ((d - lfo.t0) / std::max (lfo.t1 - lfo.t0, 1e-9), 0.0, 1.0);
    const double m = travelled (f, rate);

    left.t0 = lfo.t0 * invD;
    left.t1 = 1.0;
    // Cycles are shared by time (f), not by phase (m): each part keeps its own piece of the rate
    // curve, which bends the speed again.
    left.cy = cycles * f;
    right.t0 = 0.0;
    right.t1 = (lfo.t1 - d) * invOneMinusD;
    right.cy = cycles * (1.0 - f);
    left.xe = right.xe = true;

    leftDepth = cropAutomationCurve (depth, 0.0, f);
    rightDepth = cropAutomationCurve (depth, f, 1.0);
    leftRate = cropAutomationCurve (rate, 0.0, f);
    rightRate = cropAutomationCurve (rate, f, 1.0);

    leftShape = rotatePeriodicCurve (shape, fraction (startPhase));
    // The turned shape starts at phase 0, so this is where in its cycle the left part stops.
    insertPointAt (leftShape, fraction (cycles * m));
    rightShape = rotatePeriodicCurve (shape, fraction (cycles * m + startPhase));
    if (endAnchored)
        insertPointAt (rightShape, fraction (totalPhase - cycles * m));
}
} // namespace

AutomationCurve rotatePeriodicCurve (const std::vector<AutomationPoint>& curve, double x)
{
    AutomationCurve result (curve);
    // Turning needs a shape that spans the whole of 0..1. An x next to 0 or 1 would turn it by
    // nothing or by a whole cycle, so the copy goes back unchanged.
    if (curve.size () < 2 || curve.front ().t > 1e-6 || curve.back ().t < 0.999999 || x < 1e-4 || x > 0.9999)
        return result;

    if (splitAutomationCurveAt (result, x) < 0)
        return AutomationCurve (curve);

    AutomationCurve first, second;
    for (const auto& p : result)
    {
        // The tolerances here and in the loop below let the point at x into both halves: it
        // becomes the new start as well as the new end.
        if (p.t >= x - 1e-9)
        {
            auto q = p;
            q.t -= x;
            first.push_back (q);
        }
    }
    for (const auto& p : result)
    {
        if (p.t <= x + 1e-9)
        {
            auto q = p;
            q.t += 1.0 - x;
            second.push_back (q);
        }
    }

    // The old end and the old start meet at 1 - x: one point when the shape is continuous there.
    if (std::abs (first.back ().v - second.front ().v) <= 1e-6)
    {
        // The surviving point takes its incoming handle from the old end and keeps the outgoing
        // one of the old start; broken lets the two differ.
        second.front ().hix = first.back ().hix;
        second.front ().hiy = first.back ().hiy;
        second.front ().broken = true;
        first.pop_back ();
    }
    else
    {
        auto& last = first.back ();
        const double previous = first.size () > 1 ? first[first.size () - 2].t : 0.0;
        // The shape jumps here, so both points stay. The earlier one moves back a little so that
        // they do not share a time, but never past its predecessor.
        last.t = std::max (last.t - 1e-4, previous + 1e-6);
    }

    first.insert (first.end (), second.begin (), second.end ());
    first.front ().t = 0.0;
    first.back ().t = 1.0;
    return first;
}

std::pair<PitchLfo, PitchLfo> PitchLfo::splitAt (double d, double invD, double invOneMinusD) const
{
    const auto timing = computeLfoTiming (cy, sa, EP);
    PitchLfo left (*this), right (*this);
    // The start phase is already turned into both shapes; leaving sa set would apply it a second
    // time.
    left.sa = right.sa = 0;
    splitCommon (*this, d, invD, invOneMinusD, timing.baseCycles, timing.phaseOffset, timing.totalCycles, sa > 0, SP,
                 DP, EP, left, right, left.SP, right.SP, left.DP, right.DP, left.EP, right.EP);
    // The parts are rendered again from their own descriptions by whoever split them.
    left.GP.clear ();
    right.GP.clear ();
    return {left, right};
}

std::pair<ExpressionLfo, ExpressionLfo> ExpressionLfo::splitAt (double d, double invD, double invOneMinusD) const
{
    const auto timing = computeLfoTiming (cy, 0, EEP);
    ExpressionLfo left (*this), right (*this);
    splitCommon (*this, d, invD, invOneMinusD, timing.baseCycles, timing.phaseOffset, timing.totalCycles, false, ESP,
                 EDP, EEP, left, right, left.ESP, right.ESP, left.EDP, right.EDP, left.EEP, right.EEP);
    left.EAP.clear ();
    right.EAP.clear ();
    // The copied indices count points of the undivided note's lane; -1 leaves each part held by
    // its times alone.
    left.ai0 = left.ai1 = right.ai0 = right.ai1 = -1;
    return {left, right};
}

} // namespace quirkstave
