#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace quirkstave
{

/** A chord to build: a name and semitones above the root, in the order given. */
struct ChordType
{
    juce::String name;
    std::vector<std::int32_t> intervals;
};

/** Family 6, the user's own chord types, is the caller's list. */
constexpr int customChordFamily = 6;
constexpr int chordFamilyCount = 7;

/** 1..5 the built-in tables, 6 the custom list; 0 and anything else "Single". Any thread (the
    built-in tables are constant). */
const std::vector<ChordType>& chordFamilyTable (int family, const std::vector<ChordType>& custom);
juce::String chordFamilyName (int family);

/** The intervals in their count-th inversion (at most one less than the notes), moved an octave
    down so that the chord lies around and below the root. Unchanged for fewer than 2 notes or a
    count of 0 or less. */
std::vector<std::int32_t> invertChordIntervals (const std::vector<std::int32_t>& intervals, int count);

/** The roll's current chord choice: family, type within it, inversion. */
struct ChordChoice
{
    std::int32_t chordFamilyIndex = 2; // "Triads"
    std::int32_t chordTypeIndex = 0;   // may lie outside the family; limited when read
    std::int32_t chordInversion = 0;
    bool chordPaletteChanged = false;

    /** The selected type; "Single" for an empty custom family. */
    const ChordType& currentChordType (const std::vector<ChordType>& custom) const;
    std::vector<std::int32_t> currentChordIntervals (const std::vector<ChordType>& custom) const;
    juce::String currentChordName (const std::vector<ChordType>& custom) const;

    /** Steps the family (what 0, skipping an empty custom family), the type (1) or the inversion
        (anything else; at most three inversions) by delta, wrapping around. */
    void stepPaletteCrumb (int what, int delta, const std::vector<ChordType>& custom);
};

} // namespace quirkstave
