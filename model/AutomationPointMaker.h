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

/** The bipolar triangle wave, straight and without handles: 0, up to 1, down to -1, back to 0. The
    expression tool's triangle preset and the vibrato capture's triangle candidate are this curve.
    Any thread. */
inline std::vector<AutomationPoint> triangleWavePoints ()
{
    return {automationPoint (0.0, 0.0), automationPoint (0.25, 1.0), automationPoint (0.75, -1.0),
            automationPoint (1.0, 0.0)};
}

/** The same triangle as an LFO shape: the LFO window's second quick shape. Any thread. */
inline std::vector<AutomationPoint> triangleWaveShapePoints ()
{
    return triangleWavePoints ();
}

/** The same triangle under the name the LFO editors give their starting shape. Any thread. */
inline std::vector<AutomationPoint> defaultLfoShape ()
{
    return triangleWavePoints ();
}

} // namespace quirkstave
