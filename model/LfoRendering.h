#pragma once

#include "model/NoteData.h"

#include <cstddef>
#include <functional>

namespace quirkstave
{

/** Cycle bookkeeping of an LFO over its span. */
struct LfoTiming
{
    double baseCycles = 0.0;  // cycles at a rate factor of 1
    double phaseOffset = 0.0; // phase (cycles, 0..1) at which the span starts
    double totalCycles = 0.0; // cycles actually made: baseCycles * meanRate
    double meanRate = 0.0;    // mean of the clamped speed envelope
};

/** Note position -> pitch (or lane) value: the curve a wave rides on. May be empty. */
using LfoBaseFunction = std::function<double (double)>;

/** Rendering never makes more points than this. Past it the cycle count is lowered so that the
    wave still covers the whole span; the point list is cut here as a last resort. */
constexpr std::size_t maxLfoRenderedPoints = 262144;

/** Samples that integrate a speed envelope: 256 for none or a flat rate-1 pair, else 2048. */
int curveSampleCount (const std::vector<AutomationPoint>& speedEnvelope) noexcept;

/** Any thread, no allocation. */
LfoTiming computeLfoTiming (double cycles, int speedAnchor, const std::vector<AutomationPoint>& speedEnvelope) noexcept;

/** The rendered points (GP) of a pitch LFO: note positions and values. Without a base function
    the wave rides on the line from (t0, p0) to (t1, p1) (p0 when perpendicular). Message thread:
    allocates its result. */
PitchCurve renderPitchLfo (const PitchLfo& lfo, const LfoBaseFunction& base = {});

/** Rendered points moved away from the base by the factor k: each value to b + k (p - b), b the
    base at the point's time, and each handle's end the same way at its own time (an empty base
    counts as 0). Any thread: allocates its result. */
PitchCurve scaledAwayFromBase (const PitchCurve& points, const LfoBaseFunction& base, double k);

} // namespace quirkstave
