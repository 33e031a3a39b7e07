/*
 * Reads, splits and crops lists of timed points joined by straight lines or cubic beziers, written
 * once for both point types through the valueOf and setValue overloads. Handles are offsets from
 * their point: hox and hoy leave the left point of a segment, hix and hiy lead into the right one.
 * Reading and splitting both solve for the bezier parameter at a time, splitting with tighter
 * tolerances. Cropping splits a working copy at the window edges, keeps the points between them
 * and rescales time to 0..1. The code expects lists in time order.
 */
#pragma once

// Shared internals of the curve code: the segment rule and the edits that work the same on pitch
// and automation points. Not part of the model's public surface.

#include "model/CurvePoints.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace quirkstave::detail
{

inline double valueOf (const PitchPoint& pt) noexcept
{
    return pt.p;
}
inline double valueOf (const AutomationPoint& pt) noexcept
{
    return pt.v;
}
inline void setValue (PitchPoint& pt, double value) noexcept
{
    pt.p = value;
}
inline void setValue (AutomationPoint& pt, double value) noexcept
{
    pt.v = value;
}

/** Limits x to 0..1; NaN gives 0, so that nothing downstream sees it. */
inline double clampUnit (double x) noexcept
{
    return x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0;
}

inline double bezier (double u, double y0, double y1, double y2, double y3) noexcept
{
    const double v = 1.0 - u;
    return v * v * v * y0 + 3.0 * v * v * u * y1 + 3.0 * v * u * u * y2 + u * u * u * y3;
}

/** Newton's method for the bezier parameter whose x (control x 0, x1, x2, 1) equals s. */
inline double solveBezierParameter (double s, double x1, double x2, int rounds, double valueTolerance,
                                    double slopeTolerance) noexcept
{
    // Starts at s itself, which is already the answer when x1 is 1/3 and x2 is 2/3.
    double u = s;

    for (int i = 0; i < rounds; ++i)
    {
        const double v = 1.0 - u;
        const double f = 3.0 * v * v * u * x1 + 3.0 * v * u * u * x2 + u * u * u - s;

        if (std::abs (f) < valueTolerance)
            break;

        const double slope = 3.0 * v * v * x1 + 6.0 * v * u * (x2 - x1) + 3.0 * u * u * (1.0 - x2);

        // Dividing by a slope near zero would throw the next step far off, so the current estimate
        // stands.
        if (std::abs (slope) < slopeTolerance)
            break;

        u = clampUnit (u - f / slope);
    }

    return u;
}

/** Value of the segment from a to b at t (t normally inside the segment). */
template <typename Point>
double segmentValue (const Point& a, const Point& b, double t) noexcept
{
    const double dt = b.t - a.t;
    const double va = valueOf (a), vb = valueOf (b);

    // Guards the division below; points stacked at one time read as the left value.
    if (dt < 1e-4)
        return va;

    const double s = (t - a.t) / dt;

    // The bezier would trace the same line here, since x and y both follow 3u² - 2u³; this saves
    // the solver.
    if (a.hox == 0.0 && a.hoy == 0.0 && b.hix == 0.0 && b.hiy == 0.0)
        return va + (vb - va) * s;

    // Handle times become fractions of the segment. The 0..1 limit keeps x from running backwards,
    // so one time has one value. With dt 2, hox 0.5 and hix -0.5, x1 is 0.25 and x2 is 0.75.
    const double x1 = clampUnit (a.hox / dt);
    const double x2 = clampUnit (1.0 + b.hix / dt);
    const double u = solveBezierParameter (s, x1, x2, 8, 1e-4, 1e-5);
    return bezier (u, va, va + a.hoy, vb + b.hiy, vb);
}

/** Index of the first point in [0, count) whose time is greater than t. */
template <typename Point>
std::size_t upperBoundByTime (const std::vector<Point>& points, std::size_t count, double t) noexcept
{
    std::size_t first = 0;

    while (count > 0)
    {
        const std::size_t step = count / 2;
        const std::size_t probe = first + step;

        // Equal times move the search right: times 0, 1, 1, 2 with t = 1 give index 3.
        if (! (t < points[probe].t))
        {
            first = probe + 1;
            count -= step + 1;
        }
        else
        {
            count = step;
        }
    }

    return first;
}

//==============================================================================
template <typename Point>
int splitCurveAt (std::vector<Point>& points, double t)
{
    // A point within 1e-6 of t is reused, so splitting twice at one time does not stack points.
    for (std::size_t i = 0; i < points.size (); ++i)
        if (std::abs (points[i].t - t) < 1e-6)
            return static_cast<int> (i);

    if (points.size () < 2 || t <= points.front ().t || t >= points.back ().t)
        return -1;

    std::size_t seg = points.size ();

    for (std::size_t i = 0; i + 1 < points.size (); ++i)
    {
        if (points[i].t <= t && t <= points[i + 1].t)
        {
            seg = i;
            break;
        }
    }

    // Reached when t is NaN or the list is out of order.
    if (seg == points.size ())
        return -1;

    Point& a = points[seg];
    Point& b = points[seg + 1];
    const double dt = b.t - a.t;
    const double va = valueOf (a), vb = valueOf (b);

    Point added{};
    added.t = t;

    if (dt < 1e-4)
    {
        setValue (added, va);
    }
    else if (a.hox == 0.0 && a.hoy == 0.0 && b.hix == 0.0 && b.hiy == 0.0)
    {
        setValue (added, va + (vb - va) * (t - a.t) / dt);
    }
    else
    {
        const double x1 = clampUnit (a.hox / dt);
        const double x2 = clampUnit (1.0 + b.hix / dt);
        const double s = (t - a.t) / dt;
        const double u = solveBezierParameter (s, x1, x2, 12, 1e-7, 1e-9);

        struct XY
        {
            double x, y;
        };
        const auto lerp = [u] (XY p, XY q) { return XY{p.x + (q.x - p.x) * u, p.y + (q.y - p.y) * u}; };

        const XY p0{a.t, va};
        const XY p1{a.t + x1 * dt, va + a.hoy};
        const XY p2{a.t + x2 * dt, vb + b.hiy};
        const XY p3{b.t, vb};
        // De Casteljau's construction: p0, q1, q2, sp and sp, r1, r2, p3 are the controls of the
        // two halves, which together trace the former curve.
        const XY q1 = lerp (p0, p1), m = lerp (p1, p2), r2 = lerp (p2, p3);
        const XY q2 = lerp (q1, m), r1 = lerp (m, r2);
        const XY sp = lerp (q2, r1);

        // a and b refer into the list, so they are written before the insert, which may move the
        // elements.
        a.hox = q1.x - p0.x;
        a.hoy = q1.y - p0.y;
        b.hix = r2.x - p3.x;
        b.hiy = r2.y - p3.y;
        setValue (added, sp.y);
        added.hix = q2.x - sp.x;
        added.hiy = q2.y - sp.y;
        added.hox = r1.x - sp.x;
        added.hoy = r1.y - sp.y;
    }

    points.insert (points.begin () + static_cast<std::ptrdiff_t> (seg + 1), added);
    return static_cast<int> (seg + 1);
}

/** Crop of a working copy (at least 2 points, b - a >= 1e-9) into out; work gets split points. */
template <typename Point>
void cropWorkingCopyInto (std::vector<Point>& work, double a, double b, std::vector<Point>& out)
{
    splitCurveAt (work, a);
    splitCurveAt (work, b);

    const double w = b - a;
    out.clear ();

    for (const auto& pt : work)
    {
        if (pt.t >= a - 1e-9 && pt.t <= b + 1e-9)
        {
            Point kept = pt;
            // Only time is stretched, so value handles stay as they are. In the window 0.25..0.75
            // a point at 0.375 moves to 0.25, and a time handle of 0.1 becomes 0.2.
            kept.t = clampUnit ((pt.t - a) / w);
            kept.hix /= w;
            kept.hox /= w;
            out.push_back (kept);
        }
    }

    // The outer handles belonged to segments that were cut away.
    if (out.size () >= 2)
    {
        out.front ().hix = 0.0;
        out.front ().hiy = 0.0;
        out.back ().hox = 0.0;
        out.back ().hoy = 0.0;
    }
    else
    {
        out = work;
    }
}

// Copies source unchanged when it has fewer than two points or the window is empty or reversed.
// scratch and destination must be different lists, since the crop clears its output before it
// reads the working copy.
template <typename Point>
void cropCurveInto (const std::vector<Point>& source, double a, double b, std::vector<Point>& destination,
                    std::vector<Point>& scratch)
{
    if (source.size () < 2 || b - a < 1e-9)
    {
        destination = source;
        return;
    }

    scratch.reserve (source.size () + 2);
    scratch = source;
    cropWorkingCopyInto (scratch, a, b, destination);
}

template <typename Point>
Point flatPoint (double t, double value) noexcept
{
    Point pt{};
    pt.t = t;
    setValue (pt, value);
    return pt;
}

// Part a..b of a curve stretched to 0..1, with evaluate supplying values where a crop cannot.
template <typename Point, typename Evaluate>
std::vector<Point> sliceCurve (const std::vector<Point>& points, double a, double b, Evaluate evaluate)
{
    if (points.size () < 2)
        return points;

    a = clampUnit (a);
    b = clampUnit (b);

    if (a <= 1e-9 && b >= 0.999999999)
        return points;

    // Also catches a reversed window; the result is a level line at the value at a.
    if (b - a < 1e-6)
    {
        const double va = evaluate (points, a);
        return {flatPoint<Point> (0.0, va), flatPoint<Point> (1.0, va)};
    }

    std::vector<Point> work = points;
    std::vector<Point> cropped;
    cropWorkingCopyInto (work, a, b, cropped);

    // Points that start after a or end before b leave the crop short of 0..1; a straight line
    // between the evaluated ends replaces it.
    if (cropped.size () >= 2 && cropped.front ().t <= 1e-6 && cropped.back ().t >= 0.999999)
        return cropped;

    return {flatPoint<Point> (0.0, evaluate (points, a)), flatPoint<Point> (1.0, evaluate (points, b))};
}

} // namespace quirkstave::detail
