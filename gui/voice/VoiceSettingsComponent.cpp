/*
 * Sets up the voice settings panel, switches between its pages and runs the round-trip latency
 * test. The constructor builds the controls of all pages first and then lets setTab show one page
 * and hide the others, so a page change creates nothing. The latency test is a small state machine
 * that moves on a step whenever measureRoundTrip is called. The panel may switch on the input or
 * raise the engine's sensitivity for its own purposes; flags record this so that setTab,
 * finishRoundTrip or the destructor can put things back.
 */
#include "gui/voice/VoiceSettingsComponent.h"

#include "gui/kit/UiFonts.h"
#include "gui/voice/PanelMath.h"

namespace quirkstave
{
using namespace voicepanel;

// The position in the list is the tab number that setTab and the constructor work with, so the
// order of names has to follow the tab constants and there must be a name for each tab below
// tabCount. Any other number gives an empty text.
const char* VoiceSettingsComponent::tabName (int tab) noexcept
{
    static const char* const names[] = {"CAL", "INPUT", "TRACK", "TUNE", "ROUTES", "TRIG", "OUT"};
    return tab >= 0 && tab < tabCount ? names[tab] : "";
}

int VoiceSettingsComponent::px (float v) const noexcept
{
    return voicepanel::px (v, panelScale);
}

// Sets the range before the value, because a juce::Slider clamps a value to the range in force at
// that moment. The value is set silently, so preparing a control doesn't count as a user edit. A
// VoiceKnob keeps its own style, and any other slider becomes a horizontal bar with a text box.
// The control ends up visible, so a caller building a hidden page must hide it afterwards.
void VoiceSettingsComponent::configureKnob (juce::Slider& s, double min, double max, double step, double value,
                                            const juce::String& suffix, const juce::String& tooltip)
{
    s.setRange (min, max, step);
    s.setValue (value, juce::dontSendNotification);
    if (dynamic_cast<VoiceKnob*> (&s) == nullptr)
    {
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setTextBoxStyle (juce::Slider::TextBoxRight, false, px (74), px (20));
    }
    s.setTextValueSuffix (suffix);
    s.setTooltip (tooltip);
    addAndMakeVisible (s);
}

void VoiceSettingsComponent::configureLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (appBoldFont (13.0f));
    addAndMakeVisible (label);
}

void VoiceSettingsComponent::setComponentsVisible (std::initializer_list<juce::Component*> components, bool visible)
{
    for (auto* c : components)
        c->setVisible (visible);
}

VoiceSettingsComponent::VoiceSettingsComponent (VoicePanelHost& h) : vowelMap (h), host (h)
{
    setLookAndFeel (&lnf);
    // The scale must be known before the build calls below, since configureKnob sizes text boxes
    // through px.
    panelScale = clampPanelScale (host.uiScale ());
    lnf.scale = panelScale;
    readings.scratch.assign ((size_t) VoicePanelReadouts::scopeMaxSamples, 0.0f);
    for (int i = 0; i < tabCount; ++i)
    {
        auto& b = tabButtons[(size_t) i];
        b.setButtonText (tabName (i));
        b.getProperties ().set ("vsTab", true);
        b.onClick = [this, i] { setTab (i); };
        addAndMakeVisible (b);
    }
    // A rebuilt panel opens on CAL: nothing sung before it keeps sounding.
    host.voiceEngine ().releaseRequested = true;
    // All controls have to exist before setTab runs further down, as it sets the visibility of
    // every page's controls, not just those of the page being opened.
    controls.buildInputControls ();
    controls.buildTrackControls ();
    controls.buildTuneControls ();
    routing.buildRouteControls ();
    controls.buildOutControls ();
    controls.buildCalAndTrigControls ();
    controls.buildFrameControls ();
    calib.buildSetupControls ();
    guide.buildGuidedSetupControls ();
    trigKit.buildTrigControls ();
    if (! host.isMidiEffect ())
        ensureInputRunning ();
    controls.curvePresetBox.setSelectedId (juce::jlimit (1, 6, host.voiceOptions ().curvePreset),
                                           juce::dontSendNotification);
    // The stored points, when there are any, win over the preset; the preset is applied once the
    // pad publishes to the recorder, or the input keeps its old dynamics until the curve is touched.
    const bool curveStored = ! host.voiceOptions ().padPoints[0].empty ();
    controls.bindCurvePads ();
    if (! curveStored)
        applyCurvePreset ();
    // Runs the gate handler once for stored options, so that the linked or anchored state takes
    // effect without the user touching a knob.
    if (host.voiceOptions ().gateSame || host.voiceOptions ().anchorQuiet)
        controls.onGateOnChanged ();
    setTab (calTab);
    // A tick every 33 ms, about 30 a second. juce::Timer calls back on the message thread, so a
    // panel built on that thread gets its first tick only after the constructor has returned.
    startTimer (33);

    int width = px (480), height = px (850);
    if (auto* display = juce::Desktop::getInstance ().getDisplays ().getPrimaryDisplay ())
    {
        // Keeps a margin around the panel on small displays: if px gives 850 and 40 and the usable
        // height is 800, the panel becomes 760 high. Without a primary display the full size
        // stands.
        width = std::min (width, display->userArea.getWidth () - px (40));
        height = std::min (height, display->userArea.getHeight () - px (40));
    }
    setSize (width, height);
    // The recorder keeps its input over a rebuilt panel: the source buttons start in its mode.
    setFileInput (host.inputRecorder ().fileMode.load ());
}

// Undoes what the panel has set in motion outside itself: the calibration, the input and the
// engine's sensitivity. The timer stops first so that no tick arrives while the rest is being
// taken down.
VoiceSettingsComponent::~VoiceSettingsComponent ()
{
    stopTimer ();
    // A component must not keep pointing to a look-and-feel that is about to be destroyed. lnf is
    // a member of this panel, so the panel lets go of it here, and the listed buttons drop theirs
    // as well.
    setLookAndFeel (nullptr);
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&controls.saveAsButton, &controls.scanButton, &controls.resetButton,
                                                 &controls.walkButton, &controls.anchorToggle, &controls.linkToggle})
        c->setLookAndFeel (nullptr);
    // Closing the panel abandons an unfinished calibration.
    auto& calibrator = host.voiceCalibrator ();
    // Only a calibration in progress is reset. After a finished one profileReady stays untouched,
    // so its result outlives the panel.
    const int step = calibrator.step.load ();
    if (step != VoiceCalibrator::idle && step != VoiceCalibrator::finished)
    {
        calibrator.step = VoiceCalibrator::idle;
        calibrator.profileReady = false;
    }
    // Any one of these flags means that the input was switched on from within the panel. If none
    // is set, the input was running for another reason and is left on.
    if (readings.detectStartedInput || startedInput || guide.guidedSetup.inputSwitchedOn)
        host.setVoiceInputActive (false);
    // A test cut short by closing or rebuilding the panel leaves CLARITY as the user set it.
    if (roundTrip.sensitivitySaved)
        host.voiceEngine ().sensitivity = roundTrip.savedSensitivity;
}

// Begins the latency test. roundTripState is 0 when idle, 1 while waiting for quiet before the
// direct tone, 2 while listening for it, and 3 and 4 for the same two steps with the synth's note.
// Without any input it only sets the label and leaves state and sensitivity as they were.
void VoicePanelRoundTrip::startRoundTrip ()
{
    panel.ensureInputRunning ();
    auto& recorder = panel.host.inputRecorder ();
    if (! recorder.isRecordingTake () && ! recorder.isRunning () && ! recorder.isAnalysisActive ())
    {
        roundTripLabel.setText ("No input available - check the mic below", juce::dontSendNotification);
        return;
    }
    // Saved just once per test. If the test is started again while it is running, the engine
    // already holds 0.99, and saving that would lose the user's own value.
    if (! sensitivitySaved)
    {
        savedSensitivity = panel.host.voiceEngine ().sensitivity.load ();
        panel.host.voiceEngine ().sensitivity = 0.99f;
        sensitivitySaved = true;
    }
    roundTripState = 1;
    roundTripWaitStart = juce::Time::getHighResolutionTicks ();
    roundTripLabel.setText ("waiting for quiet...", juce::dontSendNotification);
}

// Advances the test by one step and is meant to be called repeatedly. Call it only while
// roundTripState is 1 to 4: state 0 has no branch of its own and would fall through to the
// listening part.
void VoicePanelRoundTrip::measureRoundTrip ()
{
    auto& recorder = panel.host.inputRecorder ();
    const auto now = juce::Time::getHighResolutionTicks ();
    const auto ms = [] (std::int64_t ticks) { return juce::Time::highResolutionTicksToSeconds (ticks) * 1000.0; };
    const float peak = recorder.peakHold.load ();
    const auto arm = [&recorder] { recorder.armLatencyProbe (); };
    if (roundTripState == 1 || roundTripState == 3)
    {
        // Waits for the level to drop below 0.05 so that noise already in the room isn't taken for
        // the test sound. After 2.5 seconds it goes ahead anyway, so a noisy room can't hold up
        // the test for ever.
        if (peak < 0.05f || ms (now - roundTripWaitStart) > 2500.0)
        {
            // The probe is armed before the sound is sent, so that even a very short path is
            // caught. The time taken at the top of this call serves as the moment of sending.
            arm ();
            roundTripEmitTime = now;
            if (roundTripState == 1)
            {
                // The window is 0.2 seconds expressed in samples: 9600 at a host rate of 48000.
                panel.host.armLatencyTestWindow ((int) (0.2 * panel.host.liveStatus ().hostSampleRate));
                roundTripState = 2;
            }
            else
            {
                // Centres the pitch wheel before the note starts, so that a bend left over from
                // singing doesn't shift the test note. The matching note-off follows 220 ms later
                // through a weak reference, as the panel may be gone by then.
                panel.host.sendGuiMidi (juce::MidiMessage (0xef, 0x00, 0x40));
                panel.host.sendGuiMidi (juce::MidiMessage (0x9f, 0x51, 0x7f));
                juce::WeakReference<VoiceSettingsComponent> self (&panel);
                juce::Timer::callAfterDelay (220,
                                             [self]
                                             {
                                                 if (auto* p = self.get ())
                                                     p->host.sendGuiMidi (juce::MidiMessage (0x8f, 0x51, 0x00));
                                             });
                roundTripState = 4;
            }
        }
        else
            roundTripLabel.setText ("waiting for quiet...  level " + formatFixed (peak, 2) + " (need < 0.05)",
                                    juce::dontSendNotification);
        return;
    }
    // The stamp is compared with high-resolution ticks, so it has to come from the same clock. A
    // stamp no later than the sending time belongs to an earlier sound and is ignored.
    const auto detected = recorder.latencyProbeStamp.load ();
    if (detected > roundTripEmitTime)
    {
        const double m = ms (detected - roundTripEmitTime);
        // A hit within 8 ms is treated as too early to be the test sound. The probe is armed again
        // but the sending time stays: after a false hit at 5 ms, a real one at 42 ms still
        // measures 42.
        if (m < 8.0)
        {
            arm ();
            return;
        }
        if (roundTripState == 2)
        {
            // The direct tone's delay is kept for the final report, which receives both figures.
            // The state then goes back to waiting for quiet, so the tail of this tone isn't
            // mistaken for the synth's note.
            systemLoopMs = m;
            roundTripLabel.setText ("system loop: " + formatGeneral (m) + " ms - now testing the synth path...",
                                    juce::dontSendNotification);
            roundTripState = 3;
            roundTripWaitStart = now;
            return;
        }
        const auto report = roundTripReport (systemLoopMs, m);
        panel.finishRoundTrip (report.title, report.detail);
        return;
    }
    if (ms (now - roundTripEmitTime) > 4000.0)
    {
        if (roundTripState == 2)
        {
            // A missing direct tone doesn't end the test. The negative value tells roundTripReport
            // that there is no direct figure, and the synth path is still tried; only silence
            // there as well ends the test without a result.
            systemLoopMs = -1.0;
            roundTripLabel.setText ("direct tone not detected - trying synth beep...", juce::dontSendNotification);
            roundTripState = 3;
            roundTripWaitStart = now;
        }
        else
            panel.finishRoundTrip ("No beep detected",
                                   "Raise speaker volume (or hold an earcup to the mic) and run it again.");
        return;
    }
    roundTripLabel.setText (juce::String (roundTripState == 2 ? "direct tone" : "synth beep") + ": listening...  level "
                                + formatFixed (peak, 2) + " (need > "
                                + formatFixed (recorder.latencyProbeThreshold.load (), 2) + ")",
                            juce::dontSendNotification);
}

// The common end of the test, with or without a result. It returns the state to idle and gives the
// engine back the user's sensitivity; clearing the flag keeps the destructor from writing that old
// value again later.
void VoicePanelRoundTrip::finishRoundTrip (const juce::String& title, const juce::String& detail)
{
    roundTripLabel.setText (title, juce::dontSendNotification);
    roundTripState = 0;
    roundTripEmitTime = 0;
    if (sensitivitySaved)
    {
        panel.host.voiceEngine ().sensitivity = savedSensitivity;
        sensitivitySaved = false;
    }
    panel.host.showNotice (title, detail);
}

// Starts an input only if none is recording or running, so it can be called freely. With the
// preview monitor on, it switches on voice input unless analysis is already active, and never goes
// on to the device. Otherwise only the standalone program attaches a device; elsewhere nothing
// happens, which is why startRoundTrip checks again afterwards.
void VoiceSettingsComponent::ensureInputRunning ()
{
    auto& recorder = host.inputRecorder ();
    if (host.isMidiEffect () || recorder.isRecordingTake () || recorder.isRunning ())
        return;
    if (host.isPreviewMonitorOn ())
    {
        if (! recorder.isAnalysing ())
            host.setVoiceInputActive (true);
        return;
    }
    if (host.isStandalone ())
        host.attachDeviceInput ();
}

// Switches pages by setting the visibility of each page's controls, and ends activities that make
// sense only on the page being left. An index out of range is clamped, so -1 opens the first page.
void VoiceSettingsComponent::setTab (int index)
{
    currentTab = juce::jlimit (0, tabCount - 1, index);
    for (int i = 0; i < tabCount; ++i)
    {
        auto& b = tabButtons[(size_t) i];
        b.getProperties ().set ("vsTabOn", i == currentTab);
        b.setColour (juce::TextButton::textColourOffId, juce::Colour (i == currentTab ? 0xffffffff : 0xff8b97a8));
        // Changing a component property doesn't trigger a repaint, so the button is asked for one
        // explicitly.
        b.repaint ();
    }
    const bool cal = currentTab == calTab;
    setComponentsVisible ({&controls.profileBox, &controls.saveAsButton, &controls.scanButton, &controls.resetButton,
                           &controls.calibrateButton, &controls.walkButton, &roundTrip.roundTripButton,
                           &roundTrip.roundTripLabel},
                          cal);
    controls.calStatus.setVisible (false);
    const bool trig = currentTab == trigTab;
    setComponentsVisible ({&trigKit.triggersActive, &trigKit.trigWaitBox}, trig);
    // The pad controls need both the TRIG page and the active switch, so they stay hidden while
    // triggers are off.
    const bool padEditor = trig && trigKit.triggersActive.getToggleState ();
    for (auto* c : trigKit.trigPadControls ())
        c->setVisible (padEditor);
    if (padEditor)
        trigKit.padSampleLabel (); // its file may have gone while another page was open
    if (! trig && captureArmed)
        trigKit.toggleTriggerCapture (); // also switches off the input that arming switched on
    // Leaving the CAL page also gives up an input that was started for it. The flag is cleared
    // along with it, so the destructor won't switch the input off a second time.
    if (! cal)
    {
        guide.guidedSetup.cancelTake (); // a take recording off its page would measure nothing the user sees
        if (startedInput)
        {
            startedInput = false;
            host.setVoiceInputActive (false);
        }
    }
    updateSetupStepButtons ();
    // Besides being hidden, the advice label and its button lose their bounds, so that no old
    // position is left over from the INPUT page.
    if (currentTab != inputTab)
    {
        controls.clipAdviceLabel.setVisible (false);
        controls.fixButton.setVisible (false);
        controls.clipAdviceLabel.setBounds ({});
        controls.fixButton.setBounds ({});
    }
    const bool input = currentTab == inputTab;
    setComponentsVisible ({&controls.gainKnob, &controls.lowCutKnob, &controls.highCutKnob, &controls.curvePresetBox,
                           &controls.dynamicsPad, &controls.gateOnKnob, &controls.gateOffKnob, &controls.quietKnob,
                           &controls.fullKnob, &controls.averagingKnob, &controls.anchorToggle, &controls.linkToggle},
                          input);
    controls.busBox.setVisible (input && ! host.isStandalone ());
    setComponentsVisible ({&controls.noteEntryBox, &controls.styleBox, &controls.clarityKnob, &controls.breathKnob,
                           &controls.velWinKnob, &controls.splitKnob, &controls.releaseKnob, &controls.holdConsonants,
                           &controls.voicelessStarts},
                          currentTab == trackTab);
    setComponentsVisible ({&controls.keyCaption, &controls.keyBox, &controls.scaleBox, &controls.detectButton,
                           &controls.presetCaption, &controls.tunePresetBox, &controls.autoTuneKnob,
                           &controls.retuneKnob, &controls.smoothKnob, &controls.flexKnob, &controls.humanizeKnob,
                           &controls.bindCaption, &controls.bindBox, &controls.learnButton, &controls.keepInKey,
                           &controls.lowKnob, &controls.highKnob},
                          currentTab == tuneTab);
    // Leaving the ROUTES page ends a running sweep. This comes before applyRouteVisibility, which
    // updates the Learn buttons from learnRoute.
    if (currentTab != routesTab)
        routing.learnRoute = -1;
    routing.applyRouteVisibility ();
    setComponentsVisible ({&controls.cc14, &controls.octaveLabel, &controls.octaveSlider, &controls.semitoneLabel,
                           &controls.semitoneSlider, &controls.outputModeBox, &controls.switchAtLabel,
                           &controls.switchAtSlider, &controls.timingLabel, &controls.timingBox,
                           &controls.legatoSwitches, &controls.velocityLabel, &controls.velocityBox,
                           &controls.printDetailLabel, &controls.printDetailBox, &controls.liveTrace, &controls.polish,
                           &controls.scanOverlay},
                          currentTab == outTab);
    // A page change doesn't alter the panel's size, so JUCE wouldn't call resized by itself. The
    // direct call lays out the controls that have just become visible.
    resized ();
    repaint ();
}

} // namespace quirkstave
