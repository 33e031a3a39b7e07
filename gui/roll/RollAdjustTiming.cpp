/*
 * Runs the Adjust timing panel over the roll, from opening through live preview to applying or
 * cancelling. Opening copies the target notes into selection as base notes, and each preview or
 * apply is computed from that selection, not from what the last preview left in the pattern.
 * Previews are written straight into the sequence, so closing first puts the base notes back. Only
 * an apply takes an undo snapshot and saves the settings. repeatAdjustTiming drives the same open
 * and close steps in one go, with the settings saved last.
 */
#include "gui/roll/RollAdjustTiming.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/RollViewCalls.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/timing/AdjustTimingPanel.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{

RollAdjustTiming::RollAdjustTiming (const RollPointerContext& c, RollPitchOps& p, RollTick& t,
                                    RollViewCalls& vc) noexcept
    : ctx (c), pitchOps (p), tick (t), viewCalls (vc)
{
}

RollAdjustTiming::~RollAdjustTiming ()
{
    *alive = false;
}

AdjustTimingContext RollAdjustTiming::context () const
{
    AdjustTimingContext c;
    // With no host the tempo goes in as 0, and tempoBpmOrDefault settles what is used.
    c.tempoBpm = tempoBpmOrDefault (ctx.host () != nullptr ? ctx.host ()->tempoBpm () : 0.0);
    c.timeSigNumerator = ctx.calls.viewSettings ().timeSigNumerator;
    c.timeSigDenominator = ctx.calls.viewSettings ().timeSigDenominator;
    const double startBar = tick.playbackStartBar;
    // An infinite or NaN start bar becomes 1, since clamping alone wouldn't deal with NaN; finite
    // values are held between 1 and 100000.
    c.startBar = std::isfinite (startBar) ? juce::jlimit (1.0, 100000.0, startBar) : 1.0;
    c.gridStepBeats = viewCalls.gridStepBeats ();
    return c;
}

void RollAdjustTiming::loadAdjustTimingSettings ()
{
    readAdjustTimingSettingsText (AppSettings::instance ().adjustTimingLast, adjustTimingSettings);
}

void RollAdjustTiming::saveAdjustTimingSettings () const
{
    auto& app = AppSettings::instance ();
    app.adjustTimingLast = adjustTimingSettingsText (adjustTimingSettings);
    app.save ();
}

void RollAdjustTiming::showAdjustTimingPanel (AdjustTimingTarget target)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;

    // An open panel is cancelled first. That takes its preview out of the notes and refreshes the
    // view, so the base notes copied below are the real ones and not previewed ones.
    if (isOpen ())
        closeAdjustTimingPanel (false);

    selection = {};
    selection.adjustTimingTarget = target;
    const auto& view = ctx.view;
    auto& ids = selection.adjustTimingNoteIds;

    if (target == AdjustTimingTarget::pitchPoints)
    {
        selection.adjustTimingPoints = view.selectedPoints;

        // A segment is named by its first point, so both of its ends are added. Segments 2 and 3
        // of a note give points 2, 3 and 4, with the shared point held once.
        for (const auto& [id, index] : view.selectedSegments)
        {
            selection.adjustTimingPoints.insert ({id, index});
            selection.adjustTimingPoints.insert ({id, index + 1});
        }

        for (const auto& point : selection.adjustTimingPoints)
            ids.insert (point.first);
    }
    else
    {
        ids = view.selectedNoteIds;

        // The focused note counts as a target even when it isn't selected.
        if (view.focusedNoteId >= 0)
            ids.insert (view.focusedNoteId);
    }

    for (const auto& note : ctx.view.notes)
        if (ids.count (note.id) != 0)
            selection.adjustTimingBaseNotes.push_back (note);

    open ();
}

void RollAdjustTiming::showForExpressionPoints (int noteId, const std::set<int>& pointIndices, int lane)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;

    if (isOpen ())
        closeAdjustTimingPanel (false);

    selection = {};
    selection.adjustTimingTarget = AdjustTimingTarget::expressionPoints;
    // A lane outside 1 to 3 falls back to 1.
    selection.adjustTimingLane = lane >= 1 && lane <= 3 ? lane : 1;

    for (const int index : pointIndices)
        selection.adjustTimingPoints.insert ({noteId, index});

    if (noteId >= 0)
        selection.adjustTimingNoteIds.insert (noteId);

    // With a negative id or a note missing from the cache there are no base notes, and open then
    // shows its toast instead of a panel.
    if (noteId >= 0)
        if (const auto* note = ctx.edits.findCachedNote (noteId))
            selection.adjustTimingBaseNotes.push_back (*note);

    open ();
}

void RollAdjustTiming::open ()
{
    if (selection.adjustTimingBaseNotes.empty ())
    {
        ctx.edits.showToast ("Select notes or points first.", 4000);
        return;
    }

    loadAdjustTimingSettings ();
    // The start values lose to any real note, so the loop finds the span of all the targets: notes
    // at 4 to 5 and 6 to 8 give 4 and 8.
    double earliest = 1e300, latest = 0.0;

    for (const auto& note : selection.adjustTimingBaseNotes)
    {
        earliest = std::min (earliest, note.start);
        latest = std::max (latest, note.start + note.len);
    }

    adjustTimingError.clear ();
    adjustTimingInfo.clear ();
    panel = std::make_unique<AdjustTimingPanel> (adjustTimingSettings, [this] { return context (); });
    panel->target = selection.adjustTimingTarget;
    // Whole notes are counted as notes; in the two point modes the count is of points, however
    // many notes they belong to.
    panel->count = selection.adjustTimingTarget == AdjustTimingTarget::notes
                       ? (int) selection.adjustTimingBaseNotes.size ()
                       : (int) selection.adjustTimingPoints.size ();
    panel->earliestStart = earliest;
    panel->latestEnd = latest;
    panel->offset = adjustTimingPanelOffset;

    // In mode 1 (Move to) the saved position belongs to an earlier target, so it is replaced with
    // this panel's default each time. In other modes the saved text is kept unless it is empty.
    if (adjustTimingSettings.mode == 1 || adjustTimingSettings.positionText.isEmpty ())
        adjustTimingSettings.positionText = panel->defaultPositionText ();

    panel->onPreview = [this] { previewAdjustTiming (); };
    panel->onClose = [this] (bool apply)
    {
        // The panel's own handlers call this: it is deleted on the next turn, not under them.
        juce::Component::SafePointer<juce::Component> rollAlive (&ctx.surface);
        // By the time the call arrives this object or the roll may be gone. The weak pointer fails
        // to lock once alive has been destroyed with this object, and the safe pointer covers the
        // roll.
        std::weak_ptr<bool> weak = alive;
        juce::MessageManager::callAsync (
            [this, weak, rollAlive, apply]
            {
                if (weak.lock () != nullptr && rollAlive != nullptr)
                    closeAdjustTimingPanel (apply);
            });
    };
    panel->onStep = [this] (int direction) { step (direction); };
    // The panel covers the roll: the roll's hover beside the panel shows through it.
    panel->onMoveBeside = [this] (juce::Point<float> p)
    {
        if (! viewCalls.hoverBesideOverlays (p))
            return false;
        // The panel is the component under the mouse, so it has to take on the cursor the roll
        // chose for the hover.
        panel->setMouseCursor (ctx.surface.getMouseCursor ());
        return true;
    };
    panel->setBounds (ctx.surface.getLocalBounds ());
    ctx.surface.addAndMakeVisible (*panel);
    panel->toFront (true);

    // The view gets its own copy of the base notes and the open state; dismiss clears both again.
    auto& view = ctx.view;
    view.adjustTimingOpen = true;
    view.adjustTimingMode = (int) selection.adjustTimingTarget;
    view.adjustTimingBaseNotes = selection.adjustTimingBaseNotes;
    panel->refreshAdjustTimingField ();
    previewAdjustTiming ();

    std::weak_ptr<bool> weak = alive;
    // The focus is taken a little later, when the panel may already have been closed, hence the
    // checks on this object, the panel and its visibility.
    juce::Timer::callAfterDelay (50,
                                 [this, weak]
                                 {
                                     if (weak.lock () != nullptr && panel != nullptr && panel->isShowing ())
                                         panel->adjustTimingField.grabKeyboardFocus ();
                                 });
}

void RollAdjustTiming::writeBack (const std::vector<NoteData>& notes)
{
    // Each copy replaces its whole note, not just the timing, and a note no longer in the sequence
    // is skipped. Everything is published together at the end.
    NoteSequence::ScopedEdit edit (ctx.edits.sequence ());

    for (const auto& copy : notes)
        if (auto* note = edit.findNoteForEdit (copy.id))
            *note = copy;

    edit.publish ();
}

void RollAdjustTiming::previewAdjustTiming ()
{
    if (! isOpen ())
        return;

    std::vector<NoteData> out;
    juce::String message;
    const bool ok = computeAdjustTiming (adjustTimingSettings, context (), selection, out, message);
    adjustTimingError = ok ? juce::String () : message;
    // A message of "~" along with success isn't an error: it selects the note about stopped
    // timing, which the panel shows as information.
    adjustTimingInfo = ok && message == "~" ? juce::String (adjustTimingStoppedInfo) : juce::String ();

    auto& sequence = ctx.edits.sequence ();
    // Restoring the base notes first keeps previews from adding up and undoes the last one when
    // the new settings fail. A note at 4 previewed at 4.5 and then moved by 0.75 ends at 4.75, not
    // 5.25. The batch holds both writes together.
    sequence.beginBatch ();
    writeBack (selection.adjustTimingBaseNotes);

    if (ok)
        writeBack (out);

    sequence.endBatch ();
    panel->error = adjustTimingError;
    panel->info = adjustTimingInfo;
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollAdjustTiming::closeAdjustTimingPanel (bool apply)
{
    if (! isOpen ())
        return;

    auto& sequence = ctx.edits.sequence ();
    std::vector<NoteData> out;

    if (apply)
    {
        juce::String message;

        // The result is computed before anything is written. On failure the panel stays open with
        // the error and the notes are left as they are, so callers check isOpen to learn whether
        // the apply went through.
        if (! computeAdjustTiming (adjustTimingSettings, context (), selection, out, message))
        {
            adjustTimingError = message;
            panel->error = adjustTimingError;
            panel->repaint ();
            return;
        }
    }

    // The notes must be back at their base state before the snapshot below. Otherwise undo would
    // return to the last preview instead of to the notes as they were when the panel opened.
    sequence.beginBatch ();
    writeBack (selection.adjustTimingBaseNotes);
    sequence.endBatch ();

    if (apply)
    {
        sequence.pushUndoSnapshot ();
        sequence.beginBatch ();
        writeBack (out);
        sequence.endBatch ();

        // Runs after the batch has ended, once per changed note: linked notes follow, then
        // whatever depends on the kind of point that was moved. Whole notes need only the first
        // step.
        for (const auto& note : out)
        {
            sequence.syncSmartLinkedNotes (note.id);

            if (selection.adjustTimingTarget == AdjustTimingTarget::pitchPoints)
                pitchOps.refreshNoteAfterEdit (note.id);
            else if (selection.adjustTimingTarget == AdjustTimingTarget::expressionPoints)
                pitchOps.rerenderExpressionLfos (note.id);
        }

        // Reached only after a successful apply, so cancelled settings don't become the ones
        // repeatAdjustTiming uses.
        saveAdjustTimingSettings ();
    }

    dismiss ();
    ctx.edits.syncFromModel ();

    if (ctx.surface.isShowing ())
        ctx.surface.grabKeyboardFocus ();

    ctx.surface.repaint ();
}

void RollAdjustTiming::dismiss ()
{
    if (! isOpen ())
        return;

    // Read before the panel is deleted, so the next one opens with the same offset. The notes are
    // not touched here: closeAdjustTimingPanel has already written the state they should keep.
    adjustTimingPanelOffset = panel->offset;
    ctx.surface.removeChildComponent (panel.get ());
    panel.reset ();
    selection.adjustTimingBaseNotes.clear ();
    adjustTimingError.clear ();
    adjustTimingInfo.clear ();
    ctx.view.adjustTimingOpen = false;
    ctx.view.adjustTimingBaseNotes.clear ();
}

void RollAdjustTiming::step (int direction)
{
    if (! isOpen ())
        return;

    // When the step is refused, the field and the preview stay as they are.
    if (! stepAdjustTiming (adjustTimingSettings, context (), direction))
        return;

    panel->refreshAdjustTimingField ();
    previewAdjustTiming ();
}

bool RollAdjustTiming::repeatAdjustTiming ()
{
    // Empty saved settings mean there is nothing to repeat yet.
    if (AppSettings::instance ().adjustTimingLast.isEmpty ())
    {
        ctx.edits.showToast ("Adjust timing once first (right-click a note).", 4000);
        return false;
    }

    const auto& view = ctx.view;
    // Any selected point or segment makes this a point adjustment, even if notes are selected too.
    showAdjustTimingPanel (view.selectedPoints.empty () && view.selectedSegments.empty ()
                               ? AdjustTimingTarget::notes
                               : AdjustTimingTarget::pitchPoints);

    // Nothing was selected, and open has already shown its toast.
    if (! isOpen ())
        return false;

    // The mode is known only now, because opening loads the saved settings. Cancelling puts the
    // previewed notes back.
    if (adjustTimingSettings.mode == 1)
    {
        closeAdjustTimingPanel (false);
        ctx.edits.showToast ("Repeat works with Move by - open Adjust timing for Move to.", 4000);
        return false;
    }

    closeAdjustTimingPanel (true);

    // Still open means the apply failed; the panel stays up to show its error.
    if (isOpen ())
        return false;

    static const char* const units[] = {"ms", "ticks", "Grid", "1/16", "1/32", "1/64"};
    // The unit is clamped to the table, so 3 reads 1/16 and a stored 9 reads 1/64.
    ctx.edits.showToast ("Adjusted timing by " + formatTrimmedNumber (adjustTimingSettings.amount, 4) + " "
                             + units[juce::jlimit (0, 5, adjustTimingSettings.unit)],
                         4000);
    return true;
}

} // namespace quirkstave
