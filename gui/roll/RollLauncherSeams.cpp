/*
 * Passes the calls of the tool-window launchers and the windows' holder on to the roll. Each
 * LauncherSeams method makes one call on the roll or on one of its parts, or reads or writes one
 * of their fields, and caches no result. The computer-keyboard flag, the octave and the held notes
 * therefore have one home, roll.keyboardNotes, whichever side changes them. The two
 * PianoRollEditor methods at the end are where setGrooveSettings and countOutOfScaleNotes arrive;
 * they assert the message thread and work on the roll's own groove, sequence and tuning snap.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollDragCursor.h"
#include "gui/roll/TuningSnapModal.h"
#include "model/ThreadContract.h"

// The roll's side of the tool-window launchers' and the windows' holder's calls, and the roll's
// two entry points the launchers' windows end in that work on the roll itself.

namespace quirkstave
{

void RollControllers::LauncherSeams::setGrooveSettings (const GrooveSettings& groove)
{
    roll.setGrooveSettings (groove);
}

void RollControllers::LauncherSeams::setScale (const EditorViewState::Scale& scale)
{
    roll.setScale (scale);
}

int RollControllers::LauncherSeams::snapEdoDivisions () const noexcept
{
    return roll.snapEdoDivisions ();
}

int RollControllers::LauncherSeams::countOutOfScaleNotes (int root, int scaleIndex, bool& ofSelection)
{
    return roll.countOutOfScaleNotes (root, scaleIndex, ofSelection);
}

std::vector<std::pair<int, int>> RollControllers::LauncherSeams::selectedPointRuns (int noteId) const
{
    return roll.selectedPointRuns (noteId);
}

std::vector<double> RollControllers::LauncherSeams::stampChordPitches () const
{
    return roll.stampChordPitches ();
}

std::vector<SoundingPitch> RollControllers::LauncherSeams::soundingPitchesAtPlayhead () const
{
    return roll.soundingPitchesAtPlayhead ();
}

RollViewSettings& RollControllers::LauncherSeams::viewSettings () noexcept
{
    // The roll converts to RollViewSettings, so what the caller changes through the reference acts
    // on the roll at once; it is valid only while the roll lives.
    return roll;
}

void RollControllers::LauncherSeams::hideHelpBar ()
{
    // Writes the flag alone; a caller that needs the bar gone from the screen at once has to see
    // to the repaint.
    roll.panels.helpBarOpen = false;
}

void RollControllers::LauncherSeams::refreshNoteAfterEdit (int noteId)
{
    roll.pitchOps.refreshNoteAfterEdit (noteId);
}

int RollControllers::LauncherSeams::lockedCcLane () const noexcept
{
    return roll.lanePanel.lockedCcLane ();
}

void RollControllers::LauncherSeams::snapNotesToScale (bool remove)
{
    tuningsnap::snapNotesToScale (roll.tuningSnap, remove);
}

void RollControllers::LauncherSeams::updateTuningFollowHint ()
{
    roll.tuningSnap.updateTuningFollowHint ();
}

void RollControllers::LauncherSeams::dropSimplifyPanels ()
{
    roll.simplify.dropPanels ();
}

void RollControllers::LauncherSeams::refreshCursorIfHovered ()
{
    // The namespace is needed: the method's own name hides the free function, and the method takes
    // no argument.
    quirkstave::refreshCursorIfHovered (roll);
}

const bool& RollControllers::LauncherSeams::computerKeyboardMidiOn () const noexcept
{
    // A reference to the live field, so a holder sees each later setComputerKeyboardMidiOn without
    // asking again.
    return roll.keyboardNotes.computerKeyboardMidiOn;
}

const int& RollControllers::LauncherSeams::computerKeyboardOctave () const noexcept
{
    return roll.keyboardNotes.computerKeyboardOctave;
}

const std::map<int, int>& RollControllers::LauncherSeams::heldKeyboardNotes () const noexcept
{
    // The live map, not a copy: a loop over it must not erase the entry it stands on.
    return roll.keyboardNotes.heldKeyboardNotes;
}

void RollControllers::LauncherSeams::setComputerKeyboardMidiOn (bool on)
{
    // Sets the flag only; notes still held are let go by a separate call to
    // releaseAllPreviewNotes.
    roll.keyboardNotes.computerKeyboardMidiOn = on;
}

void RollControllers::LauncherSeams::setComputerKeyboardOctave (int octave)
{
    roll.keyboardNotes.computerKeyboardOctave = octave;
}

void RollControllers::LauncherSeams::releaseAllPreviewNotes ()
{
    roll.releaseAllPreviewNotes ();
}

//==============================================================================
bool RollControllers::LauncherSeams::expressionPanelOpen () const noexcept
{
    return roll.expression.isOpen ();
}

void RollControllers::LauncherSeams::cancelExpressionPanel ()
{
    roll.cancelExpressionPanel ();
}

bool RollControllers::LauncherSeams::expressionPanelHasUnappliedChanges () const noexcept
{
    const auto& panel = roll.expression.exprPanel;
    // Without a panel there is nothing unapplied, so the null test has to come first.
    return panel != nullptr && panel->hasUnappliedChanges;
}

void RollControllers::LauncherSeams::undoRedoExpression (bool redo)
{
    roll.expression.undoRedoExpression (redo);
}

void RollControllers::LauncherSeams::closeExtensionTool ()
{
    // Goes straight to the extensions part, while closeExtensionUi below takes the roll's own
    // method of that name.
    roll.extensions.closeExtensionUi ();
}

void RollControllers::LauncherSeams::closeExtensionUi ()
{
    roll.closeExtensionUi ();
}

void RollControllers::LauncherSeams::dismissAdjustTiming ()
{
    roll.adjustTiming.dismiss ();
}

bool RollControllers::LauncherSeams::detuneArmed () const noexcept
{
    return roll.detuneTool.isActive ();
}

void RollControllers::LauncherSeams::cancelDetune ()
{
    roll.detuneTool.cancel ();
}

//==============================================================================
int PianoRollEditor::countOutOfScaleNotes (int root, int scaleIndex, bool& ofSelection)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The same call sets ofSelection, so the count and the flag describe the same set of notes.
    return (int) tuningsnap::notesOutsideScale (tuningSnap, root, scaleIndex, ofSelection).size ();
}

void PianoRollEditor::setGrooveSettings (const GrooveSettings& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The roll keeps the full settings, and the sequence gets its own copy as four values; both
    // have to change together. Whether the groove is active is worked out from the settings here,
    // so a later change of g needs another call.
    groove = g;
    NoteSequence::GrooveValues values;
    values.grooveSwing = g.swing;
    values.grooveTighten = g.tighten;
    values.grooveStepsPerBeat = g.division;
    values.grooveActive = g.isActive ();
    sequence->setGroove (values);
}

} // namespace quirkstave
