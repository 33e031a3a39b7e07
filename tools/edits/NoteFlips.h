#pragma once

#include "model/NoteData.h"

#include <vector>

namespace quirkstave
{

/** Reverses the notes in time within their extent: layers and expression LFOs are baked into the
    lanes first, every curve, LFO and chop is mirrored. The notes are copies; the caller writes
    them back by id. False when the list is empty. Any thread. */
bool flipNotesHorizontal (std::vector<NoteData>& notes);

/** Mirrors the notes in pitch about the middle of their extent (curves included): the whole part
    goes to the note number, the fraction into the curve. False when there is nothing to mirror. */
bool flipNotesVertical (std::vector<NoteData>& notes);

/** Scales the notes' starts from the earliest start, and their lengths (at least 0.01), by the
    factor. Returns the anchor (the earliest start). */
double timeStretchNotes (std::vector<NoteData>& notes, double factor);

} // namespace quirkstave
