#pragma once

#include "gui/paint/PixelBlend.h"
#include "gui/paint/RibbonRaster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#    include <emmintrin.h>
#endif

// The ribbon raster's fills, built in RibbonRaster.cpp and, four columns and two rows a step, in
// the roll's AVX2 file. Internal to the roll's painters.
namespace quirkstave::ribbonfills
{
// jlimit (0, 1, v), NaN included, as a min and a max rather than branches.
forcedinline float clampUnit (float v) noexcept
{
    return std::min (std::max (v, 0.0f), 1.0f);
}

// The part of the pixel row [y, y + 1] x one column that lies below a straight edge running from
// a (left side) to b (right side): the integral of clamp (y + 1 - edge, 0, 1) across the column.
// steep is 1 / (a - b), or 0 for a level edge.
forcedinline float areaBelow (float y, float a, float b, float steep) noexcept
{
    const float vl = y + 1.0f - a, vr = y + 1.0f - b;
    if (steep == 0.0f)
        return clampUnit (0.5f * (vl + vr));
    // 0 up to v = 0, v * v / 2 up to 1, then v - 1/2, without a branch: v - 1/2 is below v * v / 2
    // everywhere but at 1, and v clamped to 0..1 gives 0 and 1/2 at the ends.
    auto antiderivative = [] (float v)
    {
        const float c = std::min (std::max (v, 0.0f), 1.0f);
        return std::max (v - 0.5f, 0.5f * c * c);
    };
    return (antiderivative (vr) - antiderivative (vl)) * steep;
}

inline float steepness (float a, float b) noexcept
{
    return std::abs (a - b) < 0.0001f ? 0.0f : 1.0f / (a - b);
}

// Edges far beyond any image are brought in to here, so the arithmetic on them stays finite and
// their rows convert to int; nothing nearer moves.
constexpr float farEdge = 1.0e7f;

// The edge as the fill uses it; false for a NaN, whose column is left alone.
inline bool usableEdge (float& y) noexcept
{
    if (std::isnan (y))
        return false;
    y = juce::jlimit (-farEdge, farEdge, y);
    return true;
}

// The same for two edges at once, with one test for a NaN among them.
inline bool usableEdges (float& a, float& b) noexcept
{
    if (! ((a == a) & (b == b)))
        return false;
    a = std::min (std::max (a, -farEdge), farEdge);
    b = std::min (std::max (b, -farEdge), farEdge);
    return true;
}
inline bool usableEdges (float& a, float& b, float& c, float& d) noexcept
{
    if (! ((a == a) & (b == b) & (c == c) & (d == d)))
        return false;
    a = std::min (std::max (a, -farEdge), farEdge);
    b = std::min (std::max (b, -farEdge), farEdge);
    c = std::min (std::max (c, -farEdge), farEdge);
    d = std::min (std::max (d, -farEdge), farEdge);
    return true;
}

// The column loop's steps are lambdas that must stay inside it: called for the edge columns of
// every bar, a call each costs more than the few rows they write.
#if defined(__GNUC__)
#    define alwaysInline __attribute__ ((always_inline))
#else
#    define alwaysInline
#endif

// A sampled shape filled opaquely right after a fill: the pixels it covers wholly need nothing.
struct Cover
{
    int first = 0, columns = 0;
    float startX = 0.0f, endX = 0.0f;
    const float* upper = nullptr;
    const float* lower = nullptr;
};

// The columns a fill runs over, and its edges at every column side.
struct Span
{
    int first = 0, columns = 0;
    float startX = 0.0f, endX = 0.0f;
    const float* top = nullptr;
    const float* bottom = nullptr;
    // Set for a recorded fill: the highest top and lowest bottom (bands included) of each run of
    // reachColumns columns, so a strip steps over the runs it cannot reach without reading them.
    const float* reach = nullptr;
    // Set for a recorded fill whose bands lie inside it at every column side: the rows the fill
    // reaches are all the bands reach too.
    bool bandsInside = false;
};

constexpr int reachColumns = 32;
constexpr int prefetchColumns = 8;

// lo and hi widened to the least of top[from..to) and the greatest of bottom[from..to), as jmin
// and jmax one value at a time would (a NaN leaves them as they are); four at a time, since a
// recorded fill goes over every side of it so.
inline void widenReach (const float* top, const float* bottom, size_t from, size_t to, float& lo, float& hi) noexcept
{
    size_t k = from;
#if defined(__SSE2__)
    if (to - from >= 4)
    {
        __m128 l = _mm_set1_ps (lo), h = _mm_set1_ps (hi);
        for (; k + 4 <= to; k += 4)
        {
            // The new value first: minps and maxps give their second operand for a NaN.
            l = _mm_min_ps (_mm_loadu_ps (top + k), l);
            h = _mm_max_ps (_mm_loadu_ps (bottom + k), h);
        }
        l = _mm_min_ps (l, _mm_shuffle_ps (l, l, _MM_SHUFFLE (1, 0, 3, 2)));
        h = _mm_max_ps (h, _mm_shuffle_ps (h, h, _MM_SHUFFLE (1, 0, 3, 2)));
        lo = _mm_cvtss_f32 (_mm_min_ss (l, _mm_shuffle_ps (l, l, _MM_SHUFFLE (2, 3, 0, 1))));
        hi = _mm_cvtss_f32 (_mm_max_ss (h, _mm_shuffle_ps (h, h, _MM_SHUFFLE (2, 3, 0, 1))));
    }
#endif
    for (; k < to; ++k)
    {
        lo = juce::jmin (lo, top[k]);
        hi = juce::jmax (hi, bottom[k]);
    }
}

// Whether over.top[k] >= top[k] and over.bottom[k] <= bottom[k] at every k below sides (false
// where any of them is NaN).
inline bool bandInside (const float* overTop, const float* overBottom, const float* top, const float* bottom,
                        size_t sides) noexcept
{
    size_t k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= sides; k += 4)
    {
        const __m128 inside = _mm_and_ps (_mm_cmpge_ps (_mm_loadu_ps (overTop + k), _mm_loadu_ps (top + k)),
                                          _mm_cmple_ps (_mm_loadu_ps (overBottom + k), _mm_loadu_ps (bottom + k)));
        if (_mm_movemask_ps (inside) != 15)
            return false;
    }
#endif
    for (; k < sides; ++k)
        if (! (overTop[k] >= top[k] && overBottom[k] <= bottom[k]))
            return false;
    return true;
}

// One colour all down a column, as colourAt.
struct ColumnColour
{
    juce::PixelARGB colour;
    juce::PixelARGB operator() (int) const noexcept { return colour; }
};

// count pixels down a column from row, a stride apart, each blended with colour at level (0..256,
// 256 blending it as it is), exactly as PixelARGB::blend does it: two pixels at a time where the
// processor has SSE2.
inline void blendDown (juce::uint8* row, size_t stride, int count, juce::PixelARGB colour, juce::uint32 level) noexcept
{
    int k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128 ();
    // The source scaled by level, and the part of the destination that shows through it, per
    // channel as 16-bit lanes (the blend's even and odd bytes, apart).
    __m128i source = _mm_unpacklo_epi8 (_mm_cvtsi32_si128 ((int) colour.getNativeARGB ()), zero);
    source = _mm_srli_epi16 (_mm_mullo_epi16 (source, _mm_set1_epi16 ((short) level)), 8);
    source = _mm_unpacklo_epi64 (source, source);
    const __m128i through = pixelblend::throughOf (source);
    for (; k + 2 <= count; k += 2, row += 2 * stride)
    {
        auto* first = reinterpret_cast<juce::uint32*> (row);
        auto* second = reinterpret_cast<juce::uint32*> (row + stride);
        __m128i pixels = _mm_unpacklo_epi32 (_mm_cvtsi32_si128 ((int) *first), _mm_cvtsi32_si128 ((int) *second));
        pixels = _mm_unpacklo_epi8 (pixels, zero);
        pixels = pixelblend::over (source, through, pixels);
        // Saturating to 255 is the blend's clamp.
        pixels = _mm_packus_epi16 (pixels, pixels);
        *first = (juce::uint32) _mm_cvtsi128_si32 (pixels);
        *second = (juce::uint32) _mm_cvtsi128_si32 (_mm_srli_si128 (pixels, 4));
    }
#endif
    for (; k < count; ++k, row += stride)
        reinterpret_cast<juce::PixelARGB*> (row)->blend (colour, level);
}

// The block of rows a shade that is the same along each row writes row by row (for a fill that
// nothing covers right after it); the column passes leave its rows alone.
struct Block
{
    int left = 0, right = 0, top = 0, bottom = 0;
    int edgeTop = 0, edgeBottom = 0; // the rows just above and below it written too
};

template <typename Shade>
Block writeBlock (const RibbonCanvas& canvas, const Span& fillSpan, const Shade& shade, int overlayCount)
{
    const int first = fillSpan.first, columns = fillSpan.columns;
    const float startX = fillSpan.startX, endX = fillSpan.endX;
    const float* top = fillSpan.top;
    const float* bottom = fillSpan.bottom;
    auto& bits = *canvas.bits;
    const int clipTop = canvas.clip.getY (), clipBottom = canvas.clip.getBottom ();
    // A shade that is the same along each row fills the block of rows that a run of columns
    // around the middle covers wholly row by row, which is far quicker than down the columns
    // (the plain bars are almost all block).
    int blockLeft = 0, blockRight = 0, blockTop = 0, blockBottom = 0;
    int blockEdgeTop = 0, blockEdgeBottom = 0; // the rows just above and below the block written too
    auto wholeRows = [&] (int i, int& from, int& to)
    {
        const int X = first + i;
        if ((float) X < startX || (float) X + 1.0f > endX)
            return false;
        float a = top[(size_t) i], b = top[(size_t) i + 1], c = bottom[(size_t) i], d = bottom[(size_t) i + 1];
        if (! usableEdges (a, b, c, d))
            return false;
        from = rowFrom (juce::jmax (a, b), clipTop, clipBottom);
        to = rowTo (juce::jmin (c, d), clipTop, clipBottom);
        return to > from;
    };
    const int middle = columns / 2;
    if (columns > 0 && wholeRows (middle, blockTop, blockBottom))
    {
        int from = 0, to = 0;
        blockLeft = middle;
        while (blockLeft > 0 && wholeRows (blockLeft - 1, from, to) && from <= blockTop && to >= blockBottom)
            --blockLeft;
        blockRight = middle + 1;
        while (blockRight < columns && wholeRows (blockRight, from, to) && from <= blockTop && to >= blockBottom)
            ++blockRight;
        const int width = blockRight - blockLeft;
        // Where later notes cover some of the block, it is written column by column around
        // the rows they cover (sorted and apart), not pixel by pixel.
        bool partlyHidden = false;
        if (canvas.hidden != nullptr)
            for (int k = blockLeft; k < blockRight && ! partlyHidden; ++k)
                if (const auto* spans = canvas.hidden->at (first + k))
                    for (int j = 0; j < HiddenRows::perColumn; ++j)
                        partlyHidden = partlyHidden || (spans[j].from < blockBottom && spans[j].to > blockTop);
        if (! partlyHidden)
        {
            for (int Y = blockTop; Y < blockBottom; ++Y)
                shade.run (reinterpret_cast<juce::PixelARGB*> (bits.getPixelPointer (first + blockLeft, Y)),
                           first + blockLeft, Y, width);
            // A level edge along the block (a bar's top and bottom) covers its row alike in
            // every column of the block: that row is a run too, at the level each column
            // would give its pixel there.
            if (overlayCount == 0)
            {
                auto levelAlong = [&] (const float* edge, float& value)
                {
                    value = edge[blockLeft];
                    for (int k = blockLeft + 1; k <= blockRight; ++k)
                        if (edge[k] != value)
                            return false;
                    return usableEdge (value);
                };
                auto clear = [&] (int rowFrom, int rowTo)
                {
                    if (canvas.hidden == nullptr)
                        return true;
                    for (int k = blockLeft; k < blockRight; ++k)
                        if (const auto* spans = canvas.hidden->at (first + k))
                            for (int j = 0; j < HiddenRows::perColumn; ++j)
                                if (spans[j].from < rowTo && spans[j].to > rowFrom)
                                    return false;
                    return true;
                };
                auto edgeRun = [&] (int Y, float coverage)
                {
                    const int level = (int) (clampUnit (coverage) * 255.0f + 0.5f);
                    if (level > 0)
                        shade.runAt (reinterpret_cast<juce::PixelARGB*> (bits.getPixelPointer (first + blockLeft, Y)),
                                     first + blockLeft, Y, width, level);
                };
                float T = 0.0f, B = 0.0f;
                if (levelAlong (top, T) && std::floor (T) + 1.0f == (float) blockTop && blockTop - 1 >= clipTop
                    && clear (blockTop - 1, blockTop))
                {
                    edgeRun (blockTop - 1, areaBelow ((float) (blockTop - 1), T, T, 0.0f));
                    blockEdgeTop = 1;
                }
                if (levelAlong (bottom, B) && std::floor (B) == (float) blockBottom && B > (float) blockBottom
                    && blockBottom < clipBottom && clear (blockBottom, blockBottom + 1))
                {
                    edgeRun (blockBottom, 1.0f - areaBelow ((float) blockBottom, B, B, 0.0f));
                    blockEdgeBottom = 1;
                }
            }
        }
        else
            for (int k = blockLeft; k < blockRight; ++k)
            {
                const int X = first + k;
                auto fillRows = [&] (int rowFrom, int rowTo)
                {
                    auto* row = bits.getPixelPointer (X, rowFrom);
                    for (int Y = rowFrom; Y < rowTo; ++Y, row += bits.lineStride)
                        shade.run (reinterpret_cast<juce::PixelARGB*> (row), X, Y, 1);
                };
                int Y = blockTop;
                if (const auto* spans = canvas.hidden->at (X))
                    for (int j = 0; j < HiddenRows::perColumn && Y < blockBottom; ++j)
                    {
                        if (spans[j].to <= Y || spans[j].to <= spans[j].from)
                            continue;
                        if (spans[j].from >= blockBottom)
                            break;
                        if (spans[j].from > Y)
                            fillRows (Y, spans[j].from);
                        Y = spans[j].to;
                    }
                if (Y < blockBottom)
                    fillRows (Y, blockBottom);
            }
    }
    return {blockLeft, blockRight, blockTop, blockBottom, blockEdgeTop, blockEdgeBottom};
}

// The rows from fromRow to toRow of a column that no later note hides: found once for a fill and
// all its bands.
struct Visible
{
    int count = 0;
    int from[HiddenRows::perColumn + 1], to[HiddenRows::perColumn + 1];
};

forcedinline void visibleRows (const HiddenRows::Span* spans, int fromRow, int toRow, Visible& rows) noexcept
{
    rows.count = 0;
    int Y = fromRow;
    if (spans != nullptr)
        for (int k = 0; k < HiddenRows::perColumn; ++k)
        {
            const auto& span = spans[k];
            if (span.to <= Y || span.to <= span.from)
                continue;
            if (span.from >= toRow)
                break;
            if (span.from > Y)
            {
                rows.from[rows.count] = Y;
                rows.to[rows.count++] = span.from;
            }
            Y = span.to;
            if (Y >= toRow)
                break;
        }
    if (Y < toRow)
    {
        rows.from[rows.count] = Y;
        rows.to[rows.count++] = toRow;
    }
}

// Shade: column (i, upper, lower) once per column, then at (Y) for each of its pixels.
template <typename Shade>
void fillBetween (const RibbonCanvas& canvas, const Span& fillSpan, Shade shade, const Cover* coveredBy,
                  const RibbonRaster::Overlay* overlays, int overlayCount)
{
    const int first = fillSpan.first, columns = fillSpan.columns;
    const float startX = fillSpan.startX, endX = fillSpan.endX;
    const float* top = fillSpan.top;
    const float* bottom = fillSpan.bottom;
    auto& bits = *canvas.bits;
    const int clipTop = canvas.clip.getY (), clipBottom = canvas.clip.getBottom ();

    int blockLeft = 0, blockRight = 0, blockTop = 0, blockBottom = 0, blockEdgeTop = 0, blockEdgeBottom = 0;
    if constexpr (Shade::blockRows)
        if (coveredBy == nullptr)
        {
            const auto block = writeBlock (canvas, fillSpan, shade, overlayCount);
            blockLeft = block.left, blockRight = block.right, blockTop = block.top, blockBottom = block.bottom;
            blockEdgeTop = block.edgeTop, blockEdgeBottom = block.edgeBottom;
        }

    const size_t stride = (size_t) bits.lineStride;

    // One column between two edges (a to b above, c to d below, with their steepness; h of it
    // across): each pixel gets the part of colourAt (Y) that covers it, but for the rows from
    // ownFrom to ownTo and those that are not visible.
    auto paintColumn = [&] (int X, float h, float a, float b, float c, float d, float upperSteep, float lowerSteep,
                            int ownFrom, int ownTo, const Visible& visible, auto&& colourAt) alwaysInline
    {
        if (! (a < c || b < d))
            return;
        const int y0 = juce::jmax (clipTop, floorToInt (juce::jmin (a, b)));
        const int y1 = juce::jmin (clipBottom, ceilToInt (juce::jmax (c, d)));
        if (y1 <= y0)
            return;
        // Rows below upperEnd are wholly under the upper edge, rows above lowerStart wholly
        // over the lower one.
        const int upperEnd = ceilToInt (juce::jmax (a, b)), lowerStart = floorToInt (juce::jmin (c, d));
        auto* column = bits.getPixelPointer (X, 0);
        auto edgeRows = [&] (int from, int to) alwaysInline
        {
            auto* row = column + (size_t) from * stride;
            for (int Y = from; Y < to; ++Y, row += stride)
            {
                const float under = Y >= upperEnd ? 1.0f : areaBelow ((float) Y, a, b, upperSteep);
                const float over = Y + 1 <= lowerStart ? 0.0f : areaBelow ((float) Y, c, d, lowerSteep);
                const int level = (int) (clampUnit (under - over) * h * 255.0f + 0.5f);
                // An extra alpha of 256 blends the colour as it is, which for an opaque one is
                // the colour itself; 0 leaves the pixel alone.
                reinterpret_cast<juce::PixelARGB*> (row)->blend (colourAt (Y),
                                                                 (juce::uint32) (level >= 255 ? 256 : level));
            }
        };
        // Rows from upperEnd to lowerStart are covered across the column's whole height.
        auto fullRows = [&] (int from, int to) alwaysInline
        {
            const int fullLevel = (int) (h * 255.0f + 0.5f);
            auto* row = column + (size_t) from * stride;
            if constexpr (std::is_same_v<std::decay_t<decltype (colourAt)>, ColumnColour>)
            {
                const auto colour = colourAt (from);
                if (fullLevel >= 255 && colour.getAlpha () == 255)
                    for (int Y = from; Y < to; ++Y, row += stride)
                        *reinterpret_cast<juce::PixelARGB*> (row) = colour;
                else if (fullLevel > 0)
                    blendDown (row, stride, to - from, colour, (juce::uint32) (fullLevel >= 255 ? 256 : fullLevel));
            }
            else if (fullLevel >= 255)
                for (int Y = from; Y < to; ++Y, row += stride)
                {
                    const auto colour = colourAt (Y);
                    auto& pixel = *reinterpret_cast<juce::PixelARGB*> (row);
                    if (colour.getAlpha () == 255)
                        pixel = colour; // what the blend would give, without its arithmetic
                    else
                        pixel.blend (colour);
                }
            else if (fullLevel > 0)
                for (int Y = from; Y < to; ++Y, row += stride)
                    reinterpret_cast<juce::PixelARGB*> (row)->blend (colourAt (Y), (juce::uint32) fullLevel);
        };
        auto paintRange = [&] (int from, int to) alwaysInline
        {
            const int fullFrom = juce::jmin (to, juce::jmax (from, upperEnd));
            const int fullTo = juce::jmax (fullFrom, juce::jmin (to, lowerStart));
            edgeRows (from, fullFrom);
            fullRows (fullFrom, fullTo);
            edgeRows (fullTo, to);
        };
        for (int r = 0; r < visible.count; ++r)
        {
            const int from = juce::jmax (y0, visible.from[r]), to = juce::jmin (y1, visible.to[r]);
            if (to <= from)
                continue;
            // All but the rows from ownFrom to ownTo.
            if (ownTo <= from || ownFrom >= to)
                paintRange (from, to);
            else
            {
                if (from < ownFrom)
                    paintRange (from, ownFrom);
                if (ownTo < to)
                    paintRange (ownTo, to);
            }
        }
    };

    for (int i = 0; i < columns; ++i)
    {
        if (fillSpan.reach != nullptr && i % reachColumns == 0)
        {
            const float* run = fillSpan.reach + 2 * (i / reachColumns);
            if (run[1] <= (float) clipTop || run[0] >= (float) clipBottom)
            {
                i += reachColumns - 1;
                continue;
            }
        }
        const int X = first + i;
        const float across = juce::jmin ((float) X + 1.0f, endX) - juce::jmax ((float) X, startX);
        if (across <= 0.0f)
            continue;
        float a = top[(size_t) i], b = top[(size_t) i + 1], c = bottom[(size_t) i], d = bottom[(size_t) i + 1];
        if (! usableEdges (a, b, c, d))
            continue;
        // The rows the column and its bands reach inside the clip (a strip of rows), but those
        // later notes hide: none left (most columns of a dense roll), and it writes nothing. A
        // NaN band side is passed over: that band leaves the column alone.
        float upperMost = juce::jmin (a, b), lowerMost = juce::jmax (c, d);
        for (int o = 0; o < overlayCount; ++o)
        {
            const auto& band = overlays[o];
            if (! band.sharesUpper)
                upperMost = juce::jmin (upperMost, juce::jmin (band.top[i], band.top[i + 1]));
            if (! band.sharesLower)
                lowerMost = juce::jmax (lowerMost, juce::jmax (band.bottom[i], band.bottom[i + 1]));
        }
        const int reachTop = rowTo (upperMost, clipTop, clipBottom),
                  reachBottom = rowFrom (lowerMost, clipTop, clipBottom);
        if (reachBottom <= reachTop)
            continue;
        Visible visible;
        visibleRows (canvas.hidden != nullptr ? canvas.hidden->at (X) : nullptr, reachTop, reachBottom, visible);
        if (visible.count == 0)
            continue;
        const float h = juce::jmin (1.0f, across);
        shade.column (i, 0.5f * (a + b), 0.5f * (c + d));
        // Rows that an opaque fill drawn next covers wholly need nothing now, nor the block.
        int hiddenFrom = 0, hiddenTo = 0;
        if (i >= blockLeft && i < blockRight)
            hiddenFrom = blockTop - blockEdgeTop, hiddenTo = blockBottom + blockEdgeBottom;
        else if (coveredBy != nullptr)
        {
            const int j = X - coveredBy->first;
            if (j >= 0 && j < coveredBy->columns && (float) X >= coveredBy->startX
                && (float) X + 1.0f <= coveredBy->endX)
            {
                float e = coveredBy->upper[(size_t) j], f = coveredBy->upper[(size_t) j + 1];
                float k = coveredBy->lower[(size_t) j], l = coveredBy->lower[(size_t) j + 1];
                if (usableEdges (e, f, k, l))
                {
                    // A column the shape crosses in less than a row covers none wholly (the
                    // rows either side of an inverted run would be written twice).
                    const int from = rowFrom (juce::jmax (e, f), clipTop, clipBottom),
                              to = rowTo (juce::jmin (k, l), clipTop, clipBottom);
                    if (to > from)
                        hiddenFrom = from, hiddenTo = to;
                }
            }
        }
        const float upperSteep = steepness (a, b), lowerSteep = steepness (c, d);
        if constexpr (Shade::sameDownColumn)
            paintColumn (X, h, a, b, c, d, upperSteep, lowerSteep, hiddenFrom, hiddenTo, visible,
                         ColumnColour{shade.at (0)});
        else
            paintColumn (X, h, a, b, c, d, upperSteep, lowerSteep, hiddenFrom, hiddenTo, visible,
                         [&] (int Y) { return shade.at (Y); });
        // The bands over the fill, each pixel in their order, while the column is at hand. An
        // edge a band shares with the fill is the fill's, value for value.
        for (int o = 0; o < overlayCount; ++o)
        {
            const auto& band = overlays[o];
            float e = a, f = b, k = c, l = d, topSteep = upperSteep, bottomSteep = lowerSteep;
            if (! band.sharesUpper)
            {
                e = band.top[i], f = band.top[i + 1];
                if (! usableEdges (e, f))
                    continue;
                topSteep = steepness (e, f);
            }
            if (! band.sharesLower)
            {
                k = band.bottom[i], l = band.bottom[i + 1];
                if (! usableEdges (k, l))
                    continue;
                bottomSteep = steepness (k, l);
            }
            const auto colour = band.colour;
            paintColumn (X, h, e, f, k, l, topSteep, bottomSteep, 0, 0, visible, ColumnColour{colour});
        }
    }
}

// A run of pixels along a row in one colour, as the edge table filler writes whole pixels.
inline void fillRun (juce::PixelARGB* pixels, int count, juce::PixelARGB colour) noexcept
{
    if (colour.getAlpha () == 255)
        std::fill_n (pixels, count, colour);
    else
        for (int k = 0; k < count; ++k)
            pixels[k].blend (colour);
}

// The same run where the shape covers level / 255 of each pixel, as a column would write it.
inline void fillRunAt (juce::PixelARGB* pixels, int count, juce::PixelARGB colour, int level) noexcept
{
    if (level >= 255)
        fillRun (pixels, count, colour);
    else
        for (int k = 0; k < count; ++k)
            pixels[k].blend (colour, (juce::uint32) level);
}

// blockRows: the shade can write a run along a row (run, or runAt at a coverage level) where the
// shape covers whole rows. sameDownColumn: at (Y) is one colour all down a column.
struct SolidShade
{
    static constexpr bool blockRows = true, sameDownColumn = true;
    juce::PixelARGB colour;
    void column (int, float, float) noexcept {}
    juce::PixelARGB at (int) const noexcept { return colour; }
    void run (juce::PixelARGB* pixels, int, int, int count) const noexcept { fillRun (pixels, count, colour); }
    void runAt (juce::PixelARGB* pixels, int, int, int count, int level) const noexcept
    {
        fillRunAt (pixels, count, colour, level);
    }
};

struct RowShade
{
    static constexpr bool blockRows = true, sameDownColumn = false;
    const juce::PixelARGB* table;
    int rowBase, last;
    void column (int, float, float) noexcept {}
    juce::PixelARGB at (int Y) const noexcept { return table[juce::jlimit (0, last, Y - rowBase)]; }
    void run (juce::PixelARGB* pixels, int, int Y, int count) const noexcept { fillRun (pixels, count, at (Y)); }
    void runAt (juce::PixelARGB* pixels, int, int Y, int count, int level) const noexcept
    {
        fillRunAt (pixels, count, at (Y), level);
    }
};

struct ColumnShade
{
    static constexpr bool blockRows = false, sameDownColumn = true;
    const juce::PixelARGB* table;
    int last;
    juce::PixelARGB columnColour;
    void column (int i, float, float) noexcept { columnColour = table[juce::jlimit (0, last, i)]; }
    juce::PixelARGB at (int) const noexcept { return columnColour; }
};

// Equal bands across the ribbon's height, each pixel the colour of the band its centre is in.
struct BandShade
{
    static constexpr bool blockRows = false, sameDownColumn = false;
    const juce::PixelARGB* bands;
    int count;
    float start = 0.0f, perPixel = 0.0f;
    void column (int, float upper, float lower) noexcept
    {
        start = upper;
        perPixel = lower > upper ? (float) count / (lower - upper) : 0.0f;
    }
    // rowTo (y, 0, count - 1) without a branch: a NaN or a y at or below 0 is band 0, and above
    // 0 truncating is flooring.
    juce::PixelARGB at (int Y) const noexcept
    {
        const float y = ((float) Y + 0.5f - start) * perPixel;
        return bands[(int) std::min (std::max (0.0f, y), (float) (count - 1))];
    }
};

// A tile's premultiplied ARGB pixels: an image's, or a copy a queue keeps.
struct TileView
{
    const juce::uint8* data = nullptr;
    int width = 0, height = 0;
    size_t lineStride = 0;

    const juce::uint8* getPixelPointer (int x, int y) const noexcept
    {
        return data + (size_t) y * lineStride + (size_t) x * sizeof (juce::PixelARGB);
    }
    const juce::uint8* getLinePointer (int y) const noexcept { return data + (size_t) y * lineStride; }
};

// A repeated tile, pixel for pixel from the tile's origin (positive modulo both ways).
struct TileShade
{
    static constexpr bool blockRows = true, sameDownColumn = false;
    TileView tile;
    int first, tileX, tileY;
#if defined(__SSE2__)
    // Runs along a row take four pixels a step from a copy of the tile's row written on past its
    // end, blended as PixelARGB::blend (colour, level) does: per channel in 16-bit lanes,
    // saturating as the blend clamps (an opaque tile pixel comes out as it is). Returns the pixels
    // done; u moves on with them.
    static constexpr int widestRow = 64;
    static int blendFour (juce::PixelARGB* pixels, const juce::uint32* wrapped, int width, int& u, int count,
                          int level) noexcept
    {
        const __m128i zero = _mm_setzero_si128 (), scale = _mm_set1_epi16 ((short) level);
        int k = 0;
        for (; k + 4 <= count; k += 4)
        {
            const __m128i source = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (wrapped + u));
            const __m128i dest = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (pixels + k));
            __m128i lo = _mm_unpacklo_epi8 (source, zero), hi = _mm_unpackhi_epi8 (source, zero);
            if (level != 256)
            {
                lo = _mm_srli_epi16 (_mm_mullo_epi16 (lo, scale), 8);
                hi = _mm_srli_epi16 (_mm_mullo_epi16 (hi, scale), 8);
            }
            lo = pixelblend::over (lo, pixelblend::throughOf (lo), _mm_unpacklo_epi8 (dest, zero));
            hi = pixelblend::over (hi, pixelblend::throughOf (hi), _mm_unpackhi_epi8 (dest, zero));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (pixels + k), _mm_packus_epi16 (lo, hi));
            for (u += 4; u >= width;)
                u -= width;
        }
        return k;
    }
#endif
    const juce::uint8* column0 = nullptr;
    // The rows of a column are asked for in turn: the next one steps on without a division.
    mutable int lastY = std::numeric_limits<int>::min (), lastV = 0;
    void column (int i, float, float) noexcept
    {
        const int u = juce::negativeAwareModulo (first + i - tileX, tile.width);
        column0 = tile.getPixelPointer (u, 0);
        lastY = std::numeric_limits<int>::min ();
    }
    juce::PixelARGB at (int Y) const noexcept
    {
        if (Y == lastY + 1)
            lastV = lastV + 1 == tile.height ? 0 : lastV + 1;
        else if (Y != lastY)
            lastV = juce::negativeAwareModulo (Y - tileY, tile.height);
        lastY = Y;
        return *reinterpret_cast<const juce::PixelARGB*> (column0 + (size_t) lastV * (size_t) tile.lineStride);
    }
    void run (juce::PixelARGB* pixels, int X, int Y, int count) const noexcept
    {
        const auto* row = reinterpret_cast<const juce::PixelARGB*> (
            tile.getLinePointer (juce::negativeAwareModulo (Y - tileY, tile.height)));
        int u = juce::negativeAwareModulo (X - tileX, tile.width);
        int k = 0;
#if defined(__SSE2__)
        if (count >= 8 && tile.width <= widestRow)
        {
            // A clear pixel of the tile leaves its pixel alone, and a blend with nothing does.
            juce::uint32 wrapped[widestRow + 3];
            for (int j = 0; j < tile.width + 3; ++j)
            {
                const auto p = row[j % tile.width];
                wrapped[j] = p.getAlpha () == 0 ? 0u : p.getNativeARGB ();
            }
            k = blendFour (pixels, wrapped, tile.width, u, count, 256);
        }
#endif
        for (; k < count; ++k)
        {
            const auto src = row[u];
            if (src.getAlpha () == 255)
                pixels[k] = src;
            else if (src.getAlpha () != 0)
                pixels[k].blend (src);
            if (++u == tile.width)
                u = 0;
        }
    }
    void runAt (juce::PixelARGB* pixels, int X, int Y, int count, int level) const noexcept
    {
        if (level >= 255)
            return run (pixels, X, Y, count);
        const auto* row = reinterpret_cast<const juce::PixelARGB*> (
            tile.getLinePointer (juce::negativeAwareModulo (Y - tileY, tile.height)));
        int u = juce::negativeAwareModulo (X - tileX, tile.width);
        int k = 0;
#if defined(__SSE2__)
        if (count >= 8 && tile.width <= widestRow)
        {
            juce::uint32 wrapped[widestRow + 3];
            for (int j = 0; j < tile.width + 3; ++j)
                wrapped[j] = row[j % tile.width].getNativeARGB ();
            k = blendFour (pixels, wrapped, tile.width, u, count, level);
        }
#endif
        for (; k < count; ++k)
        {
            pixels[k].blend (row[u], (juce::uint32) level);
            if (++u == tile.width)
                u = 0;
        }
    }
};

#if defined(__SSE2__)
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

// fillBetween for the solid, banded, row and tiled shades, four columns at a time; the same pixels.
// width pixels from row on, each blended with colours at level, four at a time.
forcedinline void blendAlong (juce::uint8* row, int width, four::Ints colours, four::Ints level) noexcept
{
    using namespace four;
    int x = 0;
    for (; x + 4 <= width; x += 4)
    {
        auto* at = reinterpret_cast<Ints*> (row + (size_t) x * sizeof (juce::uint32));
        _mm_storeu_si128 (at, blend (_mm_loadu_si128 (at), colours, level));
    }
    if (x < width)
    {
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
    return upper ? (band.sharesUpper ? fillSpan.top : band.top) : (band.sharesLower ? fillSpan.bottom : band.bottom);
}

// Whether later notes hide some of a block's rows (it is then written around them).
inline bool blockPartlyHidden (const RibbonCanvas& canvas, const Span& fillSpan, const Block& block) noexcept
{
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
    for (int o = 0; o < overlayCount; ++o)
        for (const bool upper : {true, false})
        {
            const float* edge = bandEdge (fillSpan, overlays[o], upper);
            const float value = edge[left];
            if (! std::isfinite (value))
                return false;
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
    auto& bits = *canvas.bits;
    const int clipTop = canvas.clip.getY (), clipBottom = canvas.clip.getBottom ();
    const Floats top = splat ((float) clipTop), bottom = splat ((float) clipBottom);
    const Ints live = splat (-1), whole = splat (256);
    const Floats h = splat (1.0f);
    const int X = fillSpan.first + block.left, width = block.right - block.left;
    for (int o = 0; o < overlayCount; ++o)
    {
        const Floats e = nearEdges (splat (bandEdge (fillSpan, overlays[o], true)[block.left]));
        const Floats k = nearEdges (splat (bandEdge (fillSpan, overlays[o], false)[block.left]));
        const Floats steep = steepnesses (e, e);
        Layer layer;
        if (! makeLayer (layer, e, e, k, k, steep, steepnesses (k, k), live, top, bottom, nullptr, nullptr))
            continue;
        const int from = juce::jmax (block.top, _mm_cvtsi128_si32 (layer.from)),
                  to = juce::jmin (block.bottom, _mm_cvtsi128_si32 (layer.to));
        const Ints colours = splat ((int) overlays[o].colour.getNativeARGB ());
        for (int Y = from; Y < to; ++Y)
        {
            const Ints y = splat (Y);
            const Floats yf = _mm_cvtepi32_ps (y);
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
                level = levels (_mm_sub_ps (under, over), h);
            }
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
    int from = 0, to = 0;           // column indices of the fill
    int rowFrom = 0, rowTo = 0;     // the rows the fill reaches
    int coverFrom = 0, coverTo = 0; // those of them it leaves to the cover
    four::Layer layer;
};

[[gnu::noinline]] inline bool coveredRunOf (const RibbonCanvas& canvas, const Span& span, const Cover& cover,
                                            CoveredRun& run) noexcept
{
    using namespace four;
    const int clipTop = canvas.clip.getY (), clipBottom = canvas.clip.getBottom ();
    auto edgesAt = [&] (int i, std::array<float, 4>& edges)
    {
        const int X = span.first + i, m = X - cover.first;
        if ((float) X < span.startX || (float) X + 1.0f > span.endX || m < 0 || m >= cover.columns
            || (float) X < cover.startX || (float) X + 1.0f > cover.endX)
            return false;
        edges = {span.top[(size_t) i], span.bottom[(size_t) i], cover.upper[(size_t) m], cover.lower[(size_t) m]};
        for (const float v : edges)
            if (! std::isfinite (v))
                return false;
        return edges[0] == span.top[(size_t) i + 1] && edges[1] == span.bottom[(size_t) i + 1]
               && edges[2] == cover.upper[(size_t) m + 1] && edges[3] == cover.lower[(size_t) m + 1];
    };
    std::array<float, 4> alike{};
    const int middle = span.columns / 2;
    if (span.columns <= 0 || ! edgesAt (middle, alike))
        return false;
    const Floats a = nearEdges (splat (alike[0])), c = nearEdges (splat (alike[1]));
    const Floats e = nearEdges (splat (alike[2])), p = nearEdges (splat (alike[3]));
    if (! makeLayer (run.layer, a, a, c, c, steepnesses (a, a), steepnesses (c, c), splat (-1), splat ((float) clipTop),
                     splat ((float) clipBottom), nullptr, nullptr))
        return false;
    run.rowFrom = _mm_cvtsi128_si32 (run.layer.from), run.rowTo = _mm_cvtsi128_si32 (run.layer.to);
    const int coverFrom =
        _mm_cvtsi128_si32 (ceils (atMost (atLeast (e, splat ((float) clipTop)), splat ((float) clipBottom))));
    const int coverTo =
        _mm_cvtsi128_si32 (floors (atMost (atLeast (p, splat ((float) clipTop)), splat ((float) clipBottom))));
    if (coverTo > coverFrom)
    {
        run.coverFrom = juce::jmin (juce::jmax (coverFrom, run.rowFrom), run.rowTo);
        run.coverTo = juce::jmin (juce::jmax (coverTo, run.coverFrom), run.rowTo);
    }
    else
        run.coverFrom = run.coverTo = run.rowTo;
    auto clear = [&] (int i)
    {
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
    auto sideAlike = [&, offset = span.first - cover.first] (int side)
    {
        return span.top[(size_t) side] == alike[0] && span.bottom[(size_t) side] == alike[1]
               && cover.upper[(size_t) (side + offset)] == alike[2]
               && cover.lower[(size_t) (side + offset)] == alike[3];
    };
    run.from = middle;
    while (run.from > 0 && inside (run.from - 1) && sideAlike (run.from - 1) && clear (run.from - 1))
        --run.from;
    run.to = middle + 1;
    while (run.to < span.columns && inside (run.to) && sideAlike (run.to + 1) && clear (run.to))
        ++run.to;
    if (run.to - run.from < 8)
        return false;
    return true;
}

// A covered run's rows, each at the level layerRow gives a lane wholly across its column.
[[gnu::noinline]] inline void writeCoveredRun (const RibbonCanvas& canvas, const Span& span, const CoveredRun& run,
                                               juce::PixelARGB colour) noexcept
{
    using namespace four;
    auto& bits = *canvas.bits;
    const Ints colours = splat ((int) colour.getNativeARGB ());
    const auto& layer = run.layer;
    const int X = span.first + run.from, width = run.to - run.from;
    auto rows = [&] (int from, int to)
    {
        for (int Y = from; Y < to; ++Y)
        {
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
    rows (run.rowFrom, run.coverFrom);
    rows (run.coverTo, run.rowTo);
}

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

    Block block;
    if constexpr (! banded)
        if (coveredBy == nullptr)
            block = writeBlock (canvas, fillSpan, shade, overlayCount);
    const int blockFrom = block.top - block.edgeTop, blockTo = block.bottom + block.edgeBottom;

    const Floats top = splat ((float) clipTop), bottom = splat ((float) clipBottom);
    const Floats startX = splat (fillSpan.startX), endX = splat (fillSpan.endX), one = splat (1.0f);
    const Ints laneBits = _mm_setr_epi32 (1, 2, 4, 8);
    OneColour solid;
    bool opaque = true; // every colour of the fill
    // A tile's rows, each written on past its end so four pixels from any place lie side by side.
    constexpr int widest = TileShade::widestRow;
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
        if (fillSpan.reach != nullptr && i % reachColumns == 0)
        {
            const float* run = fillSpan.reach + 2 * (i / reachColumns);
            if (run[1] <= (float) clipTop || run[0] >= (float) clipBottom)
            {
                i += reachColumns - 4;
                continue;
            }
        }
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
                if (! overlays[o].sharesUpper)
                    _mm_prefetch (reinterpret_cast<const char*> (overlays[o].top + i + prefetchColumns), _MM_HINT_T0);
                if (! overlays[o].sharesLower)
                    _mm_prefetch (reinterpret_cast<const char*> (overlays[o].bottom + i + prefetchColumns),
                                  _MM_HINT_T0);
            }
        Floats a = sides (fillSpan.top + i, n), b = sides (fillSpan.top + i + 1, n);
        Floats c = sides (fillSpan.bottom + i, n), d = sides (fillSpan.bottom + i + 1, n);
        const Floats x = _mm_add_ps (splat ((float) X0), _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f));
        const Floats across = _mm_sub_ps (atMost (_mm_add_ps (x, one), endX), atLeast (x, startX));
        Floats usable = _mm_and_ps (_mm_cmpgt_ps (across, _mm_setzero_ps ()),
                                    _mm_and_ps (_mm_cmpord_ps (a, b), _mm_cmpord_ps (c, d)));
        if (alongCovered)
        {
            const Ints index = _mm_add_epi32 (splat (i), _mm_setr_epi32 (0, 1, 2, 3));
            usable = _mm_andnot_ps (_mm_castsi128_ps (within (index, splat (coveredRun.from), splat (coveredRun.to))),
                                    usable);
        }
        a = nearEdges (a), b = nearEdges (b), c = nearEdges (c), d = nearEdges (d);
        // The rows the columns and their bands reach inside the clip (a NaN band side passed over).
        Floats upperMost = atMost (a, b), lowerMost = atLeast (c, d);
        for (int o = 0; o < (fillSpan.bandsInside ? 0 : overlayCount); ++o)
        {
            const auto& band = overlays[o];
            if (! band.sharesUpper)
                upperMost = atMost (upperMost, atMost (sides (band.top + i, n), sides (band.top + i + 1, n)));
            if (! band.sharesLower)
                lowerMost = atLeast (lowerMost, atLeast (sides (band.bottom + i, n), sides (band.bottom + i + 1, n)));
        }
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
                Ints Y = reachTop, done = zero, moved = zero;
                constexpr int most = HiddenRows::perColumn + 1;
                Ints runFrom[most], runTo[most];
                for (int k = 0; k < HiddenRows::perColumn; ++k)
                {
                    const Ints from =
                        _mm_setr_epi32 (spans[0][k].from, spans[1][k].from, spans[2][k].from, spans[3][k].from);
                    const Ints to = _mm_setr_epi32 (spans[0][k].to, spans[1][k].to, spans[2][k].to, spans[3][k].to);
                    const Ints used = _mm_and_si128 (_mm_cmpgt_epi32 (to, Y), _mm_cmpgt_epi32 (to, from));
                    const Ints stops = _mm_andnot_si128 (_mm_cmpgt_epi32 (reachBottom, from), used);
                    const Ints steps = _mm_andnot_si128 (_mm_or_si128 (done, stops), used);
                    const Ints emits = _mm_and_si128 (steps, _mm_cmpgt_epi32 (from, Y));
                    runFrom[k] = _mm_and_si128 (Y, emits);
                    runTo[k] = _mm_and_si128 (from, emits);
                    moved = _mm_or_si128 (moved, steps);
                    Y = pick (steps, to, Y);
                    done = _mm_or_si128 (
                        done, _mm_or_si128 (stops, _mm_andnot_si128 (_mm_cmpgt_epi32 (reachBottom, Y), steps)));
                }
                const Ints last = _mm_cmpgt_epi32 (reachBottom, Y);
                runFrom[most - 1] = _mm_and_si128 (Y, last);
                runTo[most - 1] = _mm_and_si128 (reachBottom, last);
                Ints count = zero;
                int emitted = 0; // the runs some lane has
                for (int r = 0; r < most; ++r)
                {
                    const Ints has = _mm_cmpgt_epi32 (runTo[r], runFrom[r]);
                    count = _mm_sub_epi32 (count, has);
                    emitted |= (_mm_movemask_ps (_mm_castsi128_ps (has)) & lanes) != 0 ? 1 << r : 0;
                }
                lanes &= _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpgt_epi32 (count, zero)));
                if (lanes == 0)
                    continue;
                // A lane that stepped over nothing has the rows it reaches.
                if ((_mm_movemask_ps (_mm_castsi128_ps (moved)) & lanes) != 0)
                {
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
                                mask.from[mask.runs] = runFrom[r];
                                mask.to[mask.runs++] = runTo[r];
                            }
                }
            }
        }
        const Ints live = _mm_cmpeq_epi32 (_mm_and_si128 (splat (lanes), laneBits), laneBits);
        const Floats h = _mm_min_ps (across, one);
        Ints whole = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (h, splat (255.0f)), splat (0.5f)));
        whole = _mm_sub_epi32 (whole, _mm_cmpgt_epi32 (whole, splat (254)));

        // Rows that an opaque fill drawn next covers wholly need nothing now, nor the block.
        bool owned = false;
        if (block.right > block.left)
        {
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
            const Floats inside = _mm_and_ps (_mm_cmpge_ps (x, splat (coveredBy->startX)),
                                              _mm_cmple_ps (_mm_add_ps (x, one), splat (coveredBy->endX)));
            const Floats usableCover = _mm_and_ps (_mm_and_ps (inside, _mm_castsi128_ps (live)),
                                                   _mm_and_ps (_mm_cmpord_ps (e, f), _mm_cmpord_ps (p, q)));
            e = nearEdges (e), f = nearEdges (f), p = nearEdges (p), q = nearEdges (q);
            // A column the shape crosses in less than a row covers none wholly.
            const Ints coverFrom = ceils (atMost (atLeast (atLeast (e, f), top), bottom));
            const Ints coverTo = floors (atMost (atLeast (atMost (p, q), top), bottom));
            const Ints covers = _mm_and_si128 (_mm_castps_si128 (usableCover), _mm_cmpgt_epi32 (coverTo, coverFrom));
            mask.ownFrom = _mm_and_si128 (coverFrom, covers);
            mask.ownTo = _mm_and_si128 (coverTo, covers);
            owned = _mm_movemask_epi8 (covers) != 0;
        }

        auto* column = bits.getPixelPointer (X0, 0);
        const bool wholeOpaque = opaque && _mm_movemask_epi8 (_mm_cmpeq_epi32 (whole, splat (256))) == 0xffff;
        const Floats upperSteep = steepnesses (a, b), lowerSteep = steepnesses (c, d);
        Layer layer;
        if (makeLayer (layer, a, b, c, d, upperSteep, lowerSteep, live, top, bottom, visibleFrom, visibleTo))
        {
            if constexpr (banded)
            {
                const Floats half = splat (0.5f);
                const Floats upper = _mm_mul_ps (half, _mm_add_ps (a, b)), lower = _mm_mul_ps (half, _mm_add_ps (c, d));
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
            Floats e = a, f = b, k = c, l = d, topSteep = upperSteep, bottomSteep = lowerSteep;
            Floats bandLive = _mm_castsi128_ps (live);
            if (! band.sharesUpper)
            {
                e = sides (band.top + i, n), f = sides (band.top + i + 1, n);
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
            if (makeLayer (layer, e, f, k, l, topSteep, bottomSteep, _mm_castps_si128 (bandLive), top, bottom,
                           visibleFrom, visibleTo))
                writeLayer<rowsPerStep> (column, stride, n, clipTop, clipBottom, layer, mask, bandsAlongBlock && owned,
                                         h, whole, false, OneColour{splat ((int) band.colour.getNativeARGB ())});
        }
    }
    if (bandsAlongBlock)
        writeBandsAlongBlock (canvas, fillSpan, block, overlays, overlayCount);
}

/** fillFour walking two rows a step, built for AVX2 in RibbonKernelsAvx2.cpp. */
template <typename Shade>
void fillFourWide (const RibbonCanvas& canvas, const Span& fillSpan, const Shade& shade, const Cover* coveredBy,
                   const RibbonRaster::Overlay* overlays, int overlayCount);
extern template void fillFourWide (const RibbonCanvas&, const Span&, const SolidShade&, const Cover*,
                                   const RibbonRaster::Overlay*, int);
extern template void fillFourWide (const RibbonCanvas&, const Span&, const BandShade&, const Cover*,
                                   const RibbonRaster::Overlay*, int);
extern template void fillFourWide (const RibbonCanvas&, const Span&, const TileShade&, const Cover*,
                                   const RibbonRaster::Overlay*, int);
extern template void fillFourWide (const RibbonCanvas&, const Span&, const RowShade&, const Cover*,
                                   const RibbonRaster::Overlay*, int);
#endif

} // namespace quirkstave::ribbonfills
