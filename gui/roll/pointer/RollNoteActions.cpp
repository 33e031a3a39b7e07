/*
 * Deletes pitch points from note curves and switches solo on and off for one note or the
 * selection. A point deletion filters its targets against the cached notes, edits the model in a
 * single undo step, then refreshes linked data and syncs the roll from the model. The solo calls
 * share soloTargets, so the menu label and the toggle decide from the same set of notes. They
 * write the model first, then tell the host how many notes are soloed, then sync and repaint.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "processor/RollHost.h"

#include "model/NoteSequence.h"

#include <map>

namespace quirkstave
{

//============================================================================== pitch point delete
void RollGestures::deletePitchPoints (int noteId, int index)
{
    if (noteId < 0 || index < 0)
        return;
    auto& view = ctx.view;
    // Indices are held highest first, so erasing one leaves the positions of those still to be
    // erased unchanged.
    std::map<int, std::set<int, std::greater<int>>> targets;
    // A point inside the point selection stands for the whole selection, across notes; any other
    // point goes alone.
    if (view.selectedPoints.count ({noteId, index}) != 0)
        for (const auto& [id, i] : view.selectedPoints)
            targets[id].insert (i);
    else
        targets[noteId].insert (index);

    bool refused = false, any = false;
    for (auto& [id, indices] : targets)
    {
        // With 4 points, indices 1 and 2 may go while 0 and 3 are refused. A note missing from the
        // cache counts 0 points, so all its indices are refused.
        const auto* n = ctx.edits.findCachedNote (id);
        const int count = n != nullptr ? (int) n->PP.size () : 0;
        for (auto it = indices.begin (); it != indices.end ();)
            if (*it == 0 || *it >= count - 1)
                refused = true, it = indices.erase (it);
            else
                ++it;
        any = any || ! indices.empty ();
    }
    if (! any)
    {
        ctx.edits.showToast ("End points define the note - delete the note instead", 2500);
        ctx.surface.repaint ();
        return;
    }

    // Reached only when something will be deleted, so a fully refused request leaves no undo step.
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    for (const auto& [id, indices] : targets)
    {
        if (indices.empty ())
            continue;
        NoteSequence::ScopedEdit edit (sequence);
        auto* n = edit.findNoteForEdit (id);
        if (n == nullptr)
            continue;
        for (const int h : indices)
        {
            // The filter above used the cached note, so the index is checked again against the
            // model's note.
            if (h >= (int) n->PP.size ())
                continue;
            n->PP.erase (n->PP.begin () + h);
            // An LFO anchored at the deleted point goes with it. Anchors beyond it step down by
            // one: with h = 2, an LFO from 1 to 4 becomes 1 to 3.
            n->LFO.erase (std::remove_if (n->LFO.begin (), n->LFO.end (),
                                          [h] (const PitchLfo& l) { return l.ai0 == h || l.ai1 == h; }),
                          n->LFO.end ());
            for (auto& l : n->LFO)
            {
                if (l.ai0 > h)
                    --l.ai0;
                if (l.ai1 > h)
                    --l.ai1;
            }
            if (n->hasChop)
            {
                // The chop range is renumbered the same way, but an end on the deleted point falls
                // back to the one before. With range 2 to 3, deleting point 3 gives 2 to 2, which
                // is empty, so the chop is dropped.
                auto& chop = n->Chop;
                if (chop.ra1 == h)
                    chop.ra1 = h - 1;
                else if (chop.ra1 > h)
                    --chop.ra1;
                if (chop.ra0 > h)
                    --chop.ra0;
                if (chop.ra0 >= 0 && chop.ra1 >= 0 && chop.ra0 >= chop.ra1)
                    n->hasChop = false, chop.ra0 = chop.ra1 = -1;
            }
        }
        // An end marker after the last deleted ordinary point holds the new last one's value.
        n->pinEndMarkers ();
        n->followAnchors ();
        edit.publish ();
    }
    // The note's pitch LFOs ride on the new curve; smart-linked notes take the new shape too, in
    // the same undo step.
    for (const auto& [id, indices] : targets)
        if (! indices.empty ())
        {
            peers.pitchOps.refreshNoteAfterEdit (id);
            sequence.syncSmartLinkedNotes (id);
        }
    view.selectedPoints.clear ();
    view.selectedSegments.clear ();
    ctx.edits.syncFromModel ();
    if (refused)
        ctx.edits.showToast ("End points stay - they are the note's start and end", 2500);
    ctx.surface.repaint ();
}

//============================================================================== solo
std::set<int> RollGestures::soloTargets (int noteId) const
{
    auto targets = ctx.view.selectedNoteIds.count (noteId) != 0 ? ctx.view.selectedNoteIds : std::set<int> ();
    targets.insert (noteId);
    return targets;
}

juce::String RollGestures::soloMenuLabel (int noteId) const
{
    // One unsoloed target is enough for "Solo"; "Unsolo" shows when none is left. toggleSolo
    // applies the same test.
    const auto targets = soloTargets (noteId);
    bool anyUnsoloed = false;
    for (const auto& n : ctx.view.notes)
        anyUnsoloed = anyUnsoloed || (targets.count (n.id) != 0 && ! n.solo);
    return juce::String (anyUnsoloed ? "Solo " : "Unsolo ")
           + (targets.size () == 1 ? juce::String ("Note") : juce::String ((int) targets.size ()) + " notes");
}

void RollGestures::soloNotes (const std::set<int>& targets)
{
    RollSketchHost* host = ctx.host ();
    if (host == nullptr)
        return;
    auto& sequence = ctx.edits.sequence ();
    // The count below is read from the model, so the solo set must be stored first.
    sequence.setSoloNotes (targets);
    host->setSoloCount (sequence.countSoloNotes (), true);
    ctx.edits.syncFromModel ();
    ctx.edits.showToast (targets.size () == 1 ? juce::String ("Solo: every other note is muted. Right-click to unsolo.")
                                              : "Solo " + juce::String ((int) targets.size ())
                                                    + " notes: every other note is muted. Right-click to unsolo.",
                         3000);
    ctx.surface.repaint ();
}

void RollGestures::toggleSolo (int noteId)
{
    const auto targets = soloTargets (noteId);
    for (const auto& n : ctx.view.notes)
        if (targets.count (n.id) != 0 && ! n.solo)
            return soloNotes (targets);
    RollSketchHost* host = ctx.host ();
    if (host == nullptr)
        return;
    // Reached when no target is unsoloed. The empty set replaces the whole solo set, not just
    // these targets.
    ctx.edits.sequence ().setSoloNotes ({});
    host->setSoloCount (0, true);
    ctx.edits.syncFromModel ();
    ctx.edits.showToast ("Solo off", 1500);
    ctx.surface.repaint ();
}

} // namespace quirkstave
