#include "model/WorkerPool.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SongBuilder.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace quirkstave;

namespace
{
/** Lets a job run only once the test opens it. */
struct Gate
{
    std::atomic<bool> open{false}, entered{false};
    void pass (const std::atomic<bool>& cancelled)
    {
        entered = true;
        while (! open.load () && ! cancelled.load ())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    /** Like pass, but deaf to the stop: the job stays running until the test opens it. */
    void hold ()
    {
        entered = true;
        while (! open.load ())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
};
} // namespace

TEST (SongBuilder, ANewerRequestStopsTheRunningJobAndReplacesTheWaitingOne)
{
    SongBuilder builder;
    Gate gate;
    std::atomic<bool> firstCancelled{false};
    std::vector<int> ran;
    std::mutex ranLock;
    const auto record = [&] (int k)
    {
        const std::lock_guard<std::mutex> l (ranLock);
        ran.push_back (k);
    };

    builder.request (
        [&] (const std::atomic<bool>& c)
        {
            gate.pass (c);
            firstCancelled = c.load ();
            record (1);
        });
    while (! gate.entered.load ())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_TRUE (builder.isBusy ());
    builder.request ([&] (const std::atomic<bool>&) { record (2); });
    builder.request ([&] (const std::atomic<bool>&) { record (3); });
    ASSERT_TRUE (builder.waitUntilIdle (10000));
    EXPECT_TRUE (firstCancelled.load ()) << "the running job was told to stop";
    EXPECT_EQ (ran, (std::vector<int>{1, 3})) << "only the latest waiting request runs";
    EXPECT_FALSE (builder.isBusy ());
}

TEST (SongBuilder, CancelDropsTheWaitingJobAndTheDestructorEndsARunningOne)
{
    std::atomic<int> ran{0};
    Gate never;
    std::atomic<bool> lastJobEnded{false};
    {
        SongBuilder builder;
        Gate gate;
        // The running job outlasts the newer request's stop, so that request is still waiting
        // when cancel comes (a job that stopped at once would let it start first).
        builder.request ([&] (const std::atomic<bool>&) { gate.hold (); });
        while (! gate.entered.load ())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        builder.request ([&] (const std::atomic<bool>&) { ++ran; });
        builder.cancel ();
        gate.open = true;
        ASSERT_TRUE (builder.waitUntilIdle (10000));
        EXPECT_EQ (ran.load (), 0);

        builder.request (
            [&] (const std::atomic<bool>& c)
            {
                never.pass (c); // only the destructor's stop lets it go
                lastJobEnded = true;
            });
        while (! never.entered.load ())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    EXPECT_TRUE (lastJobEnded.load ()) << "the destructor stops the running job and waits for its end";
}

namespace
{
/** Sixteen clips repeating one pattern of 500 notes 5 times each: a build of 40,000 notes, which takes a while. */
void fillLongSong (QuirkstaveAudioProcessor& p)
{
    auto& arr = p.getParts ().getArrangement ();
    arr.tracks ().clear ();
    auto& pattern = arr.addPattern ("Long", 4.0);
    std::vector<NoteData> notes (500);
    for (int i = 0; i < 500; ++i)
    {
        notes[(size_t) i].nn = 36 + i % 60;
        notes[(size_t) i].start = i * 4.0 / 500;
        notes[(size_t) i].len = 0.25;
    }
    pattern.getSequence ().setNotes (notes);
    for (int t = 0; t < 4; ++t)
    {
        auto& track = arr.addTrack ("T");
        for (int c = 0; c < 4; ++c)
        {
            auto& clip = arr.addClip (track, arr.nextClipId (), pattern.id);
            clip.start = c * 20.0;
            clip.len = 20.0;
            clip.loop = 0;
        }
    }
    p.setSongMode (true);
}
/** The threads this process runs now. */
int threadCount ()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}
} // namespace

TEST (SongBuild, TurningSongPlaybackOffWinsOverABuildStillRunning)
{
    QuirkstaveAudioProcessor p (QuirkstaveAudioProcessor::Edition::instrument);
    fillLongSong (p);
    for (int round = 0; round < 3; ++round)
    {
        p.getParts ().getArrangement ().songDirty = true;
        p.setSongMode (true);
        p.rebuildSongSequence ();
        p.setSongMode (false); // no bound pattern: the live pattern plays
        p.rebuildSongSequence ();
        EXPECT_FALSE (p.songPlaybackActive ()) << "off at once";
        ASSERT_TRUE (p.waitForSongBuild (600000));
        EXPECT_FALSE (p.songPlaybackActive ()) << "and the build that was under way left it off";
    }

    p.setSongMode (true);
    p.rebuildSongSequence ();
    ASSERT_TRUE (p.waitForSongBuild (600000));
    EXPECT_TRUE (p.songPlaybackActive ());
    EXPECT_EQ (p.getParts ().getSongSequence ().getNoteCount (), 16 * 5 * 500);
}

TEST (SongBuild, AProcessorGoesAwayWhileItsSongBuilds)
{
    // Whatever the first build of the program starts for good (a sanitizer's own thread) runs
    // before the count is taken.
    {
        QuirkstaveAudioProcessor first (QuirkstaveAudioProcessor::Edition::instrument);
        fillLongSong (first);
        first.rebuildSongSequence ();
        ASSERT_TRUE (first.waitForSongBuild (600000));
    }
    const int before = threadCount ();
    auto& pool = WorkerPool::process ();
    ASSERT_GT (pool.helperCount (), 0);
    for (int round = 0; round < 3; ++round)
    {
        {
            QuirkstaveAudioProcessor p (QuirkstaveAudioProcessor::Edition::instrument);
            fillLongSong (p);
            p.rebuildSongSequence ();
            EXPECT_FALSE (p.waitForSongBuild (0)) << "the song is still building when the processor goes";
            EXPECT_TRUE (test::waitUntil ([&] { return pool.helpersAsleep () < pool.helperCount (); }))
                << "on the process's helpers";
        }
        // The build has ended when the processor is gone; its helper may take a moment to sleep
        // again on a busy machine.
        EXPECT_TRUE (test::waitUntil ([&] { return pool.helpersAsleep () == pool.helperCount (); }))
            << "the build stopped with the processor, abandoned: " << pool.helpersAsleep () << " of "
            << pool.helperCount () << " helpers asleep";
        EXPECT_EQ (threadCount (), before) << "no thread of its own";
    }
}
