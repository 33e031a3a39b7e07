#pragma once

#include "processor/QuirkstaveAudioProcessor.h"

#include <atomic>

namespace quirkstave
{

/** What hosted plug-ins and effects see as the host: written by the audio thread each block,
    read lock-free by any thread. */
class QuirkstaveAudioProcessor::QuirkstavePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition () const override; // any thread

    std::atomic<double> tempo{120.0}, position{0.0};
    std::atomic<bool> playing{false};
    std::atomic<double> sampleRate{44100.0};
};

} // namespace quirkstave
