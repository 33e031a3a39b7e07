#pragma once

#include "tools/tuning/TuningPreset.h"

namespace quirkstave
{

/** Names of tuned pitches by the tuning's own degree names or by just ratios ("3/2"), for the
    labels of pitch points. Each is empty when there is no name. Pure; any thread. */

/** Whether the tuning can name pitches at all: it names its degrees, or one of its degrees (past
    the first) is a just ratio within 0.01 cent; a scale only when its period is the octave. */
bool hasRatioNames (const TuningPreset& tuning);

/** The name of an absolute pitch (semitones) on the 12-tone grid under a tuning laid from a root
    pitch class, when the pitch lies on a degree within toleranceCents. Never for a key table. */
juce::String tuningRatioName (const TuningPreset& tuning, double pitch, int rootPitchClass, double referenceHz,
                              double toleranceCents);

/** The grid degree of a tuning's degree 0 on an equal division: the keyboard map's note, else 0
    for a tuning not laid from a root, else the given degree reduced into the division. */
int edoRootDegree (const TuningPreset& tuning, const EdoGrid& grid, int degree);

/** The name of an absolute pitch on an equal division whose rows take the tuning's degrees, laid
    from a root degree. */
juce::String edoRatioName (const TuningPreset& tuning, const EdoGrid& grid, double pitch, int rootDegree,
                           double referenceHz, double toleranceCents);

} // namespace quirkstave
