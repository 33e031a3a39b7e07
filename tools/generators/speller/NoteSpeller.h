#pragma once

#include "model/KeySpelling.h"

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** A MIDI note written as letter, accidental and octave under a key's spelling; the octave
    follows the written letter (a B# sounding as C belongs to the octave below). Offset 0 writes
    note 60 as C5, -1 as C4. Any thread. */
juce::String spellNoteName (const KeySpelling& spelling, int midiNote, int octaveOffset);

/** The written accidental of -2..2 ("bb", "b", "", "#", "x"); "" for any other value. Any thread. */
const char* writtenAccidental (int accidental) noexcept;

} // namespace quirkstave
