#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** Conversions of JSON values read from "settings.json". They follow JUCE's var conversions but
    never convert an out-of-range or non-finite number through an undefined cast. A void value
    (missing or null member) gives the default. */
namespace settings_values
{
bool toBool (const juce::var& value, bool fallback);
int toInt (const juce::var& value, int fallback);
juce::int64 toInt64 (const juce::var& value, juce::int64 fallback);

/** lo < hi clamps; NaN gives the fallback, and so does infinity without a clamp. */
double toDouble (const juce::var& value, double fallback, double lo = 0.0, double hi = 0.0);

/** Objects and arrays have no text: they give the fallback. */
juce::String toText (const juce::var& value, const juce::String& fallback);

/** A non-empty absolute path, else the fallback. */
juce::File toFolder (const juce::var& value, const juce::File& fallback);
} // namespace settings_values

} // namespace quirkstave
