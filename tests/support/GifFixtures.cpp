/*
 * Builds GIF bytes in memory from frame descriptions. For each frame, makeGif writes the graphic
 * control, the rectangle, an optional local colour table and the pixel codes, which a fresh
 * BitWriter packs and cuts into sub-blocks. Rectangles are written as stated and not checked
 * against the screen or the number of indices.
 */
#include "tests/support/GifFixtures.h"

#include <algorithm>

namespace quirkstave::test
{
namespace
{
// Low byte first, as GIF stores its numbers; bits above the sixteenth are dropped, so 65536 is
// written as 0.
void put16 (std::vector<std::uint8_t>& out, int value)
{
    out.push_back ((std::uint8_t) (value & 0xff));
    out.push_back ((std::uint8_t) ((value >> 8) & 0xff));
}

// The smallest power of two that holds the entries, never below 1 bit: 4 entries give 2, 5 give 3.
int tableBits (std::size_t entries)
{
    int bits = 1;
    while ((std::size_t) (1 << bits) < entries)
        ++bits;
    return bits;
}

/** Codes of codeSize bits, least significant first, cut into sub-blocks of at most 255 bytes. */
struct BitWriter
{
    std::vector<std::uint8_t> bytes;
    std::uint32_t pending = 0;
    int pendingBits = 0;

    void write (int code, int codeSize)
    {
        // At most 7 bits wait here between calls, so even a 9-bit code fits in pending.
        pending |= (std::uint32_t) code << pendingBits;
        pendingBits += codeSize;
        while (pendingBits >= 8)
        {
            bytes.push_back ((std::uint8_t) (pending & 0xff));
            pending >>= 8;
            pendingBits -= 8;
        }
    }
    void finish (std::vector<std::uint8_t>& out)
    {
        // The last partial byte goes out with zeros in its upper bits.
        if (pendingBits > 0)
            bytes.push_back ((std::uint8_t) (pending & 0xff));
        // 600 bytes become sub-blocks of 255, 255 and 90.
        for (std::size_t i = 0; i < bytes.size (); i += 255)
        {
            const auto n = std::min<std::size_t> (255, bytes.size () - i);
            out.push_back ((std::uint8_t) n);
            out.insert (out.end (), bytes.begin () + (std::ptrdiff_t) i, bytes.begin () + (std::ptrdiff_t) (i + n));
        }
        // The zero length ends the image data; it is needed even when there are no codes.
        out.push_back (0);
    }
};
} // namespace

GifFixtureFrame gifFrame (int left, int top, int width, int height, std::uint8_t index)
{
    GifFixtureFrame frame;
    frame.left = left, frame.top = top, frame.width = width, frame.height = height;
    // Hostile rectangles state far more pixels than a fixture needs: a few rows are enough.
    frame.indices.assign ((std::size_t) std::min<std::int64_t> ((std::int64_t) width * height, 4096), index);
    return frame;
}

std::vector<std::uint8_t> makeGif (int screenWidth, int screenHeight, const std::vector<GifFixtureFrame>& frames)
{
    std::vector<std::uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
    put16 (out, screenWidth);
    put16 (out, screenHeight);
    out.push_back (0x80 | 1); // a global table of four entries
    out.push_back (0);
    out.push_back (0);
    for (const std::uint8_t c : {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255})
        out.push_back (c);
    put16 (out, 0);

    for (const auto& frame : frames)
    {
        out.insert (out.end (), {'!', 0xF9, 4});
        // Disposal sits in bits 2 to 4 and the transparency flag in bit 0: disposal 2 with a
        // transparent index gives 9.
        out.push_back ((std::uint8_t) (((frame.disposal & 7) << 2) | (frame.transparent >= 0 ? 1 : 0)));
        put16 (out, frame.delayCentiseconds);
        out.push_back ((std::uint8_t) (frame.transparent >= 0 ? frame.transparent : 0));
        out.push_back (0);

        out.push_back (',');
        put16 (out, frame.left);
        put16 (out, frame.top);
        put16 (out, frame.width);
        put16 (out, frame.height);
        const auto localEntries = frame.localTable.size () / 3;
        // Only the flag is set: the indices go out in the order the frame holds them, so an
        // interlaced frame must already list its rows that way.
        int packed = frame.interlaced ? 0x40 : 0;
        if (localEntries > 0)
            packed |= 0x80 | (tableBits (localEntries) - 1);
        out.push_back ((std::uint8_t) packed);
        if (localEntries > 0)
        {
            out.insert (out.end (), frame.localTable.begin (), frame.localTable.end ());
            // The descriptor can state only powers of two, so a shorter table is filled up with
            // black: 5 colours take 15 bytes and get 9 more.
            out.resize (out.size () + ((std::size_t) 3 << tableBits (localEntries)) - frame.localTable.size (), 0);
        }

        // GIF allows no code size below 2, even for a table of two colours. With four colours the
        // clear code is 4, the end code 5 and each code 3 bits wide, with a clear before every
        // second index.
        const int minCodeSize = std::max (2, localEntries > 0 ? tableBits (localEntries) : 2);
        const int clearCode = 1 << minCodeSize, codeSize = minCodeSize + 1;
        out.push_back ((std::uint8_t) minCodeSize);
        BitWriter bits;
        // Each code after a clear adds one table entry; clearing before the table reaches the
        // next code width keeps every code the same width.
        const int perClear = clearCode - 2;
        for (std::size_t i = 0; i < frame.indices.size (); ++i)
        {
            if (i % (std::size_t) perClear == 0)
                bits.write (clearCode, codeSize);
            // The mask keeps an index from being read as a clear or end code: with four colours, 5
            // becomes 1.
            bits.write (frame.indices[i] & (clearCode - 1), codeSize);
        }
        bits.write (clearCode + 1, codeSize);
        bits.finish (out);
    }
    out.push_back (';');
    return out;
}

} // namespace quirkstave::test
