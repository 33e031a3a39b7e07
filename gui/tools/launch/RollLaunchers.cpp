#include "gui/tools/launch/RollLaunchers.h"
#include "gui/kit/ConfirmDialog.h"
#include "gui/paint/RollQueries.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/tools/generators/ArpDialog.h"
#include "gui/tools/generators/ChopDialog.h"
#include "gui/tools/generators/RampDialog.h"
#include "gui/tools/generators/StrumDialog.h"
#include "gui/tools/generators/UnisonDialog.h"
#include "gui/tools/harmony/ScaleHighlightDialog.h"
#include "gui/tools/launch/QuantizePreview.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollLauncherCalls.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "gui/tools/timing/GrooveDialog.h"
#include "gui/tools/timing/JoinSettingsDialog.h"
#include "gui/tools/timing/QuantizeDialog.h"
#include "model/CurveMath.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"
#include "tools/edits/CurveThinning.h"
#include "tools/edits/JoinNotes.h"
#include "tools/edits/JoinPoints.h"
#include "tools/edits/KeyGuess.h"
#include "tools/edits/NoteFlips.h"
#include "tools/edits/RhythmFile.h"
#include "tools/edits/Strum.h"
#include "tools/generators/ChopRhythms.h"
#include "tools/generators/Unison.h"
#include "tools/timing/JoinSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

namespace quirkstave
{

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

std::vector<NoteData> selectedCachedNotes (const RollView& view)
{
    std::vector<NoteData> saved;
    const auto& selected = view.selectedNoteIds;

    for (const auto& note : view.notes)
        if (selected.count (note.id) != 0)
            saved.push_back (note);

    return saved;
}

/** The selection becomes the given notes, the first of them the primary one. */
void selectOnly (RollView& view, const std::vector<int>& ids)
{
    view.selectedNoteIds = {ids.begin (), ids.end ()};

    if (! ids.empty ())
        view.focusedNoteId = ids.front ();
}

/** Swaps a preview's notes for new ones in one publication and selects them. */
void replacePreviewNotes (NoteSequence& sequence, std::vector<int>& previewIds, const std::vector<NoteData>& notes)
{
    NoteSequence::ScopedEdit edit (sequence);
    edit.removeNotes ({previewIds.begin (), previewIds.end ()});
    previewIds.clear ();

    for (const auto& note : notes)
        previewIds.push_back (edit.addNote (note));

    edit.publish ();
}

template <typename Dialog>
Dialog* shownDialog (std::unique_ptr<Dialog>& slot)
{
    return RollToolWindows::isToolWindowShowing (slot.get ()) ? slot.get () : nullptr;
}

/** The notes, those the reference also holds put in its order among the places they take; the
    others keep their places. */
std::vector<NoteData> inOrderOf (const std::vector<NoteData>& reference, const std::vector<NoteData>& notes)
{
    std::unordered_map<int, std::size_t> place;
    place.reserve (reference.size ());
    for (std::size_t i = 0; i < reference.size (); ++i)
        place.emplace (reference[i].id, i);
    std::vector<std::size_t> slots;
    std::vector<NoteData> known;
    for (std::size_t i = 0; i < notes.size (); ++i)
        if (place.count (notes[i].id) != 0)
        {
            slots.push_back (i);
            known.push_back (notes[i]);
        }
    std::stable_sort (known.begin (), known.end (),
                      [&place] (const NoteData& a, const NoteData& b) { return place.at (a.id) < place.at (b.id); });
    std::vector<NoteData> ordered (notes);
    for (std::size_t k = 0; k < slots.size (); ++k)
        ordered[slots[k]] = std::move (known[k]);
    return ordered;
}
} // namespace

RollViewSettings& RollLaunchers::viewSettings () const noexcept
{
    return calls.viewSettings ();
}

void RollLaunchers::restoreSaved (const std::vector<NoteData>& saved)
{
    NoteSequence::ScopedEdit edit (ctx.edits.sequence ());

    // One pass over the pattern: a whole-pattern preview restores every note, and looking each up
    // by id walked the pattern once per note.
    std::unordered_map<int, const NoteData*> byId;
    byId.reserve (saved.size ());
    for (const auto& copy : saved)
        byId[copy.id] = &copy;
    for (int i = 0, n = edit.getNoteCount (); i < n && ! byId.empty (); ++i)
        if (const auto found = byId.find (edit.getNote (i).id); found != byId.end ())
        {
            edit.editNote (i) = *found->second;
            byId.erase (found);
        }

    edit.publish ();
}

void RollLaunchers::placeDialog (juce::Component& dialog, int width, int height)
{
    const float s = currentUiScale ();
    const int w = (int) ((float) width * s), h = (int) ((float) height * s);
    dialog.setBounds (std::max (10, ctx.surface.getWidth () - w - 20), std::max (30, ctx.surface.getHeight () - h - 70),
                      w, h);
    ctx.surface.addAndMakeVisible (dialog);
    dialog.toFront (true);
}

//==============================================================================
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

    if (! joinPreviewRunning)
        sequence.pushUndoSnapshot ();

    const auto outcome = joinSelectedNotes (sequence, view.selectedNoteIds, joinSettingsOf (viewSettings ()), joinSeed);

    if (outcome.baked && ! joinPreviewRunning)
        ctx.edits.showNotice ("Expression baked into the joined note", "The notes had different expression groups.",
                              0.0f);

    // The camera stays on the line it followed: with Smart voices that is its own voice's note.
    if (const auto into = outcome.joinedInto.find (viewSettings ().followNoteId); into != outcome.joinedInto.end ())
        viewSettings ().followNoteId = into->second;

    view.selectedNoteIds = {outcome.resultIds.begin (), outcome.resultIds.end ()};
    view.focusedNoteId = outcome.resultIds.empty () ? -1 : outcome.resultIds.front ();
    ctx.edits.syncFromModel ();
    // The joined pitch LFOs were mapped into the new notes' time: their rendered points follow.
    for (const int id : outcome.withLfos)
        calls.refreshNoteAfterEdit (id);
    ctx.surface.repaint ();
}

void RollLaunchers::quickJoin ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& view = ctx.view;

    if (view.selectedPoints.size () < 2)
        return;

    const auto outcome =
        joinSelectedPoints (ctx.edits.sequence (), view.selectedPoints, viewSettings ().getJoin ().smart);
    // Segment indices name points of the notes as they were.
    view.selectedSegments.clear ();

    if (outcome.path == PointJoinOutcome::Path::joinNotes)
    {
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
        revertJoinPreview ();
        joinPreviewActive = false;
        joinPreviewOriginals.clear ();
        ctx.surface.removeChildComponent (windows.joinSettingsDialog.get ());
        windows.joinSettingsDialog.reset ();
    }

    if (view.selectedNoteIds.empty () && view.focusedNoteId >= 0)
        view.selectedNoteIds = {view.focusedNoteId};

    const auto& join = viewSettings ().getJoin ();
    auto dialog = std::make_unique<JoinSettingsDialog> ();
    dialog->transitionLength = join.length;
    dialog->applyEnabled = view.selectedNoteIds.size () > 1;
    dialog->smartVoices = join.smart;
    dialog->randomize = join.random;
    dialog->minIndex = nearestJoinPreset (join.randomMin);
    dialog->maxIndex = std::max (dialog->minIndex, nearestJoinPreset (join.randomMax));
    dialog->randomMin = joinPresetBeats (dialog->minIndex);
    dialog->randomMax = joinPresetBeats (dialog->maxIndex);
    joinSeed = (std::uint32_t) juce::Random::getSystemRandom ().nextInt ();
    dialog->seed = joinSeed;

    dialog->onApply = [this] { applyJoinSettings (true); };
    dialog->onCancel = [this] { applyJoinSettings (false); };
    dialog->onPreview = [this] { previewJoinSettings (); };
    dialog->onSeedChanged = [this]
    {
        if (auto* open = dynamic_cast<JoinSettingsDialog*> (parts.toolWindows.joinSettingsDialog.get ()))
            joinSeed = open->seed;
    };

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
        takeJoinDialogValues ();
        auto& sequence = ctx.edits.sequence ();
        sequence.beginBatch ();
        joinPreviewRunning = true;
        joinSelection ();
        joinPreviewRunning = false;
        sequence.endBatch ();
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

    auto join = viewSettings ().getJoin ();
    join.length = dialog->transitionLength;
    join.random = dialog->randomize;
    join.randomMin = dialog->randomMin;
    join.randomMax = dialog->randomMax;
    join.smart = dialog->smartVoices;
    viewSettings ().setJoin (join);
}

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

void RollLaunchers::applyJoinSettings (bool apply)
{
    takeJoinDialogValues ();

    if (joinPreviewActive)
    {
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

//==============================================================================
void RollLaunchers::showStrumDialog ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& windows = parts.toolWindows;

    if (windows.blockIfExpressionOpen ("Strum") || ctx.view.selectedNoteIds.empty ())
        return;

    // A window still open gives its notes back first: saving its preview as the original would
    // make the strum permanent.
    if (windows.strumDialog != nullptr)
    {
        restoreSaved (strumOriginals);
        ctx.surface.removeChildComponent (windows.strumDialog.get ());
        windows.strumDialog.reset ();
    }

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

    dialog->onPreview = [this] { previewStrum (); };
    dialog->onApply = [this] { applyStrumDialog (); };
    dialog->onCancel = [this] { cancelStrum (); };
    auto* shown = dialog.get ();
    windows.strumDialog = std::move (dialog);
    calls.hideHelpBar (); // the window takes its place
    placeDialog (*shown, 480, 430);
}

void RollLaunchers::previewStrum ()
{
    auto* dialog = shownDialog<StrumDialog> (parts.toolWindows.strumDialog);

    if (strumOriginals.empty () || dialog == nullptr)
        return;

    // The saved notes are what the strum starts from, so the restore and the strum publish once.
    auto& sequence = ctx.edits.sequence ();
    sequence.beginBatch ();
    restoreSaved (strumOriginals);
    const int direction = dialog->direction >= 0 && dialog->direction <= 1 ? dialog->direction : 2;
    applyStrum (sequence, strumOriginals, ctx.view.selectedNoteIds, dialog->amountBeats, direction,
                dialog->endMode == 0, dialog->curveAsPitchPoints (), dialog->seed);
    sequence.endBatch ();
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLaunchers::applyStrumDialog ()
{
    auto& windows = parts.toolWindows;
    auto* dialog = dynamic_cast<StrumDialog*> (windows.strumDialog.get ());

    if (dialog == nullptr)
        return;

    lastStrum = {dialog->amountBeats,  dialog->direction >= 0 && dialog->direction <= 1 ? dialog->direction : 2,
                 dialog->endMode == 0, dialog->curveAsPitchPoints (),
                 dialog->seed,         true};
    auto& sequence = ctx.edits.sequence ();
    restoreSaved (strumOriginals);
    sequence.pushUndoSnapshot ();
    applyStrum (sequence, strumOriginals, ctx.view.selectedNoteIds, lastStrum.amount, lastStrum.direction,
                lastStrum.maintainEnd, lastStrum.curve, lastStrum.seed);
    strumOriginals.clear ();
    parts.toolWindows.deleteLater (windows.strumDialog);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLaunchers::cancelStrum ()
{
    restoreSaved (strumOriginals);
    strumOriginals.clear ();
    parts.toolWindows.deleteLater (parts.toolWindows.strumDialog);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLaunchers::repeatLastStrum ()
{
    if (! lastStrum.valid)
    {
        showStrumDialog ();
        return;
    }

    if (ctx.view.selectedNoteIds.empty ())
        return;

    auto& sequence = ctx.edits.sequence ();
    ctx.edits.syncFromModel ();
    sequence.pushUndoSnapshot ();

    if (lastStrum.direction == 2)
        lastStrum.seed = juce::Random::getSystemRandom ().nextInt ();

    applyStrum (sequence, ctx.view.notes, ctx.view.selectedNoteIds, lastStrum.amount, lastStrum.direction,
                lastStrum.maintainEnd, lastStrum.curve, lastStrum.seed);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

//==============================================================================
void RollLaunchers::showChopDialog (int firstPoint, int lastPoint)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto& windows = parts.toolWindows;
    auto& view = ctx.view;

    if (windows.blockIfExpressionOpen ("Chop") || view.selectedNoteIds.empty ())
        return;

    calls.hideHelpBar (); // the window takes its place
    if (windows.chopDialog != nullptr)
    {
        ctx.surface.removeChildComponent (windows.chopDialog.get ());
        windows.chopDialog.reset ();
    }

    ctx.edits.syncFromModel ();
    chopRange = {};
    const auto saved = selectedCachedNotes (ctx.view);
    bool anchored = false;

    if (saved.size () == 1)
    {
        const auto& note = saved.front ();
        const int count = (int) note.PP.size ();
        int p0 = firstPoint, p1 = lastPoint;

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
                    p0 = indices.front ();
                    p1 = indices.back ();
                }
            }
        }

        if (p0 >= 0 && p0 < p1 && p1 < count && note.PP[(std::size_t) p0].t < note.PP[(std::size_t) p1].t)
        {
            chopRange = {note.PP[(std::size_t) p0].t, note.PP[(std::size_t) p1].t, p0, p1};
            anchored = true;
        }
    }

    windows.chopOriginals = saved;

    if (saved.empty ())
        return;

    calls.hideHelpBar (); // the window takes its place
    ctx.edits.sequence ().pushUndoSnapshot ();
    auto dialog = std::make_unique<ChopDialog> ();

    for (const auto& note : saved)
        for (const auto& layer : note.ExprLayer)
        {
            dialog->hasExpressionVelocity = dialog->hasExpressionVelocity || (layer.ln == 3 && ! layer.XG.empty ());
            dialog->showShapeSwitch = dialog->showShapeSwitch || (layer.ln <= 2 && layer.sp == 0);
        }

    dialog->updateCurveVisibility ();
    dialog->wholeEach = lastChop.xw;
    const auto firstChopped = std::find_if (saved.begin (), saved.end (), [] (const NoteData& n) { return n.hasChop; });

    if (firstChopped != saved.end ())
    {
        const auto& chop = firstChopped->Chop;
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

        if (saved.size () == 1 && ! anchored)
            chopRange = {chop.rs, chop.re, chop.ra0, chop.ra1};
    }

    dialog->onPreview = [this] { previewChop (false); };
    dialog->onSave = [this] { saveChop (); };
    dialog->onBake = [this] { bakeChop (); };
    dialog->onCancel = [this] { cancelChop (); };
    dialog->noteLengthBeats = std::max (0.01, saved.front ().len);
    dialog->bpm = std::max (1.0, ctx.host () != nullptr ? ctx.host ()->tempoBpm () : 120.0);
    auto* shown = dialog.get ();
    windows.chopDialog = std::move (dialog);
    placeDialog (*shown, 520, 734);
    previewChop (saved.size () > 1);
}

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

    if (chop.mode >= 1)
    {
        for (const auto& hit : dialog->rhythmSlices ())
            chop.CRG.push_back ({hit.first, hit.second});

        if (dialog->rhythmIndex >= 0 && dialog->rhythmIndex < (int) dialog->rhythms.size ())
            chop.rlen = dialog->rhythms[(std::size_t) dialog->rhythmIndex].lengthBeats;

        chop.rrate = dialog->rate;
    }

    auto& sequence = ctx.edits.sequence ();
    sequence.beginBatch ();

    {
        NoteSequence::ScopedEdit edit (sequence);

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

    for (const int id : windows.chopAffectedIds)
        sequence.syncSmartLinkedNotes (id);

    sequence.endBatch ();
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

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

    if (parts.toolWindows.blockIfExpressionOpen ("Chop") || view.selectedNoteIds.empty ())
        return;

    if (! hasLastChop)
    {
        showChopDialog (-1, -1);
        return;
    }

    ctx.edits.syncFromModel ();
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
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
                sortPointsByTime (kept);
                note->PP = std::move (kept);
                note->reanchorByTime ();
                note->followAnchors ();
                changed = true;
            }
        }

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

        if (changed)
            edit.publish ();
    }

    sequence.endBatch ();
}

//==============================================================================
void RollLaunchers::restoreGrooveOriginals ()
{
    restoreSaved (grooveOriginals);
}

void RollLaunchers::showGrooveDialog ()
{
    auto& windows = parts.toolWindows;

    if (windows.blockIfExpressionOpen ("Groove"))
        return;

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
    applyGrooveToNotes (grooveStraight, grooveSettingsAtOpen, true);

    auto dialog = std::make_unique<GrooveDialog> ();
    dialog->settings = viewSettings ().grooveSettings ();
    dialog->settings.on = true;
    dialog->hasNotes = ! grooveOriginals.empty ();
    grooveToSelection = false;
    grooveSelectionIds = ctx.view.selectedNoteIds;

    if (grooveSelectionIds.empty () && ctx.view.focusedNoteId >= 0)
        grooveSelectionIds.insert (ctx.view.focusedNoteId);

    const int n = (int) grooveSelectionIds.size ();
    dialog->hasSelection = n > 0;
    dialog->applyToSelection = false;
    dialog->selectionLabel = "Selection - " + juce::String (n) + (n == 1 ? " note" : " notes");
    dialog->hasChops = std::any_of (grooveOriginals.begin (), grooveOriginals.end (),
                                    [] (const NoteData& note) { return note.hasChop; });

    dialog->onScopeChange = [this] (bool toSelection)
    {
        grooveToSelection = toSelection;
        restoreGrooveOriginals ();

        if (toSelection)
            calls.setGrooveSettings (grooveSettingsAtOpen);

        if (auto* open = dynamic_cast<GrooveDialog*> (parts.toolWindows.grooveDialog.get ()))
            previewGroove (open->settings);
    };
    grooveDialogOpen = true;
    dialog->onSettingsChange = [this] (const GrooveSettings& settings) { previewGroove (settings); };
    dialog->onApply = [this] { commitGroove (true); };
    dialog->onBake = [this] { commitGroove (false); };
    dialog->onCancel = [this] { cancelGroove (); };

    const float s = currentUiScale ();
    const int w = (int) (520.0f * s), h = (int) (286.0f * s);
    const int rw = ctx.surface.getWidth (), rh = ctx.surface.getHeight ();
    const int y0 = (int) (0.62 * rh);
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

void RollLaunchers::commitGroove (bool keepLive)
{
    auto& windows = parts.toolWindows;
    auto* dialog = dynamic_cast<GrooveDialog*> (windows.grooveDialog.get ());

    if (dialog == nullptr)
        return;

    const auto settings = dialog->settings;
    auto& sequence = ctx.edits.sequence ();

    if (! grooveStraight.empty () && (! grooveToSelection || ! grooveSelectionIds.empty ()))
    {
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

//==============================================================================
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

    if (hasLastQuantize)
        dialog->settings = lastQuantize;

    dialog->onSettingsChange = [this] (const QuantizeSettings& settings) { applyQuantizePreview (*this, settings); };
    dialog->onApply = [this]
    {
        auto* open = dynamic_cast<QuantizeDialog*> (parts.toolWindows.quantizeDialog.get ());

        if (open == nullptr)
            return;

        lastQuantize = open->settings;
        hasLastQuantize = true;
        restoreQuantizeOriginals ();
        commitQuantize (quantizeOriginals, lastQuantize);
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
    const int y = y0 < 0 ? 0 : std::min (std::max (0, rh - h - 8), y0);
    const int x = (rw - w) / 2 < 1 ? 0 : (rw - w) / 2;
    auto* shown = dialog.get ();
    windows.quantizeDialog = std::move (dialog);
    shown->setBounds (x, y, w, h);
    ctx.surface.addAndMakeVisible (shown);
    shown->toFront (true);
    ctx.view.quantizeDialogOpen = true;
    ctx.view.quantizeSnapshot = quantizeOriginals;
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

    const double tempo = ctx.host () != nullptr ? ctx.host ()->tempoBpm () : 120.0;
    // The seed a commit of the same notes takes: Apply lands where the preview showed.
    const auto result =
        applyTimingEngine (quantizeOriginals, settings, tempo > 0.0 ? tempo : 120.0, noteIdHash (quantizeOriginals));
    if (dialog->pickedStartDivision != result.startDivisionUsed || dialog->pickedEndDivision != result.endDivisionUsed)
    {
        // The dialog shows the divisions the engine inferred.
        dialog->pickedStartDivision = result.startDivisionUsed;
        dialog->pickedEndDivision = result.endDivisionUsed;
        dialog->repaint ();
    }
    restoreSaved (result.notes); // the saved notes' ids, moved: one publication
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLaunchers::commitQuantize (const std::vector<NoteData>& notes, const QuantizeSettings& settings)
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

        std::map<int, double> shiftOf; // point index -> shift; the first note in result order decides

        for (std::size_t i = 0; i < result.notes.size () && i < result.startShifts.size (); ++i)
        {
            const double d = result.startShifts[i];
            const auto found = byId.find (result.notes[i].id);

            if (std::abs (d) < 1e-9 || found == byId.end ())
                continue;

            const auto& unmoved = *found->second;

            for (const auto& [index, time] : sequence.ccPointsInSpan (lane, unmoved.start, unmoved.start + unmoved.len))
                shiftOf.emplace (index, d);
        }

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
            for (std::size_t k = 0; k < order.size (); ++k)
                if (order[k].second >= 0 && order[k].second < (int) at.size ())
                    at[(std::size_t) order[k].second] = (int) k;

            std::vector<std::pair<int, double>> listed;

            for (const int original : group)
                if (original >= 0 && original < (int) at.size ())
                {
                    auto& entry = order[(std::size_t) at[(std::size_t) original]];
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
        commitQuantize (notes, lastQuantize);
}

//==============================================================================
void RollLaunchers::removeNotes (const std::vector<int>& ids)
{
    if (ids.empty ())
        return;

    NoteSequence::ScopedEdit edit (ctx.edits.sequence ());
    edit.removeNotes ({ids.begin (), ids.end ()});
    edit.publish ();
}

void RollLaunchers::revertPreviewStep (std::uint64_t serial, const std::vector<int>& previewIds,
                                       const std::vector<NoteData>& saved)
{
    // The notes are put back by id rather than by restoring the launch step: another tool open
    // meanwhile may have changed the model since, and a whole-model restore would take its work
    // back too (or bring this tool's preview back when it cancels later).
    auto& sequence = ctx.edits.sequence ();
    removeNotes (previewIds);
    auto notes = sequence.getNotesCopy ();
    bool missing = false;

    for (const auto& note : saved)
        if (std::none_of (notes.begin (), notes.end (), [&] (const NoteData& n) { return n.id == note.id; }))
        {
            notes.push_back (note);
            missing = true;
        }

    if (missing)
        sequence.setNotes (notes);

    // The launch step goes when it is still the newest, so the history reads as before opening;
    // what the model holds now (the notes put back) stays.
    if (sequence.getTopUndoSerial () == serial)
    {
        const auto kept = sequence.getNotesCopy ();
        auto lanes = sequence.getCCLanesCopy ();
        const auto groove = sequence.getGroove ();

        if (sequence.revertToLastSnapshot (serial))
        {
            // The snapshot holds the notes in their order before the launch: the ones put back
            // take their old places rather than the end of the list.
            sequence.setNotes (inOrderOf (sequence.getNotesCopy (), kept));
            sequence.setCCLanes (std::move (lanes));
            sequence.setGroove (groove);
        }
    }
}

void RollLaunchers::showUnisonDialog ()
{
    auto& windows = parts.toolWindows;
    auto& view = ctx.view;

    if (windows.blockIfExpressionOpen ("Unison"))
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

    sequence.pushUndoSnapshot ();
    unisonUndoSerial = sequence.getTopUndoSerial ();
    removeNotes ({sourceId});

    auto dialog = std::make_unique<UnisonDialog> ();
    dialog->sourceNote = unisonSource;
    // The first preview runs before the callbacks are wired: the pattern holds no voices until the
    // window's first change (its sliders' own first values arrive a moment later as changes).
    dialog->updatePreview ();
    dialog->onPreviewVoices = [this] (const std::vector<NoteData>& voices) { unisonPreview (voices); };
    dialog->onPreview = [this]
    {
        if (auto* open = dynamic_cast<UnisonDialog*> (parts.toolWindows.unisonDialog.get ()))
            open->updatePreview ();
    };
    dialog->onApply = [this] { unisonApply (); };
    dialog->onCancel = [this] { unisonCancel (); };
    auto* shown = dialog.get ();
    windows.unisonDialog = std::move (dialog);
    placeDialog (*shown, 420, 352);
}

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

void RollLaunchers::unisonApply ()
{
    auto& windows = parts.toolWindows;

    if (auto* dialog = dynamic_cast<UnisonDialog*> (windows.unisonDialog.get ()))
    {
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

void RollLaunchers::quickUnison ()
{
    if (parts.toolWindows.blockIfExpressionOpen ("Unison"))
        return;

    const auto notes = selectedCachedNotes (ctx.view);

    if (notes.empty ())
        return;

    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    auto& view = ctx.view;
    view.selectedNoteIds.clear ();
    view.focusedNoteId = -1;
    sequence.beginBatch ();

    for (const auto& note : notes)
    {
        removeNotes ({note.id});

        for (const auto& voice : buildUnisonVoices (note, lastUnison.voices, lastUnison.detune, lastUnison.depth))
        {
            const int id = sequence.addNote (voice);
            view.selectedNoteIds.insert (id);

            if (view.focusedNoteId < 0)
                view.focusedNoteId = id;
        }
    }

    sequence.endBatch ();
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

//==============================================================================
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

    if (arpSourceNotes.empty ())
        return;

    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    arpUndoSerial = sequence.getTopUndoSerial ();
    std::vector<int> sourceIds;

    for (const auto& note : arpSourceNotes)
        sourceIds.push_back (note.id);

    removeNotes (sourceIds);

    auto dialog = std::make_unique<ArpDialog> ();
    const double bar = viewSettings ().timeSigNumerator * 4.0 / std::max (1, viewSettings ().timeSigDenominator);
    dialog->barBeats = bar > 0.0 ? bar : 4.0;
    dialog->updatePreview ();
    dialog->sourceNotes = arpSourceNotes;
    // Both previews run before the callbacks are wired: the pattern shows no arpeggio until the
    // window's first change (its knobs' own first values arrive a moment later as changes).
    dialog->updatePreview ();
    dialog->onPreviewNotes = [this] (const std::vector<NoteData>& notes) { arpPreview (notes); };
    dialog->onPreview = [this]
    {
        if (auto* open = dynamic_cast<ArpDialog*> (parts.toolWindows.arpDialog.get ()))
            open->updatePreview ();
    };
    dialog->onApply = [this] { arpApply (); };
    dialog->onCancel = [this] { arpCancel (); };

    const float s = currentUiScale ();
    const int w = (int) (460.0f * s), h = (int) (420.0f * s);
    int x = 2 * ctx.surface.getWidth () / 3 - w / 2;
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

//==============================================================================
double rampDepthFactor (std::uint32_t key) noexcept
{
    return joinHash (key) / 65535.0;
}

void RollLaunchers::rampOne (const RampOriginal& saved, const RampSettings& settings, double factor)
{
    PitchCurveSpan in;
    in.start = saved.start;
    in.length = saved.length;
    in.points = saved.points;
    const auto out = applyRampToPitchCurve (in, settings, factor);
    auto& sequence = ctx.edits.sequence ();
    sequence.setNoteSpan (saved.id, out.start, out.length);
    sequence.setPitchPoints (saved.id, out.points);
}

void RollLaunchers::restoreRampOriginals ()
{
    auto& sequence = ctx.edits.sequence ();

    for (const auto& saved : rampOriginals)
    {
        sequence.setNoteSpan (saved.id, saved.start, saved.length);
        sequence.setPitchPoints (saved.id, saved.points);
    }
}

void RollLaunchers::showRampDialog ()
{
    auto& windows = parts.toolWindows;

    if (windows.blockIfExpressionOpen ("Ramp") || ctx.view.selectedNoteIds.empty ())
        return;

    // A window still open gives its notes back first, or its preview would become the original.
    if (windows.rampDialog != nullptr && ! rampOriginals.empty ())
        restoreRampOriginals ();

    ctx.edits.syncFromModel ();
    rampOriginals.clear ();

    for (const auto& note : selectedCachedNotes (ctx.view))
        rampOriginals.push_back ({note.id, note.PP, note.start, note.len});

    if (rampOriginals.empty ())
    {
        windows.releaseLater (windows.rampDialog);
        return;
    }

    windows.releaseLater (windows.rampDialog);
    auto dialog = std::make_unique<RampDialog> ();
    const auto& first = rampOriginals.front ();
    dialog->previewLength = first.length;
    dialog->previewOffset = evaluatePitchCurve (first.points, 0.0);

    if (dialog->previewLength < dialog->time)
        dialog->time = dialog->previewLength;

    dialog->timeSlider.setValue (dialog->time, juce::dontSendNotification);
    dialog->updateTimeReadout ();
    dialog->notifyPreview ();

    if (RollTransportHost* host = ctx.host ())
    {
        dialog->tempoBpm = host->tempoBpm ();
        dialog->updateTimeReadout ();
    }

    dialog->onPreview = [this] { previewRamp (); };
    dialog->onApply = [this] { applyRamp (); };
    dialog->onCancel = [this] { cancelRamp (); };
    auto* shown = dialog.get ();
    windows.rampDialog = std::move (dialog);
    calls.hideHelpBar (); // the window takes its place
    placeDialog (*shown, 448, 450);
}

void RollLaunchers::previewRamp ()
{
    auto* dialog = dynamic_cast<RampDialog*> (parts.toolWindows.rampDialog.get ());

    if (rampOriginals.empty () || dialog == nullptr)
        return;

    const auto settings = dialog->getSettings ();
    auto& sequence = ctx.edits.sequence ();
    sequence.beginBatch (); // one publication for the whole preview

    for (std::size_t i = 0; i < rampOriginals.size (); ++i)
        rampOne (rampOriginals[i], settings,
                 settings.randomDepth ? rampDepthFactor ((std::uint32_t) i * 0x9E3779B1u ^ settings.seed) : 1.0);

    sequence.endBatch ();
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLaunchers::applyRamp ()
{
    auto& windows = parts.toolWindows;
    auto* dialog = dynamic_cast<RampDialog*> (windows.rampDialog.get ());

    if (dialog == nullptr)
        return;

    const auto settings = dialog->getSettings ();
    lastRamp = settings;
    lastRamp.seed = 0;
    auto& sequence = ctx.edits.sequence ();
    restoreRampOriginals ();
    sequence.pushUndoSnapshot ();
    sequence.beginBatch ();

    for (std::size_t i = 0; i < rampOriginals.size (); ++i)
        rampOne (rampOriginals[i], settings,
                 settings.randomDepth ? rampDepthFactor ((std::uint32_t) i * 0x9E3779B1u ^ settings.seed) : 1.0);

    sequence.endBatch ();
    windows.releaseLater (windows.rampDialog);
    rampOriginals.clear ();
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLaunchers::cancelRamp ()
{
    auto& sequence = ctx.edits.sequence ();
    sequence.beginBatch ();
    restoreRampOriginals ();
    sequence.endBatch ();
    parts.toolWindows.releaseLater (parts.toolWindows.rampDialog);
    rampOriginals.clear ();
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLaunchers::quickRamp ()
{
    if (ctx.view.selectedNoteIds.empty ())
        return;

    ctx.edits.syncFromModel ();
    auto settings = lastRamp;
    settings.seed = 0;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    sequence.beginBatch ();

    for (const auto& note : selectedCachedNotes (ctx.view))
        if (note.len >= 0.001)
            rampOne ({note.id, note.PP, note.start, note.len}, settings,
                     settings.randomDepth ? rampDepthFactor ((std::uint32_t) note.id * 0x9E3779B1u) : 1.0);

    sequence.endBatch ();
    ctx.edits.syncFromModel ();
}

//==============================================================================
void RollLaunchers::copyScaleDialogIntoRoll (const ScaleHighlightDialog& dialog)
{
    auto scale = viewSettings ().getScale ();
    scale.highlight = dialog.scaleOn;

    if (scale.keyChosen)
    {
        scale.root = dialog.root;
        scale.flats = dialog.flats;
        scale.mode = dialog.scaleIndex;
    }

    scale.predictor = dialog.predictor;
    scale.lock = dialog.lock;
    scale.fold = dialog.fold;
    ctx.view.naming.nameRowsByDegree = dialog.nameRows;
    calls.setScale (scale);
}

void RollLaunchers::showScaleHighlightDialog ()
{
    auto& windows = parts.toolWindows;

    if (windows.scaleHighlightDialog != nullptr)
    {
        ctx.surface.removeChildComponent (windows.scaleHighlightDialog.get ());
        windows.scaleHighlightDialog.reset ();
    }

    auto dialog = std::make_unique<ScaleHighlightDialog> ();
    const auto& scale = viewSettings ().getScale ();
    dialog->root = scale.root;
    dialog->scaleIndex = scale.mode;
    dialog->flats = scale.flats;

    if (! scale.keyChosen && ! scale.highlight)
    {
        const auto guess = predictKey (ctx.edits.sequence ().getNotesCopy ());

        if (guess.guessed)
        {
            dialog->root = guess.root;
            dialog->scaleIndex = guess.scaleIndex;
            dialog->flats = guess.prefersFlats;
            dialog->guessed = true;
        }
    }

    dialog->scaleOn = scale.highlight;
    dialog->predictor = scale.predictor;
    dialog->fold = scale.fold;
    dialog->lock = scale.lock;
    dialog->nameRows = ctx.view.naming.nameRowsByDegree;
    dialog->brightness = AppSettings::instance ().scaleWashBrightness;
    dialog->twelveNoteGrid = calls.snapEdoDivisions () < 2 || calls.snapEdoDivisions () == 12;
    keyRootAtScaleOpen = scale.root;

    dialog->countOutOfScale = [this] (int root, int scaleIndex)
    {
        bool ofSelection = false;
        const int outside = calls.countNotesOutsideScale (root, scaleIndex, ofSelection);
        return std::make_pair (outside, ofSelection);
    };
    dialog->onSnapToScale = [this] (bool remove)
    {
        auto* open = dynamic_cast<ScaleHighlightDialog*> (parts.toolWindows.scaleHighlightDialog.get ());

        if (open == nullptr)
            return;

        copyScaleDialogIntoRoll (*open);
        calls.snapNotesToScale (remove);
        open->repaint ();
    };

    const int openedRoot = dialog->root, openedScale = dialog->scaleIndex;
    dialog->onChange = [this, openedRoot, openedScale]
    {
        auto* open = dynamic_cast<ScaleHighlightDialog*> (parts.toolWindows.scaleHighlightDialog.get ());

        if (open == nullptr)
            return;

        auto chosen = viewSettings ().getScale ();

        if (open->root != openedRoot || open->scaleIndex != openedScale)
        {
            open->guessed = false;
            chosen.keyChosen = true;
        }
        else if (open->scaleOn)
        {
            chosen.keyChosen = true;
        }

        calls.setScale (chosen);
        copyScaleDialogIntoRoll (*open);
        AppSettings::instance ().scaleWashBrightness = juce::jlimit (0.0f, 3.0f, open->brightness);
        ctx.surface.repaint ();
    };
    dialog->onDone = [this]
    {
        auto* open = dynamic_cast<ScaleHighlightDialog*> (parts.toolWindows.scaleHighlightDialog.get ());

        if (open == nullptr)
            return;

        copyScaleDialogIntoRoll (*open);
        auto& settings = AppSettings::instance ();
        // A tuning built on the key's root moved with it: the notes tuned to the old root are named.
        const auto& snap = viewSettings ().getTuneSnap ();
        const int rootSource = snap.rootSource < 0 ? settings.jiRootSource : snap.rootSource;
        if (snap.on && rootSource == 1 && viewSettings ().getScale ().root != keyRootAtScaleOpen)
            calls.updateTuningFollowHint ();
        settings.scaleWashBrightness = juce::jlimit (0.0f, 3.0f, open->brightness);
        settings.save ();
        parts.toolWindows.deleteLater (parts.toolWindows.scaleHighlightDialog);
        ctx.surface.repaint ();
    };

    const float s = currentUiScale ();
    auto heightFor = [s, twelve = dialog->twelveNoteGrid] (bool on)
    { return (int) ((float) ScaleHighlightDialog::logicalHeightFor (on, twelve) * s); };
    dialog->onScaleSwitch = [this, heightFor] (bool on)
    {
        auto* open = parts.toolWindows.scaleHighlightDialog.get ();

        if (open == nullptr)
            return;

        const int h = heightFor (on);
        const int top = ctx.view.geometry.headerHeight;
        int y = open->getY ();
        y = y < top ? top : std::min (y, std::max (top, ctx.surface.getHeight () - h - 4));
        open->setBounds (open->getX (), y, open->getWidth (), h);
    };

    auto* shown = dialog.get ();
    windows.scaleHighlightDialog = std::move (dialog);
    const int w = (int) (360.0f * s), h = heightFor (shown->scaleOn);
    calls.hideHelpBar ();
    shown->setBounds (std::max (10, ctx.surface.getWidth () - w - 20), std::max (30, ctx.surface.getHeight () - h - 70),
                      w, h);
    ctx.surface.addAndMakeVisible (shown);
}

//==============================================================================
void RollLaunchers::writeSelectedBack (const std::vector<NoteData>& changed)
{
    NoteSequence::ScopedEdit edit (ctx.edits.sequence ());

    for (const auto& copy : changed)
        if (auto* note = edit.findNoteForEdit (copy.id))
            *note = copy;

    edit.publish ();
}

void RollLaunchers::flipHorizontal ()
{
    if (parts.toolWindows.blockIfExpressionOpen ("Flip") || ctx.view.selectedNoteIds.empty ())
        return;

    auto notes = ctx.edits.sequence ().getNotesCopy ();
    notes.erase (std::remove_if (notes.begin (), notes.end (),
                                 [&] (const NoteData& n) { return ctx.view.selectedNoteIds.count (n.id) == 0; }),
                 notes.end ());

    if (notes.empty ())
        return;

    ctx.edits.sequence ().pushUndoSnapshot ();
    flipNotesHorizontal (notes);
    writeSelectedBack (notes);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLaunchers::flipVertical ()
{
    if (parts.toolWindows.blockIfExpressionOpen ("Flip") || ctx.view.selectedNoteIds.empty ())
        return;

    auto notes = ctx.edits.sequence ().getNotesCopy ();
    notes.erase (std::remove_if (notes.begin (), notes.end (),
                                 [&] (const NoteData& n) { return ctx.view.selectedNoteIds.count (n.id) == 0; }),
                 notes.end ());

    auto flipped = notes;

    if (! flipNotesVertical (flipped))
        return;

    ctx.edits.sequence ().pushUndoSnapshot ();
    writeSelectedBack (flipped);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLaunchers::showTimeStretchDialog ()
{
    if (ctx.view.selectedNoteIds.empty ())
        return;

    double tempo = ctx.host () != nullptr ? ctx.host ()->tempoBpm () : 120.0;

    if (! (tempo > 0.0))
        tempo = 120.0;

    auto window = std::make_shared<juce::AlertWindow> (
        "Time-Stretch Selection",
        "Match a take recorded at another tempo to this timeline. Stretches from the selection's start; factor = "
        "source / target.",
        juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("src", juce::String (tempo, 2), "Selection's source BPM:");
    window->addTextEditor ("dst", juce::String (tempo, 2), "Target BPM (this project):");
    window->addButton ("Stretch", 1);
    window->addButton ("Cancel", 0);
    window->enterModalState (true, juce::ModalCallbackFunction::create (timeStretchResult (&ctx.surface, window)),
                             false);
}

std::function<void (int)> RollLaunchers::timeStretchResult (juce::Component::SafePointer<juce::Component> safeRoll,
                                                            std::shared_ptr<juce::AlertWindow> window)
{
    return [this, safeRoll, window] (int result)
    {
        if (result != 1 || safeRoll == nullptr)
            return;

        const double source = window->getTextEditorContents ("src").getDoubleValue ();
        const double target = window->getTextEditorContents ("dst").getDoubleValue ();

        if (source < 10.0 || source > 999.0 || target < 10.0 || target > 999.0)
            return;

        timeStretchSelection (source / target);
        calls.refreshCursorIfHovered (); // the notes moved under a still pointer
    };
}

void RollLaunchers::timeStretchSelection (double factor)
{
    auto& selected = ctx.view.selectedNoteIds;

    if (selected.empty () || ! (factor > 0.0))
        return;

    auto& sequence = ctx.edits.sequence ();
    auto notes = sequence.getNotesCopy ();
    notes.erase (
        std::remove_if (notes.begin (), notes.end (), [&] (const NoteData& n) { return selected.count (n.id) == 0; }),
        notes.end ());

    if (notes.empty ())
        return;

    sequence.pushUndoSnapshot ();
    std::vector<std::pair<int, double>> points;
    const int laneId = calls.lockedCcLane ();

    if (laneId >= 0)
        for (const auto& n : notes)
        {
            const auto inSpan = sequence.ccPointsInSpan (laneId, n.start, n.endBeat ());
            points.insert (points.end (), inSpan.begin (), inSpan.end ());
        }

    const double anchor = timeStretchNotes (notes, factor);
    writeSelectedBack (notes);

    if (! points.empty ())
    {
        // Each point is moved once, found by its index: shifting by (t - anchor) x (factor - 1).
        std::sort (points.begin (), points.end ());
        points.erase (std::unique (points.begin (), points.end ()), points.end ());
        auto lanes = sequence.getCCLanesCopy ();

        for (auto& lane : lanes)
        {
            if (lane.id != laneId)
                continue;

            for (const auto& [index, time] : points)
                if (index >= 0 && index < (int) lane.CCP.size ()
                    && std::abs (lane.CCP[(std::size_t) index].t - time) <= 1e-9)
                    lane.CCP[(std::size_t) index].t = std::max (0.0, (time - anchor) * factor + anchor);

            sortPointsByTime (lane.CCP);
        }

        sequence.setCCLanes (std::move (lanes));
    }

    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLaunchers::saveAsChopRhythm ()
{
    const auto& selected = ctx.view.selectedNoteIds;

    if (selected.empty ())
        return;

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

        const auto* shown = dynamic_cast<ConfirmDialog*> (rhythmNamePrompt.get ());
        const auto text = shown != nullptr ? shown->getText () : juce::String ();
        parts.toolWindows.deleteLater (rhythmNamePrompt);
        const auto name = rhythmFileName (text);

        if (! confirmed || name.isEmpty ())
            return;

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
        if (auto* chop = parts.toolWindows.chopDialog.get ())
            chop->reloadUserRhythms ();

        if (auto* rhythm = parts.toolWindows.rhythmDialog.get ())
            rhythm->reloadRhythms ();

        return;
    }

    juce::AlertWindow::showMessageBoxAsync (
        juce::MessageBoxIconType::WarningIcon, "Save as Chop Rhythm",
        target == juce::File () ? juce::String ("Could not write the rhythm: there is no usable home folder")
                                : "Could not write " + target.getFullPathName ());
}

void RollLaunchers::showOscilloscope ()
{
    auto& windows = parts.toolWindows;

    // The capture function is the roll's path to the processor: without one nothing would feed it.
    if (windows.oscilloscopes.size () >= 6 || ! windows.setScopeCapture)
        return;

    auto scope = std::make_unique<Oscilloscope> ();

    if (windows.connectScope)
        windows.connectScope (*scope);

    if (RollTransportHost* host = ctx.host ())
        scope->bpm = host->tempoBpm ();

    const float s = currentUiScale ();
    const auto area = ctx.view.geometry.noteArea ();
    const int c = (int) (26.0f * s) * (int) windows.oscilloscopes.size ();
    const int w = std::min ((int) area.getWidth () - (int) (40.0f * s), (int) (420.0f * s));
    const int h = (int) (220.0f * s);
    const int left = c + (int) (area.getX () + area.getWidth () * 0.5f) - w / 2;
    const int top = c + (int) area.getY () + (int) (30.0f * s);
    scope->setBounds (left, top, w, h);

    juce::Component::SafePointer<juce::Component> safeRoll (&ctx.surface);
    auto* window = scope.get ();
    scope->onClose = [this, safeRoll, window]
    {
        if (safeRoll != nullptr)
            parts.toolWindows.closeOscilloscopeAsync (window);
    };
    auto cached = [this] (int id) -> const NoteData*
    {
        for (const auto& n : ctx.view.notes)
            if (n.id == id)
                return &n;

        return nullptr;
    };
    scope->getNoteFrequency = [this, cached] (int id)
    {
        const auto* n = cached (id);

        if (n == nullptr)
            return 0.0f;

        const double offset = n->pitchOffsetAtBeat (ctx.view.playheadBeat.load ());
        return 440.0f * std::pow (2.0f, (float) ((n->nn + offset - 69.0) / 12.0));
    };
    scope->focusNote = [this, cached] () -> std::pair<int, int>
    {
        const auto& view = ctx.view;

        if (view.focusedNoteId >= 0)
            if (const auto* n = cached (view.focusedNoteId))
                return {n->id, n->nn};

        if (! view.selectedNoteIds.empty ())
            if (const auto* n = cached (*view.selectedNoteIds.begin ()))
                return {n->id, n->nn};

        return {-1, -1};
    };
    scope->getPlayheadBeat = [this] { return ctx.view.playheadBeat.load (); };
    scope->getChordPitches = [this]
    {
        // The Stamp tool's chord, as it would be written now; otherwise what sounds at the playhead.
        auto pitches = calls.stampChordPitches ();
        if (pitches.empty ())
            for (const auto& sounding : calls.soundingPitchesAtPlayhead ())
                pitches.push_back (sounding.pitch);
        return pitches;
    };
    scope->levelNow = [this]
    {
        if (! ctx.view.isPlaying.load ())
            return 0.5f;

        const double beat = ctx.view.playheadBeat.load ();
        double level = -1.0;

        for (const auto& n : ctx.view.notes)
            if (! n.ghosted && n.start <= beat && beat < n.endBeat ())
                level = std::max (level, n.pressureAtBeat (beat, true) * n.vel / 127.0);

        return level < 0.0 ? 0.5f : (float) level;
    };
    scope->grooveHits = [this] (double from, double to)
    {
        std::vector<Oscilloscope::GrooveHit> hits;

        for (const auto& n : ctx.view.notes)
            if (! n.ghosted && n.start > from && n.start <= to)
                hits.push_back ({(float) (n.start - std::floor (n.start)), juce::jlimit (0.0f, 1.0f, n.vel / 127.0f),
                                 n.start, n.endBeat ()});

        return hits;
    };

    if (ctx.view.focusedNoteId >= 0)
        if (const auto* n = cached (ctx.view.focusedNoteId))
            scope->setLockedNote (n->id, n->nn);

    ctx.surface.addAndMakeVisible (*scope);
    scope->open = true;
    windows.setScopeCapture (true);
    scope->startTimer (16);
    scope->toFront (false);
    windows.oscilloscopes.push_back (std::move (scope));
    ctx.surface.repaint ();
}

void RollLaunchers::closeAllOscilloscopes ()
{
    auto& windows = parts.toolWindows;

    for (auto& scope : windows.oscilloscopes)
    {
        scope->stopTimer ();
        scope->open = false;
        scope->setVisible (false);
        ctx.surface.removeChildComponent (scope.get ());
    }

    windows.oscilloscopes.clear ();

    if (windows.setScopeCapture)
        windows.setScopeCapture (false);

    ctx.surface.repaint ();
}

void RollLaunchers::cancelAllPreviews ()
{
    auto& windows = parts.toolWindows;

    if (! grooveOriginals.empty ())
    {
        restoreGrooveOriginals ();
        calls.setGrooveSettings (grooveSettingsAtOpen);
        grooveOriginals.clear ();
    }

    if (windows.strumDialog != nullptr && ! strumOriginals.empty ())
    {
        restoreSaved (strumOriginals);
        strumOriginals.clear ();
    }

    if (windows.chopDialog != nullptr)
        cancelChop ();

    if (joinPreviewActive)
    {
        revertJoinPreview ();
        joinPreviewActive = false;
    }

    if (windows.unisonDialog != nullptr && unisonSourceId >= 0)
        unisonCancel ();

    if (windows.arpDialog != nullptr && ! arpSourceNotes.empty ())
        arpCancel ();

    if (windows.rampDialog != nullptr && ! rampOriginals.empty ())
        cancelRamp ();

    if (windows.rhythmDialog != nullptr && ! rhythmSourceNotes.empty ())
        cancelRhythm ();

    if (! quantizeOriginals.empty ())
    {
        restoreQuantizeOriginals ();
        quantizeOriginals.clear ();
    }

    calls.dropSimplifyPanels ();
}

} // namespace quirkstave
