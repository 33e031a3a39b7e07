#pragma once

#include "gui/roll/pointer/RollPointerContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace quirkstave
{

class RollLanePanel;
struct LanePanelView;

/** What recording is armed for (notes, pitch bend, pressure, slide, pan and each CC lane) and
    the presses of the REC chip and its record-arm panel. The roll keeps every switch and mirrors
    each change to the processor. Message thread. */
class RecordArmClicks
{
public:
    RecordArmClicks (const RollPointerContext& c, RollLanePanel& lanePanel_) noexcept : ctx (c), lanePanel (lanePanel_)
    {
    }

    enum Stream
    {
        notes,
        pitchBend,
        pressure,
        slide,
        pan,
        numStreams
    };
    std::array<bool, numStreams> armed{true, true, true, true, false};
    /** Armed CC lanes by lane id. */
    std::map<int, bool> armedCcLanes;

    /** A clickable place of the panel as its painter lists it: kind 0 notes; 1 an expression
        stream (id 0 bend, 1 pressure, 2 slide, 3 pan); 2 a CC lane (id the lane id); 4 a
        controller to add a lane for and arm (-1 bend, -2 aftertouch, else the CC number). */
    struct RecArmHit
    {
        juce::Rectangle<float> area;
        int kind = 0, id = 0;
    };
    std::vector<RecArmHit> hits;
    juce::Rectangle<float> frame, closeBox;

    /** Mirrors a switch into the processor (empty without one): the stream, or the lane id with
        its stream -1. */
    std::function<void (int stream, int laneId, bool on)> mirror;

    /** Flips an expression stream's switch (also the RECORD EXPRESSION modal's). */
    void flip (int stream);
    bool isLaneArmed (int laneId) const;
    /** The lane panel's REC on its tab (1 Pressure, 2 Slide, 3 Pan, 4 the CC lane): flips the
        switch a take reads; false for a tab no stream stands behind (Velocity). */
    bool flipLane (int tab, int ccLaneId);
    /** Copies the switches into the lane panel's view, which draws its REC buttons from them. */
    void showIn (LanePanelView& view) const;

    /** The open panel's presses, then the REC chip's; true when one took the press. */
    bool press (juce::Point<float> p, const juce::ModifierKeys& mods);
    /** A new CC lane for the controller (-1 bend, -2 aftertouch, else the CC number), armed and
        shown, one undo step. */
    void addAndArmLane (int controller);

private:
    const RollPointerContext ctx;
    // The other controllers it calls.
    RollLanePanel& lanePanel;

    JUCE_DECLARE_NON_COPYABLE (RecordArmClicks)
};

} // namespace quirkstave
