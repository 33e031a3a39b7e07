/*
 * Turns one view of the transport and the engine into at most one seek, with a play or pause
 * beside it. The target is clamped to the clip, then jump and drift are measured, and the first
 * case that matches gives the reason. The target, time and play state stored at the end are what
 * the next step measures against.
 */
#include "video/VideoSyncPolicy.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

VideoSyncDecision VideoSyncPolicy::step (const VideoSyncInput& in)
{
    VideoSyncDecision d;
    const auto fd = in.frameDur > 0.0 ? in.frameDur : 1.0 / 30.0;
    // With a duration of 10 s and 0.04 s frames the last target is 9.96, the start of the last
    // frame; an unknown duration leaves the target practically unbounded.
    const auto lastValid = in.duration > 0.0 ? std::max (in.duration - fd, in.mediaStart) : 1e12;
    d.edge = in.mediaStart > in.target                         ? VideoSyncDecision::beforeStart
             : (in.duration > 0.0 && in.target >= in.duration) ? VideoSyncDecision::pastEnd
                                                               : VideoSyncDecision::inside;
    const auto clamped = std::min (std::max (in.target, in.mediaStart), lastValid);

    drift = driftTol = discResidual = discTol = cooldownLeft = 0.0;
    discontinuity = false;
    discTol = std::max (discontinuitySlack, 4.0 * fd);
    if (in.playing && lastPlaying && hasLast)
    {
        const auto elapsed = std::max (0.0, in.now - lastTime);
        // Last target 5.0 and 0.1 s elapsed predict 5.1; a target of 8.0 leaves 2.9, a jump.
        discResidual = in.target - (lastTarget + elapsed);
        discontinuity = std::abs (discResidual) > discTol;
    }
    drift = in.enginePos - in.target;
    // Frames of 0.04 s give 0.1 s; at 60 fps the floor of 0.06 s applies.
    driftTol = std::max (fd * driftTolFrames, driftTolMin);
    cooldownLeft = std::max (0.0, driftCooldown - (in.now - lastCmdTime));

    bool seek = false;
    if (in.playing)
    {
        lastScrubTarget = none;
        if (d.edge != VideoSyncDecision::inside)
        {
            d.pause = in.enginePlaying;
            // Parks once: later steps with the same clamped target stay quiet.
            if (lastSeekTarget == none || std::abs (lastSeekTarget - clamped) > 0.5 * fd)
            {
                seek = true;
                d.reason = VideoSyncDecision::boundary;
            }
        }
        else if (! in.enginePlaying)
        {
            seek = true;
            d.play = true;
            d.reason = VideoSyncDecision::start;
        }
        else if (discontinuity)
        {
            seek = true;
            d.reason = VideoSyncDecision::discontinuity;
        }
        else if (std::abs (in.enginePos - in.target) > driftTol && in.now - lastCmdTime >= driftCooldown)
        {
            seek = true;
            d.reason = VideoSyncDecision::drift;
        }
    }
    else
    {
        d.pause = in.enginePlaying;
        // Forgetting the scrub target makes the first step after playback seek to the exact
        // resting place.
        if (lastPlaying)
            lastScrubTarget = none;
        const bool moved = lastScrubTarget == none || std::abs (clamped - lastScrubTarget) > 0.25 * fd;
        const bool rested = lastScrubTarget == none || in.now - lastCmdTime >= scrubMinGap;
        if (moved && rested)
        {
            seek = true;
            d.reason = VideoSyncDecision::scrub;
            lastScrubTarget = clamped;
        }
    }
    if (seek)
    {
        d.seek = true;
        d.seekTo = clamped;
        lastSeekTarget = clamped;
        lastCmdTime = in.now;
    }
    lastTarget = in.target;
    lastTime = in.now;
    hasLast = true;
    lastPlaying = in.playing;
    return d;
}

} // namespace quirkstave
