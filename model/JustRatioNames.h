#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave
{

/** One row of the table of just intervals the roll names pitches by. */
struct JustRatioRow
{
    double cents;
    const char* ratio;
};

/** The 38 just intervals below the octave, in ascending cents (no row for the octave itself).
    Any thread (constant data). */
const std::vector<JustRatioRow>& justRatioTable ();

/** The table's ratio nearest to an interval reduced into the octave, when it lies within 3 cents;
    else empty. A later row wins only when strictly nearer. Any thread. */
juce::String ratioLabelForCents (double cents);

/** Cents of a ratio written "n/d" (or "n", read as n/1): 1200 log2 (n / d); 0 when either part is
    not a number above 0. Any thread. */
double ratioTextToCents (const juce::String& ratio);

/** The table's ratio only when the interval is that ratio within 0.01 cent; else empty. Any thread. */
juce::String exactJustRatioName (double cents);

/** Of the degrees (cents within one octave) repeated in the octaves around x, the one nearest to x;
    0 for an empty list. A later candidate wins only when nearer by more than 1e-9. Any thread. */
double nearestDegreeCents (const std::vector<double>& degrees, double x) noexcept;

/** A just ratio near an interval: numerator / denominator in lowest terms, and the interval minus
    the ratio in cents (positive when the interval is wider). */
struct JustRatio
{
    int numerator = 1, denominator = 1;
    double cents = 0.0;
    bool found = false;
};

/** The simplest ratio j / i (i 1..16, j 1..64) within the tolerance of an interval: the lowest
    log2 (i j) + 0.02 |cents|, the first found winning a tie (i outer, j inner). Any thread. */
JustRatio nearestJustRatio (double semitones, double toleranceCents) noexcept;

} // namespace quirkstave
