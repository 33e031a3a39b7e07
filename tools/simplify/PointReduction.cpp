/*
 * Reduces a curve to a wanted number of points by searching for the Douglas-Peucker tolerance that
 * leaves that many. reduceToPointCount turns the points into pairs, bisects for a tolerance,
 * raises it if too many points remain, and copies the survivors. The counting and index functions
 * share one marking pass, and no state is kept between calls.
 */
#include "tools/simplify/PointReduction.h"

#include <algorithm>
#include <cmath>

namespace quirkstave::pointreduction
{

// Entries of keep are set but not cleared, so the mask must come in with one entry per pair and
// false where nothing is decided yet.
void douglasPeuckerSplit (const std::vector<Pair>& pairs, int first, int last, double tolerance,
                          std::vector<bool>& keep, SpanDistance distance)
{
    // Spans wait on a stack of their own: a lane of many points must not recurse as deep.
    std::vector<std::pair<int, int>> spans{{first, last}};
    while (! spans.empty ())
    {
        const auto [a, b] = spans.back ();
        spans.pop_back ();
        if (b - a <= 1)
            continue;
        const double xa = pairs[(size_t) a].first, ya = pairs[(size_t) a].second;
        const double dx = pairs[(size_t) b].first - xa, dy = pairs[(size_t) b].second - ya;
        const double l2 = dx * dx + dy * dy, length = std::sqrt (l2);
        double dmax = -1.0;
        int f = -1;
        for (int i = a + 1; i < b; ++i)
        {
            const double px = pairs[(size_t) i].first - xa, py = pairs[(size_t) i].second - ya;
            double d;
            if (distance == SpanDistance::vertical)
                d = std::abs (dx) <= 1e-9 ? std::abs (py) : std::abs (py - px * dy / dx);
            else if (l2 < 1e-12)
                d = std::hypot (px, py);
            else if (distance == SpanDistance::toLine)
                d = std::abs (px * dy - py * dx) / length;
            else
            {
                // u is where the point projects onto the span, 0 at a and 1 at b. Clamping makes a
                // point beyond an end measure to that end rather than to the extended line.
                const double u = std::clamp ((px * dx + py * dy) / l2, 0.0, 1.0);
                d = std::hypot (px - u * dx, py - u * dy);
            }
            if (d > dmax)
            {
                dmax = d;
                f = i;
            }
        }
        // A distance equal to the tolerance is dropped, so even tolerance 0 removes points lying
        // exactly on the span.
        if (f < 0 || dmax <= tolerance)
            continue;
        keep[(size_t) f] = true;
        // f is already marked, so both halves again have marked ends. The order of the halves does
        // not change the mask.
        spans.emplace_back (f, b);
        spans.emplace_back (a, f);
    }
}

namespace
{
// Needs a non-empty list, as front and back are written unconditionally; both callers return early
// below two pairs.
std::vector<bool> keepMarks (const std::vector<Pair>& pairs, double tolerance)
{
    const int n = (int) pairs.size ();
    std::vector<bool> keep ((size_t) n, false);
    keep.front () = true;
    keep.back () = true;
    douglasPeuckerSplit (pairs, 0, n - 1, tolerance, keep);
    return keep;
}

template <typename Point>
Point straightCopy (const Point& in)
{
    Point out;
    out.t = in.t;
    if constexpr (std::is_same_v<Point, PitchPoint>)
        out.p = in.p;
    else
        out.v = in.v;
    return out;
}

template <typename Point>
double valueOf (const Point& pt)
{
    if constexpr (std::is_same_v<Point, PitchPoint>)
        return pt.p;
    else
        return pt.v;
}
} // namespace

int countKeptPoints (const std::vector<Pair>& pairs, double tolerance)
{
    if (pairs.size () < 2)
        return (int) pairs.size ();
    const auto keep = keepMarks (pairs, tolerance);
    return (int) std::count (keep.begin (), keep.end (), true);
}

std::vector<int> keptPointIndices (const std::vector<Pair>& pairs, double tolerance)
{
    std::vector<int> kept;
    if (pairs.size () < 2)
        return kept;
    const auto keep = keepMarks (pairs, tolerance);
    for (size_t i = 0; i < keep.size (); ++i)
        if (keep[i])
            kept.push_back ((int) i);
    return kept;
}

double toleranceForGoal (const std::vector<Pair>& pairs, int goal)
{
    // lo is a tolerance that kept too many points, hi one that kept too few, and best the last
    // that kept too few. best stays 0 if none did.
    double lo = 0.0, hi = 1.0, best = 0.0;
    for (int round = 0; round < 50; ++round)
    {
        const double mid = (lo + hi) / 2.0;
        const int k = countKeptPoints (pairs, mid);
        if (k == goal)
            return mid;
        if (k < goal)
        {
            best = mid;
            hi = mid;
        }
        else
            lo = mid;
    }
    return best;
}

template <typename Point>
std::vector<Point> reduceToPointCount (const std::vector<Point>& points, int target)
{
    if (target >= (int) points.size ())
        return points;
    if (points.size () < 2)
        return {straightCopy (points.front ())};
    std::vector<Pair> pairs;
    pairs.reserve (points.size ());
    for (const auto& pt : points)
        pairs.emplace_back (pt.t, valueOf (pt));
    const int goal = std::max (target, 2);
    double tolerance = toleranceForGoal (pairs, goal);
    auto kept = keptPointIndices (pairs, tolerance);
    while ((int) kept.size () > goal && tolerance < 1.0)
    {
        // Multiplying 0 would stay at 0, so the climb starts at 1e-4 and then grows by a tenth
        // each round.
        tolerance = std::max (tolerance * 1.1, 1e-4);
        kept = keptPointIndices (pairs, tolerance);
    }
    std::vector<Point> out;
    out.reserve (kept.size ());
    for (const int i : kept)
        out.push_back (straightCopy (points[(size_t) i]));
    return out;
}

// The template's body is in this source file, so another point type needs its own instantiation
// here to link.
template std::vector<PitchPoint> reduceToPointCount (const std::vector<PitchPoint>&, int);
template std::vector<AutomationPoint> reduceToPointCount (const std::vector<AutomationPoint>&, int);

int defaultTargetPoints (int count, int remembered) noexcept
{
    const int c = std::clamp (count, 2, 64);
    if (remembered >= 2)
        return std::min (c, remembered);
    // 10 points give 7.5 and so 8, 6 give 4.5 and so 4, and 100 are first capped at 64 and give
    // 48.
    return std::clamp ((int) std::nearbyint (0.75 * c), 2, c); // the default rounding mode: halves to even
}

} // namespace quirkstave::pointreduction
