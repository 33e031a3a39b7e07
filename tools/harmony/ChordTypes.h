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

/** The Stamp tool's chord settings: one record per roll, edited by its palette, the wheel and the
    placement gestures, read by the chord building, the ghosts and the audition. Not saved; a new
    roll starts from these values. A plain value: the message thread owns it. */
struct ChordPaletteState
{
    std::int32_t chordFamilyIndex = 2; // "Triads"
    std::int32_t chordTypeIndex = 0;   // may lie outside the family; limited when read
    std::int32_t chordInversion = 0;
    /** Beats of a chord placed by a click; a longer placement drag replaces it. */
    double chordLength = 4.0;
    bool chordArpOn = false;
    std::int32_t chordArpRate = 3;    // 2 1/4, 3 1/8, 4 1/16, 5 1/32 (chordArpStepBeats)
    std::int32_t chordArpFeel = 0;    // 0 Norm, 1 Dot, 2 Trip
    std::int32_t chordArpPattern = 0; // 0 Up, 1 Dn, 2 UD, 3 DU, 4 Conv, 5 Rnd
    std::int32_t chordArpOctaves = 1;
    double chordArpGate = 0.8;
    /** A bass note under chords of two or more notes: the root an octave down (chordBassBelow), or
        the root itself with the chord an octave up. */
    bool chordBassOn = false, chordBassBelow = true;
    /** The bass takes part in the arpeggio instead of sounding under it. */
    bool chordBassInArp = false;
    /** The Stamp sounds its own chords as they change. */
    bool chordPreviewOn = true;
    /** The choice was stepped: the chord ghost plays its chord again. Not a setting: no part of
        the fingerprint. */
    bool chordPaletteChanged = false;

    /** The bass is the root an octave down ("Bass below"), or the root itself with the chord an
        octave up ("Root is bass"). */
    bool bassBelowRoot () const noexcept { return chordBassOn && chordBassBelow; }
    bool rootIsBass () const noexcept { return chordBassOn && ! chordBassBelow; }

    /** The selected type; "Single" for an empty custom family. */
    const ChordType& currentChordType (const std::vector<ChordType>& custom) const;
    std::vector<std::int32_t> currentChordIntervals (const std::vector<ChordType>& custom) const;
    juce::String currentChordName (const std::vector<ChordType>& custom) const;

    /** Steps the family (what 0, skipping an empty custom family), the type (1) or the inversion
        (anything else; at most three inversions) by delta, wrapping around. */
    void stepPaletteCrumb (int what, int delta, const std::vector<ChordType>& custom);

    /** The arpeggio's step of a rate index in beats (4, 2, 1, 1/2, 1/4, 1/8, 1/16), clamped to
        the table. */
    static double chordArpStepBeats (int rate) noexcept;
};

} // namespace quirkstave
