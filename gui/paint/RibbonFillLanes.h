#pragma once

#include "gui/paint/RibbonFills.h"

#include <cstring>
#include <limits>

#if defined(__SSE2__)
namespace quirkstave::ribbonfills
{
// Solid and banded fills, four adjacent columns at a time: one SSE lane per column, row by row
// down the rows any of the four reaches. Each lane's coverage is the one-column kernel's float
// arithmetic, operation for operation, so its level is the same number, and the four pixels are
// blended as PixelARGB::blend does it. A lane a row is not for (beyond its column's rows, hidden,
// covered right after) gets level 0, which leaves its pixel exactly as it was.
namespace four
{
using Floats = __m128;
using Ints = __m128i;

forcedinline Floats splat (float v) noexcept
{
    return _mm_set1_ps (v);
}
forcedinline Ints splat (int v) noexcept
{
    return _mm_set1_epi32 (v);
}

// std::min (v, hi) / juce::jmin (v, hi) and std::max (v, lo) / juce::jmax (v, lo), NaNs as they
// treat them.
forcedinline Floats atMost (Floats v, Floats hi) noexcept
{
    return _mm_min_ps (hi, v);
}
forcedinline Floats atLeast (Floats v, Floats lo) noexcept
{
    return _mm_max_ps (lo, v);
}
forcedinline Floats unit (Floats v) noexcept
{
    return atMost (atLeast (v, _mm_setzero_ps ()), splat (1.0f));
}
forcedinline Floats pick (Floats mask, Floats yes, Floats no) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, yes), _mm_andnot_ps (mask, no));
}
forcedinline Ints pick (Ints mask, Ints yes, Ints no) noexcept
{
    return _mm_or_si128 (_mm_and_si128 (mask, yes), _mm_andnot_si128 (mask, no));
}
forcedinline Ints largest (Ints a, Ints b) noexcept
{
    return pick (_mm_cmpgt_epi32 (a, b), a, b);
}
forcedinline Ints smallest (Ints a, Ints b) noexcept
{
    return pick (_mm_cmplt_epi32 (a, b), a, b);
}

// floorToInt and ceilToInt, lane by lane.
forcedinline Ints floors (Floats y) noexcept
{
    const Ints t = _mm_cvttps_epi32 (y);
    return _mm_add_epi32 (t, _mm_castps_si128 (_mm_cmpgt_ps (_mm_cvtepi32_ps (t), y)));
}
forcedinline Ints ceils (Floats y) noexcept
{
    const Ints t = _mm_cvttps_epi32 (y);
    return _mm_sub_epi32 (t, _mm_castps_si128 (_mm_cmplt_ps (_mm_cvtepi32_ps (t), y)));
}

// Lanes whose row is from..to.
forcedinline Ints within (Ints y, Ints from, Ints to) noexcept
{
    return _mm_andnot_si128 (_mm_cmpgt_epi32 (from, y), _mm_cmpgt_epi32 (to, y));
}

// The four column sides from p on; those past the n that exist are NaN, so their lanes write nothing.
forcedinline Floats sides (const float* p, int n) noexcept
{
    if (n == 4)
        return _mm_loadu_ps (p);
    // Built in registers: four stores read back as one load would stall.
    const float none = std::numeric_limits<float>::quiet_NaN ();
    return _mm_setr_ps (p[0], n > 1 ? p[1] : none, n > 2 ? p[2] : none, none);
}

forcedinline Floats nearEdges (Floats y) noexcept
{
    return atMost (atLeast (y, splat (-farEdge)), splat (farEdge));
}

// steepness, lane by lane.
forcedinline Floats steepnesses (Floats a, Floats b) noexcept
{
    const Floats difference = _mm_sub_ps (a, b);
    const Floats level = _mm_cmplt_ps (_mm_and_ps (difference, _mm_castsi128_ps (splat (0x7fffffff))), splat (0.0001f));
    return _mm_andnot_ps (level, _mm_div_ps (splat (1.0f), difference));
}

// areaBelow, lane by lane; yPlusOne is the row's y + 1.
forcedinline Floats areasBelow (Floats yPlusOne, Floats a, Floats b, Floats steep) noexcept
{
    const Floats vl = _mm_sub_ps (yPlusOne, a), vr = _mm_sub_ps (yPlusOne, b);
    const Floats half = splat (0.5f);
    const Floats level = unit (_mm_mul_ps (half, _mm_add_ps (vl, vr)));
    auto antiderivative = [half] (Floats v)
    {
        const Floats c = unit (v);
        return atLeast (_mm_sub_ps (v, half), _mm_mul_ps (_mm_mul_ps (half, c), c));
    };
    const Floats sloped = _mm_mul_ps (_mm_sub_ps (antiderivative (vr), antiderivative (vl)), steep);
    return pick (_mm_cmpeq_ps (steep, _mm_setzero_ps ()), level, sloped);
}

// Which ways an edge's lanes work out their areas: some level (steep 0), some sloped.
enum Forms
{
    levelForm = 1,
    slopedForm = 2
};

forcedinline int formsOf (Floats steep, Ints live) noexcept
{
    const int level = _mm_movemask_ps (_mm_cmpeq_ps (steep, _mm_setzero_ps ()));
    const int lanes = _mm_movemask_ps (_mm_castsi128_ps (live));
    return ((level & lanes) != 0 ? levelForm : 0) | ((~level & lanes) != 0 ? slopedForm : 0);
}

// areasBelow, working out only the forms some lane needs.
forcedinline Floats areasBelow (Floats yPlusOne, Floats a, Floats b, Floats steep, int forms) noexcept
{
    if (forms == levelForm)
        return unit (_mm_mul_ps (splat (0.5f), _mm_add_ps (_mm_sub_ps (yPlusOne, a), _mm_sub_ps (yPlusOne, b))));
    if (forms != slopedForm)
        return areasBelow (yPlusOne, a, b, steep);
    const Floats half = splat (0.5f);
    auto antiderivative = [half] (Floats v)
    {
        const Floats c = unit (v);
        return atLeast (_mm_sub_ps (v, half), _mm_mul_ps (_mm_mul_ps (half, c), c));
    };
    return _mm_mul_ps (
        _mm_sub_ps (antiderivative (_mm_sub_ps (yPlusOne, b)), antiderivative (_mm_sub_ps (yPlusOne, a))), steep);
}

// The blend level of a coverage at a column's h: 0 to 255, and 256 for 255 (the colour as it is).
forcedinline Ints levels (Floats coverage, Floats h) noexcept
{
    const Ints level =
        _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (_mm_mul_ps (unit (coverage), h), splat (255.0f)), splat (0.5f)));
    return _mm_sub_epi32 (level, _mm_cmpgt_epi32 (level, splat (254)));
}

// Four pixels, each blended with its colour (premultiplied) at its level (0 to 256), as
// PixelARGB::blend (colour, level) does it: per channel in 16-bit lanes, saturating to 255 as the
// blend clamps.
forcedinline Ints blend (Ints pixels, Ints colours, Ints level) noexcept
{
    const Ints zero = _mm_setzero_si128 ();
    Ints perPixel = _mm_packs_epi32 (level, level);
    perPixel = _mm_unpacklo_epi16 (perPixel, perPixel);
    const Ints levelLo = _mm_unpacklo_epi32 (perPixel, perPixel), levelHi = _mm_unpackhi_epi32 (perPixel, perPixel);
    const Ints sourceLo = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (colours, zero), levelLo), 8);
    const Ints sourceHi = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (colours, zero), levelHi), 8);
    const Ints lo = pixelblend::over (sourceLo, pixelblend::throughOf (sourceLo), _mm_unpacklo_epi8 (pixels, zero));
    const Ints hi = pixelblend::over (sourceHi, pixelblend::throughOf (sourceHi), _mm_unpackhi_epi8 (pixels, zero));
    return _mm_packus_epi16 (lo, hi);
}

// One layer (the fill or a band) in four columns: its edges, and the rows each lane writes.
struct Layer
{
    Floats a, b, c, d; // the upper edge at the columns' left and right sides, then the lower
    Floats upperSteep, lowerSteep;
    Ints upperEnd,
        lowerStart; // rows from upperEnd are wholly under the upper edge, rows before lowerStart over the lower
    Ints from, to;  // empty where the lane writes nothing
    int upperForms, lowerForms;
};

// The rows no later note hides, where they are not one run per lane (those are taken into each
// layer's rows), and for the fill, those an opaque shape drawn next covers wholly.
struct RowMask
{
    int runs = 0;
    Ints from[HiddenRows::perColumn + 1], to[HiddenRows::perColumn + 1];
    Ints ownFrom, ownTo;
};

// Sets the layer up from its edges (clamped, no NaN where live is set) as paintColumn does;
// false when no lane writes a row.
forcedinline bool makeLayer (Layer& layer, Floats a, Floats b, Floats c, Floats d, Floats upperSteep, Floats lowerSteep,
                             Ints live, Floats clipTop, Floats clipBottom, const Ints* visibleFrom,
                             const Ints* visibleTo) noexcept
{
    layer.a = a, layer.b = b, layer.c = c, layer.d = d;
    layer.upperSteep = upperSteep, layer.lowerSteep = lowerSteep;
    live = _mm_and_si128 (live, _mm_castps_si128 (_mm_or_ps (_mm_cmplt_ps (a, c), _mm_cmplt_ps (b, d))));
    Ints from = floors (atLeast (atMost (a, b), clipTop)), to = ceils (atMost (atLeast (c, d), clipBottom));
    if (visibleFrom != nullptr)
    {
        from = largest (from, *visibleFrom);
        to = smallest (to, *visibleTo);
    }
    live = _mm_and_si128 (live, _mm_cmpgt_epi32 (to, from));
    if (_mm_movemask_ps (_mm_castsi128_ps (live)) == 0)
        return false;
    layer.from = _mm_and_si128 (from, live);
    layer.to = _mm_and_si128 (to, live);
    layer.upperEnd = ceils (atLeast (a, b));
    layer.lowerStart = floors (atMost (c, d));
    layer.upperForms = formsOf (upperSteep, live);
    layer.lowerForms = formsOf (lowerSteep, live);
    return true;
}

// The colour of each lane at a row: one for all rows, or the banded shade's band per lane.
struct OneColour
{
    Ints colours;
    forcedinline Ints at (Floats) const noexcept { return colours; }
};

struct BandColours
{
    const juce::PixelARGB* bands;
    Floats start, perPixel, last;
    forcedinline Ints at (Floats y) const noexcept
    {
        const Floats place = _mm_mul_ps (_mm_sub_ps (_mm_add_ps (y, splat (0.5f)), start), perPixel);
        const Ints index = _mm_cvttps_epi32 (atMost (_mm_max_ps (place, _mm_setzero_ps ()), last));
        alignas (16) int k[4];
        _mm_store_si128 (reinterpret_cast<Ints*> (k), index);
        return _mm_setr_epi32 ((int) bands[k[0]].getNativeARGB (), (int) bands[k[1]].getNativeARGB (),
                               (int) bands[k[2]].getNativeARGB (), (int) bands[k[3]].getNativeARGB ());
    }
};

// A colour for each row, each lane's at its own row (clamped to the table, as RowShade is).
struct RowColours
{
    const juce::PixelARGB* table;
    int rowBase, last;
    forcedinline Ints at (Floats y) const noexcept
    {
        const Ints index = smallest (
            largest (_mm_sub_epi32 (_mm_cvttps_epi32 (y), splat (rowBase)), _mm_setzero_si128 ()), splat (last));
        alignas (16) int k[4];
        _mm_store_si128 (reinterpret_cast<Ints*> (k), index);
        return _mm_setr_epi32 ((int) table[k[0]].getNativeARGB (), (int) table[k[1]].getNativeARGB (),
                               (int) table[k[2]].getNativeARGB (), (int) table[k[3]].getNativeARGB ());
    }
};

// A repeated tile, each lane's pixel at its own column and row: the tile's rows written on past
// their end (stride pixels each), so the four columns' pixels of a row lie side by side from the
// first's place along it. The rows are whole numbers, so the float arithmetic below is exact.
struct TileColours
{
    const juce::uint32* wrapped;
    float stride, height, perHeight, tileY;
    Floats along; // each lane's place along a row of wrapped
    // The lanes' places in wrapped at rows y (whole numbers, each lane its own).
    forcedinline Floats places (Floats y) const noexcept
    {
        const Floats n = _mm_sub_ps (y, splat (tileY));
        const Floats q = _mm_cvtepi32_ps (floors (_mm_mul_ps (n, splat (perHeight))));
        Floats v = _mm_sub_ps (n, _mm_mul_ps (q, splat (height)));
        // The reciprocal may put q one off a whole number of tiles: brought back into the tile.
        v = _mm_add_ps (v, _mm_and_ps (_mm_cmplt_ps (v, _mm_setzero_ps ()), splat (height)));
        v = _mm_sub_ps (v, _mm_and_ps (_mm_cmpge_ps (v, splat (height)), splat (height)));
        return _mm_add_ps (_mm_mul_ps (v, splat (stride)), along);
    }
    forcedinline Ints at (Floats y) const noexcept
    {
        alignas (16) int k[4];
        _mm_store_si128 (reinterpret_cast<Ints*> (k), _mm_cvttps_epi32 (places (y)));
        return _mm_setr_epi32 ((int) wrapped[k[0]], (int) wrapped[k[1]], (int) wrapped[k[2]], (int) wrapped[k[3]]);
    }
};

// The four lanes walk rows of their own columns side by side, each from its own first row: a step
// reads and writes one pixel per lane. Each lane's window of rows is as long as the longest lane's
// run and lies inside the clip in its own column; rows it has nothing for get level 0 and keep
// their pixels.
struct Walk
{
    juce::uint8* row; // lane 0's column, moving down a row a step
    size_t offset[4]; // each lane's pixel from there
    Ints first;       // each lane's first row
    int length;       // steps
};

forcedinline int largestLane (Ints v) noexcept
{
    v = largest (v, _mm_shuffle_epi32 (v, _MM_SHUFFLE (1, 0, 3, 2)));
    v = largest (v, _mm_shuffle_epi32 (v, _MM_SHUFFLE (2, 3, 0, 1)));
    return _mm_cvtsi128_si32 (v);
}

// Rows start..end of each lane (empty where end <= start); false when none has any. A lane past
// the fill's last column walks lane 0's pixels, and is written before it, so lane 0's stands.
forcedinline bool startWalk (Walk& walk, juce::uint8* column, size_t stride, int n, Ints start, Ints end, int clipTop,
                             int clipBottom) noexcept
{
    const Ints has = _mm_cmpgt_epi32 (end, start);
    walk.length = largestLane (_mm_and_si128 (_mm_sub_epi32 (end, start), has));
    if (walk.length <= 0)
        return false;
    walk.first = pick (has, smallest (start, splat (clipBottom - walk.length)), splat (clipTop));
    alignas (16) int first[4];
    _mm_store_si128 (reinterpret_cast<Ints*> (first), walk.first);
    walk.row = column;
    walk.offset[0] = (size_t) first[0] * stride;
    for (int j = 1; j < 4; ++j)
        walk.offset[j] = j < n ? (size_t) j * sizeof (juce::uint32) + (size_t) first[j] * stride : walk.offset[0];
    return true;
}

forcedinline Ints gather (const Walk& walk) noexcept
{
    juce::uint32 p[4];
    for (int j = 0; j < 4; ++j)
        std::memcpy (p + j, walk.row + walk.offset[j], sizeof (juce::uint32));
    return _mm_unpacklo_epi64 (_mm_unpacklo_epi32 (_mm_cvtsi32_si128 ((int) p[0]), _mm_cvtsi32_si128 ((int) p[1])),
                               _mm_unpacklo_epi32 (_mm_cvtsi32_si128 ((int) p[2]), _mm_cvtsi32_si128 ((int) p[3])));
}

forcedinline void scatter (const Walk& walk, Ints pixels) noexcept
{
    const juce::uint32 p[4] = {(juce::uint32) _mm_cvtsi128_si32 (pixels),
                               (juce::uint32) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (pixels, 1)),
                               (juce::uint32) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (pixels, 2)),
                               (juce::uint32) _mm_cvtsi128_si32 (_mm_shuffle_epi32 (pixels, 3))};
    for (int j = 4; --j >= 0;)
        std::memcpy (walk.row + walk.offset[j], p + j, sizeof (juce::uint32));
}

// Row y of each lane of a layer (rows start..end), one step of a walk. The arithmetic of an edge is
// done where some lane that writes crosses it; elsewhere its part is whole.
template <typename Colours>
forcedinline void layerRow (const Walk& walk, Ints y, Ints start, Ints end, const Layer& layer, const RowMask& mask,
                            Floats h, Ints whole, bool wholeOpaque, const Colours& colours) noexcept
{
    Ints writes = within (y, start, end);
    if (mask.runs > 0)
    {
        Ints visible = within (y, mask.from[0], mask.to[0]);
        for (int r = 1; r < mask.runs; ++r)
            visible = _mm_or_si128 (visible, within (y, mask.from[r], mask.to[r]));
        writes = _mm_and_si128 (writes, visible);
    }
    const int writing = _mm_movemask_ps (_mm_castsi128_ps (writes));
    if (writing == 0)
        return;
    const Ints one = splat (1);
    const Floats yf = _mm_cvtepi32_ps (y);
    const Ints crossesUpper = _mm_cmpgt_epi32 (layer.upperEnd, y);
    const Ints crossesLower = _mm_cmpgt_epi32 (_mm_add_epi32 (y, one), layer.lowerStart);
    const int upper = _mm_movemask_ps (_mm_castsi128_ps (crossesUpper)) & writing;
    const int lower = _mm_movemask_ps (_mm_castsi128_ps (crossesLower)) & writing;
    if ((upper | lower) == 0 && writing == 15 && wholeOpaque)
        return scatter (walk, colours.at (yf)); // what the blend gives, whatever was there
    Ints level = whole;
    if ((upper | lower) != 0)
    {
        const Floats below = _mm_add_ps (yf, splat (1.0f));
        Floats under = splat (1.0f), over = _mm_setzero_ps ();
        if (upper != 0)
            under = pick (_mm_castsi128_ps (crossesUpper),
                          areasBelow (below, layer.a, layer.b, layer.upperSteep, layer.upperForms), under);
        if (lower != 0)
            over = pick (_mm_castsi128_ps (crossesLower),
                         areasBelow (below, layer.c, layer.d, layer.lowerSteep, layer.lowerForms), over);
        level = levels (_mm_sub_ps (under, over), h);
    }
    scatter (walk, blend (gather (walk), colours.at (yf), _mm_and_si128 (level, writes)));
}

// Rows start..end of each lane of a layer.
template <typename Colours>
forcedinline void layerRows (juce::uint8* column, size_t stride, int n, Ints start, Ints end, int clipTop,
                             int clipBottom, const Layer& layer, const RowMask& mask, Floats h, Ints whole,
                             bool wholeOpaque, const Colours& colours) noexcept
{
    Walk walk;
    if (! startWalk (walk, column, stride, n, start, end, clipTop, clipBottom))
        return;
    Ints y = walk.first;
    for (int t = 0; t < walk.length; ++t, y = _mm_add_epi32 (y, splat (1)), walk.row += stride)
        layerRow (walk, y, start, end, layer, mask, h, whole, wholeOpaque, colours);
}

// The AVX2 form of layerRows, two rows a step, defined with the AVX2 fills: only they walk two
// rows a step (and only they instantiate walkRows<2>).
namespace wide
{
template <typename Colours>
__attribute__ ((target ("avx2"))) void layerRows (juce::uint8* column, size_t stride, int n, Ints start, Ints end,
                                                  int clipTop, int clipBottom, const Layer& layer, const RowMask& mask,
                                                  Floats h, Ints whole, bool wholeOpaque,
                                                  const Colours& colours) noexcept;
} // namespace wide

// A layer's rows, walked one or two rows a step.
template <int rowsPerStep, typename Colours>
forcedinline void walkRows (juce::uint8* column, size_t stride, int n, Ints start, Ints end, int clipTop,
                            int clipBottom, const Layer& layer, const RowMask& mask, Floats h, Ints whole,
                            bool wholeOpaque, const Colours& colours) noexcept
{
    if constexpr (rowsPerStep == 2)
        return wide::layerRows (column, stride, n, start, end, clipTop, clipBottom, layer, mask, h, whole, wholeOpaque,
                                colours);
    layerRows (column, stride, n, start, end, clipTop, clipBottom, layer, mask, h, whole, wholeOpaque, colours);
}

// A layer's rows, walked once, or for the fill, in two walks around the rows covered next (a
// lane covering none walks all its rows in the first).
template <int rowsPerStep, typename Colours>
forcedinline void writeLayer (juce::uint8* column, size_t stride, int n, int clipTop, int clipBottom,
                              const Layer& layer, const RowMask& mask, bool owned, Floats h, Ints whole,
                              bool wholeOpaque, const Colours& colours) noexcept
{
    if (! owned)
        return walkRows<rowsPerStep> (column, stride, n, layer.from, layer.to, clipTop, clipBottom, layer, mask, h,
                                      whole, wholeOpaque, colours);
    const Ints covers = _mm_cmpgt_epi32 (mask.ownTo, mask.ownFrom);
    const Ints coverFrom = smallest (largest (pick (covers, mask.ownFrom, layer.to), layer.from), layer.to);
    const Ints coverTo = smallest (largest (pick (covers, mask.ownTo, layer.to), coverFrom), layer.to);
    walkRows<rowsPerStep> (column, stride, n, layer.from, coverFrom, clipTop, clipBottom, layer, mask, h, whole,
                           wholeOpaque, colours);
    walkRows<rowsPerStep> (column, stride, n, coverTo, layer.to, clipTop, clipBottom, layer, mask, h, whole,
                           wholeOpaque, colours);
}
} // namespace four
} // namespace quirkstave::ribbonfills
#endif
