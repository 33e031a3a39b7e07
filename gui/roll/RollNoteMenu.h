#pragma once

#include "model/NoteData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quirkstave
{

class NoteDesignPanel;
class NoteMenuCalls;
class RollExtensions;
class RollLaunchers;
class RollLfoWindow;
class RollMenus;
class RollNoteDesign;
class RollEditCommands;
class RollGestures;
class RollPainter;
class RollPitchOps;
class RollPointEditing;
class RollToolWindows;
class RollViewCalls;
class RulerClicks;
struct RollPointerContext;

/** The controllers the note menu's items hand their work to. */
struct RollNoteMenuParts
{
    RulerClicks& ruler;
    RollPainter& painter;
    RollEditCommands& editCommands;
    RollPitchOps& pitchOps;
    RollGestures& gestures;
    RollLaunchers& launchers;
    RollLfoWindow& lfoWindow;
    RollMenus& menus;
    RollExtensions& extensions;
    RollNoteDesign& design;
    NoteDesignPanel& noteDesignPanel;
    RollPointEditing& pointEditing;
    RollToolWindows& toolWindows;
};

/** What the note menu keeps from the moment it was built; its result works from these. */
struct NoteMenuContext
{
    int noteId = -1;
    int underneathId = -1;
    bool hiddenDuplicates = false;          // some note lies under a duplicate of itself
    int segmentStart = -1, segmentEnd = -1; // the LFO range around the click
    bool wholeNoteSegment = false;          // fewer than two pitch points: the range is 0..1
    int lfoIndex = -1;                      // the clicked note's pitch LFO under the click
    int clickSegmentStart = -1, clickSegmentEnd = -1;
    double clickBeat = 0.0;
    int clickNoteNumber = 60;
    juce::Component::SafePointer<juce::Component> roll;
};

/** The menu a right press held on a note opens: whole-note edits, pitch-curve operations and the
    tool launchers. Message thread. */
class RollNoteMenu
{
public:
    /** All are held: the menu is made before the context and most of the parts. */
    RollNoteMenu (RollPointerContext& context, RollNoteMenuParts p, NoteMenuCalls& c, RollViewCalls& v) noexcept
        : ctx (context), parts (p), calls (c), viewCalls (v)
    {
    }

    /** Asks for the menu on a note at a roll position; showNoteContextMenu consumes it. */
    void request (int noteId, float x, float y) noexcept { pending = {true, noteId, x, y}; }
    struct Pending
    {
        bool requested = false;
        int noteId = -1;
        float x = 0.0f, y = 0.0f;
    };
    Pending pending;

    /** Builds and shows the menu for the pending request (at most one menu per request). */
    void showNoteContextMenu ();
    NoteMenuContext makeContext (int noteId, float x, float y) const;
    juce::PopupMenu buildMenu (const NoteMenuContext& context) const;
    /** The menu's result: 0 and unknown ids do nothing, nor anything once the roll is gone. */
    void runNoteMenuCommand (const NoteMenuContext& context, int result);
    /** All selected notes when the clicked note is selected, else the clicked note alone. */
    std::vector<int> noteMenuTargets (int clickedId) const;

    /** Tests replace the showing: called with the menu and its result handler instead. */
    std::function<void (const juce::PopupMenu&, std::function<void (int)>)> menuShownOverride;

private:
    RollPointerContext& ctx;
    RollNoteMenuParts parts;
    NoteMenuCalls& calls;
    RollViewCalls& viewCalls;

    int selectedCount () const;
    std::vector<int> targets (int clickedId) const;
    /** Removes one of each pair of duplicate notes (among the selection when it holds two or
        more) as one undo step and says how many went; returns the count. */
    int removeDuplicates ();
    std::vector<int> selectionOrClicked (int clickedId) const;
    void selectAlone (int id);
    void copyNotes (int clickedId);
    void deleteNotes (const std::vector<int>& ids);
    void paste ();
    void duplicate (int clickedId, bool smartLinked);
    void bakeChop (int id);
    void setOpacity (const std::vector<int>& ids, float value);
    void setChannel (const std::vector<int>& ids, int channel);
    void quickJoin ();
    void bakeOrDeleteLfo (const NoteMenuContext& context, bool bake);
    void editLfo (const NoteMenuContext& context);
};

} // namespace quirkstave
