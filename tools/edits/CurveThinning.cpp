/*
 * Reduces curves to the points they need and places slice boundaries along a speed curve. Both
 * thinning entry points share one template, which marks points in a keep list and then copies the
 * marked ones. The boundary function works separately: it sums the speed into a table and inverts
 * that table by interpolation.
 */
#include "tools/edits/CurveThinning.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quirkstave
{

namespace
{
// These overloads let one algorithm read either point type.
double valueOf (const PitchPoint& p) noexcept
{
    return p.p;
}

double valueOf (const AutomationPoint& p) noexcept
{
    return p.v;
}

template <typename Point>
std::vector<Point> thinned (const std::vector<Point>& points, double tolerance)
{
    if (points.size () < 3)
        return points;

    // Must start all false, because the marking only ever sets entries to true.
    std::vector<bool> keep (points.size (), false);
    thinCurvePoints (points, keep, 0, (int) points.size () - 1, tolerance);
    std::vector<Point> result;

    for (std::size_t i = 0; i < points.size (); ++i)
        if (keep[i])
            result.push_back (points[i]);

    return result;
}

double speedAt (const std::vector<AutomationPoint>& s, double t) noexcept
{
    if (s.size () < 2)
        return 1.0;

    if (t <= s.front ().t)
        return std::clamp (s.front ().v, 0.0, 1.0);

    if (t >= s.back ().t)
        return std::clamp (s.back ().v, 0.0, 1.0);

    for (std::size_t i = 0; i + 1 < s.size (); ++i)
    {
        const auto& a = s[i];
        const auto& b = s[i + 1];

        if (a.t <= t && t <= b.t)
        {
            if (b.t - a.t < 0.0001)
                return std::clamp (a.v, 0.0, 1.0);

            // Inside the curve the limits are 0.05..4, wider than the 0..1 applied at and beyond
            // its ends.
            return std::clamp (a.v + (b.v - a.v) * (t - a.t) / (b.t - a.t), 0.05, 4.0);
        }
    }

    return 1.0;
}
} // namespace

template <typename Point>
void thinCurvePoints (const std::vector<Point>& points, std::vector<bool>& keep, int first, int last, double tolerance)
{
    // keep must be as long as points; only the indices are checked against points.
    if (first < 0 || last >= (int) points.size () || last < first)
        return;

    keep[(std::size_t) first] = keep[(std::size_t) last] = true;

    // An explicit stack: a long ramp of points would otherwise recurse once per point.
    std::vector<std::pair<int, int>> ranges{{first, last}};

    while (! ranges.empty ())
    {
        const auto [i0, i1] = ranges.back ();
        ranges.pop_back ();

        if (i1 - i0 < 2)
            continue;

        const auto& a = points[(std::size_t) i0];
        const auto& b = points[(std::size_t) i1];
        // The lower bound prevents a division by zero when both ends share a time.
        const double span = std::max (b.t - a.t, 1e-9);
        double largest = -1.0;
        int at = -1;

        for (int i = i0 + 1; i < i1; ++i)
        {
            const auto& p = points[(std::size_t) i];
            // Vertical distance from the straight line between the ends: with (0, 0) and (1, 4), a
            // point (0.5, 3) lies 1 above the line's 2.
            const double d = std::abs (valueOf (p) - (valueOf (a) + (p.t - a.t) / span * (valueOf (b) - valueOf (a))));

            if (d > largest)
            {
                largest = d;
                at = i;
            }
        }

        if (largest <= tolerance)
            continue;

        // The farthest point becomes an end of both halves. Each half is shorter than its range,
        // so the loop terminates.
        keep[(std::size_t) at] = true;
        ranges.push_back ({at, i1});
        ranges.push_back ({i0, at});
    }
}

// The template body lives in this file, so other files can link only to the types instantiated
// here. A new point type also needs a valueOf overload.
template void thinCurvePoints (const std::vector<PitchPoint>&, std::vector<bool>&, int, int, double);
template void thinCurvePoints (const std::vector<AutomationPoint>&, std::vector<bool>&, int, int, double);

std::vector<PitchPoint> thinPitchPoints (const std::vector<PitchPoint>& points, double tolerance)
{
    return thinned (points, tolerance);
}

std::vector<AutomationPoint> thinLanePoints (const std::vector<AutomationPoint>& points, double tolerance)
{
    return thinned (points, tolerance);
}

std::vector<double> speedWarpedBoundaries (int slices, const std::vector<AutomationPoint>& speed)
{
    std::vector<double> table (257, 0.0);

    // Entry i holds the speed summed from 0 to i / 256, sampled at the middle of each step.
    for (int i = 0; i < 256; ++i)
        table[(std::size_t) i + 1] = table[(std::size_t) i] + speedAt (speed, (i + 0.5) / 256.0) / 256.0;

    const double total = table[256];

    if (total < 0.001 || slices < 1)
        return {};

    std::vector<double> boundaries;
    boundaries.reserve ((std::size_t) slices + 1);

    for (int k = 0; k <= slices; ++k)
    {
        // Each slice takes an equal share of the total. At constant speed 1, four slices give 0,
        // 0.25, 0.5, 0.75 and 1.
        const double v = (double) k / slices * total;
        double boundary = 1.0;

        for (int j = 0; j < 256; ++j)
            if (table[(std::size_t) j + 1] >= v)
            {
                // Interpolates within the first step that reaches v; the tiny addend avoids
                // dividing by zero where the table is flat.
                boundary =
                    (j + (v - table[(std::size_t) j]) / (table[(std::size_t) j + 1] - table[(std::size_t) j] + 1e-12))
                    / 256.0;
                break;
            }

        boundaries.push_back (boundary);
    }

    return boundaries;
}

} // namespace quirkstave
