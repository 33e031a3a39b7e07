/*
 * Drives VideoPlayerWin with real files, from opening through seeking and playing to release, and
 * checks its event counters and error codes without an engine as well. Opening only starts the
 * work: the tests then wait on flags and states that change later, such as metadataReady,
 * errorFlag and isSeeking, before they look at a result. The count of live threads belongs to the
 * module and not to one player, so a test that opens an engine brings it back to 0 before the next
 * one starts.
 */
#include "VideoFixtures.h"
#include "tests/support/Waits.h"
#include "video/Mp4Probe.h"
#include "video/VideoPlayer.h"

#include <gtest/gtest.h>

#include <thread>

namespace quirkstave
{
namespace
{

using test::waitUntil;

// Ends the engine and waits until its thread has gone, so nothing runs past the test.
void finish (VideoPlayerWin& player)
{
    player.releaseEngine ();
    EXPECT_TRUE (waitUntil ([] { return videoModule ()->liveThreads () == 0; }));
}

// The grey of luminance y through the limited-range conversion.
int greyOf (int y)
{
    // Luminance 35 (frame 7) gives 19 * 255 / 219 = 22.1, so 22. Values under 16 clamp to 0 and
    // those over 235 to 255: frames 0 to 3 look equally black and 47 to 49 equally white, which is
    // why the seek test compares the frame time as well as the colour.
    return juce::jlimit (0, 255, juce::roundToInt ((y - 16) * 255.0 / 219.0));
}

TEST (VideoPlayer, LoadsTheModuleAndNumbersItsEvents)
{
    ASSERT_TRUE (loadMediaFoundation ());
    // Left is the engine's event number, right the index of its counter in player.events. Event 11
    // has no counter and gives -1.
    const int table[][2] = {{10, 0}, {14, 1}, {13, 2}, {12, 3}, {16, 4}, {17, 5},
                            {5, 6},  {20, 7}, {7, 8},  {19, 9}, {11, -1}};
    for (const auto& row : table)
        EXPECT_EQ (VideoPlayerWin::eventIndex (row[0]), row[1]) << row[0];

    VideoPlayerWin player;
    VideoPlayerWin::Notify notify;
    notify.player = &player;
    // Event 10 counts at index 0, so the next notification takes this counter from 65535 to 0.
    player.events[0] = 65535;
    notify.eventNotify (10, 0, 0);
    EXPECT_EQ (player.events[0].load (), 0) << "16-bit counters wrap";
    EXPECT_TRUE (player.metadataReady.load ());
    notify.eventNotify (5, 3, 0);
    EXPECT_TRUE (player.errorFlag.load ());
    EXPECT_EQ (player.errorCode.load (), 3);
    // With the player detached, the notification has nowhere to write: error 7 must leave the 3 in
    // place.
    notify.player = nullptr;
    notify.eventNotify (5, 7, 0);
    EXPECT_EQ (player.errorCode.load (), 3) << "late events are dropped";

    EXPECT_TRUE (videoErrorText (3).contains ("codec is missing"));
    EXPECT_EQ (videoErrorText (7), "Video error 7");
    // The signed result is shown as its 32 unsigned bits: 4294967296 - 1072875852 = 3222091444,
    // which is c00d36b4.
    EXPECT_EQ (hexResult (-1072875852), "c00d36b4");

    // Event 10 above set this flag although no engine exists. It is cleared so that the calls
    // below meet a player with neither engine nor metadata.
    player.metadataReady = false;
    player.seek (1.0);
    EXPECT_EQ (player.lastSeekResult, VideoPlayerWin::notIssued) << "no engine: nothing issued";
    player.pause ();
    EXPECT_EQ (player.lastPauseResult, VideoPlayerWin::notIssued);
    int result = 0, type = 0;
    EXPECT_TRUE (std::isnan (player.statistic (0, result, type)));
}

TEST (VideoPlayer, SeeksToTheExactFrameAndPlaysAlong)
{
    const auto file = test::numberedFrames ();
    ASSERT_TRUE (file.existsAsFile ());
    VideoPlayerWin player;
    // Comes before there is an engine. The check after openEngine shows that opening the file
    // doesn't send this early seek on.
    player.seek (0.5);
    ASSERT_EQ (player.openEngine (file.getFullPathName ()), "");
    EXPECT_EQ (player.lastSeekResult, VideoPlayerWin::notIssued);
    ASSERT_TRUE (waitUntil ([&] { return player.metadataReady.load () && player.engine->readyState () == 4; }));
    // The first frame starts at 0.08 s and 50 frames of 0.04 s follow, so the end lies at 0.08 +
    // 2.0 = 2.08.
    EXPECT_NEAR (player.duration (), 2.08, 0.01) << "the end of the last frame, on the file's own timeline";
    int w = 0, h = 0;
    ASSERT_TRUE (player.engine->nativeVideoSize (w, h));
    EXPECT_EQ (w, 64);
    EXPECT_EQ (h, 48);

    double offset = 0.0;
    probeVideoFile (file, &offset);
    ASSERT_NEAR (offset, 0.08, 1e-9) << "two B-frames at 25 fps";
    juce::Image frame;
    // Each target lands on the frame it lies in, also just before the next frame and backwards.
    for (const int n : {0, 7, 8, 31, 49, 12, 3})
    {
        // One target just after the frame starts and one 1 ms before the next. Frame 7 starts at
        // 0.08 + 0.28 = 0.36, so 0.361 and 0.399 must both show it; rounding to the nearest frame
        // would turn the second into frame 8.
        for (const double into : {0.001, 0.039})
        {
            const auto t = offset + n / 25.0 + into;
            player.seek (t);
            EXPECT_EQ (player.lastSeekResult, 0);
            ASSERT_TRUE (waitUntil ([&] { return ! player.engine->isSeeking (); })) << t;
            EXPECT_NEAR (player.engine->shownFrameTime (), offset + n / 25.0, 1e-6) << "frame " << n << " at " << t;
            player.takeFrame (frame);
            ASSERT_TRUE (frame.isValid ());
            EXPECT_NEAR (frame.getPixelAt (32, 24).getRed (), greyOf (5 * n), 6) << "frame " << n;
            // The clock keeps the requested time and not the start of the frame shown: for 0.399
            // it reads 0.399 while shownFrameTime gives 0.36.
            EXPECT_NEAR (player.engine->currentTime (), t, 1e-9) << "paused at the target";
        }
    }
    // Seeks issued faster than they decode collapse to the newest.
    for (int i = 0; i < 20; ++i)
        player.seek (offset + i / 25.0 + 0.01);
    ASSERT_TRUE (waitUntil ([&] { return ! player.engine->isSeeking (); }));
    // The last of the 20 seeks went to 10 ms inside frame 19.
    EXPECT_NEAR (player.engine->shownFrameTime (), offset + 19 / 25.0, 1e-6);

    int result = 0, type = 0;
    // Also the baseline for the playing check further down, which waits until the count has grown
    // by more than 5.
    const auto renderedWhilePaused = player.statistic (0, result, type);
    std::this_thread::sleep_for (std::chrono::milliseconds (150));
    EXPECT_EQ (player.statistic (0, result, type), renderedWhilePaused) << "nothing decodes while paused";

    const auto now = []
    { return std::chrono::duration<double> (std::chrono::steady_clock::now ().time_since_epoch ()).count (); };
    // Play follows without waiting for this seek to end, so playback has to start from the pending
    // target, 1.0.
    player.seek (1.0);
    const auto beforePlay = now ();
    player.play ();
    const auto afterPlay = now ();
    EXPECT_EQ (player.lastPlayResult, 0);
    EXPECT_TRUE (player.isPlaying ());
    std::this_thread::sleep_for (std::chrono::milliseconds (400));
    // The clock runs at the real speed from the target; a busy machine only moves when it is read.
    const auto beforeRead = now ();
    const auto position = player.engine->currentTime ();
    const auto afterRead = now ();
    // Playback began between beforePlay and afterPlay, and the position was read between
    // beforeRead and afterRead. The shortest possible run gives the lower bound and the longest
    // the upper one, with 0.1 s of slack on both sides. The lower bound stops at the duration,
    // because on a slow machine the video may already have ended.
    EXPECT_GE (position, std::min (1.0 + beforeRead - afterPlay, player.duration ()) - 0.1);
    EXPECT_LE (position, 1.0 + afterRead - beforePlay + 0.1);
    EXPECT_TRUE (waitUntil ([&] { return player.statistic (0, result, type) > renderedWhilePaused + 5; }));
    EXPECT_TRUE (waitUntil ([&] { return player.engine->isEnded (); })) << "plays to the end";
    EXPECT_FALSE (player.isPlaying ());
    // By the table in the first test, index 9 counts event 19, and indices 4 and 5 count events 16
    // and 17.
    EXPECT_EQ (player.events[9].load (), 1) << "one ended event";
    EXPECT_GE (player.events[4].load (), 1);
    EXPECT_GE (player.events[5].load (), 1);
    finish (player);
}

// A host may unload the plug-in once its window has closed: the engine's threads, decoding and
// playing, have ended by the time the engine is released, not some time after.
TEST (VideoPlayer, ReleasingTheEngineEndsItsThreadsAtOnce)
{
    const auto file = test::numberedFrames ();
    ASSERT_TRUE (file.existsAsFile ());
    for (int round = 0; round < 5; ++round)
    {
        VideoPlayerWin player;
        ASSERT_EQ (player.openEngine (file.getFullPathName ()), "");
        ASSERT_TRUE (waitUntil ([&] { return player.metadataReady.load (); }));
        player.play ();
        // The rounds wait 0, 20, 40, 60 and 80 ms, so the release meets playback at different
        // stages, the first time right after play.
        std::this_thread::sleep_for (std::chrono::milliseconds (20 * round));
        EXPECT_GT (videoModule ()->liveThreads (), 0);
        player.releaseEngine ();
        // Read without waitUntil, unlike in finish: the threads must be gone when releaseEngine
        // returns, not soon after.
        EXPECT_EQ (videoModule ()->liveThreads (), 0) << round;
    }
}

TEST (VideoPlayer, BadFilesGiveTheEngineErrorCodes)
{
    // createTempFile only picks an unused name; the next call makes it a folder.
    const auto folder = juce::File::createTempFile ("videos");
    folder.createDirectory ();
    const auto noise = folder.getChildFile ("noise.mp4");
    // A fixed seed gives the same noise on each run.
    juce::Random random (3);
    juce::MemoryBlock bytes;
    for (int i = 0; i < 20000; ++i)
    {
        const auto v = (juce::uint8) random.nextInt (256);
        bytes.append (&v, 1);
    }
    noise.replaceWithData (bytes.getData (), bytes.getSize ());
    const auto soundOnly =
        test::videoFixture ("sound-only.m4a", {"-f", "lavfi", "-i", "sine=f=440:d=1", "-c:a", "aac"});
    ASSERT_TRUE (soundOnly.existsAsFile ());

    // A real file cut short: its movie box (at the end, as ffmpeg writes it) is gone.
    const auto cut = folder.getChildFile ("cut.mp4");
    {
        juce::MemoryBlock whole;
        ASSERT_TRUE (test::numberedFrames ().loadFileAsData (whole));
        cut.replaceWithData (whole.getData (), whole.getSize () / 2);
    }
    // A path with no file gives 2. A file that exists but yields no video gives 4, whether it is
    // noise, sound only or cut short.
    const std::pair<juce::File, int> cases[] = {
        {folder.getChildFile ("missing.mp4"), 2}, {noise, 4}, {soundOnly, 4}, {cut, 4}};
    for (const auto& [file, code] : cases)
    {
        VideoPlayerWin player;
        // Even the missing file opens without an error text: the failure is reported later,
        // through errorFlag.
        ASSERT_EQ (player.openEngine (file.getFullPathName ()), "");
        EXPECT_TRUE (waitUntil ([&] { return player.errorFlag.load (); })) << file.getFileName ();
        EXPECT_EQ (player.errorCode.load (), code) << file.getFileName ();
        EXPECT_FALSE (player.metadataReady.load ());
        finish (player);
    }
    folder.deleteRecursively ();
}

TEST (VideoPlayer, DamagedPicturesNeitherCrashNorHang)
{
    // Noise over the middle of the picture data: the decoder meets broken frames but the file opens.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (test::numberedFrames ().loadFileAsData (bytes));
    juce::Random random (11);
    // Replaces one byte in seven between a quarter and half of the file. The movie box at the end
    // stays whole, so the index of frames survives.
    for (size_t i = bytes.getSize () / 4; i < bytes.getSize () / 2; i += 7)
        bytes[i] = (char) random.nextInt (256);
    const auto file = juce::File::createTempFile (".mp4");
    file.replaceWithData (bytes.getData (), bytes.getSize ());
    VideoPlayerWin player;
    ASSERT_EQ (player.openEngine (file.getFullPathName ()), "");
    // Either outcome is accepted, metadata or an error; only a player that reports neither fails
    // here.
    ASSERT_TRUE (waitUntil ([&] { return player.metadataReady.load () || player.errorFlag.load (); }));
    if (player.metadataReady.load ())
    {
        for (const double t : {1.5, 0.2, 1.0, 0.6, 1.9})
        {
            player.seek (t);
            EXPECT_TRUE (waitUntil ([&] { return ! player.engine->isSeeking (); })) << t;
        }
        player.seek (1.0);
        player.play ();
        EXPECT_TRUE (waitUntil ([&] { return player.engine->isEnded (); }));
    }
    // Before the delete, so that no engine thread still reads the file.
    finish (player);
    file.deleteFile ();
}

} // namespace
} // namespace quirkstave
