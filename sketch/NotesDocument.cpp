#include "sketch/NotesDocument.h"

#include "sketch/NoteXml.h"
#include "sketch/Sha256.h"
#include "sketch/XmlNames.h"
#include "sketch/XmlTextWriter.h"

namespace quirkstave
{
using namespace sketchxml;

void writeNotesDocument (const std::vector<NoteData>& notes, const NotesDocumentHeader& header, juce::MemoryBlock& text)
{
    const auto& n = names ();
    text.setSize (0);
    XmlTextWriter w (text, XmlTextWriter::Layout::indented, 256 + notes.size () * 560);
    w.header ();
    w.open (n.QuirkstaveNotes);
    w.attribute (n.format, juce::String ("quirkstave-notes/v1"));
    w.attribute (n.app_version, header.appVersion);
    w.real (n.bpm, finiteOr (header.bpm, 120.0));
    w.attribute (n.meter, juce::String (header.timeSigNum) + "/" + juce::String (header.timeSigDen));

    if (header.keyName.isNotEmpty ())
        w.attribute (n.key, header.keyName);

    if (header.patternName.isNotEmpty ())
        w.attribute (n.pattern, header.patternName);

    w.attribute (n.scope, juce::String ("live"));
    w.attribute (n.note_count, static_cast<int> (notes.size ()));
    writeNotesXml (w, notes);
    w.close ();
    w.finish ();
}

juce::String writeNotesDocument (const std::vector<NoteData>& notes, const NotesDocumentHeader& header)
{
    juce::MemoryBlock text;
    writeNotesDocument (notes, header, text);
    return juce::String::fromUTF8 (static_cast<const char*> (text.getData ()), static_cast<int> (text.getSize ()));
}

juce::String notesDocumentSha256 (const juce::String& documentText)
{
    const auto* bytes = documentText.toRawUTF8 ();
    return sha256Hex (bytes, documentText.getNumBytesAsUTF8 ());
}

} // namespace quirkstave
