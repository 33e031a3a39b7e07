/*
 * Checks how a length in beats finds its preset, how presets are labelled, and the default
 * settings.
 */
#include "tools/timing/JoinSettings.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (JoinSettings, PresetsLabelsAndTheNearestOne)
{
    struct Case
    {
        double beats;
        int index;
    };
    // Values beyond the list go to its ends. The switch from preset 0 to 1 lies just above
    // 0.03625, not at 0.03125, half of 0.0625.
    for (const auto& c : {Case{0.09375, 1}, Case{0.75, 4}, Case{3.0, 6}, Case{0.0, 0}, Case{0.6, 4}, Case{0.2, 3},
                          Case{100.0, 7}, Case{-5.0, 0}, Case{0.03625, 0}, Case{0.037, 1}})
        EXPECT_EQ (nearestJoinPreset (c.beats), c.index) << c.beats;
    EXPECT_EQ (joinPresetLabel (0), "Inst");
    EXPECT_EQ (joinPresetLabel (7), "4");
    EXPECT_EQ (joinPresetLabel (8), "?");
    EXPECT_EQ (joinPresetLabel (-1), "?");
    EXPECT_EQ (joinPresetBeats (1), 0.0625);
    const JoinSettings defaults;
    EXPECT_EQ (defaults.joinLen, 0.5);
    EXPECT_TRUE (defaults.joinSmart);
    EXPECT_FALSE (defaults.joinRand);
}
