#pragma once

#include <atomic>
#include <cstdint>

namespace quirkstave
{

/** The constants and the phase arithmetic of the synth voice's files. Any thread. */
namespace synthvoice
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;
constexpr auto relaxed = std::memory_order_relaxed;

// Without SSE4.1, std::floor is a library call; these run per unison voice and sample.
inline double frac (double x) noexcept
{
    const double t = x - (double) (std::int64_t) x;
    return t < 0.0 ? t + 1.0 : t;
}
} // namespace synthvoice

} // namespace quirkstave
