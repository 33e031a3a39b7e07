#pragma once

#include <algorithm>

namespace quirkstave
{

/** A pitch-bend range in semitones: every stored setting, engine and export holds it to 1..96;
    below one a bend would divide by zero or invert. */
inline constexpr int minBendRange = 1;
inline constexpr int maxBendRange = 96;

/** The range held to 1..96. Any thread. */
constexpr int clampBendRange (int semitones) noexcept
{
    return std::clamp (semitones, minBendRange, maxBendRange);
}

/** The range held to 1.0..96.0; a NaN passes through, as from any comparison. Any thread. */
constexpr double clampBendRange (double semitones) noexcept
{
    return std::clamp (semitones, (double) minBendRange, (double) maxBendRange);
}

} // namespace quirkstave
