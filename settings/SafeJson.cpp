/*
 * Guards JUCE's JSON parser with checks made on the text beforehand, and writes JSON whose control
 * characters use the standard escape form. readJsonFile loads a bounded regular file, refuses NUL
 * bytes and passes the text to parseJsonSafely, which runs jsonNestingWithin and jsonIntegersFit
 * before parsing. Both checks are single passes without recursion, so deep input cannot exhaust
 * the stack there. They don't validate the syntax; that is left to the parser.
 */
#include "settings/SafeJson.h"

#include "settings/RegularFile.h"

#include <cstring>
#include <limits>

namespace quirkstave
{

bool jsonNestingWithin (const juce::String& text, int maxDepth)
{
    int depth = 0;
    // Holds the quote character that opened the current string, or 0 outside strings, so a '
    // inside "..." does not close it.
    juce::juce_wchar quote = 0;

    for (auto p = text.getCharPointer (); ! p.isEmpty ();)
    {
        const auto c = p.getAndAdvance ();

        if (quote != 0)
        {
            if (c == '\\')
            {
                if (p.isEmpty ())
                    break;

                // Skips the escaped character, so that \" does not end the string and expose its
                // brackets to the count.
                p.getAndAdvance ();
            }
            else if (c == quote)
            {
                quote = 0;
            }

            continue;
        }

        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[' || c == '{')
        {
            // With maxDepth 2, "[[1]]" passes and "[[[" fails at its third bracket.
            if (++depth > maxDepth)
                return false;
        }
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }

    return true;
}

bool jsonIntegersFit (const juce::String& text)
{
    // Only digits in integerPart are added up; restOfNumber covers the fraction and exponent,
    // whose length is not limited.
    enum
    {
        outside,
        integerPart,
        restOfNumber
    } state = outside;
    juce::uint64 value = 0;
    juce::juce_wchar quote = 0;
    constexpr auto largest = (juce::uint64) std::numeric_limits<juce::int64>::max ();

    for (auto p = text.getCharPointer (); ! p.isEmpty ();)
    {
        const auto c = p.getAndAdvance ();

        if (quote != 0)
        {
            if (c == '\\' && ! p.isEmpty ())
                p.getAndAdvance ();
            else if (c == quote)
                quote = 0;

            continue;
        }

        const bool digit = c >= '0' && c <= '9';

        if (state == integerPart && digit)
        {
            const auto d = (juce::uint64) (c - '0');

            // Tests before multiplying, so value itself cannot overflow. With 922337203685477580
            // so far, a 7 gives (largest - 7) / 10 = 922337203685477580 and passes, while an 8
            // gives 922337203685477579 and fails. A leading minus is not considered: the limit
            // applies to the digits alone.
            if (value > (largest - d) / 10)
                return false;

            value = value * 10 + d;
            continue;
        }

        // Signs belong here so that the 5 in 1e-5 is not taken for the start of a new integer.
        if (state != outside && (digit || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
        {
            state = restOfNumber;
            continue;
        }

        // Any other character ends the number, and a digit reached here starts a new one. An
        // opening quote thus also resets the state before the string is skipped.
        state = digit ? integerPart : outside;
        value = digit ? (juce::uint64) (c - '0') : 0;

        if (c == '"' || c == '\'')
            quote = c;
    }

    return true;
}

juce::Result parseJsonSafely (const juce::String& text, juce::var& result, int maxDepth)
{
    // Cleared first, so a text refused by either check leaves no earlier value behind.
    result = juce::var ();

    if (! jsonNestingWithin (text, maxDepth))
        return juce::Result::fail ("The JSON text is nested too deeply");

    if (! jsonIntegersFit (text))
        return juce::Result::fail ("The JSON text holds a number too long to read");

    return juce::JSON::parse (text, result);
}

juce::String toJsonText (const juce::var& value, bool allOnOneLine, int maximumDecimalPlaces)
{
    const auto text = juce::JSON::toString (value, allOnOneLine, maximumDecimalPlaces);
    juce::MemoryOutputStream out;

    // A backslash only ever starts an escape in JUCE's output, so stepping over pairs finds every
    // short escape of a control character (JUCE writes the others as \u00XX already).
    for (const auto* c = text.toRawUTF8 (); *c != 0; ++c)
    {
        // Ordinary bytes are copied one by one. This works on UTF-8 because no byte of a
        // multi-byte character equals a backslash.
        if (*c != '\\' || c[1] == 0)
        {
            out.writeByte (*c);
            continue;
        }

        // Moves to the character after the backslash, consuming the pair. For an escaped backslash
        // followed by n, both backslashes are copied here and the n is then plain text, not a
        // newline escape.
        ++c;
        int control = -1;

        switch (*c)
        {
            case 'a':
                control = 0x07;
                break;
            case 'b':
                control = 0x08;
                break;
            case 't':
                control = 0x09;
                break;
            case 'n':
                control = 0x0a;
                break;
            case 'f':
                control = 0x0c;
                break;
            case 'r':
                control = 0x0d;
                break;
            default:
                break;
        }

        if (control >= 0)
            out << "\\u00" << juce::String::toHexString (control).paddedLeft ('0', 2);
        else
            out << '\\' << *c;
    }

    return out.toUTF8 ();
}

juce::Result readJsonFile (const juce::File& file, juce::var& result, juce::int64 maxBytes, int maxDepth)
{
    result = juce::var ();

    juce::MemoryBlock data;
    FileRefusal refusal = FileRefusal::none;

    if (! loadRegularFile (file, maxBytes, data, &refusal))
        return juce::Result::fail ("\"" + file.getFullPathName () + "\" " + describeRefusal (refusal));

    // JSON text holds no NUL byte, and a string would end at one while JUCE's parser reads on:
    // the checks would pass over what the parser then reads.
    if (std::memchr (data.getData (), 0, data.getSize ()) != nullptr)
        return juce::Result::fail ("\"" + file.getFullPathName () + "\" is not valid JSON: it holds a NUL byte");

    const auto text = juce::String::createStringFromData (data.getData (), (int) data.getSize ());
    const auto parsed = parseJsonSafely (text, result, maxDepth);

    if (parsed.failed ())
        return juce::Result::fail ("\"" + file.getFullPathName ()
                                   + "\" is not valid JSON: " + parsed.getErrorMessage ());

    return juce::Result::ok ();
}

} // namespace quirkstave
