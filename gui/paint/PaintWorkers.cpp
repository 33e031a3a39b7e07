#include "gui/paint/PaintWorkers.h"

#include <algorithm>

namespace quirkstave
{

size_t PaintWorkers::taperedBound (size_t count, int parts, int part) noexcept
{
    if (parts <= 0 || part >= parts)
        return count;
    if (part <= 0)
        return 0;
    // The share of the items before part: the integral of a density falling from 7/4 to 1/4.
    const double x = (double) part / (double) parts;
    return std::min (count, (size_t) ((double) count * x * (1.75 - 0.75 * x) + 0.5));
}

} // namespace quirkstave
