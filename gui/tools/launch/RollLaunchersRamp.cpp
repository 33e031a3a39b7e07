/*
 * Applies a ramp to the pitch curves and spans of the selected notes, either through a window with
 * live preview or at once through quickRamp. rampOriginals keeps each note's id, points, start and
 * length from the moment the window opens, and previewRamp and applyRamp both compute from it, so
 * a new setting replaces the last one's effect. applyRamp restores the originals before its undo
 * snapshot, while cancelRamp restores them and takes none. All three ways of ramping end in
 * rampOne.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/tools/generators/RampDialog.h"
#include "gui/tools/launch/LaunchSelection.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollLauncherCalls.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "model/CurveMath.h"
#include "model/NoteSequence.h"
#include "processor/RollHost.h"
#include "tools/edits/JoinNotes.h"

namespace quirkstave
{

using launching::selectedCachedNotes;

// The divisor is a double, so the result keeps its fraction: a hash of 13107 gives 0.2.
double rampDepthFactor (std::uint32_t key) noexcept
{
    return joinHash (key) / 65535.0;
}

// Reads the note from the saved copy and never from the model, so calling it again for the same
// note overwrites the earlier ramp instead of ramping it twice.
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

// Leaves rampOriginals filled, because applyRamp goes on to ramp from it; callers that are done
// clear it themselves.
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

    // selectedCachedNotes reads from the view, so the view has to catch up with the restored model
    // before the notes are saved.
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

    // The ramp starts out no longer than the first saved note: a time of 1.0 on a note of length
    // 0.5 opens as 0.5.
    if (dialog->previewLength < dialog->time)
        dialog->time = dialog->previewLength;

    // onPreview is assigned further down, so setting up the controls here cannot reach
    // previewRamp.
    dialog->timeSlider.setValue (dialog->time, juce::dontSendNotification);
    dialog->updateTimeReadout ();
    dialog->updatePreview ();

    if (RollTransportHost* host = ctx.host ())
    {
        dialog->tempoBpm = host->tempoBpm ();
        dialog->updateTimeReadout ();
    }

    // The placed ramp is the window's own preview; the roll ramps its saved notes itself.
    dialog->onPreview = [this] (std::vector<PitchPoint>) { previewRamp (); };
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

    // The multiplication binds before the XOR and wraps at 32 bits, so index 0 uses the seed
    // itself as its key and index 1 uses 0x9E3779B1 ^ seed. applyRamp builds the same keys in the
    // same order, which makes the applied depths match those previewed.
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
    // Keeps the fields that setRamp is not given, such as randomDepth; keptRamp later joins the
    // two halves.
    lastRamp = settings;
    lastRamp.seed = 0;
    viewSettings ().setRamp ({settings.depth, settings.time, settings.extend, settings.atEnd}); // saved with the sketch
    auto& sequence = ctx.edits.sequence ();
    // Must come before the snapshot, or undo would bring back the previewed ramp.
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

// The four values stored in the view settings override those in lastRamp, and the rest comes from
// the last Apply.
RampSettings RollLaunchers::keptRamp () const
{
    auto settings = lastRamp;
    const auto& kept = viewSettings ().getRamp ();
    settings.depth = kept.d;
    settings.time = kept.t;
    settings.extend = kept.ext;
    settings.atEnd = kept.end;
    settings.seed = 0;
    return settings;
}

void RollLaunchers::quickRamp ()
{
    if (ctx.view.selectedNoteIds.empty ())
        return;

    ctx.edits.syncFromModel ();
    const auto settings = keptRamp ();
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    sequence.beginBatch ();

    // Notes shorter than 0.001 are left alone. The random key comes from the note's id, not its
    // place in the selection, so a note keeps its key whatever else is selected.
    for (const auto& note : selectedCachedNotes (ctx.view))
        if (note.len >= 0.001)
            rampOne ({note.id, note.PP, note.start, note.len}, settings,
                     settings.randomDepth ? rampDepthFactor ((std::uint32_t) note.id * 0x9E3779B1u) : 1.0);

    sequence.endBatch ();
    ctx.edits.syncFromModel ();
}

} // namespace quirkstave
