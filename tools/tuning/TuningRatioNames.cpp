/*
 * Turns a sounding pitch back into the degree it lies on, then into that degree's label or just
 * ratio. Both lookups first ask hasRatioNames, take the reference offset out of the pitch, compare
 * the distance to the nearest degree with the tolerance, and then search for the index to name.
 * They differ in the grid: one works on 12-tone notes or a free scale, the other on an equal
 * division whose root comes from edoRootDegree. Nothing is kept between calls.
 */
#include "tools/tuning/TuningRatioNames.h"

#include "model/JustRatioNames.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// The remainder of a negative value is negative in C++, hence the second addition: -1 with n = 12
// gives -1, then 11. n must be above 0.
int reduced (int value, int n) noexcept
{
    return ((value % n) + n) % n;
}

// Halves away from zero, as the labels round.
int nearest (double x) noexcept
{
    return (int) std::lround (x);
}

bool anyNamed (const juce::StringArray& names)
{
    for (const auto& name : names)
        if (name.isNotEmpty ())
            return true;
    return false;
}
} // namespace

bool hasRatioNames (const TuningPreset& tuning)
{
    // The tuning's own labels decide alone: a list holding nothing but empty strings gives false,
    // and no ratio is tried.
    if (! tuning.intervalLabels.isEmpty ())
        return anyNamed (tuning.intervalLabels);
    if (tuning.scaleCents.empty ())
    {
        if (! tuning.rootDependent || tuning.numIntervals != 12)
            return false;
        // Degree 0 does not count, so a tuning whose sole match is its root stays nameless. An
        // offset of 1.955 at i = 7 gives 701.955 cents, the size of 3/2.
        for (int i = 1; i < 12 && i < (int) tuning.centOffsets.size (); ++i)
            if (exactJustRatioName (i * 100.0 + tuning.centOffsets[(size_t) i]).isNotEmpty ())
                return true;
        return false;
    }
    if (std::abs (tuning.periodCents - 1200.0) > 0.01 || tuning.scaleCents.size () < 2)
        return false;
    for (size_t j = 1; j < tuning.scaleCents.size (); ++j)
        if (exactJustRatioName (tuning.scaleCents[j]).isNotEmpty ())
            return true;
    return false;
}

bool TuningPreset::hasRatioNames () const
{
    return quirkstave::hasRatioNames (*this);
}

juce::String tuningRatioName (const TuningPreset& tuning, double p, int root, double referenceHz, double tolerance)
{
    if (tuning.hasKeyTable () || ! hasRatioNames (tuning))
        return {};
    const double e = tuning.referenceOffsetSemitones (referenceHz);
    const int r = reduced (root, 12);
    // The small margin keeps a pitch lying exactly at the tolerance from being lost to rounding.
    const double limit = tolerance + 1e-7;
    const auto& names = tuning.intervalLabels;

    if (! tuning.scaleCents.empty ())
    {
        const double x = (p - e - tuning.anchorNote (r)) * 100.0;
        const double f = tuning.nearestScaleCents (x);
        if (std::abs (f - x) > limit)
            return {};
        // A missing or tiny period falls back to the octave, which also keeps the division below
        // from a zero divisor.
        const double period = tuning.periodCents > 1.0 ? tuning.periodCents : 1200.0;
        const double k = std::floor (f / period);
        int index = 0;
        double best = 1e18;
        // The neighbouring periods are searched too, because floor can land one too low at a
        // boundary: with a degree at 0 cents, f = 1199.9999999 gives k = 0, yet it belongs to
        // degree 0 of period 1.
        for (double i = k - 1.0; i <= k + 1.0; i += 1.0)
            for (size_t j = 0; j < tuning.scaleCents.size (); ++j)
                if (const double d = std::abs (i * period + tuning.scaleCents[j] - f); d < best)
                {
                    best = d;
                    index = (int) j;
                }
        // Labels apply when there is one for each degree; a list of another length gives no name
        // rather than a ratio.
        if (names.size () == (int) tuning.scaleCents.size ())
            return names[index];
        return names.isEmpty () ? exactJustRatioName (tuning.scaleCents[(size_t) index]) : juce::String ();
    }

    if (tuning.numIntervals != 12 || tuning.centOffsets.empty ())
        return {};
    // A note can be tuned more than half a semitone away, so its neighbours are tried as well.
    // With e = 0 and note 67 raised by 60 cents, p = 67.6 rounds to 68, and the match is found at
    // i = 67.
    const int m = nearest (p - e);
    for (int i = m - 1; i <= m + 1; ++i)
    {
        // The root of a tuning laid from it takes the reference offset alone; centsOffset is not
        // asked for it.
        const double o =
            tuning.rootDependent && reduced (i, 12) == r ? e : tuning.centsOffset (i, r, referenceHz) / 100.0;
        if (std::abs (i + o - p) * 100.0 > limit)
            continue;
        int h = reduced (i, 12);
        // Names count from the root: with r = 2, note 69 has class 9 and becomes degree 7.
        if (tuning.rootDependent)
            h = reduced (h - r, 12);
        if (names.size () == 12)
            return names[h];
        if (names.isEmpty () && h < (int) tuning.centOffsets.size ())
            return exactJustRatioName (h * 100.0 + tuning.centOffsets[(size_t) h]);
        return {};
    }
    return {};
}

int edoRootDegree (const TuningPreset& tuning, const EdoGrid& grid, int degree)
{
    const int d = grid.divisions;
    // The map's note comes first and is turned from semitones above 60 into grid steps: note 67 on
    // 19 divisions is 7 / (12 / 19) = 11.08, so 11. This result is not reduced and may be
    // negative.
    if (tuning.kbmMiddleNote >= 0)
        return nearest ((tuning.kbmMiddleNote - 60) / (12.0 / d));
    if (! tuning.rootDependent || d < 1)
        return 0;
    return reduced (degree, d);
}

juce::String edoRatioName (const TuningPreset& tuning, const EdoGrid& grid, double p, int rootDegree,
                           double referenceHz, double tolerance)
{
    const int d = grid.divisions;
    if (d < 1)
        return {};
    const auto degrees = tuning.degreeCents (d);
    if ((int) degrees.size () != d || ! hasRatioNames (tuning))
        return {};
    const double e = tuning.referenceOffsetSemitones (referenceHz);
    const int q = edoRootDegree (tuning, grid, rootDegree);
    // Degree 0 sits q grid steps above note 60; x is the pitch's distance from there in cents.
    const double x = (p - e - (12.0 / d * q + 60.0)) * 100.0;
    const double f = nearestDegreeCents (degrees, x);
    if (std::abs (f - x) > tolerance + 1e-7)
        return {};
    // The nudge lifts a value a hair under an octave into the next one, so that it is matched with
    // degree 0 and not with the top degree.
    const double g = std::floor (f / 1200.0 + 1e-9);
    const double within = f - 1200.0 * g;
    int index = 0;
    double best = 1e18;
    for (int j = 0; j < d; ++j)
        if (const double dist = std::abs (degrees[(size_t) j] - within); dist < best)
        {
            best = dist;
            index = j;
        }
    const auto& names = tuning.intervalLabels;
    if (names.size () == d)
        return names[index];
    return names.isEmpty () ? exactJustRatioName (degrees[(size_t) index]) : juce::String ();
}

} // namespace quirkstave
