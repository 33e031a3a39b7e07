/*
 * Turns pointer presses, drags and releases into changes of the settings modals. A press function
 * returns false while its modal is closed; while it is open, the press is tested against the
 * rectangles in the modal's record and true comes back, even when nothing was hit. A press on a
 * slider writes a first value and sets that record's heldSlider; drag then carries the slider
 * until release lets go of it. The two modals with text fields read them when a button applies
 * them and then close, which clears the typed text.
 */
#include "gui/roll/pointer/SettingsModalClicks.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollCallbacks.h"
#include "gui/roll/RollModals.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/RollTick.h"
#include "gui/roll/pointer/RecordArmClicks.h"
#include "gui/roll/pointer/RollMenus.h"
#include "settings/AppSettings.h"
#include "sketch/NoteValidation.h"

namespace quirkstave
{

namespace
{
// An empty rectangle is never hit, so a part that has not been laid out cannot take a press.
bool in (juce::Rectangle<float> r, juce::Point<float> p)
{
    return ! r.isEmpty () && r.contains (p);
}
} // namespace

// A track at x 100 and 200 wide turns a press at 150 into 0.25 and one at 350 into 1. The width
// counts as at least 1, so an empty track does not divide by zero.
float SettingsModalClicks::fraction (juce::Rectangle<float> track, float x)
{
    return juce::jlimit (0.0f, 1.0f, (x - track.getX ()) / juce::jmax (1.0f, track.getWidth ()));
}

//============================================================================== Stretch MIDI to BPM
void SettingsModalClicks::closeStretchToBpm ()
{
    menus.overlays.stretchToBpm = false;
    // The callback goes with the texts, which frees whatever it captured. Each opening has to hand
    // over a new one, as applyStretch skips an empty one.
    stretch.recordedText = stretch.performedText = {};
    stretch.apply = nullptr;
    modals.dropClosedFields ();
    ctx.surface.repaint ();
}

void SettingsModalClicks::applyStretch (bool setTempo)
{
    // Text with any character but digits and dots reads as 0, and so does an empty field. "-120"
    // or "120 bpm" therefore fails the test for at least 1 below.
    const auto number = [] (const juce::String& text)
    { return text.trim ().containsOnly ("0123456789.") ? text.trim ().getDoubleValue () : 0.0; };
    // Without both fields, the texts already in the record are used.
    if (modals.fromField != nullptr && modals.toField != nullptr)
    {
        stretch.recordedText = modals.fromField->getText ();
        stretch.performedText = modals.toField->getText ();
    }
    const double recorded = number (stretch.recordedText), performed = number (stretch.performedText);
    // Refused, not done: a sketch read back drops a note that starts or lasts past what it keeps, so
    // a stretch that takes a note there would lose it at the next reload.
    const auto losesANote = [this] (double factor)
    {
        // Only a note that is kept now and would not be kept afterwards counts, so one already out
        // of range does not block the stretch. Lengths are tested with a floor of 1/64.
        for (const auto& n : ctx.view.notes)
            if (keepsNoteTiming (n.start, n.len)
                && ! keepsNoteTiming (n.start * factor, juce::jmax (n.len * factor, 1.0 / 64.0)))
                return true;
        return false;
    };
    // The tempos are tested first, so the division never sees a recorded tempo of 0. Recorded 120
    // and performed 90 give a factor of 0.75, which takes a note from beat 8 to beat 6.
    if (recorded >= 1.0 && performed >= 1.0 && losesANote (performed / recorded))
        ctx.edits.showToast ("That stretch would move notes past what a saved sketch keeps", 4000);
    else if (recorded >= 1.0 && performed >= 1.0)
    {
        if (stretch.apply)
            stretch.apply (recorded, performed, setTempo);
    }
    else
    {
        ctx.edits.showToast ("Stretch needs two tempos above 1 BPM", 4000);
    }
    // Closes after a refusal too. It has to come last, since it clears the callback and both
    // texts.
    closeStretchToBpm ();
}

bool SettingsModalClicks::pressStretch (juce::Point<float> p)
{
    if (! menus.overlays.stretchToBpm)
        return false;
    if (in (stretch.stretch, p))
        applyStretch (false);
    else if (in (stretch.stretchAndSetTempo, p))
        applyStretch (true);
    else if (in (stretch.cancel, p) || in (stretch.closeBox, p) || ! stretch.frame.contains (p))
        closeStretchToBpm ();
    // A press inside the frame that hits no button is still taken, so it does not reach what lies
    // beneath.
    return true;
}

//============================================================================== Playback Settings
void SettingsModalClicks::closePlayback ()
{
    ctx.panels.playbackSettingsOpen = false;
    // Only the typed texts go; the applied start bar and loop count stay as they are.
    playback.startBarText = playback.loopCountText = {};
    modals.dropClosedFields ();
    ctx.surface.repaint ();
}

void SettingsModalClicks::applyPlayback ()
{
    if (modals.startBarField != nullptr && modals.loopCountField != nullptr)
    {
        playback.startBarText = modals.startBarField->getText ();
        playback.loopCountText = modals.loopCountField->getText ();
    }
    const auto startBar = playback.startBarText.trim ();
    // Empty text, words, or a number below 1 leave the earlier start bar in place. A fraction such
    // as 2.5 is accepted.
    if (const double bar = startBar.getDoubleValue (); startBar.isNotEmpty () && std::isfinite (bar) && bar >= 1.0)
        tick.playbackStartBar = bar;
    // Beat 0 lies at the start bar: the readouts and the trigger list count bars from it.
    ctx.calls.viewSettings ().firstBarNumber = tick.playbackStartBar;
    // Called on each apply, also when the text was refused; it then gets the earlier start bar
    // again.
    if (outside.startBarChanged)
        outside.startBarChanged (tick.playbackStartBar);
    const auto count = playback.loopCountText.trim ();
    const double loops = count.getDoubleValue ();
    // Unlike the start bar, a count that cannot be used does not keep the old value: empty text,
    // "abc" and 0.5 all become 0, which is endless, while 2.5 stays 2.5. The negated comparison
    // also turns a NaN into 0.
    playback.loopCount = count.isEmpty () || ! (loops >= 1.0) || ! std::isfinite (loops) ? 0.0 : loops;
    if (outside.loopCountChanged)
        outside.loopCountChanged (playback.loopCount);
    closePlayback ();
}

bool SettingsModalClicks::pressPlayback (juce::Point<float> p)
{
    if (! ctx.panels.playbackSettingsOpen)
        return false;
    if (in (playback.apply, p))
    {
        applyPlayback ();
    }
    else if (in (playback.cancel, p) || in (playback.closeBox, p) || ! playback.frame.contains (p))
    {
        closePlayback ();
    }
    return true;
}

//============================================================================== MPE Expression Defaults
void SettingsModalClicks::setExpressionDefault (int slider, float f)
{
    auto& defaults = design.expressionDefaults;
    // The order must match the sliders array: pressure, slide, pan. The index and the value are
    // both clamped before the write.
    double* const values[] = {&defaults.manualPressure, &defaults.manualSlide, &defaults.manualPan};
    *values[juce::jlimit (0, 2, slider)] = juce::jlimit (0.0f, 1.0f, f);
    ctx.surface.repaint ();
}

bool SettingsModalClicks::pressExpressionDefaults (juce::Point<float> p)
{
    auto& open = menus.overlays.mpeDefaults;
    if (! open)
        return false;
    auto& d = expressionDefaults;
    auto& mode = design.expressionDefaults.mode;
    if (in (d.closeBox, p) || ! d.frame.contains (p))
    {
        open = false;
    }
    else if (in (d.modeAuto, p) || in (d.modeManual, p))
    {
        // The mode is held in two places, the note design and the menus, and both have to change
        // together.
        mode = in (d.modeManual, p) ? 1 : 0;
        menus.expressionDefaultsMode = mode;
    }
    else if (mode == 1)
    {
        // Reached in manual mode only; in auto mode a press on a track does nothing. The value
        // jumps to the press at once, and drag goes on from there.
        for (int i = 0; i < 3; ++i)
            if (in (d.sliders[(size_t) i], p))
            {
                d.heldSlider = i;
                setExpressionDefault (i, fraction (d.sliders[(size_t) i], p.x));
            }
    }
    ctx.surface.repaint ();
    return true;
}

//============================================================================== RECORD EXPRESSION
void SettingsModalClicks::setRecordStrength (int slider, float f, bool save)
{
    auto& settings = AppSettings::instance ();
    // Slider 0 is the pitch strength, any other the expression strength. Callers here pass false
    // for save, so a drag does not write the settings at each move.
    settings.set (slider == 0 ? &AppSettings::recordSimplifyStrength : &AppSettings::recordSimplifyStrengthExpr, f,
                  save);
}

bool SettingsModalClicks::pressRecord (juce::Point<float> p)
{
    auto& panels = ctx.panels;
    if (! panels.mpeRecordModalOpen)
        return false;
    auto& r = record;
    auto& settings = AppSettings::instance ();
    // Asked for before the tests, so that each of the early returns below is covered.
    ctx.surface.repaint ();

    if (in (r.closeBoxes[0], p) || in (r.closeBoxes[1], p))
    {
        panels.hideMpeRecordModal ();
        return true;
    }
    // The top 46 units of the frame move the modal. The close boxes are tested before this strip,
    // as one lying in it would otherwise start a move. The grab is the press's offset from the
    // corner: frame at (100, 80) and press at (130, 90) give (30, 10).
    if (r.frame.contains (p) && p.y < r.frame.getY () + 46.0f)
    {
        r.moving = true;
        r.grab = p - r.frame.getTopLeft ();
        return true;
    }
    // Runs parallel to the rectangles in r.bendRanges: the third one hands over 48, and the first,
    // Auto, hands over 0.
    static constexpr int bendRanges[] = {0, 24, 48, 96};
    for (size_t i = 0; i < r.bendRanges.size (); ++i)
        if (in (r.bendRanges[i], p))
        {
            if (outside.recordBendRange)
                outside.recordBendRange (bendRanges[i]);
            return true;
        }
    for (int i = 0; i < 3; ++i)
        if (in (r.expressionSwitches[(size_t) i], p))
        {
            // Needs the record-arm switches numbered in a row from pressure, in the order
            // pressure, slide, pan.
            recordArm.flip (RecordArmClicks::pressure + i);
            return true;
        }
    for (int i = 0; i < 2; ++i)
        if (in (r.capture[(size_t) i], p))
        {
            settings.set (&AppSettings::mpeHighSampleRecording, i == 1);
            if (outside.highSampleRecording)
                outside.highSampleRecording (i);
            return true;
        }
    for (int i = 0; i < 3; ++i)
        if (in (r.simplifyModes[(size_t) i], p))
        {
            settings.set (&AppSettings::recordSimplifyMode, i);
            return true;
        }
    // The hit area is larger than the track, but the value is measured on the track itself, so a
    // press 2 units left of it gives 0.
    for (int i = 0; i < 2; ++i)
        if (in (r.strengthSliders[(size_t) i].expanded (2.0f, 5.0f), p))
        {
            r.heldSlider = i;
            setRecordStrength (i, fraction (r.strengthSliders[(size_t) i], p.x), false);
            return true;
        }
    if (in (r.midiSettings, p))
    {
        // The modal is hidden before the MIDI settings open.
        panels.hideMpeRecordModal ();
        if (ctx.calls.windowCallbacks ().onOpenMidiSettings)
            ctx.calls.windowCallbacks ().onOpenMidiSettings ();
        return true;
    }
    if (in (r.captureLfos, p))
    {
        settings.set (&AppSettings::recordCaptureLFOs, ! settings.recordCaptureLFOs);
        return true;
    }
    if (in (r.preserveFineTuning, p))
    {
        settings.set (&AppSettings::preserveFineTuning, ! settings.preserveFineTuning);
        return true;
    }
    if (in (r.rawAndSimplified, p))
    {
        settings.recordRawAndSimplified = ! settings.recordRawAndSimplified; // never saved
        return true;
    }
    if (in (r.offsetMinus, p) || in (r.offsetPlus, p))
    {
        // Each press moves the offset by 5 ms within -150 to 150; at 150 a further plus stays at
        // 150. The callback reads the setting after the write, so it gets the clamped value.
        const int step = in (r.offsetPlus, p) ? 5 : -5;
        settings.set (&AppSettings::recordOffsetMs, juce::jlimit (-150, 150, settings.recordOffsetMs + step));
        if (outside.recordOffset)
            outside.recordOffset (settings.recordOffsetMs);
        return true;
    }
    if (in (r.countIn, p))
    {
        settings.set (&AppSettings::recordCountIn, ! settings.recordCountIn);
        return true;
    }
    // Tested last, so a control that reaches past the frame still gets its press before the modal
    // closes.
    if (! r.frame.contains (p))
        panels.hideMpeRecordModal ();
    return true;
}

//============================================================================== Camera Settings
void SettingsModalClicks::setCameraSlider (int slider, float f, bool save)
{
    // The shake is the settings' field the follow camera reads; it has no key, so it is never saved.
    AppSettings::instance ().set (slider == 0 ? &AppSettings::cameraFollowSmoothing : &AppSettings::cameraShake, f,
                                  save);
    ctx.surface.repaint ();
}

bool SettingsModalClicks::pressCamera (juce::Point<float> p)
{
    auto& open = ctx.panels.cameraSettingsOpen;
    if (! open)
        return false;
    auto& c = camera;
    if (in (c.closeBox, p) || ! c.frame.contains (p))
    {
        open = false;
    }
    else if (in (c.rightClickFollow, p))
    {
        auto& settings = AppSettings::instance ();
        settings.set (&AppSettings::cameraRightClickFollow, ! settings.cameraRightClickFollow);
    }
    else if (in (c.smoothness, p) || in (c.shake, p))
    {
        // The hit area picks the slider, but the value comes from its track. A press in the hit
        // area left of the track therefore gives 0.
        c.heldSlider = in (c.smoothness, p) ? 0 : 1;
        setCameraSlider (c.heldSlider, fraction (c.track (c.heldSlider), p.x), false);
    }
    ctx.surface.repaint ();
    return true;
}

//============================================================================== drags
bool SettingsModalClicks::drag (juce::Point<float> p)
{
    // One thing is carried at a time, and the first held one found wins. A pointer that leaves the
    // track still drives the slider, as fraction clamps to 0 or 1.
    if (expressionDefaults.heldSlider >= 0)
    {
        const int i = expressionDefaults.heldSlider;
        setExpressionDefault (i, fraction (expressionDefaults.sliders[(size_t) i], p.x));
        return true;
    }
    if (record.heldSlider >= 0)
    {
        const int i = record.heldSlider;
        setRecordStrength (i, fraction (record.strengthSliders[(size_t) i], p.x), false);
        ctx.surface.repaint ();
        return true;
    }
    if (record.moving)
    {
        // Keeps the grabbed point under the pointer: with a grab of (30, 10), a drag to (200, 150)
        // puts the corner at (170, 140).
        record.frame.setPosition (p - record.grab);
        ctx.surface.repaint ();
        return true;
    }
    if (camera.heldSlider >= 0)
    {
        const int i = camera.heldSlider;
        setCameraSlider (i, fraction (camera.track (i), p.x), false);
        return true;
    }
    return false;
}

void SettingsModalClicks::release ()
{
    // The sliders that write settings save once, at the release.
    if (record.heldSlider >= 0 || camera.heldSlider >= 0)
        AppSettings::instance ().save ();
    // Must follow the test above, which needs the held indices to know whether a save is due. An
    // expression default is not written through the settings, so holding its slider causes no
    // save.
    expressionDefaults.heldSlider = record.heldSlider = camera.heldSlider = -1;
    record.moving = false;
}

} // namespace quirkstave
