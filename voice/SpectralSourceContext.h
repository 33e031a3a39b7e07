#pragma once

#include <memory>
#include <vector>

namespace quirkstave
{

/** The audio a scan layer analysed, shared read-only between the scan's analyses and note
    extraction. Stand-in: the scan layers' analyser, which fills its analysis fields as well
    (transform size, hop, blend, channel, tuning), waits for the scan layers. */
struct SpectralSourceContext
{
    std::shared_ptr<const std::vector<float>> samples; // mono, never the stretched copy
    double sampleRate = 48000.0;
    int sampleCount = 0;
    double projectBpm = 120.0;
    double startBeat = 0.0;
    double ownBpm = -1.0;
    double offsetBeats = 0.0;
    double decoderDelayBeats = 0.0;
    float a4Hz = 440.0f;

    /** The beat on the timeline at which the first sample sits. */
    double firstSampleBeat () const noexcept { return startBeat + offsetBeats - decoderDelayBeats; }
};

} // namespace quirkstave
