/*
 * Spreads the selected notes as a strum, either through a window with live preview or by repeating
 * the last settings. Opening the window saves the selected notes; preview, Apply and Cancel all go
 * back to those saved notes first, so previews do not pile up. Apply then takes an undo snapshot
 * and strums for good, and remembers the settings for the repeat. An empty strumOriginals marks
 * that no preview is in progress.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/tools/generators/StrumDialog.h"
#include "gui/tools/launch/LaunchSelection.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollLauncherCalls.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "tools/edits/Strum.h"

namespace quirkstave
{

using launching::selectedCachedNotes;

namespace
{
// A window can still sit in its slot while hidden, so a filled slot alone is not enough: a hidden
// one gives null here.
template <typename Dialog>
Dialog* shownDialog (std::unique_ptr<Dialog>& slot)
{
    return RollToolWindows::isToolWindowShowing (slot.get ()) ? slot.get () : nullptr;
}

} // namespace

void RollLaunchers::showStrumDialog ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& windows = parts.toolWindows;

    // One tool window at a time; Join Settings, which the common list leaves out, previews on the
    // selection too.
    if (windows.blockIfToolWindowOpen ("Strum", windows.strumDialog.get ()) || windows.blockIfExpressionOpen ("Strum")
        || ctx.view.selectedNoteIds.empty ())
        return;

    // A window still open gives its notes back first: saving its preview as the original would
    // make the strum permanent.
    if (windows.strumDialog != nullptr)
    {
        restoreSaved (strumOriginals);
        ctx.surface.removeChildComponent (windows.strumDialog.get ());
        windows.strumDialog.reset ();
    }

    // The originals are copied from the view's cache, so the cache is brought up to date with the
    // model first.
    ctx.edits.syncFromModel ();
    strumOriginals = selectedCachedNotes (ctx.view);

    if (strumOriginals.empty ())
        return;

    auto dialog = std::make_unique<StrumDialog> ();

    if (RollTransportHost* host = ctx.host ())
    {
        dialog->tempoBpm = host->tempoBpm ();
        dialog->updateAmountReadout ();
    }

    // The callbacks are wired after the tempo is set, so setting the tempo and its readout cannot
    // start a preview.
    dialog->onPreview = [this] { previewStrum (); };
    dialog->onApply = [this] { applyStrumDialog (); };
    dialog->onCancel = [this] { cancelStrum (); };
    auto* shown = dialog.get ();
    windows.strumDialog = std::move (dialog);
    calls.hideHelpBar (); // the window takes its place
    placeDialog (*shown, 480, 430);
}

// Rebuilds the preview from the saved notes on every change and takes no undo snapshot, so trying
// out values adds no undo steps.
void RollLaunchers::previewStrum ()
{
    auto* dialog = shownDialog<StrumDialog> (parts.toolWindows.strumDialog);

    if (strumOriginals.empty () || dialog == nullptr)
        return;

    // The saved notes are what the strum starts from, so the restore and the strum publish once.
    auto& sequence = ctx.edits.sequence ();
    sequence.beginBatch ();
    restoreSaved (strumOriginals);
    // Directions 0 and 1 pass through and anything else becomes 2: both -1 and 5 give 2.
    const int direction = dialog->direction >= 0 && dialog->direction <= 1 ? dialog->direction : 2;
    applyStrum (sequence, strumOriginals, ctx.view.selectedNoteIds, dialog->amountBeats, direction,
                dialog->endMode == 0, dialog->curveAsPitchPoints (), dialog->seed);
    sequence.endBatch ();
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// The order matters: the notes are restored, then the snapshot is taken, then the strum is
// written. A snapshot taken before the restore would hold the preview, and undo would lead back to
// that.
void RollLaunchers::applyStrumDialog ()
{
    auto& windows = parts.toolWindows;
    auto* dialog = dynamic_cast<StrumDialog*> (windows.strumDialog.get ());

    if (dialog == nullptr)
        return;

    // The same direction rule as in the preview, and the same seed, so Apply writes what the last
    // preview showed. The closing true marks the settings as usable by the repeat.
    lastStrum = {dialog->amountBeats,  dialog->direction >= 0 && dialog->direction <= 1 ? dialog->direction : 2,
                 dialog->endMode == 0, dialog->curveAsPitchPoints (),
                 dialog->seed,         true};
    viewSettings ().setStrum ({lastStrum.amount, lastStrum.direction, lastStrum.maintainEnd}); // saved with the sketch
    auto& sequence = ctx.edits.sequence ();
    restoreSaved (strumOriginals);
    sequence.pushUndoSnapshot ();
    applyStrum (sequence, strumOriginals, ctx.view.selectedNoteIds, lastStrum.amount, lastStrum.direction,
                lastStrum.maintainEnd, lastStrum.curve, lastStrum.seed);
    // With the originals gone, a late preview call returns early instead of changing the applied
    // notes.
    strumOriginals.clear ();
    parts.toolWindows.deleteLater (windows.strumDialog);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Puts the saved notes back and ends the preview. No undo snapshot is taken, since none was taken
// by the previews either.
void RollLaunchers::cancelStrum ()
{
    restoreSaved (strumOriginals);
    strumOriginals.clear ();
    parts.toolWindows.deleteLater (parts.toolWindows.strumDialog);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Strums the current selection without a window. Until a strum has been applied there are no
// settings to repeat, so the window opens instead.
void RollLaunchers::repeatLastStrum ()
{
    if (! lastStrum.valid)
    {
        showStrumDialog ();
        return;
    }

    if (ctx.view.selectedNoteIds.empty ())
        return;

    // The amount, direction and end the sketch keeps, with this session's curve.
    const auto& kept = viewSettings ().getStrum ();
    // The stored amount, direction and end replace the remembered ones; the curve stays, and so
    // does the seed unless the direction is 2. The direction is limited here because it comes from
    // storage: 7 becomes 2.
    lastStrum.amount = kept.amount;
    lastStrum.direction = juce::jlimit (0, 2, kept.direction);
    lastStrum.maintainEnd = kept.keep;
    auto& sequence = ctx.edits.sequence ();
    ctx.edits.syncFromModel ();
    sequence.pushUndoSnapshot ();

    // Direction 2 draws a new seed so that repeating it need not give the same result; 0 and 1
    // keep the seed of the last Apply.
    if (lastStrum.direction == 2)
        lastStrum.seed = juce::Random::getSystemRandom ().nextInt ();

    // There is no preview to start from here, so the freshly synced cache supplies the notes and
    // the selected ids narrow them.
    applyStrum (sequence, ctx.view.notes, ctx.view.selectedNoteIds, lastStrum.amount, lastStrum.direction,
                lastStrum.maintainEnd, lastStrum.curve, lastStrum.seed);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

} // namespace quirkstave
