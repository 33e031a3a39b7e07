/*
 * Folds a pitch class into 0..11 and rounds it to a grid step.
 */
#include "model/EdoGrid.h"

#include <cmath>

namespace quirkstave
{

int EdoGrid::nearestDegree (int pitchClass) const noexcept
{
    if (divisions < 1)
        return 0;
    const int pc = ((pitchClass % 12) + 12) % 12;
    // With 5 divisions, 11 / 2.4 rounds to 5, which wraps to degree 0.
    const int degree = (int) (std::llround (pc / step ()) % divisions);
    return degree < 0 ? degree + divisions : degree;
}

} // namespace quirkstave
