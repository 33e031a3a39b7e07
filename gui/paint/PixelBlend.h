#pragma once

#include <juce_graphics/juce_graphics.h>

#if defined(__SSE2__)
#    include <emmintrin.h>

namespace quirkstave::pixelblend
{
/** PixelARGB::blend on two pixels as 16-bit lanes (a pixel's four channels apart), the source
    already scaled by its level: what of the destination shows through the source's alpha ... */
forcedinline __m128i throughOf (__m128i source) noexcept
{
    return _mm_sub_epi16 (_mm_set1_epi16 (256), _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (source, 0xff), 0xff));
}

/** ... and source + destination x through / 256, rounded down. Packing the lanes back to bytes
    with saturation is the blend's own clamp to 255. Any thread. */
forcedinline __m128i over (__m128i source, __m128i through, __m128i dest) noexcept
{
    return _mm_add_epi16 (source, _mm_srli_epi16 (_mm_mullo_epi16 (dest, through), 8));
}
} // namespace quirkstave::pixelblend
#endif

namespace quirkstave::pixelblend
{
/** dest[i].blend (src[i]) for count packed ARGB pixels: each byte becomes src + dest x (256 -
    src alpha) / 256 (rounded down), at most 255, four pixels at a time where SSE2 is there. Any
    thread. */
inline void blendPacked (juce::PixelARGB* dest, const juce::PixelARGB* src, int count) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    static_assert (juce::PixelARGB::indexA == 3, "four bytes a pixel, alpha last");
    const __m128i zero = _mm_setzero_si128 ();
    const __m128i alphas = _mm_set1_epi32 ((int) 0xff000000);
    auto half = [] (__m128i s, __m128i d) { return over (s, throughOf (s), d); };
    for (; i + 4 <= count; i += 4)
    {
        const __m128i s = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + i));
        // Cached pictures and sprites are mostly empty or opaque: four empty pixels leave the
        // destination as it is, four opaque ones replace it (x 0 / 256 adds nothing), as the blend.
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (s, zero)) == 0xffff)
            continue;
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (_mm_and_si128 (s, alphas), alphas)) == 0xffff)
        {
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (dest + i), s);
            continue;
        }
        const __m128i d = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (dest + i));
        const __m128i low = half (_mm_unpacklo_epi8 (s, zero), _mm_unpacklo_epi8 (d, zero));
        const __m128i high = half (_mm_unpackhi_epi8 (s, zero), _mm_unpackhi_epi8 (d, zero));
        // Saturating to 255 is the blend's own clamp.
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (dest + i), _mm_packus_epi16 (low, high));
    }
#endif
    for (; i < count; ++i)
        dest[i].blend (src[i]);
}
} // namespace quirkstave::pixelblend
