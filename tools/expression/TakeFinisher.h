#pragma once

#include "model/NoteSequence.h"

namespace quirkstave
{

/** The Record settings a take is finished with, read by the caller. */
struct TakeFinishSettings
{
    int mode = 0; // a SimplifyMode
    double pitchStrength = 1.0;
    double exprStrength = 0.75;
    bool captureLfos = true;
    int pitchDivision = 12; // the roll's steps per octave, for Polish's levels
};

/** Finishes a freshly recorded note of the sequence: vibrato captured as pitch LFOs (strict for
    pitch read from audio), the take simplified, and at full Musical strength polished; the note
    is written back once. Returns the LFOs laid (0 also when no note has the id). Message thread. */
int finishRecordedNote (NoteSequence& sequence, int id, bool fromAudio, bool captureVibrato,
                        const TakeFinishSettings& settings);

} // namespace quirkstave
