#include "voice/InputRecorder.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace quirkstave
{

class InputRecorder::AnalysisThread : public juce::Thread
{
public:
    explicit AnalysisThread (InputRecorder& r) : juce::Thread ("Quirkstave Voice Analysis"), recorder (r) {}
    ~AnalysisThread () override { stopThread (-1); }
    void run () override { recorder.runAnalysis (*this); }

private:
    InputRecorder& recorder;
};

InputRecorder::InputRecorder ()
    : teachRing ((size_t) teachRingSize, 0.0f), recentRing ((size_t) recentRingSize, 0.0f),
      timelineMarks ((size_t) timelineMarkCount, TimelineMark{0, 0.0})
{
}

InputRecorder::~InputRecorder ()
{
    stopDeviceInput ();
    if (deviceManager != nullptr)
        deviceManager->removeAudioCallback (this);
    stopAnalysisThread (2000);
    // A thread that would not end still runs on this object: wait for it rather than free under it.
    stopAnalysisThread (-1);
}

bool InputRecorder::isAnalysisThreadRunning () const noexcept
{
    return analysisThread != nullptr && analysisThread->isThreadRunning ();
}

bool InputRecorder::stopAnalysisThread (int timeoutMs)
{
    if (analysisThread == nullptr)
        return true;
    // Not Thread::stopThread: after its timeout it kills the thread, wherever it is.
    analysisThread->signalThreadShouldExit ();
    if (! analysisThread->waitForThreadToExit (timeoutMs))
        return false;
    analysisThread.reset ();
    return true;
}

bool InputRecorder::prepareBuffers (double rate, bool analyse)
{
    // A host that runs out of memory here gets a refusal, not an exception through its prepare.
    try
    {
        if (scratch.size () != (size_t) scratchSize)
            scratch.assign ((size_t) scratchSize, 0.0f);
        if (analyse)
        {
            if (! stopAnalysisThread (2000))
            {
                lastError = "The voice analysis thread did not stop";
                return false;
            }
            fifo.assign ((size_t) fifoCapacity, 0.0f);
            const bool fast = rate > 64000.0; // lags of at most 512 would miss low voices there
            tracker.pitchDecimation = fast ? 2 : 1;
            tracker.prepare (rate, hopSize.load ());
            tracker.levelWindow = (int) juce::jlimit (16.0, 1024.0, trackerLevelWindowMs.load () * rate / 1000.0);
        }
    }
    catch (const std::bad_alloc&)
    {
        lastError = "Not enough memory for voice input";
        return false;
    }

    sampleRate = rate;
    peakHold = 0.0f;
    inputSampleCount = 0;
    newestFrameEnd = 0;
    analysing = analyse;
    if (analyse)
    {
        droppedSinceStart = 0;
        pluginInputCount = 0;
        timelineCounter = 0;
        lastMarkCount = -1;
        fifoRead = 0;
        fifoWrite = 0;
        pitchHistoryCount = 0;
        latestPitch = 0.0f;
        latestClarity = 0.0f;
        latestRms = 0.0f;
        newestFrameEndInput = 0;
        startAnalysisThread ();
    }
    return true;
}

void InputRecorder::startAnalysisThread ()
{
    analysisThread = std::make_unique<AnalysisThread> (*this);
    analysisThread->startThread (juce::Thread::Priority::high);
}

bool InputRecorder::prepare (double rate, bool analyse)
{
    if (recordingTake.load () || running.load ())
        return true;
    if (! (rate > 0.0))
        return false;
    if (! prepareBuffers (rate, analyse))
        return false;
    deviceManager = nullptr;
    pluginArmed = true;
    running = true;
    return true;
}

bool InputRecorder::startAnalysis (double rate)
{
    if (recordingTake.load () || (pluginArmed.load () && running.load () && isAnalysisThreadRunning ()))
        return true;
    if (! stopAnalysisThread (500))
        return false;
    running = false;
    pluginArmed = false;
    return prepare (rate, true);
}

bool InputRecorder::startDeviceInput (juce::AudioDeviceManager& manager, bool analyse)
{
    if (recordingTake.load () || running.load ())
        return true;
    auto* device = manager.getCurrentAudioDevice ();
    if (device == nullptr || device->getActiveInputChannels ().isZero ())
        return false;
    const double rate = device->getCurrentSampleRate ();
    if (! (rate > 0.0) || ! prepareBuffers (rate, analyse))
        return false;
    deviceManager = &manager;
    running = true;
    manager.addAudioCallback (this);
    return true;
}

void InputRecorder::stopDeviceInput ()
{
    if (! running.load ())
        return;
    running = false;
    if (recordingTake.load ())
        return; // the take keeps the callback
    if (deviceManager != nullptr)
        deviceManager->removeAudioCallback (this);
    deviceManager = nullptr;
    if (stopAnalysisThread (2000))
        analysing = false;
}

void InputRecorder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device != nullptr)
        sampleRate = device->getCurrentSampleRate ();
}

void InputRecorder::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                                      int numOutputs, int numSamples,
                                                      const juce::AudioIODeviceCallbackContext&)
{
    processBlock (inputs, numInputs, outputs, numOutputs, numSamples);
}

void InputRecorder::processPluginInput (const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (! pluginArmed.load () || channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;
    pluginInputCount.fetch_add (numSamples);
    processBlock (channels, numChannels, nullptr, 0, numSamples);
}

void InputRecorder::markTimeline (double beat) noexcept
{
    const auto count = pluginInputCount.load ();
    lastMarkBeat = beat;
    lastMarkCount = count;
    const auto index = timelineCounter.load ();
    timelineMarks[(size_t) (index % timelineMarkCount)] = {count, beat};
    timelineCounter = index + 1;
}

void InputRecorder::processBlock (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                  int numSamples) noexcept
{
    for (int c = 0; c < numOutputs; ++c)
        if (outputs != nullptr && outputs[c] != nullptr)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);

    const bool capturing = capturingFrames.load ();
    if (capturing && ! takeStampTaken.load ())
    {
        if (beatSource != nullptr)
            takeStartBeat = beatSource->load ();
        takeStampTaken = true;
    }
    else if (! capturing && ! running.load () && ! pluginArmed.load ())
    {
        return;
    }

    const int n = std::min (numSamples, scratchSize);
    if (n < 1 || scratch.size () < (size_t) scratchSize)
        return;
    float* x = scratch.data ();
    juce::FloatVectorOperations::clear (x, n);

    int added = 0;
    for (int c = 0; c < numInputs; ++c)
    {
        if (inputs == nullptr || inputs[c] == nullptr)
            continue;
        juce::FloatVectorOperations::add (x, inputs[c], n);
        ++added;
    }
    if (added > 1)
        juce::FloatVectorOperations::multiply (x, 1.0f / (float) added, n);

    const double rate = sampleRate.load ();
    conditioning.process (x, n, rate);

    for (int i = 0; i < n; ++i)
        teachRing[(size_t) ((teachWrite + i) % teachRingSize)] = x[i];
    teachWrite = (teachWrite + n) % teachRingSize;
    const auto range = juce::FloatVectorOperations::findMinAndMax (x, n);
    const float blockPeak = std::max (range.getEnd (), -range.getStart ());

    const float decay = rate > 0.0 ? (float) std::exp (-n / (0.3 * rate)) : 0.0f;
    peakHold.store (std::max (peakHold.load () * decay, blockPeak));

    if (latencyProbeArmed.load () && blockPeak > latencyProbeThreshold.load ())
    {
        latencyProbeStamp = juce::Time::getHighResolutionTicks ();
        latencyProbeArmed = false;
    }

    inputSampleCount.fetch_add (n);

    if (inputMonitor.load ())
        for (int c = 0; c < numOutputs; ++c)
            if (outputs != nullptr && outputs[c] != nullptr)
                juce::FloatVectorOperations::addWithMultiply (outputs[c], x, 0.85f, n);

    for (int i = 0; i < n; ++i)
        recentRing[(size_t) ((recentWrite + i) % recentRingSize)] = x[i];
    recentWrite = (recentWrite + n) % recentRingSize;
    recentFill = std::min (recentRingSize, recentFill + n);

    if (analysing.load () && fifo.size () == (size_t) fifoCapacity)
    {
        const int read = fifoRead.load (std::memory_order_acquire);
        const int write = fifoWrite.load (std::memory_order_relaxed);
        const int space = (read - write - 1 + fifoCapacity) % fifoCapacity;
        const int fits = std::min (space, n);
        const int first = std::min (fits, fifoCapacity - write);
        std::copy (x, x + first, fifo.data () + write);
        std::copy (x + first, x + fits, fifo.data ());
        fifoWrite.store ((write + fits) % fifoCapacity, std::memory_order_release);
        if (fits < n)
        {
            droppedTotal.fetch_add (n - fits);
            droppedSinceStart.fetch_add (n - fits);
        }
    }
}

void InputRecorder::runAnalysis (AnalysisThread& thread)
{
    std::array<float, analysisChunk> chunk;
    std::int64_t consumed = 0;
    PitchTracker::Frame frame;
    while (! thread.threadShouldExit ())
    {
        const int write = fifoWrite.load (std::memory_order_acquire);
        int available = write - fifoRead.load (std::memory_order_relaxed);
        if (available < 0)
            available += fifoCapacity;
        if (available <= 0)
        {
            thread.wait (2);
            continue;
        }
        while (available > 0 && ! thread.threadShouldExit ())
        {
            const int read = fifoRead.load (std::memory_order_relaxed);
            const int size = std::min (available, analysisChunk);
            const int first = std::min (size, fifoCapacity - read);
            std::copy (fifo.data () + read, fifo.data () + read + first, chunk.data ());
            std::copy (fifo.data (), fifo.data () + (size - first), chunk.data () + first);
            fifoRead.store ((read + size) % fifoCapacity, std::memory_order_release);
            const auto q = inputSampleCount.load ();
            int waiting = fifoWrite.load (std::memory_order_acquire) - fifoRead.load (std::memory_order_relaxed);
            if (waiting < 0)
                waiting += fifoCapacity;
            consumed += size;

            for (int i = 0; i < size; ++i)
            {
                if (! tracker.pushSample (chunk[(size_t) i], frame))
                    continue;
                // A median of three steadies single-hop octave slips.
                if (frame.pitchNote > 0.0f && frame.clarity > 0.2f)
                {
                    pitchHistory[(size_t) (pitchHistoryCount % 3)] = frame.pitchNote;
                    if (++pitchHistoryCount >= 3)
                    {
                        auto sorted = pitchHistory;
                        std::sort (sorted.begin (), sorted.end ());
                        frame.pitchNote = sorted[1];
                    }
                }
                else
                {
                    pitchHistoryCount = 0;
                }

                if (capturingFrames.load ())
                {
                    const auto count = capturedCount.load ();
                    if (count < maxCapturedFrames && (size_t) count < capturedFrames.capacity ())
                    {
                        capturedFrames.push_back (frame);
                        capturedFrames.back ().startSample += droppedSinceStart.load ();
                        capturedCount = count + 1;
                    }
                }

                latestPitch = frame.pitchNote;
                latestClarity = frame.clarity;
                latestRms = frame.rms;
                newestFrameEnd = frame.startSample + PitchTracker::windowSize;
                newestFrameEndInput = frame.startSample + PitchTracker::windowSize + (q - consumed - waiting);
                frameCounter.fetch_add (1);
                deliverFrame (frame);
            }
            available -= size;
        }
    }
}

void InputRecorder::setFrameListener (std::function<void (const PitchTracker::Frame&)> listener)
{
    // Holding the lock means no call is running; the old listener dies outside it.
    std::function<void (const PitchTracker::Frame&)> previous;
    {
        const std::lock_guard<std::mutex> lock (listenerLock);
        previous.swap (frameListener);
        frameListener = std::move (listener);
    }
}

void InputRecorder::deliverFrame (const PitchTracker::Frame& frame)
{
    const std::lock_guard<std::mutex> lock (listenerLock);
    if (frameListener)
        frameListener (frame);
}

void InputRecorder::beginFrameCapture (double startBeat)
{
    capturingFrames = false;
    capturedCount = 0;
    capturedFrames.clear ();
    capturedFrames.reserve ((size_t) maxCapturedFrames);
    captureStartBeat = startBeat;
    captureStartPosition = pluginInputCount.load ();
    takeStampTaken = false;
    capturingFrames = true;
}

void InputRecorder::copyRecentInput (float* destination, int count) const noexcept
{
    if (destination == nullptr || count <= 0)
        return;
    if (recentFill == 0 || count > recentRingSize)
    {
        std::fill (destination, destination + count, 0.0f);
        return;
    }
    const int start = recentWrite - count + recentRingSize;
    for (int i = 0; i < count; ++i)
        destination[i] = recentRing[(size_t) ((start + i) % recentRingSize)];
}

void InputRecorder::copyTeachAudio (float* destination, int count) const noexcept
{
    if (destination == nullptr || count <= 0)
        return;
    count = std::min (count, teachRingSize);
    const int start = teachWrite - count + teachRingSize;
    for (int i = 0; i < count; ++i)
        destination[i] = teachRing[(size_t) ((start + i) % teachRingSize)];
}

void InputRecorder::setLevelWindowMs (float ms) noexcept
{
    trackerLevelWindowMs = ms;
    const double rate = sampleRate.load () > 0.0 ? sampleRate.load () : 48000.0;
    tracker.levelWindow = (int) juce::jlimit (16.0, 1024.0, ms * rate / 1000.0);
}

void InputRecorder::armLatencyProbe () noexcept
{
    latencyProbeThreshold = juce::jlimit (0.06f, 0.4f, peakHold.load () * 2.5f);
    latencyProbeStamp = 0;
    latencyProbeArmed = true;
}

} // namespace quirkstave
