#pragma once

#include <utility>

namespace quirkstave
{

/** The roll's own entry points the Stamp's sound calls to build the chord it sounds: the bass a
    placed chord takes and the scale's pitch. Each forwards to the roll. Message thread. */
class StampSoundCalls
{
public:
    virtual ~StampSoundCalls () = default;

    /** The root and the extra bass note of a placed palette chord (-1: none). */
    virtual std::pair<int, int> chordOctavePair (int root, int chordNotes) const = 0;
    /** The nearest pitch of the highlighted scale while Scale Lock is on; the pitch otherwise. */
    virtual int snapPitchToScale (int pitch) const noexcept = 0;
};

} // namespace quirkstave
