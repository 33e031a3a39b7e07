#pragma once

#include "model/CurvePoints.h"

#include <vector>

namespace quirkstave::detail
{

/** Linear reading of a chop envelope (gap or velocity): the first value before the first point,
    the last after the last, the left value on a segment shorter than 1e-4, 1 where no segment
    contains x (an unordered list), and the only value of a one-point list. Empty gives 1. */
inline double chopEnvelopeValue (const std::vector<AutomationPoint>& points, double x) noexcept
{
    if (points.empty ())
        return 1.0;

    if (points.size () == 1 || x <= points.front ().t)
        return points.front ().v;

    if (x >= points.back ().t)
        return points.back ().v;

    for (std::size_t i = 0; i + 1 < points.size (); ++i)
    {
        const auto& a = points[i];
        const auto& b = points[i + 1];

        if (a.t <= x && x <= b.t)
        {
            const double dt = b.t - a.t;
            return dt < 1e-4 ? a.v : a.v + (b.v - a.v) * (x - a.t) / dt;
        }
    }

    return 1.0;
}

} // namespace quirkstave::detail
