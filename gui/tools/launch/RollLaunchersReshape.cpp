/*
 * Flips the selected notes in either direction and stretches them in time. Each edit works on
 * copies taken from the sequence and cut down to the selection, takes an undo snapshot, and passes
 * the changed copies to writeSelectedBack before the view is synced. The stretch factor comes from
 * a modal window, whose answer reaches timeStretchSelection through the callback made by
 * timeStretchResult. That edit also moves the points of the locked CC lane lying under the notes.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollLauncherCalls.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/NoteSequence.h"
#include "processor/RollHost.h"
#include "tools/edits/NoteFlips.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

// Overwrites whole notes by id, so the copies must be recent or they would undo other changes. An
// id no longer in the sequence is skipped, and the single publish after the loop shows all the
// notes changed together.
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

    // The selection may name ids that the sequence does not hold; leaving here avoids an undo step
    // that changes nothing.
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

    // The flip is tried on copies first, so a refusal leaves both the model and the undo history
    // as they were.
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

    // Written as a negation so that a NaN tempo falls back to 120 too.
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
    // The call returns at once, so the callback's shared pointer keeps the window alive until the
    // answer has been read. The final false stops JUCE from deleting a window the pointer owns.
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

        // Text without a number reads as 0 and is turned away here, which also keeps the division
        // below from dividing by zero.
        if (source < 10.0 || source > 999.0 || target < 10.0 || target > 999.0)
            return;

        // A source of 90 and a target of 120 give 0.75, so a point 4 beats after the anchor ends
        // up 3 beats after it.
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

    // Collected before the notes change, since the spans to search are the old ones.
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
        // Overlapping notes list a shared point twice; unique drops only neighbours, hence the
        // sort.
        points.erase (std::unique (points.begin (), points.end ()), points.end ());
        auto lanes = sequence.getCCLanesCopy ();

        for (auto& lane : lanes)
        {
            if (lane.id != laneId)
                continue;

            // The time check confirms that the index still names the point recorded earlier. With
            // anchor 4 and factor 1.5, a point at 6 moves to 7.
            for (const auto& [index, time] : points)
                if (index >= 0 && index < (int) lane.CCP.size ()
                    && std::abs (lane.CCP[(std::size_t) index].t - time) <= 1e-9)
                    lane.CCP[(std::size_t) index].t = std::max (0.0, (time - anchor) * factor + anchor);

            // Sorting has to wait until all points have moved, because the recorded indices refer
            // to the old order.
            sortPointsByTime (lane.CCP);
        }

        sequence.setCCLanes (std::move (lanes));
    }

    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

} // namespace quirkstave
