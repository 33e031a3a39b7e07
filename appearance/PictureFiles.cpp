/*
 * Reads a picture's stated size from its first bytes, without decoding, and loads whole pictures
 * under limits. The size reader tells PNG, GIF and JPEG apart by signature, not by file name; JPEG
 * needs a walk through its segments. Loading takes the file into memory under a byte limit and
 * passes that memory to the checked decoder.
 */
#include "appearance/PictureFiles.h"
#include "appearance/CheckedImage.h"
#include "settings/RegularFile.h"

#include <cstring>
#include <limits>

namespace quirkstave
{

namespace
{
int bigEndian16 (const juce::uint8* p)
{
    return (p[0] << 8) | p[1];
}
juce::int64 bigEndian32 (const juce::uint8* p)
{
    // The first byte is widened before the shift, since 0x80 or more shifted by 24 doesn't fit an
    // int.
    return ((juce::int64) p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

std::optional<juce::Rectangle<int>> sizeOf (juce::int64 width, juce::int64 height)
{
    // Sizes arrive as 64-bit values because a PNG field can state more than an int holds; zero
    // counts as damaged.
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max ()
        || height > std::numeric_limits<int>::max ())
        return {};
    return juce::Rectangle<int> ((int) width, (int) height);
}

// Walks the markers up to the first start-of-frame, which states the size.
std::optional<juce::Rectangle<int>> jpegSize (juce::InputStream& in)
{
    for (int markers = 0; markers < 4096 && ! in.isExhausted (); ++markers)
    {
        juce::uint8 head[2];
        if (in.read (head, 2) != 2 || head[0] != 0xff)
            return {};
        const int marker = head[1];
        if (marker == 0xff) // fill byte: not a marker of its own
        {
            // Steps back one byte so that the second 0xff can open the next pair: ff ff c0 is read
            // as ff ff, then ff c0. Each pass still moves on by one byte, so the loop ends.
            in.setPosition (in.getPosition () - 1);
            --markers;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue; // markers without a length
        juce::uint8 lengthBytes[2];
        if (in.read (lengthBytes, 2) != 2)
            return {};
        const int length = bigEndian16 (lengthBytes);
        // The length counts its own two bytes, so a smaller one would move the position backwards.
        if (length < 2)
            return {};
        // c4, c8 and cc lie in the same range but don't start a frame.
        const bool startOfFrame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame)
        {
            juce::uint8 frame[5];
            // Two length bytes and five frame bytes make 7: one of precision, then the height,
            // then the width.
            if (length < 7 || in.read (frame, 5) != 5)
                return {};
            return sizeOf (bigEndian16 (frame + 3), bigEndian16 (frame + 1));
        }
        // A length of 16 skips 14 bytes, as its own two are already read.
        if (! in.setPosition (in.getPosition () + length - 2))
            return {};
    }
    return {};
}
} // namespace

std::optional<juce::Rectangle<int>> statedPictureSize (juce::InputStream& in)
{
    juce::uint8 header[24]{};
    const auto got = in.read (header, (int) sizeof (header));

    static constexpr juce::uint8 pngSignature[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    // IHDR must be the first chunk; its width is at byte 16 and its height at 20, hence the 24
    // bytes.
    if (got >= 24 && std::memcmp (header, pngSignature, 8) == 0 && std::memcmp (header + 12, "IHDR", 4) == 0)
        return sizeOf (bigEndian32 (header + 16), bigEndian32 (header + 20));

    // GIF stores its size low byte first, unlike the other two formats.
    if (got >= 10 && (std::memcmp (header, "GIF87a", 6) == 0 || std::memcmp (header, "GIF89a", 6) == 0))
        return sizeOf (header[6] | (header[7] << 8), header[8] | (header[9] << 8));

    if (got >= 2 && header[0] == 0xff && header[1] == 0xd8)
    {
        // The header read went past the segments, so the walk restarts just after the two-byte
        // start marker.
        in.setPosition (2);
        return jpegSize (in);
    }
    return {};
}

std::optional<juce::Rectangle<int>> statedPictureSize (const juce::File& file)
{
    const auto in = openRegularFile (file);
    if (in == nullptr)
        return {};
    return statedPictureSize (*in);
}

juce::Image loadPictureWithin (const juce::File& file, int maxSide, juce::int64 maxPixels, size_t maxBytes)
{
    // Read once: what is checked is what is decoded, even if the file changes meanwhile.
    juce::MemoryBlock data;
    if (! loadRegularFile (file, (juce::int64) maxBytes, data))
        return {};
    return decodePictureChecked (data.getData (), data.getSize (), {maxSide, maxPixels});
}

} // namespace quirkstave
