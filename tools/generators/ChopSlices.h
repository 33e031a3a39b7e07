#pragma once

#include "model/CurvePoints.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace quirkstave
{

/** A rhythm of the Chop Generator: its length and its hits, (start, end) in beats, sorted by start. */
struct ChopRhythm
{
    juce::String name;
    double lengthBeats = 4.0;
    std::vector<std::pair<double, double>> hits;
};

/** What the Chop Generator's settings make of a note: where the slices fall, in fractions of the
    chopped range. The window holds one; pure computations, message thread. */
struct ChopSliceSettings
{
    int mode = 0; // 0 Slices, 1 Rhythm
    int slices = 4;
    double rate = 1.0;
    int rhythmIndex = 0;
    std::vector<ChopRhythm> rhythms;
    AutomationCurve speedCurve{AutomationPoint{0.0, 1.0}, AutomationPoint{1.0, 1.0}};
    double noteLengthBeats = 4.0, bpm = 120.0;
    int divisionFeel = 0; // 0 Norm, 1 Trip, 2 Dot

    /** Slices: n + 1 boundaries from 0 to 1, closer where the speed is high. Rhythm: 0, each hit's
        start and end, and 1. */
    std::vector<double> sliceBoundaries () const;
    /** The selected rhythm's hits laid over the range by the speed and the rate; empty unless in
        Rhythm mode. */
    std::vector<std::pair<double, double>> rhythmSlices () const;
    /** The slice count a "DIVIDE INTO" chip (0 "1/4" .. 3 "1/32") stands for. */
    std::int64_t sliceCountForDivision (int chip) const;
    /** The readout line of Slices mode. */
    juce::String readoutText () const;

private:
    std::vector<double> warpTable (double lowest, double rateFactor) const;
};

} // namespace quirkstave
