/*
 * Checks the ribbon fills pixel by pixel, against coordinates worked out by hand, against
 * PixelARGB::blend, or against a plainer route through the same code. A RibbonCanvas carries the
 * pixels, the clip and the optional hidden rows and queue; RibbonRaster::sample turns an envelope
 * of points into an upper and a lower edge at each column side, and the fills read those edges.
 * Tests often overwrite the edges after sampling, to bring values to the fills that an envelope
 * would not easily give. With a FillQueue on the canvas a fill is recorded, and its pixels appear
 * once writeRows has run over their rows. Random data comes from fixed seeds, so a failing round
 * can be repeated.
 */
#include "base/InstructionSet.h"
#include "gui/paint/RibbonRaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace quirkstave;

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN ();
constexpr float inf = std::numeric_limits<float>::infinity ();

// Runs check once with each fill kernel this processor runs (given its name), then leaves the
// choice as it was.
template <typename Check>
void withEachFillKernel (Check&& check)
{
    // Built before the first force, so the earlier choice comes back on every way out, including
    // the early return of the ASSERT below.
    const ScopedInstructionSet restore (instructionSet ());
    for (const auto& [set, name] : {std::pair{InstructionSet::sse2, "SSE2"}, std::pair{InstructionSet::avx2, "AVX2"}})
        if (machineRuns (set))
        {
            forceInstructionSet (set);
            // Without this check a force that had no effect would let one kernel be tested twice
            // under two names.
            ASSERT_EQ (instructionSet (), set);
            check (name);
        }
}

// One shape with level edges. The expected rows are the edges after clamping to the clip's rows 6
// to 42: a top of minus infinity with a bottom of 20 gives rows 6 to 20. Equal values stand for a
// shape that must write nothing.
struct EdgeCase
{
    const char* name;
    float top, bottom;  // every column side of the shape
    int rowFrom, rowTo; // the rows each whole column must be filled in (empty: none)
};

// The image is 48 x 48; the fills may write only inside the clip, rows 6 to 42 of columns 4 to 44.
const juce::Rectangle<int> clip{4, 6, 40, 36};

// Holds a shape 22 whole columns wide whose edges are replaced by the case's values after
// sampling, so that infinite, huge and NaN edges reach the fills directly.
class FarEdges : public ::testing::TestWithParam<EdgeCase>
{
protected:
    juce::Image image{juce::Image::ARGB, 48, 48, true, juce::SoftwareImageType ()};
    // Declared after the image it opens, because members are built in the order of their
    // declaration. A software image keeps its pixels in plain memory, so getPixelAt sees what was
    // written through this while it is still open.
    juce::Image::BitmapData bits{image, juce::Image::BitmapData::readWrite};
    RibbonCanvas canvas;
    RibbonRaster shape;

    void SetUp () override
    {
        canvas.bits = &bits;
        canvas.clip = clip;
        // The ends lie on whole pixels, so columns 8 to 29 are fully covered and no partly covered
        // column muddles the count. The rows given here only serve to get a valid shape.
        const float xs[] = {8.0f, 20.0f, 30.0f}, tops[] = {12.0f, 12.0f, 12.0f}, bottoms[] = {20.0f, 20.0f, 20.0f};
        ASSERT_TRUE (shape.sample (canvas, xs, tops, bottoms, 3));
        // Every column side gets the same value, so each column is a rectangle and one pair of
        // rows describes the whole result.
        std::fill (shape.upper.begin (), shape.upper.end (), GetParam ().top);
        std::fill (shape.lower.begin (), shape.lower.end (), GetParam ().bottom);
    }

    // Every pixel is either written opaquely inside the expected rows of columns 8 to 29, or left
    // alone; returns how many break that.
    int wrongPixels (int rowFrom, int rowTo) const
    {
        // The whole image is looked at, not just the clip, so a write outside the clip counts as
        // wrong too. With an empty range no pixel counts as filled and the whole image must be
        // clear.
        int wrong = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
            {
                const bool filled = x >= 8 && x < 30 && y >= rowFrom && y < rowTo;
                wrong += image.getPixelAt (x, y).getAlpha () != (filled ? 255 : 0);
            }
        return wrong;
    }
};

// Runs every kind of fill over the same edges and expects the same rows from each: the clamping
// has to hold in all of them, not only in the solid one.
TEST_P (FarEdges, AreClampedToTheClipAndANanEdgeFillsNothing)
{
    const auto& c = GetParam ();
    shape.fill (canvas, shape.upper, shape.lower, juce::Colours::red.getPixelARGB ());
    EXPECT_EQ (wrongPixels (c.rowFrom, c.rowTo), 0) << "solid fill";

    // Without clearing, the pixels of the fill before would pass for those of the next one, which
    // is opaque over the same rows.
    image.clear (image.getBounds ());
    const std::vector<juce::PixelARGB> bands{juce::Colours::red.getPixelARGB (), juce::Colours::green.getPixelARGB (),
                                             juce::Colours::blue.getPixelARGB ()};
    shape.fillShaded (canvas, shape.upper, shape.lower, RibbonRaster::Shade::bands, bands, 0);
    EXPECT_EQ (wrongPixels (c.rowFrom, c.rowTo), 0) << "banded fill";

    image.clear (image.getBounds ());
    // With no inner shape to leave out, the outline is the whole shape, so the same rows are
    // expected as for the solid fill.
    shape.fillOutside (canvas, nullptr, juce::Colours::red.getPixelARGB ());
    EXPECT_EQ (wrongPixels (c.rowFrom, c.rowTo), 0) << "outline fill";

    image.clear (image.getBounds ());
    juce::Image tileImage (juce::Image::ARGB, 3, 3, false, juce::SoftwareImageType ());
    // A tile of one opaque colour makes its origin irrelevant here; only the covered rows are
    // under test.
    tileImage.clear (tileImage.getBounds (), juce::Colours::red);
    {
        const juce::Image::BitmapData tile (tileImage, juce::Image::BitmapData::readOnly);
        shape.fillTiled (canvas, tile, 1, -2);
    }
    EXPECT_EQ (wrongPixels (c.rowFrom, c.rowTo), 0) << "tiled fill";

    int columns = 0;
    // The visitor is called only for columns that have whole rows: 22 times, for columns 8 to 29,
    // or not at all when the expected range is empty.
    shape.forWholeRows (canvas,
                        [&] (int X, int from, int to)
                        {
                            ++columns;
                            EXPECT_TRUE (X >= 8 && X < 30) << X;
                            EXPECT_EQ (from, c.rowFrom);
                            EXPECT_EQ (to, c.rowTo);
                        });
    EXPECT_EQ (columns, c.rowTo > c.rowFrom ? 22 : 0);

    std::vector<juce::PixelARGB> rows;
    int rowBase = 0;
    // The edges are handed over as they are, NaN and infinity included. The table of row colours
    // must still stay within the 36 rows of the clip and must not begin above row 6, or an edge
    // far away would ask for an enormous table.
    gradientRows (juce::ColourGradient::vertical (juce::Colours::red, 0.0f, juce::Colours::blue, 48.0f), canvas, c.top,
                  c.bottom, rows, rowBase);
    EXPECT_LE (rows.size (), (size_t) clip.getHeight ());
    EXPECT_GE (rowBase, clip.getY ());
}

// The value 3.0e9 is finite but beyond a 32-bit int, so an edge has to be clamped before it is
// converted; converting it first is undefined in C++. A shape wholly below or above the clip has
// both edges clamped to the same row and is empty. The case names become test names, so they hold
// letters only and differ from each other.
INSTANTIATE_TEST_SUITE_P (
    RibbonRaster, FarEdges,
    ::testing::Values (EdgeCase{"ordinary", 12.0f, 20.0f, 12, 20}, EdgeCase{"topMinusInfinity", -inf, 20.0f, 6, 20},
                       EdgeCase{"bottomPlusInfinity", 12.0f, inf, 12, 42}, EdgeCase{"bothInfinite", -inf, inf, 6, 42},
                       EdgeCase{"hugeBothWays", -1.0e30f, 3.0e9f, 6, 42},
                       EdgeCase{"wholeShapeFarBelow", 1.0e30f, inf, 0, 0},
                       EdgeCase{"wholeShapeFarAbove", -inf, -1.0e30f, 0, 0}, EdgeCase{"topNan", nan, 20.0f, 0, 0},
                       EdgeCase{"bottomNan", 12.0f, nan, 0, 0}),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// An edge value belongs to a column side, and neighbouring columns share a side, so a single NaN
// affects two columns. The test also tells a NaN in the body, which empties both columns, from one
// in a band, which leaves the body visible.
TEST (RibbonRaster, ANanColumnSideLeavesOnlyTheColumnsBesideItAlone)
{
    juce::Image image (juce::Image::ARGB, 48, 48, true, juce::SoftwareImageType ());
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
    RibbonCanvas canvas;
    canvas.bits = &bits;
    canvas.clip = clip;
    RibbonRaster shape;
    const float xs[] = {8.0f, 30.0f}, tops[] = {12.0f, 12.0f}, bottoms[] = {20.0f, 20.0f};
    ASSERT_TRUE (shape.sample (canvas, xs, tops, bottoms, 2));
    // Side i is the left side of column firstColumn + i and the right side of the column before
    // it. The NaN at side 15 therefore reaches columns 14 and 15.
    const int side = 15 - shape.firstColumn (); // the left side of column 15
    shape.upper[(size_t) side] = nan;
    // Copied after the NaN went in, so the band is broken there too; the extra NaN three sides on
    // breaks only the band, for columns 17 and 18.
    std::vector<float> bandTop (shape.upper), bandBottom (shape.lower);
    bandBottom[(size_t) side + 3] = nan; // a NaN in a band leaves that band out of column 17 and 18
    RibbonRaster::Overlay band{bandTop.data (), bandBottom.data (), juce::Colours::white.getPixelARGB (), true, false};
    shape.fill (canvas, shape.upper, shape.lower, juce::Colours::black.getPixelARGB (), nullptr, &band, 1);
    for (int x = 8; x < 30; ++x)
    {
        // Row 16 is well inside rows 12 to 20, so no partly covered edge row is involved. The band
        // covers the whole height in opaque white: white means both were drawn, black the body
        // alone, and clear neither.
        const auto pixel = image.getPixelAt (x, 16);
        if (x == 14 || x == 15)
            EXPECT_EQ (pixel.getAlpha (), 0) << x;
        else if (x == 17 || x == 18)
            EXPECT_EQ (pixel, juce::Colours::black) << x;
        else
            EXPECT_EQ (pixel, juce::Colours::white) << x;
    }
}
// Places an inner square at half pixels inside an outer one at whole pixels, so the ring's inner
// border crosses the middle of its pixels. Then fills the outer square with tiles whose origins
// are near and very far away.
TEST (RibbonRaster, AnOutlineBlendsItsRingOnceAndATileRepeatsFromItsOrigin)
{
    juce::Image image (juce::Image::ARGB, 48, 48, true, juce::SoftwareImageType ());
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
    RibbonCanvas canvas;
    canvas.bits = &bits;
    canvas.clip = clip;
    RibbonRaster outer, inner;
    const float xs[] = {10.0f, 30.0f}, tops[] = {10.0f, 10.0f}, bottoms[] = {30.0f, 30.0f};
    const float innerXs[] = {12.5f, 27.5f}, innerTops[] = {12.5f, 12.5f}, innerBottoms[] = {27.5f, 27.5f};
    ASSERT_TRUE (outer.sample (canvas, xs, tops, bottoms, 2));
    ASSERT_TRUE (inner.sample (canvas, innerXs, innerTops, innerBottoms, 2));
    // The inner shape takes away its own coverage. Column 12 is covered by it from 12.5 on, so
    // half is left for the ring, an alpha of about 128; column 11 is untouched by it and stays at
    // 255. A border blended twice would come out darker than 128.
    outer.fillOutside (canvas, &inner, juce::Colours::red.getPixelARGB ());
    // The probes allow a difference of 1, as half of 255 may round either way.
    struct Probe
    {
        int x, y, alpha;
    };
    // The ring, its edge half inside the inner shape, the inner shape and outside both.
    for (const auto& p : {Probe{11, 20, 255}, Probe{20, 11, 255}, Probe{12, 20, 128}, Probe{20, 12, 128},
                          Probe{27, 20, 128}, Probe{20, 20, 0}, Probe{14, 14, 0}, Probe{9, 20, 0}, Probe{20, 31, 0}})
        EXPECT_NEAR (image.getPixelAt (p.x, p.y).getAlpha (), p.alpha, 1) << p.x << ", " << p.y;

    // A 2 x 2 checkerboard of red and clear placed at (1, 0): red where x - 1 + y is even.
    image.clear (image.getBounds ());
    juce::Image checker (juce::Image::ARGB, 2, 2, true, juce::SoftwareImageType ());
    checker.setPixelAt (0, 0, juce::Colours::red);
    checker.setPixelAt (1, 1, juce::Colours::red);
    {
        const juce::Image::BitmapData tile (checker, juce::Image::BitmapData::readOnly);
        outer.fillTiled (canvas, tile, 1, 0);
    }
    int wrong = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
        {
            const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
            // Inside the square x is at least 10, so x - 1 + y is not negative and the remainder
            // needs no correction.
            wrong += image.getPixelAt (x, y).getAlpha () != (inside && (x - 1 + y) % 2 == 0 ? 255 : 0);
        }
    EXPECT_EQ (wrong, 0);

    // A tile three wide, red in its first column, from origins far off either way: red where
    // x is a whole number of tiles from the origin.
    juce::Image stripes (juce::Image::ARGB, 3, 1, true, juce::SoftwareImageType ());
    stripes.setPixelAt (0, 0, juce::Colours::red);
    // Near the ends of int the distance from the origin to a column no longer fits an int: from
    // the lowest value plus one to column 10 it is 2147483657. The fill has to reduce the origin
    // without computing that distance in 32 bits.
    for (const int farX : {std::numeric_limits<int>::min () + 1, std::numeric_limits<int>::max () - 1})
    {
        image.clear (image.getBounds ());
        {
            const juce::Image::BitmapData tile (stripes, juce::Image::BitmapData::readOnly);
            outer.fillTiled (canvas, tile, farX, 0);
        }
        wrong = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
            {
                const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
                // The expected value works in 64 bits, where the distance fits, and adds 3 before
                // the second remainder because the C++ remainder of a negative number is negative
                // or zero.
                const bool red = (((std::int64_t) x - farX) % 3 + 3) % 3 == 0;
                wrong += image.getPixelAt (x, y).getAlpha () != (inside && red ? 255 : 0);
            }
        EXPECT_EQ (wrong, 0) << farX;
    }
}

TEST (RibbonRaster, ATiledBarBlendsEachPixelWithItsTilePixelAsThePixelBlendDoes)
{
    // Rows the bar covers wholly take each tile pixel as PixelARGB::blend does (a clear one, even
    // one with colour left in it, leaves the pixel alone); its partly covered top and bottom rows
    // blend it at their level. Tiles narrower and wider than the runs' four pixels a step.
    juce::Random random (17);
    // The widths lie on both sides of the four pixels taken in a step: with 1 and 3 a step wraps
    // inside itself, with 5 and 7 the wrap falls at a changing place in the step, and with 20
    // several steps pass between wraps.
    for (const int tileWidth : {1, 3, 5, 7, 20})
    {
        constexpr int width = 70, height = 30;
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType ());
        std::vector<juce::PixelARGB> background ((size_t) (width * height));
        {
            juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    // Each channel is drawn from 0 to the alpha, since a premultiplied colour is
                    // not brighter than its alpha. Alphas of 0 and 255 can both occur.
                    const auto a = (juce::uint8) random.nextInt (256);
                    const juce::PixelARGB p (a, (juce::uint8) random.nextInt (a + 1),
                                             (juce::uint8) random.nextInt (a + 1),
                                             (juce::uint8) random.nextInt (a + 1));
                    *reinterpret_cast<juce::PixelARGB*> (bits.getPixelPointer (x, y)) = p;
                    // Kept apart, because the fill overwrites the image and the expected pixel has
                    // to be worked out from what was there before.
                    background[(size_t) (y * width + x)] = p;
                }
        }
        juce::Image tileImage (juce::Image::ARGB, tileWidth, 4, true, juce::SoftwareImageType ());
        {
            juce::Image::BitmapData bits (tileImage, juce::Image::BitmapData::readWrite);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < tileWidth; ++x)
                {
                    // A quarter of the tile pixels are clear, a quarter opaque and the rest mostly
                    // translucent, so the three ways a whole row treats a pixel all come up, often
                    // side by side within one step.
                    const int kind = random.nextInt (4);
                    const auto a = (juce::uint8) (kind == 0 ? 0 : kind == 1 ? 255 : random.nextInt (256));
                    // A clear pixel keeps some colour: the blend of the whole rows passes it over.
                    const auto c = [&] { return (juce::uint8) random.nextInt (kind == 0 ? 40 : a + 1); };
                    *reinterpret_cast<juce::PixelARGB*> (bits.getPixelPointer (x, y)) =
                        juce::PixelARGB (a, c (), c (), c ());
                }
        }
        juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
        const juce::Image::BitmapData tile (tileImage, juce::Image::BitmapData::readOnly);
        RibbonCanvas canvas;
        canvas.bits = &bits;
        canvas.clip = {0, 0, width, height};
        RibbonRaster bar;
        // The ends are on whole pixels, so columns are fully covered. Row 10 is covered from 10.25
        // and row 20 up to 20.75, three quarters each; rows 11 to 19 are whole.
        const float xs[] = {3.0f, 64.0f}, tops[] = {10.25f, 10.25f}, bottoms[] = {20.75f, 20.75f};
        ASSERT_TRUE (bar.sample (canvas, xs, tops, bottoms, 2));
        // With a tile 3 wide, the pixel at (3, 10) takes tile column (3 - 2) mod 3 = 1 and tile
        // row (10 + 1) mod 4 = 3.
        const int tileX = 2, tileY = -1;
        bar.fillTiled (canvas, tile, tileX, tileY);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                auto expected = background[(size_t) (y * width + x)];
                if (x >= 3 && x < 64 && y >= 10 && y <= 20)
                {
                    const auto source = *reinterpret_cast<const juce::PixelARGB*> (tile.getPixelPointer (
                        juce::negativeAwareModulo (x - tileX, tileWidth), juce::negativeAwareModulo (y - tileY, 4)));
                    // The partly covered rows blend at a level of 0.75 * 255 + 0.5 cut to 191.
                    // They call the blend for each tile pixel, also for a clear one with colour
                    // left in it, whereas the whole rows pass such a pixel over; the two branches
                    // must not be merged.
                    if (y == 10 || y == 20)
                        expected.blend (source, (juce::uint32) (int) (0.75f * 255.0f + 0.5f));
                    else if (source.getAlpha () == 255)
                        expected = source;
                    else if (source.getAlpha () != 0)
                        expected.blend (source);
                }
                // Compares the stored premultiplied words without a trip through juce::Colour, so
                // a difference of one in a single channel counts.
                wrong += reinterpret_cast<const juce::PixelARGB*> (bits.getPixelPointer (x, y))->getNativeARGB ()
                         != expected.getNativeARGB ();
            }
        EXPECT_EQ (wrong, 0) << "a tile " << tileWidth << " wide";
    }
}

TEST (RibbonRaster, TilesAndOutlinesWrittenFourColumnsAtATimeEqualOneColumnAtATime)
{
    // Ribbons steep and level, thin and thick, starting and ending inside a column, over a
    // background of every alpha; a tile with clear, opaque and translucent pixels; outlines with
    // and without an inner shape, one inner shape narrower than its outline.
    juce::Random random (5);
    // The width is not a multiple of four, so the image's last column cannot belong to a full
    // group of four that starts at column 0.
    constexpr int width = 181, height = 90;
    juce::Image hatch (juce::Image::ARGB, 7, 5, true, juce::SoftwareImageType ());
    {
        juce::Graphics g (hatch);
        g.setColour (juce::Colours::darkblue.withAlpha (0.42f));
        // Three parallel lines one tile width apart, so the strokes that leave the tile on one
        // side come back on the other and the hatching joins up. The line drawing gives
        // translucent pixels of many levels, and the one set afterwards is opaque.
        for (int shift = -7; shift <= 7; shift += 7)
            g.drawLine ((float) shift, 5.0f, (float) (shift + 7), 0.0f, 1.5f);
        hatch.setPixelAt (3, 0, juce::Colours::orange);
    }
    const juce::Image::BitmapData tile (hatch, juce::Image::BitmapData::readOnly);
    for (int round = 0; round < 12; ++round)
    {
        std::vector<float> xs, tops, bottoms, innerTops, innerBottoms;
        // The thickness is measured from the middle, so the ribbon is 3 to 21 pixels tall, and a
        // wave near zero gives an almost level one.
        const float thick = 1.5f + 9.0f * random.nextFloat (), wave = 30.0f * random.nextFloat ();
        // Starts and steps are fractions, so points fall anywhere in a column: with a step of 0.7
        // some columns get two, with 2.7 some get none.
        const float startX = 1.3f + 5.0f * random.nextFloat (), step = 0.7f + 2.0f * random.nextFloat ();
        for (int k = 0; startX + step * (float) k < (float) width - 2.0f; ++k)
        {
            const float y = 45.0f + wave * std::sin ((float) k * 0.13f * step);
            xs.push_back (startX + step * (float) k);
            tops.push_back (y - thick);
            bottoms.push_back (y + thick);
            // The inner edges are 1.1 pixels inside the outer ones. At the smallest thickness of
            // 1.5 that leaves an inner ribbon only 0.8 pixels tall, which may cover no row wholly.
            innerTops.push_back (y - thick + 1.1f);
            innerBottoms.push_back (y + thick - 1.1f);
        }
        // Shifts the ribbon's end within or across a column. The step is at least 0.7, so the last
        // point still lies at least 0.3 to the right of the one before and the x keep rising.
        xs.back () -= 0.4f;
        // Draws the same fills by either route. All that depends on chance is fixed before or
        // seeded anew inside, so the flag is the only difference between the two images.
        auto paint = [&] (bool oneColumn)
        {
            // Seeded with the round and separate from the outer generator: both calls get the same
            // background, and the ribbons of later rounds do not depend on how often this ran.
            juce::Random backdrop (round);
            juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType ());
            juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const auto alpha = (juce::uint8) backdrop.nextInt (256);
                    *reinterpret_cast<juce::PixelARGB*> (bits.getPixelPointer (x, y)) =
                        juce::PixelARGB (alpha, (juce::uint8) (alpha / 2), (juce::uint8) (alpha / 3), alpha);
                }
            RibbonCanvas canvas;
            canvas.bits = &bits;
            // Every third round has a clip that begins at column 9 and row 11, so the first group
            // of four does not start at a multiple of four and the ribbon is cut at its ends.
            canvas.clip = round % 3 == 0 ? juce::Rectangle<int> (9, 11, 150, 60) : image.getBounds ();
            canvas.oneColumnAtATime = oneColumn;
            RibbonRaster outer, inner, narrow;
            // Takes points a third and half of the way along as a two-point shape, so the outline
            // meets columns with an inner shape and columns without one in the same fill.
            const float narrowXs[] = {xs[xs.size () / 3], xs[xs.size () / 2]},
                        narrowTops[] = {innerTops[xs.size () / 3], innerTops[xs.size () / 2]},
                        narrowBottoms[] = {innerBottoms[xs.size () / 3], innerBottoms[xs.size () / 2]};
            if (outer.sample (canvas, xs.data (), tops.data (), bottoms.data (), xs.size ()))
            {
                // The tile origin moves with the round, from -4 to 7 across and from 0 to 22 down,
                // so negative origins and all seven tile columns are met as starting points.
                outer.fillTiled (canvas, tile, round - 4, 2 * round);
                // These fills lie on top of each other, so a wrong pixel of an early one is
                // carried on through the translucent ones after it.
                outer.fillOutside (canvas, nullptr, juce::PixelARGB (90, 80, 10, 0));
                if (inner.sample (canvas, xs.data (), innerTops.data (), innerBottoms.data (), xs.size ()))
                    outer.fillOutside (canvas, &inner, juce::PixelARGB (255, 0, 0, 255));
                if (narrow.sample (canvas, narrowXs, narrowTops, narrowBottoms, 2))
                    outer.fillOutside (canvas, &narrow, juce::PixelARGB (140, 140, 140, 140));
            }
            return image;
        };
        const auto one = paint (true), four = paint (false);
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                differing += one.getPixelAt (x, y) != four.getPixelAt (x, y);
        EXPECT_EQ (differing, 0) << "round " << round;
    }
}

// The offset is the remainder of the whole-numbered origin and keeps its sign: 7.4 becomes 7 and
// leaves 1 with a size of 3, and -7.6 becomes -8 and leaves -2. It has to be usable as an int
// whatever the origin is, so an origin that is not finite and a size of zero both give 0.
TEST (RibbonRaster, ATileOffsetIsItsOriginsPlaceWithinATile)
{
    struct Case
    {
        float origin;
        int size, offset;
    };
    // The origins around 3.0e12 do not fit an int, so the remainder must be taken before the
    // conversion; floats of that size are spaced by a large power of two, hence even, and leave 0.
    // The literal 16777217 has no float of its own and is stored as 16777216, which leaves 1 with
    // a size of 5.
    for (const auto c : {Case{7.4f, 3, 1}, Case{-7.6f, 3, -2}, Case{3.0e12f, 2, 0}, Case{-3.0e12f + 1.0f, 2, 0},
                         Case{16777217.0f, 5, 1}, Case{nan, 4, 0}, Case{inf, 4, 0}, Case{-inf, 4, 0}, Case{5.0f, 0, 0}})
    {
        const int offset = tileOffset (c.origin, c.size);
        EXPECT_EQ (offset, c.offset) << c.origin;
    }
}
} // namespace

namespace
{
// A bar's outer bounds, the clip it is drawn in and its colour with the alpha in the top byte, not
// premultiplied, as juce::Colour takes it.
struct BarCase
{
    const char* name;
    float left, right, top, bottom;
    juce::Rectangle<int> clip;
    juce::uint32 argb;
};

// Bars filled row by row where they can must equal the same bars written column by column.
class BarRows : public ::testing::TestWithParam<BarCase>
{
};
} // namespace

// Draws a rounded bar with the solid fill and again with a shade that gives each column a colour
// of its own, all of them the same. The colours being equal, any difference comes from the way the
// rows and columns are walked.
TEST_P (BarRows, MatchTheColumnsPixelForPixel)
{
    const auto& c = GetParam ();
    auto paint = [&] (bool byColumns)
    {
        juce::Image image (juce::Image::ARGB, 48, 48, true, juce::SoftwareImageType ());
        // An opaque background that is not black, so a translucent bar gives a different result
        // when a pixel is blended twice or at a wrong level.
        image.clear (image.getBounds (), juce::Colour (0xFF203040u));
        {
            juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
            RibbonCanvas canvas;
            canvas.bits = &bits;
            canvas.clip = c.clip;
            RibbonRaster shape;
            // A rounded bar: two corner steps each side, level between.
            const float xs[] = {c.left, c.left + 1.5f, c.left + 3.0f, c.right - 3.0f, c.right - 1.5f, c.right};
            // The edges are level only between three pixels from either end. The corners rise by
            // 1.6 and 0.4 pixels, so the columns there have their own partly covered rows and the
            // bar's long runs must stop short of them.
            const float tops[] = {c.top + 2.0f, c.top + 0.4f, c.top, c.top, c.top + 0.4f, c.top + 2.0f};
            const float bottoms[] = {c.bottom - 2.0f, c.bottom - 0.4f, c.bottom,
                                     c.bottom,        c.bottom - 0.4f, c.bottom - 2.0f};
            if (! shape.sample (canvas, xs, tops, bottoms, 6))
                return image;
            const juce::PixelARGB colour = juce::Colour (c.argb).getPixelARGB ();
            // The table has one entry for each column of the sampled shape, so it can only be
            // sized after sampling.
            if (byColumns)
                shape.fillShaded (canvas, shape.upper, shape.lower, RibbonRaster::Shade::byColumn,
                                  std::vector<juce::PixelARGB> ((size_t) shape.columnCount (), colour), 0);
            else
                shape.fill (canvas, shape.upper, shape.lower, colour);
        }
        return image;
    };
    const auto rows = paint (false), columns = paint (true);
    int differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            differing += rows.getPixelAt (x, y) != columns.getPixelAt (x, y);
    EXPECT_EQ (differing, 0);
}

// A clip from row 11 cuts off row 10, which holds the partly covered top edge of 10.3, and one
// ending before row 20 cuts off the edge row of 20.7. In the thin bar the corner edges cross at
// the ends: the top is at 12.3 and the bottom at 10.9. The clip inside the columns shows columns
// 12 to 31 alone, where the bar is level from 9.4 to 37.6.
INSTANTIATE_TEST_SUITE_P (
    RibbonRaster, BarRows,
    ::testing::Values (BarCase{"fractionalEdges", 6.4f, 40.6f, 10.3f, 20.7f, {0, 0, 48, 48}, 0xFFE0A020u},
                       BarCase{"translucent", 6.4f, 40.6f, 10.3f, 20.7f, {0, 0, 48, 48}, 0x80E0A020u},
                       BarCase{"wholeRows", 6.0f, 40.0f, 10.0f, 20.0f, {0, 0, 48, 48}, 0xFFE0A020u},
                       BarCase{"clipAtTheTopEdgeRow", 6.4f, 40.6f, 10.3f, 20.7f, {0, 11, 48, 37}, 0xC0E0A020u},
                       BarCase{"clipAtTheBottomEdgeRow", 6.4f, 40.6f, 10.3f, 20.7f, {0, 0, 48, 20}, 0xC0E0A020u},
                       BarCase{"thinBar", 6.4f, 40.6f, 10.3f, 12.9f, {0, 0, 48, 48}, 0xFFE0A020u},
                       BarCase{"clipInsideTheColumns", 6.4f, 40.6f, 10.3f, 20.7f, {12, 0, 20, 48}, 0xFFE0A020u}),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

namespace
{
TEST (RibbonRaster, WholeRowHelpersMatchFloorAndCeil)
{
    // Each value comes with both signs, as cutting off the fraction rounds negative numbers up:
    // -0.25 has floor -1 and ceiling 0. The tiny 1e-30 must still have ceiling 1. At 8388607.5 a
    // float has its last fraction bit, and from there on each float is a whole number; all values
    // fit an int.
    const float values[] = {0.0f,       -0.0f,       0.25f,       -0.25f,       1.0f,   -1.0f,
                            2.5f,       -2.5f,       0.999999f,   -0.999999f,   1e-30f, -1e-30f,
                            8388607.5f, -8388607.5f, 16777217.0f, -16777216.0f, 1e7f,   -1e7f};
    for (const float v : values)
    {
        EXPECT_EQ (floorToInt (v), (int) std::floor (v)) << v;
        EXPECT_EQ (ceilToInt (v), (int) std::ceil (v)) << v;
    }
}

// The whole rows of every column of ribbons with edges of every kind (inside and beyond the clip,
// on row boundaries, NaN, infinite, signed zeros), each length so every tail is met: as the plain
// column-at-a-time reading gives them, visited in the same order.
TEST (RibbonRaster, WholeRowsAreThoseOfEachColumnReadAlone)
{
    juce::Image image (juce::Image::ARGB, 64, 64, true, juce::SoftwareImageType ());
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
    RibbonCanvas canvas;
    canvas.bits = &bits;
    // The clip's rows run from 5 to 55, the numbers that the expected values below clamp to.
    canvas.clip = {0, 5, 64, 50};
    // Includes the clip's own borders 5 and 55 and values half a row from them, where a comparison
    // with the wrong strictness or a rounding the wrong way would show.
    const float special[] = {nan,  inf,   -inf,    0.0f,     -0.0f,  5.0f,    55.0f,
                             4.5f, 55.5f, 1.0e30f, -1.0e30f, 3.0e9f, -3.0e9f, 20.0f};
    juce::Random random (23);
    int visits = 0;
    for (int round = 0; round < 400; ++round)
    {
        RibbonRaster shape;
        // The width runs from 1 to 15 columns with fractional ends, so the number of whole columns
        // takes every remainder of a group, including none at all.
        const float left = 0.5f + random.nextFloat () * 3.0f,
                    right = left + 1.0f + (float) random.nextInt (14) + random.nextFloat ();
        const float xs[] = {left, right}, tops[] = {20.0f, 20.0f}, bottoms[] = {30.0f, 30.0f};
        ASSERT_TRUE (shape.sample (canvas, xs, tops, bottoms, 2));
        // Replaces the edges side by side without regard to their neighbours, so the lower edge is
        // often above the upper one and such columns must give no rows.
        for (auto* edge : {&shape.upper, &shape.lower})
            for (auto& v : *edge)
            {
                // A quarter of the sides are special values, a quarter whole numbers from -3 to
                // 66, which are exact row boundaries, and half are fractions from -5 to 65.
                const int pick = random.nextInt (4);
                v = pick == 0   ? special[random.nextInt ((int) std::size (special))]
                    : pick == 1 ? (float) random.nextInt (70) - 3.0f
                                : random.nextFloat () * 70.0f - 5.0f;
            }
        std::vector<std::array<int, 3>> expected, got;
        for (int i = 0; i < shape.columnCount (); ++i)
        {
            const int X = shape.firstColumn () + i;
            // Only columns that lie wholly between the ribbon's ends have whole rows. With a start
            // at 1.5 column 1 is left out and column 2 is the first.
            if ((float) X < shape.startColumnX () || (float) X + 1.0f > shape.endColumnX ())
                continue;
            const float u0 = shape.upper[(size_t) i], u1 = shape.upper[(size_t) i + 1];
            const float l0 = shape.lower[(size_t) i], l1 = shape.lower[(size_t) i + 1];
            // Tested before the maximum and minimum, because every comparison with a NaN is false
            // and std::max or std::min would then return one side or the other depending on the
            // order.
            if (std::isnan (u0) || std::isnan (u1) || std::isnan (l0) || std::isnan (l1))
                continue;
            // A row is whole only if both sides of the column cover it, so the lower of the two
            // tops and the higher of the two bottoms count. Tops of 19.4 and 20.2 with bottoms of
            // 30.7 and 33 give 20.2 and 30.7, hence rows 21 to 29, the end 30 being exclusive.
            const float a = std::max (u0, u1), b = std::min (l0, l1);
            // Infinite and huge values are caught by the comparisons, so only values between 5 and
            // 55 are converted to int.
            const int from = a <= 5.0f ? 5 : a < 55.0f ? (int) std::ceil (a) : 55;
            const int to = b >= 55.0f ? 55 : b > 5.0f ? (int) std::floor (b) : 5;
            if (to > from)
                expected.push_back ({X, from, to});
        }
        shape.forWholeRows (canvas, [&got] (int X, int from, int to) { got.push_back ({X, from, to}); });
        // Comparing the lists checks the order of the visits as well as the rows.
        ASSERT_EQ (got, expected) << "round " << round;
        visits += (int) got.size ();
    }
    // Guards against an empty test: without any whole rows both lists would be equal in every
    // round.
    EXPECT_GT (visits, 400);
}

// Envelopes of every kind (points a column or more apart and several to a column, repeated x,
// x that falls back, NaN and infinite values, ends beyond the clip), on canvases of every scale
// and origin, moved as a shadow or not: the same columns and edges to the bit as the plain walk.
TEST (RibbonRaster, SampledEdgesAreThoseOfThePlainWalk)
{
    juce::Image image (juce::Image::ARGB, 96, 64, true, juce::SoftwareImageType ());
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
    const float special[] = {nan, inf, -inf, 0.0f, -0.0f, 1.0e30f, -1.0e30f};
    // The scale of -1 turns rising x into falling ones, the opposite of what an envelope normally
    // gives. The fractional scales move points off the column sides they would otherwise hit.
    const float scales[] = {1.0f, 2.0f, 1.25f, 3.0f, 0.5f, -1.0f};
    juce::Random random (41);
    int compared = 0, columns = 0;
    for (int round = 0; round < 3000; ++round)
    {
        RibbonCanvas canvas;
        canvas.bits = &bits;
        canvas.scale = scales[random.nextInt ((int) std::size (scales))];
        // Half of the canvases keep an origin of exactly zero, so the plain case is met as often
        // as a shifted one.
        canvas.originX = random.nextBool () ? 0.0f : random.nextFloat () * 20.0f - 10.0f;
        canvas.originY = random.nextBool () ? 0.0f : random.nextFloat () * 20.0f - 10.0f;
        canvas.clip = random.nextBool () ? juce::Rectangle<int> (0, 0, 96, 64) : juce::Rectangle<int> (7, 3, 61, 50);
        const int count = 2 + random.nextInt (60);
        // Half of the envelopes have an average step between 0.3 and 1.3, with several points to a
        // column, the others 1 to 5, with columns between the points; the scale then widens or
        // narrows this.
        const float step = random.nextBool () ? 0.3f + random.nextFloat () : 1.0f + random.nextFloat () * 4.0f;
        std::vector<float> xs, tops, bottoms;
        float x = random.nextFloat () * 60.0f - 20.0f;
        for (int i = 0; i < count; ++i)
        {
            const int pick = random.nextInt (40);
            // One point in forty repeats the x before it, a segment of no width whose slope cannot
            // be computed by division, and one in forty goes back by a step. The others advance by
            // up to twice the step.
            x += pick == 0 ? 0.0f : pick == 1 ? -step : step * random.nextFloat () * 2.0f;
            const float y = random.nextFloat () * 70.0f - 5.0f;
            // A special x goes into the list only and the running x stays as it was, so the
            // envelope goes on normally after a single bad point.
            xs.push_back (pick == 2 ? special[random.nextInt ((int) std::size (special))] : x);
            tops.push_back (pick == 3 ? special[random.nextInt ((int) std::size (special))] : y);
            bottoms.push_back (pick == 4 ? special[random.nextInt ((int) std::size (special))]
                                         : y + random.nextFloat () * 12.0f);
        }
        // The shift is half a pixel more than two at scale 1, so a shadow's points fall at other
        // places within their columns than the body's.
        const bool shadow = random.nextBool ();
        const float dx = shadow ? 2.5f : 0.0f, dy = shadow ? 2.5f : 0.0f;
        RibbonRaster fast, plain;
        const bool fastInside = fast.sample (canvas, xs.data (), tops.data (), bottoms.data (), xs.size (), dx, dy);
        const bool plainInside =
            plain.sampleOneByOne (canvas, xs.data (), tops.data (), bottoms.data (), xs.size (), dx, dy);
        // Both walks must agree on whether anything lies inside the clip at all. Their edges are
        // compared only if so, and rounds without a shape are left out of the count.
        ASSERT_EQ (fastInside, plainInside) << "round " << round;
        if (! plainInside)
            continue;
        ASSERT_EQ (fast.firstColumn (), plain.firstColumn ()) << "round " << round;
        ASSERT_EQ (fast.columnCount (), plain.columnCount ()) << "round " << round;
        ASSERT_EQ (fast.startColumnX (), plain.startColumnX ()) << "round " << round;
        ASSERT_EQ (fast.endColumnX (), plain.endColumnX ()) << "round " << round;
        // There is one more side than there are columns, so the right side of the last column is
        // compared too.
        const size_t sides = (size_t) plain.columnCount () + 1;
        // Bit for bit: a NaN edge is the same NaN, a zero keeps its sign.
        ASSERT_EQ (std::memcmp (fast.upper.data (), plain.upper.data (), sides * sizeof (float)), 0)
            << "round " << round;
        ASSERT_EQ (std::memcmp (fast.lower.data (), plain.lower.data (), sides * sizeof (float)), 0)
            << "round " << round;
        ++compared;
        columns += plain.columnCount ();
    }
    // At least half of the 3000 rounds must have reached the comparison, with 20 columns each on
    // average; otherwise the generator has drifted away from the clip and the equal results mean
    // little.
    EXPECT_GT (compared, 1500);
    EXPECT_GT (columns, 30000);
}

// Envelopes whose x rise (a point a column or more apart or several to a column, repeated x,
// NaN and infinite edges, ends beyond the clip), on canvases of positive scale: the walk gives the
// plain walk's edges to the bit.
TEST (RibbonRaster, RisingEnvelopesSampledEitherWayGiveThePlainWalksEdges)
{
    juce::Image image (juce::Image::ARGB, 200, 64, true, juce::SoftwareImageType ());
    juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
    const float special[] = {nan, inf, -inf, -0.0f, 1.0e30f};
    // The scales are all positive here, which together with x that do not fall keeps the points in
    // order on the canvas.
    const float scales[] = {1.0f, 2.0f, 1.25f, 3.0f, 0.5f};
    juce::Random random (73);
    int compared = 0, columns = 0;
    for (int round = 0; round < 2000; ++round)
    {
        RibbonCanvas canvas;
        canvas.bits = &bits;
        canvas.scale = scales[random.nextInt ((int) std::size (scales))];
        canvas.originX = random.nextBool () ? 0.0f : random.nextFloat () * 20.0f - 10.0f;
        canvas.originY = random.nextBool () ? 0.0f : random.nextFloat () * 20.0f - 10.0f;
        canvas.clip = random.nextBool () ? juce::Rectangle<int> (0, 0, 200, 64) : juce::Rectangle<int> (7, 3, 150, 50);
        // Every third round may have up to 401 points, so long walks over many columns are tested
        // along with short ones.
        const int count = 2 + random.nextInt (round % 3 == 0 ? 400 : 40);
        // The finer average step begins at 0.05, so a column can hold some twenty points or more,
        // and the walk has to pass over all those between two column sides.
        const float step = random.nextBool () ? 0.05f + random.nextFloat () * 0.5f : 1.0f + random.nextFloat () * 4.0f;
        std::vector<float> xs, tops, bottoms;
        float x = random.nextFloat () * 60.0f - 30.0f;
        for (int i = 0; i < count; ++i)
        {
            const int pick = random.nextInt (40);
            // The x stays or grows but does not fall, and unlike in the test above no special
            // value is put among the x, only among the edges.
            x += pick == 0 ? 0.0f : step * random.nextFloat () * 2.0f;
            const float y = random.nextFloat () * 70.0f - 5.0f;
            xs.push_back (x);
            tops.push_back (pick == 3 ? special[random.nextInt ((int) std::size (special))] : y);
            bottoms.push_back (pick == 4 ? special[random.nextInt ((int) std::size (special))]
                                         : y + random.nextFloat () * 12.0f);
        }
        const bool shadow = random.nextBool ();
        const float dx = shadow ? 2.5f : 0.0f, dy = shadow ? 2.5f : 0.0f;
        RibbonRaster plain;
        const bool plainInside =
            plain.sampleOneByOne (canvas, xs.data (), tops.data (), bottoms.data (), xs.size (), dx, dy);
        RibbonRaster fast;
        const bool fastInside = fast.sample (canvas, xs.data (), tops.data (), bottoms.data (), xs.size (), dx, dy);
        ASSERT_EQ (fastInside, plainInside) << "round " << round;
        if (! plainInside)
            continue;
        ASSERT_EQ (fast.firstColumn (), plain.firstColumn ()) << "round " << round;
        ASSERT_EQ (fast.columnCount (), plain.columnCount ()) << "round " << round;
        const size_t sides = (size_t) plain.columnCount () + 1;
        // A memory comparison, because a NaN is unequal to itself and would fail with ==, while
        // zeros of different sign would pass.
        ASSERT_EQ (std::memcmp (fast.upper.data (), plain.upper.data (), sides * sizeof (float)), 0)
            << "round " << round;
        ASSERT_EQ (std::memcmp (fast.lower.data (), plain.lower.data (), sides * sizeof (float)), 0)
            << "round " << round;
        ++compared;
        columns += plain.columnCount ();
    }
    // Makes sure that at least half of the rounds had something inside the clip and that the
    // envelopes were long ones, 50 columns on average over all rounds.
    EXPECT_GT (compared, 1000);
    EXPECT_GT (columns, 100000);
}

// A wide ribbon that swings across the rows, with a band along its upper edge and broken sides
// and one that leaves it at a single column, recorded and written in strips of every height, gives the pixels of the
// fill written at once.
TEST (RibbonRaster, RecordedFillsWrittenInStripsEqualTheFillWrittenAtOnce)
{
    constexpr int width = 300, height = 90;
    // Strip height 0 stands for writing at once: the canvas then gets no queue and each fill
    // reaches the image as it is called. Any other height records all the fills first and writes
    // them afterwards.
    auto paint = [&] (int stripHeight)
    {
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType ());
        juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
        RibbonCanvas canvas;
        canvas.bits = &bits;
        canvas.clip = {0, 0, width, height};
        FillQueue queue;
        if (stripHeight > 0)
            canvas.queue = &queue;
        std::vector<float> xs, tops, bottoms;
        for (int k = 0; k <= 120; ++k)
        {
            // The middle swings between rows 4 and 76, so in most strip heights the ribbon crosses
            // many strip borders and a column's rows are split between strips.
            const float x = 2.0f + 2.45f * (float) k, y = 40.0f + 36.0f * std::sin ((float) k * 0.11f);
            xs.push_back (x);
            tops.push_back (y - 3.0f - 0.03f * (float) k);
            bottoms.push_back (y + 4.5f);
        }
        RibbonRaster shape;
        EXPECT_TRUE (shape.sample (canvas, xs.data (), tops.data (), bottoms.data (), xs.size ()));
        // The sides are broken after sampling: the NaN takes out the two columns beside side 40,
        // and the infinite lower edge must be held at the clip in each strip.
        shape.upper[40] = nan;
        shape.lower[200] = inf;
        // Copied with the NaN in it, and a NaN plus 2 is still a NaN, so the band is broken at the
        // same side as the fill.
        std::vector<float> bandBottom (shape.upper);
        for (auto& y : bandBottom)
            y += 2.0f;
        const RibbonRaster::Overlay band{shape.upper.data (), bandBottom.data (), juce::PixelARGB (200, 180, 20, 20),
                                         true, false};
        shape.fill (canvas, shape.upper, shape.lower, juce::PixelARGB (160, 20, 90, 140), nullptr, &band, 1);
        const std::vector<juce::PixelARGB> bands{juce::PixelARGB (255, 10, 200, 30), juce::PixelARGB (128, 0, 0, 100),
                                                 juce::PixelARGB (255, 240, 240, 240)};
        // Begins where the band of the first fill ends, so the two share an edge whose partly
        // covered pixels are blended by both, in this order.
        shape.fillShaded (canvas, bandBottom, shape.lower, RibbonRaster::Shade::bands, bands, 0);
        // A band along the lower edge that leaves the fill at two column sides only.
        std::vector<float> lowTop (shape.lower), lowBottom (shape.lower);
        for (auto& y : lowTop)
            y -= 1.5f;
        // Side 150 belongs to columns 149 and 150, side 151 to columns 150 and 151, so the band
        // hangs below the fill in three columns and stays along it in the others.
        lowBottom[150] += 6.0f;
        lowBottom[151] += 6.0f;
        const RibbonRaster::Overlay low{lowTop.data (), lowBottom.data (), juce::PixelARGB (180, 150, 150, 10), false,
                                        false};
        shape.fill (canvas, shape.upper, shape.lower, juce::PixelARGB (90, 10, 60, 80), nullptr, &low, 1);
        // An outline around it, and hatchings over it and over a bar whose rows are runs.
        RibbonRaster inner, bar;
        // The points can be changed and used again for the inner shape, because the outer shape
        // already has its edges from sampling.
        for (auto& y : tops)
            y += 2.0f;
        for (auto& y : bottoms)
            y -= 1.5f;
        EXPECT_TRUE (inner.sample (canvas, xs.data (), tops.data (), bottoms.data (), xs.size ()));
        shape.fillOutside (canvas, &inner, juce::PixelARGB (180, 0, 0, 0));
        // A level bar with fractional ends and edges: its rows between are uniform from end to
        // end, while row 52, covered from 52.25, and row 83, covered up to 83.5, are partial.
        const float barXs[] = {11.3f, 288.6f}, barTops[] = {52.25f, 52.25f}, barBottoms[] = {83.5f, 83.5f};
        EXPECT_TRUE (bar.sample (canvas, barXs, barTops, barBottoms, 2));
        bar.fillOutside (canvas, nullptr, juce::PixelARGB (60, 60, 0, 0));
        juce::Image hatch (juce::Image::ARGB, 5, 5, true, juce::SoftwareImageType ());
        {
            juce::Graphics g (hatch);
            g.setColour (juce::Colours::black.withAlpha (0.42f));
            for (int shift = -5; shift <= 5; shift += 5)
                g.drawLine ((float) shift, 5.0f, (float) (shift + 5), 0.0f, 1.5f);
        }
        const juce::Image::BitmapData tile (hatch, juce::Image::BitmapData::readOnly);
        shape.fillTiled (canvas, tile, 3, -2);
        // The bar is hatched twice from different origins, so translucent tile pixels pile up and
        // the order of the recorded fills matters.
        bar.fillTiled (canvas, tile, -4, 1);
        bar.fillTiled (canvas, tile, 0, 0);
        // The strips follow each other without gap or overlap and the last is cut at the image:
        // with 31 they are rows 0 to 31, 31 to 62 and 62 to 90. They are written before the lambda
        // returns, while the edges, the tile and the open pixels still exist. With height 0 the
        // loop does not run.
        for (int top = 0; stripHeight > 0 && top < height; top += stripHeight)
            queue.writeRows (top, juce::jmin (height, top + stripHeight));
        return image;
    };
    const auto atOnce = paint (0);
    // Heights from a single row to the whole image; the last one records everything but writes it
    // in one go, which separates a fault of the recording from one of the strip borders.
    for (const int stripHeight : {1, 3, 7, 31, 64, height})
    {
        const auto strips = paint (stripHeight);
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                differing += strips.getPixelAt (x, y) != atOnce.getPixelAt (x, y);
        EXPECT_EQ (differing, 0) << stripHeight;
    }
}

// Bands drawn with a fill give each pixel what fills of their own right after it give: bands that
// share the fill's upper or lower edge, one reaching above and below the fill with a broken side,
// under rows that later notes hide, at column ends that are only partly covered.
struct BandLook
{
    const char* name;
    RibbonRaster::Shade shade;
    bool hidden;
};

// An empty fixture, needed only to attach the parameter to the test.
class BandsOverAFill : public ::testing::TestWithParam<BandLook>
{
};

TEST_P (BandsOverAFill, EqualTheBandsFilledAfterIt)
{
    constexpr int width = 160, height = 70;
    const auto look = GetParam ();
    // Each column has perColumn spans of its own, one column after the other, and all start out as
    // zero rows.
    std::vector<HiddenRows::Span> spans ((size_t) width * HiddenRows::perColumn);
    for (int X = 0; X < width; ++X)
    {
        // Column 2 hides rows 12 to 20, 32 to 35 and 50 to 54. In every fifth column all spans
        // stay empty, and in the one with 60 to 55 the end lies before the start, which must hide
        // nothing as well.
        auto* column = spans.data () + (size_t) X * HiddenRows::perColumn;
        // Runs that hide none, part or all of the ribbon's rows in turn; an unused one is empty.
        if (X % 5 == 1)
            column[0] = {0, height};
        else if (X % 5 != 0)
            column[0] = {10 + X % 7, 18 + X % 11}, column[1] = {30 + X % 3, 33 + X % 9},
            column[2] = X % 5 == 3 ? HiddenRows::Span{60, 55} : HiddenRows::Span{50, 52 + X % 4};
    }
    // Refers to the spans without owning them, so the vector has to stay alive and unmoved while
    // anything is drawn.
    const HiddenRows hidden{0, width, spans.data ()};
    // Draws the body with its bands in one call, or the body alone followed by each band as a fill
    // of its own. The second way defines the right result.
    auto paint = [&] (bool together)
    {
        juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType ());
        image.clear (image.getBounds (), juce::Colour (0xff203040));
        juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
        RibbonCanvas canvas;
        canvas.bits = &bits;
        canvas.clip = {0, 0, width, height};
        canvas.hidden = look.hidden ? &hidden : nullptr;
        std::vector<float> xs, tops, bottoms;
        for (int k = 0; k <= 60; ++k)
        {
            const float x = 3.3f + 2.5f * (float) k, y = 34.0f + 18.0f * std::sin ((float) k * 0.23f);
            xs.push_back (x);
            tops.push_back (y - 9.0f);
            bottoms.push_back (y + 7.5f + 2.0f * std::sin ((float) k));
        }
        RibbonRaster shape;
        EXPECT_TRUE (shape.sample (canvas, xs.data (), tops.data (), bottoms.data (), xs.size ()));
        const size_t sides = shape.upper.size ();
        std::vector<float> belowTop (sides), aboveBottom (sides), wideTop (sides), wideBottom (sides);
        for (size_t k = 0; k < sides; ++k)
        {
            // The band is 4.7 rows tall but at most 45 per cent of the ribbon, so it stays inside
            // the ribbon where that is thin.
            belowTop[k] = shape.upper[k] + juce::jmin (4.7f, 0.45f * (shape.lower[k] - shape.upper[k]));
            aboveBottom[k] = shape.lower[k] - 3.2f;
            // Reaches 2.3 to 2.9 rows above the ribbon and 1.4 below it, so the band has pixels
            // where there is no body under it.
            wideTop[k] = shape.upper[k] - 2.6f + 0.3f * std::sin ((float) k);
            wideBottom[k] = shape.lower[k] + 1.4f;
        }
        // Breaks only this band at one side; the body and the other two bands must go on through
        // the columns beside it.
        wideTop[17] = nan;
        // The bands overlap and are translucent, so their order in the array is the order in which
        // they must be blended.
        const RibbonRaster::Overlay bands[] = {
            {shape.upper.data (), belowTop.data (), juce::PixelARGB (51, 51, 51, 51), true, false},
            {aboveBottom.data (), shape.lower.data (), juce::PixelARGB (56, 0, 0, 0), false, true},
            {wideTop.data (), wideBottom.data (), juce::PixelARGB (90, 10, 80, 40), false, false}};
        const int bandCount = (int) std::size (bands);
        const std::vector<juce::PixelARGB> table{juce::PixelARGB (255, 200, 120, 30),
                                                 juce::PixelARGB (255, 180, 90, 40), juce::PixelARGB (200, 150, 60, 50),
                                                 juce::PixelARGB (255, 90, 40, 60)};
        // The solid look goes through fill, the others through fillShaded; both take the bands as
        // a pointer and a count, null and zero for none.
        if (look.shade == RibbonRaster::Shade::solid)
            shape.fill (canvas, shape.upper, shape.lower, juce::PixelARGB (255, 30, 140, 200), nullptr,
                        together ? bands : nullptr, together ? bandCount : 0);
        else
            shape.fillShaded (canvas, shape.upper, shape.lower, look.shade, table, 20, together ? bands : nullptr,
                              together ? bandCount : 0);
        if (! together)
            for (const auto& band : bands)
            {
                // A copy of the body keeps its columns and its partly covered ends, and only the
                // edges are replaced. A newly sampled shape might end elsewhere.
                RibbonRaster alone (shape);
                alone.upper.assign (band.top, band.top + sides);
                alone.lower.assign (band.bottom, band.bottom + sides);
                alone.fill (canvas, alone.upper, alone.lower, band.colour);
            }
        return image;
    };
    const auto together = paint (true), apart = paint (false);
    int differing = 0, changed = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Counts the differences between the two ways and, apart from that, the pixels that
            // are no longer background, so that two images left blank could not pass.
            differing += together.getPixelAt (x, y) != apart.getPixelAt (x, y);
            changed += together.getPixelAt (x, y) != juce::Colour (0xff203040);
        }
    EXPECT_EQ (differing, 0);
    EXPECT_GT (changed, 1500);
}

INSTANTIATE_TEST_SUITE_P (RibbonRaster, BandsOverAFill,
                          ::testing::Values (BandLook{"solid", RibbonRaster::Shade::solid, false},
                                             BandLook{"solidHidden", RibbonRaster::Shade::solid, true},
                                             BandLook{"bandsHidden", RibbonRaster::Shade::bands, true},
                                             BandLook{"rowsHidden", RibbonRaster::Shade::byRow, true},
                                             BandLook{"columnsHidden", RibbonRaster::Shade::byColumn, true}),
                          [] (const auto& p) { return std::string (p.param.name); });
} // namespace

namespace
{
// Translucent overlapping fills, some recorded where they are drawn and some into other queues
// (as other threads do) and spliced in their places, one with hidden rows given afterwards: the
// strips write the pixels of the same fills all recorded in one queue.
TEST (FillQueue, SplicedFillsWriteThePixelsOfFillsRecordedInPlace)
{
    constexpr int width = 160, height = 70;
    HiddenRows::Span hiddenSpans[width * HiddenRows::perColumn];
    for (int x = 0; x < width; ++x)
        hiddenSpans[x * HiddenRows::perColumn] = {20 + x % 9, 34 + x % 5};
    // The same hidden rows reach fill 2 by two routes: through the canvas while it is drawn in
    // place, or through setHidden once it has been recorded.
    const HiddenRows hidden{0, width, hiddenSpans};
    auto paint = [&] (bool spliced, bool useHidden)
    {
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType ());
        juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
        FillQueue main, sideA, sideB;
        // Made with its full size before the loop, so the shapes neither move nor end before the
        // rows are written after it.
        std::vector<RibbonRaster> shapes (7);
        for (int f = 0; f < (int) shapes.size (); ++f)
        {
            RibbonCanvas canvas;
            canvas.bits = &bits;
            canvas.clip = {0, 0, width, height};
            // Fills 1, 2 and 5 go elsewhere; fill 2 is told its hidden rows after recording.
            auto* side = f == 1 || f == 5 ? &sideA : f == 2 ? &sideB : nullptr;
            canvas.queue = spliced && side != nullptr ? side : &main;
            if (f == 2 && ! spliced && useHidden)
                canvas.hidden = &hidden;
            std::vector<float> xs, tops, bottoms;
            for (int k = 0; k <= 40; ++k)
            {
                // Each fill is shifted by 3 columns and 6 rows from the one before and is at least
                // 11 rows tall, so neighbours overlap and a wrong order changes pixels.
                const float x = 3.0f * (float) f + 3.7f * (float) k,
                            y = 12.0f + 6.0f * (float) f + 9.0f * std::sin ((float) (k + f) * 0.3f);
                xs.push_back (x);
                tops.push_back (y);
                bottoms.push_back (y + 11.0f + (float) f);
            }
            auto& shape = shapes[(size_t) f];
            EXPECT_TRUE (shape.sample (canvas, xs.data (), tops.data (), bottoms.data (), xs.size ()));
            // The number of recorded fills before and after drawing marks the range that belongs
            // to this fill, the end being exclusive.
            const size_t before = canvas.queue->recorded ();
            // Fill 2 is opaque and the others let 45 per cent through, so what lies under and over
            // it can be told apart in the result.
            const auto colour =
                juce::Colour::fromHSV ((float) f / 7.0f, 0.8f, 0.9f, f == 2 ? 1.0f : 0.55f).getPixelARGB ();
            shape.fill (canvas, shape.upper, shape.lower, colour);
            if (spliced && side != nullptr)
            {
                // Given before the splice, while the range still counts within the side queue.
                if (f == 2 && useHidden)
                    side->setHidden (before, side->recorded (), hidden);
                // Spliced at once, before the next fill is recorded, so main holds the fills in
                // the order 0 to 6 just as it does without side queues.
                main.splice (*side, before, side->recorded ());
            }
        }
        std::vector<int> bounds;
        // The bounds are borders between strips, one more than there are strips, each strip
        // running from one to the next. Asking for 3 parts and looping over whatever comes back
        // leaves the number of strips to the queue.
        main.splitRows (0, height, 3, bounds);
        for (size_t k = 0; k + 1 < bounds.size (); ++k)
            main.writeRows (bounds[k], bounds[k + 1]);
        return image;
    };
    auto differing = [] (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight (); ++y)
            for (int x = 0; x < a.getWidth (); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y);
        return count;
    };
    const auto inPlace = paint (false, true);
    EXPECT_EQ (differing (paint (true, true), inPlace), 0);
    // The hidden rows took effect (fill 2 left them alone).
    EXPECT_GT (differing (paint (false, false), inPlace), 100);
}
} // namespace

namespace
{
// A translucent band written down whole columns gives each pixel what PixelARGB::blend gives it,
// at the level of its column's share across: colours as premultiplied as they come, and ones
// brighter than their alpha, whose sums the blend clamps.
TEST (RibbonRaster, ABandDownWholeColumnsBlendsEachPixelAsThePixelBlendDoes)
{
    constexpr int width = 48, height = 40;
    juce::Random random (7);
    // The third colour has red 255 and green 250 at an alpha of 200, so adding it to a bright
    // background goes past 255 and has to be clamped. The last has an alpha of 1, where the
    // rounding of the blend decides the whole result.
    for (const auto colour : {juce::PixelARGB (51, 51, 51, 51), juce::PixelARGB (90, 10, 80, 40),
                              juce::PixelARGB (200, 255, 250, 3), juce::PixelARGB (1, 0, 0, 1)})
    {
        juce::Image image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType ());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y,
                                  juce::Colour ((juce::uint32) random.nextInt ())
                                      .withAlpha ((juce::uint8) (128 + random.nextInt (128))));
        // A separate copy of the pixels made before drawing; it supplies the starting value for
        // each expected pixel.
        const auto background = image.createCopy ();
        {
            juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
            RibbonCanvas canvas;
            canvas.bits = &bits;
            canvas.clip = {0, 0, width, height};
            // The band's ends cut columns 2 and 40, so both kinds of column occur: those blended
            // at full strength and those at a share.
            const float xs[] = {2.3f, 40.6f}, tops[] = {5.0f, 5.0f}, bottoms[] = {33.0f, 33.0f};
            RibbonRaster shape;
            ASSERT_TRUE (shape.sample (canvas, xs, tops, bottoms, 2));
            // A clear body, so only the band changes the pixels: rows 7 to 30 whole.
            std::vector<float> bandTop (shape.upper.size (), 7.0f), bandBottom (shape.upper.size (), 30.0f);
            // The band's edges are whole rows and level, so no row is partly covered and only the
            // share across the column sets the level.
            const RibbonRaster::Overlay band{bandTop.data (), bandBottom.data (), colour, false, false};
            shape.fill (canvas, shape.upper, shape.lower, juce::PixelARGB (0, 0, 0, 0), nullptr, &band, 1);
        }
        int wrong = 0;
        const juce::Image::BitmapData before (background, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData after (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                auto expected = *reinterpret_cast<const juce::PixelARGB*> (before.getPixelPointer (x, y));
                // The part of the column between the two ends. Column 40 is covered from 40 to
                // 40.6, about 0.6, which makes a level of 153; columns outside the ribbon come out
                // at zero or below and are left alone.
                const float across = juce::jmin ((float) x + 1.0f, 40.6f) - juce::jmax ((float) x, 2.3f);
                if (y >= 7 && y < 30 && across > 0.0f)
                {
                    const int level = (int) (juce::jmin (1.0f, across) * 255.0f + 0.5f);
                    // A full column is expected to match the blend without a level, and only the
                    // end columns the one that scales the colour first.
                    if (level >= 255)
                        expected.blend (colour);
                    else
                        expected.blend (colour, (juce::uint32) level);
                }
                wrong += reinterpret_cast<const juce::PixelARGB*> (after.getPixelPointer (x, y))->getNativeARGB ()
                         != expected.getNativeARGB ();
            }
        EXPECT_EQ (wrong, 0) << colour.getNativeARGB ();
    }
}
} // namespace

namespace
{
// Solid and banded fills, four columns at a time, give every pixel what the one-column kernel
// gives it, to the bit: each case a shape of a kind, drawn the ways the notes draw (a translucent
// shadow covered by an opaque body, a banded body under four bands, a plain fill, a fill with
// bands), written at once and recorded into strips, over a random background.
struct KernelShape
{
    const char* name;
    float swing, height; // of the ribbon: how far it bends (steepness) and how tall it is
    float left, right;   // its ends, partly covered columns and a column count not a multiple of four
    // How breakSides spoils the sampled edges: sides swapped so that the bottom is above the top,
    // a NaN in one of the two edges, or both edges far outside the clip.
    enum Break
    {
        none,
        inverted,
        nanSides,
        farEdges
    } broken;
    // Whether the canvas gets hidden rows, and whether the body colours have an alpha of 170 in
    // place of 255.
    bool hidden, translucent;
    bool straight = false; // a plain bar: level edges and bands all along, written along its rows
};

class FourColumns : public ::testing::TestWithParam<KernelShape>
{
};

// Takes the one-column kernel writing at once as the reference, checks that its strips agree with
// it, and only then compares the kernels that take four columns, at once and in strips. A failure
// in the first part points to the strips, one in the second to a kernel.
TEST_P (FourColumns, WriteThePixelsOfOneColumnAtATime)
{
    constexpr int width = 150, height = 90;
    const auto shapeCase = GetParam ();
    std::vector<HiddenRows::Span> spans ((size_t) width * HiddenRows::perColumn);
    for (int X = 0; X < width; ++X)
    {
        // Column 2 hides rows 10 to 22, 38 to 42 and 60 to 62. The pattern repeats after seven
        // columns, so a group of four meets every mixture of hidden, partly hidden and free
        // columns at some place.
        auto* column = spans.data () + (size_t) X * HiddenRows::perColumn;
        // Runs that hide none, part or all of the rows in turn; an unused one is empty.
        if (X % 7 == 1)
            column[0] = {0, height};
        else if (X % 7 != 0)
            column[0] = {8 + X % 5, 20 + X % 13}, column[1] = {36 + X % 3, 40 + X % 11},
            column[2] = X % 7 == 3 ? HiddenRows::Span{70, 66} : HiddenRows::Span{60, 61 + X % 6};
    }
    const HiddenRows hidden{0, width, spans.data ()};
    juce::Image background (juce::Image::ARGB, width, height, false, juce::SoftwareImageType ());
    juce::Random random (11);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            background.setPixelAt (
                x, y,
                juce::Colour ((juce::uint32) random.nextInt ()).withAlpha ((juce::uint8) (64 + random.nextInt (192))));

    auto paint = [&] (bool oneColumn, int stripHeight)
    {
        auto image = background.createCopy ();
        juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
        RibbonCanvas canvas;
        canvas.bits = &bits;
        // Leaves two columns and a row free on the near sides and more on the far ones, so a write
        // past the clip lands in the image and shows as a difference.
        canvas.clip = {2, 1, width - 5, height - 3};
        canvas.hidden = shapeCase.hidden ? &hidden : nullptr;
        canvas.oneColumnAtATime = oneColumn;
        FillQueue queue;
        if (stripHeight > 0)
            canvas.queue = &queue;
        std::vector<float> xs, tops, bottoms;
        for (int k = 0; k <= 50; ++k)
        {
            const float t = (float) k / 50.0f, y = 45.0f + shapeCase.swing * std::sin (t * 9.0f);
            // Spreads the 51 points evenly between the ends, whatever the width: the narrow shape
            // has them all within 1.5 pixels, the wide ones have almost three columns between
            // them.
            xs.push_back (shapeCase.left + (shapeCase.right - shapeCase.left) * t);
            tops.push_back (y - 0.5f * shapeCase.height);
            // The lower edge ripples a little so that the height differs from column to column; a
            // straight bar must be left level, or it would not be written along its rows.
            bottoms.push_back (y + 0.5f * shapeCase.height + (shapeCase.straight ? 0.0f : 0.3f * std::sin ((float) k)));
        }
        RibbonRaster body, shadow;
        EXPECT_TRUE (body.sample (canvas, xs.data (), tops.data (), bottoms.data (), xs.size ()));
        EXPECT_TRUE (shadow.sample (canvas, xs.data (), tops.data (), bottoms.data (), xs.size (), 2.5f, 2.5f));
        // The broken sides come at regular distances of nine, eleven and six. The first two share
        // no factor with four, so the breaks fall at each place within a group of four; the third
        // gives two of them.
        auto breakSides = [&] (RibbonRaster& shape)
        {
            const size_t sides = shape.upper.size ();
            for (size_t k = 0; k < sides; ++k)
                if (shapeCase.broken == KernelShape::inverted && k % 9 < 3)
                    std::swap (shape.upper[k], shape.lower[k]);
                else if (shapeCase.broken == KernelShape::nanSides && k % 11 == 4)
                    (k % 2 == 0 ? shape.upper[k] : shape.lower[k]) = nan;
                else if (shapeCase.broken == KernelShape::farEdges && k % 6 == 2)
                    shape.upper[k] = k % 4 == 0 ? -inf : -1.0e30f, shape.lower[k] = k % 4 == 0 ? 3.0e9f : inf;
        };
        breakSides (body);
        // The shadow is broken on its own, since it was sampled at a shift and its sides need not
        // be those of the body.
        breakSides (shadow);
        const size_t sides = body.upper.size ();
        std::vector<float> belowTop (sides), aboveBottom (sides), wideTop (sides), wideBottom (sides), thinTop (sides);
        for (size_t k = 0; k < sides; ++k)
        {
            // Worked out from the broken edges on purpose, so the bands inherit NaN, infinity and
            // crossed sides. Where the sides are swapped the height is negative, the minimum takes
            // 45 per cent of it, and the band is turned over too.
            belowTop[k] = body.upper[k] + juce::jmin (4.7f, 0.45f * (body.lower[k] - body.upper[k]));
            aboveBottom[k] = body.lower[k] - juce::jmin (3.2f, 0.35f * (body.lower[k] - body.upper[k]));
            wideTop[k] = body.upper[k] - 2.6f + (shapeCase.straight ? 0.0f : 0.3f * std::sin ((float) k));
            wideBottom[k] = body.lower[k] + 1.4f;
            // A band only 0.6 rows tall, which covers no row wholly at most places and so consists
            // of partly covered pixels.
            thinTop[k] = body.lower[k] - 0.6f;
        }
        // A NaN would break the level run of a straight bar, so that shape does without.
        if (! shapeCase.straight)
            wideTop[sides / 3] = nan;
        const RibbonRaster::Overlay bands[] = {
            {body.upper.data (), belowTop.data (), juce::PixelARGB (51, 51, 51, 51), true, false},
            {aboveBottom.data (), body.lower.data (), juce::PixelARGB (56, 0, 0, 0), false, true},
            {thinTop.data (), body.lower.data (), juce::PixelARGB (26, 26, 26, 26), false, true},
            {wideTop.data (), wideBottom.data (), juce::PixelARGB (200, 255, 250, 3), false, false}};
        // With 170 some of the colours below have channels above their alpha, such as 200, so the
        // sums reach the clamp of the blend.
        const auto alpha = (juce::uint8) (shapeCase.translucent ? 170 : 255);
        const std::vector<juce::PixelARGB> table{
            juce::PixelARGB (alpha, 200, 120, 30), juce::PixelARGB (255, 180, 90, 40),
            juce::PixelARGB (alpha, 150, 60, 50), juce::PixelARGB (255, 90, 40, 60),
            juce::PixelARGB (255, 250, 240, 200)};
        // Drawn first and given the body, which is drawn over it next.
        shadow.fill (canvas, shadow.upper, shadow.lower, juce::PixelARGB (56, 0, 0, 0), &body);
        body.fillShaded (canvas, body.upper, body.lower, RibbonRaster::Shade::bands, table, 0, bands, 4);
        body.fill (canvas, thinTop, wideBottom, juce::PixelARGB (alpha, alpha, 20, 90));
        body.fillShaded (canvas, body.upper, body.lower, RibbonRaster::Shade::bands, table, 0, bands,
                         3); // bands inside it
        // Fills between the inner edges of two bands, while the bands passed along reach past this
        // fill on either side; they must be drawn there as well as on it.
        body.fill (canvas, belowTop, aboveBottom, juce::PixelARGB (alpha, 10, alpha, 30), nullptr, bands + 1, 3);
        for (int top = 0; stripHeight > 0 && top < height; top += stripHeight)
            queue.writeRows (top, juce::jmin (height, top + stripHeight));
        return image;
    };
    // Counts pixels that differ in any channel; both images have the same size.
    auto differing = [] (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight (); ++y)
            for (int x = 0; x < a.getWidth (); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y);
        return count;
    };
    const auto reference = paint (true, 0);
    // The reference must itself have changed the background, or equality with it would prove
    // nothing.
    EXPECT_GT (differing (reference, background), 100);
    for (const int stripHeight : {5, 32})
        EXPECT_EQ (differing (paint (true, stripHeight), reference), 0)
            << "one column at a time in strips of " << stripHeight;
    // The reference is drawn once, outside, as it does not use the kernels being switched here.
    withEachFillKernel (
        [&] (const char* kernel)
        {
            EXPECT_EQ (differing (paint (false, 0), reference), 0) << kernel << " written at once";
            for (const int stripHeight : {5, 32})
                EXPECT_EQ (differing (paint (false, stripHeight), reference), 0)
                    << kernel << " in strips of " << stripHeight;
        });
}

INSTANTIATE_TEST_SUITE_P (
    RibbonRaster, FourColumns,
    ::testing::Values (
        KernelShape{"steep", 30.0f, 20.0f, 3.3f, 140.6f, KernelShape::none, false, false},
        KernelShape{"steepHidden", 30.0f, 20.0f, 3.3f, 140.6f, KernelShape::none, true, false},
        KernelShape{"level", 0.0f, 24.0f, 4.0f, 141.0f, KernelShape::none, false, false},
        KernelShape{"straight", 0.0f, 23.6f, 4.2f, 140.7f, KernelShape::none, false, false, true},
        KernelShape{"straightHiddenTranslucent", 0.0f, 17.3f, 6.6f, 141.3f, KernelShape::none, true, true, true},
        KernelShape{"straightPastTheClip", 0.0f, 30.2f, -20.5f, 170.5f, KernelShape::none, false, true, true},
        KernelShape{"levelHiddenTranslucent", 0.0f, 23.5f, 4.5f, 139.25f, KernelShape::none, true, true},
        KernelShape{"gentle", 4.0f, 30.0f, 10.7f, 120.2f, KernelShape::none, true, false},
        KernelShape{"thin", 12.0f, 0.7f, 3.3f, 140.6f, KernelShape::none, true, true},
        KernelShape{"narrow", 20.0f, 14.0f, 60.4f, 61.9f, KernelShape::none, false, true},
        KernelShape{"inverted", 18.0f, 16.0f, 3.3f, 140.6f, KernelShape::inverted, true, false},
        KernelShape{"nanSides", 18.0f, 16.0f, 3.3f, 140.6f, KernelShape::nanSides, true, true},
        KernelShape{"farEdges", 18.0f, 16.0f, 3.3f, 140.6f, KernelShape::farEdges, true, false},
        KernelShape{"pastTheClip", 25.0f, 40.0f, -20.5f, 170.5f, KernelShape::none, true, true}),
    [] (const auto& p) { return std::string (p.param.name); });
} // namespace

// Fills that end on the image's last columns (every remainder of four) and reach past its first
// and last rows, the clip the whole image, in strips that leave walks of every length (so of
// every remainder of the rows a kernel takes a step): nothing outside is touched and each pixel
// is as the one-column kernel writes it.
TEST (FourColumnsAtTheImageEdges, WriteThePixelsOfOneColumnAtATime)
{
    // The widths leave remainders of 1, 2, 3 and 0 after groups of four, so the last group has to
    // be cut short by one, two or three columns or fits exactly.
    for (int width : {61, 62, 63, 64})
        for (int height : {17, 40})
            for (float lift : {-30.0f, 0.0f, 9.0f, 30.0f})
            {
                juce::Image background (juce::Image::ARGB, width, height, false, juce::SoftwareImageType ());
                // The seed depends on the size alone, so the four lifts of one size are drawn over
                // the same background.
                juce::Random random (width * 100 + height);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        background.setPixelAt (x, y,
                                               juce::Colour ((juce::uint32) random.nextInt ())
                                                   .withAlpha ((juce::uint8) (64 + random.nextInt (192))));
                std::vector<HiddenRows::Span> spans ((size_t) width * HiddenRows::perColumn);
                // These runs reach beyond the image: one hides the last three rows and goes on 50
                // further, the other comes from 50 rows above and ends after row 1. The part
                // outside has to be cut off before it is used as a row number.
                for (int X = 0; X < width; ++X)
                    if (X % 5 == 2)
                        spans[(size_t) X * 3] = {height - 3, height + 50};
                    else if (X % 5 == 3)
                        spans[(size_t) X * 3] = {-50, 2};
                const HiddenRows hidden{0, width, spans.data ()};
                auto paint = [&] (bool oneColumn, int strip, bool hide)
                {
                    auto image = background.createCopy ();
                    juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
                    RibbonCanvas canvas;
                    canvas.bits = &bits;
                    canvas.clip = image.getBounds ();
                    canvas.oneColumnAtATime = oneColumn;
                    canvas.hidden = hide ? &hidden : nullptr;
                    FillQueue queue;
                    if (strip > 0)
                        canvas.queue = &queue;
                    std::vector<float> xs, tops, bottoms;
                    for (int k = 0; k <= 40; ++k)
                    {
                        const float t = (float) k / 40.0f;
                        // The ribbon begins 13.3 columns before the right border and ends 6.7
                        // behind it, so the last column of the image is whole and the fill stops
                        // because of the clip, not because of the shape.
                        xs.push_back (width - 13.3f + 20.0f * t);
                        const float y = (float) height * 0.5f + lift * std::sin (t * 7.0f);
                        // The ribbon is twice as tall as the image. With no lift both edges lie
                        // half an image height outside; with a lift of 30 and 17 rows an edge
                        // comes into view in some columns and leaves others empty.
                        tops.push_back (y - (float) height);
                        bottoms.push_back (y + (float) height);
                    }
                    RibbonRaster body;
                    if (! body.sample (canvas, xs.data (), tops.data (), bottoms.data (), xs.size ()))
                        return image;
                    std::vector<float> mid (body.upper.size ());
                    // The middle between the edges serves as the band's lower border and then as
                    // the top of the second fill, so this border runs through the image where the
                    // outer edges do not.
                    for (size_t k = 0; k < mid.size (); ++k)
                        mid[k] = 0.5f * (body.upper[k] + body.lower[k]);
                    const RibbonRaster::Overlay bands[] = {
                        {body.upper.data (), mid.data (), juce::PixelARGB (80, 20, 20, 20), true, false}};
                    const std::vector<juce::PixelARGB> table{juce::PixelARGB (255, 200, 10, 10),
                                                             juce::PixelARGB (200, 10, 150, 10)};
                    body.fillShaded (canvas, body.upper, body.lower, RibbonRaster::Shade::bands, table, 0, bands, 1);
                    // The band ends where this fill begins, so here it lies above the body it is
                    // drawn with, meeting it in the partly covered pixels of the middle.
                    body.fill (canvas, mid, body.lower, juce::PixelARGB (255, 1, 2, 3), nullptr, bands, 1);
                    for (int top = 0; strip > 0 && top < height; top += strip)
                        queue.writeRows (top, juce::jmin (height, top + strip));
                    return image;
                };
                for (bool hide : {false, true})
                {
                    // A reference for each setting of the hidden rows, written at once by the
                    // one-column kernel, since hiding changes which pixels are right.
                    const auto reference = paint (true, 0, hide);
                    withEachFillKernel (
                        [&] (const char* kernel)
                        {
                            // Strip 0 writes at once without a queue, and 64 is taller than either
                            // image, so everything is recorded and then written in a single strip.
                            // Strips of one row leave a kernel that takes several rows a step
                            // nothing but remainders.
                            for (int strip : {0, 1, 2, 3, 5, 64})
                            {
                                const auto four = paint (false, strip, hide);
                                int differing = 0;
                                for (int y = 0; y < height; ++y)
                                    for (int x = 0; x < width; ++x)
                                        differing += reference.getPixelAt (x, y) != four.getPixelAt (x, y);
                                EXPECT_EQ (differing, 0) << kernel << " " << width << "x" << height << " lift " << lift
                                                         << " strip " << strip << " hide " << hide;
                            }
                        });
                }
            }
}
