// How deep JUCE's XmlDocument recurses on a text, found without recursing.
//
// The parser opens one level of recursion for every element whose start tag ends in ">", and
// keeps reading after most errors (a missing tag name only ends the enclosing element), so the
// only safe measure is one that follows its reading step by step: where it skips comments and
// processing instructions (also between attributes), how it ends a closing tag (at the first
// ">"), how far an entity reaches (to the next ";", across quotes and tags) and that an unknown
// entity whose name starts with "<" is parsed again as markup. This walk repeats those steps and
// counts the open elements instead of building them.

#include "extract/SketchCheck.h"

#include "sketch/CheckedXml.h"

#include <algorithm>
#include <climits>
#include <string>
#include <unordered_set>

namespace quirkstave::detail
{
namespace
{
using Ptr = juce::String::CharPointerType;

bool isIdentifierChar (juce::juce_wchar c) noexcept
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == ':' || c == '.';

    return c >= 160 && (juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.');
}

Ptr endOfToken (Ptr p) noexcept
{
    while (isIdentifierChar (*p))
        ++p;

    return p;
}

class ParserWalk
{
public:
    ParserWalk (Ptr start, int baseDepth, int& deepestReached, bool& unmeasurable,
                std::unordered_set<std::string>& namesSeen) noexcept
        : p (start), base (baseDepth), deepest (deepestReached), unsafe (unmeasurable), names (namesSeen)
    {
    }

    /** The document: header, document type, then one root element. */
    void document ()
    {
        if (p.isEmpty ())
            return;

        skipSpace ();

        if (juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            auto headerEnd = juce::CharacterFunctions::find (p, juce::CharPointer_ASCII ("?>"));

            if (headerEnd.isEmpty ())
                return;

            p = headerEnd + 2;
            skipSpace ();
        }

        // A document type can define entities that expand into any markup.
        if (juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
        {
            unsafe = true;
            return;
        }

        elements (true);
    }

    /** An entity's markup: elements one after another until one cannot be read. */
    void markup () { elements (false); }

private:
    enum class Element
    {
        none,   // the parser gives no element
        closed, // an element without children (or one it gave up on)
        opened  // its children are read next
    };

    enum class Step
    {
        next,  // the open element goes on
        child, // a child opened
        close  // the open element is done
    };

    Ptr p;
    const int base;
    int level = 0;
    int& deepest;
    bool& unsafe;
    std::unordered_set<std::string>& names; // every tag and attribute name the parser may pool
    bool outOfData = false;
    bool finished = false;

    bool stopped () const noexcept { return outOfData || unsafe || finished; }

    void open () noexcept
    {
        ++level;
        deepest = std::max (deepest, base + level);
    }

    void elements (bool onlyOne)
    {
        bool readOne = false;

        while (! stopped ())
        {
            if (level == 0)
            {
                if (onlyOne && readOne)
                    return;

                const auto element = readElement ();
                readOne = true;

                if (element == Element::none)
                    return;

                if (element == Element::opened)
                    open ();

                continue;
            }

            switch (childStep ())
            {
                case Step::close:
                    --level;
                    break;
                case Step::child:
                    open ();
                    break;
                case Step::next:
                    break;
            }
        }
    }

    /** The parser pools every name it reads: too many different ones cannot be measured. */
    void noteName (Ptr start, Ptr end)
    {
        names.insert (
            std::string (start.getAddress (), static_cast<std::size_t> (end.getAddress () - start.getAddress ())));

        if (names.size () > maxXmlNames)
            unsafe = true;
    }

    juce::juce_wchar readNextChar () noexcept
    {
        const auto c = p.getAndAdvance ();

        if (c == 0)
        {
            outOfData = true;
            --p;
        }

        return c;
    }

    /** Blanks, comments and processing instructions, as the parser skips them everywhere. */
    void skipSpace () noexcept
    {
        for (;;)
        {
            p.incrementToEndOfWhitespace ();

            if (p.isEmpty ())
            {
                outOfData = true;
                return;
            }

            if (*p != '<')
                return;

            if (p[1] == '!' && p[2] == '-' && p[3] == '-')
            {
                p += 4;
                const int end = p.indexOf (juce::CharPointer_ASCII ("-->"));

                if (end < 0)
                {
                    outOfData = true;
                    return;
                }

                p += end + 3;
                continue;
            }

            if (p[1] == '?')
            {
                p += 2;
                const int end = p.indexOf (juce::CharPointer_ASCII ("?>"));

                if (end < 0)
                {
                    outOfData = true;
                    return;
                }

                p += end + 2;
                continue;
            }

            return;
        }
    }

    /** After the "&": moves past the entity as the parser does. An unknown name that starts
        with "<" is markup the parser reads again, at the current level. */
    void readEntity (bool inText)
    {
        ++p;

        for (const char* named : {"amp;", "quot;", "apos;", "lt;", "gt;"})
        {
            const int length = static_cast<int> (std::strlen (named));

            if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (named), length) == 0)
            {
                p += length;
                return;
            }
        }

        if (*p == '#')
        {
            ++p;

            if (*p == 'x' || *p == 'X')
            {
                ++p;

                for (int digits = 0; *p != ';'; ++p)
                    if (juce::CharacterFunctions::getHexDigitValue (*p) < 0 || ++digits > 8)
                        break;

                // The parser steps over the character that ended the digits, even the text's end.
                if (p.isEmpty ())
                {
                    unsafe = true;
                    return;
                }

                ++p;
            }
            else if (*p >= '0' && *p <= '9')
            {
                for (int digits = 0; *p != ';'; ++p)
                {
                    if (p.isEmpty ())
                        return;

                    if (++digits > 12)
                        break;
                }

                ++p;
            }

            return;
        }

        const auto nameStart = p;
        const int semicolon = p.indexOf (static_cast<juce::juce_wchar> (';'));

        if (semicolon < 0)
        {
            outOfData = true;
            return;
        }

        p += semicolon + 1;

        if (inText && *nameStart == '<' && semicolon > 1)
        {
            const juce::String entityMarkup (nameStart, static_cast<size_t> (semicolon));
            ParserWalk inner (entityMarkup.getCharPointer (), base + level, deepest, unsafe, names);
            inner.markup ();
        }
    }

    void readQuotedString ()
    {
        const auto quote = readNextChar ();

        while (! outOfData && ! unsafe)
        {
            const auto c = readNextChar ();

            if (c == quote)
                return;

            --p;

            if (c == '&')
            {
                readEntity (false);
                continue;
            }

            for (;;)
            {
                const auto character = *p;

                if (character == quote)
                {
                    ++p;
                    return;
                }

                if (character == '&')
                    break;

                if (character == 0)
                {
                    outOfData = true;
                    break;
                }

                ++p;
            }
        }
    }

    Element readElement ()
    {
        skipSpace ();

        if (outOfData || *p != '<')
            return Element::none;

        ++p;
        auto end = endOfToken (p);

        if (end == p)
        {
            skipSpace ();
            end = endOfToken (p);

            if (end == p)
                return Element::none;
        }

        noteName (p, end);
        p = end;

        if (unsafe)
            return Element::closed;

        for (;;)
        {
            skipSpace ();
            const auto c = *p;

            if (c == '/' && p[1] == '>')
            {
                p += 2;
                return Element::closed;
            }

            if (c == '>')
            {
                ++p;
                return Element::opened;
            }

            if (! isIdentifierChar (c))
                return Element::closed;

            const auto nameStart = p;
            p = endOfToken (p);
            noteName (nameStart, p);

            if (unsafe)
                return Element::closed;

            skipSpace ();

            if (readNextChar () != '=')
                return Element::closed;

            skipSpace ();

            if (*p != '"' && *p != '\'')
                return Element::closed;

            readQuotedString ();

            if (unsafe)
                return Element::closed;
        }
    }

    /** One turn of the parser's loop over an open element's children. */
    Step childStep ()
    {
        const auto beforeSpace = p;
        skipSpace ();

        if (outOfData)
            return Step::close;

        if (*p == '<')
        {
            const auto c1 = p[1];

            if (c1 == '/')
            {
                const int end = p.indexOf (static_cast<juce::juce_wchar> ('>'));

                // Without a ">" every open element ends here and nothing more is read.
                if (end < 0)
                    finished = true;
                else
                    p += end + 1;

                return Step::close;
            }

            if (c1 == '!' && juce::CharacterFunctions::compareUpTo (p + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
            {
                p += 9;
                const int end = p.indexOf (juce::CharPointer_ASCII ("]]>"));

                if (end < 0)
                    outOfData = true;
                else
                    p += end + 3;

                return Step::next;
            }

            switch (readElement ())
            {
                case Element::none:
                    return Step::close;
                case Element::opened:
                    return Step::child;
                case Element::closed:
                    return Step::next;
            }

            return Step::next;
        }

        p = beforeSpace;

        for (;;)
        {
            const auto c = *p;

            if (c == '<')
            {
                if (p[1] == '!' && p[2] == '-' && p[3] == '-')
                {
                    p += 4;
                    const int end = p.indexOf (juce::CharPointer_ASCII ("-->"));

                    if (end < 0)
                    {
                        outOfData = true;
                        return Step::close;
                    }

                    p += end + 3;
                    continue;
                }

                // A processing instruction among the blanks before a character block: the parser
                // steps back to it, skips it, finds the block and steps back again, forever.
                if (p == beforeSpace)
                    unsafe = true;

                return Step::next;
            }

            if (c == 0)
            {
                outOfData = true;
                return Step::close;
            }

            if (c == '&')
            {
                readEntity (true);

                // An entity without its ";" runs out of data, but the parser reads the block on to
                // its end all the same (where an escape could still step past the text's end).
                if (unsafe || finished)
                    return Step::close;

                continue;
            }

            while (*p != '<' && *p != '&' && *p != 0)
                ++p;
        }
    }
};
} // namespace

int measureParserNesting (const juce::String& text, std::size_t* namesFound)
{
    int deepest = 0;
    bool unsafe = false;
    std::unordered_set<std::string> names;
    ParserWalk (text.getCharPointer (), 0, deepest, unsafe, names).document ();

    if (namesFound != nullptr)
        *namesFound = names.size ();

    return unsafe ? INT_MAX : deepest;
}

} // namespace quirkstave::detail
