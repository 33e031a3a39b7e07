#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

/** Voice and audio input front end. For now analysis is never armed and nothing records a take;
    the recorder's own worker thread runs only once one is handed to it. */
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
    void processPluginInput (const float* const*, int, int numSamples) noexcept { fedSamples += numSamples; }

    /** Starts the given thread as the recorder's worker, running at the prepared rate. */
    void runWorker (std::unique_ptr<juce::Thread> thread);
    bool isWorkerRunning () const noexcept { return worker != nullptr && worker->isThreadRunning (); }
    /** Asks the worker to end and waits up to timeoutMs; once it has ended it is deleted and the
        running flag cleared. A worker that does not end in time is kept, still asked to end, and
        false is returned: deleting it would wait without limit, killing it could leave its locks
        held. timeoutMs -1 waits as long as it takes. */
    bool stopWorker (int timeoutMs);
    double getLastRunRate () const noexcept { return lastRunRate; }
    void rememberRunRate (double rate) noexcept { lastRunRate = rate; }

    std::atomic<bool> analysisActive{false}, recordingTake{false};
    std::atomic<bool> running{false}; // the worker is running the recorder
    double lastRate = 0.0;
    int lastMode = 0;
    int prepareCount = 0;
    double lastMark = 0.0;
    std::atomic<juce::int64> fedSamples{0};

private:
    std::unique_ptr<juce::Thread> worker;
    double lastRunRate = 0.0;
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

    // Views shared with the block.
    std::atomic<double> transportTempo{120.0}, transportPosition{0.0};
    std::atomic<bool> transportPlaying{false};
    std::atomic<juce::uint32> hitCounter{0};
    std::atomic<int> hitPad{0}, hitVelocity{0};
    std::atomic<bool> hitChoke{false};
};

struct VoiceProfile
{
    juce::String name{"Default"};
};

/** Reader handle on a shared-memory voice bus; no bus exists yet, so it never connects. */
class VoiceBus
{
public:
    bool open (int index)
    {
        openIndex = index;
        return false;
    }
    bool isMapped () const noexcept { return openIndex >= 0; }
    bool isConnected () const noexcept { return false; }
    int available () const noexcept { return 0; }
    int read (float*, int) noexcept { return 0; }
    void resync () noexcept {}
    juce::uint32 senderCounter () const noexcept { return 0; }
    void close () noexcept { openIndex = -1; }
    int getOpenIndex () const noexcept { return openIndex; }

private:
    int openIndex = -1;
};
