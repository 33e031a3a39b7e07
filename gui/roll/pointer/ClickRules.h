#pragma once

#include "gui/roll/pointer/PressRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

class RollPitchOps;
struct RollPointerContext;

/** The rules the click chain's presses share. Message thread. */
namespace clickrules
{
constexpr double shortestNote = 1.0 / 32.0;
constexpr int auditionChannel = 16;

// The end zone of a plain note: within clamp (0.15 x width, 3, 6) px of its right edge.
inline float endZone (float width) noexcept
{
    return juce::jlimit (3.0f, 6.0f, 0.15f * width);
}

// Where the Cut tool's razor line meets x: on the grid, unless Alt is held.
float razorX (RollPointerContext& ctx, float x, bool alt);

// The Point tool on the camera path: a handle end within 10 px is grabbed (its point's handles
// become independent); a point within 10 px loses its handles, or, having none, has a mirrored
// pair pulled out of it.
bool pressCameraHandle (RollPointerContext& ctx, PressRecords& records, juce::Point<float> p);

// The grabbed camera path handle follows the pointer (Shift keeps the larger displacement only).
void dragCameraHandle (RollPointerContext& ctx, PressRecords& records, juce::Point<float> p, bool shift);

// A second press of a kind (middle, or Point tool and Alt) on a segment within 400 ms and 20 px
// of the last straightens it (true); otherwise the press is remembered as the last one.
bool straightenOnSecondPress (RollPointerContext& ctx, RollPitchOps& pitchOps, PressRecords::SegmentPress& last,
                              juce::uint32 now, juce::Point<float> p, int noteId, int segment);
} // namespace clickrules

} // namespace quirkstave
