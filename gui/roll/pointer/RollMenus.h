#pragma once

#include "model/NoteData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

namespace quirkstave
{

class DesignPanel;
class MenuCalls;
class NoteDesignPanel;
class RollAdjustTiming;
class RollEditCommands;
class RollGestures;
class RollKeyboardNotes;
class RollLaunchers;
class RollNoteDesign;
class RollNoteMenu;
class RollPaintTools;
class RollPainter;
class RollPitchOps;
class RollPointEditing;
class RollScanLayers;
class RollSimplify;
class RollToolWindows;
class RollTuningSnap;
class SaveAsPatternPanel;
struct RollPointerContext;

/** The controllers the menus open, ask and hand their results to. Message thread. */
struct RollMenuParts
{
    RollNoteMenu& noteMenu;
    RollPointEditing& pointEditing;
    RollLaunchers& launchers;
    RollAdjustTiming& adjustTiming;
    RollSimplify& simplify;
    RollPitchOps& pitchOps;
    RollTuningSnap& tuningSnap;
    RollToolWindows& toolWindows;
    RollPainter& painter;
    RollPaintTools& paintTools;
    RollEditCommands& editCommands;
    RollGestures& gestures;
    RollKeyboardNotes& keyboardNotes;
    RollNoteDesign& design;
    DesignPanel& designPanel;
    NoteDesignPanel& noteDesignPanel;
    SaveAsPatternPanel& saveAsPattern;
    RollScanLayers& scans;
};

/** The roll's context menus and the overlays that take the pointer before the tools: the click
    chain asks it whether an overlay is open, it builds the selection, ghost note, snap, grid
    settings and grid division menus, and their result handlers live here. Message thread. */
class RollMenus
{
public:
    /** c may be a context not yet built: it is only read after construction. */
    RollMenus (RollPointerContext& c, const RollMenuParts& p, MenuCalls& calls);

    //==================================================================== overlays
    /** The in-canvas modals that take every press while open, beside the ones the panels and the
        design panel keep; their painters set them and record their frames. */
    struct Overlays
    {
        bool mpeDefaults = false, setPitch = false, stretchToBpm = false;
    };
    Overlays overlays;
    /** The frames the last paint of the modals without presses of their own left; a press
        outside one closes its modal. */
    struct Frames
    {
        juce::Rectangle<float> setPitch, tuningSnap;
    };
    Frames frames;
    /** The open help bar's area (its painter records it). */
    juce::Rectangle<float> helpBarArea;
    /** Whether one of the overlays that stop the tools is open: the preferences, the design
        panel, the camera settings, the MPE defaults and record settings, Tuning Snap, Set Pitch,
        the playback settings, the export overlay, stretch-to-BPM or Adjust Timing. */
    bool anyOverlayOpen () const noexcept;
    /** The same, leaving out the MPE record settings modal. Message thread. */
    bool anyOverlayOpenButTheRecordModal () const noexcept;
    /** The same, leaving out the record settings modal and Set Pitch, which cover only their own
        frames. Message thread. */
    bool anyOverlayCoveringTheRoll () const noexcept;
    /** The note under the last press (-1 when none or when an overlay took it). */
    int hoveredNoteId = -1;

    //==================================================================== showing a menu
    enum class Kind
    {
        selection,
        ghostNote,
        laneLfo,
        snap,
        grid,
        pitchPoint,
        note,
        lanePoint,
        expressionGroup,
        extensions,
        scanPanel,
        savedThemes,
        pitchLfo
    };
    /** Shows a menu at the pointer and hands its result to the function later, while the roll
        still exists. Tests replace the showing: called with the menu and its kind instead. */
    void showMenu (const juce::PopupMenu& menu, Kind kind, std::function<void (int)> onResult,
                   juce::Rectangle<int> targetScreenArea = {}, int minimumWidth = 0);
    std::function<void (const juce::PopupMenu&, Kind, std::function<void (int)>)> menuShownOverride;
    /** Where the last menu was placed (screen; empty: at the pointer) and its least width. */
    juce::Rectangle<int> lastTargetScreenArea;
    int lastMinimumWidth = 0;

    //==================================================================== the note menus
    /** Opens the note menu later, when the roll still exists (a press held on a note). */
    void postNoteMenuLongPress ();
    /** Shows the note menu for the roll's pending request (RollNoteMenu); each call is counted. */
    void showNoteContextMenu ();
    int noteMenuRequests = 0;
    /** The pitch-point menu of the roll's point editing, at a screen area (empty: at the pointer);
        each request is counted. Message thread. */
    void showPitchPointMenu (int noteId, int pointIndex, juce::Rectangle<int> targetScreenArea = {});
    int pointMenuRequests = 0, pointMenuNoteId = -1, pointMenuPointIndex = -1;

    juce::PopupMenu buildGhostNoteMenu () const;
    void showGhostNoteMenu (int noteId);
    void handleGhostNoteMenuResult (int result, int noteId);

    juce::PopupMenu buildSelectionMenu (int clickedNoteId) const;
    void showSelectionMenu (int clickedNoteId);
    void handleNoteMenuResult (int result, int clickedNoteId);
    /** Sets every selected note to the typed pitch ("C5 +40", "Eb3 -20"): its points when it has
        any, else its key and micro-offset. False when the text names no pitch in 0..127. */
    bool applySetPitchText (const juce::String& text);
    /** A 12-note name with an optional octave (5 when absent; C5 is 60) and cents; nullopt when
        the text is not one. */
    static std::optional<double> parseNoteName (const juce::String& text);

    //==================================================================== snap, grid, division
    juce::PopupMenu buildSnapMenu () const;
    void handleSnapMenuResult (int result);
    juce::PopupMenu buildGridMenu () const;
    void handleGridMenuResult (int result);
    juce::PopupMenu showGridDivisionMenu () const;
    bool applyGridDivisionMenuResult (int result);
    juce::String gridDivisionLabel () const;
    /** A division typed into the pitch division dialog: 2..128, else ignored. */
    void applyCustomPitchDivision (int division);

    /** Sets the sketch's meter (numerator 1..32; denominator 1, 2, 4, 8, 16 or 32) when it may:
        the same meter, or nothing plays (neither the host nor the program). While something plays
        it says so in a toast and changes nothing (false). A change of the user's own stops the
        roll following the host's meter. Without a processor the roll keeps the meter itself.
        Message thread. */
    bool showHostTimeChangeNotice (int numerator, int denominator, bool fromHost);
    /** The MPE expression defaults mode (0 automatic). */
    int expressionDefaultsMode = 0;

    /** Opens a tool by the name the menus and the quick action bar give it ("Strum", "Chop",
        ...) through the roll's launchers; a name without one does nothing. The last 64 requests
        are kept in launcherRequests. */
    void requestLauncher (const juce::String& name);
    /** Adds a request to the record of the last 64 (a tool opened by its own code says so here). */
    void recordLauncherRequest (const juce::String& name);
    juce::StringArray launcherRequests;

private:
    RollPointerContext& ctx;
    const RollMenuParts parts;
    MenuCalls& rollCalls;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    void deleteSelection ();
    void copySelection ();
    void paste ();
    std::vector<int> selectedIdsInOrder () const;
    juce::String setPitchDefaultText () const;

    JUCE_DECLARE_NON_COPYABLE (RollMenus)
};

} // namespace quirkstave
