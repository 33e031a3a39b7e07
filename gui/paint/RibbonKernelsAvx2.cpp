// The roll's AVX2 forms: the ribbon fills two rows a step and the envelope's disc reach eight
// columns at a time. The target is switched on below the includes rather than for the whole file
// on the command line: an inline function of a shared header compiled here with AVX2 could be the
// copy the linker keeps for every caller, plain ones included. What is defined below the switch is
// this file's own; the shared bodies above it are inlined into it. No FMA: a fused multiply-add
// rounds once, and these forms give the plain forms' pixels to the bit.
#include "gui/paint/RibbonFills.h"
#include "gui/paint/RibbonFillsFour.h"
#include "gui/paint/RibbonKernels.h"

#include <limits>

#if defined(__GNUC__) && defined(__x86_64__)
#    include <immintrin.h>

namespace quirkstave
{

#    pragma GCC push_options
#    pragma GCC target("avx2")

namespace ribbonfills::four
{
// Where the processor has AVX2, a walk takes two rows a step: the lanes of each 128-bit half are
// the four columns, the low half at a row and the high half at the next. Every lane does the same
// float operations as the four-lane step, so the pixels are the same to the bit.
namespace wide
{
using Floats8 = __m256;
using Ints8 = __m256i;

[[gnu::always_inline]] inline Floats8 both (Floats v) noexcept
{
    return _mm256_insertf128_ps (_mm256_castps128_ps256 (v), v, 1);
}
[[gnu::always_inline]] inline Ints8 both (Ints v) noexcept
{
    return _mm256_inserti128_si256 (_mm256_castsi128_si256 (v), v, 1);
}
[[gnu::always_inline]] inline Floats8 splat8 (float v) noexcept
{
    return _mm256_set1_ps (v);
}
[[gnu::always_inline]] inline Ints8 splat8 (int v) noexcept
{
    return _mm256_set1_epi32 (v);
}
[[gnu::always_inline]] inline int laneMask (Ints8 v) noexcept
{
    return _mm256_movemask_ps (_mm256_castsi256_ps (v));
}

[[gnu::always_inline]] inline Ints8 within (Ints8 y, Ints8 from, Ints8 to) noexcept
{
    return _mm256_andnot_si256 (_mm256_cmpgt_epi32 (from, y), _mm256_cmpgt_epi32 (to, y));
}
// four::unit, atMost and atLeast: the same operand order, for the same NaNs.
[[gnu::always_inline]] inline Floats8 unit (Floats8 v) noexcept
{
    return _mm256_min_ps (splat8 (1.0f), _mm256_max_ps (_mm256_setzero_ps (), v));
}
[[gnu::always_inline]] inline Floats8 pick (Floats8 mask, Floats8 yes, Floats8 no) noexcept
{
    return _mm256_or_ps (_mm256_and_ps (mask, yes), _mm256_andnot_ps (mask, no));
}
[[gnu::always_inline]] inline Floats8 antiderivative (Floats8 v) noexcept
{
    const Floats8 half = splat8 (0.5f), c = unit (v);
    return _mm256_max_ps (_mm256_mul_ps (_mm256_mul_ps (half, c), c), _mm256_sub_ps (v, half));
}
// four::areasBelow with its forms.
[[gnu::always_inline]] inline Floats8 areasBelow (Floats8 yPlusOne, Floats8 a, Floats8 b, Floats8 steep,
                                                  int forms) noexcept
{
    const Floats8 vl = _mm256_sub_ps (yPlusOne, a), vr = _mm256_sub_ps (yPlusOne, b);
    if (forms == levelForm)
        return unit (_mm256_mul_ps (splat8 (0.5f), _mm256_add_ps (vl, vr)));
    const Floats8 sloped = _mm256_mul_ps (_mm256_sub_ps (antiderivative (vr), antiderivative (vl)), steep);
    if (forms == slopedForm)
        return sloped;
    const Floats8 level = unit (_mm256_mul_ps (splat8 (0.5f), _mm256_add_ps (vl, vr)));
    return pick (_mm256_cmp_ps (steep, _mm256_setzero_ps (), _CMP_EQ_OQ), level, sloped);
}
[[gnu::always_inline]] inline Ints8 levels (Floats8 coverage, Floats8 h) noexcept
{
    const Ints8 level = _mm256_cvttps_epi32 (
        _mm256_add_ps (_mm256_mul_ps (_mm256_mul_ps (unit (coverage), h), splat8 (255.0f)), splat8 (0.5f)));
    return _mm256_sub_epi32 (level, _mm256_cmpgt_epi32 (level, splat8 (254)));
}
// four::blend on eight pixels: every step of it works within each 128-bit half.
[[gnu::always_inline]] inline Ints8 throughOf (Ints8 source) noexcept
{
    return _mm256_sub_epi16 (_mm256_set1_epi16 (256),
                             _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (source, 0xff), 0xff));
}
[[gnu::always_inline]] inline Ints8 over (Ints8 source, Ints8 through, Ints8 dest) noexcept
{
    return _mm256_add_epi16 (source, _mm256_srli_epi16 (_mm256_mullo_epi16 (dest, through), 8));
}
[[gnu::always_inline]] inline Ints8 blend (Ints8 pixels, Ints8 colours, Ints8 level) noexcept
{
    const Ints8 zero = _mm256_setzero_si256 ();
    Ints8 perPixel = _mm256_packs_epi32 (level, level);
    perPixel = _mm256_unpacklo_epi16 (perPixel, perPixel);
    const Ints8 levelLo = _mm256_unpacklo_epi32 (perPixel, perPixel),
                levelHi = _mm256_unpackhi_epi32 (perPixel, perPixel);
    const Ints8 sourceLo = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (colours, zero), levelLo), 8);
    const Ints8 sourceHi = _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (colours, zero), levelHi), 8);
    const Ints8 lo = over (sourceLo, throughOf (sourceLo), _mm256_unpacklo_epi8 (pixels, zero));
    const Ints8 hi = over (sourceHi, throughOf (sourceHi), _mm256_unpackhi_epi8 (pixels, zero));
    return _mm256_packus_epi16 (lo, hi);
}

[[gnu::always_inline]] inline Ints8 coloursAt (const OneColour& colours, Floats8) noexcept
{
    return both (colours.colours);
}
[[gnu::always_inline]] inline Ints8 coloursAt (const BandColours& colours, Floats8 y) noexcept
{
    const Floats8 place =
        _mm256_mul_ps (_mm256_sub_ps (_mm256_add_ps (y, splat8 (0.5f)), both (colours.start)), both (colours.perPixel));
    const Ints8 index =
        _mm256_cvttps_epi32 (_mm256_min_ps (both (colours.last), _mm256_max_ps (place, _mm256_setzero_ps ())));
    alignas (32) int k[8];
    _mm256_store_si256 (reinterpret_cast<Ints8*> (k), index);
    const auto* b = colours.bands;
    return _mm256_setr_epi32 ((int) b[k[0]].getNativeARGB (), (int) b[k[1]].getNativeARGB (),
                              (int) b[k[2]].getNativeARGB (), (int) b[k[3]].getNativeARGB (),
                              (int) b[k[4]].getNativeARGB (), (int) b[k[5]].getNativeARGB (),
                              (int) b[k[6]].getNativeARGB (), (int) b[k[7]].getNativeARGB ());
}
[[gnu::always_inline]] inline Ints8 coloursAt (const RowColours& colours, Floats8 y) noexcept
{
    const Ints8 index =
        _mm256_min_epi32 (_mm256_max_epi32 (_mm256_sub_epi32 (_mm256_cvttps_epi32 (y), splat8 (colours.rowBase)),
                                            _mm256_setzero_si256 ()),
                          splat8 (colours.last));
    return _mm256_i32gather_epi32 (reinterpret_cast<const int*> (colours.table), index, 4);
}
[[gnu::always_inline]] inline Ints8 coloursAt (const TileColours& colours, Floats8 y) noexcept
{
    // Each half a row's four lanes, as TileColours finds them.
    const Floats8 tileY = splat8 (colours.tileY), height = splat8 (colours.height);
    const Floats8 n = _mm256_sub_ps (y, tileY);
    const Floats8 q = _mm256_floor_ps (_mm256_mul_ps (n, splat8 (colours.perHeight)));
    Floats8 v = _mm256_sub_ps (n, _mm256_mul_ps (q, height));
    v = _mm256_add_ps (v, _mm256_and_ps (_mm256_cmp_ps (v, _mm256_setzero_ps (), _CMP_LT_OQ), height));
    v = _mm256_sub_ps (v, _mm256_and_ps (_mm256_cmp_ps (v, height, _CMP_GE_OQ), height));
    const Floats8 place = _mm256_add_ps (_mm256_mul_ps (v, splat8 (colours.stride)), both (colours.along));
    return _mm256_i32gather_epi32 (reinterpret_cast<const int*> (colours.wrapped), _mm256_cvttps_epi32 (place), 4);
}

// Each lane's pixel at the walk's row (the low half) and the next (the high half).
[[gnu::always_inline]] inline Ints8 gather (const Walk& walk, size_t stride) noexcept
{
    const juce::uint8* next = walk.row + stride;
    const Ints lo = four::gather (walk);
    juce::uint32 p[4];
    for (int j = 0; j < 4; ++j)
        std::memcpy (p + j, next + walk.offset[j], sizeof (juce::uint32));
    const Ints hi =
        _mm_unpacklo_epi64 (_mm_unpacklo_epi32 (_mm_cvtsi32_si128 ((int) p[0]), _mm_cvtsi32_si128 ((int) p[1])),
                            _mm_unpacklo_epi32 (_mm_cvtsi32_si128 ((int) p[2]), _mm_cvtsi32_si128 ((int) p[3])));
    return _mm256_inserti128_si256 (_mm256_castsi128_si256 (lo), hi, 1);
}
// Lanes past the fill's last column share lane 0's pixel: each row's lane 0 is stored last.
[[gnu::always_inline]] inline void scatter (const Walk& walk, size_t stride, Ints8 pixels) noexcept
{
    const Ints hi = _mm256_extracti128_si256 (pixels, 1);
    const juce::uint32 p[4] = {(juce::uint32) _mm_cvtsi128_si32 (hi), (juce::uint32) _mm_extract_epi32 (hi, 1),
                               (juce::uint32) _mm_extract_epi32 (hi, 2), (juce::uint32) _mm_extract_epi32 (hi, 3)};
    juce::uint8* next = walk.row + stride;
    for (int j = 4; --j >= 0;)
        std::memcpy (next + walk.offset[j], p + j, sizeof (juce::uint32));
    four::scatter (walk, _mm256_castsi256_si128 (pixels));
}

// The parts of a layer a walk reads every step, in both halves.
struct Layer8
{
    Floats8 a, b, c, d, upperSteep, lowerSteep;
    Ints8 upperEnd, lowerStart;
    int upperForms, lowerForms;
};

template <typename Colours>
void layerRows (juce::uint8* column, size_t stride, int n, Ints start, Ints end, int clipTop, int clipBottom,
                const Layer& layer, const RowMask& mask, Floats h, Ints whole, bool wholeOpaque,
                const Colours& colours) noexcept
{
    Walk walk;
    if (! startWalk (walk, column, stride, n, start, end, clipTop, clipBottom))
        return;
    const Layer8 edges{both (layer.a),          both (layer.b),          both (layer.c),        both (layer.d),
                       both (layer.upperSteep), both (layer.lowerSteep), both (layer.upperEnd), both (layer.lowerStart),
                       layer.upperForms,        layer.lowerForms};
    Ints8 visibleFrom[HiddenRows::perColumn + 1], visibleTo[HiddenRows::perColumn + 1];
    for (int r = 0; r < mask.runs; ++r)
        visibleFrom[r] = both (mask.from[r]), visibleTo[r] = both (mask.to[r]);
    const Ints8 from8 = both (start), to8 = both (end), whole8 = both (whole);
    const Floats8 h8 = both (h);
    const Ints8 one = splat8 (1), two = splat8 (2);
    Ints8 y = _mm256_add_epi32 (both (walk.first), _mm256_setr_epi32 (0, 0, 0, 0, 1, 1, 1, 1));
    int t = 0;
    for (; t + 2 <= walk.length; t += 2, y = _mm256_add_epi32 (y, two), walk.row += 2 * stride)
    {
        Ints8 writes = within (y, from8, to8);
        if (mask.runs > 0)
        {
            Ints8 visible = within (y, visibleFrom[0], visibleTo[0]);
            for (int r = 1; r < mask.runs; ++r)
                visible = _mm256_or_si256 (visible, within (y, visibleFrom[r], visibleTo[r]));
            writes = _mm256_and_si256 (writes, visible);
        }
        const int writing = laneMask (writes);
        if (writing == 0)
            continue;
        const Floats8 yf = _mm256_cvtepi32_ps (y);
        const Ints8 crossesUpper = _mm256_cmpgt_epi32 (edges.upperEnd, y);
        const Ints8 crossesLower = _mm256_cmpgt_epi32 (_mm256_add_epi32 (y, one), edges.lowerStart);
        const int upper = laneMask (crossesUpper) & writing;
        const int lower = laneMask (crossesLower) & writing;
        if ((upper | lower) == 0 && writing == 255 && wholeOpaque)
        {
            scatter (walk, stride, coloursAt (colours, yf));
            continue;
        }
        Ints8 level = whole8;
        if ((upper | lower) != 0)
        {
            const Floats8 below = _mm256_add_ps (yf, splat8 (1.0f));
            Floats8 under = splat8 (1.0f), over = _mm256_setzero_ps ();
            if (upper != 0)
                under = pick (_mm256_castsi256_ps (crossesUpper),
                              areasBelow (below, edges.a, edges.b, edges.upperSteep, edges.upperForms), under);
            if (lower != 0)
                over = pick (_mm256_castsi256_ps (crossesLower),
                             areasBelow (below, edges.c, edges.d, edges.lowerSteep, edges.lowerForms), over);
            level = levels (_mm256_sub_ps (under, over), h8);
        }
        scatter (walk, stride,
                 blend (gather (walk, stride), coloursAt (colours, yf), _mm256_and_si256 (level, writes)));
    }
    // An odd last row alone: the row after it may be outside the clip.
    if (t < walk.length)
        layerRow (walk, _mm256_castsi256_si128 (y), start, end, layer, mask, h, whole, wholeOpaque, colours);
}
} // namespace wide
} // namespace ribbonfills::four

namespace ribbonfills
{
// fillFour with its walks taken in.
template <typename Shade>
[[gnu::flatten]] void fillFourWide (const RibbonCanvas& canvas, const Span& fillSpan, const Shade& shade,
                                    const Cover* coveredBy, const RibbonRaster::Overlay* overlays, int overlayCount)
{
    fillFour<2> (canvas, fillSpan, shade, coveredBy, overlays, overlayCount);
}

template void fillFourWide (const RibbonCanvas&, const Span&, const SolidShade&, const Cover*,
                            const RibbonRaster::Overlay*, int);
template void fillFourWide (const RibbonCanvas&, const Span&, const BandShade&, const Cover*,
                            const RibbonRaster::Overlay*, int);
template void fillFourWide (const RibbonCanvas&, const Span&, const TileShade&, const Cover*,
                            const RibbonRaster::Overlay*, int);
template void fillFourWide (const RibbonCanvas&, const Span&, const RowShade&, const Cover*,
                            const RibbonRaster::Overlay*, int);
} // namespace ribbonfills

// The four-column reach eight columns at a time: the same operations lane by lane.
void avx2::reachOfDiscs (const DiscColumns& s, int from, int to, float x, float& top, float& bottom) noexcept
{
    const __m256 X = _mm256_set1_ps (x), sign = _mm256_set1_ps (-0.0f);
    const __m256 above = _mm256_set1_ps (std::numeric_limits<float>::infinity ()),
                 below = _mm256_set1_ps (-std::numeric_limits<float>::infinity ());
    const __m256i lanes = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7), end = _mm256_set1_epi32 (to + 1);
    __m256 lowest = above, highest = below;
    for (int j = from; j <= to; j += 8)
    {
        const __m256 inside =
            _mm256_castsi256_ps (_mm256_cmpgt_epi32 (end, _mm256_add_epi32 (_mm256_set1_epi32 (j), lanes)));
        const __m256 h = _mm256_loadu_ps (s.half + j), hh = _mm256_mul_ps (h, h);
        const __m256 dMin = _mm256_sub_ps (X, _mm256_loadu_ps (s.minX + j));
        const __m256 dMax = _mm256_sub_ps (X, _mm256_loadu_ps (s.maxX + j));
        const __m256 reachesMin = _mm256_and_ps (inside, _mm256_cmp_ps (_mm256_andnot_ps (sign, dMin), h, _CMP_LT_OS));
        const __m256 reachesMax = _mm256_and_ps (inside, _mm256_cmp_ps (_mm256_andnot_ps (sign, dMax), h, _CMP_LT_OS));
        const __m256 up = _mm256_sub_ps (_mm256_loadu_ps (s.minY + j),
                                         _mm256_sqrt_ps (_mm256_sub_ps (hh, _mm256_mul_ps (dMin, dMin))));
        const __m256 down = _mm256_add_ps (_mm256_loadu_ps (s.maxY + j),
                                           _mm256_sqrt_ps (_mm256_sub_ps (hh, _mm256_mul_ps (dMax, dMax))));
        lowest = _mm256_min_ps (_mm256_blendv_ps (above, up, reachesMin), lowest);
        highest = _mm256_max_ps (_mm256_blendv_ps (below, down, reachesMax), highest);
    }
    alignas (32) float found[16];
    _mm256_store_ps (found, lowest);
    _mm256_store_ps (found + 8, highest);
    for (int k = 0; k < 8; ++k)
    {
        top = juce::jmin (top, found[k]);
        bottom = juce::jmax (bottom, found[8 + k]);
    }
}

#    pragma GCC pop_options

} // namespace quirkstave

#endif
