/*
 * Builds a juce::String from bytes that may not be valid UTF-8, reading up to the first null byte.
 * A first pass checks each sequence and converts undamaged text directly; at the first damage a
 * second pass takes over, copying good sequences and putting U+FFFD in place of each bad byte.
 */
#include "settings/Utf8Text.h"

namespace quirkstave
{
namespace
{
/** Length of the well-formed sequence at data (1 to 4), or 0. Surrogates count as damage: they
    are not characters, and a JSON reader refuses them. */
std::size_t sequenceLength (const unsigned char* data, std::size_t left) noexcept
{
    const unsigned char lead = data[0];

    if (lead < 0x80)
        return 1;

    std::size_t length = 0;
    std::uint32_t minimum = 0;

    if ((lead & 0xe0) == 0xc0)
    {
        length = 2;
        minimum = 0x80;
    }
    else if ((lead & 0xf0) == 0xe0)
    {
        length = 3;
        minimum = 0x800;
    }
    else if ((lead & 0xf8) == 0xf0)
    {
        length = 4;
        minimum = 0x10000;
    }
    else
        return 0;

    // Must come before the loop, which would otherwise read past the end of a cut-off sequence.
    if (length > left)
        return 0;

    // Keeps the lead byte's payload bits: the mask is 0x1f for length 2, 0x0f for 3 and 0x07 for
    // 4.
    std::uint32_t value = lead & (0x7fu >> length);

    for (std::size_t i = 1; i < length; ++i)
    {
        if ((data[i] & 0xc0) != 0x80)
            return 0;

        value = (value << 6) | (data[i] & 0x3fu);
    }

    const bool surrogate = value >= 0xd800 && value <= 0xdfff;
    // The minimum refuses overlong forms: C1 81 decodes to 65, which belongs in one byte.
    return value >= minimum && value <= 0x10ffff && ! surrogate ? length : 0;
}
} // namespace

juce::String textFromUtf8 (const char* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    const auto* bytes = reinterpret_cast<const unsigned char*> (data);

    if (const void* nul = std::memchr (data, 0, size))
        size = static_cast<std::size_t> (static_cast<const char*> (nul) - data);

    // Well-formed text, the usual case, is taken as it stands.
    std::size_t at = 0;

    while (at < size)
    {
        const auto length = sequenceLength (bytes + at, size - at);

        if (length == 0)
            break;

        at += length;
    }

    if (at == size)
        return juce::String::fromUTF8 (data, static_cast<int> (size));

    juce::MemoryOutputStream repaired (size + 16);
    repaired.write (data, at);

    while (at < size)
    {
        const auto length = sequenceLength (bytes + at, size - at);

        if (length == 0)
        {
            repaired.write ("\xef\xbf\xbd", 3);
            // Advances one byte, not the length the lead announced, so good text after it
            // survives: E2 82 41 gives two replacement characters and then "A".
            ++at;
        }
        else
        {
            repaired.write (data + at, length);
            at += length;
        }
    }

    return juce::String::fromUTF8 (static_cast<const char*> (repaired.getData ()),
                                   static_cast<int> (repaired.getDataSize ()));
}

} // namespace quirkstave
