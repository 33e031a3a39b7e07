#pragma once

#include "model/CurvePoints.h"

#include <utility>
#include <vector>

namespace quirkstave
{

/** Douglas-Peucker reduction of a curve to a number of points, for the Simplify dialog of lanes and
    CC automation. Distances are measured in the (time, value) plane as it stands, neither axis
    scaled. Pure functions: any thread. */
namespace pointreduction
{
using Pair = std::pair<double, double>; // (time, value)

/** How far a point lies from a span: from its segment, from the line through its ends, or above
    or below that line (from the first value when the span has no width). */
enum class SpanDistance
{
    toSegment,
    toLine,
    vertical
};

/** Marks the points strictly between first and last that the reduction keeps; the caller has marked
    both ends. A span shorter than 1e-12 measures from its first point; ties keep the lowest index.
    Works through a stack of spans, so no lane is too long for it. */
void douglasPeuckerSplit (const std::vector<Pair>& pairs, int first, int last, double tolerance,
                          std::vector<bool>& keep, SpanDistance distance = SpanDistance::toSegment);

/** How many points a tolerance keeps; a list of fewer than 2 points keeps itself. */
int countKeptPoints (const std::vector<Pair>& pairs, double tolerance);

/** The kept indices, ascending, both ends included. Needs at least 2 points. */
std::vector<int> keptPointIndices (const std::vector<Pair>& pairs, double tolerance);

/** At most max(target, 2) points of the curve as straight segments (handles and flags cleared), or
    the curve unchanged when it has no more than target points. Where no tolerance hits the goal
    exactly, fewer points come back than asked for. */
template <typename Point>
std::vector<Point> reduceToPointCount (const std::vector<Point>& points, int target);

/** The target the dialog shows first: 3/4 of the points within 2..64, or the remembered target
    (-1 when none) when it is at least 2 and no more than the points. */
int defaultTargetPoints (int count, int remembered) noexcept;

/** The tolerance reduceToPointCount settles on for these pairs and goal. */
double toleranceForGoal (const std::vector<Pair>& pairs, int goal);
} // namespace pointreduction

} // namespace quirkstave
