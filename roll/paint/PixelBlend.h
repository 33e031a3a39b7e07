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
