/*
 * Packs an XML tree into a binary block and reads it back: a 4-byte magic number, a 4-byte
 * little-endian text length, the UTF-8 text and a closing NUL. Reading checks the frame in
 * containerText, tries FastXmlDocument, and falls back to the checked parser when that refuses the
 * text. The overload that takes a NoteListSource builds the tree without the contents of the note
 * lists and records where each list sits in the parsed document, for the arrangement and notes
 * readers to fetch later.
 */
#include "sketch/SketchContainer.h"

#include <cstring>
#include <vector>

namespace quirkstave
{
std::unique_ptr<juce::XmlElement> parseSketchText (const juce::String& text)
{
    // The size is checked before any parsing; a text over the limit gives null, the same result
    // callers test for after a failed parse.
    if (text.getNumBytesAsUTF8 () > sketchcontainer::maxForeignBytes)
        return {};

    return parseCheckedXml (text, sketchcontainer::maxDepth);
}

namespace
{
/** The container's text (ended early by a NUL), or null when the block is not a container. */
const char* containerText (const void* data, std::size_t sizeInBytes, std::size_t& textBytes)
{
    // Nine bytes are the 8-byte header plus at least one byte of text.
    if (data == nullptr || sizeInBytes < 9 || sizeInBytes > sketchcontainer::maxBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != sketchcontainer::magic)
        return nullptr;

    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);

    // Refuses an empty text and any length that would be negative as a signed 32-bit number.
    if (length == 0 || (length & 0x80000000u) != 0)
        return nullptr;

    // A length beyond the block is cut to what is there: 500 stored in a block of 108 bytes gives
    // 100.
    textBytes = std::min ((std::size_t) length, sizeInBytes - 8);

    if (const auto* nul = static_cast<const char*> (std::memchr (bytes + 8, 0, textBytes)))
        textBytes = (std::size_t) (nul - (bytes + 8));

    return bytes + 8;
}

std::unique_ptr<juce::XmlElement> parseContainerText (const char* text, std::size_t textBytes)
{
    // Validated first because String::fromUTF8 expects well-formed UTF-8; the size test comes
    // before it, so an oversized text is not scanned.
    if (textBytes > sketchcontainer::maxForeignBytes || ! juce::CharPointer_UTF8::isValidString (text, (int) textBytes))
        return {};

    return parseSketchText (juce::String::fromUTF8 (text, (int) textBytes));
}

using sketchxml::FastXmlElement;

/** Builds the tree; the "Notes" lists the document reader looks at stay in the text. */
class TreeWithNoteLists
{
public:
    explicit TreeWithNoteLists (NoteListSource& listsToFill) : lists (listsToFill) {}

    // Note lists are left in the text in these places: directly under the root, in a State of the
    // root's States, and in an Arrangement's Pattern, either directly or in a State of its States.
    // A Notes element elsewhere is converted in full.
    std::unique_ptr<juce::XmlElement> document (const FastXmlElement& root)
    {
        return withChildren (root,
                             [this] (const FastXmlElement& child)
                             {
                                 if (child.isTag ("Notes", 5))
                                     return notesList (child);
                                 if (child.isTag ("States", 6))
                                     return states (child);
                                 if (child.isTag ("Arrangement", 11))
                                     return arrangement (child);
                                 return child.toXmlElement ();
                             });
    }

private:
    // Copies the element itself and lets convert decide how each child is built. Children A, B, C
    // are prepended as C, B, A, which restores their order.
    template <typename ChildFunction>
    std::unique_ptr<juce::XmlElement> withChildren (const FastXmlElement& from, ChildFunction&& convert)
    {
        auto e = from.toXmlElementWithoutChildren ();
        std::vector<std::unique_ptr<juce::XmlElement>> children;

        for (auto* child : from.getChildIterator ())
            children.push_back (convert (*child));

        // Prepended back to front: XmlElement's appends walk the whole list.
        for (auto it = children.rbegin (); it != children.rend (); ++it)
            e->prependChildElement (it->release ());

        return e;
    }

    std::unique_ptr<juce::XmlElement> notesList (const FastXmlElement& from)
    {
        auto e = from.toXmlElementWithoutChildren ();
        // The empty element's address is the key. Moving the unique_ptr keeps that address, so the
        // entry stays valid while the tree lives; the value points into lists.document, which must
        // not be parsed again in the meantime.
        lists.lists[e.get ()] = &from;
        return e;
    }

    std::unique_ptr<juce::XmlElement> states (const FastXmlElement& from)
    {
        return withChildren (from,
                             [this] (const FastXmlElement& state)
                             {
                                 if (! state.isTag ("State", 5))
                                     return state.toXmlElement ();

                                 return withChildren (
                                     state, [this] (const FastXmlElement& child)
                                     { return child.isTag ("Notes", 5) ? notesList (child) : child.toXmlElement (); });
                             });
    }

    std::unique_ptr<juce::XmlElement> arrangement (const FastXmlElement& from)
    {
        return withChildren (from,
                             [this] (const FastXmlElement& pattern)
                             {
                                 if (! pattern.isTag ("Pattern", 7))
                                     return pattern.toXmlElement ();

                                 return withChildren (pattern,
                                                      [this] (const FastXmlElement& child)
                                                      {
                                                          if (child.isTag ("Notes", 5))
                                                              return notesList (child);
                                                          if (child.isTag ("States", 6))
                                                              return states (child);
                                                          return child.toXmlElement ();
                                                      });
                             });
    }

    NoteListSource& lists;
};
} // namespace

std::unique_ptr<juce::XmlElement> readSketchContainer (const void* data, std::size_t sizeInBytes)
{
    std::size_t textBytes = 0;
    const auto* text = containerText (data, sizeInBytes, textBytes);

    if (text == nullptr)
        return {};

    sketchxml::FastXmlDocument document;

    // The document is local, so the whole tree is converted before it goes away.
    if (document.parse (text, textBytes, sketchcontainer::maxDepth))
        return document.getRoot ()->toXmlElement ();

    return parseContainerText (text, textBytes);
}

std::unique_ptr<juce::XmlElement> readSketchContainer (const void* data, std::size_t sizeInBytes, NoteListSource& lists)
{
    // Cleared before the first check, so a failed read cannot leave entries keyed by elements of
    // an earlier tree.
    lists.lists.clear ();
    lists.widthSource = 0;
    std::size_t textBytes = 0;
    const auto* text = containerText (data, sizeInBytes, textBytes);

    if (text == nullptr)
        return {};

    // On this path the map stays empty and the notes are ordinary children in the returned tree;
    // widthSource also stays 0.
    if (! lists.document.parse (text, textBytes, sketchcontainer::maxDepth))
        return parseContainerText (text, textBytes);

    const auto& root = *lists.document.getRoot ();

    // Values outside 1 to 3 count as absent and leave 0.
    if (const int source = root.getIntAttribute ("assignWidthSrc", 0); source >= 1 && source <= 3)
        lists.widthSource = source;

    return TreeWithNoteLists (lists).document (root);
}

void writeSketchContainer (const juce::XmlElement& root, juce::MemoryBlock& destination)
{
    destination.reset ();
    {
        // The stream lives in its own scope because its destructor trims the block to the bytes
        // written; the size read below depends on that.
        juce::MemoryOutputStream out (destination, false);
        out.writeInt ((int) sketchcontainer::magic);
        // Holds the place of the length, which is known only after the text has been written.
        out.writeInt (0);
        root.writeTo (out, juce::XmlElement::TextFormat ().singleLine ());
        out.writeByte (0);
    }
    // Subtracts the 8 header bytes and the closing NUL: a block of 109 bytes stores 100.
    const auto length = (juce::uint32) (destination.getSize () - 9);
    auto* d = static_cast<juce::uint8*> (destination.getData ());

    // Lowest byte first, matching littleEndianInt in containerText: a length of 300 is stored as
    // 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        d[4 + i] = (juce::uint8) ((length >> (8 * i)) & 0xffu);
}

} // namespace quirkstave
