#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <vector>

namespace quirkstave
{

/** One frame of an animated GIF: the whole canvas after the frame was drawn (so any frame shows
    without replaying the earlier ones) and how long it stays. */
struct GifFrame
{
    juce::Image image; // ARGB, the screen's size
    int delayMs = 100;
};
using GifFrameList = std::vector<GifFrame>;

/** What one decode may take. Each frame is a full canvas, so a small file of many frames on a
    large screen would otherwise ask for gigabytes. */
struct GifLimits
{
    int maxSide = 16384;                    // the screen's width and height
    juce::int64 maxCanvasPixels = 16 << 20; // width x height of the screen
    juce::int64 maxTotalPixels = 64 << 20;  // summed over every frame kept
    std::size_t maxFrames = 1000;
};

/** Appends the frames of a GIF held in memory: LZW decoding, local and global colour tables,
    transparency, interlace and the disposals "restore to background" (cleared to transparent)
    and "restore to previous". A damaged block ends the walk and keeps the frames decoded before
    it; a header that is not a GIF, a screen of 0 or above the limits appends nothing. Decoding
    stops once the next frame would pass the frame or pixel budget. Whether any frame was
    appended. Any thread. */
bool decodeGifFrames (GifFrameList& frames, const void* data, std::size_t size, const GifLimits& limits = {});

} // namespace quirkstave
