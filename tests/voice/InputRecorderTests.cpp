/*
 * Drives a voice recorder from the test thread and compares its counters, rings and frames with
 * numbers worked out by hand. Samples go in through feed; where prepare is given true, an analysis
 * thread turns them into frames that reach a listener or the capture buffer. Collected gathers
 * such frames and waits for them, while Blocker stalls the thread so that the input fifo fills by
 * a known amount. Both are declared before the recorder and so destroyed after it, because its
 * thread calls into them. Hop size and conditioning are set before prepare.
 */
#include "voice/InputRecorder.h"
#include "voice/TakeTimeline.h"

#include "tests/support/AllocationCounter.h"
#include "tests/voice/VoiceTestSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace quirkstave;
using quirkstave::test::hzToNote;
using quirkstave::test::sine;

namespace
{
using Clock = std::chrono::steady_clock;

// Sends x as one channel in blocks, the way a host would. The last block is shorter when the
// length is no multiple of the block size: 1000 samples at 512 go in as 512 and 488. Nothing here
// allocates, which the allocation test relies on.
void feed (InputRecorder& r, const std::vector<float>& x, int block = 512)
{
    for (size_t i = 0; i < x.size (); i += (size_t) block)
    {
        const float* channels[] = {x.data () + i};
        r.processPluginInput (channels, 1, (int) std::min ((size_t) block, x.size () - i));
    }
}

// Frames the listener saw, collected on the analysis thread.
struct Collected
{
    // Guards frames, which the analysis thread appends to while the test thread reads.
    std::mutex lock;
    std::vector<PitchTracker::Frame> frames;

    void install (InputRecorder& r)
    {
        r.setFrameListener (
            [this] (const PitchTracker::Frame& f)
            {
                const std::lock_guard<std::mutex> l (lock);
                frames.push_back (f);
            });
    }
    // Polls until count frames are there or ten seconds have passed, and returns the number
    // present either way, so callers must check the result. The lock is dropped before each sleep,
    // or the listener could not append.
    size_t waitFor (size_t count)
    {
        const auto until = Clock::now () + std::chrono::seconds (10);
        for (;;)
        {
            {
                const std::lock_guard<std::mutex> l (lock);
                if (frames.size () >= count || Clock::now () > until)
                    return frames.size ();
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }
};

// A listener that holds the analysis thread in its first call until released.
struct Blocker
{
    // Atomic because the test thread and the analysis thread each write one flag and read the
    // other.
    std::atomic<bool> entered{false}, release{false};
    void install (InputRecorder& r)
    {
        r.setFrameListener (
            [this] (const PitchTracker::Frame&)
            {
                entered = true;
                while (! release.load ())
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            });
    }
    // Once this returns, the analysis thread is inside the listener and takes no more samples from
    // the fifo until release is set.
    void waitEntered ()
    {
        while (! entered.load ())
            std::this_thread::yield ();
    }
};

// Leaves samples unaltered so that tests can compare exact levels. The constant signals used below
// are 0 Hz, which a low cut would remove.
void passThrough (InputRecorder& r)
{
    r.conditioning.lowCutHz = 0.0f;
    r.conditioning.curveEnabled = false;
}
} // namespace

TEST (InputRecorder, NothingIsHeardUntilPrepared)
{
    InputRecorder r;
    EXPECT_FALSE (r.isAnalysisActive ());
    feed (r, std::vector<float> (512, 0.5f));
    EXPECT_EQ (r.pluginInputCount.load (), 0);
    EXPECT_EQ (r.inputSampleCount.load (), 0);
    EXPECT_FALSE (r.prepare (0.0, true)) << "a rate not above 0 is refused";
    EXPECT_FALSE (r.prepare (-48000.0, true));
    EXPECT_FALSE (r.isRunning ());
    ASSERT_TRUE (r.prepare (48000.0, true));
    EXPECT_TRUE (r.isAnalysisActive ());
    EXPECT_TRUE (r.isAnalysisThreadRunning ());
    EXPECT_TRUE (r.prepare (44100.0, true)) << "already running: nothing changes";
    EXPECT_EQ (r.getSampleRate (), 48000.0);
}

TEST (InputRecorder, ChannelsAreMixedToMonoAndLongBlocksCutAt8192)
{
    InputRecorder r;
    passThrough (r);
    ASSERT_TRUE (r.prepare (48000.0, false));
    // 10000 samples exceed the 8192 limit, so the two counters must part: the plug-in count
    // follows what the host delivered, the other what was processed.
    std::vector<float> same (10000, 0.25f);
    const float* two[] = {same.data (), same.data ()};
    r.processPluginInput (two, 2, 10000);
    EXPECT_EQ (r.pluginInputCount.load (), 10000);
    EXPECT_EQ (r.inputSampleCount.load (), 8192) << "only the first 8192 samples are processed";
    std::vector<float> recent (8192);
    r.copyRecentInput (recent.data (), 8192);
    for (const float v : recent)
        ASSERT_FLOAT_EQ (v, 0.25f) << "two equal channels sum to the signal";

    const float* one[] = {same.data ()};
    r.processPluginInput (one, 1, 0);
    r.processPluginInput (nullptr, 1, 64);
    r.processPluginInput (one, 0, 64);
    EXPECT_EQ (r.pluginInputCount.load (), 10000) << "empty blocks are ignored";

    // Filled with ones, so the zeros counted afterwards must have been written by the call.
    std::vector<float> zeros ((size_t) InputRecorder::recentRingSize + 1, 1.0f);
    r.copyRecentInput (zeros.data (), (int) zeros.size ());
    EXPECT_EQ (std::count (zeros.begin (), zeros.end (), 0.0f), (std::ptrdiff_t) zeros.size ())
        << "more than the ring holds gives zeros";
}

TEST (InputRecorder, TheLevelWindowFollowsTheRate)
{
    struct Case
    {
        double rate;
        float ms;
        int samples;
    };
    // The window is rate times milliseconds, held between 16 and 1024 samples: 48000 * 0.021 =
    // 1008 and 8000 * 0.021 = 168 fit, 48000 * 0.1 = 4800 is cut to 1024, and 48000 * 0.0001 = 4.8
    // is raised to 16.
    for (const auto c :
         {Case{48000.0, 21.0f, 1008}, Case{8000.0, 21.0f, 168}, Case{48000.0, 100.0f, 1024}, Case{48000.0, 0.1f, 16}})
    {
        InputRecorder r;
        ASSERT_TRUE (r.prepare (c.rate, false));
        r.setLevelWindowMs (c.ms);
        EXPECT_EQ (r.tracker.levelWindow.load (), c.samples) << c.rate << " " << c.ms;
    }
}

TEST (InputRecorder, AHighRateDecimatesTheLiveTrackersPitchBuffer)
{
    for (const auto& [rate, decimation] : {std::pair{48000.0, 1}, std::pair{96000.0, 2}, std::pair{64000.0, 1}})
    {
        InputRecorder r;
        ASSERT_TRUE (r.prepare (rate, true));
        EXPECT_EQ (r.tracker.pitchDecimation.load (), decimation) << rate;
    }
    Collected got; // outlives the recorder, whose thread calls it
    InputRecorder r;
    passThrough (r);
    r.hopSize = 128;
    ASSERT_TRUE (r.prepare (96000.0, true));
    got.install (r);
    feed (r, sine (120.0, 96000.0, 96000 / 2));
    // Half a second at 96 kHz is 48000 samples, or 375 hops of 128, so 300 frames leaves some
    // slack.
    ASSERT_GE (got.waitFor (300), 300u);
    const std::lock_guard<std::mutex> l (got.lock);
    EXPECT_NEAR (got.frames.back ().pitchNote, hzToNote (120.0), 0.05) << "120 Hz is heard at 96 kHz";
}

// Above the tracker's range a tone must read as no pitch: its period's multiples would read it an
// octave or more low.
TEST (InputRecorder, ALiveToneAboveTheRangeIsNoPitchNeverAnOctaveLow)
{
    struct Case
    {
        double hz;
        bool heard;
    };
    for (const auto c : {Case{1046.5, false}, Case{1396.9, false}, Case{2500.0, false}, Case{880.0, true}})
    {
        Collected got;
        InputRecorder r;
        passThrough (r);
        r.hopSize = 128;
        ASSERT_TRUE (r.prepare (48000.0, true));
        got.install (r);
        feed (r, sine (c.hz, 48000.0, 48000 / 2));
        ASSERT_GE (got.waitFor (150), 150u) << c.hz;
        const std::lock_guard<std::mutex> l (got.lock);
        int voiced = 0, wrong = 0;
        // The first ten frames are left out of the pitch check. Half a note of tolerance is far
        // below the 12 notes of an octave error, so a reading at a multiple of the period counts
        // as wrong.
        for (size_t i = 10; i < got.frames.size (); ++i)
            if (got.frames[i].pitchNote > 0.0f)
            {
                ++voiced;
                wrong += std::abs (got.frames[i].pitchNote - hzToNote (c.hz)) > 0.5f ? 1 : 0;
            }
        EXPECT_EQ (wrong, 0) << c.hz << " Hz";
        // The share is taken of all frames, the skipped ones included: with 150 frames, more than
        // 112 of the 140 examined must be voiced.
        if (c.heard)
            EXPECT_GT (voiced, (int) got.frames.size () * 3 / 4) << c.hz << " Hz";
        else
            EXPECT_EQ (voiced, 0) << c.hz << " Hz";
    }
}

TEST (InputRecorder, TheAnalysisThreadTurnsInputIntoFramesEveryHop)
{
    Collected got;
    InputRecorder r;
    r.hopSize = 128;
    ASSERT_TRUE (r.prepare (48000.0, true));
    got.install (r);
    const int count = 48000;
    feed (r, sine (440.0, 48000.0, count, 0.3f));
    // The first frame needs 1024 samples and each further one 128 more: (48000 - 1024) / 128 + 1 =
    // 368. The last starts at 367 * 128 = 46976 and ends at 48000, the end of the input.
    const size_t expected = (size_t) ((count - 1024) / 128 + 1);
    EXPECT_EQ (got.waitFor (expected), expected);
    // Gives a surplus frame time to arrive, so the exact count below would catch it.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    const std::lock_guard<std::mutex> l (got.lock);
    ASSERT_EQ (got.frames.size (), expected) << "no frame before the window fills";
    for (size_t i = 0; i < got.frames.size (); ++i)
        ASSERT_EQ (got.frames[i].startSample, (std::int64_t) (i * 128));
    EXPECT_NEAR (got.frames.back ().pitchNote, 69.0, 0.03);
    EXPECT_EQ (r.frameCounter.load (), (int) expected);
    EXPECT_NEAR (r.latestPitch.load (), 69.0f, 0.03f);
    EXPECT_EQ (r.newestFrameEnd.load (), (std::int64_t) ((expected - 1) * 128 + 1024));
}

// The usable size is 65535 samples. The stalled thread has already emptied the fifo of the first
// 2048, so the second feed, 15 blocks of 4096 and one of 4095, fills it to the last sample without
// a drop.
TEST (InputRecorder, AFullFifoTakesExactlyItsUsableSizeAndCountsTheRest)
{
    Blocker blocker;
    InputRecorder r;
    ASSERT_TRUE (r.prepare (48000.0, true));
    blocker.install (r);
    feed (r, sine (300.0, 48000.0, 2048), 2048); // the thread takes these and stops at its first frame
    blocker.waitEntered ();
    feed (r, sine (300.0, 48000.0, 65535), 4096);
    EXPECT_EQ (r.droppedTotal.load (), 0);
    feed (r, sine (300.0, 48000.0, 512));
    EXPECT_EQ (r.droppedTotal.load (), 512) << "the next block is dropped in full";
    EXPECT_EQ (r.droppedSinceStart.load (), 512);
    // Without this the listener would still be looping when the recorder, declared last, is
    // destroyed first.
    blocker.release = true;
}

TEST (InputRecorder, SwappingTheListenerWaitsForARunningCall)
{
    std::atomic<bool> entered{false}, finished{false};
    InputRecorder r;
    ASSERT_TRUE (r.prepare (48000.0, true));
    r.setFrameListener (
        [&] (const PitchTracker::Frame&)
        {
            // Only the first call sleeps; later ones return at once, so the swap has a single slow
            // call to wait for.
            if (entered.exchange (true))
                return;
            std::this_thread::sleep_for (std::chrono::milliseconds (150));
            finished = true;
        });
    feed (r, sine (300.0, 48000.0, 2048));
    while (! entered.load ())
        std::this_thread::yield ();
    // The running call sets finished as its last act, 150 ms after entered. If the swap returned
    // early, finished would still be false.
    r.setFrameListener ({});
    EXPECT_TRUE (finished.load ()) << "the old listener was not destroyed while it ran";
}

TEST (InputRecorder, CapturedFramesKeepTheirPlaceWhenSamplesAreDropped)
{
    Blocker blocker;
    InputRecorder r;
    r.hopSize = 128;
    ASSERT_TRUE (r.prepare (48000.0, true));
    r.beginFrameCapture (4.0);
    EXPECT_TRUE (r.isCapturingFrames ());
    EXPECT_EQ (r.getCaptureStartBeat (), 4.0);
    blocker.install (r);
    feed (r, sine (300.0, 48000.0, 2048), 2048);
    blocker.waitEntered ();
    // A block is taken in part when it only partly fits. After 15 blocks 4095 places remain, so
    // the 16th loses 1 sample, the 17th all 4096 and the last its 703, which makes 4800.
    feed (r, sine (300.0, 48000.0, 65535 + 4800), 4096); // 4800 samples find no room
    EXPECT_EQ (r.droppedSinceStart.load (), 4800);
    blocker.release = true;
    const auto waitForFrames = [&r] (int count)
    {
        const auto until = Clock::now () + std::chrono::seconds (10);
        while (r.frameCounter.load () < count && Clock::now () < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    };
    const int accepted = 2048 + 65535;
    // Waits for 520 frames, by which time the fifo has drained; otherwise the next 4096 samples
    // could be dropped too and spoil the expected gap.
    waitForFrames ((accepted - 1024) / 128 + 1);
    feed (r, sine (300.0, 48000.0, 4096), 4096); // after the gap
    waitForFrames ((accepted + 4096 - 1024) / 128 + 1);
    // Capture is ended before the buffer is read, so the thread is no longer adding to it.
    r.endFrameCapture ();
    const auto n = r.getCapturedFrameCount ();
    ASSERT_EQ (n, (accepted + 4096 - 1024) / 128 + 1);
    EXPECT_EQ (r.getCapturedFrames ()[0].startSample, 0) << "taken before the drop was counted";
    // The thread sees the accepted samples as one unbroken run. Frame 527 starts at 67456, before
    // the gap at 67583, and stays there although its window reaches across; frame 528 starts at
    // 67584 and moves to 72384.
    for (std::int64_t i = 0; i < n; ++i)
    {
        const std::int64_t analysed = i * 128;
        // Frames of audio that came before the gap were analysed after it was counted: they keep their place.
        ASSERT_EQ (r.getCapturedFrames ()[i].startSample, analysed + (analysed >= accepted ? 4800 : 0)) << i;
    }
}

TEST (InputRecorder, SkippedPluginInputCountsAsInputAndMovesTheFramesAfterIt)
{
    InputRecorder r;
    r.hopSize = 128;
    r.skipPluginInput (100);
    EXPECT_EQ (r.pluginInputCount.load (), 0) << "nothing is counted before the recorder is armed";
    ASSERT_TRUE (r.prepare (48000.0, true));
    r.beginFrameCapture (0.0);
    feed (r, sine (300.0, 48000.0, 4096));
    r.skipPluginInput (3000); // a voice bus backlog read away
    r.skipPluginInput (0);
    feed (r, sine (300.0, 48000.0, 4096));
    EXPECT_EQ (r.pluginInputCount.load (), 4096 + 3000 + 4096);
    EXPECT_EQ (r.droppedTotal.load (), 3000);
    EXPECT_EQ (r.droppedSinceStart.load (), 3000);

    // Skipped samples are not analysed, so only the two feeds make frames: (8192 - 1024) / 128 + 1
    // = 57. Frame 31 stays at 3968, and frame 32, at 4096, moves to 7096.
    const int expected = (8192 - 1024) / 128 + 1;
    const auto until = Clock::now () + std::chrono::seconds (10);
    while (r.frameCounter.load () < expected && Clock::now () < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    r.endFrameCapture ();
    ASSERT_EQ (r.getCapturedFrameCount (), expected);
    for (int i = 0; i < expected; ++i)
    {
        const std::int64_t analysed = i * 128;
        // On the plug-in input timeline, where the timeline marks place them.
        ASSERT_EQ (r.getCapturedFrames ()[i].startSample, analysed + (analysed >= 4096 ? 3000 : 0)) << i;
    }
}

TEST (InputRecorder, TimelineMarksPairBeatsWithThePluginInputCount)
{
    InputRecorder r;
    ASSERT_TRUE (r.prepare (48000.0, false));
    // -1 stands for no mark yet, as 0 would be a valid input count.
    EXPECT_EQ (r.lastMarkCount.load (), -1);
    for (int b = 0; b < 1030; ++b)
    {
        // Fed before marking, so mark b carries the count (b + 1) * 256.
        feed (r, std::vector<float> (256, 0.0f), 256);
        r.markTimeline (b * 0.25);
    }
    EXPECT_EQ (r.timelineCounter.load (), 1030u);
    EXPECT_EQ (r.lastMarkBeat.load (), 1029 * 0.25);
    EXPECT_EQ (r.lastMarkCount.load (), 1030 * 256);
    EXPECT_EQ (r.getTimelineMark (1029).beat, 1029 * 0.25);
    // Marks share 1024 slots, so mark 1029 lands in slot 1029 - 1024 = 5 and replaces mark 5. Mark
    // 6 would be the next to go.
    EXPECT_EQ (r.getTimelineMark (5).inputCount, 1030 * 256) << "the newest overwrote the oldest";
    EXPECT_EQ (r.getTimelineMark (6).inputCount, 7 * 256) << "the ring keeps the newest 1024";
}

TEST (InputRecorder, APluginTakesInputSampleFindsItsBeatBetweenTheMarksAroundIt)
{
    InputRecorder r;
    ASSERT_TRUE (r.prepare (48000.0, false));
    feed (r, std::vector<float> (1000, 0.0f), 1000);
    r.beginFrameCapture (3.0); // the capture starts at input sample 1000
    // Blocks of 480 samples, 0.02 beat each (120 BPM at 48 kHz); the transport wraps back to beat
    // 1 after the fifth block.
    double beat = 3.0;
    for (int b = 0; b < 8; ++b)
    {
        feed (r, std::vector<float> (480, 0.0f), 480);
        beat = b == 4 ? 1.0 : beat + 0.02;
        r.markTimeline (beat);
    }
    // Marks: (1480, 3.02) (1960, 3.04) (2440, 3.06) (2920, 3.08) (3400, 1.0) (3880, 1.02) ...
    struct Case
    {
        std::int64_t position;
        double want;
        const char* what;
    };
    // Between two marks the beat is interpolated, unless it falls from one to the next; then it
    // runs on at the tempo, 2 / 48000 beat per sample at 120 BPM. So 3160, 240 samples after
    // (2920, 3.08), gives 3.09 and not a value between 3.08 and 1.0.
    const Case cases[] = {
        {1720, 3.03, "halfway between two marks"},
        {1480, 3.02, "on a mark"},
        {3160, 3.08 + 240 * 2.0 / 48000.0, "where the transport jumped back: on from the mark before"},
        {3640, 1.01, "after the wrap"},
        {4360 + 480 + 960, 1.06 + 960 * 2.0 / 48000.0, "past the newest mark, at the tempo"},
        {1240, 3.0 + 240 * 2.0 / 48000.0, "before every mark: from the capture start"},
    };
    for (const auto& c : cases)
        EXPECT_NEAR (beatAtInputSample (r, c.position, 120.0), c.want, 1e-9) << c.what;

    // Only the newest 1023 marks are read: the oldest slot is the one the audio thread fills next.
    for (int b = 0; b < 2000; ++b)
    {
        feed (r, std::vector<float> (480, 0.0f), 480);
        r.markTimeline (1.06 + (b + 1) * 0.02);
    }
    // 2008 marks exist, so this is mark 985, at sample 474280 and beat 20.62. Mark 984 is still in
    // its slot but must be ignored: 480 samples earlier the answer is 22.7, counted from the
    // capture start, where that mark would say 20.6.
    const auto oldest = r.getTimelineMark ((int) r.timelineCounter.load () - 1023);
    EXPECT_NEAR (beatAtInputSample (r, oldest.inputCount + 240, 120.0), oldest.beat + 0.01, 1e-9);
    EXPECT_NEAR (beatAtInputSample (r, oldest.inputCount - 480, 120.0),
                 3.0 + (double) (oldest.inputCount - 480 - 1000) * 2.0 / 48000.0, 1e-9)
        << "older positions go on from the capture start";
}

TEST (InputRecorder, TheLatencyProbeStampsTheFirstLoudBlock)
{
    InputRecorder r;
    passThrough (r);
    ASSERT_TRUE (r.prepare (48000.0, false));
    r.armLatencyProbe ();
    EXPECT_FLOAT_EQ (r.latencyProbeThreshold.load (), 0.06f) << "quiet input: the lowest threshold";
    // 0.05 stays under the 0.06 threshold, so the stamp keeps its unset value of 0 and the probe
    // stays armed for the louder block.
    feed (r, std::vector<float> (512, 0.05f));
    EXPECT_EQ (r.latencyProbeStamp.load (), 0);
    feed (r, std::vector<float> (512, 0.5f));
    EXPECT_NE (r.latencyProbeStamp.load (), 0);
    EXPECT_FALSE (r.latencyProbeArmed.load ());
    // Above a quiet room the threshold is 2.5 times the room's held peak, at most 0.4.
    for (const auto& [room, threshold] : {std::pair{0.01f, 0.06f}, std::pair{0.1f, 0.25f}, std::pair{0.3f, 0.4f}})
    {
        r.peakHold = room;
        r.armLatencyProbe ();
        EXPECT_FLOAT_EQ (r.latencyProbeThreshold.load (), threshold) << room;
    }
}

TEST (InputRecorder, TheBlockAllocatesNothing)
{
    Collected got;
    InputRecorder r;
    // Auto gain and the high cut are switched on so that their work in the block is measured too.
    r.conditioning.autoGain = true;
    r.conditioning.highCutHz = 4000.0f;
    ASSERT_TRUE (r.prepare (48000.0, true));
    got.install (r);
    const auto x = sine (220.0, 48000.0, 512 * 64);
    // One block goes through before counting starts, so set-up done on first use is not counted.
    // The signal is also built beforehand, as its vector allocates.
    feed (r, std::vector<float> (x.begin (), x.begin () + 512));
    test::AllocationScope scope;
    feed (r, x);
    r.markTimeline (1.0);
    EXPECT_EQ (scope.count (), 0u);
}
