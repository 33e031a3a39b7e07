/*
 * Cuts the selected notes along a rhythm with a live preview, and saves a selection's timing as a
 * rhythm file. showRhythmDialog takes the undo snapshot and removes the source notes, after which
 * previewRhythm swaps one set of pieces for the next. applyRhythm therefore only has to forget the
 * saved state, while cancelRhythm reverts the step named by rhythmUndoSerial. Saving runs from a
 * name prompt, through a second prompt if the file exists, to writeChopRhythm, which refreshes the
 * open windows.
 */
#include "gui/kit/ConfirmDialog.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/tools/generators/ChopDialog.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NotePieces.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "settings/FolderLookup.h"
#include "tools/edits/RhythmFile.h"
#include "tools/generators/ChopRhythms.h"

#include <algorithm>

namespace quirkstave
{

namespace
{
/** The notes a rhythm cuts the sources into, with the number of sources it cut. */
std::vector<NoteData> rhythmPieces (const RhythmDialog& dialog, const std::vector<NoteData>& sources, int& cut)
{
    std::vector<NoteData> pieces;
    cut = 0;

    for (const auto& note : sources)
    {
        // A note without length gets no segments, which also protects the divisions by note.len
        // below.
        const auto segments =
            note.len > 0.0 ? dialog.rhythmSegments (note.start, note.len) : std::vector<std::pair<double, double>> ();

        // A note the rhythm does not reach is kept rather than lost.
        if (segments.empty ())
        {
            pieces.push_back (note);
            continue;
        }

        // Counts sources and not pieces; previewRhythm needs this to tell cut notes from those
        // passed through whole.
        ++cut;

        for (const auto& [from, to] : segments)
        {
            // The piece is asked for in fractions of the note: for a note at 4 with length 2, the
            // segment 4.5 to 5 becomes 0.25 to 0.5.
            auto piece = pieceOfNote (note, (from - note.start) / note.len, (to - note.start) / note.len);
            // The segment's own length, which may be shorter than the note's part it covers.
            piece.start = from;
            // A very short segment still yields a note of length 0.01, so a segment of 0.004 is
            // lengthened.
            piece.len = std::max (to - from, 0.01);
            pieces.push_back (std::move (piece));
        }
    }

    return pieces;
}
} // namespace

void RollLaunchers::showRhythmDialog ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& windows = parts.toolWindows;

    // A second launch while the window shows must not go further, as the selection then consists
    // of preview pieces that would be taken for sources.
    if (RollToolWindows::isToolWindowShowing (windows.rhythmDialog.get ()))
    {
        windows.rhythmDialog->toFront (true);
        return;
    }

    if (windows.blockIfToolWindowOpen ("Rhythm") || windows.blockIfExpressionOpen ("Rhythm"))
        return;

    auto& view = ctx.view;

    if (view.selectedNoteIds.empty ())
        return;

    windows.closeToolDialog (windows.rhythmDialog);
    rhythmSourceNotes.clear ();
    rhythmPreviewIds.clear ();
    // Kept for cancelRhythm, because each preview replaces the selection with its own pieces.
    rhythmSelectionAtOpen = view.selectedNoteIds;

    for (const auto& note : ctx.edits.sequence ().getNotesCopy ())
        if (rhythmSelectionAtOpen.count (note.id) != 0)
            rhythmSourceNotes.push_back (note);

    // Still ahead of the snapshot, so a selection without matching notes leaves no undo step
    // behind.
    if (rhythmSourceNotes.empty ())
        return;

    // The launch takes the one undo step Apply keeps; the sources leave the model while the
    // window previews their pieces.
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    // Read straight after the push, while the top step is still this launch's own.
    rhythmUndoSerial = sequence.getTopUndoSerial ();
    std::vector<int> sourceIds;

    for (const auto& note : rhythmSourceNotes)
        sourceIds.push_back (note.id);

    // Follows the snapshot, which must still contain the sources for an undo to bring them back.
    removeNotes (sourceIds);

    auto dialog = std::make_unique<RhythmDialog> (rhythmsFolder);
    dialog->onPreview = [this] { previewRhythm (); };
    dialog->onApply = [this] { applyRhythm (); };
    dialog->onCancel = [this] { cancelRhythm (); };
    auto* shown = dialog.get ();
    windows.rhythmDialog = std::move (dialog);
    placeDialog (*shown, 420, 362);
    shown->grabKeyboardFocus ();
    // Needs the window in its slot, as previewRhythm returns early without one. Until it runs, the
    // model holds neither the sources nor any pieces.
    previewRhythm ();
}

void RollLaunchers::previewRhythm ()
{
    auto* dialog = parts.toolWindows.rhythmDialog.get ();

    if (dialog == nullptr || rhythmSourceNotes.empty ())
        return;

    int cut = 0;
    const auto pieces = rhythmPieces (*dialog, rhythmSourceNotes, cut);
    {
        // Removing the old pieces and adding the new ones share one edit and one publish, so no
        // state without notes is published in between. The block ends the edit before the view is
        // synced.
        NoteSequence::ScopedEdit edit (ctx.edits.sequence ());
        edit.removeNotes ({rhythmPreviewIds.begin (), rhythmPreviewIds.end ()});
        rhythmPreviewIds.clear ();

        // The ids that addNote returns are the ones to remember, since several pieces can come
        // from the same source note; the next preview removes them by these ids.
        for (const auto& piece : pieces)
            rhythmPreviewIds.push_back (edit.addNote (piece));

        edit.publish ();
    }

    auto& view = ctx.view;
    view.selectedNoteIds = {rhythmPreviewIds.begin (), rhythmPreviewIds.end ()};
    view.focusedNoteId = rhythmPreviewIds.empty () ? -1 : rhythmPreviewIds.front ();
    // Sources kept whole are taken out of the piece count. With 3 sources, 2 of them cut into 4
    // pieces each, there are 9 pieces and the summary gets 9 - (3 - 2) = 8.
    dialog->setSummary (cut, cut == 0 ? 0 : (int) pieces.size () - ((int) rhythmSourceNotes.size () - cut));
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// The previewed pieces are already in the model and the launch took the undo step, so nothing is
// written here.
void RollLaunchers::applyRhythm ()
{
    auto& view = ctx.view;
    view.selectedNoteIds = {rhythmPreviewIds.begin (), rhythmPreviewIds.end ()};
    rhythmSourceNotes.clear ();
    rhythmSelectionAtOpen.clear ();
    rhythmPreviewIds.clear ();
    parts.toolWindows.deleteLater (parts.toolWindows.rhythmDialog);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLaunchers::cancelRhythm ()
{
    // The revert needs the preview ids and the sources, so it runs before the lists are cleared.
    // An empty source list means there is no preview to take back.
    if (! rhythmSourceNotes.empty ())
        revertPreviewStep (rhythmUndoSerial, rhythmPreviewIds, rhythmSourceNotes);

    auto& view = ctx.view;
    view.selectedNoteIds = rhythmSelectionAtOpen;
    view.focusedNoteId = rhythmSelectionAtOpen.empty () ? -1 : *rhythmSelectionAtOpen.begin ();
    rhythmPreviewIds.clear ();
    rhythmSourceNotes.clear ();
    rhythmSelectionAtOpen.clear ();
    parts.toolWindows.deleteLater (parts.toolWindows.rhythmDialog);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLaunchers::saveAsChopRhythm ()
{
    const auto& selected = ctx.view.selectedNoteIds;

    if (selected.empty ())
        return;

    // The timing is captured now and travels with the callbacks, so changing the selection while a
    // prompt is open does not alter what is saved.
    const auto hits = rhythmHitsFromNotes (ctx.edits.sequence ().getNotesCopy (), selected);

    if (hits.empty ())
        return;

    parts.toolWindows.deleteLater (rhythmNamePrompt);
    auto prompt = std::make_unique<ConfirmDialog> ("Save as Chop Rhythm",
                                                   "Saves the selected notes' timing as a rhythm in the Chop dialog's "
                                                   "Rhythm list. The loop length rounds up to the next bar.",
                                                   "Save", 0, "Cancel");
    prompt->addTextField ("My Rhythm", "Name");
    prompt->onResult = rhythmNameResult (&ctx.surface, hits);

    auto* shown = prompt.get ();
    rhythmNamePrompt = std::move (prompt);
    ctx.surface.addAndMakeVisible (shown);
    shown->setBounds (ctx.surface.getLocalBounds ());
    shown->toFront (true);
}

std::function<void (bool)> RollLaunchers::rhythmNameResult (juce::Component::SafePointer<juce::Component> safeRoll,
                                                            std::vector<std::pair<double, double>> hits)
{
    return [this, safeRoll, hits = std::move (hits)] (bool confirmed)
    {
        if (safeRoll == nullptr)
            return;

        // The text is read before the prompt is handed to deleteLater, which happens for either
        // answer.
        const auto* shown = dynamic_cast<ConfirmDialog*> (rhythmNamePrompt.get ());
        const auto text = shown != nullptr ? shown->getText () : juce::String ();
        parts.toolWindows.deleteLater (rhythmNamePrompt);
        const auto name = rhythmFileName (text);

        if (! confirmed || name.isEmpty ())
            return;

        // A folder set on this object takes precedence. The namespace must be spelled out because
        // the member hides the free function of the same name.
        const auto folder = rhythmsFolder != juce::File () ? rhythmsFolder : quirkstave::rhythmsFolder ();
        const auto target = checkedChild (folder, name + ".mid");

        if (! target.existsAsFile ())
        {
            writeChopRhythm (target, hits);
            return;
        }

        parts.toolWindows.deleteLater (rhythmReplacePrompt);
        auto ask = std::make_unique<ConfirmDialog> (
            "Replace Rhythm?", "A rhythm called \"" + name + "\" already exists. Replace it?", "Replace", 1, "Cancel");
        // The second callback gets its own copies of the target and the timing, so it does not
        // depend on the first prompt, which has already been given up.
        ask->onResult = rhythmReplaceResult (safeRoll, target, hits);
        auto* asked = ask.get ();
        rhythmReplacePrompt = std::move (ask);
        safeRoll->addAndMakeVisible (asked);
        asked->setBounds (safeRoll->getLocalBounds ());
        asked->toFront (true);
    };
}

std::function<void (bool)> RollLaunchers::rhythmReplaceResult (juce::Component::SafePointer<juce::Component> safeRoll,
                                                               juce::File target,
                                                               std::vector<std::pair<double, double>> hits)
{
    // The prompt is dismissed for both answers, but only a yes writes over the existing file.
    return [this, safeRoll, target = std::move (target), hits = std::move (hits)] (bool replace)
    {
        if (safeRoll == nullptr)
            return;

        parts.toolWindows.deleteLater (rhythmReplacePrompt);

        if (replace)
            writeChopRhythm (target, hits);
    };
}

void RollLaunchers::writeChopRhythm (const juce::File& target, const std::vector<std::pair<double, double>>& hits)
{
    if (writeRhythmMidiFile (target, hits))
    {
        // Either window may be open during the save, and each one present reloads its list to pick
        // up the new file.
        if (auto* chop = parts.toolWindows.chopDialog.get ())
            chop->reloadUserRhythms ();

        if (auto* rhythm = parts.toolWindows.rhythmDialog.get ())
            rhythm->reloadRhythms ();

        return;
    }

    // An empty target has no path to show, so it gets its own message. The box is asynchronous,
    // and this method returns without waiting for it to be closed.
    juce::AlertWindow::showMessageBoxAsync (
        juce::MessageBoxIconType::WarningIcon, "Save as Chop Rhythm",
        target == juce::File () ? juce::String ("Could not write the rhythm: there is no usable home folder")
                                : "Could not write " + target.getFullPathName ());
}

} // namespace quirkstave
