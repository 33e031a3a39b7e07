/*
 * Joins selected notes or selected pitch points, directly or through a settings window with a live
 * preview. Whole-note joins all go through joinSelection, which takes its input from the view's
 * selection and its settings from the view settings. Previews call it with joinPreviewRunning set,
 * which holds back the undo snapshot and the notice. Before the next preview or the final join,
 * revertJoinPreview puts the saved notes and their selection back.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/tools/launch/LaunchSelection.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollLauncherCalls.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "gui/tools/timing/JoinSettingsDialog.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "tools/edits/JoinNotes.h"
#include "tools/edits/JoinPoints.h"
#include "tools/timing/JoinSettings.h"

#include <algorithm>

namespace quirkstave
{

using launching::selectedCachedNotes;

namespace
{
JoinSettings joinSettingsOf (const RollViewSettings& viewSettings)
{
    const auto& join = viewSettings.getJoin ();
    JoinSettings settings;
    settings.joinLen = join.length;
    settings.joinRand = join.random;
    settings.joinSmart = join.smart;
    settings.joinRMin = join.randomMin;
    settings.joinRMax = join.randomMax;
    return settings;
}

} // namespace

JoinSettings RollLaunchers::joinSettings () const
{
    return joinSettingsOf (viewSettings ());
}

void RollLaunchers::joinSelection ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& view = ctx.view;

    if (view.selectedNoteIds.size () < 2 || parts.toolWindows.blockIfToolWindowOpen ("Join"))
        return;

    auto& sequence = ctx.edits.sequence ();

    // A preview leaves no undo step. The final join runs with the flag clear and pushes its own.
    if (! joinPreviewRunning)
        sequence.pushUndoSnapshot ();

    // The seed stays the same from the last preview to the final join, so the random transitions
    // come out as they were previewed.
    const auto outcome = joinSelectedNotes (sequence, view.selectedNoteIds, joinSettingsOf (viewSettings ()), joinSeed);

    // The selection and the primary note stay as they were.
    if (outcome.tooFew)
        return;

    if (outcome.baked && ! joinPreviewRunning)
        ctx.edits.showNotice ("Expression baked into the joined note", "The notes had different expression groups.",
                              0.0f);

    // The camera stays on the line it followed: with Smart voices that is its own voice's note.
    if (const auto into = outcome.joinedInto.find (viewSettings ().followNoteId); into != outcome.joinedInto.end ())
        viewSettings ().followNoteId = into->second;

    view.selectedNoteIds = {outcome.resultIds.begin (), outcome.resultIds.end ()};
    // Here -1 means that no note has the focus.
    view.focusedNoteId = outcome.resultIds.empty () ? -1 : outcome.resultIds.front ();
    ctx.edits.syncFromModel ();
    // The joined pitch LFOs were mapped into the new notes' time: their rendered points follow.
    for (const int id : outcome.withLfos)
        calls.refreshNoteAfterEdit (id);
    ctx.surface.repaint ();
}

// joinSelectedPoints picks the path from the points. It may bridge them into one joined note, ask
// for whole notes to be joined, or change only which points are selected. The view is then updated
// to match that path.
void RollLaunchers::quickJoin ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& view = ctx.view;

    if (view.selectedPoints.size () < 2)
        return;

    const auto outcome =
        joinSelectedPoints (ctx.edits.sequence (), view.selectedPoints, viewSettings ().getJoin ().smart);

    if (outcome.path == PointJoinOutcome::Path::bridge && outcome.joinedId < 0)
    {
        // A bridge over no span left the notes as they were: their points stay selected.
        ctx.edits.syncFromModel ();
        ctx.surface.repaint ();
        return;
    }

    // Segment indices name points of the notes as they were.
    view.selectedSegments.clear ();

    if (outcome.path == PointJoinOutcome::Path::joinNotes)
    {
        // joinSelection reads its notes from the view, so the notes named by the outcome are
        // selected before the call. The point selection goes, as those notes are about to be
        // replaced.
        view.selectedNoteIds = outcome.notesToJoin;
        view.focusedNoteId = outcome.notesToJoin.empty () ? -1 : *outcome.notesToJoin.begin ();
        view.selectedPoints.clear ();
        joinSelection ();
    }
    else
    {
        if (outcome.path == PointJoinOutcome::Path::bridge && outcome.joinedId >= 0)
        {
            view.selectedNoteIds = {outcome.joinedId};
            view.focusedNoteId = outcome.joinedId;

            if (outcome.baked)
                ctx.edits.showNotice ("Expression baked into the joined note",
                                      "The notes had different expression groups.", 0.0f);
        }

        view.selectedPoints = outcome.selectedPoints;
    }

    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLaunchers::showJoinSettingsDialog ()
{
    auto& windows = parts.toolWindows;
    auto& view = ctx.view;

    if (windows.blockIfToolWindowOpen ("Join"))
        return;

    if (windows.joinSettingsDialog != nullptr)
    {
        // The revert does nothing once joinPreviewActive is false and needs the saved notes, so
        // both are reset only after it.
        revertJoinPreview ();
        joinPreviewActive = false;
        joinPreviewOriginals.clear ();
        ctx.surface.removeChildComponent (windows.joinSettingsDialog.get ());
        windows.joinSettingsDialog.reset ();
    }

    // With nothing selected the focused note stands in. One note alone still opens the window, but
    // with apply disabled and no preview.
    if (view.selectedNoteIds.empty () && view.focusedNoteId >= 0)
        view.selectedNoteIds = {view.focusedNoteId};

    const auto& join = viewSettings ().getJoin ();
    auto dialog = std::make_unique<JoinSettingsDialog> ();
    dialog->transitionLength = join.length;
    dialog->applyEnabled = view.selectedNoteIds.size () > 1;
    dialog->smartVoices = join.smart;
    dialog->randomize = join.random;
    // The stored beats snap to the nearest presets, and the maximum is never below the minimum:
    // presets 3 and 1 open as 3 and 3.
    dialog->minIndex = nearestJoinPreset (join.randomMin);
    dialog->maxIndex = std::max (dialog->minIndex, nearestJoinPreset (join.randomMax));
    dialog->randomMin = joinPresetBeats (dialog->minIndex);
    dialog->randomMax = joinPresetBeats (dialog->maxIndex);
    joinSeed = (std::uint32_t) juce::Random::getSystemRandom ().nextInt ();
    dialog->seed = joinSeed;

    dialog->onApply = [this] { applyJoinSettings (true); };
    dialog->onCancel = [this] { applyJoinSettings (false); };
    dialog->onPreview = [this] { previewJoinSettings (); };
    dialog->onReseed = [this]
    {
        if (auto* open = dynamic_cast<JoinSettingsDialog*> (parts.toolWindows.joinSettingsDialog.get ()))
            joinSeed = open->seed;
    };

    // The saved copies come from the view, so it is synced first. They are what each revert brings
    // back.
    ctx.edits.syncFromModel ();
    joinPreviewIds.clear ();
    joinPreviewOriginals = selectedCachedNotes (ctx.view);
    joinPreviewActive = joinPreviewOriginals.size () > 1;
    auto* shown = dialog.get ();
    shown->resetHistory ();
    windows.joinSettingsDialog = std::move (dialog);
    calls.hideHelpBar (); // the window takes its place
    placeDialog (*shown, 420, 300);

    if (joinPreviewActive)
    {
        // joinSelection reads the stored settings and not the window, so the window's values, with
        // any snapped presets, are stored first.
        takeJoinDialogValues ();
        auto& sequence = ctx.edits.sequence ();
        sequence.beginBatch ();
        joinPreviewRunning = true;
        joinSelection ();
        joinPreviewRunning = false;
        sequence.endBatch ();
        // joinSelection leaves its results selected, which makes the selection the list of notes
        // to remove at the next revert.
        joinPreviewIds = view.selectedNoteIds;
        ctx.edits.syncFromModel ();
        ctx.surface.repaint ();
    }
}

void RollLaunchers::takeJoinDialogValues ()
{
    auto* dialog = dynamic_cast<JoinSettingsDialog*> (parts.toolWindows.joinSettingsDialog.get ());

    if (dialog == nullptr)
        return;

    // Starts from the current settings, so a field the window does not offer keeps its value.
    auto join = viewSettings ().getJoin ();
    join.length = dialog->transitionLength;
    join.random = dialog->randomize;
    join.randomMin = dialog->randomMin;
    join.randomMax = dialog->randomMax;
    join.smart = dialog->smartVoices;
    viewSettings ().setJoin (join);
}

// Rebuilds the pattern without the preview's results and adds the saved notes at the end. If notes
// 2 and 3 of 1 to 5 were joined into 9, the pattern holds 1, 4, 5 and 9, and comes back as 1, 4,
// 5, 2, 3. Saved ids are filtered out too, so a result that reused one cannot appear twice.
void RollLaunchers::revertJoinPreview ()
{
    if (! joinPreviewActive)
        return;

    auto& sequence = ctx.edits.sequence ();
    std::set<int> savedIds;

    for (const auto& n : joinPreviewOriginals)
        savedIds.insert (n.id);

    // Each preview step runs this over the whole pattern: the notes are copied once, straight
    // from the model, into room made for all of them.
    std::vector<NoteData> restored;
    {
        // This edit only reads and publishes nothing. The braces close it before setNotes replaces
        // the pattern.
        NoteSequence::ScopedEdit edit (sequence);
        restored.reserve ((size_t) edit.getNoteCount () + joinPreviewOriginals.size ());
        for (int i = 0, n = edit.getNoteCount (); i < n; ++i)
            if (const auto& note = edit.getNote (i);
                joinPreviewIds.count (note.id) == 0 && savedIds.count (note.id) == 0)
                restored.push_back (note);
    }

    restored.insert (restored.end (), joinPreviewOriginals.begin (), joinPreviewOriginals.end ());
    sequence.setNotes (restored);
    joinPreviewIds.clear ();
    // The original selection comes back as well, because the next joinSelection works from it.
    ctx.view.selectedNoteIds = savedIds;
    ctx.view.focusedNoteId = joinPreviewOriginals.empty () ? -1 : joinPreviewOriginals.front ().id;
    ctx.edits.syncFromModel ();
}

void RollLaunchers::previewJoinSettings ()
{
    if (! joinPreviewActive || parts.toolWindows.joinSettingsDialog == nullptr)
        return;

    takeJoinDialogValues ();
    auto& sequence = ctx.edits.sequence ();
    // The revert and the join publish once, as one step of the preview.
    sequence.beginBatch ();
    // Each preview joins the original notes afresh, so the earlier result has to go first.
    revertJoinPreview ();

    if (ctx.view.selectedNoteIds.size () > 1)
    {
        joinPreviewRunning = true;
        joinSelection ();
        joinPreviewRunning = false;
        joinPreviewIds = ctx.view.selectedNoteIds;
    }

    sequence.endBatch ();
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Both outcomes store the window's values and take the preview back; the argument only decides
// whether the notes are then joined for good.
void RollLaunchers::applyJoinSettings (bool apply)
{
    takeJoinDialogValues ();

    if (joinPreviewActive)
    {
        // With the preview gone, the snapshot pushed in joinSelection records the original notes,
        // so one undo brings them back.
        revertJoinPreview ();
        joinPreviewActive = false;

        if (apply && ctx.view.selectedNoteIds.size () > 1)
            joinSelection ();

        joinPreviewOriginals.clear ();
    }

    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
    parts.toolWindows.closeJoinSettingsDialogAsync ();
}

} // namespace quirkstave
