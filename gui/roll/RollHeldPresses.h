#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quirkstave
{
class RollMenus;
class RollNoteMenu;
class RollViewCalls;
struct RollPointerContext;

/** The presses the editor's tick finishes: a right press held on a note or a pitch point opens
    its menu after menuHoldMs, and a press on a pitch segment that neither moved nor was released
    within segmentHoldMs is taken back. The click dispatcher arms them; the tick calls the two
    steps after the notice fade. Times are the millisecond counter's, so a change of the wall
    clock never opens a menu early or late. Message thread. */
class RollHeldPresses
{
public:
    RollHeldPresses (const RollPointerContext& c, RollMenus& m, RollNoteMenu& nm, RollViewCalls& vc);

    static constexpr juce::uint32 menuHoldMs = 250, segmentHoldMs = 1300;

    struct PendingMenu
    {
        bool armed = false;
        int noteIndex = -1, pointIndex = -1; // indices into the roll's notes and the note's points
        float x = 0.0f, y = 0.0f;
        juce::uint32 pressMs = 0;
    };
    PendingMenu pendingNoteMenu, pendingPointMenu;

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

    /** The note menu's request: the note index and the place it opens at. */
    struct MenuRequest
    {
        int noteIndex = -1, pointIndex = -1;
        float x = 0.0f, y = 0.0f;
    };
    MenuRequest noteMenuRequest;
    /** Every held press that opened the pitch-point menu. */
    std::vector<MenuRequest> pointMenuRequests;

    void cancelStuckSegmentPress ();
    void openHeldContextMenus ();

    /** The millisecond counter; tests step it. */
    std::function<juce::uint32 ()> clock;

private:
    const RollPointerContext& ctx;
    RollMenus& menus;
    RollNoteMenu& noteMenu;
    RollViewCalls& viewCalls;
    bool validNote (int index) const noexcept;
};

} // namespace quirkstave
