#pragma once

#include <memory>
#include <vector>

namespace quirkstave
{

/** The audio a scan layer analysed and how it was analysed, shared read-only between the
    scan's analyses and note extraction. Immutable once published; any thread reads it. */
struct SpectralSourceContext
{
    std::shared_ptr<const std::vector<float>> samples; // mono, never the stretched copy
    double sampleRate = 48000.0;
    int sampleCount = 0;
    int fftSize = 1024, fftOrder = 10, hopSize = 256;
    int blendMode = 0, channel = 0;
    bool multiResolution = false;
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
