#pragma once

// Shared by the engine's own source files only.

#include "model/NoteData.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quirkstave
{

namespace midienginedetail
{
// The rest values of the MonoBend lanes: pressure, CC 74, CC 10.
constexpr std::array<int, 3> monoDefaults{0, 64, 64};

/** The sample of a beat inside a block: 0 for a block shorter than 0.0001 beat. */
inline int sampleOfBeat (double beat, double startBeat, double endBeat, int numSamples) noexcept
{
    if (endBeat - startBeat <= 0.0001)
        return 0;

    const double s = std::floor ((beat - startBeat) / (endBeat - startBeat) * numSamples);
    return std::isnan (s) ? 0 : (int) std::clamp (s, 0.0, (double) (numSamples - 1));
}

/** The samples of a block at which continuous values are looked at: 0, stride, 2 * stride, ...,
    steps of them, about one every 32 samples and never more than 16. */
struct UpdateGrid
{
    int steps = 1, stride = 1;
};

inline UpdateGrid updateGrid (int numSamples) noexcept
{
    const int steps = std::clamp ((numSamples + 31) / 32, 1, 16);
    return {steps, std::max (1, numSamples / steps)};
}

/** A note's lane value (0 pressure, 1 slide, 2 pan) at a beat, layers applied. */
inline double laneAt (const quirkstave::NoteData& note, int kind, double beat) noexcept
{
    return kind == 0 ? note.pressureAtBeat (beat, true)
                     : (kind == 1 ? note.slideAtBeat (beat, true) : note.panAtBeat (beat, true));
}
} // namespace midienginedetail

} // namespace quirkstave
