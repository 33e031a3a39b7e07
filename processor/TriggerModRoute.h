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
    bool En = true;
    int Src = 0; // source kind: 1 pitch bend, 2 pressure, 3 CC 74, 4 channel-1 pitch bend, 5 controller
    int CC = 1;  // source controller number
    int Tgt = 0; // target kind
    int TgtCC = 1;
    bool Ovr = false;
    double Anchor = 0.5;
    int Bind = 0;
    int BndCue = -1; // bound cue, -1 none
    std::vector<quirkstave::AutomationPoint> Curve;
    double OutMin = -12.0, OutMax = 12.0;
    juce::String label; // the editor's own; not kept in the sketch

    /** A route without response points responds in a straight line from (0, 0) to (1, 1). */
    void ensureDefaultCurve ()
    {
        if (! Curve.empty ())
            return;
        quirkstave::AutomationPoint last;
        last.t = 1.0;
        last.v = 1.0;
        Curve = {quirkstave::AutomationPoint{}, last};
    }

    /** Pitch bends arrive as 14-bit values; every other source is 7-bit. */
    bool isFourteenBitSource () const noexcept { return Src == 1 || Src == 4; }
};

struct TriggerRouteRecord;
/** A route as the sketch stores it, and back (a stored route without points takes the straight
    curve). Any thread. */
TriggerRouteRecord triggerRouteRecordOf (const TriggerModRoute& route);
TriggerModRoute triggerRouteOf (const TriggerRouteRecord& record);

} // namespace quirkstave
