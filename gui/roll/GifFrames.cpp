/*
 * Decodes a GIF into full-canvas pictures that can be shown one after another without knowing the
 * earlier ones. Each image's data goes through decodeLzw to colour indices, then to a frame of the
 * image's own size, which is drawn over a canvas that lives across the images. A copy of the
 * canvas is kept as the finished frame, and then the image's disposal prepares the canvas for the
 * next one, so the images must be handled in file order.
 */
#include "gui/roll/GifFrames.h"
#include "appearance/GifBlocks.h"

#include <array>

namespace quirkstave
{
namespace
{
/** The GIF flavour of LZW: codes least significant bit first, a table of at most 4096 strings
    kept as (prefix, last byte) pairs. */
void decodeLzw (const std::vector<juce::uint8>& in, int minCodeSize, std::size_t maxOut, std::vector<juce::uint8>& out)
{
    out.clear ();
    const int clearCode = 1 << minCodeSize, endCode = clearCode + 1;
    std::array<juce::int16, 4096> prefix{};
    std::array<juce::uint8, 4096> suffix{}, first{};
    std::array<juce::uint8, 4096> stack{};
    for (int i = 0; i < clearCode; ++i)
        prefix[(size_t) i] = -1, suffix[(size_t) i] = first[(size_t) i] = (juce::uint8) i;

    int codeSize = minCodeSize + 1, nextFree = clearCode + 2, previous = -1;
    std::size_t bitPos = 0;
    const std::size_t totalBits = in.size () * 8;

    // The prefix chain gives a string from its last byte to its first, so the stack turns it
    // round. False means that out is full and decoding can end.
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
        for (int b = 0; b < codeSize; ++b, ++bitPos)
            code |= ((in[bitPos >> 3] >> (bitPos & 7)) & 1) << b;

        if (code == clearCode)
        {
            // The old strings need no wiping: a code above nextFree is refused, and the entry at
            // nextFree is written before it is read.
            codeSize = minCodeSize + 1;
            nextFree = clearCode + 2;
            previous = -1;
            continue;
        }
        if (code == endCode)
            return;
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
        // A code equal to nextFree names the string being added right now: the previous string
        // plus its own first byte. After "AB" it stands for "ABA". That is why the entry is stored
        // before emit runs.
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
        // With minCodeSize 2, codes start 3 bits wide and nextFree at 6; once nextFree reaches 8,
        // the next code is read with 4 bits. At 12 bits the width stays until a clear code.
        if (nextFree >= (1 << codeSize) && codeSize < 12)
            ++codeSize;
        previous = code;
    }
}

} // namespace

bool decodeGifFrames (GifFrameList& frames, const void* data, std::size_t size, const GifLimits& limits)
{
    const auto* d = static_cast<const juce::uint8*> (data);
    // Refused whole, before the canvas, when a frame reaches outside the screen: the frame's
    // image is sized by its own rectangle.
    const auto screen = gif::readScreen (d, size);
    if (! screen || ! gif::screenWithin (*screen, limits.maxSide, limits.maxCanvasPixels)
        || ! gif::imagesInsideScreen (d, size, *screen))
        return false;
    const int screenW = screen->width, screenH = screen->height;
    const auto* globalTable = screen->globalTable;
    const int globalCount = screen->globalCount, background = screen->background;

    juce::Image canvas (juce::Image::ARGB, screenW, screenH, true);
    // A background index outside the global table leaves the canvas transparent.
    if (globalTable != nullptr && background < globalCount)
        canvas.clear (canvas.getBounds (), juce::Colour (globalTable[background * 3], globalTable[background * 3 + 1],
                                                         globalTable[background * 3 + 2]));

    // The list may already hold frames; the frame limit and the result count just the ones added
    // here.
    const std::size_t before = frames.size ();
    juce::int64 pixelsKept = 0;
    std::vector<juce::uint8> joined, indices;
    gif::walkImages (
        d, size, *screen, true, joined,
        [&] (const gif::Image& image)
        {
            const int left = image.left, top = image.top, width = image.width, height = image.height;
            // Each kept frame costs a whole canvas, however small its image: at 100 x 100 and a
            // limit of 25000 pixels, two frames fit and the third would make 30000.
            if (frames.size () - before >= limits.maxFrames
                || pixelsKept + (juce::int64) screenW * screenH > limits.maxTotalPixels)
                return false;
            decodeLzw (joined, image.minCodeSize, (std::size_t) width * (std::size_t) height, indices);

            juce::Image previous;
            // juce::Image shares its pixels on assignment, so a real copy is needed to bring the
            // canvas back after this image.
            if (image.disposal == 3)
                previous = canvas.createCopy ();
            if (width > 0 && height > 0 && ! indices.empty ())
            {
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
                            // Maps stored rows to shown rows and skips passes without rows. For
                            // height 10 the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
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
                            // Pixels skipped here, or missing because the data ran short, stay
                            // transparent in the frame, so the canvas shows through them.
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
            // Kept even when nothing was drawn, so the image's delay still counts. The copy has to
            // come before the disposal below changes the canvas.
            frames.push_back ({canvas.createCopy (), image.delayMs});
            pixelsKept += (juce::int64) screenW * screenH;

            // Disposal 2 clears the image's rectangle to transparent, not to the background
            // colour.
            if (image.disposal == 2 && width > 0 && height > 0)
                canvas.clear ({left, top, width, height});
            else if (image.disposal == 3 && previous.isValid ())
                canvas = previous;
            return true;
        });
    return frames.size () > before;
}

} // namespace quirkstave
