#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** Stand-in: a tuning that Tuning Snap can load waits for Tuning Snap. Only what the roll reads
    of it is here: whether its ratios depend on the chosen root (the keys column then shows ratio
    labels). */
struct TuningPreset
{
    juce::String name;
    bool rootDependent = false;
};

} // namespace quirkstave
