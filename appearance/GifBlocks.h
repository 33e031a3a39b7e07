#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace quirkstave
{

/** A GIF's block structure, read without decoding a pixel, for the readers of GIF files: the
    roll's animation decoder and the checked still picture. Any thread. */
namespace gif
{
inline int le16 (const juce::uint8* p) noexcept
{
    return p[0] | (p[1] << 8);
}

/** The logical screen and the global table. */
struct Screen
{
    int width = 0, height = 0;
    const juce::uint8* globalTable = nullptr;
    int globalCount = 0, background = 0;
    std::size_t firstBlock = 13;
};

/** The header and the global table; nothing for data that is not a GIF or a table cut short. */
std::optional<Screen> readScreen (const juce::uint8* d, std::size_t size);

/** Sub-blocks from pos, up to the 0 terminator; false when the data ends first. */
bool skipSubBlocks (const juce::uint8* d, std::size_t size, std::size_t& pos);

/** Whether the screen is of positive size within the bounds. */
bool screenWithin (const Screen& screen, int maxSide, juce::int64 maxPixels);

/** Whether every image the walk reaches lies inside the screen: a reader sizes its frame by the
    image's own rectangle, which the file may state far larger than the screen. */
bool imagesInsideScreen (const juce::uint8* d, std::size_t size, const Screen& screen);

/** One image block with the graphic control before it. */
struct Image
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
void walkImages (const juce::uint8* d, std::size_t size, const Screen& screen, bool join,
                 std::vector<juce::uint8>& data, Visit&& visit)
{
    std::size_t pos = screen.firstBlock;
    Image image;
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
                const int packed = d[pos + 3];
                const int delay = (d[pos + 4] + 256 * d[pos + 5]) * 10;
                image.delayMs = delay == 0 ? 100 : juce::jmax (20, delay);
                image.transparent = (packed & 1) != 0 ? d[pos + 6] : -1;
                image.disposal = (packed >> 2) & 7;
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
        image = {};
    }
}

} // namespace gif

/** Whether a GIF's screen is within the bounds and every frame the walk reaches lies inside the
    screen, read from the blocks alone. Every reader (JUCE's too) allocates a frame by the
    rectangle the file states, which may be far larger than the screen; a file that fails this is
    refused whole. Any thread. */
bool gifFramesFit (const void* data, std::size_t size, int maxSide, juce::int64 maxPixels);

} // namespace quirkstave
