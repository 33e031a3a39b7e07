#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quirkstave
{
class RollViewCalls;
struct RollPointerContext;

/** The press the editor's tick finishes: a press on a pitch segment that neither moved nor was
    released within segmentHoldMs is taken back. The click dispatcher arms it; the tick calls the
    step after the notice fade (a right press held for its menu is the click dispatcher's timed
    press, gui/roll/pointer/RollClicks.h). Times are the millisecond counter's, so a change of the
    wall clock never takes a press back early or late. Message thread. */
class RollHeldPresses
{
public:
    RollHeldPresses (const RollPointerContext& c, RollViewCalls& vc);

    static constexpr juce::uint32 segmentHoldMs = 1300;

    struct SegmentPress
    {
        bool armed = false;
        int firstPoint = -1, secondPoint = -1;
        juce::uint32 pressMs = 0;
    };
    /** Armed after the press took its undo snapshot; a drag past 3 pixels or the release disarms it. */
    SegmentPress segmentPress;
    /** Set when a segment press was taken back; the gesture code reads and clears it. */
    bool segmentPressTimedOut = false;

    void cancelStuckSegmentPress ();

    /** The millisecond counter; tests step it. */
    std::function<juce::uint32 ()> clock;

private:
    const RollPointerContext& ctx;
    RollViewCalls& viewCalls;
};

} // namespace quirkstave
