#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** Finds a regular vibrato in a note's pitch points and turns it into a pitch LFO over a smooth
    centre line. Works on a note value the caller owns and writes back itself. */
struct LFODetect
{
    struct Settings
    {
        double minSwing = 0.12; // semitones between a peak and the next trough; half is the hysteresis
        int minCycles = 3;
        double minPeriodRatio = 0.3; // shortest half period, as a fraction of the median
        double maxPeriodRatio = 3.0;
        int maxGapSwings = 3; // small swings a steady run may bridge
        double fitTolerance = 0.08;
        double fitDepthFraction = 0.55;

        static Settings standard () { return {}; }
        /** For pitch read from audio, which wobbles more without meaning vibrato. */
        static Settings strict () { return {0.2, 4, 0.3, 3.0, 3, 0.12, 0.55}; }
    };

    /** How far the search got, for a notice when nothing was laid. */
    struct Report
    {
        int swings = 0;
        int runs = 0;
        int longestRun = 0;
        int shortRuns = 0;
        int irregularRuns = 0;
        int candidates = 0;
        double bestFitError = -1.0;
        double allowedError = 0.0;
        int captured = 0;
    };

    /** The number of pitch LFOs laid (0: the note is unchanged). On success the note's points are the
        centre lines merged in and its LFO list holds exactly the new LFOs. Any thread (allocates). */
    static int run (NoteData& note, const Settings& settings, Report* report = nullptr);
};

} // namespace quirkstave
