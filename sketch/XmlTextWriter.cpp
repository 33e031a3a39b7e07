/*
 * Builds XML text in a memory block as calls arrive. open () pushes a level and leaves its start
 * tag unfinished so that attributes can follow; the first child or text ends that tag, and close
 * () pops the level and writes either a short ending or an end tag. The stack of levels also
 * decides where line breaks and indents go. With a drain set, full chunks are handed over at open
 * () and close (), and finish () must come last to hand over the rest and trim the block.
 */
#include "sketch/XmlTextWriter.h"

#include "sketch/XmlValues.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace quirkstave::sketchxml
{
namespace
{
constexpr const char newLine[] = "\r\n";
constexpr int lineWrapLength = 60;

/** The characters the XML writer copies as they are; everything else is escaped. */
struct LegalCharacters
{
    bool table[128] = {};

    constexpr LegalCharacters ()
    {
        for (int c = 'a'; c <= 'z'; ++c)
            table[c] = true;
        for (int c = 'A'; c <= 'Z'; ++c)
            table[c] = true;
        for (int c = '0'; c <= '9'; ++c)
            table[c] = true;
        // The loop also visits the literal's terminating zero, which is skipped. The characters &,
        // ", < and > are absent so that escape () sends them to its switch.
        for (const char c : " .,;:-()_+=?!$#@[]/|*%~{}'\\")
            if (c != 0)
                table[static_cast<unsigned char> (c)] = true;
    }
};

constexpr LegalCharacters legal;

} // namespace

// Text is appended after what the block already holds: begin marks that point and used the end of
// the text so far.
XmlTextWriter::XmlTextWriter (juce::MemoryBlock& destination, Layout layoutToUse, std::size_t expectedBytes)
    : out (destination), begin (destination.getSize ()), used (begin), layout (layoutToUse)
{
    levels.resize (16);
    reserve (expectedBytes);
}

// The extra 4096 bytes are room for text that runs past the chunk size before the next drain.
XmlTextWriter::XmlTextWriter (juce::MemoryBlock& scratch, Layout layoutToUse, Drain drainTo, std::size_t chunk)
    : XmlTextWriter (scratch, layoutToUse, chunk + 4096)
{
    drain = std::move (drainTo);
    chunkBytes = chunk;
}

// After a drain the same memory is filled again from begin, so the receiver must use or copy the
// bytes during the call.
void XmlTextWriter::drainIfFull ()
{
    if (drain != nullptr && used - begin >= chunkBytes)
    {
        drain (static_cast<const char*> (out.getData ()) + begin, used - begin);
        used = begin;
    }
}

// May move the block, so a pointer from an earlier reserve () must not be used afterwards.
void XmlTextWriter::grow (std::size_t count)
{
    // Doubling keeps appends linear; a large block is moved by remapping, not copying.
    out.setSize (std::max (used + count, std::max<std::size_t> (4096, out.getSize () * 2)));
}

// Copies the bytes unescaped and leaves the levels alone; unlike childrenWritten (), it does not
// end an unfinished start tag.
void XmlTextWriter::raw (const void* bytes, std::size_t count)
{
    put (static_cast<const char*> (bytes), count);
}

// Walks code points, not bytes, so a character outside ASCII becomes one decimal reference: é is
// written as &#233;.
void XmlTextWriter::escape (const juce::String& text, bool changeNewLines)
{
    auto t = text.getCharPointer ();

    for (;;)
    {
        const auto character = static_cast<juce::uint32> (t.getAndAdvance ());

        if (character == 0)
            break;

        if (character < 128 && legal.table[character])
        {
            put (static_cast<char> (character));
            continue;
        }

        switch (character)
        {
            case '&':
                put ("&amp;");
                break;
            case '"':
                put ("&quot;");
                break;
            case '>':
                put ("&gt;");
                break;
            case '<':
                put ("&lt;");
                break;

            case '\n':
            case '\r':
                // Text keeps its line breaks. In attributes they become &#10; or &#13;, because an
                // XML parser turns a plain line break there into a space.
                if (! changeNewLines)
                {
                    put (static_cast<char> (character));
                    break;
                }
                [[fallthrough]];
            default:
            {
                char digits[16];
                const auto end = std::to_chars (digits, digits + sizeof (digits), static_cast<int> (character)).ptr;
                put ("&#");
                put (digits, static_cast<std::size_t> (end - digits));
                put (';');
                break;
            }
        }
    }
}

void XmlTextWriter::header ()
{
    put ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

    if (layout == Layout::singleLine)
        put (' ');
    else
        put ("\r\n\r\n");
}

// A count of 0 or less writes nothing, which covers the indent of -1 used for a single line.
void XmlTextWriter::spaces (int count)
{
    if (count > 0)
    {
        std::memset (reserve (static_cast<std::size_t> (count)), ' ', static_cast<std::size_t> (count));
        used += static_cast<std::size_t> (count);
    }
}

// Leaves the value's opening quote written; the caller must add the value and the closing quote.
void XmlTextWriter::attributeStart (const juce::String& name)
{
    const auto* bytes = name.toRawUTF8 ();
    const auto length = std::strlen (bytes);
    auto* p = reserve (length + 3);
    *p++ = ' ';
    std::memcpy (p, bytes, length);
    p[length] = '=';
    p[length + 1] = '"';
    used += length + 3;
}

void XmlTextWriter::open (const juce::String& tag)
{
    drainIfFull ();
    int indent = layout == Layout::singleLine ? -1 : 0;

    if (depth > 0)
    {
        auto& parent = levels[depth - 1];

        if (! parent.hasChildren)
        {
            put ('>');
            parent.hasChildren = true;
        }

        if (parent.indent >= 0 && ! parent.lastWasText)
            put (newLine, 2);

        // A child after text follows directly, since a line break or spaces would become part of
        // the mixed content.
        indent = parent.lastWasText ? 0 : (parent.indent >= 0 ? parent.indent + 2 : -1);
        parent.lastWasText = false;
    }

    // Resizing can move the entries, so it happens after the last use of parent and before level
    // is taken.
    if (depth == levels.size ())
        levels.resize (levels.size () * 2);

    auto& level = levels[depth++];
    // Points into the caller's string without copying it, so the tag must stay alive and unchanged
    // until the matching close ().
    level.tag = tag.toRawUTF8 ();
    level.tagBytes = tag.getNumBytesAsUTF8 ();
    level.tagLength = tag.length ();
    level.indent = indent;
    level.lineLength = 0;
    level.hasChildren = false;
    level.lastWasText = false;

    spaces (indent);
    put ('<');
    put (level.tag, level.tagBytes);
}

// Attributes must come before any child or text, because the first of those ends the start tag.
void XmlTextWriter::beforeAttribute ()
{
    jassert (depth > 0 && ! levels[depth - 1].hasChildren);
    auto& level = levels[depth - 1];

    // An attribute that passes the limit stays on its line and the next one wraps. At indent 2,
    // the tag Note gives 7 spaces, and the space from attributeStart () then lines the name up
    // with the first attribute.
    if (level.lineLength > lineWrapLength && level.indent >= 0)
    {
        put (newLine, 2);
        spaces (level.indent + level.tagLength + 1);
        level.lineLength = 0;
    }
}

// The value goes in unescaped, so it must hold no quote, & or <. The length is taken from used
// after any wrap, and no drain may run in between, as that would reset used.
void XmlTextWriter::rawAttribute (const juce::String& name, const char* value, std::size_t length)
{
    beforeAttribute ();
    const auto start = used;
    attributeStart (name);
    auto* p = reserve (length + 1);
    std::memcpy (p, value, length);
    p[length] = '"';
    used += length + 1;
    levels[depth - 1].lineLength += static_cast<int> (used - start);
}

void XmlTextWriter::escapedAttribute (const juce::String& name, const juce::String& value)
{
    beforeAttribute ();
    const auto start = used;
    attributeStart (name);
    escape (value, true);
    put ('"');
    levels[depth - 1].lineLength += static_cast<int> (used - start);
}

void XmlTextWriter::attribute (const juce::Identifier& name, int value)
{
    // The longest int, -2147483648, takes 11 characters.
    char digits[16];
    const auto end = std::to_chars (digits, digits + sizeof (digits), value).ptr;
    rawAttribute (name.toString (), digits, static_cast<std::size_t> (end - digits));
}

void XmlTextWriter::attribute (const juce::Identifier& name, const juce::String& value)
{
    escapedAttribute (name.toString (), value);
}

void XmlTextWriter::attribute (const juce::String& name, const juce::String& value)
{
    escapedAttribute (name, value);
}

void XmlTextWriter::real (const juce::Identifier& name, double value)
{
    char text[maxRealChars];
    const auto length = formatReal (value, text);
    rawAttribute (name.toString (), text, length);
}

// Setting lastWasText keeps line breaks and indents away from the text. Empty content still ends
// the start tag, so the element closes with an end tag.
void XmlTextWriter::text (const juce::String& content)
{
    jassert (depth > 0);
    auto& parent = levels[depth - 1];

    if (! parent.hasChildren)
    {
        put ('>');
        parent.hasChildren = true;
    }

    escape (content, false);
    parent.lastWasText = true;
}

// Adds children that are already XML text. Their layout cannot be adjusted here, hence the
// single-line condition.
void XmlTextWriter::childrenWritten (const void* bytes, std::size_t count)
{
    jassert (depth > 0 && layout == Layout::singleLine);
    auto& parent = levels[depth - 1];

    // Leaves the start tag unfinished, so close () can still write the short form.
    if (count == 0)
        return;

    if (! parent.hasChildren)
    {
        put ('>');
        parent.hasChildren = true;
    }

    put (static_cast<const char*> (bytes), count);
    parent.lastWasText = false;
}

void XmlTextWriter::close ()
{
    jassert (depth > 0);
    const auto& level = levels[--depth];

    if (level.hasChildren)
    {
        if (level.indent >= 0 && ! level.lastWasText)
        {
            put (newLine, 2);
            spaces (level.indent);
        }

        auto* p = reserve (level.tagBytes + 3);
        p[0] = '<';
        p[1] = '/';
        std::memcpy (p + 2, level.tag, level.tagBytes);
        p[level.tagBytes + 2] = '>';
        used += level.tagBytes + 3;
    }
    else
    {
        put ("/>");
    }
    drainIfFull ();
}

// Walks the tree with its own stack instead of recursion, so deep nesting does not use up the call
// stack.
void XmlTextWriter::element (const juce::XmlElement& root, const Substitute& substitute)
{
    // Each entry is an element whose children are being written, and the next child to write.
    std::vector<std::pair<const juce::XmlElement*, const juce::XmlElement*>> pending;

    const auto start = [&] (const juce::XmlElement& e) -> bool
    {
        if (e.isTextElement ())
        {
            text (e.getText ());
            return false;
        }

        // A substitute that returns true has taken over the element, so its attributes and
        // children are skipped.
        if (substitute && substitute (e, *this))
            return false;

        open (e.getTagName ());

        for (const auto& a : attributesOf (e))
            escapedAttribute (a.name.toString (), a.value);

        if (e.getFirstChildElement () == nullptr)
        {
            close ();
            return false;
        }

        pending.emplace_back (&e, e.getFirstChildElement ());
        return true;
    };

    if (root.isTextElement ())
    {
        escape (root.getText (), false); // a lone text element is written as its text
        return;
    }

    start (root);

    while (! pending.empty ())
    {
        auto& [parent, next] = pending.back ();

        if (next == nullptr)
        {
            close ();
            pending.pop_back ();
            continue;
        }

        // next is advanced before start (), which may push onto pending, move its entries and
        // leave parent and next dangling.
        const auto* child = next;
        next = child->getNextElement ();
        start (*child);
    }
}

void XmlTextWriter::finish ()
{
    jassert (depth == 0);

    if (layout == Layout::indented)
        put (newLine, 2);

    if (drain != nullptr)
    {
        drain (static_cast<const char*> (out.getData ()) + begin, used - begin);
        used = begin;
    }
    // Drops the spare room left by grow (). With a drain, the block returns to the size it had at
    // the start.
    out.setSize (used);
}

} // namespace quirkstave::sketchxml
