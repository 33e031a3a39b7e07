/*
 * Checks that a picture's size can be read from its header alone and that the loader refuses what
 * exceeds its limits on side, pixels or bytes. Real files come from JUCE's encoders; the awkward
 * ones are built byte by byte, so a header can state a size that no pixel data backs. Everything
 * is written to one fixed folder under the temporary folder, and a later check in the second test
 * reuses the small.png its first line wrote.
 */
#include "appearance/PictureFiles.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
// Only builds the path. Nothing is created, so a name that was not written stands for a missing
// file.
juce::File scratch (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("picture-files")
        .getChildFile (name);
}

// Replaces what an earlier run left under the same name, so the fixed folder needs no clearing
// first.
juce::File written (const juce::String& name, const juce::MemoryBlock& bytes)
{
    auto file = scratch (name);
    file.getParentDirectory ().createDirectory ();
    file.replaceWithData (bytes.getData (), bytes.getSize ());
    return file;
}

// The rvalue reference lets callers pass a temporary format, whose write method is not const.
juce::MemoryBlock encoded (juce::ImageFileFormat&& format, int w, int h)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock ();
}

juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (int v : values)
        block.append (&v, 1); // little-endian: the low byte
    return block;
}

// A PNG whose header alone states the size: what a crafted file needs to ask for any allocation.
juce::MemoryBlock pngHeader (juce::uint32 w, juce::uint32 h)
{
    // Signature, the chunk length 13, its type, then width and height with the high byte first:
    // 30000 is 0x7530 and becomes 0, 0, 0x75, 0x30. Depth 8 and colour type 6 (RGBA) follow.
    // Neither checksum nor pixel data comes after.
    return bytes ({0x89,
                   'P',
                   'N',
                   'G',
                   0x0d,
                   0x0a,
                   0x1a,
                   0x0a,
                   0,
                   0,
                   0,
                   13,
                   'I',
                   'H',
                   'D',
                   'R',
                   (int) (w >> 24),
                   (int) (w >> 16) & 255,
                   (int) (w >> 8) & 255,
                   (int) w & 255,
                   (int) (h >> 24),
                   (int) (h >> 16) & 255,
                   (int) (h >> 8) & 255,
                   (int) h & 255,
                   8,
                   6,
                   0,
                   0,
                   0});
}
} // namespace

TEST (PictureFiles, TheStatedSizeIsReadFromTheHeaderOfEachFormat)
{
    // The e0 segment states length 4, which counts its own two length bytes, so the reader must
    // skip just 1 and 2. One fill byte precedes the c2 frame marker, and the frame gives height
    // before width: 0x012c = 300, 0x0258 = 600.
    auto jpegWithLeadingSegment =
        bytes ({0xff, 0xd8, 0xff, 0xe0, 0, 4, 1, 2, 0xff, 0xff, 0xc2, 0, 11, 8, 0x01, 0x2c, 0x02, 0x58, 3});
    // Fill bytes may pad a marker as long as the writer likes.
    auto jpegWithFill = bytes ({0xff, 0xd8});
    for (int i = 0; i < 5000; ++i)
        jpegWithFill.append ("\xff", 1);
    // The run of ff ends in a c0 frame of height 7 and width 5, hence the expected 5 x 7.
    jpegWithFill.append (bytes ({0xc0, 0, 11, 8, 0, 7, 0, 5, 3}).getData (), 9);
    // An empty size means the header states none that can be used: a zero side, 0x80000000
    // (negative as a signed int), or data that ends too soon. GIF stores the low byte first, so
    // 0x10, 0x01 is 272.
    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
        std::optional<juce::Rectangle<int>> size;
    } cases[] = {
        {"real.png", encoded (juce::PNGImageFormat (), 37, 11), juce::Rectangle<int> (37, 11)},
        {"real.jpg", encoded (juce::JPEGImageFormat (), 40, 9), juce::Rectangle<int> (40, 9)},
        {"crafted.png", pngHeader (30000, 30000), juce::Rectangle<int> (30000, 30000)},
        {"segments.jpg", jpegWithLeadingSegment, juce::Rectangle<int> (600, 300)},
        {"fill.jpg", jpegWithFill, juce::Rectangle<int> (5, 7)},
        {"screen.gif", bytes ({'G', 'I', 'F', '8', '9', 'a', 0x10, 0x01, 0x20, 0}), juce::Rectangle<int> (272, 32)},
        {"zero.png", pngHeader (0, 5), std::nullopt},
        {"negative.png", pngHeader (0x80000000u, 5), std::nullopt},
        {"truncated.png", bytes ({0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0}), std::nullopt},
        {"truncated.jpg", bytes ({0xff, 0xd8, 0xff, 0xe0, 0, 40, 1}), std::nullopt},
        {"text.png", bytes ({'h', 'e', 'l', 'l', 'o'}), std::nullopt},
        {"empty.png", {}, std::nullopt},
    };
    for (auto& c : cases)
        EXPECT_EQ (statedPictureSize (written (c.name, c.data)), c.size) << c.name;
    EXPECT_EQ (statedPictureSize (scratch ("missing.png")), std::nullopt);
}

TEST (PictureFiles, OnlyPicturesWithinTheBudgetAreDecoded)
{
    EXPECT_TRUE (loadPictureWithin (written ("small.png", encoded (juce::PNGImageFormat (), 12, 20))).isValid ());
    // The header asks for 3.6 GB; nothing is decoded.
    EXPECT_FALSE (loadPictureWithin (written ("huge.png", pngHeader (30000, 30000))).isValid ());
    // 300 exceeds the side limit of 256 although the picture has only 600 pixels.
    EXPECT_FALSE (loadPictureWithin (written ("wide.png", encoded (juce::PNGImageFormat (), 300, 2)), 256).isValid ());
    // 100 x 100 is 10000 pixels, one more than allowed, while both sides are far below 16384.
    EXPECT_FALSE (
        loadPictureWithin (written ("many.png", encoded (juce::PNGImageFormat (), 100, 100)), 16384, 9999).isValid ());
    // The signature and header chunk alone take 33 bytes and the closing chunk 12 more, so no
    // complete PNG fits in 40.
    EXPECT_FALSE (loadPictureWithin (scratch ("small.png"), 16384, 50'000'000, 40).isValid ())
        << "more bytes than allowed";
}
