#include "sketch/CheckedXml.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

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
                bool skippedInstruction = false;
                if (! skipSpace (&skippedInstruction))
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
                // Before a character block the reader steps back over the blanks it skipped and
                // stops at the first processing instruction among them, then skips it again:
                // it would go round forever.
                if (skippedInstruction)
                    return false;
                if (! readText ())
                    return false;
            }
        }
    }

private:
    Ptr p;
    const int maxDepth;
    std::unordered_set<std::string_view> names;

    // Past a tag or attribute name; false once the text holds too many different ones.
    bool readName ()
    {
        const auto* start = p.getAddress ();
        while (isNameChar (*p))
            ++p;
        names.insert (std::string_view (start, (std::size_t) (p.getAddress () - start)));
        return names.size () <= maxXmlNames;
    }

    // Whitespace, comments and processing instructions; false at the end of the text.
    bool skipSpace (bool* skippedInstruction = nullptr)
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
                if (! comment && skippedInstruction != nullptr)
                    *skippedInstruction = true;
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
        if (! isNameChar (*p) || ! readName ())
            return false;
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
            if (! isNameChar (*p) || ! readName ())
                return false;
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
    // The reader jumps to a document type declaration wherever it finds one after the header, and
    // entities could expand into elements the walk never saw; the program's files have neither.
    if (text.contains ("<!DOCTYPE") || text.contains ("<!ENTITY"))
        return false;

    return NestingWalk (text.getCharPointer (), maxDepth).run ();
}

std::unique_ptr<juce::XmlElement> parseCheckedXml (const juce::String& text, int maxDepth)
{
    if (! xmlNestingWithin (text, maxDepth))
        return {};

    return juce::parseXML (text);
}

} // namespace quirkstave
