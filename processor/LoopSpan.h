#pragma once

#include <cmath>

namespace quirkstave
{
/** The shortest span the transport loops over: a 64th of a beat. Anything shorter (or reversed,
    or not finite) would restart the notes every block, so it is no loop at all. */
constexpr double shortestLoopBeats = 1.0 / 64.0;

/** A loop as the block uses it. Plain value; any thread. */
struct LoopSpan
{
    bool on = false;
    double start = 0.0, end = 0.0;

    double length () const noexcept { return end - start; }
};

/** The sketch loop: its start counts only when the end is positive and the start lies at least a
    beat before it (clamped at 0), else the loop runs from 0. Any thread. */
inline LoopSpan sketchLoopSpan (double loopStart, double loopEnd) noexcept
{
    if (! (std::isfinite (loopEnd) && loopEnd > 0.0))
        return {};
    const double start =
        (std::isfinite (loopStart) && loopStart <= loopEnd - 1.0) ? (loopStart > 0.0 ? loopStart : 0.0) : 0.0;
    if (! (loopEnd - start >= shortestLoopBeats))
        return {};
    return {true, start, loopEnd};
}

/** The loop section, or a host's own loop: taken as given when it is long enough. Any thread. */
inline LoopSpan plainLoopSpan (bool on, double start, double end) noexcept
{
    if (! on || ! std::isfinite (end - start) || ! (end - start >= shortestLoopBeats))
        return {};
    return {true, start, end};
}
} // namespace quirkstave
