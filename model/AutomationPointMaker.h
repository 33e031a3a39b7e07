#pragma once

#include "model/CurvePoints.h"

namespace quirkstave
{

/** A value-curve point at (t, v) with its handle offsets, for curves written out in code. Any thread. */
inline AutomationPoint automationPoint (double t, double v, double hix = 0.0, double hiy = 0.0, double hox = 0.0,
                                        double hoy = 0.0) noexcept
{
    return AutomationPoint{t, v, hix, hiy, hox, hoy};
}

} // namespace quirkstave
