#pragma once

#include "model/NoteData.h"

#include <utility>

namespace quirkstave::test
{

/** The one way tests and benchmarks make a note: pitch, start and length in beats, the rest
    chained where a test needs it.

        const NoteData n = noteOf (60, 0.0, 1.0).withId (3).withVelocity (90).withPitch ({{0.0, 0.0}, {1.0, 2.0}});

    Everything not set keeps NoteData's own default. Header only, so it needs no library. */
class NoteBuilder
{
public:
    NoteBuilder (int pitch, double start, double length)
    {
        note.nn = pitch;
        note.start = start;
        note.len = length;
    }

    NoteBuilder& withId (int id) { note.id = id; return *this; }
    NoteBuilder& withVelocity (int velocity) { note.vel = velocity; return *this; }
    /** The pitch curve (PP): (position 0..1 in the note, semitones) points. */
    NoteBuilder& withPitch (PitchCurve points) { note.PP = std::move (points); return *this; }

    operator NoteData () const { return note; }
    NoteData build () const { return note; }

private:
    NoteData note;
};

inline NoteBuilder noteOf (int pitch, double start, double length) { return {pitch, start, length}; }

} // namespace quirkstave::test
