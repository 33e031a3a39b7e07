/*
 * Runs the join, strum and chop tools of the roll, both through their windows and as one-key
 * repeats. Opening a strum or chop window saves copies of the selected notes; window callbacks
 * then lead to the preview, apply, bake or cancel methods, which use those copies to find or
 * restore the notes. Applied settings are remembered for the repeat commands. The roll works from
 * a cache of the model, so it is synced before notes are copied from it and again after the model
 * changes.
 */
#include "roll/RollLaunchers.h"
#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"
#include "settings/AppSettings.h"
#include "tools/edits/CurveThinning.h"
#include "tools/edits/JoinNotes.h"
#include "tools/edits/JoinPoints.h"
#include "tools/edits/Strum.h"
#include "ui/DeferredRemoval.h"

#include <algorithm>

namespace quirkstave
{

namespace
{
JoinSettings joinSettingsOf (const PianoRollEditor& roll)
{
    const auto& join = roll.getJoin ();
    JoinSettings settings;
    settings.joinLen = join.length;
    settings.joinRand = join.random;
    settings.joinSmart = join.smart;
    settings.joinRMin = join.randomMin;
    settings.joinRMax = join.randomMax;
    return settings;
}

// Copies come from the roll's cache, so sync the roll first or they may be out of date. They
// follow the order of the cache, and a selected id without a cached note is left out.
std::vector<NoteData> selectedCachedNotes (const PianoRollEditor& roll)
{
    std::vector<NoteData> saved;
    const auto& selected = roll.rollView.selectedNoteIds;

    for (const auto& note : roll.getNotes ())
        if (selected.count (note.id) != 0)
            saved.push_back (note);

    return saved;
}

// Gives null when the window is closed, not showing or of another type, so callers need a single
// check.
template <typename Dialog>
Dialog* shownDialog (std::unique_ptr<juce::Component>& slot)
{
    return RollToolWindows::isToolWindowShowing (slot.get ()) ? dynamic_cast<Dialog*> (slot.get ()) : nullptr;
}
} // namespace

// Overwrites whole notes, so any change made to them since the copies were taken is lost. Notes
// that have since been deleted are skipped, not recreated. An empty list changes no note.
void RollLaunchers::restoreSaved (const std::vector<NoteData>& saved)
{
    NoteSequence::ScopedEdit edit (roll.getSequence ());

    for (const auto& copy : saved)
        if (auto* note = edit.findNoteForEdit (copy.id))
            *note = copy;

    edit.publish ();
}

void RollLaunchers::placeDialog (juce::Component& dialog, int width, int height)
{
    // Sizes are given for 100 percent and scaled: 480 by 430 at 150 percent becomes 720 by 645.
    // The window sits 20 from the right edge and 70 from the bottom. In a roll 600 wide, 600 - 720
    // - 20 is negative, so the left edge is held at 10.
    const float s = (float) AppSettings::instance ().uiScalePercent () / 100.0f;
    const int w = (int) ((float) width * s), h = (int) ((float) height * s);
    dialog.setBounds (std::max (10, roll.getWidth () - w - 20), std::max (30, roll.getHeight () - h - 70), w, h);
    roll.addAndMakeVisible (dialog);
    dialog.toFront (true);
}

//==============================================================================
void RollLaunchers::joinSelection ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& view = roll.rollView;

    if (view.selectedNoteIds.size () < 2 || roll.toolWindows.blockIfToolWindowOpen ("Join"))
        return;

    auto& sequence = roll.getSequence ();

    // While a join preview runs, repeated calls must not add an undo step each time; the notice
    // below is held back for the same reason.
    if (! joinPreviewRunning)
        sequence.pushUndoSnapshot ();

    const auto outcome = joinSelectedNotes (sequence, view.selectedNoteIds, joinSettingsOf (roll), joinSeed);

    if (outcome.baked && ! joinPreviewRunning)
        roll.showNotice ("Expression baked into the joined note", "The notes had different expression groups.", 0.0f);

    // The join may consume the followed note. Following then moves to the first result, or to -1
    // when there is none, so the id does not point at a note that has gone.
    if (std::find (outcome.sourceIds.begin (), outcome.sourceIds.end (), roll.followNoteId) != outcome.sourceIds.end ())
        roll.followNoteId = outcome.resultIds.empty () ? -1 : outcome.resultIds.front ();

    view.selectedNoteIds = {outcome.resultIds.begin (), outcome.resultIds.end ()};
    view.focusedNoteId = outcome.resultIds.empty () ? -1 : outcome.resultIds.front ();
    roll.syncFromModel ();
    roll.repaint ();
}

void RollLaunchers::quickJoin ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& view = roll.rollView;

    // A join needs two ends, so fewer than two selected points do nothing.
    if (view.selectedPoints.size () < 2)
        return;

    const auto outcome = joinSelectedPoints (roll.getSequence (), view.selectedPoints, roll.getJoin ().smart);

    // Here the points call for joining whole notes. Their notes become the selection, because
    // joinSelection reads its input from there, and the point selection is dropped before the
    // notes are replaced.
    if (outcome.path == PointJoinOutcome::Path::joinNotes)
    {
        view.selectedNoteIds = outcome.notesToJoin;
        view.focusedNoteId = outcome.notesToJoin.empty () ? -1 : *outcome.notesToJoin.begin ();
        view.selectedPoints.clear ();
        joinSelection ();
    }
    else
    {
        // Only a bridge that produced a note moves the note selection; on the other paths just the
        // point selection is updated.
        if (outcome.path == PointJoinOutcome::Path::bridge && outcome.joinedId >= 0)
        {
            view.selectedNoteIds = {outcome.joinedId};
            view.focusedNoteId = outcome.joinedId;

            if (outcome.baked)
                roll.showNotice ("Expression baked into the joined note", "The notes had different expression groups.",
                                 0.0f);
        }

        view.selectedPoints = outcome.selectedPoints;
    }

    roll.syncFromModel ();
    roll.repaint ();
}

//==============================================================================
void RollLaunchers::showStrumDialog ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& windows = roll.toolWindows;

    if (windows.blockIfExpressionOpen ("Strum") || roll.rollView.selectedNoteIds.empty ())
        return;

    // A window still open gives its notes back first: saving its preview as the original would
    // make the strum permanent.
    if (windows.strumDialog != nullptr)
    {
        restoreSaved (strumOriginals);
        roll.removeChildComponent (windows.strumDialog.get ());
        windows.strumDialog.reset ();
    }

    // The sync must come before the copies are taken, and after any earlier preview was put back,
    // so that the saved notes are the unstrummed ones.
    roll.syncFromModel ();
    strumOriginals = selectedCachedNotes (roll);

    if (strumOriginals.empty ())
        return;

    auto dialog = std::make_unique<StrumDialog> ();

    if (auto* host = roll.getHost ())
        dialog->bpm = host->tempoBpm ();

    dialog->onPreview = [this] { previewStrum (); };
    dialog->onApply = [this] { applyStrumDialog (); };
    dialog->onCancel = [this] { cancelStrum (); };
    // The raw pointer is taken before the move, which leaves the unique_ptr empty; the window's
    // owner is then the tool windows object.
    auto* shown = dialog.get ();
    windows.strumDialog = std::move (dialog);
    placeDialog (*shown, 480, 430);
}

void RollLaunchers::previewStrum ()
{
    auto* dialog = shownDialog<StrumDialog> (roll.toolWindows.strumDialog);

    if (strumOriginals.empty () || dialog == nullptr)
        return;

    // The saved notes are what the strum starts from, so the restore and the strum publish once.
    auto& sequence = roll.getSequence ();
    // The batch makes restore and strum reach listeners as one change. Without the restore, what
    // an earlier preview moved would still be in the notes when the next settings are applied.
    sequence.beginBatch ();
    restoreSaved (strumOriginals);
    // Directions 0 and 1 pass through and any other value becomes 2, the direction for which a
    // repeat draws a new seed.
    const int direction = dialog->direction >= 0 && dialog->direction <= 1 ? dialog->direction : 2;
    applyStrum (sequence, strumOriginals, roll.rollView.selectedNoteIds, dialog->amountBeats, direction,
                dialog->endMode == 0, dialog->curve, dialog->seed);
    sequence.endBatch ();
    roll.syncFromModel ();
    roll.repaint ();
}

void RollLaunchers::applyStrumDialog ()
{
    auto& windows = roll.toolWindows;
    auto* dialog = dynamic_cast<StrumDialog*> (windows.strumDialog.get ());

    if (dialog == nullptr)
        return;

    // Settings are copied out of the window first, so the strum below and later repeats use the
    // same values, including the seed that was previewed.
    lastStrum = {dialog->amountBeats,  dialog->direction >= 0 && dialog->direction <= 1 ? dialog->direction : 2,
                 dialog->endMode == 0, dialog->curve,
                 dialog->seed,         true};
    auto& sequence = roll.getSequence ();
    // The restore must precede the snapshot: the undo step then holds the notes as they were
    // before the window opened, not the last preview.
    restoreSaved (strumOriginals);
    sequence.pushUndoSnapshot ();
    applyStrum (sequence, strumOriginals, roll.rollView.selectedNoteIds, lastStrum.amount, lastStrum.direction,
                lastStrum.maintainEnd, lastStrum.curve, lastStrum.seed);
    strumOriginals.clear ();
    // This runs from the window's own callback, so its deletion is put off until that call is
    // over.
    removeChildAndDeleteLater (roll, windows.strumDialog);
    roll.syncFromModel ();
    roll.repaint ();
}

void RollLaunchers::cancelStrum ()
{
    restoreSaved (strumOriginals);
    strumOriginals.clear ();
    removeChildAndDeleteLater (roll, roll.toolWindows.strumDialog);
    roll.syncFromModel ();
    roll.repaint ();
}

void RollLaunchers::repeatStrum ()
{
    if (! lastStrum.valid)
    {
        showStrumDialog ();
        return;
    }

    if (roll.rollView.selectedNoteIds.empty ())
        return;

    // Keeping the seed would repeat the same random pattern on every press. The new one is stored,
    // so lastStrum describes the latest strum.
    if (lastStrum.direction == 2)
        lastStrum.seed = juce::Random::getSystemRandom ().nextInt ();

    auto& sequence = roll.getSequence ();
    sequence.pushUndoSnapshot ();
    // Unlike the window, a repeat starts from the notes as they stand now, so strumming twice
    // builds on the first result.
    roll.syncFromModel ();
    applyStrum (sequence, roll.getNotes (), roll.rollView.selectedNoteIds, lastStrum.amount, lastStrum.direction,
                lastStrum.maintainEnd, lastStrum.curve, lastStrum.seed);
    roll.syncFromModel ();
    roll.repaint ();
}

//==============================================================================
void RollLaunchers::showChopDialog (int firstPoint, int lastPoint)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& windows = roll.toolWindows;
    auto& view = roll.rollView;

    if (windows.blockIfExpressionOpen ("Chop") || view.selectedNoteIds.empty ())
        return;

    if (windows.chopDialog != nullptr)
    {
        roll.removeChildComponent (windows.chopDialog.get ());
        windows.chopDialog.reset ();
    }

    roll.syncFromModel ();
    // The range is reset to the whole note, 0.0 to 1.0 with indices -1, so one left by an earlier
    // launch cannot leak in.
    chopRange = {};
    const auto saved = selectedCachedNotes (roll);
    bool anchored = false;

    // A point range has meaning for a single note only; with several selected the chop covers each
    // note whole.
    if (saved.size () == 1)
    {
        const auto& note = saved.front ();
        const int count = (int) note.PP.size ();
        int p0 = firstPoint, p1 = lastPoint;

        // The caller's range counts only if both indices exist and are in order. Passing -1, -1
        // fails this test on purpose and falls back to the selected points.
        if (! (p0 >= 0 && p0 < p1 && p1 < count))
        {
            // The selected points of that note, when no range was given.
            std::vector<int> indices;

            for (const auto& [id, index] : view.selectedPoints)
                if (id == note.id)
                    indices.push_back (index);

            // With fewer than two selected points both stay at -1, which fails the check below and
            // leaves the whole note in force.
            p0 = p1 = -1;

            if (indices.size () >= 2)
            {
                p0 = indices.front ();
                p1 = indices.back ();
            }
        }

        // The two points must also differ in time, or the range would be empty. Points 2 and 5 at
        // times 0.25 and 0.75 give the range {0.25, 0.75, 2, 5}.
        if (p0 >= 0 && p0 < p1 && p1 < count && note.PP[(std::size_t) p0].t < note.PP[(std::size_t) p1].t)
        {
            chopRange = {note.PP[(std::size_t) p0].t, note.PP[(std::size_t) p1].t, p0, p1};
            anchored = true;
        }
    }

    windows.chopOriginals = saved;

    if (saved.empty ())
        return;

    // This one snapshot is taken before the first preview. Previews, saving and baking push no
    // further ones here, so a single undo goes back to the notes before the chop.
    roll.getSequence ().pushUndoSnapshot ();
    auto dialog = std::make_unique<ChopDialog> ();

    for (const auto& note : saved)
        for (const auto& layer : note.ExprLayer)
        {
            // Both flags collect over all layers of all saved notes: one matching layer is enough
            // to set them.
            dialog->velocityLayerHint = dialog->velocityLayerHint || (layer.ln == 3 && ! layer.XG.empty ());
            dialog->shapeSwitchShown = dialog->shapeSwitchShown || (layer.ln <= 2 && layer.sp == 0);
        }

    dialog->wholeEach = lastChop.xw;
    // The window can show one set of settings, so the first chopped note in the selection supplies
    // them, replacing the remembered value above.
    const auto firstChopped = std::find_if (saved.begin (), saved.end (), [] (const NoteData& n) { return n.hasChop; });

    if (firstChopped != saved.end ())
    {
        const auto& chop = firstChopped->Chop;
        dialog->slices = chop.slices;
        // The window works in percent and the note in fractions: 0.1 is shown as 10 and divided by
        // 100 again in the preview.
        dialog->gapPercent = chop.gap * 100.0;
        dialog->followCurve = chop.curve;
        dialog->wholeEach = chop.xw;

        // An empty curve on the note leaves the window's default curve in place.
        if (! chop.CSP.empty ())
            dialog->speed = chop.CSP;
        if (! chop.CGP.empty ())
            dialog->gapCurve = chop.CGP;
        if (! chop.CVP.empty ())
            dialog->velocity = chop.CVP;

        dialog->mode = chop.mode;
        dialog->rate = chop.rrate;

        // Reopening a chopped note keeps its stored range, unless the user has just picked points,
        // which take precedence.
        if (saved.size () == 1 && ! anchored)
            chopRange = {chop.rs, chop.re, chop.ra0, chop.ra1};
    }

    dialog->onPreview = [this] { previewChop (false); };
    dialog->onApply = [this] { saveChop (); };
    dialog->onBake = [this] { bakeChop (); };
    dialog->onCancel = [this] { cancelChop (); };
    // The lower limits keep length and tempo above zero in the window; without a host it assumes
    // 120 bpm.
    dialog->noteLengthBeats = std::max (0.01, saved.front ().len);
    dialog->bpm = std::max (1.0, roll.getHost () != nullptr ? roll.getHost ()->tempoBpm () : 120.0);
    auto* shown = dialog.get ();
    windows.chopDialog = std::move (dialog);
    placeDialog (*shown, 520, 734);
    // With several notes, opening the window leaves those already chopped alone. They take the
    // shared settings once the user changes something, since onPreview passes false.
    previewChop (saved.size () > 1);
}

// Writes the window's settings onto the notes as chop data and touches no other field, so a new
// preview replaces the last one without a restore first.
void RollLaunchers::previewChop (bool skipChopped)
{
    auto& windows = roll.toolWindows;
    auto* dialog = dynamic_cast<ChopDialog*> (windows.chopDialog.get ());

    if (dialog == nullptr)
        return;

    ChopSettings chop;
    chop.mode = dialog->mode;
    chop.slices = (int) dialog->slices;
    chop.gap = dialog->gapPercent / 100.0;
    chop.curve = dialog->followCurve;
    chop.xw = dialog->wholeEach;
    chop.CSP = dialog->speed;
    chop.CVP = dialog->velocity;
    chop.CGP = dialog->gapCurve;
    chop.CSlice = dialog->sliceBoundaries ();
    chop.rs = chopRange.rs;
    chop.re = chopRange.re;
    chop.ra0 = chopRange.ra0;
    chop.ra1 = chopRange.ra1;

    if (chop.mode >= 1)
    {
        // Hits come as a flat list of pairs. Five values give two pairs, and the unpaired fifth is
        // ignored.
        for (std::size_t i = 0; i + 1 < dialog->rhythmHits.size (); i += 2)
            chop.CRG.push_back ({dialog->rhythmHits[i], dialog->rhythmHits[i + 1]});

        chop.rlen = dialog->rhythmLength;
        chop.rrate = dialog->rate;
    }

    {
        // The inner scope ends the edit before the roll reads the model again below.
        NoteSequence::ScopedEdit edit (roll.getSequence ());

        for (const auto& saved : windows.chopOriginals)
        {
            if (skipChopped && saved.hasChop)
                continue;

            if (auto* note = edit.findNoteForEdit (saved.id))
            {
                note->hasChop = true;
                note->Chop = chop;
                windows.chopAffectedIds.insert (saved.id);
            }
        }

        edit.publish ();
    }

    roll.syncFromModel ();
    roll.repaint ();
}

void RollLaunchers::rememberChop ()
{
    auto* dialog = dynamic_cast<ChopDialog*> (roll.toolWindows.chopDialog.get ());

    if (dialog == nullptr)
        return;

    // Mode, rate and rhythm are not remembered, which is why quickChop sets mode 0. A gap of 10
    // percent is stored as 0.1.
    lastChop = {(int) dialog->slices, dialog->wholeEach, dialog->gapPercent / 100.0,
                dialog->speed,        dialog->velocity,  dialog->gapCurve};
    hasLastChop = true;
}

void RollLaunchers::saveChop ()
{
    if (roll.toolWindows.chopDialog == nullptr)
        return;

    rememberChop ();
    roll.toolWindows.closeChopDialogAsync ();
}

void RollLaunchers::bakeChop ()
{
    auto& windows = roll.toolWindows;

    if (windows.chopDialog == nullptr)
        return;

    // Settings are read from the window, so this has to come before it is closed.
    rememberChop ();
    std::set<int> ids;

    for (const auto& saved : windows.chopOriginals)
    {
        const auto pieces = roll.getSequence ().bakeChopIntoNotes (saved.id);
        // The pieces of every note are gathered in one set, which becomes the thinning list and
        // then the new selection.
        ids.insert (pieces.begin (), pieces.end ());
    }

    thinBakedCurves (ids);
    roll.rollView.selectedNoteIds = ids;

    // The set is ordered, so focus goes to the lowest id. If nothing was baked, focus stays where
    // it was.
    if (! ids.empty ())
        roll.rollView.focusedNoteId = *ids.begin ();

    windows.closeChopDialogAsync ();
}

// Puts back only what a preview can change, the chop data: notes chopped before get their old
// settings, the others have theirs cleared. The batch groups this into one change.
void RollLaunchers::cancelChop ()
{
    auto& windows = roll.toolWindows;
    auto& sequence = roll.getSequence ();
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

    sequence.endBatch ();
    windows.closeChopDialogAsync ();
}

void RollLaunchers::quickChop ()
{
    auto& view = roll.rollView;

    if (roll.toolWindows.blockIfExpressionOpen ("Chop") || view.selectedNoteIds.empty ())
        return;

    // Nothing has been saved or baked yet, so there are no settings to repeat and the window opens
    // for the whole selection.
    if (! hasLastChop)
    {
        showChopDialog (-1, -1);
        return;
    }

    roll.syncFromModel ();
    auto& sequence = roll.getSequence ();
    sequence.pushUndoSnapshot ();
    // The default covers the whole note. Only a single selected note with at least two selected
    // points narrows it.
    double rs = 0.0, re = 1.0;

    if (view.selectedNoteIds.size () == 1)
    {
        const int id = *view.selectedNoteIds.begin ();
        std::vector<int> indices;

        for (const auto& [noteId, index] : view.selectedPoints)
            if (noteId == id)
                indices.push_back (index);

        NoteData note;

        if (indices.size () >= 2 && sequence.getNote (id, note) && indices.back () < (int) note.PP.size ())
        {
            rs = note.PP[(std::size_t) indices.front ()].t;
            re = note.PP[(std::size_t) indices.back ()].t;

            // Points at the same time or in reverse would give an empty range, so the chop goes
            // back to the whole note.
            if (rs >= re)
                rs = 0.0, re = 1.0;
        }
    }

    const auto boundaries = speedWarpedBoundaries (lastChop.slices, lastChop.speed);

    if (boundaries.empty ())
        return;

    ChopSettings chop;
    chop.mode = 0;
    chop.slices = lastChop.slices;
    chop.gap = lastChop.gap;
    chop.xw = lastChop.xw;
    // Curve following is fixed to on here, whatever the window last used, as LastChop has no field
    // for it.
    chop.curve = true;
    chop.CSP = lastChop.speed;
    chop.CVP = lastChop.velocity;
    chop.CGP = lastChop.gapCurve;
    chop.CSlice = boundaries;
    chop.rs = rs;
    chop.re = re;

    std::set<int> ids;

    // The loop runs over copies, so replacing and baking notes in the sequence cannot disturb the
    // list being walked.
    for (const auto& cached : selectedCachedNotes (roll))
    {
        auto copy = cached;
        copy.hasChop = true;
        copy.Chop = chop;
        // The bake is given only an id, so the settings must be in the sequence's note before it
        // runs.
        sequence.replaceNote (copy.id, copy);
        const auto pieces = sequence.bakeChopIntoNotes (copy.id);
        ids.insert (pieces.begin (), pieces.end ());
    }

    thinBakedCurves (ids);
    view.selectedNoteIds = ids;

    if (! ids.empty ())
        view.focusedNoteId = *ids.begin ();

    roll.syncFromModel ();
    roll.repaint ();
}

// Cuts surplus points from the given notes; ids that no longer exist are skipped. A note is
// published only if a curve really got shorter, and the batch joins those changes into one.
void RollLaunchers::thinBakedCurves (const std::set<int>& ids)
{
    auto& sequence = roll.getSequence ();
    sequence.beginBatch ();

    for (const int id : ids)
    {
        NoteSequence::ScopedEdit edit (sequence);
        auto* note = edit.findNoteForEdit (id);

        if (note == nullptr)
            continue;

        bool changed = false;

        // Short curves are left alone: 12 pitch points stay as they are, 13 are tried with a
        // tolerance of 0.02.
        if (note->PP.size () > 12)
        {
            auto kept = thinPitchPoints (note->PP, 0.02);

            if (kept.size () < note->PP.size ())
            {
                sortPointsByTime (kept);
                note->PP = std::move (kept);
                // The anchors are brought up to date only after the shorter, time-sorted list is
                // in the note.
                note->reanchorByTime ();
                note->followAnchors ();
                changed = true;
            }
        }

        // The two arrays run in parallel: entry n of the second is the edited flag of curve n in
        // the first. Keep their order the same.
        AutomationCurve* lanes[] = {&note->PressP, &note->SlideP, &note->PanP};
        bool* edited[] = {&note->prEd, &note->slEd, &note->paEd};

        for (int lane = 0; lane < 3; ++lane)
        {
            if (lanes[lane]->size () <= 16)
                continue;

            // A lane's flag is set only when points were dropped, so an untouched lane is not
            // marked as edited.
            auto kept = thinLanePoints (*lanes[lane], 0.01);

            if (kept.size () < lanes[lane]->size ())
            {
                *lanes[lane] = std::move (kept);
                *edited[lane] = true;
                changed = true;
            }
        }

        if (changed)
            edit.publish ();
    }

    sequence.endBatch ();
}

// The strum window is not closed here, but with the copies cleared a late preview returns at once
// and a late cancel restores nothing.
void RollLaunchers::cancelAllPreviews ()
{
    auto& windows = roll.toolWindows;

    if (windows.strumDialog != nullptr && ! strumOriginals.empty ())
    {
        restoreSaved (strumOriginals);
        strumOriginals.clear ();
    }

    if (windows.chopDialog != nullptr)
        cancelChop ();
}

} // namespace quirkstave
