#pragma once

#include "model/NoteData.h"

#include <vector>

namespace quirkstave
{

/** The voices' offsets in semitones, evenly from -detune to +detune, ascending; none below 2 voices. */
std::vector<double> unisonDetuneOffsets (int voices, double detune);

/** The note as a stack of detuned copies (ids 0, lowest offset first), each offset shaped over the note
    by the depth curve (empty: full depth). One plain copy for fewer than 2 voices or no detune. Pure;
    message thread (allocates). */
std::vector<NoteData> buildUnisonVoices (const NoteData& source, int voices, double detune,
                                         const std::vector<AutomationPoint>& depthCurve);

} // namespace quirkstave
