#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** A typed pitch as a MIDI note: a number ("60", a frequency with "hz" or in Hz mode against
    a4Hz, "440hz"), or a note name with sharps and flats and an octave ("c5" and "60" are both
    60, "bb4" is 58, "C#" takes octave 5). -1 for anything else or out of range. Any thread. */
double parsePitchEntry (const juce::String& text, bool hzMode, double a4Hz);

} // namespace quirkstave
