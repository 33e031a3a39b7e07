#pragma once

#include "model/CurvePoints.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace quirkstave
{

/** One LFO span laid over part of a lane's curve. Times are beats. */
struct LaneLfo
{
    double t0 = 0.0, t1 = 0.0; // span, beats
    double v0 = 0.5, v1 = 0.5; // lane values at the span's ends
    int ai0 = -1, ai1 = -1;    // indices into the lane's CCP of the anchoring points
    double cy = 2.0;
    double dp = 2.0;
    bool tied = true, perp = false;
    AutomationCurve CSP, CDP, CEP; // shape, depth envelope, speed envelope
    AutomationCurve CGP;           // rendered curve over the span, t in beats
};

/** One MIDI controller (or pitch bend, channel pressure, mapped parameter) drawn over time. */
struct CCAutomationLane
{
    static constexpr int pitchBend = -1;
    static constexpr int channelPressure = -2;
    static constexpr int firstParameter = -1000; // -1000 - n drives mappable parameter n

    int id = 0;
    int cc = 1;
    juce::String auxText; // not stored in the sketch; the model only copies it
    int ch = 1;
    juce::String name;
    std::uint32_t color = 0;
    AutomationCurve CCP; // t in beats from the pattern start, v 0..1, kept sorted by t
    std::vector<LaneLfo> CCLFO;
    double defVal = 0.5; // the value where the lane has no points
    int auxIndex = -1;   // not stored; the model only copies it

    /** The lane's value at a beat. Any thread; no allocation. */
    double valueAt (double beat) const noexcept;
};

/** "Modulation Wheel" for 1 and so on; "CC" and the number for controllers without a name. */
juce::String ccControllerName (int cc);

/** Entry index mod 8 of the lane palette (ARGB); negative indices count from the end. */
std::uint32_t laneColourForIndex (int index) noexcept;

} // namespace quirkstave
