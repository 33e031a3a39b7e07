#pragma once

#include "gui/paint/PixelBlend.h"
#include "gui/paint/RibbonRaster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#    include <emmintrin.h>
#endif

// The ribbon raster's fills a column at a time, built in RibbonRaster.cpp; RibbonFillsFour.h holds
// their forms four columns at a time. Internal to the roll's painters.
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

} // namespace quirkstave::ribbonfills
