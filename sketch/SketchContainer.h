#pragma once

#include "sketch/CheckedXml.h"
#include "sketch/NoteListSource.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace quirkstave
{

/** The binary container every sketch travels in (host state, ".qv" file, autosave): the magic
    "VC2!", the text length, the single-line UTF-8 XML and a NUL byte. */
namespace sketchcontainer
{
constexpr juce::uint32 magic = 0x21324356;

/** Nothing larger is read: a sketch of 20,000 notes is a few megabytes. The program loads no
    document that writes more than sketchlimits::maxWrittenBytes, so whatever it saves, it reads. */
constexpr std::size_t maxBytes = 128u * 1024u * 1024u;

/** A text in any other form than the plain one the program writes goes to JUCE's reader, whose
    tree takes many times the text: only this much of such a text is read. */
constexpr std::size_t maxForeignBytes = 64u * 1024u * 1024u;

/** JUCE's XML reader recurses once per level; a sketch nests about a dozen deep. */
constexpr int maxDepth = 256;
} // namespace sketchcontainer

/** The root of the document inside a container, or null when the bytes are not one: fewer than
    9 bytes, a wrong magic, a length of 0 or with its top bit set, more than maxBytes (or than
    maxForeignBytes of text not in the plain form), text that is not UTF-8, a document type or
    entity declaration anywhere, nesting deeper than maxDepth, or text that is not XML. The text is the first min
   (length, size - 8) bytes, ended early by a NUL. The root's tag is not checked. Any thread. */
std::unique_ptr<juce::XmlElement> readSketchContainer (const void* data, std::size_t sizeInBytes);

/** The same document, read by the fast reader when the text is in the plain form the program
    writes (FastXmlDocument) and by JUCE's reader with all of the checks otherwise. The notes lists
    of the document, its States, its patterns and their States stay in the text: the tree holds
    each as an empty "Notes" element and lists hold what is behind it (empty after JUCE's reader,
    whose tree holds the notes). Pass lists to readSketchDocument. Any thread. */
std::unique_ptr<juce::XmlElement> readSketchContainer (const void* data, std::size_t sizeInBytes,
                                                       NoteListSource& lists);

/** The same checks for a document stored as text (templates, voice presets), read by JUCE's
    reader: null for more than maxForeignBytes. Any thread. */
std::unique_ptr<juce::XmlElement> parseSketchText (const juce::String& text);

/** Replaces the block's content with the container of the element, as single-line text. Any thread. */
void writeSketchContainer (const juce::XmlElement& root, juce::MemoryBlock& destination);

} // namespace quirkstave
