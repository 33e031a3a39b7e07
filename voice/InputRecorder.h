#pragma once

#include "voice/InputConditioning.h"
#include "voice/PitchTracker.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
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
    under its processing lock. Everything else: the message thread unless it says any.

    A take (standalone) writes the conditioned input to a WAV file through a threaded writer the
    "Quirkstave Rec Writer" thread drains, while the analysis thread captures its frames. FILE mode
    plays a decoded file from one of two slots instead of the input; a decode fills the slot that
    is not playing and then switches. Decodes and offline analyses run one at a time, as the
    recorder's job on the process's helpers. */
class InputRecorder : public juce::AudioIODeviceCallback
{
public:
    static constexpr int scratchSize = 8192;
    static constexpr int teachRingSize = 48000;
    /** How much of the teaching ring a trigger's take copies. */
    static constexpr int teachAudioSize = 24000;
    /** Holds the longest view the panel shows: 1.2 s of input, at most 60000 samples. */
    static constexpr int recentRingSize = 65536;
    static constexpr int fifoCapacity = 65536;
    static constexpr int timelineMarkCount = 1024;
    static constexpr int maxCapturedFrames = 262144;
    static constexpr int analysisChunk = 2048;
    static constexpr int takeBufferSamples = 262144;
    static constexpr std::int64_t maxDecodedSamples = std::int64_t{1} << 27;
    static constexpr double maxDecodedSeconds = 2700.0;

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
    /** Plug-in path, voice input switched on (message thread): true when already armed with a
        running thread at the hop asked for, otherwise stops the thread (500 ms) and prepares again
        with analysis on. */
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
    /** Audio thread: count samples of plug-in input that were skipped before reaching the chain (a
        voice bus backlog read away). They count as input and as dropped, so that the input rate
        stays measurable and the frames after them keep their place against the timeline marks. */
    void skipPluginInput (int count) noexcept;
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
    /** The newest teachAudioSize samples of the teaching ring (every conditioned sample), oldest
        first, into destination (room for teachAudioSize). Message thread. */
    void copyTeachAudio (float* destination) const noexcept;
    /** The trigger take's name for the same copy. Message thread. */
    void copyRecentHitAudio (float* destination) const noexcept { copyTeachAudio (destination); }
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

    struct TakeResult
    {
        juce::File file;        // empty when no take was kept
        double startBeat = 0.0; // the beat read when the take's first block arrived
        double length = 0.0;    // seconds
        /** Samples of whole blocks the writer had no room for: they are missing from the file. */
        std::int64_t droppedSamples = 0;
    };
    /** Standalone: takes the device over and records its conditioned input to a one-channel 24-bit
        WAV file at the device rate, capturing frames when analyse is set. True at once while a take
        records; false with lastError set when no take could start (nothing is then left running). */
    bool startTakeRecording (juce::AudioDeviceManager& manager, const juce::File& file,
                             const std::atomic<double>* beats, bool analyse);
    /** Ends the take and finishes its file; a take of 0.05 s or less is deleted. Leaves the
        recorder detached: live input is the caller's to restart. */
    TakeResult stopTakeRecording ();
    std::int64_t getTakeSamplesWritten () const noexcept { return takeSamplesWritten.load (); } // any thread
    std::int64_t getTakeSamplesDropped () const noexcept { return takeSamplesDropped.load (); } // any thread
    /** The thread that drains take files; tests hold it up to stand for a disk that cannot keep up. */
    juce::TimeSliceThread& getTakeWriterThread () noexcept { return recWriterThread; }

    /** Runs job on the process's helpers, one at a time for the recorder; false (job dropped)
        while the previous job runs. Message thread. */
    bool runFileJob (std::function<void ()> job);
    /** The file loader's name for the same job slot. Message thread. */
    bool runExclusiveJob (std::function<void ()> job) { return runFileJob (std::move (job)); }
    /** Decodes path to mono at rate (44100 when not positive) into the slot that is not playing,
        then stops playback, rewinds and switches to it. The recorder's job (or a test); on failure
        returns false with message set and leaves the playing slot as it was. */
    bool decodeFileIntoSlot (const juce::File& path, double rate, juce::String& message);
    /** The file loader's name for the same decode. The recorder's job (or a test). */
    bool decodeFile (const juce::File& path, double rate, juce::String& message)
    {
        return decodeFileIntoSlot (path, rate, message);
    }
    /** Decodes in the recorder's job; completion runs on the message thread, or at once when busy. */
    void loadFileAsync (const juce::File& path, double rate, std::function<void (bool, juce::String)> completion);

    /** FILE transport. Seeks clamp to the file; a paused seek refills the recent-input ring with
        the audio just before the new position, for the displays. */
    void seekFileSample (std::int64_t index);
    void seekFileFraction (double fraction);
    double filePositionSeconds () const noexcept; // any thread
    double fileLengthSeconds () const noexcept;   // any thread
    /** count columns (at least one) of the peak magnitude between the fractions from and to. */
    void fileOverview (double from, double to, int count, std::vector<float>& out) const;
    /** The caller's thread: runs the loaded file through a private tracker and the offline chain. */
    void analyseLoadedFile (std::vector<PitchTracker::Frame>& out, int hop) const
    {
        analyseLoadedFile (out, hop, trackerSettings);
    }
    void analyseLoadedFile (std::vector<PitchTracker::Frame>& out, int hop,
                            const PitchTracker::Calibration& calibration) const;
    /** In the recorder's job; completion gets the frames on the message thread, or null at once
        while the job is busy. */
    void analyseLoadedFileAsync (int hop,
                                 std::function<void (std::shared_ptr<std::vector<PitchTracker::Frame>>)> completion);
    bool isJobBusy () const noexcept { return jobBusy.load (); } // any thread
    /** The file the playing slot was decoded from. Any thread but the audio thread. */
    juce::File getLoadedFile () const;

    // Settings: written by the message thread, read per block or when the tracker is prepared.
    InputConditioning conditioning;
    std::atomic<int> hopSize{256};
    std::atomic<bool> inputMonitor{false};
    std::atomic<bool> fileMode{false}, fileLoop{false}, fileMonitorMute{false};
    std::atomic<std::int64_t> fileLoopStart{0}, fileLoopEnd{0};
    // FILE transport: the audio thread advances the position; seeks and decodes exchange it.
    std::atomic<bool> filePlaying{false};
    std::atomic<std::int64_t> filePosition{0}, fileLength{0};
    /** The live tracker: its settings are written from the message thread; only the analysis
        thread feeds it. */
    PitchTracker tracker;
    std::atomic<float> trackerLevelWindowMs{21.0f};
    /** The ranges, weights and pending vowel templates every tracker the recorder starts takes
        (the offline analyses among them). Message thread. */
    PitchTracker::Calibration trackerSettings;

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
    int readFile (float* x, int n) noexcept;
    void writeTake (const float* x, int n) noexcept;
    void detachFromDevice ();

    std::vector<float> scratch;
    std::vector<float> teachRing, recentRing;
    int teachWrite = 0, recentWrite = 0, recentFill = 0;
    std::vector<float> fifo;
    std::atomic<int> fifoRead{0}, fifoWrite{0};
    /** Where in the FIFO stream samples were dropped, so that a frame is stamped with the drops
        before it rather than with those counted by the time it is analysed. The audio thread
        writes, the analysis thread reads; a mark's count still grows while nothing has been
        accepted past its position, which no frame has then reached. */
    struct DropMark
    {
        std::atomic<std::int64_t> position{0}, samples{0};
    };
    static constexpr int dropMarkCount = 256;
    std::array<DropMark, dropMarkCount> dropMarks;
    std::atomic<int> dropMarkRead{0}, dropMarkWrite{0};
    std::int64_t fifoAccepted = 0, unmarkedDrops = 0, lastDropPosition = -1; // audio thread
    void markDrop (int count) noexcept;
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

    // FILE slots: the audio thread reads the active one; a decode writes only the other.
    std::array<std::vector<float>, 2> fileSlots;
    std::array<std::int64_t, 2> fileSlotLength{};
    std::atomic<int> activeSlot{0};

    // Outside the pool: JUCE's threaded writer drains the take's queue on a thread of this kind,
    // started with the first take, polling it while the take lasts.
    juce::TimeSliceThread recWriterThread{"Quirkstave Rec Writer"};
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> takeWriterOwner;
    // Set and cleared only while detached from the device; the block reads it.
    std::atomic<juce::AudioFormatWriter::ThreadedWriter*> takeWriter{nullptr};
    std::atomic<std::int64_t> takeSamplesWritten{0}, takeSamplesDropped{0};
    juce::File takeFile;
    double takeRate = 0.0;
    bool takeAnalyse = false;

    mutable std::mutex loadedFileLock;
    juce::File loadedFile; // under loadedFileLock
    std::mutex jobLock;
    std::condition_variable jobEnded; // the job slot freed, told under jobLock
    std::atomic<bool> jobBusy{false};

    std::mutex listenerLock;
    std::function<void (const PitchTracker::Frame&)> frameListener; // under listenerLock
};

} // namespace quirkstave
