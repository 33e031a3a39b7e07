#pragma once

#include "gui/roll/pointer/RollPointerContext.h"
#include "model/CCAutomationLane.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quirkstave
{

class LaneMenus;
class RollClicks;
class RollGestures;
class RollLaneLfos;
class RollLanePanel;

/** The presses and drags in the lane area of the expression panel while it shows a CC lane:
    points added, grabbed and dragged (alone or as a selection), deleted by a right or double
    press, box-selected, and the lane's point, LFO and "Add LFO..." menus. A drag edits the roll's
    copy of the lanes and hands them to the model at most once per 17 ms; the release always does.
    Message thread. */
class CcLaneClicks
{
public:
    CcLaneClicks (const RollPointerContext& c, RollClicks& clicks_, RollGestures& gestures_, RollLaneLfos& laneLfos_,
                  LaneMenus& laneMenus_, RollLanePanel& lanePanel_) noexcept
        : ctx (c), clicks (clicks_), gestures (gestures_), laneLfos (laneLfos_), laneMenus (laneMenus_),
          lanePanel (lanePanel_)
    {
    }

    /** Takes every press below the panel's header while a CC lane shows (true). */
    bool press (juce::Point<float> p, const juce::ModifierKeys& mods, int clickCount);
    /** Carries a point drag, a selection move or a box; false when none is under way. */
    bool drag (juce::Point<float> p, const juce::ModifierKeys& mods);
    /** Ends them; the lanes go to the model when the drag changed them. */
    bool release ();
    bool dragActive () const noexcept { return pointDrag || multiDrag || boxActive || handleDrag || segmentBend; }
    /** A long press on the handle tip being dragged (the target's point and side as the press
        armed them) links broken handles or breaks linked ones, with its toast. False when that
        handle is no longer held. */
    bool completeHandleHold (int targetId, int pointIndex, bool inSide);

    /** A time and a value as the lane's SNAP has them (unless Alt): the beat on the grid, the
        value on steps of 0.05, 0.1 or 0.25 by the lane area's height. */
    double snapBeat (double beat, bool alt) const;
    double snapValue (double value, bool alt) const;

    /** Whether a press here would take a selected point's handle tip. Message thread. */
    bool handleUnder (juce::Point<float> p) const;
    /** The hover hint of the shown lane's point or curve under the pointer, with the reaches of a
        press; empty when neither lies there. Message thread. */
    juce::String hoverHint (juce::Point<float> p) const;

    /** The millisecond counter of the publish throttle (replaced in tests). */
    std::function<juce::uint32 ()> msCounter = [] { return juce::Time::getMillisecondCounter (); };
    /** How many times a drag handed the lane to the model. */
    int publishes = 0;

private:
    const RollPointerContext ctx;
    // The other controllers it calls.
    RollClicks& clicks;
    RollGestures& gestures;
    RollLaneLfos& laneLfos;
    LaneMenus& laneMenus;
    RollLanePanel& lanePanel;
    bool pointDrag = false, multiDrag = false, boxActive = false, dirty = false;
    /** A handle of a point follows the pointer (fresh ones are pulled out after 8 px, the side
        by the pointer's side of the press); a segment bends through the pointer. */
    bool handleDrag = false, handleInSide = false, handleFresh = false, handleAlt = false, segmentBend = false;
    juce::Point<float> pressAt;
    int laneId = -1, pointIndex = -1;
    std::vector<AutomationPoint> atPress;
    double anchorBeat = 0.0, anchorValue = 0.0;
    juce::uint32 lastPublishMs = 0;

    CCAutomationLane* shownLane ();
    const CCAutomationLane* shownLane () const;
    juce::Rectangle<float> laneArea () const;
    juce::Point<float> pointPosition (const AutomationPoint& point) const;
    int pointNear (const CCAutomationLane& lane, juce::Point<float> p, float reach) const;
    void clearSelection ();
    void select (int index, bool keepOthers);
    /** Sets a point, its LFO anchors following. */
    void movePoint (CCAutomationLane& lane, int index, double beat, double value);
    void deletePoint (int index);
    /** The shown lane to the model in place: whole, or only its LFO spans (the points went
        there through moveCCPoint). */
    void writeLane (const CCAutomationLane& lane, bool points);
    /** The view's copy of the lanes from the model; restarts the throttle. */
    void refreshView ();
    /** Where a point's handle tip is drawn. */
    juce::Point<float> handleTip (const AutomationPoint& point, bool inSide) const;
    /** The selected point whose handle tip is nearest the press in direction and distance, with
        its side; -1 when no tip lies within 10 px. */
    int handleTipAt (const CCAutomationLane& lane, juce::Point<float> p, bool& inSide) const;
    /** The handle tip a press takes: -1 when a point lies within 7 px or no tip within 10 px. */
    int handleUnder (const CCAutomationLane& lane, juce::Point<float> p, bool& inSide) const;
    /** The first segment whose curve at the pointer's beat lies within 12 px of it; -1 when none. */
    int segmentAt (const CCAutomationLane& lane, juce::Point<float> p) const;
    void dragHandle (CCAutomationLane& lane, juce::Point<float> p, const juce::ModifierKeys& mods);
    void dragSegment (CCAutomationLane& lane, juce::Point<float> p);
    /** A changed lane to the model; the view's copy follows when forced or when the throttle
        allows. */
    void publish (bool force);
    /** A handle or segment change to the model at every event, the lane's LFOs drawn again over
        it at the throttle's pace. */
    void publishBent (CCAutomationLane& lane, bool force);

    JUCE_DECLARE_NON_COPYABLE (CcLaneClicks)
};

} // namespace quirkstave
