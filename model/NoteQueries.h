#pragma once

// The value queries themselves are const members of NoteData (NoteData.h); this header adds the
// combine rule every expression layer follows and the roundings the queries share.

#include "model/NoteData.h"

namespace quirkstave
{

/** One combine step of a layer value v onto a base, clamped to 0..1:
    1 add (base + v), 2 replace (v), 0 and anything else scale (base * (1 + v)). Any thread. */
double combineModulation (int mode, double base, double v) noexcept;

/** Nearest integer, halves to even (independent of the floating-point rounding mode). */
double roundHalfToEven (double x) noexcept;

/** A 0..1 lane value as a 7-bit MIDI velocity: x127, halves to even, limited to 1..127. */
int unitToVelocity (double unitValue) noexcept;

} // namespace quirkstave
