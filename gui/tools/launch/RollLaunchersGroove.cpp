/*
 * Previews a groove over the pattern and then applies, bakes or cancels it. Opening the window
 * keeps two copies of all notes: the originals, and a straight set with the current groove taken
 * out. Each preview starts again from the straight set, so grooves never pile up on one another.
 * It covers either the whole pattern, along with the live groove settings, or just the notes that
 * were selected at opening.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollLauncherCalls.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "gui/tools/timing/GrooveDialog.h"
#include "model/NoteSequence.h"
#include "settings/AppSettings.h"

#include <algorithm>

namespace quirkstave
{

void RollLaunchers::restoreGrooveOriginals ()
{
    restoreSaved (grooveOriginals);
}

void RollLaunchers::showGrooveDialog ()
{
    auto& windows = parts.toolWindows;

    if (windows.blockIfExpressionOpen ("Groove"))
        return;

    // Reopening cancels the window still open. Its notes and settings must go back before the
    // copies below are taken, or its preview would pass for the original.
    if (windows.grooveDialog != nullptr)
    {
        restoreGrooveOriginals ();
        calls.setGrooveSettings (grooveSettingsAtOpen);
        ctx.surface.removeChildComponent (windows.grooveDialog.get ());
        windows.grooveDialog.reset ();
    }

    grooveOriginals = ctx.edits.sequence ().getNotesCopy ();
    grooveSettingsAtOpen = viewSettings ().grooveSettings ();
    grooveStraight = grooveOriginals;
    // Passing true takes the groove out of the notes, while the preview and the final step pass
    // false to put one in.
    applyGrooveToNotes (grooveStraight, grooveSettingsAtOpen, true);

    auto dialog = std::make_unique<GrooveDialog> ();
    dialog->settings = viewSettings ().grooveSettings ();
    // The window starts with the groove switched on even if the pattern has it off, so the preview
    // at the end of this method already applies it.
    dialog->settings.on = true;
    dialog->hasNotes = ! grooveOriginals.empty ();
    grooveToSelection = false;
    // The selection is fixed here, and later changes in the view do not alter the scope. The
    // focused note stands in when nothing is selected.
    grooveSelectionIds = ctx.view.selectedNoteIds;

    if (grooveSelectionIds.empty () && ctx.view.focusedNoteId >= 0)
        grooveSelectionIds.insert (ctx.view.focusedNoteId);

    const int n = (int) grooveSelectionIds.size ();
    dialog->hasSelection = n > 0;
    dialog->applyToSelection = false;
    dialog->selectionLabel = "Selection - " + juce::String (n) + (n == 1 ? " note" : " notes");
    dialog->hasChops = std::any_of (grooveOriginals.begin (), grooveOriginals.end (),
                                    [] (const NoteData& note) { return note.hasChop; });

    dialog->onScopeChange = [this] (bool toSelection) { setGrooveScope (toSelection); };
    grooveDialogOpen = true;
    dialog->onChange = [this] (const GrooveSettings& settings) { previewGroove (settings); };
    dialog->onApply = [this] { finishGroove (true); };
    dialog->onBake = [this] { finishGroove (false); };
    dialog->onCancel = [this] { cancelGroove (); };

    const float s = currentUiScale ();
    const int w = (int) (520.0f * s), h = (int) (286.0f * s);
    const int rw = ctx.surface.getWidth (), rh = ctx.surface.getHeight ();
    const int y0 = (int) (0.62 * rh);
    // Sits 62% down the surface unless that leaves too little room. At height 600 with a 286 high
    // window, y0 is 372 but the limit is 600 - 286 - 8 = 306, so y is 306.
    const int y = y0 < 0 ? 0 : std::min (std::max (0, rh - h - 8), y0);
    int x = (rw - w) / 2;
    x = x < 1 ? 0 : x;
    auto* shown = dialog.get ();
    windows.grooveDialog = std::move (dialog);
    shown->setBounds (x, y, w, h);
    ctx.surface.addAndMakeVisible (shown);
    shown->toFront (true);
    previewGroove (shown->settings);
}

void RollLaunchers::previewGroove (const GrooveSettings& settings)
{
    auto& sequence = ctx.edits.sequence ();

    if (grooveToSelection)
    {
        if (! grooveStraight.empty () && ! grooveSelectionIds.empty ())
        {
            // The groove runs over the full copy and the other notes are dropped afterwards, so a
            // selected note lands where it would with the whole pattern grooved.
            auto grooved = grooveStraight;
            applyGrooveToNotes (grooved, settings, false);
            grooved.erase (std::remove_if (grooved.begin (), grooved.end (),
                                           [&] (const NoteData& n) { return grooveSelectionIds.count (n.id) == 0; }),
                           grooved.end ());
            sequence.beginBatch ();
            restoreSaved (grooved);
            sequence.endBatch ();
        }
    }
    else
    {
        calls.setGrooveSettings (settings);

        if (! grooveStraight.empty ())
        {
            auto grooved = grooveStraight;
            applyGrooveToNotes (grooved, settings, false);
            restoreSaved (grooved); // one publication for the whole preview
        }
    }

    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Apply passes true and bake passes false. Both write the same grooved notes and differ in the
// live settings left behind: apply keeps the window's, bake resets them to the defaults.
void RollLaunchers::finishGroove (bool keepLive)
{
    auto& windows = parts.toolWindows;
    auto* dialog = dynamic_cast<GrooveDialog*> (windows.grooveDialog.get ());

    if (dialog == nullptr)
        return;

    const auto settings = dialog->settings;
    auto& sequence = ctx.edits.sequence ();

    if (! grooveStraight.empty () && (! grooveToSelection || ! grooveSelectionIds.empty ()))
    {
        // The originals go back before the snapshot, so undo returns to the notes as they were
        // before the window opened and not to the last preview.
        restoreGrooveOriginals ();
        sequence.pushUndoSnapshot ();
        auto grooved = grooveStraight;
        applyGrooveToNotes (grooved, settings, false);

        if (grooveToSelection)
            grooved.erase (std::remove_if (grooved.begin (), grooved.end (),
                                           [&] (const NoteData& n) { return grooveSelectionIds.count (n.id) == 0; }),
                           grooved.end ());

        restoreSaved (grooved);
    }

    // A groove on part of the notes must not become the pattern's live groove, so the settings
    // from opening return for apply and bake alike.
    if (grooveToSelection)
        calls.setGrooveSettings (grooveSettingsAtOpen);
    else
        calls.setGrooveSettings (keepLive ? settings : GrooveSettings{});

    grooveDialogOpen = false;
    grooveOriginals.clear ();
    grooveStraight.clear ();
    parts.toolWindows.deleteLater (windows.grooveDialog);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLaunchers::setGrooveScope (bool toSelection)
{
    grooveToSelection = toSelection;
    // Clears the preview of the old scope first. Going from the whole pattern to the selection
    // would otherwise leave the unselected notes grooved.
    restoreGrooveOriginals ();

    if (toSelection)
        calls.setGrooveSettings (grooveSettingsAtOpen);

    if (auto* open = dynamic_cast<GrooveDialog*> (parts.toolWindows.grooveDialog.get ()))
        previewGroove (open->settings);
}

void RollLaunchers::cancelGroove ()
{
    restoreGrooveOriginals ();
    calls.setGrooveSettings (grooveSettingsAtOpen);
    grooveDialogOpen = false;
    grooveOriginals.clear ();
    grooveStraight.clear ();
    parts.toolWindows.deleteLater (parts.toolWindows.grooveDialog);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

} // namespace quirkstave
