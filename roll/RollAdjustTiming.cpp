/*
 * Moves notes, pitch points or expression points in time from a panel laid over the piano roll.
 * Opening copies the affected notes as a baseline, and each preview restores that baseline before
 * writing the computed result, so successive previews do not add up. Closing puts the baseline
 * back once more and, when applying, takes an undo snapshot before the final write. Repeat sends
 * the stored settings through the same open and close path without waiting for the user.
 */
#include "roll/RollAdjustTiming.h"

#include "model/ThreadContract.h"
#include "roll/PianoRollEditor.h"
#include "settings/AppSettings.h"
#include "tools/timing/windows/AdjustTimingPanel.h"

#include <cmath>

namespace quirkstave
{

RollAdjustTiming::RollAdjustTiming (PianoRollEditor& r) noexcept : roll (r) {}

RollAdjustTiming::~RollAdjustTiming ()
{
    *alive = false;
}

AdjustTimingContext RollAdjustTiming::context () const
{
    AdjustTimingContext c;
    c.tempoBpm = tempoBpmOrDefault (roll.getHost () != nullptr ? roll.getHost ()->tempoBpm () : 0.0);
    c.timeSigNumerator = roll.timeSigNumerator;
    c.timeSigDenominator = roll.timeSigDenominator;
    const double startBar = roll.tick.playbackStartBar;
    // The finite check comes first because NaN fails both comparisons in the clamp and would pass
    // through it. A start bar of 0.5 becomes 1.0, as does infinity.
    c.startBar = std::isfinite (startBar) ? juce::jlimit (1.0, 100000.0, startBar) : 1.0;
    c.gridStepBeats = roll.gridStepBeats ();
    return c;
}

void RollAdjustTiming::loadSettings ()
{
    readAdjustTimingSettingsText (AppSettings::instance ().adjustTimingLast, settings);
}

void RollAdjustTiming::saveSettings () const
{
    auto& app = AppSettings::instance ();
    app.adjustTimingLast = adjustTimingSettingsText (settings);
    app.save ();
}

void RollAdjustTiming::show (AdjustTimingTarget target)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;

    // An open session is cancelled first, which puts its baseline back; otherwise the new baseline
    // would be copied from previewed notes.
    if (isOpen ())
        close (false);

    selection = {};
    selection.target = target;
    const auto& view = roll.rollView;
    std::set<int> ids;

    if (target == AdjustTimingTarget::pitchPoints)
    {
        selection.points = view.selectedPoints;

        // A segment is stored under the index of its first point, so both ends go in. The set
        // merges shared ends: segments 2 and 3 of one note give points 2, 3 and 4.
        for (const auto& [id, index] : view.selectedSegments)
        {
            selection.points.insert ({id, index});
            selection.points.insert ({id, index + 1});
        }

        for (const auto& point : selection.points)
            ids.insert (point.first);
    }
    else
    {
        ids = view.selectedNoteIds;

        // The focused note takes part even when it is outside the selected set; a negative id
        // means there is none.
        if (view.focusedNoteId >= 0)
            ids.insert (view.focusedNoteId);
    }

    for (const auto& note : roll.getNotes ())
        if (ids.count (note.id) != 0)
            selection.baseNotes.push_back (note);

    open ();
}

void RollAdjustTiming::showForExpressionPoints (int noteId, const std::set<int>& pointIndices, int lane)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;

    if (isOpen ())
        close (false);

    selection = {};
    selection.target = AdjustTimingTarget::expressionPoints;
    // Lanes outside 1 to 3 fall back to 1 instead of the nearest lane, so 4 gives 1, not 3.
    selection.lane = lane >= 1 && lane <= 3 ? lane : 1;

    for (const int index : pointIndices)
        selection.points.insert ({noteId, index});

    // A negative or unknown id leaves the baseline empty, and open () then shows its toast instead
    // of a panel.
    if (noteId >= 0)
        if (const auto* note = roll.findCachedNote (noteId))
            selection.baseNotes.push_back (*note);

    open ();
}

// Expects the caller to have filled the selection and closed any earlier session.
void RollAdjustTiming::open ()
{
    if (selection.baseNotes.empty ())
    {
        roll.showToast ("Select notes or points first.", 4000);
        return;
    }

    loadSettings ();
    // The huge start value lets the first note set the minimum. Notes at 4 with length 1 and at 2
    // with length 4 give an earliest start of 2 and a latest end of 6.
    double earliest = 1e300, latest = 0.0;

    for (const auto& note : selection.baseNotes)
    {
        earliest = std::min (earliest, note.start);
        latest = std::max (latest, note.start + note.len);
    }

    error.clear ();
    info.clear ();
    panel = std::make_unique<AdjustTimingPanel> (settings, [this] { return context (); });
    panel->target = selection.target;
    panel->count = selection.target == AdjustTimingTarget::notes ? (int) selection.baseNotes.size ()
                                                                 : (int) selection.points.size ();
    panel->earliestStart = earliest;
    panel->latestEnd = latest;
    panel->offset = panelOffset;

    // Mode 1 gets a fresh default position at each opening, while the other modes keep the stored
    // text unless it is empty.
    if (settings.mode == 1 || settings.positionText.isEmpty ())
        settings.positionText = panel->defaultPositionText ();

    panel->onPreview = [this] { preview (); };
    panel->onClose = [this] (bool apply)
    {
        // The panel's own handlers call this: it is deleted on the next turn, not under them.
        juce::Component::SafePointer<juce::Component> rollAlive (&roll);
        std::weak_ptr<bool> weak = alive;
        juce::MessageManager::callAsync (
            [this, weak, rollAlive, apply]
            {
                if (weak.lock () != nullptr && rollAlive != nullptr)
                    close (apply);
            });
    };
    panel->onStep = [this] (int direction) { step (direction); };
    panel->setBounds (roll.getLocalBounds ());
    roll.addAndMakeVisible (*panel);
    panel->toFront (true);

    auto& view = roll.rollView;
    view.adjustTimingOpen = true;
    view.adjustTimingMode = (int) selection.target;
    view.adjustTimingSnapshot = selection.baseNotes;
    panel->refreshField ();
    // The stored settings take effect on screen at once, before the user touches a control.
    preview ();

    std::weak_ptr<bool> weak = alive;
    // The panel may be closed during the 50 ms wait, so it is checked again, after the weak
    // pointer shows that this object can still be used.
    juce::Timer::callAfterDelay (50,
                                 [this, weak]
                                 {
                                     if (weak.lock () != nullptr && panel != nullptr && panel->isShowing ())
                                         panel->field.grabKeyboardFocus ();
                                 });
}

// Overwrites whole notes by id and publishes once at the end. Ids no longer in the sequence are
// skipped, so a deleted note is not brought back.
void RollAdjustTiming::writeBack (const std::vector<NoteData>& notes)
{
    NoteSequence::ScopedEdit edit (roll.getSequence ());

    for (const auto& copy : notes)
        if (auto* note = edit.findNoteForEdit (copy.id))
            *note = copy;

    edit.publish ();
}

void RollAdjustTiming::preview ()
{
    if (! isOpen ())
        return;

    std::vector<NoteData> out;
    juce::String message;
    const bool ok = computeAdjustTiming (settings, context (), selection, out, message);
    error = ok ? juce::String () : message;
    // On success the message "~" is a marker that selects the stopped text; on failure the message
    // is itself the error.
    info = ok && message == "~" ? juce::String (adjustTimingStoppedInfo) : juce::String ();

    auto& sequence = roll.getSequence ();
    // Restore and result share one batch. After a move of 10 and then 20, the note sits 20 from
    // its baseline, not 30; if the computation fails, the plain baseline is shown.
    sequence.beginBatch ();
    writeBack (selection.baseNotes);

    if (ok)
        writeBack (out);

    sequence.endBatch ();
    panel->error = error;
    panel->info = info;
    roll.syncFromModel ();
    roll.repaint ();
}

void RollAdjustTiming::close (bool apply)
{
    if (! isOpen ())
        return;

    auto& sequence = roll.getSequence ();
    std::vector<NoteData> out;

    // The result is computed before any note is written, so a failure leaves the panel open with
    // its error. repeat () relies on this to detect failure.
    if (apply)
    {
        juce::String message;

        if (! computeAdjustTiming (settings, context (), selection, out, message))
        {
            error = message;
            panel->error = error;
            panel->repaint ();
            return;
        }
    }

    // The baseline must be back before the undo snapshot, or undo would return to the previewed
    // notes.
    sequence.beginBatch ();
    writeBack (selection.baseNotes);
    sequence.endBatch ();

    if (apply)
    {
        sequence.pushUndoSnapshot ();
        sequence.beginBatch ();
        writeBack (out);
        sequence.endBatch ();

        for (const auto& note : out)
        {
            sequence.syncSmartLinkedNotes (note.id);

            if (selection.target == AdjustTimingTarget::pitchPoints)
                roll.pitchOps.refreshNoteAfterEdit (note.id);
            else if (selection.target == AdjustTimingTarget::expressionPoints)
                roll.pitchOps.rerenderExpressionLfos (note.id);
        }

        // Settings are stored only on apply; after a cancel, the next opening reloads the earlier
        // ones.
        saveSettings ();
    }

    dismiss ();
    roll.syncFromModel ();

    if (roll.isShowing ())
        roll.grabKeyboardFocus ();

    roll.repaint ();
}

// Tears down the panel and session state without touching the notes, so close () has to restore or
// write them first.
void RollAdjustTiming::dismiss ()
{
    if (! isOpen ())
        return;

    // The offset is read while the panel still exists, and the next panel opens with it.
    panelOffset = panel->offset;
    roll.removeChildComponent (panel.get ());
    panel.reset ();
    selection.baseNotes.clear ();
    error.clear ();
    info.clear ();
    roll.rollView.adjustTimingOpen = false;
    roll.rollView.adjustTimingSnapshot.clear ();
}

void RollAdjustTiming::step (int direction)
{
    if (! isOpen ())
        return;

    if (! stepAdjustTiming (settings, context (), direction))
        return;

    panel->refreshField ();
    preview ();
}

bool RollAdjustTiming::repeat ()
{
    if (AppSettings::instance ().adjustTimingLast.isEmpty ())
    {
        roll.showToast ("Adjust timing once first (right-click a note).", 4000);
        return false;
    }

    const auto& view = roll.rollView;
    show (view.selectedPoints.empty () && view.selectedSegments.empty () ? AdjustTimingTarget::notes
                                                                         : AdjustTimingTarget::pitchPoints);

    if (! isOpen ())
        return false;

    // The mode can be checked only now, since show () is what loads the stored settings.
    if (settings.mode == 1)
    {
        close (false);
        roll.showToast ("Repeat works with Move by - open Adjust timing for Move to.", 4000);
        return false;
    }

    close (true);

    // A panel still open after close (true) means the computation failed and nothing was applied.
    if (isOpen ())
        return false;

    static const char* const units[] = {"ms", "ticks", "Grid", "1/16", "1/32", "1/64"};
    // The settings outlive the panel, so they can still be read here. The clamp keeps the unit
    // inside the table: 0 gives "ms", 9 would give "1/64".
    roll.showToast ("Adjusted timing by " + formatTrimmedNumber (settings.amount, 4) + " "
                        + units[juce::jlimit (0, 5, settings.unit)],
                    4000);
    return true;
}

} // namespace quirkstave
