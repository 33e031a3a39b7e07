#pragma once

#include <array>
#include <utility>

namespace quirkstave
{

/** A note being recorded as the roll draws it before it is finished: its start, where the take
    stands now, and its latest samples of pitch (position 0..1, semitone offset), pressure and
    slide (position, value 0..1). */
struct LiveTakeView
{
    bool active = false;
    int note = 0, velocity = 0;
    double startBeat = 0.0, currentBeat = 0.0;
    int pitchCount = 0, pressureCount = 0, slideCount = 0;
    std::array<std::pair<float, float>, 128> pitch{}, pressure{}, slide{};
};

/** The sixteen slots of takes the recorder publishes. */
using LiveTakes = std::array<LiveTakeView, 16>;

} // namespace quirkstave
