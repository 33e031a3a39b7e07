#pragma once

#include "instruments/SynthOscillator.h"

#include <array>
#include <cstdint>
#include <cstring>

// The fold stack's sample, built for any x86-64 in the voice itself and with AVX2 and FMA in its
// AVX2 form. Internal to the instruments library.

// The vector helpers return 32-byte vectors, which GCC warns pass differently without AVX. They
// are all inlined into the kernels below, so no call passes a vector between builds.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace quirkstave::foldlanes
{
using Quad = float __attribute__ ((vector_size (16)));
using Octet = float __attribute__ ((vector_size (32)));
using OctetBits = std::int32_t __attribute__ ((vector_size (32)));
using OctetPhase = std::uint32_t __attribute__ ((vector_size (32)));
using Addresses = std::uint64_t __attribute__ ((vector_size (32)));

template <typename V, typename T>
[[gnu::always_inline]] inline void loadVector (V& v, const T* p) noexcept
{
    std::memcpy (&v, p, sizeof v);
}
template <typename V, typename T>
[[gnu::always_inline]] inline void storeVector (T* p, const V& v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

[[gnu::always_inline]] inline Octet absOf (const Octet& v) noexcept
{
    return (Octet) ((OctetBits) v & 0x7fffffff);
}

[[gnu::always_inline]] inline bool allLanes (const OctetBits& m) noexcept
{
    OctetBits r = m & __builtin_shufflevector (m, m, 4, 5, 6, 7, 0, 1, 2, 3);
    r &= __builtin_shufflevector (r, r, 2, 3, 0, 1, 6, 7, 4, 5);
    r &= __builtin_shufflevector (r, r, 1, 0, 3, 2, 5, 4, 7, 6);
    return r[0] != 0;
}

/** sin to float precision for |x| below about 100, eight lanes: the nearest multiple of π taken
    off in two parts (the second within 6e-12 of the rest of π), then a fitted odd polynomial on
    ±π/2, within 1e-7 of sin in float. The terms are paired so that the result waits on few
    steps: cross-modulated stacks wait on each other sample by sample. */
[[gnu::always_inline]] inline Octet sinOctet (const Octet& x) noexcept
{
    // Adding 1.5·2^23 rounds to a whole number, which then sits in the low mantissa bits.
    const Octet shifted = x * 0.318309886f + 12582912.0f;
    const Octet kf = shifted - 12582912.0f;
    const Octet r = (x - kf * 3.140625f) - kf * 9.67653584666550159454e-4f;
    const Octet r2 = r * r;
    const Octet high = -1.980662637e-04f + r2 * 2.600080279e-06f, low = -1.666665673e-01f + r2 * 8.333017118e-03f;
    const Octet p = r + (r * r2) * (low + (r2 * r2) * high);
    return (Octet) ((OctetBits) p ^ ((OctetBits) shifted << 31)); // odd multiples: the other half-wave
}

/** sin (y) / y for 0 ≤ y < 5 from a fitted even polynomial, within 4e-7 of it in float: no
    reduction, no division. Smooth waves at moderate fold depths stay inside its reach. */
constexpr float sincReach = 5.0f;
[[gnu::always_inline]] inline Octet sincOctet (const Octet& y) noexcept
{
    const Octet t = y * y;
    Octet p = t * -5.279147345e-13f + 1.515466919e-10f;
    p = p * t - 2.486685879e-08f;
    p = p * t + 2.753604576e-06f;
    p = p * t - 1.983993570e-04f;
    p = p * t + 8.333291858e-03f;
    p = p * t - 1.666666120e-01f;
    return p * t + 1.0f;
}

/** The antiderivative-antialiased fold sin (g·u) between two inputs. The divided difference of
    −cos (g·u) / g is written as sin (g·mid) · sinc (g·half-distance), which float can carry
    without the cancellation of a difference of cosines. */
[[gnu::always_inline]] inline Octet foldOctet (bool nearby, const Octet& previous, const Octet& u, const Octet& y,
                                               float halfG) noexcept
{
    // sinc is even, and 1 to float precision near 0: the tiny offset keeps 0/0 away without a branch.
    const Octet sinc = nearby ? sincOctet (y) : sinOctet (y + 1e-12f) / (y + 1e-12f);
    return sinOctet ((previous + u) * halfG) * sinc;
}

/** |g·(u − previous) / 2|, the fold's half-distance. */
[[gnu::always_inline]] inline Octet halfDistance (const Octet& previous, const Octet& u, float halfG) noexcept
{
    return absOf ((u - previous) * halfG);
}

/** The four neighbours of eight reads as four vectors, tap by tap. One 16-byte load fetches a
    read's neighbours (the levels carry their wrapped ends) and a transpose lays them out by tap;
    read (k) gives lane k's first neighbour. */
template <typename Read>
[[gnu::always_inline]] inline void transposeReads (const Read& read, Octet* taps) noexcept
{
    Quad q[8];
    for (int k = 0; k < 8; ++k)
        std::memcpy (&q[k], read (k), sizeof (Quad));
    const Octet r0 = __builtin_shufflevector (q[0], q[4], 0, 1, 2, 3, 4, 5, 6, 7);
    const Octet r1 = __builtin_shufflevector (q[1], q[5], 0, 1, 2, 3, 4, 5, 6, 7);
    const Octet r2 = __builtin_shufflevector (q[2], q[6], 0, 1, 2, 3, 4, 5, 6, 7);
    const Octet r3 = __builtin_shufflevector (q[3], q[7], 0, 1, 2, 3, 4, 5, 6, 7);
    const Octet u0 = __builtin_shufflevector (r0, r1, 0, 8, 1, 9, 4, 12, 5, 13);
    const Octet u1 = __builtin_shufflevector (r0, r1, 2, 10, 3, 11, 6, 14, 7, 15);
    const Octet u2 = __builtin_shufflevector (r2, r3, 0, 8, 1, 9, 4, 12, 5, 13);
    const Octet u3 = __builtin_shufflevector (r2, r3, 2, 10, 3, 11, 6, 14, 7, 15);
    taps[0] = __builtin_shufflevector (u0, u2, 0, 1, 8, 9, 4, 5, 12, 13);
    taps[1] = __builtin_shufflevector (u0, u2, 2, 3, 10, 11, 6, 7, 14, 15);
    taps[2] = __builtin_shufflevector (u1, u3, 0, 1, 8, 9, 4, 5, 12, 13);
    taps[3] = __builtin_shufflevector (u1, u3, 2, 3, 10, 11, 6, 7, 14, 15);
}

/** The Catmull-Rom taps of eight lanes, each from its own level at a byte offset. The addresses
    are summed as vectors: offsets widen by interleaving with zeros, which keeps them in their
    128-bit halves, so the pointers are paired to match (lanes 0, 1, 4, 5 and 2, 3, 6, 7). */
[[gnu::always_inline]] inline void neighbours (const float* const* levels, const OctetPhase& byteOffset,
                                               Octet* taps) noexcept
{
    Addresses first, second;
    loadVector (first, levels);
    loadVector (second, levels + 4);
    const OctetPhase none{};
    const Addresses at[2] = {__builtin_shufflevector (first, second, 0, 1, 4, 5)
                                 + (Addresses) __builtin_shufflevector (byteOffset, none, 0, 8, 1, 8, 4, 8, 5, 8) - 4u,
                             __builtin_shufflevector (first, second, 2, 3, 6, 7)
                                 + (Addresses) __builtin_shufflevector (byteOffset, none, 2, 8, 3, 8, 6, 8, 7, 8) - 4u};
    static constexpr int vectorOf[8] = {0, 0, 1, 1, 0, 0, 1, 1}, laneOf[8] = {0, 1, 0, 1, 2, 3, 2, 3};
    transposeReads ([&at] (int k) noexcept { return reinterpret_cast<const float*> (at[vectorOf[k]][laneOf[k]]); },
                    taps);
}

/** The same when all eight lanes read one level: each address is that level plus an offset. */
[[gnu::always_inline]] inline void neighboursInOneLevel (const float* level, const OctetPhase& byteOffset,
                                                         Octet* taps) noexcept
{
    alignas (32) std::uint32_t offset[8];
    storeVector (offset, byteOffset);
    const char* base = reinterpret_cast<const char*> (level - 1);
    transposeReads ([base, &offset] (int k) noexcept { return reinterpret_cast<const float*> (base + offset[k]); },
                    taps);
}

template <bool OneLevel, bool Blending>
[[gnu::always_inline]] inline void readOctet (const FoldFrames& frames, int group, const OctetPhase& x,
                                              const Octet& mix, Octet& read) noexcept
{
    const OctetPhase byteOffset = (x >> 21) << 2; // the top 11 bits are the index, the next 21 the fraction
    const Octet w = __builtin_convertvector((OctetBits) (x & 0x1fffffu), Octet) * (1.0f / 2097152.0f);
    Octet t[4];
    if (OneLevel)
        neighboursInOneLevel (frames.first[group], byteOffset, t);
    else
        neighbours (frames.first + group, byteOffset, t);
    if (Blending)
    {
        Octet u[4];
        if (OneLevel)
            neighboursInOneLevel (frames.second[group], byteOffset, u);
        else
            neighbours (frames.second + group, byteOffset, u);
        for (int tap = 0; tap < 4; ++tap)
            t[tap] += (u[tap] - t[tap]) * mix;
    }
    // Catmull-Rom with its cubic in pairs of terms: fewer steps wait on the loads.
    const Octet c3 = (t[1] - t[2]) * 1.5f + (t[3] - t[0]) * 0.5f, c2 = t[0] - 2.5f * t[1] + 2.0f * t[2] - 0.5f * t[3];
    const Octet c1 = (t[2] - t[0]) * 0.5f;
    read = (c3 * w + c2) * (w * w) + (c1 * w + t[1]);
}

/** The sums of two vectors' lanes, reduced side by side. */
[[gnu::always_inline]] inline void sumsOf (const Octet& a, const Octet& b, float& sumA, float& sumB) noexcept
{
    const Octet u = __builtin_shufflevector (a, b, 0, 1, 8, 9, 4, 5, 12, 13)
                    + __builtin_shufflevector (a, b, 2, 3, 10, 11, 6, 7, 14, 15);
    const Quad v = __builtin_shufflevector (u, u, 0, 1, 2, 3) + __builtin_shufflevector (u, u, 4, 5, 6, 7);
    sumA = v[0] + v[1];
    sumB = v[2] + v[3];
}

/** The fold's gain and dry-wet mix at shape amount a. */
[[gnu::always_inline]] inline float foldGain (double a) noexcept
{
    return (float) ((5.0 * a + 1.0) * 3.14159265358979323846 / 2.0);
}
[[gnu::always_inline]] inline float foldMix (double a) noexcept
{
    return (float) std::min (5.0 * a, 1.0);
}

/** A fold stack's sample for one layout, known when it is built: how many groups of 8 voices
    sound, whether each group reads one level, whether the reads blend two frames. */
template <int Groups, bool OneLevel, bool Blending>
[[gnu::always_inline]] inline void foldStackBody (VoiceOscillator& o, std::uint32_t shift, const FoldFrames& frames,
                                                  float g, float f, float scale, FoldSums& summed) noexcept
{
    const int n = std::clamp (o.unisonCount, 1, VoiceOscillator::maxUnison);
    const float halfG = g * 0.5f;
    const bool dry = f < 1.0f; // a full fold leaves nothing of its input
    auto* h = o.fold;
    alignas (32) float out[8 * Groups];
    Octet left{}, right{};
    for (int group = 0; group < 8 * Groups; group += 8)
    {
        OctetPhase phase, step, half;
        loadVector (phase, o.fixedPhase.data () + group);
        loadVector (step, o.fixedIncrement.data () + group);
        loadVector (half, o.fixedHalfIncrement.data () + group);
        phase += step;
        storeVector (o.fixedPhase.data () + group, phase);
        const OctetPhase x = phase + shift;
        Octet mix{};
        if (Blending)
            loadVector (mix, frames.blend + group);
        Octet early, late;
        readOctet<OneLevel, Blending> (frames, group, x - half, mix, early);
        readOctet<OneLevel, Blending> (frames, group, x, mix, late);
        if (n < group + 8)
        {
            // voices beyond the count stay silent
            const OctetBits lane = OctetBits{0, 1, 2, 3, 4, 5, 6, 7} + group;
            const OctetBits sounding = lane < n;
            early = (Octet) ((OctetBits) early & sounding);
            late = (Octet) ((OctetBits) late & sounding);
        }

        Octet last, o1, o2, o3, o5;
        loadVector (last, h[0] + group);
        loadVector (o1, h[1] + group);
        loadVector (o2, h[2] + group);
        loadVector (o3, h[3] + group);
        loadVector (o5, h[5] + group);
        // Where no lane's half-distance reaches the series' reach, sinc needs no reduction or division.
        const Octet d0 = halfDistance (last, early, halfG), d1 = halfDistance (early, late, halfG);
        Octet y0, y1;
        if (allLanes ((d0 < sincReach) & (d1 < sincReach))) // NaN goes the long way
        {
            y0 = foldOctet (true, last, early, d0, halfG);
            y1 = foldOctet (true, early, late, d1, halfG);
        }
        else
        {
            y0 = foldOctet (false, last, early, d0, halfG);
            y1 = foldOctet (false, early, late, d1, halfG);
        }
        if (dry)
        {
            // Dry and folded mixed with the folded part last: the dry part is ready early.
            const Octet dry0 = early * (1.0f - f), dry1 = late * (1.0f - f);
            y0 = y0 * f + dry0;
            y1 = y1 * f + dry1;
        }
        // The newest input last: the other taps are ready a sample early, so only one step waits on it.
        const Octet s = (0.2808f * o1 + 0.5f * o2 + 0.2808f * o3 - 0.0308f * o5) - 0.0308f * y1;
        storeVector (h[0] + group, late);
        storeVector (h[5] + group, o3);
        storeVector (h[3] + group, o1);
        storeVector (h[2] + group, y0);
        storeVector (h[1] + group, y1);
        storeVector (out + group, s);

        Octet gl, gr;
        loadVector (gl, o.gainLeft.data () + group);
        loadVector (gr, o.gainRight.data () + group);
        const Octet scaled = s * scale;
        left += scaled * gl;
        right += scaled * gr;
    }
    sumsOf (left, right, summed.left, summed.right);
    summed.centre = out[o.centreLane & (8 * Groups - 1)];
}

/** One sample of a fold stack; which build of the kernel fits the stack's layout is chosen once
    for a span, so the kernel itself branches on nothing but its data. */
using FoldKernel = void (*) (VoiceOscillator&, std::uint32_t shift, const FoldFrames&, float gain, float mix,
                             float scale, FoldSums&) noexcept;

/** The kernels of the eight layouts, in the order kernelFor indexes them, from a class template
    whose static run is one build of foldStackBody. */
template <template <int, bool, bool> class Build>
constexpr std::array<FoldKernel, 8> foldKernelTable () noexcept
{
    return {&Build<1, false, false>::run, &Build<1, false, true>::run,  &Build<1, true, false>::run,
            &Build<1, true, true>::run,   &Build<2, false, false>::run, &Build<2, false, true>::run,
            &Build<2, true, false>::run,  &Build<2, true, true>::run};
}
} // namespace quirkstave::foldlanes

#pragma GCC diagnostic pop
