#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** The Stamp tool's arpeggio choices, handed to the arpeggiator when the Stamp builds a chord. A plain
    value: any thread. */
struct StampArpChoice
{
    bool on = false;
    int rate = 3;    // 2 1/4, 3 1/8, 4 1/16, 5 1/32
    int feel = 0;    // 0 Norm, 1 Dot, 2 Trip
    int pattern = 0; // 0 Up, 1 Dn, 2 UD, 3 DU, 4 Conv, 5 Rnd
    int octaves = 1;
    double gate = 0.8;
    bool bassInArp = false;

    /** The step of a rate index in beats (4, 2, 1, 1/2, 1/4, 1/8, 1/16), clamped to the table. */
    static double stepBeats (int rate) noexcept
    {
        static constexpr double steps[] = {4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 0.0625};
        return steps[juce::jlimit (0, 6, rate)];
    }
};

} // namespace quirkstave
