#pragma once

#include "voice/InputRecorder.h"
#include "voice/bus/VoiceBus.h"

#include <juce_core/juce_core.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace quirkstave
{

/** One voice route: a voice feature driving a controller. Read by the voice thread. */
struct VoiceRoute
{
    const char* name;
    std::atomic<bool> on;
    std::atomic<int> target;
    std::atomic<float> smoothing;
};

/** Stand-in: the voice-to-MIDI engine (note state machine, routes, triggers) is not built yet;
    this keeps the routes the state and presets read and the release the editor calls. */
class VoiceEngine
{
public:
    VoiceEngine ();

    static constexpr int numRoutes = 11;
    /** The start value of a route's smoothing, by route name. */
    static float defaultSmoothing (const char* routeName) noexcept;
    std::array<VoiceRoute, numRoutes> routes;

    /** The voice note now sounding on channel 16 (-1 none) and where its messages go. */
    std::atomic<int> soundingNote{-1};
    std::function<void (const juce::MidiMessage&)> midiOutput; // message thread sets it, before use
    /** Note-off and a centred pitch bend on channel 16 for the sounding voice note. */
    void releaseNote (int sampleOffset);

    // Views shared with the block.
    std::atomic<double> transportTempo{120.0}, transportPosition{0.0};
    std::atomic<bool> transportPlaying{false};
    /** Raised by the block when trigger keys were forgotten; the voice engine's thread takes it. */
    std::atomic<bool> transportViewReset{false};
    std::atomic<juce::uint32> hitCounter{0};
    std::atomic<int> hitPad{0}, hitVelocity{0};
    std::atomic<bool> hitChoke{false};
    /** Trigger hits are looked for in the short window; every editor sets it to 1 when it opens.
        Any thread. */
    std::atomic<int> triggerShortWindow{0};
};

/** Stand-in: the voice profile (vowel and shape templates, ranges) is not built yet; only its name. */
struct VoiceProfile
{
    juce::String name{"Default"};
};

} // namespace quirkstave
