/*
 * Decides whether bytes are a sketch container and whether its text may go to a parser. The layout
 * is a 4-byte magic number, a 4-byte length, both little-endian, and then the text.
 * readPlainSketch parses pure ASCII text directly and answers false for anything else.
 * checkSketchContainer handles the general case: it repairs the text, looks for declarations,
 * measures names and nesting, and returns the text for JUCE to parse. Measuring has to come before
 * parsing, because JUCE's parser recurses with the depth of the elements.
 */
#include "extract/SketchCheck.h"

#include "settings/Utf8Text.h"
#include "sketch/CheckedXml.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quirkstave
{
namespace
{
// Read as little-endian, the lowest byte 0x56 ('V') is the first one in the file.
constexpr std::uint32_t containerMagic = 0x21324356; // "VC2!"

using Ptr = juce::String::CharPointerType;

// Cannot run past the end: the text's terminating null differs from every character compared, so
// the loop stops there.
bool startsWith (Ptr p, const char* ascii) noexcept
{
    for (; *ascii != 0; ++ascii, ++p)
        if (*p != static_cast<juce::juce_wchar> (*ascii))
            return false;

    return true;
}

/** Moves p past the terminator, or to the end of the text. */
void skipPast (Ptr& p, const char* terminator) noexcept
{
    // The index is relative to p and counts characters. The terminators are ASCII, so their strlen
    // is a character count as well and the two can be added.
    const int at = p.indexOf (juce::CharPointer_ASCII (terminator));

    if (at < 0)
        p = p.findTerminatingNull ();
    else
        p += at + static_cast<int> (std::strlen (terminator));
}

bool isBlank (juce::juce_wchar c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
} // namespace

namespace detail
{
// Counts open tags without matching their names. For <a><b/><c></c></a> the depth goes 1, stays 1
// at b, 2 at c, then back to 0, and the result is 2. A lone <a/> gives 0.
int measureTagNesting (const juce::String& text)
{
    int depth = 0, deepest = 0;
    auto p = text.getCharPointer ();

    while (! p.isEmpty ())
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, "<!--"))
        {
            // Stepping over the opening first keeps its dashes from serving as the end: <!--> does
            // not close itself.
            p += 4;
            skipPast (p, "-->");
            continue;
        }

        // Must come before the general "!" branch, which would stop at the first ">" inside the
        // data and count what follows as tags.
        if (startsWith (p, "<![CDATA["))
        {
            p += 9;
            skipPast (p, "]]>");
            continue;
        }

        ++p;

        // Declarations and processing instructions hold no elements. The parser ends them at the
        // first "?>" or ">", quotes or not, and so must this: a quote that ran on would hide
        // whatever the parser reads after it.
        if (*p == '?')
        {
            skipPast (p, "?>");
            continue;
        }

        if (*p == '!')
        {
            skipPast (p, ">");
            continue;
        }

        const bool closing = *p == '/';
        bool selfClosing = false;

        // selfClosing ends up true only if a slash is the last thing before the ">" apart from
        // blanks: <a/> and <a / > qualify, <a/b> does not.
        while (! p.isEmpty () && *p != '>')
        {
            const auto c = *p;

            if (c == '"' || c == '\'')
            {
                // A ">" or "/" inside a quoted value must not end or close the tag, as in <a
                // t="x/>y">.
                ++p;

                while (! p.isEmpty () && *p != c)
                    ++p;

                if (p.isEmpty ())
                    break;

                selfClosing = false;
            }
            else if (c == '/')
                selfClosing = true;
            else if (! isBlank (c))
                selfClosing = false;

            ++p;
        }

        // A tag cut off by the end of the text is not counted.
        if (p.isEmpty ())
            break;

        ++p; // the '>'

        // Clamped at 0, or stray closing tags would offset later opening ones: </a></a><b> has to
        // give 1, not -1.
        if (closing)
            depth = std::max (0, depth - 1);
        else if (! selfClosing)
            deepest = std::max (deepest, ++depth);
    }

    return deepest;
}
} // namespace detail

int measureXmlNesting (const juce::String& text, std::size_t* namesFound)
{
    // The larger count wins, so each measure covers what the other misses; the parser walk, for
    // instance, follows markup inside unknown entities. Its INT_MAX for an unmeasurable text
    // passes through and exceeds any limit.
    return std::max (detail::measureTagNesting (text), detail::measureParserNesting (text, namesFound));
}

namespace
{
/** Eight bytes at a time: a word holds no NUL and no byte above 127. */
bool isAsciiWithoutNul (const char* text, std::size_t length) noexcept
{
    // Bytes above 127 have their high bit set already. Subtracting 1 turns a 0 byte into 0xFF,
    // which sets it too, while 0x01 to 0x7F become 0x00 to 0x7E and leave it clear. A borrow into
    // the next byte starts only at a 0 byte, when the word is rejected anyway.
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    std::size_t i = 0;

    for (; i + 8 <= length; i += 8)
    {
        std::uint64_t word;
        // Copied because the text may start at any address, where a direct 64-bit read could be
        // misaligned.
        std::memcpy (&word, text + i, 8);

        if (((word | (word - ones)) & highs) != 0)
            return false;
    }

    for (; i < length; ++i)
        if (static_cast<unsigned char> (text[i]) - 1u >= 127u)
            return false;

    return true;
}
} // namespace

bool readPlainSketch (const void* data, std::size_t size, sketchxml::FastXmlDocument& document)
{
    if (data == nullptr || size <= 8 || size > static_cast<std::size_t> (maxSketchFileBytes))
        return false;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != containerMagic)
        return false;

    const std::size_t length = juce::ByteOrder::littleEndianInt (bytes + 4);

    // size is above 8 here, so the subtraction cannot wrap. Bytes after the text are allowed: with
    // size 100, a length of 92 or less passes and 93 fails.
    if (length == 0 || length > size - 8)
        return false;

    const auto* text = bytes + 8;

    // Only ASCII without NULs: then the repaired text checkSketchContainer builds is the bytes.
    if (! isAsciiWithoutNul (text, length))
        return false;

    return document.parse (text, length, maxSketchNesting, 1); // one piece: the tool runs on one thread
}

SketchContainerCheck checkSketchContainer (const void* data, std::size_t size)
{
    SketchContainerCheck check;

    if (data == nullptr || size <= 8)
    {
        check.error = "not a Quirkstave sketch (too small)";
        return check;
    }

    if (size > static_cast<std::size_t> (maxSketchFileBytes))
    {
        check.error = "sketch larger than 64 MiB";
        return check;
    }

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != containerMagic)
    {
        check.error = "not a Quirkstave sketch (bad container)";
        return check;
    }

    const std::size_t length = juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length == 0 || length > size - 8)
    {
        check.error = "not a Quirkstave sketch (bad length)";
        return check;
    }

    // The checks below run on this repaired text, the same one that is handed back for parsing,
    // and not on the raw bytes.
    auto text = textFromUtf8 (bytes + 8, length);

    const auto* utf8 = text.toRawUTF8 ();
    const auto utf8Size = std::strlen (utf8);
    const auto holds = [&] (const char* needle)
    { return ::memmem (utf8, utf8Size, needle, std::strlen (needle)) != nullptr; };

    // Matches anywhere in the text, even in a comment or a value. Searching before the nesting is
    // measured also gives a document type its own message, since the parser walk would report it
    // as INT_MAX.
    if (holds ("<!DOCTYPE") || holds ("<!ENTITY"))
    {
        check.error = "declarations (DOCTYPE / ENTITY) are not allowed in a sketch file";
        return check;
    }

    std::size_t names = 0;
    const int nesting = measureXmlNesting (text, &names);

    // Has to precede the nesting test: too many names also make the walk return INT_MAX, which
    // would then be reported as nesting.
    if (names > maxXmlNames)
    {
        check.error = "the sketch holds more different names than a Quirkstave file can";
        return check;
    }

    if (nesting > maxSketchNesting)
    {
        check.error = "the sketch nests deeper than a Quirkstave file can";
        return check;
    }

    check.ok = true;
    check.text = std::move (text);
    return check;
}

} // namespace quirkstave
