#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace quirkstave
{
namespace test
{
struct PrivateAccess;
}

/** The voice-trigger pad samples and the eight voices that play them in the block. The message
    thread replaces samples under the spin flag; a block that finds it taken plays no pads. */
class TriggerPads
{
public:
    static constexpr int numPads = 9;
    static constexpr int numVoices = 8;

    struct Voice
    {
        int pad = -1; // -1 free
        int position = 0;
        float gain = 0.0f;
    };

    // message thread
    void setSample (int pad, const juce::AudioBuffer<float>& sample);
    void requestPad (int pad) noexcept { padRequest = pad; }

    // audio thread. Starts are queued and applied by the next render that gets the spin flag, so a
    // block that finds the message thread replacing a sample keeps its hits for the next one.
    void start (int pad, float gain, bool stopOthers) noexcept;
    void render (juce::AudioBuffer<float>& audio, int numSamples) noexcept;
    /** Hits of the voice engine: a changed counter starts its pad. */
    void takeHits (juce::uint32 hitCounter, int hitPad, int hitVelocity, bool choke) noexcept;
    void takeRequest () noexcept;

    const Voice& voice (int i) const noexcept { return voices[(size_t) i]; }
    bool hasSample (int pad) const noexcept { return lengths[(size_t) pad] > 0; }

private:
    friend struct test::PrivateAccess; // takes the spin flag as the message thread would
    struct Start
    {
        int pad = 0;
        float gain = 0.0f;
        bool stopOthers = false;
    };
    static constexpr int maxPending = 16;

    void startVoice (const Start&) noexcept;

    std::array<Start, maxPending> pending{};
    int pendingCount = 0;
    std::array<juce::AudioBuffer<float>, numPads> samples;
    std::array<int, numPads> lengths{};
    std::array<Voice, numVoices> voices{};
    juce::SpinLock flag;
    std::atomic<int> padRequest{-1};
    juce::uint32 lastHitCounter = 0;
};

} // namespace quirkstave
