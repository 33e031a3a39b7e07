/*
 * Feeds GIF bytes to the frame decoder and checks what comes out against three measures: the
 * frames ImageMagick coalesces from the same file, limits on header size, pixels and frame count,
 * and the rule that a frame stays within its screen. The animations come from the convert program
 * or are built byte by byte in memory. Helpers load a file, decode it and report the first
 * differing pixel as text, so an empty string means that all pixels match. Each test keeps its
 * files in a Folder, which deletes them when the test leaves its scope.
 */
#include "appearance/GifBlocks.h"
#include "appearance/PictureFiles.h"
#include "gui/roll/GifFrames.h"
#include "tests/support/GifFixtures.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
/** Debian's ImageMagick (not a wrapper on the path): the animations and their coalesced frames. */
bool runConvert (const juce::StringArray& arguments)
{
    juce::StringArray command{"/usr/bin/convert"};
    command.addArray (arguments);
    juce::ChildProcess process;
    // The 0 asks for neither output stream, so no pipe has to be drained while convert runs.
    if (! process.start (command, 0))
        return false;
    // The exit code is read only after the process has ended; a minute without an end counts as a
    // failure, like a non-zero code.
    return process.waitForProcessToFinish (60000) && process.getExitCode () == 0;
}

struct Folder
{
    // createTempFile only picks an unused name, so the directory has to be made before anything is
    // written below it.
    Folder () : dir (juce::File::createTempFile ("gif-frames")) { dir.createDirectory (); }
    ~Folder () { dir.deleteRecursively (); }
    juce::File dir;
};

// The decoder's own verdict is dropped here: callers judge by the frames in the list. Passing
// limits replaces the defaults of GifLimits.
GifFrameList decodeFile (const juce::File& file, const GifLimits& limits = {})
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    GifFrameList frames;
    decodeGifFrames (frames, bytes.getData (), bytes.getSize (), limits);
    return frames;
}

/** Compares every frame with ImageMagick's coalesced RGBA frames; the first difference. */
juce::String compareWithCoalesced (const GifFrameList& frames, const juce::File& gif, const juce::File& rgba)
{
    // "RGBA:" writes bare pixels with no header, one whole frame after another, which is the
    // layout the index below counts on.
    if (! runConvert ({gif.getFullPathName (), "-coalesce", "-depth", "8", "RGBA:" + rgba.getFullPathName ()}))
        return "convert failed";
    juce::MemoryBlock expected;
    rgba.loadFileAsData (expected);
    if (frames.empty ())
        return "no frames";
    const int w = frames[0].image.getWidth (), h = frames[0].image.getHeight ();
    // This check keeps the pointer arithmetic below inside the block. Three frames of 12x10 need 3
    // * 120 * 4 = 1440 bytes; one frame more or less is reported here.
    if (expected.getSize () != frames.size () * (size_t) (w * h * 4))
        return "frame count or size differs: " + juce::String ((int) expected.getSize ()) + " bytes";
    const auto* e = static_cast<const juce::uint8*> (expected.getData ());
    for (size_t f = 0; f < frames.size (); ++f)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Whole frames, then rows, then pixels, at four bytes each. With w = 12 and h =
                // 10, pixel (3, 2) of frame 1 starts at ((10 + 2) * 12 + 3) * 4 = 588.
                const auto* px = e + ((f * (size_t) h + (size_t) y) * (size_t) w + (size_t) x) * 4;
                const auto got = frames[f].image.getPixelAt (x, y);
                // Colour under zero alpha is invisible and the two decoders may keep different
                // values there, so two clear pixels match whatever their colours.
                const bool bothClear = px[3] == 0 && got.getAlpha () == 0;
                if (! bothClear
                    && (got.getAlpha () != px[3] || got.getRed () != px[0] || got.getGreen () != px[1]
                        || got.getBlue () != px[2]))
                    return "frame " + juce::String ((int) f) + " pixel " + juce::String (x) + "," + juce::String (y)
                           + ": " + got.toDisplayString (true) + " vs " + juce::String (px[3]) + "/"
                           + juce::String (px[0]) + "," + juce::String (px[1]) + "," + juce::String (px[2]);
            }
    return {};
}
} // namespace

TEST (GifFrames, AnimationsEqualImageMagicksCoalescedFrames)
{
    Folder folder;
    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        size_t frames;
        int firstDelayMs;
    };
    // GIF delays count hundredths of a second, so 7 gives 70 ms and 4 gives 40 ms. Very short ones
    // are raised: 0 is expected as 100 ms and 1 as 20 ms. The first two cases differ in how the
    // blue square is disposed of before the lime one is drawn. At 40 rows the interlaced pictures
    // put rows in all four passes, and the last case lays a partly clear frame over a full one.
    const Case cases[] = {
        {"background",
         {"-delay",     "7",     "-dispose", "none",  "-size",   "12x10",   "xc:red",   "-dispose",
          "background", "-page", "+2+3",     "-size", "4x4",     "xc:blue", "-dispose", "none",
          "-page",      "+6+1",  "-size",    "3x3",   "xc:lime", "-loop",   "0"},
         3,
         70},
        {"previous",
         {"-delay",   "0",     "-dispose", "none",  "-size",   "12x10",   "xc:red",   "-dispose",
          "previous", "-page", "+2+3",     "-size", "4x4",     "xc:blue", "-dispose", "none",
          "-page",    "+6+1",  "-size",    "3x3",   "xc:lime", "-loop",   "0"},
         3,
         100},
        {"interlaced",
         {"-delay", "1", "-size", "5x40", "gradient:red-blue", "-size", "5x40", "gradient:lime-black", "-interlace",
          "GIF", "-loop", "0"},
         2,
         20},
        {"transparent",
         {"-delay",
          "4",
          "-dispose",
          "none",
          "-size",
          "9x9",
          "xc:yellow",
          "-dispose",
          "none",
          "-page",
          "+0+0",
          "(",
          "-size",
          "9x9",
          "xc:none",
          "-fill",
          "purple",
          "-draw",
          "rectangle 1,1 4,6",
          ")",
          "-loop",
          "0"},
         2,
         40},
    };
    for (const auto& c : cases)
    {
        const auto gif = folder.dir.getChildFile (juce::String (c.name) + ".gif");
        // A copy, since the table is const and convert takes the output path as its last argument.
        auto arguments = c.arguments;
        arguments.add (gif.getFullPathName ());
        ASSERT_TRUE (runConvert (arguments)) << c.name;
        const auto frames = decodeFile (gif);
        // Stops the test here on a wrong count, because the next line reads the first frame.
        ASSERT_EQ (frames.size (), c.frames) << c.name;
        EXPECT_EQ (frames[0].delayMs, c.firstDelayMs) << c.name;
        EXPECT_EQ (compareWithCoalesced (frames, gif, folder.dir.getChildFile (juce::String (c.name) + ".rgba")), "")
            << c.name;
    }
}

TEST (GifFrames, HostileHeadersAreRefusedAndBudgetsHold)
{
    // Makes a 14 byte GIF without any picture: the signature, both screen sides, three zero bytes
    // and the closing semicolon. The zero flags byte says that no colour table follows.
    const auto header = [] (int w, int h)
    {
        juce::MemoryBlock b;
        juce::MemoryOutputStream out (b, false);
        out.write ("GIF89a", 6);
        out.writeShort ((short) w);
        // writeShort puts the low byte first, as GIF stores its numbers.
        out.writeShort ((short) h);
        out.writeByte (0);
        out.writeByte (0);
        out.writeByte (0);
        out.writeByte (';');
        // Sizes the block to the bytes written, so that getSize gives the length of the GIF and
        // not of a larger buffer.
        out.flush ();
        return b;
    };
    GifFrameList frames;
    // Twelve bytes are one short of the 13 that the signature and the screen description take.
    EXPECT_FALSE (decodeGifFrames (frames, "GIF89a123456", 12));
    // Two screens have an empty side, one is very long with only 200000 pixels, and the last has
    // 67108864 pixels, or 256 MiB at four bytes each.
    for (const auto& b : {header (0, 10), header (20000, 10), header (10, 0), header (8192, 8192)})
        EXPECT_FALSE (decodeGifFrames (frames, b.getData (), b.getSize ())) << "refused before any canvas is made";
    EXPECT_TRUE (frames.empty ());

    // Many frames on a large screen stop at the pixel budget; the frames decoded so far stay.
    Folder folder;
    const auto big = folder.dir.getChildFile ("big.gif");
    // Five frames of 2250000 pixels each.
    ASSERT_TRUE (runConvert ({"-size", "1500x1500", "xc:red", "xc:blue", "xc:lime", "xc:red", "xc:blue", "-loop", "0",
                              big.getFullPathName ()}));
    GifLimits limits;
    // Room for exactly three frames, 6750000 pixels: using up the budget is allowed, and the
    // fourth frame would pass it.
    limits.maxTotalPixels = 3 * 1500 * 1500;
    EXPECT_EQ (decodeFile (big, limits).size (), 3u);
    // The pixel budget still has room for three, so here it is the frame count that ends the walk.
    limits.maxFrames = 2;
    EXPECT_EQ (decodeFile (big, limits).size (), 2u);

    // A frame with an impossible code size ends the walk after the frames before it.
    juce::MemoryBlock bytes;
    big.loadFileAsData (bytes);
    auto* d = static_cast<juce::uint8*> (bytes.getData ());
    int descriptors = 0;
    // The search starts behind the 13 header bytes and looks for a comma followed by four zeros, a
    // frame placed at 0,0. The counter stands last in the condition so that it moves only on a
    // full match, and the loop bound keeps the flags byte at i + 9 inside the block.
    for (size_t i = 13; i + 10 < bytes.getSize (); ++i)
        if (d[i] == ',' && d[i + 1] == 0 && d[i + 2] == 0 && d[i + 3] == 0 && d[i + 4] == 0 && ++descriptors == 2)
        {
            // The descriptor takes 10 bytes, and the top bit of its flags announces a local colour
            // table of 3 * 2^(n + 1) bytes before the code size. With n = 0 that is 6 bytes, so
            // the code size lies at i + 16.
            const size_t codeSize = i + 10 + (((d[i + 9] & 0x80) != 0) ? (size_t) 3 << ((d[i + 9] & 7) + 1) : 0);
            // Codes begin one bit wider than this number and GIF allows 12 bits at most, so 12
            // would need 13.
            d[codeSize] = 12;
            break;
        }
    ASSERT_EQ (descriptors, 2);
    frames.clear ();
    // Damage inside a later frame is no refusal: the call still succeeds and keeps the first
    // frame.
    EXPECT_TRUE (decodeGifFrames (frames, bytes.getData (), bytes.getSize ()));
    EXPECT_EQ (frames.size (), 1u);
}

// A frame states its own rectangle, and both readers size the frame's image by it: a small file
// could ask for gigabytes. A frame reaching outside the screen refuses the whole file, in the
// animation decoder and in the still picture's reader alike.
TEST (GifFrames, AFrameOutsideTheScreenRefusesTheFileInEveryReader)
{
    using test::gifFrame;
    struct Case
    {
        const char* name;
        std::vector<test::GifFixtureFrame> frames;
        bool fits;
    };
    // The screen is 10x8 in each case. A frame may end exactly on the edge, as 7 + 3 = 10 and 5 +
    // 3 = 8 do, but 8 + 3 = 11 is outside. 65534 * 65535 pixels at four bytes come to about 17 GB.
    // The last case has two good frames first, so checking the first frame alone would let it
    // through.
    const Case cases[] = {
        {"the whole screen", {gifFrame (0, 0, 10, 8)}, true},
        {"touching the far corner", {gifFrame (0, 0, 10, 8), gifFrame (7, 5, 3, 3, 1)}, true},
        {"an empty frame at the edge", {gifFrame (0, 0, 10, 8), gifFrame (10, 8, 0, 0)}, true},
        {"17 GB from a few bytes", {gifFrame (0, 0, 65534, 65535)}, false},
        {"wider than the screen", {gifFrame (0, 0, 11, 8)}, false},
        {"taller than the screen", {gifFrame (0, 0, 10, 9)}, false},
        {"placed past the right edge", {gifFrame (8, 0, 3, 3)}, false},
        {"placed past the bottom", {gifFrame (0, 65535, 1, 1)}, false},
        {"a later frame outside", {gifFrame (0, 0, 10, 8), gifFrame (0, 0, 4, 4), gifFrame (1, 1, 60000, 2)}, false},
    };
    Folder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = test::makeGif (10, 8, c.frames);
        GifFrameList frames;
        EXPECT_EQ (decodeGifFrames (frames, bytes.data (), bytes.size ()), c.fits);
        // Unlike damaged picture data, a frame outside the screen costs the good frames before it
        // too.
        EXPECT_EQ (frames.size (), c.fits ? c.frames.size () : 0u);
        // Decoded frames have the size of the screen, even where the file gave a smaller rectangle
        // such as 3x3 or an empty one.
        for (const auto& frame : frames)
            EXPECT_EQ (frame.image.getBounds (), juce::Rectangle<int> (10, 8));
        // The check on its own has to agree with the decoder about the same bytes.
        EXPECT_EQ (gifFramesFit (bytes.data (), bytes.size (), 16384, 1 << 24), c.fits);

        // One name serves all the cases; each pass replaces the content.
        const auto file = folder.dir.getChildFile ("drop.gif");
        ASSERT_TRUE (file.replaceWithData (bytes.data (), bytes.size ()));
        const auto still = loadPictureWithin (file);
        EXPECT_EQ (still.isValid (), c.fits);
        if (still.isValid ())
        {
            EXPECT_EQ (still.getBounds (), juce::Rectangle<int> (10, 8)) << "the first frame, as JUCE reads it";
        }
    }
}
