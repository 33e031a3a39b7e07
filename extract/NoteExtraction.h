#pragma once

#include "sketch/NotesDocument.h"

#include <juce_core/juce_core.h>

#include <cstddef>

namespace quirkstave
{

/** The header values of a clip: the note forms' notes-document header under the tool's name. */
using NotesDocumentInfo = NotesDocumentHeader;

/** What one extract call asks for. */
struct ExtractRequest
{
    juce::String sourceSha256; // the file's hash as probe reported it
    int pattern = -1;          // -1: the bound pattern
    int state = -1;            // -1: the pattern's live notes
    juce::String appVersion = "quirkstave-extract";
};

/** The clip text and what the extract reply reports; on failure a code and an English text. */
struct ExtractResult
{
    bool ok = false;
    juce::String code; // "bad_request", "refused", "source_changed", "unknown_pattern", "unknown_state"
    juce::String error;
    juce::String sourceSha256; // set once the file was hashed, also on later failures
    juce::String clipSha256;
    juce::MemoryBlock document; // the notes document's UTF-8 bytes, written to disk as they are
    juce::String patternName;
    int pattern = -1;
    int state = 0;
    int noteCount = 0;
};

constexpr int maxExtractedNotes = 20000;
constexpr int maxNoteChildElements = 16512;

/** The notes of one pattern (or one of its stored states) of the sketch file's bytes, each read
    with the note forms' reader, validated, stripped of links to other notes and written as a
    notes document. Bounded whatever the file says: 20,000 notes, 16,512 children per note and
    250,000 curve points in all. Prints nothing, writes no file; any thread.
    The SHA-256 of exactly these bytes, when already taken as the file was read, saves hashing
    them a second time; empty takes it here. */
ExtractResult extractNotes (const void* data, std::size_t size, const ExtractRequest& request,
                            const juce::String& fileSha256 = {});

} // namespace quirkstave
