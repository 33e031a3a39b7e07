/*
 * Chooses how many parts the grid splits a beat into and writes the texts for divisions, beats and
 * bars. Beat and bar labels add the pre-roll to the position before counting, and share one way of
 * finding the bar.
 */
#include "gui/paint/GridRules.h"

#include <cmath>

namespace quirkstave
{

// A dotted choice is settled first, then a fixed one; a negative division picks the finest step
// whose width e exceeds.
int gridSubdivisionsPerBeat (const GridDivisionChoice& choice, double e, const GridAppearWidths& a) noexcept
{
    const int d = choice.division;
    if (choice.dotted && d >= 1)
        return 2 << juce::jmin (d - 1, 24);
    if (d == 0)
        return 0;
    if (d == 1)
        return 1;
    // Division 3 gives 4 parts, or 6 as triplets. The capped shift keeps the result within an int.
    if (d >= 2)
        return (choice.triplet ? 3 : 2) << juce::jmin (d - 2, 24);

    if (choice.triplet)
    {
        if (e > 1.44 * a[3])
            return 24;
        if (e > (16.0 / 11.0) * a[2])
            return 12;
        if (e > (18.0 / 13.0) * a[1])
            return 6;
        if (e > (10.0 / 7.0) * a[0])
            return 3;
    }
    else
    {
        if (e > a[4])
            return 32;
        if (e > a[3])
            return 16;
        if (e > a[2])
            return 8;
        if (e > a[1])
            return 4;
        if (e > a[0])
            return 2;
    }
    return e >= 14.0 ? 1 : 0;
}

// Six triplet parts read "1/16T" (6 / 3 * 8), four straight parts "1/16".
juce::String gridDivisionLabel (const GridDivisionChoice& choice, int d)
{
    if (choice.dotted && choice.division >= 1)
        return "1/" + juce::String (4 << juce::jmin (choice.division - 1, 24)) + "D";
    juce::String label;
    if (d <= 0)
        label = "Bar";
    else if (choice.triplet)
        label = d == 1 ? juce::String ("1/4") : "1/" + juce::String (d / 3 * 8) + "T";
    else
        label = "1/" + juce::String (4 * d);
    return choice.division < 0 ? "Auto " + label : label;
}

// The bar a counted position falls in; a hair of slack keeps 2.9999999 bars in bar 2.
static double barOf (double s, double beatsPerBar) noexcept
{
    return std::floor (s / beatsPerBar + 1e-9);
}

static juce::String barAndBeat (const BarCounting& c, double s)
{
    const double bpb = c.beatsPerBar ();
    const double bar = barOf (s, bpb);
    const double r = std::round ((s - bar * bpb) / c.beatUnit ());
    // Rounding may reach the next bar's first beat: 3.9 in a bar of four would read 5, so it stays
    // at 4.
    const int beat = juce::jlimit (1, juce::jmax (1, c.numerator), (int) r + 1);
    return juce::String ((juce::int64) bar + 1) + "." + juce::String (beat);
}

juce::String beatNumberLabel (const BarCounting& c, double beat)
{
    return barAndBeat (c, beat + c.preRollBeats ());
}

juce::String barNumberLabel (const BarCounting& c, int k)
{
    const double s = k * c.beatsPerBar () + c.preRollBeats ();
    // With a fractional start, bar lines fall inside counted bars, so the beat is shown too.
    if (c.startBar - std::floor (c.startBar) > 0.01)
        return barAndBeat (c, s);
    return juce::String ((juce::int64) barOf (s, c.beatsPerBar ()) + 1);
}

int barNumberStep (float w, float u, double barWidthPx, bool beatNumbersShown) noexcept
{
    const double need = w + 8.0 * u;
    if (beatNumbersShown || need <= barWidthPx)
        return 1;
    // Doubles until the label fits: 100 pixels needed over bars of 30 gives every fourth bar.
    for (int n = 2; n <= 1024; n *= 2)
        if (need <= barWidthPx * n)
            return n;
    return 1024;
}

} // namespace quirkstave
