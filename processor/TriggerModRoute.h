#pragma once

#include "model/CurvePoints.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave
{

/** One trigger modulation route: an incoming control of the trigger keys, shaped by a response
    curve, drives a target of the notes that trigger playback plays. The source, target and bind
    codes are interpreted by trigger playback. Edited on the message thread; the audio thread sees
    published copies. */
struct TriggerModRoute
{
    bool enabled = true;
    int source = 0;   // source kind: 1 pitch bend, 2 pressure, 3 CC 74, 4 channel-1 pitch bend, 5 controller
    int sourceCC = 1; // source controller number
    int target = 0;   // target kind: 1 pitch, 2 pressure, 3 slide, 4 controller, 5 velocity
    int targetCC = 1;
    bool override = false;
    double anchor = 0.5;
    int bind = 0;
    int boundCue = -1; // bound cue, -1 none
    std::vector<quirkstave::AutomationPoint> curve;
    double outMin = -12.0, outMax = 12.0;
    juce::String label; // the editor's own; not kept in the sketch

    /** A route without response points responds in a straight line from (0, 0) to (1, 1). */
    void ensureDefaultCurve ()
    {
        if (! curve.empty ())
            return;
        quirkstave::AutomationPoint last;
        last.t = 1.0;
        last.v = 1.0;
        curve = {quirkstave::AutomationPoint{}, last};
    }

    /** Pitch bends arrive as 14-bit values; every other source is 7-bit. */
    bool isFourteenBitSource () const noexcept { return source == 1 || source == 4; }
};

struct TriggerRouteRecord;
/** A route as the sketch stores it, and back (a stored route without points takes the straight
    curve). Any thread. */
TriggerRouteRecord triggerRouteRecordOf (const TriggerModRoute& route);
TriggerModRoute triggerRouteOf (const TriggerRouteRecord& record);

} // namespace quirkstave
