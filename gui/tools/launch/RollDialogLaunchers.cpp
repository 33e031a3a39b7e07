/*
 * Opens the Keyboard MIDI and Tune windows over the roll, applies tunings to notes or single pitch
 * points, and loads the playhead picture. The windows live in the shared holder, and their
 * callbacks first check that the roll's component still exists, because these launchers go with
 * it. For Tune, a launcher gathers the notes, sets the dialog's Apply and hands the dialog over to
 * be placed. Apply then finds the held dialog, takes an undo snapshot, changes the sequence,
 * remembers the choice and closes the window. The remembered choice is what the repeat command
 * reads.
 */
#include "gui/tools/launch/RollLaunchers.h"

#include "appearance/PlayheadPicture.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/tools/dialogs/KeyboardMidiDialog.h"
#include "gui/tools/launch/RollLaunchContext.h"
#include "gui/tools/launch/RollLauncherCalls.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "gui/tools/tuning/TuneDialog.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"
#include "tools/tuning/TuningApply.h"
#include "tools/tuning/TuningFiles.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

//============================================================================== Keyboard MIDI
void RollLaunchers::showKeyboardMidiDialog ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    calls.hideHelpBar ();
    // A reference to the holder's own pointer, so the move at the end fills it and a second call
    // finds the window and only raises it.
    auto& slot = parts.toolWindows.keyboardMidiDialog;
    if (slot != nullptr)
    {
        slot->toFront (true);
        return;
    }

    auto dialog = std::make_unique<KeyboardMidiDialog> ();
    // The dialog gets addresses, not copies, so a repaint after a setter is enough to show the new
    // state; the values must outlive the dialog.
    dialog->keyboardMidiOn = &calls.computerKeyboardMidiOn ();
    dialog->keyboardOctave = &calls.computerKeyboardOctave ();
    dialog->heldKeys = &calls.heldKeyboardNotes ();
    juce::Component::SafePointer<juce::Component> alive (&ctx.surface);
    dialog->onToggle = [this, alive] (bool on)
    {
        if (alive == nullptr)
            return;
        // Only a change from on to off releases notes, and it does so before the flag changes,
        // while the keyboard still counts as on.
        if (calls.computerKeyboardMidiOn () && ! on)
            calls.releaseAllPreviewNotes ();
        calls.setComputerKeyboardMidiOn (on);
        if (auto* d = parts.toolWindows.keyboardMidiDialog.get ())
            d->repaint ();
        ctx.surface.repaint ();
    };
    dialog->onOctaveChange = [this, alive] (int value)
    {
        if (alive == nullptr)
            return;
        // Held notes are released under the old octave, so none is still held when the new one
        // takes effect. A value of 9 is kept as 8.
        calls.releaseAllPreviewNotes ();
        calls.setComputerKeyboardOctave (juce::jlimit (0, 8, value));
        if (auto* d = parts.toolWindows.keyboardMidiDialog.get ())
            d->repaint ();
        ctx.surface.repaint ();
    };
    dialog->onClose = [this, alive]
    {
        if (alive == nullptr || parts.toolWindows.keyboardMidiDialog == nullptr)
            return;
        // This runs inside the dialog's own callback, so deleting the dialog here would destroy
        // the function being executed; the holder releases it later.
        parts.toolWindows.releaseLater (parts.toolWindows.keyboardMidiDialog);
        ctx.surface.repaint ();
    };

    const float s = currentUiScale ();
    const int w = (int) (380.0f * s), h = (int) (420.0f * s);
    // At scale 1 on a 1000 x 900 surface the window lands at x = 1000 - 380 - 20 = 600 and y = 900
    // - 420 - 70 = 410. On a surface too small for it, the minimum of 10 and 30 keeps the top left
    // corner in view.
    dialog->setBounds (juce::jmax (10, ctx.surface.getWidth () - w - 20),
                       juce::jmax (30, ctx.surface.getHeight () - h - 70), w, h);
    ctx.surface.addAndMakeVisible (*dialog);
    slot = std::move (dialog);
}

//============================================================================== Tune
namespace
{
bool twelveToneGrid (const RollLauncherCalls& calls)
{
    // Divisions of 0, 1 and 12 all count as the 12-note grid; 19 does not.
    const int division = calls.snapEdoDivisions ();
    return division < 2 || division == 12;
}

std::vector<TuningPreset> allTuningPresets ()
{
    // Built-in presets come first, so a search from the front finds a built-in one before a user's
    // preset of the same name and category.
    auto presets = builtInTuningPresets ();
    for (auto& user : readTuningFile ())
        presets.push_back (std::move (user));
    return presets;
}
} // namespace

// Takes ownership, so callers must set the notes and onApply before the move and reach the dialog
// through heldTuneDialog afterwards. They also drop any earlier Tune window first.
void RollLaunchers::openTuneDialog (std::unique_ptr<TuneDialog> dialog)
{
    juce::Component::SafePointer<juce::Component> alive (&ctx.surface);
    dialog->onCancel = [this, alive]
    {
        if (alive == nullptr)
            return;
        dropTuneDialog (false);
        ctx.surface.repaint ();
    };
    dialog->onToast = [this, alive] (const juce::String& text, int milliseconds)
    {
        if (alive != nullptr)
            ctx.edits.showToast (text, milliseconds);
    };
    const float s = currentUiScale ();
    const int w = (int) std::floor (460.0f * s), h = (int) std::floor (480.0f * s);
    dialog->setBounds (juce::jmax (10, ctx.surface.getWidth () - w - 20),
                       juce::jmax (30, (ctx.surface.getHeight () - h) / 2), w, h);
    // addChildComponent leaves visibility alone, so the dialog is made visible beforehand.
    dialog->setVisible (true);
    ctx.surface.addChildComponent (*dialog);
    parts.toolWindows.tuneDialog = std::move (dialog);
}

TuneDialog* RollLaunchers::heldTuneDialog () const
{
    // Gives null when the slot is empty as well as when it holds some other component, so callers
    // need a single check.
    return dynamic_cast<TuneDialog*> (parts.toolWindows.tuneDialog.get ());
}

void RollLaunchers::finishTune (const TuneDialog& dialog)
{
    rememberTune (dialog);
    dropTuneDialog (false); // deleted on a posted call: the dialog outlives this
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

void RollLaunchers::dropTuneDialog (bool now)
{
    auto& slot = parts.toolWindows.tuneDialog;
    if (slot == nullptr)
        return;
    // Immediate deletion is for a launcher replacing an old window. Apply and Cancel pass false
    // because they run inside the dialog's own callback and may still use it.
    if (now)
    {
        ctx.surface.removeChildComponent (slot.get ());
        slot.reset ();
    }
    else
        parts.toolWindows.deleteLater (slot);
}

// Moves one point to the tuned pitch nearest its present semitone, keeping its time. With nn 60
// and p 3.9 the target is 64; an offset of -14 cents gives p = 64 - 60 - 0.14 = 3.86. The point is
// read from the cached notes, so callers sync the cache first; a note or index that no longer
// exists is skipped.
void RollLaunchers::retunePoint (int id, int index, int root, const TuningPreset& preset, double reference)
{
    const auto* note = ctx.edits.findCachedNote (id);
    if (note == nullptr || index < 0 || index >= (int) note->PP.size ())
        return;
    const auto& point = note->PP[(size_t) index];
    const int target = juce::roundToInt (note->nn + point.p);
    const double cents = preset.centsOffset (target, root, reference);
    ctx.edits.sequence ().movePitchPoint (id, index, point.t, target - note->nn + cents / 100.0);
}

void RollLaunchers::rememberTune (const TuneDialog& dialog)
{
    lastTune.valid = true;
    lastTune.preset = dialog.chosenPreset ();
    // The dialog's root ids start at 1 and the tuning code takes roots from 0, so id 1 becomes
    // root 0.
    lastTune.root = dialog.rootId () - 1;
    lastTune.reference = dialog.referenceHz;
    lastTune.fixedRoot = ! dialog.autoRoot;
}

void RollLaunchers::showTuneDialog ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& view = ctx.view;
    // A set, so a note that is selected and also has selected points counts once.
    std::set<int> targets (view.selectedNoteIds);
    for (const auto& [id, index] : view.selectedPoints)
        targets.insert (id), juce::ignoreUnused (index);
    if (targets.empty ())
        return;
    if (! twelveToneGrid (calls))
    {
        ctx.edits.showToast (
            "Tune works on the 12-note grid. On an EDO grid, use Tuning Snap with a scale of the grid's size", 4000);
        return;
    }
    dropTuneDialog (true);

    std::vector<NoteData> kept;
    for (const auto& note : ctx.edits.sequence ().getNotesCopy ())
        if (targets.count (note.id) > 0)
            kept.push_back (note);
    if (kept.empty ())
        return;

    auto dialog = std::make_unique<TuneDialog> ();
    dialog->setNotes (kept);

    // Points of selected notes are left out, since those notes are tuned whole and their points
    // would otherwise be tuned twice. With note 5 selected and points (5, 1) and (8, 0), only (8,
    // 0) remains.
    const std::set<int> selection (view.selectedNoteIds);
    std::vector<std::pair<int, int>> points;
    for (const auto& point : view.selectedPoints)
        if (selection.count (point.first) == 0)
            points.push_back (point);

    juce::Component::SafePointer<juce::Component> alive (&ctx.surface);
    // The selection, points and notes are captured by value, so Apply works on what was selected
    // at opening even if the selection has changed since.
    dialog->onApply = [this, alive, selection, points, kept]
    {
        auto* d = alive != nullptr ? heldTuneDialog () : nullptr;
        if (d == nullptr || ! twelveToneGrid (calls))
            return; // an EDO grid since opening: the dialog stays and nothing changes
        const auto* preset = d->selectedPresetPointer ();
        if (preset == nullptr)
            return;
        const int root = d->rootId () - 1;
        const bool autoRoot = d->autoRoot;
        auto& sequence = ctx.edits.sequence ();
        // Taken once, ahead of both the note and the point changes, so a single undo takes back
        // everything.
        sequence.pushUndoSnapshot ();
        if (! selection.empty ())
            applyTuningToNotes (sequence, selection, *preset, ! autoRoot, root, d->referenceHz);
        if (! points.empty ())
        {
            // The whole-note tuning above changed the sequence, while the point code below reads
            // cached notes.
            ctx.edits.syncFromModel ();
            for (const auto& [id, index] : points)
            {
                int pointRoot = root;
                const auto* owner = ctx.edits.findCachedNote (id);
                if (autoRoot && preset->rootDependent && owner != nullptr && index >= 0
                    && index < (int) owner->PP.size ())
                {
                    // The point's t is a fraction of its note: start 4, length 2 and t 0.5 give
                    // beat 5. A point at t 1 lies on the note's end, which endInclusive reports
                    // with a small tolerance for rounding. The root is then looked up among the
                    // notes kept from opening.
                    const double beat = owner->start + owner->PP[(size_t) index].t * owner->len;
                    const bool endInclusive = owner->len > 0.0 && beat >= owner->endBeat () - 1e-9;
                    pointRoot = soundingPitchAt (kept, beat, id, 0.0, endInclusive);
                }
                retunePoint (id, index, pointRoot, *preset, d->referenceHz);
            }
        }
        finishTune (*d);
    };
    openTuneDialog (std::move (dialog));
}

void RollLaunchers::showTuneDialogForPoints ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto selected = ctx.view.selectedPoints;
    if (selected.empty ())
        return;
    dropTuneDialog (true);

    const auto notes = ctx.edits.sequence ().getNotesCopy ();
    std::vector<NoteData> pointNotes;
    for (const auto& [id, index] : selected)
    {
        const auto owner =
            std::find_if (notes.begin (), notes.end (), [id = id] (const NoteData& n) { return n.id == id; });
        if (owner == notes.end () || index < 0 || index >= (int) owner->PP.size ())
            continue;
        // Each point is shown to the dialog as a note of zero length at the point's beat and
        // nearest semitone: nn 60 with p 2.2 becomes 62. Points of one note share its id.
        NoteData pointNote;
        pointNote.nn = juce::roundToInt (owner->nn + owner->PP[(size_t) index].p);
        pointNote.id = owner->id;
        pointNote.start = owner->start + owner->PP[(size_t) index].t * owner->len;
        pointNote.len = 0.0;
        pointNotes.push_back (pointNote);
    }
    if (pointNotes.empty ())
        return;

    auto dialog = std::make_unique<TuneDialog> ();
    dialog->fixedRootOnly = true; // points are tuned with the chosen root
    dialog->setNotes (pointNotes);
    juce::Component::SafePointer<juce::Component> alive (&ctx.surface);
    dialog->onApply = [this, alive, selected]
    {
        auto* d = alive != nullptr ? heldTuneDialog () : nullptr;
        const auto* preset = d != nullptr ? d->selectedPresetPointer () : nullptr;
        if (preset == nullptr)
            return;
        ctx.edits.sequence ().pushUndoSnapshot ();
        ctx.edits.syncFromModel ();
        for (const auto& [id, index] : selected)
            retunePoint (id, index, d->rootId () - 1, *preset, d->referenceHz);
        finishTune (*d);
    };
    openTuneDialog (std::move (dialog));
}

void RollLaunchers::repeatLastTune ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! lastTune.valid)
        return;
    const auto& view = ctx.view;
    // A selected point brings in its whole note here; points are not tuned singly on a repeat.
    std::set<int> targets (view.selectedNoteIds);
    for (const auto& point : view.selectedPoints)
        targets.insert (point.first);
    if (targets.empty ())
        return;
    // The preset is found again by name and category: the user's tunings may have changed.
    const auto presets = allTuningPresets ();
    const auto preset =
        std::find_if (presets.begin (), presets.end (),
                      [this] (const TuningPreset& p)
                      { return p.name == lastTune.preset.name && p.category == lastTune.preset.category; });
    // Checked before the undo snapshot, so a preset that is gone leaves no empty undo step.
    if (preset == presets.end ())
        return;
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    applyTuningToNotes (sequence, targets, *preset, lastTune.fixedRoot, lastTune.root, lastTune.reference);
    ctx.edits.syncFromModel ();
    ctx.surface.repaint ();
}

//============================================================================== the playhead picture
void RollLaunchers::choosePlayheadImage ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    juce::Component::SafePointer<juce::Component> alive (&ctx.surface);
    // Shared by the override and the real chooser. A cancelled chooser yields an empty file, which
    // fails the existence check and keeps the current picture.
    auto take = [this, alive] (const juce::File& file)
    {
        if (alive == nullptr || ! file.existsAsFile ())
            return;
        parts.playheadPicture.loadPlayheadImage (file);
        alive->repaint ();
    };
    if (pictureChooserOverride)
    {
        pictureChooserOverride (take);
        return;
    }
    // Held as a member because launchAsync returns at once and the chooser must live until its
    // callback runs.
    playheadChooser = std::make_unique<juce::FileChooser> ("Choose a playhead picture", juce::File (),
                                                           "*.png;*.jpg;*.jpeg;*.gif;*.svg", true);
    playheadChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [take] (const juce::FileChooser& chooser) { take (chooser.getResult ()); });
}

} // namespace quirkstave
