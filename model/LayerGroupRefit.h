#pragma once

#include "model/NoteData.h"

#include <map>
#include <vector>

namespace quirkstave
{

/** The place 0..1 of each note within a group, by pitch: lowest 0, highest 1, a single pitch 0.5.
    By order, distinct pitches are spaced evenly; with chords separately, notes starting within
    1/64 beat of a run's first note form their own group. Result: note id -> place (the last
    occurrence of an id counts). Message thread. Registered as the model's position hook. */
std::map<int, double> notePositionsInSelection (const std::vector<NoteData>& notes, bool byOrder,
                                                bool chordsSeparately);

/** The velocity a velocity layer gives its note: its generated curve at the note's start applied
    to the layer's base velocity. */
int velocityFromLayer (const ExpressionLayer& layer);

} // namespace quirkstave
