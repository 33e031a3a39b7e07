/*
 * Feeds VideoSyncPolicy made-up transport and engine states and compares its decisions: seek,
 * play, pause, and the edge and reason that go with them. A scenario runs its steps in order on
 * one policy, which remembers earlier commands and targets, so a step can't be moved or removed
 * without changing what the later ones should give. Time comes in as a plain number of seconds, so
 * gaps and cooldowns are exact and nothing waits.
 */
#include "video/VideoSyncPolicy.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{

// The defaults describe a video of 10 s that starts at 0 and runs at 25 fps; a test passes only
// what differs.
VideoSyncInput input (double target, bool playing, double enginePos, bool enginePlaying, double now,
                      double duration = 10.0, double mediaStart = 0.0, double frameDur = 0.04)
{
    VideoSyncInput in;
    in.target = target;
    in.playing = playing;
    in.enginePos = enginePos;
    in.enginePlaying = enginePlaying;
    in.now = now;
    in.duration = duration;
    in.mediaStart = mediaStart;
    in.frameDur = frameDur;
    return in;
}

struct Expect
{
    bool seek;
    double seekTo;
    bool play, pause;
    int edge, reason;
};

void check (const VideoSyncDecision& d, const Expect& e, const char* what)
{
    EXPECT_EQ (d.seek, e.seek) << what;
    // seekTo counts only when a seek is expected, so the 0 in rows without one is a filler.
    if (e.seek)
    {
        EXPECT_NEAR (d.seekTo, e.seekTo, 1e-12) << what;
    }
    EXPECT_EQ (d.play, e.play) << what;
    EXPECT_EQ (d.pause, e.pause) << what;
    EXPECT_EQ (d.edge, e.edge) << what;
    EXPECT_EQ (d.reason, e.reason) << what;
}

// Each scenario is a run of steps on one policy.
struct Step
{
    const char* what;
    VideoSyncInput in;
    Expect expect;
};

void runScenario (std::initializer_list<Step> steps)
{
    VideoSyncPolicy policy;
    for (const auto& s : steps)
        check (policy.step (s.in), s.expect, s.what);
}

using D = VideoSyncDecision;

TEST (VideoSyncPolicy, ScrubsAndParksOutsideTheVideo)
{
    // The target of -1 is clamped to the media start, 0.08. A quarter frame is 0.04 / 4 = 0.01 s:
    // the move to 0.085 is 0.005 and too small, the one to 0.2 is 0.12 and scrubs. That command
    // came at 4.0, so 4.03 is still inside the 0.06 s gap and 4.07 is past it.
    runScenario ({
        {"stopped before the start: one scrub to the first frame",
         input (-1.0, false, 0.3, false, 1.0, 10, 0.08),
         {true, 0.08, false, false, D::beforeStart, D::scrub}},
        {"beat unmoved: no further seek",
         input (-1.0, false, 0.08, false, 2.0, 10, 0.08),
         {false, 0, false, false, D::beforeStart, D::none}},
        {"moved by a quarter frame or less: none",
         input (0.085, false, 0.08, false, 3.0, 10, 0.08),
         {false, 0, false, false, D::inside, D::none}},
        {"moved more: scrub",
         input (0.2, false, 0.08, false, 4.0, 10, 0.08),
         {true, 0.2, false, false, D::inside, D::scrub}},
        {"moved again within 0.06 s of the last command: held",
         input (0.5, false, 0.2, false, 4.03, 10, 0.08),
         {false, 0, false, false, D::inside, D::none}},
        {"after the gap: scrub",
         input (0.5, false, 0.2, false, 4.07, 10, 0.08),
         {true, 0.5, false, false, D::inside, D::scrub}},
    });
}

TEST (VideoSyncPolicy, PlaysAlongAndCorrectsJumpsAndDrift)
{
    // The drift tolerance is 2.5 frames, here 2.5 * 0.04 = 0.1 s: 2.1 - 2.005 = 0.095 stays below
    // it, 3.12 - 3.0 = 0.12 exceeds it. After the drift seek at 12.12 the same error at 12.62 has
    // to wait. The target's fall from 3.74 to 0.5 doesn't: it seeks at 12.8, only 0.68 s after
    // that command.
    runScenario ({
        {"transport starts: seek and play",
         input (1.0, true, 0.0, false, 10.0),
         {true, 1.0, true, false, D::inside, D::start}},
        {"95 ms behind at 25 fps: within tolerance",
         input (2.1, true, 2.005, true, 11.1),
         {false, 0, false, false, D::inside, D::none}},
        {"120 ms behind, last command over 1 s ago: drift seek",
         input (3.12, true, 3.0, true, 12.12),
         {true, 3.12, false, false, D::inside, D::drift}},
        {"the same drift 0.5 s later: cooling down",
         input (3.74, true, 3.62, true, 12.62),
         {false, 0, false, false, D::inside, D::none}},
        {"loop wrap within the cooldown: discontinuity",
         input (0.5, true, 3.8, true, 12.8),
         {true, 0.5, false, false, D::inside, D::discontinuity}},
        {"stopping pauses and scrubs at once",
         input (0.6, false, 0.6, true, 12.9),
         {true, 0.6, false, true, D::inside, D::scrub}},
    });
}

TEST (VideoSyncPolicy, PlayingPastTheEndParksOnTheLastFrame)
{
    // The parking place is one frame before the end: 10 - 0.04 = 9.96. With a duration of 10.1 it
    // moves to 10.06, a shift of 0.1 against the half frame of 0.02, so the policy seeks again
    // although the transport was past the end all along.
    runScenario ({
        {"past the end: pause, park on duration - frame",
         input (11.0, true, 9.9, true, 1.0),
         {true, 9.96, false, true, D::pastEnd, D::boundary}},
        {"still past: the same frame, no seek",
         input (11.5, true, 9.96, false, 1.5),
         {false, 0, false, false, D::pastEnd, D::none}},
        {"duration grows by more than half a frame: re-park",
         input (12.0, true, 9.96, false, 2.0, 10.1),
         {true, 10.06, false, false, D::pastEnd, D::boundary}},
    });
}

TEST (VideoSyncPolicy, DefaultsWithoutFrameRateOrDuration)
{
    VideoSyncPolicy policy;
    auto d = policy.step (input (5000.0, false, 0, false, 1.0, 0.0, 0.0, 0.0));
    EXPECT_EQ (d.edge, D::inside) << "no duration: no past-end edge";
    EXPECT_DOUBLE_EQ (d.seekTo, 5000.0) << "the upper bound is 1e12";
    EXPECT_DOUBLE_EQ (policy.driftTol, 2.5 / 30.0) << "a frame of 1/30 s";
    EXPECT_DOUBLE_EQ (policy.discTol, 0.2);
    // One second later, so the gap between commands plays no part. The target moves by 0.25 / 30 =
    // 0.00833 s plus a microsecond, just over the step.
    d = policy.step (input (5000.0 + 0.25 / 30.0 + 1e-6, false, 0, false, 2.0, 0.0, 0.0, 0.0));
    EXPECT_TRUE (d.seek) << "a quarter of 1/30 s is the scrub step";
}

} // namespace
} // namespace quirkstave
