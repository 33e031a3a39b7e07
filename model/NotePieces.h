#pragma once

#include "model/NoteData.h"

namespace quirkstave
{

/** A new note (no id yet) of the part a..b (note positions) of a note, as a baked chop makes its
    slices: pitch, velocity at a and look, the pitch curve followed, the lanes resampled. Any
    thread (allocates). */
NoteData pieceOfNote (const NoteData& note, double a, double b);

} // namespace quirkstave
