#pragma once

#include "tests/support/NoteBuilder.h"

#include <vector>

namespace quirkstave::bench
{

/** Notes with a rising eight-point curve, four sounding at once, every tenth doubled on its place.
    With ids, the notes are numbered 1, 2, ... and each twin takes its note's id negated. */
inline std::vector<NoteData> bentChordsWithTwins (int count, bool withIds)
{
    PitchCurve rising;
    for (int p = 0; p < 8; ++p)
        rising.push_back ({p / 7.0, 0.1 * p, 0, 0, 0, 0, false, false});
    std::vector<NoteData> notes;
    for (int i = 0; i < count; ++i)
    {
        auto note = test::noteOf (36 + i % 60, (double) (i / 4) * 0.5, 1.0).withPitch (rising);
        if (withIds)
            note = note.withId (i + 1);
        notes.push_back (note);
        if (i % 10 == 0)
            notes.push_back (withIds ? note.withId (-(i + 1)) : note);
    }
    return notes;
}

} // namespace quirkstave::bench
