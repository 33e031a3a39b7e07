#pragma once

#include "model/CurvePoints.h"

#include <vector>

namespace quirkstave
{

/** Douglas-Peucker on (time, value), measuring vertical distance: marks in keep the points
    between first and last (both kept) that the curve needs within the tolerance. Handles play no
    part. Any thread. */
template <typename Point>
void thinCurvePoints (const std::vector<Point>& points, std::vector<bool>& keep, int first, int last, double tolerance);

/** The points a thinning keeps, unchanged, in their order. */
std::vector<PitchPoint> thinPitchPoints (const std::vector<PitchPoint>& points, double tolerance);
std::vector<AutomationPoint> thinLanePoints (const std::vector<AutomationPoint>& points, double tolerance);

/** n + 1 slice boundaries in 0..1 whose spacing follows a speed curve (faster packs slices
    closer); empty when the curve is 0 nearly everywhere. Any thread. */
std::vector<double> speedWarpedBoundaries (int slices, const std::vector<AutomationPoint>& speed);

} // namespace quirkstave
