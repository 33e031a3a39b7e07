#pragma once

#include "model/NoteData.h"

namespace quirkstave
{

/** What Polish snaps to and how closely its replacement segments must follow the curve. Values in
    semitones, times in beats. */
struct PolishSettings
{
    double snapFraction = 0.35; // 0 switches the value snap off
    double stepSemitones = 1.0;
    double referenceOffset = 0.0; // levels at k x step - offset
    double rmsTolerance = 0.2;
    double rmsPerSemitone = 0.06;
    double straightDelta = 0.3;
    double spikeHeight = 0.8;
    double plateauStepTolerance = 0.02;
    double flatStepTolerance = 0.1;
    double maxTolerance = 0.28;
    double maxPlateauBeats = 0.3;
    double minRampBeats = 0.03;
    double maxShiftBeats = 0.1;

    /** The level grid of a roll divided into n steps per octave: n-EDO anchored at note 60 when n is
        2 or more and not 12, else whole semitones from the note's own pitch. */
    static PolishSettings forPitchDivision (int division, double notePitch);
};

/** Clean held levels joined by easy glides; points under a pitch LFO never move. True when the
    note changed (or its flat curve was cleared). Any thread, on a note value (allocates). */
bool polishPitchCurve (NoteData& note, double gridStepBeats, const PolishSettings& settings);

} // namespace quirkstave
