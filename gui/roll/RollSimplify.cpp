/*
 * Runs the simplify panels for pitch curves, note expression lanes and CC lanes, with a live
 * preview written into the sequence itself. The methods that open a panel check that there is
 * something to reduce, push an undo snapshot, copy the untouched curves and connect the panel's
 * callbacks. Each preview is worked out from those copies and not from the previous preview, so
 * moving a control back and forth loses no detail. Applying leaves the model as the last preview
 * made it, while cancelling writes the copies back. The latest settings are remembered for the
 * next panel.
 */
#include "gui/roll/RollSimplify.h"
#include "gui/roll/RollSimplifyKey.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollLanePanel.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "gui/tools/simplify/PitchSimplifyDialog.h"
#include "gui/tools/simplify/SimplifyDialog.h"
#include "model/ExpressionCurves.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"
#include "tools/simplify/PointReduction.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
bool selectedOrEdited (const RollView& view, int id)
{
    // The focused note counts even when it is not selected, so the expression panel also works on
    // a note that is only being edited.
    return view.selectedNoteIds.count (id) > 0 || view.focusedNoteId == id;
}
} // namespace

PitchSimplifyDialog* RollSimplify::pitchPanel () const
{
    // Null when no panel is open, which is how the callers ask whether there is one.
    return dynamic_cast<PitchSimplifyDialog*> (toolWindows.pitchSimplifyDialog.get ());
}

SimplifyDialog* RollSimplify::lanePanel () const
{
    return dynamic_cast<SimplifyDialog*> (toolWindows.simplifyDialog.get ());
}

int RollSimplify::shownLane () const
{
    const int tab = bottomLanes.isOpen () ? bottomLanes.state ().activeLaneTab : 0;
    // 0 stands for no usable lane: the bottom area is closed or shows a tab outside this range.
    // The test needs the tabs from pressureTab to ccTab to be numbered in one run.
    return tab >= pressureTab && tab <= ccTab ? tab : 0;
}

juce::Rectangle<int> RollSimplify::pitchSimplifyDialogBounds () const
{
    const float s = currentUiScale ();
    const int w = (int) (440.0f * s), h = PitchSimplifyDialog::preferredHeight ();
    const int x = ctx.surface.getWidth () - w - 20, y = ctx.surface.getHeight () - h - 70;
    // Sits at the bottom right, but never nearer than 10 to the left edge or 30 to the top. At
    // scale 1 a surface 1000 wide gives x = 540; one 400 wide would give -60 and gets 10.
    return {x >= 10 ? x : 10, y >= 30 ? y : 30, w, h};
}

juce::Rectangle<int> RollSimplify::simplifyDialogBounds () const
{
    const float s = currentUiScale ();
    const int w = (int) (340.0f * s), h = (int) (196.0f * s);
    const int W = ctx.surface.getWidth (), H = ctx.surface.getHeight ();
    // When the surface is smaller than the panel, the inner max keeps the upper limit from
    // dropping below the lower one.
    const int x = juce::jlimit (0, std::max (0, W - w), (W - w) / 2);
    // Centres the panel at 72% of the height: with H = 800 and h = 196, y is 576 - 98 = 478.
    const int y = juce::jlimit (0, std::max (H - h, 0), juce::roundToInt (0.72 * H) - h / 2);
    return {x, y, w, h};
}

void RollSimplify::removePitchSimplifyDialog ()
{
    // This can be called from within the panel's own apply or cancel callback, so the panel is
    // handed to deleteLater and not destroyed on the spot.
    if (toolWindows.pitchSimplifyDialog != nullptr)
        toolWindows.deleteLater (toolWindows.pitchSimplifyDialog);
}

void RollSimplify::removeSimplifyDialog ()
{
    if (toolWindows.simplifyDialog != nullptr)
        toolWindows.deleteLater (toolWindows.simplifyDialog);
}

void RollSimplify::cancelPanels ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The panels are cancelled while the copies still exist, because their cancel callbacks
    // restore from them. dropPanels empties them afterwards.
    if (auto* panel = pitchPanel ())
        panel->cancel ();
    if (auto* panel = lanePanel ())
        panel->cancel ();
    dropPanels ();
}

// Closes both panels without restoring anything, so a preview already written stays in the model.
// Use cancelPanels to go back to the earlier curves.
void RollSimplify::dropPanels ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    removePitchSimplifyDialog ();
    removeSimplifyDialog ();
    pitchSimplifyBackup.clear ();
    laneSimplifyBackup.clear ();
    ccLaneSimplifyBackup.clear ();
    ccLaneLfoBackup.clear ();
    ccLaneSimplifyLaneId = -1;
}

void RollSimplify::refreshLfoNotes (const std::set<int>& ids)
{
    // Reads the cached notes, so the callers sync from the model first. Notes without an LFO are
    // skipped.
    for (const int id : ids)
        if (const auto* note = ctx.edits.findCachedNote (id); note != nullptr && ! note->LFO.empty ())
            pitchOps.refreshNoteAfterEdit (id);
}

//============================================================================== pitch
PitchSimplifyDialog& RollSimplify::openPitchPanel ()
{
    auto dialog = std::make_unique<PitchSimplifyDialog> ();
    if (lastPitchSimplifySettings.valid)
        dialog->settings = lastPitchSimplifySettings.settings;
    dialog->syncSnapControls ();
    const int d = ctx.view.naming.grid.pitchDivision;
    // A grid that divides the octave into something other than 12 works in its own steps: 19
    // divisions give 12 / 19, about 0.63 semitones. Otherwise the step is one semitone.
    dialog->edoSteps = d >= 2 && d != 12;
    dialog->edoStepSize = dialog->edoSteps ? 12.0 / d : 1.0;
    // A remembered step that the panel finds no index for, for instance after the grid changed, is
    // replaced by the current grid's step.
    if (dialog->settings.quantizeStep > 0.0 && dialog->quantizeIndex () == -1)
        dialog->settings.quantizeStep = dialog->edoSteps ? dialog->edoStepSize : 1.0;
    // Taken before the move. The panel itself stays where it is while its ownership passes to
    // toolWindows, so the reference remains good.
    auto& shown = *dialog;
    toolWindows.pitchSimplifyDialog = std::move (dialog);
    return shown;
}

void RollSimplify::simplifyPitchPoints ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    std::vector<const NoteData*> notes;
    // The longest pitch curve and the longest expression curve among the selected notes. They
    // decide between opening the pitch panel, turning to the expression panel and only showing a
    // message.
    std::size_t most = 0, mostLane = 0;
    for (const auto& n : ctx.view.notes)
        if (ctx.view.selectedNoteIds.count (n.id) > 0)
        {
            if (! n.PP.empty ())
                notes.push_back (&n);
            most = std::max (most, n.PP.size ());
            mostLane = std::max ({mostLane, n.PressP.size (), n.SlideP.size (), n.PanP.size ()});
        }

    // One curve with 3 points or more is enough to go on. Shorter curves in the selection then
    // come along and count in the panel's figures.
    if (notes.empty () || most <= 2)
    {
        if (mostLane > 2)
        {
            ctx.edits.showToast ("Pitch is already simple - opening Expression Simplify", 4000);
            showSimplifyDialog ();
        }
        else
            ctx.edits.showToast ("Nothing to simplify: selection has fewer than 3 pitch points", 4000);
        return;
    }
    // Tested before the snapshot, so a request that is turned away leaves no empty undo step
    // behind.
    if (pitchPanel () != nullptr || toolWindows.blockIfToolWindowOpen ("Simplify"))
        return;

    ctx.edits.sequence ().pushUndoSnapshot ();
    pitchSimplifyBackup.clear ();
    // Copied under the note's id. The pointers gathered above lead into the view's own list and
    // are not used once previews begin.
    for (const auto* n : notes)
        pitchSimplifyBackup[n->id] = n->PP;

    auto& panel = openPitchPanel ();
    const int k = (int) notes.size ();
    panel.onChange = [this, k] { previewWholeNotes (k); };
    panel.onApply = [this] { finishPitch (true, false, -1); };
    panel.onCancel = [this] { finishPitch (false, false, -1); };
    panel.setBounds (pitchSimplifyDialogBounds ());
    ctx.surface.addAndMakeVisible (panel);
    panel.grabKeyboardFocus ();
    // Runs once straight away, so the panel opens with figures and a reduced curve.
    previewWholeNotes (k);
}

void RollSimplify::previewWholeNotes (int noteCount)
{
    auto* panel = pitchPanel ();
    if (panel == nullptr)
        return;
    // Stored at each preview, so the settings come back in the next panel even if this one is
    // cancelled.
    lastPitchSimplifySettings = {panel->settings, true};
    auto& sequence = ctx.edits.sequence ();
    int before = 0, after = 0, counted = 0;
    double worst = 0.0, squares = 0.0;
    std::set<int> ids;
    // All the curves are written within one batch, and the view is synced once after it closes.
    sequence.beginBatch ();
    for (const auto& [id, points] : pitchSimplifyBackup)
    {
        const auto* cached = ctx.edits.findCachedNote (id);
        // A note that has gone since the panel opened is skipped and does not count in the
        // averages.
        if (cached == nullptr)
            continue;
        NoteData copy = *cached;
        copy.PP = points; // every preview starts from the curve as it was
        auto settings = panel->settings;
        // On a grid other than 12 the offset is the note's pitch measured from 60: nn 62 with mp
        // 0.5 gives 2.5. Otherwise it stays 0.
        settings.quantizeOffset = panel->edoSteps ? copy.nn + copy.mp - 60.0 : 0.0;
        PitchSimplifyStats stats;
        sequence.setPitchPoints (id, simplifyPitchEngine (copy, settings, &stats));
        before += stats.pointsBefore;
        after += stats.pointsAfter;
        worst = std::max (worst, stats.maxErrorCents);
        squares += stats.rmsErrorCents * stats.rmsErrorCents;
        ++counted;
        ids.insert (id);
    }
    sequence.endBatch ();
    ctx.edits.syncFromModel ();
    refreshLfoNotes (ids);
    panel->noteCount = noteCount;
    panel->pointsBefore = before;
    panel->pointsAfter = after;
    panel->maxErrorCents = worst;
    // Joins the notes' RMS errors as the root of their mean square, each note weighing the same
    // whatever its length: errors of 3 and 4 give about 3.54. The largest error is a plain
    // maximum.
    panel->rmsErrorCents = counted > 0 ? std::sqrt (squares / counted) : 0.0;
    panel->repaint ();
    ctx.surface.repaint ();
}

void RollSimplify::showPitchSimplifyDialog (int noteId, const std::set<std::pair<int, int>>& selectedPoints)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    std::vector<int> indices;
    // Pairs hold a note id and a point index. Only the lowest and highest index matter later:
    // choosing 2, 5 and 9 simplifies the whole run 2..9, with the unchosen points in between.
    for (const auto& [id, index] : selectedPoints)
        if (id == noteId)
            indices.push_back (index);
    std::sort (indices.begin (), indices.end ());
    const auto* note = ctx.edits.findCachedNote (noteId);
    // Indices that no longer fit the curve are refused here. The window check comes last, so it is
    // asked only when everything else would allow the panel.
    if (indices.size () < 3 || pitchPanel () != nullptr || note == nullptr || note->PP.empty ()
        || indices.back () >= (int) note->PP.size () || indices.front () < 0
        || toolWindows.blockIfToolWindowOpen ("Simplify"))
        return;

    const int first = indices.front (), last = indices.back ();
    ctx.edits.sequence ().pushUndoSnapshot ();
    pitchSimplifyBackup.clear ();
    // The whole curve is kept although only a run changes, because setPitchPoints takes a complete
    // curve for both the preview and the restore.
    pitchSimplifyBackup[noteId] = note->PP;

    auto& panel = openPitchPanel ();
    panel.onChange = [this, noteId, first, last] { previewRun (noteId, first, last); };
    panel.onApply = [this, noteId] { finishPitch (true, true, noteId); };
    panel.onCancel = [this, noteId] { finishPitch (false, true, noteId); };
    panel.setBounds (pitchSimplifyDialogBounds ());
    ctx.surface.addAndMakeVisible (panel);
    panel.grabKeyboardFocus ();
    previewRun (noteId, first, last);
}

void RollSimplify::previewRun (int noteId, int first, int last)
{
    auto* panel = pitchPanel ();
    const auto stored = pitchSimplifyBackup.find (noteId);
    const auto* note = ctx.edits.findCachedNote (noteId);
    if (panel == nullptr || stored == pitchSimplifyBackup.end () || note == nullptr)
        return;
    lastPitchSimplifySettings = {panel->settings, true};
    const auto& P = stored->second;
    // The run was measured on this same stored curve, so its indices stay right however many
    // points a preview removed.
    if (last >= (int) P.size ())
        return;

    // The run alone, stretched over a note of its own: nothing outside it can move.
    const double t0 = P[(size_t) first].t, span = std::max (P[(size_t) last].t - t0, 1e-6);
    // The 1e-6 floor on span keeps the divisions below from dividing by zero when the run's points
    // share one time.
    NoteData part;
    part.nn = note->nn;
    part.start = note->start + t0 * note->len;
    // The part gets the run's share of the note's length, so its points lie as far apart in beats
    // as they do in the real note.
    part.len = std::max (note->len * span, 1e-6);
    for (int i = first; i <= last; ++i)
    {
        auto p = P[(size_t) i];
        // For a run from 0.25 to 0.75 the span is 0.5: a point at 0.5 stays at 0.5 and one at 0.75
        // moves to 1. Handle lengths are differences, so they are scaled without the shift.
        p.t = (p.t - t0) / span;
        p.hix /= span;
        p.hox /= span;
        part.PP.push_back (p);
    }
    auto settings = panel->settings;
    settings.quantizeOffset = panel->edoSteps ? note->nn + note->mp - 60.0 : 0.0;
    PitchSimplifyStats stats;
    const auto result = simplifyPitchEngine (part, settings, &stats);

    // The new curve is the points before the run, the reduced run and the points after it. With
    // first 2 and last 5 of ten points, 0, 1 and 6 to 9 are copied untouched.
    PitchCurve points (P.begin (), P.begin () + first);
    for (auto p : result)
    {
        // The exact reverse of the stretch above, so the run lands in its old place between its
        // neighbours.
        p.t = p.t * span + t0;
        p.hix *= span;
        p.hox *= span;
        points.push_back (p);
    }
    points.insert (points.end (), P.begin () + last + 1, P.end ());
    ctx.edits.sequence ().setPitchPoints (noteId, points);
    ctx.edits.syncFromModel ();
    refreshLfoNotes ({noteId});
    panel->noteCount = 1;
    // The figures cover the run alone, not the rest of the note's curve.
    panel->pointsBefore = stats.pointsBefore;
    panel->pointsAfter = stats.pointsAfter;
    panel->maxErrorCents = stats.maxErrorCents;
    panel->rmsErrorCents = stats.rmsErrorCents;
    panel->repaint ();
    ctx.surface.repaint ();
}

void RollSimplify::finishPitch (bool keep, bool run, int runNoteId)
{
    std::set<int> ids;
    // Only cancelling has curves to write. When keeping, the model already holds the last preview,
    // and dropping the copies is enough to settle it.
    if (! keep)
    {
        auto& sequence = ctx.edits.sequence ();
        sequence.beginBatch ();
        for (const auto& [id, points] : pitchSimplifyBackup)
        {
            sequence.setPitchPoints (id, points);
            ids.insert (id);
        }
        sequence.endBatch ();
        ctx.edits.syncFromModel ();
        refreshLfoNotes (ids);
    }
    else if (run)
        ctx.view.selectedPoints.clear (); // their indices no longer hold
    juce::ignoreUnused (runNoteId);
    pitchSimplifyBackup.clear ();
    removePitchSimplifyDialog ();
    ctx.surface.repaint ();
}

//============================================================================== lanes
SimplifyDialog& RollSimplify::openLanePanel (int maxPoints, int noteCount, int totalPoints)
{
    auto dialog = std::make_unique<SimplifyDialog> ();
    dialog->maxPoints = maxPoints;
    // The panel's own starting target may be higher than a short curve allows, so it is lowered to
    // the maximum.
    dialog->targetPoints = std::min (dialog->targetPoints, maxPoints);
    dialog->noteCount = noteCount;
    dialog->totalPoints = totalPoints;
    dialog->removeBeziers = lastSimplifyRemoveBeziers;
    dialog->roundToSemitone = lastSimplifyRoundToSemitone;
    auto& shown = *dialog;
    toolWindows.simplifyDialog = std::move (dialog);
    return shown;
}

void RollSimplify::showSimplifyDialog ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const int lane = shownLane ();
    // Leaves when no lane is shown and also for the CC tab, whose points belong to a lane and not
    // to notes.
    if (lane < pressureTab || lane > panTab)
        return;

    int k = 0, total = 0;
    std::size_t most = 0;
    // Counts only curves with at least 3 points; the same test picks the copies below, so the
    // panel's note count matches what a preview changes. The curve number is one less than the tab
    // number.
    for (const auto& n : ctx.view.notes)
        if (selectedOrEdited (ctx.view, n.id))
            if (const auto* points = expressionCurve (n, lane - 1); points->size () >= 3)
            {
                ++k;
                total += (int) points->size ();
                most = std::max (most, points->size ());
            }
    if (k == 0 || most <= 2)
        return;

    // A panel still open is replaced as it stands: its preview is the lane the new one starts from.
    auto* open = lanePanel ();
    if (toolWindows.blockIfToolWindowOpen ("Simplify", open))
        return;

    ctx.edits.sequence ().pushUndoSnapshot ();
    removeSimplifyDialog ();
    // The copies of a replaced panel go before new ones are taken. Cancelling the new panel
    // therefore returns to the preview the old one left, not to the curve before it.
    laneSimplifyBackup.clear ();
    for (const auto& n : ctx.view.notes)
        if (selectedOrEdited (ctx.view, n.id))
            if (const auto* points = expressionCurve (n, lane - 1); points->size () >= 3)
                laneSimplifyBackup[n.id] = *points;

    // The panel offers at most 64 points, so a curve of 200 starts with a range up to 64.
    const int cap = std::min ((int) most, 64);
    auto& panel = openLanePanel (cap < 3 ? 2 : cap, k, total);
    const int t = pointreduction::defaultTargetPoints (cap, lastSimplifyTarget);
    panel.onChange = [this, lane] (int target) { previewLane (lane, target); };
    // Nothing is written, as the last preview is already in the sequence.
    panel.onApply = [this]
    {
        laneSimplifyBackup.clear ();
        removeSimplifyDialog ();
        ctx.surface.repaint ();
    };
    // The curves are written back before the map is emptied, and the view is synced last so that
    // it shows them again.
    panel.onCancel = [this, lane]
    {
        for (const auto& [id, points] : laneSimplifyBackup)
            writeLane (id, lane, points);
        laneSimplifyBackup.clear ();
        removeSimplifyDialog ();
        ctx.edits.syncFromModel ();
        ctx.surface.repaint ();
    };
    panel.setBounds (simplifyDialogBounds ());
    ctx.surface.addAndMakeVisible (panel);
    panel.targetPoints = juce::jlimit (2, panel.maxPoints, t);
    // Calls the callback directly, so the first reduction shows as soon as the panel opens.
    panel.onChange (panel.targetPoints);
}

void RollSimplify::writeLane (int id, int lane, const std::vector<AutomationPoint>& points)
{
    auto& sequence = ctx.edits.sequence ();
    // Handles the three note lanes only; any other tab number writes nothing.
    if (lane == pressureTab)
        sequence.setPressurePoints (id, points);
    else if (lane == slideTab)
        sequence.setSlidePoints (id, points);
    else if (lane == panTab)
        sequence.setPanPoints (id, points);
}

void RollSimplify::previewLane (int lane, int target)
{
    // Shared with the CC lane panel, so a target chosen in one is offered in the other.
    lastSimplifyTarget = target;
    if (auto* panel = lanePanel ())
    {
        lastSimplifyRemoveBeziers = panel->removeBeziers;
        lastSimplifyRoundToSemitone = panel->roundToSemitone;
    }
    auto& sequence = ctx.edits.sequence ();
    sequence.beginBatch ();
    // The target is capped for each curve by its own length: with a target of 20, a curve of 8
    // points is asked for 8 while a longer one goes down to 20.
    for (const auto& [id, points] : laneSimplifyBackup)
        writeLane (id, lane, pointreduction::reduceToPointCount (points, std::min ((int) points.size (), target)));
    sequence.endBatch ();
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollSimplify::showCCLaneSimplifyDialog ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const int laneId = bottomLanes.state ().activeCcLaneId;
    if (shownLane () != ccTab || laneId < 0)
        return;
    // A copy of the lanes. The iterator found below points into it, so the points and LFOs are
    // copied into members before this method ends.
    const auto lanes = ctx.edits.sequence ().getCCLanesCopy ();
    const auto lane =
        std::find_if (lanes.begin (), lanes.end (), [laneId] (const CCAutomationLane& l) { return l.id == laneId; });
    if (lane == lanes.end () || lane->CCP.size () < 3)
        return;
    if (toolWindows.blockIfToolWindowOpen ("Simplify", lanePanel ()))
        return;

    ctx.edits.sequence ().pushUndoSnapshot ();
    removeSimplifyDialog ();
    ccLaneSimplifyBackup = lane->CCP;
    // The LFOs are stored along with the points, because a preview goes through reanchorCCLaneLfos
    // and can change both.
    ccLaneLfoBackup = lane->CCLFO;
    ccLaneSimplifyLaneId = laneId;
    const int count = (int) lane->CCP.size ();
    auto& panel = openLanePanel (std::min (count, 64), 1, count);
    const int t = pointreduction::defaultTargetPoints (count, lastSimplifyTarget);
    panel.onChange = [this] (int target) { previewCcLane (target); };
    panel.onApply = [this] { finishCcLane (true); };
    panel.onCancel = [this] { finishCcLane (false); };
    panel.setBounds (simplifyDialogBounds ());
    ctx.surface.addAndMakeVisible (panel);
    // The default target was worked out from the full point count, so it is limited here to the
    // panel's range, at most 64.
    panel.targetPoints = juce::jlimit (2, panel.maxPoints, t);
    panel.onChange (panel.targetPoints);
}

void RollSimplify::previewCcLane (int target)
{
    lastSimplifyTarget = target;
    if (auto* panel = lanePanel ())
    {
        lastSimplifyRemoveBeziers = panel->removeBeziers;
        lastSimplifyRoundToSemitone = panel->roundToSemitone;
    }
    auto& sequence = ctx.edits.sequence ();
    // A target at or above the original count sends the stored curve itself, so the top of the
    // range brings back every point of a lane with 64 or fewer.
    sequence.reanchorCCLaneLfos (ccLaneSimplifyLaneId,
                                 target < (int) ccLaneSimplifyBackup.size ()
                                     ? pointreduction::reduceToPointCount (ccLaneSimplifyBackup, target)
                                     : ccLaneSimplifyBackup);
    ctx.edits.syncLanesFromModel ();
    ctx.surface.repaint ();
}

void RollSimplify::finishCcLane (bool keep)
{
    // The id is -1 once the panels have been dropped, and then there is nothing to restore.
    if (! keep && ccLaneSimplifyLaneId >= 0)
    {
        // The lane as it was, LFOs included: a preview may have dropped one whose anchor it removed.
        auto& sequence = ctx.edits.sequence ();
        // setCCLanes takes the full list, so the restore starts from the lanes as they are now and
        // replaces one. Changes made to other lanes in the meantime survive.
        auto lanes = sequence.getCCLanesCopy ();
        for (auto& lane : lanes)
            if (lane.id == ccLaneSimplifyLaneId)
            {
                lane.CCP = AutomationCurve (ccLaneSimplifyBackup);
                lane.CCLFO = ccLaneLfoBackup;
            }
        sequence.setCCLanes (lanes);
    }
    ccLaneSimplifyBackup.clear ();
    ccLaneLfoBackup.clear ();
    ccLaneSimplifyLaneId = -1;
    removeSimplifyDialog ();
    ctx.edits.syncLanesFromModel ();
    ctx.surface.repaint ();
}

//============================================================================== entry points
void RollSimplify::simplifyShownLane ()
{
    // With no lane shown this goes to showSimplifyDialog, which returns without opening anything.
    if (shownLane () == ccTab)
        showCCLaneSimplifyDialog ();
    else
        showSimplifyDialog ();
}

// Chooses the panel that fits what is selected, testing the CC lane first, then pitch points, then
// notes. It returns true once a panel has been asked for, even if that request opens nothing, and
// false only when nothing suitable is chosen.
bool simplifykey::simplifyShortcut (RollView& view, RollSimplify& simplify, const RollLanePanel& lanePanel)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const bool notesChosen = ! view.selectedNoteIds.empty () || view.focusedNoteId >= 0;
    // The CC lane is taken only while no note is selected or focused; chosen notes come before an
    // open CC lane.
    if (simplify.shownLane () == ccTab && lanePanel.state ().activeCcLaneId >= 0 && ! notesChosen)
    {
        simplify.showCCLaneSimplifyDialog ();
        return true;
    }
    const auto& points = view.selectedPoints;
    if (view.currentTool == 1 && ! points.empty ())
    {
        std::set<int> owners;
        for (const auto& p : points)
            owners.insert (p.first);
        // Three or more points of one note simplify just that run. One or two fall through to the
        // note selection below.
        if (owners.size () == 1 && points.size () > 2)
        {
            simplify.showPitchSimplifyDialog (*owners.begin (), {points.begin (), points.end ()});
            return true;
        }
        if (owners.size () > 1)
        {
            // simplifyPitchPoints reads the selected notes, not the points, so the owners join the
            // selection first. Their whole curves are then reduced, not only the chosen points.
            view.selectedNoteIds.insert (owners.begin (), owners.end ());
            simplify.simplifyPitchPoints ();
            return true;
        }
    }
    if (! notesChosen)
        return false;
    // Marks selected in an expression lane send the request to that lane; without them the notes'
    // pitch curves are meant.
    if (lanePanel.state ().expressionMarks.selected.empty ())
        simplify.simplifyPitchPoints ();
    else
        simplify.showSimplifyDialog ();
    return true;
}

} // namespace quirkstave
