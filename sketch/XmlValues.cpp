/*
 * Turns doubles into the text juce::XmlElement would store for them, and moves attributes and
 * children in and out of elements without quadratic list walks. A real takes one of four routes in
 * formatReal: a fixed text for zero, integer digits plus ".0" for whole numbers, formatFixed for
 * mid-sized fractions, or a scientific print that reduceLength shortens. The routes must agree on
 * sixteen significant digits, or the text would differ from what JUCE prints. Children added to a
 * ChildListBuilder stay in its pending list, and reach the parent when finish runs.
 */
#include "sketch/XmlValues.h"

#include "sketch/XmlNames.h"
#include "sketch/detail/StoredFormReading.h"

#include <charconv>
#include <cstring>

namespace quirkstave::sketchxml
{
namespace
{
/** JUCE's reduceLengthOfFloatString on a char range, step for step: drops trailing zeros of the
    fraction (keeping one), a "+" and leading zeros of the exponent, and an exponent of zero. */
std::size_t reduceLength (const char* start, const char* end, char* out) noexcept
{
    // Two ranges are cut out: trimStart to trimEnd holds trailing zeros of the fraction,
    // exponentTrimStart to exponentTrimEnd the sign and leading zeros of the exponent. Both start
    // empty at the end of the text.
    auto trimStart = end, trimEnd = trimStart;
    auto exponentTrimStart = end, exponentTrimEnd = exponentTrimStart;
    char currentChar = 0;

    // Scans backwards, so the exponent is met before the fraction. "2.500000000000000e+06" marks
    // "+0" first, then the zeros after the 5, and comes out as "2.5e6".
    for (auto c = end - 1; c > start; --c)
    {
        currentChar = *c;

        if (currentChar == '0' && c + 1 == trimStart)
        {
            --trimStart;
        }
        else if (currentChar == '.')
        {
            // When the whole fraction is zeros, the first of them is given back, so
            // "1.000000000000000e+20" becomes "1.0e20" and not "1.e20".
            if (trimStart == c + 1 && trimStart != end && *trimStart == '0')
                ++trimStart;

            break;
        }
        else if (currentChar == 'e' || currentChar == 'E')
        {
            auto cNext = c + 1;

            if (cNext != end)
            {
                if (*cNext == '-')
                    ++cNext;

                // The cut begins after a minus sign, which must survive: "e-05" becomes "e-5".
                exponentTrimStart = cNext;

                if (cNext != end && *cNext == '+')
                    ++cNext;

                exponentTrimEnd = cNext;
            }

            while (cNext != end && *cNext++ == '0')
                exponentTrimEnd = cNext;

            // The exponent was nothing but zeros, so its letter goes too.
            if (exponentTrimEnd == end)
                exponentTrimStart = c;

            // Zeros trimmed until now belonged to the exponent, such as the last digit of "e+10".
            // The fraction's range restarts at the letter so that they are kept.
            trimStart = c;
            trimEnd = trimStart;
        }
    }

    auto* o = out;
    const auto copy = [&o] (const char* a, const char* b)
    {
        while (a < b)
            *o++ = *a++;
    };

    // The fraction's range counts only if the scan stopped at a point; without one, as in "100",
    // the trailing zeros are part of the number.
    if ((trimStart != trimEnd && currentChar == '.') || exponentTrimStart != exponentTrimEnd)
    {
        if (trimStart == trimEnd)
        {
            copy (start, exponentTrimStart);
            copy (exponentTrimEnd, end);
        }
        else if (exponentTrimStart == exponentTrimEnd)
        {
            copy (start, trimStart);
            copy (trimEnd, end);
        }
        else if (trimEnd == exponentTrimStart)
        {
            // Both ranges touch here, which happens when the exponent itself was dropped, so they
            // are skipped as one.
            copy (start, trimStart);
            copy (exponentTrimEnd, end);
        }
        else
        {
            copy (start, trimStart);
            copy (trimEnd, exponentTrimStart);
            copy (exponentTrimEnd, end);
        }
    }
    else
    {
        copy (start, end);
    }

    return static_cast<std::size_t> (o - out);
}

/** The value rounded to the decimal places (half to even, on the exact binary value, as to_chars
    rounds), trailing zeros of the fraction dropped but one kept: what printing the places and
    reduceLength give, several times faster. Only for magnitudes between 1e-5 and 1e6, where
    value × 10^places stays below 2^120 and the rounded digits below 10^17. */
std::size_t formatFixed (double value, int places, char* out) noexcept
{
    static constexpr std::uint64_t powersOfTen[] = {1ull,
                                                    10ull,
                                                    100ull,
                                                    1000ull,
                                                    10000ull,
                                                    100000ull,
                                                    1000000ull,
                                                    10000000ull,
                                                    100000000ull,
                                                    1000000000ull,
                                                    10000000000ull,
                                                    100000000000ull,
                                                    1000000000000ull,
                                                    10000000000000ull,
                                                    100000000000000ull,
                                                    1000000000000000ull,
                                                    10000000000000000ull,
                                                    100000000000000000ull,
                                                    1000000000000000000ull,
                                                    10000000000000000000ull};

    // A normal double: |value| = mantissa / 2^shift, with shift between 33 and 69 in this range.
    std::uint64_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    // The stored fraction lacks its leading 1 bit, which is added back; the mask also removes the
    // sign. For 0.5 this gives 2^52 with a shift of 53.
    const auto mantissa = (bits & ((1ull << 52) - 1)) | (1ull << 52);
    const int shift = 1075 - static_cast<int> ((bits >> 52) & 0x7ff);

    using Wide = unsigned __int128;
    // 10^19 is the largest power of ten that fits 64 bits, so 20 places, the most decimalPlacesFor
    // returns, need one more factor of ten in the wide type.
    const Wide scaled = places <= 19 ? static_cast<Wide> (mantissa) * powersOfTen[places]
                                     : static_cast<Wide> (mantissa) * powersOfTen[19] * 10u;
    auto rounded = static_cast<std::uint64_t> (scaled >> shift);
    const Wide remainder = scaled & ((static_cast<Wide> (1) << shift) - 1);
    const Wide half = static_cast<Wide> (1) << (shift - 1);

    // An exact tie rounds up only from an odd number, which leaves the last digit even.
    if (remainder > half || (remainder == half && (rounded & 1u) != 0))
        ++rounded;

    // All digits at once, then the point placed "places" from the end.
    char digits[24];
    const auto count = static_cast<int> (std::to_chars (digits, digits + sizeof (digits), rounded).ptr - digits);
    char* o = out;

    if (value < 0)
        *o++ = '-';

    // Zero or negative for values below 0.1 or so: 0.05 at 17 places has 16 digits, giving -1,
    // hence one zero between the point and the 5. 2.5 at 15 places also has 16 digits, giving one
    // integer digit.
    const int integerDigits = count - places;

    if (integerDigits <= 0)
    {
        *o++ = '0';
        *o++ = '.';

        for (int i = integerDigits; i < 0; ++i)
            *o++ = '0';
    }
    else
    {
        std::memcpy (o, digits, static_cast<std::size_t> (integerDigits));
        o += integerDigits;
        *o++ = '.';
    }

    // With no integer digits, every digit belongs to the fraction.
    const int fractionStart = std::max (0, integerDigits);
    int fractionEnd = count;

    while (fractionEnd > fractionStart && digits[fractionEnd - 1] == '0')
        --fractionEnd;

    // A value that is not whole can still get here: 1 + 2^-52 rounds to 1 at 15 places and prints
    // as "1.0".
    if (fractionEnd == fractionStart)
    {
        *o++ = '0'; // one zero stays after the point
        return static_cast<std::size_t> (o - out);
    }

    std::memcpy (o, digits + fractionStart, static_cast<std::size_t> (fractionEnd - fractionStart));
    return static_cast<std::size_t> (o + (fractionEnd - fractionStart) - out);
}

// Places that give sixteen significant digits, matching the 15 after the point in the scientific
// form: 42.5 has two integer digits and gets 14. Expects a magnitude above 1e-5 and below 1e6.
int decimalPlacesFor (double magnitude) noexcept
{
    if (magnitude < 1.0)
    {
        if (magnitude >= 1.0e-3)
            return magnitude >= 1.0e-1 ? 16 : (magnitude >= 1.0e-2 ? 17 : 18);

        return magnitude >= 1.0e-4 ? 19 : 20;
    }

    if (magnitude < 1.0e3)
        return magnitude < 1.0e1 ? 15 : (magnitude < 1.0e2 ? 14 : 13);

    if (magnitude < 1.0e4)
        return 12;

    return magnitude < 1.0e5 ? 11 : 10;
}
} // namespace

std::size_t formatReal (double value, char* destination) noexcept
{
    jassert (std::isfinite (value));

    // Without assertions a non-finite value still yields a readable number. No terminator is
    // written on any route; the caller must use the returned length.
    if (! std::isfinite (value))
    {
        std::memcpy (destination, "0.0", 3);
        return 3;
    }

    // Zero would take the exponent form's long way to the same "0.0".
    if (value == 0.0)
    {
        const bool negative = std::signbit (value);
        // Minus zero compares equal to zero, so the sign bit decides whether the text starts at
        // the minus or one character later.
        std::memcpy (destination, "-0.0" + (negative ? 0 : 1), negative ? 4 : 3);
        return negative ? 4 : 3;
    }

    // Same decisions as the XML writer's serialiseDouble, and the same digits as its stream prints
    // (every path rounds correctly), without the stream and the temporaries.
    const double magnitude = std::abs (value);
    // Both limits belong to the exponent form: 1000000 becomes "1.0e6", while 999999 stays
    // "999999.0". This also keeps the conversion to int below in range.
    const bool exponentForm = magnitude >= 1.0e6 || magnitude <= 1.0e-5;

    if (! exponentForm)
    {
        const int integer = static_cast<int> (value);

        if (static_cast<double> (integer) != value)
            return formatFixed (value, decimalPlacesFor (magnitude), destination);

        // "60.0" as it stands ("-0.0" for minus zero)
        char* o = destination;

        if (std::signbit (value) && integer == 0)
            *o++ = '-';

        o = std::to_chars (o, o + 16, integer).ptr;
        *o++ = '.';
        *o++ = '0';
        return static_cast<std::size_t> (o - destination);
    }

    char printed[maxRealChars];
    const auto result = std::to_chars (printed, printed + sizeof (printed), value, std::chars_format::scientific, 15);
    jassert (result.ec == std::errc ());
    return reduceLength (printed, result.ptr, destination);
}

juce::String formatReal (double value)
{
    char text[maxRealChars];
    const auto length = formatReal (value, text);
    return juce::String (text, length);
}

const XmlNames& names ()
{
    // Built on the first call, which the language makes safe between threads, then shared for the
    // rest of the program.
    static const XmlNames pooled;
    return pooled;
}

void setReal (juce::XmlElement& element, const juce::Identifier& name, double value)
{
    element.setAttribute (name, formatReal (value));
}

//==============================================================================
std::vector<XmlAttribute> attributesOf (const juce::XmlElement& element)
{
    std::vector<XmlAttribute> list;
    // Each access walks the list from its start, so this is quadratic. It clears first because it
    // may also replace a partly filled list.
    const auto byIndex = [&]
    {
        list.clear ();
        for (int i = 0, count = element.getNumAttributes (); i < count; ++i)
            list.push_back ({juce::Identifier (element.getAttributeName (i)), element.getAttributeValue (i)});
    };

    constexpr int fewEnoughToWalk = 16;

    if (element.getNumAttributes () <= fewEnoughToWalk)
    {
        byIndex ();
        return list;
    }

    // The value set reads the attribute list in one pass (it is the element's friend)...
    juce::NamedValueSet set;
    set.setFromXmlAttributes (element);
    list.reserve ((std::size_t) set.size ());

    for (const auto& named : set)
    {
        // ... but decodes a "base64:" name's value, whose text is then lost: walk such an element.
        if (named.value.isBinaryData ())
        {
            // Starts again from the element, discarding what was gathered, since the original text
            // is still there.
            byIndex ();
            return list;
        }

        list.push_back ({named.name, named.value.toString ()});
    }

    return list;
}

juce::XmlElement& ChildListBuilder::add (std::unique_ptr<juce::XmlElement> child)
{
    jassert (child != nullptr);
    pending.push_back (std::move (child));
    // The vector may move its pointers as it grows, but the child itself stays put, so the
    // reference holds.
    return *pending.back ();
}

juce::XmlElement& ChildListBuilder::create (const juce::Identifier& tag)
{
    return add (std::make_unique<juce::XmlElement> (tag));
}

void ChildListBuilder::finish () noexcept
{
    // Makes the destructor's call harmless after an explicit finish.
    if (pending.empty ())
        return;

    // Prepending is right only for an empty parent, as older children would end up behind the new
    // ones. Pending A, B, C go in as C, B, A and read as A, B, C.
    if (parent.getFirstChildElement () == nullptr)
    {
        for (auto it = pending.rbegin (); it != pending.rend (); ++it)
            parent.prependChildElement (it->release ());
    }
    else
    {
        for (auto& child : pending)
            parent.addChildElement (child.release ());
    }

    pending.clear ();
}

AutomationPoint readAutomationPoint (const juce::XmlElement& element, juce::StringRef valueName, double valueDefault,
                                     bool readBroken)
{
    return readPoint (element, valueName, valueDefault, readBroken);
}

} // namespace quirkstave::sketchxml
