// GIF files as a drop on the roll decodes them: the animation's frames first, then the still
// picture through JUCE's reader behind the checks. Small limits keep each input quick; a frame
// rectangle the file states must never be what is allocated.

#include "appearance/CheckedImage.h"
#include "appearance/GifFrames.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace quirkstave;

    GifLimits limits;
    limits.maxSide = 1024;
    limits.maxCanvasPixels = 256 * 1024;
    limits.maxTotalPixels = 1024 * 1024;
    limits.maxFrames = 64;
    GifFrameList frames;
    const bool decoded = decodeGifFrames (frames, data, size, limits);
    fuzz::require (decoded == ! frames.empty (), "true exactly when a frame was appended");
    fuzz::require (frames.size () <= limits.maxFrames, "the frame budget holds");
    for (const auto& frame : frames)
        fuzz::require (frame.image.isValid () && frame.image.getWidth () == frames.front ().image.getWidth ()
                           && frame.image.getHeight () == frames.front ().image.getHeight ()
                           && frame.image.getWidth () <= limits.maxSide && frame.image.getHeight () <= limits.maxSide,
                       "every frame is the whole screen, within the limits");

    const auto still = decodePictureChecked (data, size, {limits.maxSide, limits.maxCanvasPixels});
    fuzz::require (! still.isValid ()
                       || (still.getWidth () <= limits.maxSide && still.getHeight () <= limits.maxSide
                           && (juce::int64) still.getWidth () * still.getHeight () <= limits.maxCanvasPixels),
                   "a still picture stays within the bounds");
    return 0;
}
