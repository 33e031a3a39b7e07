#include "sketch/FastXml.h"

#include "model/WorkerPool.h"
#include "sketch/CheckedXml.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>

namespace quirkstave::sketchxml
{
namespace
{
bool isSpace (char c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13); // CharacterFunctions::isWhitespace
}

bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
           || c == ':' || c == '.';
}

char lower (char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c;
}

bool startsWithIgnoringCase (const char* p, const char* word) noexcept
{
    for (; *word != 0; ++p, ++word)
        if (lower (*p) != *word)
            return false;

    return true;
}

/** One escape after its "&", decoded to UTF-8 at out; false for anything the plain form lacks. */
bool decodeEscape (const char*& p, char*& out) noexcept
{
    static constexpr struct
    {
        const char* name;
        char value;
    } named[] = {{"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}, {"lt;", '<'}, {"gt;", '>'}};

    for (const auto& entity : named)
    {
        if (startsWithIgnoringCase (p, entity.name)) // the reader ignores case here
        {
            p += std::strlen (entity.name);
            *out++ = entity.value;
            return true;
        }
    }

    if (*p != '#')
        return false;

    ++p;
    const bool hex = *p == 'x' || *p == 'X';
    p += hex ? 1 : 0;
    std::uint32_t code = 0;
    int digits = 0;

    for (; *p != ';'; ++p)
    {
        const int value = juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (*p));

        if (value < 0 || (! hex && value > 9) || ++digits > (hex ? 6 : 7))
            return false;

        code = code * (hex ? 16u : 10u) + static_cast<std::uint32_t> (value);
    }

    ++p;

    if (digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return false;

    juce::CharPointer_UTF8 writer (out);
    writer.write (static_cast<juce::juce_wchar> (code));
    out = writer.getAddress ();
    return true;
}

/** CharacterFunctions::readDoubleValue, step for step: the same digits kept (at most 18
    significant, the rest of a fraction dropped), then the same correctly rounded conversion of
    them, by from_chars instead of strtod_l. Anything unusual is left to JUCE's function itself. */
double readDouble (const char* text) noexcept
{
    const auto viaJuce = [text]
    {
        auto p = juce::CharPointer_UTF8 (text);
        return juce::CharacterFunctions::readDoubleValue (p);
    };

    const char* p = text;

    while (isSpace (*p))
        ++p;

    constexpr int maxSignificantDigits = 18;

    // What the program writes: digits, a point, digits, with at most 18 digits that count. Then
    // JUCE's buffer holds the same digits, leading zeros aside, and the text is converted as it is.
    {
        const char* q = p + (*p == '-' ? 1 : 0);
        int counted = 0;
        bool point = false, leading = true;

        for (;; ++q)
        {
            const char c = *q;

            if (c >= '0' && c <= '9')
            {
                if (leading && ! point && c == '0')
                    continue;

                leading = false;
                ++counted;
            }
            else if (c == '.' && ! point)
                point = true;
            else
                break;
        }

        // No digit that counts (as in "-0"): JUCE's buffer has none, left to the steps below.
        if (counted >= 1 && counted <= maxSignificantDigits && *q != 'e' && *q != 'E')
        {
            double result = 0.0;
            const auto [end, error] = std::from_chars (p, q, result);

            if (error == std::errc () && end == q)
                return result;
        }
    }
    char buffer[40];
    char* w = buffer;

    if (*p == '-')
        *w++ = '-', ++p;
    else if (*p == '+')
        ++p;

    if (*p == 'n' || *p == 'N' || *p == 'i' || *p == 'I' || static_cast<unsigned char> (*p) >= 0x80)
        return viaJuce ();

    int numSigFigs = 0, extraExponent = 0;
    bool decimalPointFound = false, leadingZeros = false;

    for (;; ++p)
    {
        const char c = *p;

        if (c >= '0' && c <= '9')
        {
            if (numSigFigs >= maxSignificantDigits)
            {
                extraExponent += decimalPointFound ? 0 : 1;
                continue;
            }

            if (! decimalPointFound && numSigFigs == 0 && c == '0')
            {
                leadingZeros = true;
                continue;
            }

            *w++ = c;
            ++numSigFigs;
        }
        else if (! decimalPointFound && c == '.')
        {
            *w++ = '.';
            decimalPointFound = true;
        }
        else
        {
            break;
        }
    }

    if (! leadingZeros && numSigFigs == 0)
        return 0.0;

    if (*p == 'e' || *p == 'E' || extraExponent > 0)
        return viaJuce (); // rare in what the program writes; JUCE's own handling of the exponent

    double result = 0.0;
    const auto [end, error] = std::from_chars (buffer, w, result);

    if (error != std::errc () || end != w)
        return viaJuce (); // "." or "-." and the like, which strtod reads as 0

    return result;
}

bool isAscii (const char* text, std::size_t bytes) noexcept
{
    std::size_t i = 0;

    for (; i + 8 <= bytes; i += 8)
    {
        std::uint64_t word;
        std::memcpy (&word, text + i, 8);

        if ((word & 0x8080808080808080ull) != 0)
            return false;
    }

    for (; i < bytes; ++i)
        if (static_cast<unsigned char> (text[i]) >= 0x80)
            return false;

    return true;
}
} // namespace

//==============================================================================
bool FastXmlElement::hasTagName (juce::StringRef name) const noexcept
{
    const auto* other = name.text.getAddress ();

    for (std::uint32_t i = 0; i < tagBytes; ++i)
        if (other[i] == 0 || lower (tag[i]) != lower (other[i]))
            return false;

    return other[tagBytes] == 0;
}

const char* FastXmlElement::find (juce::StringRef name) const noexcept
{
    // Names are a few bytes and most differ in the first: no strlen, no memcmp call.
    const auto* wanted = name.text.getAddress ();

    for (std::uint32_t i = 0; i < attributeCount; ++i)
    {
        const auto& a = attributes[i];

        if (a.name[0] != wanted[0])
            continue;

        std::uint32_t k = 1;

        while (k < a.nameBytes && a.name[k] == wanted[k])
            ++k;

        if (k == a.nameBytes && wanted[k] == 0)
            return a.value;
    }

    return nullptr;
}

juce::String FastXmlElement::getAttributeName (int index) const
{
    const auto& a = attributes[index];
    return juce::String::fromUTF8 (a.name, static_cast<int> (a.nameBytes));
}

juce::String FastXmlElement::getAttributeValue (int index) const
{
    return juce::String::fromUTF8 (attributes[index].value);
}

juce::String FastXmlElement::getStringAttribute (juce::StringRef name) const
{
    const auto* value = find (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String ();
}

int FastXmlElement::getIntAttribute (juce::StringRef name, int fallback) const noexcept
{
    const auto* value = find (name);
    return value != nullptr ? juce::CharPointer_UTF8 (value).getIntValue32 () : fallback;
}

double FastXmlElement::getDoubleAttribute (juce::StringRef name, double fallback) const noexcept
{
    const auto* value = find (name);
    return value != nullptr ? readDouble (value) : fallback;
}

bool FastXmlElement::getBoolAttribute (juce::StringRef name, bool fallback) const noexcept
{
    const auto* value = find (name);

    if (value == nullptr)
        return fallback;

    while (isSpace (*value))
        ++value;

    const char c = *value;
    return c == '1' || c == 't' || c == 'y' || c == 'T' || c == 'Y';
}

const FastXmlElement* FastXmlElement::getChildByName (juce::StringRef name) const noexcept
{
    for (auto* child = firstChild; child != nullptr; child = child->next)
        if (child->hasTagName (name))
            return child;

    return nullptr;
}

std::unique_ptr<juce::XmlElement> FastXmlElement::toXmlElementWithoutChildren () const
{
    if (isTextElement ())
        return std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (getText ()));

    // XmlElement appends an attribute only after searching its list for the name, which is
    // quadratic in a long list; JUCE's own reader appends in constant time, so a long list is
    // handed to it as the text of this one tag.
    constexpr std::uint32_t searchedAppends = 16;

    if (attributeCount <= searchedAppends)
    {
        auto e = std::make_unique<juce::XmlElement> (getTagName ());

        for (std::uint32_t i = 0; i < attributeCount; ++i)
            e->setAttribute (juce::Identifier (getAttributeName (static_cast<int> (i))),
                             getAttributeValue (static_cast<int> (i)));

        return e;
    }

    juce::MemoryOutputStream text;
    text << "<";
    text.write (tag, tagBytes);

    for (std::uint32_t i = 0; i < attributeCount; ++i)
    {
        const auto& a = attributes[i];
        text << " ";
        text.write (a.name, a.nameBytes);
        text << "=\"";

        // Inside a quoted value the reader only looks for the quote and for escapes.
        for (const char* c = a.value; *c != 0; ++c)
        {
            if (*c == '&')
                text << "&amp;";
            else if (*c == '"')
                text << "&quot;";
            else
                text.writeByte (*c);
        }

        text << "\"";
    }

    text << "/>";
    auto e = juce::parseXML (text.toUTF8 ());
    jassert (e != nullptr); // names and values come from a text the fast reader accepted
    return e != nullptr ? std::move (e) : std::make_unique<juce::XmlElement> (getTagName ());
}

std::unique_ptr<juce::XmlElement> FastXmlElement::toXmlElement () const
{
    auto root = toXmlElementWithoutChildren ();

    // Children are prepended back to front: XmlElement's appends walk the whole list.
    std::vector<std::pair<const FastXmlElement*, juce::XmlElement*>> pending{{this, root.get ()}};
    std::vector<const FastXmlElement*> children;

    while (! pending.empty ())
    {
        const auto [from, to] = pending.back ();
        pending.pop_back ();

        children.clear ();

        for (auto* child = from->firstChild; child != nullptr; child = child->next)
            children.push_back (child);

        for (auto it = children.rbegin (); it != children.rend (); ++it)
        {
            auto child = (*it)->toXmlElementWithoutChildren ();
            pending.emplace_back (*it, child.get ());
            to->prependChildElement (child.release ());
        }
    }

    return root;
}

//==============================================================================
/** One stretch of the text, from a "<" to the next stretch's: its own copy of the bytes (ended by a
    NUL) and the elements, attributes and events found in it. Every "<" of a text in the plain form
    starts a tag (values and text hold none), so each stretch is read on its own, from its first
    byte, exactly as one pass over the whole text reads it; a stretch cut anywhere else fails. */
struct FastXmlDocument::Piece
{
    // An event: what the pass over the whole text meets, in order. Kind in the top two bits; an
    // element's index, or where a closing tag's name starts, below.
    enum : std::uint32_t
    {
        open = 0u << 30,
        empty = 1u << 30, // an element without children, or a text run
        close = 2u << 30,
        blank = 3u << 30, // a blank run with an escape: nothing inside an element, not allowed outside
        kindMask = 3u << 30,
        valueMask = ~kindMask
    };

    std::unique_ptr<char[]> buffer;
    std::size_t length = 0;
    std::vector<FastXmlElement> elements;
    std::vector<FastXmlElement::Attribute> attributes;
    std::vector<std::unique_ptr<char[]>> texts; // decoded text runs, which cannot end in place
    std::vector<std::uint32_t> events;
    std::unordered_set<std::string_view> names; // of tags and attributes, for the name budget
    bool ascii = true;

    bool read (const char* from, std::size_t bytes);

private:
    bool knownName (const char* name, std::size_t bytes);
    bool readText (char* start, char*& p);
    bool readStartTag (char*& p, std::unordered_set<std::string_view>& manyNames);
};

bool FastXmlDocument::Piece::readText (char* start, char*& p)
{
    // As XmlDocument reads a character block: from before its leading whitespace to the next
    // "<", line ends made "\n", escapes decoded, and kept only when something is not blank.
    std::string text;
    bool used = false, unsure = false, escaped = false;
    p = start;

    for (;;)
    {
        const char c = *p;

        if (c == '<' || c == 0) // the end of the piece is a "<" of the text, or its end
            break;

        if (c == '&')
        {
            char decoded[8];
            char* out = decoded;
            const char* q = p + 1;

            if (! decodeEscape (q, out))
                return false;

            p = const_cast<char*> (q);
            text.append (decoded, static_cast<std::size_t> (out - decoded));
            escaped = true;

            if (out - decoded == 1)
                used = used || ! isSpace (decoded[0]);
            else
                unsure = true;

            continue;
        }

        if (c == '\r')
        {
            ++p;

            if (*p != '\n')
                text.push_back ('\n');

            continue;
        }

        if (static_cast<unsigned char> (c) >= 0x80)
            unsure = true; // whether the reader takes it as blank is the C library's business
        else
            used = used || ! isSpace (c);

        text.push_back (c);
        ++p;
    }

    if (! used)
    {
        if (escaped && ! unsure)
            events.push_back (blank);

        return ! unsure; // blank: left out, as the reader leaves it out
    }

    auto stored = std::make_unique<char[]> (text.size () + 1);
    std::memcpy (stored.get (), text.data (), text.size ());
    stored[text.size ()] = 0;

    events.push_back (empty | static_cast<std::uint32_t> (elements.size ()));
    auto& e = elements.emplace_back ();
    e.tag = p; // no tag: zero bytes
    e.tagBytes = 0;
    e.firstAttributeIndex = static_cast<std::uint32_t> (attributes.size ());
    e.attributeCount = 1;
    attributes.push_back ({"text", 4, stored.get ()});
    texts.push_back (std::move (stored));
    return true;
}

bool FastXmlDocument::Piece::knownName (const char* name, std::size_t bytes)
{
    names.insert (std::string_view (name, bytes));
    return names.size () <= maxXmlNames;
}

bool FastXmlDocument::Piece::readStartTag (char*& p, std::unordered_set<std::string_view>& manyNames)
{
    const auto skipSpace = [&p]
    {
        while (isSpace (*p))
            ++p;
    };

    ++p;
    const auto index = static_cast<std::uint32_t> (elements.size ());
    const auto firstAttribute = static_cast<std::uint32_t> (attributes.size ());
    const char* tag = p;

    while (isNameChar (*p))
        ++p;

    const auto tagBytes = static_cast<std::uint32_t> (p - tag);
    bool hasChildren = false;

    if (! knownName (tag, tagBytes))
        return false;

    // clear() wipes every bucket even when the set is empty: after the sketch's root that is
    // kilobytes per element.
    if (! manyNames.empty ())
        manyNames.clear ();

    for (;;)
    {
        const char* before = p;
        skipSpace ();

        if (p[0] == '/' && p[1] == '>')
        {
            p += 2;
            break;
        }

        if (*p == '>')
        {
            ++p;
            hasChildren = true;
            break;
        }

        if (p == before || ! isNameChar (*p))
            return false;

        FastXmlElement::Attribute attribute{};
        attribute.name = p;

        while (isNameChar (*p))
            ++p;

        attribute.nameBytes = static_cast<std::uint32_t> (p - attribute.name);

        if (! knownName (attribute.name, attribute.nameBytes))
            return false;

        skipSpace ();

        if (*p++ != '=')
            return false;

        skipSpace ();
        const char quote = *p++;

        if (quote != '"' && quote != '\'')
            return false;

        // Decoded in place: the text never grows.
        char* out = p;
        attribute.value = p;

        for (;;)
        {
            const char c = *p;

            if (c == quote)
                break;

            if (c == 0 || c == '<')
                return false;

            if (c == '&')
            {
                const char* q = ++p;

                if (! decodeEscape (q, out))
                    return false;

                p = const_cast<char*> (q);
                continue;
            }

            *out++ = c;
            ++p;
        }

        ++p;      // the closing quote,
        *out = 0; // which may already have been overwritten by a shorter decoded value

        // Repeated names: JUCE's tree keeps both, which a tree built here could not.
        const std::string_view name (attribute.name, attribute.nameBytes);

        if (attributes.size () - firstAttribute < 16)
        {
            for (auto i = firstAttribute; i < attributes.size (); ++i)
                if (std::string_view (attributes[i].name, attributes[i].nameBytes) == name)
                    return false;
        }
        else
        {
            if (manyNames.empty ())
                for (auto i = firstAttribute; i < attributes.size (); ++i)
                    manyNames.emplace (attributes[i].name, attributes[i].nameBytes);

            if (! manyNames.insert (name).second)
                return false;
        }

        attributes.push_back (attribute);
    }

    auto& e = elements.emplace_back ();
    e.tag = tag;
    e.tagBytes = tagBytes;
    e.firstAttributeIndex = firstAttribute;
    e.attributeCount = static_cast<std::uint32_t> (attributes.size () - firstAttribute);
    events.push_back ((hasChildren ? open : empty) | index);
    return true;
}

bool FastXmlDocument::Piece::read (const char* from, std::size_t bytes)
{
    buffer.reset (new char[bytes + 1]);
    std::memcpy (buffer.get (), from, bytes);
    buffer[bytes] = 0;
    length = bytes;
    ascii = isAscii (from, bytes);

    // Sized by what the text holds: every element, closing tag and event starts at a "<", every
    // attribute has its "=". Growing instead would copy a dense piece's arrays and hold both
    // copies at once, hundreds of megabytes for a note list of small elements.
    const auto tags = (std::size_t) std::count (from, from + bytes, '<');
    const auto equals = (std::size_t) std::count (from, from + bytes, '=');
    elements.reserve (tags + 16);
    attributes.reserve (equals + 16);
    events.reserve (tags + 16);

    std::unordered_set<std::string_view> manyNames; // the names of an element with many attributes
    char* p = buffer.get ();

    for (;;)
    {
        // Between tags: blanks, or a text run up to the next "<".
        char* before = p;

        while (isSpace (*p))
            ++p;

        if (*p == 0)
            break;

        if (*p != '<')
        {
            if (! readText (before, p))
                return false;

            continue;
        }

        if (p[1] == '/')
        {
            p += 2;
            events.push_back (close | static_cast<std::uint32_t> (p - buffer.get ()));

            while (isNameChar (*p))
                ++p;

            while (isSpace (*p))
                ++p;

            if (*p++ != '>')
                return false;

            continue;
        }

        if (! isNameChar (p[1]))
            return false; // a comment, declaration, CDATA or processing instruction

        if (! readStartTag (p, manyNames))
            return false;
    }

    // Indices become pointers now that the arrays stay as they are.
    for (auto& element : elements)
        element.attributes = attributes.data () + element.firstAttributeIndex;

    return true;
}

//==============================================================================
FastXmlDocument::FastXmlDocument () = default;
FastXmlDocument::~FastXmlDocument () = default;

void FastXmlDocument::clear ()
{
    pieces.clear ();
    root = nullptr;
    nestingDepth = 0;
}

bool FastXmlDocument::parse (const char* text, std::size_t bytes, int maxDepth, int pieceCount)
{
    clear ();

    if (const auto* nul = static_cast<const char*> (std::memchr (text, 0, bytes)))
        bytes = static_cast<std::size_t> (nul - text);

    if (bytes >= 0xffffffffu)
        return false;

    // The XML declaration, which only the start may hold.
    const char* p = text;
    const char* const end = text + bytes;

    while (p < end && isSpace (*p))
        ++p;

    if (end - p >= 5 && std::memcmp (p, "<?xml", 5) == 0)
    {
        const std::string_view rest (p, static_cast<std::size_t> (end - p));
        const auto close = rest.find ("?>");

        if (close == std::string_view::npos || rest.substr (1, close - 1).find ('<') != std::string_view::npos)
            return false;

        p += close + 2;
    }

    // Large texts are read in pieces at once; the tree is the same for any number of pieces.
    const auto remaining = static_cast<std::size_t> (end - p);

    if (pieceCount <= 0)
    {
        constexpr std::size_t bytesPerPiece = 2u << 20;
        const auto cores = std::max (1u, std::thread::hardware_concurrency ());
        pieceCount = static_cast<int> (std::min<std::size_t> ({remaining / bytesPerPiece + 1, cores, 4}));
    }

    std::vector<const char*> starts{p};

    for (int i = 1; i < pieceCount; ++i)
    {
        const char* from = std::max (
            starts.back () + 1, p + remaining * static_cast<std::size_t> (i) / static_cast<std::size_t> (pieceCount));

        if (from >= end)
            break;

        const auto* next = static_cast<const char*> (std::memchr (from, '<', static_cast<std::size_t> (end - from)));

        if (next == nullptr)
            break;

        starts.push_back (next);
    }

    starts.push_back (end);
    const auto count = starts.size () - 1;

    for (std::size_t i = 0; i < count; ++i)
        pieces.push_back (std::make_unique<Piece> ());

    std::vector<char> succeeded (count, 0);
    std::vector<std::exception_ptr> failures (count);
    // On the calling thread and the process's helpers.
    shareOut (static_cast<int> (count),
              [&] (int piece)
              {
                  const auto i = static_cast<std::size_t> (piece);
                  try
                  {
                      succeeded[i] =
                          pieces[i]->read (starts[i], static_cast<std::size_t> (starts[i + 1] - starts[i])) ? 1 : 0;
                  }
                  catch (...)
                  {
                      failures[i] = std::current_exception ();
                  }
              });

    for (auto& failure : failures)
        if (failure != nullptr)
        {
            clear ();
            std::rethrow_exception (failure);
        }

    bool ascii = true;
    std::size_t names = 0;

    for (std::size_t i = 0; i < count; ++i)
    {
        ascii = ascii && pieces[i]->ascii;
        names += pieces[i]->names.size ();
    }

    if (names > maxXmlNames) // the pieces may share names
    {
        std::unordered_set<std::string_view> all;

        for (const auto& piece : pieces)
            all.insert (piece->names.begin (), piece->names.end ());

        names = all.size ();
    }

    if (std::find (succeeded.begin (), succeeded.end (), 0) != succeeded.end ()
        || (! ascii && ! juce::CharPointer_UTF8::isValidString (text, static_cast<int> (bytes))) || names > maxXmlNames
        || ! link (maxDepth))
    {
        clear ();
        return false;
    }

    return true;
}

bool FastXmlDocument::link (int maxDepth)
{
    struct Open
    {
        FastXmlElement* element;
        FastXmlElement* lastChild;
    };

    std::vector<Open> open;
    bool rootClosed = false;

    for (const auto& piece : pieces)
    {
        for (const auto event : piece->events)
        {
            const auto kind = event & Piece::kindMask;
            const auto value = event & Piece::valueMask;

            if (kind == Piece::blank)
            {
                if (open.empty ())
                    return false; // outside the root only whitespace may stand

                continue;
            }

            if (kind == Piece::close)
            {
                if (open.empty ())
                    return false;

                const auto* name = piece->buffer.get () + value;
                const auto* tag = open.back ().element;

                if (std::strncmp (name, tag->tag, tag->tagBytes) != 0 || isNameChar (name[tag->tagBytes]))
                    return false;

                open.pop_back ();
                rootClosed = open.empty ();
                continue;
            }

            auto* element = &piece->elements[value];

            if (open.empty ())
            {
                if (rootClosed || element->isTextElement ())
                    return false; // trailing content, or text outside the root

                root = element;
                rootClosed = kind != Piece::open;
            }
            else
            {
                auto& parent = open.back ();

                if (parent.lastChild == nullptr)
                    parent.element->firstChild = element;
                else
                    parent.lastChild->next = element;

                parent.lastChild = element;
                ++parent.element->childCount;
            }

            if (kind == Piece::open)
            {
                open.push_back ({element, nullptr});

                if (static_cast<int> (open.size ()) > maxDepth)
                    return false;

                nestingDepth = std::max (nestingDepth, static_cast<int> (open.size ()));
            }
        }
    }

    return root != nullptr && open.empty ();
}

} // namespace quirkstave::sketchxml
