/*
 * Turns extraction requests into notes in the background and answers them through their callbacks.
 * start serves a request from the cache or puts it in the one waiting place and posts runWaiting,
 * which moves it to running, takes a process-wide slot, calls runExtraction, then caches and
 * delivers the result. One lock guards waiting, running, the cache and the stamps, and callbacks
 * are called with it released. Stopping is cooperative: a task's flag is set under the lock and
 * polled by the work.
 */
#include "voice/ExtractJob.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <exception>
#include <thread>

namespace quirkstave::extract
{

namespace
{
// Counted in samples whatever the rate: at 96 kHz the limit is reached after 10 minutes.
constexpr std::int64_t longestSelection = 57'600'000; // 20 minutes at 48 kHz

double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now () - start).count ();
}
} // namespace

// engineTag starts as the requested engine name, so an answer that never reached the analysis
// still carries one; runExtraction overwrites it when the tracker reports its own.
std::shared_ptr<ExtractionResult> echoOf (const ExtractionRequest& q, std::int32_t status)
{
    auto r = std::make_shared<ExtractionResult> ();
    r->generation = q.generation;
    r->requestId = q.requestId;
    r->tag = q.tag;
    r->layerSerial = q.layerSerial;
    r->layerId = q.layerId;
    r->sequenceRef = q.sequenceRef;
    r->sequenceRevision = q.sequenceRevision;
    r->startSample = q.startSample;
    r->lengthSamples = q.lengthSamples;
    r->engine = q.engine;
    r->minHz = q.minHz;
    r->maxHz = q.maxHz;
    r->flag = q.flag;
    r->onsetSensitivity = q.onsetSensitivity;
    r->minNoteMs = q.minNoteMs;
    r->gapMs = q.gapMs;
    r->vibratoCents = q.vibratoCents;
    r->engineTag = q.engine;
    r->status = status;
    return r;
}

// Counts capacities, not sizes, because the cache limit is about memory held, and spare room in a
// vector is held too.
std::size_t estimatedSize (const ExtractionResult& r)
{
    std::size_t size =
        sizeof (ExtractionResult) + r.engine.capacity () + r.engineTag.capacity () + r.message.capacity ();
    size += r.notes.capacity () * sizeof (ExtractedNote);
    for (const auto& note : r.notes)
        size += note.curve.capacity () * sizeof (ExtractedCurvePoint);
    size += r.warnings.capacity () * sizeof (std::string);
    for (const auto& warning : r.warnings)
        size += warning.capacity ();
    return size;
}

// The status stays noAnswer until the very end or a failure, so each early return on the cancel
// flag hands back a plain echo without partial notes.
std::shared_ptr<ExtractionResult> runExtraction (const ExtractionRequest& q, const std::atomic<bool>& cancel)
{
    auto result = echoOf (q, ExtractionResult::noAnswer);
    if (cancel.load ())
        return result;
    const auto fail = [&] (std::string text)
    {
        result->status = ExtractionResult::failed;
        result->message = std::move (text);
        return result;
    };
    // Compares the first ten characters only, so a suffix such as "/1" does not matter here.
    if (q.engine.size () < 10 || q.engine.compare (0, 10, "native-yin") != 0)
        return fail ("backend not available in this build: " + q.engine);
    const auto& source = q.source;
    if (source == nullptr || source->samples == nullptr || ! (source->sampleRate > 0.0))
        return fail ("no frozen source");
    const auto available = (std::int64_t) source->samples->size ();
    // Subtracting from available avoids the overflow that startSample + lengthSamples could have.
    // With 1000 samples and a start of 900, 100 remain, so a length of 101 is refused.
    if (q.lengthSamples < 1 || q.startSample < 0 || available - q.startSample < q.lengthSamples)
        return fail ("selection outside the source");
    if (q.lengthSamples > longestSelection)
        return fail ("selection longer than the supported maximum (20 minutes at 48 kHz)");
    // Written as a negation so that a NaN bound fails as well.
    if (! (q.minHz > 0.0 && q.minHz < q.maxHz))
        return fail ("invalid pitch band");

    const auto started = std::chrono::steady_clock::now ();
    YinConfig config;
    config.minHz = q.minHz;
    config.maxHz = q.maxHz;
    config.candidateThreshold = 0.6f;
    config.sampleLimit = longestSelection;
    const auto evidence =
        yinTrackPitch (source->samples->data () + q.startSample, q.lengthSamples, source->sampleRate, config, &cancel);
    // Asked before the evidence is looked at: a stopped run must end as noAnswer, not as a failure
    // for having no frames.
    if (cancel.load ())
        return result;
    if (evidence.frames.empty ())
        return fail ("analysis produced no evidence");
    result->analysisMs = millisecondsSince (started);
    if (! evidence.engineTag.empty ())
        result->engineTag = evidence.engineTag;

    const auto segmented = std::chrono::steady_clock::now ();
    const double tempo = source->projectBpm > 0.0 ? source->projectBpm : 120.0;
    // Seconds into the source times beats per second: a start at sample 96000 at 48 kHz and 120
    // BPM lies 2 s, or 4 beats, after the first sample's beat.
    const double startBeat = source->firstSampleBeat () + (double) q.startSample / source->sampleRate * tempo / 60.0;
    SegmentationOptions options;
    options.onsetSensitivity = q.onsetSensitivity;
    options.minNoteMs = q.minNoteMs;
    options.gapMs = q.gapMs;
    options.vibratoCents = q.vibratoCents;
    auto notes = segmentNotes (evidence, options, tempo, startBeat, &cancel);
    if (cancel.load ())
        return result;

    result->notes = std::move (notes);
    result->segmentMs = millisecondsSince (segmented);
    result->status = result->notes.empty () ? ExtractionResult::noNotes : ExtractionResult::notesFound;
    // Notes outside the range are kept; the break leaves a single warning however many there are.
    for (const auto& note : result->notes)
        if (note.pitch < 0 || note.pitch > 127)
        {
            result->warnings.push_back ("a note lies outside MIDI range");
            break;
        }
    return result;
}

std::atomic<std::int32_t>& ExtractJob::extractionSlots () noexcept
{
    static std::atomic<std::int32_t> slots{0};
    return slots;
}

ExtractJob::~ExtractJob ()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
        if (running != nullptr)
            *running->cancelFlag = true;
        if (waiting != nullptr)
            *waiting->cancelFlag = true;
        waiting.reset (); // dropped unanswered
    }
    // Called with the lock released, because a run still under way takes it to store its result.
    jobs.end ();
}

void ExtractJob::setGeneration (std::uint64_t g)
{
    const std::lock_guard<std::mutex> guard (lock);
    generation = g;
}

std::size_t ExtractJob::cacheBytes () const
{
    const std::lock_guard<std::mutex> guard (lock);
    return cacheTotal;
}

bool ExtractJob::sameKey (const CacheEntry& entry, const ExtractionRequest& b) noexcept
{
    // The same source object, not merely one at the same address.
    const auto& a = entry.key;
    // Neither owner ordering before the other means both share one control block. This also works
    // after the cached source has expired.
    const bool sameSource = ! entry.source.owner_before (b.source) && ! b.source.owner_before (entry.source);
    return sameSource && a.layerSerial == b.layerSerial && a.layerId == b.layerId && a.startSample == b.startSample
           && a.lengthSamples == b.lengthSamples && a.engine == b.engine && a.minHz == b.minHz && a.maxHz == b.maxHz
           && a.flag == b.flag && a.onsetSensitivity == b.onsetSensitivity && a.minNoteMs == b.minNoteMs
           && a.gapMs == b.gapMs && a.vibratoCents == b.vibratoCents && a.tag == b.tag;
}

std::uint64_t ExtractJob::start (ExtractionRequest request, Callback callback)
{
    std::shared_ptr<Task> replaced;
    std::shared_ptr<ExtractionResult> hit;
    std::uint64_t id = 0;
    {
        const std::lock_guard<std::mutex> guard (lock);
        request.generation = generation;
        request.requestId = id = nextRequestId++;

        for (auto entry = cache.begin (); entry != cache.end (); ++entry)
        {
            if (! sameKey (*entry, request) || entry->result->status != ExtractionResult::notesFound)
                continue;
            // A copy, because earlier receivers may still hold the cached result; only the copy
            // gets the new stamps. The sequence fields are not part of the key, so they are
            // rewritten too.
            hit = std::make_shared<ExtractionResult> (*entry->result);
            hit->generation = request.generation;
            hit->requestId = request.requestId;
            hit->sequenceRef = request.sequenceRef;
            hit->sequenceRevision = request.sequenceRevision;
            // Moves the list node to the front without copying, which keeps the least recently
            // used entry at the back for eviction.
            cache.splice (cache.begin (), cache, entry);
            break;
        }
        // Done on a cache hit too: the older request is outdated either way. The flag stops the
        // work, and superseded decides how runWaiting answers it.
        if (running != nullptr)
        {
            *running->cancelFlag = true;
            running->superseded = true;
        }
        replaced = std::move (waiting);
        waiting.reset ();
        if (hit == nullptr)
        {
            auto task = std::make_shared<Task> ();
            task->request = std::move (request);
            task->callback = std::move (callback);
            waiting = std::move (task);
        }
    }
    // Answered only after unlocking: without a message loop the callback runs inside deliver, and
    // one that called start or cancel would lock the same mutex again.
    if (replaced != nullptr)
        deliver (replaced->callback, echoOf (replaced->request, ExtractionResult::superseded));
    if (hit != nullptr)
        deliver (callback, std::move (hit));
    else if (! jobs.post ([this] { runWaiting (); }))
        cancel (); // nothing can run it: answered as not started
    // Without a message loop, a cached answer has already reached the callback before the caller
    // gets this id.
    return id;
}

// A running task is only flagged; runWaiting gives its answer. That is cancelledBeforeStart if the
// task was still waiting for a slot.
void ExtractJob::cancel ()
{
    std::shared_ptr<Task> taken;
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (running != nullptr)
            *running->cancelFlag = true;
        taken = std::move (waiting);
        waiting.reset ();
    }
    if (taken != nullptr)
        deliver (taken->callback, echoOf (taken->request, ExtractionResult::cancelledBeforeStart));
}

// Takes whatever request is waiting, not the one it was posted for. After three quick starts the
// first run takes the third request and the other two find nothing.
void ExtractJob::runWaiting ()
{
    std::shared_ptr<Task> task;
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (waiting == nullptr || stopping)
            return; // answered already, by an earlier run or the cancel
        task = running = std::move (waiting);
        waiting.reset ();
    }

    auto& slots = extractionSlots ();
    bool haveSlot = false;
    while (! task->cancelFlag->load ())
    {
        auto taken = slots.load ();
        // The exchange succeeds only if the count is still the one just read. If two jobs both
        // read 1, one writes 2 and the other fails, sleeps and looks again, so the limit holds.
        if (taken < maxConcurrentExtractions && slots.compare_exchange_strong (taken, taken + 1))
        {
            haveSlot = true;
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    std::shared_ptr<ExtractionResult> result;
    if (! haveSlot)
    {
        result = echoOf (task->request, ExtractionResult::cancelledBeforeStart);
    }
    else
    {
        try
        {
            result = runExtraction (task->request, *task->cancelFlag);
        }
        catch (const std::exception& e)
        {
            result = echoOf (task->request, ExtractionResult::failed);
            result->message = std::string ("analysis failed: ") + e.what ();
        }
        catch (...)
        {
            result = echoOf (task->request, ExtractionResult::failed);
            result->message = "analysis failed (unknown exception)";
        }
        // Reached after a caught exception as well. A slot not given back would be lost to every
        // job in the process.
        slots.fetch_sub (1);
    }

    // Kept apart from result, so that a superseded request can be answered as such while its
    // finished notes still go into the cache.
    std::shared_ptr<const ExtractionResult> answer = result;
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (result->status == ExtractionResult::notesFound || result->status == ExtractionResult::noNotes)
        {
            const auto size = estimatedSize (*result) + 200;
            if (size <= cacheLimitBytes)
            {
                CacheEntry entry{task->request, task->request.source, result, size};
                entry.key.source.reset ();
                cache.push_front (std::move (entry));
                cacheTotal += size;
                // Evicts from the back. The size test spares the entry just added, which fits the
                // limit by itself: 40 MiB held plus 10 MiB new drops old entries until at most 48
                // MiB remain.
                while (cacheTotal > cacheLimitBytes && cache.size () >= 2)
                {
                    cacheTotal -= cache.back ().size;
                    cache.pop_back ();
                }
            }
        }
        // A failure is reported even for a superseded request, so its message is not lost.
        if (task->superseded && result->status != ExtractionResult::failed)
            answer = echoOf (task->request, ExtractionResult::superseded);
        if (running == task)
            running.reset ();
    }
    // Without a message loop the callback runs on this thread; what it throws is dropped here and
    // does not reach the queue.
    try
    {
        deliver (task->callback, std::move (answer));
    }
    catch (...)
    {
    }
}

// Touches no member, and the posted lambda owns its callback and result, so a pending answer does
// not depend on the job still existing.
void ExtractJob::deliver (const Callback& callback, std::shared_ptr<const ExtractionResult> result)
{
    if (! callback)
        return;
    if (juce::MessageManager::getInstanceWithoutCreating () == nullptr)
    {
        callback (std::move (result));
        return;
    }
    // Discarded unanswered when the message loop is shutting down.
    juce::MessageManager::callAsync ([callback, result] { callback (result); });
}

} // namespace quirkstave::extract
