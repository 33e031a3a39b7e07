/*
 * Cuts notes into slices, either live through a window or at once with the last used settings.
 * While the window is open, each change writes a chop description onto the notes and leaves them
 * whole. Saving keeps that description, baking replaces the notes with separate pieces, and
 * cancelling puts the earlier chop state back. The copies in chopOriginals, taken at opening, tell
 * the preview, the bake and the cancel which notes to touch. Both baking routes end by thinning
 * the curves of the new pieces.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/tools/generators/ChopDialog.h"
#include "gui/tools/launch/LaunchSelection.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollLauncherCalls.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "tools/edits/CurveThinning.h"

#include <algorithm>

namespace quirkstave
{

using launching::selectedCachedNotes;

// The two arguments are indices into the pitch points of a single selected note. Passing -1, -1
// makes the method look for a range in the current segment or point selection instead. With
// several notes selected they are ignored.
void RollLaunchers::showChopDialog (int firstPoint, int lastPoint)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& windows = parts.toolWindows;
    auto& view = ctx.view;

    // One tool window at a time: another one open makes Chop wait (its own is replaced below).
    if (windows.blockIfToolWindowOpen ("Chop", windows.chopDialog.get ()) || windows.blockIfExpressionOpen ("Chop")
        || view.selectedNoteIds.empty ())
        return;

    calls.hideHelpBar (); // the window takes its place
    if (windows.chopDialog != nullptr)
    {
        ctx.surface.removeChildComponent (windows.chopDialog.get ());
        windows.chopDialog.reset ();
    }

    // The copies below come from the view and not from the sequence, so the view is brought up to
    // date first.
    ctx.edits.syncFromModel ();
    chopRange = {};
    const auto saved = selectedCachedNotes (ctx.view);
    bool anchored = false;

    if (saved.size () == 1)
    {
        const auto& note = saved.front ();
        const int count = (int) note.PP.size ();
        int p0 = firstPoint, p1 = lastPoint;

        // A usable range needs two different points inside the note. With 5 points, (1, 4) passes,
        // while (-1, -1), (3, 3) and (2, 5) fall back to the selection.
        if (! (p0 >= 0 && p0 < p1 && p1 < count))
        {
            p0 = p1 = -1;

            // Selected segments of that note, when no range was given, else its selected points.
            if (const auto runs = calls.selectedPointRuns (note.id); ! runs.empty ())
            {
                if (runs.size () > 1)
                    ctx.edits.showNotice ("Chop applies to the first selected segment",
                                          "Select a single segment range for full control", 0.0f);
                p0 = runs.front ().first;
                p1 = runs.front ().second;
            }
            else
            {
                std::vector<int> indices;

                for (const auto& [id, index] : view.selectedPoints)
                    if (id == note.id)
                        indices.push_back (index);

                if (indices.size () >= 2)
                {
                    // Points between the two ends are covered whether selected or not: indices 2,
                    // 4 and 7 give the range 2 to 7.
                    p0 = indices.front ();
                    p1 = indices.back ();
                }
            }
        }

        // Checked again because the range may now come from the selection. The times must also
        // differ, since two points at the same time would span nothing.
        if (p0 >= 0 && p0 < p1 && p1 < count && note.PP[(std::size_t) p0].t < note.PP[(std::size_t) p1].t)
        {
            chopRange = {note.PP[(std::size_t) p0].t, note.PP[(std::size_t) p1].t, p0, p1};
            anchored = true;
        }
    }

    // Stored before the empty check, so copies from an earlier window do not linger when nothing
    // was found.
    windows.chopOriginals = saved;

    if (saved.empty ())
        return;

    calls.hideHelpBar (); // the window takes its place
    // The one snapshot for the whole session: previewChop pushes none, however often the window
    // changes.
    ctx.edits.sequence ().pushUndoSnapshot ();
    auto dialog = std::make_unique<ChopDialog> ();

    // One matching layer in any of the selected notes is enough to turn a flag on, and later
    // layers cannot turn it off.
    for (const auto& note : saved)
        for (const auto& layer : note.ExprLayer)
        {
            dialog->hasExpressionVelocity = dialog->hasExpressionVelocity || (layer.ln == 3 && ! layer.XG.empty ());
            dialog->showShapeSwitch = dialog->showShapeSwitch || (layer.ln <= 2 && layer.sp == 0);
        }

    dialog->updateCurveVisibility ();
    dialog->wholeEach = lastChop.xw;
    // The first note that already has a chop supplies the window's starting values for the whole
    // selection. These override the remembered wholeEach set just above.
    const auto firstChopped = std::find_if (saved.begin (), saved.end (), [] (const NoteData& n) { return n.hasChop; });

    if (firstChopped != saved.end ())
    {
        const auto& chop = firstChopped->Chop;
        // Stored values are limited to what the window accepts: 300 slices open as 256, and a gap
        // of 1.0 as 0.99.
        dialog->setSlices (juce::jlimit (2, 256, chop.slices));
        dialog->setGap (juce::jlimit (0.0, 0.99, chop.gap));
        dialog->followCurve = chop.curve;
        dialog->wholeEach = chop.xw;

        if (! chop.CSP.empty ())
            dialog->speedCanvas.setPoints (chop.CSP);
        if (! chop.CGP.empty ())
            dialog->gapCanvas.setPoints (chop.CGP);
        if (! chop.CVP.empty ())
            dialog->velocityCanvas.setPoints (chop.CVP);

        dialog->mode = juce::jlimit (0, 1, chop.mode);
        dialog->updateModeVisibility ();
        dialog->setRate (juce::jlimit (0.1, 8.0, chop.rrate));

        // A single note reopened without a new point range keeps the range it was chopped with. A
        // new range wins over the stored one.
        if (saved.size () == 1 && ! anchored)
            chopRange = {chop.rs, chop.re, chop.ra0, chop.ra1};
    }

    // The roll reads the boundaries from the window along with the rest of the chop.
    dialog->onChange = [this] (std::vector<double>) { previewChop (false); };
    // The callbacks are set after the stored values went in, so filling the window does not write
    // a half-set chop to the notes.
    dialog->onSave = [this] { saveChop (); };
    dialog->onBake = [this] { bakeChop (); };
    dialog->onCancel = [this] { cancelChop (); };
    // Keeps zero out of the window's length and tempo: a note of length 0 counts as 0.01 beats.
    // Without a host the tempo is taken as 120.
    dialog->noteLengthBeats = std::max (0.01, saved.front ().len);
    dialog->bpm = std::max (1.0, ctx.host () != nullptr ? ctx.host ()->tempoBpm () : 120.0);
    auto* shown = dialog.get ();
    windows.chopDialog = std::move (dialog);
    placeDialog (*shown, 520);
    // With several notes, this first preview passes over those that already have a chop, so merely
    // opening the window does not overwrite them. The first change made in the window does,
    // because onChange passes false.
    previewChop (saved.size () > 1);
}

// Gathers the window's state into one ChopSettings and writes the same settings to each original
// note. It reads chopRange as fixed at opening, so the range cannot change while the window is
// open.
void RollLaunchers::previewChop (bool skipChopped)
{
    auto& windows = parts.toolWindows;
    auto* dialog = dynamic_cast<ChopDialog*> (windows.chopDialog.get ());

    if (dialog == nullptr)
        return;

    ChopSettings chop;
    chop.mode = dialog->mode;
    chop.slices = dialog->slices ();
    chop.gap = dialog->gap ();
    chop.curve = dialog->followCurve;
    chop.xw = dialog->wholeEach;
    chop.CSP = dialog->speedCanvas.points;
    chop.CVP = dialog->velocityCanvas.points;
    chop.CGP = dialog->gapCanvas.points;
    chop.CSlice = dialog->sliceBoundaries ();
    chop.rs = chopRange.rs;
    chop.re = chopRange.re;
    chop.ra0 = chopRange.ra0;
    chop.ra1 = chopRange.ra1;

    // In mode 0 the rhythm fields keep their defaults, and the cut rests on the slice boundaries.
    if (chop.mode >= 1)
    {
        for (const auto& hit : dialog->rhythmSlices ())
            chop.CRG.push_back ({hit.first, hit.second});

        if (dialog->rhythmIndex >= 0 && dialog->rhythmIndex < (int) dialog->rhythms.size ())
            chop.rlen = dialog->rhythms[(std::size_t) dialog->rhythmIndex].lengthBeats;

        chop.rrate = dialog->rate;
    }

    auto& sequence = ctx.edits.sequence ();
    // The note edit and the smart-link updates share one batch, so listeners see the preview as a
    // single change.
    sequence.beginBatch ();

    {
        NoteSequence::ScopedEdit edit (sequence);

        for (const auto& saved : windows.chopOriginals)
        {
            if (skipChopped && saved.hasChop)
                continue;

            // Looked up by id on each preview, and a note that is no longer in the model is passed
            // over.
            if (auto* note = edit.findNoteForEdit (saved.id))
            {
                note->hasChop = true;
                note->Chop = chop;
                windows.chopAffectedIds.insert (saved.id);
            }
        }

        edit.publish ();
    }

    // Runs after the edit above was published and its scope closed, so the linked notes take over
    // the new chop. Notes skipped because of their own chop are not in this list unless an earlier
    // preview added them.
    for (const int id : windows.chopAffectedIds)
        sequence.syncSmartLinkedNotes (id);

    sequence.endBatch ();
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Stores the window's values for quickChop, so it must run while the window still exists. Neither
// the mode nor the rhythm is kept, which is why quickChop sets mode 0 itself.
void RollLaunchers::rememberChop ()
{
    auto* dialog = dynamic_cast<ChopDialog*> (parts.toolWindows.chopDialog.get ());

    if (dialog == nullptr)
        return;

    lastChop = {dialog->slices (),
                dialog->wholeEach,
                dialog->gap (),
                dialog->speedCanvas.points,
                dialog->velocityCanvas.points,
                dialog->gapCanvas.points};
    hasLastChop = true;
}

// The notes already carry the chop from the last preview, so nothing is written to them here.
void RollLaunchers::saveChop ()
{
    if (parts.toolWindows.chopDialog == nullptr)
        return;

    rememberChop ();
    parts.toolWindows.closeChopDialogAsync ();
}

void RollLaunchers::bakeChop ()
{
    auto& windows = parts.toolWindows;

    if (windows.chopDialog == nullptr)
        return;

    rememberChop ();
    std::set<int> ids;

    // Baking goes by id and uses the chop that the preview left on each note. The ids of all
    // pieces are gathered to become the new selection.
    for (const auto& saved : windows.chopOriginals)
    {
        const auto pieces = ctx.edits.sequence ().bakeChopIntoNotes (saved.id);
        ids.insert (pieces.begin (), pieces.end ());
    }

    thinBakedCurves (ids);
    ctx.view.selectedNoteIds = ids;

    if (! ids.empty ())
        ctx.view.focusedNoteId = *ids.begin ();

    windows.closeChopDialogAsync ();
}

// Puts back only the chop and not the whole note. A note that had a chop when the window opened
// gets that one again, and the others have theirs cleared.
void RollLaunchers::cancelChop ()
{
    auto& windows = parts.toolWindows;
    auto& sequence = ctx.edits.sequence ();
    sequence.beginBatch ();

    for (const auto& saved : windows.chopOriginals)
    {
        if (saved.hasChop)
        {
            NoteSequence::ScopedEdit edit (sequence);

            if (auto* note = edit.findNoteForEdit (saved.id))
            {
                note->hasChop = true;
                note->Chop = saved.Chop;
            }

            edit.publish ();
        }
        else
        {
            sequence.clearNoteChop (saved.id);
        }
    }

    // The preview spread its chop to the smart-link mates; they take the restored one back.
    for (const auto& saved : windows.chopOriginals)
        sequence.syncSmartLinkedNotes (saved.id);

    sequence.endBatch ();
    windows.closeChopDialogAsync ();
}

void RollLaunchers::quickChop ()
{
    auto& view = ctx.view;

    auto& windows = parts.toolWindows;
    if (windows.blockIfToolWindowOpen ("Chop", windows.chopDialog.get ()) || windows.blockIfExpressionOpen ("Chop")
        || view.selectedNoteIds.empty ())
        return;

    // With no remembered settings there is nothing to repeat, so the window opens and looks for a
    // range in the selection itself.
    if (! hasLastChop)
    {
        showChopDialog (-1, -1);
        return;
    }

    ctx.edits.syncFromModel ();
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    // The full range, used unless a single note has at least two selected points. Points at 0.25
    // and 0.75 narrow the chop to that stretch.
    double rs = 0.0, re = 1.0;

    if (view.selectedNoteIds.size () == 1)
    {
        const int id = *view.selectedNoteIds.begin ();
        std::vector<int> indices;

        for (const auto& [noteId, index] : view.selectedPoints)
            if (noteId == id)
                indices.push_back (index);

        NoteData note;

        // The selection may name points the note no longer has, so the last index is checked
        // against the current count.
        if (indices.size () >= 2 && sequence.getNote (id, note) && indices.back () < (int) note.PP.size ())
        {
            rs = note.PP[(std::size_t) indices.front ()].t;
            re = note.PP[(std::size_t) indices.back ()].t;

            if (rs >= re)
                rs = 0.0, re = 1.0;
        }
    }

    const auto boundaries = speedWarpedBoundaries (lastChop.slices, lastChop.speed);

    if (boundaries.empty ())
        return;

    // One set of settings serves all selected notes. The range is given by time alone, so ra0 and
    // ra1 stay at their defaults.
    ChopSettings chop;
    chop.mode = 0;
    chop.slices = lastChop.slices;
    chop.gap = lastChop.gap;
    chop.xw = lastChop.xw;
    chop.curve = true;
    chop.CSP = lastChop.speed;
    chop.CVP = lastChop.velocity;
    chop.CGP = lastChop.gapCurve;
    chop.CSlice = boundaries;
    chop.rs = rs;
    chop.re = re;

    std::set<int> ids;

    for (const auto& cached : selectedCachedNotes (ctx.view))
    {
        auto copy = cached;
        copy.hasChop = true;
        copy.Chop = chop;
        // bakeChopIntoNotes receives only an id, so the chop must be on the model's note before
        // the call.
        sequence.replaceNote (copy.id, copy);
        const auto pieces = sequence.bakeChopIntoNotes (copy.id);
        ids.insert (pieces.begin (), pieces.end ());
    }

    thinBakedCurves (ids);
    view.selectedNoteIds = ids;

    if (! ids.empty ())
        view.focusedNoteId = *ids.begin ();

    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

// Drops surplus points from freshly baked pieces. Short curves stay as they are: up to 12 pitch
// points, or up to 16 in a lane. A thinned curve replaces the old one only if it came out shorter.
void RollLaunchers::thinBakedCurves (const std::set<int>& ids)
{
    auto& sequence = ctx.edits.sequence ();
    sequence.beginBatch ();

    for (const int id : ids)
    {
        NoteSequence::ScopedEdit edit (sequence);
        auto* note = edit.findNoteForEdit (id);

        if (note == nullptr)
            continue;

        bool changed = false;

        if (note->PP.size () > 12)
        {
            auto kept = thinPitchPoints (note->PP, 0.02);

            if (kept.size () < note->PP.size ())
            {
                // The two anchor calls work on the note's own points, so the sorted list has to be
                // in place before them.
                sortPointsByTime (kept);
                note->PP = std::move (kept);
                note->reanchorByTime ();
                note->followAnchors ();
                changed = true;
            }
        }

        // The two arrays run in parallel: a lane and its flag must keep the same position, or
        // thinning would mark the wrong lane as edited.
        AutomationCurve* lanes[] = {&note->PressP, &note->SlideP, &note->PanP};
        bool* edited[] = {&note->prEd, &note->slEd, &note->paEd};

        for (int lane = 0; lane < 3; ++lane)
        {
            if (lanes[lane]->size () <= 16)
                continue;

            auto kept = thinLanePoints (*lanes[lane], 0.01);

            if (kept.size () < lanes[lane]->size ())
            {
                *lanes[lane] = std::move (kept);
                *edited[lane] = true;
                changed = true;
            }
        }

        // A note whose curves all stayed the same closes its edit without publishing.
        if (changed)
            edit.publish ();
    }

    sequence.endBatch ();
}

} // namespace quirkstave
