#pragma once

#include <cstdint>
#include <vector>

namespace quirkstave::test
{

/** One frame of a GIF written by makeGif: its rectangle, its colour indices (width x height, row
    by row), an optional local table and the graphic control it carries. */
struct GifFixtureFrame
{
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indices;
    std::vector<std::uint8_t> localTable; // RGB triples, a power of two of them from 2 to 256
    bool interlaced = false;
    int delayCentiseconds = 0, disposal = 0, transparent = -1;
};

/** A GIF89a of that screen and those frames with a global table of black, white, red and blue.
    The pixels go out uncompressed (a clear code before the table would widen the codes), so any
    rectangle can be stated, whatever indices it carries. */
std::vector<std::uint8_t> makeGif (int screenWidth, int screenHeight, const std::vector<GifFixtureFrame>& frames);

/** A frame of that rectangle filled with one colour index. */
GifFixtureFrame gifFrame (int left, int top, int width, int height, std::uint8_t index = 2);

} // namespace quirkstave::test
