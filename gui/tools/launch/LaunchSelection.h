#pragma once

#include "model/NoteData.h"

#include <vector>

namespace quirkstave
{

class NoteSequence;
struct RollView;

/** The selection work the launchers share. Message thread. */
namespace launching
{
/** Copies of the selected notes the view caches, in its order. */
std::vector<NoteData> selectedCachedNotes (const RollView& view);
/** The selection becomes the given notes, the first of them the primary one. */
void selectOnly (RollView& view, const std::vector<int>& ids);
/** Swaps a preview's notes for new ones in one publication and selects them. */
void replacePreviewNotes (NoteSequence& sequence, std::vector<int>& previewIds, const std::vector<NoteData>& notes);
} // namespace launching

} // namespace quirkstave
