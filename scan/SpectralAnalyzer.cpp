/*
 * Turns an audio file into playback samples, a pitch-by-time analysis and a picture, with the
 * heavy work on the process worker pool. The message thread copies the settings into a job, which
 * then reads, stretches, hands over the playback buffer, analyses and publishes, in that order.
 * Analyzer and job meet in one shared state, where a scan serial and a per-scan cancel flag decide
 * whether the job may still publish. Publishing a snapshot also queues its picture, and the audio
 * thread takes its buffer through an announce-and-check handshake instead of a lock.
 */
#include "scan/SpectralAnalyzer.h"

#include "model/WorkerPool.h"
#include "scan/ScanAudioReader.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace quirkstave::scan
{

namespace
{
// One source for the whole process, null until setAccentSource installs it. It is atomic because
// colours may be asked for on another thread than the one that installs it.
std::atomic<SpectralAnalyzer::AccentSource> spectralAccentSource{nullptr};
}

/** What a scan's worker job and the analyzer share, so the job owns everything it touches and
    the analyzer may go while a job still runs: a job whose serial is no longer current publishes
    nothing. */
struct SpectralAnalyzer::Shared
{
    std::atomic<float> progress{0.0f};
    std::atomic<bool> loading{false}, loadFailed{false};
    std::atomic<double> fileDurationSec{0.0}, analysedDurationSec{0.0}, centrePitch{-1.0};
    std::atomic<double> decoderDelayBeats{0.0}, scanBpm{120.0}, scanStartBeat{0.0};
    // Rises with each published snapshot, so a cancelled scan uses up no number.
    std::atomic<int> generation{0};
    // Rises with each start and each stop. A job compares it with the serial it was given to learn
    // whether it is still the current scan.
    std::atomic<int> scanSerial{0};
    // Replaced by a new flag for each scan instead of being lowered again, so an older job keeps
    // seeing its own raised flag.
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>> (false);

    mutable std::mutex analysisLock; // snapshot, names
    std::shared_ptr<const SpectralAnalysisSnapshot> snapshot;
    juce::String filePath, scannedFileName;

    mutable std::mutex callbackLock;
    std::function<void ()> analysisReady, imageReady;

    // Playback buffer: the decode job hands it over, the audio thread announces what it reads.
    mutable std::mutex bufferLock;
    std::shared_ptr<const std::vector<float>> buffer;
    // Owns replaced buffers until compaction finds that the audio thread has not announced them.
    std::vector<std::shared_ptr<const std::vector<float>>> retiredBuffers;
    // Raw pointers, as the audio thread takes no ownership; buffer and retiredBuffers keep the
    // memory alive behind them.
    std::atomic<const std::vector<float>*> publishedBuffer{nullptr}, inUseBuffer{nullptr};
    std::atomic<int> bufferLength{0};
    std::atomic<double> bufferRate{44100.0};
    std::atomic<bool> stretched{false};

    // Keeps the scan's transforms planned between this layer's analyses.
    juce::SharedResourcePointer<SpectralTransforms> transforms;

    // The picture worker, shared with its jobs so that a render may outlive the analyzer.
    std::shared_ptr<SpectralImageWorker> images = std::make_shared<SpectralImageWorker> ();

    // The look pictures are drawn with, and the counter that stamps each copy taken of it: a later
    // serial always carries a look published no earlier.
    mutable std::mutex lookLock;
    SpectralLook look;
    int lookCounter = 0;

    // Every call uses up a serial, even when the look has not changed, so of two copies the later
    // one always compares as newer.
    SpectralLook lookSnapshot ()
    {
        std::lock_guard<std::mutex> g (lookLock);
        auto copy = look;
        copy.lookSerial = ++lookCounter;
        return copy;
    }

    // Copies the chosen function under the lock and runs it outside, so that a callback may set a
    // callback itself without locking the same mutex twice.
    void call (std::function<void ()> Shared::*which)
    {
        std::function<void ()> f;
        {
            std::lock_guard<std::mutex> g (callbackLock);
            f = this->*which;
        }
        if (f)
            f ();
    }

    // Call with bufferLock held. Frees every retired buffer except the one announced in
    // inUseBuffer; the current buffer is not in the list and so is not touched.
    void compactBuffersLocked ()
    {
        const auto* reading = inUseBuffer.load (std::memory_order_seq_cst);
        retiredBuffers.erase (std::remove_if (retiredBuffers.begin (), retiredBuffers.end (),
                                              [reading] (const auto& b) { return b.get () != reading; }),
                              retiredBuffers.end ());
    }

    // Runs on the scan's thread. The old buffer is retired before the new one takes its place, so
    // it still has an owner while the audio thread may be reading it.
    void handOverBuffer (std::shared_ptr<const std::vector<float>> next, double rate)
    {
        std::lock_guard<std::mutex> g (bufferLock);
        if (buffer != nullptr)
            retiredBuffers.push_back (std::move (buffer));
        buffer = std::move (next);
        // Must come before the compaction. With both sides sequentially consistent, either the
        // compaction sees the reader's announcement or the reader sees this new pointer and tries
        // again.
        publishedBuffer.store (buffer.get (), std::memory_order_seq_cst);
        compactBuffersLocked ();
        bufferRate.store (rate);
        // Stored after the pointer, so a reader may briefly meet the new buffer with the old
        // length; acquirePlayback limits the length to the buffer's size for that reason.
        bufferLength.store (buffer != nullptr ? (int) buffer->size () : 0, std::memory_order_release);
    }
};

bool SpectralImageWorker::queueColourJob (std::shared_ptr<const SpectralAnalysisSnapshot> s, SpectralLook look)
{
    // The render indexes a full columns by bins matrix, so a shorter one is refused here, before
    // it can count as the accepted job.
    if (s == nullptr || s->columns <= 0 || s->bins <= 0
        || s->magnitudes.size () < (size_t) s->columns * (size_t) s->bins)
        return false;
    std::unique_lock<std::mutex> g (lock);
    if (stopped)
        return false;
    const int gen = s->generation, serial = look.lookSerial;
    // Generation is compared first, then look serial. After (3, 7) was accepted, (3, 6) and (2, 9)
    // are refused, while (3, 7) again, (3, 8) and (4, 8) are taken.
    if (accepted && (gen < acceptedGeneration || (gen == acceptedGeneration && serial < acceptedSerial)))
        return false;
    accepted = true;
    acceptedGeneration = gen, acceptedSerial = serial;
    // There is one waiting place: a job that has not started yet is simply replaced by the newer
    // one.
    pendingJob = {std::move (s), std::move (look)};
    pending = true;
    // Stops the render under way. With none running this does no harm, since loop makes a new flag
    // for each job it takes.
    cancel->store (true);
    // The running loop looks for a pending job under this same lock before it ends, so the job
    // just stored is not lost.
    if (running)
        return true;
    running = true;
    // The lock must be open before the submit, because loop takes it too and the pool may run the
    // job on this very thread.
    g.unlock ();
    // The job holds a share of the worker, which therefore outlives the render even when its
    // analyzer is gone.
    auto self = shared_from_this ();
    if (! WorkerPool::process ().submit ([self] { self->loop (); }))
    {
        std::lock_guard<std::mutex> again (lock);
        // Without this the worker would count as running for ever and later jobs would wait for a
        // loop that does not exist.
        running = false;
        ++startFailures;
        return false;
    }
    return true;
}

std::shared_ptr<const SpectralColourSnapshot> SpectralImageWorker::colourImage () const
{
    std::lock_guard<std::mutex> g (lock);
    return colour;
}

// The last stored picture stays readable. The accepted generation and serial stay as well, so an
// older job is still refused after resume.
void SpectralImageWorker::stop ()
{
    std::lock_guard<std::mutex> g (lock);
    stopped = true;
    pending = false;
    pendingJob = {};
    cancel->store (true);
}

void SpectralImageWorker::resume ()
{
    std::lock_guard<std::mutex> g (lock);
    stopped = false;
}

// Draws pending jobs one after another until none is left or the worker is stopped. The running
// flag keeps a second loop from starting beside it.
void SpectralImageWorker::loop ()
{
    for (;;)
    {
        Job job;
        std::shared_ptr<std::atomic<bool>> jobCancel;
        {
            std::lock_guard<std::mutex> g (lock);
            if (! pending || stopped)
            {
                // Cleared under the lock that queueColourJob holds while it stores a job, so a new
                // job either is seen here or starts a loop of its own.
                running = false;
                return;
            }
            job = std::move (pendingJob);
            pending = false;
            // The member and the local copy name the same flag: queueColourJob and stop raise it
            // through the member while the render polls the copy without the lock.
            jobCancel = cancel = std::make_shared<std::atomic<bool>> (false);
        }
        auto image = renderColourImage (*job.snapshot, job.look, *jobCancel);
        bool kept = false;
        {
            std::lock_guard<std::mutex> g (lock);
            // A newer job or a stop may have come while the lock was open for the render, so the
            // picture is kept only if its pair is still the last accepted one.
            if (image.isValid () && ! stopped && acceptedGeneration == job.snapshot->generation
                && acceptedSerial == job.look.lookSerial)
            {
                auto c = std::make_shared<SpectralColourSnapshot> ();
                c->image = image;
                c->generation = job.snapshot->generation;
                c->lookSerial = job.look.lookSerial;
                c->columns = job.snapshot->columns;
                c->startBeat = job.snapshot->startBeat;
                c->endBeat = job.snapshot->endBeat;
                // Moved last, since the lines above still read through job.snapshot.
                c->analysis = std::move (job.snapshot);
                colour = std::move (c);
                kept = true;
            }
        }
        // Called with the lock released, so the callback can fetch the new picture through
        // colourImage.
        if (kept && ready)
            ready ();
    }
}

namespace
{
// A scan's own copy of what it needs. The analyzer's settings are mostly plain fields that the
// message thread may change while the job runs, so the job must not read them there.
struct ScanJob
{
    juce::String path;
    double projectBpm = 120.0, startBeat = 0.0;
    int serial = 0;
    double sectionStart = -1.0, sectionEnd = -1.0;
    int fftDetail = 0;
    SpectralSourceContext context;
};

void decodeAndAnalyse (const std::shared_ptr<SpectralAnalyzer::Shared>& s, const ScanJob& job,
                       const std::shared_ptr<std::atomic<bool>>& cancelFlag);
} // namespace

SpectralAnalyzer::SpectralAnalyzer () : shared (std::make_shared<Shared> ())
{
    // The weak pointer avoids a ring: the shared state owns the worker, and a strong pointer in
    // the worker's callback would keep both alive for ever.
    shared->images->ready = [weak = std::weak_ptr<Shared> (shared)]
    {
        if (auto s = weak.lock ())
            s->call (&Shared::imageReady);
    };
}

SpectralAnalyzer::~SpectralAnalyzer ()
{
    // Comes first, so that a running scan loses its serial. A job may still hold the shared state
    // afterwards, and a call that begins after the callbacks are cleared finds nothing to run.
    stop ();
    std::lock_guard<std::mutex> g (shared->callbackLock);
    shared->analysisReady = nullptr;
    shared->imageReady = nullptr;
}

juce::String SpectralAnalyzer::blendModeName (int detail)
{
    return detail == 5 ? juce::String ("BLEND") : juce::String (fftSizeForDetail (detail));
}

juce::String SpectralAnalyzer::blendModeName () const
{
    return blendModeName (fftDetail);
}

void SpectralAnalyzer::startDecode (const juce::String& path, double projectBpm, double startBeat)
{
    auto& s = *shared;
    // Whatever runs now publishes nothing once the serial moves on.
    s.cancel->store (true);
    auto cancelFlag = std::make_shared<std::atomic<bool>> (false);
    int serial;
    {
        // Serial, flag and path change together under the lock that the publishing step takes, so
        // an older scan either has published already or finds itself out of date.
        std::lock_guard<std::mutex> g (s.analysisLock);
        s.filePath = path;
        serial = ++s.scanSerial;
        s.cancel = cancelFlag;
    }
    // Written as a negated comparison so that a NaN tempo is caught along with zero and negative
    // ones.
    if (! (projectBpm > 0.0))
        projectBpm = 120.0;
    // Tempo and start beat are kept for loadFile and rescanAtTempo, which repeat the scan from
    // them.
    s.scanBpm.store (projectBpm);
    s.scanStartBeat.store (startBeat);
    s.loadFailed.store (false);
    s.progress.store (0.01f);
    // Set before the submit, because the job may finish and lower it before submit returns.
    s.loading.store (true);
    // An earlier stop leaves the picture worker refusing jobs, and the scan's first picture would
    // then be lost.
    s.images->resume ();

    ScanJob job;
    job.path = path;
    job.projectBpm = projectBpm;
    job.startBeat = startBeat;
    job.serial = serial;
    job.sectionStart = sectionStartSec;
    job.sectionEnd = sectionEndSec;
    job.fftDetail = fftDetail;
    auto& c = job.context;
    c.fftSize = fftSizeForDetail (fftDetail);
    c.fftOrder = fftOrderForDetail (fftDetail);
    c.hopSize = hopForOverlap (c.fftSize, 2); // a quarter of the window
    c.blendMode = blendMode;
    c.channel = channel;
    // Detail 5 sends the job to analyseBlend, and planFineAnalysis makes no finer analysis for
    // such a layer.
    c.multiResolution = fftDetail == 5;
    c.projectBpm = projectBpm;
    c.startBeat = startBeat;
    const double own = ownBpm.load ();
    // As typed; an infinite tempo counts as none, as its beats would be no numbers.
    c.ownBpm = useOwnBpm.load () && own > 0.0 && std::isfinite (own) ? own : -1.0;
    c.offsetBeats = offsetBeats.load ();
    c.a4Hz = a4Hz;
    publishLook ();

    auto keep = shared;
    if (! WorkerPool::process ().submit ([keep, job, cancelFlag] { decodeAndAnalyse (keep, job, cancelFlag); }))
    {
        // No job exists that could lower the loading flag, so the failure is reported and cleaned
        // up here.
        s.loading.store (false);
        s.progress.store (0.0f);
        s.loadFailed.store (true);
    }
}

void SpectralAnalyzer::loadFile ()
{
    const auto path = filePath ();
    // The path is tested before a juce::File is made from it, as that class expects an absolute
    // path. An empty path or a missing file leaves the present analysis as it is.
    if (path.isNotEmpty () && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile ())
        startDecode (path, scanBpm (), scanStartBeat ());
}

void SpectralAnalyzer::rescanAtTempo (double projectBpm)
{
    // A zero, negative or NaN tempo is ignored here, while startDecode would replace it with 120.
    if (! (projectBpm > 0.0))
        return;
    const auto path = filePath ();
    if (path.isNotEmpty () && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile ())
        startDecode (path, projectBpm, scanStartBeat ());
}

void SpectralAnalyzer::stop ()
{
    auto& s = *shared;
    {
        std::lock_guard<std::mutex> g (s.analysisLock);
        s.cancel->store (true);
        // Once this lock is released, a scan that had not yet published finds another serial under
        // the same lock and gives up.
        ++s.scanSerial;
    }
    // The job lowers this flag only while its serial is current, so after the step above it has to
    // be done here.
    s.loading.store (false);
    s.images->stop ();
}

// Unlike stop, this leaves the serial alone: the job stays the current one and lowers the loading
// flag itself when it ends. The first request for a scan returns false and a repeated one true.
bool SpectralAnalyzer::requestCancel ()
{
    auto& s = *shared;
    if (! s.loading.load ())
        return false;
    std::lock_guard<std::mutex> g (s.analysisLock);
    return s.cancel->exchange (true);
}

bool SpectralAnalyzer::isLoading () const noexcept
{
    return shared->loading.load ();
}
float SpectralAnalyzer::loadProgress () const noexcept
{
    return shared->progress.load ();
}
bool SpectralAnalyzer::loadFailed () const noexcept
{
    return shared->loadFailed.load ();
}
double SpectralAnalyzer::fileDurationSec () const noexcept
{
    return shared->fileDurationSec.load ();
}
double SpectralAnalyzer::analysedDurationSec () const noexcept
{
    return shared->analysedDurationSec.load ();
}
double SpectralAnalyzer::centrePitch () const noexcept
{
    return shared->centrePitch.load ();
}
double SpectralAnalyzer::decoderDelayBeats () const noexcept
{
    return shared->decoderDelayBeats.load ();
}
double SpectralAnalyzer::scanBpm () const noexcept
{
    return shared->scanBpm.load ();
}
double SpectralAnalyzer::scanStartBeat () const noexcept
{
    return shared->scanStartBeat.load ();
}
int SpectralAnalyzer::generation () const noexcept
{
    return shared->generation.load ();
}

juce::String SpectralAnalyzer::filePath () const
{
    std::lock_guard<std::mutex> g (shared->analysisLock);
    return shared->filePath;
}

// Set when a scan publishes, while filePath changes as soon as one starts; during a scan the two
// can name different files.
juce::String SpectralAnalyzer::scannedFileName () const
{
    std::lock_guard<std::mutex> g (shared->analysisLock);
    return shared->scannedFileName;
}

// The caller's pointer keeps this analysis alive and unchanged, even when a newer one is published
// meanwhile.
std::shared_ptr<const SpectralAnalysisSnapshot> SpectralAnalyzer::analysisSnapshot () const
{
    std::lock_guard<std::mutex> g (shared->analysisLock);
    return shared->snapshot;
}

bool SpectralAnalyzer::hasAnalysis () const
{
    std::lock_guard<std::mutex> g (shared->analysisLock);
    return shared->snapshot != nullptr;
}

bool SpectralAnalyzer::isAnalysisComplete () const
{
    std::lock_guard<std::mutex> g (shared->analysisLock);
    return shared->snapshot != nullptr && shared->snapshot->hasPeaks ();
}

void SpectralAnalyzer::setAnalysisReadyCallback (std::function<void ()> callback)
{
    std::lock_guard<std::mutex> g (shared->callbackLock);
    shared->analysisReady = std::move (callback);
}

void SpectralAnalyzer::setImageReadyCallback (std::function<void ()> callback)
{
    std::lock_guard<std::mutex> g (shared->callbackLock);
    shared->imageReady = std::move (callback);
}

void SpectralAnalyzer::publishLook ()
{
    auto copy = look;
    // A map of -1 tells the renderer to read colourTable. The chosen map stays in layerColourMap
    // and is used again once the gradient is off.
    copy.colourMap = gradientActive ? -1 : layerColourMap;
    copy.gradientStops = gradientStops;
    if (const auto source = spectralAccentSource.load ())
        copy.accentColour = source ();
    // A placeholder; the real serial is stamped on each copy taken by lookSnapshot.
    copy.lookSerial = 0;
    std::lock_guard<std::mutex> g (shared->lookLock);
    shared->look = std::move (copy);
}

SpectralLook SpectralAnalyzer::lookSnapshot () const
{
    return shared->lookSnapshot ();
}

void SpectralAnalyzer::requestSpectralImage ()
{
    publishLook ();
    // Taken after publishLook, so the copy carries the latest edits. If a scan publishes before
    // the lock below is held, its own picture has a later serial and the same look, and this
    // request is refused as older.
    auto copy = lookSnapshot ();
    shared->images->resume ();
    // Held across the queueing, so that the snapshot handed over is still the published one.
    // Without a snapshot nothing is queued, and the published look waits for the scan's first
    // picture.
    std::lock_guard<std::mutex> g (shared->analysisLock);
    if (shared->snapshot != nullptr)
        shared->images->queueColourJob (shared->snapshot, std::move (copy));
}

void SpectralAnalyzer::setAccentSource (AccentSource source) noexcept
{
    spectralAccentSource.store (source);
}

juce::uint32 spectralColourWithAlpha (int map, float level, juce::uint8 alpha, juce::uint32 accent) noexcept
{
    // An unset accent is the skin's, where the interface has installed where to find it.
    if ((accent >> 24) == 0)
        if (const auto source = spectralAccentSource.load ())
            accent = source ();
    // Replaces the alpha byte and keeps the colour: 0xff22c55e with alpha 0x80 becomes 0x8022c55e.
    return (spectralColour (map, level, accent) & 0x00ffffffu) | (juce::uint32) alpha << 24;
}

void SpectralAnalyzer::setColourMap (int map)
{
    layerColourMap = std::clamp (map, 0, 4);
    gradientActive = false;
    // Empties the table as well, so no gradient colours stay behind in the look once a map is
    // chosen.
    look.colourTable.clear ();
    requestSpectralImage ();
}

void SpectralAnalyzer::applyGradient ()
{
    // The table is built before the request, since publishLook copies it from the look together
    // with the -1 map.
    look.colourTable = spectralGradientTable (gradientStops);
    gradientActive = true;
    requestSpectralImage ();
}

std::shared_ptr<const SpectralColourSnapshot> SpectralAnalyzer::colourImage () const
{
    return shared->images->colourImage ();
}

SpectralAnalyzer::PlaybackView SpectralAnalyzer::acquirePlayback () noexcept
{
    auto& s = *shared;
    // Announce, then check the announcement still names the published buffer, so compaction on
    // another thread cannot free it in between.
    const std::vector<float>* p = s.publishedBuffer.load (std::memory_order_seq_cst);
    // Goes round again only when a new buffer was published between the load and the announcement.
    // It ends once the announced pointer is still the published one, and compaction then leaves
    // that buffer alone.
    for (;;)
    {
        s.inUseBuffer.store (p, std::memory_order_seq_cst);
        const auto* again = s.publishedBuffer.load (std::memory_order_seq_cst);
        if (again == p)
            break;
        p = again;
    }
    PlaybackView v;
    v.buffer = p;
    // With an old length of 48000 and a new buffer of 30000 samples this gives 30000, so the audio
    // thread cannot read past the end.
    v.length = p != nullptr ? (int) std::min (p->size (), (size_t) std::max (0, s.bufferLength.load ())) : 0;
    v.sampleRate = s.bufferRate.load (std::memory_order_relaxed);
    v.stretched = s.stretched.load (std::memory_order_relaxed);
    return v;
}

void SpectralAnalyzer::releasePlayback () noexcept
{
    // Release order makes the audio thread's reads complete before another thread can see the null
    // and free the buffer. The view must not be used after this.
    shared->inUseBuffer.store (nullptr, std::memory_order_release);
}

int SpectralAnalyzer::playbackLength () const noexcept
{
    return shared->bufferLength.load (std::memory_order_acquire);
}

// A buffer that was being read at the last hand-over stayed in the retired list; this frees it
// without waiting for the next scan.
void SpectralAnalyzer::compactSnapshotList ()
{
    std::lock_guard<std::mutex> g (shared->bufferLock);
    shared->compactBuffersLocked ();
}

namespace
{
// The whole scan on a worker thread. Long steps are followed by a check that the scan is still
// current, and the snapshot is published at the end under the analysis lock. The job works through
// its own flag, as the one in the shared state may already belong to a newer scan.
void decodeAndAnalyse (const std::shared_ptr<SpectralAnalyzer::Shared>& sp, const ScanJob& job,
                       const std::shared_ptr<std::atomic<bool>>& cancelFlag)
{
    auto& s = *sp;
    const auto& cancel = *cancelFlag;
    auto current = [&] { return s.scanSerial.load () == job.serial && ! cancel.load (); };
    // Lowers the loading flag only for the current scan; after a newer start it belongs to that
    // scan.
    auto finish = [&]
    {
        if (s.scanSerial.load () == job.serial)
            s.loading.store (false);
    };
    try
    {
        MonoAudio mono;
        const auto read =
            readMonoAudio (juce::File (job.path), job.context.channel, job.sectionStart, job.sectionEnd, cancel, mono);
        if (read != MonoRead::ok)
        {
            if (s.scanSerial.load () == job.serial)
                s.progress.store (0.0f);
            finish ();
            return;
        }
        s.fileDurationSec.store (mono.rangeSeconds);
        // Worked out before the samples are moved away below: 441000 samples at 44100 Hz give 10
        // seconds.
        s.analysedDurationSec.store ((double) mono.samples.size () / mono.sampleRate);
        s.progress.store (0.15f);

        auto context = std::make_shared<SpectralSourceContext> (job.context);
        const double P = job.projectBpm;
        const double own = context->ownBpm;
        // The audio's own tempo over the project's: 90 in a project at 120 gives 0.75. Without an
        // own tempo the ratio is 1 and nothing is stretched.
        const double ratio = own > 0.0 && P > 0.0 ? own / P : 1.0;
        auto samples = std::make_shared<const std::vector<float>> (std::move (mono.samples));
        std::shared_ptr<const std::vector<float>> playback = samples;
        bool stretched = false;
        // Differences up to half a percent are left alone: 120.5 against 120 is 0.42 percent and
        // plays as it is, 121 is 0.83 percent and is stretched.
        if (std::abs (ratio - 1.0) > 0.005)
        {
            auto copy = timeStretchWsola (*samples, ratio, cancel);
            if (! current ())
                return finish ();
            // With an empty result the unstretched samples are played and the stretched flag stays
            // false.
            if (! copy.empty ())
            {
                playback = std::make_shared<const std::vector<float>> (std::move (copy));
                stretched = true;
            }
        }
        if (! current ())
            return finish ();
        s.stretched.store (stretched);
        // Handed over before the analysis, so the audio can be played while the longer work goes
        // on.
        s.handOverBuffer (playback, mono.sampleRate);

        // The delay counts only when reading began at the file's first sample. The extension is
        // compared in lower case, with its dot.
        const bool mp3 =
            mono.startSample == 0 && job.path.fromLastOccurrenceOf (".", true, false).toLowerCase () == ".mp3";
        const double tempo = own > 0.0 ? own : P;
        // Turns 1152 samples into beats: at 44100 Hz they last 0.0261 seconds, which at 120 beats
        // a minute is about 0.052 beats.
        const double delay = mp3 ? 1152.0 / mono.sampleRate / (60.0 / tempo) : 0.0;
        s.decoderDelayBeats.store (delay);
        context->decoderDelayBeats = delay;
        context->sampleRate = mono.sampleRate;
        context->sampleCount = (int) samples->size ();
        // The analysis uses the unstretched samples. The context shares them, so a finer analysis
        // can read ranges of them later without decoding again.
        context->samples = samples;

        // The analysis input holds at least one transform, padded with zeros.
        const int least = context->multiResolution ? 8192 : context->fftSize;
        std::vector<float> padded;
        const float* input = samples->data ();
        int count = (int) samples->size ();
        // 3000 samples for a transform of 4096 get 1096 zeros behind them. The context's
        // sampleCount stays 3000, and padded lives outside this block because input points into
        // it.
        if (count < least)
        {
            padded.assign ((size_t) least, 0.0f);
            std::copy (samples->begin (), samples->end (), padded.begin ());
            input = padded.data ();
            count = least;
        }
        auto progress = [&s, &job] (float p)
        {
            if (s.scanSerial.load () == job.serial)
                s.progress.store (p);
        };
        SpectralAnalysisResult r;
        const bool done =
            context->multiResolution
                ? analyseBlend (input, count, *context, r, cancel, progress)
                : analyseRange (input, count, context->sampleRate, P, job.startBeat, context->fftSize,
                                context->fftOrder, context->hopSize, r, 0, cancel, *context, progress, 0.15f, 0.7f);
        if (! done)
        {
            if (current ())
            {
                s.progress.store (0.0f);
                s.loadFailed.store (true); // out of memory: a cancel is not current
            }
            return finish ();
        }
        s.progress.store (0.9f);
        // Must run while the result is whole, as its vectors are moved into the snapshot below.
        s.centrePitch.store (spectralCentrePitch (r));
        s.call (&SpectralAnalyzer::Shared::analysisReady);

        auto snap = std::make_shared<SpectralAnalysisSnapshot> ();
        snap->magnitudes = std::move (r.magnitudes);
        snap->columnLevels = std::move (r.columnLevels);
        snap->peaks = std::move (r.peaks);
        snap->peakOffsets = std::move (r.peakOffsets);
        // Taken only with one value for each column; referenceOf falls back to columnLevels when
        // it is missing.
        if ((int) r.columnPeakLevels.size () == r.columns)
            snap->columnPeakLevels = std::move (r.columnPeakLevels);
        snap->columns = std::max (1, r.columns);
        snap->bins = spectralBins;
        double first = r.firstBeat, last = r.lastBeat, w = r.beatsPerColumn;
        // A result without a usable beat range is placed at the layer's start with a tiny positive
        // width, so later divisions by the column width hold.
        if (first > last || w <= 0.0)
        {
            first = job.startBeat + context->offsetBeats;
            w = std::max (w, 1e-6);
        }
        // The first beat is the centre of column 0, so the edges lie half a column further out.
        // With first 4, width 0.25 and 8 columns the snapshot runs from 3.875 to 5.875.
        snap->startBeat = first - w / 2.0;
        snap->endBeat = first + (snap->columns - 0.5) * w;
        snap->audioStartBeat = job.startBeat + context->offsetBeats - delay;
        // P / 60 is beats per second: 10 seconds at 120 cover 20 beats.
        snap->audioEndBeat = snap->audioStartBeat + P / 60.0 * s.analysedDurationSec.load ();
        snap->beatsPerColumn = w;
        snap->bpm = P;
        snap->source = context;

        std::shared_ptr<const SpectralAnalysisSnapshot> published;
        {
            // startDecode and stop change the serial under this lock, so the check and the
            // publication cannot be split by them. The picture is queued inside it too, which
            // keeps pictures in the order of their generations; the look's and the worker's locks
            // are taken after this one.
            std::lock_guard<std::mutex> g (s.analysisLock);
            if (s.scanSerial.load () != job.serial || cancel.load ())
                return finish ();
            snap->generation = ++s.generation;
            s.snapshot = snap;
            published = snap;
            // The look as it is now: a change made while the scan ran is in the first picture.
            s.images->queueColourJob (published, s.lookSnapshot ());
            s.progress.store (0.95f);
            // Cuts after the last backslash and then after the last slash; a separator that is not
            // found leaves the text whole. "takes/hum.wav" gives "hum.wav".
            s.scannedFileName =
                job.path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
            s.progress.store (1.0f);
        }
        finish ();
    }
    catch (...)
    {
        // Nothing thrown may leave the pool job. A scan that has been replaced or stopped reports
        // no failure, as these fields then describe another one.
        if (s.scanSerial.load () == job.serial)
        {
            s.loadFailed.store (true);
            s.progress.store (0.0f);
        }
        finish ();
    }
}
} // namespace

} // namespace quirkstave::scan
