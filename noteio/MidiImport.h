#pragma once

#include "model/NoteData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace quirkstave
{

/** What a MIDI file turned into. The caller adds the notes in one batch. */
struct MidiImportResult
{
    std::vector<NoteData> notes; // in the order their note-offs came
    int notesWithPitchCurve = 0;
    double bendRange = 0.0;    // semitones used for the last note converted; 0 when none
    int notesRefused = 0;      // notes the note rules refused, or past maxImportNotes
    juce::String firstRefusal; // why the first of them was refused
};

using ImportPoint = std::pair<double, double>;

/** One note's curve from a start value and timed events: x 0..1 along the note, thinned by
    Douglas-Peucker on vertical distance with the tolerance. Any thread. */
std::vector<ImportPoint> buildImportCurve (double noteStart, double noteLength, double startValue,
                                           const std::vector<ImportPoint>& events, double tolerance);

/** Converts a file read with createMatchingNoteOffs = false (readMidiData does that): notes are
    paired within each track here in linear time, with the same result as JUCE's matching, which is
    quadratic. A bend range no RPN set is 48 semitones in an MPE file (one that configures MPE, or
    whose channels never sound two notes at once) and 2 in any other. Ticks per quarter note give
    beats directly; SMPTE files go through seconds at the first tempo. Any thread. */
MidiImportResult importMidiFile (const juce::MidiFile& file);
MidiImportResult importMidiTicks (const juce::MidiFile& file, double ticksPerQuarter);
MidiImportResult importMidiSeconds (const juce::MidiFile& file, double bpm);

/** Largest MIDI file read; a bigger one is refused before anything is parsed. */
constexpr juce::int64 maxMidiFileBytes = 16 * 1024 * 1024;

/** Parses bytes of a Standard MIDI File without inserting note-offs. Fails with an English
    message on a file that is too big or not a MIDI file, that gives a time division of 0, or
    whose track holds an event running past the track's end (a lying length, a data byte with
    no status): such a track would otherwise lose the rest of its events unseen. Any thread. */
juce::Result readMidiData (const juce::File& file, juce::MidiFile& result);

/** The first tempo in the first track of a ".mid" or ".midi" file, clamped to 20..999 bpm; not
    found for other files, a zero tempo or none. Any thread. */
struct MidiFileTempo
{
    bool found = false;
    double bpm = 120.0;
};
MidiFileTempo readMidiFile (const juce::File& file);

/** The notes of a MIDI file moved so that the earliest starts at beat 0; none when it does not
    open or parse. Any thread. */
std::vector<NoteData> readMidiFileNotes (const juce::File& file);

} // namespace quirkstave
