#pragma once

#include "gui/roll/pointer/RollPointerContext.h"
#include "model/CurvePoints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <utility>
#include <vector>

namespace quirkstave
{

class LaneMenus;
class RollClicks;
class RollGestures;
class RollLaneLfos;
class RollLanePanel;
class RollNoteDesign;
class RollPitchOps;
struct NoteData;

/** The presses and drags in the lane area of the expression panel while it shows the Pressure,
    Slide or Pan lane of the current note: points added (to every selected note), grabbed and
    dragged (alone or as a selection), deleted by a double press or a right press, box-selected,
    handles pulled, moved or taken off, segments bent, and the point, LFO and "Add LFO..." menus.
    One undo step per gesture. Message thread. */
class NoteLaneClicks
{
public:
    NoteLaneClicks (const RollPointerContext& c, RollClicks& clicks_, RollNoteDesign& design_, RollGestures& gestures_,
                    RollLaneLfos& laneLfos_, LaneMenus& laneMenus_, RollLanePanel& lanePanel_,
                    RollPitchOps& pitchOps_) noexcept
        : ctx (c), clicks (clicks_), design (design_), gestures (gestures_), laneLfos (laneLfos_),
          laneMenus (laneMenus_), lanePanel (lanePanel_), pitchOps (pitchOps_)
    {
    }

    /** Takes every press below the panel's header while a note lane shows (true). */
    bool press (juce::Point<float> p, const juce::ModifierKeys& mods, int clickCount);
    /** Carries a point, selection, handle, bend or box drag; false when none is under way. */
    bool drag (juce::Point<float> p, const juce::ModifierKeys& mods);
    bool release ();
    bool dragActive () const noexcept { return pointDrag || multiDrag || boxActive || handleDrag || segmentBend; }
    /** A long press on the handle tip being dragged (the target's point and side as the press
        armed them) links broken handles or breaks linked ones, with its toast. False when that
        handle is no longer held. */
    bool completeHandleHold (int targetId, int pointIndex, bool inSide);

    /** The lane shown: 0 pressure, 1 slide, 2 pan; -1 when the panel shows no note lane. */
    int shownLane () const noexcept;

    /** The hover hint of the note's point or curve in the shown lane under the pointer, with the
        reaches of a press; empty when neither lies there. Message thread. */
    juce::String noteLaneHover (const NoteData& note, juce::Point<float> p) const;

    /** Whether a press here would take a handle tip of a selected point of the selection's note.
        Message thread. */
    bool handleUnder (juce::Point<float> p) const;

private:
    const RollPointerContext ctx;
    // The other controllers it calls.
    RollClicks& clicks;
    RollNoteDesign& design;
    RollGestures& gestures;
    RollLaneLfos& laneLfos;
    LaneMenus& laneMenus;
    RollLanePanel& lanePanel;
    RollPitchOps& pitchOps;
    bool pointDrag = false, multiDrag = false, boxActive = false, handleDrag = false, segmentBend = false;
    bool handleInSide = false, handleFresh = false, handleAlt = false;
    int noteId = -1, pointIndex = -1;
    juce::Point<float> pressAt;
    std::vector<AutomationPoint> atPress;
    /** The selection and the grabbed point as the press found them, by their indices then. */
    std::set<int> selectedAtPress;
    int pressIndex = -1;
    double anchorT = 0.0, anchorV = 0.0;
    /** The points the press gave the other selected notes (note id, index): they follow the
        dragged point. */
    std::vector<std::pair<int, int>> laneLinkedPoints;
    /** When the drag last re-rendered the lanes' LFOs (0: not yet in this drag). */
    juce::uint32 lastRenderMs = 0;
    /** The LFOs of the dragged note and of every linked one follow their lanes, at most once per
        17 ms unless forced. */
    void rerenderLfos (bool force);

    juce::Rectangle<float> laneArea () const;
    const AutomationCurve* laneOf (const NoteData& note) const;
    juce::Point<float> pointPosition (const NoteData& note, const AutomationPoint& point) const;
    juce::Point<float> handleTip (const NoteData& note, const AutomationPoint& point, bool inSide) const;
    /** The selected point of the owner whose handle tip a press takes (its side in inSide): -1
        when a point of the owner lies within 7 px or no tip within 10 px. */
    int handleTipAt (const NoteData& owner, juce::Point<float> p, bool& inSide) const;
    double snapT (const NoteData& note, double t, bool alt) const;
    double snapV (double v, bool alt) const;
    void write (int id, const AutomationCurve& points);
    /** t held 0.001 inside the point's neighbours (0 and 1 at the ends). */
    static double timeBetweenNeighbours (const AutomationCurve& points, int index, double t);
    /** New notes in the Auto expression mode start from the value dragged last on a lane. */
    void rememberLaneValue (double v);
    void moveLinkedPoints (double t, double v);
    void dragHandle (const NoteData& note, AutomationCurve points, juce::Point<float> p,
                     const juce::ModifierKeys& mods);

    JUCE_DECLARE_NON_COPYABLE (NoteLaneClicks)
};

} // namespace quirkstave
