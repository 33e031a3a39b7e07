/*
 * Computes SHA-256 digests of data fed in pieces of any size. The constructor picks one of two
 * block functions, which take the same arguments and update eight state words in place. add()
 * passes whole 64-byte blocks straight to that function and keeps a remainder of at most 63 bytes
 * in pending. toHexString() pads a copy of the remainder and finishes on a copy of the state, so
 * the object itself stays as it was.
 */
#include "sketch/Sha256.h"

#include <algorithm>
#include <cpuid.h>
#include <cstring>
#include <immintrin.h>

namespace quirkstave
{
namespace
{
constexpr std::uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must lie between 1 and 31, because a shift by 32 is undefined in C++; the calls here use 2 to
// 25.
inline std::uint32_t rotr (std::uint32_t x, int n) noexcept
{
    return (x >> n) | (x << (32 - n));
}

void portableBlocks (std::uint32_t* state, const std::uint8_t* data, std::size_t blocks)
{
    for (; blocks > 0; --blocks, data += 64)
    {
        std::uint32_t w[64];

        // Message words are big-endian whatever the host: the bytes 61 62 63 80 become 0x61626380.
        for (int i = 0; i < 16; ++i)
            w[i] = (std::uint32_t (data[4 * i]) << 24) | (std::uint32_t (data[4 * i + 1]) << 16)
                   | (std::uint32_t (data[4 * i + 2]) << 8) | std::uint32_t (data[4 * i + 3]);

        // Each later word depends on words 2, 7, 15 and 16 places back, so the array is filled in
        // rising order.
        for (int i = 16; i < 64; ++i)
        {
            const auto s0 = rotr (w[i - 15], 7) ^ rotr (w[i - 15], 18) ^ (w[i - 15] >> 3);
            const auto s1 = rotr (w[i - 2], 17) ^ rotr (w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }

        auto a = state[0], b = state[1], c = state[2], d = state[3];
        auto e = state[4], f = state[5], g = state[6], h = state[7];

        for (int i = 0; i < 64; ++i)
        {
            const auto t1 =
                h + (rotr (e, 6) ^ rotr (e, 11) ^ rotr (e, 25)) + ((e & f) ^ (~e & g)) + roundConstants[i] + w[i];
            const auto t2 = (rotr (a, 2) ^ rotr (a, 13) ^ rotr (a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }

        // The block's result is added to the state it started from; unsigned overflow wraps modulo
        // 2^32, as the algorithm requires.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

// The SHA extensions do two rounds per instruction; the state lives as ABEF and CDGH.
__attribute__ ((target ("sha,sse4.1,ssse3"))) void shaExtensionBlocks (std::uint32_t* state, const std::uint8_t* data,
                                                                       std::size_t blocks)
{
    // Reverses the bytes inside each 32-bit lane, the vector form of the big-endian load in
    // portableBlocks.
    const __m128i byteSwap = _mm_set_epi64x (0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);

    __m128i tmp = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (state));
    __m128i state1 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (state + 4));
    // Written from high lane to low, the shuffles give CDAB and EFGH; the align and the blend then
    // join their halves into ABEF in state0 and CDGH in state1.
    tmp = _mm_shuffle_epi32 (tmp, 0xb1);
    state1 = _mm_shuffle_epi32 (state1, 0x1b);
    __m128i state0 = _mm_alignr_epi8 (tmp, state1, 8);
    state1 = _mm_blend_epi16 (state1, tmp, 0xf0);

    for (; blocks > 0; --blocks, data += 64)
    {
        const __m128i savedAbef = state0, savedCdgh = state1;
        __m128i m[4];

        // Unrolled, the four message words stay in registers.
#pragma GCC unroll 16
        for (int group = 0; group < 16; ++group)
        {
            // The first four groups take their words from the data. From group 4 on, m is a ring
            // of four vectors whose entry for this group was completed one group earlier.
            if (group < 4)
                m[group] =
                    _mm_shuffle_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (data + 16 * group)), byteSwap);

            __m128i message = _mm_add_epi32 (
                m[group & 3], _mm_loadu_si128 (reinterpret_cast<const __m128i*> (roundConstants + 4 * group)));
            // The instruction returns the new ABEF, while the old ABEF serves as the new CDGH. The
            // two variables therefore swap roles here and swap back at the second call below.
            state1 = _mm_sha256rnds2_epu32 (state1, state0, message);

            // Finishes the words of the following group: group 3 completes m[0] for group 4, and
            // group 14 completes m[3] for group 15. The align supplies the words 7 places back,
            // and msg2 adds the part that depends on the words 2 places back.
            if (group >= 3 && group <= 14)
            {
                auto& next = m[(group + 1) & 3];
                next = _mm_add_epi32 (next, _mm_alignr_epi8 (m[group & 3], m[(group + 3) & 3], 4));
                next = _mm_sha256msg2_epu32 (next, m[group & 3]);
            }

            // The round instruction reads just the low two words, so the upper two are moved down
            // for rounds three and four of the group.
            message = _mm_shuffle_epi32 (message, 0x0e);
            state0 = _mm_sha256rnds2_epu32 (state0, state1, message);

            // Starts the words needed three groups later, overwriting the previous group's vector.
            // It has to follow the step above, which still reads that vector unchanged.
            if (group >= 1 && group <= 12)
                m[(group + 3) & 3] = _mm_sha256msg1_epu32 (m[(group + 3) & 3], m[group & 3]);
        }

        state0 = _mm_add_epi32 (state0, savedAbef);
        state1 = _mm_add_epi32 (state1, savedCdgh);
    }

    // Undoes the lane order from the start, so state is again A to H in memory and either block
    // function could continue from it.
    tmp = _mm_shuffle_epi32 (state0, 0x1b);
    state1 = _mm_shuffle_epi32 (state1, 0xb1);
    state0 = _mm_blend_epi16 (tmp, state1, 0xf0);
    state1 = _mm_alignr_epi8 (state1, tmp, 8);
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (state), state0);
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (state + 4), state1);
}

bool hasShaExtensions () noexcept
{
    unsigned a = 0, b = 0, c = 0, d = 0;

    // The byte shuffle and align need SSSE3 and the blend needs SSE4.1, so the SHA bit alone would
    // not be enough to choose the fast function.
    if (__get_cpuid (1, &a, &b, &c, &d) == 0 || (c & bit_SSE4_1) == 0 || (c & bit_SSSE3) == 0)
        return false;

    return __get_cpuid_count (7, 0, &a, &b, &c, &d) != 0 && (b & bit_SHA) != 0;
}

} // namespace

Sha256::Sha256 (Rounds rounds) noexcept
{
    // A function-local static, so the processor is queried once and concurrent first uses are
    // synchronized by the language.
    static const BlockFunction fastest = hasShaExtensions () ? &shaExtensionBlocks : &portableBlocks;
    blocks = rounds == Rounds::portable ? &portableBlocks : fastest;
}

void Sha256::add (const void* data, std::size_t size) noexcept
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    // Counted before size is reduced below, because the padding needs the full message length.
    total += size;

    // Tops up an unfinished block first. With 40 bytes pending and 100 added, 24 complete the
    // block, 64 are hashed directly from the input and 12 become pending.
    if (pendingBytes > 0)
    {
        const auto take = std::min (size, sizeof (pending) - pendingBytes);
        std::memcpy (pending + pendingBytes, bytes, take);
        pendingBytes += take;
        bytes += take;
        size -= take;

        // Falling through would set pendingBytes to the remaining size, which is 0 here, and lose
        // the bytes gathered so far.
        if (pendingBytes < sizeof (pending))
            return;

        blocks (state, pending, 1);
        pendingBytes = 0;
    }

    if (const auto whole = size / 64; whole > 0)
    {
        blocks (state, bytes, whole);
        bytes += whole * 64;
        size -= whole * 64;
    }

    if (size > 0)
        std::memcpy (pending, bytes, size);

    pendingBytes = size;
}

juce::String Sha256::toHexString () const
{
    // The 0x80 marker and the bit length, in one or two blocks after what is pending.
    std::uint8_t last[128] = {};

    if (pendingBytes > 0)
        std::memcpy (last, pending, pendingBytes);

    last[pendingBytes] = 0x80;
    // The length takes the last 8 bytes of a block. With 55 bytes pending, the marker at index 55
    // still leaves room; with 56 it does not, and a second block is needed.
    const std::size_t lastBlocks = pendingBytes < 56 ? 1 : 2;
    const std::uint64_t bits = total * 8;

    // Stored big-endian, lowest byte last: a 3-byte message has 24 bits, so the final byte is
    // 0x18.
    for (int i = 0; i < 8; ++i)
        last[lastBlocks * 64 - 1 - static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (bits >> (8 * i));

    std::uint32_t digest[8];
    std::memcpy (digest, state, sizeof (digest));
    blocks (digest, last, lastBlocks);

    char hex[65];
    static const char digits[] = "0123456789abcdef";

    for (int i = 0; i < 32; ++i)
    {
        // Takes each word's high byte first: i = 5 reads word 1 shifted right by 16.
        const auto byte = static_cast<std::uint8_t> (digest[i / 4] >> (24 - 8 * (i % 4)));
        hex[2 * i] = digits[byte >> 4];
        hex[2 * i + 1] = digits[byte & 15];
    }

    hex[64] = 0;
    return juce::String (hex);
}

juce::String sha256Hex (const void* data, std::size_t size)
{
    Sha256 hash;
    hash.add (data, size);
    return hash.toHexString ();
}

namespace detail
{
juce::String sha256HexPortable (const void* data, std::size_t size)
{
    Sha256 hash (Sha256::Rounds::portable);
    hash.add (data, size);
    return hash.toHexString ();
}
} // namespace detail

} // namespace quirkstave
