#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

namespace quirkstave::sketchxml
{

/** Writes elements as text while they are described, byte for byte as juce::XmlElement::writeTo
    would write the same tree, without building one: a 20,000-note sketch is a million elements and
    attributes, and the tree alone costs more than the rest of a save.

    Attributes of an element must all be given before its first child is opened. The text is
    appended to the block, which is larger than the text until finish() trims it. One writer per
    destination; any thread, one thread at a time.
*/
class XmlTextWriter
{
public:
    enum class Layout
    {
        singleLine, // TextFormat().singleLine(): no line breaks, a space after the declaration
        indented    // TextFormat(): "\r\n", two spaces per level, attributes wrapped after 60 characters
    };

    /** The expected size only saves growing the block on the way. */
    XmlTextWriter (juce::MemoryBlock& destination, Layout layout, std::size_t expectedBytes = 0);

    /** Takes the text in pieces as it is written, so that a large document is never held whole. */
    using Drain = std::function<void (const char* bytes, std::size_t count)>;
    /** A writer that hands its text to drain in pieces of about chunkBytes, the block only holding
        the piece being written; size and at then count from the last piece. */
    XmlTextWriter (juce::MemoryBlock& scratch, Layout layout, Drain drain, std::size_t chunkBytes = 1 << 20);

    /** Bytes as they are, outside any element (a container's frame). */
    void raw (const void* bytes, std::size_t count);

    /** Bytes written so far, from where the block ended when the writer began. */
    std::size_t size () const noexcept { return used - begin; }

    /** The position of a byte written earlier, to fill in a length (valid until the next write). */
    char* at (std::size_t offset) noexcept { return static_cast<char*> (out.getData ()) + begin + offset; }

    /** The default declaration and its separator, as TextFormat's addDefaultHeader writes it. */
    void header ();

    void open (const juce::Identifier& tag) { open (tag.toString ()); }

    /** The tag's text must outlive the element (pooled names and a tree's own tags do). */
    void open (const juce::String& tag);

    void attribute (const juce::Identifier& name, int value);
    void attribute (const juce::Identifier& name, const juce::String& value);
    void attribute (const juce::String& name, const juce::String& value);

    /** A finite real in the XML writer's shortest form (formatReal). */
    void real (const juce::Identifier& name, double value);

    /** A text child of the open element. */
    void text (const juce::String& text);

    /** Children of the open element that another single-line writer wrote, as they stand. Only
        for the single-line layout, whose elements read the same at any depth. */
    void childrenWritten (const void* bytes, std::size_t count);

    bool isSingleLine () const noexcept { return layout == Layout::singleLine; }

    void close ();

    /** A stand-in decides whether it writes an element itself (true) instead of the element. */
    using Substitute = std::function<bool (const juce::XmlElement&, XmlTextWriter&)>;

    /** A whole tree, elements and text, as writeTo writes it. Iterative: the tree's depth is
        whatever its source made it. */
    void element (const juce::XmlElement& element, const Substitute& substitute = {});

    /** Ends the document (the indented layout closes with a line break) and trims the block to
        the text. */
    void finish ();

private:
    struct Level
    {
        const char* tag = nullptr;
        std::size_t tagBytes = 0;
        int tagLength = 0;
        int indent = -1;
        int lineLength = 0;
        bool hasChildren = false;
        bool lastWasText = false;
    };

    void beforeAttribute ();
    void rawAttribute (const juce::String& name, const char* value, std::size_t length);
    void escapedAttribute (const juce::String& name, const juce::String& value);
    void attributeStart (const juce::String& name);
    void escape (const juce::String& text, bool changeNewLines);
    void spaces (int count);

    char* reserve (std::size_t count)
    {
        if (used + count > out.getSize ())
            grow (count);

        return static_cast<char*> (out.getData ()) + used;
    }

    void grow (std::size_t count);
    // Only between elements: a line's length is counted across the bytes of one element.
    void drainIfFull ();

    void put (char c) { *reserve (1) = c, ++used; }

    void put (const char* bytes, std::size_t count)
    {
        std::memcpy (reserve (count), bytes, count);
        used += count;
    }

    template <std::size_t n>
    void put (const char (&literal)[n])
    {
        put (literal, n - 1);
    }

    juce::MemoryBlock& out;
    const std::size_t begin;
    std::size_t used;
    const Layout layout;
    std::vector<Level> levels;
    std::size_t depth = 0;
    Drain drain;
    std::size_t chunkBytes = 0;
};

} // namespace quirkstave::sketchxml
