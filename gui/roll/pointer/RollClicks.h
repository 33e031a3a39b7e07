#pragma once

#include "gui/paint/ToolBarLayout.h"
#include "gui/roll/pointer/PressRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace quirkstave
{

class BackgroundImagePanel;
class CcLaneClicks;
class ChromeClicks;
class ClickCalls;
class ScrubCalls;
class DesignPanel;
class ExportOverlay;
class HelpBarClicks;
class KeysColumnClicks;
class NoteDesignPanel;
class NoteLaneClicks;
class PreferencesClicks;
class QuickBarClicks;
class RecordArmClicks;
class RollAudition;
class RollCursors;
class RollDetune;
class RollDragAudition;
class RollDragOut;
class RollGestures;
class RollLanePanel;
class RollLaunchers;
class RollLfoGestures;
class RollLfoWindow;
class RollLink;
class RollMenus;
class RollNoteDesign;
class RollNoteMenu;
class RollNotices;
class RollPaintTools;
class RollPerform;
class RollPitchOps;
class RollPlaybackHeader;
class RollPointEditing;
class RollStampPalette;
class RollTick;
class RollToolWindows;
class RollTuningSnap;
class RulerClicks;
class SaveAsPatternPanel;
class SettingsModalClicks;
class ShortcutEditorClicks;
class StampSound;
struct ChordPaletteState;
struct NoteData;
struct RollPointerContext;
struct Stamp;

/** The controllers the click chain hands a press to, in the order it tries them, and those a
    tool's press arms or asks. Message thread. */
struct RollClickParts
{
    // The panels, modals and chrome that may take a press before the tools.
    RollNotices& notices;
    RollLink& link;
    RollPaintTools& paintTools;
    RollDetune& detuneTool;
    ChromeClicks& chromeClicks;
    RecordArmClicks& recordArm;
    QuickBarClicks& quickBar;
    SaveAsPatternPanel& saveAsPattern;
    HelpBarClicks& helpBar;
    PreferencesClicks& preferences;
    SettingsModalClicks& settingsModals;
    ShortcutEditorClicks& shortcutEditor;
    ExportOverlay& exportOverlay;
    DesignPanel& designPanel;
    BackgroundImagePanel& imagePanel;
    NoteDesignPanel& noteDesignPanel;
    RollLanePanel& lanePanel;
    CcLaneClicks& ccLane;
    NoteLaneClicks& noteLane;
    RollPlaybackHeader& playbackHeader;
    RulerClicks& ruler;
    KeysColumnClicks& keysColumn;
    RollTuningSnap& tuningSnap;
    RollPointEditing& pointEditing;
    RollStampPalette& stampPalette;
    // What the tools' presses arm, open, sound and ask.
    RollGestures& gestures;
    RollLfoGestures& lfoGestures;
    RollMenus& menus;
    RollNoteMenu& noteMenu;
    RollPerform& perform;
    RollPitchOps& pitchOps;
    RollNoteDesign& design;
    RollLaunchers& launchers;
    RollLfoWindow& lfoWindow;
    RollToolWindows& toolWindows;
    RollDragOut& dragOut;
    RollDragAudition& dragAudition;
    RollAudition& audition;
    StampSound& stampSound;
    ChordPaletteState& chordPaletteState;
    RollCursors& cursors;
    RollTick& tick;
};

/** The roll's click chain: a press is tested against the stages of the roll one after the other
    (the notice, the open modals and panels, the grid before the tools, the right presses, the
    tools), and the first that claims it acts. What a press arms for its drag and release is
    left in `records`. Message thread. */
class RollClicks
{
public:
    /** c may be a context not yet built: it is only read after construction. */
    RollClicks (RollPointerContext& c, const RollClickParts& p, ClickCalls& calls, ScrubCalls& scrub) noexcept
        : ctx (c), parts (p), rollCalls (calls), scrubCalls (scrub)
    {
    }

    /** The one entry of every press on the roll. */
    void handleMouseDown (const juce::MouseEvent& e);
    /** The alt + right scrub audition follows the pointer inside the note area (true while one
        runs); its release ends every note it started. */
    bool dragScrub (juce::Point<float> p);
    bool releaseScrub ();
    /** Carries on what a press armed: a right press dragged past its limit deletes its note and
        erases, the eraser stroke deletes what it crosses, a drawn note follows the pointer. */
    void handleMouseDrag (const juce::MouseEvent& e);
    /** Completes what a press armed: a quick timed right press deletes, a pending one opens its
        menu; strokes and draws end. */
    void handleMouseUp (const juce::MouseEvent& e);
    /** The tick's step: a timed right press held long enough opens its menu. */
    /** pressLengthMs: how long the releasing event says the button was down, which counts when the
        release is handled late (a busy message thread sees press and release together). */
    void openHeldContextMenus (juce::uint32 nowMsCounter, juce::int64 pressLengthMs = 0);
    /** A timed right press waits for its hold (the tick keeps running meanwhile). */
    bool timedPressPending () const noexcept { return records.timedNote.armed || records.timedPoint.armed; }

    PressRecords records;
    /** Pans the view with the drag that follows a middle press at a point (the drag code pans). */
    void startViewPan (juce::Point<float> at);
    /** The Stamp tool's chord placement: armed by a press on empty grid at its beat and row, the
        release places the chord; whether a Stamp press's other gesture (a note or selection move,
        a box, an erase, the Add chord or target-drop press) is under way, from its press to its
        release, which hides the ghosts; the note the chord audition follows (-1 none). */
    struct StampPlacement
    {
        bool placementArmed = false, stampGestureBusy = false;
        double placementBeat = 0.0;
        int placementRow = 60, chordSourceNote = -1;
    };
    StampPlacement stamp;
    /** The Pencil's sub-mode: 0 notes, 1 pan lane, 2 pressure lane, 3 slide lane. */
    int pencilSubMode = 0;
    /** The drawn note sounding as audition on channel 16 until the release, -1 when none (a
        grabbed note's audition is the gestures' auditionKey). */
    int previewNote = -1;
    /** The millisecond counter the timed presses read; tests step their own. */
    std::function<juce::uint32 ()> msCounter;
    juce::uint32 nowMs () const { return msCounter ? msCounter () : juce::Time::getMillisecondCounter (); }

    /** Whether the press holds the mouse modifier of an action (0 Highlight Select, 1 Add Pitch
        Points) as the shortcut registry binds it. */
    static bool modifierHeld (int action, const juce::ModifierKeys& mods);
    /** The tool icons of the header's tool row, as the paint lays them out. */
    ToolButtonLayout toolButtons () const;
    /** The lane band's baseline of a note (value 0), and the value a height stands for. */
    float laneBaseline (const NoteData& note) const;
    double laneValueAt (const NoteData& note, float y) const;
    /** The lane point under a position as the lane band draws it, within 8 px: (note id, index)
        or -1s; lane 1 pan, 2 pressure, 3 slide. Message thread. */
    std::pair<int, int> lanePointAt (juce::Point<float> p, int lane) const;

private:
    RollPointerContext& ctx;
    const RollClickParts parts;
    ClickCalls& rollCalls;
    ScrubCalls& scrubCalls;

    struct Press
    {
        juce::Point<float> p;
        juce::ModifierKeys mods;
        int clicks = 1;
        bool left () const noexcept { return mods.isLeftButtonDown (); }
        bool right () const noexcept { return mods.isRightButtonDown (); }
        bool middle () const noexcept { return mods.isMiddleButtonDown (); }
    };

    /** Records the curve segment under a plain left press for the release to select. */
    void recordPendingSegmentClick (const Press& press);
    bool prologue (const Press& press);
    void writePaintProbe (juce::Point<float> p);
    void startScrub (juce::Point<float> p);
    void scrubTo (juce::Point<float> p);
    void takeFocus (int hoveredNote);
    bool modalStages (const Press& press);
    bool inGrid (juce::Point<float> p) const;
    bool middlePress (const Press& press);
    bool toolIconPress (const Press& press);
    bool gridPressBeforeTools (const Press& press);
    /** The Pencil's selection frame: its handles scale the selected notes, a press on one of them
        moves them all; a press on no selected note turns the frame off (false then). */
    bool selectionFramePress (const Press& press);
    bool selectionFrameMove (const Press& press);
    /** Alt (or Add Pitch Points) on a handle tip of a selected point breaks it and drags it. */
    bool handleTipPress (const Press& press);
    /** The LFO and Chop buttons beside the selected pitch points. */
    bool pointButtonPress (const Press& press);
    /** A press on a smart-copy badge asks whether to unlink the copies. */
    bool unlinkBadgePress (const Press& press);
    void unlinkSmartCopies (const std::vector<int>& ids);
    /** Shift + right press on a note: a smart copy of it follows the pointer. */
    bool smartCopyPress (const Press& press);
    bool addPitchPointClick (const Press& press);
    void gridRightPress (const Press& press);
    /** A left press of the Pencil or Point tool on a pitch point grabs it. */
    bool pointPress (const Press& press);
    /** A press on a bezier handle tip of a pitch point: the handle is dragged (broken with Alt,
        and by the Point tool off the points) and a long press links or breaks it. */
    bool grabHandle (const Press& press, bool pointUnderPress);
    /** The camera path point being dragged follows the pointer; the path stays sorted by beat. */
    void dragCameraPoint (juce::Point<float> p, bool alt);
    void pencilPress (const Press& press);
    void selectPress (const Press& press);
    void cutPress (const Press& press);
    void cameraPathPress (const Press& press);
    /** Highlight Select on a note: a selected note (the current one included) leaves the
        selection, the current note passing to the first one left; another note joins it and
        becomes current. */
    void toggleInSelection (int id);
    /** The Brush tool: Highlight Select boxes or toggles notes, anything else starts a stroke. */
    void brushPress (const Press& press);
    /** The Perform tool: while the song plays the press records a take from the playhead, while
        it is stopped it only sounds the pitch under the pointer. */
    void performPress (const Press& press);
    /** The Pencil's lane sub-modes: a press grabs a lane point of the current note, adds one on
        its lane, or makes another note current; empty grid places nothing. */
    void lanePress (const Press& press);
    /** The grabbed lane point's value follows the pointer; false when none is grabbed. */
    /** A lane point drag of the Pencil's lane sub-modes (time snapped unless Alt, between its
        neighbours), or the lane's erase sweep; true when one is under way. */
    bool dragLanePoint (juce::Point<float> p, const juce::ModifierKeys& mods);
    void eraseLanePointAt (juce::Point<float> p);
    /** The ghost sweep walks from its last point to p in 3 px steps (at most 400): each note it
        meets, with the notes stacked exactly on it, is made a ghost, or back when the first note
        met was one; one undo step for the sweep, taken at its first change. */
    void sweepGhostsTo (juce::Point<float> p);
    void ghostSweepHit (int noteId);
    /** Alt on the head of another note while a note's last pitch point is selected joins the two
        (true when the press was that). */
    bool altClickJoin (const Press& press);
    /** The Stamp tool's left press in the grid: selects or moves notes, places the chosen pattern,
        or arms a chord placement. */
    void stampPress (const Press& press);
    /** The armed chord placement at the release: its notes from the placement beat, as long as
        the drag (the remembered chord length when shorter than a quarter beat), one undo step. */
    void placeChord (juce::Point<float> at, bool alt);
    /** The chosen pattern stamped at a beat and row, one undo step: its notes take the design
        source and their rows' colours and land on the tuning; the selection is left alone. */
    void placeSelectedPattern (const Stamp& pattern, double beat, int row);
    void startBoxSelection (const Press& press);
    void armMove (const NoteData& note, const Press& press, bool duplicate, bool takeUndo = true);
    /** The selection follows the pointer from a press on its note (one undo step). */
    void armSelectionMove (int noteId, const Press& press);
    void armResize (const NoteData& note, bool leftEdge);
    void drawNote (const Press& press);
    /** Adds a note at the pitch (its fine offset on an EDO grid) with the expression defaults, the
        source design and the row colour; the caller holds the undo step and the batch. */
    int addDrawnNote (double pitch, double beat, double length);

    /** Removes notes with one delete pop and one publication; no undo step (the caller's). */
    void removeNotes (const std::vector<int>& ids);
    void deleteNoteWithUndo (int id);
    void deletePitchPointWithUndo (int noteId, int index);
    void clearSelections ();
    void middleSegmentPress (const Press& press, int noteId, int segment);
    void audition (const NoteData& note, float x, bool drawn);
    /** The right-drag eraser's step at a point: deletes the note under it. */

    JUCE_DECLARE_NON_COPYABLE (RollClicks)
};

} // namespace quirkstave
