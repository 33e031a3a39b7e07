#pragma once

namespace quirkstave
{

/** One sync step's view of the transport and the engine (engine seconds). */
struct VideoSyncInput
{
    double target = 0.0;
    bool playing = false;
    double enginePos = 0.0;
    bool enginePlaying = false;
    double duration = 0.0;
    double mediaStart = 0.0;
    double frameDur = 0.0;
    double now = 0.0;
};

/** What one step asks of the engine: pause, then seek, then play. */
struct VideoSyncDecision
{
    enum Edge
    {
        inside = 0,
        beforeStart = 1,
        pastEnd = 2
    };
    enum Reason
    {
        none = 0,
        start = 1,
        scrub = 2,
        discontinuity = 3,
        drift = 4,
        boundary = 5
    };

    bool seek = false;
    double seekTo = 0.0;
    bool play = false;
    bool pause = false;
    int edge = inside;
    int reason = none;
};

/** Decides how the video follows the transport: plays along while it plays (corrected on jumps and
    drift beyond tolerance), scrubs to the beat's frame while it stands still, parks on the first or
    last frame outside the video. A pure function of its input and its memory. Message thread. */
struct VideoSyncPolicy
{
    static constexpr double none = -1e300;

    double driftTolFrames = 2.5;
    double driftTolMin = 0.06;
    double driftCooldown = 1.0;
    double scrubMinGap = 0.06;
    double discontinuitySlack = 0.2;

    bool hasLast = false;
    bool lastPlaying = false;
    double lastTarget = 0.0;
    double lastTime = 0.0;
    double lastCmdTime = -1e9;
    double lastSeekTarget = none;
    double lastScrubTarget = none;

    // Results of the last step.
    double drift = 0.0;
    double driftTol = 0.0;
    double discResidual = 0.0;
    double discTol = 0.0;
    double cooldownLeft = 0.0;
    bool discontinuity = false;

    VideoSyncDecision step (const VideoSyncInput& in);

    /** Forgets the last step and the last targets so that the next step seeks. */
    void forgetTargets () noexcept
    {
        hasLast = false;
        lastSeekTarget = none;
        lastScrubTarget = none;
    }
};

} // namespace quirkstave
