#include "sketch/SketchContainer.h"

#include <cstring>
#include <vector>

namespace quirkstave
{
namespace
{
using Ptr = juce::String::CharPointerType;

bool isNameChar (juce::juce_wchar c) noexcept
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

bool startsWith (Ptr p, const char* text) noexcept
{
    return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (text), (int) std::strlen (text)) == 0;
}

/** Walks the text the way JUCE's XML reader does and tracks how deep its recursion would go.
    Anything the walk cannot follow exactly (a DTD, a malformed entity, a stray character in a
    tag) is refused rather than guessed at, since only a refusal is certain to be safe. */
class NestingWalk
{
public:
    NestingWalk (Ptr start, int maxDepthToUse) : p (start), maxDepth (maxDepthToUse) {}

    bool run ()
    {
        if (! skipSpace ())
            return true;
        if (startsWith (p, "<!"))
            return false; // a DTD could expand entities into elements
        if (*p != '<')
            return true;
        int depth = 0;
        for (;;)
        {
            // at an element's '<'
            ++p;
            if (! readTag (depth))
                return false;
            if (depth == 0)
                return true;
            // inside an open element: read children until one opens or this one closes
            for (;;)
            {
                if (! skipSpace ())
                    return true;
                if (*p == '<')
                {
                    if (p[1] == '/')
                    {
                        const int close = p.indexOf ((juce::juce_wchar) '>');
                        if (close < 0)
                            return true;
                        p += close + 1;
                        if (--depth == 0)
                            return true;
                        continue;
                    }
                    if (startsWith (p, "<![CDATA["))
                    {
                        p += 9;
                        const int end = p.indexOf (juce::CharPointer_ASCII ("]]>"));
                        if (end < 0)
                            return true;
                        p += end + 3;
                        continue;
                    }
                    break; // a child element
                }
                if (! readText ())
                    return false;
            }
        }
    }

private:
    Ptr p;
    const int maxDepth;

    // Whitespace, comments and processing instructions; false at the end of the text.
    bool skipSpace ()
    {
        for (;;)
        {
            p.incrementToEndOfWhitespace ();
            if (p.isEmpty ())
                return false;
            if (startsWith (p, "<!--") || startsWith (p, "<?"))
            {
                const bool comment = p[1] == '!';
                p += comment ? 4 : 2;
                const int end = p.indexOf (juce::CharPointer_ASCII (comment ? "-->" : "?>"));
                if (end < 0)
                    return false;
                p += end + (comment ? 3 : 2);
                continue;
            }
            return true;
        }
    }

    bool readEntity ()
    {
        ++p; // '&'
        for (auto* named : {"amp;", "quot;", "apos;", "lt;", "gt;"})
            if (juce::CharacterFunctions::compareIgnoreCaseUpTo (p, juce::CharPointer_ASCII (named),
                                                                 (int) std::strlen (named))
                == 0)
            {
                p += (int) std::strlen (named);
                return true;
            }
        if (*p != '#')
            return false;
        ++p;
        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;
        int digits = 0;
        for (; *p != ';'; ++p, ++digits)
        {
            const auto c = *p;
            const bool ok = hex ? juce::CharacterFunctions::getHexDigitValue (c) >= 0 : (c >= '0' && c <= '9');
            if (! ok || digits >= 8)
                return false;
        }
        ++p;
        return digits > 0;
    }

    bool readText ()
    {
        while (! p.isEmpty () && *p != '<')
        {
            if (*p == '&')
            {
                if (! readEntity ())
                    return false;
            }
            else
                ++p;
        }
        return true;
    }

    // After '<': the name, the attributes and the tag's end. Opens a level for a tag with children.
    bool readTag (int& depth)
    {
        p.incrementToEndOfWhitespace ();
        if (! isNameChar (*p))
            return false;
        while (isNameChar (*p))
            ++p;
        for (;;)
        {
            if (! skipSpace ())
                return true;
            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                return true;
            }
            if (*p == '>')
            {
                ++p;
                return ++depth <= maxDepth;
            }
            if (! isNameChar (*p))
                return false;
            while (isNameChar (*p))
                ++p;
            if (! skipSpace () || *p != '=')
                return false;
            ++p;
            if (! skipSpace ())
                return true;
            const auto quote = *p;
            if (quote != '"' && quote != '\'')
                return false;
            ++p;
            while (*p != quote)
            {
                if (p.isEmpty ())
                    return true;
                if (*p == '&')
                {
                    if (! readEntity ())
                        return false;
                }
                else
                    ++p;
            }
            ++p;
        }
    }
};
} // namespace

bool xmlNestingWithin (const juce::String& text, int maxDepth)
{
    return NestingWalk (text.getCharPointer (), maxDepth).run ();
}

std::unique_ptr<juce::XmlElement> parseSketchText (const juce::String& text)
{
    // The reader jumps to a document type declaration wherever it stands in the text, and entities
    // could expand into elements the walk never saw; a written sketch has neither.
    if (text.contains ("<!DOCTYPE") || text.contains ("<!ENTITY"))
        return {};

    if (! xmlNestingWithin (text, sketchcontainer::maxDepth))
        return {};

    return juce::parseXML (text);
}

namespace
{
/** The container's text (ended early by a NUL), or null when the block is not a container. */
const char* containerText (const void* data, std::size_t sizeInBytes, std::size_t& textBytes)
{
    if (data == nullptr || sizeInBytes < 9 || sizeInBytes > sketchcontainer::maxBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != sketchcontainer::magic)
        return nullptr;

    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length == 0 || (length & 0x80000000u) != 0)
        return nullptr;

    textBytes = std::min ((std::size_t) length, sizeInBytes - 8);

    if (const auto* nul = static_cast<const char*> (std::memchr (bytes + 8, 0, textBytes)))
        textBytes = (std::size_t) (nul - (bytes + 8));

    return bytes + 8;
}

std::unique_ptr<juce::XmlElement> parseContainerText (const char* text, std::size_t textBytes)
{
    if (! juce::CharPointer_UTF8::isValidString (text, (int) textBytes))
        return {};

    return parseSketchText (juce::String::fromUTF8 (text, (int) textBytes));
}

using sketchxml::FastXmlElement;

/** The element with its attributes and no children. */
std::unique_ptr<juce::XmlElement> shallowCopy (const FastXmlElement& from)
{
    auto e = std::make_unique<juce::XmlElement> (from.getTagName ());

    for (int i = 0; i < from.getNumAttributes (); ++i)
        e->setAttribute (juce::Identifier (from.getAttributeName (i)), from.getAttributeValue (i));

    return e;
}

/** Builds the tree; the "Notes" lists the document reader looks at stay in the text. */
class TreeWithNoteLists
{
public:
    explicit TreeWithNoteLists (NoteListSource& listsToFill) : lists (listsToFill) {}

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
    template <typename ChildFunction>
    std::unique_ptr<juce::XmlElement> withChildren (const FastXmlElement& from, ChildFunction&& convert)
    {
        auto e = shallowCopy (from);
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
        auto e = shallowCopy (from);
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

    if (document.parse (text, textBytes, sketchcontainer::maxDepth))
        return document.getRoot ()->toXmlElement ();

    return parseContainerText (text, textBytes);
}

std::unique_ptr<juce::XmlElement> readSketchContainer (const void* data, std::size_t sizeInBytes, NoteListSource& lists)
{
    lists.lists.clear ();
    lists.widthSource = 0;
    std::size_t textBytes = 0;
    const auto* text = containerText (data, sizeInBytes, textBytes);

    if (text == nullptr)
        return {};

    if (! lists.document.parse (text, textBytes, sketchcontainer::maxDepth))
        return parseContainerText (text, textBytes);

    const auto& root = *lists.document.getRoot ();

    if (const int source = root.getIntAttribute ("assignWidthSrc", 0); source >= 1 && source <= 3)
        lists.widthSource = source;

    return TreeWithNoteLists (lists).document (root);
}

void writeSketchContainer (const juce::XmlElement& root, juce::MemoryBlock& destination)
{
    destination.reset ();
    {
        juce::MemoryOutputStream out (destination, false);
        out.writeInt ((int) sketchcontainer::magic);
        out.writeInt (0);
        root.writeTo (out, juce::XmlElement::TextFormat ().singleLine ());
        out.writeByte (0);
    }
    const auto length = (juce::uint32) (destination.getSize () - 9);
    auto* d = static_cast<juce::uint8*> (destination.getData ());

    for (int i = 0; i < 4; ++i)
        d[4 + i] = (juce::uint8) ((length >> (8 * i)) & 0xffu);
}

} // namespace quirkstave
