#pragma once

#include "model/KeySpelling.h"
#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace quirkstave
{

/** Naming of what sounds: pitch classes under a key spelling, the chord of a set of pitch classes,
    the likely keys of counted pitch classes, and the two status readouts built from them. Every
    function reduces an int to a pitch class with a non-negative remainder, so negative values
    work. Message thread (the registered spelling is read and written there only). */

/** Letter and accidental of a pitch class under the spelling; a pitch class the spelling gives no
    letter reads as its plain letter, or with a flat or a sharp as the spelling prefers. */
juce::String spellPitchClassWithSpelling (const KeySpelling& spelling, int value);

/** The spelling every naming call spells with; null (the default names) when none is registered. */
void setNamingKeySpelling (const KeySpelling* spelling) noexcept;
const KeySpelling* namingKeySpelling () noexcept;

/** A pitch class spelled with the registered spelling, else "C", "C#", "D" ... "B". */
juce::String pitchClassName (int value);

/** The chord name of a set of pitch classes (bit k for pitch class k): the matching pattern of
    the greatest weight, then the better fit, then the lower root. root receives the chosen root,
    or -1 when no pattern matched (the text is then the members' names joined by spaces). */
juce::String chordName (std::uint16_t pitchClasses, int* root = nullptr);

/** One key that counted pitch classes may be in. */
struct KeyCandidate
{
    int root = 0;
    int mode = 0;       // 0 major, 1 minor
    float score = 0.0f; // percent of the counts that lie in the key's scale
    juce::String name;
};

/** At most resultCount keys, best first; none when every count is 0. */
std::vector<KeyCandidate> keyOf (const std::array<int, 12>& counts, int resultCount);

/** The "Notes:" readout of pitches that sound (ascending MIDI notes without repeats), each named
    by noteName. Empty for no pitches. */
juce::String chordReadoutText (const std::vector<int>& pitches, const std::function<juce::String (int)>& noteName);

/** The "Key:" readout at a beat: the chord of the notes sounding there and up to three keys of
    the notes started before it that score 20 % or more. */
juce::String keyReadoutText (const std::vector<NoteData>& notes, double beat);

} // namespace quirkstave
