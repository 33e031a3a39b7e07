#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** Untrusted pictures (user files, extension images, downloads) are decoded here and nowhere
    else. JUCE's PNG reader on this platform does not unwind from a libpng error, so a truncated or
    damaged PNG would take the process down; and every JUCE reader allocates whatever size a header
    states. */
struct PictureBounds
{
    int maxSide = 16384;
    juce::int64 maxPixels = 50'000'000;
};

/** A PNG decoded by libpng under its own error handler: an invalid image for a damaged,
    truncated or oversized file, never a crash. Any thread. */
juce::Image decodePngChecked (const void* data, size_t size, PictureBounds bounds = {});

/** A JPEG decoded by libjpeg under its own error handler, the same way: JUCE's JPEG reader lets
    libjpeg run on after an error, which a truncated file turns into a crash. Any thread. */
juce::Image decodeJpegChecked (const void* data, size_t size, PictureBounds bounds = {});

/** PNG and JPEG through the checked decoders; GIF through JUCE's reader once its screen is within
    the bounds and every frame inside the screen; an invalid image for anything else. Any thread. */
juce::Image decodePictureChecked (const void* data, size_t size, PictureBounds bounds = {});

/** True for data that starts with the PNG signature. */
bool looksLikePng (const void* data, size_t size) noexcept;

} // namespace quirkstave
