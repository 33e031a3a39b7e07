/*
 * Writes a list of notes and a few header facts as XML text, hashes that text, and reads it back
 * into notes. The text function and the digest function both run writeNotesDocumentWith and differ
 * just in where the writer sends its bytes, so a change to the attributes or their order alters
 * stored text and digest together. Reading goes through parseSketchText and accepts the expected
 * root tag alone.
 */
#include "sketch/NotesDocument.h"

#include "sketch/NoteXml.h"
#include "sketch/Sha256.h"
#include "sketch/SketchContainer.h"
#include "sketch/XmlNames.h"
#include "sketch/XmlTextWriter.h"

namespace quirkstave
{
using namespace sketchxml;

namespace
{
void writeNotesDocumentWith (XmlTextWriter& w, const std::vector<NoteData>& notes, const NotesDocumentHeader& header)
{
    const auto& n = names ();
    w.header ();
    w.open (n.QuirkstaveNotes);
    w.attribute (n.format, juce::String ("quirkstave-notes/v1"));
    w.attribute (n.app_version, header.appVersion);
    w.real (n.bpm, finiteOr (header.bpm, 120.0));
    w.attribute (n.meter, juce::String (header.timeSigNum) + "/" + juce::String (header.timeSigDen));

    // An unnamed pattern gets no attribute at all instead of an empty one, which is part of the
    // hashed bytes.
    if (header.patternName.isNotEmpty ())
        w.attribute (n.pattern, header.patternName);

    w.attribute (n.scope, juce::String ("live"));
    w.attribute (n.note_count, static_cast<int> (notes.size ()));
    writeNotesXml (w, notes);
    w.close ();
    w.finish ();
}
} // namespace

void writeNotesDocument (const std::vector<NoteData>& notes, const NotesDocumentHeader& header, juce::MemoryBlock& text)
{
    text.setSize (0);
    XmlTextWriter w (text, XmlTextWriter::Layout::indented, 256 + notes.size () * 560);
    writeNotesDocumentWith (w, notes, header);
}

juce::String notesDocumentSha256 (const std::vector<NoteData>& notes, const NotesDocumentHeader& header)
{
    // Hashed as it is written: the document of a dense sketch is larger than the sketch itself.
    Sha256 hash;
    juce::MemoryBlock piece;
    // The lambda holds a reference to hash, so hash is declared before the writer and outlives it.
    XmlTextWriter w (piece, XmlTextWriter::Layout::indented,
                     [&hash] (const char* bytes, std::size_t count) { hash.add (bytes, count); });
    writeNotesDocumentWith (w, notes, header);
    return hash.toHexString ();
}

std::vector<NoteData> readNotesDocument (const juce::String& documentText, int& refused)
{
    // Set before the early returns, so a rejected text reports 0 refused notes.
    refused = 0;
    const auto root = parseSketchText (documentText);

    if (root == nullptr || ! root->hasTagName (names ().QuirkstaveNotes))
        return {};

    const auto* notes = root->getChildByName (names ().Notes);
    return notes != nullptr ? readNotesXml (*notes, &refused) : std::vector<NoteData>{};
}

} // namespace quirkstave
