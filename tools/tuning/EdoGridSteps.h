#pragma once

#include "tools/tuning/TuningPreset.h"

#include <vector>

namespace quirkstave
{

/** Helpers for a pitch grid of n equal steps whose rows may take a loaded tuning's n degrees
    ("tuned rows"). degrees is TuningPreset::degreeCents (n), or empty without a fitting tuning.
    Any thread. */

/** The pitch of a grid row when degree 0 of the tuning sits on the root row. degrees holds n values. */
double gridRowPitch (const std::vector<double>& degrees, const EdoGrid& grid, int row, int rootRow,
                     double referenceShift) noexcept;

/** The grid row a note stands on. */
int gridStep (const NoteData& note, const std::vector<double>& degrees, const EdoGrid& grid, const TuningPreset& preset,
              double referenceShift) noexcept;

/** Semitones from the note's pitch plus micro-offset to the plain pitch of its grid row. */
double gridSnapOffset (const NoteData& note, const EdoGrid& grid, double referenceShift, const TuningPreset* preset);

/** The degree (0..n-1) of the lowest note sounding at the beat; 0 when none does. */
int gridDegreeAt (const std::vector<NoteData>& notes, double beat, const EdoGrid& grid, int ownId,
                  double referenceShift, const TuningPreset* preset, bool endInclusive);

/** The root degree a retune of one note uses at a beat: 0 for a tuning that is not root dependent,
    the fixed root's nearest degree when one is given (0 or more), -1 when no other note sounds
    there, else the degree of the bass. */
int rootDegreeAt (double beat, const TuningPreset& tuning, int fixedRootPitchClass, const EdoGrid& grid,
                  const std::vector<NoteData>& notes, const NoteData& note, double referenceShift);

/** "19-EDO grid: load a 19-note scale to tune its rows". */
juce::String edoGridHint (int divisions);

} // namespace quirkstave
