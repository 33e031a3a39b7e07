#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace quirkstave
{

/** One point of a note's pitch curve: a note position (0..1) and a semitone offset from the note's
    pitch. Handles are offsets from the point, x in note positions and y in semitones.
*/
struct PitchPoint
{
    double t = 0.0;
    double p = 0.0;
    double hix = 0.0, hiy = 0.0;
    double hox = 0.0, hoy = 0.0;
    bool broken = false; // handles edited independently; evaluation ignores it
    bool org = false;    // marker point that pitch evaluation skips while it trails the curve
};

/** One point of a value curve (lanes, CC lanes, and the shape, depth and rate curves of LFOs,
    layers and chops). Handle y offsets are in the curve's value unit.
*/
struct AutomationPoint
{
    double t = 0.0;
    double v = 0.0;
    double hix = 0.0, hiy = 0.0;
    double hox = 0.0, hoy = 0.0;
    bool broken = false;
};

/** One stop of a colour gradient; the colour is ARGB. */
struct ColourStop
{
    float position = 0.0f;
    std::uint32_t colour = 0;
};

using PitchCurve = std::vector<PitchPoint>;

/** A value curve: an ordinary vector of points (ordered by ascending t by convention; nothing
    enforces it) with the two curve members that callers expect on the list itself.
*/
class AutomationCurve : public std::vector<AutomationPoint>
{
public:
    using std::vector<AutomationPoint>::vector;

    AutomationCurve () = default;
    AutomationCurve (const std::vector<AutomationPoint>& other) : std::vector<AutomationPoint> (other) {}
    AutomationCurve (std::vector<AutomationPoint>&& other) noexcept : std::vector<AutomationPoint> (std::move (other))
    {
    }

    /** Same as evaluateCurve on this list. Any thread; allocates nothing. */
    double curveValueAt (double t) const noexcept;

    /** Same as splitAutomationCurveAt on this list: the index of the point at t, or -1. */
    int splitAutomationCurveAt (double t);
};

/** Orders points by ascending t; points at equal t keep their order. */
template <typename Points>
void sortPointsByTime (Points& points)
{
    std::stable_sort (points.begin (), points.end (), [] (const auto& a, const auto& b) { return a.t < b.t; });
}

inline bool hasHandles (const PitchPoint& pt) noexcept
{
    return pt.hix != 0.0 || pt.hiy != 0.0 || pt.hox != 0.0 || pt.hoy != 0.0;
}

inline bool hasHandles (const AutomationPoint& pt) noexcept
{
    return pt.hix != 0.0 || pt.hiy != 0.0 || pt.hox != 0.0 || pt.hoy != 0.0;
}

} // namespace quirkstave
