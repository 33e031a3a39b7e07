#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** A pitch class written as the key would: "Db" or "C#" for the black keys by preferFlats, the
    white keys plain. Any thread. */
juce::String spellPitchClassInKey (int pitchClass, bool preferFlats);

} // namespace quirkstave
