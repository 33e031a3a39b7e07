#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quirkstave
{

/** Letters are 0..6 for C..B; accidentals are signed semitones (-2 double flat .. +2 double sharp).
    Scale masks hold bit i for the interval of i semitones above the root. */
namespace ScaleMasks
{
constexpr std::uint16_t major = 0xAB5;
constexpr std::uint16_t naturalMinor = 0x5AD;
} // namespace ScaleMasks

/** The key that the note names should follow, as the naming settings or a sketch give it. */
struct SpellingKey
{
    int root = 0; // any value, taken mod 12
    bool preferFlats = false;
    std::uint16_t scaleMask = 0;
    bool scaleActive = false;
};

/** One letter and accidental per pitch class of a key, and whether the key reads with flats. */
struct KeySpelling
{
    std::array<int, 12> letters{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int, 12> accidentals{};
    bool prefersFlats = false;
    int root = 0;
    int rootLetter = 0;
    int rootAccidental = 0;
    bool scaleActive = false;
    std::uint16_t scaleMask = 0;
};

std::uint16_t pitchClassMask (const std::array<bool, 12>& toggles) noexcept;

/** Spells one pitch class on its own; returns the letter and writes the accidental. */
int spellPitchClass (int pitchClass, bool preferFlats, int& accidental) noexcept;

/** Spells a seven-note scale from a root and its letter into the two arrays (indexed by pitch
    class). Returns the total size of the accidentals, or -1 when the mask has other than seven
    notes or a degree would need more than a double accidental; entries already written stay
    written, so pass scratch arrays. */
int spellScaleDegrees (int root, int rootLetter, std::uint16_t mask, std::array<int, 12>& letters,
                       std::array<int, 12>& accidentals) noexcept;

KeySpelling makeKeySpelling (const SpellingKey& key) noexcept;

/** False when the named pitch classes carry as many sharps as flats; otherwise true, with
    prefersFlats telling whether the flats are more. */
bool compareAccidentals (const std::array<int, 12>& letters, const std::array<int, 12>& accidentals,
                         bool& prefersFlats) noexcept;

/** The naming inputs of a key packed into one number, equal exactly when two spellings agree on
    them (a scale mode 0..15 stands for its mask). Any thread. */
constexpr int packedSpellingInputs (int root, int scaleMode, bool preferFlats, bool scaleActive) noexcept
{
    return (((scaleActive ? 32 : 0) | (preferFlats ? 16 : 0) | (scaleMode & 15)) << 4) | (root & 15);
}

/** Whether a black-key root reads better with flats in the given scale (0 = major). */
bool prefersFlatSpelling (int pitchClass, std::uint16_t mask) noexcept;

} // namespace quirkstave
