/*
 * Judges from the block structure alone whether a GIF may be handed to a decoder. readScreen
 * checks the header and finds the first block, the screen is compared with the caller's bounds,
 * and the block walk then compares each image rectangle it reaches with the screen. The first
 * failure ends the check, and later steps rely on earlier ones having passed.
 */
#include "appearance/GifBlocks.h"

namespace quirkstave
{
namespace gif
{
std::optional<Screen> readScreen (const juce::uint8* d, std::size_t size)
{
    if (d == nullptr || size <= 12 || d[0] != 'G' || d[1] != 'I' || d[2] != 'F')
        return {};
    Screen screen;
    screen.width = le16 (d + 6), screen.height = le16 (d + 8);
    screen.background = d[11];
    if ((d[10] & 0x80) != 0)
    {
        screen.globalCount = 1 << ((d[10] & 7) + 1);
        if (screen.firstBlock + (std::size_t) screen.globalCount * 3 > size)
            return {};
        screen.globalTable = d + screen.firstBlock;
        screen.firstBlock += (std::size_t) screen.globalCount * 3;
    }
    return screen;
}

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

bool screenWithin (const Screen& screen, int maxSide, juce::int64 maxPixels)
{
    return screen.width > 0 && screen.height > 0 && screen.width <= maxSide && screen.height <= maxSide
           && (juce::int64) screen.width * screen.height <= maxPixels;
}

bool imagesInsideScreen (const juce::uint8* d, std::size_t size, const Screen& screen)
{
    // Stays true when the walk meets no image at all, so a true result does not promise a picture.
    bool inside = true;
    std::vector<juce::uint8> unused;
    // Nothing is joined, so the vector stays empty; returning inside stops the walk at the first
    // image that sticks out.
    walkImages (d, size, screen, false, unused,
                [&] (const Image& image)
                {
                    inside = image.left + image.width <= screen.width && image.top + image.height <= screen.height;
                    return inside;
                });
    return inside;
}
} // namespace gif

bool gifFramesFit (const void* data, std::size_t size, int maxSide, juce::int64 maxPixels)
{
    const auto* d = static_cast<const juce::uint8*> (data);
    const auto screen = gif::readScreen (d, size);
    return screen.has_value () && gif::screenWithin (*screen, maxSide, maxPixels)
           && gif::imagesInsideScreen (d, size, *screen);
}

} // namespace quirkstave
