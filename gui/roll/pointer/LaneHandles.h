#pragma once

#include "model/CurvePoints.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace quirkstave
{

/** Keeps both handle heights of a 0..1 curve point inside the range: each within
    [-value, 1 - value]. Any thread. */
inline void clampHandleHeights (AutomationPoint& point) noexcept
{
    point.hiy = juce::jlimit (-point.v, 1.0 - point.v, point.hiy);
    point.hoy = juce::jlimit (-point.v, 1.0 - point.v, point.hoy);
}

/** A lane point's handle pulled to (dx, dy) (time and value units): a fresh pull makes the
    handles unbroken, an Alt one broken; an unbroken point mirrors the other handle; both y values
    stay inside the value range, and a point whose handles stop cancelling becomes broken. Any
    thread. */
inline void pullLaneHandle (AutomationPoint& q, double dx, double dy, bool inSide, bool fresh, bool alt) noexcept
{
    if (fresh)
        q.broken = false;
    else if (alt)
        q.broken = true;
    (inSide ? q.hix : q.hox) = dx;
    (inSide ? q.hiy : q.hoy) = dy;
    if (! q.broken)
    {
        (inSide ? q.hox : q.hix) = -dx;
        (inSide ? q.hoy : q.hiy) = -dy;
    }
    clampHandleHeights (q);
    if (! q.broken && std::abs (q.hiy + q.hoy) > 1.0e-6)
        q.broken = true;
}

/** Re-links the two handles of one point in place: the held one (the in-handle when inSide)
    keeps its value, the other turns to point the opposite way. Any thread. */
inline void mirrorHandlesFromSide (bool inSide, double& hix, double& hiy, double& hox, double& hoy) noexcept
{
    if (inSide)
        hox = -hix, hoy = -hiy;
    else
        hix = -hox, hiy = -hoy;
}

/** What a long press on a handle tip does to its lane point: broken handles are linked again
    (mirrored from the held side, both tips kept inside the value range); linked ones become
    independent, their values untouched. True when it linked them. Any thread. */
inline bool toggleHeldLaneHandles (AutomationPoint& q, bool inSide) noexcept
{
    if (! q.broken)
    {
        q.broken = true;
        return false;
    }
    mirrorHandlesFromSide (inSide, q.hix, q.hiy, q.hox, q.hoy);
    clampHandleHeights (q);
    q.broken = false;
    return true;
}

/** How well a press takes a handle tip: 3 x the cosine at the tip between the directions to its
    point and to the press, minus the distance; a tip pointing back at its point wins. Any thread. */
inline float laneHandleTipScore (juce::Point<float> point, juce::Point<float> tip, juce::Point<float> press) noexcept
{
    const auto toPoint = point - tip, toPress = press - tip;
    const float a = toPoint.getDistanceFromOrigin (), b = toPress.getDistanceFromOrigin ();
    const float c = a > 0.5f && b > 0.5f ? (toPoint.x * toPress.x + toPoint.y * toPress.y) / (a * b) : 0.0f;
    return 3.0f * c - tip.getDistanceFrom (press);
}

} // namespace quirkstave
