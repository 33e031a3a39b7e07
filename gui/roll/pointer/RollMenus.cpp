/*
 * Builds the roll's popup menus and carries out what was picked from them. Each menu has a build
 * method that assigns item ids and a result method that switches on those ids, so the two must be
 * changed together. Menus open asynchronously, hence results work from note ids and the selection
 * as it is when the answer arrives. Commands with a tool of their own go through requestLauncher
 * by name. Those done here take an undo snapshot, change the sequence inside a ScopedEdit, publish
 * it, then sync the cached notes and repaint.
 */
#include "gui/roll/pointer/RollMenus.h"

#include "gui/paint/GridRules.h"
#include "gui/paint/RollPainter.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollAdjustTiming.h"
#include "gui/roll/RollEditCommands.h"
#include "gui/roll/RollEquation.h"
#include "gui/roll/RollFreeTransform.h"
#include "gui/roll/RollKeyboardNotes.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/RollPaintTools.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/RollPointEditing.h"
#include "gui/roll/RollRatioTuning.h"
#include "gui/roll/RollScanLayers.h"
#include "gui/roll/RollSimplify.h"
#include "gui/roll/RollTuningSnap.h"
#include "gui/roll/design/DesignPanel.h"
#include "gui/roll/design/NoteDesignPanel.h"
#include "gui/roll/pointer/MenuCalls.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/roll/pointer/SaveAsPatternPanel.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteIdRemapper.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"
#include "tools/expression/SetPitch.h"

#include <cmath>

namespace quirkstave
{

namespace
{
struct Signature
{
    int numerator, denominator;
};
// The menu id of a signature is signatureBaseId plus its position here, so 6/8 at position 8 has
// id 709. Both the menu and its result handler count from this table, which makes adding an entry
// at the end enough to offer it.
constexpr Signature signatures[] = {{4, 4}, {3, 4}, {2, 4}, {5, 4}, {6, 4}, {7, 4},
                                    {3, 8}, {5, 8}, {6, 8}, {7, 8}, {9, 8}, {12, 8}};
// One above 700, the id of the item that follows the host's meter.
constexpr int signatureBaseId = 701;

struct Division
{
    int id, edo;
    const char* label;
};
// Here the id is stored with the entry and looked up by value. The ids 40 and 47 also place the
// separators in the grid menu, so the first and last entries matter there.
constexpr Division divisions[] = {
    {40, 12, "12-TET (Standard)"},     {41, 17, "17-EDO"}, {42, 19, "19-EDO"}, {43, 22, "22-EDO"},
    {44, 24, "24-EDO (Quarter-tone)"}, {45, 31, "31-EDO"}, {46, 41, "41-EDO"}, {47, 53, "53-EDO"}};
constexpr int customDivisionId = 49;

// The text of the key bound now, so that menu labels follow a changed shortcut.
juce::String keyOf (int action)
{
    return ShortcutRegistry::instance ().bindingKeyText (action);
}

// "K / Ctrl+K", or "K" alone when Ctrl+T is Free Transform's and K is T.
juce::String tuneKeyText ()
{
    const auto key = keyOf (ShortcutAction::tune);
    if (AppSettings::instance ().freeTransformShortcut && key == "T")
        return key;
    return key + " / Ctrl+" + key;
}

// Indexed by pitch class, with C at 0.
const char* const noteLetters[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Names a pitch by its nearest semitone and the cents left over, with 60 as C5. 61.75 rounds to 62
// with -25 cents and gives "D5 -25", which parseNoteName reads back as 61.75.
juce::String twelveNoteName (double pitch)
{
    const int n = (int) std::lround (pitch);
    const int cents = (int) std::lround ((pitch - n) * 100.0);
    // The remainder is brought into 0 to 11 and the octave is floored, because plain integer
    // division rounds toward zero. Pitch -1 thus becomes B of octave -1 and not an index of -1.
    auto text = juce::String (noteLetters[((n % 12) + 12) % 12]) + juce::String ((int) std::floor (n / 12.0));
    if (cents != 0)
        text << (cents > 0 ? " +" : " -") << std::abs (cents);
    return text;
}
} // namespace

namespace
{
/** The notes a menu command acts on: the selection, or the note in focus without one. */
std::set<int> menuNoteIds (const RollView& view)
{
    if (! view.selectedNoteIds.empty ())
        return {view.selectedNoteIds.begin (), view.selectedNoteIds.end ()};
    if (view.focusedNoteId >= 0)
        return {view.focusedNoteId};
    return {};
}
} // namespace

RollMenus::RollMenus (RollPointerContext& c, const RollMenuParts& p, MenuCalls& calls)
    : ctx (c), parts (p), rollCalls (calls)
{
}

// The widest of three nested tests: it adds the record modal to the next one, which adds the Set
// Pitch overlay to the narrowest. A new panel belongs in the narrowest test that fits it, and the
// wider ones then include it.
bool RollMenus::anyOverlayOpen () const noexcept
{
    return ctx.panels.mpeRecordModalOpen || anyOverlayOpenButTheRecordModal ();
}

bool RollMenus::anyOverlayOpenButTheRecordModal () const noexcept
{
    return overlays.setPitch || anyOverlayCoveringTheRoll ();
}

bool RollMenus::anyOverlayCoveringTheRoll () const noexcept
{
    const auto& panels = ctx.panels;
    return panels.preferencesOpen || parts.designPanel.open || panels.cameraSettingsOpen || overlays.mpeDefaults
           || panels.tuningSnapModalOpen || panels.playbackSettingsOpen || panels.exportModalOpen
           || overlays.stretchToBpm || ctx.view.adjustTimingOpen || parts.scans.dialogOpen;
}

// Opens a menu and passes the chosen id to onResult later, after this method has returned; 0 means
// the menu was dismissed. An empty target area places the menu at the mouse. The override, when
// set, gets the menu, its kind and the callback instead, and no popup is opened.
void RollMenus::showMenu (const juce::PopupMenu& menu, Kind kind, std::function<void (int)> onResult,
                          juce::Rectangle<int> targetScreenArea, int minimumWidth)
{
    lastTargetScreenArea = targetScreenArea;
    lastMinimumWidth = minimumWidth;
    if (menuShownOverride)
    {
        menuShownOverride (menu, kind, std::move (onResult));
        return;
    }
    // The surface can be deleted while the menu is open. The safe pointer turns null then, and the
    // result is dropped before it reaches objects that are gone.
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    auto options = juce::PopupMenu::Options ().withMinimumWidth (minimumWidth);
    options =
        targetScreenArea.isEmpty () ? options.withMousePosition () : options.withTargetScreenArea (targetScreenArea);
    juce::PopupMenu shown (menu);
    shown.showMenuAsync (options,
                         [safe, onResult = std::move (onResult)] (int result)
                         {
                             if (safe != nullptr && onResult)
                                 onResult (result);
                         });
}

// Keeps the newest 64 names, so a 65th request pushes out the oldest.
void RollMenus::recordLauncherRequest (const juce::String& name)
{
    // Bounded: a quick bar clicked for hours must not grow it without end.
    if (launcherRequests.size () >= 64)
        launcherRequests.remove (0);
    launcherRequests.add (name);
}

// Runs a tool by its exact name. The name is recorded first, also when it matches nothing; an
// unknown name has no other effect.
void RollMenus::requestLauncher (const juce::String& name)
{
    recordLauncherRequest (name);
    auto& tools = parts.launchers;
    // The table is built anew for each call and its functions run before the method returns, so
    // capturing the local reference is fine. Some tools are listed under two names, such as
    // "Simplify" and "Simplify Pitch Points", and both must stay in step.
    const std::pair<const char*, std::function<void ()>> launchers[] = {
        {"Strum", [&tools] { tools.showStrumDialog (); }},
        {"Arpeggiate", [&tools] { tools.showArpDialog (); }},
        {"Chop", [&tools] { tools.showChopDialog (-1, -1); }},
        {"Join", [&tools] { tools.joinSelection (); }},
        {"Detuned Unison", [&tools] { tools.showUnisonDialog (); }},
        {"Time-Stretch", [&tools] { tools.showTimeStretchDialog (); }},
        {"Flip Vertical", [&tools] { tools.flipVertical (); }},
        {"Flip Horizontal", [&tools] { tools.flipHorizontal (); }},
        {"Save as Chop Rhythm", [&tools] { tools.saveAsChopRhythm (); }},
        {"Groove", [&tools] { tools.showGrooveDialog (); }},
        {"Adjust Timing", [this] { parts.adjustTiming.showAdjustTimingPanel (AdjustTimingTarget::notes); }},
        {"Save as Pattern", [this] { parts.saveAsPattern.open (); }},
        {"Simplify", [this] { parts.simplify.simplifyPitchPoints (); }},
        {"Simplify Pitch Points", [this] { parts.simplify.simplifyPitchPoints (); }},
        {"Simplify Lane Points", [this] { parts.simplify.simplifyShownLane (); }},
        {"Tune", [&tools] { tools.showTuneDialog (); }},
        {"Tune from", [this] { ratiotuning::showJiRatioDialog (ctx, parts.toolWindows, menuNoteIds (ctx.view)); }},
        {"Tune from Ratios",
         [this] { ratiotuning::showJiRatioDialog (ctx, parts.toolWindows, menuNoteIds (ctx.view)); }},
        {"Remove Ratio Tuning", [this] { ratiotuning::clearRatioTuning (ctx, menuNoteIds (ctx.view)); }},
        {"Tuning Snap", [this] { parts.tuningSnap.open (); }},
        {"Equation", [this] { equationtool::showEquationDialog (ctx, parts.toolWindows, parts.painter); }},
        {"Pitch Division", [this] { rollCalls.showPitchDivisionDialog (); }},
        {"Polish Take", [this] { parts.pitchOps.polishNotes (selectedIdsInOrder ()); }},
        {"Computer Keyboard MIDI", [&tools] { tools.showKeyboardMidiDialog (); }},
        {"Free Transform", [this] { parts.paintTools.freeTransform->start (); }},
    };
    for (const auto& [launcherName, launch] : launchers)
        if (name == launcherName)
        {
            launch ();
            return;
        }
}

// Notes which point was asked for and counts the request before the point editor opens its menu.
void RollMenus::showPitchPointMenu (int noteId, int pointIndex, juce::Rectangle<int> targetScreenArea)
{
    ++pointMenuRequests, pointMenuNoteId = noteId, pointMenuPointIndex = pointIndex;
    parts.pointEditing.showPitchPointMenu (noteId, pointIndex, targetScreenArea);
}

void RollMenus::postNoteMenuLongPress ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    rollCalls.postNoteMenuOpen ();
}

// The selected ids in the order of the view's note list, not in the order of selection. Ids that
// are selected but no longer in the list drop out, so a caller gets only notes the view has.
std::vector<int> RollMenus::selectedIdsInOrder () const
{
    std::vector<int> ids;
    for (const auto& n : ctx.view.notes)
        if (ctx.view.selectedNoteIds.count (n.id) > 0)
            ids.push_back (n.id);
    return ids;
}

//============================================================================== ghost note menu
juce::PopupMenu RollMenus::buildGhostNoteMenu () const
{
    juce::PopupMenu menu;
    menu.addItem (1, "Unghost Note");
    menu.addItem (2, "Delete Note");
    return menu;
}

void RollMenus::showGhostNoteMenu (int noteId)
{
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    showMenu (buildGhostNoteMenu (), Kind::ghostNote,
              [this, safe, noteId] (int result)
              {
                  if (safe != nullptr)
                      handleGhostNoteMenuResult (result, noteId);
              });
}

// Result 1 unghosts the note and 2 deletes it. A dismissed menu, or a note that vanished while the
// menu was open, returns before the snapshot, so no empty undo step is left behind.
void RollMenus::handleGhostNoteMenuResult (int result, int noteId)
{
    if ((result != 1 && result != 2) || ctx.edits.findCachedNote (noteId) == nullptr)
        return;
    auto& sequence = ctx.edits.sequence ();
    auto& view = ctx.view;
    sequence.pushUndoSnapshot ();
    if (result == 1)
    {
        // The edit lives in its own scope so that it has ended before syncFromModel runs below.
        NoteSequence::ScopedEdit edit (sequence);
        if (auto* note = edit.findNoteForEdit (noteId))
        {
            note->ghosted = false;
            edit.publish ();
        }
        view.focusedNoteId = noteId;
        view.selectedNoteIds = {noteId};
    }
    else
    {
        // The delete animation is requested while the note is still in the sequence and in the
        // cached list.
        rollCalls.spawnDeletePop ({noteId});
        {
            NoteSequence::ScopedEdit edit (sequence);
            if (edit.removeNotes ({noteId}) > 0)
                edit.publish ();
        }
        // Selection and focus hold plain ids and don't follow the model, so a deleted id must be
        // taken out by hand.
        view.selectedNoteIds.erase (noteId);
        if (view.focusedNoteId == noteId)
            view.focusedNoteId = -1;
    }
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

//============================================================================== selection menu
juce::PopupMenu RollMenus::buildSelectionMenu (int clickedNoteId) const
{
    const auto& view = ctx.view;
    const auto n = juce::String ((int) view.selectedNoteIds.size ());
    // One pass over the notes finds what the selection contains. A flag is set as soon as a single
    // selected note has the feature, so an entry can be enabled although it affects only some of
    // the notes.
    bool anyRatio = false, anyPoints = false, anyLfo = false, anyGhost = false;
    for (const auto& note : view.notes)
        if (view.selectedNoteIds.count (note.id) > 0)
        {
            anyRatio = anyRatio || note.jik != 0;
            anyPoints = anyPoints || ! note.PP.empty ();
            anyLfo = anyLfo || ! note.LFO.empty () || ! note.ExprLFO.empty ();
            anyGhost = anyGhost || note.ghosted;
        }
    const bool freeTransformKey = AppSettings::instance ().freeTransformShortcut;

    juce::PopupMenu menu;
    menu.addItem (14, "Copy  (Ctrl+C)");
    menu.addItem (15, "Cut  (Ctrl+X)");
    menu.addItem (16, "Paste  (Ctrl+V)", ! parts.editCommands.noteClipboard.empty ());
    menu.addItem (1, "Delete " + n + " notes");
    menu.addSeparator ();
    menu.addItem (9, "Set Pitch...");
    menu.addItem (4, "Tune " + n + " notes  (" + tuneKeyText () + ")");
    menu.addItem (80, "Tune from...  (just ratios)");
    if (anyRatio)
        menu.addItem (81, "Remove Ratio Tuning");

    juce::PopupMenu points;
    points.addItem (6, "Simplify Pitch Points  (Ctrl+Q)");
    // The lane the open Expression panel shows; a closed panel shows none.
    const int laneView = ctx.view.geometry.expressionPanelOpen ? ctx.view.lanePanel.activeLaneTab : 0;
    // Tabs 1 to 3 have a lane with points to simplify, and the name is at tab minus one: tab 2
    // shows "Slide". A closed panel gives 0 and adds no item.
    if (laneView >= 1 && laneView <= 3)
    {
        static const char* const lanes[] = {"Pressure", "Slide", "Pan"};
        points.addItem (21, juce::String ("Simplify ") + lanes[laneView - 1] + " Points  (Ctrl+Q)");
    }
    points.addItem (40, "Polish Take", anyPoints);
    points.addItem (41, "Remove Pitch Points", anyPoints);
    points.addItem (42, "Delete LFOs", anyLfo);
    points.addItem (27, "Convert to Standard MIDI", anyPoints);
    menu.addSubMenu ("Pitch Points", points);
    menu.addSeparator ();

    menu.addItem (13, "Strum " + n + " notes  (Ctrl+" + keyOf (ShortcutAction::strum) + ")");
    menu.addItem (2, "Arpeggiate " + n + " notes");
    menu.addItem (20, "Chop...  (Ctrl+" + keyOf (ShortcutAction::chop) + ")");
    menu.addItem (3, "Join " + n + " notes  (" + keyOf (ShortcutAction::quickJoin) + ")");
    menu.addItem (10, "Detuned Unison...  (" + keyOf (ShortcutAction::unison) + ")");
    menu.addSeparator ();
    menu.addItem (29, "Adjust Timing...  (Ctrl+Shift+T)");
    menu.addItem (26, "Time-Stretch (BPM match)...");
    menu.addItem (28, freeTransformKey ? "Free Transform...  (Ctrl+T)" : "Free Transform...");
    menu.addItem (11, "Flip Vertical");
    menu.addItem (12, "Flip Horizontal (Reverse)");
    menu.addSeparator ();
    menu.addItem (7, "Change Design (" + n + " notes)...");
    menu.addItem (8, "Use Default Design");
    menu.addSeparator ();
    // The label follows the same rule as the command: one ghosted note among the selected is
    // enough to make it "Unghost" for all of them.
    menu.addItem (5, (anyGhost ? "Unghost " : "Ghost ") + n + " notes");
    menu.addItem (70, parts.gestures.soloMenuLabel (clickedNoteId));
    menu.addSeparator ();
    menu.addItem (25, "Save as Pattern...");
    menu.addItem (24, "Save as Chop Rhythm...");
    return menu;
}

// The callback keeps the id of the clicked note rather than a pointer, since the note list may be
// rebuilt before the user answers.
void RollMenus::showSelectionMenu (int clickedNoteId)
{
    juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
    showMenu (buildSelectionMenu (clickedNoteId), Kind::selection,
              [this, safe, clickedNoteId] (int result)
              {
                  if (safe != nullptr)
                      handleNoteMenuResult (result, clickedNoteId);
              });
}

void RollMenus::copySelection ()
{
    parts.editCommands.copy ();
}

// Deletes the selected notes as one undo step; with nothing selected it returns before the
// snapshot. Afterwards the point and segment selections are cleared too, because they could refer
// to notes that are gone.
void RollMenus::deleteSelection ()
{
    const auto ids = selectedIdsInOrder ();
    if (ids.empty ())
        return;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    rollCalls.spawnDeletePop (ids);
    {
        NoteSequence::ScopedEdit edit (sequence);
        if (edit.removeNotes (std::set<int> (ids.begin (), ids.end ())) > 0)
            edit.publish ();
    }
    auto& view = ctx.view;
    view.selectedNoteIds.clear ();
    view.selectedPoints.clear ();
    view.selectedSegments.clear ();
    view.focusedNoteId = -1;
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollMenus::paste ()
{
    parts.editCommands.pasteNotesAtPlayhead (false);
}

// The text the Set Pitch prompt starts with: the sounding start of the first selected note, or
// "C5" with no selection. A note at 60 whose first point is 0.4 up gives "C5 +40" on a twelve-note
// grid; an equal division uses its own names.
juce::String RollMenus::setPitchDefaultText () const
{
    const auto ids = selectedIdsInOrder ();
    if (ids.empty ())
        return "C5";
    const auto* n = ctx.edits.findCachedNote (ids.front ());
    const double pitch = n->exactPitch () + (n->PP.empty () ? 0.0 : n->PP.front ().p);
    return ctx.view.naming.grid.isEdoGrid () ? ctx.view.naming.edoNoteName (pitch) : twelveNoteName (pitch);
}

// Carries out a choice from the selection menu. Most cases act on the whole selection, read here
// once; only the design panel and solo use the clicked note. An id without a case, including 0 for
// a dismissed menu, does nothing.
void RollMenus::handleNoteMenuResult (int result, int clickedNoteId)
{
    auto& sequence = ctx.edits.sequence ();
    auto& view = ctx.view;
    const auto ids = selectedIdsInOrder ();
    const auto launch = [this] (const char* name) { requestLauncher (name); };

    switch (result)
    {
        case 14:
            copySelection ();
            break;
        case 15:
            // The copy must come first, as the deletion empties the selection that it reads.
            copySelection ();
            deleteSelection ();
            break;
        case 16:
            paste ();
            break;
        case 1:
            deleteSelection ();
            break;
        case 9:
        {
            // The count and the hint are fixed when the prompt opens. The target notes are not:
            // applySetPitchText reads the selection again when the text is confirmed.
            const auto n = juce::String ((int) ids.size ());
            const bool twelve = ! ctx.view.naming.grid.isEdoGrid ();
            const auto hint = twelve
                                  ? juce::String ("(e.g. G#5, C4 +40, Eb3 -20).")
                                  : "(this grid's names, e.g. " + ctx.view.naming.edoNoteName (62.0) + ", or C4 +40).";
            // The roll's own prompt, as its other prompts are.
            juce::Component::SafePointer<juce::Component> safe (&ctx.surface);
            parts.toolWindows.showConfirmDialog ("Set Pitch", "Target pitch for all points in " + n + " notes " + hint,
                                                 "Set", setPitchDefaultText (), "Note + cents",
                                                 [this, safe] (const juce::String& text)
                                                 {
                                                     if (safe != nullptr)
                                                         applySetPitchText (text);
                                                 });
            break;
        }
        case 4:
            launch ("Tune");
            break;
        case 80:
            launch ("Tune from Ratios");
            break;
        case 81:
            launch ("Remove Ratio Tuning");
            break;
        case 6:
            launch ("Simplify Pitch Points");
            break;
        case 21:
            launch ("Simplify Lane Points");
            break;
        case 40:
            launch ("Polish Take");
            break;
        case 41:
            parts.pitchOps.flattenNotes (ids);
            // Selected points and segments are held apart from the notes, so they are cleared once
            // the pitch points they refer to are removed.
            view.selectedPoints.clear ();
            view.selectedSegments.clear ();
            ctx.surface.repaint ();
            break;
        case 42:
            parts.pitchOps.deleteLfosOfNotes (ids);
            break;
        case 27:
            parts.pitchOps.convertToStandardMidi (ids, true);
            break;
        case 13:
            launch ("Strum");
            break;
        case 2:
            launch ("Arpeggiate");
            break;
        case 20:
            launch ("Chop");
            break;
        case 3:
            launch ("Join");
            break;
        case 10:
            launch ("Detuned Unison");
            break;
        case 26:
            launch ("Time-Stretch");
            break;
        case 11:
            launch ("Flip Vertical");
            break;
        case 12:
            launch ("Flip Horizontal");
            break;
        case 24:
            launch ("Save as Chop Rhythm");
            break;
        case 29:
            launch ("Adjust Timing");
            break;
        case 25:
            parts.saveAsPattern.open ();
            break;
        case 28:
            launch ("Free Transform");
            break;
        case 7:
            // The clicked note may have disappeared while the menu was open, in which case no
            // panel opens.
            if (ctx.edits.findCachedNote (clickedNoteId) != nullptr)
                parts.noteDesignPanel.openForNote (clickedNoteId);
            ctx.surface.repaint ();
            break;
        case 8:
            parts.design.applyCurrentDesignToNotes (std::set<int> (ids.begin (), ids.end ()));
            ctx.surface.repaint ();
            break;
        case 5:
        {
            // The common state is decided before anything is written, so the notes end up alike.
            // With one of three ghosted, the first use unghosts all three and the next one ghosts
            // all three.
            bool anyGhost = false;
            for (int id : ids)
                if (const auto* n = ctx.edits.findCachedNote (id))
                    anyGhost = anyGhost || n->ghosted;
            sequence.pushUndoSnapshot ();
            {
                NoteSequence::ScopedEdit edit (sequence);
                for (int id : ids)
                    if (auto* note = edit.findNoteForEdit (id))
                        note->ghosted = ! anyGhost;
                edit.publish ();
            }
            ctx.edits.syncFromModel ();
            ctx.surface.repaint ();
            break;
        }
        case 70:
            parts.gestures.toggleSolo (clickedNoteId);
            break;
        default:
            break;
    }
}

// Reads a letter A to G, an optional # or b, an optional octave and optional signed cents, in
// either case. Anything else gives no value. "Eb3 -20" is class 3 in octave 3, so 39, less 0.2:
// 38.8. The pitch isn't limited to the MIDI range here; applySetPitchText does that.
std::optional<double> RollMenus::parseNoteName (const juce::String& input)
{
    auto text = input.trim ().toUpperCase ();
    if (text.isEmpty ())
        return std::nullopt;
    // Semitones above C for each letter. The table starts at A, which is why its values begin at 9
    // and drop to 0 at C.
    static const int classes[] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    const auto letter = text[0];
    if (letter < 'A' || letter > 'G')
        return std::nullopt;
    int pitchClass = classes[letter - 'A'];
    int i = 1;
    // The text is in upper case by now, so a flat looks like the note B. It counts as a flat only
    // at the end of the text or before something that isn't a letter: "BB" is B flat, and so is
    // the start of "BB3".
    if (text[i] == '#')
        ++pitchClass, ++i;
    else if (text[i] == 'B' && (text.length () == 2 || ! juce::CharacterFunctions::isLetter (text[i + 1])))
        --pitchClass, ++i;

    // A name without an octave is taken in octave 5, so "G#" alone is 68.
    int octave = 5;
    bool negative = false;
    // A minus directly before a digit belongs to the octave, one after a space to the cents. "C-1"
    // is octave -1, while "C -20" is C of octave 5 lowered by 20 cents.
    if (text[i] == '-' && juce::CharacterFunctions::isDigit (text[i + 1]))
        negative = true, ++i;
    if (juce::CharacterFunctions::isDigit (text[i]))
    {
        octave = 0;
        // Reading stops once the octave reaches 100, which keeps a long row of digits from
        // overflowing the int. In "C1234" it stops at 123, and the 4 left over makes the text
        // invalid.
        while (juce::CharacterFunctions::isDigit (text[i]) && octave < 100)
            octave = octave * 10 + (text[i++] - '0');
        if (negative)
            octave = -octave;
    }
    // The class may lie outside 0 to 11 after an accidental and still gives the right pitch: Cb5
    // is -1 + 60 = 59 and B#4 is 12 + 48 = 60.
    double pitch = pitchClass + 12.0 * octave;

    // What follows the octave must be cents. A trailing cent sign is allowed and removed first.
    auto rest = text.substring (i).trim ();
    if (rest.endsWith (juce::CharPointer_UTF8 ("\xc2\xa2")))
        rest = rest.dropLastCharacters (1).trim ();
    if (rest.isNotEmpty ())
    {
        // The sign is required, so a stray number after the name is rejected instead of being read
        // as cents.
        if (rest[0] != '+' && rest[0] != '-')
            return std::nullopt;
        const auto digits = rest.substring (1).trim ();
        if (digits.isEmpty () || ! digits.containsOnly ("0123456789."))
            return std::nullopt;
        pitch += (rest[0] == '-' ? -1.0 : 1.0) * digits.getDoubleValue () / 100.0;
    }
    return pitch;
}

// Applies the text of the Set Pitch prompt to the selected notes as one undo step. Returns false,
// with no snapshot taken and no note touched, when the text can't be read or the pitch is out of
// range.
bool RollMenus::applySetPitchText (const juce::String& text)
{
    // The grid's own names first (the dialog offers them on an equal division), then C5 names.
    auto parsed = parseNoteName (text);
    // The name grid's reading replaces the plain one whenever it yields a pitch of zero or above;
    // below zero the plain reading stands.
    if (const double edo = parseEdoPitchName (parts.pointEditing.nameGrid (), text); edo >= 0.0)
        parsed = edo;
    // A target must be a MIDI pitch: the top key with its micro-offset reaches 127.99, no higher.
    if (! parsed || ! std::isfinite (*parsed) || *parsed < lowestTargetPitch || *parsed > highestTargetPitch)
        return false;
    const double target = *parsed;
    const auto ids = selectedIdsInOrder ();
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    {
        NoteSequence::ScopedEdit edit (sequence);
        for (int id : ids)
        {
            auto* note = edit.findNoteForEdit (id);
            if (note == nullptr)
                continue;
            // A note with pitch points keeps its key and micro-offset, and its curve is made flat
            // at the target. For a target of 67.4 on a note with nn 60 and mp 0.1, each point gets
            // 7.3.
            if (! note->PP.empty ())
            {
                // However far the target lies, the curve reaches it.
                const double value = target - note->nn - note->mp;
                for (auto& point : note->PP)
                    point.p = value;
            }
            else
            {
                // Without points the note itself moves: the nearest key goes to nn and the rest to
                // mp. A target of 61.75 gives 62 and -0.25.
                note->nn = juce::jlimit (0, 127, (int) std::lround (target));
                note->mp = juce::jlimit (-0.5, 0.5, target - note->nn);
            }
        }
        edit.publish ();
    }
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
    return true;
}

//============================================================================== snap and grid menus
juce::PopupMenu RollMenus::buildSnapMenu () const
{
    const auto& settings = ctx.calls.viewSettings ();
    juce::PopupMenu menu;
    menu.addItem (1, juce::String ("Time Snapping  ") + (settings.timeSnapping ? "(On)" : "(Off)"));
    menu.addItem (2, juce::String ("Pitch Snapping  ") + (settings.pitchSnapping ? "(On)" : "(Off)"));
    return menu;
}

// Flips the chosen switch; any other result returns without a repaint.
void RollMenus::handleSnapMenuResult (int result)
{
    auto& settings = ctx.calls.viewSettings ();
    if (result == 1)
        settings.timeSnapping = ! settings.timeSnapping;
    else if (result == 2)
        settings.pitchSnapping = ! settings.pitchSnapping;
    else
        return;
    ctx.surface.repaint ();
}

// The menu of the grid, with submenus for grid division, time signature and pitch division.
// Submenu items report through the same single result, so ids have to be unique across the whole
// tree.
juce::PopupMenu RollMenus::buildGridMenu () const
{
    const auto& view = ctx.view;
    bool anyGhost = false;
    int ghosts = 0;
    for (const auto& n : view.notes)
        if (n.ghosted)
            anyGhost = true, ++ghosts;
    const auto& settings = ctx.calls.viewSettings ();
    const auto& groove = settings.grooveSettings ();

    juce::PopupMenu menu;
    // Tuning needs a target, so the item is enabled only with a selection or a note in focus.
    menu.addItem (24, "Tune Points  (" + tuneKeyText () + ")",
                  ! view.selectedNoteIds.empty () || view.focusedNoteId >= 0);
    menu.addSeparator ();
    menu.addItem (21, juce::String ("MPE Defaults  ") + (expressionDefaultsMode == 0 ? "(Auto)" : "(Manual)"));
    menu.addItem (14, parts.keyboardNotes.computerKeyboardMidiOn ? "Computer Keyboard  (On)" : "Computer Keyboard");
    menu.addItem (23, juce::String (view.pitchPointsHidden ? "Show Points" : "Hide Points") + "        Shift+P");
    auto grooveLabel = juce::String ("Groove");
    // The amount is shown only for an active groove; a swing of 0.25 reads as 25%.
    if (groove.isActive ())
        grooveLabel << "  (" << (int) std::lround (groove.swing * 100.0f) << "%)";
    menu.addItem (27, grooveLabel + "        Shift+G");
    menu.addSubMenu ("Grid Division", showGridDivisionMenu ());

    RollTransportHost* host = ctx.host ();
    // Without a host the meter reads 0/0, and a numerator of 0 makes the label say that there is
    // no host meter.
    const auto [hostMeterNumerator, hostMeterDenominator] =
        host != nullptr ? host->hostTimeSignature () : std::pair<int, int>{0, 0};
    const bool followHostMeter = host != nullptr && host->followsHostTimeSignature ();
    juce::PopupMenu signatureMenu;
    signatureMenu.addItem (700,
                           "Auto (follow host)"
                               + (hostMeterNumerator > 0 ? "  -  host is " + juce::String (hostMeterNumerator) + "/"
                                                               + juce::String (hostMeterDenominator)
                                                         : juce::String ("  -  no host meter")),
                           true, followHostMeter);
    signatureMenu.addSeparator ();
    for (int i = 0; i < (int) std::size (signatures); ++i)
    {
        const auto& s = signatures[i];
        // A fixed signature is ticked only while the host isn't followed. Otherwise the automatic
        // item and the signature that happens to match would both carry a tick.
        signatureMenu.addItem (signatureBaseId + i, juce::String (s.numerator) + "/" + juce::String (s.denominator),
                               true,
                               ! followHostMeter && settings.timeSigNumerator == s.numerator
                                   && settings.timeSigDenominator == s.denominator);
    }
    menu.addSubMenu ("Time Signature  (" + juce::String (settings.timeSigNumerator) + "/"
                         + juce::String (settings.timeSigDenominator) + ")",
                     signatureMenu);
    menu.addSeparator ();
    menu.addItem (19, "Unghost All Notes", anyGhost);
    menu.addItem (28, ghosts > 0 ? "Delete All Ghost Notes (" + juce::String (ghosts) + ")" : "Delete All Ghost Notes",
                  anyGhost);

    const int edo = ctx.view.naming.grid.pitchDivision;
    // A division below 2 stands for the plain twelve-note grid, so both it and 12 mark the 12-TET
    // entry.
    const bool twelve = edo < 2 || edo == 12;
    juce::PopupMenu divisionMenu;
    for (const auto& d : divisions)
    {
        const bool current = twelve ? d.edo == 12 : d.edo == edo;
        divisionMenu.addItem (d.id, juce::String (d.label)
                                        + (current ? juce::String (juce::CharPointer_UTF8 ("  \xe2\x9c\x93")) : ""));
        if (d.id == 40 || d.id == 47)
            divisionMenu.addSeparator ();
    }
    divisionMenu.addItem (customDivisionId, "Custom...");
    menu.addSubMenu (twelve ? juce::String ("Pitch Division  (12-TET)")
                            : "Pitch Division  (" + juce::String (edo) + "-EDO)",
                     divisionMenu);
    return menu;
}

// Applies a time signature chosen in the menu or reported by the host. True means the settings
// hold that signature on return, either because they did already or because it was applied now.
// Without a host, with invalid numbers or during playback it returns false and leaves the settings
// alone.
bool RollMenus::showHostTimeChangeNotice (int numerator, int denominator, bool fromHost)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& settings = ctx.calls.viewSettings ();
    // The note value must be a power of two up to 32 and the numerator 1 to 32: 6/8 passes, 4/3
    // doesn't.
    const bool denominatorValid = denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8
                                  || denominator == 16 || denominator == 32;
    RollTransportHost* host = ctx.host ();
    if (host == nullptr || numerator < 1 || numerator > 32 || ! denominatorValid)
        return false;
    if (settings.timeSigNumerator == numerator && settings.timeSigDenominator == denominator)
        return true;
    // Checked after the equality test, so a signature that is already set raises no toast during
    // playback.
    if (host->isHostPlaying () || host->isTransportRunning ())
    {
        ctx.edits.showToast (fromHost ? "Host changed to " + juce::String (numerator) + "/" + juce::String (denominator)
                                            + " - applies when playback stops."
                                      : juce::String ("Time signature applies when playback stops."),
                             4000);
        return false;
    }
    host->setTimeSignature (numerator, denominator);
    settings.timeSigNumerator = numerator;
    settings.timeSigDenominator = denominator;
    // A signature picked by hand ends the following of the host; one that came from the host
    // leaves it on.
    if (! fromHost)
        host->setFollowHostTimeSignature (false);
    ctx.surface.repaint ();
    return true;
}

// Carries out a choice from the grid menu or one of its submenus. The meter ids are tested first,
// then the grid divisions, and the switch gets what is left, with the pitch divisions looked up in
// its default case.
void RollMenus::handleGridMenuResult (int result)
{
    auto& view = ctx.view;
    auto& sequence = ctx.edits.sequence ();
    if (result == 700)
    {
        if (RollTransportHost* host = ctx.host ())
        {
            // The setting is flipped first and then read back, so the host's meter is taken over
            // only when following has just been turned on and the host reports one.
            host->setFollowHostTimeSignature (! host->followsHostTimeSignature ());
            const auto [numerator, denominator] = host->hostTimeSignature ();
            if (host->followsHostTimeSignature () && numerator > 0)
                showHostTimeChangeNotice (numerator, denominator, true);
        }
        ctx.surface.repaint ();
        return;
    }
    if (result >= signatureBaseId && result < signatureBaseId + (int) std::size (signatures))
    {
        const auto& s = signatures[result - signatureBaseId];
        showHostTimeChangeNotice (s.numerator, s.denominator, false);
        ctx.surface.repaint ();
        return;
    }
    // This claims 1, 2, 59 to 66, 73 to 76, 81 to 84 and 91 to 93. A case of the switch below with
    // one of these ids would not be reached.
    if (applyGridDivisionMenuResult (result))
        return;

    switch (result)
    {
        case 14:
            parts.launchers.showKeyboardMidiDialog ();
            break;
        case 19:
        {
            sequence.pushUndoSnapshot ();
            {
                NoteSequence::ScopedEdit edit (sequence);
                // Notes are read first and opened for writing only when they are ghosted, so the
                // others aren't touched.
                for (int i = 0; i < edit.getNoteCount (); ++i)
                    if (edit.getNote (i).ghosted)
                        edit.editNote (i).ghosted = false;
                edit.publish ();
            }
            ctx.edits.syncFromModel ();
            break;
        }
        case 21:
            overlays.mpeDefaults = true;
            ctx.surface.repaint ();
            break;
        case 23:
            view.pitchPointsHidden = ! view.pitchPointsHidden;
            ctx.surface.repaint ();
            break;
        case 24:
            parts.launchers.showTuneDialog ();
            ctx.surface.repaint ();
            break;
        case 27:
            parts.launchers.showGrooveDialog ();
            ctx.surface.repaint ();
            break;
        case 28:
        {
            // The ids are gathered before the removal because they are needed three times: for the
            // animation, for the removal and for cleaning up selection and focus. With no ghost
            // notes there is no snapshot either.
            std::vector<int> ids;
            for (const auto& n : view.notes)
                if (n.ghosted)
                    ids.push_back (n.id);
            if (! ids.empty ())
            {
                sequence.pushUndoSnapshot ();
                rollCalls.spawnDeletePop (ids);
                {
                    NoteSequence::ScopedEdit edit (sequence);
                    if (edit.removeNotes (std::set<int> (ids.begin (), ids.end ())) > 0)
                        edit.publish ();
                }
                for (int id : ids)
                {
                    view.selectedNoteIds.erase (id);
                    if (view.focusedNoteId == id)
                        view.focusedNoteId = -1;
                }
                view.selectedPoints.clear ();
                view.selectedSegments.clear ();
                ctx.edits.syncFromModel ();
            }
            ctx.surface.repaint ();
            break;
        }
        case customDivisionId:
            requestLauncher ("Pitch Division");
            break;
        default:
            // An id that matches no division falls through without effect, which covers 0 from a
            // dismissed menu. The division in use is not applied again, so picking the ticked
            // entry only repaints.
            for (const auto& d : divisions)
                if (d.id == result)
                {
                    if (ctx.view.naming.grid.pitchDivision != d.edo)
                        parts.tuningSnap.changePitchDivision (d.edo);
                    ctx.surface.repaint ();
                }
            break;
    }
}

// Takes a division from 2 to 128 and ignores other values. As in the menu, the division already in
// use isn't applied a second time.
void RollMenus::applyCustomPitchDivision (int division)
{
    if (division < 2 || division > 128)
        return;
    if (ctx.view.naming.grid.pitchDivision != division)
        parts.tuningSnap.changePitchDivision (division);
    ctx.surface.repaint ();
}

//============================================================================== grid division
juce::PopupMenu RollMenus::showGridDivisionMenu () const
{
    const auto& view = ctx.view;
    const int d = view.gridDivision;
    const bool t = view.gridTriplet, dot = view.gridDotted;
    juce::PopupMenu menu;
    menu.addSectionHeader ("Snap / grid division");
    menu.addItem (60, "Auto  (follows zoom)", true, d < 0 && ! t);
    menu.addItem (59, "Auto triplet", true, d < 0 && t);
    const int density = AppSettings::instance ().autoGridDensity;
    juce::PopupMenu densityMenu;
    densityMenu.addItem (91, "Sparse  (finer lines later)", true, density == 0);
    densityMenu.addItem (92, "Normal", true, density == 1);
    densityMenu.addItem (93, "Dense  (1/16 sooner)", true, density == 2);
    menu.addSubMenu ("Auto density", densityMenu);
    menu.addSeparator ();
    static const char* const straight[] = {"Bar", "1/4  (beat)", "1/8", "1/16", "1/32", "1/64"};
    // A straight entry is ticked only with both flags off, as the same number also serves the
    // triplet and dotted entries.
    for (int i = 0; i < 6; ++i)
        menu.addItem (61 + i, straight[i], true, d == i && ! t && ! dot);
    menu.addSeparator ();
    static const char* const triplets[] = {"1/8T", "1/16T", "1/32T", "1/64T"};
    // Triplets begin at 1/8, which is number 2, hence the offset: id 74 is i = 1 and stands for 3,
    // or 1/16T.
    for (int i = 0; i < 4; ++i)
        menu.addItem (73 + i, triplets[i], true, d == i + 2 && t);
    menu.addSeparator ();
    static const char* const dotted[] = {"1/4D  (dotted)", "1/8D", "1/16D", "1/32D"};
    // Dotted values begin at the beat, number 1, so id 83 is i = 2 and also stands for 3, this
    // time 1/16D.
    for (int i = 0; i < 4; ++i)
        menu.addItem (81 + i, dotted[i], true, d == i + 1 && dot);
    return menu;
}

// Turns an id of the division submenu back into number and flags; true when the id was one of its
// own. The subtractions mirror the offsets in showGridDivisionMenu: 74 - 71 and 83 - 80 both give
// 3. They have to change along with the ids there.
bool RollMenus::applyGridDivisionMenuResult (int result)
{
    auto& view = ctx.view;
    const auto set = [&view] (int division, bool triplet, bool dotted)
    {
        view.gridDivision = division;
        view.gridTriplet = triplet;
        view.gridDotted = dotted;
    };
    // These two keep the current division number and only choose between straight and triplet; a
    // dotted setting is dropped.
    if (result == 1 || result == 2)
        set (view.gridDivision, result == 2, false);
    else if (result == 60 || result == 59)
        set (-1, result == 59, false);
    else if (result >= 61 && result <= 66)
        set (result - 61, false, false);
    else if (result >= 73 && result <= 76)
        set (result - 71, true, false);
    else if (result >= 81 && result <= 84)
        set (result - 80, false, true);
    else if (result >= 91 && result <= 93)
    {
        // Each density has a zoom factor at the same position: 91 stores density 0 with 0.75, 93
        // stores 2 with 1.6. The number drives the tick in the menu, the factor the grid itself,
        // so they are written together and saved.
        static const float details[] = {0.75f, 1.0f, 1.6f};
        auto& settings = AppSettings::instance ();
        settings.autoGridDensity = result - 91;
        settings.gridDetail = details[result - 91];
        settings.save ();
        ctx.surface.repaint ();
        return true;
    }
    else
        return false;
    // Choosing a division also turns time snapping on. A density choice has returned above and
    // leaves snapping as it was.
    ctx.calls.viewSettings ().timeSnapping = true;
    ctx.surface.repaint ();
    return true;
}

// The name of the division in effect. Its subdivision count is worked out from the zoom scaled by
// the density factor: at 50 px per beat, a factor of 1.6 counts as 80 px, so a denser setting acts
// like a closer zoom.
juce::String RollMenus::gridDivisionLabel () const
{
    const auto& view = ctx.view;
    const auto& settings = AppSettings::instance ();
    const GridDivisionChoice choice{view.gridDivision, view.gridTriplet, view.gridDotted};
    const int k = gridSubdivisionsPerBeat (choice, (double) settings.gridDetail * view.geometry.pixelsPerBeat (),
                                           settings.gridAppear);
    // The namespace must be spelled out, since the plain name would find this method and not the
    // free function.
    return quirkstave::gridDivisionLabel (choice, k);
}

} // namespace quirkstave
