#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace quirkstave
{

/** How a join builds the glides between the notes it joins. The first five belong to the sketch;
    the seed only to the roll and its open dialog. */
struct JoinSettings
{
    double joinLen = 0.5; // beats, each transition while not randomized
    bool joinRand = false;
    bool joinSmart = true; // one joined note per voice
    double joinRMin = 0.01, joinRMax = 1.0;
    std::int32_t joinSeed = 0;
};

constexpr int joinPresetCount = 8;

/** The transition length of a preset, 0..7. */
double joinPresetBeats (int index) noexcept;
/** "Inst", "1/16", ... "4"; "?" outside 0..7. */
juce::String joinPresetLabel (int index);
/** The preset nearest a length; a tie keeps the lower one. */
int nearestJoinPreset (double beats) noexcept;

} // namespace quirkstave
