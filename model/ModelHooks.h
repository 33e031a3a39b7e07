#pragma once

// Two routines the model calls but does not own the layout of: the expression-layer regenerator
// and the group-position function. They are plain function pointers, set during static
// initialisation and set again by every processor constructor; nothing clears them. The model
// skips the dependent step while a hook is unset.

#include <map>
#include <vector>

namespace quirkstave
{

struct ExpressionLayer;
struct NoteData;

using LayerRegenerator = void (*) (ExpressionLayer& layer, double noteLengthBeats);

/** Notes -> ordered map note id -> position 0..1 within the group. */
using NotePositionsFunction = std::map<int, double> (*) (const std::vector<NoteData>& notes, bool byOrder,
                                                         bool chordsSeparately);

// Any thread: the pointers are held atomically, so a constructor re-setting them races nobody.
void setLayerRegenerator (LayerRegenerator function) noexcept;
LayerRegenerator layerRegenerator () noexcept;

void setNotePositionsFunction (NotePositionsFunction function) noexcept;
NotePositionsFunction notePositionsFunction () noexcept;

} // namespace quirkstave
