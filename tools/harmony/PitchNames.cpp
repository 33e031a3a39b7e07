/*
 * Joins the letter and the accidental that spellPitchClass chooses into one name.
 */
#include "tools/harmony/PitchNames.h"

#include "model/KeySpelling.h"

namespace quirkstave
{

juce::String spellPitchClassInKey (int pitchClass, bool preferFlats)
{
    static const char* const letters[] = {"C", "D", "E", "F", "G", "A", "B"};
    static const char* const accidentals[] = {"bb", "b", "", "#", "x"};
    int accidental = 0;
    const int letter = spellPitchClass (pitchClass, preferFlats, accidental);
    // The double modulo keeps a negative letter in the table: -1 becomes 6, "B".
    return juce::String (letters[(letter % 7 + 7) % 7]) + accidentals[juce::jlimit (-2, 2, accidental) + 2];
}

} // namespace quirkstave
