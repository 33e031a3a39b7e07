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
    c.tempoBpm = tempoBpmOrDefault (ctx.host () != nullptr ? ctx.host ()->tempoBpm () : 0.0);
    c.timeSigNumerator = ctx.calls.viewSettings ().timeSigNumerator;
    c.timeSigDenominator = ctx.calls.viewSettings ().timeSigDenominator;
    const double startBar = tick.playbackStartBar;
    c.startBar = std::isfinite (startBar) ? juce::jlimit (1.0, 100000.0, startBar) : 1.0;
    c.gridStepBeats = viewCalls.gridStepBeats ();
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

    if (isOpen ())
        close (false);

    selection = {};
    selection.target = target;
    const auto& view = ctx.view;
    std::set<int> ids;

    if (target == AdjustTimingTarget::pitchPoints)
    {
        selection.points = view.selectedPoints;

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

        if (view.focusedNoteId >= 0)
            ids.insert (view.focusedNoteId);
    }

    for (const auto& note : ctx.view.notes)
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
    selection.lane = lane >= 1 && lane <= 3 ? lane : 1;

    for (const int index : pointIndices)
        selection.points.insert ({noteId, index});

    if (noteId >= 0)
        if (const auto* note = ctx.edits.findCachedNote (noteId))
            selection.baseNotes.push_back (*note);

    open ();
}

void RollAdjustTiming::open ()
{
    if (selection.baseNotes.empty ())
    {
        ctx.edits.showToast ("Select notes or points first.", 4000);
        return;
    }

    loadSettings ();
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

    if (settings.mode == 1 || settings.positionText.isEmpty ())
        settings.positionText = panel->defaultPositionText ();

    panel->onPreview = [this] { preview (); };
    panel->onClose = [this] (bool apply)
    {
        // The panel's own handlers call this: it is deleted on the next turn, not under them.
        juce::Component::SafePointer<juce::Component> rollAlive (&ctx.surface);
        std::weak_ptr<bool> weak = alive;
        juce::MessageManager::callAsync (
            [this, weak, rollAlive, apply]
            {
                if (weak.lock () != nullptr && rollAlive != nullptr)
                    close (apply);
            });
    };
    panel->onStep = [this] (int direction) { step (direction); };
    // The panel covers the roll: the roll's hover beside the panel shows through it.
    panel->onMoveBeside = [this] (juce::Point<float> p)
    {
        if (! viewCalls.hoverBesideOverlays (p))
            return false;
        panel->setMouseCursor (ctx.surface.getMouseCursor ());
        return true;
    };
    panel->setBounds (ctx.surface.getLocalBounds ());
    ctx.surface.addAndMakeVisible (*panel);
    panel->toFront (true);

    auto& view = ctx.view;
    view.adjustTimingOpen = true;
    view.adjustTimingMode = (int) selection.target;
    view.adjustTimingSnapshot = selection.baseNotes;
    panel->refreshField ();
    preview ();

    std::weak_ptr<bool> weak = alive;
    juce::Timer::callAfterDelay (50,
                                 [this, weak]
                                 {
                                     if (weak.lock () != nullptr && panel != nullptr && panel->isShowing ())
                                         panel->field.grabKeyboardFocus ();
                                 });
}

void RollAdjustTiming::writeBack (const std::vector<NoteData>& notes)
{
    NoteSequence::ScopedEdit edit (ctx.edits.sequence ());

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
    info = ok && message == "~" ? juce::String (adjustTimingStoppedInfo) : juce::String ();

    auto& sequence = ctx.edits.sequence ();
    sequence.beginBatch ();
    writeBack (selection.baseNotes);

    if (ok)
        writeBack (out);

    sequence.endBatch ();
    panel->error = error;
    panel->info = info;
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollAdjustTiming::close (bool apply)
{
    if (! isOpen ())
        return;

    auto& sequence = ctx.edits.sequence ();
    std::vector<NoteData> out;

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
                pitchOps.refreshNoteAfterEdit (note.id);
            else if (selection.target == AdjustTimingTarget::expressionPoints)
                pitchOps.rerenderExpressionLfos (note.id);
        }

        saveSettings ();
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

    panelOffset = panel->offset;
    ctx.surface.removeChildComponent (panel.get ());
    panel.reset ();
    selection.baseNotes.clear ();
    error.clear ();
    info.clear ();
    ctx.view.adjustTimingOpen = false;
    ctx.view.adjustTimingSnapshot.clear ();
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
        ctx.edits.showToast ("Adjust timing once first (right-click a note).", 4000);
        return false;
    }

    const auto& view = ctx.view;
    show (view.selectedPoints.empty () && view.selectedSegments.empty () ? AdjustTimingTarget::notes
                                                                         : AdjustTimingTarget::pitchPoints);

    if (! isOpen ())
        return false;

    if (settings.mode == 1)
    {
        close (false);
        ctx.edits.showToast ("Repeat works with Move by - open Adjust timing for Move to.", 4000);
        return false;
    }

    close (true);

    if (isOpen ())
        return false;

    static const char* const units[] = {"ms", "ticks", "Grid", "1/16", "1/32", "1/64"};
    ctx.edits.showToast ("Adjusted timing by " + formatTrimmedNumber (settings.amount, 4) + " "
                             + units[juce::jlimit (0, 5, settings.unit)],
                         4000);
    return true;
}

} // namespace quirkstave
