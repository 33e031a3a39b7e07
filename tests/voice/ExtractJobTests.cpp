/*
 * Turns a synthetic sung melody into notes, both by calling runExtraction directly and through
 * ExtractJob, whose worker posts its answers as messages. An answer therefore arrives only while a
 * test pumps the message loop through Answers. The extraction slots are counted for the whole
 * process: holding them with SlotsHeld stops a job at a known point, before it runs, which makes
 * superseding, cache hits and cancelling repeatable. Because that counter is shared, a test has to
 * leave it at 0 for the next one.
 */
#include "voice/ExtractJob.h"

#include "tests/voice/VoiceTestSignals.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace quirkstave;
using namespace quirkstave::extract;
using quirkstave::test::sing;

namespace
{
using Result = std::shared_ptr<const ExtractionResult>;

std::shared_ptr<const SpectralSourceContext> sourceOf (std::vector<float> samples, double origin = 0.0)
{
    auto s = std::make_shared<SpectralSourceContext> ();
    // Taken before the move below, which empties samples.
    s->sampleCount = (int) samples.size ();
    s->samples = std::make_shared<const std::vector<float>> (std::move (samples));
    s->projectBpm = 60.0; // a beat is a second
    s->startBeat = origin;
    return s;
}

ExtractionRequest requestFor (std::shared_ptr<const SpectralSourceContext> source)
{
    ExtractionRequest q;
    q.source = source;
    // Selects the whole source, so a test that moves startSample must shorten this by the same
    // amount.
    q.lengthSamples = (std::int64_t) source->samples->size ();
    // Marks with no effect on the notes; the first test checks that the answer carries them back.
    q.layerId = 3;
    q.layerSerial = 11;
    return q;
}

// Answers arrive as messages: collect them, pumping the loop.
struct Answers
{
    // The message loop exists before any job starts, as in the program: the worker reads
    // JUCE's instance pointer to post its answers.
    Answers () { juce::MessageManager::getInstance (); }
    // Filled on the thread that pumps the loop, which is also the one that reads it, so it needs
    // no lock.
    std::vector<Result> got;
    ExtractJob::Callback callback ()
    {
        // Keeps a pointer to this object, so Answers must live as long as the loop can still
        // deliver to it.
        return [this] (Result r) { got.push_back (std::move (r)); };
    }
    // Returns as soon as count answers are there, or false after ms. Tests also use it with a
    // short time to show that no answer comes, so a false isn't always a failure.
    bool waitFor (size_t count, int ms = 30000)
    {
        const auto until = std::chrono::steady_clock::now () + std::chrono::milliseconds (ms);
        while (got.size () < count && std::chrono::steady_clock::now () < until)
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (2);
        return got.size () >= count;
    }
};

// Holds both process-wide extraction slots, as two running extractions would.
struct SlotsHeld
{
    // Adds to the counter without waiting for a free slot, so it belongs where no extraction is
    // running.
    SlotsHeld () { ExtractJob::extractionSlots () += ExtractJob::maxConcurrentExtractions; }
    ~SlotsHeld () { release (); }
    void release ()
    {
        // A test may release early and the destructor calls this again. Without the flag the
        // second call would take the counter below 0.
        if (! released)
            ExtractJob::extractionSlots () -= ExtractJob::maxConcurrentExtractions;
        released = true;
    }
    bool released = false;
};

const std::vector<float>& melody ()
{
    // A3, C4, E4 with rests, 0.4 s each.
    static const auto x = sing ({{0, 0.1}, {57, 0.4}, {0, 0.1}, {60, 0.4}, {0, 0.1}, {64, 0.4}, {0, 0.1}});
    // Sung once and shared. Sources made from it copy the samples, so they have equal content at
    // different addresses.
    return x;
}
} // namespace

TEST (ExtractJob, ASungMelodyBecomesNotesOnTheTimelineDeliveredAsAMessage)
{
    ExtractJob job;
    Answers answers;
    auto q = requestFor (sourceOf (melody (), 8.0));
    q.startSample = 2400; // 50 ms in: the selection starts at beat 8.05
    q.lengthSamples -= 2400;
    q.sequenceRef = 77;
    const auto id = job.start (q, answers.callback ());
    EXPECT_EQ (id, 1u);
    EXPECT_TRUE (answers.got.empty ()) << "answers come as messages, after start returned";
    ASSERT_TRUE (answers.waitFor (1));
    const auto& r = *answers.got[0];
    ASSERT_EQ (r.status, ExtractionResult::notesFound) << r.message;
    EXPECT_EQ (r.requestId, 1u);
    EXPECT_EQ (r.generation, 1u);
    EXPECT_EQ (r.layerId, 3);
    EXPECT_EQ (r.layerSerial, 11);
    EXPECT_EQ (r.sequenceRef, 77);
    EXPECT_EQ (r.engine, "native-yin/1");
    EXPECT_EQ (r.engineTag, "native-yin/2");
    ASSERT_EQ (r.notes.size (), 3u);
    const int pitches[] = {57, 60, 64};
    // The source starts at beat 8 and the notes lie 0.1, 0.6 and 1.1 s into it, at one beat per
    // second. Starting the selection 50 ms in doesn't shift them: places are counted from the
    // start of the source, not of the selection.
    const double starts[] = {8.1, 8.6, 9.1};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (r.notes[i].pitch, pitches[i]);
        EXPECT_NEAR (r.notes[i].startBeat, starts[i], 0.03);
        EXPECT_NEAR (r.notes[i].lengthBeats, 0.4, 0.05);
    }
    EXPECT_TRUE (r.warnings.empty ());
    EXPECT_GT (r.analysisMs, 0.0);
    EXPECT_EQ (ExtractJob::extractionSlots ().load (), 0) << "the slot is given back";
}

TEST (ExtractJob, BadRequestsFailWithTheirReason)
{
    const auto source = sourceOf (melody ());
    struct Case
    {
        const char* what;
        std::function<void (ExtractionRequest&)> change;
        const char* message; // empty: not a failure
    };
    // Each row changes a good request that covers the whole source. That is why a startSample of 1
    // is already too far: the unchanged length then ends one sample past the last.
    const Case cases[] = {
        {"engine too short", [] (auto& q) { q.engine = "native"; }, "backend not available in this build: native"},
        {"another engine", [] (auto& q) { q.engine = "crepe-large"; },
         "backend not available in this build: crepe-large"},
        {"exactly ten characters", [] (auto& q) { q.engine = "native-yin"; }, ""},
        {"no source", [] (auto& q) { q.source = nullptr; }, "no frozen source"},
        {"no samples",
         [] (auto& q)
         {
             auto s = std::make_shared<SpectralSourceContext> ();
             q.source = s;
         },
         "no frozen source"},
        {"no rate",
         [&] (auto& q)
         {
             // Changes a copy, because the other rows still use the shared source.
             auto s = std::make_shared<SpectralSourceContext> (*source);
             s->sampleRate = 0.0;
             q.source = s;
         },
         "no frozen source"},
        {"empty selection", [] (auto& q) { q.lengthSamples = 0; }, "selection outside the source"},
        {"negative start", [] (auto& q) { q.startSample = -1; }, "selection outside the source"},
        {"past the end", [] (auto& q) { q.startSample = 1; }, "selection outside the source"},
        {"band of one pitch", [] (auto& q) { q.minHz = q.maxHz = 440.0; }, "invalid pitch band"},
        {"band from zero", [] (auto& q) { q.minHz = 0.0; }, "invalid pitch band"},
    };
    for (const auto& c : cases)
    {
        auto q = requestFor (source);
        c.change (q);
        // Stays false, and runExtraction works on the calling thread: the result is there on
        // return, with no job, slot holder or message loop involved.
        const std::atomic<bool> cancel{false};
        const auto r = runExtraction (q, cancel);
        if (*c.message == 0)
        {
            EXPECT_EQ (r->status, ExtractionResult::notesFound) << c.what << ": " << r->message;
            continue;
        }
        EXPECT_EQ (r->status, ExtractionResult::failed) << c.what;
        EXPECT_EQ (r->message, c.message) << c.what;
        EXPECT_TRUE (r->notes.empty ()) << c.what;
    }
}

TEST (ExtractJob, ABandWhoseLagsAllLiePastTheWindowFindsNoNotesRatherThanFailing)
{
    auto q = requestFor (sourceOf (melody ()));
    // A band of 1 to 2 Hz is valid in itself, since it starts above zero and has a width, so it
    // passes the check that rejects bad bands. At 48000 samples per second its lags run from 24000
    // to 48000.
    q.minHz = 1.0;
    q.maxHz = 2.0;
    const std::atomic<bool> cancel{false};
    const auto r = runExtraction (q, cancel);
    EXPECT_EQ (r->status, ExtractionResult::noNotes) << r->message;
}

TEST (ExtractJob, ANewRequestSupersedesTheOneWaitingAndTheOneRunning)
{
    ExtractJob job;
    Answers first, second, third;
    const auto source = sourceOf (melody ());
    {
        SlotsHeld held; // the first waits for a slot, so the second finds it running
        job.start (requestFor (source), first.callback ());
        // Gives the worker time to pick up the first request. If it were still queued when the
        // next one came, the test wouldn't reach the case of a running request.
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        auto other = requestFor (source);
        other.layerId = 4; // another key
        job.start (other, second.callback ());
        auto last = requestFor (source);
        last.layerId = 5;
        job.start (last, third.callback ()); // the second was still waiting: answered 4 at once
        // The slots are still held here, so this answer can't come from an extraction that ran.
        ASSERT_TRUE (second.waitFor (1));
        EXPECT_EQ (second.got[0]->status, ExtractionResult::superseded);
        EXPECT_TRUE (second.got[0]->notes.empty ());
    }
    // The first request was told to stop while it waited for a slot; its answer is collected once
    // the slots are free again.
    ASSERT_TRUE (first.waitFor (1));
    EXPECT_EQ (first.got[0]->status, ExtractionResult::superseded) << "the running one stops and says so";
    ASSERT_TRUE (third.waitFor (1));
    EXPECT_EQ (third.got[0]->status, ExtractionResult::notesFound);
    // Ids count the calls to start, including the ones that were superseded.
    EXPECT_EQ (third.got[0]->requestId, 3u);
    EXPECT_EQ (third.got[0]->layerId, 5) << "the answer echoes its own request";
}

TEST (ExtractJob, AFoundResultIsServedAgainFromTheCacheButAnEmptyOneRunsAgain)
{
    ExtractJob job;
    const auto source = sourceOf (melody ());
    Answers a;
    job.start (requestFor (source), a.callback ());
    ASSERT_TRUE (a.waitFor (1));
    ASSERT_EQ (a.got[0]->status, ExtractionResult::notesFound);
    // The cache counts more than the bare result, so its total lies above the estimate for the
    // notes it holds.
    EXPECT_GT (job.cacheBytes (), estimatedSize (*a.got[0]));

    SlotsHeld held; // a run now would wait: only a cache hit can answer
    // The stored result was made under generation 1. The answer below must carry 9, so a cache hit
    // is stamped anew and not handed out as it was stored.
    job.setGeneration (9);
    auto again = requestFor (source);
    // These three fields differ from the first request and the cache still answers, so they aren't
    // part of what it compares. The reference and the revision in the answer come from the new
    // request.
    again.sequenceRef = 5;
    again.sequenceRevision = 6;
    again.mode = 2;
    Answers b;
    EXPECT_EQ (job.start (again, b.callback ()), 2u);
    ASSERT_TRUE (b.waitFor (1, 5000));
    EXPECT_EQ (b.got[0]->status, ExtractionResult::notesFound);
    EXPECT_EQ (b.got[0]->generation, 9u);
    EXPECT_EQ (b.got[0]->requestId, 2u);
    EXPECT_EQ (b.got[0]->sequenceRef, 5);
    EXPECT_EQ (b.got[0]->sequenceRevision, 6);
    EXPECT_EQ (b.got[0]->notes.size (), a.got[0]->notes.size ());
    EXPECT_EQ (b.got[0]->tag, 1u);

    // Another tag is another request, and its own tag comes back.
    auto tagged = requestFor (source);
    tagged.tag = 7;
    Answers t;
    job.start (tagged, t.callback ());
    EXPECT_FALSE (t.waitFor (1, 100)) << "not cached: it waits for a slot";

    // A copy of the source at another address is another source.
    auto copy = requestFor (sourceOf (melody ()));
    // Starting this request supersedes the tagged one, which is why t gets its answer while the
    // slots are still held.
    Answers c;
    job.start (copy, c.callback ());
    ASSERT_TRUE (t.waitFor (1, 5000));
    EXPECT_EQ (t.got[0]->status, ExtractionResult::superseded);
    EXPECT_EQ (t.got[0]->tag, 7u);
    EXPECT_FALSE (c.waitFor (1, 100)) << "not cached: it waits for a slot";
    held.release ();
    ASSERT_TRUE (c.waitFor (1));
    EXPECT_EQ (c.got[0]->status, ExtractionResult::notesFound);

    // Silence finds nothing; asking again runs again.
    const auto quiet = sourceOf (std::vector<float> (48000, 0.0f));
    Answers d;
    job.start (requestFor (quiet), d.callback ());
    ASSERT_TRUE (d.waitFor (1));
    EXPECT_EQ (d.got[0]->status, ExtractionResult::noNotes);
    // The first holder has already given its slots back, so this one brings the counter to its
    // limit again and doesn't go beyond it.
    SlotsHeld again2;
    Answers e;
    job.start (requestFor (quiet), e.callback ());
    EXPECT_FALSE (e.waitFor (1, 100)) << "status 2 results are never served";
    again2.release ();
    ASSERT_TRUE (e.waitFor (1));
    EXPECT_EQ (e.got[0]->status, ExtractionResult::noNotes);
}

TEST (ExtractJob, CancelAnswersTheWaitingOneAndStopsTheRunningOne)
{
    ExtractJob job;
    const auto source = sourceOf (melody ());
    {
        // Waiting for a slot: the cancel flag is still read every 2 ms.
        SlotsHeld held;
        Answers a;
        job.start (requestFor (source), a.callback ());
        EXPECT_FALSE (a.waitFor (1, 60)) << "a third extraction waits";
        job.cancel ();
        ASSERT_TRUE (a.waitFor (1));
        EXPECT_EQ (a.got[0]->status, ExtractionResult::cancelledBeforeStart);
        // Exactly the two held slots remain: a request cancelled while waiting took none, and must
        // not give one back either.
        EXPECT_EQ (ExtractJob::extractionSlots ().load (), ExtractJob::maxConcurrentExtractions);
    }

    // Running: a long selection, cancelled once it holds a slot.
    const auto longSource = sourceOf (test::whiteNoise (48000 * 120, 0.3f));
    Answers b;
    job.start (requestFor (longSource), b.callback ());
    const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (10);
    // A non-zero counter means the job has its slot. Cancelling earlier would end as
    // cancelledBeforeStart, the case tested above. The 10 s limit keeps the loop from running for
    // ever if no slot is taken.
    while (ExtractJob::extractionSlots ().load () == 0 && std::chrono::steady_clock::now () < until)
        std::this_thread::yield ();
    job.cancel ();
    ASSERT_TRUE (b.waitFor (1));
    // A run stopped part way has its own status, and the callback is still called.
    EXPECT_EQ (b.got[0]->status, ExtractionResult::noAnswer);
    EXPECT_TRUE (b.got[0]->notes.empty ());
}

TEST (ExtractJob, DestroyingTheJobDropsTheWaitingRequestAndEndsTheWorker)
{
    const auto source = sourceOf (melody ());
    // Declared outside the block so that it outlives the job: the worker's last answer may still
    // sit in the message queue when the job is gone.
    Answers a;
    {
        SlotsHeld held;
        // Declared after the holder and so destroyed before it. The slots are still taken while
        // the job shuts down, and the waiting request can't slip into a run.
        ExtractJob job;
        job.start (requestFor (source), a.callback ());
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    } // the running task is cancelled while it waits for a slot: the worker still answers it
    // The return value is left unused, as both no answer and one answer are accepted; the wait
    // only gives a posted one time to arrive.
    a.waitFor (1, 200);
    ASSERT_LE (a.got.size (), 1u);
    if (! a.got.empty ())
    {
        EXPECT_EQ (a.got[0]->status, ExtractionResult::cancelledBeforeStart);
    }
    EXPECT_EQ (ExtractJob::extractionSlots ().load (), 0);
}

TEST (ExtractJob, TheSizeEstimateCountsEveryReservedBuffer)
{
    ExtractionResult r;
    // The size of a result with nothing in it. Subtracting it below leaves just what the buffers
    // add.
    const auto empty = estimatedSize (r);
    EXPECT_GE (empty, sizeof (ExtractionResult));
    r.notes.resize (10);
    r.notes[0].curve.resize (100);
    r.warnings.push_back (std::string (300, 'x'));
    const auto grown = estimatedSize (r);
    // Compared with at least, since a vector or string may reserve more than it holds. The 300
    // characters are too many to fit inside the string object, so they count on top of its own
    // size.
    EXPECT_GE (grown - empty,
               10 * sizeof (ExtractedNote) + 100 * sizeof (ExtractedCurvePoint) + 300 + sizeof (std::string));
}
