/*
 * Reduces a densely sampled curve to a few points, with Bezier handles where a glide bends. Both
 * fitMusicalCurve overloads go through fitMusical, which copies times and values into arrays, runs
 * MusicalFitter and builds the result from the marks it leaves for each sample. The passes share
 * those marks and depend on their order: held levels come first because later passes skip their
 * interior, then turns and splits add anchors, and pruning and merging take away those not needed.
 * Samples must come in rising time.
 */
#include "model/CurveMath.h"
#include "model/CurveSimplify.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace quirkstave
{

namespace
{
template <typename Point>
double valueOf (const Point& pt) noexcept
{
    if constexpr (std::is_same_v<Point, PitchPoint>)
        return pt.p;
    else
        return pt.v;
}

template <typename Point>
void setValue (Point& pt, double v) noexcept
{
    if constexpr (std::is_same_v<Point, PitchPoint>)
        pt.p = v;
    else
        pt.v = v;
}

// Marks a sample that has no held level. The tests compare with 1e8, so real values must stay
// below that.
constexpr double noLevel = 1e9;

// Offsets from an anchor: out shapes the span after it, in the span before it.
struct Handles
{
    double outX = 0.0, outY = 0.0, inX = 0.0, inY = 0.0;
    bool hasOut = false, hasIn = false;
};

// The starting rms of 1e9 means refused, since it passes no limit. A low rms with curved false
// means a straight line is good enough and no handles are needed.
struct SpanFitResult
{
    double rms = 1e9;
    bool curved = false;
    double outX = 0.0, outY = 0.0, inX = 0.0, inY = 0.0;
};

// Holds references to the arrays and settings, so these must outlive it. The constructor touches
// the first and last sample, so the arrays may not be empty.
class MusicalFitter
{
    const std::vector<double>& x;
    const std::vector<double>& y;
    const MusicalFitSettings& s;
    // Has to stand before the vectors: members are initialised in the order they are declared, and
    // the vectors take their size from n.
    const size_t n;

public:
    MusicalFitter (const std::vector<double>& xs, const std::vector<double>& ys, const MusicalFitSettings& settings)
        : x (xs), y (ys), s (settings), n (xs.size ()), kept (n, false), turning (n, false), levelEnd (n, false),
          inside (n, false), level (n, noLevel), levelId (n, -1), handles (n)
    {
        kept.front () = kept.back () = true;
        turning.front () = turning.back () = true;
    }

    void run ()
    {
        findLevels ();
        stretchToEnds ();
        markTurningPoints ();
        gridPass ();
        splitGlides ();
        pruneAnchors ();
        mergeSpans ();
        refitSpans ();
    }

    // kept samples become points of the result; turning marks peaks, troughs and kept samples on
    // the grid; levelEnd marks the two ends of a hold, which pruning spares and merging does not
    // cross; inside marks the samples between them.
    std::vector<bool> kept, turning, levelEnd, inside;
    std::vector<double> level;
    std::vector<int> levelId;
    std::vector<Handles> handles;

private:
    int nextLevelId = 0;

    double beats (size_t a, size_t b) const noexcept { return (x[b] - x[a]) * s.beatsPerUnit; }
    bool hasLevel (size_t i) const noexcept { return level[i] < 1e8; }
    // Compares the values and not the ids, so ends of two different holds at the same value count
    // too.
    bool endsOfOneLevel (size_t a, size_t b) const noexcept
    {
        return hasLevel (a) && hasLevel (b) && std::abs (level[a] - level[b]) < 1e-9;
    }
    // A hold's end stands at the mean of the hold and not at its own sample, so that glides meet
    // the flat part exactly.
    double endValue (size_t i) const noexcept { return hasLevel (i) ? level[i] : y[i]; }

    void findLevels ()
    {
        size_t i = 0;
        while (i + 1 < n)
        {
            double lo = y[i], hi = y[i];
            size_t f = i;
            // Grows the run while its whole range, not just the step between neighbours, stays
            // within levelRange. With 0.3, the values 60, 60.1, 60.2, 60.35 stop after the third,
            // so a slow drift does not pass for a hold.
            while (f + 1 < n && std::max (hi, y[f + 1]) - std::min (lo, y[f + 1]) <= s.levelRange)
            {
                ++f;
                lo = std::min (lo, y[f]);
                hi = std::max (hi, y[f]);
            }
            const double duration = beats (i, f);
            const size_t length = f - i + 1;
            const size_t before = i >= length ? i - length : 0;
            const size_t after = std::min (f + length, n - 1);
            const double into = y[i] - y[before], outOf = y[after] - y[f];
            // A short run that the curve enters and leaves in the same direction is a slow moment
            // in a glide, not a hold. Coming from 59 to 60 and going on to 61 gives 1 * 1 > 0, so
            // it is skipped. The samples compared lie one run length away on either side.
            if (duration < 0.35 && into * outOf > 0.0 && std::abs (into) > s.levelRange
                && std::abs (outOf) > s.levelRange)
            {
                // Moves on by at least one sample, as a run of a single sample has f equal to i.
                i = std::max (i + 1, f);
                continue;
            }
            if (f - i >= 2 && duration >= s.minHoldBeats)
            {
                double sum = 0.0;
                for (size_t k = i; k <= f; ++k)
                    sum += y[k];
                const double mean = sum / (double) length;
                const int id = nextLevelId++;
                for (const size_t e : {i, f})
                {
                    kept[e] = turning[e] = levelEnd[e] = true;
                    inside[e] = false;
                    level[e] = mean;
                    levelId[e] = id;
                }
                for (size_t k = i + 1; k < f; ++k)
                    inside[k] = true;
                i = f;
                continue;
            }
            ++i;
        }
    }

    // Moves one end of a hold from source to newEnd; the samples from..to, with source among them,
    // become its interior. The loop leaves level and levelId alone, so they can still be copied
    // from source afterwards.
    void absorb (size_t from, size_t to, size_t source, size_t newEnd)
    {
        for (size_t k = from; k <= to; ++k)
        {
            kept[k] = turning[k] = levelEnd[k] = false;
            inside[k] = true;
        }
        kept[newEnd] = turning[newEnd] = levelEnd[newEnd] = true;
        inside[newEnd] = false;
        level[newEnd] = level[source];
        levelId[newEnd] = levelId[source];
    }

    bool allNear (size_t a, size_t b, double value) const noexcept
    {
        for (size_t k = a; k <= b; ++k)
            if (std::abs (y[k] - value) > 0.5)
                return false;
        return true;
    }

    void stretchToEnds ()
    {
        // A brief lead-in before the first hold, or tail after the last, is taken into the hold if
        // its samples stay near the level. With an anchor spacing of 0.1 beats the window is 0.25
        // beats.
        const double window = std::max (2.5 * s.minAnchorSpacingBeats, 0.05);
        // An endpoint of the level that already holds the curve's start (end) is left alone: stretching it
        // would unmark that level's far end and the level would lose its flat pair.
        const auto ownLevel = [this] (size_t end, size_t k) { return hasLevel (end) && levelId[k] == levelId[end]; };
        // Just the first level end found is tried, since the loop stops there whether or not it
        // could be stretched.
        for (size_t k = 1; k < n; ++k)
            if (levelEnd[k])
            {
                if (hasLevel (k) && ! ownLevel (0, k) && beats (0, k) <= window && allNear (0, k, level[k]))
                    absorb (1, k, k, 0);
                break;
            }
        // Counts from n - 2 down to 0; the test comes before the decrement, so the unsigned index
        // does not wrap inside the loop.
        for (size_t k = n - 1; k-- > 0;)
            if (levelEnd[k])
            {
                if (hasLevel (k) && ! ownLevel (n - 1, k) && beats (k, n - 1) <= window && allNear (k, n - 1, level[k]))
                    absorb (k, n - 2, k, n - 1);
                break;
            }
    }

    void markTurningPoints ()
    {
        std::vector<size_t> candidates;
        for (size_t i = 1; i + 1 < n; ++i)
        {
            if (inside[i])
                continue;
            const double a = y[i - 1], v = y[i], b = y[i + 1];
            const bool peak = v >= a && v >= b && (v > a || v > b);
            const bool trough = v <= a && v <= b && (v < a || v < b);
            if (peak || trough)
                candidates.push_back (i);
        }
        for (size_t c = 0; c < candidates.size (); ++c)
        {
            const size_t i = candidates[c];
            const double previous = c == 0 ? y.front () : y[candidates[c - 1]];
            const double next = c + 1 == candidates.size () ? y.back () : y[candidates[c + 1]];
            // A turn must stand out from both neighbouring candidates, even from ones that are
            // dropped themselves. With a turnDepth of 0.5, the 61 in 60, 61, 60.8, 62 differs by 1
            // and by 0.2, so it is not marked.
            if (std::min (std::abs (y[i] - previous), std::abs (y[i] - next)) >= s.turnDepth)
            {
                kept[i] = turning[i] = true;
                // A hold's end that is also a turn loses its shield against pruning and merging,
                // but keeps its level, which is still written out if the point survives.
                levelEnd[i] = false;
            }
        }
    }

    void gridPass ()
    {
        // Written as negations so that NaN settings skip the pass too.
        if (! (s.gridStep > 1e-6) || ! (s.beatsPerUnit > 1e-9))
            return;
        auto beatOf = [this] (size_t i) { return x[i] * s.beatsPerUnit + s.timeOffsetBeats; };
        const double firstBeat = beatOf (0), lastBeat = beatOf (n - 1);
        size_t at = 0;
        // The first grid line at or after the start: with a step of 0.25 and a first beat of 0.6
        // it is 0.75. If the last beat is 1.3, lines is 2, for 0.75, 1.0 and 1.25.
        const double firstLine = std::ceil (firstBeat / s.gridStep - 1e-12) * s.gridStep;
        const auto lines = (long long) std::floor ((lastBeat + 1e-9 - firstLine) / s.gridStep);
        for (long long m = 0; m <= lines && lines < 10000000; ++m)
        {
            const double line = firstLine + (double) m * s.gridStep;
            // Finds the sample nearest the line. Lines and samples both rise, so at never goes
            // back and the samples are walked once in all.
            while (at + 1 < n && std::abs (beatOf (at + 1) - line) <= std::abs (beatOf (at) - line))
                ++at;
            // Marks samples that are already anchors and adds none of its own.
            if (! inside[at] && std::abs (beatOf (at) - line) <= s.gridWindowBeats && kept[at])
            {
                turning[at] = true;
                levelEnd[at] = false;
            }
        }
    }

    // Ramer-Douglas-Peucker: keeps the sample farthest from the chord, then does the same on both
    // sides of it. For 0, 0.8, 1 at even times the chord gives 0.5 in the middle, so with a
    // tolerance of 0.1 the middle sample is kept. The explicit stack spares long curves a deep
    // recursion.
    void splitRange (size_t first, size_t last)
    {
        std::vector<std::pair<size_t, size_t>> spans{{first, last}};
        while (! spans.empty ())
        {
            const auto [a, b] = spans.back ();
            spans.pop_back ();
            if (b - a < 2)
                continue;
            const double dx = x[b] - x[a];
            double worst = -1.0;
            size_t f = a;
            for (size_t i = a + 1; i < b; ++i)
            {
                const double line = dx <= 1e-12 ? y[a] : y[a] + (y[b] - y[a]) * (x[i] - x[a]) / dx;
                const double d = std::abs (y[i] - line);
                if (d > worst)
                {
                    worst = d;
                    f = i;
                }
            }
            if (! (worst > s.splitTolerance))
                continue;
            kept[f] = true;
            spans.emplace_back (a, f);
            spans.emplace_back (f, b);
        }
    }

    void splitGlides ()
    {
        // The bounds are gathered before any splitting, so anchors added below do not become
        // bounds themselves. The stretch between the two ends of a hold is left out, or its small
        // wobble could bring anchors back.
        std::vector<size_t> marked;
        for (size_t i = 0; i < n; ++i)
            if (kept[i] || turning[i] || levelEnd[i])
                marked.push_back (i);
        for (size_t k = 0; k + 1 < marked.size (); ++k)
            if (! endsOfOneLevel (marked[k], marked[k + 1]))
                splitRange (marked[k], marked[k + 1]);
    }

    std::vector<size_t> anchors () const
    {
        std::vector<size_t> list;
        for (size_t i = 0; i < n; ++i)
            if (kept[i])
                list.push_back (i);
        return list;
    }

    void pruneAnchors ()
    {
        if (! (s.minAnchorSpacingBeats > 1e-9))
            return;
        const double lineReach = std::max (0.05, 1.5 * s.splitTolerance);
        // Each removal gives its neighbours new neighbours, so passes repeat until one removes
        // nothing. The first and last anchors are not tested.
        for (bool removed = true; removed;)
        {
            removed = false;
            auto list = anchors ();
            for (size_t a = 1; a + 1 < list.size ();)
            {
                const size_t p = list[a - 1], k = list[a], q = list[a + 1];
                bool drop = false;
                if ((beats (p, k) <= s.minAnchorSpacingBeats || beats (k, q) <= s.minAnchorSpacingBeats)
                    && ! levelEnd[k])
                {
                    auto nearLevel = [&] (size_t j)
                    { return levelEnd[j] && hasLevel (j) && std::abs (level[j] - y[k]) <= 1.2 * s.turnDepth; };
                    // A small turn right beside a hold counts as part of settling into it or
                    // leaving it.
                    if (turning[k] && (nearLevel (p) || nearLevel (q)))
                        drop = true;
                    else
                    {
                        const double span = x[q] - x[p];
                        const double u = span <= 1e-12 ? 0.0 : (x[k] - x[p]) / span;
                        // Other crowded anchors go if the line between their neighbours passes
                        // close by. With a splitTolerance of 0.1 the reach is 0.15, so 61.1
                        // halfway between 60 and 62 is dropped.
                        drop = std::abs (y[k] - (y[p] + (y[q] - y[p]) * u)) <= lineReach;
                    }
                }
                if (drop)
                {
                    kept[k] = false;
                    list.erase (list.begin () + (std::ptrdiff_t) a);
                    removed = true;
                }
                else
                    ++a;
            }
        }
    }

    double maxRms () const noexcept { return std::max (1.4 * s.splitTolerance, 0.02); }

    // Robust largest residual: one stray sample does not count.
    template <typename Residual>
    static void measure (size_t a, size_t b, Residual&& residual, double& rms, double& robust)
    {
        double sum = 0.0, previous = 0.0;
        robust = 0.0;
        for (size_t i = a; i <= b; ++i)
        {
            const double r = std::abs (residual (i));
            sum += r * r;
            // Takes the smaller of two neighbouring residuals: 0.01, 0.9, 0.02 gives 0.02, while
            // 0.9 followed by 0.8 gives 0.8.
            robust = std::max (robust, std::min (r, previous));
            previous = r;
        }
        rms = std::sqrt (sum / (double) (b - a + 1));
    }

    SpanFitResult fitSpan (size_t a, size_t b) const
    {
        SpanFitResult result;
        const double span = x[b] - x[a];
        // Two unknowns need at least two samples between the ends. The upper bound limits the
        // work, as mergeSpans fits ever longer spans from the same anchor.
        if (span < 1e-9 || b - a < 3 || b - a > 4000)
            return result;
        const double ya = endValue (a), yb = endValue (b);
        const double maxDev = 2.5 * maxRms ();
        // Ends of nearly the same value try a straight line first and need no handles if it fits.
        // If it does not, as with a bulge between them, the cubic below is tried.
        if (std::abs (yb - ya) < s.straightDelta)
        {
            double rms = 0.0, robust = 0.0;
            measure (
                a, b, [&] (size_t i) { return y[i] - (ya + (yb - ya) * (x[i] - x[a]) / span); }, rms, robust);
            if (rms <= maxRms () && robust <= maxDev)
            {
                result.rms = rms;
                return result;
            }
        }
        // Least squares for a cubic Bezier whose ends are fixed at ya and yb, leaving the two
        // inner control values c1 and c2. rest is the part of a sample the ends do not explain;
        // the sums form a 2 by 2 system solved by determinants. Handles at a third of the span
        // make time run evenly with u, which is why u can be taken straight from x.
        double a11 = 0.0, a12 = 0.0, a22 = 0.0, r1 = 0.0, r2 = 0.0, lo = ya, hi = ya;
        for (size_t i = a; i <= b; ++i)
        {
            const double u = (x[i] - x[a]) / span, w = 1.0 - u;
            const double b0 = w * w * w, b1 = 3.0 * w * w * u, b2 = 3.0 * w * u * u, b3 = u * u * u;
            const double rest = y[i] - b0 * ya - b3 * yb;
            a11 += b1 * b1;
            a12 += b1 * b2;
            a22 += b2 * b2;
            r1 += b1 * rest;
            r2 += b2 * rest;
            lo = std::min (lo, y[i]);
            hi = std::max (hi, y[i]);
        }
        const double det = a11 * a22 - a12 * a12;
        if (std::abs (det) < 1e-12)
            return result;
        // Held within the range of the samples, so the curve cannot overshoot them: a Bezier stays
        // within the span of its control values.
        const double c1 = std::clamp ((r1 * a22 - r2 * a12) / det, lo, hi);
        const double c2 = std::clamp ((a11 * r2 - a12 * r1) / det, lo, hi);
        PitchCurve two (2);
        two[0].t = x[a];
        two[0].p = ya;
        two[0].hox = span / 3.0;
        two[0].hoy = c1 - ya;
        two[1].t = x[b];
        two[1].p = yb;
        two[1].hix = -span / 3.0;
        two[1].hiy = c2 - yb;
        double rms = 0.0, robust = 0.0;
        // Measured on the curve as it will be evaluated, so what the clamping changed counts as
        // well. The caller still has to compare rms with its own limit.
        measure (
            a, b, [&] (size_t i) { return y[i] - evaluatePitchCurve (two, x[i]); }, rms, robust);
        if (robust > maxDev)
            return result;
        result.rms = rms;
        result.curved = true;
        result.outX = two[0].hox;
        result.outY = two[0].hoy;
        result.inX = two[1].hix;
        result.inY = two[1].hiy;
        return result;
    }

    void store (size_t a, size_t b, const SpanFitResult& fit)
    {
        if (! fit.curved)
            return;
        handles[a].outX = fit.outX;
        handles[a].outY = fit.outY;
        handles[a].hasOut = true;
        handles[b].inX = fit.inX;
        handles[b].inY = fit.inY;
        handles[b].hasIn = true;
    }

    // From each anchor, reaches for the farthest later one that a single span can fit, drops the
    // anchors between and goes on from there.
    void mergeSpans ()
    {
        const auto list = anchors ();
        const double limit = maxRms ();
        size_t a = 0;
        while (a + 1 < list.size ())
        {
            size_t best = 0;
            SpanFitResult bestFit;
            for (size_t b = a + 1; b < list.size (); ++b)
            {
                // A span may end at a hold's end but not run across it.
                if (b >= a + 2 && levelEnd[list[b - 1]])
                    break;
                // The flat part of a hold is not fitted. best stays 0 and the walk moves on to the
                // hold's other end.
                if (levelId[list[a]] >= 0 && levelId[list[a]] == levelId[list[b]])
                    break;
                const auto fit = fitSpan (list[a], list[b]);
                if (fit.rms <= limit)
                {
                    best = b;
                    bestFit = fit;
                }
                else if (b > a + 1)
                    break;
            }
            // Only spans that remove an anchor are stored here. Those between direct neighbours
            // are left to refitSpans.
            if (best > a + 1)
            {
                for (size_t k = a + 1; k < best; ++k)
                    kept[list[k]] = false;
                store (list[a], list[best], bestFit);
            }
            a = best > 0 ? best : a + 1;
        }
    }

    void refitSpans ()
    {
        const auto list = anchors ();
        const double limit = maxRms ();
        for (size_t k = 0; k + 1 < list.size (); ++k)
        {
            const size_t a = list[k], b = list[k + 1];
            if (handles[a].hasOut || handles[b].hasIn || b - a < 3 || endsOfOneLevel (a, b) || x[b] - x[a] < 1e-9)
                continue;
            const double ya = endValue (a), yb = endValue (b);
            double sum = 0.0;
            for (size_t i = a + 1; i < b; ++i)
            {
                const double r = y[i] - (ya + (yb - ya) * (x[i] - x[a]) / (x[b] - x[a]));
                sum += r * r;
            }
            const double lineRms = std::sqrt (sum / (double) (b - a - 1));
            // A line this close is left straight: with a limit of 0.14, anything up to 0.056.
            if (lineRms <= 0.4 * limit)
                continue;
            const auto fit = fitSpan (a, b);
            // The curve has to beat the line by at least a fifth to be worth its handles.
            if (fit.rms <= limit && fit.rms < 0.8 * lineRms)
                store (a, b, fit);
        }
    }
};

template <typename Point>
std::vector<Point> fitMusical (const std::vector<Point>& points, const MusicalFitSettings& settings)
{
    const size_t n = points.size ();
    if (n <= 2)
        return points;
    std::vector<double> xs (n), ys (n);
    for (size_t i = 0; i < n; ++i)
    {
        xs[i] = points[i].t;
        ys[i] = valueOf (points[i]);
    }
    MusicalFitter fitter (xs, ys, settings);
    fitter.run ();

    std::vector<Point> out;
    for (size_t i = 0; i < n; ++i)
    {
        if (! fitter.kept[i])
            continue;
        Point pt = points[i];
        // Both ends of a hold get the same value and no handles, so the stretch between them is
        // exactly flat.
        if (fitter.level[i] < 1e8)
        {
            setValue (pt, fitter.level[i]);
            pt.hix = pt.hiy = pt.hox = pt.hoy = 0.0;
            pt.broken = false;
        }
        const auto& h = fitter.handles[i];
        // Comes after the level has cleared the handles: a glide may curve away from a hold while
        // the handle on the flat side stays zero, which is why the point is broken.
        if (h.hasOut)
        {
            pt.hox = h.outX;
            pt.hoy = h.outY;
            pt.broken = true;
        }
        if (h.hasIn)
        {
            pt.hix = h.inX;
            pt.hiy = h.inY;
            pt.broken = true;
        }
        out.push_back (pt);
    }
    if (out.size () < 2)
        return points;
    return out;
}
} // namespace

std::vector<PitchPoint> fitMusicalCurve (const std::vector<PitchPoint>& points, const MusicalFitSettings& settings)
{
    return fitMusical (points, settings);
}

std::vector<AutomationPoint> fitMusicalCurve (const std::vector<AutomationPoint>& points,
                                              const MusicalFitSettings& settings)
{
    return fitMusical (points, settings);
}

} // namespace quirkstave
