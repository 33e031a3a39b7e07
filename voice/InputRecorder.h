#pragma once

#include "voice/InputConditioning.h"
#include "voice/PitchTracker.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quirkstave
{

/** The one entry point of live audio into voice analysis. Audio arrives from the standalone
    device (the recorder is then the device's callback) or, in the plug-ins, from the block through
    processPluginInput. Every block is mixed to mono, conditioned, metered, written to the display
    and teaching rings and pushed into the analysis FIFO, which the analysis thread drains into the
    live PitchTracker; each frame then goes to the one frame listener.

    The audio callback and processPluginInput and markTimeline: the audio thread, which never
    locks, waits or allocates. deliverFrame: the analysis thread. prepare: the processor's prepare,
    under its processing lock. Everything else: the message thread unless it says any. */
class InputRecorder : public juce::AudioIODeviceCallback
{
public:
    static constexpr int scratchSize = 8192;
    static constexpr int teachRingSize = 48000;
    static constexpr int recentRingSize = 32768;
    static constexpr int fifoCapacity = 65536;
    static constexpr int timelineMarkCount = 1024;
    static constexpr int maxCapturedFrames = 262144;
    static constexpr int analysisChunk = 2048;

    InputRecorder ();
    ~InputRecorder () override;
    InputRecorder (const InputRecorder&) = delete;
    InputRecorder& operator= (const InputRecorder&) = delete;

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped () override {}

    /** Plug-in path: arms the recorder at this rate, and with analyse restarts the tracker, the
        FIFO and the analysis thread. True at once while a take records or while running; false for
        a rate not above 0, for memory that could not be had (lastError says so) or for an old
        analysis thread that would not end. */
    bool prepare (double sampleRate, bool analyse);
    /** Plug-in path, voice input switched on: true when already armed with a running thread,
        otherwise stops the thread (500 ms) and prepares again with analysis on. */
    bool startAnalysis (double sampleRate);
    /** Standalone path: prepares at the device's rate and becomes its audio callback. False without
        a device, an active input or a rate. */
    bool startDeviceInput (juce::AudioDeviceManager& manager, bool analyse);
    /** Detaches from the device and stops the analysis thread (unless a take keeps them). */
    void stopDeviceInput ();
    /** Asks the analysis thread to end and waits up to timeoutMs (-1: as long as it takes). A
        thread that does not end in time is kept, still asked to end, and false is returned:
        deleting it would wait without limit, killing it could leave its locks held. */
    bool stopAnalysisThread (int timeoutMs);

    /** Audio thread: one block of plug-in input (the side-chain or a voice bus block). */
    void processPluginInput (const float* const* channels, int numChannels, int numSamples) noexcept;
    /** Audio thread, once per block while armed: the block's beat against the plug-in input count. */
    void markTimeline (double beat) noexcept;

    bool isAnalysisActive () const noexcept { return pluginArmed.load (); }  // any thread
    bool isRecordingTake () const noexcept { return recordingTake.load (); } // any thread
    bool isRunning () const noexcept { return running.load (); }             // any thread
    bool isAnalysing () const noexcept { return analysing.load (); }         // any thread
    bool isAnalysisThreadRunning () const noexcept;
    double getSampleRate () const noexcept { return sampleRate.load (); } // any thread
    /** Clears the running flag, so that the next prepare starts over. */
    void clearRunning () noexcept { running = false; }

    /** The newest count conditioned samples of the recent input, oldest first; zeros when the ring
        is empty or count exceeds its size. Display only: read without synchronisation. */
    void copyRecentInput (float* destination, int count) const noexcept;
    /** The newest count samples of the teaching ring (every conditioned sample), oldest first. */
    void copyTeachAudio (float* destination, int count) const noexcept;
    /** The live tracker's level window, and the copy offline trackers take. */
    void setLevelWindowMs (float ms) noexcept;
    /** The next block whose peak clearly exceeds the present level stores a time stamp. */
    void armLatencyProbe () noexcept;

    /** Swaps the frame listener (empty: none). Returns only once no call of the previous listener
        is running, so that whatever it captured may be destroyed right after. */
    void setFrameListener (std::function<void (const PitchTracker::Frame&)> listener);
    /** Analysis thread: hands one frame to the listener. */
    void deliverFrame (const PitchTracker::Frame& frame);
    /** Plug-in takes: starts collecting frames, stamped from the current plug-in input count. */
    void beginFrameCapture (double startBeat);
    void endFrameCapture () noexcept { capturingFrames = false; }
    bool isCapturingFrames () const noexcept { return pluginArmed.load () && capturingFrames.load (); }
    /** The frames captured so far: the first getCapturedFrameCount () are complete. */
    const PitchTracker::Frame* getCapturedFrames () const noexcept { return capturedFrames.data (); }
    std::int64_t getCapturedFrameCount () const noexcept { return capturedCount.load (); }
    double getCaptureStartBeat () const noexcept { return captureStartBeat; }
    std::int64_t getCaptureStartPosition () const noexcept { return captureStartPosition; }

    /** The beat a take starts at is read from here when its first block arrives; may be null. */
    void setBeatSource (const std::atomic<double>* source) noexcept { beatSource = source; }

    // Settings: written by the message thread, read per block or when the tracker is prepared.
    InputConditioning conditioning;
    std::atomic<int> hopSize{256};
    std::atomic<bool> inputMonitor{false};
    /** The live tracker: its settings are written from the message thread; only the analysis
        thread feeds it. */
    PitchTracker tracker;
    std::atomic<float> trackerLevelWindowMs{21.0f};

    // Meters and counters: written by the audio thread, read anywhere.
    std::atomic<float> peakHold{0.0f};
    std::atomic<std::int64_t> inputSampleCount{0}, pluginInputCount{0};
    std::atomic<std::int64_t> droppedTotal{0}, droppedSinceStart{0};
    std::atomic<bool> latencyProbeArmed{false};
    std::atomic<float> latencyProbeThreshold{0.1f};
    std::atomic<std::int64_t> latencyProbeStamp{0};
    std::atomic<double> lastMarkBeat{0.0};
    std::atomic<std::int64_t> lastMarkCount{-1};
    std::atomic<std::uint32_t> timelineCounter{0};
    struct TimelineMark
    {
        std::int64_t inputCount;
        double beat;
    };
    /** Written by markTimeline at counter modulo the mark count; read by whoever places a take. */
    const TimelineMark& getTimelineMark (int index) const noexcept
    {
        return timelineMarks[(size_t) (index & (timelineMarkCount - 1))];
    }

    // The newest frame, for display and placing (analysis thread writes).
    std::atomic<float> latestPitch{0.0f}, latestClarity{0.0f}, latestRms{0.0f};
    std::atomic<std::int64_t> newestFrameEnd{0}, newestFrameEndInput{0};
    std::atomic<int> frameCounter{0};

    std::atomic<bool> recordingTake{false};
    juce::String lastError; // message thread

private:
    class AnalysisThread;

    bool prepareBuffers (double rate, bool analyse);
    void startAnalysisThread ();
    void runAnalysis (AnalysisThread& thread);
    void processBlock (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                       int numSamples) noexcept;

    std::vector<float> scratch;
    std::vector<float> teachRing, recentRing;
    int teachWrite = 0, recentWrite = 0, recentFill = 0;
    std::vector<float> fifo;
    std::atomic<int> fifoRead{0}, fifoWrite{0};
    std::vector<TimelineMark> timelineMarks;

    std::vector<PitchTracker::Frame> capturedFrames;
    std::atomic<std::int64_t> capturedCount{0};
    std::atomic<bool> capturingFrames{false}, takeStampTaken{false};
    double captureStartBeat = 0.0, takeStartBeat = 0.0;
    std::int64_t captureStartPosition = 0;
    const std::atomic<double>* beatSource = nullptr;

    std::array<float, 3> pitchHistory{};
    int pitchHistoryCount = 0;

    std::atomic<double> sampleRate{0.0};
    std::atomic<bool> running{false}, pluginArmed{false}, analysing{false};
    juce::AudioDeviceManager* deviceManager = nullptr;
    std::unique_ptr<AnalysisThread> analysisThread;

    std::mutex listenerLock;
    std::function<void (const PitchTracker::Frame&)> frameListener; // under listenerLock
};

} // namespace quirkstave
