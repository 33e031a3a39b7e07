/*
 * Turns an envelope of points into a top and a bottom height at the sides of its pixel columns,
 * then colours the area between them in proportion to how much of each pixel is covered. Sampling
 * must succeed before a fill, since a failed or missing one leaves no columns and the fills return
 * at once. A fill then goes one of two ways: straight to the pixel kernels, or, where the canvas
 * has a queue, into that queue as a command whose arrays are copied into shared vectors and
 * referred to by offset. The queue later replays its commands, with those spliced in from other
 * queues, over one strip of rows at a time, through the same kernels as a direct fill. Every
 * command also adds its estimated work to a per-row tally, from which the strips' bounds are
 * chosen.
 */
#include "gui/paint/RibbonRaster.h"
#include "base/InstructionSet.h"
#include "gui/paint/PixelBlend.h"
#include "gui/paint/RibbonFills.h"
#include "gui/paint/RibbonFillsFour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#    include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#    include <immintrin.h>
#endif
#include <atomic>

namespace quirkstave
{

namespace
{
using namespace ribbonfills;

#if defined(__SSE2__)

// The four-column kernel chosen for this processor.
template <typename Shade>
void fillFourColumns (const RibbonCanvas& canvas, const Span& fillSpan, const Shade& shade, const Cover* coveredBy,
                      const RibbonRaster::Overlay* overlays, int overlayCount)
{
    // Asked on each fill, so one build serves processors with and without the wider instructions;
    // both kernels take the same arguments.
    if (instructionSet () == InstructionSet::avx2)
        return fillFourWide (canvas, fillSpan, shade, coveredBy, overlays, overlayCount);
    fillFour<1> (canvas, fillSpan, shade, coveredBy, overlays, overlayCount);
}

// Four adjacent columns a step, down the rows any of them reaches: each lane does its column's
// float arithmetic as the one-column code does, operation for operation, so the levels and the
// pixels are the same; the four pixels of a row are one load and one store.
namespace alongRows
{
using namespace four;

// A group's four pixels of row Y: all four, or the n that exist.
forcedinline Ints loadPixels (const juce::uint8* at, int n) noexcept
{
    // The unaligned load is needed because a group may start at any column, so its address is
    // aligned to a pixel and no more.
    if (n == 4)
        return _mm_loadu_si128 (reinterpret_cast<const Ints*> (at));
    // A short group copies just its own n pixels, so nothing past the last column is read; with n
    // = 2, lanes 2 and 3 are zero.
    alignas (16) juce::uint32 p[4] = {};
    std::memcpy (p, at, (size_t) n * sizeof (juce::uint32));
    return _mm_load_si128 (reinterpret_cast<const Ints*> (p));
}

// The counterpart of loadPixels: it must be given the same n, so that the spare lanes' results are
// dropped and pixels to the right of the group stay untouched.
forcedinline void storePixels (juce::uint8* at, int n, Ints pixels) noexcept
{
    if (n == 4)
        return _mm_storeu_si128 (reinterpret_cast<Ints*> (at), pixels);
    alignas (16) juce::uint32 p[4];
    _mm_store_si128 (reinterpret_cast<Ints*> (p), pixels);
    std::memcpy (at, p, (size_t) n * sizeof (juce::uint32));
}

// An edge of up to four columns, from its left end a to its right end b, with its steepness.
struct RowEdge
{
    // The heights are device y, one lane a column. The steepness is worked out once for the edge
    // and reused on every row that asks for its area.
    Floats a, b, steep;
};

forcedinline RowEdge rowEdge (Floats a, Floats b) noexcept
{
    return {a, b, steepnesses (a, b)};
}

// Up to four columns' edges for their rows' coverage: the outline's top and bottom over its width
// h, less, where holed, the hole's top and bottom over its width hi.
struct RowEdges
{
    // The covered width of the column, at most 1. A lane that takes no part has zero here and in
    // every edge, so its area comes to 0.
    Floats h;
    RowEdge top, bottom;
    Floats hi;
    RowEdge innerTop, innerBottom;
    // All bits set in the lanes where hi is above 0, for use with pick.
    Floats holed;
};

forcedinline RowEdges rowEdges (Floats h, Floats a, Floats b, Floats c, Floats d, Floats hi, Floats e, Floats f,
                                Floats p, Floats q) noexcept
{
    return {
        h, rowEdge (a, b), rowEdge (c, d), hi, rowEdge (e, f), rowEdge (p, q), _mm_cmpgt_ps (hi, _mm_setzero_ps ())};
}

// Takes Y + 1 and not Y, so that rowLevels works that value out once for its four edges.
forcedinline Floats areasBelowEdge (Floats yPlusOne, const RowEdge& edge) noexcept
{
    return areasBelow (yPlusOne, edge.a, edge.b, edge.steep);
}

// Row Y's blend level in each column: 0 to 255, and 256 for 255 (the colour as it is).
forcedinline Ints rowLevels (const RowEdges& k, int Y) noexcept
{
    // The area is the part of the row below the top edge less the part below the bottom edge. With
    // h = 1, a level top at 10.25 and a level bottom at 12.5, row 10 has 0.75 - 0 = 0.75, and row
    // 12 has 1 - 0.5 = 0.5.
    const Floats below = splat ((float) Y + 1.0f);
    Floats area = _mm_mul_ps (k.h, _mm_sub_ps (areasBelowEdge (below, k.top), areasBelowEdge (below, k.bottom)));
    const Floats hole =
        _mm_mul_ps (k.hi, _mm_sub_ps (areasBelowEdge (below, k.innerTop), areasBelowEdge (below, k.innerBottom)));
    // The same choice as the one-column code's test of hi > 0: lanes without a hole keep their
    // area as it was.
    area = pick (k.holed, _mm_sub_ps (area, hole), area);
    // The conversion cuts off the fraction, so the added 0.5 rounds to the nearest level: an area
    // of 0.75 gives 191.75 and so 191, and 0.5 gives 128.
    const Ints level = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (unit (area), splat (255.0f)), splat (0.5f)));
    // The comparison yields -1 in lanes above 254, and subtracting that adds one: 255 becomes 256,
    // while 254 stays 254.
    return _mm_sub_epi32 (level, _mm_cmpgt_epi32 (level, splat (254)));
}

// An edge's rows for quietKey: its lowest and highest y, and how far below it a row may lie for
// its area to be worked out exactly (twice its lowest y; no limit when it is level).
struct QuietEdge
{
    // An edge at 100.3 on one side and 101.7 on the other lies wholly above the rows from 102 on,
    // and its limit of 200.6 lets it count as such down to row 199, whose bottom is 200.
    Floats lo, hi, limit;
};

forcedinline QuietEdge quietEdge (const RowEdge& edge) noexcept
{
    const Floats lo = _mm_min_ps (edge.a, edge.b), hi = _mm_max_ps (edge.a, edge.b);
    const Floats level = _mm_cmpeq_ps (edge.steep, _mm_setzero_ps ());
    // A sloped edge whose lowest y is zero or less gets a limit no greater than that y, so it is
    // not taken as quiet above any row and the levels there are worked out afresh. A level edge
    // needs no limit, as its area above a row is 1 exactly.
    return {lo, hi, pick (level, splat (std::numeric_limits<float>::infinity ()), _mm_add_ps (lo, lo))};
}

// Which of the four edges lie wholly above row Y in each lane (a bit each), when every edge lies
// wholly above or below it; -1 when one crosses it. Two rows of one key have the same levels, to
// the bit: below an edge its area is 0; above a level edge 1; above a sloped edge, within its
// limit, y + 1 - a, y + 1 - b and the half steps are exact, so their difference is a - b on any row.
forcedinline int quietKey (const QuietEdge (&edges)[4], int Y) noexcept
{
    // A lane with no edges holds zeros, which are level edges lying on a boundary between rows.
    // They are wholly above or below whatever row is asked for, so idle lanes and absent holes
    // don't spoil the key for the others.
    const Floats top = splat ((float) Y), bottom = splat ((float) Y + 1.0f);
    int key = 0, quiet = 15;
    for (int k = 0; k < 4; ++k)
    {
        // Comparisons with a NaN are false, so a NaN edge is neither above nor below and the
        // result is -1.
        const Floats above = _mm_and_ps (_mm_cmple_ps (edges[k].hi, top), _mm_cmple_ps (bottom, edges[k].limit));
        const Floats below = _mm_cmpge_ps (edges[k].lo, bottom);
        // Edge k takes bits 4k to 4k + 3. For a row at or below 0, inside four outlines without
        // holes, the top edge gives 0x000F, the bottom edge nothing and the two zero hole edges
        // 0xFF00, so the key is 0xFF0F. Keys are therefore never negative and can't be mistaken
        // for -1.
        key |= _mm_movemask_ps (above) << (4 * k);
        quiet &= _mm_movemask_ps (_mm_or_ps (above, below));
    }
    return quiet == 15 ? key : -1;
}

// One column of a group as the one-column code sets it up, or not live.
struct Lane
{
    bool live = false;
    float a = 0, b = 0, c = 0, d = 0, h = 0;
    int from = 0, to = 0; // the rows it writes
};
} // namespace alongRows

// The run of columns around the middle of an outline that are alike (a level bar's straight
// sides: the same level edges, wholly across, inside the hole's columns as wholly, or all
// without one): from..to, empty when it is not worth taking apart.
void alikeColumns (const Span& outer, const Cover* inner, int& from, int& to) noexcept
{
    // The range is in indexes into the span's arrays, not in device columns. Both ends are 0 on
    // every early return, which callers read as no run.
    from = to = 0;
    const int middle = outer.columns / 2;
    if (outer.columns < 16)
        return;
    // Reads the edges of column i and tells whether it may belong to a run: wholly across, with
    // level edges, and with the hole, if there is one, wholly across and level too. The four
    // heights come back for comparison with the middle column's.
    auto edgesAt = [&] (int i, std::array<float, 4>& edges)
    {
        const int X = outer.first + i;
        // A column cut by the shape's start or end has a width below 1, but outsideAlike writes
        // every column of the run with a width of exactly 1.
        if ((float) X < outer.startX || (float) X + 1.0f > outer.endX)
            return false;
        const float a = outer.top[(size_t) i], c = outer.bottom[(size_t) i];
        if (! (a == outer.top[(size_t) i + 1] && c == outer.bottom[(size_t) i + 1]))
            return false; // a NaN too
        edges = {a, c, 0.0f, 0.0f};
        if (inner == nullptr)
            return true;
        // The same device column seen from the inner shape's arrays, which may start elsewhere:
        // column 104 is index 2 in a shape that starts at 102.
        const int m = X - inner->first;
        if (m < 0 || m >= inner->columns || (float) X < inner->startX || (float) X + 1.0f > inner->endX)
            return false;
        const float e = inner->upper[(size_t) m], p = inner->lower[(size_t) m];
        edges[2] = e, edges[3] = p;
        return e == inner->upper[(size_t) m + 1] && p == inner->lower[(size_t) m + 1];
    };
    std::array<float, 4> alike{}, edges{};
    if (! edgesAt (middle, alike))
        return;
    // The run grows outwards from the middle, each column being compared with the middle's own
    // heights, so one set of levels holds for the whole run.
    from = middle;
    while (from > 0 && edgesAt (from - 1, edges) && edges == alike)
        --from;
    to = middle + 1;
    while (to < outer.columns && edgesAt (to, edges) && edges == alike)
        ++to;
    // A run under eight columns is left to the group loop in outsideFour, which then treats these
    // columns like the rest.
    if (to - from < 8)
        from = to = 0;
}

// outsideFour's columns from..to, alike: each row's level is worked out once, as for any of
// them (four lanes alike), and blended along the row.
void outsideAlike (const RibbonCanvas& canvas, const Span& outer, const Cover* inner, juce::PixelARGB colour, int from,
                   int to)
{
    using namespace alongRows;
    // Reading index from alone is enough here, since alikeColumns has shown that all columns of
    // the run have the same heights on both sides.
    const Ints colours = splat ((int) colour.getNativeARGB ());
    auto& bits = *canvas.bits;
    const int clipTop = canvas.clip.getY (), clipBottom = canvas.clip.getBottom ();
    // Infinite heights equal themselves and so pass the equality tests of alikeColumns; the clamp
    // brings them within farEdge before any differences are taken.
    const float a = juce::jlimit (-farEdge, farEdge, outer.top[(size_t) from]),
                c = juce::jlimit (-farEdge, farEdge, outer.bottom[(size_t) from]);
    // The rows written are y0 up to but not including y1, already held to the clip. A top at 10.25
    // and a bottom at 12.5 give rows 10, 11 and 12.
    const int y0 = rowTo (a, clipTop, clipBottom), y1 = rowFrom (c, clipTop, clipBottom);
    if (y1 <= y0)
        return;
    // Inside the hole's columns wholly, so the hole's part is the column's whole width.
    float e = 0.0f, p = 0.0f, hiValue = 0.0f;
    // Both ends at y1 make an empty hole, so without an inner shape no row is passed over.
    int holeFrom = y1, holeTo = y1;
    if (inner != nullptr)
    {
        const int m = outer.first + from - inner->first;
        e = juce::jlimit (-farEdge, farEdge, inner->upper[(size_t) m]);
        p = juce::jlimit (-farEdge, farEdge, inner->lower[(size_t) m]);
        hiValue = 1.0f;
        // The rows that lie wholly inside the hole, where the outline has no area. A hole from
        // 10.25 to 12.5 covers row 11 alone; rows 10 and 12 are partly covered and are still
        // blended.
        holeFrom = rowFrom (e, y0, y1);
        // A hole thinner than a row may end before it starts, as from 10.2 to 10.8, where the
        // first whole row would be 11 and the end 10. The larger of the two makes that an empty
        // range.
        holeTo = juce::jmax (holeFrom, rowTo (p, y0, y1));
    }
    const Floats av = splat (a), cv = splat (c), ev = splat (e), pv = splat (p);
    // Each height is passed for both ends of its edge, which makes the edges level, and splat
    // makes the four lanes the same.
    const auto edges = rowEdges (splat (1.0f), av, av, cv, cv, splat (hiValue), ev, ev, pv, pv);
    const int length = to - from;
    for (int Y = y0; Y < y1; ++Y)
    {
        if (Y >= holeFrom && Y < holeTo)
            continue;
        const Ints level = rowLevels (edges, Y);
        // The lanes hold one level between them, so looking at the lowest is enough.
        if (_mm_cvtsi128_si32 (level) == 0)
            continue; // the blend leaves the row as it is
        auto* row = bits.getPixelPointer (outer.first + from, Y);
        for (int k = 0; k < length; k += 4)
        {
            // The last step takes what is left: a run of 10 columns goes as 4, 4 and 2.
            const int n = std::min (4, length - k);
            // The row pointer counts bytes, so k pixels are scaled by four bytes each; the groups
            // need pixels that lie side by side in a row.
            auto* at = row + (size_t) k * sizeof (juce::uint32);
            storePixels (at, n, blend (loadPixels (at, n), colours, level));
        }
    }
}

// writeOutside four columns a step.
void outsideFour (const RibbonCanvas& canvas, const Span& outer, const Cover* inner, juce::PixelARGB colour)
{
    using namespace alongRows;
    auto& bits = *canvas.bits;
    const int clipTop = canvas.clip.getY (), clipBottom = canvas.clip.getBottom ();
    const int first = outer.first, columns = outer.columns;
    const Ints colours = splat ((int) colour.getNativeARGB ());
    // The columns that are alike are written along their rows; the rest four columns a step.
    int alikeFrom = 0, alikeTo = 0;
    // The run and the group loop must share the columns out between them. The loop passes over
    // this range, since a column blended by both would take the colour twice.
    alikeColumns (outer, inner, alikeFrom, alikeTo);
    if (alikeTo > alikeFrom)
        outsideAlike (canvas, outer, inner, colour, alikeFrom, alikeTo);
    for (int i = 0; i < columns; i += 4)
    {
        // Where the span carries its runs' lowest and highest y, a whole run that misses the
        // clip's rows is skipped without a look at its columns. Spans built for a direct fill
        // carry none and are walked in full.
        if (outer.reach != nullptr && i % reachColumns == 0)
        {
            const float* run = outer.reach + 2 * (i / reachColumns);
            // A run whose heights are all NaN keeps the starting values from startCommand, a huge
            // low and a hugely negative high, and so is skipped here as well.
            if (run[1] <= (float) clipTop || run[0] >= (float) clipBottom)
            {
                // The loop adds the other 4. This lands on the next run's start only while
                // reachColumns is a multiple of 4, which the test on i above relies on too.
                i += reachColumns - 4;
                continue;
            }
        }
        const int n = std::min (4, columns - i), X0 = first + i;
        alignas (16) float A[4], B[4], C[4], D[4], H[4], E[4], F[4], P[4], Q[4], HI[4];
        alignas (16) int froms[4], tos[4], holeFroms[4], holeTos[4];
        // Started the wrong way round, so that a group in which no lane has rows ends with groupTo
        // <= groupFrom and is dropped.
        int groupFrom = clipBottom, groupTo = clipTop;
        for (int j = 0; j < 4; ++j)
        {
            // Lanes that leave the loop early keep these zeros: an empty row range, which masks
            // out their pixels, and level edges, which never hold up quietKey.
            A[j] = B[j] = C[j] = D[j] = H[j] = E[j] = F[j] = P[j] = Q[j] = HI[j] = 0.0f;
            froms[j] = tos[j] = holeFroms[j] = holeTos[j] = 0;
            // Lanes past the last column, and those that outsideAlike has already written.
            if (j >= n || (i + j >= alikeFrom && i + j < alikeTo))
                continue;
            const int k = i + j, X = X0 + j;
            // How much of the column's width lies between the shape's ends. With startX at 10.25,
            // column 10 has 11 - 10.25 = 0.75, and a column wholly before the start comes out at
            // zero or less.
            const float across = juce::jmin ((float) X + 1.0f, outer.endX) - juce::jmax ((float) X, outer.startX);
            if (across <= 0.0f)
                continue;
            const float h = juce::jmin (1.0f, across);
            float a = outer.top[(size_t) k], b = outer.top[(size_t) k + 1], c = outer.bottom[(size_t) k],
                  d = outer.bottom[(size_t) k + 1];
            if (! usableEdges (a, b, c, d))
                continue;
            // The higher end of the top edge and the lower end of the bottom edge, so that each
            // row a sloping edge touches is included.
            const int y0 = rowTo (juce::jmin (a, b), clipTop, clipBottom);
            const int y1 = rowFrom (juce::jmax (c, d), clipTop, clipBottom);
            if (y1 <= y0)
                continue;
            float hi = 0.0f, e = 0.0f, f = 0.0f, p = 0.0f, q = 0.0f;
            if (inner != nullptr)
            {
                const int m = X - inner->first;
                if (m >= 0 && m < inner->columns)
                {
                    const float innerAcross =
                        juce::jmin ((float) X + 1.0f, inner->endX) - juce::jmax ((float) X, inner->startX);
                    e = inner->upper[(size_t) m], f = inner->upper[(size_t) m + 1];
                    p = inner->lower[(size_t) m], q = inner->lower[(size_t) m + 1];
                    // The hole can't take more of the column than the outline has, so its width is
                    // held to h. A hole that doesn't reach the column, or has edges that can't be
                    // used, goes back to zeros, and the lane is then written as if it had none.
                    if (innerAcross > 0.0f && usableEdges (e, f, p, q))
                        hi = juce::jmin (h, innerAcross);
                    else
                        e = f = p = q = 0.0f;
                }
            }
            int holeFrom = y1, holeTo = y1;
            // Whole rows may be passed over only if the hole is as wide as the outline in this
            // column. With h = 1 and hi = 0.5, even a row deep inside the hole keeps an area of
            // 0.5.
            if (hi > 0.0f && hi >= h)
            {
                holeFrom = rowFrom (juce::jmax (e, f), y0, y1);
                holeTo = juce::jmax (holeFrom, rowTo (juce::jmin (p, q), y0, y1));
            }
            A[j] = a, B[j] = b, C[j] = c, D[j] = d, H[j] = h, E[j] = e, F[j] = f, P[j] = p, Q[j] = q, HI[j] = hi;
            froms[j] = y0, tos[j] = y1, holeFroms[j] = holeFrom, holeTos[j] = holeTo;
            // The group walks the union of its lanes' rows; each lane's own range is applied
            // through the mask on each row.
            groupFrom = juce::jmin (groupFrom, y0);
            groupTo = juce::jmax (groupTo, y1);
        }
        if (groupTo <= groupFrom)
            continue;
        const auto edges =
            rowEdges (_mm_load_ps (H), _mm_load_ps (A), _mm_load_ps (B), _mm_load_ps (C), _mm_load_ps (D),
                      _mm_load_ps (HI), _mm_load_ps (E), _mm_load_ps (F), _mm_load_ps (P), _mm_load_ps (Q));
        const Ints from = _mm_load_si128 (reinterpret_cast<const Ints*> (froms)),
                   to = _mm_load_si128 (reinterpret_cast<const Ints*> (tos)),
                   holeFrom = _mm_load_si128 (reinterpret_cast<const Ints*> (holeFroms)),
                   holeTo = _mm_load_si128 (reinterpret_cast<const Ints*> (holeTos));
        const QuietEdge quiet[4] = {quietEdge (edges.top), quietEdge (edges.bottom), quietEdge (edges.innerTop),
                                    quietEdge (edges.innerBottom)};
        // Starts at -1, which no quiet row yields, so the first row written always works out its
        // levels.
        int keptKey = -1;
        Ints kept = _mm_setzero_si128 ();
        // Set to the group's first row and moved on by a line on every pass, including the rows
        // that write nothing, since the step is in the loop's header and runs on continue.
        auto* row = bits.getPixelPointer (X0, groupFrom);
        for (int Y = groupFrom; Y < groupTo; ++Y, row += bits.lineStride)
        {
            const Ints y = splat (Y);
            // The lanes for which this row is within their own rows and not in their hole's whole
            // rows.
            const Ints writes = _mm_andnot_si128 (within (y, holeFrom, holeTo), within (y, from, to));
            if (_mm_movemask_epi8 (writes) == 0)
                continue;
            const int key = quietKey (quiet, Y);
            // The test for a negative key can't be dropped: two rows running that an edge crosses
            // both have the key -1 and yet have different levels.
            if (key < 0 || key != keptKey)
            {
                // Kept without the mask, because a later row with the same key may write other
                // lanes.
                kept = rowLevels (edges, Y);
                keptKey = key;
            }
            // The mask turns the level to 0 in lanes that don't write here, and blending at level
            // 0 leaves those pixels as they are, although all n are stored.
            storePixels (row, n, blend (loadPixels (row, n), colours, _mm_and_si128 (kept, writes)));
        }
    }
}
#endif

// What outer covers and inner (inside it, or nullptr) does not: an outline as wide as the distance
// between them, each pixel blended once with its covered area.
void writeOutsideByColumn (const RibbonCanvas& canvas, const Span& outer, const Cover* inner, juce::PixelARGB colour)
{
    // The plain form of outsideFour, one column and one pixel at a time. The two are meant to give
    // the same pixels, so a change to the arithmetic in one must be made in the other.
    auto& bits = *canvas.bits;
    const int clipTop = canvas.clip.getY (), clipBottom = canvas.clip.getBottom ();
    const size_t stride = (size_t) bits.lineStride;
    const int first = outer.first, columns = outer.columns;
    const float startX = outer.startX, endX = outer.endX;
    for (int i = 0; i < columns; ++i)
    {
        if (outer.reach != nullptr && i % reachColumns == 0)
        {
            const float* run = outer.reach + 2 * (i / reachColumns);
            if (run[1] <= (float) clipTop || run[0] >= (float) clipBottom)
            {
                // The loop adds the last 1, so i comes to the start of the next run.
                i += reachColumns - 1;
                continue;
            }
        }
        const int X = first + i;
        const float across = juce::jmin ((float) X + 1.0f, endX) - juce::jmax ((float) X, startX);
        if (across <= 0.0f)
            continue;
        const float h = juce::jmin (1.0f, across);
        float a = outer.top[(size_t) i], b = outer.top[(size_t) i + 1], c = outer.bottom[(size_t) i],
              d = outer.bottom[(size_t) i + 1];
        // A column with a NaN side is left out here and writes nothing, which startCommand counts
        // on when it passes over such sides.
        if (! usableEdges (a, b, c, d))
            continue;
        // Steepness depends on the column alone, so it is worked out before the rows are walked.
        const float topSteep = steepness (a, b), bottomSteep = steepness (c, d);
        const int y0 = rowTo (juce::jmin (a, b), clipTop, clipBottom);
        const int y1 = rowFrom (juce::jmax (c, d), clipTop, clipBottom);
        if (y1 <= y0)
            continue;

        // The inner shape's part of this column, if any.
        float hi = 0.0f, e = 0.0f, f = 0.0f, p = 0.0f, q = 0.0f;
        if (inner != nullptr)
        {
            const int j = X - inner->first;
            if (j >= 0 && j < inner->columns)
            {
                const float innerAcross =
                    juce::jmin ((float) X + 1.0f, inner->endX) - juce::jmax ((float) X, inner->startX);
                e = inner->upper[(size_t) j], f = inner->upper[(size_t) j + 1];
                p = inner->lower[(size_t) j], q = inner->lower[(size_t) j + 1];
                if (innerAcross > 0.0f && usableEdges (e, f, p, q))
                    hi = juce::jmin (h, innerAcross);
                else
                    e = f = p = q = 0.0f;
            }
        }
        const float innerTopSteep = steepness (e, f), innerBottomSteep = steepness (p, q);
        // Rows the inner shape covers wholly, as wide as this one, are left alone.
        int holeFrom = y1, holeTo = y1;
        // As in outsideFour, a hole narrower than the column leaves some area on every row, so
        // none may be skipped.
        if (hi > 0.0f && hi >= h)
        {
            holeFrom = rowFrom (juce::jmax (e, f), y0, y1);
            holeTo = juce::jmax (holeFrom, rowTo (juce::jmin (p, q), y0, y1));
        }
        // Blends the rows from..to of this column. It is called for the part above the hole's
        // whole rows and for the part below them.
        auto rows = [&] (int from, int to)
        {
            auto* row = bits.getPixelPointer (X, from);
            for (int Y = from; Y < to; ++Y, row += stride)
            {
                // For a level top at 10.25 and width 0.75, row 10 has 0.75 * 0.75 = 0.5625 of its
                // pixel covered, which becomes level 143.
                float area = h * (areaBelow ((float) Y, a, b, topSteep) - areaBelow ((float) Y, c, d, bottomSteep));
                if (hi > 0.0f)
                    area -=
                        hi
                        * (areaBelow ((float) Y, e, f, innerTopSteep) - areaBelow ((float) Y, p, q, innerBottomSteep));
                const int level = (int) (clampUnit (area) * 255.0f + 0.5f);
                auto& pixel = *reinterpret_cast<juce::PixelARGB*> (row);
                // Full coverage blends the colour without scaling it, and an opaque colour simply
                // replaces the pixel. A level of 0 falls through both tests and writes nothing.
                if (level >= 255)
                {
                    if (colour.getAlpha () == 255)
                        pixel = colour;
                    else
                        pixel.blend (colour);
                }
                else if (level > 0)
                    pixel.blend (colour, (juce::uint32) level);
            }
        };
        // Without whole hole rows both ends are y1, so this call does the entire column and the
        // next has no rows.
        rows (y0, holeFrom);
        rows (holeTo, y1);
    }
}

void writeOutside (const RibbonCanvas& canvas, const Span& outer, const Cover* inner, juce::PixelARGB colour)
{
#if defined(__SSE2__)
    // The canvas can ask for the plain walk, which also serves builds without SSE2.
    if (! canvas.oneColumnAtATime)
        return outsideFour (canvas, outer, inner, colour);
#endif
    writeOutsideByColumn (canvas, outer, inner, colour);
}

void writeTiled (const RibbonCanvas& canvas, const Span& span, const TileShade& shade)
{
#if defined(__SSE2__)
    // The four-column kernel is used for tiles of at most widestRow pixels each way; a larger tile
    // goes to fillBetween.
    if (! canvas.oneColumnAtATime && shade.tile.width <= TileShade::widestRow
        && shade.tile.height <= TileShade::widestRow)
        return fillFourColumns (canvas, span, shade, nullptr, nullptr, 0);
#endif
    fillBetween (canvas, span, shade, nullptr, nullptr, 0);
}

// Picks the kernel for a shade. coveredBy is passed on for a solid fill alone, the other shades
// being given nullptr; table may be null for a solid fill, which doesn't read it.
void writeFill (const RibbonCanvas& canvas, const Span& span, RibbonRaster::Shade shade, juce::PixelARGB colour,
                const juce::PixelARGB* table, int tableSize, int rowBase, const Cover* coveredBy,
                const RibbonRaster::Overlay* overlays, int overlayCount)
{
    using Shade = RibbonRaster::Shade;
#if defined(__SSE2__)
    // Three of the shades have a four-column form. The remaining one falls through to fillBetween
    // on every canvas.
    if (! canvas.oneColumnAtATime && shade == Shade::solid)
        return fillFourColumns (canvas, span, SolidShade{colour}, coveredBy, overlays, overlayCount);
    if (! canvas.oneColumnAtATime && shade == Shade::bands)
        return fillFourColumns (canvas, span, BandShade{table, tableSize}, nullptr, overlays, overlayCount);
    // The row shade is handed the table's last index and not its size, so the table must have at
    // least one entry; fillShaded sees to that.
    if (! canvas.oneColumnAtATime && shade == Shade::byRow)
        return fillFourColumns (canvas, span, RowShade{table, rowBase, tableSize - 1}, nullptr, overlays, overlayCount);
#endif
    if (shade == Shade::solid)
        fillBetween (canvas, span, SolidShade{colour}, coveredBy, overlays, overlayCount);
    else if (shade == Shade::bands)
        fillBetween (canvas, span, BandShade{table, tableSize}, nullptr, overlays, overlayCount);
    else if (shade == Shade::byRow)
        fillBetween (canvas, span, RowShade{table, rowBase, tableSize - 1}, nullptr, overlays, overlayCount);
    else
        fillBetween (canvas, span, ColumnShade{table, tableSize - 1, {}}, nullptr, overlays, overlayCount);
}
} // namespace

bool RibbonRaster::startSampling (const RibbonCanvas& canvas, const float* xs, size_t count, float dx)
{
    // Cleared before any test, so that a shape whose sampling fails is empty and the fills return
    // early, rather than drawing what was sampled before.
    columns = 0;
    if (canvas.bits == nullptr || count < 2 || canvas.clip.isEmpty ())
        return false;
    startX = canvas.toDeviceX (xs[0] + dx);
    endX = canvas.toDeviceX (xs[count - 1] + dx);
    // Written as a negated comparison so that a NaN at either end fails as well. Infinite ends are
    // refused too.
    if (! (endX > startX) || ! std::isfinite (startX) || ! std::isfinite (endX))
        return false;
    // Held to the clip while still a float, because converting a far-off value straight to int
    // would overflow. With a clip from 0 to 100, ends at 10.25 and 14.5 give first = 10 and last =
    // 15, so five columns.
    first = (int) juce::jmax ((float) canvas.clip.getX (), std::floor (startX));
    const int last = (int) juce::jmin ((float) canvas.clip.getRight (), std::ceil (endX));
    if (last <= first)
        return false;
    columns = last - first;
    // One height for each side of a column, with neighbours sharing the side between them: five
    // columns need six. The kernels read index i + 1 for column i.
    upper.resize ((size_t) columns + 1);
    lower.resize ((size_t) columns + 1);
    return true;
}

// Walks the envelope and the column sides together, so the points must run in ascending x; tops
// and bottoms need count values like xs.
bool RibbonRaster::sampleOneByOne (const RibbonCanvas& canvas, const float* xs, const float* tops, const float* bottoms,
                                   size_t count, float dx, float dy)
{
    if (! startSampling (canvas, xs, count, dx))
        return false;
    size_t segment = 0;
    const float perPixel = 1.0f / canvas.scale;
    const float originX = canvas.originX, originY = canvas.originY, scale = canvas.scale, xFirst = xs[0],
                xLast = xs[count - 1];
    float* up = upper.data ();
    float* down = lower.data ();
    // Two points at the same x have no slope. A factor of 0 then keeps to the first point's height
    // instead of dividing by zero.
    float across = xs[1] > xs[0] ? 1.0f / (xs[1] - xs[0]) : 0.0f;
    for (int k = 0; k <= columns; ++k)
    {
        // The column side's device x taken back to the envelope's own units. Sides that lie beyond
        // an end are held to it, so the partly covered first and last columns carry on the end's
        // height.
        const float x = juce::jlimit (xFirst, xLast, (float) (first + k) * perPixel + originX - dx);
        // The bound on segment keeps segment + 1 a valid index. The comparison is strict, so an x
        // exactly on a point stays with the segment to its left, at f = 1.
        if (segment + 2 < count && xs[segment + 1] < x)
        {
            // One step between sides may pass several points. For points at 0, 5, 5 and 10, an x
            // of 5.1 goes from segment 0 straight to 2, past the one without width.
            while (segment + 2 < count && xs[segment + 1] < x)
                ++segment;
            across = xs[segment + 1] > xs[segment] ? 1.0f / (xs[segment + 1] - xs[segment]) : 0.0f;
        }
        const float x0 = xs[segment];
        // With tops of 2 and 6 and x a quarter of the way along, f = 0.25 and the height is 2 + 4
        // * 0.25 = 3, before the shift and scale.
        const float f = juce::jlimit (0.0f, 1.0f, (x - x0) * across);
        // As canvas.toDeviceY.
        up[k] = (tops[segment] + (tops[segment + 1] - tops[segment]) * f + dy - originY) * scale;
        down[k] = (bottoms[segment] + (bottoms[segment + 1] - bottoms[segment]) * f + dy - originY) * scale;
    }
    return true;
}

bool RibbonRaster::sample (const RibbonCanvas& canvas, const float* xs, const float* tops, const float* bottoms,
                           size_t count, float dx, float dy)
{
#if defined(__SSE2__)
    if (! startSampling (canvas, xs, count, dx))
        return false;
    // Read after startSampling has made sure that there are at least two points.
    const float xFirst = xs[0], xLast = xs[count - 1];
    // The clamps below are jlimit only for bounds in order (a reversed envelope, on a canvas of
    // negative scale, is left to the plain walk).
    if (! (xFirst <= xLast))
        return sampleOneByOne (canvas, xs, tops, bottoms, count, dx, dy);
    // The walk of sampleOneByOne with its segment's values held in registers from one change of
    // segment to the next, not read again for every column, and its clamps in min and max:
    // maxss (lo, minss (hi, v)) is jlimit (lo, hi, v) for lo <= hi, a NaN v included.
    const __m128 lo = _mm_set_ss (xFirst), hi = _mm_set_ss (xLast), zero = _mm_setzero_ps (), one = _mm_set_ss (1.0f);
    const float perPixel = 1.0f / canvas.scale;
    const float originX = canvas.originX, originY = canvas.originY, scale = canvas.scale;
    const int firstX = first, last = columns;
    float* const up = upper.data ();
    float* const down = lower.data ();
    size_t segment = 0;
    float x0 = 0.0f, x1 = 0.0f, across = 0.0f, t0 = 0.0f, tRise = 0.0f, b0 = 0.0f, bRise = 0.0f;
    // Loads everything that depends on the segment. It must run after every change of segment and
    // before x0, across or the heights are used again.
    auto enter = [&]
    {
        x0 = xs[segment];
        x1 = xs[segment + 1];
        across = x1 > x0 ? 1.0f / (x1 - x0) : 0.0f;
        t0 = tops[segment];
        tRise = tops[segment + 1] - t0;
        b0 = bottoms[segment];
        bRise = bottoms[segment + 1] - b0;
    };
    enter ();
    // Past the last segment's start the walk stays; a NaN point stops it as the walk's test does.
    const size_t lastSegment = count - 2;
    // The offsets of the group's four column sides from its first.
    const __m128 lanes = _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f);
    for (int k = 0; k <= last; ++k)
    {
        // Four columns that stay on the segment (their x run one way, so its ends tell), worked
        // out side by side with the same operations.
        if (k + 3 <= last)
        {
            // The column number is turned from int to float before the lanes are added, to match
            // the plain walk's conversion of first + k.
            const __m128 column = _mm_add_ps (_mm_cvtepi32_ps (_mm_set1_epi32 (firstX + k)), lanes);
            const __m128 raws = _mm_sub_ps (
                _mm_add_ps (_mm_mul_ps (column, _mm_set1_ps (perPixel)), _mm_set1_ps (originX)), _mm_set1_ps (dx));
            // The order of the operands matters: min and max return their second operand when
            // either is a NaN, so a NaN passes through here just as in the one-column clamp.
            const __m128 xs4 = _mm_max_ps (_mm_set1_ps (xFirst), _mm_min_ps (_mm_set1_ps (xLast), raws));
            alignas (16) float x4[4];
            _mm_store_ps (x4, xs4);
            // The next point must not lie before either end of the group, since x may rise or fall
            // along it. On the last segment there is nowhere further to go, so the group is always
            // taken.
            if (! (segment < lastSegment && (x1 < x4[0] || x1 < x4[3])))
            {
                const __m128 f =
                    _mm_max_ps (zero, _mm_min_ps (_mm_set1_ps (1.0f), _mm_mul_ps (_mm_sub_ps (xs4, _mm_set1_ps (x0)),
                                                                                  _mm_set1_ps (across))));
                // Start plus rise times f, shifted and scaled in the same order as the one-column
                // lines below; grouping the terms otherwise could round differently and make
                // heights depend on where groups fall.
                auto edge = [&] (float start, float rise)
                {
                    return _mm_mul_ps (
                        _mm_sub_ps (_mm_add_ps (_mm_add_ps (_mm_set1_ps (start), _mm_mul_ps (_mm_set1_ps (rise), f)),
                                                _mm_set1_ps (dy)),
                                    _mm_set1_ps (originY)),
                        _mm_set1_ps (scale));
                };
                _mm_storeu_ps (up + k, edge (t0, tRise));
                _mm_storeu_ps (down + k, edge (b0, bRise));
                // The loop's own step makes it four. A group that crosses a point instead does a
                // single side below and is tried again from the next one.
                k += 3;
                continue;
            }
        }
        const float raw = (float) (firstX + k) * perPixel + originX - dx;
        const float x = _mm_cvtss_f32 (_mm_max_ss (lo, _mm_min_ss (hi, _mm_set_ss (raw))));
        if (segment < lastSegment && x1 < x)
        {
            // The test above has already found the next point to be passed, so the first step
            // needs no second look.
            do
                ++segment;
            while (segment < lastSegment && xs[segment + 1] < x);
            enter ();
        }
        const float f = _mm_cvtss_f32 (_mm_max_ss (zero, _mm_min_ss (one, _mm_set_ss ((x - x0) * across))));
        up[k] = (t0 + tRise * f + dy - originY) * scale;
        down[k] = (b0 + bRise * f + dy - originY) * scale;
    }
    return true;
#else
    return sampleOneByOne (canvas, xs, tops, bottoms, count, dx, dy);
#endif
}

// top and bottom must hold a value for each column side, columns + 1 in all, as the shape's own
// upper and lower do.
void RibbonRaster::fill (const RibbonCanvas& canvas, const std::vector<float>& top, const std::vector<float>& bottom,
                         juce::PixelARGB colour, const RibbonRaster* coveredBy, const Overlay* overlays,
                         int overlayCount) const
{
    // A clear colour alone draws nothing, but its overlays have colours of their own and still
    // need the pass.
    if (columns <= 0 || (colour.getAlpha () == 0 && overlayCount <= 0))
        return;
    if (colour.getAlpha () == 0)
        coveredBy = nullptr;
    // record copies the heights, overlays and second shape, so the caller may change or drop them
    // once this returns.
    if (canvas.queue != nullptr)
        return canvas.queue->record (canvas, *this, Shade::solid, colour, nullptr, 0, 0, top.data (), bottom.data (),
                                     coveredBy, overlays, overlayCount);
    Cover cover;
    // The cover borrows the second shape's arrays, which is enough here because the fill is over
    // before they can change.
    if (coveredBy != nullptr)
        cover = {coveredBy->first, coveredBy->columns,       coveredBy->startX,
                 coveredBy->endX,  coveredBy->upper.data (), coveredBy->lower.data ()};
    writeFill (canvas, {first, columns, startX, endX, top.data (), bottom.data ()}, Shade::solid, colour, nullptr, 0, 0,
               coveredBy != nullptr ? &cover : nullptr, overlays, overlayCount);
}

void RibbonRaster::fillShaded (const RibbonCanvas& canvas, const std::vector<float>& top,
                               const std::vector<float>& bottom, Shade shade, const std::vector<juce::PixelARGB>& table,
                               int rowBase, const Overlay* overlays, int overlayCount) const
{
    if (columns <= 0 || table.empty ())
        return;
    // The shaded kernels read the table; this first entry is what would be used were the shade
    // solid.
    const auto colour = table.front ();
    if (canvas.queue != nullptr)
        return canvas.queue->record (canvas, *this, shade, colour, table.data (), (int) table.size (), rowBase,
                                     top.data (), bottom.data (), nullptr, overlays, overlayCount);
    writeFill (canvas, {first, columns, startX, endX, top.data (), bottom.data ()}, shade, colour, table.data (),
               (int) table.size (), rowBase, nullptr, overlays, overlayCount);
}

// Empties the queue for new commands. Splices in other queues refer to this one by address and
// index range, so they must not be written after this.
void FillQueue::clear () noexcept
{
    // Has to go with the colours: otherwise the next fill with the same tile would take lastTileAt
    // as still valid and point into an emptied vector.
    lastTile = nullptr;
    glyphRuns.clear ();
    commands.clear ();
    commandRows.clear ();
    splices.clear ();
    values.clear ();
    colours.clear ();
    bandList.clear ();
    // The tally keeps its length and is zeroed, so rows counted before don't weigh on the next
    // split.
    std::fill (rowCost.begin (), rowCost.end (), 0.0f);
}

// Returns an offset and not a pointer, because later fills make the vector grow and may move it.
// The source must not lie inside values itself.
size_t FillQueue::keep (const float* v, size_t count)
{
    const size_t at = values.size ();
    values.insert (values.end (), v, v + count);
    return at;
}

void FillQueue::addCost (int top, int bottom, float cost)
{
    // A shape with no rows, or one starting above row 0, adds nothing to the tally; this affects
    // how strips are split, not what is drawn.
    if (bottom <= top || top < 0)
        return;
    // One entry past the last row, as the end of a range is marked at bottom itself.
    if ((size_t) bottom + 1 > rowCost.size ())
        rowCost.resize ((size_t) bottom + 1, 0.0f);
    const float perRow = cost / (float) (bottom - top);
    // Just the changes are stored, and splitRows sums them up. A cost of 40 over rows 2 to 5 puts
    // +10 at 2 and -10 at 6, so the running sum is 10 on those four rows and 0 after.
    rowCost[(size_t) top] += perRow;
    rowCost[(size_t) bottom] -= perRow;
}

FillQueue::Command& FillQueue::startCommand (const RibbonCanvas& canvas, const RibbonRaster& shape, const float* top,
                                             const float* bottom, const RibbonRaster::Overlay* overlays,
                                             int overlayCount)
{
    // The reference holds until another command is added, so everything done before finishCommand
    // may grow the other vectors but not commands.
    auto& c = commands.emplace_back ();
    c.canvas = canvas;
    // Without this the replay would record the fill again instead of writing it.
    c.canvas.queue = nullptr;
    // The command keeps a copy of the hidden rows below, and writeRange points the canvas at that
    // copy, so the caller's own object need not last.
    c.canvas.hidden = nullptr;
    if (canvas.hidden != nullptr)
        c.hidden = *canvas.hidden;
    c.first = shape.firstColumn ();
    c.columns = shape.columnCount ();
    c.startX = shape.startColumnX ();
    c.endX = shape.endColumnX ();
    const size_t sides = (size_t) shape.columnCount () + 1;
    c.top = keep (top, sides);
    c.bottom = keep (bottom, sides);
    // The rows it may write, in all and in each run of columns (whose sides are its columns'
    // both sides). A NaN side is passed over: its columns write nothing.
    float lo = std::numeric_limits<float>::max (), hi = std::numeric_limits<float>::lowest ();
    // The pairs must follow one another from here, so the heights are kept before this point and
    // nothing else is added to values until the loop is done.
    c.reach = values.size ();
    for (size_t from = 0; from + 1 < sides; from += reachColumns)
    {
        // A run of n columns has n + 1 sides. The last side of one run is also the first of the
        // next and counts for both.
        const size_t to = juce::jmin (sides, from + reachColumns + 1);
        float runLo = std::numeric_limits<float>::max (), runHi = std::numeric_limits<float>::lowest ();
        widenReach (top, bottom, from, to, runLo, runHi);
        // A band may go beyond the fill's own edges, so it widens the run; otherwise writing could
        // skip a run whose band still reaches the strip.
        for (int o = 0; o < overlayCount; ++o)
            widenReach (overlays[o].top, overlays[o].bottom, from, to, runLo, runHi);
        values.push_back (runLo);
        values.push_back (runHi);
        lo = juce::jmin (lo, runLo);
        hi = juce::jmax (hi, runHi);
    }
    c.rowTop = rowTo (lo, canvas.clip.getY (), canvas.clip.getBottom ());
    // The end is taken one row further down than the lowest side, then held to the clip.
    c.rowBottom = rowFrom (hi + 1.0f, canvas.clip.getY (), canvas.clip.getBottom ());
    return c;
}

// Called once for each command, after its rows are set: commandRows is read with the same index as
// commands, so the two must grow together. A fill of 100 columns with two bands costs 100 * 3 * 4
// + 16 = 1216; over 38 rows that is 32 a row.
void FillQueue::finishCommand (Command& c, float cost)
{
    c.cost = cost;
    addCost (c.rowTop, c.rowBottom, c.cost);
    commandRows.push_back ({c.rowTop, c.rowBottom});
}

// Copies another shape's heights into this queue: the cover of a solid fill, or the hole of an
// outside fill. The kind of the command decides which.
void FillQueue::keepSecond (Command& c, const RibbonRaster& second)
{
    c.covered = true;
    c.coverFirst = second.firstColumn ();
    c.coverColumns = second.columnCount ();
    c.coverStartX = second.startColumnX ();
    c.coverEndX = second.endColumnX ();
    c.coverUpper = keep (second.upper.data (), (size_t) second.columnCount () + 1);
    c.coverLower = keep (second.lower.data (), (size_t) second.columnCount () + 1);
}

void FillQueue::record (const RibbonCanvas& canvas, const RibbonRaster& shape, RibbonRaster::Shade shade,
                        juce::PixelARGB colour, const juce::PixelARGB* table, int tableSize, int rowBase,
                        const float* top, const float* bottom, const RibbonRaster* coveredBy,
                        const RibbonRaster::Overlay* overlays, int overlayCount)
{
    auto& c = startCommand (canvas, shape, top, bottom, overlays, overlayCount);
    const size_t sides = (size_t) shape.columnCount () + 1;
    c.shade = shade;
    c.colour = colour;
    // The colours are copied for the same reason as the heights. A solid fill has no table and
    // gets a null pointer again on replay.
    if (table != nullptr && tableSize > 0)
    {
        c.table = colours.size ();
        c.tableSize = tableSize;
        colours.insert (colours.end (), table, table + tableSize);
    }
    c.rowBase = rowBase;
    c.bands = bandList.size ();
    c.bandCount = overlayCount;
    // Starts true, so a fill without bands counts as having them inside, and the first band found
    // outside ends the search.
    c.bandsInside = true;
    for (int o = 0; o < overlayCount && c.bandsInside; ++o)
        c.bandsInside = bandInside (overlays[o].top, overlays[o].bottom, top, bottom, sides);
    // Bands are stored in their given order, and consecutively, so the first index and the count
    // are enough to find them.
    for (int o = 0; o < overlayCount; ++o)
    {
        const auto& band = overlays[o];
        // A band edge that is the fill's own array is kept once.
        const size_t t = band.top == top ? c.top : band.top == bottom ? c.bottom : keep (band.top, sides);
        const size_t b = band.bottom == bottom ? c.bottom : band.bottom == top ? c.top : keep (band.bottom, sides);
        bandList.push_back ({t, b, band.colour, band.sharesUpper, band.sharesLower});
    }
    // An empty second shape is left out, and the fill is replayed as one without a cover.
    if (coveredBy != nullptr && coveredBy->columnCount () > 0)
        keepSecond (c, *coveredBy);
    // The work is about one pass down each column per layer, spread over the rows it reaches.
    finishCommand (c, (float) c.columns * (float) (1 + overlayCount) * 4.0f + 16.0f);
}

void FillQueue::recordTiled (const RibbonCanvas& canvas, const RibbonRaster& shape, const juce::Image::BitmapData& tile,
                             int tileX, int tileY)
{
    // The tile's pixels are kept once for the fills that follow with the same tile.
    if (tile.data != lastTile || tile.width != lastTileWidth || tile.height != lastTileHeight)
    {
        // A tile is recognised by its address and size, not by its pixels. It must therefore keep
        // its contents from the first fill that uses it until the queue is cleared.
        lastTile = tile.data;
        lastTileWidth = tile.width;
        lastTileHeight = tile.height;
        lastTileAt = colours.size ();
        // Rows are packed without the image's padding, so on replay a line is exactly width pixels
        // long.
        for (int y = 0; y < tile.height; ++y)
        {
            const auto* row = reinterpret_cast<const juce::PixelARGB*> (tile.getLinePointer (y));
            colours.insert (colours.end (), row, row + tile.width);
        }
    }
    auto& c = startCommand (canvas, shape, shape.upper.data (), shape.lower.data (), nullptr, 0);
    c.kind = Kind::tiled;
    c.table = lastTileAt;
    c.tableSize = tile.width * tile.height;
    c.tileWidth = tile.width;
    c.tileHeight = tile.height;
    c.tileX = tileX;
    c.tileY = tileY;
    finishCommand (c, (float) c.columns * 8.0f + 16.0f);
}

void FillQueue::recordOutside (const RibbonCanvas& canvas, const RibbonRaster& shape, const RibbonRaster* inner,
                               juce::PixelARGB colour)
{
    // The outline is the shape's own heights; the hole, if any, is kept beside it as a second
    // shape.
    auto& c = startCommand (canvas, shape, shape.upper.data (), shape.lower.data (), nullptr, 0);
    c.kind = Kind::outside;
    c.colour = colour;
    if (inner != nullptr)
        keepSecond (c, *inner);
    finishCommand (c, (float) c.columns * 8.0f + 16.0f);
}

void FillQueue::recordGlyph (const RibbonCanvas& canvas, const juce::EdgeTable& placed, juce::PixelARGB colour)
{
    // An empty overlap adds no command at all. The overlap sets the command's rows, but the runs
    // are stored with their x as given, so the glyph must already lie within the clip's columns.
    const auto bounds = placed.getMaximumBounds ().getIntersection (canvas.clip);
    if (bounds.isEmpty ())
        return;
    auto& c = commands.emplace_back ();
    c.kind = Kind::glyph;
    c.canvas = canvas;
    c.canvas.queue = nullptr;
    c.canvas.hidden = nullptr;
    c.colour = colour;
    // For a glyph, table and tableSize refer to glyphRuns and not to colours.
    c.table = glyphRuns.size ();
    // Walked here, where the table is at hand, so the strips read its runs in order.
    struct Runs
    {
        // A reference, so the runs go straight into the queue behind those of earlier glyphs.
        std::vector<GlyphRun>& runs;
        int y = 0;
        void setEdgeTableYPos (int row) noexcept { y = row; }
        // A width of 0 marks a single pixel and a level of 256 full cover; writeRange reads both
        // marks to call the matching filler.
        void handleEdgeTablePixel (int x, int level) { runs.push_back ({y, x, 0, level}); }
        void handleEdgeTablePixelFull (int x) { runs.push_back ({y, x, 0, 256}); }
        void handleEdgeTableLine (int x, int width, int level) { runs.push_back ({y, x, width, level}); }
        void handleEdgeTableLineFull (int x, int width) { runs.push_back ({y, x, width, 256}); }
    } walk{glyphRuns};
    placed.iterate (walk);
    c.tableSize = (int) (glyphRuns.size () - c.table);
    c.rowTop = bounds.getY ();
    c.rowBottom = bounds.getBottom ();
    finishCommand (c, (float) bounds.getWidth () * 2.0f + 16.0f);
}

// Gives the commands from..to, without to itself, a copy of the hidden rows. An end past the last
// command is cut back. Commands spliced in from other queues are not changed.
void FillQueue::setHidden (size_t from, size_t to, const HiddenRows& hidden) noexcept
{
    for (size_t k = from; k < juce::jmin (to, commands.size ()); ++k)
        commands[k].hidden = hidden;
}

// Puts part of another queue's commands at this place in the order without copying them. The other
// queue must stay in place and uncleared until this one has been written.
void FillQueue::splice (const FillQueue& other, size_t from, size_t to)
{
    to = juce::jmin (to, other.commands.size ());
    if (from >= to)
        return;
    // The work is added to this queue's tally too, as this is the queue whose rows will be split.
    for (size_t k = from; k < to; ++k)
        addCost (other.commands[k].rowTop, other.commands[k].rowBottom, other.commands[k].cost);
    // Fills that follow on in the same queue join the splice before them.
    if (! splices.empty ())
    {
        auto& last = splices.back ();
        // They join only if nothing was recorded here in between, or the order of drawing would
        // change. Commands 0..3 followed by 3..5 become one splice of 0..5.
        if (last.queue == &other && last.to == from && last.at == commands.size ())
        {
            last.to = to;
            return;
        }
    }
    // The number of commands recorded so far marks the place: the spliced ones come before the
    // command that will have this index.
    splices.push_back ({&other, from, to, commands.size ()});
}

// Draws every command in order, within the rows from top up to but not including bottom. The queue
// is only read, so it can be written again for the next strip.
void FillQueue::writeRows (int top, int bottom) const
{
    // The spliced fills are written in their places among those recorded here.
    size_t next = 0;
    for (const auto& s : splices)
    {
        // With five commands here and a splice at 2, this writes commands 0 and 1, then the
        // spliced ones, and the last call writes 2 to 4. A spliced queue contributes its own
        // commands alone, not splices it may hold.
        writeRange (top, bottom, next, s.at);
        s.queue->writeRange (top, bottom, s.from, s.to);
        next = s.at;
    }
    writeRange (top, bottom, next, commands.size ());
}

// A hint to the processor and nothing more: leaving it out changes the speed, not the pixels.
void FillQueue::prefetch (size_t k, int top, int bottom) const noexcept
{
#if defined(__SSE2__)
    // The edges and hidden rows of the runs of columns that reach the strip: each fill's arrays
    // are short, too short for the processor to see them coming, and the strips before took them
    // out of the cache.
    const auto& c = commands[k];
    auto ask = [] (const void* from, size_t bytes)
    {
        const auto* p = static_cast<const char*> (from);
        // One request for every 64 bytes, the usual size of a cache line.
        for (size_t b = 0; b < bytes; b += 64)
            _mm_prefetch (p + b, _MM_HINT_T0);
    };
    const float* reach = values.data () + c.reach;
    // Rounded up, so a last run of fewer columns is counted.
    const int runs = (c.columns + reachColumns - 1) / reachColumns;
    for (int r = 0; r < runs; ++r)
    {
        if (reach[2 * r + 1] <= (float) top || reach[2 * r] >= (float) bottom)
            continue;
        // The sides of this run, which are one more than its columns; in the last run, the sides
        // that are left.
        const int i = r * reachColumns, n = juce::jmin (reachColumns + 1, c.columns + 1 - i);
        ask (values.data () + c.top + i, (size_t) n * sizeof (float));
        ask (values.data () + c.bottom + i, (size_t) n * sizeof (float));
        // The length asked for is held to what remains of the hidden columns, which may end before
        // the run does.
        if (c.hidden.count > 0)
            if (const auto* spans = c.hidden.at (c.first + i))
                ask (spans, (size_t) juce::jmin (n, c.hidden.count - (c.first + i - c.hidden.first))
                                * sizeof (HiddenRows::Span) * HiddenRows::perColumn);
    }
#else
    juce::ignoreUnused (k, top, bottom);
#endif
}

void FillQueue::writeRange (int top, int bottom, size_t from, size_t to) const
{
    // Filled anew for each command. Its size is the most bands one command writes, and bandCount
    // below is held to it.
    RibbonRaster::Overlay bands[8];
    // Both ranges leave out their end, so a fill ending at row 20 doesn't reach a strip that
    // starts there.
    auto reaches = [&] (size_t k) { return commandRows[k].bottom > top && commandRows[k].top < bottom; };
    size_t ahead = from;
    for (size_t k = from; k < to; ++k)
    {
        if (! reaches (k))
            continue;
        // The next fill that reaches the strip, asked for while this one is written.
        if (ahead <= k)
        {
            // Moves forward only, so each fill is asked for at most once in a call.
            ahead = k + 1;
            while (ahead < to && ! reaches (ahead))
                ++ahead;
            if (ahead < to)
                prefetch (ahead, top, bottom);
        }
        const auto& c = commands[k];
        // A copy, since the clip is narrowed and the hidden rows are attached while the command
        // itself stays as it was for other strips.
        RibbonCanvas canvas = c.canvas;
        // The columns stay as recorded and the rows are cut to the strip; every kernel takes its
        // rows from this clip.
        canvas.clip = canvas.clip.getIntersection ({canvas.clip.getX (), top, canvas.clip.getWidth (), bottom - top});
        if (canvas.clip.isEmpty ())
            continue;
        if (c.hidden.count > 0)
            canvas.hidden = &c.hidden;
        // Offsets become pointers at this point and not earlier, when values might still have
        // moved. Nothing is added to the queue while it is being written.
        const Span span{c.first,
                        c.columns,
                        c.startX,
                        c.endX,
                        values.data () + c.top,
                        values.data () + c.bottom,
                        values.data () + c.reach,
                        c.bandsInside};
        Cover cover;
        if (c.covered)
            cover = {c.coverFirst,
                     c.coverColumns,
                     c.coverStartX,
                     c.coverEndX,
                     values.data () + c.coverUpper,
                     values.data () + c.coverLower};
        if (c.kind == Kind::tiled)
        {
            // The copied tile has no padding, so its stride is just its width in bytes.
            const TileView tile{reinterpret_cast<const juce::uint8*> (colours.data () + c.table), c.tileWidth,
                                c.tileHeight, (size_t) c.tileWidth * sizeof (juce::PixelARGB)};
            writeTiled (canvas, span, TileShade{tile, c.first, c.tileX, c.tileY});
            continue;
        }
        if (c.kind == Kind::glyph)
        {
            // The runs as the renderer's walk gives them, its rows outside the strip passed over.
            juce::RenderingHelpers::EdgeTableFillers::SolidColour<juce::PixelARGB, false> fill{*canvas.bits, c.colour};
            const int stripTop = canvas.clip.getY (), stripBottom = canvas.clip.getBottom ();
            int row = stripTop;
            // Sets the filler's line before the first run, which the loop would otherwise leave
            // out when that run is on the strip's first row.
            fill.setEdgeTableYPos (row);
            for (const auto *run = glyphRuns.data () + c.table, *end = run + c.tableSize; run < end; ++run)
            {
                // Runs are stored from the top down, so those above the strip are passed over and
                // the first one below it ends the walk.
                if (run->y < stripTop)
                    continue;
                if (run->y >= stripBottom)
                    break;
                // The line is set again only when the row changes, as one row often has several
                // runs.
                if (run->y != row)
                    fill.setEdgeTableYPos (row = run->y);
                if (run->width == 0)
                    run->level >= 256 ? fill.handleEdgeTablePixelFull (run->x)
                                      : fill.handleEdgeTablePixel (run->x, run->level);
                else
                    run->level >= 256 ? fill.handleEdgeTableLineFull (run->x, run->width)
                                      : fill.handleEdgeTableLine (run->x, run->width, run->level);
            }
            continue;
        }
        if (c.kind == Kind::outside)
        {
            writeOutside (canvas, span, c.covered ? &cover : nullptr, c.colour);
            continue;
        }
        const int bandCount = juce::jmin (c.bandCount, 8);
        // Points the bands at the kept heights again; the array lasts until writeFill has
        // returned.
        for (int o = 0; o < bandCount; ++o)
        {
            const auto& band = bandList[c.bands + (size_t) o];
            bands[o] = {values.data () + band.top, values.data () + band.bottom, band.colour, band.sharesUpper,
                        band.sharesLower};
        }
        writeFill (canvas, span, c.shade, c.colour, c.tableSize > 0 ? colours.data () + c.table : nullptr, c.tableSize,
                   c.rowBase, c.covered ? &cover : nullptr, bands, bandCount);
    }
}

// Cuts top..bottom into count strips of about equal work. bounds receives count + 1 values that
// never decrease, the first being top and the last bottom.
void FillQueue::splitRows (int top, int bottom, int count, std::vector<int>& bounds) const
{
    bounds.clear ();
    bounds.push_back (top);
    count = juce::jmax (1, count);
    // The work per row is the running sum of what starts and ends there; shapes that began above
    // top still count.
    auto costAt = [this] (int y) { return y >= 0 && y < (int) rowCost.size () ? rowCost[(size_t) y] : 0.0f; };
    float level = 0.0f;
    // The tally holds changes, so the work at top is the sum of all those before it.
    for (int y = 0; y < juce::jmin (top, (int) rowCost.size ()); ++y)
        level += rowCost[(size_t) y];
    // Negative sums, which rounding can leave after a range ends, count as no work. Both passes do
    // the same, so done can be measured against total.
    float total = 0.0f, running = level;
    for (int y = top; y < bottom; ++y)
        total += juce::jmax (0.0f, running += costAt (y));
    float done = 0.0f;
    running = level;
    // Stops with count values in the list, leaving the last for bottom. At most one cut is made
    // after each row, so a very heavy row doesn't produce several cuts in one place.
    for (int y = top; y < bottom && (int) bounds.size () < count; ++y)
    {
        done += juce::jmax (0.0f, running += costAt (y));
        // For two strips over rows 0 to 7 with work of 10 on each of rows 0 to 3, the total is 40,
        // so the cut comes once 20 is done, after row 1: the strips are 0..2 and 2..8.
        if (done >= total * (float) bounds.size () / (float) count)
            bounds.push_back (y + 1);
    }
    // With more strips than rows the remaining ones are empty, both of their bounds being bottom,
    // and the caller still gets the number it asked for.
    while ((int) bounds.size () <= count)
        bounds.push_back (bottom);
    bounds.back () = bottom;
}

void RibbonRaster::fillTiled (const RibbonCanvas& canvas, const juce::Image::BitmapData& tile, int tileX,
                              int tileY) const
{
    // The tile's pixels are read as PixelARGB, so any other format is refused rather than misread.
    if (columns <= 0 || tile.width <= 0 || tile.height <= 0 || tile.pixelFormat != juce::Image::ARGB)
        return;
    // Only the origin's place within a tile matters; a far one would overflow the differences.
    tileX = juce::negativeAwareModulo (tileX, tile.width);
    // The remainder is never negative: an offset of -3 with a height of 8 becomes 5, the same
    // place in the pattern.
    tileY = juce::negativeAwareModulo (tileY, tile.height);
    if (canvas.queue != nullptr)
        return canvas.queue->recordTiled (canvas, *this, tile, tileX, tileY);
    // A direct fill reads the tile in place, with the image's own stride; a queued one reads the
    // packed copy.
    const TileView view{tile.data, tile.width, tile.height, (size_t) tile.lineStride};
    writeTiled (canvas, {first, columns, startX, endX, upper.data (), lower.data ()},
                TileShade{view, first, tileX, tileY});
}

void RibbonRaster::fillOutside (const RibbonCanvas& canvas, const RibbonRaster* inner, juce::PixelARGB colour) const
{
    if (columns <= 0 || colour.getAlpha () == 0)
        return;
    // An empty inner shape takes nothing away, so it is treated as none; recordOutside then
    // doesn't have to look for one.
    if (inner != nullptr && inner->columns <= 0)
        inner = nullptr;
    if (canvas.queue != nullptr)
        return canvas.queue->recordOutside (canvas, *this, inner, colour);
    // Left without a shape when there is no inner one; writeOutside is then given nullptr and
    // doesn't see it.
    Cover hole;
    if (inner != nullptr)
        hole = {inner->first, inner->columns, inner->startX, inner->endX, inner->upper.data (), inner->lower.data ()};
    writeOutside (canvas, {first, columns, startX, endX, upper.data (), lower.data ()},
                  inner != nullptr ? &hole : nullptr, colour);
}

// Makes one colour for each row between top and bottom within the clip, the first being that of
// row rowBase. The two results belong together as the table and rowBase of a fill shaded by row.
// With no rows the table is empty, and fillShaded then draws nothing.
void gradientRows (const juce::ColourGradient& gradient, const RibbonCanvas& canvas, float top, float bottom,
                   std::vector<juce::PixelARGB>& rows, int& rowBase)
{
    rows.clear ();
    rowBase = rowTo (top, canvas.clip.getY (), canvas.clip.getBottom ());
    const int rowEnd = rowFrom (bottom, canvas.clip.getY (), canvas.clip.getBottom ());
    // Only the y of the gradient's points is used, so it is taken as running straight up or down.
    const float y1 = gradient.point1.y, span = gradient.point2.y - y1;
    for (int Y = rowBase; Y < rowEnd; ++Y)
    {
        // The middle of the row, taken back from device to canvas units. At scale 2 with originY
        // 0, row 10 gives 10.5 / 2 = 5.25; in a gradient from 0 to 21 that is position 0.25.
        const float y = ((float) Y + 0.5f) / canvas.scale + canvas.originY;
        // A gradient of almost no height would divide by nearly zero, so every row takes its first
        // colour. Rows beyond either point keep that end's colour.
        const double at = std::abs (span) < 0.0001f ? 0.0 : juce::jlimit (0.0, 1.0, (double) ((y - y1) / span));
        rows.push_back (gradient.getColourAtPosition (at).getPixelARGB ());
    }
}

} // namespace quirkstave
