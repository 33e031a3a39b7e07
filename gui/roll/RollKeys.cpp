/*
 * Takes the roll's key presses, key releases and focus changes and turns them into edits, tool
 * switches, window launches and playback. A press runs down a chain of handlers, each returning
 * true when it took the key; the first taker ends the chain, so the order of the handlers is the
 * order of priority. Space goes through the play decision, which may start a timer-driven count-in
 * before playback or before the host gets its Space. Holding the erase key sets state that a key
 * release, an opened overlay or lost focus clears again. Shared view, panel and gesture state is
 * changed in place, followed by a repaint.
 */
#include "gui/roll/RollKeys.h"

#include "model/ThreadContract.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/HostSpaceKey.h"
#include "gui/roll/RollAdjustTiming.h"
#include "gui/roll/RollCallbacks.h"
#include "gui/roll/RollChrome.h"
#include "gui/roll/RollCursors.h"
#include "gui/roll/RollDetune.h"
#include "gui/roll/RollEditCommands.h"
#include "gui/roll/RollEquation.h"
#include "gui/roll/RollExpressionPanel.h"
#include "gui/roll/RollExtensions.h"
#include "gui/roll/RollFreeTransform.h"
#include "gui/roll/RollKeyPanelCalls.h"
#include "gui/roll/RollKeyViewCalls.h"
#include "gui/roll/RollKeyboardNotes.h"
#include "gui/roll/RollLaneClipboard.h"
#include "gui/roll/RollLfoKeys.h"
#include "gui/roll/RollLfoWindow.h"
#include "gui/roll/RollNotices.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollPerform.h"
#include "gui/roll/RollPlaybackHeader.h"
#include "gui/roll/RollPointEditing.h"
#include "gui/roll/RollReadouts.h"
#include "gui/roll/RollScanPanel.h"
#include "gui/roll/RollSimplifyKey.h"
#include "gui/roll/RollStampPalette.h"
#include "gui/roll/RollStates.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/StampSound.h"
#include "gui/roll/design/DesignPanel.h"
#include "gui/roll/design/NoteDesignPanel.h"
#include "gui/roll/pointer/ExportOverlay.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/harmony/StampPalette.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"
#include "tools/harmony/ChordTypes.h"

namespace quirkstave
{

namespace
{
using Mods = juce::ModifierKeys;
// Modifier flags to be or-ed together: ctrl | shift in a comparison asks for both keys at once.
constexpr int ctrl = Mods::ctrlModifier, shift = Mods::shiftModifier, alt = Mods::altModifier;

// An exact match: the modifiers must be the given ones and no others, so Q, Shift+Q and Ctrl+Q
// stay three different keys. The text character 0 matches whatever character the press carries,
// and letter codes compare without regard to case.
bool is (const juce::KeyPress& key, int code, int mods = 0)
{
    return key == juce::KeyPress (code, juce::ModifierKeys (mods), 0);
}

// Unlike is(), this ignores the modifiers, so the caller has to look at them when they matter.
bool codeIs (const juce::KeyPress& key, int code)
{
    return key.getKeyCode () == code;
}

// Plain Escape; with a modifier held it does not count.
bool isEscape (const juce::KeyPress& key)
{
    return is (key, juce::KeyPress::escapeKey);
}

bool isDeleteCode (const juce::KeyPress& key)
{
    return codeIs (key, juce::KeyPress::deleteKey) || codeIs (key, juce::KeyPress::backspaceKey);
}
} // namespace

// With Ctrl held the text character can be a control code or 0, so the key code stands in when it
// is printable ASCII. Ctrl+S arriving as character 0x13 with code 'S' gives 's'. The result is
// lower case, so Shift cannot be told from it; a key with no usable character can give 0.
juce::juce_wchar typedCharacter (const juce::KeyPress& key) noexcept
{
    auto c = key.getTextCharacter ();
    if (c < ' ' && key.getKeyCode () > ' ' && key.getKeyCode () < 0x7f)
        c = (juce::juce_wchar) key.getKeyCode ();
    return juce::CharacterFunctions::toLowerCase (c);
}

// The registry is told about Ctrl but not about Shift or Alt, and the character is already
// lower-cased. A caller that treats those two differently tests them itself, as the hold-erase key
// does with Alt and the oscilloscope key with Shift.
bool RollKeys::matches (int action, const juce::KeyPress& key) const
{
    const auto c = typedCharacter (key);
    return c != 0 && ShortcutRegistry::instance ().matchesKey (action, c, key.getModifiers ().isCtrlDown ());
}

// Ctrl plus the action's main key, by which several tools open their window instead of repeating
// their last use. The alternative key is not consulted, and an action whose main key is 0 never
// matches.
bool RollKeys::isCtrlMainKey (int action, const juce::KeyPress& key) const
{
    const int main = ShortcutRegistry::instance ().binding (action).key;
    return main != 0 && is (key, main, ctrl);
}

// A focused note that isn't selected does not count here, in contrast to anythingSelected().
bool RollKeys::notesSelected () const
{
    return ! ctx.view.selectedNoteIds.empty ();
}

// Also true for a focused note, pitch points or segments. The left and right arrows use it to
// choose between nudging and scrolling.
bool RollKeys::anythingSelected () const
{
    const auto& v = ctx.view;
    return ! v.selectedNoteIds.empty () || v.focusedNoteId >= 0 || ! v.selectedPoints.empty ()
           || ! v.selectedSegments.empty ();
}

//==================================================================== the chain

bool RollKeys::keyPressed (const juce::KeyPress& key)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Runs ahead of the shortcuts overlay because an open Adjust Timing panel must get its keys
    // even then.
    if (stageA (key))
        return true;
    // overlayKey() returns true whatever the key, so nothing typed into the overlay's search can
    // set off a shortcut further down.
    if (ctx.panels.shortcutsOverlayOpen)
        return overlayKey (key);
    if (parts.stampPalette.handleKey (key))
        return true;
    // Evaluation stops at the first true. Name fields come first so that typing a name runs no
    // command, and held notes come before the commands so that a letter played as a note is not
    // also a shortcut.
    return nameFields (key) || escapeAndEnter (key) || heldNotes (key) || commands (key) || toolsAndViews (key);
}

// Handles the keys of modal tools and captures. False means that the rest of the chain still sees
// the key, which is how Space gets through while Free Transform is pending.
bool RollKeys::stageA (const juce::KeyPress& key)
{
    auto& tools = parts.toolWindows;
    // The open Adjust Timing panel keeps every key, also when the roll has the focus.
    if (parts.adjustTiming.isOpen ())
    {
        // Enter closes the panel with true and Escape with false; up and down step by 1 and -1.
        // Other keys are swallowed without effect.
        const int code = key.getKeyCode ();
        if (code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey)
            parts.adjustTiming.closeAdjustTimingPanel (code == juce::KeyPress::returnKey);
        else if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
            parts.adjustTiming.step (code == juce::KeyPress::upKey ? 1 : -1);
        ctx.surface.repaint ();
        return true;
    }
    // Free Transform holds moved notes not yet applied: its keys, and every other key but Space,
    // ahead of the shortcuts that would start another tool over them.
    if (tools.freeTransformPending && ! ctx.panels.shortcutsOverlayOpen)
    {
        if (parts.stampPalette.captureKey (key))
            return true;
        if (! panelCalls.freeTransformKeyPressed (key))
            return false; // Space
        ctx.surface.repaint ();
        return true;
    }
    if (parts.extensions.handleExtensionShortcut (key))
        return true;
    if (is (key, 't', ctrl | shift))
    {
        const auto& view = ctx.view;
        // Pitch points or segments win over notes: with both kinds selected the panel opens for
        // the pitch points, and notes are the target when neither points nor segments are
        // selected.
        parts.adjustTiming.showAdjustTimingPanel (view.selectedPoints.empty () && view.selectedSegments.empty ()
                                                      ? AdjustTimingTarget::notes
                                                      : AdjustTimingTarget::pitchPoints);
        return true;
    }
    // The Stamp's key chip waiting for a new audition key takes it before any tool's keys.
    if (parts.stampPalette.captureKey (key))
        return true;
    // Leaves the key to overlayKey(), before detune or Free Transform can react to it behind the
    // overlay.
    if (ctx.panels.shortcutsOverlayOpen)
        return false;
    if (parts.detuneTool.detuneKeyPressed (key))
        return true;
    // With the setting off, Ctrl+T is not taken here and goes on to the later handlers, where an
    // action whose main key is t can still have it.
    if (is (key, 't', ctrl) && AppSettings::instance ().freeTransformShortcut)
    {
        panelCalls.startFreeTransform ();
        return true;
    }
    return false;
}

// Has three modes, tested from the innermost out: waiting for a new key, the editor open, and the
// searchable list. Escape leaves one mode at a time, so from a waiting capture it takes three
// presses to close the overlay.
bool RollKeys::overlayKey (const juce::KeyPress& key)
{
    auto& panels = ctx.panels;
    auto& registry = ShortcutRegistry::instance ();
    const auto c = key.getTextCharacter ();
    if (panels.shortcutEditorOpen && panels.shortcutCaptureArmed)
    {
        if (isEscape (key))
        {
            panels.shortcutCaptureArmed = false;
            panels.shortcutEditorStatus = {};
        }
        else if (isDeleteCode (key) && panels.shortcutCaptureAlt)
        {
            // Just the alternative key can be removed. When the primary key is being captured,
            // Delete and Backspace fail the printable test below, and the capture goes on waiting.
            registry.clearAltKey (panels.shortcutEditAction);
            panels.shortcutEditorStatus = "Removed alt key";
            AppSettings::instance ().save ();
            panels.shortcutCaptureArmed = false;
        }
        else if (c >= 33 && c <= 126)
        {
            // Characters 33 to 126 are accepted, which leaves Space out as a shortcut. The
            // character is stored as typed, without going through typedCharacter().
            const int action = panels.shortcutEditAction;
            const auto conflict = registry.findConflict (action, c);
            // When the result is not valid nothing is stored and the capture stays armed, so
            // another key can be tried at once.
            if (conflict.valid)
            {
                panels.shortcutEditorStatus =
                    conflict.conflict
                        ? "Unbound \"" + conflict.otherName + "\" (was "
                              + juce::String::charToString (juce::CharacterFunctions::toUpperCase (c)) + ")"
                        : juce::String ();
                if (panels.shortcutCaptureAlt)
                    registry.setAltKey (action, c);
                else
                    registry.setPrimaryKey (action, c);
                AppSettings::instance ().save ();
                panels.shortcutCaptureArmed = false;
            }
        }
    }
    else if (panels.shortcutEditorOpen)
    {
        // With no capture waiting, the editor reacts to Escape alone; other keys are swallowed by
        // the return at the end.
        if (isEscape (key))
        {
            panels.shortcutEditorOpen = panels.shortcutCaptureArmed = false;
            panels.shortcutEditorStatus = {};
        }
    }
    else if (c == '?' || c == '/' || isEscape (key))
    {
        // Since '?' and '/' close the list, neither can be part of a search text. Search and
        // scroll are reset so that the next opening starts with the full list from its top.
        panels.shortcutsOverlayOpen = false;
        panels.shortcutSearchText = {};
        panels.shortcutListScroll = 0.0f;
    }
    else if (codeIs (key, juce::KeyPress::backspaceKey))
    {
        // On an empty search text this changes nothing. The scroll goes back to the top because a
        // different text can give a list of another length.
        panels.shortcutSearchText = panels.shortcutSearchText.dropLastCharacters (1);
        panels.shortcutListScroll = 0.0f;
    }
    else if (c >= 32 && c <= 126)
    {
        panels.shortcutSearchText += juce::String::charToString (c);
        panels.shortcutListScroll = 0.0f;
    }
    ctx.surface.repaint ();
    return true;
}

void RollKeys::toggleShortcutsOverlay ()
{
    auto& panels = ctx.panels;
    panels.shortcutsOverlayOpen = ! panels.shortcutsOverlayOpen;
    panels.shortcutSearchText = {};
    panels.shortcutListScroll = 0.0f;
    panels.shortcutOverlayIndex = 0;
    // Closing has to drop the editor flags too: overlayKey() tests them before the list's keys, so
    // a flag left set would bring the overlay back in editor mode.
    if (! panels.shortcutsOverlayOpen)
        panels.shortcutEditorOpen = panels.shortcutCaptureArmed = false;
    ctx.surface.repaint ();
}

// The "|| true" takes the key even when the panel had no use for it. Without it a letter the field
// refused would run on as a shortcut while a name is being typed.
bool RollKeys::nameFields (const juce::KeyPress& key)
{
    // The Note Design card's and the Design panel's name fields keep their own keys.
    if (parts.noteDesignPanel.open
        && (parts.noteDesignPanel.design.designNamingDesign || parts.noteDesignPanel.design.designNamingGradient))
        return parts.noteDesignPanel.key (key) || true;
    if (parts.designPanel.open && parts.designPanel.saveEntryOpen)
        return parts.designPanel.key (key) || true;
    return false;
}

// One Escape closes one thing, the first open one in the order below; stopping the sound comes
// last, when nothing else took the key. Enter is handled after that.
bool RollKeys::escapeAndEnter (const juce::KeyPress& key)
{
    auto& tools = parts.toolWindows;
    auto& launchers = parts.launchers;
    if (isEscape (key))
    {
        if (parts.exportOverlay.isOpen ())
        {
            parts.exportOverlay.close ();
            return true;
        }
        if (parts.designPanel.open)
        {
            // The hex colour entry and the eyedropper belong to the open panel, so they end with
            // it; left running, they would outlive the panel that started them.
            parts.designPanel.close ();
            panelCalls.closeHexColourEntry (false);
            panelCalls.startEyedropper (false);
            return true;
        }
        // Returns only if the panel used the key; otherwise Escape goes on to the next candidate
        // although the panel is open.
        if (parts.noteDesignPanel.open && parts.noteDesignPanel.key (key))
            return true;
        if (ctx.panels.cameraSettingsOpen)
        {
            ctx.panels.cameraSettingsOpen = false;
            ctx.surface.repaint ();
            return true;
        }
        if (ctx.panels.mpeRecordModalOpen)
        {
            ctx.panels.hideMpeRecordModal ();
            return true;
        }
        if (parts.pointEditing.key (key))
            return true;
        const auto showing = [] (const auto& w) { return RollToolWindows::isToolWindowShowing (w.get ()); };
        if (showing (tools.lfoDialog))
        {
            parts.lfoWindow.cancel ();
            return true;
        }
        if (showing (tools.rampDialog))
        {
            launchers.cancelRamp ();
            return true;
        }
        if (panelCalls.isExpressionPanelVisible ())
        {
            panelCalls.cancelExpressionPanel ();
            return true;
        }
        if (showing (tools.strumDialog))
        {
            launchers.cancelStrum ();
            return true;
        }
        if (showing (tools.chopDialog))
        {
            launchers.cancelChop ();
            return true;
        }
        if (showing (tools.unisonDialog))
        {
            launchers.unisonCancel ();
            return true;
        }
        if (showing (tools.tuneDialog))
        {
            parts.toolWindows.closeToolDialog (tools.tuneDialog);
            return true;
        }
        if (showing (tools.equationDialog))
        {
            equationtool::closeEquationDialog (ctx, parts.toolWindows, parts.painter);
            return true;
        }
        if (parts.stampPalette.chordTargetKey (key))
            return true;
        // Clearing the rulers does not use up the key: the same Escape goes on to stop the notes.
        laneclipboard::clearRulers (ctx, parts.lanePanel);
        // With a host Escape ends here. Without one it is not taken and passes on to the handlers
        // below.
        if (ctx.host () != nullptr)
        {
            stopAll ();
            ctx.surface.repaint ();
            return true;
        }
    }
    auto& expression = parts.expression;
    // Enter settles the cut as the chip shows it.
    if (is (key, juce::KeyPress::returnKey) && expression.settleCutShapeChip ())
        return true;
    // Tests the key code alone, so Enter with a modifier applies the panel too, whereas the cut
    // chip above wants plain Enter.
    if (codeIs (key, juce::KeyPress::returnKey) && panelCalls.isExpressionPanelVisible () && parts.expression.isOpen ())
    {
        // The key is taken even if no apply handler is set, so Enter never slips past an open
        // panel.
        if (auto& apply = parts.expression.exprPanel->onApply)
            apply ();
        return true;
    }
    // Reached by all keys not taken above, not just Escape and Enter, so the stamp palette sees
    // letters here too.
    return parts.stampPalette.chordTargetKey (key);
}

bool RollKeys::heldNotes (const juce::KeyPress& key)
{
    if (parts.stampPalette.auditionKey (key))
        return true;
    // Ctrl combinations skip this block, so Ctrl+C still copies while the keyboard plays notes.
    auto& notes = parts.keyboardNotes;
    if (notes.computerKeyboardMidiOn && ctx.host () != nullptr && ! key.getModifiers ().isCtrlDown ())
    {
        if (notes.playComputerKeyboardNote (key))
            return true;
        // Letters and digits that play nothing are swallowed, so a near miss on the keyboard does
        // not switch tools. The test covers lower case only: a shifted letter that plays no note
        // arrives as 'A' to 'Z' and still works as a shortcut.
        const auto c = key.getTextCharacter ();
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            return true;
    }
    if (matches (ShortcutAction::holdErase, key) && ! key.getModifiers ().isAltDown ())
    {
        // A held key repeats its key-down. Starting again on each repeat would reset the eraser's
        // last position and the undo flag in the middle of the hold.
        if (! holdEraseActive)
            startHoldErase (key.getKeyCode ());
        return true;
    }
    return false;
}

// Checked from the top, with fixed keys and user-bound actions mixed. A branch without a selection
// condition takes its key even when it has nothing to act on; one with the condition in its test
// lets the key go on instead.
bool RollKeys::commands (const juce::KeyPress& key)
{
    auto& edits = parts.editCommands;
    auto& launchers = parts.launchers;
    auto& view = ctx.view;
    auto& sequence = ctx.edits.sequence ();

    // Without a save callback from the window, Ctrl+S opens the export overlay on its sketch page.
    if (is (key, 's', ctrl))
    {
        if (ctx.calls.windowCallbacks ().onSave)
            ctx.calls.windowCallbacks ().onSave ();
        else
            parts.exportOverlay.open (ExportOverlay::sketch);
        return true;
    }
    const bool undo = is (key, 'z', ctrl), redo = is (key, 'z', ctrl | shift) || is (key, 'y', ctrl);
    if (undo || redo)
    {
        // The view is asked first and may handle the step itself, in which case the note
        // sequence's own history is left alone.
        if (viewCalls.undoRedo (redo))
            return true;
        if (redo ? sequence.canRedo () : sequence.canUndo ())
        {
            viewCalls.clearHoverTip ();
            // The step may bring deleted notes back: their delete pops must not go on over them.
            ctx.calls.clearHoverGhosts ();
            if (redo)
                sequence.redo ();
            else
                sequence.undo ();
            // The sequence has already changed here, so view and edit state are brought up to it
            // before hover and selection are checked for leftovers. The key counts as taken even
            // when there was no step to make.
            viewCalls.syncViewAfterUndo ();
            ctx.edits.syncFromModel ();
            edits.dropStaleHoverAndSelection ();
            ctx.surface.repaint ();
        }
        return true;
    }
    if (is (key, 'a', ctrl))
    {
        edits.selectAll ();
        return true;
    }
    if (matches (ShortcutAction::quickRamp, key))
    {
        // With no notes selected the key is still taken but does nothing.
        if (notesSelected ())
            launchers.quickRamp ();
        ctx.surface.repaint ();
        return true;
    }
    if (isCtrlMainKey (ShortcutAction::quickRamp, key))
    {
        if (notesSelected ())
            launchers.showRampDialog ();
        return true;
    }
    if (is (key, 'g', shift))
    {
        if (! launchers.grooveDialogOpen)
            launchers.showGrooveDialog ();
        return true;
    }
    // Taken only if the simplify shortcut found something to do; otherwise Ctrl+Q goes on down the
    // chain.
    if (is (key, 'q', ctrl) && simplifykey::simplifyShortcut (ctx.view, parts.simplify, parts.lanePanel))
        return true;
    if (is (key, 'q', shift))
    {
        if (! RollToolWindows::isToolWindowShowing (parts.toolWindows.quantizeDialog.get ()) && notesSelected ())
            launchers.showQuantizeDialog ();
        return true;
    }
    if (is (key, 'q'))
    {
        // With the window open, Q is its Apply; else it repeats the last quantize.
        if (auto* open = parts.toolWindows.quantizeDialog.get (); RollToolWindows::isToolWindowShowing (open))
            open->apply ();
        else if (notesSelected ())
            launchers.repeatQuantize ();
        return true;
    }
    // Falls through when there was nothing to rebase, which leaves N free for an action bound to
    // it further down.
    if (typedCharacter (key) == 'n' && ! key.getModifiers ().isCtrlDown () && edits.rebaseSelection ())
        return true;
    if (matches (ShortcutAction::strum, key) && notesSelected ())
    {
        // The plain key repeats the last strum and opens the dialog just the first time; Ctrl with
        // the main key opens it regardless. Chop below works the same way.
        if (launchers.lastStrum.valid)
            ctx.calls.repeatLastStrum ();
        else
            launchers.showStrumDialog ();
        ctx.surface.repaint ();
        return true;
    }
    if (isCtrlMainKey (ShortcutAction::strum, key) && notesSelected ())
    {
        launchers.showStrumDialog ();
        return true;
    }
    if (matches (ShortcutAction::chop, key) && notesSelected ())
    {
        if (launchers.hasLastChop)
            launchers.quickChop ();
        else
            launchers.showChopDialog (-1, -1);
        return true;
    }
    if (isCtrlMainKey (ShortcutAction::chop, key) && notesSelected ())
    {
        launchers.showChopDialog (-1, -1);
        return true;
    }
    if (matches (ShortcutAction::repeatTimingAdjust, key))
    {
        parts.adjustTiming.repeatAdjustTiming ();
        return true;
    }
    if (matches (ShortcutAction::equation, key))
    {
        equationtool::showEquationDialog (ctx, parts.toolWindows, parts.painter);
        return true;
    }
    if (matches (ShortcutAction::expressionTool, key))
    {
        parts.expression.expressionShortcut ();
        return true;
    }
    if (matches (ShortcutAction::unison, key) && notesSelected ())
    {
        launchers.showUnisonDialog ();
        return true;
    }
    // Selected pitch points are enough to open the tune dialog, but repeating the last tuning
    // needs notes. With points alone the key therefore opens the dialog even after a tuning was
    // applied.
    const bool tuneTargets = notesSelected () || ! view.selectedPoints.empty ();
    if (matches (ShortcutAction::tune, key) && tuneTargets)
    {
        // Once a tuning was applied, the key puts it on the next selection of notes.
        if (! notesSelected () || ! launchers.lastTune.valid)
            launchers.showTuneDialog ();
        else
            launchers.repeatLastTune ();
        return true;
    }
    if (isCtrlMainKey (ShortcutAction::tune, key) && tuneTargets)
    {
        launchers.showTuneDialog ();
        return true;
    }
    // Joins pitch points, and needs the Point tool (1) and at least two of them. In other cases
    // the same key goes on to toolsAndViews(), where it joins the selected notes.
    if (matches (ShortcutAction::quickJoin, key) && view.currentTool == 1 && view.selectedPoints.size () > 1)
    {
        launchers.quickJoin ();
        return true;
    }
    if (is (key, 'c', ctrl))
    {
        // A range marked in the lane panel has priority over the selected notes.
        if (! laneclipboard::copyRange (ctx, parts.lanePanel))
            edits.copy ();
        return true;
    }
    if (is (key, 'x', ctrl))
    {
        edits.cut ();
        return true;
    }
    // The lane clipboard is asked first, for plain Ctrl+V alone; Ctrl+Shift+V goes straight to the
    // notes.
    if (is (key, 'v', ctrl) && laneclipboard::paste (ctx, parts.lanePanel, parts.pitchOps))
        return true;
    if (is (key, 'v', ctrl) || is (key, 'v', ctrl | shift))
    {
        edits.pasteNotesAtPlayhead (key.getModifiers ().isShiftDown ());
        return true;
    }
    if (is (key, 'd', ctrl) || is (key, 'a', ctrl | shift))
    {
        edits.selectNone ();
        return true;
    }
    if ((is (key, 'b', ctrl) || is (key, 'b', ctrl | shift)) && notesSelected ())
    {
        edits.duplicate (key.getModifiers ().isShiftDown ());
        return true;
    }
    // Has to come before the tool keys: matches() does not pass Shift on, so a tool bound to p
    // would otherwise take Shift+P as its own.
    if (is (key, 'p', shift))
    {
        view.pitchPointsHidden = ! view.pitchPointsHidden;
        parts.gestures.contextHint = view.pitchPointsHidden ? "Pitch points hidden  |  Shift+P to show"
                                                            : "Pitch points shown  |  Shift+P to hide";
        ctx.surface.repaint ();
        return true;
    }
    return false;
}

void RollKeys::setTool (int tool)
{
    auto& view = ctx.view;
    // Only a switch to tool 0, the Pencil, records the tool it came from; changes between the
    // others leave previousTool as it was.
    if (tool == 0)
        previousTool = view.currentTool;
    view.currentTool = tool;
    view.overlays.guidesVisible = view.overlays.guidesVisible && tool == 3; // the crosshair is the Cut tool's
    parts.gestures.contextHint = {};
    parts.gestures.restoreToolCursor ();
    ctx.surface.repaint ();
}

// The last link of the chain: false from here means the roll did not use the key and its parent
// may.
bool RollKeys::toolsAndViews (const juce::KeyPress& key)
{
    auto& view = ctx.view;
    auto& edits = parts.editCommands;
    const auto mods = key.getModifiers ();

    // Pairs of action and tool number. The numbers are the values of currentTool that are tested
    // throughout, such as 1 for Point, 3 for Cut, 5 for Stamp and 6 for Perform.
    static constexpr std::pair<int, int> toolKeys[] = {{ShortcutAction::toolPoint, 1},  {ShortcutAction::toolPencil, 0},
                                                       {ShortcutAction::toolSelect, 2}, {ShortcutAction::toolCut, 3},
                                                       {ShortcutAction::toolBrush, 4},  {ShortcutAction::toolStamp, 5},
                                                       {ShortcutAction::toolPerform, 6}};
    for (const auto& [action, tool] : toolKeys)
        if (matches (action, key))
        {
            setTool (tool);
            return true;
        }
    if (typedCharacter (key) == 'w' && view.currentTool == 6 && ! mods.isCtrlDown ())
    {
        // Steps through the targets 0 to 3 and wraps, as (3 + 1) % 4 is 0. The accumulated wheel
        // travel and the value are cleared so that the old target's movement does not carry over
        // to the new one.
        performWheelTarget = (performWheelTarget + 1) % 4;
        performWheelAccumulated = 0.0f;
        parts.perform.expressionTarget = performWheelTarget;
        parts.perform.expressionValue = 0.0;
        ctx.surface.repaint ();
        return true;
    }
    if (matches (ShortcutAction::toggleScanAB, key) && toggleScanAB (parts.scanPanelParts))
        return true;
    if (matches (ShortcutAction::toggleHelp, key))
    {
        toggleShortcutsOverlay ();
        return true;
    }
    if (matches (ShortcutAction::cycleFollow, key))
    {
        // Any non-zero mode turns to 0, and 0 turns to 1. Turning it off also drops the followed
        // note.
        view.followMode = view.followMode != 0 ? 0 : 1;
        if (view.followMode == 0)
            ctx.calls.viewSettings ().followNoteId = -1;
        ctx.surface.repaint ();
        return true;
    }
    if (matches (ShortcutAction::zoomToFit, key))
    {
        edits.zoomToFit ();
        return true;
    }
    // Only plain Space plays here; Space with a modifier goes on to the window, which has its own.
    if (is (key, juce::KeyPress::spaceKey))
    {
        space ();
        return true;
    }
    if (isDeleteCode (key))
    {
        edits.deleteSelection ();
        return true;
    }
    if (arrows (key))
        return true;
    // arrows() has already taken most of these. What still gets here is Ctrl+Shift with up or
    // down, when no state was stepped and no note is selected or focused.
    const bool upDown = codeIs (key, juce::KeyPress::upKey) || codeIs (key, juce::KeyPress::downKey);
    if (upDown && (mods.isCtrlDown () || mods.isShiftDown ()))
    {
        edits.transposeNotes (codeIs (key, juce::KeyPress::upKey), mods);
        return true;
    }
    if (matches (ShortcutAction::quickJoin, key))
    {
        if (view.selectedNoteIds.size () > 1)
            parts.launchers.joinSelection ();
        return true;
    }
    if (isCtrlMainKey (ShortcutAction::quickJoin, key))
    {
        parts.launchers.showJoinSettingsDialog ();
        ctx.surface.repaint ();
        return true;
    }
    // The result is returned as it is, so a press the LFO tool declines is reported as unused and
    // skips the checks below.
    if (matches (ShortcutAction::quickLFO, key) || isCtrlMainKey (ShortcutAction::quickLFO, key))
        return lfokeys::quickLfoKey (ctx, parts.lfoWindow, mods.isCtrlDown ());
    if (matches (ShortcutAction::toggleOscilloscope, key))
    {
        if (mods.isShiftDown ())
            panelCalls.closeAllOscilloscopes ();
        else
        {
            // The count shows whether a window was really added. Without the check, back() could
            // be an older window, which would then be locked to another note.
            const auto before = parts.toolWindows.oscilloscopes.size ();
            panelCalls.showOscilloscope ();
            // Opened while notes are selected, the new window follows the first of them.
            if (parts.toolWindows.oscilloscopes.size () > before && ! view.selectedNoteIds.empty ())
                for (const auto& n : ctx.view.notes)
                    if (n.id == *view.selectedNoteIds.begin ())
                    {
                        parts.toolWindows.oscilloscopes.back ()->setLockedNote (n.id, n.nn);
                        break;
                    }
        }
        return true;
    }
    if (matches (ShortcutAction::toggleReveal, key))
    {
        view.revealMode = ! view.revealMode;
        ctx.surface.repaint ();
        return true;
    }
    if (is (key, 'r', ctrl | shift))
    {
        parts.chrome.runnerEnabled = ! parts.chrome.runnerEnabled;
        ctx.surface.repaint ();
        return true;
    }
    return false;
}

bool RollKeys::arrows (const juce::KeyPress& key)
{
    auto& edits = parts.editCommands;
    const auto mods = key.getModifiers ();
    const bool left = codeIs (key, juce::KeyPress::leftKey), right = codeIs (key, juce::KeyPress::rightKey);
    if ((left || right) && ! mods.isAltDown ())
    {
        // With something selected the arrows move it in time; otherwise they scroll the view.
        if (anythingSelected ())
        {
            edits.nudgeSelectionInTime (right, mods);
            return true;
        }
        if (mods.isCtrlDown ())
            return false;
        // One unit of the time signature's denominator, in quarter-note beats: 4.0 / 4 is 1 beat
        // in 4/4, and 4.0 / 8 is half a beat in 6/8. Shift scrolls by a whole bar. A denominator
        // of 0 is raised to 1 before the division.
        const double step = mods.isShiftDown () ? ctx.calls.beatsPerBar ()
                                                : 4.0 / juce::jmax (1, ctx.calls.viewSettings ().timeSigDenominator);
        viewCalls.scrollBy ((float) (right ? step : -step));
        return true;
    }
    const bool up = codeIs (key, juce::KeyPress::upKey), down = codeIs (key, juce::KeyPress::downKey);
    if (! up && ! down)
        return false;
    const bool ctrlDown = mods.isCtrlDown (), shiftDown = mods.isShiftDown (), altDown = mods.isAltDown ();
    if (! ctrlDown && ! shiftDown && ! altDown)
    {
        viewCalls.scrollRowsByKey (up ? -1 : 1);
        return true;
    }
    if (ctrlDown && shiftDown)
    {
        // Stepping a state is tried before copying notes. A focused note is enough for the copy,
        // even with an empty selection.
        if (parts.states.stepStateByArrow (up))
            return true;
        if (! ctx.view.selectedNoteIds.empty () || ctx.view.focusedNoteId >= 0)
        {
            edits.duplicateTranspose (up);
            return true;
        }
        return false;
    }
    // Alt alone counts only when points or segments are selected; without them Alt+Up and Alt+Down
    // are not taken here.
    const bool points = ! ctx.view.selectedPoints.empty () || ! ctx.view.selectedSegments.empty ();
    if (ctrlDown || shiftDown || (altDown && points))
    {
        edits.movePitchPointsOrTranspose (up, mods);
        return true;
    }
    return false;
}

//==================================================================== Space and the count-in

double RollKeys::playStartBeat () const
{
    const auto& view = ctx.view;
    // While playing, the moving playhead counts; when stopped, the marker the user placed.
    const double playhead =
        view.isPlaying.load () ? view.playheadBeat.load () : ctx.calls.viewSettings ().playheadMarker;
    // The range includes its start but not its end. With a loop from 4 to 8, a playhead at 7.5
    // stays and one at 8 goes back to 4. An empty or reversed range is ignored.
    if (view.loopRangeOn && view.loopRangeStart < view.loopRangeEnd
        && (playhead < view.loopRangeStart || playhead >= view.loopRangeEnd))
        return view.loopRangeStart;
    return playhead;
}

void RollKeys::space ()
{
    auto& stamp = parts.stampSound;
    if (ctx.view.currentTool == 5 && ctx.host () != nullptr)
    {
        // A held audition (Space's own repeats among them) or a Space being timed takes Space.
        if (stamp.auditionByKey || stamp.spaceAuditionArmed)
            return;
        // Presses within 200 ms of the last accepted one are dropped, and neither play nor stop.
        // Dropped presses don't move the time, so key repeats can't extend the wait.
        const auto now = msCounter ();
        if (now - lastStampSpaceMs < 200)
            return;
        lastStampSpaceMs = now;
        stamp.stopChordPreview ();
        auto* host = ctx.host ();
        // An armed play-along or held chord lets go; otherwise, with the chord preview on, Space
        // arms the play-along and is timed for a hold. With the preview off it only plays or stops.
        if (stamp.auditionArmed || ! stamp.auditionNotes.empty ())
        {
            stamp.auditionArmed = stamp.spaceAuditionArmed = false;
            stamp.releaseAuditionNotes ();
            // Done only while neither transport runs, since all-notes-off would also cut the notes
            // being played. The wheel value 8192 is centre; channels 1 and 16 are left alone.
            if (! host->isHostPlaying () && ! host->isTransportRunning ())
                for (int channel = 2; channel <= 15; ++channel)
                {
                    host->pushGuiMidiMessage (juce::MidiMessage::allNotesOff (channel));
                    host->pushGuiMidiMessage (juce::MidiMessage::pitchWheel (channel, 8192));
                }
        }
        else if (parts.chordPaletteState.chordPreviewOn)
        {
            // Held past its threshold, Space auditions the chord at the pointer (the Stamp tool's step).
            stamp.spaceAuditionArmed = true;
            stamp.spaceAuditionStartMs = (juce::uint32) now;
            stamp.armPlayAlong ();
        }
    }
    // The Stamp's steps above come on top of playback: the same Space also goes through the normal
    // play or stop decision.
    playOrStop (true);
}

void RollKeys::togglePlayback ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // With false, playback asked for here never hands Space to the host, nor stops a playing host.
    playOrStop (false);
}

// Decides in a fixed order: output disabled, own transport running, count-in running, host
// playing, count-in wanted, hand-over, and finally playing from here. Each case returns, so a
// later one can rely on the earlier ones not applying.
void RollKeys::playOrStop (bool fromSpace)
{
    auto* host = ctx.host ();
    if (host != nullptr && ! host->isOutputEnabled ())
    {
        parts.notices.showOutputDisabled ();
        return;
    }
    if (host != nullptr && host->isTransportRunning ())
    {
        // The beat passed on here is without the follow offset, which is worked out further down
        // for a fresh start.
        if (ctx.calls.windowCallbacks ().onPlayFrom)
            ctx.calls.windowCallbacks ().onPlayFrom (playStartBeat ());
        return;
    }
    if (countInActive)
    {
        // A second press during the count-in cancels it and starts nothing. This has to come
        // before the new start below, which would otherwise begin the count again.
        countInActive = countInForHost = false;
        countInTicksLeft = 0;
        stopTimer ();
        ctx.surface.repaint ();
        return;
    }
    auto& settings = AppSettings::instance ();
    double beat = playStartBeat ();
    // Starts earlier by the offset while following, but not before beat 0: beat 10 with an offset
    // of 1.5 gives 8.5, and beat 1 gives 0.
    if (ctx.view.followMode != 0 && settings.followOffset > 0.0)
        beat = juce::jmax (0.0, beat - settings.followOffset);
    // Only a plug-in has a host to hand Space to; the standalone's Space is always its own.
    const bool handOver = fromSpace && parts.playbackHeader.spaceDrivesDaw && host != nullptr && host->isPlugin ();
    const bool trigger = host != nullptr && host->playbackMode () == PlaybackMode::trigger;
    const bool hostPlaying = fromSpace && host != nullptr && host->isHostPlaying ();
    // The Perform tool (6) counts in each time; the other tools do so only when recording is armed
    // and the setting is on.
    const bool countIn =
        ctx.view.currentTool == 6 || (host != nullptr && host->isRecordArmed () && settings.recordCountIn);
    // A playing host is stopped by the Space it gets, and the notice says how to play here instead.
    if (! handOver && ! trigger && hostPlaying)
    {
        parts.notices.showStoppedDaw ();
        forwardSpaceToHost ();
        return;
    }
    if (countIn)
    {
        // Comes before the hand-over, which is passed along so that the host gets its Space at the
        // end of the count.
        startCountIn (beat, handOver);
        return;
    }
    if (handOver)
    {
        forwardSpaceToHost ();
        return;
    }
    if (ctx.calls.windowCallbacks ().onPlayFrom)
        ctx.calls.windowCallbacks ().onPlayFrom (beat);
}

bool RollKeys::postSpaceToHost () const
{
    // The surface has no peer while it is not in a window on the desktop; the result is then false
    // and nothing is posted.
    auto* peer = ctx.surface.getPeer ();
    return peer != nullptr && hostspacekey::postSpaceToOutermostWindow (peer->getNativeHandle ());
}

void RollKeys::startCountIn (double beat, bool forHost)
{
    const double tempo = ctx.host () != nullptr && ctx.host ()->tempoBpm () > 0.0 ? ctx.host ()->tempoBpm () : 120.0;
    // Length of one count in milliseconds. At 120 bpm a quarter lasts 500 ms, so 4/4 counts every
    // 500 ms and 6/8 every 250 ms. Without a host, or with a tempo of 0, 120 bpm is used.
    countInBeatMs = (4.0 / juce::jmax (1, ctx.calls.viewSettings ().timeSigDenominator)) * 60000.0 / tempo;
    countInActive = true;
    countInForHost = forHost;
    countInStartBeat = beat;
    countInNextTickMs = msCounter () + (juce::int64) std::llround (countInBeatMs);
    // The first click is played below, so one fewer is left. In 4/4 at 120 bpm the clicks fall at
    // 0, 500, 1000 and 1500 ms, and playback starts at 2000 ms.
    countInTicksLeft = juce::jmax (0, ctx.calls.viewSettings ().timeSigNumerator - 1);
    if (RollSoundHost* host = ctx.host ())
        host->playCountInClick (); // the first count sounds at once
    // The timer only polls, about 30 times a second; countInTick() compares the clock with the
    // time the next click is due.
    startTimer (33);
    ctx.surface.repaint ();
}

void RollKeys::timerCallback ()
{
    countInTick ();
}

void RollKeys::countInTick ()
{
    if (! countInActive)
    {
        stopTimer ();
        return;
    }
    if (msCounter () < countInNextTickMs)
        return;
    if (countInTicksLeft > 0)
    {
        if (RollSoundHost* host = ctx.host ())
            host->playCountInClick ();
        --countInTicksLeft;
        // Counted on from the time the click was due, not from now, so the lateness of one poll
        // does not add up over the bar.
        countInNextTickMs += (juce::int64) std::llround (countInBeatMs);
        ctx.surface.repaint ();
        return;
    }
    // Cleared before the start is triggered, so that a play request made from within the callback
    // is not mistaken for the press that cancels a count-in.
    countInActive = false;
    stopTimer ();
    if (countInForHost)
        forwardSpaceToHost ();
    else if (ctx.calls.windowCallbacks ().onPlayFrom)
        ctx.calls.windowCallbacks ().onPlayFrom (countInStartBeat);
    countInForHost = false;
    ctx.surface.repaint ();
}

void RollKeys::stopAll ()
{
    // One request to the host covers all sounding notes. The state below is then simply forgotten,
    // without a note-off for each note.
    if (RollSoundHost* host = ctx.host ())
        host->requestAllNotesOff ();
    parts.gestures.auditionKey = -1;
    parts.gestures.soundingPitch = -1;
    parts.stampSound.stopChordPreview ();
    parts.stampSound.spaceAuditionArmed = false;
    parts.keyboardNotes.forgetHeldNotes ();
    parts.readouts.heldPreviewNotes.clear ();
}

//==================================================================== held keys and focus

bool RollKeys::isInNoteArea (juce::Point<float> p) const
{
    // The eraser's own area: the panels over the notes leave holes.
    return parts.gestures.isErasable (p);
}

void RollKeys::startHoldErase (int keyCode)
{
    // Refused while an overlay is in the way; heldNotes() takes the key all the same, so it does
    // not go on as a shortcut.
    if (panelCalls.overlayStopsHoldErase () || ctx.panels.shortcutsOverlayOpen)
        return;
    holdEraseKey = keyCode;
    holdEraseActive = true;
    // Cleared for each new hold along with the eraser's position, so that nothing is joined to the
    // hold before.
    holdEraseUndoPushed = false;
    parts.gestures.eraser.lastValid = false;
    parts.gestures.eraseHoverErased = false;
    const auto mouse = ctx.surface.getMouseXYRelative ().toFloat ();
    // Outside the note area the hold is active all the same, just without the crosshair and
    // without erasing at once.
    if (ctx.surface.isMouseOver (true) && isInNoteArea (mouse))
    {
        ctx.surface.setMouseCursor (juce::MouseCursor::CrosshairCursor);
        // The hover eraser starts where the pointer rests, unless a button is down (a stroke).
        if (AppSettings::instance ().holdEraseHover && ! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown ())
            parts.gestures.eraseAlong (mouse.x, mouse.y, parts.gestures.eraseHoverErased);
    }
    ctx.surface.repaint ();
}

void RollKeys::endHoldErase ()
{
    holdEraseActive = holdEraseUndoPushed = false;
    parts.gestures.restoreToolCursor ();
    ctx.surface.repaint ();
}

// More than a question: if the key is up or an overlay has opened, it ends the hold before
// answering false. A missing keyHeld function counts as the key being up.
bool RollKeys::isHeldShortcutKeyDown ()
{
    if (! holdEraseActive)
        return false;
    if (keyHeld && keyHeld (holdEraseKey) && ! panelCalls.overlayStopsHoldErase () && ! ctx.panels.shortcutsOverlayOpen)
        return true;
    endHoldErase ();
    return false;
}

bool RollKeys::keyStateChanged (bool isKeyDown)
{
    if (isKeyDown)
        return false;
    // The event doesn't say which key changed, so the stored key is asked for its state. Ending
    // the erase does not by itself make the result true; only ended keyboard notes do.
    if (holdEraseActive && ! (keyHeld && keyHeld (holdEraseKey)))
        endHoldErase ();
    return parts.keyboardNotes.releaseKeysNoLongerDown ();
}

void RollKeys::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    // The Point tool's snapped ghost lives only while Ctrl or Alt is held.
    if (ctx.view.currentTool == 1 && ! mods.isCommandDown () && ! mods.isAltDown ())
        parts.gestures.ghostPointShown = false;
    // In the Pencil tool, Ctrl shows the Select tool's cursor (2). A drag or a hold-erase keeps
    // the cursor it has set.
    if (ctx.view.currentTool == 0 && ! mods.isAnyMouseButtonDown () && ! holdEraseActive)
        ctx.surface.setMouseCursor (parts.cursors.forTool (mods.isCtrlDown () ? 2 : 0, viewCalls.iconArt ()));
    viewCalls.updateToolHint ();
    ctx.surface.repaint ();
}

void RollKeys::focusLost (bool focusLeftWindow)
{
    // The key-up goes elsewhere once the focus is gone, so without this the eraser could stay on.
    if (holdEraseActive)
        endHoldErase ();
    // The Stamp's audition-key capture waits for a key the roll no longer gets.
    if (auto* palette = parts.stampPalette.get (); palette != nullptr && palette->capturingKey)
    {
        palette->capturingKey = false;
        ctx.surface.repaint ();
    }
    // Previews end in any case, but held keyboard notes only when the focus left the whole window,
    // not when it moved to another part of it.
    parts.keyboardNotes.stopAllAuditions (focusLeftWindow);
    auto* host = ctx.host ();
    // As with Space in the Stamp tool, the channels are silenced only when nothing is playing, so
    // that leaving the window does not cut a running playback.
    if (focusLeftWindow && host != nullptr && ! host->isHostPlaying () && ! host->isTransportRunning ())
        for (int channel = 2; channel <= 15; ++channel)
        {
            host->pushGuiMidiMessage (juce::MidiMessage::allNotesOff (channel));
            host->pushGuiMidiMessage (juce::MidiMessage::pitchWheel (channel, 8192));
        }
}

void RollKeys::visibilityChanged (bool visible)
{
    // A hidden roll gets no key-up, so held keyboard notes must end here too. Becoming visible
    // needs no action.
    if (! visible)
        parts.keyboardNotes.stopAllAuditions (true);
}

} // namespace quirkstave
