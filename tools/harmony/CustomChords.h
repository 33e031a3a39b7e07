#pragma once

#include "tools/harmony/ChordTypes.h"

#include <vector>

namespace quirkstave
{

/** One of the user's own chords ("custom_chords.json" in the settings folder): a chord type of its
    own with its intervals above the root. */
struct CustomChord
{
    juce::String name{"Custom"};
    std::vector<int> intervals{0};
    juce::String family{"Custom"};
    bool allowInversions = true;
};

/** A file's chord keeps every interval it lists, each within this many semitones of the root so
    that root + interval stays a pitch; only a runaway list, far past any chord, is cut short. */
constexpr int maxCustomChordIntervals = 4096;
constexpr int maxCustomChordInterval = 127;

/** The chords of a parsed file, or false (chords untouched) when it holds no list. */
bool readCustomChords (const juce::var& parsed, std::vector<CustomChord>& chords);
/** The file read with the size and nesting limits of every JSON file; false when it is missing or
    holds no list. Message thread. */
bool loadCustomChordsFile (const juce::File& file, std::vector<CustomChord>& chords);
/** One line of JSON through a temporary file; the result says why a write failed. Message thread. */
juce::Result saveCustomChordsFile (const juce::File& file, const std::vector<CustomChord>& chords);
/** The Custom chord family: one type per chord, its name and intervals. */
std::vector<ChordType> customChordTypes (const std::vector<CustomChord>& chords);

} // namespace quirkstave
