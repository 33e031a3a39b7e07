#pragma once

#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave
{

/** The few facts a notes document carries besides its notes. */
struct NotesDocumentHeader
{
    juce::String appVersion;
    juce::String patternName;
    double bpm = 120.0;
    int timeSigNum = 4;
    int timeSigDen = 4;
};

/** The text of a "QuirkstaveNotes" document (format "quirkstave-notes/v1"). Its digest is stored
    in sketches and the extraction tool writes the same text, so every byte is fixed: the layout is
    the XML writer's default (header, two-space indent, wrapping after 60 characters of
    attributes, "\r\n" line ends). Any thread; no side effects. The text as UTF-8 bytes, replacing
    what the block held. */
void writeNotesDocument (const std::vector<NoteData>& notes, const NotesDocumentHeader& header,
                         juce::MemoryBlock& text);

/** SHA-256 of the document of these notes as 64 lowercase hexadecimal digits, hashed as it is
    written without holding the text. Any thread. */
juce::String notesDocumentSha256 (const std::vector<NoteData>& notes, const NotesDocumentHeader& header);

/** The notes of a "QuirkstaveNotes" document text, in document order, each through the stored
    note rules (refused counts those they refused); none when the text is not such a document.
    Any thread. */
std::vector<NoteData> readNotesDocument (const juce::String& documentText, int& refused);

} // namespace quirkstave
