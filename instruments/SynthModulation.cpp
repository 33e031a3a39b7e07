/*
 * Turns drawn modulation curves into fixed-size tables, so that a reader can index them without
 * evaluating the points, and holds the scales for modulation targets and LFO divisions.
 */
#include "instruments/SynthModulation.h"

#include "model/CurveMath.h"

#include <algorithm>

namespace quirkstave
{

// A triangle that ends on the value it starts from, so the cycle repeats without a jump.
std::vector<PitchPoint> SynthLfoSettings::defaultPoints ()
{
    std::vector<PitchPoint> points (3);
    points[0].t = 0.0;
    points[0].p = -1.0;
    points[1].t = 0.5;
    points[1].p = 1.0;
    points[2].t = 1.0;
    points[2].p = -1.0;
    return points;
}

double modTargetScale (int target) noexcept
{
    switch (target)
    {
        case modtarget::cutoff:
            return 10.0;
        case modtarget::detuneA:
        case modtarget::detuneB:
            return 100.0;
        case modtarget::level:
            return 2.0;
        case modtarget::pitchA:
        case modtarget::pitchB:
            return 48.0;
        default:
            return 1.0;
    }
}

double lfoBeatsPerCycle (int division) noexcept
{
    static constexpr double beats[11] = {16.0, 8.0, 4.0, 2.0, 1.0, 2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125};
    // Divisions out of range take the nearest end: −1 gives 16 beats, 20 gives 0.125.
    return beats[std::clamp (division, 0, 10)];
}

void buildLfoTable (const std::vector<PitchPoint>& points, std::array<float, 512>& table)
{
    // Dividing by 511 puts the last entry exactly at the curve's end. Values of −1..1 become 0..1,
    // so an empty curve's 0.5 is the centre.
    for (int i = 0; i < 512; ++i)
        table[(size_t) i] =
            points.empty () ? 0.5f : (float) std::clamp (0.5 + 0.5 * evaluatePitchCurve (points, i / 511.0), 0.0, 1.0);
}

bool buildExpressionTable (const std::vector<PitchPoint>& points, std::array<float, 512>& table)
{
    // The table is left untouched here, so its contents count only when the result is true.
    if (points.size () < 2)
        return false;
    for (int i = 0; i < 512; ++i)
        table[(size_t) i] = (float) std::clamp (evaluatePitchCurve (points, i / 511.0), 0.0, 1.0);
    return true;
}

bool buildRouteCurve (const std::vector<PitchPoint>& points, std::array<float, 33>& curve)
{
    // Without a curve the 33 entries form the straight line j / 32, usable even though the result
    // is false.
    const bool has = points.size () > 1;
    for (int j = 0; j <= 32; ++j)
        curve[(size_t) j] =
            has ? (float) std::clamp (evaluatePitchCurve (points, j / 32.0), 0.0, 1.0) : (float) j / 32.0f;
    return has;
}

} // namespace quirkstave
