/*
 * Turns the selected chord into an arpeggio through a window that edits the pattern live. Opening
 * takes one undo snapshot, removes the chord from the pattern and gives the window copies of it.
 * Each change then swaps the last preview's notes for new ones. Apply only drops the bookkeeping,
 * since the last preview already sits in the pattern, while cancel reverts the step and restores
 * the selection.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/tools/generators/ArpDialog.h"
#include "gui/tools/launch/LaunchSelection.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteSequence.h"
#include "settings/AppSettings.h"

#include <algorithm>

namespace quirkstave
{

using launching::replacePreviewNotes;
using launching::selectOnly;

void RollLaunchers::showArpDialog ()
{
    auto& windows = parts.toolWindows;
    auto& view = ctx.view;

    if (windows.blockIfExpressionOpen ("Arp") || view.selectedNoteIds.empty ())
        return;

    // A window still open gives its chord back first: taking its preview as the chord would keep
    // the first launch's step in the history as well.
    if (windows.arpDialog != nullptr && ! arpSourceNotes.empty ())
        arpCancel ();
    // Tested again because arpCancel above already handed the window to deleteLater. One still
    // held here leaves the surface before it is destroyed.
    if (windows.arpDialog != nullptr)
    {
        ctx.surface.removeChildComponent (windows.arpDialog.get ());
        windows.arpDialog.reset ();
    }

    arpSourceNotes.clear ();
    arpSelectionAtOpen = view.selectedNoteIds;
    arpPreviewIds.clear ();

    for (const auto& note : ctx.edits.sequence ().getNotesCopy ())
        if (arpSelectionAtOpen.count (note.id) != 0)
            arpSourceNotes.push_back (note);

    // Selected ids that the model no longer holds leave nothing to work on. Returning before the
    // snapshot keeps an empty step out of the undo history.
    if (arpSourceNotes.empty ())
        return;

    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    // arpCancel passes this serial to revertPreviewStep to name the step taken here.
    arpUndoSerial = sequence.getTopUndoSerial ();
    std::vector<int> sourceIds;

    for (const auto& note : arpSourceNotes)
        sourceIds.push_back (note.id);

    removeNotes (sourceIds);

    auto dialog = std::make_unique<ArpDialog> ();
    // Bar length in quarter-note beats: 6/8 gives 6 * 4 / 8 = 3.0. A zero numerator falls back to
    // 4.0.
    const double bar = viewSettings ().timeSigNumerator * 4.0 / std::max (1, viewSettings ().timeSigDenominator);
    dialog->barBeats = bar > 0.0 ? bar : 4.0;
    dialog->updatePreview ();
    dialog->sourceNotes = arpSourceNotes;
    // Both previews run before the callbacks are wired: the pattern shows no arpeggio until the
    // window's first change.
    dialog->updatePreview ();
    dialog->onPreview = [this] (const std::vector<NoteData>& notes) { arpPreview (notes); };
    dialog->onApply = [this] { arpApply (); };
    dialog->onCancel = [this] { arpCancel (); };

    const float s = currentUiScale ();
    const int w = (int) (460.0f * s), h = (int) (420.0f * s);
    int x = 2 * ctx.surface.getWidth () / 3 - w / 2;
    // The inner max keeps the upper bound at 10 or more when the window is wider than the surface.
    x = x < 10 ? 10 : std::min (x, std::max (10, ctx.surface.getWidth () - w - 10));
    const int y = std::max (30, (ctx.surface.getHeight () - h) / 2);
    auto* shown = dialog.get ();
    windows.arpDialog = std::move (dialog);
    shown->setBounds (x, y, w, h);
    ctx.surface.addAndMakeVisible (shown);
}

void RollLaunchers::arpPreview (const std::vector<NoteData>& notes)
{
    if (arpSourceNotes.empty ())
        return;

    replacePreviewNotes (ctx.edits.sequence (), arpPreviewIds, notes);
    selectOnly (ctx.view, arpPreviewIds);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLaunchers::arpApply ()
{
    selectOnly (ctx.view, arpPreviewIds);
    arpSourceNotes.clear ();
    arpSelectionAtOpen.clear ();
    arpPreviewIds.clear ();
    parts.toolWindows.deleteLater (parts.toolWindows.arpDialog);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLaunchers::arpCancel ()
{
    // The revert needs the preview ids and the source notes, so both are cleared only afterwards.
    revertPreviewStep (arpUndoSerial, arpPreviewIds, arpSourceNotes);
    arpPreviewIds.clear ();
    auto& view = ctx.view;
    view.selectedNoteIds = arpSelectionAtOpen;

    if (! arpSelectionAtOpen.empty ())
        view.focusedNoteId = *arpSelectionAtOpen.begin ();

    arpSourceNotes.clear ();
    arpSelectionAtOpen.clear ();
    parts.toolWindows.deleteLater (parts.toolWindows.arpDialog);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

} // namespace quirkstave
