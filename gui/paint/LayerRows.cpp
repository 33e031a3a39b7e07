/*
 * Writes rectangles, dashes and cleared rows straight into image memory, one strip of rows at a
 * time, and evens out the strips' times from frame to frame. RectangleWriter::fill turns a device
 * rectangle into 1/256 pixel steps through Coverage, then draws top edge, middle and bottom edge,
 * cut to the clip and to the writer's own rows. fillDashes feeds it dashes placed by a
 * DeviceMapping. StripBalance touches no pixels: balance runs before the strips are written and
 * learn afterwards with the same bounds, because learn reads the estimate that balance left
 * behind.
 */
#include "gui/paint/LayerRows.h"

#include <cmath>
#include <cstring>

namespace quirkstave
{

DeviceMapping::DeviceMapping (const juce::AffineTransform& added) noexcept
{
    // A fresh context keeps a translation by whole pixels (in 1/256 steps it has no fraction)
    // as an offset, and anything else as a transform: the two round differently.
    if (added.isOnlyTranslation ())
    {
        const int tx = (int) (added.getTranslationX () * 256.0f), ty = (int) (added.getTranslationY () * 256.0f);
        // The mask leaves out the lowest three bits, so a fraction under 8/256 of a pixel still
        // counts as whole: 3.02 gives 773, which passes and becomes 3, while 3.04 gives 778 and
        // goes to the transform. A tiny negative shift does not pass: -0.01 gives -2, whose upper
        // fraction bits are set.
        if (((tx | ty) & 0xf8) == 0)
        {
            offset = {tx >> 8, ty >> 8};
            return;
        }
    }
    transform = added.translated (0.0f, 0.0f);
    onlyTranslated = false;
    // A quarter turn counts as well, since its off-diagonal terms are not zero. Whole-pixel
    // offsets returned earlier and keep the default of false.
    rotated = transform.mat01 != 0.0f || transform.mat10 != 0.0f || transform.mat00 < 0.0f || transform.mat11 < 0.0f;
}

juce::Rectangle<float> DeviceMapping::map (juce::Rectangle<float> r) const noexcept
{
    return onlyTranslated ? r + offset.toFloat () : r.transformedBy (transform);
}

juce::Rectangle<int> DeviceMapping::map (juce::Rectangle<int> r) const noexcept
{
    return onlyTranslated ? r + offset : r.transformedBy (transform);
}

namespace
{
// A rectangle in 1/256 pixel steps: its whole rows and columns and the coverage of the
// partly covered ones around them, as the renderer's rectangle fill works them out.
struct Coverage
{
    int left, top, right, bottom;                     // the wholly covered pixels
    int totalLeft, totalTop, totalRight, totalBottom; // with the partly covered ones
    int leftAlpha = 0, topAlpha = 0, rightAlpha = 0, bottomAlpha = 0;

    explicit Coverage (juce::Rectangle<float> area) noexcept
        : left (juce::roundToInt (256.0f * area.getX ())), top (juce::roundToInt (256.0f * area.getY ())),
          right (juce::roundToInt (256.0f * area.getRight ())), bottom (juce::roundToInt (256.0f * area.getBottom ()))
    {
        across (top, bottom, totalTop, totalBottom, topAlpha, bottomAlpha);
        across (left, right, totalLeft, totalRight, leftAlpha, rightAlpha);
    }

    // Splits one axis into whole pixels lo..hi and the coverage of the pixel at each end. From
    // 2.25 to 5.5 it gets 576 and 1408: pixel 2 has coverage 255 - 64 = 191, pixels 3 and 4 are
    // whole and pixel 5 has 128, so the total is 2..6.
    static void across (int& lo, int& hi, int& totalLo, int& totalHi, int& loAlpha, int& hiAlpha) noexcept
    {
        // Both edges lie in one pixel, so its coverage is their distance and the whole range is
        // left empty: 2.25 to 2.75 gives 128 for pixel 2, with lo = hi = 3. That empty range keeps
        // fill from drawing the sliver a second time as a middle.
        if ((lo >> 8) == (hi >> 8))
        {
            loAlpha = hi - lo;
            hiAlpha = 0;
            totalLo = lo >> 8;
            totalHi = hi = lo = totalLo + 1;
            return;
        }
        if ((lo & 255) == 0)
        {
            loAlpha = 0;
            lo = totalLo = lo >> 8;
        }
        else
        {
            loAlpha = 255 - (lo & 255);
            totalLo = lo >> 8;
            lo = totalLo + 1;
        }
        hiAlpha = hi & 255;
        hi >>= 8;
        totalHi = hi + (hiAlpha != 0 ? 1 : 0);
    }

    bool onePixelWide () const noexcept { return right - left == 1 && leftAlpha + rightAlpha == 0; }
};

// Beyond this a pixel coordinate in 1/256 steps would not fit an int.
constexpr float farPixel = 4.0e6f;
} // namespace

void RectangleWriter::rowsOf (juce::Rectangle<float> device, int& top, int& bottom) noexcept
{
    top = bottom = 0;
    // The negated less-than turns NaN away too, leaving the empty range 0..0. At the limit,
    // 4,000,000 * 256 = 1,024,000,000 still fits an int.
    if (! (std::abs (device.getY ()) < farPixel && std::abs (device.getBottom ()) < farPixel))
        return;
    // Only the rows matter, so the columns become 0..1 and a far-off x cannot overflow the
    // conversion.
    const Coverage c (device.withX (0.0f).withWidth (1.0f));
    top = c.totalTop;
    bottom = c.totalBottom;
}

void RectangleWriter::fill (juce::Rectangle<float> device) const noexcept
{
    if (bits == nullptr
        || ! (std::abs (device.getX ()) < farPixel && std::abs (device.getRight ()) < farPixel
              && std::abs (device.getY ()) < farPixel && std::abs (device.getBottom ()) < farPixel))
        return;
    const Coverage f (device);
    const int clipLeft = clip.getX (), clipRight = clip.getRight (), clipTop = clip.getY (),
              clipBottom = clip.getBottom ();
    // This also supplies the other half of the edge tests below. doLeft checks totalLeft against
    // clipLeft only; that it lies left of clipRight is known from here. Without this return,
    // partly covered edges could be written beyond the clip's far side.
    if (! (f.totalBottom > clipTop && f.totalTop < clipBottom && f.totalRight > clipLeft && f.totalLeft < clipRight))
        return;

    auto at = [this] (int x, int y) { return reinterpret_cast<juce::PixelARGB*> (bits->getPixelPointer (x, y)); };
    auto ours = [this] (int y) { return y >= rowTop && y < rowBottom; };
    // Hands the coverage to the blend, while rect scales the colour first and then blends. The two
    // can round differently, so the choice between them is part of the resulting pixels.
    auto pixel = [&] (int x, int y, int alpha)
    {
        if (ours (y))
            at (x, y)->blend (colour, (juce::uint32) alpha);
    };
    auto rect = [&] (int x, int y, int width, int height, int alpha)
    {
        auto p = colour;
        p.multiplyAlpha (alpha);
        const bool opaque = p.getAlpha () >= 0xff;
        // Cuts to the writer's rows only; callers must already have cut the columns and rows to
        // the clip.
        const int from = juce::jmax (y, rowTop), to = juce::jmin (y + height, rowBottom);
        for (int row = from; row < to; ++row)
        {
            auto* d = at (x, row);
            for (int i = 0; i < width; ++i)
                opaque ? d[i].set (p) : d[i].blend (p);
        }
    };
    auto rowFull = [&] (int x, int y, int width)
    {
        if (! ours (y))
            return;
        auto* d = at (x, y);
        const bool opaque = colour.getAlpha () >= 0xff;
        for (int i = 0; i < width; ++i)
            opaque ? d[i].set (colour) : d[i].blend (colour);
    };

    if (f.onePixelWide ())
    {
        if (f.topAlpha != 0 && f.totalTop >= clipTop)
            pixel (f.left, f.totalTop, f.topAlpha);
        const int y1 = juce::jmax (clipTop, f.top), y2 = juce::jmin (f.bottom, clipBottom);
        if (y2 > y1)
            rect (f.left, y1, 1, y2 - y1, 255);
        if (f.bottomAlpha != 0 && f.bottom < clipBottom)
            pixel (f.left, f.bottom, f.bottomAlpha);
        return;
    }

    const int clippedLeft = juce::jmax (f.left, clipLeft);
    // Zero or less when no whole column lies inside the clip, though a side edge may still be
    // drawn.
    const int clippedWidth = juce::jmin (f.right, clipRight) - clippedLeft;
    const bool doLeft = f.leftAlpha != 0 && f.totalLeft >= clipLeft;
    const bool doRight = f.rightAlpha != 0 && f.right < clipRight;
    if (f.topAlpha != 0 && f.totalTop >= clipTop)
    {
        // A corner's coverage is the product of its two edges: top 128 and left 191 give 24448 >>
        // 8 = 95.
        if (doLeft)
            pixel (f.totalLeft, f.totalTop, (f.topAlpha * f.leftAlpha) >> 8);
        if (clippedWidth > 0)
            rect (clippedLeft, f.totalTop, clippedWidth, 1, f.topAlpha);
        if (doRight)
            pixel (f.right, f.totalTop, (f.topAlpha * f.rightAlpha) >> 8);
    }
    const int y1 = juce::jmax (clipTop, f.top), y2 = juce::jmin (f.bottom, clipBottom);
    // The height is taken within the clip, not within this writer's rows. If a strip bound could
    // turn a taller middle into a single row here, its side edges would be blended by the other
    // route and the picture would depend on the strips.
    if (y2 - y1 == 1)
    {
        if (doLeft)
            pixel (f.totalLeft, y1, f.leftAlpha);
        if (clippedWidth > 0)
            rowFull (clippedLeft, y1, clippedWidth);
        if (doRight)
            pixel (f.right, y1, f.rightAlpha);
    }
    else if (y2 > y1)
    {
        if (doLeft)
            rect (f.totalLeft, y1, 1, y2 - y1, f.leftAlpha);
        if (clippedWidth > 0)
            rect (clippedLeft, y1, clippedWidth, y2 - y1, 255);
        if (doRight)
            rect (f.right, y1, 1, y2 - y1, f.rightAlpha);
    }
    if (f.bottomAlpha != 0 && f.bottom < clipBottom)
    {
        if (doLeft)
            pixel (f.totalLeft, f.bottom, (f.bottomAlpha * f.leftAlpha) >> 8);
        if (clippedWidth > 0)
            rect (clippedLeft, f.bottom, clippedWidth, 1, f.bottomAlpha);
        if (doRight)
            pixel (f.right, f.bottom, (f.bottomAlpha * f.rightAlpha) >> 8);
    }
}

void RectangleWriter::fillDashes (const DeviceMapping& mapping, const DashedLine* lines, size_t count) const noexcept
{
    for (size_t i = 0; i < count; ++i)
    {
        const auto& line = lines[i];
        // The line's stored row range decides, so it must cover every row its dashes reach, or
        // dashes go missing from some strips.
        if (line.rowBottom <= rowTop || line.rowTop >= rowBottom)
            continue;
        line.forEachDash ([&] (float x, float y, float w, float h)
                          { fill (mapping.map (juce::Rectangle<float> (x, y, w, h))); });
    }
}

void clearRows (juce::Image::BitmapData& bits, juce::Rectangle<int> clip, int top, int bottom) noexcept
{
    top = juce::jmax (top, clip.getY ());
    bottom = juce::jmin (bottom, clip.getBottom ());
    if (bottom <= top || clip.getWidth () <= 0)
        return;
    const size_t rowBytes = (size_t) clip.getWidth () * (size_t) bits.pixelStride;
    // One memset works only where the clip's rows follow each other without a gap; otherwise it
    // would wipe bytes beside the clip. A negative lineStride becomes huge in the cast and takes
    // the loop.
    if (clip.getX () == 0 && (size_t) bits.lineStride == rowBytes)
    {
        std::memset (bits.getLinePointer (top), 0, rowBytes * (size_t) (bottom - top));
        return;
    }
    for (int y = top; y < bottom; ++y)
        std::memset (bits.getPixelPointer (clip.getX (), y), 0, rowBytes);
}

void StripBalance::balance (std::vector<int>& bounds)
{
    const int count = (int) bounds.size () - 1;
    if (count < 2 || bounds.back () <= bounds.front ())
        return;
    if (bounds.front () != top || bounds.back () - bounds.front () != rows)
    {
        top = bounds.front ();
        rows = bounds.back () - top;
        scale.assign ((size_t) rows, 1.0f);
        estimate.assign ((size_t) rows, 0.0f);
        weight.assign ((size_t) rows, 0.0f);
    }
    // Each strip holds an equal share of the estimate, taken as spread evenly over its rows.
    for (int s = 0; s < count; ++s)
        for (int y = bounds[(size_t) s]; y < bounds[(size_t) s + 1]; ++y)
            estimate[(size_t) (y - top)] = 1.0f / (float) count / (float) (bounds[(size_t) s + 1] - bounds[(size_t) s]);
    double total = 0.0;
    for (int i = 0; i < rows; ++i)
        total += (double) (weight[(size_t) i] = estimate[(size_t) i] * scale[(size_t) i]);
    if (! (total > 0.0))
        return;
    double done = 0.0;
    int s = 1;
    for (int i = 0; i < rows && s < count; ++i)
    {
        done += (double) weight[(size_t) i];
        // Cuts after the row where the running cost reaches the next share. One costly row can
        // reach several shares at once, which leaves empty strips with equal bounds.
        while (s < count && done >= total * s / count)
            bounds[(size_t) s++] = top + i + 1;
    }
    for (; s < count; ++s)
        bounds[(size_t) s] = top + rows;
}

void StripBalance::learn (const std::vector<int>& bounds, const float* ms)
{
    const int count = (int) bounds.size () - 1;
    // Only the ends are compared, so bounds changed in between since balance would credit times to
    // the wrong rows.
    if (count < 2 || bounds.front () != top || bounds.back () - top != rows)
        return;
    double taken = 0.0;
    for (int s = 0; s < count; ++s)
        taken += std::isfinite (ms[s]) ? juce::jmax (0.0, (double) ms[s]) : 0.0;
    if (! (taken > 0.0))
        return;
    for (int s = 0; s < count; ++s)
    {
        const int from = bounds[(size_t) s], to = bounds[(size_t) s + 1];
        // Measured against the estimate, not the learnt weight, so each ratio stands alone and
        // corrections do not pile up frame after frame.
        double share = 0.0;
        for (int y = from; y < to; ++y)
            share += (double) estimate[(size_t) (y - top)];
        if (! (share > 0.0) || ! std::isfinite (ms[s]))
            continue;
        // Smoothed and bounded: a strip held up once (the thread lost its core) moves the next
        // bounds a little, not wildly.
        const auto ratio = (float) juce::jlimit (0.25, 4.0, juce::jmax (0.0, (double) ms[s]) / taken / share);
        // With rows 0..8, bounds 0, 4, 8 and times 7 and 1, the ratios are 1.75 and 0.25, and
        // scales of 1 become 1.375 and 0.625. Given the same even bounds again, balance moves the
        // middle one to 3.
        for (int y = from; y < to; ++y)
            scale[(size_t) (y - top)] = 0.5f * scale[(size_t) (y - top)] + 0.5f * ratio;
    }
}

} // namespace quirkstave
