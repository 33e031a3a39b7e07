/*
 * Holds the rules that pads share: their default identities, the limits of a region and the scales
 * of the route targets. kitTargetValue turns a 0..1 position into a target's value and
 * kitTargetPosition turns it back, so a change to one scale must be made in both. The functions
 * keep no state beyond one constant table.
 */
#include "instruments/KitPad.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

const std::array<DefaultPad, 16>& defaultPads () noexcept
{
    static const std::array<DefaultPad, 16> table{{
        {"Kick", 36, 0xFFE8774A, 0},
        {"Rim", 37, 0xFFC9A94A, 0},
        {"Snare", 38, 0xFFE0C050, 0},
        {"Clap", 39, 0xFFD86FA6, 0},
        {"Closed hat", 42, 0xFF4FC1D9, 1},
        {"Open hat", 46, 0xFF3F9FD8, 1},
        {"Low tom", 45, 0xFF9A7BE0, 0},
        {"Mid tom", 47, 0xFF8A6BD0, 0},
        {"High tom", 50, 0xFF7A5BC0, 0},
        {"Crash", 49, 0xFFC9CED8, 0},
        {"Ride", 51, 0xFFAAB2C0, 0},
        {"Shaker", 70, 0xFF5FD38A, 0},
        {"Perc 1", 60, 0xFF4FBF9A, 0},
        {"Perc 2", 62, 0xFF3FAF8A, 0},
        {"Perc 3", 64, 0xFFE85A5A, 0},
        {"Perc 4", 65, 0xFFD0D870, 0},
    }};
    return table;
}

// An index out of range takes the nearest pad, so 20 gives "Perc 4". Fields not set here keep
// KitPad's own defaults.
KitPad defaultKitPad (int index)
{
    const auto& d = defaultPads ()[(size_t) std::clamp (index, 0, 15)];
    KitPad p;
    p.name = d.name;
    p.note = d.note;
    p.colour = d.colour;
    p.chokeGroup = d.chokeGroup;
    return p;
}

// The start leaves two frames where the sound has them, and a set end lies at least one past the
// start. With n = 100, a start of 150 and an end of 50 become 98 and 99; an end of 0 or less
// becomes 0.
PadRegion padRegionFor (int n, int regionStart, int regionEnd) noexcept
{
    const int start = regionStart < 0 ? 0 : std::min (regionStart, std::max (n - 2, 0));
    int end = 0;
    if (regionEnd > 0)
        end = regionEnd < start + 1 ? start + 1 : std::min (regionEnd, n);
    return {start, end};
}

// Times follow a cube for finer control of short ones: position 0.5 gives an attack of 0.25 and a
// decay of 1.25. Decay and release have floors, so they never reach zero. Cutoff is exponential,
// about 632 at the middle.
float kitTargetValue (int target, float position) noexcept
{
    const double v = std::clamp ((double) position, 0.0, 1.0);
    switch (target)
    {
        case KitRoute::levelTarget:
            return (float) (72.0 * v - 60.0);
        case KitRoute::panTarget:
            return (float) (2.0 * v - 1.0);
        case KitRoute::tuneTarget:
            return (float) (48.0 * v - 24.0);
        case KitRoute::cutoffTarget:
            return (float) (20.0 * std::pow (1000.0, v));
        case KitRoute::resonanceTarget:
            return (float) v;
        case KitRoute::attackTarget:
        case KitRoute::holdTarget:
            return (float) (2.0 * v * v * v);
        case KitRoute::decayTarget:
            return (float) std::max (10.0 * v * v * v, 0.005);
        case KitRoute::sustainTarget:
            return (float) v;
        case KitRoute::releaseTarget:
            return (float) std::max (5.0 * v * v * v, 0.002);
        default:
            return 0.0f;
    }
}

// The result is not clamped: a level of 24 gives about 1.17. The floors do not invert either, so a
// decay of 0.005 gives about 0.079 rather than 0.
float kitTargetPosition (int target, double value) noexcept
{
    const auto cube = [] (double x) { return std::cbrt (std::max (x, 0.0)); };
    switch (target)
    {
        case KitRoute::levelTarget:
            return (float) ((value + 60.0) / 72.0);
        case KitRoute::panTarget:
            return (float) ((value + 1.0) / 2.0);
        case KitRoute::tuneTarget:
            return (float) ((value + 24.0) / 48.0);
        case KitRoute::cutoffTarget:
            return (float) (std::log (std::max (value, 20.0) / 20.0) / std::log (1000.0));
        case KitRoute::resonanceTarget:
            return (float) value;
        case KitRoute::attackTarget:
        case KitRoute::holdTarget:
            return (float) cube (value / 2.0);
        case KitRoute::decayTarget:
            return (float) cube (value / 10.0);
        case KitRoute::sustainTarget:
            return (float) value;
        case KitRoute::releaseTarget:
            return (float) cube (value / 5.0);
        default:
            return 0.0f;
    }
}

} // namespace quirkstave
