#pragma once

#include "model/NoteSequence.h"

#include <set>
#include <vector>

namespace quirkstave
{

enum class StrumDirection
{
    up = 0,    // lowest note first
    down = 1,  // highest note first
    random = 2 // random offsets
};

/** Spreads each chord of the selected notes over amount beats, in the given order, optionally
    through a shape curve; with keepEnd the notes keep their ends. notes are the roll's cached notes
    (read only). Writes each span with setNoteSpan; records no undo step. Message thread. */
void applyStrum (NoteSequence& sequence, const std::vector<NoteData>& notes, const std::set<int>& selection,
                 double amount, int direction, bool keepEnd, const PitchCurve& curve, int seed);

} // namespace quirkstave
