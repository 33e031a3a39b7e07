#pragma once

#include "gui/roll/GamepadInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

class RollMenus;
class RollNoteDesign;
class RollSoundCalls;
class RollToolWindows;
class RollViewCalls;
struct RollPointerContext;
struct RollToolState;

/** Editing the roll with a game controller: the sticks and the D-pad move the cursor, the right
    stick zooms, A places, grabs, moves and lengthens notes, B deletes, the left trigger selects
    a box, Y opens the quick menu, X plays and stops, the bumpers change the tool and the stick
    buttons undo and redo. The roll hands it every poll. Message thread. */
class RollGamepad
{
public:
    RollGamepad (const RollPointerContext& c, RollToolState& t, RollMenus& m, RollNoteDesign& d, RollToolWindows& w,
                 RollSoundCalls& sc, RollViewCalls& vc) noexcept
        : ctx (c), toolState (t), menus (m), design (d), toolWindows (w), soundCalls (sc), viewCalls (vc)
    {
    }

    /** One poll of the controller with its button edges. */
    void handle (const GamepadState& state, const ButtonEdges& edges);
    /** The menu for the selection at the cursor: delete, copy, ghost, simplify, join. */
    void showQuickMenu ();
    /** What the quick menu's item does (1 delete, 2 copy, 3 ghost, 4 simplify, 5 join). */
    void quickMenuResult (int result);
    /** Deletes the selected notes as one undo step; without a selection clears the point
        selections. */
    void deleteSelection ();
    /** Steps the tool through Pencil, Point, Highlight, Cut, Brush and Stamp, wrapping; a tool
        outside them counts as Pencil. */
    void cycleTool (int step);

    /** The grid step (beats) the controller moves by at a zoom of pixelsPerBeat. Any thread. */
    static double stepBeats (float pixelsPerBeat) noexcept;

    /** Set by any use of the controller, cleared when it goes away: the cursor shows only then. */
    bool active = false;
    /** The latest poll, its button edges and the count of polls. */
    GamepadState lastState;
    ButtonEdges lastEdges;
    juce::int64 polls = 0;
    /** 0 none, 1 lengthening the note just made, 2 moving the grabbed note. */
    int holdMode = 0, holdFrames = 0;
    int grabbedId = -1, grabbedNote = -1, createdId = -1;
    double grabbedStart = -1.0, createdStart = -1.0;
    bool boxSelecting = false;
    double anchorBeat = 0.0;
    int anchorRow = 60;
    juce::int64 nextRepeatMs = 0;

    static constexpr int holdPolls = 12;
    static constexpr juce::int64 firstRepeatMs = 350, repeatMs = 70;
    static constexpr float triggerThreshold = 0.3f;

    /** The controller manager's stick speed factor, and what re-centres its sticks (the editor
        sets it). */
    float cursorSpeed = 1.0f;
    std::function<void ()> onRecentreSticks;
    /** The clock of the cursor and the D-pad repeats (ms); tests step it. */
    std::function<juce::int64 ()> clock;
    juce::int64 nowMs () const;

private:
    const RollPointerContext& ctx;
    RollToolState& toolState;
    RollMenus& menus;
    RollNoteDesign& design;
    RollToolWindows& toolWindows;
    RollSoundCalls& soundCalls;
    RollViewCalls& viewCalls;
    void moveCursorByPad (const GamepadState& state, const ButtonEdges& edges, double h);
    void pressA ();
    void holdA (const ButtonEdges& edges, double h);
    void boxSelect (const GamepadState& state);
    void undoOrRedo (bool redo);
    void selectOnly (int id);
    JUCE_DECLARE_NON_COPYABLE (RollGamepad)
};

} // namespace quirkstave
