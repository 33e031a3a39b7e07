#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <clap/events.h>

namespace quirkstave::clap
{
/** The host's transport as the processor's play head. The wrapper sets it from the process call's
    transport and from transport events; the processor reads it inside processBlock. Audio thread
    only. */
class ClapPlayHead final : public juce::AudioPlayHead
{
public:
    /** No transport from the host: the processor keeps its own. */
    void clear () noexcept { hasTransport = false; }
    void set (const clap_event_transport_t& t, double sampleRate) noexcept;

    juce::Optional<PositionInfo> getPosition () const override;

private:
    bool hasTransport = false;
    PositionInfo info;
};
} // namespace quirkstave::clap
