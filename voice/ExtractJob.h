#pragma once

#include "model/WorkerPool.h"
#include "voice/NoteSegmentation.h"
#include "voice/SpectralSourceContext.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quirkstave::extract
{

/** What to extract: a stretch of a scan layer's source and the options of the tracker and the
    segmentation. The stamps are set by ExtractJob::start. */
struct ExtractionRequest
{
    std::uint64_t generation = 0;
    std::uint64_t requestId = 0;
    std::uint32_t tag = 1; // the caller's own mark, echoed; another tag is another request to the cache
    std::shared_ptr<const SpectralSourceContext> source;
    std::int32_t layerSerial = 0;
    std::int32_t layerId = -1;
    std::int64_t sequenceRef = -1;
    std::int64_t sequenceRevision = -1;
    std::int64_t startSample = 0;
    std::int64_t lengthSamples = 0;
    std::string engine = "native-yin/1";
    double minHz = 30.0;
    double maxHz = 4200.0;
    bool flag = true;
    double onsetSensitivity = 0.5;
    double minNoteMs = 40.0;
    double gapMs = 30.0;
    double vibratoCents = 120.0;
    std::int32_t mode = 0; // the caller's note shape; the engine does not read it
};

struct ExtractionResult
{
    enum Status : std::int32_t
    {
        noAnswer = 0, // stopped by its cancel flag
        notesFound = 1,
        noNotes = 2,
        cancelledBeforeStart = 3,
        superseded = 4,
        failed = 5
    };

    std::uint64_t generation = 0, requestId = 0;
    std::uint32_t tag = 1;
    std::int32_t layerSerial = 0, layerId = -1;
    std::int64_t sequenceRef = -1, sequenceRevision = -1;
    std::int64_t startSample = 0, lengthSamples = 0;
    std::string engine;
    double minHz = 30.0, maxHz = 4200.0;
    bool flag = true;
    double onsetSensitivity = 0.5, minNoteMs = 40.0, gapMs = 30.0, vibratoCents = 120.0;
    std::string engineTag;
    std::int32_t status = noAnswer;
    std::string message;
    std::vector<ExtractedNote> notes;
    std::vector<std::string> warnings;
    double analysisMs = 0.0, segmentMs = 0.0;
};

/** A result holding the request's echo and the given status. */
std::shared_ptr<ExtractionResult> echoOf (const ExtractionRequest& request, std::int32_t status);
/** The heap footprint a cached result is counted with (without the entry's own 200 bytes). */
std::size_t estimatedSize (const ExtractionResult& result);
/** One extraction on the calling thread, as the job runs it in the background. */
std::shared_ptr<ExtractionResult> runExtraction (const ExtractionRequest& request, const std::atomic<bool>& cancel);

/** Extracts notes from audio in the background. Only the newest request matters: a new one
    supersedes the one waiting and the one running. Every request is answered exactly once (unless
    the job is destroyed first), on the message thread when a message loop exists. Results with
    notes are cached (48 MiB) and served again at once. At most two extractions run at a time in
    the whole process.

    start, cancel, setGeneration and the destructor: the message thread. */
class ExtractJob
{
public:
    using Callback = std::function<void (std::shared_ptr<const ExtractionResult>)>;
    static constexpr std::size_t cacheLimitBytes = 48u * 1024u * 1024u;
    static constexpr int maxConcurrentExtractions = 2;

    ExtractJob () = default;
    ~ExtractJob ();
    ExtractJob (const ExtractJob&) = delete;
    ExtractJob& operator= (const ExtractJob&) = delete;

    /** The generation later requests are stamped with: bump it to make results on their way stale. */
    void setGeneration (std::uint64_t generation);
    /** Stamps, answers from the cache or queues the request; returns its id. */
    std::uint64_t start (ExtractionRequest request, Callback callback);
    /** Stops the running request (status 0) and answers the waiting one with status 3. */
    void cancel ();

    /** The extractions running in every job of the process: any thread. */
    static std::atomic<std::int32_t>& extractionSlots () noexcept;
    /** Bytes the cache counts: any thread, for tests. */
    std::size_t cacheBytes () const;

private:
    struct Task
    {
        ExtractionRequest request;
        Callback callback;
        std::shared_ptr<std::atomic<bool>> cancelFlag = std::make_shared<std::atomic<bool>> (false);
        bool superseded = false;
    };
    struct CacheEntry
    {
        ExtractionRequest key; // without the source: the cache must not keep audio alive
        std::weak_ptr<const SpectralSourceContext> source;
        std::shared_ptr<const ExtractionResult> result;
        std::size_t size = 0;
    };

    // Runs the waiting request, if one is left. In the background.
    void runWaiting ();
    static bool sameKey (const CacheEntry& entry, const ExtractionRequest& b) noexcept;
    static void deliver (const Callback& callback, std::shared_ptr<const ExtractionResult> result);

    mutable std::mutex lock;
    bool stopping = false;
    std::uint64_t generation = 1;
    std::uint64_t nextRequestId = 1;
    std::shared_ptr<Task> waiting, running;
    std::list<CacheEntry> cache; // most recently used first
    std::size_t cacheTotal = 0;
    JobQueue jobs; // runs the requests, ended by the destructor
};

} // namespace quirkstave::extract
