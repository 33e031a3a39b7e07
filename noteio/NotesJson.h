#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave
{

/** What reading a notes file gave: the notes for one batch insert, and what was left out. */
struct NoteFileImport
{
    std::vector<NoteData> notes;
    int refused = 0;           // note objects the note rules refused
    juce::String firstRefusal; // why the first of them was refused
    juce::String error;        // the file could not be read or parsed; empty otherwise
};

/** Largest notes document read, and the deepest bracket nesting accepted in one. */
constexpr juce::int64 maxNotesJsonBytes = 16 * 1024 * 1024;
constexpr int maxNotesJsonDepth = 64;

//==============================================================================
// MPE-JSON documents (".mpe"). Any thread unless stated.

/** The document of the notes, in their order (expression LFOs must already be baked). */
juce::var buildMpeDocument (const std::vector<NoteData>& notes, double loopEndBeat, bool loopEndManual,
                            double loopCount);

/** The document as text: one line, numbers with at most 15 decimals. */
juce::String mpeDocumentText (const juce::var& document);

/** The chosen file with its extension made ".mpe" unless it already is, in any case. */
juce::File mpeExportTarget (const juce::File& chosen);

/** Copies the notes, bakes their expression LFOs into the lanes (a velocity LFO is dropped,
    not written into chop slices), and writes the document whole through a temporary sibling.
    The message on failure is the one the export command shows. Message thread or a worker. */
juce::Result writeMpeFile (const juce::File& target, const std::vector<NoteData>& notes, double loopEndBeat,
                           bool loopEndManual, double loopCount);

/** Appends the expression points of one lane of a note object. */
void readMpePointList (const juce::var& noteObject, const juce::Identifier& key, std::vector<AutomationPoint>& points);

/** An MPE-JSON document, or for any other extension a MIDI file. Every note passes the note
    rules; refused ones are counted. */
NoteFileImport readMpeFileChecked (const juce::File& file);
std::vector<NoteData> readMpeFile (const juce::File& file);

//==============================================================================
/** The short notes list (pitch, times, velocity, pitch points), moved so the earliest note starts
    at beat 0, the numbers kept as read (checkStoredNote's guards only). */
NoteFileImport readNotesJsonFileChecked (const juce::File& file);
std::vector<NoteData> readNotesJsonFile (const juce::File& file);

} // namespace quirkstave
