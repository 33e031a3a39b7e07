#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** A tuning that Tuning Snap can load. Only what the roll reads of it is here so far: whether its
    ratios depend on the chosen root (the keys column then shows ratio labels). */
struct TuningPreset
{
    juce::String name;
    bool rootDependent = false;
};

} // namespace quirkstave
