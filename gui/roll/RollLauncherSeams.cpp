#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/TuningSnapModal.h"
#include "model/ThreadContract.h"

// The roll's side of the tool-window launchers' calls, and the roll's two entry points the
// launchers' windows end in that work on the roll itself.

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

int RollControllers::LauncherSeams::countNotesOutsideScale (int root, int scaleIndex, bool& ofSelection)
{
    return roll.countNotesOutsideScale (root, scaleIndex, ofSelection);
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

//==============================================================================
int PianoRollEditor::countNotesOutsideScale (int root, int scaleIndex, bool& ofSelection)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    return (int) tuningsnap::notesOutsideScale (tuningSnap, root, scaleIndex, ofSelection).size ();
}

void PianoRollEditor::setGrooveSettings (const GrooveSettings& g)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    groove = g;
    NoteSequence::GrooveValues values;
    values.grooveSwing = g.swing;
    values.grooveTighten = g.tighten;
    values.grooveStepsPerBeat = g.division;
    values.grooveActive = g.isActive ();
    sequence->setGroove (values);
}

} // namespace quirkstave
