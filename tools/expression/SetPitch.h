#pragma once

#include "model/NoteSequence.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace quirkstave
{

// The text and the edit behind the Set Pitch panel. Pitches are fractional note numbers, 69 = A4.

/** 69 + 12 log2 (frequency / reference); -1 when either is not a positive finite number. */
double frequencyToPitch (double frequency, double reference) noexcept;

/** The grid the names come from: its steps per octave, and the name it gives a pitch and the step
    nearest a pitch. */
struct PitchNameGrid
{
    int division = 12;
    std::function<juce::String (double)> edoNoteName;
    std::function<double (double)> snapPitchToDivision;

    bool isTwelveTone () const noexcept { return division < 2 || division == 12; }
    double step () const noexcept { return 12.0 / (isTwelveTone () ? 12 : division); }
};

/** The pitch an equal-division name ("^F#4 +10", "vEb3") names, clamped to 0..127.99; -1 when the
    text is no such name or the grid is twelve-tone. */
double parseEdoPitchName (const PitchNameGrid& grid, const juce::String& text);

/** "C5", "C5 +40¢", "C5 -12¢" on the twelve-tone grid; the grid's own name and its cents offset
    ("^E4 +10") on an equal division. */
juce::String pitchEntryText (const PitchNameGrid& grid, double pitch);

/** Lowest and highest pitch a typed target may be. */
constexpr double lowestTargetPitch = 0.0, highestTargetPitch = 127.99;

/** The number a field's trimmed text starts with ("261.63 Hz" reads 261.63); nullopt when it starts
    with none or the number is not finite ("inf", "1e400"). Any thread. */
std::optional<double> readFieldNumber (const juce::String& text);

/** Moves every target point to the absolute pitch, and every target note (flattening its curve, or
    its key and micro-offset when it has no points), in one undo step and one publication. Targets
    that are gone are skipped. Message thread. */
void setTargetsToPitch (NoteSequence& sequence, const std::set<std::pair<int, int>>& points, const std::set<int>& notes,
                        double pitch);

} // namespace quirkstave
