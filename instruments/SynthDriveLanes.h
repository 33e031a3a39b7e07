#pragma once

#include <cstdint>
#include <cstring>

// The filter's drive stage, width-generic: built for pairs of doubles in the filter itself and for
// two pairs at once in its AVX2 form. Internal to the instruments library.
namespace quirkstave::drivelanes
{
/** Horner's rule with the coefficients written out at compile time, for a double or a pair of
    them (the same operations lane by lane, so both give the same bits). */
template <typename T, typename... Rest>
[[gnu::always_inline]] inline T horner (T r, double first, Rest... rest) noexcept
{
    T p = T{} + first;
    ((p = p * r + rest), ...);
    return p;
}

/** e^r for |r| <= ln 2 / 2: its Taylor series to r^11. */
template <typename T>
[[gnu::always_inline]] inline T expTaylor (T r) noexcept
{
    return horner (r, 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0,
                   1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0);
}

/** tanh through one exponential written out, so that it inlines into the per-sample loops (the
    library's tanh is a call per sample and channel). Within 1e-15 of std::tanh everywhere. */
inline double driveTanh (double x) noexcept
{
    // Beyond ±20 tanh is 1 to double precision.
    const double y = 2.0 * (x >= -20.0 ? (x <= 20.0 ? x : 20.0) : -20.0); // NaN too: no undefined cast below
    // e^y = 2^n · e^r with |r| ≤ ln 2 / 2; n rounded by the 1.5 · 2^52 shift.
    constexpr double shift = 6755399441055744.0;
    const double n = (y * 1.4426950408889634 + shift) - shift;
    const double r = (y - n * 0.6931471803691238) - n * 1.9082149292705877e-10;
    const double p = expTaylor (r);
    const auto bits = (std::uint64_t) ((std::int64_t) n + 1023) << 52;
    double scale;
    std::memcpy (&scale, &bits, sizeof scale);
    const double e = p * scale;
    return (e - 1.0) / (e + 1.0);
}

// Both channels of a sample in one register: every operation below is the scalar one, lane by
// lane, so the block path gives the same bits as processSample.
using Pair = double __attribute__ ((vector_size (16)));
using PairBits = unsigned long long __attribute__ ((vector_size (16)));
// Two samples of both channels, for the drive where the processor has AVX2.
using Quad = double __attribute__ ((vector_size (32)));
using QuadBits = unsigned long long __attribute__ ((vector_size (32)));

/** driveTanh on every lane. n's integer comes from the bits of the shifted sum itself, which is
    the same integer the scalar conversion gives and needs no conversion instruction. */
template <typename V, typename Bits>
[[gnu::always_inline]] inline V driveTanhLanes (V x) noexcept
{
    const V y = 2.0 * (x >= -20.0 ? (x <= 20.0 ? x : V{} + 20.0) : V{} - 20.0);
    constexpr double shift = 6755399441055744.0;
    const V shifted = y * 1.4426950408889634 + shift;
    const V n = shifted - shift;
    const V r = (y - n * 0.6931471803691238) - n * 1.9082149292705877e-10;
    const V p = expTaylor (r);
    Bits bits, shiftBits;
    const V shiftLanes = V{} + shift;
    std::memcpy (&bits, &shifted, sizeof bits);
    std::memcpy (&shiftBits, &shiftLanes, sizeof shiftBits);
    bits = (bits - shiftBits + 1023) << 52;
    V scale;
    std::memcpy (&scale, &bits, sizeof scale);
    const V e = p * scale;
    return (e - 1.0) / (e + 1.0);
}

struct DriveShape
{
    double amount, gain, norm;
};

/** The drive stage over count frames in place, two frames to a register. */
template <typename V, typename Bits>
[[gnu::always_inline]] inline void driveFrames (Pair* frames, int count, DriveShape shape) noexcept
{
    constexpr int per = (int) (sizeof (V) / sizeof (Pair));
    const double d = shape.amount, dGain = shape.gain, dNorm = shape.norm;
    int i = 0;
    for (; i + per <= count; i += per)
    {
        V x;
        std::memcpy (&x, frames + i, sizeof x);
        x = d * driveTanhLanes<V, Bits> (x * dGain) / dNorm + (1.0 - d) * x;
        std::memcpy (frames + i, &x, sizeof x);
    }
    for (; i < count; ++i)
        frames[i] = d * driveTanhLanes<Pair, PairBits> (frames[i] * dGain) / dNorm + (1.0 - d) * frames[i];
}

} // namespace quirkstave::drivelanes
