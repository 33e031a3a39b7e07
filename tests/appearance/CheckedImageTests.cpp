/*
 * Feeds the checked picture decoder files that ImageMagick's convert has just written into a
 * scratch folder. Well-formed pictures are compared with convert's own reading of the same file,
 * so the expected colours come from a second decoder and not from constants. Damaged and oversized
 * ones are derived from one good PNG by cutting it, changing a byte or restating its size, and
 * have to come back as an invalid image. The helpers run convert from a fixed path, so the tests
 * depend on that program being installed there.
 */
#include "appearance/CheckedImage.h"
#include "appearance/PictureFiles.h"
#include "tests/appearance/AppearanceTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
const char* const magick = "/usr/bin/convert";

// The extension in name selects the format convert writes. No shell is involved, so '#' in a
// colour needs no quoting. The EXPECT does not end the calling test: after a failed run the block
// comes back empty, and the caller's check that the picture is valid stops it.
juce::MemoryBlock magickPicture (const test::ScratchDir& dir, const juce::StringArray& arguments, const char* name)
{
    auto command = juce::StringArray (magick);
    command.addArray (arguments);
    command.add (dir.file (name).getFullPathName ());
    juce::String out;
    EXPECT_EQ (test::runProgram (command, &out), 0) << out;
    juce::MemoryBlock data;
    dir.file (name).loadFileAsData (data);
    return data;
}

// ImageMagick's own reading of one pixel, as 0xAARRGGBB.
juce::uint32 magickPixel (const juce::File& file, int x, int y)
{
    juce::String out;
    test::runProgram ({magick, file.getFullPathName (), "-crop", "1x1+" + juce::String (x) + "+" + juce::String (y),
                       "-depth", "8", "txt:-"},
                      &out);
    // The txt: format starts with a header line, so the one cropped pixel stands on the second
    // line, index 1.
    const auto pixelLine = juce::StringArray::fromLines (out)[1];
    const auto hash = pixelLine.fromFirstOccurrenceOf ("#", false, false).upToFirstOccurrenceOf (" ", false, false);
    const auto rgba = (juce::uint32) hash.getHexValue64 ();
    // Eight digits are RRGGBBAA and the low byte has to move to the top: 11223344 becomes
    // 0x44112233. With six digits convert states no alpha, and the pixel counts as opaque.
    return hash.length () == 8 ? ((rgba & 0xff) << 24) | (rgba >> 8) : 0xff000000u | rgba;
}

// getPixelAt undoes the premultiplication of ARGB storage, so the result can be compared with the
// plain colours convert prints.
juce::Colour unpremultiplied (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}
} // namespace

TEST (CheckedImage, DecodesThePngKindsLikeImageMagickReadsThem)
{
    test::ScratchDir dir;
    // The png:color-type settings pin how the pixels are stored, because the writer may otherwise
    // choose another kind for the same picture.
    struct
    {
        const char* name;
        juce::StringArray arguments;
    } kinds[] = {
        {"rgb.png", {"-size", "7x5", "gradient:red-blue"}},
        {"rgba.png", {"-size", "6x6", "gradient:#ff000080-#00ff00ff"}},
        {"grey.png", {"-size", "9x3", "gradient:", "-colorspace", "Gray", "-define", "png:color-type=0"}},
        {"greyalpha.png", {"-size", "4x4", "xc:#80808040", "-define", "png:color-type=4"}},
        {"palette.png", {"-size", "5x5", "xc:#12345678", "-define", "png:color-type=3"}},
        {"deep.png", {"-size", "8x2", "gradient:#102030-#f0e0d0", "-depth", "16"}},
        {"interlaced.png", {"-size", "17x13", "plasma:fractal", "-seed", "3", "-interlace", "PNG"}},
    };
    for (const auto& k : kinds)
    {
        const auto data = magickPicture (dir, k.arguments, k.name);
        const auto image = decodePngChecked (data.getData (), data.getSize ());
        ASSERT_TRUE (image.isValid ()) << k.name;
        EXPECT_EQ (image.getFormat (), juce::Image::ARGB);
        // Opposite corners show a swapped or shortened axis. (2, 1) lies inside even the smallest
        // pictures, 4x4 and 8x2.
        for (auto [x, y] : {std::pair<int, int> (0, 0), {image.getWidth () - 1, image.getHeight () - 1}, {2, 1}})
        {
            const auto want = juce::Colour (magickPixel (dir.file (k.name), x, y));
            const auto got = unpremultiplied (image, x, y);
            EXPECT_EQ (got.getAlpha (), want.getAlpha ()) << k.name << " " << x << "," << y;
            // Premultiplied storage rounds the colour of translucent pixels a little.
            const int slack = want.getAlpha () == 255 ? 1 : 3;
            // At alpha 0x40 one stored step is worth about four colour steps (255 / 64), so
            // rounding alone can move a channel by about 2.
            EXPECT_NEAR (got.getRed (), want.getRed (), slack) << k.name;
            EXPECT_NEAR (got.getGreen (), want.getGreen (), slack) << k.name;
            EXPECT_NEAR (got.getBlue (), want.getBlue (), slack) << k.name;
        }
    }
}

TEST (CheckedImage, DamagedAndOversizedPngsAreRefusedWithoutACrash)
{
    test::ScratchDir dir;
    const auto good = magickPicture (dir, {"-size", "64x64", "plasma:", "-seed", "1"}, "good.png");
    ASSERT_TRUE (decodePngChecked (good.getData (), good.getSize ()).isValid ());

    // The cuts fall at telling places: the last byte of the closing checksum, the middle, inside
    // the second chunk's 8-byte head (33 to 41), right after the header chunk (8 + 25 = 33), and
    // one byte past the signature.
    for (size_t cut : {good.getSize () - 1, good.getSize () / 2, (size_t) 40, (size_t) 33, (size_t) 9})
        EXPECT_FALSE (decodePngChecked (good.getData (), cut).isValid ()) << "cut at " << cut;

    auto flipped = good;
    // The length stays the same, so this refusal cannot come from the data simply ending early.
    static_cast<juce::uint8*> (flipped.getData ())[flipped.getSize () / 2] ^= 0x5a;
    EXPECT_FALSE (decodePngChecked (flipped.getData (), flipped.getSize ()).isValid ());

    const auto huge = test::pngStatingSize (good, 30000, 30000);
    EXPECT_FALSE (decodePngChecked (huge.getData (), huge.getSize ()).isValid ());
    // 20000 x 1 is a small number of pixels, so this one aims at the limit on a side.
    const auto wide = test::pngStatingSize (good, 20000, 1);
    EXPECT_FALSE (decodePngChecked (wide.getData (), wide.getSize ()).isValid ());
    // The limits are the longest side, then the pixel count. 64 x 64 is 4096 pixels: the first
    // pair fails on the side alone (64 > 32), the second on the count alone (4096 > 4000).
    EXPECT_FALSE (decodePngChecked (good.getData (), good.getSize (), {32, 10000}).isValid ());
    EXPECT_FALSE (decodePngChecked (good.getData (), good.getSize (), {100, 4000}).isValid ()) << "pixel bound";

    // The same through the file loader every picture of the program goes through.
    dir.file ("cut.png").replaceWithData (good.getData (), good.getSize () / 2);
    EXPECT_FALSE (loadPictureWithin (dir.file ("cut.png")).isValid ());
    dir.file ("huge.png").replaceWithData (huge.getData (), huge.getSize ());
    EXPECT_FALSE (loadPictureWithin (dir.file ("huge.png")).isValid ());
}

TEST (CheckedImage, OtherFormatsGoThroughTheSizeCheck)
{
    test::ScratchDir dir;
    for (auto* name : {"a.jpg", "a.gif"})
    {
        const auto data = magickPicture (dir, {"-size", "20x10", "gradient:white-black"}, name);
        const auto image = decodePictureChecked (data.getData (), data.getSize ());
        ASSERT_TRUE (image.isValid ()) << name;
        EXPECT_EQ (image.getWidth (), 20);
        // 20 x 10 is 200 pixels, well under 1000, so only the side limit of 16 can refuse it.
        EXPECT_FALSE (decodePictureChecked (data.getData (), data.getSize (), {16, 1000}).isValid ()) << name;
        for (size_t cut : {data.getSize () / 2, (size_t) 12})
            (void) decodePictureChecked (data.getData (), cut); // damaged: any result but a crash
    }
    const char text[] = "not a picture at all";
    EXPECT_FALSE (decodePictureChecked (text, sizeof (text)).isValid ());
    // A null pointer with no bytes has to be refused without being read.
    EXPECT_FALSE (decodePictureChecked (nullptr, 0).isValid ());
}
