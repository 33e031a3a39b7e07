/*
 * Takes voice input from an audio device, a plug-in host or a decoded file, mixes it to mono,
 * conditions it, and hands each block to the meters, the display rings, a take's WAV writer and a
 * sample queue. The audio side fills that queue and a separate thread empties it, turning samples
 * into pitch frames for a listener and for a take. Gaps in the queue are marked, so frame times
 * still follow the input. Buffers must be ready before the input is switched on, and the callback
 * must be gone before the writer is freed. Whole-file decoding and analysis run as background
 * jobs.
 */
#include "voice/InputRecorder.h"
#include "model/WorkerPool.h"
#include "settings/RegularAudioFile.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace quirkstave
{

// Outside the pool: the live pitch keeps pace with the input at high priority, block by block,
// while the input runs; the pool's helpers are few and run below normal priority.
class InputRecorder::AnalysisThread : public juce::Thread
{
public:
    explicit AnalysisThread (InputRecorder& r) : juce::Thread ("Quirkstave Voice Analysis"), recorder (r) {}
    // The negative timeout waits without limit, so the thread is not killed in the middle of
    // runAnalysis while it still holds the recorder reference.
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

// The order matters: first the sources of blocks go, then the thread that reads the queue, then
// the background job, and last the writer with the thread that serves it. Each step removes a user
// of what the next ones free.
InputRecorder::~InputRecorder ()
{
    stopDeviceInput ();
    stopTakeRecording ();
    detachFromDevice ();
    stopAnalysisThread (2000);
    // A thread that would not end still runs on this object: wait for it rather than free under it.
    stopAnalysisThread (-1);
    {
        // A background job works on this object's members from a pool thread, so destruction
        // blocks here until its Slot has cleared jobBusy.
        std::unique_lock<std::mutex> lock (jobLock);
        jobEnded.wait (lock, [this] { return ! jobBusy.load (); });
    }
    // The raw pointer used by writeTake is cleared before its owner frees the writer, and the
    // writer goes before the thread that empties its buffer.
    takeWriter = nullptr;
    takeWriterOwner.reset ();
    recWriterThread.stopThread (2000);
}

void InputRecorder::detachFromDevice ()
{
    // Once removed, no callback is running: the device manager holds its lock while calling us.
    if (deviceManager != nullptr)
        deviceManager->removeAudioCallback (this);
    deviceManager = nullptr;
}

bool InputRecorder::isAnalysisThreadRunning () const noexcept
{
    return analysisThread != nullptr && analysisThread->isThreadRunning ();
}

// Returns true when no thread is left. On a timeout it returns false and keeps the thread object,
// which may still be running, so a later call can wait for it again; callers must not replace the
// queue or the tracker after a false.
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

// Sizes the buffers, sets up the tracker and resets every counter for a new run, then starts the
// analysis thread if one is wanted. On failure it leaves the reason in lastError and returns false
// before sampleRate or the counters are touched.
bool InputRecorder::prepareBuffers (double rate, bool analyse)
{
    // A host that runs out of memory here gets a refusal, not an exception through its prepare.
    try
    {
        if (scratch.size () != (size_t) scratchSize)
            scratch.assign ((size_t) scratchSize, 0.0f);
        if (analyse)
        {
            // The old thread reads fifo and tracker, so it has to be gone before either is rebuilt
            // below.
            if (! stopAnalysisThread (2000))
            {
                lastError = "The voice analysis thread did not stop";
                return false;
            }
            fifo.assign ((size_t) fifoCapacity, 0.0f);
            const bool fast = rate > 64000.0; // lags of at most 512 would miss low voices there
            tracker.pitchDecimation = fast ? 2 : 1;
            tracker.prepare (rate, hopSize.load ());
            // The window is converted from milliseconds to samples and held within 16 to 1024: 10
            // ms at 48000 Hz gives 480, while 30 ms would give 1440 and becomes 1024.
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
        // Minus one means that no timeline mark has been made in this run; 0 would be a valid
        // sample count.
        lastMarkCount = -1;
        fifoRead = 0;
        fifoWrite = 0;
        dropMarkRead = 0;
        dropMarkWrite = 0;
        fifoAccepted = 0;
        unmarkedDrops = 0;
        // No accepted count is ever negative, so the first drop of the run opens a new mark
        // instead of being added to an old one.
        lastDropPosition = -1;
        pitchHistoryCount = 0;
        latestPitch = 0.0f;
        latestClarity = 0.0f;
        latestRms = 0.0f;
        newestFrameEndInput = 0;
        // Started last, so that the thread finds the queue positions, marks and history already
        // reset.
        startAnalysisThread ();
    }
    return true;
}

void InputRecorder::startAnalysisThread ()
{
    analysisThread = std::make_unique<AnalysisThread> (*this);
    analysisThread->startThread (juce::Thread::Priority::high);
}

// Prepares for input pushed in by a plug-in host. While a take or an input is running it returns
// true and changes nothing, so a new rate or analysis choice needs the input stopped first.
bool InputRecorder::prepare (double rate, bool analyse)
{
    if (recordingTake.load () || running.load ())
        return true;
    // Written as a negation so that NaN is refused along with zero and negative rates.
    if (! (rate > 0.0))
        return false;
    if (! prepareBuffers (rate, analyse))
        return false;
    deviceManager = nullptr;
    pluginArmed = true;
    running = true;
    return true;
}

// Makes sure plug-in input is being analysed at the current hop size. If it already is, or a take
// is recording, nothing happens; otherwise the thread is stopped and everything is prepared
// afresh, which restarts the sample counts at zero.
bool InputRecorder::startAnalysis (double rate)
{
    // The host's prepare starts the analysis at the default hop; live voice asks for a finer one.
    const bool atHop = tracker.getHop () == hopSize.load ();
    if (recordingTake.load () || (pluginArmed.load () && running.load () && isAnalysisThreadRunning () && atHop))
        return true;
    if (! stopAnalysisThread (500))
        return false;
    // prepare returns at once while running is set, so it is cleared here to make the buffers and
    // the tracker be rebuilt.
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
    // Set before the callback is added: processBlock ignores blocks while nothing is running,
    // armed or capturing.
    running = true;
    manager.addAudioCallback (this);
    return true;
}

// Ends live input. During a take only the running flag falls, because the take uses the same
// callback; stopTakeRecording then does the detaching.
void InputRecorder::stopDeviceInput ()
{
    if (! running.load ())
        return;
    running = false;
    if (recordingTake.load ())
        return; // the take keeps the callback
    detachFromDevice ();
    // analysing stays set if the thread did not end in time, in step with the thread object that
    // stopAnalysisThread keeps.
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

// Entry for a host's input block. The samples are counted before they are processed, so
// pluginInputCount gives the input position just after the latest block.
void InputRecorder::processPluginInput (const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (! pluginArmed.load () || channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;
    pluginInputCount.fetch_add (numSamples);
    processBlock (channels, numChannels, nullptr, 0, numSamples);
}

// Accounts for host samples that are not passed on. The input count moves forward as if they had
// arrived, and a drop mark tells the analysis thread to shift later frames by the same amount;
// without it, frames would slide early against the timeline.
void InputRecorder::skipPluginInput (int count) noexcept
{
    if (! pluginArmed.load () || count <= 0)
        return;
    pluginInputCount.fetch_add (count);
    droppedTotal.fetch_add (count);
    droppedSinceStart.fetch_add (count);
    if (analysing.load () && fifo.size () == (size_t) fifoCapacity)
        markDrop (count);
}

// Pairs a beat with the number of input samples counted so far. Called before a block is passed
// in, it therefore stamps that block's first sample. Old marks are overwritten once
// timelineMarkCount newer ones exist.
void InputRecorder::markTimeline (double beat) noexcept
{
    const auto count = pluginInputCount.load ();
    lastMarkBeat = beat;
    lastMarkCount = count;
    const auto index = timelineCounter.load ();
    timelineMarks[(size_t) (index % timelineMarkCount)] = {count, beat};
    // Raised after the entry is filled, so a reader that takes the counter first finds the newest
    // mark complete.
    timelineCounter = index + 1;
}

// Runs the whole path of one block, in the order outputs, source, conditioning, meters, monitor,
// take and queue. It uses preallocated memory, and at most scratchSize samples of a block are
// processed.
void InputRecorder::processBlock (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                  int numSamples) noexcept
{
    // Cleared before any early return, so a block that is not processed leaves silence in the
    // outputs; the monitor further down adds to what is there.
    for (int c = 0; c < numOutputs; ++c)
        if (outputs != nullptr && outputs[c] != nullptr)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);

    const bool capturing = capturingFrames.load ();
    // The first block after capturing starts replaces the provisional start beat with the beat at
    // the moment audio arrives.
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

    const bool fromFile = fileMode.load ();
    bool active = true;
    if (fromFile)
    {
        // The block that carries the file's last samples still counts as input.
        active = readFile (x, n) > 0;
    }
    else
    {
        int added = 0;
        for (int c = 0; c < numInputs; ++c)
        {
            if (inputs == nullptr || inputs[c] == nullptr)
                continue;
            juce::FloatVectorOperations::add (x, inputs[c], n);
            ++added;
        }
        // Averages the channels that were present: 0.5 and 0.3 give 0.4. Null channels are not
        // counted, so they do not make the others quieter.
        if (added > 1)
            juce::FloatVectorOperations::multiply (x, 1.0f / (float) added, n);
    }

    const double rate = sampleRate.load ();
    conditioning.process (x, n, rate);

    // This ring is fed even when a file is paused, so it then takes in the conditioned silence;
    // recentRing further down is not.
    for (int i = 0; i < n; ++i)
        teachRing[(size_t) ((teachWrite + i) % teachRingSize)] = x[i];
    teachWrite = (teachWrite + n) % teachRingSize;
    const auto range = juce::FloatVectorOperations::findMinAndMax (x, n);
    const float blockPeak = std::max (range.getEnd (), -range.getStart ());

    // The hold falls to 1/e in 0.3 s whatever the block size: 480 samples at 48000 Hz give
    // exp(-480 / 14400), about 0.967 per block.
    const float decay = rate > 0.0 ? (float) std::exp (-n / (0.3 * rate)) : 0.0f;
    peakHold.store (std::max (peakHold.load () * decay, blockPeak));

    if (latencyProbeArmed.load () && blockPeak > latencyProbeThreshold.load ())
    {
        // The time is stored before the probe is disarmed, so whoever sees latencyProbeArmed fall
        // finds the stamp in place.
        latencyProbeStamp = juce::Time::getHighResolutionTicks ();
        latencyProbeArmed = false;
    }

    if (active)
        inputSampleCount.fetch_add (n);

    const bool monitor = fromFile ? active && ! fileMonitorMute.load () : inputMonitor.load ();
    if (monitor)
        for (int c = 0; c < numOutputs; ++c)
            if (outputs != nullptr && outputs[c] != nullptr)
                juce::FloatVectorOperations::addWithMultiply (outputs[c], x, 0.85f, n);

    // Comes before the check on active: a take goes on through a paused or finished file and
    // records silence, which keeps its length true to elapsed time.
    if (capturing)
        writeTake (x, n);
    // With a paused file the recent ring keeps its content, which seekFileSample may have just
    // filled for the displays.
    if (! active)
        return;

    for (int i = 0; i < n; ++i)
        recentRing[(size_t) ((recentWrite + i) % recentRingSize)] = x[i];
    recentWrite = (recentWrite + n) % recentRingSize;
    recentFill = std::min (recentRingSize, recentFill + n);

    if (analysing.load () && fifo.size () == (size_t) fifoCapacity)
    {
        const int read = fifoRead.load (std::memory_order_acquire);
        const int write = fifoWrite.load (std::memory_order_relaxed);
        // One place stays empty so that a full queue differs from an empty one. With 8 places,
        // read at 2 and write at 5, three are in use and (2 - 5 - 1 + 8) % 8 = 4 are free.
        const int space = (read - write - 1 + fifoCapacity) % fifoCapacity;
        const int fits = std::min (space, n);
        // A block that passes the end of the ring is copied in two parts, the second from the
        // start of the ring. When space runs short, the head of the block is kept and its tail
        // dropped.
        const int first = std::min (fits, fifoCapacity - write);
        std::copy (x, x + first, fifo.data () + write);
        std::copy (x + first, x + fits, fifo.data ());
        fifoAccepted += fits;
        // Marked before fifoWrite is released, so the analysis thread knows of the gap by the time
        // it can see the samples around it.
        if (fits < n)
            markDrop (n - fits);
        fifoWrite.store ((write + fits) % fifoCapacity, std::memory_order_release);
        if (fits < n)
        {
            droppedTotal.fetch_add (n - fits);
            droppedSinceStart.fetch_add (n - fits);
        }
    }
}

// Records that count samples were lost after fifoAccepted samples had entered the queue. Written
// by the audio side, read by runAnalysis.
void InputRecorder::markDrop (int count) noexcept
{
    const int write = dropMarkWrite.load (std::memory_order_relaxed);
    // Nothing was accepted since the last mark, so this is the same gap growing. That mark is
    // still unread: a frame starting at or after its position needs samples that have not entered
    // the queue yet.
    if (lastDropPosition == fifoAccepted)
    {
        dropMarks[(size_t) ((write + dropMarkCount - 1) % dropMarkCount)].samples.fetch_add (count,
                                                                                             std::memory_order_relaxed);
        return;
    }
    const int next = (write + 1) % dropMarkCount;
    // One mark place stays empty for the same reason as in the sample queue.
    if (next == dropMarkRead.load (std::memory_order_acquire))
    {
        // No room: these drops go with the next mark, a little later than they happened.
        unmarkedDrops += count;
        return;
    }
    auto& mark = dropMarks[(size_t) write];
    mark.position.store (fifoAccepted, std::memory_order_relaxed);
    mark.samples.store (count + unmarkedDrops, std::memory_order_relaxed);
    unmarkedDrops = 0;
    lastDropPosition = fifoAccepted;
    // The release publishes the position and count stored above; the reader's acquire of
    // dropMarkWrite is what lets it use relaxed loads for both.
    dropMarkWrite.store (next, std::memory_order_release);
}

// Copies the next part of the active file slot into x and moves the position on. Returns the
// number of samples copied; 0 means paused, finished or no file, and then playback is switched
// off. Samples beyond that number are left as the caller cleared them.
int InputRecorder::readFile (float* x, int n) noexcept
{
    const auto& data = fileSlots[(size_t) activeSlot.load (std::memory_order_acquire)];
    // The slot's own size bounds the read: a decode may publish the length a moment after the switch.
    const auto length = std::min (fileLength.load (), (std::int64_t) data.size ());
    const auto position = filePosition.load ();
    if (! filePlaying.load () || length <= 0 || position < 0 || position >= length)
    {
        filePlaying = false;
        return 0;
    }
    const int copied = (int) std::min<std::int64_t> (length - position, n);
    std::copy (data.data () + position, data.data () + position + copied, x);
    auto next = position + copied;
    if (fileLoop.load ())
    {
        // The loop points are forced into the file, with the end at least one sample after the
        // start. The wrap is tested once per block: with 1000 samples, position 768 and a block of
        // 256, 232 are copied, the next position is 1000, and playback resumes at the loop start.
        const auto start = juce::jlimit<std::int64_t> (0, length - 1, fileLoopStart.load ());
        const auto end = std::max (start + 1, std::min (fileLoopEnd.load (), length));
        if (next >= end)
            next = start;
    }
    else if (next >= length)
    {
        filePlaying = false;
    }
    // A seek made during this block wins over the block's own advance.
    auto expected = position;
    // If filePosition no longer holds the value read at the top, the exchange fails and the newer
    // position stays.
    filePosition.compare_exchange_strong (expected, next);
    return copied;
}

// Does nothing while no writer is published, which is also the case for a capture started by
// beginFrameCapture without a take.
void InputRecorder::writeTake (const float* x, int n) noexcept
{
    auto* writer = takeWriter.load (std::memory_order_acquire);
    if (writer == nullptr)
        return;
    const float* channels[] = {x};
    // The writer takes the whole block or nothing; what it drops is counted apart, so that the
    // length stays that of the file and the take can say what it is missing.
    if (writer->write (channels, n))
        takeSamplesWritten.fetch_add (n);
    else
        takeSamplesDropped.fetch_add (n);
}

// Opens a mono 24-bit WAV and starts capturing to it, stopping live device input first. The audio
// side is let in only at the end, when file, writer, buffers and frame storage are all ready. Any
// failure returns false with lastError set, and a file already created is deleted.
bool InputRecorder::startTakeRecording (juce::AudioDeviceManager& manager, const juce::File& file,
                                        const std::atomic<double>* beats, bool analyse)
{
    if (recordingTake.load ())
        return true;
    if (running.load ())
    {
        running = false;
        detachFromDevice ();
        if (! stopAnalysisThread (2000))
        {
            lastError = "The voice analysis thread did not stop";
            return false;
        }
    }

    auto* device = manager.getCurrentAudioDevice ();
    if (device == nullptr)
    {
        lastError = "No audio device open";
        return false;
    }
    // A take of the file player needs no input channels on the device.
    if (! fileMode.load () && device->getActiveInputChannels ().isZero ())
    {
        lastError = "No input channels enabled";
        return false;
    }
    const double rate = device->getCurrentSampleRate ();
    if (! (rate > 0.0))
    {
        lastError = "Device not started";
        return false;
    }

    file.getParentDirectory ().createDirectory ();
    file.deleteFile ();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk ())
    {
        lastError = "Could not create " + file.getFullPathName ();
        return false;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get (), rate, 1, 24, {}, 0));
    if (writer == nullptr)
    {
        // The stream is still ours after a failed creation, and it has to be closed before its
        // file can be removed on every platform.
        stream.reset ();
        file.deleteFile ();
        lastError = "WAV writer failed";
        return false;
    }
    stream.release (); // the writer owns it now

    if (! recWriterThread.isThreadRunning ())
        recWriterThread.startThread ();
    takeWriter = nullptr;
    takeWriterOwner = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (writer.release (), recWriterThread,
                                                                                 takeBufferSamples);

    takeFile = file;
    takeRate = rate;
    beatSource = beats;
    takeStampTaken = false;
    // A provisional value, kept if no block ever arrives; the first captured block replaces it
    // when there is a beat source.
    takeStartBeat = beats != nullptr ? beats->load () : 0.0;
    takeSamplesWritten = 0;
    takeSamplesDropped = 0;
    takeAnalyse = analyse;
    bool prepared = prepareBuffers (rate, analyse);
    if (prepared && analyse)
    {
        try
        {
            capturedCount = 0;
            capturedFrames.clear ();
            // Reserved up front so that the analysis thread can append frames without allocating
            // or moving those already captured.
            capturedFrames.reserve ((size_t) maxCapturedFrames);
            captureStartPosition = 0;
        }
        catch (const std::bad_alloc&)
        {
            stopAnalysisThread (2000);
            lastError = "Not enough memory for voice input";
            prepared = false;
        }
    }
    if (! prepared)
    {
        takeWriterOwner.reset ();
        recWriterThread.stopThread (2000);
        file.deleteFile ();
        return false;
    }

    // The release pairs with the acquire in writeTake, so the audio side sees a fully built
    // writer.
    takeWriter.store (takeWriterOwner.get (), std::memory_order_release);
    // Set before the callback is added, so the very first block is stamped and written.
    capturingFrames = true;
    recordingTake = true;
    deviceManager = &manager;
    manager.addAudioCallback (this);
    return true;
}

// Ends the take and returns its start beat, length and dropped samples, or an empty result if none
// was recording. The callback is detached before the writer is released, since a running block
// could still be writing to it.
InputRecorder::TakeResult InputRecorder::stopTakeRecording ()
{
    if (! recordingTake.load ())
        return {};
    capturingFrames = false;
    detachFromDevice ();
    if (stopAnalysisThread (2000))
        analysing = false;
    takeWriter = nullptr;
    takeWriterOwner.reset (); // writes what its buffer still holds and finishes the file
    recWriterThread.stopThread (2000);
    recordingTake = false;

    TakeResult result;
    result.startBeat = takeStartBeat;
    result.length = takeRate > 0.0 ? (double) takeSamplesWritten.load () / takeRate : 0.0;
    result.droppedSamples = takeSamplesDropped.load ();
    // Takes of 0.05 s or less are deleted and returned without a file: 2000 samples at 48000 Hz
    // last about 0.042 s. The length is still reported.
    if (result.length > 0.05 && takeFile != juce::File () && takeFile.existsAsFile ())
        result.file = takeFile;
    else if (takeFile != juce::File ())
        takeFile.deleteFile ();
    return result;
}

// Runs one job at a time in the background and returns false at once if another still holds the
// slot.
bool InputRecorder::runFileJob (std::function<void ()> job)
{
    bool idle = false;
    if (! jobBusy.compare_exchange_strong (idle, true))
        return false;
    // Frees the slot when the job ends, or when the pool drops it unrun at exit.
    struct Slot
    {
        explicit Slot (InputRecorder& r) : owner (r) {}
        Slot (const Slot&) = delete;
        Slot& operator= (const Slot&) = delete;
        ~Slot ()
        {
            // Told under the lock: the destructor waiting for it goes on only once this is done.
            const std::lock_guard<std::mutex> lock (owner.jobLock);
            owner.jobBusy = false;
            owner.jobEnded.notify_all ();
        }
        InputRecorder& owner;
    };
    auto slot = std::make_shared<Slot> (*this);
    return runInBackground (
        [job = std::move (job), slot] () mutable
        {
            job ();
            // The job's captured objects are destroyed before the slot is freed, so nothing of the
            // job is left when the waiting destructor continues.
            job = nullptr;
            slot.reset ();
        });
}

// Decodes a file to mono at the wanted rate into the slot that is not playing, then switches to
// it. On failure it fills message and returns false, with the active slot, the loaded file name
// and the playing state unchanged.
bool InputRecorder::decodeFileIntoSlot (const juce::File& path, double rate, juce::String& message)
{
    const double target = rate > 0.0 ? rate : 44100.0;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats ();
    const auto reader = createRegularFileReader (formats, path);
    // A rate that is no number would make every count below undefined.
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels <= 0
        || ! std::isfinite (reader->sampleRate))
    {
        message = "Unreadable audio file";
        return false;
    }
    const double source = reader->sampleRate > 0.0 ? reader->sampleRate : target;
    // Clamped as doubles: any header rate then gives counts an int64 holds.
    const auto used = (std::int64_t) std::min (source * maxDecodedSeconds, (double) reader->lengthInSamples);
    // Source samples per output sample: 22050 Hz to 44100 Hz gives 0.5, so 1000 source samples ask
    // for 2000 outputs.
    const double ratio = source / target;
    const auto count = (std::int64_t) std::min ((double) used / ratio, (double) maxDecodedSamples);

    // readFile goes on using the active slot on the audio thread while this one is resized and
    // filled.
    const int slot = 1 - activeSlot.load ();
    auto& out = fileSlots[(size_t) slot];
    const int channels = (int) std::min<unsigned int> (reader->numChannels, 65535);
    // A block holds 65536 frames of 64 channels at most: a wide file reads in shorter blocks.
    const int blockFrames = std::max (1, std::min (65536, 64 * 65536 / channels));
    juce::AudioBuffer<float> block;
    try
    {
        if (out.size () != (size_t) std::max<std::int64_t> (count, 1))
        {
            // The old memory is released before the new is requested, so the two do not have to
            // fit side by side.
            out.clear ();
            out.shrink_to_fit ();
            out.resize ((size_t) std::max<std::int64_t> (count, 1));
        }
        block.setSize (channels, blockFrames);
    }
    catch (const std::bad_alloc&)
    {
        message = "Out of memory for a file this long";
        return false;
    }

    std::int64_t produced = 0;
    float previous = 0.0f; // the mean of the sample before this block
    for (std::int64_t blockStart = 0; blockStart < used && produced < count; blockStart += blockFrames)
    {
        const int size = (int) std::min<std::int64_t> (blockFrames, reader->lengthInSamples - blockStart);
        if (size <= 0 || ! reader->read (&block, 0, size, blockStart, true, true))
            break;
        // Averages all channels at source sample c. An index before the block can only be the one
        // just before it, because the loop below stopped where c + 1 was not loaded yet; previous
        // holds that value.
        auto mean = [&] (std::int64_t c)
        {
            if (c < blockStart)
                return previous;
            float sum = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                sum += block.getSample (ch, (int) (c - blockStart));
            return sum / (float) channels;
        };
        while (produced < count)
        {
            // Linear interpolation between the two source samples around p. At ratio 1.5 output 3
            // lies at 4.5, halfway between samples 4 and 5. The position is computed from the
            // output index each time, so rounding errors do not add up.
            const double p = (double) produced * ratio;
            const auto c = (std::int64_t) p;
            if (c + 1 >= blockStart + size)
                break;
            const float a = mean (c), b = mean (c + 1);
            out[(size_t) produced] = a + (b - a) * (float) (p - (double) c);
            ++produced;
        }
        previous = mean (blockStart + size - 1);
        if (blockStart + size >= used)
            break;
    }
    if (produced == 0)
    {
        message = "Could not decode any audio";
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock (loadedFileLock);
        loadedFile = path;
    }
    // The decoded number is stored, not the planned one: the last source sample has no right
    // neighbour, so the 2000 outputs planned above for 1000 samples end at 1998.
    fileSlotLength[(size_t) slot] = produced;
    // Playback stops and the position returns to zero before the switch, so the new slot is not
    // entered at the old file's position.
    filePlaying = false;
    filePosition = 0;
    activeSlot.store (slot, std::memory_order_release);
    fileLength = produced;
    return true;
}

juce::File InputRecorder::getLoadedFile () const
{
    const std::lock_guard<std::mutex> lock (loadedFileLock);
    return loadedFile;
}

// Decodes in the background and calls completion on the message thread. If the job is refused,
// completion runs at once on the calling thread, before this returns.
void InputRecorder::loadFileAsync (const juce::File& path, double rate,
                                   std::function<void (bool, juce::String)> completion)
{
    auto job = [this, path, rate, completion]
    {
        juce::String message;
        const bool ok = decodeFile (path, rate, message);
        if (completion)
            juce::MessageManager::callAsync ([completion, ok, message] { completion (ok, message); });
    };
    if (! runExclusiveJob (std::move (job)) && completion)
        completion (false, "Still busy with the previous file - try again in a moment");
}

// Moves the play position, held between the first and the last sample. During playback the audio
// thread refills the display ring itself; otherwise it is filled here from the slot.
void InputRecorder::seekFileSample (std::int64_t index)
{
    const auto length = fileLength.load ();
    index = index < 0 ? 0 : std::min (index, std::max<std::int64_t> (length - 1, 0));
    filePosition.exchange (index);
    if (filePlaying.load ())
        return;
    const auto& data = fileSlots[(size_t) activeSlot.load ()];
    const auto available = std::min (length, (std::int64_t) data.size ());
    if (available <= 0)
        return;
    // Paused, the input is still: the displays show the audio just before the seek point.
    for (int i = 0; i < recentRingSize; ++i)
    {
        // The ring ends with the sample just before index; places before the start of the file
        // become zero. With a ring of 4 and index 2 it holds 0, 0, then samples 0 and 1.
        const auto k = index - recentRingSize + i;
        recentRing[(size_t) i] = k >= 0 && k < available ? data[(size_t) k] : 0.0f;
    }
    // A full ring with the write position at 0 has its oldest sample first, matching the order
    // just written.
    recentWrite = 0;
    recentFill = recentRingSize;
}

void InputRecorder::seekFileFraction (double fraction)
{
    const auto length = fileLength.load ();
    // Scaled by the last index, so fraction 1 lands on the last sample: 0.5 of 1001 samples is
    // sample 500.
    if (length > 0)
        seekFileSample ((std::int64_t) ((double) (length - 1) * juce::jlimit (0.0, 1.0, fraction)));
}

// The position counts decoded samples, so the result is in true seconds only when the file was
// decoded at the current sampleRate.
double InputRecorder::filePositionSeconds () const noexcept
{
    const double rate = sampleRate.load ();
    return rate > 0.0 ? (double) filePosition.load () / rate : 0.0;
}

double InputRecorder::fileLengthSeconds () const noexcept
{
    const double rate = sampleRate.load ();
    return rate > 0.0 ? (double) fileLength.load () / rate : 0.0;
}

// Fills out with count peak values for the part of the file between the fractions from and to.
// Without a file they are zeros, and out has at least one entry even for a count of 0.
void InputRecorder::fileOverview (double from, double to, int count, std::vector<float>& out) const
{
    out.assign ((size_t) std::max (count, 1), 0.0f);
    const auto& data = fileSlots[(size_t) activeSlot.load ()];
    const auto length = std::min (fileLength.load (), (std::int64_t) data.size ());
    if (length <= 0 || count <= 0)
        return;
    from = juce::jlimit (0.0, 1.0, from);
    to = juce::jlimit (from, 1.0, to);
    // With 1000 samples, from 0.25, to 0.75 and count 4, the step is 125 and the offset 250: the
    // first value covers samples 250 to 374, the last 625 to 749.
    const double step = (double) length * (to - from) / (double) count;
    const double offset = (double) length * from;
    for (int i = 0; i < count; ++i)
    {
        const auto a = juce::jlimit<std::int64_t> (0, length - 1, (std::int64_t) std::floor (i * step + offset));
        // Each value covers at least one sample, so zooming in further than single samples repeats
        // them instead of leaving gaps.
        const auto b = juce::jlimit<std::int64_t> (a + 1, length, (std::int64_t) std::floor ((i + 1) * step + offset));
        // Limits the work to at most 1023 looks per value; in long ranges samples are skipped, so
        // a very short peak can be missed.
        const auto stride = std::max<std::int64_t> (1, (b - a) / 512);
        float peak = 0.0f;
        for (auto k = a; k < b; k += stride)
            peak = std::max (peak, std::abs (data[(size_t) k]));
        out[(size_t) i] = peak;
    }
}

// Runs the whole active file through its own tracker and its own conditioning chain, so the live
// tracker and filters keep their state. The result stays empty when there is no file or no valid
// rate.
void InputRecorder::analyseLoadedFile (std::vector<PitchTracker::Frame>& out, int hop,
                                       const PitchTracker::Calibration& calibration) const
{
    out.clear ();
    const auto& data = fileSlots[(size_t) activeSlot.load ()];
    const auto length = std::min (fileLength.load (), (std::int64_t) data.size ());
    const double rate = sampleRate.load ();
    if (length <= 0 || ! (rate > 0.0))
        return;
    auto offline = std::make_unique<PitchTracker> ();
    offline->prepare (rate, hop);
    offline->pitchDecimation = 4;
    offline->loadCalibration (calibration, rate);
    InputConditioning::Offline chain (conditioning, rate);
    std::vector<float> chunk ((size_t) analysisChunk);
    for (std::int64_t start = 0; start < length; start += analysisChunk)
    {
        const int size = (int) std::min<std::int64_t> (analysisChunk, length - start);
        for (int i = 0; i < size; ++i)
            chunk[(size_t) i] = chain.process (data[(size_t) (start + i)]);
        offline->processSamples (chunk.data (), size, out);
    }
}

// Delivers the frames on the message thread. A null pointer means the job was refused because
// another is running, while an empty list means there was nothing to analyse; a refusal is
// reported directly on the calling thread.
void InputRecorder::analyseLoadedFileAsync (
    int hop, std::function<void (std::shared_ptr<std::vector<PitchTracker::Frame>>)> completion)
{
    // The settings as they are now: the panel may change them while the job runs.
    auto job = [this, hop, completion, calibration = trackerSettings]
    {
        auto frames = std::make_shared<std::vector<PitchTracker::Frame>> ();
        analyseLoadedFile (*frames, hop, calibration);
        if (completion)
            juce::MessageManager::callAsync ([completion, frames] { completion (frames); });
    };
    if (! runFileJob (std::move (job)) && completion)
        completion (nullptr);
}

// Body of the analysis thread and the only reader of the sample queue. It copies samples out in
// chunks, feeds them one by one to the tracker, and for each finished frame steadies the pitch,
// corrects its time for dropped input, stores it and delivers it.
void InputRecorder::runAnalysis (AnalysisThread& thread)
{
    std::array<float, analysisChunk> chunk;
    std::int64_t consumed = 0, droppedBefore = 0;
    PitchTracker::Frame frame;
    while (! thread.threadShouldExit ())
    {
        const int write = fifoWrite.load (std::memory_order_acquire);
        int available = write - fifoRead.load (std::memory_order_relaxed);
        if (available < 0)
            available += fifoCapacity;
        if (available <= 0)
        {
            // Sleeps briefly instead of spinning; the audio side does not have to signal anything.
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
            // Released only after the copy, because from here on the audio side may overwrite
            // these places.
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
                    // The order of the three entries does not matter for a median: notes 57, 69,
                    // 57 give 57. The first two voiced frames pass unchanged.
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
                    // An unvoiced or unclear frame empties the history, so that notes from before
                    // a pause do not affect those after it.
                    pitchHistoryCount = 0;
                }

                // Adds up the gaps that lie at or before the frame's start. With 1000 samples
                // accepted and then 300 lost, a frame starting at 900 is left alone and one
                // starting at 1000 moves to 1300. Positions only grow, so the first later mark
                // ends the search.
                for (int mark = dropMarkRead.load (std::memory_order_relaxed);
                     mark != dropMarkWrite.load (std::memory_order_acquire); mark = (mark + 1) % dropMarkCount)
                {
                    const auto& m = dropMarks[(size_t) mark];
                    if (m.position.load (std::memory_order_relaxed) > frame.startSample)
                        break;
                    droppedBefore += m.samples.load (std::memory_order_relaxed);
                    dropMarkRead.store ((mark + 1) % dropMarkCount, std::memory_order_release);
                }

                const auto analysed = frame.startSample;
                // Captured and delivered alike on the input timeline, so that what the listener
                // stamps (trigger hits) lines up with the captured frames of a take.
                frame.startSample += droppedBefore;
                if (capturingFrames.load ())
                {
                    const auto count = capturedCount.load ();
                    // The capacity check keeps push_back from reallocating, and the count is
                    // raised after the frame is stored, so the frames it covers are complete and
                    // stay where they are. Frames past the limit are still delivered, but not
                    // captured.
                    if (count < maxCapturedFrames && (size_t) count < capturedFrames.capacity ())
                    {
                        capturedFrames.push_back (frame);
                        capturedCount = count + 1;
                    }
                }

                latestPitch = frame.pitchNote;
                latestClarity = frame.clarity;
                latestRms = frame.rms;
                newestFrameEnd = analysed + PitchTracker::windowSize;
                // Puts the frame's end on the scale of inputSampleCount. With 10000 counted, 9000
                // consumed and 600 waiting, 400 never entered the queue, so the end moves on by
                // 400.
                newestFrameEndInput = analysed + PitchTracker::windowSize + (q - consumed - waiting);
                frameCounter.fetch_add (1);
                deliverFrame (frame);
            }
            available -= size;
        }
    }
}

// Once this returns, the old listener is not called again. It must not be called from inside a
// listener, as deliverFrame holds the same lock during the call.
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

// Runs the listener on the analysis thread, so a slow one holds up the queue and can lead to
// dropped input.
void InputRecorder::deliverFrame (const PitchTracker::Frame& frame)
{
    const std::lock_guard<std::mutex> lock (listenerLock);
    if (frameListener)
        frameListener (frame);
}

// Starts capturing frames of plug-in input without writing a WAV. Capturing is switched off while
// the list is emptied and on again as the last step.
void InputRecorder::beginFrameCapture (double startBeat)
{
    capturingFrames = false;
    capturedCount = 0;
    capturedFrames.clear ();
    capturedFrames.reserve ((size_t) maxCapturedFrames);
    captureStartBeat = startBeat;
    // This count and the frames' start samples both begin at zero in prepareBuffers and both
    // include skipped input, so the difference gives a frame's offset within the capture.
    captureStartPosition = pluginInputCount.load ();
    takeStampTaken = false;
    capturingFrames = true;
}

// Copies the newest count samples, oldest first. A request longer than the ring, or one made
// before any input came, is filled with zeros.
void InputRecorder::copyRecentInput (float* destination, int count) const noexcept
{
    if (destination == nullptr || count <= 0)
        return;
    if (recentFill == 0 || count > recentRingSize)
    {
        std::fill (destination, destination + count, 0.0f);
        return;
    }
    // Adding the ring size keeps the start from going negative: with size 8, write position 2 and
    // count 3 it is 7, and places 7, 0 and 1 are read.
    const int start = recentWrite - count + recentRingSize;
    for (int i = 0; i < count; ++i)
        destination[i] = recentRing[(size_t) ((start + i) % recentRingSize)];
}

// Copies the latest teachAudioSize samples, oldest first; destination must have room for that
// many.
void InputRecorder::copyTeachAudio (float* destination) const noexcept
{
    if (destination == nullptr)
        return;
    const int count = teachAudioSize;
    const int start = teachWrite - count + teachRingSize;
    for (int i = 0; i < count; ++i)
        destination[i] = teachRing[(size_t) ((start + i) % teachRingSize)];
}

// Sets the level window in three places: for the next prepareBuffers, for later whole-file
// analyses and for the tracker in use. Before a rate is known, 48000 Hz is assumed for the last
// one.
void InputRecorder::setLevelWindowMs (float ms) noexcept
{
    trackerLevelWindowMs = ms;
    trackerSettings.levelWindowMs = ms;
    const double rate = sampleRate.load () > 0.0 ? sampleRate.load () : 48000.0;
    tracker.levelWindow = (int) juce::jlimit (16.0, 1024.0, ms * rate / 1000.0);
}

void InputRecorder::armLatencyProbe () noexcept
{
    // The trigger sits at 2.5 times the held peak, within 0.06 to 0.4: a peak of 0.01 gives 0.06,
    // 0.1 gives 0.25 and 0.3 gives 0.4. The background level alone should then not set it off.
    latencyProbeThreshold = juce::jlimit (0.06f, 0.4f, peakHold.load () * 2.5f);
    latencyProbeStamp = 0;
    // Armed last, so a loud block cannot have its stamp wiped by the reset above.
    latencyProbeArmed = true;
}

} // namespace quirkstave
