/*
 * Places slices within a note by summing a speed curve into a running table and then looking that
 * table up backwards. Equal shares of the total map to narrower stretches where the speed is high.
 * The rhythm mode sends hit times through the same lookup, and sliceBoundaries builds on its
 * result.
 */
#include "tools/generators/ChopSlices.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// Finds the first cell whose running total reaches x and interpolates inside it. At a constant
// speed of 1, x = 0.5 stops at k = 127 and gives 128 / 256 = 0.5.
double inverseWarp (const std::vector<double>& cum, double x)
{
    for (int k = 0; k < 256; ++k)
        if (cum[(size_t) k + 1] >= x)
            return (k + (x - cum[(size_t) k]) / (cum[(size_t) k + 1] - cum[(size_t) k] + 1e-12)) / 256.0;
    return 1.0;
}
} // namespace

std::vector<double> ChopSliceSettings::warpTable (double lowest, double rateFactor) const
{
    std::vector<double> cum (257, 0.0);
    for (int i = 0; i < 256; ++i)
    {
        double v = speedCurve.curveValueAt ((i + 0.5) / 256.0);
        // Non-finite values are replaced first because clamp would let NaN through. The positive
        // floor keeps the totals rising, which the reverse lookup needs.
        v = std::clamp (std::isfinite (v) ? v : lowest, lowest, 4.0) * rateFactor;
        cum[(size_t) i + 1] = cum[(size_t) i] + v / 256.0;
    }
    return cum;
}

std::vector<std::pair<double, double>> ChopSliceSettings::rhythmSlices () const
{
    std::vector<std::pair<double, double>> out;
    if (mode != 1 || rhythmIndex < 0 || rhythmIndex >= (int) rhythms.size ())
        return out;
    const auto& rhythm = rhythms[(size_t) rhythmIndex];
    if (rhythm.hits.empty () || ! (rhythm.lengthBeats >= 0.001))
        return out;
    const auto cum = warpTable (0.01, std::max (rate, 0.1));
    // The total is the number of passes through the rhythm: constant speed at rate 2 gives 2, so a
    // hit on beat 1 of 4 starts at 0.125 and 0.625.
    const double d = cum.back ();
    if (d < 0.001)
        return out;
    const int passes = (int) std::ceil (d);
    int visited = 0;
    for (int j = 0; j < passes && visited < 500; ++j)
        for (const auto& [s, e] : rhythm.hits)
        {
            const double m = s / rhythm.lengthBeats + j;
            // Hits are sorted by start, so the rest of this pass lies beyond the range as well.
            if (m >= d)
                break;
            const double o = std::min (d, e / rhythm.lengthBeats + j);
            const double t = std::clamp (inverseWarp (cum, m), 0.0, 1.0);
            const double u = std::clamp (inverseWarp (cum, o), 0.0, 1.0);
            if (u > t + 0.001)
                out.emplace_back (t, u);
            ++visited;
        }
    return out;
}

std::vector<double> ChopSliceSettings::sliceBoundaries () const
{
    std::vector<double> out;
    if (mode == 1)
    {
        const auto hits = rhythmSlices ();
        if (hits.empty ())
            return out;
        out.push_back (0.0);
        // Edges are not merged: a hit starting at 0 repeats the leading 0, and touching hits
        // repeat their shared edge.
        for (const auto& [t, u] : hits)
        {
            out.push_back (t);
            out.push_back (u);
        }
        if (out.back () < 1.0)
            out.push_back (1.0);
        return out;
    }
    const int n = slices;
    if (n < 2)
        return out;
    const auto cum = warpTable (0.05, 1.0);
    const double total = cum.back ();
    if (total < 0.001)
        return out;
    for (int i = 0; i <= n; ++i)
        out.push_back (inverseWarp (cum, total * i / n));
    return out;
}

std::int64_t ChopSliceSettings::sliceCountForDivision (int chip) const
{
    static constexpr double values[] = {1.0, 0.5, 0.25, 0.125};
    // Triplet feel shortens the step: chip 1 becomes 1/3 beat, so a 4-beat note gives 12 slices.
    const double factor = divisionFeel == 1 ? 2.0 / 3.0 : divisionFeel == 2 ? 1.5 : 1.0;
    const double step = values[std::clamp (chip, 0, 3)] * factor;
    if (step <= 0.0)
        return 0;
    const double count = std::round (noteLengthBeats / step);
    // Converting a double outside the integer's range is undefined, hence the clamp before the
    // cast.
    return std::isfinite (count) ? (std::int64_t) std::clamp (count, -9.0e18, 9.0e18) : 0;
}

juce::String ChopSliceSettings::readoutText () const
{
    const int count = slices < 2 ? 1 : slices;
    const double beatsEach = noteLengthBeats / count;
    const double millisEach = beatsEach * 60000.0 / bpm;
    return juce::String (noteLengthBeats, 2) + " beats  |  " + juce::String (slices) + " slices  |  "
           + juce::String (beatsEach, 3) + " beats each  |  " + juce::String (millisEach, 1) + " ms at "
           + juce::String (bpm, 1) + " BPM";
}

} // namespace quirkstave
