#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace quirkstave::scan
{

/** Audio decoded for a scan, one channel. */
struct MonoAudio
{
    std::vector<float> samples;
    double sampleRate = 0.0;
    std::int64_t startSample = 0; // where the range starts in the file
    double rangeSeconds = 0.0;    // the range asked for, before the sample cap
};

enum class MonoRead
{
    ok,
    unreadable, // no reader, no samples, or a rate or channel count out of range
    cancelled
};

/** The most samples one scan reads (10 minutes at 48 kHz), the most channels and the highest
    rate a scan accepts. */
constexpr std::int64_t maxScanSamples = 28'800'000;
constexpr int maxScanChannels = 64;
constexpr double maxScanSampleRate = 768000.0;

/** Reads a file (every format JUCE's basic formats read, MP3 included) in blocks, mixing to one
    channel as it goes: channel 0 averages all channels, 1 takes the first, 2 the second (the
    first of a mono file). A section from start to end seconds applies when 0 <= start < end
    and it is at least 50 ms long. Any thread. */
MonoRead readMonoAudio (const juce::File& file, int channel, double sectionStart, double sectionEnd,
                        const std::atomic<bool>& cancel, MonoAudio& out);

} // namespace quirkstave::scan
