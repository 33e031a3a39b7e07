/*
 * Thins dense time/value curves and fits handles to what is left. simplifyCurvePoints drives it:
 * very long lists are first thinned by Douglas-Peucker, then the list is either reduced by shape
 * alone or passed to fitMusicalCurve and, unless skipped, to refineCurveHandles. The refinement
 * flattens plateaus, marks the points that must survive and lets refitSegmentRuns try one segment
 * between each pair of them, judged by fitSegmentToSamples. Points are replaced only after a pass
 * has finished, and nothing is shared between calls.
 */
#include "model/CurveSimplify.h"

#include "model/CurveMath.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

// Strength is clamped first, so the result cannot leave the documented range; 0.5 gives about
// 0.025.
double toleranceFromStrength (double strength) noexcept
{
    return std::pow (10.0, std::clamp (strength, 0.0, 1.0)) * 0.008;
}

void douglasPeuckerSplit (const std::vector<std::pair<double, double>>& pairs, int first, int last, double tolerance,
                          std::vector<bool>& keep, SpanDistance distance)
{
    // Spans wait on a stack of their own: a lane of many points must not recurse as deep.
    std::vector<std::pair<int, int>> spans;
    // Only an initial capacity: the stack still grows past 64 spans.
    spans.reserve (64);
    spans.emplace_back (first, last);
    while (! spans.empty ())
    {
        const auto [a, b] = spans.back ();
        spans.pop_back ();
        // Neighbouring indices have no point between them, so the span is finished.
        if (b - a < 2)
            continue;
        // Everything below is relative to point a, which puts the span's start at the origin.
        const double xa = pairs[(size_t) a].first, ya = pairs[(size_t) a].second;
        const double dx = pairs[(size_t) b].first - xa, dy = pairs[(size_t) b].second - ya;
        const double l2 = dx * dx + dy * dy, length = std::sqrt (l2);
        // Starting below zero lets the first inner point win even at distance 0, so f is set
        // whenever a distance compares as a number.
        double dmax = -1.0;
        int f = -1;
        for (int i = a + 1; i < b; ++i)
        {
            const double px = pairs[(size_t) i].first - xa, py = pairs[(size_t) i].second - ya;
            double d;
            // For a span from (0, 0) to (4, 2) and a point at (2, 3), the line passes through 1 at
            // that time, so the vertical distance is 2, while toLine gives 8 / 4.47, about 1.79.
            if (distance == SpanDistance::vertical)
                d = std::abs (dx) <= 1e-9 ? std::abs (py) : std::abs (py - px * dy / dx);
            else if (length < 1e-12)
                d = std::hypot (px, py);
            else if (distance == SpanDistance::toLine)
                d = std::abs (px * dy - py * dx) / length;
            else
            {
                // The clamp makes a point that projects beyond either end measure to that end,
                // which is where toSegment differs from toLine.
                const double u = std::clamp ((px * dx + py * dy) / l2, 0.0, 1.0);
                d = std::hypot (px - u * dx, py - u * dy);
            }
            if (d > dmax)
            {
                dmax = d;
                f = i;
            }
        }
        // Written as a negated comparison so that a NaN tolerance ends the span instead of
        // splitting it.
        if (f < 0 || ! (dmax > tolerance))
            continue;
        // The kept point ends one half and starts the other. Both halves are strictly shorter than
        // the span, so the loop terminates.
        keep[(size_t) f] = true;
        spans.emplace_back (a, f);
        spans.emplace_back (f, b);
    }
}

void douglasPeuckerKeepMask (const std::vector<std::pair<double, double>>& pairs, double tolerance,
                             std::vector<bool>& mask)
{
    mask.assign (pairs.size (), false);
    if (pairs.empty ())
        return;
    // With a single pair, front and back are the same flag.
    mask.front () = mask.back () = true;
    if (pairs.size () >= 3)
        douglasPeuckerSplit (pairs, 0, (int) pairs.size () - 1, tolerance, mask, SpanDistance::toLine);
}

// Tries the straight line first, because it needs no handles, and solves for a cubic only when
// that fails. A rejected fit leaves accepted false and the handles at zero.
SegmentFit fitSegmentToSamples (const double (&samples)[49], double th, double yh, double te, double ye,
                                const SegmentFitLimits& limits) noexcept
{
    SegmentFit fit;
    const double span = te - th;
    // Reports the root mean square and the largest absolute error of a candidate at the 49 sample
    // positions, u = 0, 1/48 .. 1.
    auto measure = [&samples] (auto&& valueAt, double& rms, double& worst)
    {
        double sum = 0.0;
        worst = 0.0;
        for (int j = 0; j < 49; ++j)
        {
            const double e = std::abs (valueAt (j / 48.0) - samples[j]);
            sum += e * e;
            worst = std::max (worst, e);
        }
        rms = std::sqrt (sum / 49.0);
    };

    // A large rise skips the straight attempt even if the samples are perfectly linear; the cubic
    // can still reproduce a line.
    if (std::abs (ye - yh) < limits.straightDelta)
    {
        double rms = 0.0, worst = 0.0;
        measure ([yh, ye] (double u) { return yh + (ye - yh) * u; }, rms, worst);
        if (rms <= limits.rmsTolerance && worst <= limits.maxTolerance)
        {
            fit.accepted = true;
            return fit;
        }
    }

    // Least squares for the two inner control values with the ends held.
    double a11 = 0.0, a12 = 0.0, a22 = 0.0, r1 = 0.0, r2 = 0.0;
    double lo = samples[0], hi = samples[0];
    for (int j = 0; j < 49; ++j)
    {
        const double u = j / 48.0, w = 1.0 - u;
        const double b0 = w * w * w, b1 = 3.0 * w * w * u, b2 = 3.0 * w * u * u, b3 = u * u * u;
        // What the two fixed ends contribute is taken off the sample, leaving only the part that
        // c1 and c2 must explain.
        const double rest = samples[j] - b0 * yh - b3 * ye;
        a11 += b1 * b1;
        a12 += b1 * b2;
        a22 += b2 * b2;
        r1 += b1 * rest;
        r2 += b2 * rest;
        lo = std::min (lo, samples[j]);
        hi = std::max (hi, samples[j]);
    }
    // The sums form a symmetric 2 x 2 system, solved by Cramer's rule below.
    const double det = a11 * a22 - a12 * a12;
    if (std::abs (det) < 1e-12)
        return fit;
    // Clamping to the range of the samples keeps the inner control values from making the curve
    // overshoot. The errors are measured after the clamp, so a fit spoiled by it is rejected.
    const double c1 = std::clamp ((r1 * a22 - r2 * a12) / det, lo, hi);
    const double c2 = std::clamp ((a11 * r2 - a12 * r1) / det, lo, hi);
    double rms = 0.0, worst = 0.0;
    measure ([&] (double u) { return cubicBezier (u, yh, c1, c2, ye); }, rms, worst);
    // Larger rises may deviate more: with the default limits a rise of 5 allows an rms of 0.3
    // instead of 0.2, and a worst error of 0.405 instead of 0.28.
    const double limit = std::max (std::abs (ye - yh) * limits.rmsPerUnit, limits.rmsTolerance);
    if (rms <= limit && worst <= std::max (1.35 * limit, limits.maxTolerance))
    {
        fit.accepted = fit.curved = true;
        // Handles are offsets from their own point. Time handles at a third of the span make time
        // linear in u, which is what lets evenly timed samples be compared at u = j / 48.
        fit.outX = span / 3.0;
        fit.outY = c1 - yh;
        fit.inX = -span / 3.0;
        fit.inY = c2 - ye;
    }
    return fit;
}

namespace
{
// Carries over time, value and handles, so that evaluatePitchCurve can sample an automation curve.
PitchCurve asPitchCurve (const std::vector<AutomationPoint>& points)
{
    PitchCurve out;
    out.reserve (points.size ());
    for (const auto& a : points)
    {
        PitchPoint p;
        p.t = a.t;
        p.p = a.v;
        p.hix = a.hix;
        p.hiy = a.hiy;
        p.hox = a.hox;
        p.hoy = a.hoy;
        out.push_back (p);
    }
    return out;
}

std::vector<std::pair<double, double>> pairsOf (const std::vector<AutomationPoint>& points)
{
    std::vector<std::pair<double, double>> pairs;
    pairs.reserve (points.size ());
    for (const auto& pt : points)
        pairs.emplace_back (pt.t, pt.v);
    return pairs;
}

// The mask needs a flag for every point, as it is indexed without a check.
void keepMarked (std::vector<AutomationPoint>& points, const std::vector<bool>& mask)
{
    std::vector<AutomationPoint> kept;
    for (size_t i = 0; i < points.size (); ++i)
        if (mask[i])
            kept.push_back (points[i]);
    points = std::move (kept);
}
} // namespace

bool refineCurveHandles (std::vector<AutomationPoint>& points, const HandleRefineSettings& s)
{
    const size_t n = points.size ();
    if (n < 3)
        return false;
    const double bpu = s.beatsPerUnit;
    bool changed = false;

    std::vector<AutomationPoint> flat;
    flat.reserve (n);
    // Grows a run from i for as long as its whole value range stays within flatRange, so a slow
    // drift cannot stretch a plateau without end.
    for (size_t i = 0; i < n;)
    {
        double lo = points[i].v, hi = lo, sum = lo;
        size_t f = i;
        while (f + 1 < n)
        {
            const double v = points[f + 1].v;
            if (std::max (hi, v) - std::min (lo, v) > s.flatRange)
                break;
            if (s.maxSpanBeats > 0.0 && (points[f + 1].t - points[i].t) * bpu > s.maxSpanBeats)
                break;
            lo = std::min (lo, v);
            hi = std::max (hi, v);
            sum += v;
            ++f;
        }
        const size_t count = f - i + 1;
        // A plateau needs at least three points and enough length in beats; it then shrinks to its
        // first and last point, both at the mean.
        if (count >= 3 && (points[f].t - points[i].t) * bpu >= s.minPlateauBeats)
        {
            double mean = sum / (double) count;
            // With a railSnap of 0.05, a mean of 0.97 becomes exactly 1 and one of 0.04 becomes 0.
            if (mean <= s.railSnap)
                mean = 0.0;
            else if (mean >= 1.0 - s.railSnap)
                mean = 1.0;
            mean = std::clamp (mean, 0.0, 1.0);
            auto first = points[i], last = points[f];
            first.v = last.v = mean;
            // Only the handles facing into the plateau are cleared; the outer ones still shape the
            // neighbouring segments.
            first.hox = first.hoy = 0.0;
            last.hix = last.hiy = 0.0;
            flat.push_back (first);
            flat.push_back (last);
            changed = true;
            i = f + 1;
        }
        else
            flat.push_back (points[i++]);
    }

    const size_t m = flat.size ();
    std::vector<bool> essential (m, false);
    essential.front () = essential.back () = true;
    for (size_t i = 1; i + 1 < m; ++i)
    {
        const double y = flat[i].v, a = flat[i - 1].v, b = flat[i + 1].v;
        // A spike stands out from both neighbours in the same direction; a step on one side alone
        // does not count.
        const bool spike =
            (y - a > s.spikeHeight && y - b > s.spikeHeight) || (a - y > s.spikeHeight && b - y > s.spikeHeight);
        const bool flatIn = std::abs (y - a) <= s.flatRange, flatOut = std::abs (b - y) <= s.flatRange;
        // Exactly one flat side marks the corner where a held level meets a movement, which a
        // merged segment would round off.
        essential[i] = spike || (flatIn != flatOut);
    }

    // Samples come from the curve with its plateaus already flattened, not from the original
    // points.
    const auto curve = asPitchCurve (flat);
    const SegmentFitLimits limits{s.straightDelta, s.rmsTolerance, s.rmsPerValue, s.maxTolerance};
    std::vector<AutomationPoint> out;
    if (refitSegmentRuns (
            flat, essential, limits, [] (const AutomationPoint& p) { return p.v; },
            [&curve] (double t) { return evaluatePitchCurve (curve, t); },
            [&] (size_t h, size_t e) { return s.maxSpanBeats > 0.0 && (flat[e].t - flat[h].t) * bpu > s.maxSpanBeats; },
            out))
        changed = true;

    // The refit writes a full list even when it replaces no stretch, so out is also valid when
    // only a plateau changed.
    if (changed)
        points = std::move (out);
    return changed;
}

void simplifyCurvePoints (std::vector<AutomationPoint>& points, int mode, double strength, double timeOffsetBeats,
                          double beatsPerUnit, double gridStep, bool skipRefine, bool fine, double scale,
                          double maxSpanBeats)
{
    if (points.size () <= 2 || mode == simplifyNone)
        return;

    std::vector<bool> mask;
    if (points.size () > 4000)
    {
        // This first thinning uses a fixed tolerance, independent of strength and scale, to cut
        // the work of the later passes.
        douglasPeuckerKeepMask (pairsOf (points), 0.0015, mask);
        if (std::count (mask.begin (), mask.end (), true) >= 2)
            keepMarked (points, mask);
    }

    const double s = strength, k = scale;
    // At strength 0.5 and scale 1 this is 0.033; fine ignores strength.
    const double geometric = (fine ? 0.002 : 0.05 * s + 0.008) * k;
    // The size is tested again because the thinning may have shortened the list.
    if (mode != simplifyMusical || points.size () < 4)
    {
        douglasPeuckerKeepMask (pairsOf (points), geometric, mask);
        keepMarked (points, mask);
        return;
    }

    MusicalFitSettings fit;
    // The value thresholds grow with strength and scale, while the beat thresholds stay fixed.
    fit.levelRange = (0.03 * s + 0.02) * k;
    fit.minHoldBeats = 0.1;
    fit.turnDepth = (0.18 * s + 0.05) * k;
    fit.splitTolerance = geometric;
    fit.gridStep = gridStep;
    fit.minAnchorSpacingBeats = 0.03;
    fit.gridWindowBeats = 0.045;
    fit.timeOffsetBeats = timeOffsetBeats;
    fit.beatsPerUnit = beatsPerUnit;
    fit.straightDelta = (0.07 * s + 0.05) * k;
    auto fitted = fitMusicalCurve (points, fit);

    if (! skipRefine && fitted.size () >= 2)
    {
        HandleRefineSettings refine;
        refine.flatRange = (0.05 * s + 0.04) * k;
        refine.straightDelta = (0.07 * s + 0.05) * k;
        refine.rmsTolerance = (0.05 * s + 0.03) * k;
        refine.maxTolerance = (0.07 * s + 0.06) * k;
        refine.rmsPerValue = 0.1 * k;
        refine.spikeHeight = 0.18 * k;
        refine.minPlateauBeats = 0.12;
        refine.railSnap = 0.05;
        refine.beatsPerUnit = beatsPerUnit;
        refine.maxSpanBeats = maxSpanBeats;
        refineCurveHandles (fitted, refine);
    }

    // A result that is too short or longer than its input is dropped, leaving the points as they
    // were after any thinning.
    if (fitted.size () >= 2 && fitted.size () <= points.size ())
        points = std::move (fitted);
}

} // namespace quirkstave
