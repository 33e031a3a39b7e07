// GIF files as a drop on the roll decodes them: the animation's frames, and the check that lets a
// still through to JUCE's reader. Small limits keep each input quick; a frame rectangle the file
// states must never be what is allocated.

#include "appearance/GifBlocks.h"
#include "fuzz/FuzzSupport.h"
#include "gui/roll/GifFrames.h"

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

    // The still path's gate: JUCE's reader sizes its image by the first frame, so the gate must let
    // through exactly what the decoder takes. (JUCE's reader itself is not run here: it reads two
    // bytes before its buffer on every GIF, which the sanitizer stops at.)
    fuzz::require (! decoded || gifFramesFit (data, size, limits.maxSide, limits.maxCanvasPixels),
                   "the still path's gate lets through every file the decoder takes");
    return 0;
}
