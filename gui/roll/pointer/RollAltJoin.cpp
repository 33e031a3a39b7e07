/*
 * Joins two notes on an Alt-click: the first comes from the selected pitch points, the second is
 * the note whose head is pressed. A press that does not fit returns false and is left to other
 * handlers, while one that names two notes is taken even when the join is refused. After a join
 * the followed note, selection and focus move to the new id before the model is synced back.
 */
#include "gui/roll/pointer/RollClicks.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/pointer/ClickCalls.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "model/NoteSequence.h"
#include "processor/RollHost.h"
#include "tools/edits/JoinNotes.h"

namespace quirkstave
{

bool RollClicks::altClickJoin (const Press& press)
{
    const auto& mods = press.mods;
    auto& view = ctx.view;
    if (! press.left () || press.right () || ! mods.isAltDown () || mods.isCtrlDown () || mods.isShiftDown ()
        || pencilSubMode != 0 || view.selectedPoints.empty () || ! inGrid (press.p))
        return false;
    // While an LFO is edited, Alt on its band adds a depth point: that press is the LFO's.
    if (view.lfo.lfoEditNoteId >= 0)
        return false;

    // The first selected point that is its note's last.
    const NoteData* first = nullptr;
    // Only a point at the end of its note's curve counts: with four points that is index 3. Ids
    // without a cached note are passed over.
    for (const auto& [noteId, index] : view.selectedPoints)
        if (const auto* n = ctx.edits.findCachedNote (noteId);
            n != nullptr && ! n->PP.empty () && index == (int) n->PP.size () - 1)
        {
            first = n;
            break;
        }
    const auto* second = ctx.edits.findCachedNote (hit::noteAt (view, press.p.x, press.p.y, false, false));
    if (first == nullptr || second == nullptr || second->id == first->id)
        return false;

    const auto& g = ctx.view.geometry;
    const float startX = g.beatToX (second->start);
    // The head is the first third of the note, but at least 12 scaled pixels: at scale 1 a 90 px
    // note gives 30 px and a 24 px note gives 12 px rather than 8.
    const float head = juce::jmax (12.0f * g.uiScale, (g.beatToX (second->endBeat ()) - startX) / 3.0f);
    if (press.p.x > startX + head)
        return false;

    // Notes that just touch may be joined, the small tolerance absorbing rounding. The refusal
    // still returns true, so the click does nothing else.
    if (first->endBeat () > second->start + 1.0e-6)
    {
        ctx.edits.showToast ("Join: the other note must start after this one ends", 4000);
        ctx.surface.repaint ();
        return true;
    }

    auto& sequence = ctx.edits.sequence ();
    // Taken before joinNoteList changes the sequence, so that undo brings both notes back.
    sequence.pushUndoSnapshot ();
    const int firstId = first->id, secondId = second->id; // the cached notes change with the sync
    const auto outcome =
        joinNoteList (sequence, {*first, *second}, parts.launchers.joinSettings (), parts.launchers.joinSeed);
    if (outcome.newId >= 0)
    {
        // A followed note lives on in the joined one.
        if (auto& follow = ctx.calls.viewSettings ().followNoteId; follow == firstId || follow == secondId)
            follow = outcome.newId;
        // The old ids may be gone after the join, so nothing selected may go on naming them,
        // points and segments included.
        view.selectedNoteIds = {outcome.newId};
        view.focusedNoteId = outcome.newId;
        view.selectedPoints.clear ();
        view.selectedSegments.clear ();
        ctx.edits.syncFromModel ();
        // Runs after the sync, once the roll has the joined note.
        if (outcome.hasLfos)
            parts.pitchOps.refreshNoteAfterEdit (outcome.newId);
        if (outcome.baked)
            ctx.edits.showNotice ("Expression baked into the joined note", "The notes had different expression groups.",
                                  0.0f);
        ctx.edits.showToast ("Joined", 4000);
    }
    ctx.surface.repaint ();
    return true;
}

} // namespace quirkstave
