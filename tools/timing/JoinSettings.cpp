/*
 * Looks up join transition lengths and their labels in two tables that must keep the same order,
 * and finds the preset closest to a length.
 */
#include "tools/timing/JoinSettings.h"

#include <cmath>

namespace quirkstave
{

namespace
{
constexpr double presets[joinPresetCount] = {0.01, 0.0625, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0};
}

double joinPresetBeats (int index) noexcept
{
    // Clamps the index, so -1 gives 0.01 and 8 gives 4.0.
    return presets[index < 0 ? 0 : index >= joinPresetCount ? joinPresetCount - 1 : index];
}

juce::String joinPresetLabel (int index)
{
    static const char* const labels[joinPresetCount] = {"Inst", "1/16", "1/8", "1/4", "1/2", "1", "2", "4"};
    return index >= 0 && index < joinPresetCount ? labels[index] : "?";
}

int nearestJoinPreset (double beats) noexcept
{
    int best = 0;
    for (int k = 1; k < joinPresetCount; ++k)
        if (std::abs (presets[k] - beats) < std::abs (presets[best] - beats))
            best = k;
    return best;
}

} // namespace quirkstave
