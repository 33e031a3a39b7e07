/*
 * Replaces a note with several unison voices, through a window with live preview or directly with
 * the last applied settings. Opening the window takes an undo snapshot and removes the source
 * note; previews then swap one set of voices for the next. Apply keeps the voices already in the
 * sequence, while Cancel reverts to the source note. A negative unisonSourceId means that no
 * preview is in progress, and late previews are ignored then.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/tools/generators/UnisonDialog.h"
#include "gui/tools/launch/LaunchSelection.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteSequence.h"
#include "tools/generators/Unison.h"

namespace quirkstave
{

using launching::replacePreviewNotes;
using launching::selectedCachedNotes;
using launching::selectOnly;

// Works on the focused note, or on the first selected one when nothing has the focus. Its own open
// window is brought forward before any state changes, so asking again does not disturb the running
// preview.
void RollLaunchers::showUnisonDialog ()
{
    auto& windows = parts.toolWindows;
    auto& view = ctx.view;

    // One tool window at a time (its own is brought to the front below); Join Settings, which the
    // common list leaves out, previews on the selection too.
    if (windows.blockIfToolWindowOpen ("Unison", windows.unisonDialog.get ())
        || windows.blockIfExpressionOpen ("Unison"))
        return;

    int sourceId = view.focusedNoteId;

    if (sourceId < 0)
    {
        if (view.selectedNoteIds.empty ())
            return;

        sourceId = *view.selectedNoteIds.begin ();
    }

    if (sourceId < 0)
        return;

    if (windows.unisonDialog != nullptr)
    {
        windows.unisonDialog->toFront (true);
        return;
    }

    unisonSourceId = sourceId;
    unisonPreviewIds.clear ();
    auto& sequence = ctx.edits.sequence ();

    if (! sequence.getNote (sourceId, unisonSource))
        return;

    // The snapshot must come before the removal, so that one undo brings the source note back. Its
    // serial is kept so that Cancel can name the very step to revert.
    sequence.pushUndoSnapshot ();
    unisonUndoSerial = sequence.getTopUndoSerial ();
    removeNotes ({sourceId});

    auto dialog = std::make_unique<UnisonDialog> ();
    // The window works from this copy, because the note itself has just left the sequence.
    dialog->sourceNote = unisonSource;
    // The first preview runs before the callbacks are wired: the pattern holds no voices until the
    // window's first change (its sliders' own first values arrive a moment later as changes).
    dialog->updatePreview ();
    dialog->onPreview = [this] (const std::vector<NoteData>& voices) { unisonPreview (voices); };
    dialog->onApply = [this] { unisonApply (); };
    dialog->onCancel = [this] { unisonCancel (); };
    auto* shown = dialog.get ();
    windows.unisonDialog = std::move (dialog);
    placeDialog (*shown, 420, 352);
}

// Replaces the voices of the previous preview with the new ones and selects them. It takes no
// snapshot; the one from opening covers them all.
void RollLaunchers::unisonPreview (const std::vector<NoteData>& voices)
{
    // A window's late preview (its sliders announce their start values asynchronously) after
    // Apply or Cancel changes nothing.
    if (unisonSourceId < 0)
        return;

    replacePreviewNotes (ctx.edits.sequence (), unisonPreviewIds, voices);
    selectOnly (ctx.view, unisonPreviewIds);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Writes no notes: the last preview is already in the sequence. Clearing the id list gives those
// voices up as ordinary notes, so a later preview cannot replace them.
void RollLaunchers::unisonApply ()
{
    auto& windows = parts.toolWindows;

    if (auto* dialog = dynamic_cast<UnisonDialog*> (windows.unisonDialog.get ()))
    {
        // Kept for quickUnison, which builds its voices from these three values.
        lastUnison = {dialog->voiceCount (), dialog->detuneSemitones (), dialog->depthCanvas.points};
        hasLastUnison = true;
    }

    selectOnly (ctx.view, unisonPreviewIds);
    unisonSourceId = -1;
    unisonPreviewIds.clear ();
    parts.toolWindows.deleteLater (windows.unisonDialog);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Reverts the step made at opening, then puts focus and selection on the source note, even if
// another selected note was there before. The id is reset last because the selection still needs
// it.
void RollLaunchers::unisonCancel ()
{
    revertPreviewStep (unisonUndoSerial, unisonPreviewIds, {unisonSource});
    unisonPreviewIds.clear ();
    auto& view = ctx.view;
    view.focusedNoteId = unisonSourceId;
    view.selectedNoteIds.clear ();

    if (unisonSourceId >= 0)
        view.selectedNoteIds.insert (unisonSourceId);

    unisonSourceId = -1;
    parts.toolWindows.deleteLater (parts.toolWindows.unisonDialog);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Turns every selected note into voices without a window, as a single undo step: one snapshot
// comes before the loop.
void RollLaunchers::quickUnison ()
{
    if (parts.toolWindows.blockIfExpressionOpen ("Unison"))
        return;

    // Copied before the selection is cleared below, since the selection is what picks these notes.
    const auto notes = selectedCachedNotes (ctx.view);

    if (notes.empty ())
        return;

    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    auto& view = ctx.view;
    view.selectedNoteIds.clear ();
    view.focusedNoteId = -1;
    // The batch joins the removals and additions for all the notes into one published change.
    sequence.beginBatch ();

    for (const auto& note : notes)
    {
        removeNotes ({note.id});

        for (const auto& voice : buildUnisonVoices (note, lastUnison.voices, lastUnison.detune, lastUnison.depth))
        {
            const int id = sequence.addNote (voice);
            view.selectedNoteIds.insert (id);

            // The first voice added takes the focus; the later ones are only selected.
            if (view.focusedNoteId < 0)
                view.focusedNoteId = id;
        }
    }

    sequence.endBatch ();
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

} // namespace quirkstave
