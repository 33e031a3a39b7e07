/*
 * Turns a freehand stroke into notes with pitch curves. The stroke is first cut into sweeps that
 * run one way in time; each sweep is then fitted on its own, with its mean pitch as the note and
 * the remaining pitch movement as a curve. The curve starts from a reduced set of drawn points,
 * gets bezier handles by least squares, and takes in further drawn points where the fit is still
 * too far off. Everything works on values passed in, with no state kept between calls.
 */
#include "gui/roll/pointer/BrushStrokeFit.h"

#include "model/CurveMath.h"
#include "model/CurveSimplify.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace quirkstave::brushfit
{

std::vector<StrokeRun> splitStrokeAtReversals (const std::vector<StrokePoint>& points, double tau)
{
    if (points.size () < 2)
        return points.empty () ? std::vector<StrokeRun>{} : std::vector<StrokeRun>{StrokeRun{points.front ()}};

    std::vector<StrokeRun> runs;
    StrokeRun run{points.front ()};
    // 0 means no direction yet: it is settled once a point lies more than tau from the first, so
    // jitter at the start of a stroke cuts nothing.
    int direction = 0;
    // Index within run of the furthest point reached in the current direction; turning back is
    // measured from there, not from the previous point.
    std::size_t extreme = 0;
    for (std::size_t i = 1; i < points.size (); ++i)
    {
        const double b = points[i].first;
        run.push_back (points[i]);
        const std::size_t last = run.size () - 1;
        bool reverses = false;
        if (direction == 0)
        {
            if (std::abs (b - run.front ().first) > tau)
            {
                direction = b > run.front ().first ? 1 : -1;
                extreme = last;
            }
        }
        else if (direction > 0)
        {
            if (b > run[extreme].first)
                extreme = last;
            else
                reverses = run[extreme].first - b > tau;
        }
        else
        {
            if (b < run[extreme].first)
                extreme = last;
            else
                reverses = b - run[extreme].first > tau;
        }
        if (! reverses)
            continue;
        // The turning point ends this sweep and starts the next.
        runs.emplace_back (run.begin (), run.begin () + (std::ptrdiff_t) extreme + 1);
        // With tau 0.1 and beats 0, 0.5, 1.0, 0.95, 0.8, the cut comes at 0.8, since 0.95 is only
        // 0.05 back. The first run ends at 1.0 and the next one holds 1.0, 0.95, 0.8, so the
        // points drawn before the turn was noticed are not lost.
        run.erase (run.begin (), run.begin () + (std::ptrdiff_t) extreme);
        direction = -direction;
        // Indices shifted with the erase, so the furthest point is searched again in the new
        // direction.
        extreme = 0;
        for (std::size_t k = 1; k < run.size (); ++k)
            if (direction > 0 ? run[k].first > run[extreme].first : run[k].first < run[extreme].first)
                extreme = k;
    }
    runs.push_back (std::move (run));

    // A stroke without a cut is returned however narrow it is; the width test applies only between
    // several sweeps.
    if (runs.size () == 1)
        return runs;
    const auto span = [] (const StrokeRun& r)
    {
        const auto [lo, hi] =
            std::minmax_element (r.begin (), r.end (), [] (const auto& x, const auto& y) { return x.first < y.first; });
        return hi->first - lo->first;
    };
    std::vector<StrokeRun> kept;
    for (std::size_t i = 0; i < runs.size (); ++i)
    {
        const bool end = i == 0 || i + 1 == runs.size ();
        if (span (runs[i]) >= (end ? 2.5 * tau : tau))
            kept.push_back (runs[i]);
    }
    if (kept.empty ())
        kept.push_back (runs.front ());
    return kept;
}

std::pair<double, int> spanCurveError (const std::vector<std::pair<double, double>>& q, int a, int b, double outDt,
                                       double outDy, double inDt, double inDy)
{
    std::vector<PitchPoint> curve (2);
    curve[0].t = q[(std::size_t) a].first;
    curve[0].p = q[(std::size_t) a].second;
    curve[0].hox = outDt;
    curve[0].hoy = outDy;
    curve[1].t = q[(std::size_t) b].first;
    curve[1].p = q[(std::size_t) b].second;
    curve[1].hix = inDt;
    curve[1].hiy = inDy;
    double worst = 0.0;
    int index = -1;
    for (int j = a + 1; j < b; ++j)
    {
        const double e = std::abs (evaluatePitchCurve (curve, q[(std::size_t) j].first) - q[(std::size_t) j].second);
        // The test for a negative index makes the first inner point count even when its error is
        // 0; later ties keep the earlier index.
        if (index < 0 || e > worst)
            worst = e, index = j;
    }
    return {worst, index};
}

BezierSpanFit fitBezierSpan (const std::vector<std::pair<double, double>>& q, int a, int b, double eps)
{
    BezierSpanFit fit;
    const auto [t0, y0] = q[(std::size_t) a];
    const auto [t1, y1] = q[(std::size_t) b];
    const double span = t1 - t0;
    // Neighbouring points have nothing between them to miss, and the minimum span keeps the
    // division for u below from blowing up.
    if (b - a <= 1 || span < 1e-9)
        return fit;
    // The straight segment is tried first. Its error and worst index stay in the result if no
    // better handles turn up, so the caller can still split there.
    const auto [e0, j0] = spanCurveError (q, a, b, 0.0, 0.0, 0.0, 0.0);
    fit.error = e0;
    fit.worstIndex = j0;
    if (e0 <= eps / 2.0)
        return fit;

    double s11 = 0.0, s12 = 0.0, s22 = 0.0, r1t = 0.0, r2t = 0.0, r1y = 0.0, r2y = 0.0;
    double ymin = y0, ymax = y0;
    for (int j = a; j <= b; ++j)
    {
        const auto [t, y] = q[(std::size_t) j];
        ymin = std::min (ymin, y);
        ymax = std::max (ymax, y);
        // u is the point's share of the span in time and serves as its curve parameter. b1 and b2
        // are the cubic bezier weights of the two inner control points; rt and ry are what remains
        // after the fixed end points' part.
        const double u = (t - t0) / span, v = 1.0 - u;
        const double b1 = 3.0 * v * v * u, b2 = 3.0 * v * u * u;
        const double rt = t - (v * v * v * t0 + u * u * u * t1);
        const double ry = y - (v * v * v * y0 + u * u * u * y1);
        s11 += b1 * b1;
        s12 += b1 * b2;
        s22 += b2 * b2;
        r1t += b1 * rt;
        r2t += b2 * rt;
        r1y += b1 * ry;
        r2y += b2 * ry;
    }
    // The two inner control points solve a 2 by 2 system by determinants. A single inner point
    // leaves the determinant at about 0, with no unique answer, and the segment stays straight.
    const double d = s11 * s22 - s12 * s12;
    if (std::abs (d) < 1e-12)
        return fit;
    // As u is proportional to time, the time handles come out at about a third of the span: a span
    // of 0.6 gives 0.2 and -0.2.
    const double c1t = (r1t * s22 - r2t * s12) / d, c2t = (s11 * r2t - s12 * r1t) / d;
    const double c1y = (r1y * s22 - r2y * s12) / d, c2y = (s11 * r2y - s12 * r1y) / d;

    // The out-handle may not point back, the in-handle may not point forward, and together they
    // may not exceed the span; this keeps time from running backwards along the curve.
    double outDt = juce::jlimit (0.0, span, c1t - t0);
    double inDt = juce::jlimit (-span, 0.0, c2t - t1);
    if (outDt - inDt > span)
    {
        const double k = span / (outDt - inDt);
        outDt *= k;
        inDt *= k;
    }
    // Control points held within the drawn pitch range keep the curve from overshooting it.
    const double outDy = juce::jlimit (ymin - y0, ymax - y0, c1y - y0);
    const double inDy = juce::jlimit (ymin - y1, ymax - y1, c2y - y1);
    const auto [e1, j1] = spanCurveError (q, a, b, outDt, outDy, inDt, inDy);
    if (e1 < e0)
        fit = {outDt, outDy, inDt, inDy, e1, j1};
    return fit;
}

FittedRun fitStrokeRun (const StrokeRun& run, double start, double minimumLength, double simplify)
{
    FittedRun result;
    if (run.empty ())
        return result;
    double lo = run.front ().first, hi = lo, sum = 0.0;
    for (const auto& [beat, pitch] : run)
    {
        lo = std::min (lo, beat);
        hi = std::max (hi, beat);
        sum += pitch;
    }
    // Halves round away from zero, as std::lround does.
    result.pitch = juce::jlimit (0, 127, (int) std::lround (sum / (double) run.size ()));
    // The length divides the times below, so minimumLength must be above 0 for a sweep with no
    // width in time.
    result.length = std::max (hi - lo, minimumLength);

    auto sorted = run;
    // A sweep drawn from right to left becomes a curve running forward; points on the same beat
    // keep their drawn order.
    std::stable_sort (sorted.begin (), sorted.end (), [] (const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::pair<double, double>> q;
    q.reserve (sorted.size ());
    for (const auto& [beat, pitch] : sorted)
        q.emplace_back (juce::jlimit (0.0, 1.0, (beat - start) / result.length), pitch - result.pitch);

    const int last = (int) q.size () - 1;
    std::vector<bool> keep (q.size (), false);
    keep.front () = keep.back () = true;
    if (last > 1)
        douglasPeuckerSplit (q, 0, last, simplify, keep);
    std::vector<int> kept;
    for (int i = 0; i <= last; ++i)
        if (keep[(std::size_t) i])
            kept.push_back (i);

    // Tolerances in semitones: simplify 0.5 makes eps 0.2, and a straight span is accepted at 0.1.
    const double eps = 0.4 * simplify;
    std::vector<BezierSpanFit> fits;
    const auto fitAll = [&]
    {
        fits.clear ();
        for (std::size_t m = 0; m + 1 < kept.size (); ++m)
            fits.push_back (fitBezierSpan (q, kept[m], kept[m + 1], eps));
    };
    bool added = true;
    // Each pass adds the worst point of every span still over eps, at most one per span. The loop
    // ends when none is added or after 8 passes.
    for (int pass = 0; pass < 8 && added; ++pass)
    {
        fitAll ();
        added = false;
        std::vector<int> next;
        for (std::size_t m = 0; m + 1 < kept.size (); ++m)
        {
            next.push_back (kept[m]);
            const auto& f = fits[m];
            if (f.error > eps && f.worstIndex > kept[m] && f.worstIndex < kept[m + 1])
            {
                next.push_back (f.worstIndex);
                added = true;
            }
        }
        next.push_back (kept.back ());
        kept = std::move (next);
    }
    if (added)
        fitAll (); // one fit per span of the final points

    for (std::size_t m = 0; m < kept.size (); ++m)
    {
        PitchPoint p;
        p.t = juce::jlimit (0.0, 1.0, q[(std::size_t) kept[m]].first);
        p.p = q[(std::size_t) kept[m]].second;
        if (m > 0)
            p.hix = fits[m - 1].inDt, p.hiy = fits[m - 1].inDy;
        if (m + 1 < kept.size ())
            p.hox = fits[m].outDt, p.hoy = fits[m].outDy;
        if (m > 0 && m + 1 < kept.size ())
        {
            const double li = std::hypot (p.hix, p.hiy), lo2 = std::hypot (p.hox, p.hoy);
            if (li > 1e-9 && lo2 > 1e-9)
            {
                const double dot = p.hix * p.hox + p.hiy * p.hoy;
                const double cross = std::abs (p.hix * p.hoy - p.hiy * p.hox);
                // A joint counts as smooth when its handles point opposite ways within about 3
                // degrees. In (-0.1, 0) and out (0.1, 0.004) give a cross of 0.0004 against a
                // limit near 0.0005, so broken is false; out (0.1, 0.02) gives 0.002 and sets it.
                p.broken = ! (dot < 0.0 && cross <= 0.05 * li * lo2);
            }
        }
        result.points.push_back (p);
    }
    if (! result.points.empty ())
    {
        // A snapped start or the minimum length can leave the end points short of the note's ends,
        // so they are pinned there.
        result.points.front ().t = 0.0;
        result.points.back ().t = 1.0;
    }
    return result;
}

} // namespace quirkstave::brushfit
