#pragma once

#include "model/NoteSequence.h"
#include "tools/tuning/TuningPreset.h"

#include <optional>
#include <set>
#include <vector>

namespace quirkstave
{

/** Retunes the selected notes by writing their pitch curves (never their keys): a note without
    points gets a flat curve at its key's offset, every point of a curve moves to its key's tuned
    pitch. The root of a root-dependent preset is the given one when fixed, else the bass of the
    selection at each point. One publication; the caller takes the undo snapshot. Message thread. */
void applyTuningToNotes (NoteSequence& sequence, const std::set<int>& selectedIds, const TuningPreset& preset,
                         bool fixedRoot, int root, double refHz);

/** Retunes one note, or only the selected points of its curve, for the roll's retune operations;
    a negative root means the bass of the given notes. True when a point moved or was added.
    The caller takes the undo snapshot. Message thread. */
bool retuneNoteToPreset (NoteSequence& sequence, int noteId, const TuningPreset& preset,
                         const std::vector<NoteData>& bassNotes, double refHz, int root,
                         const std::optional<std::vector<int>>& selectedPoints = std::nullopt);

/** What the preset does to a key (the note's own for -1), for the Tune dialog's preview:
    "E5   -13.7¢  (flatter)" or "E5   no change". Any thread. */
juce::String retuneDirectionText (const NoteData& note, const TuningPreset& preset, int root, double refHz,
                                  int key = -1);

} // namespace quirkstave
