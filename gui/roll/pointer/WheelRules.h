#pragma once

#include "tools/harmony/ChordTypes.h"

#include <vector>

namespace quirkstave
{

/** The Stamp tool's wheel: a smooth wheel gathers its turns until they reach 0.15, a stepped one
    steps at once. The step (+1, -1) or 0 while gathering; total is cleared by every step. Any
    thread. */
int chordWheelStep (float& total, float d, bool smooth) noexcept;

/** One wheel step of the chord choice: plain the chord within its family (wrapping), Shift the
    inversion (stopping at the ends), Ctrl the family (wrapping, the chord kept inside it). The
    inversion stays inside the chord. False when nothing changed. Any thread. */
bool stepChordChoiceByWheel (ChordPaletteState& choice, const std::vector<ChordType>& custom, bool shift, bool ctrl,
                             int step);

} // namespace quirkstave
