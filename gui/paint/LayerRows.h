#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quirkstave
{

/** How a software image context maps user coordinates to device pixels, given the transform
    added to a fresh context on the image: a whole-pixel translation stays an offset, anything
    else a full transform, and rectangles are mapped the way the software renderer maps them.
    Any thread. */
struct DeviceMapping
{
    explicit DeviceMapping (const juce::AffineTransform& added) noexcept;

    juce::Rectangle<float> map (juce::Rectangle<float> r) const noexcept;
    juce::Rectangle<int> map (juce::Rectangle<int> r) const noexcept;
    /** Whether rectangles stay rectangles (no rotation or flip). */
    bool keepsRectangles () const noexcept { return ! rotated; }

private:
    juce::AffineTransform transform;
    juce::Point<int> offset;
    bool onlyTranslated = true, rotated = false;
};

/** A dashed line one user row high (a note's baseline): dashes 4 long every 8, from x = start +
    offset for each offset = firstOffset + 8 k below stop, each cut at start + length. rows: the
    device rows its dashes reach. Any thread. */
struct DashedLine
{
    float start = 0.0f, length = 0.0f, stop = 0.0f, firstOffset = 0.0f, y = 0.0f;
    int rowTop = 0, rowBottom = 0;

    /** Visits each dash (user x, y, width, height). Below 2^24 the offsets are the multiples of
        8 that stepping by 8 gives; far beyond, where such steps stall, they still rise. */
    template <typename Visit>
    void forEachDash (Visit&& visit) const
    {
        for (int k = 0; k < (1 << 20); ++k)
        {
            const float offset = firstOffset + 8.0f * (float) k;
            if (! (offset < stop))
                return;
            visit (start + offset, y, juce::jmin (length, offset + 4.0f) - offset, 1.0f);
        }
    }
};

/** Writes rectangles of one colour straight into a software ARGB image, each pixel blended as the
    software renderer's rectangle fill blends it (the same anti-aliased edges, to the bit), inside
    a clip of device pixels. Any thread; different threads may write different rows of one image. */
struct RectangleWriter
{
    juce::Image::BitmapData* bits = nullptr;
    juce::Rectangle<int> clip;     // device pixels, inside the image
    juce::PixelARGB colour;        // premultiplied
    int rowTop = 0, rowBottom = 0; // only these rows are written, as if the others were clipped later

    /** Fills one rectangle given in device pixels. */
    void fill (juce::Rectangle<float> device) const noexcept;
    /** The device rows a rectangle there reaches, top..bottom. */
    static void rowsOf (juce::Rectangle<float> device, int& top, int& bottom) noexcept;
    /** Fills the dashes of each line that reaches this writer's rows. */
    void fillDashes (const DeviceMapping& mapping, const DashedLine* lines, size_t count) const noexcept;
};

/** Learns how the time strips of rows take departs from an estimate that split them evenly, from
    the time each strip took, and moves the bounds of later strips so that they take about as long
    as each other. Frames that follow each other are much alike; a change of rows starts afresh.
    Message thread. */
class StripBalance
{
public:
    /** bounds: count + 1 rising row bounds that split the estimated cost evenly; moved (the
        first and last kept) to split the cost learnt so far evenly. */
    void balance (std::vector<int>& bounds);
    /** After the strips of bounds (as balance left them) were written: ms[i], what strip i took. */
    void learn (const std::vector<int>& bounds, const float* ms);

private:
    int top = 0, rows = 0;
    std::vector<float> scale;    // per row: the time taken over the estimate, smoothed
    std::vector<float> estimate; // per row: its share of the estimate balanced last
    std::vector<float> weight;   // per row, running: the learnt cost
};

/** Sets the pixels of rows top..bottom of clip to transparent black. Any thread, one writer per row. */
void clearRows (juce::Image::BitmapData& bits, juce::Rectangle<int> clip, int top, int bottom) noexcept;

} // namespace quirkstave
