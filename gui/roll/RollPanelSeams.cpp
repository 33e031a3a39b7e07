/*
 * Carries panel and note-menu requests over to the roll, and implements duplicate removal and the
 * extensions' menu entries on the roll itself. The forwarding calls keep no state and add no
 * checks, so their edge cases are settled in the PianoRollEditor methods they reach. Duplicate
 * removal runs in a fixed order: pick the ids, take the undo snapshot, edit and publish the
 * sequence, drop the ids from selection and focus, then sync the roll with the model.
 */
#include "gui/roll/RollPanelSeams.h"

#include "gui/roll/PianoRollEditor.h"
#include "model/ThreadContract.h"
#include "tools/edits/DuplicateNotes.h"

// The roll's side of the extensions', the Note Design card's, the Expression panel's and the note
// menu's calls, and the roll's two note-menu entry points that work on the roll itself.

namespace quirkstave
{

namespace
{
// The notes the painter draws last: the selection and the primary note. The duplicates are
// decided by the same order, so the menu hides and keeps what the roll shows hidden and kept.
std::set<int> drawnAsSelected (const RollView& view)
{
    // A copy, so adding the focused note does not select it in the view. A focused id counts only
    // above 0; the -1 that removeDuplicateNotes sets means no focus.
    auto ids = view.selectedNoteIds;
    if (view.focusedNoteId > 0)
        ids.insert (view.focusedNoteId);
    return ids;
}
} // namespace

void RollPanelSeams::markExtensionsChanged ()
{
    roll.markExtensionsChanged ();
}

void RollPanelSeams::reloadExtensions (bool force)
{
    roll.reloadExtensions (force);
}

void RollPanelSeams::runExtensionEntry (int extension, int entry)
{
    roll.runExtensionEntry (extension, entry);
}

void RollPanelSeams::openExtensionsLibrary ()
{
    roll.openExtensionsLibrary ();
}

void RollPanelSeams::startExtensionReview (int reviewIndex, bool openAfterTurnOn)
{
    roll.startExtensionReview (reviewIndex, openAfterTurnOn);
}

void RollPanelSeams::captureToolShortcut (const juce::String& extensionId, const juce::String& entryId,
                                          const juce::String& title)
{
    roll.captureToolShortcut (extensionId, entryId, title);
}

void RollPanelSeams::refreshExtensionIndexIfDue (bool force)
{
    roll.refreshExtensionIndexIfDue (force);
}

double RollPanelSeams::timeOffset () const noexcept
{
    return roll.getTimeOffset ();
}

double RollPanelSeams::displayedPlayheadBeat () const noexcept
{
    return roll.displayedPlayheadBeat ();
}

bool RollPanelSeams::isNoteSelected (int id) const
{
    return roll.isNoteSelected (id);
}

void RollPanelSeams::setScale (const EditorViewState::Scale& scale)
{
    roll.setScale (scale);
}

bool RollPanelSeams::isEdoGrid () const noexcept
{
    return roll.isEdoGrid ();
}

int RollPanelSeams::snapEdoDivisions () const noexcept
{
    return roll.snapEdoDivisions ();
}

void RollPanelSeams::previewNoteDesign ()
{
    roll.previewNoteDesign ();
}

void RollPanelSeams::restorePreviewedNoteDesigns ()
{
    roll.restorePreviewedNoteDesigns ();
}

void RollPanelSeams::applyDesignColour ()
{
    roll.applyDesignColour ();
}

std::vector<ColourStop> RollPanelSeams::designGradientStops () const
{
    return roll.designGradientStops ();
}

juce::Rectangle<int> RollPanelSeams::noteDesignPanelBounds () const noexcept
{
    return roll.noteDesignPanelBounds ();
}

float RollPanelSeams::pitchRowCentreY (double pitch) const
{
    return roll.pitchRowCentreY (pitch);
}

void RollPanelSeams::openPitchRangeEditor (int which)
{
    roll.openPitchRangeEditor (which);
}

void RollPanelSeams::commitPitchRangeEditor (int which, bool commit)
{
    roll.commitPitchRangeEditor (which, commit);
}

void RollPanelSeams::applyCurrentDesignToNote (int noteId)
{
    roll.applyCurrentDesignToNote (noteId);
}

void RollPanelSeams::closeExpressionPanel ()
{
    roll.closeExpressionPanel ();
}

void RollPanelSeams::toggleExpressionPanel ()
{
    roll.toggleExpressionPanel ();
}

void RollPanelSeams::updateOverlapSets ()
{
    roll.updateOverlapSets ();
}

// The result is the number of notes deleted, 0 when nothing changed.
int RollPanelSeams::removeDuplicateNotes (const std::set<int>& restriction)
{
    return roll.removeDuplicateNotes (restriction);
}

void RollPanelSeams::addExtensionNoteMenuItems (juce::PopupMenu& menu)
{
    roll.addExtensionNoteMenuItems (menu);
}

bool RollPanelSeams::handleExtensionMenuCommand (int itemId)
{
    return roll.handleExtensionMenuCommand (itemId);
}

void RollPanelSeams::applyCurrentDesignToNotes (const std::set<int>& ids)
{
    roll.applyCurrentDesignToNotes (ids);
}

void RollPanelSeams::saveSelectionAsPattern ()
{
    roll.saveSelectionAsPattern ();
}

void RollPanelSeams::startFreeTransform ()
{
    roll.startFreeTransform ();
}

// Decides first and edits second: with no duplicates to remove, the sequence, the selection and
// the undo history stay untouched, so a call that finds nothing costs no undo step.
int PianoRollEditor::removeDuplicateNotes (const std::set<int>& restriction)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& view = rollView;
    // The selected and focused notes go in as their own set, apart from the restriction, because
    // they influence which note of a stack is kept.
    const auto ids = duplicateNotesToRemove (getNotes (), drawnAsSelected (view), restriction);
    const int k = (int) ids.size ();
    if (k > 0)
    {
        // Taken before the edit, so one undo brings all the removed notes back together.
        sequence->pushUndoSnapshot ();
        {
            // All ids go in one edit with one publication, and the inner scope ends that edit
            // before syncFromModel runs.
            NoteSequence::ScopedEdit edit (*sequence);
            edit.removeNotes ({ids.begin (), ids.end ()});
            edit.publish ();
        }
        // An id left behind would name a note that no longer exists: with 4 and 7 selected and 7
        // removed, only 4 stays selected, and the focus is cleared if it was on 7.
        for (const int id : ids)
        {
            view.selectedNoteIds.erase (id);
            if (view.focusedNoteId == id)
                view.focusedNoteId = -1;
        }
        // Comes last, so the roll picks up the shortened sequence with selection and focus already
        // cleaned of the removed ids.
        syncFromModel ();
    }
    return k;
}

void PianoRollEditor::addExtensionNoteMenuItems (juce::PopupMenu& menu)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    extensions.addNoteMenuEntries (menu);
}

} // namespace quirkstave
