/*
 * Writes a ribbon's fill and its overlay bands into the bitmap, working on groups of four
 * neighbouring columns. fillFour first has any solid inner block or level covered run written
 * along its rows, then walks the groups. For a group it turns edges into lanes, drops lanes with
 * nothing to draw, builds a mask of visible and owned rows, and hands a Layer to writeLayer for
 * the fill and then for the bands in order. Row-wise and column-wise writing must divide the
 * pixels exactly between them, since blending a pixel twice would change it. The edge arrays hold
 * one value more than there are columns, as column i lies between sides i and i + 1.
 */
#pragma once

#include "gui/paint/RibbonFillLanes.h"

#include <array>
#include <cstring>
#include <limits>
#include <type_traits>

// The ribbon raster's fills four columns at a time, on the lanes of RibbonFillLanes.h, built in
// RibbonRaster.cpp and, two rows a step, in the roll's AVX2 file. Internal to the roll's painters.
#if defined(__SSE2__)
namespace quirkstave::ribbonfills
{
// fillBetween for the solid, banded, row and tiled shades, four columns at a time; the same pixels.
// width pixels from row on, each blended with colours at level, four at a time.
forcedinline void blendAlong (juce::uint8* row, int width, four::Ints colours, four::Ints level) noexcept
{
    using namespace four;
    // Whole groups go first, through unaligned loads, because a row may start at any pixel.
    int x = 0;
    for (; x + 4 <= width; x += 4)
    {
        auto* at = reinterpret_cast<Ints*> (row + (size_t) x * sizeof (juce::uint32));
        _mm_storeu_si128 (at, blend (_mm_loadu_si128 (at), colours, level));
    }
    if (x < width)
    {
        // The last one to three pixels are blended in a padded copy, and just their bytes go back.
        // With width 7, x stops at 4, bytes is 12, and the fourth lane's result is thrown away, so
        // nothing past the row's end is read or written.
        alignas (16) juce::uint32 p[4] = {};
        const size_t bytes = (size_t) (width - x) * sizeof (juce::uint32);
        std::memcpy (p, row + (size_t) x * sizeof (juce::uint32), bytes);
        _mm_store_si128 (reinterpret_cast<Ints*> (p),
                         blend (_mm_load_si128 (reinterpret_cast<const Ints*> (p)), colours, level));
        std::memcpy (row + (size_t) x * sizeof (juce::uint32), p, bytes);
    }
}

// A band's edge at column side k: its own, or the fill's where it shares it.
forcedinline const float* bandEdge (const Span& fillSpan, const RibbonRaster::Overlay& band, bool upper) noexcept
{
    // The pointer is indexed by column side, counted from the fill's first column. A shared edge
    // must be taken from the fill, as the band's own array is not consulted for it.
    return upper ? (band.sharesUpper ? fillSpan.top : band.top) : (band.sharesLower ? fillSpan.bottom : band.bottom);
}

// Whether later notes hide some of a block's rows (it is then written around them).
inline bool blockPartlyHidden (const RibbonCanvas& canvas, const Span& fillSpan, const Block& block) noexcept
{
    // Rows are half open, so touching is not overlapping: a hidden run 10..20 leaves a block
    // 20..40 clear. One overlapping run in one column is enough to give up on writing along the
    // rows.
    if (canvas.hidden != nullptr)
        for (int k = block.left; k < block.right; ++k)
            if (const auto* spans = canvas.hidden->at (fillSpan.first + k))
                for (int j = 0; j < HiddenRows::perColumn; ++j)
                    if (spans[j].from < block.bottom && spans[j].to > block.top)
                        return true;
    return false;
}

// Whether every band's edges are one finite value at every column side of left..right.
[[gnu::noinline]] inline bool bandsLevelAlong (const Span& fillSpan, int left, int right,
                                               const RibbonRaster::Overlay* overlays, int overlayCount) noexcept
{
    // With no overlays this is true without a look at the edges, which is why fillFour tests
    // overlayCount first.
    for (int o = 0; o < overlayCount; ++o)
        for (const bool upper : {true, false})
        {
            const float* edge = bandEdge (fillSpan, overlays[o], upper);
            const float value = edge[left];
            // Testing the first side is enough, since a later side equal to a finite value is
            // finite too.
            if (! std::isfinite (value))
                return false;
            // The loop includes right, the far side of the block's last column. The comparison is
            // exact, so even a slight slope sends the bands back to the columns.
            for (int k = left + 1; k <= right; ++k)
                if (edge[k] != value)
                    return false;
        }
    return true;
}

// The bands over a block's rows, along each row: a row's level is what layerRow gives a lane
// whose column the block covers (wholly across), and the pixels are blended four at a time.
[[gnu::noinline]] inline void writeBandsAlongBlock (const RibbonCanvas& canvas, const Span& fillSpan,
                                                    const Block& block, const RibbonRaster::Overlay* overlays,
                                                    int overlayCount) noexcept
{
    using namespace four;
    // This relies on bandsLevelAlong and blockPartlyHidden having been asked first: edges are read
    // at the block's left side alone, and no hidden rows are given to makeLayer.
    auto& bits = *canvas.bits;
    const int clipTop = canvas.clip.getY (), clipBottom = canvas.clip.getBottom ();
    const Floats top = splat ((float) clipTop), bottom = splat ((float) clipBottom);
    // The four lanes are fed the same values, so lane 0 speaks for them wherever a single integer
    // is taken out below.
    const Ints live = splat (-1), whole = splat (256);
    const Floats h = splat (1.0f);
    const int X = fillSpan.first + block.left, width = block.right - block.left;
    // Bands are the outer loop, so a pixel under two bands takes the first completely before the
    // second. Swapping them would change the colour where they overlap.
    for (int o = 0; o < overlayCount; ++o)
    {
        const Floats e = nearEdges (splat (bandEdge (fillSpan, overlays[o], true)[block.left]));
        const Floats k = nearEdges (splat (bandEdge (fillSpan, overlays[o], false)[block.left]));
        const Floats steep = steepnesses (e, e);
        Layer layer;
        if (! makeLayer (layer, e, e, k, k, steep, steepnesses (k, k), live, top, bottom, nullptr, nullptr))
            continue;
        // The layer may reach beyond the block; those rows were already written by the column
        // walk, so the band is cut to the block's rows here.
        const int from = juce::jmax (block.top, _mm_cvtsi128_si32 (layer.from)),
                  to = juce::jmin (block.bottom, _mm_cvtsi128_si32 (layer.to));
        const Ints colours = splat ((int) overlays[o].colour.getNativeARGB ());
        for (int Y = from; Y < to; ++Y)
        {
            const Ints y = splat (Y);
            const Floats yf = _mm_cvtepi32_ps (y);
            // A row needs area work only if an edge passes through it. Rows between upperEnd and
            // lowerStart skip it and take the full level of 256.
            const bool crossesUpper = _mm_cvtsi128_si32 (layer.upperEnd) > Y;
            const bool crossesLower = Y + 1 > _mm_cvtsi128_si32 (layer.lowerStart);
            Ints level = whole;
            if (crossesUpper || crossesLower)
            {
                const Floats below = _mm_add_ps (yf, splat (1.0f));
                Floats under = splat (1.0f), over = _mm_setzero_ps ();
                if (crossesUpper)
                    under = areasBelow (below, layer.a, layer.b, layer.upperSteep, layer.upperForms);
                if (crossesLower)
                    over = areasBelow (below, layer.c, layer.d, layer.lowerSteep, layer.lowerForms);
                // Coverage is the part of the row below the upper edge less the part below the
                // lower edge. If the upper leaves 0.75 of the row and the lower takes 0.25, the
                // level is made from 0.5.
                level = levels (_mm_sub_ps (under, over), h);
            }
            // A level of zero would leave the pixels as they are, so the blend is saved.
            if (_mm_cvtsi128_si32 (level) == 0)
                continue;
            blendAlong (bits.getPixelPointer (X, Y), width, colours, level);
        }
    }
}

// The columns around a covered fill's middle whose fill and cover edges are level and alike (a
// plain bar's shadow under its bar), wholly inside both, with no rows a later note hides: their
// rows are all alike, so they are written along the rows, not down the columns.
struct CoveredRun
{
    // Half open, like the row ranges below: from is the first column written and to is the one
    // after the last.
    int from = 0, to = 0;           // column indices of the fill
    int rowFrom = 0, rowTo = 0;     // the rows the fill reaches
    int coverFrom = 0, coverTo = 0; // those of them it leaves to the cover
    four::Layer layer;
};

// Proves the middle column level and clear, then grows the run to the left and right for as long
// as the neighbours match it. On false, run may be partly filled and must not be used.
[[gnu::noinline]] inline bool coveredRunOf (const RibbonCanvas& canvas, const Span& span, const Cover& cover,
                                            CoveredRun& run) noexcept
{
    using namespace four;
    const int clipTop = canvas.clip.getY (), clipBottom = canvas.clip.getBottom ();
    auto edgesAt = [&] (int i, std::array<float, 4>& edges)
    {
        // X is the column on the canvas and m the same column counted in the cover's arrays, whose
        // first column may differ from the fill's.
        const int X = span.first + i, m = X - cover.first;
        // Both shapes must span the full column. A column cut by startX or endX has a partial
        // width, which the run's single full-width level could not express.
        if ((float) X < span.startX || (float) X + 1.0f > span.endX || m < 0 || m >= cover.columns
            || (float) X < cover.startX || (float) X + 1.0f > cover.endX)
            return false;
        edges = {span.top[(size_t) i], span.bottom[(size_t) i], cover.upper[(size_t) m], cover.lower[(size_t) m]};
        for (const float v : edges)
            if (! std::isfinite (v))
                return false;
        // The left sides are known to be finite by now, so equality with the right sides also
        // rules out NaN there.
        return edges[0] == span.top[(size_t) i + 1] && edges[1] == span.bottom[(size_t) i + 1]
               && edges[2] == cover.upper[(size_t) m + 1] && edges[3] == cover.lower[(size_t) m + 1];
    };
    std::array<float, 4> alike{};
    const int middle = span.columns / 2;
    // The count is tested first, so an empty span never has its edges read.
    if (span.columns <= 0 || ! edgesAt (middle, alike))
        return false;
    const Floats a = nearEdges (splat (alike[0])), c = nearEdges (splat (alike[1]));
    const Floats e = nearEdges (splat (alike[2])), p = nearEdges (splat (alike[3]));
    if (! makeLayer (run.layer, a, a, c, c, steepnesses (a, a), steepnesses (c, c), splat (-1), splat ((float) clipTop),
                     splat ((float) clipBottom), nullptr, nullptr))
        return false;
    run.rowFrom = _mm_cvtsi128_si32 (run.layer.from), run.rowTo = _mm_cvtsi128_si32 (run.layer.to);
    // The cover takes just the rows it fills completely: its upper edge is rounded down the canvas
    // and its lower edge up. A cover from 10.3 to 20.7 takes rows 11..20, and the fill still draws
    // rows 10 and 20, which show through the cover's soft edges.
    const int coverFrom =
        _mm_cvtsi128_si32 (ceils (atMost (atLeast (e, splat ((float) clipTop)), splat ((float) clipBottom))));
    const int coverTo =
        _mm_cvtsi128_si32 (floors (atMost (atLeast (p, splat ((float) clipTop)), splat ((float) clipBottom))));
    // Both bounds are forced into the fill's rows, so the two stretches written later cannot
    // overlap. For fill rows 5..30 and cover 11..20 they are 5..11 and 20..30. For fill rows
    // 20..30 and cover 5..12 both bounds become 20, and the second stretch has it all. Without a
    // fully covered row, both become rowTo and the first stretch has it all.
    if (coverTo > coverFrom)
    {
        run.coverFrom = juce::jmin (juce::jmax (coverFrom, run.rowFrom), run.rowTo);
        run.coverTo = juce::jmin (juce::jmax (coverTo, run.coverFrom), run.rowTo);
    }
    else
        run.coverFrom = run.coverTo = run.rowTo;
    auto clear = [&] (int i)
    {
        // Rows hidden anywhere between rowFrom and rowTo rule a column out, even behind the cover,
        // because the run is written without a row mask. Empty spans are passed over.
        if (canvas.hidden == nullptr)
            return true;
        if (const auto* spans = canvas.hidden->at (span.first + i))
            for (int j = 0; j < HiddenRows::perColumn; ++j)
                if (spans[j].to > spans[j].from && spans[j].from < run.rowTo && spans[j].to > run.rowFrom)
                    return false;
        return true;
    };
    if (! clear (middle))
        return false;
    // A column next to the run is alike when it lies inside both shapes and its far side is the
    // middle's (the near side is the run's own): the middle's values are numbers, so equal ones are too.
    auto inside = [&] (int i)
    {
        const int X = span.first + i, m = X - cover.first;
        return ! ((float) X < span.startX || (float) X + 1.0f > span.endX || m < 0 || m >= cover.columns
                  || (float) X < cover.startX || (float) X + 1.0f > cover.endX);
    };
    // offset turns a side of the fill into the same side of the cover. There is no range check
    // here, so inside has to be asked about the column first.
    auto sideAlike = [&, offset = span.first - cover.first] (int side)
    {
        return span.top[(size_t) side] == alike[0] && span.bottom[(size_t) side] == alike[1]
               && cover.upper[(size_t) (side + offset)] == alike[2]
               && cover.lower[(size_t) (side + offset)] == alike[3];
    };
    run.from = middle;
    // The order of the tests matters: run.from > 0 and inside keep the index within both arrays
    // before sideAlike reads them.
    while (run.from > 0 && inside (run.from - 1) && sideAlike (run.from - 1) && clear (run.from - 1))
        --run.from;
    run.to = middle + 1;
    // The far side is now the right one, hence run.to + 1, which can be as high as span.columns,
    // the last side there is.
    while (run.to < span.columns && inside (run.to) && sideAlike (run.to + 1) && clear (run.to))
        ++run.to;
    // Eight columns are two full steps of blendAlong. A shorter run is left to the column walk,
    // which then draws it in full.
    if (run.to - run.from < 8)
        return false;
    return true;
}

// A covered run's rows, each at the level layerRow gives a lane wholly across its column.
[[gnu::noinline]] inline void writeCoveredRun (const RibbonCanvas& canvas, const Span& span, const CoveredRun& run,
                                               juce::PixelARGB colour) noexcept
{
    using namespace four;
    // No hidden rows are looked up here; coveredRunOf accepted a column only if its rows were
    // clear.
    auto& bits = *canvas.bits;
    const Ints colours = splat ((int) colour.getNativeARGB ());
    const auto& layer = run.layer;
    const int X = span.first + run.from, width = run.to - run.from;
    auto rows = [&] (int from, int to)
    {
        for (int Y = from; Y < to; ++Y)
        {
            // As with the bands along a block, lane 0 stands for the whole run, and just the rows
            // an edge passes through have their areas worked out.
            const bool crossesUpper = _mm_cvtsi128_si32 (layer.upperEnd) > Y;
            const bool crossesLower = Y + 1 > _mm_cvtsi128_si32 (layer.lowerStart);
            Ints level = splat (256);
            if (crossesUpper || crossesLower)
            {
                const Floats below = _mm_add_ps (_mm_cvtepi32_ps (splat (Y)), splat (1.0f));
                Floats under = splat (1.0f), over = _mm_setzero_ps ();
                if (crossesUpper)
                    under = areasBelow (below, layer.a, layer.b, layer.upperSteep, layer.upperForms);
                if (crossesLower)
                    over = areasBelow (below, layer.c, layer.d, layer.lowerSteep, layer.lowerForms);
                level = levels (_mm_sub_ps (under, over), splat (1.0f));
            }
            if (_mm_cvtsi128_si32 (level) == 0)
                continue;
            blendAlong (bits.getPixelPointer (X, Y), width, colours, level);
        }
    };
    // The rows between the two calls are left for the opaque shape drawn next. Either stretch may
    // be empty, and then its loop does nothing.
    rows (run.rowFrom, run.coverFrom);
    rows (run.coverTo, run.rowTo);
}

// The shade's type picks the colour source at compile time, so the row loops carry no test for it.
// rowsPerStep is passed through to writeLayer and changes nothing else here.
template <int rowsPerStep, typename Shade>
forcedinline void fillFour (const RibbonCanvas& canvas, const Span& fillSpan, const Shade& shade,
                            const Cover* coveredBy, const RibbonRaster::Overlay* overlays, int overlayCount)
{
    using namespace four;
    constexpr bool banded = std::is_same_v<Shade, BandShade>, tiled = std::is_same_v<Shade, TileShade>,
                   rowed = std::is_same_v<Shade, RowShade>;
    static_assert (banded || tiled || rowed || std::is_same_v<Shade, SolidShade>);
    const int first = fillSpan.first, columns = fillSpan.columns;
    auto& bits = *canvas.bits;
    const int clipTop = canvas.clip.getY (), clipBottom = canvas.clip.getBottom ();
    const size_t stride = (size_t) bits.lineStride;

    // A block is sought only for an uncovered fill whose shade is not banded. Otherwise block
    // keeps its defaults, and the tests of block.right > block.left below turn its handling off.
    Block block;
    if constexpr (! banded)
        if (coveredBy == nullptr)
            block = writeBlock (canvas, fillSpan, shade, overlayCount);
    // The rows the columns leave alone include the block's edge rows. A block of rows 10..30 with
    // edgeTop 1 and edgeBottom 0 is stepped over at 9..30.
    const int blockFrom = block.top - block.edgeTop, blockTo = block.bottom + block.edgeBottom;

    const Floats top = splat ((float) clipTop), bottom = splat ((float) clipBottom);
    const Floats startX = splat (fillSpan.startX), endX = splat (fillSpan.endX), one = splat (1.0f);
    const Ints laneBits = _mm_setr_epi32 (1, 2, 4, 8);
    OneColour solid;
    bool opaque = true; // every colour of the fill
    // A tile's rows, each written on past its end so four pixels from any place lie side by side.
    constexpr int widest = TileShade::widestRow;
    // The array has room for a tile up to widest pixels wide and high, and shrinks to one element
    // for the other shades.
    juce::uint32 wrapped[tiled ? widest * (widest + 3) : 1];
    if constexpr (banded)
        for (int k = 0; k < shade.count; ++k)
            opaque = opaque && shade.bands[k].getAlpha () == 255;
    else if constexpr (rowed)
        for (int k = 0; k <= shade.last; ++k)
            opaque = opaque && shade.table[k].getAlpha () == 255;
    else if constexpr (tiled)
    {
        const auto& tile = shade.tile;
        for (int v = 0; v < tile.height; ++v)
        {
            const auto* row = reinterpret_cast<const juce::PixelARGB*> (tile.getLinePointer (v));
            // A tile 5 wide is stored as 0 1 2 3 4 0 1 2, so a group starting at tile column 4
            // reads 4 0 1 2 in one load, without wrapping lane by lane.
            for (int j = 0; j < tile.width + 3; ++j)
            {
                const auto p = row[j % tile.width];
                wrapped[v * (tile.width + 3) + j] = p.getNativeARGB ();
                opaque = opaque && p.getAlpha () == 255;
            }
        }
    }
    else
    {
        solid.colours = splat ((int) shade.colour.getNativeARGB ());
        opaque = shade.colour.getAlpha () == 255;
    }

    // Bands level all along the block (a plain bar's) are written along its rows after the
    // columns, which leave the block's rows to them: each pixel still takes the fill, then the
    // bands in their order, at the levels the columns would give it.
    const bool bandsAlongBlock = block.right > block.left && overlayCount > 0
                                 && ! blockPartlyHidden (canvas, fillSpan, block)
                                 && bandsLevelAlong (fillSpan, block.left, block.right, overlays, overlayCount);
    // A covered run needs coveredBy set and a block needs it null, so a fill has at most one of
    // them. Overlays rule the run out, because it writes the fill alone and leaves the cover's
    // rows bare.
    CoveredRun coveredRun;
    bool alongCovered = false;
    if constexpr (std::is_same_v<Shade, SolidShade>)
        alongCovered =
            coveredBy != nullptr && overlayCount == 0 && coveredRunOf (canvas, fillSpan, *coveredBy, coveredRun);
    if constexpr (std::is_same_v<Shade, SolidShade>)
        if (alongCovered)
            writeCoveredRun (canvas, fillSpan, coveredRun, shade.colour);

    for (int i = 0; i < columns; i += 4)
    {
        // reach holds a top and a bottom for each reachColumns columns. A stretch wholly above or
        // below the clip is skipped at once, bands included, so the pair must take in both. The
        // step is reachColumns - 4 because the loop adds the other 4.
        if (fillSpan.reach != nullptr && i % reachColumns == 0)
        {
            const float* run = fillSpan.reach + 2 * (i / reachColumns);
            if (run[1] <= (float) clipTop || run[0] >= (float) clipBottom)
            {
                i += reachColumns - 4;
                continue;
            }
        }
        // The last group may have fewer than four columns. n keeps the reads and writes off the
        // lanes beyond the end.
        const int n = std::min (4, columns - i), X0 = first + i;
        // What a group a little further on reads, asked for now: the groups' branches keep the
        // processor from running ahead into them.
        if (canvas.hidden != nullptr)
            if (const auto* later = canvas.hidden->at (X0 + prefetchColumns))
            {
                _mm_prefetch (reinterpret_cast<const char*> (later), _MM_HINT_T0);
                _mm_prefetch (reinterpret_cast<const char*> (later) + 64, _MM_HINT_T0);
            }
        if (i + prefetchColumns < columns)
            for (int o = 0; o < overlayCount; ++o)
            {
                // A shared edge is read from the fill's arrays, so there is nothing of the band's
                // own to fetch.
                if (! overlays[o].sharesUpper)
                    _mm_prefetch (reinterpret_cast<const char*> (overlays[o].top + i + prefetchColumns), _MM_HINT_T0);
                if (! overlays[o].sharesLower)
                    _mm_prefetch (reinterpret_cast<const char*> (overlays[o].bottom + i + prefetchColumns),
                                  _MM_HINT_T0);
            }
        // Left and right sides of the four columns: a to b is the upper edge across each column, c
        // to d the lower.
        Floats a = sides (fillSpan.top + i, n), b = sides (fillSpan.top + i + 1, n);
        Floats c = sides (fillSpan.bottom + i, n), d = sides (fillSpan.bottom + i + 1, n);
        const Floats x = _mm_add_ps (splat ((float) X0), _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f));
        // How much of each column's width the fill spans. With startX 10.25, column 10 gets 0.75,
        // column 11 gets 1, and column 9 gets -0.25, which the test below drops.
        const Floats across = _mm_sub_ps (atMost (_mm_add_ps (x, one), endX), atLeast (x, startX));
        // An ordered comparison fails when either side is NaN, so a column with a missing side is
        // left out, along with its bands.
        Floats usable = _mm_and_ps (_mm_cmpgt_ps (across, _mm_setzero_ps ()),
                                    _mm_and_ps (_mm_cmpord_ps (a, b), _mm_cmpord_ps (c, d)));
        if (alongCovered)
        {
            const Ints index = _mm_add_epi32 (splat (i), _mm_setr_epi32 (0, 1, 2, 3));
            // writeCoveredRun has already blended these columns, and a second pass would darken or
            // thicken them.
            usable = _mm_andnot_ps (_mm_castsi128_ps (within (index, splat (coveredRun.from), splat (coveredRun.to))),
                                    usable);
        }
        // Done after the NaN test, which therefore does not depend on what nearEdges makes of a
        // NaN.
        a = nearEdges (a), b = nearEdges (b), c = nearEdges (c), d = nearEdges (d);
        // The rows the columns and their bands reach inside the clip (a NaN band side passed over).
        Floats upperMost = atMost (a, b), lowerMost = atLeast (c, d);
        // Bands known to lie inside the fill cannot widen its reach, so their edges are not read
        // here.
        for (int o = 0; o < (fillSpan.bandsInside ? 0 : overlayCount); ++o)
        {
            const auto& band = overlays[o];
            if (! band.sharesUpper)
                upperMost = atMost (upperMost, atMost (sides (band.top + i, n), sides (band.top + i + 1, n)));
            if (! band.sharesLower)
                lowerMost = atLeast (lowerMost, atLeast (sides (band.bottom + i, n), sides (band.bottom + i + 1, n)));
        }
        // Clamping to the clip comes before rounding, so far-off edges stay within integer range.
        // Rounding outwards keeps the rows that are touched only in part.
        const Ints reachTop = floors (atMost (atLeast (upperMost, top), bottom));
        const Ints reachBottom = ceils (atMost (atLeast (lowerMost, top), bottom));
        int lanes = _mm_movemask_ps (_mm_and_ps (usable, _mm_castsi128_ps (_mm_cmpgt_epi32 (reachBottom, reachTop))));
        if (lanes == 0)
            continue;

        // The rows later notes leave visible, lane by lane.
        RowMask mask;
        const Ints* visibleFrom = nullptr;
        const Ints* visibleTo = nullptr;
        if (canvas.hidden != nullptr)
        {
            // visibleRows, lane by lane: each lane steps over its column's hidden runs in turn,
            // and the runs left between them are the rows it may write.
            static const HiddenRows::Span noSpans[HiddenRows::perColumn]{};
            // Columns beyond n are not looked up. A lane without hidden rows gets empty spans,
            // which fail the to > from test below and so never move it.
            const HiddenRows::Span* spans[4];
            bool any = false;
            for (int j = 0; j < 4; ++j)
            {
                spans[j] = j < n ? canvas.hidden->at (X0 + j) : nullptr;
                any = any || spans[j] != nullptr;
                if (spans[j] == nullptr)
                    spans[j] = noSpans;
            }
            if (any)
            {
                const Ints zero = _mm_setzero_si128 ();
                // Y is the first row each lane has not yet settled, done marks lanes that have
                // passed their last useful span, and moved marks lanes that stepped over
                // something.
                Ints Y = reachTop, done = zero, moved = zero;
                // Hidden runs leave at most one more gap than their own number: one before each
                // and one after the last.
                constexpr int most = HiddenRows::perColumn + 1;
                Ints runFrom[most], runTo[most];
                for (int k = 0; k < HiddenRows::perColumn; ++k)
                {
                    const Ints from =
                        _mm_setr_epi32 (spans[0][k].from, spans[1][k].from, spans[2][k].from, spans[3][k].from);
                    const Ints to = _mm_setr_epi32 (spans[0][k].to, spans[1][k].to, spans[2][k].to, spans[3][k].to);
                    // The walk needs a column's spans in order from top to bottom. With reach
                    // 10..40 and hidden 15..20 and 30..50, the first step emits 10..15 and moves Y
                    // to 20, the second emits 20..30 and moves Y to 50, which ends the lane.
                    const Ints used = _mm_and_si128 (_mm_cmpgt_epi32 (to, Y), _mm_cmpgt_epi32 (to, from));
                    // A span starting at or below the reach stops the lane without moving Y, so
                    // the rows from Y on are still emitted after the loop.
                    const Ints stops = _mm_andnot_si128 (_mm_cmpgt_epi32 (reachBottom, from), used);
                    const Ints steps = _mm_andnot_si128 (_mm_or_si128 (done, stops), used);
                    const Ints emits = _mm_and_si128 (steps, _mm_cmpgt_epi32 (from, Y));
                    // Lanes that emit nothing get 0..0. The merge further down relies on these
                    // zeros.
                    runFrom[k] = _mm_and_si128 (Y, emits);
                    runTo[k] = _mm_and_si128 (from, emits);
                    moved = _mm_or_si128 (moved, steps);
                    Y = pick (steps, to, Y);
                    done = _mm_or_si128 (
                        done, _mm_or_si128 (stops, _mm_andnot_si128 (_mm_cmpgt_epi32 (reachBottom, Y), steps)));
                }
                // The rows after the last hidden run. A lane hidden down to its end has Y at or
                // past reachBottom and gets none.
                const Ints last = _mm_cmpgt_epi32 (reachBottom, Y);
                runFrom[most - 1] = _mm_and_si128 (Y, last);
                runTo[most - 1] = _mm_and_si128 (reachBottom, last);
                Ints count = zero;
                int emitted = 0; // the runs some lane has
                for (int r = 0; r < most; ++r)
                {
                    const Ints has = _mm_cmpgt_epi32 (runTo[r], runFrom[r]);
                    // has is -1 where a run exists, so subtracting it adds one to the lane's
                    // count.
                    count = _mm_sub_epi32 (count, has);
                    emitted |= (_mm_movemask_ps (_mm_castsi128_ps (has)) & lanes) != 0 ? 1 << r : 0;
                }
                // A lane with no visible run at all is finished, for its bands as well as its
                // fill.
                lanes &= _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpgt_epi32 (count, zero)));
                if (lanes == 0)
                    continue;
                // A lane that stepped over nothing has the rows it reaches.
                if ((_mm_movemask_ps (_mm_castsi128_ps (moved)) & lanes) != 0)
                {
                    // When no live lane has more than one run, the runs are folded into one range
                    // by OR. The unused slots are zero, so 0..0 combined with 20..30 is 20..30.
                    // That range goes to makeLayer, which spares writeLayer a list of runs.
                    if ((_mm_movemask_ps (_mm_castsi128_ps (_mm_cmpgt_epi32 (count, splat (1)))) & lanes) == 0)
                    {
                        mask.from[0] = mask.to[0] = zero;
                        for (int r = 0; r < most; ++r)
                        {
                            mask.from[0] = _mm_or_si128 (mask.from[0], runFrom[r]);
                            mask.to[0] = _mm_or_si128 (mask.to[0], runTo[r]);
                        }
                        visibleFrom = &mask.from[0], visibleTo = &mask.to[0];
                    }
                    else
                        for (int r = 0; r < most; ++r)
                            if ((emitted >> r) & 1)
                            {
                                // Slots that no live lane uses are left out, so the runs are
                                // packed at the front of the mask, still from top to bottom.
                                mask.from[mask.runs] = runFrom[r];
                                mask.to[mask.runs++] = runTo[r];
                            }
                }
            }
        }
        // Spreads the lane bits back into full masks: lanes 5 gives 1 0 4 0 after the AND, which
        // matches laneBits in lanes 0 and 2.
        const Ints live = _mm_cmpeq_epi32 (_mm_and_si128 (splat (lanes), laneBits), laneBits);
        const Floats h = _mm_min_ps (across, one);
        // The level of a row that no edge crosses, from the column's width. A width of 0.5 gives
        // 128, and a full width gives 255, which the next line lifts to 256. The value 255 itself
        // does not occur, so a test for 256 finds the full columns.
        Ints whole = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (h, splat (255.0f)), splat (0.5f)));
        whole = _mm_sub_epi32 (whole, _mm_cmpgt_epi32 (whole, splat (254)));

        // Rows that an opaque fill drawn next covers wholly need nothing now, nor the block.
        bool owned = false;
        if (block.right > block.left)
        {
            // Lanes outside the block get the empty range 0..0, as a group may straddle the
            // block's left or right end.
            const Ints index = _mm_add_epi32 (splat (i), _mm_setr_epi32 (0, 1, 2, 3));
            const Ints inBlock = _mm_and_si128 (live, within (index, splat (block.left), splat (block.right)));
            mask.ownFrom = _mm_and_si128 (splat (blockFrom), inBlock);
            mask.ownTo = _mm_and_si128 (splat (blockTo), inBlock);
            owned = _mm_movemask_epi8 (inBlock) != 0;
        }
        else if (coveredBy != nullptr)
        {
            // The shape's sides at these columns; a column outside it is NaN and covers none.
            const int k = X0 - coveredBy->first;
            auto coverSides = [&] (const float* side, int offset)
            {
                // Four columns inside the shape are loaded in one go. Otherwise each lane is
                // checked: with the shape starting at 100 and X0 at 98, k is -2, lanes 0 and 1
                // become NaN, and lanes 2 and 3 read its first two columns.
                if (k >= 0 && k + 4 <= coveredBy->columns)
                    return _mm_loadu_ps (side + k + offset);
                float v[4];
                for (int j = 0; j < 4; ++j)
                    v[j] = k + j >= 0 && k + j < coveredBy->columns ? side[k + j + offset]
                                                                    : std::numeric_limits<float>::quiet_NaN ();
                return _mm_setr_ps (v[0], v[1], v[2], v[3]);
            };
            Floats e = coverSides (coveredBy->upper, 0), f = coverSides (coveredBy->upper, 1);
            Floats p = coverSides (coveredBy->lower, 0), q = coverSides (coveredBy->lower, 1);
            // A column the shape spans only partly in width is not left to it, since the fill
            // would still show there.
            const Floats inside = _mm_and_ps (_mm_cmpge_ps (x, splat (coveredBy->startX)),
                                              _mm_cmple_ps (_mm_add_ps (x, one), splat (coveredBy->endX)));
            const Floats usableCover = _mm_and_ps (_mm_and_ps (inside, _mm_castsi128_ps (live)),
                                                   _mm_and_ps (_mm_cmpord_ps (e, f), _mm_cmpord_ps (p, q)));
            e = nearEdges (e), f = nearEdges (f), p = nearEdges (p), q = nearEdges (q);
            // A column the shape crosses in less than a row covers none wholly.
            const Ints coverFrom = ceils (atMost (atLeast (atLeast (e, f), top), bottom));
            // The worse side decides. Upper sides 10.2 and 11.6 give 12, lower sides 20.9 and 19.4
            // give 19, so rows 12..19 are left to the shape.
            const Ints coverTo = floors (atMost (atLeast (atMost (p, q), top), bottom));
            const Ints covers = _mm_and_si128 (_mm_castps_si128 (usableCover), _mm_cmpgt_epi32 (coverTo, coverFrom));
            mask.ownFrom = _mm_and_si128 (coverFrom, covers);
            mask.ownTo = _mm_and_si128 (coverTo, covers);
            owned = _mm_movemask_epi8 (covers) != 0;
        }

        auto* column = bits.getPixelPointer (X0, 0);
        // Both conditions are needed: a column of partial width lets what lies beneath show
        // through even when the colour is opaque.
        const bool wholeOpaque = opaque && _mm_movemask_epi8 (_mm_cmpeq_epi32 (whole, splat (256))) == 0xffff;
        const Floats upperSteep = steepnesses (a, b), lowerSteep = steepnesses (c, d);
        Layer layer;
        if (makeLayer (layer, a, b, c, d, upperSteep, lowerSteep, live, top, bottom, visibleFrom, visibleTo))
        {
            if constexpr (banded)
            {
                const Floats half = splat (0.5f);
                const Floats upper = _mm_mul_ps (half, _mm_add_ps (a, b)), lower = _mm_mul_ps (half, _mm_add_ps (c, d));
                // Bands per pixel of height, measured between the midpoints of the column's edges.
                // Five bands over 20 pixels give 0.25, so 8 pixels down is band 2. Where the edges
                // meet or cross, the mask turns the quotient into zero.
                const Floats perPixel = _mm_and_ps (
                    _mm_cmpgt_ps (lower, upper), _mm_div_ps (splat ((float) shade.count), _mm_sub_ps (lower, upper)));
                writeLayer<rowsPerStep> (column, stride, n, clipTop, clipBottom, layer, mask, owned, h, whole,
                                         wholeOpaque,
                                         BandColours{shade.bands, upper, perPixel, splat ((float) (shade.count - 1))});
            }
            else if constexpr (rowed)
                writeLayer<rowsPerStep> (column, stride, n, clipTop, clipBottom, layer, mask, owned, h, whole,
                                         wholeOpaque, RowColours{shade.table, shade.rowBase, shade.last});
            else if constexpr (tiled)
            {
                const auto& tile = shade.tile;
                // The modulo is never negative, even left of the tile's origin: X0 -3 with tileX 0
                // and a width of 8 gives 5. At most it is width - 1, so the group's last lane
                // reads entry width + 2, the last one in a wrapped row.
                const float along = (float) juce::negativeAwareModulo (X0 - shade.tileX, tile.width);
                writeLayer<rowsPerStep> (
                    column, stride, n, clipTop, clipBottom, layer, mask, owned, h, whole, wholeOpaque,
                    TileColours{wrapped, (float) (tile.width + 3), (float) tile.height, 1.0f / (float) tile.height,
                                (float) shade.tileY, _mm_add_ps (splat (along), _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f))});
            }
            else
                writeLayer<rowsPerStep> (column, stride, n, clipTop, clipBottom, layer, mask, owned, h, whole,
                                         wholeOpaque, solid);
        }
        // The bands over the fill, each pixel in their order. An edge a band shares with the
        // fill is the fill's, value for value.
        for (int o = 0; o < overlayCount; ++o)
        {
            const auto& band = overlays[o];
            // A band starts out with the fill's edges and steepness, and replaces just those it
            // does not share. Reusing the same values keeps a shared border free of seams.
            Floats e = a, f = b, k = c, l = d, topSteep = upperSteep, bottomSteep = lowerSteep;
            Floats bandLive = _mm_castsi128_ps (live);
            if (! band.sharesUpper)
            {
                e = sides (band.top + i, n), f = sides (band.top + i + 1, n);
                // A NaN in a band's own edge drops that band from the lane; the fill and the other
                // bands there are unaffected.
                bandLive = _mm_and_ps (bandLive, _mm_cmpord_ps (e, f));
                e = nearEdges (e), f = nearEdges (f);
                topSteep = steepnesses (e, f);
            }
            if (! band.sharesLower)
            {
                k = sides (band.bottom + i, n), l = sides (band.bottom + i + 1, n);
                bandLive = _mm_and_ps (bandLive, _mm_cmpord_ps (k, l));
                k = nearEdges (k), l = nearEdges (l);
                bottomSteep = steepnesses (k, l);
            }
            // The bands leave out the owned rows only when they will be written along the block
            // afterwards. Otherwise they are drawn over the block, which already holds its fill,
            // and over rows left to a covering shape too.
            if (makeLayer (layer, e, f, k, l, topSteep, bottomSteep, _mm_castps_si128 (bandLive), top, bottom,
                           visibleFrom, visibleTo))
                writeLayer<rowsPerStep> (column, stride, n, clipTop, clipBottom, layer, mask, bandsAlongBlock && owned,
                                         h, whole, false, OneColour{splat ((int) band.colour.getNativeARGB ())});
        }
    }
    // The block's fill was in place before the columns began, so its bands can go on now, still in
    // overlay order.
    if (bandsAlongBlock)
        writeBandsAlongBlock (canvas, fillSpan, block, overlays, overlayCount);
}

/** fillFour walking two rows a step, built for AVX2 in RibbonKernelsAvx2.cpp. */
template <typename Shade>
void fillFourWide (const RibbonCanvas& canvas, const Span& fillSpan, const Shade& shade, const Cover* coveredBy,
                   const RibbonRaster::Overlay* overlays, int overlayCount);
// The template has no body in this header, so a call with a further shade type would compile and
// then fail to link. Such a type needs a line here and an instantiation in the AVX2 file. Call
// these only where the processor supports AVX2.
extern template void fillFourWide (const RibbonCanvas&, const Span&, const SolidShade&, const Cover*,
                                   const RibbonRaster::Overlay*, int);
extern template void fillFourWide (const RibbonCanvas&, const Span&, const BandShade&, const Cover*,
                                   const RibbonRaster::Overlay*, int);
extern template void fillFourWide (const RibbonCanvas&, const Span&, const TileShade&, const Cover*,
                                   const RibbonRaster::Overlay*, int);
extern template void fillFourWide (const RibbonCanvas&, const Span&, const RowShade&, const Cover*,
                                   const RibbonRaster::Overlay*, int);
} // namespace quirkstave::ribbonfills
#endif
