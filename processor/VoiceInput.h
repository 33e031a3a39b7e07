#pragma once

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

namespace PitchTracker
{
/** One analysis frame: pitch as a fractional MIDI note (-1 none), clarity and levels. */
struct Frame
{
    float pitch = -1.0f, clarity = 0.0f, rms = 0.0f, peak = 0.0f;
};
} // namespace PitchTracker

/** Stand-in: the analysis waits for the voice engine. Voice and audio input front end: a test arms
    it, and what the block feeds it is counted. Nothing records a take; the recorder's own worker thread runs only
    once one is handed to it. */
class InputRecorder
{
public:
    ~InputRecorder ();

    void prepare (double sampleRate, int mode) // under the processing lock
    {
        lastRate = sampleRate;
        lastMode = mode;
        ++prepareCount;
    }
    bool isRecordingTake () const noexcept { return recordingTake.load (); }
    bool isAnalysisActive () const noexcept { return analysisActive.load (std::memory_order_relaxed); }
    void markTimeline (double beat) noexcept { lastMark = beat; }
    void processPluginInput (const float* const* channels, int numChannels, int numSamples) noexcept
    {
        fedSamples += numSamples;
        ++fedBlocks;
        lastChannels = numChannels;
        lastFirstSample = (numChannels > 0 && numSamples > 0) ? channels[0][0] : 0.0f;
    }

    /** Starts the given thread as the recorder's worker, running at the prepared rate. */
    void runWorker (std::unique_ptr<juce::Thread> thread);
    bool isWorkerRunning () const noexcept { return worker != nullptr && worker->isThreadRunning (); }
    /** Asks the worker to end and waits up to timeoutMs; once it has ended it is deleted and the
        running flag cleared. A worker that does not end in time is kept, still asked to end, and
        false is returned: deleting it would wait without limit, killing it could leave its locks
        held. timeoutMs -1 waits as long as it takes. */
    bool stopWorker (int timeoutMs);
    double getLastRunRate () const noexcept { return lastRunRate; }

    /** Swaps the frame listener (empty: none). Returns only once no call of the previous listener
        is running, so that whatever it captured may be destroyed right after. Message thread. */
    void setFrameListener (std::function<void (const PitchTracker::Frame&)> listener);
    /** Hands one frame to the listener. Analysis thread. */
    void deliverFrame (const PitchTracker::Frame& frame);
    void rememberRunRate (double rate) noexcept { lastRunRate = rate; }

    std::atomic<bool> analysisActive{false}, recordingTake{false};
    std::atomic<bool> running{false}; // the worker is running the recorder
    double lastRate = 0.0;
    int lastMode = 0;
    int prepareCount = 0;
    double lastMark = 0.0;
    std::atomic<juce::int64> fedSamples{0};
    std::atomic<int> fedBlocks{0}, lastChannels{0};
    std::atomic<float> lastFirstSample{0.0f}; // tells the fed source apart

private:
    std::unique_ptr<juce::Thread> worker;
    double lastRunRate = 0.0;
    std::mutex listenerLock;
    std::function<void (const PitchTracker::Frame&)> frameListener; // under listenerLock
};

/** One voice route: a voice feature driving a controller. Read by the voice thread. */
struct VoiceRoute
{
    const char* name;
    std::atomic<bool> on;
    std::atomic<int> target;
    std::atomic<float> smoothing;
};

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

struct VoiceProfile
{
    juce::String name{"Default"};
};

} // namespace quirkstave
