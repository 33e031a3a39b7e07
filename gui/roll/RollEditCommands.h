#pragma once

#include "model/NoteData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace quirkstave
{

class RollGestures;
class RollKeyboardNotes;
class RollLanePanel;
class RollPitchOps;
class RollTuningCalls;
class RollViewCalls;
struct RollPointerContext;

/** The edits the roll's keys make themselves: selection, the note clipboard, duplicate, delete,
    moving notes and pitch points with the arrow keys, the rebase key, zoom to fit and row
    scrolling. Each edit that changes the sequence takes one undo step first. Message thread. */
class RollEditCommands
{
public:
    RollEditCommands (RollPointerContext& c, RollLanePanel& l, RollPitchOps& p, RollKeyboardNotes& k, RollGestures& g,
                      RollViewCalls& vc, RollTuningCalls& tc) noexcept
        : ctx (c), lanePanel (l), pitchOps (p), keyboardNotes (k), gestures (g), viewCalls (vc), tuning (tc)
    {
    }

    void selectAll ();
    void selectNone ();
    /** The selected notes into the clipboard, starts relative to the earliest (or the ruler
        range's start); an empty selection empties it. */
    void copy ();
    /** The given notes into the clipboard, starts relative to `origin`; the one clipboard the
        roll's menus copy into too, so a menu's Copy pastes with Ctrl+V and the reverse. */
    void copyNotes (const std::set<int>& ids, double origin);
    void cut ();
    /** The clipboard at the playhead; linked: each copy joins its source's smart-link group. */
    void pasteNotesAtPlayhead (bool linked);
    /** Copies of the selection right after it, or right before it; false with no room before. */
    bool duplicate (bool before);
    void deleteSelection ();
    /** Left / Right with something selected: the grid step, a beat with Shift, a quarter step
        with Ctrl. */
    void nudgeSelectionInTime (bool right, juce::ModifierKeys mods);
    /** Up / Down with modifiers: pitch points when selected (or Alt), else the notes. */
    void movePitchPointsOrTranspose (bool up, juce::ModifierKeys mods);
    void transposeNotes (bool up, juce::ModifierKeys mods);
    /** Ctrl+Shift+Up / Down: copies a step away; again within 1.5 s moves those copies. */
    void duplicateTranspose (bool up);
    /** The first pitch point's whole semitones into the note number; false with nothing chosen. */
    bool rebaseSelection ();
    void zoomToFit ();
    /** A tenth of the visible rows: +1 down (the Down arrow), -1 up. */
    void scrollRowsByKey (int direction);
    /** After undo and redo: focus and selections fit the notes that remain. */
    void dropStaleHoverAndSelection ();

    /** (pitch, fine) one step of n from the note's pitch on the pitch grid. */
    std::pair<int, double> stepPitchOnGrid (const NoteData& note, int n) const;

    std::vector<NoteData> noteClipboard;
    /** The pattern the clipboard was copied from (its sequence's instance serial). */
    int noteClipboardPattern = 0;
    std::set<int> lastDuplicateIds;
    juce::uint32 lastDuplicateTime = 0;
    /** The millisecond counter (replaced in tests). */
    std::function<juce::uint32 ()> msCounter = [] { return juce::Time::getMillisecondCounter (); };

private:
    RollPointerContext& ctx;
    RollLanePanel& lanePanel;
    RollPitchOps& pitchOps;
    RollKeyboardNotes& keyboardNotes;
    RollGestures& gestures;
    RollViewCalls& viewCalls;
    RollTuningCalls& tuning;
    std::set<int> selectedOrFocused () const;
    bool hasPointSelection () const;
    double playheadBeat () const;
    void clearPointSelection ();
    void followTransposedNotes (const std::vector<NoteData>& before, int pitchChange);
};

} // namespace quirkstave
