#pragma once

#include "gui/paint/LfoGeometry.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/NoteData.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

class RollGestures;
class RollLfoWindow;
class RollMenus;
class RollPainter;
class RollPitchOps;

/** The pointer on a note's pitch LFOs: the presses on the edited LFO's controls (its depth-curve
    points and their handles, the speed locks, the rate handle, the depth line, the speed panel,
    the shape and flip buttons), the grid presses that make an LFO from a bracket or grab an LFO's
    handle, line or band, their drags (depth, cycles, curve points) and their release, and the
    double click on an LFO. The edited LFO is the view's active one; a grab only selects its LFO.
    One undo step per gesture, taken by its press. Message thread. */
class RollLfoGestures
{
public:
    RollLfoGestures (const RollPointerContext& c, RollGestures& gestures_, RollLfoWindow& lfoWindow_,
                     RollPainter& painter_, RollPitchOps& pitchOps_, RollMenus& menus_) noexcept
        : ctx (c), gestures (gestures_), lfoWindow (lfoWindow_), painter (painter_), pitchOps (pitchOps_),
          menus (menus_)
    {
    }

    /** The menu of one pitch LFO of a note at a screen point: "Edit LFO" (1), "Bake LFO to Points"
        (2), "Delete LFO" (3). Message thread. */
    void showPitchLfoMenu (int noteId, int lfoIndex, juce::Point<int> screen);
    /** What a chosen item does (0: nothing). Message thread. */
    void pitchLfoMenuResult (int result, int noteId, int lfoIndex);

    /** The press stage of the edited LFO: true when one of its controls took the press, or when
        the press missed them all and fell on nothing an LFO press goes on to (the edit ends). */
    bool editPress (juce::Point<float> p, juce::ModifierKeys mods, int clicks);
    /** The grid's LFO presses: a bracket makes a new LFO, a rate handle or depth line grabs its
        LFO, and (bandBody) a press on an LFO band off the notes grabs it. */
    bool gridPress (juce::Point<float> p, juce::ModifierKeys mods, bool bandBody);
    /** One drag event of an LFO gesture; false when none is under way. */
    bool drag (const juce::MouseEvent& e);
    /** Ends an LFO gesture; false when none was under way. */
    bool release (const juce::MouseEvent& e);
    /** A double click on the selected LFO's band (without Alt) adds a depth-curve point there; true
        when it did. */
    bool bandDoubleClick (const juce::MouseEvent& e);
    /** A double click in the grid on a depth line or a rate handle opens the LFO Generator on that
        LFO; true when it did. */
    bool doubleClick (const juce::MouseEvent& e);

    /** The hover of the brackets that make a new LFO: the hovered one is marked; true (with its
        hint and cursor) when the pointer is on one and on no bezier handle. */
    bool hoverGenesisBracket (juce::Point<float> p, juce::String& hint);
    /** The hover of the LFOs: the edited LFO's controls, the rate handles, the depth lines and the
        speed panel set the cursor and the hint; the hovered handle and line are marked. True when
        the move ends here. */
    bool hover (juce::Point<float> p, juce::ModifierKeys mods, juce::String& hint);

    /** Whether a press armed an LFO gesture that the drag carries. */
    bool gestureUnderway () const noexcept;
    /** The edit ends: no LFO is active and its speed panel closes; the LFO it selected is no longer
        selected. */
    void endEdit ();
    /** A press on none of the selected LFO's handle, depth line and band ends its selection (an
        edit open keeps it). Message thread. */
    void dropSelectionOff (juce::Point<float> p);
    /** Forgets an edit or a selection whose note is gone; with ofChangedRoll, also an edit left open
        while the roll's notes were replaced or their count changed (what a press does). Message
        thread. */
    void dropStaleEdit (bool ofChangedRoll = false);
    /** The roll's notes were replaced or their count changed: the edit open now is stale for the next
        press. Message thread. */
    void noteListChanged () noexcept;
    /** Whether an LFO of a note that still exists is being edited. */
    bool editOpen () const;
    /** Flips the start lock (endLock false) or the end lock of the selected LFO, one undo step. */
    void toggleSpeedLock (bool endLock);

    /** A new LFO whose depth the drag sets (from the press height). */
    int newLfoNoteId = -1, newLfoIndex = -1;
    float newLfoPressY = 0.0f;
    /** The body drag: mode 0 undecided (depth after 5 px), 1 depth, 2 cycles (from the rate handle). */
    struct Body
    {
        int noteId = -1, index = -1, mode = 0;
        bool handlePressed = false;
        juce::Point<float> press;
        PitchLfo lfo;
        PitchCurve points;
    } body;
    /** A depth-curve point (side 0) or one of its handles (-1 in, 1 out) follows the pointer. */
    int depthPointIndex = -1, depthHandleSide = 0;
    /** A rate-curve point of the speed panel follows the pointer. */
    int ratePointIndex = -1;

private:
    // The edit that was open when the roll's notes changed under it (-1: none).
    int staleEditNoteId = -1;
    const NoteData* editedNote (int& index) const;
    const NoteData* selectedNote (int& index) const;
    LfoGeometry geometry () const;
    void startBody (const NoteData& note, int index, juce::Point<float> p, int mode);
    /** The press's undo step for an LFO (the edited one unless given). */
    void takeUndo (int noteId = -1, int index = -1);
    /** Whether the open LFO Generator edits that LFO in place. */
    bool editedInWindow (int noteId, int index) const;
    /** After an edit of an LFO the open window edits: the window takes its settings. */
    void followInWindow (int noteId, int index);
    void refresh (int noteId);
    /** Screen positions of a depth-curve point's handles. */
    juce::Point<float> handleEnd (const NoteData& note, const PitchLfo& l, int k, bool inSide) const;
    bool pressSpeedPanel (const NoteData& note, int index, juce::Point<float> p, juce::ModifierKeys mods);
    void dragNewLfo (juce::Point<float> p);
    void dragDepthHandle (const NoteData& note, juce::Point<float> p);
    void dragDepthPoint (const NoteData& note, juce::Point<float> p, juce::ModifierKeys mods);
    void dragRatePoint (const NoteData& note, juce::Point<float> p, juce::ModifierKeys mods);
    void dragBody (const NoteData& note, juce::Point<float> p, juce::ModifierKeys mods);

    const RollPointerContext ctx;
    RollGestures& gestures;
    RollLfoWindow& lfoWindow;
    RollPainter& painter;
    RollPitchOps& pitchOps;
    RollMenus& menus;
    JUCE_DECLARE_NON_COPYABLE (RollLfoGestures)
};

} // namespace quirkstave
