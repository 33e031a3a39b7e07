#pragma once

#include "gui/paint/LanePanelState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>

namespace quirkstave
{

class RollCcLanes;
class RollExpressionPanel;
class RollGestures;
class RollMenus;
class RollSimplify;
class RollToolWindows;
class RollViewCalls;
struct RollPointerContext;

/** The expression lane panel under the note grid: opening and closing it, its strip's controls,
    the header's resize edge and ruler, the velocity stalks' drag and the tab row's wheel. Its
    state is the view's (RollView::lanePanel) so the painter reads it as it is; the rectangles it
    hit-tests are those of the last paint. Message thread. */
class RollLanePanel
{
public:
    RollLanePanel (const RollPointerContext& c, RollToolWindows& w, RollSimplify& s, RollMenus& m,
                   RollExpressionPanel& e, RollCcLanes& cc, RollGestures& g, RollViewCalls& vc) noexcept
        : ctx (c), toolWindows (w), simplify (s), menus (m), expression (e), ccLaneMenus (cc), gestures (g),
          viewCalls (vc)
    {
    }

    LanePanelView& state () noexcept;
    const LanePanelView& state () const noexcept;

    //==================================================================== open and closed
    /** Flips the open flag; the reveal then slides. */
    void toggle ();
    /** Sets the open flag and jumps the reveal to its end (restoring saved state). */
    void setOpen (bool open);
    bool isOpen () const noexcept;
    /** Shows a CC lane (opening the panel when it is closed). */
    void showCcLane (int laneId);
    /** The CC lane whose points move with notes that are dragged, quantized or stretched: the lane
        shown on the open panel's CC tab while its LOCK is on; -1 otherwise. Message thread. */
    int lockedCcLane () const noexcept;

    /** The tick's step: the strip's height follows the UI scale. */
    void tick ();
    /** Before a paint: the facts the painter shows (labels, the resize setting, the Expression
        tool's lock) and the active CC lane check (a lane that went makes the Velocity tab
        current). */
    void refreshView ();

    //==================================================================== the pointer
    /** A press in the strip, the header or the velocity lane; true when the panel took it. */
    bool press (juce::Point<float> p, const juce::ModifierKeys& mods);
    /** Carries on a resize, a velocity drag or a ruler drag; true when one is under way. */
    bool drag (juce::Point<float> p, const juce::ModifierKeys& mods);
    void release ();
    /** The wheel over the tab row scrolls it; true when it did. */
    bool wheel (juce::Point<float> p, const juce::MouseWheelDetails& wheel);
    /** A resize, a velocity drag, a point drag, a box or a ruler drag of the panel is under way. */
    bool dragActive () const noexcept;

    /** How often each lane menu was asked for (the CC lane menu, the lane source chooser, the
        pressure output menu) and the simplify chip. */
    struct Requests
    {
        int ccLaneMenu = 0, laneSourceMenu = 0, pressureOutputMenu = 0, simplify = 0;
        int lastCcLaneMenuId = -1;
    };
    Requests requests;

    /** The recorder's switches behind REC on the lanes a take writes into (Pressure, Slide, Pan and
        the CC lanes), so the button arms what the REC panel and the Record menu arm. `flip` is true
        when it took the lane; `show` copies the switches into the panel's view. Empty: the panel
        keeps its own. Message thread. */
    struct RecordArms
    {
        std::function<bool (int tab, int ccLaneId)> flip;
        std::function<void (LanePanelView&)> show;
    };
    RecordArms recordArms;

private:
    const RollPointerContext& ctx;
    RollToolWindows& toolWindows;
    RollSimplify& simplify;
    RollMenus& menus;
    RollExpressionPanel& expression;
    RollCcLanes& ccLaneMenus;
    RollGestures& gestures;
    RollViewCalls& viewCalls;

    /** True when the press is the panel's: a control, or anywhere on the open strip. */
    bool pressStrip (juce::Point<float> p, const juce::ModifierKeys& mods);
    void pressHeader (juce::Point<float> p, const juce::ModifierKeys& mods);
    bool pressVelocity (juce::Point<float> p);
    /** The velocity drag's undo step is taken (by the press when it set a stalk). */
    bool velocityUndoTaken = false;
    /** The stroke has reached a stalk: from then on only the stalk under the pointer is set. */
    bool velocityStalkPainted = false;
    /** The notes whose velocity a layer shaped when the Strike drag began. */
    std::set<int> velocityLayerNotes;
    /** Says how many of those the drag left without their layer. */
    void noticeNotesLeftVelocityShape ();
    void setVelocityFromY (float y);
    double rulerPosition (float x, bool alt, int& noteId) const;
    void finishRuler ();
    /** Whether the Expression tool lets the panel show this tab's lane. */
    bool toolAllowsTab (int tab) const;

    JUCE_DECLARE_NON_COPYABLE (RollLanePanel)
};

} // namespace quirkstave
