#pragma once

#include "model/CurvePoints.h"

#include <cstdint>
#include <vector>

namespace quirkstave
{

/** One ramp as the Ramp Generator hands it out. */
struct RampSettings
{
    double depth = 12.0; // semitones across the shape's -1..1
    double time = 0.25;  // beats
    bool atEnd = false;
    bool extend = false;
    bool randomDepth = false;
    std::uint32_t seed = 0;
    std::vector<AutomationPoint> shape; // empty: a straight rise from half the depth below
};

/** A note's timing and pitch points. */
struct PitchCurveSpan
{
    double start = 0.0, length = 1.0;
    std::vector<PitchPoint> points;
};

/** The shape laid into the first (or last) fraction of a note, values scaled and offset. */
std::vector<PitchPoint> placeRampShape (const std::vector<AutomationPoint>& shape, double fraction, bool atEnd,
                                        double valueScale, double valueOffset);

/** The note with the ramp merged into its start or end, taking time from it or, extended, adding
    it. Pure; any thread. */
PitchCurveSpan applyRampToPitchCurve (const PitchCurveSpan& in, const RampSettings& settings, double depthFactor);

} // namespace quirkstave
