/*
 * Decodes a GIF into a list of full-screen pictures, each with its delay. The header and every
 * reachable image rectangle are checked first, so the canvas is allocated only for a file that
 * fits the limits. A second walk then joins each image's data, expands it with LZW into colour
 * indices, draws it over a canvas shared by all frames and stores a copy. What an image's disposal
 * does to the canvas afterwards decides what the next one is drawn on, so images must be handled
 * in file order.
 */
#include "appearance/GifFrames.h"

#include <array>
#include <optional>

namespace quirkstave
{
namespace
{
int le16 (const juce::uint8* p) noexcept
{
    return p[0] | (p[1] << 8);
}

/** The GIF flavour of LZW: codes least significant bit first, a table of at most 4096 strings
    kept as (prefix, last byte) pairs. */
void decodeLzw (const std::vector<juce::uint8>& in, int minCodeSize, std::size_t maxOut, std::vector<juce::uint8>& out)
{
    // Input that ends early or holds an impossible code stops the decode and keeps what was
    // written, so out may come back shorter than maxOut or empty.
    out.clear ();
    // With minCodeSize 2 the literals are 0 to 3, code 4 clears, code 5 ends and the first table
    // entry is 6. walkImages lets through sizes 2 to 11, which keeps all of these inside the 4096
    // entries.
    const int clearCode = 1 << minCodeSize, endCode = clearCode + 1;
    std::array<juce::int16, 4096> prefix{};
    std::array<juce::uint8, 4096> suffix{}, first{};
    std::array<juce::uint8, 4096> stack{};
    // A prefix of -1 marks the start of a string and ends the walk in emit.
    for (int i = 0; i < clearCode; ++i)
        prefix[(size_t) i] = -1, suffix[(size_t) i] = first[(size_t) i] = (juce::uint8) i;

    int codeSize = minCodeSize + 1, nextFree = clearCode + 2, previous = -1;
    std::size_t bitPos = 0;
    const std::size_t totalBits = in.size () * 8;

    const auto emit = [&] (int code) -> bool
    {
        // Following the prefixes yields a string last byte first, so it is stacked and written out
        // in reverse. The result turns false as soon as maxOut is reached, which ends the decode.
        int depth = 0;
        for (int c = code; c >= 0 && depth < 4096; c = prefix[(size_t) c])
            stack[(size_t) depth++] = suffix[(size_t) c];
        while (depth > 0)
        {
            if (out.size () >= maxOut)
                return false;
            out.push_back (stack[(size_t) --depth]);
        }
        return out.size () < maxOut;
    };

    while (bitPos + (std::size_t) codeSize <= totalBits)
    {
        int code = 0;
        // A code may straddle two bytes. With 3-bit codes a first byte of 0x44 gives 4, then 0,
        // and its top two bits begin the third code.
        for (int b = 0; b < codeSize; ++b, ++bitPos)
            code |= ((in[bitPos >> 3] >> (bitPos & 7)) & 1) << b;

        if (code == clearCode)
        {
            // Old entries need no wiping: codes above nextFree are refused, and each entry is
            // rewritten before it can be used again.
            codeSize = minCodeSize + 1;
            nextFree = clearCode + 2;
            previous = -1;
            continue;
        }
        if (code == endCode)
            return;
        // The first code after a clear must be a literal. It adds no table entry, as there is no
        // earlier string to extend.
        if (previous < 0)
        {
            if (code >= clearCode)
                return;
            if (! emit (code))
                return;
            previous = code;
            continue;
        }
        if (code > nextFree)
            return;
        // A code equal to nextFree names the entry about to be made, which is the previous string
        // plus its own first byte. With minCodeSize 2, the codes 1 and 6 after a clear write 1,
        // then 1 1.
        const bool known = code < nextFree;
        const juce::uint8 head = known ? first[(size_t) code] : first[(size_t) previous];
        if (nextFree < 4096)
        {
            // Stored before emit runs, since the code being written may be this very entry.
            prefix[(size_t) nextFree] = (juce::int16) previous;
            suffix[(size_t) nextFree] = head;
            first[(size_t) nextFree] = first[(size_t) previous];
            ++nextFree;
        }
        else if (! known)
            return;
        if (! emit (code))
            return;
        // Codes widen once the next free one no longer fits: from 3 to 4 bits when nextFree
        // reaches 8. They stay at 12 bits when the table is full.
        if (nextFree >= (1 << codeSize) && codeSize < 12)
            ++codeSize;
        previous = code;
    }
}

/** Sub-blocks from pos, up to the 0 terminator; false when the data ends first. */
bool skipSubBlocks (const juce::uint8* d, std::size_t size, std::size_t& pos)
{
    while (pos < size)
    {
        const std::size_t length = d[pos++];
        if (length == 0)
            return true;
        if (pos + length > size)
            return false;
        pos += length;
    }
    return false;
}

// firstBlock starts just past the 13 bytes of header and screen descriptor; readScreen moves it
// beyond the global table if there is one.
struct GifScreen
{
    int width = 0, height = 0;
    const juce::uint8* globalTable = nullptr;
    int globalCount = 0, background = 0;
    std::size_t firstBlock = 13;
};

/** The header and the global table; nothing for data that is not a GIF or a table cut short. */
std::optional<GifScreen> readScreen (const juce::uint8* d, std::size_t size)
{
    if (d == nullptr || size <= 12 || d[0] != 'G' || d[1] != 'I' || d[2] != 'F')
        return {};
    GifScreen screen;
    screen.width = le16 (d + 6), screen.height = le16 (d + 8);
    screen.background = d[11];
    if ((d[10] & 0x80) != 0)
    {
        // The low three bits give the table size: a value of 7 means 256 colours, or 768 bytes,
        // and puts the first block at 781.
        screen.globalCount = 1 << ((d[10] & 7) + 1);
        if (screen.firstBlock + (std::size_t) screen.globalCount * 3 > size)
            return {};
        screen.globalTable = d + screen.firstBlock;
        screen.firstBlock += (std::size_t) screen.globalCount * 3;
    }
    return screen;
}

/** One image block with the graphic control before it. */
struct GifImage
{
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    const juce::uint8* table = nullptr;
    int tableCount = 0, minCodeSize = 0;
    int delayMs = 100, transparent = -1, disposal = 0;
    bool truncated = false; // the walk ends after this image
};

/** Walks the blocks, handing each image to visit (with its data sub-blocks joined into data when
    join is set) until the trailer, damage, or visit returning false. */
template <typename Visit>
void walkImages (const juce::uint8* d, std::size_t size, const GifScreen& screen, bool join,
                 std::vector<juce::uint8>& data, Visit&& visit)
{
    std::size_t pos = screen.firstBlock;
    GifImage image;
    while (pos < size)
    {
        const juce::uint8 tag = d[pos];
        if (tag == ';')
            return;
        if (tag == '!')
        {
            if (pos + 1 < size && d[pos + 1] == 0xF9)
            {
                if (pos + 8 > size)
                    return;
                // These values wait in image until the next image block is visited, since the
                // control block precedes the picture it describes.
                const int packed = d[pos + 3];
                // The file counts in hundredths of a second: 5 becomes 50 ms, 1 is raised to 20 ms
                // and 0 becomes 100 ms.
                const int delay = (d[pos + 4] + 256 * d[pos + 5]) * 10;
                image.delayMs = delay == 0 ? 100 : juce::jmax (20, delay);
                image.transparent = (packed & 1) != 0 ? d[pos + 6] : -1;
                image.disposal = (packed >> 2) & 7;
                // If the terminator is missing, its place is not skipped, so that byte is read as
                // the next tag.
                pos += d[pos + 7] == 0 ? 8 : 7;
                continue;
            }
            pos += 2;
            if (! skipSubBlocks (d, size, pos))
                return;
            continue;
        }
        if (tag != ',')
        {
            // An unknown byte is stepped over one at a time until a known tag turns up.
            ++pos;
            continue;
        }
        if (pos + 10 > size)
            return;
        image.left = le16 (d + pos + 1), image.top = le16 (d + pos + 3);
        image.width = le16 (d + pos + 5), image.height = le16 (d + pos + 7);
        const int packed = d[pos + 9];
        image.interlaced = (packed & 0x40) != 0;
        pos += 10;
        // The global table serves unless the image brings its own, and may be null with a count of
        // 0.
        image.table = screen.globalTable;
        image.tableCount = screen.globalCount;
        if ((packed & 0x80) != 0)
        {
            image.tableCount = 1 << ((packed & 7) + 1);
            if (pos + (std::size_t) image.tableCount * 3 > size)
                return;
            image.table = d + pos;
            pos += (std::size_t) image.tableCount * 3;
        }
        if (pos >= size)
            return;
        image.minCodeSize = d[pos++];
        if (image.minCodeSize < 2 || image.minCodeSize > 11)
            return;

        data.clear ();
        image.truncated = false;
        while (pos < size)
        {
            const std::size_t length = d[pos++];
            if (length == 0)
                break;
            if (pos + length > size)
            {
                // The incomplete sub-block is dropped, but the image is still visited with the
                // sub-blocks gathered before it.
                image.truncated = true;
                pos = size;
                break;
            }
            if (join)
                data.insert (data.end (), d + pos, d + pos + length);
            pos += length;
        }
        if (! visit (image) || image.truncated)
            return;
        // Keeps the delay, transparency and disposal of one image from carrying over to the next.
        image = {};
    }
}

bool screenWithin (const GifScreen& screen, int maxSide, juce::int64 maxPixels)
{
    return screen.width > 0 && screen.height > 0 && screen.width <= maxSide && screen.height <= maxSide
           && (juce::int64) screen.width * screen.height <= maxPixels;
}

/** Every image the walk reaches lies inside the screen: a reader sizes its frame by the image's
    own rectangle, which the file may state far larger than the screen. */
bool imagesInsideScreen (const juce::uint8* d, std::size_t size, const GifScreen& screen)
{
    bool inside = true;
    std::vector<juce::uint8> unused;
    walkImages (d, size, screen, false, unused,
                [&] (const GifImage& image)
                {
                    inside = image.left + image.width <= screen.width && image.top + image.height <= screen.height;
                    return inside;
                });
    return inside;
}
} // namespace

bool gifFramesFit (const void* data, std::size_t size, int maxSide, juce::int64 maxPixels)
{
    const auto* d = static_cast<const juce::uint8*> (data);
    const auto screen = readScreen (d, size);
    return screen.has_value () && screenWithin (*screen, maxSide, maxPixels) && imagesInsideScreen (d, size, *screen);
}

bool decodeGifFrames (GifFrameList& frames, const void* data, std::size_t size, const GifLimits& limits)
{
    const auto* d = static_cast<const juce::uint8*> (data);
    const auto screen = readScreen (d, size);
    if (! screen || ! screenWithin (*screen, limits.maxSide, limits.maxCanvasPixels)
        || ! imagesInsideScreen (d, size, *screen))
        return false;
    const int screenW = screen->width, screenH = screen->height;
    const auto* globalTable = screen->globalTable;
    const int globalCount = screen->globalCount, background = screen->background;

    // Starts out transparent, and is filled with the background colour only if its index lies
    // inside the global table.
    juce::Image canvas (juce::Image::ARGB, screenW, screenH, true);
    if (globalTable != nullptr && background < globalCount)
        canvas.clear (canvas.getBounds (), juce::Colour (globalTable[background * 3], globalTable[background * 3 + 1],
                                                         globalTable[background * 3 + 2]));

    // New frames are appended to whatever the list holds, so the frame limit and the result count
    // from this size.
    const std::size_t before = frames.size ();
    juce::int64 pixelsKept = 0;
    std::vector<juce::uint8> joined, indices;
    walkImages (
        d, size, *screen, true, joined,
        [&] (const GifImage& image)
        {
            const int left = image.left, top = image.top, width = image.width, height = image.height;
            // Each stored frame costs a whole screen, however small its image: at 500 x 400 that
            // is 200,000 pixels. Reaching a limit ends the walk and keeps the frames already made.
            if (frames.size () - before >= limits.maxFrames
                || pixelsKept + (juce::int64) screenW * screenH > limits.maxTotalPixels)
                return false;
            decodeLzw (joined, image.minCodeSize, (std::size_t) width * (std::size_t) height, indices);

            // Disposal 3 restores the canvas as it was before this image, so the copy must be
            // taken before drawing.
            juce::Image previous;
            if (image.disposal == 3)
                previous = canvas.createCopy ();
            if (width > 0 && height > 0 && ! indices.empty ())
            {
                // Cleared to transparent, so that pixels skipped below let the canvas show
                // through.
                juce::Image frame (juce::Image::ARGB, width, height, true);
                {
                    const juce::Image::BitmapData bits (frame, juce::Image::BitmapData::writeOnly);
                    int passRow = 0, pass = 0;
                    static constexpr int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
                    for (int row = 0; row < height; ++row)
                    {
                        int target = row;
                        if (image.interlaced)
                        {
                            // Interlaced rows arrive in four passes. For height 10 they land on 0,
                            // 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. A loop is needed because a
                            // short image can skip a pass entirely: height 3 goes from row 0
                            // straight to row 2.
                            while (pass < 4 && starts[pass] + passRow * steps[pass] >= height)
                                ++pass, passRow = 0;
                            target = pass < 4 ? starts[pass] + passRow * steps[pass] : row;
                            ++passRow;
                        }
                        for (int x = 0; x < width; ++x)
                        {
                            const std::size_t i = (std::size_t) row * (std::size_t) width + (std::size_t) x;
                            // Data that ended early leaves the remaining pixels transparent.
                            if (i >= indices.size ())
                                break;
                            const int index = indices[i];
                            // The index is checked against the table before the lookup, as the
                            // data can hold values beyond a small table.
                            if (index == image.transparent || index >= image.tableCount || image.table == nullptr)
                                continue;
                            bits.setPixelColour (x, target,
                                                 juce::Colour (image.table[index * 3], image.table[index * 3 + 1],
                                                               image.table[index * 3 + 2]));
                        }
                    }
                }
                juce::Graphics g (canvas);
                g.drawImageAt (frame, left, top);
            }
            // JUCE image handles share their pixels, so without a copy later drawing would change
            // the stored frames too.
            frames.push_back ({canvas.createCopy (), image.delayMs});
            pixelsKept += (juce::int64) screenW * screenH;

            // Disposal comes after the frame is stored and so shows only in the next one.
            if (image.disposal == 2 && width > 0 && height > 0)
                canvas.clear ({left, top, width, height});
            else if (image.disposal == 3 && previous.isValid ())
                canvas = previous;
            return true;
        });
    // False when no image could be stored, even though the header was valid.
    return frames.size () > before;
}

} // namespace quirkstave
