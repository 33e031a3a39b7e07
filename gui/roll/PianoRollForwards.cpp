/*
 * Gives the roll editor a thin layer of entry points: most methods assert that they run on the
 * message thread and then pass their arguments to one controller or free function, returning its
 * answer unchanged. State lives in those controllers and in rollView, so methods that reach the
 * same controller act on the same state. A few methods do work of their own: pitch-bend preview,
 * drag detection, hover and overlay tests, the selection's beat range, tool changes, tuning polls
 * and beat/pitch conversion. No lock is taken anywhere here, so work from another thread has to be
 * posted to the message thread before it calls an asserting method.
 */
#include "appearance/Theme.h"
#include "base/BendRange.h"
#include "gui/paint/LanePanelState.h"
#include "gui/paint/RollQueries.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollChordBuild.h"
#include "gui/roll/RollEdgeControls.h"
#include "gui/roll/RollExtensionLibrary.h"
#include "gui/roll/RollFreeTransform.h"
#include "gui/roll/RollScanPanel.h"
#include "gui/roll/RollTick.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"

#include <cmath>

// The roll's named entry points that hand their work to the controllers it owns.

namespace quirkstave
{

void PianoRollEditor::toggleExpressionPanel ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    lanePanel.toggle ();
}

void PianoRollEditor::setExpressionLanesOpen (bool open)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    lanePanel.setOpen (open);
}

// Does exactly what setExpressionLanesOpen () does, and isExpressionPanelOpen () reads the result
// back. It has no effect on the panel behind showExpressionPanel () and closeExpressionPanel (),
// which belongs to the expression controller.
void PianoRollEditor::setExpressionPanelOpen (bool open)
{
    setExpressionLanesOpen (open);
}

// Reports the lane panel only. isExpressionPanelVisible () asks toolWindows instead, so the two
// can give different answers at the same moment.
bool PianoRollEditor::isExpressionPanelOpen () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return lanePanel.isOpen ();
}

int PianoRollEditor::findVelocityStalkAt (float x) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The namespace qualifier is required: inside the class the plain name finds this member,
    // which hides the free function and takes no rollView argument, so the call would not compile
    // without it. The same holds for the other qualified calls here that share their method's
    // name.
    return quirkstave::findVelocityStalkAt (rollView, x);
}

int PianoRollEditor::findVelocityHandleAt (float x, float y) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return quirkstave::findVelocityHandleAt (rollView, x, y);
}

void PianoRollEditor::repeatLastStrum ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    launchers.repeatLastStrum ();
}

void PianoRollEditor::saveSelectionAsPattern ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    saveAsPattern.open ();
}

std::vector<std::pair<int, int>> PianoRollEditor::selectedPointRuns (int noteId) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return quirkstave::selectedPointRuns (rollView.selectedSegments, noteId);
}

void PianoRollEditor::auditionDraggedNotes (double beat)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    dragAudition.auditionDraggedNotes (beat);
}

void PianoRollEditor::stopDragAudition ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    dragAudition.stopDragAudition ();
}

void PianoRollEditor::auditionChordPlacement ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    dragAudition.auditionChordPlacement ();
}

// Turns a note's pitch at a position into a 14-bit MIDI bend value, where 8192 means no bend. With
// range 48 and a total offset of 2, 8192 / 48 * 2 is about 341.33, which rounds to 341 and gives
// 8533.
int PianoRollEditor::previewPitchBendValue (const NoteData& note, double position) const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // With no host attached a range of 48 stands in, so a preview can still be worked out. A
    // host's own range goes through clampBendRange () before it is used as a divisor.
    const int range = host == nullptr ? 48 : clampBendRange (host->pitchBendRange ());
    // The note's fixed offset is added to its curve. A non-finite mp counts as 0 so that it cannot
    // spoil the sum.
    const double offset = note.pitchOffsetAt (position) + (std::isfinite (note.mp) ? note.mp : 0.0);
    // Limiting while the value is still a double keeps the rounded result well inside int, so the
    // cast and the addition of 8192 on the next line cannot overflow. The limit is far wider than
    // the bend range and never alters a value that would have fitted.
    const double units = juce::jlimit (-1.0e6, 1.0e6, 8192.0 / range * offset);
    // The scale is not symmetric about its centre: a full downward bend reaches 0, but a full
    // upward one comes to 8192 + 8192 = 16384 and is cut to 16383.
    return juce::jlimit (0, 16383, 8192 + (int) std::lround (units));
}

// True while any of the listed drags is running. The flags are spread over the lane panel, the CC
// lane, the gestures, the click records and the timeline, so a new kind of drag that keeps its own
// flag has to be added to this expression or callers will take the pointer as idle.
bool PianoRollEditor::isPointerDragActive () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& r = clicks.records;
    const auto& t = rollView.timeline;
    // Most terms are plain flags, but cameraDragIndex is an index: 0 is a valid drag, and only a
    // negative value means that none is running.
    return lanePanel.dragActive () || ccLane.dragActive () || ! gestures.is (GestureKind::none)
           || gestures.handleDragActive || r.moveActive || r.resizeActive || r.razorActive || r.viewPanActive
           || r.auditionScrubActive || r.ghostSweepActive || r.eraseStrokeActive || r.cameraDragIndex >= 0
           || t.loopFlagDragActive || t.playStartDragging;
}

// Worked out afresh on each call from the editor's size, the UI scale and the panel's stored
// offset, so the result follows a resize, a scale change or a moved panel. Don't keep it across
// any of these.
juce::Rectangle<int> PianoRollEditor::noteDesignPanelBounds () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return noteDesignPanelBoundsFor (getWidth (), getHeight (), currentUiScale (), noteDesignPanel.offset.x,
                                     noteDesignPanel.offset.y);
}

void PianoRollEditor::advanceOverlayAnimation ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    fileDrops.advanceOverlayAnimation ();
}

// The sequence comes in as a non-const reference and is handed straight to showSequence () with
// its offset in beats; nothing is copied at this level.
void PianoRollEditor::setSequence (NoteSequence& s, double timeOffsetBeats)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    showSequence (s, timeOffsetBeats);
}

void PianoRollEditor::showPolyphonyNotice ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    notices.showPolyphony ();
}

void PianoRollEditor::showStuckNotesNotice ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    notices.showStuckNotes ();
}

void PianoRollEditor::showOutputDisabledNotice ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    notices.showOutputDisabled ();
}

void PianoRollEditor::showStoppedDawNotice ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    notices.showStoppedDaw ();
}

// Acts on the same keyboardNotes object that playComputerKeyboardNote () uses.
void PianoRollEditor::releaseAllPreviewNotes ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    keyboardNotes.releaseAllPreviewNotes ();
}

bool PianoRollEditor::isNoteSelected (int id) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return rollView.isNoteSelected (id);
}

bool PianoRollEditor::isPointHighlighted (int noteId, int point) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return rollView.isPointHighlighted (noteId, point);
}

juce::Rectangle<float> PianoRollEditor::noteAreaToBottom () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return rollView.noteAreaToBottom ();
}

double PianoRollEditor::ledPlayheadBeat (double beat) const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return rollView.ledPlayheadBeat (beat);
}

double PianoRollEditor::displayedPlayheadBeat () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return rollView.displayedPlayheadBeat ();
}

void PianoRollEditor::startOverlayHandOver ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    handOver.startOverlayHandOver ();
}

void PianoRollEditor::releasePendingOccluders ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    handOver.releasePendingOccluders ();
}

void PianoRollEditor::rebuildPlayheadOccluders ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    handOver.rebuildPlayheadOccluders ();
}

bool PianoRollEditor::captureLfoDialogBase (bool push)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return lfoWindow.captureLfoDialogBase (push);
}

void PianoRollEditor::refreshLfoDialogFromNote ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    lfoWindow.refreshLfoDialogFromNote ();
}

// The kind travels as a plain int and is not range-checked here. isPointerDragActive () asks the
// same gestures object whether the kind is none.
void PianoRollEditor::setActiveGesture (int kind)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    gestures.setActiveGesture (kind);
}

void PianoRollEditor::clearActiveGesture ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    gestures.clearActiveGesture ();
}

void PianoRollEditor::dropStaleHoverPoint ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    gestures.dropStaleHoverPoint ();
}

void PianoRollEditor::clearHoverTip ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    gestures.clearHoverTip ();
}

juce::Rectangle<int> PianoRollEditor::hoverTipBounds () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return gestures.hoverTipBounds ();
}

void PianoRollEditor::updateToolHint ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    gestures.updateToolHint ();
}

void PianoRollEditor::postNoteMenuLongPress ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    menus.postNoteMenuLongPress ();
}

void PianoRollEditor::showNoteContextMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    menus.showNoteContextMenu ();
}

// The narrowest of the overlay tests, answered by menus alone. hasOpenOverlay () adds the
// shortcuts overlay and floating child windows to it, while overlayTakesHover () asks about a
// single point.
bool PianoRollEditor::anyOverlayOpen () const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return menus.anyOverlayOpen ();
}

// Decides whether an overlay claims the pointer at p. An overlay that covers the roll claims every
// point; the two panels named below claim only the points inside their frames.
bool PianoRollEditor::overlayTakesHover (juce::Point<float> p) const noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Beside the record modal's panel and the Set Pitch panel the roll hovers on (a frame not
    // painted yet covers everything).
    if (menus.anyOverlayCoveringTheRoll ())
        return true;
    // A closed panel never covers, whatever frame it last had, because open is tested first. An
    // open one with an empty frame covers every point; once its frame has a size, only points
    // within it count.
    const auto covers = [p] (bool open, juce::Rectangle<float> frame)
    { return open && (frame.isEmpty () || frame.contains (p)); };
    return covers (panels.mpeRecordModalOpen, settingsModals.record.frame)
           || covers (menus.overlays.setPitch, menus.frames.setPitch);
}

bool PianoRollEditor::hasOpenOverlay () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The shortcuts overlay dims the whole roll: nothing of the window's own belongs over it.
    if (anyOverlayOpen () || panels.shortcutsOverlayOpen)
        return true;
    // Looks for a child that is both visible and floating. A floating window that is merely hidden
    // does not count, nor does an ordinary visible child of the editor.
    for (const auto* child : getChildren ())
        if (child->isVisible () && toolWindows.isFloating (child))
            return true;
    return false;
}

// Uses the beat the playhead is displayed at, not the raw playheadBeat that setPlayheadBeat ()
// stores, so a crossing is judged against the displayed position.
bool PianoRollEditor::playheadCrossedNoteEdge ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return gestures.playheadCrossedNoteEdge (rollView.displayedPlayheadBeat ());
}

bool PianoRollEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return fileDrops.isInterested (files);
}

void PianoRollEditor::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    fileDrops.dragEnter (files, x, y);
}

// The file list is dropped here because fileDrops already received it in fileDragEnter (); only
// the position is passed on.
void PianoRollEditor::fileDragMove (const juce::StringArray&, int x, int y)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    fileDrops.dragMove (x, y);
}

void PianoRollEditor::fileDragExit (const juce::StringArray&)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    fileDrops.dragExit ();
}

void PianoRollEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    fileDrops.drop (files, x, y);
}

// The scan controller takes a path rather than a File, so the full path is handed over and does
// not depend on the working directory.
void PianoRollEditor::openScanDialogForFile (const juce::File& file)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    scans.openScanDialogForFile (file.getFullPathName ());
}

bool PianoRollEditor::keyStateChanged (bool isKeyDown)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return keyDispatch.keyStateChanged (isKeyDown);
}

void PianoRollEditor::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    keyDispatch.modifierKeysChanged (mods);
}

void PianoRollEditor::resetOverlayState ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    handOver.resetOverlayState ();
}

// The list holds raw pointers and passes no ownership. Nothing in this method keeps the components
// alive, so their lifetime stays the caller's concern.
void PianoRollEditor::playheadOverlayOpened (const std::vector<juce::Component*>& occluders)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    handOver.overlayOpened (occluders);
}

void PianoRollEditor::playheadOverlayClosed ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    handOver.overlayClosed ();
}

bool PianoRollEditor::playComputerKeyboardNote (const juce::KeyPress& key)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return keyboardNotes.playComputerKeyboardNote (key);
}

void PianoRollEditor::togglePlayback ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    keyDispatch.togglePlayback ();
}

void PianoRollEditor::tickNoticeFade ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    notices.age ();
}

// Stores the area and reports it only when it differs from the last one, so a layout pass that
// yields the same rectangle causes no callback.
void PianoRollEditor::setStatusBarArea (juce::Rectangle<int> area)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (area == statusBarArea)
        return;
    // Stored before the callback runs: a listener that reads statusBarArea sees the new value, and
    // one that calls back in with the same area returns at the test above instead of recursing.
    statusBarArea = area;
    // The callback is optional; without one the new area is simply remembered.
    if (onStatusBarAreaChanged)
        onStatusBarAreaChanged (area);
}

void PianoRollEditor::showToast (const juce::String& text, int milliseconds)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    notices.showToast (text, milliseconds);
}

void PianoRollEditor::cancelStuckSegmentPress ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    heldPresses.cancelStuckSegmentPress ();
}

void PianoRollEditor::openHeldContextMenus ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The time is taken from clicks itself, so the hold is measured against the clock that object
    // provides.
    clicks.openHeldContextMenus (clicks.nowMs ());
}

// The accent is read from the theme on each call, so a theme change shows up in the next cursor
// asked for. A cursor kept by the caller would not follow it.
juce::MouseCursor PianoRollEditor::themedCursor (bool sounding)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return cursors.speakerCursor (sounding, Theme::get ().accent ());
}

void PianoRollEditor::showGamepadQuickMenu ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    gamepad.showQuickMenu ();
}

bool PianoRollEditor::navigatorMouseDown (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return navigator.mouseDown (e);
}

bool PianoRollEditor::navigatorMouseMove (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return navigator.mouseMove (e);
}

bool PianoRollEditor::navigatorMouseDrag (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return navigator.mouseDrag (e);
}

bool PianoRollEditor::handOverlayDrag (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // In the order the press offers them the event.
    return link.mouseDrag (e) || navigatorMouseDrag (e);
}

bool PianoRollEditor::navigatorMouseUp ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return navigator.mouseUp ();
}

// Goes through toolWindows, and the result is that object's answer. Steps inside a Free Transform
// have their own route in freeTransformUndoStep ().
bool PianoRollEditor::undoRedo (bool redo)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return toolWindows.undoRedo (redo);
}

void PianoRollEditor::closeExtensionUi ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    toolWindows.closeExtensionUi ();
}

void PianoRollEditor::reloadExtensions (bool force)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    extensions.reloadExtensions (force);
}

bool PianoRollEditor::handleExtensionMenuCommand (int itemId)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return extensions.handleExtensionMenuCommand (itemId);
}

void PianoRollEditor::addExtensionsSubmenu (juce::PopupMenu& menu)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    extensions.addExtensionsSubmenu (menu);
}

void PianoRollEditor::runExtensionEntry (int extension, int entry)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    extensions.runExtensionEntry (extension, entry);
}

void PianoRollEditor::openExtensionsLibrary ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    extensions.openExtensionsLibrary ();
}

void PianoRollEditor::startExtensionReview (int reviewIndex, bool openAfterTurnOn)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    extensions.startExtensionReview (reviewIndex, openAfterTurnOn);
}

void PianoRollEditor::captureToolShortcut (const juce::String& extensionId, const juce::String& entryId,
                                           const juce::String& title)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    extensions.captureToolShortcut (extensionId, entryId, title);
}

void PianoRollEditor::refreshExtensionIndexIfDue (bool force)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Reaches one level deeper than its neighbours: the index belongs to the library object inside
    // extensions, and the due test is made there, with force passed along.
    extensions.library ().refreshExtensionIndexIfDue (force);
}

juce::var PianoRollEditor::buildScriptContext () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return extensions.buildScriptContext ();
}

void PianoRollEditor::applyScriptResult (const juce::String& extensionName, const juce::var& result)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    extensions.applyScriptResult (extensionName, result);
}

// Has up to three results: the returned int, the ids added to addedIds and those put in
// changedIds. changedIds is a pointer and addedIds a reference, and both are passed on without a
// check here, as is the applying flag.
int PianoRollEditor::applyScriptNoteUpdates (const juce::var& result, bool applying, std::set<int>* changedIds,
                                             std::vector<int>& addedIds)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return extensions.applyScriptNoteUpdates (result, applying, changedIds, addedIds);
}

void PianoRollEditor::reportScriptError (const juce::String& extensionName, const juce::String& message)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    extensions.reportScriptError (extensionName, message);
}

void PianoRollEditor::closeExpressionPanel ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    expression.closeExpressionPanel ();
}

void PianoRollEditor::showExpressionPanel ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    expression.showExpressionPanel ();
}

void PianoRollEditor::showOscilloscope ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    launchers.showOscilloscope ();
}

void PianoRollEditor::closeAllOscilloscopes ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    launchers.closeAllOscilloscopes ();
}

std::vector<double> PianoRollEditor::stampChordPitches () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Reads chordBuild, the same object that closeChordsPalette () works on, so the pitches
    // reflect the chord as it stands when this is called.
    return quirkstave::stampChordPitches (chordBuild);
}

void PianoRollEditor::moveHeldPatternGhost (float x, float y)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    stampPalette.moveHeldPatternGhost (x, y);
}

bool PianoRollEditor::handleHeldPatternKey (const juce::KeyPress& key)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return stampPalette.handleHeldPatternKey (key);
}

void PianoRollEditor::transposeHeldPattern (int step)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    stampPalette.transposeHeldPattern (step);
}

void PianoRollEditor::closeChordsPalette ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    quirkstave::closeChordsPalette (chordBuild);
}

void PianoRollEditor::cancelExpressionPanel ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    expression.cancelExpressionPanel ();
}

// Asks toolWindows about the window. For the lanes opened by setExpressionPanelOpen () use
// isExpressionPanelOpen ().
bool PianoRollEditor::isExpressionPanelVisible () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return toolWindows.isExpressionPanelVisible ();
}

// Runs the detune tool's own cancel (), so calling this in the middle of a detune edit cancels the
// tool and is not just a way to silence a preview.
void PianoRollEditor::removeDetunePreviewVoices ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    detuneTool.cancel ();
}

// The work is done on the LFO window's session, which is fitted to the note's new length. Only the
// id and the length are passed; the note itself is not touched at this level.
void PianoRollEditor::rescaleLfoEditRange (int noteId, double newLength)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    lfoWindow.adaptLfoSessionToNoteLength (noteId, newLength);
}

void PianoRollEditor::showMpeRecordModal ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    panels.showMpeRecordModal ();
}

void PianoRollEditor::applyCurrentDesignToNotes (const std::set<int>& ids)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    design.applyCurrentDesignToNotes (ids);
}

void PianoRollEditor::applyCurrentDesignToNote (int noteId)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    design.applyCurrentDesignToNote (noteId);
}

void PianoRollEditor::copySourceDesignToNote (int noteId)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    design.copySourceDesignToNote (noteId);
}

void PianoRollEditor::applyRowColourToNote (int noteId, int noteNumber)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    design.applyRowColourToNote (noteId, noteNumber);
}

void PianoRollEditor::applyExpressionDefaults (int noteId)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    design.applyExpressionDefaults (noteId);
}

void PianoRollEditor::closeHexColourEntry (bool apply)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    design.closeHexColourEntry (apply);
}

void PianoRollEditor::applyPickedThemeColour (juce::Colour colour)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    design.applyPickedThemeColour (colour);
}

void PianoRollEditor::syncThemeNoteGradient ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    design.syncThemeNoteGradient ();
}

void PianoRollEditor::startEyedropper (bool on)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    design.startEyedropper (on);
}

// Paints designPanel, a different object from the noteDesignPanel that paintNoteDesignPanel ()
// paints. The two names are easy to mix up; selectDesignTab () belongs to this one.
void PianoRollEditor::paintDesignPanel (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    designPanel.paint (g);
}

float PianoRollEditor::paintImagePanel (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return painter.paintImagePanel (g);
}

juce::Rectangle<int> PianoRollEditor::playbackStripBounds () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Rounds the float frame to the nearest whole pixels rather than growing it to contain the
    // frame, so a sliver at an edge may lie outside the returned rectangle.
    return playbackBoxFrameOf (*this).toNearestInt ();
}

void PianoRollEditor::selectDesignTab (int tab)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    designPanel.selectTab (tab);
}

ToolButtonLayout PianoRollEditor::toolIconLayout () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return painter.toolButtonLayout ();
}

void PianoRollEditor::updateStrikeLabels ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The animation setting is read on each update, so switching it takes effect at the next call
    // without any notification.
    strikeLabels.update (tick.hiResMs (), AppSettings::instance ().noteStrikeAnim);
}

bool PianoRollEditor::handleStatesPanelClick (juce::Point<float> position, const juce::ModifierKeys& mods,
                                              int clickCount)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return states.handleClick (position, mods, clickCount);
}

void PianoRollEditor::appendVoiceTraceSample (const RollVoiceTrace::Sample& sample, int laneCode)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    voiceTrace.append (sample, laneCode);
}

void PianoRollEditor::resetVoiceTrail ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    voiceTrace.reset ();
}

// Takes the sung pitch first and the played pitch second, and repaints only when at least one of
// them differs from the stored value. The comparison is exact, so even a tiny movement redraws the
// strip.
void PianoRollEditor::setVoiceCursor (float sungPitch, float playedPitch)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& keys = rollView.keys;
    if (keys.voiceDetectedPitch == sungPitch && keys.voiceOutputPitch == playedPitch)
        return;
    keys.voiceDetectedPitch = sungPitch;
    keys.voiceOutputPitch = playedPitch;
    // The markers sit at the keys' right edge: the column and a little beyond, below the header.
    repaint (0, geometry.headerHeight, geometry.keysWidth + 24, juce::jmax (0, getHeight () - geometry.headerHeight));
}

void PianoRollEditor::setLiveVoiceReadout (float playedPitch, float sungPitch)
{
    // The arguments change places here: this method takes played then sung, setVoiceCursor ()
    // takes sung then played. Both are floats, so the compiler would accept a mix-up without a
    // word. The thread assertion comes from the method called.
    setVoiceCursor (sungPitch, playedPitch);
}

// Gives the note's distance from pitch 60, but only for a division of 2 or more that is not 12;
// otherwise it gives 0. With 19 divisions, nn 64 and mp 0.25 the result is 4.25; with 12 divisions
// the same note gives 0.
double PianoRollEditor::polishReferenceOffset (const NoteData& note) const noexcept
{
    const int divisions = snapEdoDivisions ();
    return divisions >= 2 && divisions != 12 ? note.nn + note.mp - 60.0 : 0.0;
}

// Has no thread assertion, unlike most methods here. The value goes in through exchange () and the
// previous one is dropped.
void PianoRollEditor::setPlaying (bool playing) noexcept
{
    rollView.isPlaying.exchange (playing);
}

// Stored separately from the playing flag, so the two are not updated as a pair: code that runs
// between the calls can meet a new flag with an old beat, or the reverse.
void PianoRollEditor::setPlayheadBeat (double beat) noexcept
{
    rollView.playheadBeat.exchange (beat);
}

void PianoRollEditor::openBrushColourPicker ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteDesignPanel.openBrushColourDesign ();
}

// Starts a live preview on the panel, and restorePreviewedNoteDesigns () is its counterpart that
// reverts it.
void PianoRollEditor::previewNoteDesign ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteDesignPanel.livePreview ();
}

void PianoRollEditor::restorePreviewedNoteDesigns ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteDesignPanel.revertPreview ();
}

void PianoRollEditor::applyDesignColour ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteDesignPanel.applyDesignColour ();
}

void PianoRollEditor::closeNoteDesignPanel ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteDesignPanel.close ();
}

void PianoRollEditor::paintNoteDesignPanel (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteDesignPanel.paint (g);
}

std::vector<ColourStop> PianoRollEditor::designGradientStops () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // These are the stops of the design held by the note panel. The theme's gradient under edit is
    // a separate one, returned by editedThemeGradient ().
    return noteDesignPanel.design.gradientStops ();
}

MidiExportOptions PianoRollEditor::makeMidiExportOptions () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return dragOut.makeMidiExportOptions ();
}

int PianoRollEditor::dragOutSelectionCount () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return dragOut.dragOutSelectionCount ();
}

juce::String PianoRollEditor::dragMidiHoverText () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return dragOut.dragMidiHoverText ();
}

// Finds the span from the earliest start to the latest end among the selected notes. Notes at 4
// with length 1 and at 2 with length 5 give 2 to 7. When no selected id yields a note it returns
// false and leaves start and end as the caller set them.
bool PianoRollEditor::selectedNotesRange (double& start, double& end) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    bool found = false;
    double first = 0.0, last = 0.0;
    NoteData note;
    for (const int id : rollView.selectedNoteIds)
    {
        // A selected id may have no note in the sequence any more; it is skipped instead of
        // lending the previous note's values to the range. sequence is dereferenced for the first
        // selected id, so it has to be set by then.
        if (! sequence->getNote (id, note))
            continue;
        // The first note found sets both ends outright. Comparing it with the initial 0.0 would
        // pull the start of a selection at beat 4 down to 0.
        first = found ? std::min (first, note.start) : note.start;
        last = found ? std::max (last, note.start + note.len) : note.start + note.len;
        found = true;
    }
    // The results are written only after the whole loop, so the caller never sees a partial range.
    if (found)
        start = first, end = last;
    return found;
}

bool PianoRollEditor::isPitchRangeShown () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return noteDesignPanel.isPitchRangeShown ();
}

void PianoRollEditor::paintPitchRangeGuides (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteDesignPanel.paintPitchRangeGuides (g);
}

int PianoRollEditor::hitPitchRangeHandle (float x, float y) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return noteDesignPanel.hitPitchRangeHandle ({x, y});
}

float PianoRollEditor::pitchRowCentreY (double pitch) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return noteDesignPanel.pitchRowCentreY (pitch);
}

void PianoRollEditor::openPitchRangeEditor (int which)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteDesignPanel.openPitchRangeEditor (which);
}

void PianoRollEditor::commitPitchRangeEditor (int which, bool commit)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    noteDesignPanel.commitPitchRangeEditor (which, commit);
}

std::vector<SoundingPitch> PianoRollEditor::soundingPitchesAtPlayhead () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return readouts.soundingPitchesAtPlayhead ();
}

void PianoRollEditor::openRowSettings (int n, float y)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    rowCard.open (n, y);
}

void PianoRollEditor::markUserActivity () noexcept
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // This is JUCE's running millisecond counter, not the time of day, so idle time has to be
    // measured against the same counter.
    tick.lastUserActivityMs = juce::Time::getMillisecondCounter ();
}

void PianoRollEditor::refreshActiveScanLayer ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    scans.refreshActiveScanLayer ();
}

void PianoRollEditor::setPitchDivision (int edo)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Keeps the division between 1 and 128: 0 or a negative number becomes 1, and 200 becomes 128.
    // Only the grid value changes here; no repaint or conforming of notes follows from this call.
    naming.grid.pitchDivision = juce::jlimit (1, 128, edo);
}

// Stores both tools without a range check. The repaint happens only when the guides were showing
// and have to go, so a caller that needs other redrawing after a tool change must ask for it.
void PianoRollEditor::setTool (int tool, int secondTool)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    rollView.currentTool = tool;
    secondaryTool = secondTool;
    if (rollView.overlays.guidesVisible && tool != 3)
    {
        rollView.overlays.guidesVisible = false; // the crosshair is the Cut tool's
        repaint ();
    }
}

void PianoRollEditor::restorePlayheadImage ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    playheadPicture.restore ();
}

// Creates the client on first use and reuses it afterwards. The result is null when there is no
// factory or the factory made nothing, and in that case the next call tries again. tick keeps the
// client, so callers must not delete the pointer.
MtsEspClient* PianoRollEditor::ensureMtsClient ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (tick.mtsClient == nullptr && tick.makeMtsClient)
        tick.mtsClient = tick.makeMtsClient ();
    return tick.mtsClient.get ();
}

// Checks whether the external tuning has changed and refreshes what depends on it. It returns
// before touching the client when another tuning source is chosen or snapping is off, so no client
// is created for a roll that does not use one.
void PianoRollEditor::pollMtsTuning ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (rollView.tuningSourceId != RollTuningSnap::mtsEspTuningIndex || ! getTuneSnap ().on)
        return;
    // A master that quits reads as signature 0 too: its table is dropped, so nothing snaps to it.
    const double signature = computeMtsSignature (ensureMtsClient ());
    // The small tolerance treats signatures that are equal but for rounding as unchanged.
    // tick.mtsSignature is only compared here, not written: for as long as it holds the old value,
    // each poll after a change runs the steps below again.
    if (std::abs (signature - tick.mtsSignature) < 1.0e-9)
        return;
    syncTuning ();
    updateKeysWidth ();
    tuningSnap.updateTuningFollowHint ();
    repaint ();
}

void PianoRollEditor::timerCallback ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Lives until the callback returns, so the step and the closing repaint both fall inside the
    // profiled span.
    ProfileScope scope (tick, profile, "timer: roll");
    // When step () returns false the timer stops and one full repaint is requested, so the last
    // state still reaches the screen. Nothing in this callback starts the timer again.
    if (! tick.step ())
    {
        stopTimer ();
        repaint ();
    }
}

bool PianoRollEditor::usesTwelveToneNames () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return tuningSnap.tuningApplies ();
}

void PianoRollEditor::conformNotesToDivision ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    tuningSnap.conformNotesToDivision ();
}

// Repaints a band 10 pixels wide around x over the height of the note area, which is much cheaper
// than redrawing the roll for a thin moving line. For x = 100.7 the left edge is 95.7, cut to 95,
// and the band runs from 95 up to 105.
void PianoRollEditor::repaintNoteAreaColumn (float x)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto area = geometry.noteArea ();
    const juce::Rectangle<int> column ((int) (x - 5.0f), (int) area.getY (), 10, (int) area.getHeight ());
    // The optional probe receives the very rectangle that is repainted, just before the request is
    // made.
    if (tick.columnRepaintProbe)
        tick.columnRepaintProbe (column);
    repaint (column);
}

void PianoRollEditor::holdDragCursor (bool horizontal, juce::Point<int> screenPosition)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    dragCursor.hold (horizontal, screenPosition);
}

void PianoRollEditor::scrollRowsByKey (int direction)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    editCommands.scrollRowsByKey (direction);
}

void PianoRollEditor::drawCameraSettings (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    modals.drawCameraSettings (g);
}

void PianoRollEditor::drawExpressionDefaults (juce::Graphics& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    modals.drawExpressionDefaults (g);
}

void PianoRollEditor::selectThemeColourSlot (int row)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    design.themeColours.selectThemeColourSlot (row);
}

std::vector<ColourStop> PianoRollEditor::editedThemeGradient () const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return design.themeColours.editedThemeGradient ();
}

void PianoRollEditor::applyPlayheadShape (int shape)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    playheadPicture.applyPlayheadShape (shape);
}

void PianoRollEditor::removePlayheadImage ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    playheadPicture.removePlayheadImage ();
}

void PianoRollEditor::applyAppearancePad (float x, float y, bool save)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Calls the PlayheadPicture class rather than the playheadPicture member. The position is read
    // against the picture rectangle held in designPanel.areas, so that rectangle must match what
    // is on screen; save is passed through.
    PlayheadPicture::applyAnchor (designPanel.areas.pictureImageRect, x, y, save);
}

void PianoRollEditor::applyAppearanceSlider (float x, bool save)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Works like the pad above but along one axis: only x matters, measured against the size
    // slider's rectangle.
    PlayheadPicture::applySize (designPanel.areas.pictureSizeRect, x, save);
}

//==================================================================== Free Transform
void PianoRollEditor::startFreeTransform ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // freeTransform is reached through a pointer that none of these forwarders tests, so the
    // object must exist before any of them is called, the mouse and key handlers included.
    paintTools.freeTransform->start ();
}

void PianoRollEditor::applyFreeTransform ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    paintTools.freeTransform->apply ();
}

void PianoRollEditor::cancelFreeTransform ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    paintTools.freeTransform->cancel ();
}

void PianoRollEditor::reapplyFreeTransform ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    paintTools.freeTransform->reapply ();
}

bool PianoRollEditor::freeTransformMouseMove (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return paintTools.freeTransform->mouseMove (e);
}

bool PianoRollEditor::freeTransformMouseDown (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return paintTools.freeTransform->mouseDown (e);
}

bool PianoRollEditor::freeTransformMouseDrag (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return paintTools.freeTransform->mouseDrag (e);
}

bool PianoRollEditor::freeTransformMouseUp (const juce::MouseEvent& e)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return paintTools.freeTransform->mouseUp (e);
}

bool PianoRollEditor::freeTransformKeyPressed (const juce::KeyPress& key)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return paintTools.freeTransform->keyPressed (key);
}

void PianoRollEditor::freeTransformUndoStep (bool redo)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    paintTools.freeTransform->undoStep (redo);
}

bool PianoRollEditor::removeSlicesAt (int column, int row, int verticalLine, int horizontalLine)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return paintTools.freeTransform->removeSlicesAt (column, row, verticalLine, horizontalLine);
}

// Maps a beat and pitch to a point half a row below what pitchToY () returns. With rows 20 pixels
// high and pitchToY () at 300, y is 310.
juce::Point<float> PianoRollEditor::beatPitchToScreen (double beat, double pitch) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& g = rollView.geometry;
    return {g.beatToX (beat), g.pitchToY (pitch) + g.pixelsPerRow () / 2.0f};
}

// The inverse of beatPitchToScreen (): the half row added there is taken off before yToPitch (),
// so y = 310 with 20-pixel rows goes back to 300. Change the shift in both or points will drift by
// half a row on a round trip.
juce::Point<double> PianoRollEditor::screenToBeatPitch (juce::Point<float> p) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& g = rollView.geometry;
    return {g.xToBeat (p.x), g.yToPitch (p.y - g.pixelsPerRow () / 2.0f)};
}

// Passes scanPanelParts to the free function and makes no thread assertion of its own.
void PianoRollEditor::cancelExtraction ()
{
    quirkstave::cancelScanExtraction (scanPanelParts);
}

//==================================================================== the bench's entry points

void PianoRollEditor::runBenchStep (int step, int benchTick)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // This and the forwarders after it all use the one benchSteps object, so whatever a step
    // leaves there is still in place for the next call.
    benchSteps.runBenchStep (step, benchTick);
}

void PianoRollEditor::finishBenchRun (int step)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    benchSteps.finishBenchRun (step);
}

// Gives back two things: the returned int and a position written through at. The method is const
// for the editor but still passes the caller's point on to be changed.
int PianoRollEditor::benchTargetNote (int n, juce::Point<float>& at) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return benchSteps.benchTargetNote (n, at);
}

juce::MouseEvent PianoRollEditor::makeBenchMouseEvent (juce::Point<float> p, bool moved, bool leftButton) const
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return benchSteps.makeBenchMouseEvent (p, moved, leftButton);
}

void PianoRollEditor::runScriptedHover ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    benchSteps.runScriptedHover ();
}

void PianoRollEditor::addHoverStep (const juce::String& label, juce::Point<float> p)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    benchSteps.addHoverStep (label, p);
}

void PianoRollEditor::sendSyntheticMouse (juce::Point<float> p, int kind)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    benchSteps.sendSyntheticMouse (p, kind);
}

void PianoRollEditor::runLfoSweepAction (int noteId, int code)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    benchSteps.runLfoSweepAction (noteId, code);
}

void PianoRollEditor::writeBenchSnapshot ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    benchSteps.writeBenchSnapshot ();
}

} // namespace quirkstave
