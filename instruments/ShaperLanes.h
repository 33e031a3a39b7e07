#pragma once

#include "instruments/SynthEffects.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// The shaper's run, width-generic: built for four lanes in the effects themselves and for eight in
// their AVX2 form. Internal to the instruments library.
namespace quirkstave::shaperlanes
{
constexpr float step = 2.0f / 2047.0f;

// The run loops call these per sample: kept inline there, shared with the members.
[[gnu::always_inline]] inline float curveOf (const FxSnapshot::Slot& s, float u) noexcept
{
    if (! (u > -1.0f))
        return s.valueAtMinus;
    if (u >= 1.0f)
        return s.valueAtPlus;
    const float a = (u + 1.0f) * 0.5f * 2047.0f;
    const int i = std::min ((int) a, 2046);
    const float t = a - (float) i;
    const auto& e = s.entries[i];
    return e.value + e.slope * t;
}

[[gnu::always_inline]] inline float antiderivativeOf (const FxSnapshot::Slot& s, float u) noexcept
{
    if (! (u > -1.0f))
        return (u + 1.0f) * s.valueAtMinus;
    if (u >= 1.0f)
        return (u - 1.0f) * s.valueAtPlus + s.total;
    const float a = (u + 1.0f) * 0.5f * 2047.0f;
    const int i = std::min ((int) a, 2046);
    const float t = a - (float) i;
    const auto& e = s.entries[i];
    return e.integral + (e.value + e.slope * t * 0.5f) * t * step;
}

constexpr int most = ShaperRun::maxLength;

// The run's table reads in groups of N lanes: 8 where the processor has AVX2, else 4.
template <int N>
struct Lanes;
template <>
struct Lanes<4>
{
    using Floats = float __attribute__ ((vector_size (16)));
    using Ints = int __attribute__ ((vector_size (16)));
    using Unsigned = unsigned __attribute__ ((vector_size (16)));
};
template <>
struct Lanes<8>
{
    using Floats = float __attribute__ ((vector_size (32)));
    using Ints = int __attribute__ ((vector_size (32)));
    using Unsigned = unsigned __attribute__ ((vector_size (32)));
};
using Quad = Lanes<4>::Floats;

template <typename V>
[[gnu::always_inline]] inline V load (const void* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

template <typename V>
[[gnu::always_inline]] inline void store (float* p, V v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

/** Whether any lane of a comparison's mask is set: the halves are folded together in the vector
    unit first, so that only one pair of words leaves it. */
[[gnu::always_inline]] inline bool anyLane (Lanes<4>::Ints mask) noexcept
{
    std::uint64_t words[2];
    std::memcpy (words, &mask, sizeof words);
    return (words[0] | words[1]) != 0;
}

[[gnu::always_inline]] inline bool anyLane (Lanes<8>::Ints mask) noexcept
{
    return anyLane (__builtin_shufflevector (mask, mask, 0, 1, 2, 3)
                    | __builtin_shufflevector (mask, mask, 4, 5, 6, 7));
}

template <int N>
struct TableRead
{
    typename Lanes<N>::Floats t, integral, value, slope;
    typename Lanes<N>::Ints index;
};

/** Where inputs fall in the table: held inside −1..1 (NaN counts as −1, so no index leaves the
    table), the entry's index and the fraction past it. */
template <int N>
[[gnu::always_inline]] inline void tablePosition (typename Lanes<N>::Floats u, typename Lanes<N>::Ints& index,
                                                  typename Lanes<N>::Floats& t) noexcept
{
    using F = typename Lanes<N>::Floats;
    using I = typename Lanes<N>::Ints;
    const F below = F{} - 1.0f, above = F{} + 1.0f;
    const F clamped = u > below ? (u < above ? u : above) : below;
    const F a = (clamped + 1.0f) * 0.5f * 2047.0f;
    // a lies in 0..2047, so limiting it before the truncation is the same as limiting the index.
    const F last = F{} + 2046.0f;
    index = __builtin_convertvector(a < last ? a : last, I);
    t = a - __builtin_convertvector(index, F);
}

/** The entries' byte offsets, unsigned so that taking a lane into an address register needs no
    widening; indices lie in 0..2046. */
template <int N>
[[gnu::always_inline]] inline typename Lanes<N>::Unsigned entryOffsets (typename Lanes<N>::Ints i) noexcept
{
    static_assert (sizeof (FxSnapshot::Slot::Entry) == 16);
    return (typename Lanes<N>::Unsigned) i << 4;
}

/** Each lane's entry fetched with one load, then turned into columns. */
[[gnu::always_inline]] inline void gatherEntries (const FxSnapshot::Slot& s, Lanes<4>::Ints i, TableRead<4>& r) noexcept
{
    const auto offset = entryOffsets<4> (i);
    const char* const table = reinterpret_cast<const char*> (s.entries);
    const Quad e0 = load<Quad> (table + offset[0]), e1 = load<Quad> (table + offset[1]);
    const Quad e2 = load<Quad> (table + offset[2]), e3 = load<Quad> (table + offset[3]);
    const Quad lo01 = __builtin_shufflevector (e0, e1, 0, 4, 1, 5), lo23 = __builtin_shufflevector (e2, e3, 0, 4, 1, 5);
    const Quad hi01 = __builtin_shufflevector (e0, e1, 2, 6, 3, 7), hi23 = __builtin_shufflevector (e2, e3, 2, 6, 3, 7);
    r.integral = __builtin_shufflevector (lo01, lo23, 0, 1, 4, 5);
    r.value = __builtin_shufflevector (lo01, lo23, 2, 3, 6, 7);
    r.slope = __builtin_shufflevector (hi01, hi23, 0, 1, 4, 5);
}

[[gnu::always_inline]] inline void gatherEntries (const FxSnapshot::Slot& s, Lanes<8>::Ints i, TableRead<8>& r) noexcept
{
    using F = Lanes<8>::Floats;
    // Entries k and k + 4 share a register, so that in-lane shuffles do the transposition.
    const auto offset = entryOffsets<8> (i);
    const char* const table = reinterpret_cast<const char*> (s.entries);
    // Inlined even unoptimised: a call would pass the 8-lane result under the plain build's
    // convention to a caller built for AVX2.
    const auto pair = [&](int k) __attribute__ ((always_inline))
    {
        return __builtin_shufflevector (load<Quad> (table + offset[k]), load<Quad> (table + offset[k + 4]), 0, 1, 2, 3,
                                        4, 5, 6, 7);
    };
    const F c0 = pair (0), c1 = pair (1), c2 = pair (2), c3 = pair (3);
    const F lo01 = __builtin_shufflevector (c0, c1, 0, 8, 1, 9, 4, 12, 5, 13),
            lo23 = __builtin_shufflevector (c2, c3, 0, 8, 1, 9, 4, 12, 5, 13);
    const F hi01 = __builtin_shufflevector (c0, c1, 2, 10, 3, 11, 6, 14, 7, 15),
            hi23 = __builtin_shufflevector (c2, c3, 2, 10, 3, 11, 6, 14, 7, 15);
    r.integral = __builtin_shufflevector (lo01, lo23, 0, 1, 8, 9, 4, 5, 12, 13);
    r.value = __builtin_shufflevector (lo01, lo23, 2, 3, 10, 11, 6, 7, 14, 15);
    r.slope = __builtin_shufflevector (hi01, hi23, 0, 1, 8, 9, 4, 5, 12, 13);
}

/** antiderivativeOf for N inputs, operation for operation; the table read is kept for the
    midpoint reads of short steps. */
template <int N>
[[gnu::always_inline]] inline typename Lanes<N>::Floats
antiderivatives (const FxSnapshot::Slot& s, typename Lanes<N>::Floats u, TableRead<N>& r) noexcept
{
    using F = typename Lanes<N>::Floats;
    using I = typename Lanes<N>::Ints;
    // Driven hard, whole groups lie beyond the curve's ends, where no entry is needed: such a
    // group keeps no read (index −1 matches no midpoint).
    F inside{};
    if (anyLane ((u > -1.0f) & (u < 1.0f)))
    {
        tablePosition<N> (u, r.index, r.t);
        gatherEntries (s, r.index, r);
        inside = r.integral + (r.value + r.slope * r.t * 0.5f) * r.t * step;
    }
    else
    {
        r.index = I{} - 1;
        r.value = r.slope = F{};
    }
    const F below = (u + 1.0f) * s.valueAtMinus;
    const F above = (u - 1.0f) * s.valueAtPlus + s.total;
    const F upper = u >= 1.0f ? above : inside;
    return u > -1.0f ? upper : below;
}

/** curveOf at the midpoints of N steps, operation for operation, in the lanes `needed` (the rest
    are any value). A short step's midpoint almost always falls on the entry of one of its ends,
    already read; only the others are fetched. */
template <int N>
[[gnu::always_inline]] inline typename Lanes<N>::Floats
midpointCurve (const FxSnapshot::Slot& s, typename Lanes<N>::Floats mid, typename Lanes<N>::Ints needed,
               const TableRead<N>& end, const TableRead<N>& start) noexcept
{
    using F = typename Lanes<N>::Floats;
    using I = typename Lanes<N>::Ints;
    const F atMinus = F{} + s.valueAtMinus, atPlus = F{} + s.valueAtPlus;
    const F beyond = mid > -1.0f ? atPlus : atMinus;
    // Midpoints beyond the ends take the end values: a hard-driven group often has no other.
    const I within = (mid > -1.0f) & (mid < 1.0f);
    if (! anyLane (within & needed))
        return beyond;
    TableRead<N> r;
    tablePosition<N> (mid, r.index, r.t);
    const I atEnd = r.index == end.index, atStart = r.index == start.index;
    r.value = atEnd ? end.value : start.value;
    r.slope = atEnd ? end.slope : start.slope;
    if (anyLane (~(atEnd | atStart) & within & needed))
    {
        TableRead<N> fetched;
        gatherEntries (s, r.index, fetched);
        r.value = fetched.value;
        r.slope = fetched.slope;
    }
    const F inside = r.value + r.slope * r.t;
    return within ? inside : beyond;
}

/** N shaped values from their inputs u (read into `end`), the inputs u0 before them (`start`)
    and both antiderivatives: the divided difference, or the curve at the midpoint where the step
    is too short to divide by. */
template <int N>
[[gnu::always_inline]] inline typename Lanes<N>::Floats
shapedValues (const FxSnapshot::Slot& s, typename Lanes<N>::Floats u, typename Lanes<N>::Floats u0,
              typename Lanes<N>::Floats f, typename Lanes<N>::Floats f0, const TableRead<N>& end,
              const TableRead<N>& start) noexcept
{
    using F = typename Lanes<N>::Floats;
    using I = typename Lanes<N>::Ints;
    const F du = u - u0;
    const I divides = (du > 0.001f) | (du < -0.001f); // |du| > 0.001, NaN not
    const F y = (f - f0) / (divides ? du : F{} + 1.0f);
    if (! anyLane (~divides))
        return y;
    return divides ? y : midpointCurve<N> (s, (u + u0) * 0.5f, ~divides, end, start);
}

constexpr int padded = most + 8; // room for the last group of lanes to run past the count

/** Everything of a run up to the half-band filter's output, into filtered (count of 1..128).
    The 2× stream is kept as two streams: each sample's own input two back (A) and the point
    interpolated after it (B), so that every loop reads neighbours at unit stride. */
template <int N>
[[gnu::always_inline]] inline void shaperFront (const FxSnapshot::Slot& slot, const ShaperRun& c, ShaperState& s,
                                                const float* samples, int count, float* filtered) noexcept
{
    using F = typename Lanes<N>::Floats;
    const int span = N * ((count + N - 1) / N);

    // Driven inputs with the three before the run in front: sample j reads driven[j .. j + 3].
    alignas (32) float driven[padded + 4];
    driven[0] = s.driven[1];
    driven[1] = s.driven[2];
    driven[2] = s.driven[3];
    for (int j = 0; j < count; ++j)
        driven[j + 3] = samples[j] * c.driveGain[j] + c.bias[j];
    for (int j = count + 3; j < span + 4; ++j)
        driven[j] = 0.0f;

    // uB[j + 1] is sample j's interpolated point, uB[0] the last input before the run; fA and fB
    // their antiderivatives. A sample's own input is driven[j + 1].
    alignas (32) float uB[padded + 4], fA[padded], fB[padded + 4];
    uB[0] = s.previousInput;
    fB[0] = s.previousIntegral;
    for (int j = 0; j < span; ++j)
        uB[j + 1] = 0.5616f * (driven[j + 1] + driven[j + 2]) - 0.0616f * (driven[j] + driven[j + 3]);

    // Shaped values behind three of each stream's history: yA[3 + j] and yB[3 + j] are sample j's.
    // The state's history is newest first and alternates B, A.
    alignas (32) float yA[3 + padded], yB[3 + padded];
    const auto& h = s.history;
    yB[2] = h[0];
    yA[2] = h[1];
    yB[1] = h[2];
    yA[1] = h[3];
    yB[0] = h[4];
    yA[0] = h[5];

    // First every antiderivative, keeping each table read for the midpoints of short steps; then
    // the shaped values. Two loops of independent groups, so that groups overlap in flight.
    // The B read before the run is not kept: index −1 matches no midpoint.
    using I = typename Lanes<N>::Ints;
    alignas (32) int indexA[padded], indexB[padded + 4];
    alignas (32) float valueA[padded], slopeA[padded], valueB[padded + 4], slopeB[padded + 4];
    indexB[0] = -1;
    valueB[0] = slopeB[0] = 0.0f;
    for (int j = 0; j < span; j += N)
    {
        TableRead<N> readA, readB;
        store (fA + j, antiderivatives<N> (slot, load<F> (driven + j + 1), readA));
        store (fB + j + 1, antiderivatives<N> (slot, load<F> (uB + j + 1), readB));
        std::memcpy (indexA + j, &readA.index, sizeof (I));
        store (valueA + j, readA.value);
        store (slopeA + j, readA.slope);
        std::memcpy (indexB + j + 1, &readB.index, sizeof (I));
        store (valueB + j + 1, readB.value);
        store (slopeB + j + 1, readB.slope);
    }
    for (int j = 0; j < span; j += N)
    {
        TableRead<N> readA, readB, previousB;
        readA.index = load<I> (indexA + j);
        readA.value = load<F> (valueA + j);
        readA.slope = load<F> (slopeA + j);
        readB.index = load<I> (indexB + j + 1);
        readB.value = load<F> (valueB + j + 1);
        readB.slope = load<F> (slopeB + j + 1);
        previousB.index = load<I> (indexB + j);
        previousB.value = load<F> (valueB + j);
        previousB.slope = load<F> (slopeB + j);
        const F a = load<F> (driven + j + 1), b0 = load<F> (uB + j), b = load<F> (uB + j + 1);
        const F fa = load<F> (fA + j), fb0 = load<F> (fB + j), fb = load<F> (fB + j + 1);
        // A's step starts at the B before it; B's at its own sample's A.
        store (yA + 3 + j, shapedValues<N> (slot, a, b0, fa, fb0, readA, previousB));
        store (yB + 3 + j, shapedValues<N> (slot, b, a, fb, fa, readB, readA));
    }
    if (s.first)
    {
        yA[3] = curveOf (slot, driven[1]);
        s.first = false;
    }
    s.previousInput = uB[count];
    s.previousIntegral = fB[count];

    for (int j = 0; j < count; ++j)
        filtered[j] =
            -0.0308f * yB[3 + j] + 0.2808f * yB[2 + j] + 0.5f * yA[2 + j] + 0.2808f * yB[1 + j] - 0.0308f * yB[j];

    const int n = 3 + count;
    s.history = {yB[n - 1], yA[n - 1], yB[n - 2], yA[n - 2], yB[n - 3], yA[n - 3], yB[n - 4]};
    s.driven = {driven[count - 1], driven[count], driven[count + 1], driven[count + 2]};
}

// The tail's two one-pole recursions (DC blocker, tilt low-pass) run four samples at a time as
// prefix sums: each group adds its own inputs by doubling steps and takes the carry from the last
// sample of the group before. P channels share a register, four lanes each; every operation stays
// inside its channel's four lanes, so packing does not change a result.
template <int P>
struct Packed;
template <>
struct Packed<1>
{
    using F = float __attribute__ ((vector_size (16)));
    [[gnu::always_inline]] static F shiftOne (F v) noexcept { return __builtin_shufflevector (v, F{}, 4, 0, 1, 2); }
    [[gnu::always_inline]] static F shiftTwo (F v) noexcept { return __builtin_shufflevector (v, F{}, 4, 4, 0, 1); }
    [[gnu::always_inline]] static F last (F v) noexcept { return __builtin_shufflevector (v, v, 3, 3, 3, 3); }
    [[gnu::always_inline]] static F load (const float* const* rows, int j) noexcept
    {
        return shaperlanes::load<F> (rows[0] + j);
    }
    [[gnu::always_inline]] static void store (float* const* rows, int j, F v) noexcept
    {
        shaperlanes::store (rows[0] + j, v);
    }
};
template <>
struct Packed<2>
{
    using F = float __attribute__ ((vector_size (32)));
    [[gnu::always_inline]] static F shiftOne (F v) noexcept
    {
        return __builtin_shufflevector (v, F{}, 8, 0, 1, 2, 8, 4, 5, 6);
    }
    [[gnu::always_inline]] static F shiftTwo (F v) noexcept
    {
        return __builtin_shufflevector (v, F{}, 8, 8, 0, 1, 8, 8, 4, 5);
    }
    [[gnu::always_inline]] static F last (F v) noexcept
    {
        return __builtin_shufflevector (v, v, 3, 3, 3, 3, 7, 7, 7, 7);
    }
    [[gnu::always_inline]] static F load (const float* const* rows, int j) noexcept
    {
        return __builtin_shufflevector (shaperlanes::load<Quad> (rows[0] + j), shaperlanes::load<Quad> (rows[1] + j), 0,
                                        1, 2, 3, 4, 5, 6, 7);
    }
    [[gnu::always_inline]] static void store (float* const* rows, int j, F v) noexcept
    {
        shaperlanes::store (rows[0] + j, __builtin_shufflevector (v, v, 0, 1, 2, 3));
        shaperlanes::store (rows[1] + j, __builtin_shufflevector (v, v, 4, 5, 6, 7));
    }
};

/** Powers k + 1 of r for the four lanes of each packed channel. */
template <int P>
[[gnu::always_inline]] inline typename Packed<P>::F lanePowers (double r) noexcept
{
    typename Packed<P>::F v{};
    double power = r;
    for (int k = 0; k < 4; ++k, power *= r)
        for (int p = 0; p < P; ++p)
            v[4 * p + k] = (float) power;
    return v;
}

/** y[j] = x[j] + r·y[j − 1] over groups of four, from the y before the group in every lane. */
template <int P>
[[gnu::always_inline]] inline typename Packed<P>::F onePoleGroup (typename Packed<P>::F x, typename Packed<P>::F& carry,
                                                                  float r, float r2,
                                                                  typename Packed<P>::F powers) noexcept
{
    using K = Packed<P>;
    x = x + r * K::shiftOne (x);
    x = x + r2 * K::shiftTwo (x);
    const auto y = x + powers * carry;
    carry = K::last (y);
    return y;
}

/** The recursive tail of P channels: DC blocker, tilt, and the mix with the input delayed by
    three samples. */
template <int P>
[[gnu::always_inline]] inline void shaperTail (const FxSnapshot::Slot& slot, const ShaperRun& c,
                                               ShaperState* const* states, float* const* samples,
                                               const float (*filtered)[most], int count, float crossover) noexcept
{
    using K = Packed<P>;
    using F = typename K::F;
    constexpr float pole = 0.9995f;
    const int span = 4 * ((count + 3) / 4);
    // The tilt's pole: low += (d − low)·c is low·(1 − c) + d·c.
    const double keep = 1.0 - (double) crossover;

    alignas (32) float rise[P][most], blocked[P][most], lowPassed[P][most];
    float* stepRows[P];
    float* blockedRows[P];
    float* lowRows[P];
    F dcCarry{}, lowCarry{};
    for (int p = 0; p < P; ++p)
    {
        const auto& s = *states[p];
        const float* w = filtered[p];
        rise[p][0] = w[0] - s.dcIn;
        for (int j = 1; j < count; ++j)
            rise[p][j] = w[j] - w[j - 1];
        for (int j = count; j < span; ++j)
            rise[p][j] = 0.0f;
        stepRows[p] = rise[p];
        blockedRows[p] = blocked[p];
        lowRows[p] = lowPassed[p];
        for (int k = 0; k < 4; ++k)
        {
            dcCarry[4 * p + k] = s.dcOut;
            lowCarry[4 * p + k] = s.low;
        }
    }
    const F dcPowers = lanePowers<P> (pole), lowPowers = lanePowers<P> (keep);
    const float pole2 = (float) ((double) pole * pole), keep1 = (float) keep, keep2 = (float) (keep * keep);
    for (int j = 0; j < span; j += 4)
    {
        const F d = onePoleGroup<P> (K::load (stepRows, j), dcCarry, pole, pole2, dcPowers);
        const F low = onePoleGroup<P> (d * crossover, lowCarry, keep1, keep2, lowPowers);
        K::store (blockedRows, j, d);
        K::store (lowRows, j, low);
    }

    const float gain = slot.outputGain;
    for (int p = 0; p < P; ++p)
    {
        auto& s = *states[p];
        float* out = samples[p];
        const float* d = blocked[p];
        const float* low = lowPassed[p];
        alignas (32) float dry[most + 3];
        dry[0] = s.dry[2];
        dry[1] = s.dry[1];
        dry[2] = s.dry[0];
        std::copy (out, out + count, dry + 3);
        for (int j = 0; j < count; ++j)
        {
            const float wet = ((d[j] - low[j]) * c.highGain[j] + low[j] * c.lowGain[j]) * gain;
            out[j] = dry[j] + (wet - dry[j]) * c.mix[j];
        }
        s.dcIn = filtered[p][count - 1];
        s.dcOut = d[count - 1];
        s.low = low[count - 1];
        s.dry = {dry[count + 2], dry[count + 1], dry[count]};
    }
}

template <int C, int N>
[[gnu::always_inline]] inline void shaperRunBody (const FxSnapshot::Slot& slot, const ShaperRun& c,
                                                  ShaperState* const* states, float* const* samples, int count,
                                                  float crossover) noexcept
{
    count = std::clamp (count, 0, most);
    if (count == 0)
        return;
    alignas (32) float filtered[C][most];
    for (int ch = 0; ch < C; ++ch)
        shaperFront<N> (slot, c, *states[ch], samples[ch], count, filtered[ch]);
    // Both channels in one register where the register holds eight lanes.
    if constexpr (C == 2 && N == 8)
        shaperTail<2> (slot, c, states, samples, filtered, count, crossover);
    else
        for (int ch = 0; ch < C; ++ch)
            shaperTail<1> (slot, c, states + ch, samples + ch, filtered + ch, count, crossover);
}

} // namespace quirkstave::shaperlanes
