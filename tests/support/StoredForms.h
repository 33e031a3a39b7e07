#pragma once

#include "sketch/NoteXml.h"
#include "sketch/NotesDocument.h"
#include "sketch/Sha256.h"

#include <vector>

namespace quirkstave::test
{

/** A note's stored "Note" element, as the product writes it into a notes list. */
inline std::unique_ptr<juce::XmlElement> storedNoteXml (const NoteData& note)
{
    auto list = writeNotesXml (std::vector<NoteData>{note});
    auto* first = list->getFirstChildElement ();
    list->removeChildElement (first, false);
    return std::unique_ptr<juce::XmlElement> (first);
}

/** A notes document as text, from the bytes the product writes. */
inline juce::String notesDocumentText (const std::vector<NoteData>& notes, const NotesDocumentHeader& header)
{
    juce::MemoryBlock text;
    writeNotesDocument (notes, header, text);
    return juce::String::fromUTF8 (static_cast<const char*> (text.getData ()), static_cast<int> (text.getSize ()));
}

/** SHA-256 of a text's UTF-8 bytes, as a sketch stores a digest. */
inline juce::String sha256OfText (const juce::String& text)
{
    return sha256Hex (text.toRawUTF8 (), text.getNumBytesAsUTF8 ());
}

} // namespace quirkstave::test
