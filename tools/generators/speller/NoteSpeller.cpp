/*
 * Writes a MIDI note as letter, accidental and octave. The key's own spelling of the pitch class
 * is taken first, and a fallback table serves where the key gives no valid letter; the octave is
 * worked out last because it depends on the accidental chosen.
 */
#include "tools/generators/speller/NoteSpeller.h"

#include <cmath>

namespace quirkstave
{

namespace
{
const char* letterName (int letter) noexcept
{
    static const char* const names[] = {"C", "D", "E", "F", "G", "A", "B"};
    return letter >= 0 && letter <= 6 ? names[letter] : "";
}
} // namespace

const char* writtenAccidental (int accidental) noexcept
{
    switch (accidental)
    {
        case -2:
            return "bb";
        case -1:
            return "b";
        case 1:
            return "#";
        case 2:
            return "x";
        default:
            return "";
    }
}

juce::String spellNoteName (const KeySpelling& spelling, int midiNote, int octaveOffset)
{
    // The second modulo brings negative notes into 0..11: -1 becomes 11.
    const int pc = ((midiNote % 12) + 12) % 12;
    int letter = spelling.letters[(size_t) pc];
    int acc = spelling.accidentals[(size_t) pc];

    if (letter < 0 || letter > 6)
    {
        static constexpr int whiteLetter[] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
        static constexpr int flatLetter[] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
        static constexpr int sharpLetter[] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};

        // White keys stay natural; pitch class 10 becomes Bb or A# by the key's preference.
        if (whiteLetter[pc] >= 0)
            letter = whiteLetter[pc], acc = 0;
        else if (spelling.prefersFlats)
            letter = flatLetter[pc], acc = -1;
        else
            letter = sharpLetter[pc], acc = 1;
    }

    // In doubles: a note near the ends of int less a stored accidental must not overflow.
    const auto octave = (double) octaveOffset + std::floor (((double) midiNote - (double) acc) / 12.0);
    return juce::String (letterName (letter)) + writtenAccidental (acc) + juce::String ((juce::int64) octave);
}

} // namespace quirkstave
