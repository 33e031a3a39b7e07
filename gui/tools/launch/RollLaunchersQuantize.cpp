/*
 * Quantizes the selected notes, first as a live preview and then as one undoable edit. The
 * window's changes run through applyQuantizePreview to previewQuantize, which computes from the
 * copies in quantizeOriginals and not from the notes last shown, so settings tried one after
 * another do not add up. Apply and Cancel both write those copies back first; Apply then runs
 * applyQuantizeToNotes, which also carries along the points of the locked CC lane. repeatQuantize
 * uses the last applied settings without a window.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/tools/launch/LaunchSelection.h"
#include "gui/tools/launch/QuantizePreview.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollLauncherCalls.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "gui/tools/timing/QuantizeDialog.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace quirkstave
{

using launching::selectedCachedNotes;

void RollLaunchers::showQuantizeDialog ()
{
    auto& windows = parts.toolWindows;

    if (windows.blockIfExpressionOpen ("Quantize"))
        return;

    if (windows.quantizeDialog != nullptr)
    {
        restoreQuantizeOriginals ();
        quantizeOriginals.clear ();
        ctx.surface.removeChildComponent (windows.quantizeDialog.get ());
        windows.quantizeDialog.reset ();
    }

    quantizeOriginals = selectedCachedNotes (ctx.view);

    if (quantizeOriginals.empty ())
        return;

    auto dialog = std::make_unique<QuantizeDialog> ();

    // Only Apply writes lastQuantize, so settings tried and then cancelled do not come back here.
    if (hasLastQuantize)
        dialog->settings = lastQuantize;

    dialog->onChange = [this] (const QuantizeSettings& settings) { applyQuantizePreview (*this, settings); };
    dialog->onApply = [this]
    {
        auto* open = dynamic_cast<QuantizeDialog*> (parts.toolWindows.quantizeDialog.get ());

        if (open == nullptr)
            return;

        lastQuantize = open->settings;
        hasLastQuantize = true;
        // The unmoved notes must be back in the model before applyQuantizeToNotes takes its undo
        // snapshot, or undo would return to the preview. closeQuantize comes last because it
        // clears quantizeOriginals, which the commit reads by reference.
        restoreQuantizeOriginals ();
        applyQuantizeToNotes (quantizeOriginals, lastQuantize);
        closeQuantize ();
    };
    dialog->onCancel = [this]
    {
        restoreQuantizeOriginals ();
        closeQuantize ();
        ctx.edits.syncFromModel ();
    };

    const float s = currentUiScale ();
    const int w = (int) (568.0f * s), h = (int) (300.0f * s);
    const int rw = ctx.surface.getWidth (), rh = ctx.surface.getHeight ();
    const int y0 = (int) (0.62 * rh);
    // Keeps the window 8 pixels above the bottom edge where there is room, and at 0 where there is
    // not. At scale 1 on a 1200 x 800 surface, y0 is about 496 but 800 - 300 - 8 = 492 wins, and x
    // is (1200 - 568) / 2 = 316.
    const int y = y0 < 0 ? 0 : std::min (std::max (0, rh - h - 8), y0);
    const int x = (rw - w) / 2 < 1 ? 0 : (rw - w) / 2;
    auto* shown = dialog.get ();
    windows.quantizeDialog = std::move (dialog);
    shown->setBounds (x, y, w, h);
    ctx.surface.addAndMakeVisible (shown);
    shown->toFront (true);
    ctx.view.quantizeDialogOpen = true;
    ctx.view.quantizeSnapshot = quantizeOriginals;
    // The first preview has to wait until here: previewQuantize returns at once unless the window
    // is stored and quantizeOriginals is filled.
    applyQuantizePreview (*this, shown->settings);
}

void RollLaunchers::restoreQuantizeOriginals ()
{
    restoreSaved (quantizeOriginals);
}

void RollLaunchers::closeQuantize ()
{
    quantizeOriginals.clear ();
    ctx.view.quantizeDialogOpen = false;
    ctx.view.quantizeSnapshot.clear ();
    parts.toolWindows.deleteLater (parts.toolWindows.quantizeDialog);
    ctx.surface.repaint ();
}

void applyQuantizePreview (RollLaunchers& launchers, const QuantizeSettings& settings)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    launchers.previewQuantize (settings);
}

void RollLaunchers::previewQuantize (const QuantizeSettings& settings)
{
    auto* dialog = dynamic_cast<QuantizeDialog*> (parts.toolWindows.quantizeDialog.get ());

    if (quantizeOriginals.empty () || dialog == nullptr)
        return;

    // A missing host or a tempo of zero or less falls back to 120, the same rule as in
    // applyQuantizeToNotes, so preview and commit agree.
    const double tempo = ctx.host () != nullptr ? ctx.host ()->tempoBpm () : 120.0;
    // The seed a commit of the same notes takes: Apply lands where the preview showed.
    const auto result =
        applyTimingEngine (quantizeOriginals, settings, tempo > 0.0 ? tempo : 120.0, noteIdHash (quantizeOriginals));
    if (dialog->shownStartDivision != result.startDivisionUsed || dialog->shownEndDivision != result.endDivisionUsed)
    {
        // The dialog shows the divisions the engine inferred.
        dialog->shownStartDivision = result.startDivisionUsed;
        dialog->shownEndDivision = result.endDivisionUsed;
        dialog->repaint ();
    }
    restoreSaved (result.notes); // the saved notes' ids, moved: one publication
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Computes the new positions from the notes passed in, then takes the snapshot before moving
// either notes or CC points, so the saved state holds both unmoved.
void RollLaunchers::applyQuantizeToNotes (const std::vector<NoteData>& notes, const QuantizeSettings& settings)
{
    if (notes.empty ())
        return;

    double tempo = ctx.host () != nullptr ? ctx.host ()->tempoBpm () : 120.0;
    tempo = tempo > 0.0 ? tempo : 120.0;
    const auto result = applyTimingEngine (notes, settings, tempo, noteIdHash (notes));
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    restoreSaved (result.notes);

    if (const int lane = calls.lockedCcLane (); lane >= 0)
    {
        std::map<int, const NoteData*> byId;

        for (const auto& n : notes)
            byId[n.id] = &n;

        // A point under two overlapping notes must move once only. If the first note shifts by 0.1
        // and the second by -0.05, emplace keeps 0.1 and ignores the later value.
        std::map<int, double> shiftOf; // point index -> shift; the first note in result order decides

        for (std::size_t i = 0; i < result.notes.size () && i < result.startShifts.size (); ++i)
        {
            const double d = result.startShifts[i];
            const auto found = byId.find (result.notes[i].id);

            if (std::abs (d) < 1e-9 || found == byId.end ())
                continue;

            const auto& unmoved = *found->second;

            // The span is that of the unmoved note, because the lane's points still lie at their
            // old times.
            for (const auto& [index, time] : sequence.ccPointsInSpan (lane, unmoved.start, unmoved.start + unmoved.len))
                shiftOf.emplace (index, d);
        }

        // Points with the same shift go to the model in one call, since shiftCcPoints is given a
        // single d per call.
        std::map<double, std::vector<int>> groups; // by ascending shift

        for (const auto& [index, d] : shiftOf)
            groups[d].push_back (index);

        // Each group's move sorts the lane again, so a later group's points are looked up where
        // that sort put them: the same stable sort by time, kept here beside the lane.
        std::vector<std::pair<double, int>> order; // (time, index before the first move), lane order

        for (const auto& [index, time] : sequence.ccPointsInSpan (lane, std::numeric_limits<double>::lowest (),
                                                                  std::numeric_limits<double>::max ()))
            order.emplace_back (time, index);

        std::vector<int> at (order.size ()); // index before the first move -> index now

        for (const auto& [d, group] : groups)
        {
            // Rebuilt for each group, as the previous sort may have changed places. With points at
            // 0, 1 and 2, moving the first by 1.5 gives the times 1, 1.5 and 2, so at[0] becomes 1
            // and at[1] becomes 0.
            for (std::size_t k = 0; k < order.size (); ++k)
                if (order[k].second >= 0 && order[k].second < (int) at.size ())
                    at[(std::size_t) order[k].second] = (int) k;

            std::vector<std::pair<int, double>> listed;

            for (const int original : group)
                if (original >= 0 && original < (int) at.size ())
                {
                    auto& entry = order[(std::size_t) at[(std::size_t) original]];
                    // The time is listed before the local copy moves, so the model is told where
                    // the point is now. The copy stops at 0: a point at 0.1 shifted by -0.25 lands
                    // on 0.
                    listed.emplace_back (at[(std::size_t) original], entry.first);
                    entry.first = std::max (0.0, entry.first + d);
                }

            sequence.shiftCcPoints (lane, listed, 0.0, d);
            std::stable_sort (order.begin (), order.end (),
                              [] (const auto& a, const auto& b) { return a.first < b.first; });
        }
    }

    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Until something has been applied there are no settings to repeat, so the window opens instead.
void RollLaunchers::repeatQuantize ()
{
    if (ctx.view.selectedNoteIds.empty ())
        return;

    if (! hasLastQuantize)
    {
        showQuantizeDialog ();
        return;
    }

    const auto notes = selectedCachedNotes (ctx.view);

    if (! notes.empty ())
        applyQuantizeToNotes (notes, lastQuantize);
}

} // namespace quirkstave
