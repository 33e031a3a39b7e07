#pragma once

#include "model/NoteData.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace quirkstave
{

/** Cents rounded to hundredths (halves away from zero) with their sign and "¢": +12.35¢, -3.00¢,
    0.00¢ (no sign at zero). Any thread. */
juce::String formatSignedCents (double cents);

/** The three texts of a pitch-point label: the note name (bold), its offset and a detail. */
struct PointLabelTexts
{
    juce::String name, offset, detail;
};

/** How labels name pitches: the style setting, the pitch grid and the roll's namers. The ratio
    namers may be empty (no just tuning): then no label shows a ratio. */
struct PointLabelNaming
{
    bool cents = true;      // the "pitchLabelsCents" setting
    int pitchDivision = 12; // below 2 and 12: the 12-tone grid
    int edoRootDegree = 0;  // the scale root's degree on the equal division
    std::function<juce::String (int)> rowLabel;
    std::function<juce::String (double)> edoNoteName;
    /** The just ratio of a point at an absolute pitch, on the 12-tone grid and on an equal
        division; empty when there is none. */
    std::function<juce::String (const NoteData&, int pointIndex, double pitch)> twelveToneRatio, edoRatio;

    bool twelveTone () const noexcept { return pitchDivision < 2 || pitchDivision == 12; }
};

/** The label texts of point pointIndex of a note whose value there is `value` semitones above the
    note's pitch. Message thread (the namers are the roll's). */
PointLabelTexts pitchPointLabelTexts (const NoteData& note, int pointIndex, double value,
                                      const PointLabelNaming& naming);

} // namespace quirkstave
