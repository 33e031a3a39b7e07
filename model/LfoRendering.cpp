/*
 * Renders a repeating shape as curve points, with depth and speed envelopes, on a straight line or
 * a given base function. computeLfoTiming integrates the speed envelope into cycle counts and a
 * starting phase. renderPitchLfo rebuilds the same integral as a table, inverts it to place each
 * shape point in time, and adds the base. Handle limits, rotation and the removal of near
 * duplicates follow in that order, since each works on the point times left by the step before.
 * scaledAwayFromBase is a separate operation on finished points.
 */
#include "model/LfoRendering.h"
#include "model/CurveMath.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// A NaN rate counts as the slowest, so that no cycle count derived from it is NaN.
double clampedRate (const std::vector<AutomationPoint>& envelope, double x) noexcept
{
    const double r = evaluateCurve (envelope, x);
    // The rate stays within 0.01..4, so it is positive and the accumulated phase keeps rising,
    // which its inversion relies on.
    return r > 0.01 ? std::min (r, 4.0) : 0.01;
}

bool speedEnvelopeVaries (const std::vector<AutomationPoint>& envelope) noexcept
{
    if (envelope.size () <= 1)
        return false;

    // Clamped rates are compared, so an envelope that moves entirely above 4 counts as constant.
    const double atStart = clampedRate (envelope, 0.0);

    for (int k = 1; k <= 256; ++k)
        if (std::abs (clampedRate (envelope, k / 256.0) - atStart) > 1e-6)
            return true;

    return false;
}

// Handles may not reach past half the distance to a neighbour once the rate varies.
void limitHandlesToNeighbours (PitchCurve& points) noexcept
{
    for (std::size_t i = 0; i < points.size (); ++i)
    {
        auto& pt = points[i];

        if (i + 1 < points.size ())
        {
            const double a = (points[i + 1].t - pt.t) * 0.5;

            // Both parts of a handle shrink by one factor, which keeps its direction. With a gap
            // of 0.1, a handle of 0.08 by 2 becomes 0.05 by 1.25. Points that practically coincide
            // are passed over, as their distance would flatten the handle to nothing.
            if (a > 1e-9 && a < pt.hox)
            {
                const double scale = a / pt.hox;
                pt.hox *= scale;
                pt.hoy *= scale;
            }
        }

        if (i > 0)
        {
            const double a = (pt.t - points[i - 1].t) * 0.5;

            if (a > 1e-9 && a < -pt.hix)
            {
                const double scale = a / -pt.hix;
                pt.hix *= scale;
                pt.hiy *= scale;
            }
        }
    }
}

// Rotation in a plane where one semitone counts 0.25 note positions.
void rotateAbout (PitchCurve& points, double t0, double p0, double theta) noexcept
{
    const double c = std::cos (theta), s = std::sin (theta);

    for (auto& pt : points)
    {
        const double dx = pt.t - t0;
        const double dy = (pt.p - p0) * 0.25;
        pt.t = t0 + dx * c - dy * s;
        pt.p = p0 + 4.0 * (dy * c + dx * s);

        const auto rotateHandle = [c, s] (double& hx, double& hy)
        {
            // Both old components are saved first because hx is overwritten before hy is computed.
            // Handles are offsets, so they turn without the pivot.
            const double x = hx, y = hy;
            hx = x * c - 0.25 * y * s;
            hy = 4.0 * (0.25 * y * c + x * s);
        };

        rotateHandle (pt.hix, pt.hiy);
        rotateHandle (pt.hox, pt.hoy);
    }
}

void removeNearDuplicates (PitchCurve& points) noexcept
{
    // Curves of one or two points are left alone, so a short curve keeps both its ends.
    if (points.size () <= 2)
        return;

    std::size_t kept = 1;

    for (std::size_t i = 1; i < points.size (); ++i)
        if (std::abs (points[i].t - points[kept - 1].t) > 1e-6)
            points[kept++] = points[i];

    points.resize (kept);
}
} // namespace

//==============================================================================
int curveSampleCount (const std::vector<AutomationPoint>& speedEnvelope) noexcept
{
    if (speedEnvelope.empty ())
        return 256;

    if (speedEnvelope.size () != 2)
        return 2048;

    const double a = speedEnvelope[0].v, b = speedEnvelope[1].v;
    // A flat pair near rate 1 needs no fine table. An envelope of any other size, even a single
    // point, takes the larger count.
    return std::abs (a - b) <= 0.01 && std::abs (a - 1.0) <= 0.01 ? 256 : 2048;
}

LfoTiming computeLfoTiming (double cycles, int speedAnchor, const std::vector<AutomationPoint>& speedEnvelope) noexcept
{
    LfoTiming timing;
    const int n = curveSampleCount (speedEnvelope);

    if (speedEnvelope.empty ())
    {
        timing.meanRate = 1.0;
    }
    else
    {
        double sum = 0.0;

        for (int i = 0; i < n; ++i)
            sum += clampedRate (speedEnvelope, (i + 0.5) / n) / n;

        timing.meanRate = sum;
    }

    if (timing.meanRate < 0.001)
        return timing;

    const int anchor = std::clamp (speedAnchor, 0, 2);

    // Here the requested count is what the span really contains. With 4 cycles and a mean rate of
    // 2 the base is 2 and the total 4; with the other anchors the base stays 4 and the total
    // becomes 8.
    if (anchor == 2)
    {
        timing.baseCycles = cycles / timing.meanRate;
        timing.totalCycles = timing.baseCycles * timing.meanRate;
        return timing;
    }

    timing.baseCycles = cycles;
    timing.totalCycles = cycles * timing.meanRate;

    if (anchor == 1)
    {
        // The starting phase is chosen so that the span ends on a whole cycle: a total of 2.25
        // starts at 0.75 and ends at 3. An offset within 1e-6 of 0 or 1 is treated as none.
        const double offset = std::ceil (timing.totalCycles - 1e-6) - timing.totalCycles;
        timing.phaseOffset = (offset < 1e-6 || offset > 0.999999) ? 0.0 : offset;
    }

    return timing;
}

//==============================================================================
PitchCurve renderPitchLfo (const PitchLfo& lfo, const LfoBaseFunction& baseFunction)
{
    PitchCurve result;

    // The comparisons are negated so that a NaN in these numbers also ends in an empty result.
    if (! (lfo.cy >= 0.05) || ! (lfo.t1 > lfo.t0) || ! (lfo.dp >= 0.001) || lfo.SP.empty ())
        return result;

    double cycles = lfo.cy;
    LfoTiming timing = computeLfoTiming (cycles, lfo.sa, lfo.EP);

    if (timing.meanRate < 0.001)
        return result;

    // Every cycle yields one point per shape point (two more where the shape is split).
    const double expectedPoints = (timing.totalCycles + 2.0) * static_cast<double> (lfo.SP.size () + 2);

    if (expectedPoints > static_cast<double> (maxLfoRenderedPoints))
    {
        // Scaling the count keeps the wave over the full span. With 4 shape points and 100000
        // cycles about 600012 points are expected, so the count drops to about 43690. The timing
        // has to be computed again from it.
        cycles *= static_cast<double> (maxLfoRenderedPoints) / expectedPoints;
        timing = computeLfoTiming (cycles, lfo.sa, lfo.EP);
    }

    const double t0 = lfo.t0, w = lfo.t1 - lfo.t0;
    const int n = curveSampleCount (lfo.EP);
    const double h = 1.0 / n;
    const double offset = timing.phaseOffset;

    // Entry i holds the cycles made up to i / n of the span, starting from 0.
    std::vector<double> phase (static_cast<std::size_t> (n) + 1, 0.0);

    for (int i = 0; i < n; ++i)
    {
        const double r = lfo.EP.empty () ? 1.0 : clampedRate (lfo.EP, (i + 0.5) * h);
        phase[(std::size_t) i + 1] = phase[(std::size_t) i] + r * h * timing.baseCycles;
    }

    const double totalPhase = phase[(std::size_t) n];
    // A perpendicular wave is built on a level base at p0 and turned onto the line at the end.
    const double endValue = lfo.perp ? lfo.p0 : lfo.p1;

    const auto baseAt = [&] (double x)
    {
        if (baseFunction)
            return baseFunction (x);

        const double fraction = w <= 1e-12 ? 0.0 : (x - t0) / w;
        return lfo.p0 + (endValue - lfo.p0) * fraction;
    };

    const auto spanFractionAt = [&] (double psi)
    {
        if (psi <= 0.0)
            return 0.0;

        if (psi >= totalPhase)
            return 1.0;

        int lo = 0, hi = n;

        // Bisection keeps psi above the entry at lo and at or below the one at hi; the two early
        // returns establish this. Interpolation between the two entries then gives the span
        // fraction.
        while (hi - lo > 1)
        {
            const int mid = (lo + hi) / 2;

            if (psi <= phase[(std::size_t) mid])
                hi = mid;
            else
                lo = mid;
        }

        const double a = phase[(std::size_t) lo], b = phase[(std::size_t) hi];
        return (lo + (psi - a) / (b - a + 1e-12)) * h;
    };

    AutomationCurve shape = lfo.SP;
    const int anchor = std::clamp (lfo.sa, 0, 2);

    // Splitting puts a shape point exactly where the span begins, so the curve starts at the right
    // value inside a cycle. The split at the end fraction does the same for the end: a final phase
    // of 2.25 splits at 0.25.
    if (anchor != 0 && offset > 1e-6)
        shape.splitAutomationCurveAt (offset);

    const double endPhase = totalPhase + offset;
    const double endFraction = endPhase - std::floor (endPhase);
    const bool endsInsideCycle = endFraction > 1e-6 && endFraction < 0.999999;

    if (endsInsideCycle)
        shape.splitAutomationCurveAt (endFraction);

    const double pointsToReserve = (timing.totalCycles + 2.0) * static_cast<double> (shape.size ());

    if (std::isfinite (pointsToReserve))
        result.reserve (static_cast<std::size_t> (std::min (pointsToReserve, (double) maxLfoRenderedPoints)));

    // A new cycle is not begun when no more than a hundredth of it would fit.
    for (double j = std::floor (offset + 1e-9); j < endPhase - 0.01 && result.size () < maxLfoRenderedPoints; j += 1.0)
    {
        for (std::size_t k = 0; k < shape.size () && result.size () < maxLfoRenderedPoints; ++k)
        {
            const auto& sp = shape[k];
            const double phi = j + sp.t;

            if (phi < offset - 1e-9 || phi > endPhase + 0.001)
                continue;

            // Phase is counted from the start of a cycle and the span begins at the offset, so the
            // offset is subtracted before the table is inverted.
            const double lambda = spanFractionAt (phi - offset);
            const double x = t0 + lambda * w;
            const double base = baseAt (x);
            const double depth = lfo.DP.empty () ? 1.0 : std::clamp (evaluateCurve (lfo.DP, lambda), 0.0, 1.0);
            const double rate = lfo.EP.empty () ? 1.0 : clampedRate (lfo.EP, lambda);
            // The width of one cycle at the local rate, which scales the shape's handles. A span
            // of 1 with 4 base cycles at rate 2 gives 0.125.
            const double cycleLength = w / (rate * timing.baseCycles);
            const double ox = cycleLength * sp.hox;

            if (k == 0 && ! result.empty ())
            {
                // The cycle's first point falls on the previous cycle's last: one joint point.
                auto& joint = result.back ();
                // The joint keeps its position, value and incoming handle, and takes just the
                // outgoing handle of the new cycle. It is marked broken because the two handles
                // need not line up.
                joint.hox = ox;
                joint.hoy = lfo.dp * sp.hoy * depth + (baseAt (joint.t + ox) - baseAt (joint.t));
                joint.broken = true;
                continue;
            }

            PitchPoint pt;
            pt.t = x;
            pt.p = depth * lfo.dp * sp.v + base;
            pt.hix = cycleLength * sp.hix;
            // The handle also follows the base between its two ends. On a line rising 4 over a
            // span of 1, a handle reaching back 0.05 gets an extra -0.2.
            pt.hiy = lfo.dp * sp.hiy * depth + (baseAt (x + pt.hix) - base);
            pt.hox = ox;
            pt.hoy = lfo.dp * sp.hoy * depth + (baseAt (x + ox) - base);
            pt.broken = sp.broken;
            result.push_back (pt);
        }
    }

    // At a constant rate every cycle scales alike and the handles keep the shape's own
    // proportions, so they are left as they are.
    if (speedEnvelopeVaries (lfo.EP))
        limitHandlesToNeighbours (result);

    if (lfo.perp && w > 0.001)
        rotateAbout (result, t0, lfo.p0, std::atan2 ((lfo.p1 - lfo.p0) * 0.25, w));

    // With xe set, as layer rendering does, the final point is kept here.
    if (anchor == 0 && ! endsInsideCycle && ! lfo.xe && result.size () > 2 && totalPhase < 1.0)
    {
        const double last = std::abs (result.back ().p - lfo.p0);
        const double previous = std::abs (result[result.size () - 2].p - lfo.p0);

        if (last < 0.5 * previous)
            result.pop_back ();
    }

    removeNearDuplicates (result);
    return result;
}

PitchCurve scaledAwayFromBase (const PitchCurve& points, const LfoBaseFunction& base, double k)
{
    const auto at = [&base] (double t) { return base ? base (t) : 0.0; };
    const auto away = [k] (double value, double b) { return b + k * (value - b); };
    PitchCurve result (points);
    for (auto& q : result)
    {
        const double p = away (q.p, at (q.t));
        // Handle ends are scaled from the old value, so q.p is replaced last. On a level base of
        // 60 with k of 1.5, a value of 62 becomes 63 and a handle of 0.4 becomes 0.6.
        q.hiy = away (q.p + q.hiy, at (q.t + q.hix)) - p;
        q.hoy = away (q.p + q.hoy, at (q.t + q.hox)) - p;
        q.p = p;
    }
    return result;
}

} // namespace quirkstave
