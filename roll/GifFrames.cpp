/*
 * Decodes a GIF held in memory into full-canvas images, each with a delay in milliseconds.
 * decodeGifFrames walks the blocks in file order: a graphic control block sets the delay,
 * transparent index and disposal for the image after it, and an image's sub-blocks are joined,
 * unpacked by decodeLzw into colour indices and drawn on one shared canvas. A copy of that canvas
 * becomes the frame, and only then does disposal prepare the canvas for the next image. Data that
 * ends early stops the walk but keeps the frames already added.
 */
#include "roll/GifFrames.h"

#include <array>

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
    out.clear ();
    const int clearCode = 1 << minCodeSize, endCode = clearCode + 1;
    // first keeps the opening byte of each string, so adding an entry needs no walk down the
    // prefix chain.
    std::array<juce::int16, 4096> prefix{};
    std::array<juce::uint8, 4096> suffix{}, first{};
    std::array<juce::uint8, 4096> stack{};
    for (int i = 0; i < clearCode; ++i)
        prefix[(size_t) i] = -1, suffix[(size_t) i] = first[(size_t) i] = (juce::uint8) i;

    int codeSize = minCodeSize + 1, nextFree = clearCode + 2, previous = -1;
    std::size_t bitPos = 0;
    const std::size_t totalBits = in.size () * 8;

    // Following the prefixes yields a string last byte first, so the stack turns it round. False
    // means out has reached maxOut, which ends the decoding.
    const auto emit = [&] (int code) -> bool
    {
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
        // A code may cross bytes: 3 bits read from bit position 6 take the top two bits of byte 0,
        // then the lowest bit of byte 1 as the code's highest.
        for (int b = 0; b < codeSize; ++b, ++bitPos)
            code |= ((in[bitPos >> 3] >> (bitPos & 7)) & 1) << b;

        if (code == clearCode)
        {
            codeSize = minCodeSize + 1;
            nextFree = clearCode + 2;
            previous = -1;
            continue;
        }
        if (code == endCode)
            return;
        // At the start and after a clear there is no earlier string to extend, so the code must be
        // a plain byte and adds no entry.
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
        // A code equal to nextFree names the entry about to be made: the previous string plus its
        // own first byte. The entry must be stored before emit reads it.
        const bool known = code < nextFree;
        const juce::uint8 head = known ? first[(size_t) code] : first[(size_t) previous];
        if (nextFree < 4096)
        {
            prefix[(size_t) nextFree] = (juce::int16) previous;
            suffix[(size_t) nextFree] = head;
            first[(size_t) nextFree] = first[(size_t) previous];
            ++nextFree;
        }
        else if (! known)
            return;
        if (! emit (code))
            return;
        // With minCodeSize 2 the codes start at 3 bits and the entries at 6; once 6 and 7 are
        // filled, nextFree is 8 and reading moves to 4 bits. The width stops at 12, which already
        // reaches all 4096 entries.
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
} // namespace

bool decodeGifFrames (GifFrameList& frames, const void* data, std::size_t size, const GifLimits& limits)
{
    const auto* d = static_cast<const juce::uint8*> (data);
    if (d == nullptr || size <= 12 || d[0] != 'G' || d[1] != 'I' || d[2] != 'F')
        return false;
    const int screenW = le16 (d + 6), screenH = le16 (d + 8);
    if (screenW <= 0 || screenH <= 0 || screenW > limits.maxSide || screenH > limits.maxSide
        || (juce::int64) screenW * screenH > limits.maxCanvasPixels)
        return false;

    std::size_t pos = 13;
    const juce::uint8* globalTable = nullptr;
    int globalCount = 0;
    if ((d[10] & 0x80) != 0)
    {
        // The low three bits n give 2^(n+1) colours of three bytes: 7 means 256 colours in 768
        // bytes.
        globalCount = 1 << ((d[10] & 7) + 1);
        if (pos + (std::size_t) globalCount * 3 > size)
            return false;
        globalTable = d + pos;
        pos += (std::size_t) globalCount * 3;
    }
    const int background = d[11];

    juce::Image canvas (juce::Image::ARGB, screenW, screenH, true);
    if (globalTable != nullptr && background < globalCount)
        canvas.clear (canvas.getBounds (), juce::Colour (globalTable[background * 3], globalTable[background * 3 + 1],
                                                         globalTable[background * 3 + 2]));

    int delayMs = 100, transparent = -1, disposal = 0;
    const std::size_t before = frames.size ();
    juce::int64 pixelsKept = 0;
    std::vector<juce::uint8> joined, indices;

    while (pos < size)
    {
        const juce::uint8 tag = d[pos];
        if (tag == ';')
            break;
        if (tag == '!')
        {
            if (pos + 1 < size && d[pos + 1] == 0xF9)
            {
                if (pos + 8 > size)
                    break;
                const int packed = d[pos + 3];
                // The file counts hundredths of a second: 3 gives 30 ms, 1 is raised to 20 ms and
                // 0 becomes 100 ms.
                const int delay = (d[pos + 4] + 256 * d[pos + 5]) * 10;
                delayMs = delay == 0 ? 100 : juce::jmax (20, delay);
                transparent = (packed & 1) != 0 ? d[pos + 6] : -1;
                disposal = (packed >> 2) & 7;
                pos += d[pos + 7] == 0 ? 8 : 7;
                continue;
            }
            pos += 2;
            if (! skipSubBlocks (d, size, pos))
                break;
            continue;
        }
        if (tag != ',')
        {
            ++pos;
            continue;
        }
        if (pos + 10 > size)
            break;
        const int left = le16 (d + pos + 1), top = le16 (d + pos + 3);
        const int width = le16 (d + pos + 5), height = le16 (d + pos + 7);
        const int packed = d[pos + 9];
        pos += 10;
        const juce::uint8* table = globalTable;
        int tableCount = globalCount;
        if ((packed & 0x80) != 0)
        {
            tableCount = 1 << ((packed & 7) + 1);
            if (pos + (std::size_t) tableCount * 3 > size)
                break;
            table = d + pos;
            pos += (std::size_t) tableCount * 3;
        }
        if (pos >= size)
            break;
        const int minCodeSize = d[pos++];
        // Codes start one bit wider than this, so 11 is the largest value that fits the 12-bit
        // limit.
        if (minCodeSize < 2 || minCodeSize > 11)
            break;

        joined.clear ();
        bool truncated = false;
        while (pos < size)
        {
            const std::size_t length = d[pos++];
            if (length == 0)
                break;
            if (pos + length > size)
            {
                // The cut block is left out, the image is still drawn from the blocks before it,
                // and the walk ends after that frame.
                truncated = true;
                pos = size;
                break;
            }
            joined.insert (joined.end (), d + pos, d + pos + length);
            pos += length;
        }

        const std::size_t pixels = (std::size_t) width * (std::size_t) height;
        // A kept frame costs a whole canvas however small its image is, and only frames added by
        // this call count. Checking here spares the decoding of an image that would not be kept.
        if (frames.size () - before >= limits.maxFrames
            || pixelsKept + (juce::int64) screenW * screenH > limits.maxTotalPixels)
            break;
        decodeLzw (joined, minCodeSize, pixels, indices);

        juce::Image previous;
        if (disposal == 3)
            previous = canvas.createCopy ();
        if (width > 0 && height > 0 && ! indices.empty ())
        {
            juce::Image frame (juce::Image::ARGB, width, height, true);
            {
                const juce::Image::BitmapData bits (frame, juce::Image::BitmapData::writeOnly);
                const bool interlaced = (packed & 0x40) != 0;
                int passRow = 0, pass = 0;
                static constexpr int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
                for (int row = 0; row < height; ++row)
                {
                    int target = row;
                    if (interlaced)
                    {
                        // Passes with no rows left are stepped over: a height of 10 fills rows 0,
                        // 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
                        while (pass < 4 && starts[pass] + passRow * steps[pass] >= height)
                            ++pass, passRow = 0;
                        target = pass < 4 ? starts[pass] + passRow * steps[pass] : row;
                        ++passRow;
                    }
                    for (int x = 0; x < width; ++x)
                    {
                        const std::size_t i = (std::size_t) row * (std::size_t) width + (std::size_t) x;
                        if (i >= indices.size ())
                            break;
                        const int index = indices[i];
                        // A skipped pixel stays transparent in frame, so the canvas shows through
                        // there.
                        if (index == transparent || index >= tableCount || table == nullptr)
                            continue;
                        bits.setPixelColour (
                            x, target, juce::Colour (table[index * 3], table[index * 3 + 1], table[index * 3 + 2]));
                    }
                }
            }
            juce::Graphics g (canvas);
            g.drawImageAt (frame, left, top);
        }
        // A real copy is needed: juce images share their pixels when assigned, so later drawing on
        // the canvas would change the stored frame.
        frames.push_back ({canvas.createCopy (), delayMs});
        pixelsKept += (juce::int64) screenW * screenH;

        // Only the part on the canvas is cleared: with a canvas 100 wide, left 90 and width 20
        // clear 10 columns.
        if (const int w = juce::jmin (screenW - left, width), h = juce::jmin (screenH - top, height);
            disposal == 2 && w > 0 && h > 0)
            canvas.clear ({left, top, w, h});
        else if (disposal == 3 && previous.isValid ())
            canvas = previous;
        delayMs = 100, transparent = -1, disposal = 0;
        if (truncated)
            break;
    }
    // Frames the list held before the call do not count as success.
    return frames.size () > before;
}

} // namespace quirkstave
