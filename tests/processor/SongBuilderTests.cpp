/*
 * Checks how building the song sequence goes together with switching song playback off and with
 * destroying the processor. Both tests fill an arrangement large enough for a build to take a
 * while, then look at the playback state once rebuildSongSequence has returned. When
 * waitForSongBuild returns true the build has ended; with a timeout of 0 it shows that nothing was
 * left to wait for.
 */
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace quirkstave;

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
        // The 500 starts lie 0.008 beats apart, from 0 to 3.992, so they all fall inside the
        // 4-beat pattern.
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
            // The clips of a track lie end to end at 0, 20, 40 and 60. Loop 0 repeats the pattern
            // up to the clip's end, 20 / 4 = 5 times.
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
    // Linux lists one directory per thread of the process here.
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

TEST (SongBuild, ARebuildHasEndedWhenItReturnsAndTheProcessorCanGoAtOnce)
{
    // Taken before the first processor exists and compared after the inner scope has destroyed
    // one: a thread that outlived its processor would raise the later count.
    const int before = threadCount ();
    for (int round = 0; round < 3; ++round)
    {
        {
            QuirkstaveAudioProcessor p (QuirkstaveAudioProcessor::Edition::instrument);
            fillLongSong (p);
            p.rebuildSongSequence ();
            EXPECT_TRUE (p.waitForSongBuild (0)) << "the song is built before the call returns";
            EXPECT_TRUE (p.songPlaybackActive ());
            EXPECT_EQ (p.getParts ().getSongSequence ().getNoteCount (), 16 * 5 * 500);
        }
        EXPECT_EQ (threadCount (), before) << "no thread of its own";
    }
}
