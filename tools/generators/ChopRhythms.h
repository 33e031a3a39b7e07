#pragma once

#include "tools/generators/ChopSlices.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace quirkstave
{

/** The rhythm a MIDI file plays: each note's (on, off) in beats at the file's own tempo, sorted,
    over whole 4-beat bars. Channels are ignored; notes still open at the end are dropped. Any
    thread. */
ChopRhythm rhythmFromMidiFile (const juce::MidiFile& file);

/** The built-in rhythms in list order (the last read from its embedded file). Any thread. */
std::vector<ChopRhythm> builtInChopRhythms ();

/** Where user rhythms live: "Rhythms" in the application data folder. Message thread. */
juce::File rhythmsFolder ();

/** The user rhythms of "*.mid" and "*.midi" files directly in the folder, sorted by path without
    regard to case; files over 1 MB, unreadable ones and ones without a hit are skipped. The
    folder is created when missing. Message thread. */
std::vector<ChopRhythm> readUserRhythms (const juce::File& folder);

} // namespace quirkstave
