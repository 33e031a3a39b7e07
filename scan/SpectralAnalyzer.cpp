#include "scan/SpectralAnalyzer.h"

#include "model/WorkerPool.h"
#include "scan/ScanAudioReader.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace quirkstave::scan
{

/** What a scan's worker job and the analyzer share, so the job owns everything it touches and
    the analyzer may go while a job still runs: a job whose serial is no longer current publishes
    nothing. */
struct SpectralAnalyzer::Shared
{
    std::atomic<float> progress{0.0f};
    std::atomic<bool> loading{false}, loadFailed{false};
    std::atomic<double> fileDurationSec{0.0}, analysedDurationSec{0.0}, centrePitch{-1.0};
    std::atomic<double> decoderDelayBeats{0.0}, scanBpm{120.0}, scanStartBeat{0.0};
    std::atomic<int> generation{0};
    std::atomic<int> scanSerial{0};
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>> (false);

    mutable std::mutex analysisLock; // snapshot, names
    std::shared_ptr<const SpectralAnalysisSnapshot> snapshot;
    juce::String filePath, scannedFileName;

    mutable std::mutex callbackLock;
    std::function<void ()> analysisReady, imageReady;

    // Playback buffer: the decode job hands it over, the audio thread announces what it reads.
    mutable std::mutex bufferLock;
    std::shared_ptr<const std::vector<float>> buffer;
    std::vector<std::shared_ptr<const std::vector<float>>> retiredBuffers;
    std::atomic<const std::vector<float>*> publishedBuffer{nullptr}, inUseBuffer{nullptr};
    std::atomic<int> bufferLength{0};
    std::atomic<double> bufferRate{44100.0};
    std::atomic<bool> stretched{false};

    // The picture: one render at a time; a newer request cancels an older render.
    mutable std::mutex imageLock;
    struct ImageJob
    {
        std::shared_ptr<const SpectralAnalysisSnapshot> snapshot;
        SpectralLook look;
    };
    bool imagePending = false, imageRunning = false, imageAccepted = false;
    int acceptedGeneration = 0, acceptedSerial = 0;
    ImageJob pendingImage;
    std::shared_ptr<std::atomic<bool>> imageCancel = std::make_shared<std::atomic<bool>> (false);
    std::shared_ptr<const SpectralColourSnapshot> colour;
    int lookCounter = 0;
    bool stopped = false;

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

    void compactBuffersLocked ()
    {
        const auto* reading = inUseBuffer.load (std::memory_order_seq_cst);
        retiredBuffers.erase (std::remove_if (retiredBuffers.begin (), retiredBuffers.end (),
                                              [reading] (const auto& b) { return b.get () != reading; }),
                              retiredBuffers.end ());
    }

    void handOverBuffer (std::shared_ptr<const std::vector<float>> next, double rate)
    {
        std::lock_guard<std::mutex> g (bufferLock);
        if (buffer != nullptr)
            retiredBuffers.push_back (std::move (buffer));
        buffer = std::move (next);
        publishedBuffer.store (buffer.get (), std::memory_order_seq_cst);
        compactBuffersLocked ();
        bufferRate.store (rate);
        bufferLength.store (buffer != nullptr ? (int) buffer->size () : 0, std::memory_order_release);
    }

    // Queues a picture of snapshot; false when a newer one was accepted already.
    static bool queueImage (const std::shared_ptr<Shared>& self, std::shared_ptr<const SpectralAnalysisSnapshot> s,
                            SpectralLook look)
    {
        if (s == nullptr || s->columns <= 0 || s->magnitudes.size () < (size_t) s->columns * (size_t) s->bins)
            return false;
        std::unique_lock<std::mutex> g (self->imageLock);
        if (self->stopped)
            return false;
        const int gen = s->generation, serial = look.lookSerial;
        if (self->imageAccepted
            && (gen < self->acceptedGeneration || (gen == self->acceptedGeneration && serial < self->acceptedSerial)))
            return false;
        self->imageAccepted = true;
        self->acceptedGeneration = gen, self->acceptedSerial = serial;
        self->pendingImage = {std::move (s), std::move (look)};
        self->imagePending = true;
        self->imageCancel->store (true);
        if (self->imageRunning)
            return true;
        self->imageRunning = true;
        g.unlock ();
        if (! WorkerPool::process ().submit ([self] { imageLoop (self); }))
        {
            std::lock_guard<std::mutex> again (self->imageLock);
            self->imageRunning = false;
            return false;
        }
        return true;
    }

    static void imageLoop (const std::shared_ptr<Shared>& self)
    {
        for (;;)
        {
            ImageJob job;
            std::shared_ptr<std::atomic<bool>> cancel;
            {
                std::lock_guard<std::mutex> g (self->imageLock);
                if (! self->imagePending || self->stopped)
                {
                    self->imageRunning = false;
                    return;
                }
                job = std::move (self->pendingImage);
                self->imagePending = false;
                cancel = self->imageCancel = std::make_shared<std::atomic<bool>> (false);
            }
            auto image = renderColourImage (*job.snapshot, job.look, *cancel);
            bool kept = false;
            {
                std::lock_guard<std::mutex> g (self->imageLock);
                if (image.isValid () && ! self->stopped && self->acceptedGeneration == job.snapshot->generation
                    && self->acceptedSerial == job.look.lookSerial)
                {
                    auto c = std::make_shared<SpectralColourSnapshot> ();
                    c->image = image;
                    c->generation = job.snapshot->generation;
                    c->lookSerial = job.look.lookSerial;
                    c->columns = job.snapshot->columns;
                    c->startBeat = job.snapshot->startBeat;
                    c->endBeat = job.snapshot->endBeat;
                    c->analysis = std::move (job.snapshot);
                    self->colour = std::move (c);
                    kept = true;
                }
            }
            if (kept)
                self->call (&Shared::imageReady);
        }
    }
};

namespace
{
struct ScanJob
{
    juce::String path;
    double projectBpm = 120.0, startBeat = 0.0;
    int serial = 0;
    double sectionStart = -1.0, sectionEnd = -1.0;
    int fftDetail = 0;
    SpectralSourceContext context;
    SpectralLook look;
};

void decodeAndAnalyse (const std::shared_ptr<SpectralAnalyzer::Shared>& s, const ScanJob& job,
                       const std::shared_ptr<std::atomic<bool>>& cancelFlag);
} // namespace

SpectralAnalyzer::SpectralAnalyzer () : shared (std::make_shared<Shared> ()) {}

SpectralAnalyzer::~SpectralAnalyzer ()
{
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
        std::lock_guard<std::mutex> g (s.analysisLock);
        s.filePath = path;
        serial = ++s.scanSerial;
        s.cancel = cancelFlag;
    }
    if (! (projectBpm > 0.0))
        projectBpm = 120.0;
    s.scanBpm.store (projectBpm);
    s.scanStartBeat.store (startBeat);
    s.loadFailed.store (false);
    s.progress.store (0.01f);
    s.loading.store (true);
    {
        std::lock_guard<std::mutex> g (s.imageLock);
        s.stopped = false;
    }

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
    c.hopSize = hopForOverlap (c.fftSize, overlap);
    c.blendMode = blendMode;
    c.channel = channel;
    c.multiResolution = fftDetail == 5;
    c.projectBpm = projectBpm;
    c.startBeat = startBeat;
    const double own = ownBpm.load ();
    c.ownBpm = useOwnBpm.load () && own > 0.0 ? std::clamp (own, 20.0, 999.0) : -1.0;
    c.offsetBeats = offsetBeats.load ();
    c.a4Hz = a4Hz;
    job.look = look;
    {
        std::lock_guard<std::mutex> g (s.imageLock);
        job.look.lookSerial = ++s.lookCounter;
    }

    auto keep = shared;
    if (! WorkerPool::process ().submit ([keep, job, cancelFlag] { decodeAndAnalyse (keep, job, cancelFlag); }))
    {
        s.loading.store (false);
        s.progress.store (0.0f);
        s.loadFailed.store (true);
    }
}

void SpectralAnalyzer::loadFile ()
{
    const auto path = filePath ();
    if (path.isNotEmpty () && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile ())
        startDecode (path, scanBpm (), scanStartBeat ());
}

void SpectralAnalyzer::rescanAtTempo (double projectBpm)
{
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
        ++s.scanSerial;
    }
    s.loading.store (false);
    std::lock_guard<std::mutex> g (s.imageLock);
    s.stopped = true;
    s.imagePending = false;
    s.pendingImage = {};
    s.imageCancel->store (true);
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

juce::String SpectralAnalyzer::scannedFileName () const
{
    std::lock_guard<std::mutex> g (shared->analysisLock);
    return shared->scannedFileName;
}

std::shared_ptr<const SpectralAnalysisSnapshot> SpectralAnalyzer::analysisSnapshot () const
{
    std::lock_guard<std::mutex> g (shared->analysisLock);
    return shared->snapshot;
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

void SpectralAnalyzer::requestSpectralImage ()
{
    auto copy = look;
    copy.colourMap = gradientActive ? -1 : layerColourMap;
    copy.gradientStops = gradientStops;
    {
        std::lock_guard<std::mutex> g (shared->imageLock);
        copy.lookSerial = ++shared->lookCounter;
        shared->stopped = false;
    }
    std::lock_guard<std::mutex> g (shared->analysisLock);
    if (shared->snapshot != nullptr)
        Shared::queueImage (shared, shared->snapshot, std::move (copy));
}

void SpectralAnalyzer::setColourMap (int map)
{
    layerColourMap = std::clamp (map, 0, 4);
    gradientActive = false;
    look.colourTable.clear ();
    requestSpectralImage ();
}

void SpectralAnalyzer::applyGradient ()
{
    look.colourTable = spectralGradientTable (gradientStops);
    gradientActive = true;
    requestSpectralImage ();
}

std::shared_ptr<const SpectralColourSnapshot> SpectralAnalyzer::colourImage () const
{
    std::lock_guard<std::mutex> g (shared->imageLock);
    return shared->colour;
}

SpectralAnalyzer::PlaybackView SpectralAnalyzer::acquirePlayback () noexcept
{
    auto& s = *shared;
    // Announce, then check the announcement still names the published buffer, so compaction on
    // another thread cannot free it in between.
    const std::vector<float>* p = s.publishedBuffer.load (std::memory_order_seq_cst);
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
    v.length = p != nullptr ? (int) std::min (p->size (), (size_t) std::max (0, s.bufferLength.load ())) : 0;
    v.sampleRate = s.bufferRate.load (std::memory_order_relaxed);
    v.stretched = s.stretched.load (std::memory_order_relaxed);
    return v;
}

void SpectralAnalyzer::releasePlayback () noexcept
{
    shared->inUseBuffer.store (nullptr, std::memory_order_release);
}

int SpectralAnalyzer::playbackLength () const noexcept
{
    return shared->bufferLength.load (std::memory_order_acquire);
}

void SpectralAnalyzer::compactSnapshotList ()
{
    std::lock_guard<std::mutex> g (shared->bufferLock);
    shared->compactBuffersLocked ();
}

std::size_t SpectralAnalyzer::retiredBufferCount () const
{
    std::lock_guard<std::mutex> g (shared->bufferLock);
    return shared->retiredBuffers.size ();
}

namespace
{
void decodeAndAnalyse (const std::shared_ptr<SpectralAnalyzer::Shared>& sp, const ScanJob& job,
                       const std::shared_ptr<std::atomic<bool>>& cancelFlag)
{
    auto& s = *sp;
    const auto& cancel = *cancelFlag;
    auto current = [&] { return s.scanSerial.load () == job.serial && ! cancel.load (); };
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
        s.analysedDurationSec.store ((double) mono.samples.size () / mono.sampleRate);
        s.progress.store (0.15f);

        auto context = std::make_shared<SpectralSourceContext> (job.context);
        const double P = job.projectBpm;
        const double own = context->ownBpm;
        const double ratio = own > 0.0 && P > 0.0 ? own / P : 1.0;
        auto samples = std::make_shared<const std::vector<float>> (std::move (mono.samples));
        std::shared_ptr<const std::vector<float>> playback = samples;
        bool stretched = false;
        if (std::abs (ratio - 1.0) > 0.005)
        {
            auto copy = timeStretchWsola (*samples, ratio, cancel);
            if (! current ())
                return finish ();
            if (! copy.empty ())
            {
                playback = std::make_shared<const std::vector<float>> (std::move (copy));
                stretched = true;
            }
        }
        if (! current ())
            return finish ();
        s.stretched.store (stretched);
        s.handOverBuffer (playback, mono.sampleRate);

        const bool mp3 =
            mono.startSample == 0 && job.path.fromLastOccurrenceOf (".", true, false).toLowerCase () == ".mp3";
        const double tempo = own > 0.0 ? own : P;
        const double delay = mp3 ? 1152.0 / mono.sampleRate / (60.0 / tempo) : 0.0;
        s.decoderDelayBeats.store (delay);
        context->decoderDelayBeats = delay;
        context->sampleRate = mono.sampleRate;
        context->sampleCount = (int) samples->size ();
        context->samples = samples;

        // The analysis input holds at least one transform, padded with zeros.
        const int least = context->multiResolution ? 8192 : context->fftSize;
        std::vector<float> padded;
        const float* input = samples->data ();
        int count = (int) samples->size ();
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
        s.centrePitch.store (spectralCentrePitch (r));
        s.call (&SpectralAnalyzer::Shared::analysisReady);

        auto snap = std::make_shared<SpectralAnalysisSnapshot> ();
        snap->magnitudes = std::move (r.magnitudes);
        snap->columnLevels = std::move (r.columnLevels);
        snap->peaks = std::move (r.peaks);
        snap->peakOffsets = std::move (r.peakOffsets);
        if ((int) r.columnPeakLevels.size () == r.columns)
            snap->columnPeakLevels = std::move (r.columnPeakLevels);
        snap->columns = std::max (1, r.columns);
        snap->bins = spectralBins;
        double first = r.firstBeat, last = r.lastBeat, w = r.beatsPerColumn;
        if (first > last || w <= 0.0)
        {
            first = job.startBeat + context->offsetBeats;
            w = std::max (w, 1e-6);
        }
        snap->startBeat = first - w / 2.0;
        snap->endBeat = first + (snap->columns - 0.5) * w;
        snap->audioStartBeat = job.startBeat + context->offsetBeats - delay;
        snap->audioEndBeat = snap->audioStartBeat + P / 60.0 * s.analysedDurationSec.load ();
        snap->beatsPerColumn = w;
        snap->bpm = P;
        snap->source = context;

        std::shared_ptr<const SpectralAnalysisSnapshot> published;
        {
            std::lock_guard<std::mutex> g (s.analysisLock);
            if (s.scanSerial.load () != job.serial || cancel.load ())
                return finish ();
            snap->generation = ++s.generation;
            s.snapshot = snap;
            published = snap;
            SpectralAnalyzer::Shared::queueImage (sp, published, job.look);
            s.progress.store (0.95f);
            s.scannedFileName =
                job.path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
            s.progress.store (1.0f);
        }
        finish ();
    }
    catch (...)
    {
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
