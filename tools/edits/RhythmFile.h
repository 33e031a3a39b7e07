#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <set>
#include <utility>
#include <vector>

namespace quirkstave
{

/** One hit of a chop rhythm: start and end in beats from the rhythm's origin. */
using RhythmHit = std::pair<double, double>;

/** The hits of the selected notes (length above 0), from the beat of the earliest. Any thread. */
std::vector<RhythmHit> rhythmHitsFromNotes (const std::vector<NoteData>& notes, const std::set<int>& selected);

/** The rhythm as a type-1 MIDI file at 960 ticks per quarter and 120 bpm, one note-on and note-off
    of key 60 per hit (hits merged where they start together, cut where they overlap). Empty when
    no hit is long enough. Any thread. */
juce::MemoryBlock rhythmMidiFileBytes (std::vector<RhythmHit> hits);

/** Writes the rhythm file atomically (the folder made when needed); false, leaving any old file,
    when there is nothing to write or the write fails. Any thread. */
bool writeRhythmMidiFile (const juce::File& target, const std::vector<RhythmHit>& hits);

/** A rhythm name as a file name: trimmed, characters no file name may hold removed, at most 128
    characters. */
juce::String rhythmFileName (const juce::String& typed);

} // namespace quirkstave
