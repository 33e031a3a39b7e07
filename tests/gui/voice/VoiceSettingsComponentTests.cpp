/*
 * Drives the real voice settings panel against a fake host, without putting it in a window, and
 * checks what it writes to the host's engine, recorder and options, what its controls show and
 * what it paints. A test usually stores values in the host first, builds the panel on it, then
 * moves a control, calls a mouse handler or calls tick, and reads the outcome on either side.
 * Button clicks made with triggerClick arrive through the message loop, so those tests pump
 * messages before they look. Painted results are rendered into an image in memory and judged by
 * sampling pixels.
 */
#include "FakeVoicePanelHost.h"
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/voice/PanelMath.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/ScreenText.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
using test::FakeVoicePanelHost;

// Makes an event to hand straight to a mouse handler, with c as both the event component and the
// originator, so the point is in c's own coordinates. The defaults describe a left press; pass {}
// as mods for a hover or a release, and 2 as clicks for a double-click.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<int> at,
                          juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
{
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto p = at.toFloat ();
    // The mouse-down position is the event's own point, so JUCE's offset from the drag start reads
    // zero for events made here, drags included. A handler tested this way has to remember for
    // itself where the press was.
    return juce::MouseEvent (source, p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime (), p,
                             juce::Time::getCurrentTime (), clicks, false);
}

juce::Image paintPanel (juce::Component& c)
{
    // The last argument clears the image to transparent, so pixels that nothing paints have a
    // defined value and two renderings can be compared.
    juce::Image image (juce::Image::ARGB, c.getWidth (), c.getHeight (), true);
    juce::Graphics g (image);
    // Paints the component and its visible children at once, with no repaint message to wait for.
    // Passing true ignores the component's own alpha level.
    c.paintEntireComponent (g, true);
    return image;
}

void savePng (const juce::Image& image, const juce::String& name)
{
    // The build has to define this macro as the path of the build folder; the pictures are left
    // there for a person to look at after the run.
    const auto folder = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots");
    folder.createDirectory ();
    const auto file = folder.getChildFile (name);
    // juce::FileOutputStream opens an existing file at its end, so without the delete a second run
    // would append another picture behind the old one.
    file.deleteFile ();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat ().writeImageToStream (image, out);
}

// Owns a host and a panel built on it. The host is declared first and therefore destroyed last, so
// the panel's destructor can still reach it, for example to put a borrowed setting back.
struct Panel
{
    FakeVoicePanelHost host;
    std::unique_ptr<VoiceSettingsComponent> panel;

    // setUp runs before the component exists, so what it stores plays the part of saved settings
    // that the panel finds on opening. Values changed after construction test something else: how
    // the open panel reacts.
    explicit Panel (std::function<void (FakeVoicePanelHost&)> setUp = {})
    {
        // Calling an empty std::function throws, and the default argument is an empty one.
        if (setUp)
            setUp (host);
        panel = std::make_unique<VoiceSettingsComponent> (host);
        // Gives the panel its first layout. Until a size is set there are no useful rectangles in
        // getLayout for the mouse tests to aim at.
        panel->setSize (480, 850);
    }
    VoiceSettingsComponent& operator* () { return *panel; }
    // p-> reaches the panel while p.host reaches the fake. Once p.panel.reset () has destroyed the
    // panel, only p.host may still be used.
    VoiceSettingsComponent* operator->() { return panel.get (); }
};

// Auto-Gain is stored as on, together with a manual gain of 7.5 dB. Opening must turn the first
// off without losing the second, which is why both the flag and the knob are read.
TEST (VoiceSettingsPanel, OpensOnCalWithAutoGainOffAndTheStoredGain)
{
    Panel p (
        [] (FakeVoicePanelHost& h)
        {
            h.recorder.conditioning.autoGain = true;
            h.recorder.conditioning.inputGainDb = 7.5f;
        });
    EXPECT_EQ (p->getCurrentTab (), VoiceSettingsComponent::calTab);
    EXPECT_FALSE (p.host.recorder.conditioning.autoGain.load ()) << "building the panel switches Auto-Gain off";
    EXPECT_TRUE (p->controls.gainKnob.isEnabled ());
    EXPECT_DOUBLE_EQ (p->controls.gainKnob.getValue (), 7.5);
    // A tab button carries its selected state in the "vsTabOn" property, not in its toggle state;
    // the first button has to hold it while CAL is the current tab.
    EXPECT_TRUE ((bool) p->tabButtons[0].getProperties ()["vsTabOn"]);
    for (int i = 0; i < VoiceSettingsComponent::tabCount; ++i)
        EXPECT_EQ (p->tabButtons[(size_t) i].getButtonText (), VoiceSettingsComponent::tabName (i));
}

// Each control is compared with a condition on the tab instead of being checked only on its own
// page, so a control that stays visible after its page is left fails as well.
TEST (VoiceSettingsPanel, TabsShowTheirOwnControls)
{
    Panel p;
    struct Case
    {
        int tab;
        juce::Component* shown;
    };
    for (int tab = 0; tab < VoiceSettingsComponent::tabCount; ++tab)
    {
        p->setTab (tab);
        EXPECT_EQ (p->controls.keepInKey.isVisible (), tab == VoiceSettingsComponent::tuneTab) << tab;
        EXPECT_EQ (p->controls.gainKnob.isVisible (), tab == VoiceSettingsComponent::inputTab) << tab;
        EXPECT_EQ (p->controls.noteEntryBox.isVisible (), tab == VoiceSettingsComponent::trackTab) << tab;
        EXPECT_EQ (p->controls.cc14.isVisible (), tab == VoiceSettingsComponent::outTab) << tab;
        EXPECT_EQ (p->controls.calibrateButton.isVisible (), tab == VoiceSettingsComponent::calTab) << tab;
        EXPECT_EQ (p->routing.routeToggles[0].isVisible (), tab == VoiceSettingsComponent::routesTab) << tab;
        // The latency readout is shared between pages: it shows on the tabs numbered 0, 1, 2 and 5
        // and is hidden on the others.
        EXPECT_EQ (p->controls.latencyLabel.isVisible (), tab == 0 || tab == 1 || tab == 2 || tab == 5) << tab;
    }
    p->setTab (VoiceSettingsComponent::trigTab);
    EXPECT_TRUE (p->trigKit.triggersActive.isVisible ());
    EXPECT_TRUE (p->trigKit.trigWaitBox.isVisible ());
    // The bus chooser depends on two things, the tab and the kind of host. Here the host is a
    // plug-in and only the tab changes; the standalone case has a test of its own.
    EXPECT_FALSE (p->controls.busBox.isVisible ()) << "the bus chooser shows on INPUT only";
    p->setTab (VoiceSettingsComponent::inputTab);
    EXPECT_TRUE (p->controls.busBox.isVisible ()) << "in a plug-in";
}

TEST (VoiceSettingsPanel, StandaloneNeverShowsTheBusChooser)
{
    Panel p ([] (FakeVoicePanelHost& h) { h.standalone = true; });
    p->setTab (VoiceSettingsComponent::inputTab);
    EXPECT_FALSE (p->controls.busBox.isVisible ());
    EXPECT_TRUE (p->controls.deviceButton.isVisible ());
    // The count covers the construction and the setTab above together, so a tab change that
    // attached the device a second time would fail here.
    EXPECT_EQ (p.host.attachCalls, 1) << "opening the panel attaches the device input";
}

// The standalone flag alone makes a panel attach the device input when it opens. It is set here
// along with the MIDI-effect flag, and monitoring is on too, so the zero counts show that the
// MIDI-effect flag takes precedence, on opening and on a tick.
TEST (VoiceSettingsPanel, MidiEffectOpensWithoutTouchingVoiceInput)
{
    Panel p (
        [] (FakeVoicePanelHost& h)
        {
            h.midiEffect = h.standalone = true;
            h.monitor = true;
        });
    p->tick ();
    EXPECT_EQ (p.host.voiceInputCalls, 0);
    EXPECT_EQ (p.host.attachCalls, 0);
}

// Leaving a tab is not treated alike everywhere: an armed pad capture is dropped when TRIG is
// left, but voice input that was switched on for a calibration stays on when CAL is left.
TEST (VoiceSettingsPanel, LeavingTabsCancelsWhatTheyArmed)
{
    Panel p;
    p->setTab (VoiceSettingsComponent::trigTab);
    p->captureArmed = true;
    p->setTab (VoiceSettingsComponent::outTab);
    EXPECT_FALSE (p->captureArmed);
    p->setTab (VoiceSettingsComponent::calTab);
    p->controls.calibrateButton.triggerClick ();
    // triggerClick only posts a message, so the click handler has not run until the message loop
    // has turned.
    test::pumpMessages (20);
    EXPECT_TRUE (p.host.calibrator.isRunning ());
    EXPECT_TRUE (p.host.monitor) << "the panel switched voice input on for the calibration";
    p->setTab (VoiceSettingsComponent::inputTab);
    EXPECT_TRUE (p.host.monitor) << "and leaving CAL keeps it running";
}

TEST (VoiceSettingsPanel, ClosingDuringCalibrationLeavesTheCalibratorIdle)
{
    // The host lives outside the inner scope so that the calibrator can still be read after the
    // panel has gone.
    FakeVoicePanelHost host;
    {
        VoiceSettingsComponent panel (host);
        // The run is started on the calibrator itself and not through the panel's button, so the
        // destructor has to stop a run whoever began it.
        host.calibrator.start ();
        ASSERT_TRUE (host.calibrator.isRunning ());
    }
    EXPECT_EQ (host.calibrator.step.load (), (int) VoiceCalibrator::idle);
}

// Walks through the INPUT controls on a single panel. The steps build on one another: the link
// made for the gates and the levels left by one Loudness Range step are still in force in the
// next, so a new step belongs where the state before it is known.
TEST (VoiceSettingsPanel, InputControls)
{
    Panel p (
        [] (FakeVoicePanelHost& h)
        {
            h.recorder.conditioning.highCutHz = 0.0f;
            h.engine.gateOn = 0.0001f;
            // Unlinked: with NOTE OFF or QUIET linked, opening the panel takes NOTE ON's level at once.
            h.options.gateSame = h.options.anchorQuiet = false;
        });
    EXPECT_DOUBLE_EQ (p->controls.highCutKnob.getValue (), 20000.0) << "a stored cut below 1000 opens at 20000";
    // The stored 0.0001 is 20 * log10 (0.0001) = -80 dB, which the knob shows as -60. Writing the
    // shown value back on opening would change the gate from 0.0001 to 0.001, hence the next
    // check.
    EXPECT_DOUBLE_EQ (p->controls.gateOnKnob.getValue (), -60.0);
    EXPECT_FLOAT_EQ (p.host.engine.gateOn.load (), 0.0001f) << "the engine keeps its gate until the knob moves";
    // 19500 is stored as 0, which stands for no cut and reads "Off", while 12500 is stored as it
    // is. The stored field therefore need not equal the number on the knob.
    p->controls.highCutKnob.setValue (19500.0, juce::sendNotificationSync);
    EXPECT_EQ (p.host.recorder.conditioning.highCutHz.load (), 0.0f);
    EXPECT_EQ (p->controls.highCutKnob.getTextFromValue (19500.0), "Off");
    p->controls.highCutKnob.setValue (12500.0, juce::sendNotificationSync);
    EXPECT_EQ (p.host.recorder.conditioning.highCutHz.load (), 12500.0f);

    p->controls.linkToggle.setToggleState (true, juce::sendNotificationSync);
    p->controls.gateOnKnob.setValue (-30.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (p->controls.gateOffKnob.getValue (), -30.0) << "NOTE OFF follows with the link on";
    // Levels are shown in dB and stored as linear amplitude: -30 dB is 10^(-30/20) = 10^-1.5,
    // about 0.0316.
    EXPECT_NEAR (p.host.engine.gateOff.load (), std::pow (10.0f, -1.5f), 1e-6);

    // Auto-Gain raised the gain by 9 dB; switching it off keeps that level.
    p->controls.autoGainToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (p->controls.gainKnob.isEnabled ());
    const float before = p.host.recorder.conditioning.inputGainDb.load ();
    // Disabling a JUCE slider stops the mouse but not setValue, which still notifies. The knob's
    // handler itself has to ignore the change while Auto-Gain is on.
    p->controls.gainKnob.setValue (20.0, juce::sendNotificationSync);
    EXPECT_EQ (p.host.recorder.conditioning.inputGainDb.load (), before) << "a disabled GAIN changes nothing";
    // Plays the part of the input processing, which keeps the automatic gain in a field of its
    // own. Switching the toggle off must copy it to the manual gain, so 9 dB ends up both in the
    // stored gain and on the knob.
    p.host.recorder.conditioning.autoGainDb = 9.0f;
    p->controls.autoGainToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (p.host.recorder.conditioning.inputGainDb.load (), 9.0f);
    EXPECT_DOUBLE_EQ (p->controls.gainKnob.getValue (), 9.0);

    p->controls.curvePresetBox.setSelectedId (1, juce::sendNotificationSync);
    // The curve has an output for each of 65 inputs, point i standing for the input i / 64. Under
    // Linear, point 16 is 0.25 and point 64 is 1.
    const auto& curve = p.host.recorder.conditioning.activeCurve ();
    for (int i = 0; i <= 64; i += 16)
        EXPECT_NEAR (curve[(size_t) i], (float) i / 64.0f, 1e-6) << "Linear is the identity";
    EXPECT_EQ (p.host.options.curvePreset, 1);
    p->controls.curvePresetBox.setSelectedId (2, juce::sendNotificationSync);
    // The active curve is asked for again after the preset change, so the check does not depend on
    // the earlier reference following it.
    const auto& gate = p.host.recorder.conditioning.activeCurve ();
    EXPECT_FLOAT_EQ (gate[0], 0.0f);
    // Point 8 is the input 8 / 64 = 0.125, still at zero like point 0. Point 32, half of full
    // scale, already gives 0.58, and the top of the curve ends at 0.97 instead of 1.
    EXPECT_FLOAT_EQ (gate[8], 0.0f) << "x 0.125 of the gate preset";
    EXPECT_FLOAT_EQ (gate[32], 0.58f);
    EXPECT_FLOAT_EQ (gate[64], 0.97f);

    // Loudness Range: FULL at -10, QUIET moved to -8 lifts FULL to -2.
    p->controls.fullKnob.setValue (-10.0, juce::sendNotificationSync);
    // FULL and QUIET keep at least 6 dB between them, and the one being moved pushes the other:
    // QUIET at -8 needs FULL at -8 + 6 = -2.
    p->controls.quietKnob.setValue (-8.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.host.engine.levelCeilDb.load (), -2.0f);
    EXPECT_FLOAT_EQ (p.host.engine.levelFloorDb.load (), -8.0f);
    p->controls.quietKnob.setValue (-40.0, juce::sendNotificationSync);
    // The same rule from the other side. QUIET was just set to -40 and FULL at -38 would leave 2
    // dB, so QUIET is pushed down to -38 - 6 = -44.
    p->controls.setFullLevel (-38.0);
    EXPECT_FLOAT_EQ (p.host.engine.levelFloorDb.load (), -44.0f);
    EXPECT_FLOAT_EQ (p.host.engine.levelCeilDb.load (), -38.0f);
}

TEST (VoiceSettingsPanel, TheStoredCurvePresetShapesTheInputFromTheFirstOpening)
{
    // No points stored yet: the chosen preset is what the input is shaped with once the panel opens.
    Panel p ([] (FakeVoicePanelHost& h) { h.options.curvePreset = 3; });
    // Taken by value, because the curve is about to be replaced and the comparison at the end
    // needs the points as they were on opening.
    const auto opened = p.host.recorder.conditioning.activeCurve ();
    // Going through Linear makes the second choice a real change. A combo box sends no
    // notification when the selected id stays the same, so choosing 3 at once would not run the
    // handler.
    p->controls.curvePresetBox.setSelectedId (1, juce::sendNotificationSync);
    p->controls.curvePresetBox.setSelectedId (3, juce::sendNotificationSync);
    const auto chosen = p.host.recorder.conditioning.activeCurve ();
    for (size_t i = 0; i < chosen.size (); ++i)
        EXPECT_FLOAT_EQ (opened[i], chosen[i]) << "point " << i;
}

// Combo box ids start at 1 because JUCE keeps 0 for no selection, while the stored note-entry mode
// starts at 0. Mode 3 therefore shows the fourth entry, and choosing id 2 stores 1.
TEST (VoiceSettingsPanel, TrackControls)
{
    Panel p (
        [] (FakeVoicePanelHost& h)
        {
            h.engine.noteEntryMode = 3;
            h.options.style = 9;
        });
    EXPECT_EQ (p->controls.noteEntryBox.getText (), "Staccato - one per hit");
    EXPECT_TRUE (p->controls.noteEntryBox.getTooltip ().contains ("STACCATO - a different rule"));
    // An unknown stored style is shown as an empty selection and not replaced by a neighbour.
    EXPECT_EQ (p->controls.styleBox.getSelectedId (), 0) << "a style outside 1..5 selects nothing";
    // Style 5 also takes the auto-tune amount to 0 and moves its knob along. Going on to style 2
    // changes the slew limit from 120 to 200 but does not bring the amount back.
    p->controls.styleBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (p.host.engine.autoTuneAmount.load (), 0.0f);
    EXPECT_DOUBLE_EQ (p->controls.autoTuneKnob.getValue (), 0.0);
    EXPECT_EQ (p.host.engine.styleMaxSlew.load (), 120.0f);
    p->controls.styleBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (p.host.engine.autoTuneAmount.load (), 0.0f) << "another style leaves it at 0";
    EXPECT_EQ (p.host.engine.styleMaxSlew.load (), 200.0f);
    p->controls.noteEntryBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (p.host.engine.noteEntryMode.load (), 1);
}

// Runs through the TUNE page in order on one panel: key and scale, voice range, presets, the
// binding of auto-tune to a control, and key detection. Notices pile up in the host, so the checks
// read the last one.
TEST (VoiceSettingsPanel, TuneControls)
{
    Panel p (
        [] (FakeVoicePanelHost& h)
        {
            h.engine.voiceRangeLow = 60.0f;
            h.engine.voiceRangeHigh = 82.0f;
        });
    // Key ids are the root plus one, so id 3 is root 2. Id 100 is the separate Roll entry: it
    // changes the selection to 1 and leaves the root at 2.
    p->controls.keyBox.setSelectedId (3, juce::sendNotificationSync);
    p->controls.scaleBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (p.host.root, 2);
    EXPECT_EQ (p.host.selection, 0);
    p->controls.keyBox.setSelectedId (100, juce::sendNotificationSync);
    p->controls.scaleBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (p.host.selection, 1) << "Roll follows the roll whatever the scale";
    EXPECT_EQ (p.host.root, 2);

    // The two ends of the range stay at least three semitones apart, and here the end being moved
    // gives way. With the top at 82, a low of 80 is cut to 79; a top of 70 is then raised to 79 +
    // 3 = 82.
    p->controls.lowKnob.setValue (80.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.host.engine.voiceRangeLow.load (), 79.0f);
    // The limited value has to come back to the knob as well, or it would go on showing 80 while
    // the engine used 79.
    EXPECT_DOUBLE_EQ (p->controls.lowKnob.getValue (), 79.0);
    p->controls.highKnob.setValue (70.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.host.engine.voiceRangeHigh.load (), 82.0f);
    // The range knobs call note 60 C5. The button for the bound key counts octaves differently and
    // calls the same note C4, so the two name functions cannot be swapped.
    EXPECT_EQ (p->controls.lowKnob.getTextFromValue (60.0), "C5");

    p->controls.tunePresetBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p.host.engine.autoTuneAmount.load (), 1.0f);
    EXPECT_FLOAT_EQ (p.host.engine.retuneMs.load (), 5.0f);
    EXPECT_EQ (p.host.engine.pitchSmoothWin.load (), 3);
    ASSERT_FALSE (p.host.notices.empty ());
    EXPECT_EQ (p.host.notices.back ().first, "Hard tune loaded");
    p->setTab (VoiceSettingsComponent::tuneTab);
    // The preset set retune to 5 ms. Moving it to 10 means the settings no longer match the
    // preset, and after the tick the box has gone back to id 0, no selection.
    p->controls.retuneKnob.setValue (10.0, juce::sendNotificationSync);
    p->tick ();
    EXPECT_EQ (p->controls.tunePresetBox.getSelectedId (), 0) << "a knob moved away clears the preset name";

    EXPECT_FALSE (p->controls.learnButton.isEnabled ()) << "Always on";
    // LEARN makes sense only for the bindings that wait for a note or controller to be learned,
    // ids 2 and 3. Every other choice has to disable it, not just the "Always on" it starts from.
    for (int id = 2; id <= 7; ++id)
    {
        p->controls.bindBox.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (p->controls.learnButton.isEnabled (), id == 2 || id == 3) << id;
        EXPECT_TRUE (p.host.options.tuneBindLatch);
    }
    // The loop ended on id 7, which leaves source 3 behind. Going back to id 1 a few lines below
    // has to clear the learned key to -1 as well.
    EXPECT_EQ (p.host.bindSource, 3);
    p->controls.bindBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_TRUE (p.host.bindToggle);
    p->controls.bindBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (p.host.bindKey, -1);

    // The same button starts and ends detection. The first press also switches voice input on when
    // it was off, and the second has to hand it back in the state it was found.
    p->controls.detectButton.triggerClick ();
    test::pumpMessages (20);
    EXPECT_TRUE (p->readings.detecting);
    EXPECT_EQ (p->controls.detectButton.getButtonText (), "LISTENING");
    // Equal weight on C, E and G would be a clear C major chord, but only 3 notes were counted.
    // The result must be refused for too few notes, however good the histogram looks.
    p->readings.keyHistogram = {5, 0, 0, 0, 5, 0, 0, 5, 0, 0, 0, 0};
    p->readings.keyNotesCounted = 3;
    p->controls.detectButton.triggerClick ();
    test::pumpMessages (20);
    EXPECT_FALSE (p->readings.detecting);
    EXPECT_EQ (p->readings.keyCandidateCount, 0);
    EXPECT_EQ (p.host.notices.back ().first, "Not enough to go on");
    EXPECT_TRUE (p.host.notices.back ().second.startsWith ("Only 3 notes heard."));
    EXPECT_FALSE (p.host.monitor) << "detection switched voice input off again";
}

// Feeds the detector a histogram directly, with no audio: C, E and G equally strong, the first
// note C and the last one G. The ranking then has to name C major first and E minor second.
TEST (VoiceSettingsPanel, KeyChipsNameAndApplyTheCandidates)
{
    Panel p;
    p->setTab (VoiceSettingsComponent::tuneTab);
    p->readings.keyHistogram = {10, 0, 0, 0, 10, 0, 0, 10, 0, 0, 0, 0};
    p->readings.keyFirstClass = 0, p->readings.keyLastClass = 7;
    p->detectKey ();
    ASSERT_EQ (p->readings.keyCandidateCount, 3);
    EXPECT_EQ (p->keyCandidateName (0), "C major");
    EXPECT_EQ (p->keyCandidateName (1), "E minor");
    // Valid candidate numbers run from 0 to 2 here; one past the count gives an empty name and
    // does not read a leftover entry.
    EXPECT_EQ (p->keyCandidateName (3), "");
    const auto chip = p->getLayout ().keyChipCells[1];
    ASSERT_FALSE (chip.isEmpty ());
    // The chips are areas of the panel and not child components, so the press goes to the panel at
    // the chip's centre. The second chip is E minor: root 4, hence key id 5.
    p->mouseDown (mouseAt (*p, chip.getCentre ()));
    EXPECT_EQ (p->controls.keyBox.getSelectedId (), 5);
    EXPECT_EQ (p->controls.scaleBox.getSelectedId (), 3);
    EXPECT_EQ (p.host.root, 4);
    EXPECT_EQ (p.host.notices.back ().first, "Key set");
    EXPECT_EQ (p.host.notices.back ().second, "E minor - auto-tune targets follow it now.");
}

// Uses three panels because each starts from a different stored state: a stored note spacing,
// plain notes saved with the MPE bend policy, and the defaults.
TEST (VoiceSettingsPanel, OutControls)
{
    Panel p ([] (FakeVoicePanelHost& h) { h.engine.renoteStepBeats = 0.375; });
    EXPECT_EQ (p->controls.timingBox.getSelectedId (), 15);
    Panel q ([] (FakeVoicePanelHost& h) { h.flat = true; });
    // The host's flat flag decides when it disagrees with the stored bend policy: the policy is
    // corrected to 1 while the panel opens, and the mode box shows the plain entry.
    EXPECT_EQ (q.host.engine.bendPolicy.load (), 1) << "plain notes saved with the MPE policy open as plain";
    EXPECT_EQ (q->controls.outputModeBox.getSelectedId (), 2);

    Panel r;
    EXPECT_FALSE (r->controls.timingBox.isEnabled ());
    // Choosing plain notes enables the timing box and loads starting values: id 17, which is 0.125
    // beats, and 60 cents. Going back to MPE only disables the box, so the values are still there
    // afterwards.
    r->controls.outputModeBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (r->controls.timingBox.getSelectedId (), 17);
    EXPECT_DOUBLE_EQ (r.host.engine.renoteStepBeats.load (), 0.125);
    EXPECT_FLOAT_EQ (r.host.engine.renoteCents.load (), 60.0f);
    EXPECT_TRUE (r.host.flat);
    r->controls.outputModeBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (r->controls.timingBox.isEnabled ());
    EXPECT_DOUBLE_EQ (r.host.engine.renoteStepBeats.load (), 0.125) << "MPE keeps the values";
    r->controls.octaveSlider.setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (r.host.engine.octaveShift.load (), 1);
    r->controls.printDetailBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (r.host.spacingMs, 4);
}

TEST (VoiceSettingsPanel, LiveTraceAndPolishTogglesKeepTheirSettings)
{
    Panel p (
        [] (FakeVoicePanelHost& h)
        {
            h.options.voiceTrace = false;
            h.polish = false;
        });
    p->setTab (VoiceSettingsComponent::outTab);
    EXPECT_FALSE (p->controls.liveTrace.getToggleState ()) << "a rebuilt panel shows the stored choices";
    EXPECT_FALSE (p->controls.polish.getToggleState ());
    // Presses and releases at the button's centre by calling its handlers, which runs the click
    // before the call returns. No messages are pumped, so the panel's timer cannot step in between
    // two clicks.
    const auto click = [] (juce::Button& b)
    {
        // isShowing needs a window somewhere above the component and is false in this setup, so it
        // is isVisible that carries the check.
        ASSERT_TRUE (b.isShowing () || b.isVisible ());
        const auto centre = b.getLocalBounds ().getCentre ();
        auto& c = static_cast<juce::Component&> (b); // the button's handlers are protected
        c.mouseDown (mouseAt (b, centre));
        c.mouseUp (mouseAt (b, centre, {}));
    };
    click (p->controls.liveTrace);
    EXPECT_TRUE (p.host.options.voiceTrace);
    click (p->controls.liveTrace);
    EXPECT_FALSE (p.host.options.voiceTrace);
    // Two clicks must give two refreshes: switching the trace on has to repaint the roll just as
    // switching it off does.
    EXPECT_EQ (p.host.traceRefreshes, 2) << "the roll drops its trace when it goes off, and repaints";
    click (p->controls.polish);
    EXPECT_TRUE (p.host.polish);
    EXPECT_TRUE (p->controls.polish.getTooltip ().contains ("LFO Capture (steady vibrato becomes a real LFO)"));
    EXPECT_TRUE (p->controls.printDetailBox.getTooltip ().startsWith ("PRINT ONLY - it never changes what you hear"));
    EXPECT_TRUE (p->controls.switchAtSlider.getTooltip ().endsWith ("so boundary wobble never fires."));
}

// The panel has only been laid out on CAL here, yet controls that belong to other pages already
// need their tooltips. Filling them in on the first visit to a page would fail this.
TEST (VoiceSettingsPanel, TheFirstLayoutGivesEveryRouteDetailKnobItsTooltip)
{
    Panel p;
    EXPECT_EQ (p->controls.dynamicsKnob.getTooltip (),
               "How the LOUD source reads level - this route only.\nLowest: average - steady, ignores spikes\nHighest: "
               "peaks - snappy, catches accents\nTIP: This is the level itself; SMOOTH beside it is a separate lag "
               "applied AFTER it.");
    EXPECT_TRUE (
        p->controls.calibrateButton.getTooltip ().startsWith ("Measures YOUR voice instead of a population average"));
    // The calibration holds every vowel four times: twice low, twice higher.
    EXPECT_TRUE (p->controls.calibrateButton.getTooltip ().contains (
        "then OO OH AH EH EE held four times each. The jaw/tongue axes"));
}

// A cell on the first column holds two switches, monitor and record, and a click steps through
// their four combinations: monitor, record, both, none. That is counting in binary with monitor as
// the low bit.
TEST (VoiceSettingsPanel, CaptureCellsStepThroughFourStates)
{
    Panel p;
    p->setTab (VoiceSettingsComponent::outTab);
    // The cycle is checked from "none", so both halves are cleared first instead of relying on the
    // defaults.
    p.host.capture[0] = false;
    p.host.options.monNotes = false;
    const auto cell = p->getLayout ().captureCells[0];
    ASSERT_FALSE (cell.isEmpty ());
    struct State
    {
        bool monitor, record;
    };
    for (const auto& s : {State{true, false}, State{false, true}, State{true, true}, State{false, false}})
    {
        p->mouseDown (mouseAt (*p, cell.getCentre ()));
        EXPECT_EQ (p.host.options.monNotes, s.monitor);
        EXPECT_EQ (p.host.capture[0], s.record);
    }
    // syncOutputMatrix turns the host's options into the engine's mute flags. Fields written
    // straight into the options, as here, reach the engine only after that call.
    p.host.monitor = true;
    p.host.options.monNotes = true;
    p->syncOutputMatrix ();
    EXPECT_FALSE (p.host.engine.notesMuted.load ());
    p.host.options.monExpr = false;
    p->syncOutputMatrix ();
    EXPECT_TRUE (p.host.engine.expressionMuted.load ());
}

// Trigger hits are audible when either the voice input or live monitoring is on, while notes need
// the voice input. Armed takes count for neither. The four cases separate these conditions, so
// tying one mute to the wrong flag shows up in at least one row.
TEST (VoiceSettingsPanel, TriggerHitsSoundWhileTheInputOrLiveMonitoringIsOn)
{
    struct Case
    {
        bool inputActive, liveMonitoring, takesArmed, muted;
        const char* what;
    };
    for (const auto& c :
         {Case{false, true, false, false, "live monitoring with the input off"},
          Case{true, false, false, false, "the input on"},
          Case{false, false, true, true, "takes armed alone hear nothing"}, Case{false, false, false, true, "neither"}})
    {
        Panel p;
        // Starts with trigger monitoring off, so the menu choice below has something to switch on.
        // That call also refreshes the engine's mutes, from the host flags set in the lines
        // between.
        p.host.options.monTrigs = false;
        p.host.options.monNotes = true;
        p.host.monitor = c.inputActive;
        p.host.liveMonitoring = c.liveMonitoring;
        p.host.armed = c.takesArmed;
        p->applyOutputMenuChoice (1, 3); // the monitor row's "Trigger hits"
        EXPECT_TRUE (p.host.options.monTrigs) << c.what;
        EXPECT_EQ (p.host.engine.triggersMuted.load (), c.muted) << c.what;
        EXPECT_EQ (p.host.engine.notesMuted.load (), ! c.inputActive) << c.what << ": notes follow the input alone";
    }

    // MONITOR's left click switches live monitoring and the input together.
    Panel p;
    p->setTab (VoiceSettingsComponent::inputTab);
    p.host.options.monTrigs = true;
    const auto segment = p->getLayout ().monitorSegment;
    ASSERT_FALSE (segment.isEmpty ());
    // The first press switches both flags on and the second switches both off. If the two could
    // drift apart, a press might turn one on and the other off.
    p->mouseDown (mouseAt (*p, segment.getCentre ()));
    EXPECT_TRUE (p.host.monitor);
    EXPECT_TRUE (p.host.liveMonitoring);
    EXPECT_FALSE (p.host.engine.triggersMuted.load ());
    p->mouseDown (mouseAt (*p, segment.getCentre ()));
    EXPECT_FALSE (p.host.monitor);
    EXPECT_FALSE (p.host.liveMonitoring);
    EXPECT_TRUE (p.host.engine.triggersMuted.load ());
}

TEST (VoiceSettingsPanel, PointerDragsTheGateHandlesSplittersAndGrip)
{
    Panel p;
    p->setTab (VoiceSettingsComponent::inputTab);
    (void) paintPanel (*p); // the handles exist once painted
    // Copied before the drag: the bounds are published by painting and are no longer needed once
    // the press has picked a handle.
    const auto handle = p->gateHandleBounds[0];
    ASSERT_FALSE (handle.isEmpty ());
    p->mouseDown (mouseAt (*p, handle.getCentre ()));
    // gateDrag holds the handle's index plus one, so 0 can mean that nothing is being dragged.
    EXPECT_EQ (p->pointer.gateDrag, 1);
    const auto bar = p->getLayout ().levelBar;
    // Aims at the middle of the scale. The bar gives 52 px to its readout at the right and 2 px to
    // an inset at each end; half of what remains is -30 dB on a scale from -60 to 0.
    p->mouseDrag (mouseAt (*p, {bar.getX () + 2 + (bar.getWidth () - 52 - 4) / 2, bar.getCentreY ()}));
    EXPECT_NEAR (p->controls.gateOnKnob.getValue (), -30.0, 1.0);
    EXPECT_NEAR (p.host.engine.gateOn.load (), std::pow (10.0, p->controls.gateOnKnob.getValue () / 20.0), 1e-5);
    p->mouseUp (mouseAt (*p, bar.getCentre ()));
    EXPECT_EQ (p->pointer.gateDrag, 0);

    // A card splitter keeps the pair's sum and stops at 0.35.
    auto& o = p.host.options;
    const float pair = o.cardAudio + o.cardVowel;
    const auto splitter = p->getLayout ().splitters[0];
    p->mouseDown (mouseAt (*p, splitter.getCentre ()));
    // Pulls far beyond the panel's edge so that the limit must act. The audio card stops at 0.35,
    // and its neighbour takes up the rest of the pair's sum instead of growing without bound.
    p->mouseDrag (mouseAt (*p, splitter.getCentre ().translated (-2000, 0)));
    EXPECT_FLOAT_EQ (o.cardAudio, 0.35f);
    EXPECT_FLOAT_EQ (o.cardAudio + o.cardVowel, pair);
    p->mouseUp (mouseAt (*p, splitter.getCentre ()));
    // The splitter is looked up again because the drag has moved it; a double-click at the old
    // place would miss. It puts all three card weights back to their defaults, not just the two
    // beside this splitter.
    p->mouseDown (mouseAt (*p, p->getLayout ().splitters[0].getCentre (), juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FLOAT_EQ (o.cardAudio, 1.75f);
    EXPECT_FLOAT_EQ (o.cardVowel, 0.7f);
    EXPECT_FLOAT_EQ (o.cardPitch, 1.05f);
    p->mouseUp (mouseAt (*p, splitter.getCentre ()));

    // The grip grows the card strip up to twice its height and no further.
    const auto grip = p->getLayout ().grip.getCentre ();
    const int cardHeight = p->getLayout ().cardStrip.getHeight ();
    // The grip is pulled 1000 px but the strip may grow by 220 only. The growth is kept in the
    // options along with the pinned flag, and the double-click below undoes both the height and
    // the pin.
    p->mouseDown (mouseAt (*p, grip));
    p->mouseDrag (mouseAt (*p, grip.translated (0, 1000)));
    EXPECT_EQ (p->getLayout ().cardStrip.getHeight (), cardHeight + 220);
    EXPECT_TRUE (o.stripPinned);
    EXPECT_EQ (o.stripExtra, 220);
    p->mouseUp (mouseAt (*p, grip));
    p->mouseDown (mouseAt (*p, p->getLayout ().grip.getCentre (), juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_EQ (p->getLayout ().cardStrip.getHeight (), cardHeight);
    EXPECT_FALSE (o.stripPinned);
}

TEST (VoiceSettingsPanel, SourceStripSwitchesFileInputMonitorAndRecord)
{
    Panel p;
    const auto& l = p->getLayout ();
    // The source switch is one area with MIC on the left and FILE on the right. Points 3 px inside
    // each end fall in the right half whatever the switch's width.
    p->mouseDown (mouseAt (*p, {l.sourceSwitch.getRight () - 3, l.sourceSwitch.getCentreY ()}));
    EXPECT_TRUE (p.host.recorder.fileMode.load ());
    EXPECT_EQ (p.host.releases, 1) << "switching the source releases the voice note";
    EXPECT_FALSE (p->getLayout ().fileStrip.isEmpty ());
    p->mouseDown (mouseAt (*p, {l.sourceSwitch.getX () + 3, l.sourceSwitch.getCentreY ()}));
    EXPECT_FALSE (p.host.recorder.fileMode.load ());
    p->mouseDown (mouseAt (*p, l.monitorSegment.getCentre ()));
    EXPECT_TRUE (p.host.monitor);
    p->mouseDown (mouseAt (*p, l.recordSegment.getCentre ()));
    EXPECT_TRUE (p.host.armed);
    // A move with no button held updates what the pointer is over, and getTooltip then answers for
    // that area. The strip is painted by the panel itself, so there is no child to carry a
    // tooltip.
    p->mouseMove (mouseAt (*p, l.recordSegment.getCentre (), {}));
    EXPECT_TRUE (p->getTooltip ().startsWith ("RECORD: arms a take"));
}

// Shows how a release is shared out: building the panel only raises releaseRequested, and the
// engine sends the note-off itself when it processes the next frame. The panel must not send MIDI
// from its constructor.
TEST (VoiceSettingsPanel, BuildingThePanelReleasesTheSungNoteAtTheNextFrame)
{
    FakeVoicePanelHost host;
    host.monitor = true; // live monitoring: the panel leaves the notes audible
    std::vector<juce::MidiMessage> sent;
    host.engine.prepare (48000.0, 128, 48.0, [&sent] (const juce::MidiMessage& m) { sent.push_back (m); });
    PitchTracker::Frame sung;
    sung.pitchNote = 64.0f;
    sung.clarity = 0.9f;
    sung.peak = 0.3f;
    sung.rms = 0.2f;
    sung.peakIndex = 512;
    // The engine needs several equal frames before it accepts a note. The limit of 200 ends the
    // loop if it never does, and the assertion after it then reports that.
    for (int i = 0; i < 200 && host.engine.getCurrentNote () < 0; ++i)
        host.engine.processFrame (sung);
    ASSERT_EQ (host.engine.getCurrentNote (), 64);
    // Drops the note-on and whatever else came with it, so that anything found later was caused by
    // the panel.
    sent.clear ();
    VoiceSettingsComponent panel (host);
    EXPECT_TRUE (sent.empty ()) << "the release waits for the analysis";
    host.engine.processFrame (sung);
    ASSERT_FALSE (sent.empty ());
    EXPECT_TRUE (sent.front ().isNoteOff ());
    EXPECT_EQ (sent.front ().getNoteNumber (), 64);
    // The request has been used up; if it stayed set, the following frames would ask for a release
    // again.
    EXPECT_FALSE (host.engine.releaseRequested.load ());
}

// PRINT has two separate conditions: it is shown when the file is the input and this is not the
// MIDI-effect edition, and it is enabled when the loaded file has a length. The last row is
// enabled but hidden, which only a test of both can tell apart.
TEST (VoiceSettingsPanel, PrintToNotesComesWithALoadedFileAndAsksTheHostToPrint)
{
    const struct
    {
        bool midiEffect, file;
        std::int64_t length;
        bool shown, enabled;
    } cases[] = {
        {false, false, 48000, false, false}, // the microphone is the input
        {false, true, 0, true, false},       // FILE without a loaded file
        {false, true, 48000, true, true},
        {true, true, 48000, false, true}, // the MIDI-effect edition prints no file
    };
    for (const auto& c : cases)
    {
        Panel p (
            [&c] (FakeVoicePanelHost& h)
            {
                h.midiEffect = c.midiEffect;
                h.recorder.fileMode = c.file;
                h.recorder.fileLength = c.length;
            });
        p->resized ();
        auto& print = p->controls.printButton;
        EXPECT_EQ (print.isVisible (), c.shown) << c.midiEffect << c.file << c.length;
        EXPECT_EQ (print.isEnabled (), c.enabled) << c.midiEffect << c.file << c.length;
        // A hidden button has no position worth checking and cannot be clicked by the user.
        if (! c.shown)
            continue;
        EXPECT_EQ (print.getButtonText (), "PRINT to notes");
        EXPECT_TRUE (print.getTooltip ().startsWith ("Render the ENTIRE file through the current voice settings"));
        // It sits in the FILE row, between the waveform strip and the time.
        EXPECT_EQ (print.getY (), p->controls.playButton.getY ());
        EXPECT_LE (p->getLayout ().fileStrip.getRight (), print.getX ());
        EXPECT_LE (print.getRight (), p->controls.fileTimeLabel.getX ());
        // JUCE looks at the enabled state when the posted click is handled, so in the case with no
        // file length the click is dropped and the host is asked to print 0 times.
        p->controls.printButton.triggerClick ();
        test::pumpMessagesFor (10);
        EXPECT_EQ (p.host.prints, c.enabled ? 1 : 0);
    }
    // Switching to FILE once a file is loaded enables it.
    Panel p ([] (FakeVoicePanelHost& h) { h.recorder.fileLength = 48000; });
    EXPECT_FALSE (p->controls.printButton.isEnabled ());
    p->setFileInput (true);
    EXPECT_TRUE (p->controls.printButton.isVisible ());
    EXPECT_TRUE (p->controls.printButton.isEnabled ());
}

TEST (VoiceSettingsPanel, PausingTheFileReleasesTheVoiceNoteAndStartingDoesNot)
{
    Panel p;
    const auto& l = p->getLayout ();
    p->mouseDown (mouseAt (*p, {l.sourceSwitch.getRight () - 3, l.sourceSwitch.getCentreY ()}));
    ASSERT_TRUE (p.host.recorder.fileMode.load ());
    ASSERT_TRUE (p->controls.playButton.isVisible ());
    EXPECT_EQ (p->controls.playButton.getTooltip (),
               "Play/pause the file through the chain. Middle-drag on the waveform scrubs.");
    // Switching to FILE has already released the note once, so the checks compare with this count
    // and not with zero.
    const int before = p.host.releases;
    const auto press = [&p]
    {
        const auto centre = p->controls.playButton.getLocalBounds ().getCentre ();
        auto& c = static_cast<juce::Component&> (p->controls.playButton); // the button's handlers are protected
        c.mouseDown (mouseAt (p->controls.playButton, centre));
        c.mouseUp (mouseAt (p->controls.playButton, centre, {}));
    };
    press ();
    EXPECT_TRUE (p.host.recorder.filePlaying.load ());
    EXPECT_EQ (p.host.releases, before) << "starting playback leaves the note alone";
    press ();
    EXPECT_FALSE (p.host.recorder.filePlaying.load ());
    EXPECT_EQ (p.host.releases, before + 1) << "pausing releases the held voice note at once";
}

TEST (VoiceSettingsPanel, RouteListScrollsByWholeRows)
{
    Panel p;
    p->setTab (VoiceSettingsComponent::routesTab);
    const auto list = p->getLayout ().routeList;
    // The list shows six rows of 26 px. Rows scrolled out of view get an empty rectangle, which is
    // how hit testing and the checks below know that they are hidden.
    ASSERT_EQ (list.getHeight (), 6 * 26);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = -1.0f;
    // Ten notches down are enough to push the first row out and bring row 10 in.
    for (int i = 0; i < 10; ++i)
        p->mouseWheelMove (mouseAt (*p, list.getCentre (), {}), wheel);
    EXPECT_TRUE (p->getLayout ().routeRows[0].isEmpty ()) << "the first row scrolled away";
    EXPECT_FALSE (p->getLayout ().routeRows[10].isEmpty ());
    const auto row = p->getLayout ().routeRows[10];
    p->mouseDown (mouseAt (*p, row.getCentre ()));
    EXPECT_EQ (p->routing.selectedRoute, 10);
    // The toggle belongs to route 4 although route 10 is selected, so the handler must go by the
    // toggle's own index and not by the selection.
    p->routing.routeToggles[4].setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (p.host.engine.routes[4].on.load ());
}

TEST (VoiceSettingsPanel, TickReadsLevelsLatencyAndTheBus)
{
    Panel p;
    p->setTab (VoiceSettingsComponent::inputTab);
    // GAIN is at its lowest, so the clipping cannot be cured inside the panel. The advice then
    // speaks of the interface, and the FIX button is left out.
    p->controls.gainKnob.setValue (-12.0, juce::sendNotificationSync);
    p.host.recorder.peakHold = 1.0f;
    p->tick ();
    // The two holds are counted in ticks: the clip light stays for 60 and the advice for 90, so
    // the text outlasts the light.
    EXPECT_EQ (p->readings.clipHoldTicks, 60);
    EXPECT_EQ (p->readings.clipAdviceTicks, 90);
    EXPECT_EQ (p->controls.clipAdviceLabel.getText (),
               "Clipping before Quirkstave - turn your interface's input down about 6 dB");
    EXPECT_TRUE (p->controls.clipAdviceLabel.isVisible ());
    EXPECT_FALSE (p->controls.fixButton.isVisible ()) << "no cut to offer at the bottom of GAIN";

    // 1024 samples at 44100 Hz take 1024 / 44100 = 23.2 ms, shown as 23. A buffer this long turns
    // the readout red and adds the suggestion of 128-256.
    p.host.status.hostSampleRate = 44100.0;
    p.host.status.hostBlockSize = 1024;
    p->tick ();
    EXPECT_TRUE (p->controls.latencyLabel.getText ().endsWith ("buffer 23 ms/leg, set 128-256"))
        << p->controls.latencyLabel.getText ();
    EXPECT_EQ (p->controls.latencyLabel.findColour (juce::Label::textColourId).getARGB (), 0xfff87171u);

    // A sender counter that stops: alive for two more ticks, dead on the third.
    p.host.status.busMapped = true;
    // The counter is set once and then stays at 5. The first tick sees a change, two more keep the
    // sender alive, and the fourth call finds it gone.
    p.host.status.senderCounter = 5;
    p->tick ();
    EXPECT_TRUE (p->readings.senderAlive);
    p->tick ();
    p->tick ();
    EXPECT_TRUE (p->readings.senderAlive);
    p->tick ();
    EXPECT_FALSE (p->readings.senderAlive);
    // A new block count together with input source 2 marks the bus as active in this tick. The
    // button text is made from the flags of the tick before, so it still asks for a sender.
    p.host.status.blockCounter = 9;
    p.host.status.inputSource = 2;
    p->tick ();
    EXPECT_TRUE (p->readings.busInputActive);
    EXPECT_EQ (p->controls.deviceButton.getButtonText (),
               "No audio - Add Quirkstave Audio Send on bus A to your mic track")
        << "the device button reads the previous tick's flags";
    // One more block and one more tick, and the text has caught up. The tick after that sees the
    // same block count and drops the active flag.
    p.host.status.blockCounter = 10;
    p->tick ();
    EXPECT_TRUE (p->controls.deviceButton.getButtonText ().startsWith ("Audio in: Quirkstave Audio Send  bus A"));
    p->tick ();
    EXPECT_FALSE (p->readings.busInputActive) << "no block since the last tick";
}

TEST (VoiceSettingsPanel, FixLowersTheGainByTheSuggestedCutAndHidesTheAdvice)
{
    Panel p;
    p->setTab (VoiceSettingsComponent::inputTab);
    p->controls.gainKnob.setValue (3.0, juce::sendNotificationSync);
    // 1.0 is full scale, so the tick reads it as clipping and offers a cut of about 6 dB, which
    // takes GAIN from 3 to -3.
    p.host.recorder.peakHold = 1.0f;
    p->tick ();
    ASSERT_TRUE (p->controls.fixButton.isVisible ());
    EXPECT_EQ (p->controls.clipAdviceLabel.getText (), "Clipping - lower Gain by about 6 dB");
    p.host.recorder.peakHold = 0.0f;
    // The click's own handler, with no turn of the message loop: a tick of the panel's timer there
    // (on a busy machine the loop can wait past one) rebuilds the advice from the peak still held.
    p->controls.fixButton.onClick ();
    EXPECT_DOUBLE_EQ (p->controls.gainKnob.getValue (), -3.0);
    EXPECT_FLOAT_EQ (p.host.recorder.conditioning.inputGainDb.load (), -3.0f);
    EXPECT_FALSE (p->controls.clipAdviceLabel.isVisible ());
    EXPECT_FALSE (p->controls.fixButton.isVisible ());
}

// While no note sounds, the pads of the routes up to resoRoute go on showing the value they hold,
// in amber; the pads after it show none. Once a note sounds, the held mark gives way to the live
// value.
TEST (VoiceSettingsPanel, RoutePadsShowTheHeldValueWhileNoNoteSounds)
{
    Panel p;
    auto& engine = p.host.engine;
    // Amber pixels along the row of the output value 0.5, right of the "HOLD" text.
    const auto amberOnTheHeldRow = [&p] (int route)
    {
        auto& pad = p->routing.routePads[(size_t) route];
        // The size comes first, because pixelOf maps values to pixels with the pad's current size.
        pad.setSize (240, 140);
        const auto image = pad.createComponentSnapshot (pad.getLocalBounds ());
        const int y = juce::roundToInt (pad.pixelOf (0.0f, 0.5f).y);
        int amber = 0;
        // Counts amber over three rows, since rounding may put the line one row off. The columns
        // run from 90 to 229, which makes 3 * 140 = 420 pixels looked at; more than 60 of them
        // count as a drawn line.
        for (int row = y - 1; row <= y + 1; ++row)
            for (int x = 90; x < pad.getWidth () - 10; ++x)
            {
                const auto c = image.getPixelAt (x, row);
                amber += c.getRed () > 150 && c.getGreen () > 100 && c.getBlue () < 80 ? 1 : 0;
            }
        return amber;
    };
    for (int r = 0; r < VoiceEngine::numRoutes; ++r)
    {
        engine.routeDisplayIn[(size_t) r] = 0.0f;
        engine.routeDisplayOut[(size_t) r] = 0.5f;
    }
    engine.currentNote = -1;
    for (int r = 0; r < VoiceEngine::numRoutes; ++r)
    {
        if (r <= VoiceEngine::resoRoute)
            EXPECT_GT (amberOnTheHeldRow (r), 60) << VoiceSettingsComponent::routeName (r);
        else
            EXPECT_EQ (amberOnTheHeldRow (r), 0) << VoiceSettingsComponent::routeName (r) << " holds nothing";
    }
    engine.currentNote = 60;
    EXPECT_EQ (amberOnTheHeldRow (VoiceEngine::loudRoute), 0) << "a sounding note shows the live value";
}

// On the INPUT tab the panel changes its own height to fit the controls. The first half checks
// that height at normal size, the second that small parts grow with the interface scale.
TEST (VoiceSettingsPanel, TheInputPageFitsThePanelToItsBlockAndItsCheckboxesFollowTheScale)
{
    {
        Panel p;
        p->setTab (VoiceSettingsComponent::inputTab);
        // The new height is asked for only after a turn of the message loop, so it cannot be read
        // straight after setTab.
        test::pumpMessages (30);
        const auto& l = p->getLayout ();
        // px(8) + page top + the page's foot (inset 8, take row 22 + 2, latency 16, gap 6) + block 280 + 40 + 10
        // + 8, then 12.
        EXPECT_EQ (p->getHeight (), 8 + l.page.getY () + 54 + 280 + 58 + 12);
    }
    // Has to exist before the panel is built, so that fonts and sizes chosen in the constructor
    // already see 200 %. The host's scale of 2 says the same to the panel's own layout.
    const test::ScopedUiScale uiScale (200);
    FakeVoicePanelHost host;
    host.scale = 2.0f;
    VoiceSettingsComponent panel (host);
    panel.setSize (960, 1700);
    panel.setTab (VoiceSettingsComponent::inputTab);
    // Checkboxes are 15 px at normal size, so 30 here. One left at 15 would have missed the scale.
    EXPECT_EQ (panel.controls.linkToggle.getWidth (), 30);
    EXPECT_EQ (panel.controls.anchorToggle.getHeight (), 30);
    EXPECT_EQ (panel.controls.presetSave.getHeight (), 44 - 4) << "the preset row less 1 px at each edge, scaled";
}

// "14-bit CCs" is the last row of the page. If the page were too short, that row would be the one
// squeezed or pushed below the edge, so its height and bottom stand for the whole column, for MPE
// and for plain notes.
TEST (VoiceSettingsPanel, TheOutPageFitsThePanelToItsLastRowInBothOutputModes)
{
    for (const bool plain : {false, true})
    {
        Panel p ([plain] (FakeVoicePanelHost& h) { h.engine.bendPolicy = plain ? 1 : 0; });
        p->setTab (VoiceSettingsComponent::outTab);
        test::pumpMessages (30);
        EXPECT_EQ (p->controls.cc14.getHeight (), 22) << "\"14-bit CCs\" keeps its row: " << plain;
        EXPECT_LE (p->controls.cc14.getBottom (), p->getLayout ().page.getBottom ()) << plain;
    }
}

// The expected times are samples divided by 44100 Hz: 4410 gives 100 ms and 3000 gives 68.0272 ms.
// The line appears only above 2048 samples, so 2049 shows it and 2048 does not.
TEST (VoiceSettingsPanel, TheTipsNameAHostedSynthsLatencyInMilliseconds)
{
    Panel p;
    const struct
    {
        int latency;
        const char* line;
    } cases[] = {{4410, "Hosted synth adds 100 ms internal latency.\n"},
                 {3000, "Hosted synth adds 68.0272 ms internal latency.\n"},
                 {2049, "Hosted synth adds 46.4626 ms internal latency.\n"},
                 {2048, ""},
                 {0, ""}};
    for (const auto& c : cases)
    {
        p.host.status.hostedSynthLatency = c.latency;
        // Must move for each case: without new input the tick leaves the tips as they were, and
        // the text would still belong to the case before.
        p.host.recorder.inputSampleCount += 1024; // the tips follow new input
        p->tick ();
        const auto tips = p->controls.tipsLabel.getText ();
        // Takes everything from the synth's line to the end of the text, so nothing may follow
        // that line. When the line is absent the result is empty, which is what the last two cases
        // expect.
        const auto line = tips.fromFirstOccurrenceOf ("Hosted synth", true, false);
        EXPECT_EQ (line, c.line) << c.latency << ": " << tips;
    }
}

TEST (VoiceSettingsPanel, TheTickNamesTheBoundKeyAndTheSelectedPadsType)
{
    Panel p;
    // Mode 0 makes the button show the learned key. Keys 0 and 127 check both ends of the MIDI
    // range, and -1 means that none is learned yet.
    p.host.options.tuneBindMode = 0; // bound to a MIDI key
    for (const auto& [key, text] :
         {std::pair{60, "C4"}, std::pair{0, "C-1"}, std::pair{127, "G9"}, std::pair{-1, "Learn"}})
    {
        p.host.bindKey = key;
        p->tick ();
        EXPECT_EQ (p->controls.learnButton.getButtonText (), juce::String (text)) << key;
    }
    p->setTab (VoiceSettingsComponent::trigTab);
    ASSERT_FALSE (p->trigKit.pads.empty ());
    // Changed in the pad itself with no message to the panel, so the tooltip has to be made afresh
    // from the selected pad on each tick.
    p->trigKit.pads[0].type = 3;
    p->tick ();
    EXPECT_TRUE (p->controls.latencyLabel.getTooltip ().contains ("(this Hi-hat, 2 frames - TYPE + SPEED)"))
        << p->controls.latencyLabel.getTooltip ();
    p->trigKit.pads[0].type = 1;
    p->tick ();
    EXPECT_TRUE (p->controls.latencyLabel.getTooltip ().contains ("(this Kick, 3 frames - TYPE + SPEED)"))
        << p->controls.latencyLabel.getTooltip ();
}

// One audio file among the dropped paths is enough, and the ending is compared without regard to
// case. Dropping only other files does nothing and gives no notice.
TEST (VoiceSettingsPanel, FileDropsTakeAudioOnly)
{
    Panel p;
    EXPECT_TRUE (p->isInterestedInFileDrag ({"/tmp/a.txt", "/tmp/take.WAV"}));
    EXPECT_FALSE (p->isInterestedInFileDrag ({"/tmp/a.txt"}));
    p->filesDropped ({"/tmp/a.txt"}, 0, 0);
    EXPECT_TRUE (p.host.notices.empty ());
    p->filesDropped ({"/tmp/notes.txt", "/tmp/missing-take.WAV"}, 0, 0);
    ASSERT_FALSE (p.host.notices.empty ());
    EXPECT_EQ (p.host.notices.front ().first, "Loading missing-take.WAV...");
    // The file is loaded after filesDropped has returned, so the failure arrives as a second
    // notice once messages have been pumped. A failed load must leave the input on the microphone.
    test::pumpUntil ([&] { return p.host.notices.size () >= 2; });
    ASSERT_EQ (p.host.notices.size (), 2u);
    EXPECT_EQ (p.host.notices.back ().first, "Could not load missing-take.WAV");
    EXPECT_FALSE (p.host.recorder.fileMode.load ());
}

// The frames rise evenly from 55.2 by 12.7 / 96 semitones each. Frame 96 is at 67.9, and the
// expected top is 67.9 + 3 = 70.9: the highest three frames, up to 68.3, are left out as outliers
// before the margin of 3 is added.
TEST (VoiceSettingsPanel, FileRangeFromTheAnalysedFrames)
{
    Panel p;
    std::vector<PitchTracker::Frame> frames (100);
    for (int i = 0; i < 100; ++i)
    {
        frames[(size_t) i].pitchNote = 55.2f + 12.7f * (float) i / 96.0f;
        frames[(size_t) i].clarity = 0.9f;
    }
    p->setRangeFromFile (&frames, 0);
    EXPECT_NEAR (p.host.engine.voiceRangeHigh.load (), 70.9f, 1e-4);
    EXPECT_EQ (p.host.notices.back ().first, "Range set from file");
    // The names drop the fraction and count 60 as C5, so 70.9 becomes note 70, A#5. The same
    // limits are also kept in the host's profile, checked below.
    EXPECT_TRUE (p.host.notices.back ().second.startsWith ("E4 to A#5, with margin."));
    EXPECT_NEAR (p.host.profileHigh, 70.9f, 1e-4);
}

// Needs a real decoded file, because scrubbing moves the play position inside it. The test writes
// one second of a 220 Hz sine at 48000 Hz, loads it, switches to FILE and then drags with the
// middle button.
TEST (VoiceSettingsPanel, AMiddleDragOnTheTrackDisplayScrubsTheFile)
{
    Panel p;
    ASSERT_TRUE (p.host.recorder.prepare (48000.0, false));
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("scrub-a3.wav");
    {
        file.deleteFile ();
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get (), 48000.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer takes over the stream only when it was created. Letting go before the check
        // would leak the stream on failure, and keeping it after would delete it twice.
        stream.release ();
        std::vector<float> x (48000);
        for (size_t i = 0; i < x.size (); ++i)
            x[i] = 0.3f * std::sin ((float) i * 0.0288f);
        const float* channels[] = {x.data ()};
        writer->writeFromFloatArrays (channels, 1, (int) x.size ());
    }
    juce::String message;
    // Comes after the inner scope on purpose: destroying the writer completes the WAV header and
    // closes the file, and before that the length could not be read.
    ASSERT_TRUE (p.host.recorder.decodeFile (file, 48000.0, message)) << message;
    file.deleteFile ();
    const auto& l = p->getLayout ();
    p->mouseDown (mouseAt (*p, {l.sourceSwitch.getRight () - 3, l.sourceSwitch.getCentreY ()}));
    ASSERT_TRUE (p.host.recorder.fileMode.load ());
    p->setTab (VoiceSettingsComponent::trackTab);
    // Starts in the middle of the file, so that there is room to scrub either way.
    p.host.recorder.seekFileSample (24000);
    const auto centre = l.trackDisplay.getCentre ();
    const auto middle = juce::ModifierKeys::middleButtonModifier;
    const float gateBefore = p.host.engine.gateOn.load ();
    p->mouseDown (mouseAt (*p, centre, middle));
    p->mouseDrag (mouseAt (*p, centre.translated (10, 0), middle));
    // 10 px at 15 ms each are 150 ms, which is 7200 samples at 48000 Hz.
    EXPECT_EQ (p.host.recorder.filePosition.load (), 24000 + 7200) << "15 ms a pixel, right is later";
    // Each drag event counts from the one before it: from 10 px right to 20 px left is -30 px, or
    // -21600 samples. The 30 px downwards play no part.
    p->mouseDrag (mouseAt (*p, centre.translated (-20, 30), middle));
    EXPECT_EQ (p.host.recorder.filePosition.load (), 24000 + 7200 - 21600) << "30 px back from the last point";
    // Another 380 px to the left would be -273600 samples, far before the start, so the position
    // stops at 0.
    p->mouseDrag (mouseAt (*p, centre.translated (-400, 0), middle));
    EXPECT_EQ (p.host.recorder.filePosition.load (), 0) << "never before the file";
    p->mouseUp (mouseAt (*p, centre, {}));
    EXPECT_FLOAT_EQ (p.host.engine.gateOn.load (), gateBefore) << "scrubbing leaves the gates alone";
    // After the release a drag event has nothing to act on. If the scrub were still active, the
    // position would move forward by many pixels' worth.
    p->mouseDrag (mouseAt (*p, centre.translated (50, 0), middle));
    EXPECT_EQ (p.host.recorder.filePosition.load (), 0) << "the release ended the scrub";
}

TEST (VoiceSettingsPanel, WaveformShowsAt96kHz)
{
    // The waveform asks for 0.35 s, more than the recent ring holds at 96 kHz; it shows the ring.
    Panel p;
    ASSERT_TRUE (p.host.recorder.prepare (96000.0, false));
    p->setTab (VoiceSettingsComponent::trackTab);
    // Painted before any input, as the reference that shows which pixels the waveform changed.
    const auto blank = paintPanel (*p);
    std::vector<float> block (512);
    // 80 blocks of 512 are 40960 samples, about 0.43 s at 96 kHz, which is more than the 0.35 s
    // the view asks for.
    for (int b = 0; b < 80; ++b)
    {
        for (size_t i = 0; i < block.size (); ++i)
            block[i] = 0.5f * std::sin ((float) (b * 512 + (int) i) * 0.05f);
        const float* channels[] = {block.data ()};
        p.host.recorder.processPluginInput (channels, 1, (int) block.size ());
    }
    const auto image = paintPanel (*p);
    const auto area = p->getLayout ().trackDisplay.reduced (4);
    int changed = 0, columns = 0;
    for (int x = area.getX (); x < area.getRight (); ++x)
    {
        bool any = false;
        for (int y = area.getY (); y < area.getBottom (); ++y)
            any = any || image.getPixelAt (x, y) != blank.getPixelAt (x, y);
        changed += any ? 1 : 0;
        ++columns;
    }
    // Nine columns in ten are enough, because a column may by chance look the same as in the empty
    // picture.
    EXPECT_GT (changed, columns * 9 / 10) << "the waveform is drawn across the view, not blank";
}

// Rounds to the nearest pixel. JUCE returns a transparent colour for a point outside the image, so
// a stray position fails the colour check and does not crash.
juce::Colour pixel (const juce::Image& image, juce::Point<float> at)
{
    return image.getPixelAt (juce::roundToInt (at.x), juce::roundToInt (at.y));
}

// Paints each tab at the normal size and at 2.5 times it, saves the pictures, and samples a few
// spots of the strip shared by all tabs. The positions are worked out from the layout with the
// panel's own helpers, so they hold at both sizes.
TEST (VoiceSettingsPanel, EveryTabPaintsAtBothSizes)
{
    // The colour limits below belong to one skin, so it is fixed for the length of the test.
    const test::ScopedSkin skin (0);
    for (const float scale : {1.0f, 2.5f})
    {
        const test::ScopedUiScale uiScale (scale > 1.0f ? 200 : 100);
        FakeVoicePanelHost host;
        host.scale = scale;
        host.monitor = true;
        host.engine.gateOn = 0.1f;   // -20 dB
        host.engine.gateOff = 0.01f; // -40 dB
        host.engine.displayOutput = 60.2f;
        // 0.5 is 20 * log10 (0.5), about -6 dB. This puts the peak between the two levels sampled
        // on the bar, -10 and -4.5.
        host.recorder.peakHold = 0.5f;
        VoiceSettingsComponent panel (host);
        panel.setSize (juce::roundToInt (480 * scale), juce::roundToInt (850 * scale));
        // Brings the readings up to date from the host before the first picture, since the test
        // does not wait for the panel's timer.
        panel.tick ();
        for (int tab = 0; tab < VoiceSettingsComponent::tabCount; ++tab)
        {
            panel.setTab (tab);
            const auto image = paintPanel (panel);
            if (scale > 1.0f)
                savePng (image, juce::String ("voice-panel-") + VoiceSettingsComponent::tabName (tab) + ".png");
            else
                savePng (image, juce::String ("voice-panel-") + VoiceSettingsComponent::tabName (tab) + "-small.png");
            const auto& l = panel.getLayout ();
            // The level bar: the green zone filled up to the -6 dB peak, the amber zone above it dim.
            auto M = l.levelBar.withTrimmedRight (voicepanel::px (52, panel.getPanelScale ()))
                         .toFloat ()
                         .reduced (2.0f, 2.5f);
            const auto green = pixel (image, {voicepanel::levelBarX (M, -10.0f), M.getCentreY ()});
            EXPECT_GT (green.getGreen (), 150) << tab;
            EXPECT_LT (green.getRed (), 80) << tab;
            // Taken 2 px below the middle. -4.5 dB lies above the peak, so the amber must be only
            // a dim tint here.
            const auto amber = pixel (image, {voicepanel::levelBarX (M, -4.5f), M.getCentreY () + 2.0f});
            EXPECT_LT (amber.getRed (), 100) << "above the peak the zone is only tinted: " << tab;
            // The gate-on handle was published where -20 dB lies.
            EXPECT_NEAR (panel.gateHandleBounds[0].getCentreX (), voicepanel::levelBarX (M, -20.0f), 2.0f) << tab;
            // The MIC segment of the source switch is tinted in the accent.
            const auto mic = voicepanel::segmentBounds (l.sourceSwitch, 0, 2);
            const auto file = voicepanel::segmentBounds (l.sourceSwitch, 1, 2);
            const auto tinted = pixel (image, {(float) mic.getX () + 4.0f, (float) mic.getY () + 4.0f});
            const auto plain = pixel (image, {(float) file.getX () + 4.0f, (float) file.getY () + 4.0f});
            EXPECT_GT (tinted.getBrightness (), plain.getBrightness () + 0.05f) << tab;
        }
    }
}

// Guards against applying the interface scale twice. Text of 11 pt at 200 % is about 22 px high;
// scaled once more it would be about 44 and break the upper limit. The lower limit fails if the
// text is not painted at all.
TEST (VoiceSettingsPanel, PaintedTextsScaleWithTheInterfaceOnlyOnce)
{
    // The text's ink: rows of the area holding a light pixel.
    const auto inkRows = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int rows = 0;
        for (int y = area.getY (); y < area.getBottom (); ++y)
        {
            bool ink = false;
            for (int x = area.getX (); x < area.getRight () && ! ink; ++x)
                ink = image.getPixelAt (x, y).getBrightness () > 0.6f;
            rows += ink ? 1 : 0;
        }
        return rows;
    };
    const test::ScopedUiScale uiScale (200);
    FakeVoicePanelHost host;
    host.scale = 2.0f;
    VoiceSettingsComponent panel (host);
    panel.setSize (960, 1700);
    panel.setTab (VoiceSettingsComponent::calTab);
    const auto header = panel.getLayout ().walkStatus;
    ASSERT_FALSE (header.isEmpty ()) << "a first run meets the guided setup";
    const int setupInk = inkRows (paintPanel (panel), header);
    EXPECT_GT (setupInk, 8);
    EXPECT_LE (setupInk, 22) << "11 pt at 200 %, brackets included";

    panel.setTab (VoiceSettingsComponent::trigTab);
    // The rectangle for the "inactive" text is empty while triggers are on, so they are switched
    // off before the layout is read.
    panel.trigKit.triggersActive.setToggleState (false, juce::sendNotificationSync);
    const auto off = panel.getLayout ().trigInactive;
    ASSERT_FALSE (off.isEmpty ());
    // Measures only the top third of the area, which keeps ink lower down out of the count.
    const int offInk = inkRows (paintPanel (panel), off.withHeight (off.getHeight () / 3));
    EXPECT_GT (offInk, 8);
    EXPECT_LE (offInk, 24) << "12 pt at 200 %";
}

// Both labels have to use their own font size and colour and not the look and feel's default. The
// size is judged by counting rows with ink and comparing them with a label drawn here in the
// expected font.
TEST (VoiceSettingsPanel, TheRoundTripReadoutAndTheFileTimeHaveTheirOwnSizeAndColour)
{
    // Rows holding ink, and pixels close to a colour, in a painted label.
    const auto inkOf = [] (const juce::Image& image, juce::Colour colour, int& rows, int& matching)
    {
        rows = matching = 0;
        for (int y = 0; y < image.getHeight (); ++y)
        {
            bool ink = false;
            for (int x = 0; x < image.getWidth (); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                ink = ink || c.getBrightness () > 0.45f;
                // Adds up the differences in red, green and blue; less than 24 counts as the
                // wanted colour. The blended edges of the letters fall outside that, so only the
                // solid strokes are counted.
                matching += std::abs (c.getRed () - colour.getRed ()) + std::abs (c.getGreen () - colour.getGreen ())
                                        + std::abs (c.getBlue () - colour.getBlue ())
                                    < 24
                                ? 1
                                : 0;
            }
            rows += ink ? 1 : 0;
        }
    };
    const test::ScopedUiScale uiScale (200);
    FakeVoicePanelHost host;
    host.scale = 2.0f;
    // The time label belongs to the FILE row, so the file has to be the input for it to be shown.
    host.recorder.fileMode = true;
    VoiceSettingsComponent panel (host);
    panel.setSize (960, 1700);
    panel.setTab (VoiceSettingsComponent::calTab);
    // The host has no input prepared, so the test stops at once and leaves its message in the
    // label. That gives a known text to measure.
    panel.roundTrip.roundTripButton.triggerClick ();
    test::pumpMessages (20);
    panel.tick ();
    ASSERT_EQ (panel.roundTrip.roundTripLabel.getText (), "No input available - check the mic below");
    ASSERT_TRUE (panel.controls.fileTimeLabel.getText ().startsWith ("0:00.0 / 0:00.0"))
        << panel.controls.fileTimeLabel.getText ();

    struct Case
    {
        juce::Label* label;
        float points;
        juce::uint32 colour;
    } cases[] = {{&panel.roundTrip.roundTripLabel, 12.0f, 0xff38bdf8},
                 {&panel.controls.fileTimeLabel, 11.0f, 0xffcbd5e1}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.label->isShowing () || c.label->isVisible ()) << c.points;
        int rows = 0, matching = 0;
        inkOf (c.label->createComponentSnapshot (c.label->getLocalBounds ()), juce::Colour (c.colour), rows, matching);
        EXPECT_GT (matching, 20) << c.label->getText ();
        // The same text in the stated font and one point smaller, drawn by a label of the same size.
        const auto referenceRows = [&] (float points)
        {
            juce::Label reference;
            reference.setLookAndFeel (&panel.getLookAndFeel ());
            reference.setColour (juce::Label::textColourId, juce::Colour (c.colour));
            reference.setFont (appBoldFont (points));
            reference.setJustificationType (c.label->getJustificationType ());
            reference.setText (c.label->getText (), juce::dontSendNotification);
            reference.setSize (c.label->getWidth (), c.label->getHeight ());
            int r = 0, m = 0;
            inkOf (reference.createComponentSnapshot (reference.getLocalBounds ()), juce::Colour (c.colour), r, m);
            reference.setLookAndFeel (nullptr);
            return r;
        };
        // Shows that the measurement can tell one point of difference apart. If both sizes filled
        // the same number of rows, the comparison below would pass for the wrong font as well.
        ASSERT_NE (referenceRows (c.points), referenceRows (c.points - 1.0f)) << c.points;
        EXPECT_EQ (rows, referenceRows (c.points)) << c.label->getText ();
    }
}

// Reads the painted tab names back with an external text recogniser, and is skipped on machines
// that do not have it.
TEST (VoiceSettingsPanel, LargeSnapshotsCarryTheTabNames)
{
    const auto tesseract = juce::File ("/usr/bin/tesseract");
    if (! tesseract.existsAsFile ())
        GTEST_SKIP () << "tesseract is not installed";
    const auto folder = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots");
    const test::ScopedUiScale uiScale (200);
    FakeVoicePanelHost host;
    host.scale = 2.5f;
    VoiceSettingsComponent panel (host);
    panel.setSize (1200, 2125);
    // Ten more pixels above and below give the letters some room, which text recognition needs
    // near the edge of a picture.
    const auto tabRow = panel.getLayout ().tabRow.expanded (0, 10);
    auto image = paintPanel (panel).getClippedImage (tabRow);
    const auto file = folder.getChildFile ("voice-panel-tab-row.png");
    folder.createDirectory ();
    file.deleteFile ();
    {
        // The scope closes the stream, so the picture is complete on disk before the other program
        // opens it.
        juce::FileOutputStream out (file);
        juce::PNGImageFormat ().writeImageToStream (image, out);
    }
    const auto text = test::readPictureText (file, "6").toUpperCase ();
    int found = 0;
    for (int tab = 0; tab < VoiceSettingsComponent::tabCount; ++tab)
        found += text.contains (VoiceSettingsComponent::tabName (tab)) ? 1 : 0;
    // Five names are enough, because recognition may misread one or two; the full text is printed
    // when the test fails.
    EXPECT_GE (found, 5) << text;
}

} // namespace
} // namespace quirkstave

namespace quirkstave
{
namespace
{
// Steps the round-trip test through its states by hand: 1 started, 2 listening for the beep, 3
// first loop done, 4 listening for the synth, 0 idle again. Detections are faked by writing the
// recorder's probe stamp, so no audio is needed and the times are exact.
TEST (VoiceSettingsPanel, RoundTripMeasuresBothLoopsAndRestoresClarity)
{
    Panel p;
    p.host.engine.sensitivity = 0.45f;
    // Without a prepared recorder the test must refuse to start and say so, and the second start
    // below still has to work afterwards.
    p->startRoundTrip ();
    EXPECT_EQ (p->roundTrip.roundTripLabel.getText (), "No input available - check the mic below");
    ASSERT_TRUE (p.host.recorder.prepare (48000.0, false));
    p.host.status.hostSampleRate = 48000.0;
    p->startRoundTrip ();
    EXPECT_EQ (p->roundTrip.roundTripState, 1);
    // CLARITY is borrowed for the length of the test and set to 0.99. Each way out has to put the
    // user's 0.45 back: finishing, giving up, or closing the panel.
    EXPECT_FLOAT_EQ (p.host.engine.sensitivity.load (), 0.99f);
    p->tick ();
    EXPECT_EQ (p->roundTrip.roundTripState, 2);
    ASSERT_EQ (p.host.tones.size (), 1u);
    EXPECT_EQ (p.host.tones[0], 9600);
    EXPECT_TRUE (p.host.recorder.latencyProbeArmed.load ());
    const auto ticks = [] (double ms) { return juce::Time::secondsToHighResolutionTicks (ms / 1000.0); };
    // The stamps are counted from the moment the panel sent the beep. 5 ms after it is too soon to
    // be the beep and must leave the state at 2, while 40 ms is accepted and becomes the system
    // loop.
    p.host.recorder.latencyProbeStamp = p->roundTrip.roundTripEmitTime + ticks (5.0);
    p->tick ();
    EXPECT_EQ (p->roundTrip.roundTripState, 2) << "a detection under 8 ms is a leftover";
    p.host.recorder.latencyProbeStamp = p->roundTrip.roundTripEmitTime + ticks (40.0);
    p->tick ();
    EXPECT_EQ (p->roundTrip.roundTripState, 3);
    EXPECT_NEAR (p->roundTrip.systemLoopMs, 40.0, 0.01);
    p->tick ();
    EXPECT_EQ (p->roundTrip.roundTripState, 4);
    // The second loop plays a note through the synth instead of a beep: note 81 on channel 16.
    ASSERT_EQ (p.host.guiMidi.size (), 2u);
    EXPECT_TRUE (p.host.guiMidi[1].isNoteOn ());
    EXPECT_EQ (p.host.guiMidi[1].getChannel (), 16);
    EXPECT_EQ (p.host.guiMidi[1].getNoteNumber (), 81);
    // 120 ms for the whole way less the 40 ms of the plain loop leaves 80 ms for the synth, which
    // is the figure in the notice.
    p.host.recorder.latencyProbeStamp = p->roundTrip.roundTripEmitTime + ticks (120.0);
    p->tick ();
    EXPECT_EQ (p->roundTrip.roundTripState, 0);
    ASSERT_FALSE (p.host.notices.empty ());
    EXPECT_TRUE (p.host.notices.back ().second.startsWith ("The SYNTH PATH adds 80")) << p.host.notices.back ().second;
    EXPECT_FLOAT_EQ (p.host.engine.sensitivity.load (), 0.45f);
    // The note-off is sent later from the message loop and not by the tick that ended the test, so
    // it has to be waited for.
    test::pumpUntil ([&] { return p.host.guiMidi.size () >= 3; });
    EXPECT_EQ (p.host.guiMidi.size (), 3u) << "the note-off follows";

    // Closing the panel in the middle of a test gives CLARITY back.
    p->startRoundTrip ();
    EXPECT_FLOAT_EQ (p.host.engine.sensitivity.load (), 0.99f);
    // Destroys the panel in the middle of a run. The host lives on inside p, so the value that the
    // destructor restored can be read.
    p.panel.reset ();
    EXPECT_FLOAT_EQ (p.host.engine.sensitivity.load (), 0.45f);
}

TEST (VoiceSettingsPanel, RoundTripGivesUpWhenNothingIsHeard)
{
    Panel p;
    ASSERT_TRUE (p.host.recorder.prepare (48000.0, false));
    p->startRoundTrip ();
    p->tick ();
    // Moves the time of sending 4.1 s into the past instead of waiting that long, so the next tick
    // finds the listening time used up.
    p->roundTrip.roundTripEmitTime -= juce::Time::secondsToHighResolutionTicks (4.1);
    p->tick ();
    EXPECT_EQ (p->roundTrip.roundTripState, 3);
    // -1 marks the first loop as not heard. The test still goes on to the synth, and only after
    // the second silence does it end with the notice.
    EXPECT_EQ (p->roundTrip.systemLoopMs, -1.0);
    p->tick ();
    p->roundTrip.roundTripEmitTime -= juce::Time::secondsToHighResolutionTicks (4.1);
    p->tick ();
    EXPECT_EQ (p->roundTrip.roundTripState, 0);
    EXPECT_EQ (p.host.notices.back ().first, "No beep detected");
}
} // namespace
} // namespace quirkstave

namespace quirkstave
{
namespace
{
TEST (VoiceSettingsPanel, TwoRoutesOnOneDestinationLeaveOneOn)
{
    Panel p;
    auto& routes = p.host.engine.routes;
    // Clears all routes first, so that the two switched on below are the only ones that can clash.
    for (auto& r : routes)
        r.on = false;
    routes[0].on = routes[1].on = true;
    routes[0].target = routes[1].target = 1;
    // When two active routes share a destination, the selected one stays on. Route 1 is selected,
    // so the tick switches route 0 off in the engine and in its toggle, and tells the user which
    // one was dropped.
    p->routing.selectedRoute = 1;
    p->tick ();
    EXPECT_FALSE (routes[0].on.load ());
    EXPECT_TRUE (routes[1].on.load ());
    EXPECT_FALSE (p->routing.routeToggles[0].getToggleState ());
    ASSERT_FALSE (p.host.notices.empty ());
    EXPECT_EQ (p.host.notices.back ().first, "LOUD turned off");
    EXPECT_TRUE (p.host.notices.back ().second.startsWith ("OPEN already sends CC1 Mod"));
}

// Every negative target names the note's pressure, so its sweep is channel pressure too.
TEST (VoiceSettingsPanel, ANegativeTargetOtherThanMinusOneSweepsPressure)
{
    const auto m = voicepanel::learnSweepMessages (-4, 0, 0.5f);
    ASSERT_EQ (m.size (), 1u);
    EXPECT_TRUE (m[0].isChannelPressure ());
    EXPECT_EQ (m[0].getChannel (), 16);
    // Half of 127 is 63.5, which is rounded up to 64.
    EXPECT_EQ (m[0].getChannelPressureValue (), 64);
    EXPECT_EQ (voicepanel::destinationName (-4), "Pressure (Z)");
}

// The second argument is the channel scope of the route. For CC 11, scope 0 gives two messages, 2
// gives one on channel 1 and 3 gives one on channel 16; CC 74 gives a single message on channel 16
// even with scope 0.
TEST (VoiceSettingsPanel, LearnSweepsRespectTheDestination)
{
    using voicepanel::learnSweepMessages;
    // 0.02 of 127 would be about 3, so the lower limit of 10 for pressure takes over.
    auto m = learnSweepMessages (-1, 0, 0.02f);
    ASSERT_EQ (m.size (), 1u);
    EXPECT_TRUE (m[0].isChannelPressure ());
    EXPECT_EQ (m[0].getChannelPressureValue (), 10) << "pressure never below 10";
    m = learnSweepMessages (74, 0, 1.0f);
    ASSERT_EQ (m.size (), 1u);
    EXPECT_EQ (m[0].getChannel (), 16);
    EXPECT_EQ (m[0].getControllerValue (), 127);
    EXPECT_EQ (learnSweepMessages (11, 2, 0.5f).size (), 1u);
    EXPECT_EQ (learnSweepMessages (11, 2, 0.5f)[0].getChannel (), 1);
    EXPECT_EQ (learnSweepMessages (11, 3, 0.5f)[0].getChannel (), 16);
    EXPECT_EQ (learnSweepMessages (11, 0, 0.5f).size (), 2u);
    EXPECT_EQ (learnSweepMessages (11, 1, 0.5f)[0].getControllerValue (), 64) << "halves away from zero";
    EXPECT_TRUE (learnSweepMessages (200, 0, 0.5f).empty ()) << "a target a sketch kept past 127 names nothing";
    EXPECT_FALSE (voicepanel::isLearnableTarget (200));

    // 72 ticks go up and back down.
    float phase = 0.0f, top = 0.0f;
    // The value goes up over the first 36 steps and down over the next 36. The highest value is
    // kept instead of the last one, in case the top is passed within the loop.
    for (int i = 0; i < 36; ++i)
        top = std::max (top, voicepanel::learnSweepValue (phase = voicepanel::advanceLearnPhase (phase)));
    EXPECT_NEAR (top, 1.0f, 1e-4);
    for (int i = 0; i < 36; ++i)
        phase = voicepanel::advanceLearnPhase (phase);
    EXPECT_NEAR (voicepanel::learnSweepValue (phase), 0.0f, 1e-4);

    Panel p;
    p.host.engine.routes[5].target = 16;
    p->setTab (VoiceSettingsComponent::routesTab);
    // Item 1 of a route's menu starts the sweep, and choosing it again stops it. Starting also
    // selects the route; the messages themselves come from the ticks.
    p->handleRouteMenu (5, 1);
    EXPECT_EQ (p->routing.learnRoute, 5);
    EXPECT_EQ (p->routing.selectedRoute, 5);
    p->tick ();
    ASSERT_FALSE (p.host.timedMidi.empty ());
    EXPECT_EQ (p.host.timedMidi.back ().getControllerNumber (), 16);
    p->handleRouteMenu (5, 1);
    EXPECT_EQ (p->routing.learnRoute, -1) << "the same item stops the sweep";
    p->handleRouteMenu (5, 1);
    // A sweep left running after its page is gone would go on sending controller values with no
    // visible way to stop it.
    p->setTab (VoiceSettingsComponent::outTab);
    EXPECT_EQ (p->routing.learnRoute, -1) << "leaving ROUTES stops it";
}

// Looks at the top level only, and asks for a submenu as well as the name, so a plain item with
// the same text does not count.
bool hasSubMenu (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
        if (it.getItem ().text == name && it.getItem ().subMenu != nullptr)
            return true;
    return false;
}

// The second argument makes the iterator go into submenus, so an item is found by its id wherever
// it sits in the menu. An id that does not occur gives null.
const juce::PopupMenu::Item* itemWithId (const juce::PopupMenu& menu, int id)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next ();)
        if (it.getItem ().itemID == id)
            return &it.getItem ();
    return nullptr;
}

TEST (VoiceSettingsPanel, RouteMenuFollowsTheDestination)
{
    Panel p;
    auto& engine = p.host.engine;
    struct Case
    {
        int target;
        bool channels, learn;
    };
    // The four targets separate two rules. Pressure (-1) and CC 74 offer no choice of channel and
    // no sweep; CC 10 offers the channel but no sweep; CC 1 offers both.
    for (const auto& c : {Case{-1, false, false}, Case{74, false, false}, Case{10, true, false}, Case{1, true, true}})
    {
        engine.routes[0].target = c.target;
        const auto menu = p->routing.buildRouteMenu (0);
        EXPECT_EQ (hasSubMenu (menu, "CC channel (this route)"), c.channels) << c.target;
        const auto* learn = itemWithId (menu, 1);
        ASSERT_NE (learn, nullptr);
        EXPECT_EQ (learn->isEnabled, c.learn) << c.target;
    }
    // The noise reading is offered only in the menu of the noise route.
    EXPECT_FALSE (hasSubMenu (p->routing.buildRouteMenu (0), "Noise reading"));
    EXPECT_TRUE (hasSubMenu (p->routing.buildRouteMenu (VoiceEngine::noiseRoute), "Noise reading"));
    // The second argument is the id of the chosen menu item, and each group of ids ends in a field
    // of its own: 33 sets a release of 500 ms, 22 the channel scope 2, and 13 a spacing of 8.
    p->handleRouteMenu (3, 33);
    EXPECT_EQ (engine.routeReleaseMs[3].load (), 500);
    p->handleRouteMenu (3, 22);
    EXPECT_EQ (engine.routeCcScope[3].load (), 2);
    p->handleRouteMenu (3, 13);
    EXPECT_EQ (p.host.routeSpacing[3], 8);
    // Chosen from the menu of route 4, yet stored in a single setting of the engine: the noise
    // reading is not kept per route.
    p->handleRouteMenu (4, 41);
    EXPECT_EQ (engine.noiseMode.load (), 1);
    const bool flipped = engine.routeInvert[3].load ();
    p->handleRouteMenu (3, 2);
    EXPECT_NE (engine.routeInvert[3].load (), flipped);
    const auto* ticked = itemWithId (p->routing.buildRouteMenu (3), 33);
    ASSERT_NE (ticked, nullptr);
    EXPECT_TRUE (ticked->isTicked);
    EXPECT_EQ (voicepanel::destinationName (11), "CC11");
    EXPECT_EQ (voicepanel::destinationItemFor (42), 10) << "an unknown target selects CC76";
    // A number below the first route gives the first name, so callers can ask for a name without
    // checking the index.
    EXPECT_EQ (VoiceSettingsComponent::routeName (-3), "LOUD");
    EXPECT_EQ (VoiceSettingsComponent::routeName (14), "PUNCH");
}
} // namespace
} // namespace quirkstave

namespace quirkstave
{
namespace
{
TEST (VoiceSettingsPanel, WaveformMarksTheNoteEventsInItsWindow)
{
    // The window is 0.35 s of input, at most 38400 samples: a note-on near its left end is marked,
    // a note-off from before it is not.
    struct Case
    {
        double rate;
        int window, onAge, offAge;
    };
    // 0.35 s is 16800 samples at 48 kHz and 33600 at 96 kHz. At 192 kHz it would be 67200, so the
    // limit of 38400 applies. Each note-on is younger than its window and each note-off older.
    for (const auto& c :
         {Case{48000.0, 16800, 8000, 30000}, Case{96000.0, 33600, 33000, 40000}, Case{192000.0, 38400, 35000, 45000}})
    {
        Panel p;
        ASSERT_TRUE (p.host.recorder.prepare (c.rate, false));
        const std::uint64_t now = 200000;
        // Sets the recorder's clock directly. Events carry absolute sample positions, and the
        // painter places them by their distance from this count.
        p.host.recorder.inputSampleCount = (std::int64_t) now;
        p->setTab (VoiceSettingsComponent::trackTab);
        // Painted before the events are added, so that any change in the second picture comes from
        // a marker.
        const auto blank = paintPanel (*p);
        p.host.engine.events[0] = {now - (std::uint64_t) c.onAge, 1};
        p.host.engine.events[1] = {now - (std::uint64_t) c.offAge, 0};
        p.host.engine.eventCount = 2;
        const auto image = paintPanel (*p);
        const auto area = p->getLayout ().trackDisplay.reduced (2);
        // The 1-pixel line may fall across two columns: the greener of the three around it.
        const int x = area.getRight () - (int) std::lround ((double) c.onAge * area.getWidth () / c.window);
        const int y = area.getCentreY () + 10;
        int line = x;
        for (int k = x - 1; k <= x + 1; ++k)
            line = image.getPixelAt (k, y).getGreen () > image.getPixelAt (line, y).getGreen () ? k : line;
        const auto marker = image.getPixelAt (line, y);
        EXPECT_NE (marker, blank.getPixelAt (line, y)) << c.rate;
        EXPECT_GT (marker.getGreen (), 100) << "a green note-on line at " << c.rate;
        EXPECT_GT (marker.getGreen (), 2 * marker.getRed ()) << c.rate;
        // An event older than the window must be left out and not pushed to the left edge, where
        // this point would show its line.
        const int outside = area.getX () + 2;
        EXPECT_EQ (image.getPixelAt (outside, area.getY () + 3), blank.getPixelAt (outside, area.getY () + 3))
            << "the older event lies outside the window at " << c.rate;
    }
}
// With no note sounding, the part of the waveform after the last note-off is drawn dimmer. Input
// of equal strength fills the whole view, so a difference in brightness can come only from the
// dimming.
TEST (VoiceSettingsPanel, TheWaveformDimsWhatCameAfterTheNoteEnded)
{
    Panel p;
    ASSERT_TRUE (p.host.recorder.prepare (48000.0, false));
    p->setTab (VoiceSettingsComponent::trackTab);
    std::vector<float> block (512);
    for (int b = 0; b < 80; ++b)
    {
        for (size_t i = 0; i < block.size (); ++i)
            block[i] = 0.5f * std::sin ((float) (b * 512 + (int) i) * 0.05f);
        const float* channels[] = {block.data ()};
        p.host.recorder.processPluginInput (channels, 1, (int) block.size ());
    }
    const auto now = p.host.recorder.inputSampleCount.load ();
    // The note ended 8000 samples ago; nothing sounds now.
    p.host.engine.events[0] = {(std::uint64_t) now - 8000, 0};
    p.host.engine.eventCount = 1;
    ASSERT_LT (p.host.engine.getCurrentNote (), 0);
    const auto image = paintPanel (*p);
    const auto area = p->getLayout ().trackDisplay.reduced (2);
    // Turns an age in samples into a column of the view, whose 0.35 s are 16800 samples at 48 kHz.
    const auto columnAt = [&] (double age)
    { return area.getRight () - (int) std::lround (age * area.getWidth () / 16800.0); };
    // Adds up a whole column, so the comparison does not depend on where the curve happens to pass
    // in it.
    const auto brightness = [&] (int x)
    {
        float sum = 0.0f;
        for (int y = area.getY (); y < area.getBottom (); ++y)
            sum += image.getPixelAt (x, y).getBrightness ();
        return sum;
    };
    EXPECT_GT (brightness (columnAt (12000.0)), 1.5f * brightness (columnAt (4000.0)))
        << "sung while the gate was open, then dimmed once the note ended";
}
} // namespace
} // namespace quirkstave

namespace quirkstave
{
// The card can be drawn in two ways, as one copied image or from runs of equal rows, and both have
// to give the same pixels. The sizes cover two large cards, the smallest one that has runs (9 by
// 9) and one too narrow for them.
TEST (VoiceSettingsComponent, ThePageCardDrawnFromItsRowsIsTheCardPixelForPixel)
{
    test::FakeVoicePanelHost host;
    VoiceSettingsComponent panel (host);
    panel.setSize (480, 850);
    for (const auto size : {juce::Rectangle<int> (17, 23, 456, 600), juce::Rectangle<int> (3, 5, 1176, 1700),
                            juce::Rectangle<int> (0, 0, 9, 9), juce::Rectangle<int> (2, 2, 6, 40)})
    {
        // The card as its whole cached image copies it.
        const auto colour = Theme::get ().accent ().withAlpha (0.45f);
        panel.painter.renderPageCard (size, colour);
        // Leaves 4 px free to the right and below, so a card painted beyond its rectangle is
        // caught too.
        juce::Image direct (juce::Image::ARGB, size.getRight () + 4, size.getBottom () + 4, true);
        {
            juce::Graphics g (direct);
            // Both pictures start from the same opaque colour. The card is partly transparent, so
            // a different ground would change the result by itself.
            g.fillAll (juce::Colour (0xff07070c));
            g.drawImageAt (panel.painter.pageCardCache, size.getX (), size.getY ());
        }
        // Cards of 8 px or less in either direction have no runs. They still have to come out the
        // same below, so drawPageCard needs another way to draw them.
        EXPECT_EQ (panel.painter.pageCardRuns.empty (), size.getWidth () <= 8 || size.getHeight () <= 8)
            << size.toString ();
        if (size.getHeight () > 100)
        {
            // Neighbouring rows of one shade are joined, so even the card of 1700 rows needs fewer
            // than 40 runs. Without the joining the number would grow with the height.
            EXPECT_LT (panel.painter.pageCardRuns.size (), 40u) << "a vertical gradient of a few shades";
        }
        juce::Image cached (juce::Image::ARGB, direct.getWidth (), direct.getHeight (), true);
        {
            juce::Graphics g (cached);
            g.fillAll (juce::Colour (0xff07070c));
            panel.painter.drawPageCard (g, size);
        }
        int differing = 0;
        for (int y = 0; y < direct.getHeight (); ++y)
            for (int x = 0; x < direct.getWidth (); ++x)
                differing += direct.getPixelAt (x, y) != cached.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << size.toString ();
    }
}
// The calibration switched the voice input on, but cancelling it does not switch it off again. Key
// detection on the TUNE page behaves the other way and does restore it.
TEST (VoiceSettingsPanel, ACalibrationRunLeavesTheVoiceInputItStartedRunning)
{
    Panel p;
    p->setTab (VoiceSettingsComponent::calTab);
    p->controls.calibrateButton.triggerClick ();
    test::pumpMessages (20);
    ASSERT_TRUE (p.host.calibrator.isRunning ());
    ASSERT_TRUE (p.host.monitor);
    p->tick ();
    p->controls.calibrateButton.triggerClick (); // a second press cancels the run
    test::pumpMessages (20);
    ASSERT_FALSE (p.host.calibrator.isRunning ());
    // One more tick after the run has ended, in case the input is switched off there and not by
    // the button.
    p->tick ();
    EXPECT_TRUE (p.host.monitor) << "ending the run does not switch the voice input off";
}

// The page may grow when plain notes add rows, but it does not shrink when they go away, so the
// panel does not jump under the pointer while the user switches modes. Messages are pumped after
// each change because the new height follows later.
TEST (VoiceSettingsPanel, TheOutPageGrowsForPlainNotesAndDoesNotShrinkBackByItself)
{
    Panel p;
    p->setTab (VoiceSettingsComponent::outTab);
    test::pumpMessages (30);
    const int mpe = p->getHeight ();
    ASSERT_EQ (p->controls.cc14.getHeight (), 22);
    p->controls.outputModeBox.setSelectedId (2, juce::sendNotificationSync);
    test::pumpMessages (30);
    const int plain = p->getHeight ();
    EXPECT_GT (plain, mpe) << "the plain-notes rows make the page taller";
    EXPECT_EQ (p->controls.cc14.getHeight (), 22) << "and the last row keeps its height";
    p->controls.outputModeBox.setSelectedId (1, juce::sendNotificationSync);
    test::pumpMessages (30);
    EXPECT_EQ (p->getHeight (), plain) << "back on MPE the panel keeps its height on this tab";
}

TEST (VoiceSettingsPanel, TheOscilloscopeColumnsCoverOnePointTwoSecondsOfInput)
{
    struct Case
    {
        double rate;
        int samples;
    };
    // 1.2 s are 52920 samples at 44.1 kHz and 57600 at 48 kHz. At 96 kHz it would be 115200, so
    // the limit of 60000 applies and the view covers less time.
    for (const auto& c : {Case{44100.0, 52920}, Case{48000.0, 57600}, Case{96000.0, 60000}})
    {
        Panel p;
        ASSERT_TRUE (p.host.recorder.prepare (c.rate, false));
        p->setTab (VoiceSettingsComponent::trackTab);
        p->tick ();
        EXPECT_EQ (p->readings.scopeSampleCount, c.samples) << c.rate;
    }
}

TEST (VoiceSettingsPanel, TheDeviceTypeTipKeepsItsWordsForThisSystemsLowLatencyType)
{
    // The line follows the chosen device type alone, open or not.
    struct Case
    {
        bool open;
        const char* type;
        const char* tips;
    };
    for (const auto& c :
         {Case{true, "ALSA", ">>> Not on JACK - switch device type in Audio Settings for low latency.\n"},
          Case{false, "ALSA", ">>> Not on JACK - switch device type in Audio Settings for low latency.\n"},
          Case{true, "JACK", ""}, Case{false, "JACK", ""}})
    {
        Panel p ([] (FakeVoicePanelHost& h) { h.standalone = true; });
        p.host.status.deviceOpen = c.open;
        p.host.status.deviceType = c.type;
        // Moved after the panel was built, since the tips are filled in only once input has
        // arrived; otherwise the two JACK cases would pass with an empty text for the wrong
        // reason.
        p.host.recorder.inputSampleCount += 1024; // the tips follow new input
        p->tick ();
        // Compares the whole text, so a closed device must not add a line of its own.
        EXPECT_EQ (p->controls.tipsLabel.getText (), c.tips) << c.type << (c.open ? " open" : " closed");
    }
}

TEST (VoiceSettingsPanel, SectionHeadingsStartAtTheirSectionsCorner)
{
    const test::ScopedSkin skin (0);
    Panel p;
    p->setTab (VoiceSettingsComponent::outTab);
    test::pumpMessages (10);
    const auto& sections = p->getLayout ().sections;
    ASSERT_FALSE (sections.empty ());
    const auto image = paintPanel (*p);
    const auto sec = sections.front ().first;
    // The heading is drawn in the section's own rectangle (13 high), over the page with no frame of
    // its own: its first letter's strokes stand out of the page within the section's first 7 columns.
    const juce::Rectangle<int> corner (sec.getX () + 1, sec.getY () + 1, p->px (7) - 1, p->px (13) - 1);
    // Takes the darkest red value in the corner as the page's own shade, so the test needs no
    // fixed background colour. Pixels more than 0x14 (20) above it count as strokes.
    int page = 255;
    for (int y = corner.getY (); y < corner.getBottom (); ++y)
        for (int x = corner.getX (); x < corner.getRight (); ++x)
            page = std::min (page, (int) image.getPixelAt (x, y).getRed ());
    int lit = 0;
    for (int y = corner.getY (); y < corner.getBottom (); ++y)
        for (int x = corner.getX (); x < corner.getRight (); ++x)
            lit += image.getPixelAt (x, y).getRed () > page + 0x14 ? 1 : 0;
    EXPECT_GT (lit, 3) << sections.front ().second;
    // Compares a point on the section's left edge with one 2 px outside it. They are equal only if
    // no frame or fill is drawn there.
    const juce::Point<int> edge (sec.getX (), sec.getBottom () - 2), outside (sec.getX () - 2, sec.getBottom () - 2);
    EXPECT_EQ (image.getPixelAt (edge.x, edge.y), image.getPixelAt (outside.x, outside.y))
        << "the section's edge is the page's own";
}

TEST (VoiceSettingsPanel, ATickThatEndsAPitchHoldSkipsTheOscilloscope)
{
    Panel p;
    p->setTab (VoiceSettingsComponent::calTab);
    // Puts the guided setup in the middle of holding a pitch with one count left, so the next tick
    // completes the hold. Group, step and countdown have to be set together for the tick to treat
    // it as a capture.
    auto& gs = p->guide.guidedSetup;
    gs.setupGroup = GuidedSetup::pitch;
    gs.capturingGroup = GuidedSetup::pitch;
    gs.capturingStep = 0;
    gs.countdown = 1; // this tick's hold evaluation ends the tick
    p->tick ();
    EXPECT_EQ (p->readings.scopeSampleCount, 0) << "the oscilloscope, spectrum and repaint wait for the next tick";
    p->tick ();
    EXPECT_GT (p->readings.scopeSampleCount, 0) << "the next tick runs whole";
}

TEST (VoiceSettingsPanel, TheCalibrationCardLiesUnderThePagesControls)
{
    // The card is painted with the page, before the child controls: the button that started the
    // run (and stops it) stays in sight over it.
    Panel p;
    p->controls.calibrateButton.triggerClick ();
    test::pumpMessages (20);
    ASSERT_TRUE (p.host.calibrator.isRunning ());
    p->tick ();
    const auto button = p->controls.calibrateButton.getBounds ();
    ASSERT_FALSE (button.isEmpty ());
    const auto card = p->getLayout ().page.reduced (p->px (10));
    // Makes sure that the card and the button do overlap. If the layout moved them apart, the
    // comparison below would pass without testing the order of painting.
    ASSERT_TRUE (card.intersects (button));
    const auto image = paintPanel (*p);
    savePng (image, "calibration-card.png");
    // Paints the button by itself as the reference. Only its fully opaque pixels are compared,
    // because the others let the page or the card show through and differ anyway.
    juce::Image alone (juce::Image::ARGB, button.getWidth (), button.getHeight (), true);
    {
        juce::Graphics g (alone);
        p->controls.calibrateButton.paintEntireComponent (g, true);
    }
    int same = 0, counted = 0;
    for (int y = 0; y < button.getHeight (); ++y)
        for (int x = 0; x < button.getWidth (); ++x)
            if (alone.getPixelAt (x, y).getAlpha () == 255)
            {
                ++counted;
                same += image.getPixelAt (button.getX () + x, button.getY () + y) == alone.getPixelAt (x, y) ? 1 : 0;
            }
    ASSERT_GT (counted, 0);
    // Allows one pixel in ten to differ; a card painted over the button would change nearly all of
    // them.
    EXPECT_GT (same, counted * 9 / 10) << same << " of " << counted << " button pixels on screen";
    p->controls.calibrateButton.triggerClick ();
    test::pumpMessages (20);
    EXPECT_FALSE (p.host.calibrator.isRunning ()) << "the button in sight stops the run";
}

TEST (VoiceSettingsPanel, TheTipsWaitForTheFirstInput)
{
    // The device is open and of a type that calls for a tip, so the arrival of input is the only
    // thing still missing at the first tick.
    Panel p ([] (FakeVoicePanelHost& h) { h.standalone = true; });
    p.host.status.deviceOpen = true;
    p.host.status.deviceType = "ALSA";
    ASSERT_EQ (p.host.recorder.inputSampleCount.load (), 0);
    p->tick ();
    EXPECT_EQ (p->controls.tipsLabel.getText (), "") << "no input has arrived since the panel was built";
    p.host.recorder.inputSampleCount += 1024;
    p->tick ();
    EXPECT_TRUE (p->controls.tipsLabel.getText ().startsWith (">>> Not on JACK"));
}

} // namespace quirkstave

namespace quirkstave
{
namespace
{
// The length is changed directly in the recorder, as a load finishing elsewhere would do, with no
// call to the panel. The tick therefore has to follow it in both directions.
TEST (VoiceSettingsPanel, TheTickEnablesPrintWhileTheLoadedFileHasALength)
{
    Panel p;
    p->setFileInput (true);
    EXPECT_FALSE (p->controls.printButton.isEnabled ());
    p.host.recorder.fileLength = 48000;
    p->tick ();
    EXPECT_TRUE (p->controls.printButton.isEnabled ()) << "the FILE refresh enables PRINT while the length is positive";
    p.host.recorder.fileLength = 0;
    p->tick ();
    EXPECT_FALSE (p->controls.printButton.isEnabled ());
}

TEST (VoiceSettingsPanel, TheHiddenMicAndFileButtonsCarryTheSwitchColours)
{
    Panel p;
    juce::TextButton *mic = nullptr, *file = nullptr;
    // Finds the two buttons by their text among the panel's direct children. They are looked up as
    // components because the visible switch is painted by the panel, while these hidden buttons
    // only carry its colours.
    for (auto* c : p->getChildren ())
        if (auto* b = dynamic_cast<juce::TextButton*> (c))
        {
            if (b->getButtonText () == "MIC")
                mic = b;
            if (b->getButtonText () == "FILE")
                file = b;
        }
    ASSERT_NE (mic, nullptr);
    ASSERT_NE (file, nullptr);
    p->setFileInput (true);
    // 0xff1a2235 is the colour of the source not in use and 0x4022c55e that of the chosen one.
    // Each change has to set both buttons, or both would look chosen.
    EXPECT_EQ (mic->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff1a2235));
    EXPECT_EQ (file->findColour (juce::TextButton::buttonColourId), juce::Colour (0x4022c55e));
    p->setFileInput (false);
    EXPECT_EQ (mic->findColour (juce::TextButton::buttonColourId), juce::Colour (0x4022c55e));
    EXPECT_EQ (file->findColour (juce::TextButton::buttonColourId), juce::Colour (0xff1a2235));
}

// setFileInput is never called here, so the colours have to be set during construction from the
// recorder's mode. Starting from the microphone's colours would leave them wrong until the next
// switch.
TEST (VoiceSettingsPanel, APanelBuiltWhileTheFileIsTheInputColoursItsSourceButtonsSo)
{
    // The recorder keeps its FILE input over a rebuilt panel: the new panel starts in that mode.
    Panel p ([] (FakeVoicePanelHost& h) { h.recorder.fileMode = true; });
    EXPECT_EQ (p->controls.micButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff1a2235));
    EXPECT_EQ (p->controls.fileButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0x4022c55e));
}
} // namespace
} // namespace quirkstave

namespace quirkstave
{
namespace
{
TEST (VoiceSettingsPanel, TheFreqBandFollowsThePointerColumnWhileTheSpectrumIsShown)
{
    Panel p;
    p->spectrumBounds = {20.0f, 300.0f, 200.0f, 60.0f};
    // The area starts at x = 20 and is 200 wide, so x = 120 is halfway along and gives band 20, or
    // 5 px a band. y = 250 lies above the area, which starts at 300, and makes no difference.
    p->mouseMove (mouseAt (*p, {120, 250}, {}));
    EXPECT_EQ (p->pointer.hoverBand, 20) << "the band is taken from x whenever the spectrum area is published";
    // x = 10 is left of the area; the band stops at 0 and does not go negative, so it can still be
    // used as an index.
    p->mouseMove (mouseAt (*p, {10, 320}, {}));
    EXPECT_EQ (p->pointer.hoverBand, 0);
}
} // namespace
} // namespace quirkstave
