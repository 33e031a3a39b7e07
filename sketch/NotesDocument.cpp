#include "sketch/NotesDocument.h"

#include "sketch/NoteXml.h"
#include "sketch/XmlNames.h"

#include <juce_cryptography/juce_cryptography.h>

namespace quirkstave
{
using namespace sketchxml;

juce::String writeNotesDocument (const std::vector<NoteData>& notes, const NotesDocumentHeader& header)
{
    const auto& n = names();
    juce::XmlElement root (n.QuirkstaveNotes);
    root.setAttribute (n.format, "quirkstave-notes/v1");
    root.setAttribute (n.app_version, header.appVersion);
    setReal (root, n.bpm, finiteOr (header.bpm, 120.0));
    root.setAttribute (n.meter, juce::String (header.timeSigNum) + "/" + juce::String (header.timeSigDen));

    if (header.keyName.isNotEmpty())
        root.setAttribute (n.key, header.keyName);

    if (header.patternName.isNotEmpty())
        root.setAttribute (n.pattern, header.patternName);

    root.setAttribute (n.scope, "live");
    root.setAttribute (n.note_count, static_cast<int> (notes.size()));
    root.addChildElement (writeNotesXml (notes).release());

    return root.toString();
}

juce::String notesDocumentSha256 (const juce::String& documentText)
{
    return juce::SHA256 (documentText.toUTF8()).toHexString();
}

} // namespace quirkstave
