/*
 * Works out a curve's value at one time from its point list. Each evaluator first settles the
 * empty list and times at or beyond the ends, then finds the two points around t and interpolates
 * between them. They differ in the value of an empty curve, in how the segment is found, and in
 * whether handles and clamping apply. The lists are only read and no state is kept.
 */
#include "model/CurveMath.h"
#include "model/detail/CurveTemplates.h"

#include <cmath>
#include <optional>

namespace quirkstave
{

using detail::segmentValue;

namespace
{
/** An empty curve is 0; before its first point or after its last it holds that point's value. */
std::optional<double> valueOutside (const std::vector<AutomationPoint>& points, double t) noexcept
{
    // Must come first, since front and back need at least one point.
    if (points.empty ())
        return 0.0;

    if (t <= points.front ().t)
        return points.front ().v;

    if (t >= points.back ().t)
        return points.back ().v;

    return std::nullopt;
}
} // namespace

double cubicBezier (double u, double y0, double y1, double y2, double y3) noexcept
{
    return detail::bezier (u, y0, y1, y2, y3);
}

double evaluateCurve (const std::vector<AutomationPoint>& points, double t) noexcept
{
    // Tests whether a value is present, not whether it is nonzero: an outside value of 0 returns
    // here too.
    if (const auto outside = valueOutside (points, t))
        return *outside;

    // A scan, not a bisection: on an unordered list the first segment that contains t decides.
    const std::size_t last = points.size () - 1;

    // Both ends are inclusive, so a t exactly on an inner point is answered by the segment ending
    // there.
    for (std::size_t i = 0; i < last; ++i)
        if (points[i].t <= t && t <= points[i + 1].t)
            return segmentValue (points[i], points[i + 1], t);

    // A NaN t ends up here: it fails every comparison above.
    return 0.0;
}

double AutomationCurve::curveValueAt (double t) const noexcept
{
    return evaluateCurve (*this, t);
}

double evaluatePitchCurve (const std::vector<PitchPoint>& points, double t) noexcept
{
    if (points.empty ())
        return 0.0;

    std::size_t count = points.size ();

    // Stops at one point, so a list made only of org points still has a first point to read. An
    // org point with an ordinary one after it stays in the curve.
    while (count > 1 && points[count - 1].org)
        --count;

    const PitchPoint& first = points.front ();

    if (t <= first.t)
    {
        if (first.t < 1e-4)
            return first.p;

        // Share of the way from time 0 to the first point. With that point at t = 0.2 and p = 4, t
        // = 0.1 gives s = 0.5 and, without handles, 2. The check above keeps this from dividing by
        // a time near 0.
        const double s = t / first.t;

        if (first.hix == 0.0 && first.hiy == 0.0)
        {
            // A far negative t would overflow the line; the origin is the only finite answer left.
            const double value = s * first.p;
            return std::isfinite (value) ? value : 0.0;
        }

        // The in-handle's x, rescaled so the first point lies at 1: hix = -0.05 at t = 0.2 gives
        // 0.75. The parameter u is solved from x first, then used for y.
        const double x2 = detail::clampUnit (1.0 + first.hix / first.t);
        const double u = detail::solveBezierParameter (s, 0.0, x2, 8, 1e-4, 1e-5);
        return detail::bezier (u, 0.0, 0.0, first.p + first.hiy, first.p);
    }

    const PitchPoint& lastPoint = points[count - 1];

    if (t >= lastPoint.t)
        return lastPoint.p;

    const std::size_t upper = detail::upperBoundByTime (points, count, t);

    // For rising times upper is already between 1 and count - 1; the guard keeps both indices
    // below valid for other input, such as NaN.
    if (upper == 0 || upper >= count)
        return lastPoint.p;

    return segmentValue (points[upper - 1], points[upper], t);
}

double evaluateUnitCurve (const std::vector<AutomationPoint>& points, double t) noexcept
{
    if (points.empty ())
        return 0.5;

    if (t <= points.front ().t)
        return detail::clampUnit (points.front ().v);

    if (t >= points.back ().t)
        return detail::clampUnit (points.back ().v);

    const std::size_t upper = detail::upperBoundByTime (points, points.size (), t);

    if (upper == 0 || upper >= points.size ())
        return 0.5;

    // Clamped after interpolation because handles can push a segment past 0..1 even between points
    // inside it.
    return detail::clampUnit (segmentValue (points[upper - 1], points[upper], t));
}

double evaluateCurveLinear (const std::vector<AutomationPoint>& points, double t) noexcept
{
    if (const auto outside = valueOutside (points, t))
        return *outside;

    for (std::size_t i = 0; i + 1 < points.size (); ++i)
    {
        const auto& a = points[i];
        const auto& b = points[i + 1];

        if (a.t <= t && t <= b.t)
        {
            const double dt = b.t - a.t;
            // A segment shorter than 1e-4 holds its left value, which avoids dividing by almost
            // nothing.
            return dt < 1e-4 ? a.v : a.v + (b.v - a.v) * (t - a.t) / dt;
        }
    }

    return points.back ().v;
}

} // namespace quirkstave
