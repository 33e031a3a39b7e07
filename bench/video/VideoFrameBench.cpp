// The message thread's share of showing a 1080p25 video in a 640 x 360 picture: taking the
// decoded frame (already scaled on the decode thread) and drawing it; and how long after a seek
// the sought frame can be shown.
#include "tests/video/VideoFixtures.h"
#include "video/VideoPlayer.h"
#include "video/VideoSyncPolicy.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{

using namespace quirkstave;

juce::File hdClip ()
{
    return test::videoFixture ("hd1080p25.mp4", {"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=25:d=4", "-c:v",
                                                 "libx264", "-pix_fmt", "yuv420p", "-preset", "veryfast"});
}

template <typename Condition>
bool waitFor (Condition condition, int ms = 5000)
{
    for (int waited = 0; waited < ms; ++waited)
    {
        if (condition ())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return false;
}

bool open (VideoPlayerWin& player)
{
    player.surfaceWidth = 640;
    player.surfaceHeight = 360;
    return player.openEngine (hdClip ().getFullPathName ()).isEmpty ()
           && waitFor ([&] { return player.metadataReady.load () && player.engine->readyState () == 4; });
}

void BM_ShowPlayingFrame (benchmark::State& state)
{
    VideoPlayerWin player;
    if (! open (player))
        return state.SkipWithError ("no video");
    juce::Image frame, picture (juce::Image::ARGB, 640, 360, true);
    player.play ();
    for (auto _ : state)
    {
        // Wait (untimed) a frame's time for the decoder's next frame, then time the message thread's part.
        std::this_thread::sleep_for (std::chrono::milliseconds (40));
        const auto start = std::chrono::steady_clock::now ();
        if (player.takeFrame (frame))
        {
            juce::Graphics g (picture);
            g.drawImage (frame.getClippedImage ({0, 0, player.shownWidth, player.shownHeight}),
                         {0.0f, 0.0f, 640.0f, 360.0f}, juce::RectanglePlacement::stretchToFit);
        }
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now () - start).count ());
        if (player.engine->isEnded ())
        {
            player.seek (0.0);
            player.play ();
        }
    }
    player.releaseEngine ();
}
BENCHMARK (BM_ShowPlayingFrame)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (60);

void BM_SeekToShownFrame (benchmark::State& state)
{
    VideoPlayerWin player;
    if (! open (player))
        return state.SkipWithError ("no video");
    juce::Image frame;
    double t = 0.5;
    for (auto _ : state)
    {
        t = t > 3.0 ? 0.3 : t + 0.77;
        const auto start = std::chrono::steady_clock::now ();
        player.seek (t);
        waitFor ([&] { return ! player.engine->isSeeking (); });
        player.takeFrame (frame);
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now () - start).count ());
    }
    player.releaseEngine ();
}
BENCHMARK (BM_SeekToShownFrame)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (20);

// 60 s of playback following a transport clock at 30 steps a second, as the editor's tick drives it:
// the largest drift after the start and how far the shown frame trails (counters).
void BM_DriftOverAMinute (benchmark::State& state)
{
    const auto clip =
        test::videoFixture ("minute640x360.mp4", {"-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=62", "-c:v",
                                                  "libx264", "-pix_fmt", "yuv420p", "-preset", "veryfast"});
    VideoPlayerWin player;
    player.surfaceWidth = 640;
    player.surfaceHeight = 360;
    if (player.openEngine (clip.getFullPathName ()).isNotEmpty ()
        || ! waitFor ([&] { return player.metadataReady.load () && player.engine->readyState () == 4; }))
        return state.SkipWithError ("no video");
    double maxDrift = 0.0, maxLag = 0.0;
    int driftSeeks = 0;
    for (auto _ : state)
    {
        VideoSyncPolicy policy;
        const auto t0 = std::chrono::steady_clock::now ();
        for (;;)
        {
            const auto now = std::chrono::duration<double> (std::chrono::steady_clock::now () - t0).count ();
            if (now > 60.0)
                break;
            VideoSyncInput in;
            in.target = now;
            in.playing = true;
            in.enginePos = player.engine->currentTime ();
            in.enginePlaying = player.isPlaying ();
            in.duration = player.duration ();
            in.frameDur = 0.04;
            in.now = now;
            const auto d = policy.step (in);
            if (d.pause)
                player.pause ();
            if (d.seek)
                player.seek (d.seekTo);
            if (d.play)
                player.play ();
            driftSeeks += d.reason == VideoSyncDecision::drift ? 1 : 0;
            if (now > 1.0)
            {
                maxDrift = std::max (maxDrift, std::abs (policy.drift));
                // How far the frame on show trails the transport (a frame lasts 40 ms).
                maxLag = std::max (maxLag, now - player.engine->shownFrameTime ());
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (33));
        }
    }
    state.counters["max_drift_ms"] = maxDrift * 1000.0;
    state.counters["drift_seeks"] = driftSeeks;
    state.counters["max_frame_lag_ms"] = maxLag * 1000.0;
    player.releaseEngine ();
}
BENCHMARK (BM_DriftOverAMinute)->Unit (benchmark::kSecond)->Iterations (1);

} // namespace
