#pragma once

namespace quirkstave::hostlimits
{
/** The longest block the plug-ins prepare for, whatever maximum a host promises: the buffers of a
    host that asks for more (INT32_MAX frames, say) would take all memory, so its blocks run in
    slices of this length instead. */
constexpr int largestPreparedBlock = 8192;

/** The sample rates the plug-ins run at; a host that asks for another (zero, NaN, 1e300) is told
    no. Buffers the processor sizes in seconds grow with the rate. */
constexpr double lowestSampleRate = 1000.0, highestSampleRate = 768000.0;

/** False for NaN too. Any thread. */
constexpr bool isUsableSampleRate (double rate) noexcept
{
    return rate >= lowestSampleRate && rate <= highestSampleRate;
}
} // namespace quirkstave::hostlimits
