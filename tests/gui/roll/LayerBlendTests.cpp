/*
 * Draws onto noise-filled frames with LayerBlend, ClipFill and RectanglesFill and requires the
 * result to equal, pixel for pixel, what juce::Graphics or PixelARGB::blend makes of the same
 * input. The comparisons with the renderer start from two equal frames and run one lambda on both,
 * so clip and transform cannot drift apart. The writers share one order of calls: prepare on a
 * live Graphics, then rows in strips that together cover top to bottom, then release. A prepare
 * that returns false leaves the drawing to the caller and is not followed by release. Seeds are
 * fixed, so a failure repeats.
 */
#include "gui/paint/LayerBlend.h"

#include <gtest/gtest.h>

#include <random>

using namespace quirkstave;

namespace
{
// Makes a software image of seeded noise; equal arguments give equal pixels, which lets a test
// call it twice instead of copying. With translucent false the alpha is still whatever the random
// word holds, so an ARGB frame is not opaque; the flag only adds the fully transparent and fully
// opaque kinds.
juce::Image noise (juce::Image::PixelFormat format, int w, int h, unsigned seed, bool translucent, int longestRun = 1)
{
    juce::Image image (format, w, h, true, juce::SoftwareImageType ());
    std::mt19937 random (seed);
    // The count of pixels left in a run carries over the end of a row, so runs may wrap.
    int pick = 0, left = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto c = juce::Colour ((juce::uint32) random ());
            // Transparent, opaque and in between, as a notes layer has them, in runs of up to
            // longestRun pixels of one kind.
            if (left-- <= 0)
            {
                pick = (int) (random () % 3);
                // The pixel that draws the count belongs to the run too: a count of 2 gives three
                // pixels, and longestRun 13 gives runs of 1 to 13. With longestRun 1 the count
                // stays 0 and each pixel picks its kind anew.
                left = longestRun > 1 ? (int) (random () % (unsigned) longestRun) : 0;
            }
            image.setPixelAt (x, y,
                              translucent ? c.withAlpha ((juce::uint8) (pick == 0   ? 0
                                                                        : pick == 1 ? 255
                                                                                    : random () % 256))
                                          : c);
        }
    return image;
}

// Counts over the size of a, so both images are expected to have the same size. A count rather
// than a yes or no tells a stray edge pixel from a wholly wrong frame.
int differing (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight (); ++y)
        for (int x = 0; x < a.getWidth (); ++x)
            n += a.getPixelAt (x, y).getARGB () != b.getPixelAt (x, y).getARGB () ? 1 : 0;
    return n;
}

// One way of placing the layer, with the answer expected from prepare.
struct BlendCase
{
    const char* name;
    juce::Image::PixelFormat format;
    // Combined with placement it decides what is plain: half size moved by (3, 4) inside a 2x
    // frame puts layer pixel x at (x / 2 + 3) * 2 = x + 6, and y at y + 8, so the layer lands
    // unscaled on whole pixels.
    float frameScale;                // the frame's own transform
    juce::AffineTransform placement; // how the layer is drawn in it
    bool plain;                      // whether it is a blend at whole pixels
};
} // namespace

TEST (LayerBlend, BlendsAsTheRendererDrawsTheImage)
{
    // Into ARGB and RGB frames, at 1x and through a 2x frame with a half-size placement, with a
    // clip of several rectangles, in strips; and the placements that are not plain blends are
    // left to the renderer.
    const BlendCase cases[] = {
        {"argb 1x", juce::Image::ARGB, 1.0f, juce::AffineTransform::translation (7.0f, 5.0f), true},
        {"rgb 1x", juce::Image::RGB, 1.0f, juce::AffineTransform::translation (7.0f, 5.0f), true},
        {"argb 2x", juce::Image::ARGB, 2.0f, juce::AffineTransform::scale (0.5f).translated (3.0f, 4.0f), true},
        {"reaching out", juce::Image::ARGB, 1.0f, juce::AffineTransform::translation (-9.0f, 30.0f), true},
        {"fraction", juce::Image::ARGB, 1.0f, juce::AffineTransform::translation (7.4f, 5.0f), false},
        {"scaled", juce::Image::ARGB, 1.0f, juce::AffineTransform::scale (1.5f), false},
        {"rotated", juce::Image::ARGB, 1.0f, juce::AffineTransform::rotation (0.3f), false},
    };
    // Pixels of each kind apart, and in runs that fill whole groups of four.
    for (const int longestRun : {1, 13})
    {
        const auto layer = noise (juce::Image::ARGB, 61, 43, 7, true, longestRun);
        for (const auto& c : cases)
            for (const int strips : {1, 4})
            {
                auto drawn = noise (c.format, 90, 70, 11, false);
                // A deep copy, so both ways of painting blend onto the same pixels and neither
                // sees the other's result.
                auto blended = drawn.createCopy ();
                // Returns whether LayerBlend took the job. When it refuses, the renderer draws
                // instead, as a caller would do.
                auto paint = [&] (juce::Image& frame, bool ours)
                {
                    juce::Graphics g (frame);
                    g.addTransform (juce::AffineTransform::scale (c.frameScale));
                    juce::RectangleList<int> clip;
                    // The two rectangles leave columns 32 to 39 of user space unclipped by
                    // neither, so a blend that took the clip's bounds for the clip would write
                    // into the gap.
                    clip.add ({2, 2, 30, 50});
                    clip.add ({40, 10, 30, 20});
                    g.reduceClipRegion (clip);
                    g.setOpacity (1.0f);
                    LayerBlend blend;
                    if (ours && blend.prepare (g, layer, c.placement))
                    {
                        const int top = blend.top (), rows = blend.bottom () - top;
                        // Multiplying before dividing makes each strip end where the next begins
                        // and the last end at bottom: 43 rows in four strips split at 0, 10, 21,
                        // 32 and 43.
                        for (int s = 0; s < strips; ++s)
                            blend.blendRows (top + rows * s / strips, top + rows * (s + 1) / strips);
                        blend.release ();
                        return true;
                    }
                    g.drawImageTransformed (layer, c.placement);
                    return false;
                };
                paint (drawn, false);
                // Without this check a prepare that refused everything would pass, since the pixel
                // comparison would then set the renderer against itself.
                EXPECT_EQ (paint (blended, true), c.plain) << c.name;
                EXPECT_EQ (differing (drawn, blended), 0)
                    << c.name << ", " << strips << " strips, runs of " << longestRun;
            }
    }
}

TEST (LayerBlend, APictureReadThroughItsRowsBlendsAsTheRendererDrawsIt)
{
    // Rows 0-2 alike, 3 new, 4 like 1, 5 like 3, 6 new, each with runs of empty, opaque and
    // other pixels; blended through what was found of them (in strips, into a clip of two
    // rectangles), the frame is what the renderer draws, and so is a background filled first
    // but for the picture's opaque pixels. What was found of another picture is not used.
    const auto parts = noise (juce::Image::ARGB, 97, 3, 21, true, 40);
    // The row of parts that each layer row copies; rows with the same number are equal.
    const int from[] = {0, 0, 0, 1, 0, 1, 2};
    juce::Image layer (juce::Image::ARGB, 97, 7, true, juce::SoftwareImageType ());
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 97; ++x)
            layer.setPixelAt (x, y, parts.getPixelAt (x, from[y]));
    PictureRows rows, other;
    rows.find (layer);
    std::vector<int> firsts;
    for (int y = 0; y < 7; ++y)
        firsts.push_back (rows.firstLike (y));
    // A row equal to none above it answers with its own number, as 3 and 6 do; row 5 copies the
    // same part as row 3 and so answers 3.
    EXPECT_EQ (firsts, (std::vector<int>{0, 0, 0, 3, 0, 3, 6}));
    // Has the layer's width but only three rows, and belongs to another image.
    other.find (parts);
    int copied = 0, skipped = 0, others = 0;
    for (int y = 0; y < 7; ++y)
        for (auto* run = rows.runsBegin (y); run != rows.runsEnd (y); ++run)
        {
            auto& pixels = run->kind == PictureRows::Kind::opaque  ? copied
                           : run->kind == PictureRows::Kind::empty ? skipped
                                                                   : others;
            pixels += run->to - run->from;
        }
    // Runs are half open, from up to but not including to, and must add up to the picture's 679
    // pixels.
    EXPECT_EQ (copied + skipped + others, 7 * 97);
    // The noise has to hold opaque and empty runs, or the frames below would not exercise those
    // two kinds.
    EXPECT_GT (copied, 0);
    EXPECT_GT (skipped, 0);

    const auto placement = juce::AffineTransform::translation (4.0f, 2.0f);
    const auto background = juce::Colour (0xff203040);
    // A null through paints the reference with the renderer. The lambda returns nothing because
    // ASSERT_TRUE needs a void function to return from.
    auto paint = [&] (juce::Image& frame, const PictureRows* through, bool filled)
    {
        juce::Graphics g (frame);
        juce::RectangleList<int> clip;
        clip.add ({0, 0, 60, 12});
        clip.add ({70, 3, 40, 6});
        g.reduceClipRegion (clip);
        if (through == nullptr)
        {
            if (filled)
                g.fillAll (background);
            g.drawImageTransformed (layer, placement);
            return;
        }
        ClipFill fill;
        LayerBlend blend;
        ASSERT_TRUE (fill.prepare (g, background));
        // The context's colour carries the opacity that blend.prepare checks, so it is set to an
        // opaque one first.
        g.setColour (juce::Colours::black);
        ASSERT_TRUE (blend.prepare (g, layer, placement));
        blend.readRowsThrough (*through);
        for (int s = 0; s < 3; ++s)
        {
            // Strips split the frame's 12 rows, 0 to 4, 4 to 8 and 8 to 12, while the layer covers
            // only rows 2 to 8. Both writers must therefore cope with rows outside the layer.
            const int top = 12 * s / 3, bottom = 12 * (s + 1) / 3;
            if (filled)
                fill.fillRowsUnder (top, bottom, blend);
            blend.blendRows (top, bottom);
        }
        blend.release ();
        fill.release ();
    };
    for (const bool filled : {false, true})
    {
        auto drawn = noise (juce::Image::ARGB, 110, 12, 23, false);
        paint (drawn, nullptr, filled);
        // Passing the rows of the other picture must change nothing in the result.
        for (const auto* through : {&rows, &other})
        {
            // The same arguments as for drawn, so the starting pixels are equal.
            auto blended = noise (juce::Image::ARGB, 110, 12, 23, false);
            paint (blended, through, filled);
            EXPECT_EQ (differing (drawn, blended), 0) << (through == &rows) << filled;
        }
    }
}

TEST (LayerBlend, LeavesOtherClipsAndOpacitiesToTheRenderer)
{
    const auto layer = noise (juce::Image::ARGB, 20, 20, 3, true);
    auto frame = noise (juce::Image::ARGB, 40, 40, 5, false);
    LayerBlend blend;
    {
        juce::Graphics g (frame);
        g.setOpacity (0.5f);
        // The placement is the identity, which is plain, so only the opacity can be the reason to
        // refuse.
        EXPECT_FALSE (blend.prepare (g, layer, {}));
    }
    {
        juce::Graphics g (frame);
        juce::Path round;
        round.addEllipse (3.0f, 3.0f, 30.0f, 30.0f);
        g.reduceClipRegion (round); // an anti-aliased clip
        EXPECT_FALSE (blend.prepare (g, layer, {}));
    }
    {
        juce::Graphics g (frame);
        g.reduceClipRegion (50, 50, 4, 4); // nothing left to draw into
        // An empty clip is accepted, not refused: there are no rows to blend and no need for the
        // renderer, but release is still due.
        EXPECT_TRUE (blend.prepare (g, layer, {}));
        EXPECT_EQ (blend.bottom () - blend.top (), 0);
        blend.release ();
    }
}

TEST (ClipFill, FillsTheClipAsFillAllDoes)
{
    // Opaque and translucent colours, into ARGB and RGB frames, at 1x, 2x and 1.5x, with a clip
    // of several rectangles, in strips.
    const juce::Colour colours[] = {juce::Colour (0xFF0F172A), juce::Colour (0x80336699)};
    // At 1.5x the clip's edges fall between pixels, such as 1 to 1.5 and 3 to 4.5, and the fill
    // must settle them as the renderer does.
    const float scales[] = {1.0f, 2.0f, 1.5f};
    for (const auto format : {juce::Image::ARGB, juce::Image::RGB})
        for (const auto colour : colours)
            for (const float scale : scales)
                for (const int strips : {1, 5})
                {
                    auto filled = noise (format, 90, 70, 13, false);
                    auto written = filled.createCopy ();
                    auto paint = [&] (juce::Image& frame, bool ours)
                    {
                        juce::Graphics g (frame);
                        g.addTransform (juce::AffineTransform::scale (scale));
                        juce::RectangleList<int> clip;
                        clip.add ({1, 3, 25, 30});
                        clip.add ({33, 7, 20, 16});
                        g.reduceClipRegion (clip);
                        g.setColour (colour);
                        ClipFill fill;
                        if (ours && fill.prepare (g, colour))
                        {
                            const int top = fill.top (), rows = fill.bottom () - top;
                            for (int s = 0; s < strips; ++s)
                                fill.fillRows (top + rows * s / strips, top + rows * (s + 1) / strips);
                            fill.release ();
                            return true;
                        }
                        g.fillAll (colour);
                        return false;
                    };
                    paint (filled, false);
                    // None of these combinations may be refused; a refusal would make the
                    // comparison below empty.
                    EXPECT_TRUE (paint (written, true));
                    EXPECT_EQ (differing (filled, written), 0)
                        << (format == juce::Image::RGB ? "rgb" : "argb") << ", alpha " << (int) colour.getAlpha ()
                        << ", scale " << scale << ", " << strips << " strips";
                }
}

TEST (RectanglesFill, FillsRectanglesAsTheRendererDoes)
{
    // Grid-like lines with fractional edges, crossing, reaching past the clip; at 1x, 2x and
    // 1.5x, with a clip of several rectangles, in strips. RGB frames are left to the renderer.
    const juce::Rectangle<float> lines[] = {{3.3f, 1.0f, 1.0f, 60.0f},  {17.8f, 1.0f, 1.0f, 60.0f},
                                            {30.0f, 0.0f, 1.0f, 70.0f}, {0.0f, 12.4f, 50.0f, 1.0f},
                                            {0.0f, 40.0f, 50.0f, 1.0f}, {41.25f, 5.5f, 0.5f, 0.25f}};
    // Faint enough that a crossing, blended twice, differs from a single pass, so merging the
    // lines into one shape would show.
    const auto colour = juce::Colours::white.withAlpha (0.06f);
    for (const float scale : {1.0f, 2.0f, 1.5f})
        for (const int strips : {1, 6})
        {
            auto drawn = noise (juce::Image::ARGB, 90, 70, 17, false);
            auto written = drawn.createCopy ();
            auto paint = [&] (juce::Image& frame, bool ours)
            {
                juce::Graphics g (frame);
                g.addTransform (juce::AffineTransform::scale (scale));
                juce::RectangleList<int> clip;
                clip.add ({2, 2, 30, 50});
                clip.add ({40, 10, 30, 20});
                g.reduceClipRegion (clip);
                g.setColour (colour);
                RectanglesFill fill;
                if (ours && fill.prepare (g))
                {
                    // Rectangles are added after prepare and before the first strip, in the order
                    // the renderer fills them.
                    for (const auto& r : lines)
                        fill.add (r, colour);
                    const int top = fill.top (), rows = fill.bottom () - top;
                    for (int s = 0; s < strips; ++s)
                        fill.fillRows (top + rows * s / strips, top + rows * (s + 1) / strips);
                    fill.release ();
                    return true;
                }
                for (const auto& r : lines)
                    g.fillRect (r);
                return false;
            };
            paint (drawn, false);
            EXPECT_TRUE (paint (written, true));
            EXPECT_EQ (differing (drawn, written), 0) << "scale " << scale << ", " << strips << " strips";
        }
    auto rgb = noise (juce::Image::RGB, 20, 20, 19, false);
    juce::Graphics g (rgb);
    RectanglesFill fill;
    EXPECT_FALSE (fill.prepare (g));
}

TEST (LayerBlend, EveryByteBlendsAsThePixelBlendDoesAtAnyWidth)
{
    // Raw bytes on both sides (colours brighter than their alpha too, whose sums the blend
    // clamps), clip rectangles of every width from 1 to 19 at every offset: each pixel must come
    // out as PixelARGB::blend makes it.
    std::mt19937 random (21);
    // Shares the generator by reference, so each call goes on with new bytes. The image is not
    // cleared because every byte gets written.
    auto rawImage = [&] (int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType ());
        juce::Image::BitmapData bits (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                auto* p = bits.getPixelPointer (x, y);
                // About one byte in four is forced to 0 or 255, so the extremes of the blend's
                // arithmetic come up often.
                for (int k = 0; k < 4; ++k)
                    p[k] = (juce::uint8) (random () % 4 == 0 ? 255 * (random () % 2) : random ());
            }
        return image;
    };
    const auto layer = rawImage (24, 22);
    for (int width = 1; width <= 19; ++width)
    {
        auto frame = rawImage (30, 24);
        const auto before = frame.createCopy ();
        // The left edge moves between 2 and 5, so width 5 starts at 3. The clip ends at column 24
        // and row 21 at the furthest, inside the moved layer.
        const juce::Rectangle<int> clip (2 + width % 4, 1, width, 20);
        {
            juce::Graphics g (frame);
            g.reduceClipRegion (clip);
            LayerBlend blend;
            ASSERT_TRUE (blend.prepare (g, layer, juce::AffineTransform::translation (1.0f, 0.0f)));
            blend.blendRows (blend.top (), blend.bottom ());
            blend.release ();
        }
        const juce::Image::BitmapData src (layer, juce::Image::BitmapData::readOnly),
            a (before, juce::Image::BitmapData::readOnly), b (frame, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < frame.getHeight (); ++y)
            for (int x = 0; x < frame.getWidth (); ++x)
            {
                // A copy of the pixel before painting. Outside the clip it stays unblended, so
                // stray writes beyond the clip's edges fail as well.
                auto expected = *reinterpret_cast<const juce::PixelARGB*> (a.getPixelPointer (x, y));
                // The layer was placed one pixel to the right, so frame column x takes layer
                // column x - 1.
                if (clip.contains (x, y) && x - 1 < layer.getWidth () && y < layer.getHeight ())
                    expected.blend (*reinterpret_cast<const juce::PixelARGB*> (src.getPixelPointer (x - 1, y)));
                // Compares the stored premultiplied values; getPixelAt would convert them and
                // clamp colours brighter than their alpha, which could hide a difference.
                ASSERT_EQ (reinterpret_cast<const juce::PixelARGB*> (b.getPixelPointer (x, y))->getNativeARGB (),
                           expected.getNativeARGB ())
                    << "width " << width << " at " << x << ", " << y;
            }
    }
}
