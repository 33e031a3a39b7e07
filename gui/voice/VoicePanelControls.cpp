// The controls of the tabs: each reads its value when the panel is built and writes every change
// straight through to the engine, the recorder or the editor's options.
#include "gui/kit/UiFonts.h"
#include "gui/voice/PanelMath.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "voice/Decibels.h"
#include "voice/setup/FileTrash.h"

namespace quirkstave
{
using namespace voicepanel;

namespace
{
// JUCE setters given this value do not call onClick, onChange or onValueChange. The code here uses
// it where a control is made to show a value that is already stored, and uses sendNotificationSync
// where the control's own callback has to do the storing. Swapping one for the other either leaves
// the engine with the old value or runs a handler a second time.
const auto quiet = juce::dontSendNotification;

// What each route's switch and smoothing knob say, in route order.
const char* const routeSwitchTips[VoiceEngine::numRoutes] = {
    "Loudness (dB-mapped) drives MPE channel pressure.",
    "Spectral brightness centroid (oo=0, ee=1) - the simple 1-D vowel dial. Use JAW+TONGUE for the true 2-D vowel "
    "space; all three are mappable at once.",
    "LPC formant F1 - jaw openness, ABSOLUTE 250-900 Hz (formants don't follow pitch). Map to a bandpass over that "
    "range, KEYTRACK OFF. Pairs with TONGUE/F2 for the full vowel space.",
    "LPC formant F2 - tongue front/back, ABSOLUTE 700-2500 Hz (formants don't follow pitch - that's why vowels survive "
    "a melody). Map to a bandpass sweeping that range, KEYTRACK OFF. With JAW on F1 (250-900 Hz) the two recreate the "
    "vowel space.",
    "Voicelessness - breath, /s/ /sh/ /f/, anything loud but unpitched - drives CC2. Map CC2 to your synth's noise "
    "oscillator level; map it INVERTED to osc A/B level for a pitched<->noise crossfade.",
    "Absolute register: where the performance sits between C2 and C6 (transpose applied). Map to anything that should "
    "follow how HIGH you are - brightness, width, sample morph.",
    "Period-doubling depth - vocal fry / false-fold growl. The tracker already measures it (it's what octave-error "
    "logic fights); map to ring-mod amount, FM depth or drive and SNARL.",
    "Formant prominence: pressed/twangy phonation = sharp resonances (high), breathy/relaxed = wide (low). Map to your "
    "formant filter resonance or the inverse-bed's notch gain - vowels get MORE pronounced exactly when you pronounce "
    "them more.",
    "How far the voice is bent from the note it is sounding, +/-2 semitones with the middle meaning in tune. Different "
    "from PITCH, which is absolute register: PITCH says you are on a low A, BEND says you are pulling it down a "
    "semitone. Vibrato, scoops and falls all become modulation without caring what note they happen on.",
    "How hard you are driving the input into the ceiling - leaning into the mic as a performance gesture. Measured as "
    "the mean excess above a -3 dB knee rather than a clip count, so it rises smoothly instead of switching on. Our "
    "gain is floating point, so driving this parameter does NOT damage the recording: the take stays clean while the "
    "control reads hot. Map it to distortion drive or saturation.",
    "Plosive bursts - the release of /p/ /t/ /k/ - as an impulse. Detected by closure, then a broadband transient, "
    "then a return to silence: a fricative like /s/ is just as bright and just as unvoiced, and is rejected because it "
    "SUSTAINS rather than bursting. Map it to a transient shaper, distortion drive or filter envelope amount and sing "
    "\"puh puh puh\" for percussion with no drum programming. Set this route's record rate to Hard attacks or faster."};

// Indexed by route number, in the same order as routeSwitchTips and routeNames, so a new route
// needs an entry at the same place in all three. An array with too few entries still compiles and
// leaves null pointers at its end. The last entry describes a decay because PUNCH sends impulses
// and its SMOOTH knob sets how long they ring.
const char* const routeSmoothTips[VoiceEngine::numRoutes] = {
    "Lag on the Pressure output: low = tight dynamics, high = steady macro control.",
    "Lag on the Mouth/Slide output: low = fast vowel articulation, high = smooth sweeps.",
    "Lag on the Jaw output. Keep LOW - consonant identity lives in fast formant movement.",
    "Lag on the Tongue output. Keep LOW - consonant identity lives in fast formant movement.",
    "Lag on the Noise output: low = crisp consonant bursts, high = washy swells.",
    "Lag on the Pitch route output.",
    "Lag on the Growl route output.",
    "Lag on the Reso output.",
    "Lag on the Bend output.",
    "Lag on the Clip output.",
    "How long each punch rings, 20 ms to 400 ms. An impulse has no meaningful lag-smoothing, so this slot is a decay "
    "rather than a Smooth: short is a click, long is a swell."};
} // namespace

// The position in this list is the route number that the engine's tables are indexed by. The order
// matters beyond the labels: bindCurvePads treats the routes up to resoRoute as ones that hold a
// value between notes and the later ones as ones that do not.
const char* const VoicePanelRouting::routeNames[VoiceEngine::numRoutes] = {
    "LOUD", "OPEN", "JAW", "TONGUE", "NOISE", "PITCH", "GROWL", "RESO", "BEND", "CLIP", "PUNCH"};

// Fills the controls for gain, filters, dynamics preset, gates and loudness range, then attaches
// their callbacks. Values are read from the recorder's conditioning, the engine and the saved
// options, and a change goes back to the place it was read from. Gate and loudness changes are
// linked, so they pass through onGateOnChanged, setQuietLevel and setFullLevel instead of writing
// one field.
void VoicePanelControls::buildInputControls ()
{
    // These references are captured by the callbacks below and used long after this method
    // returns, so the host's recorder and engine have to outlive the controls.
    auto& recorder = panel.host.inputRecorder ();
    auto& cond = recorder.conditioning;
    auto& engine = panel.host.voiceEngine ();
    // Building the panel always switches Auto-Gain off: the GAIN knob is then the one level control.
    cond.autoGain = false;
    autoGainToggle.setToggleState (false, quiet);
    panel.addAndMakeVisible (autoGainToggle);
    // Switching Auto-Gain on greys out the GAIN knob and leaves the manual gain stored. Switching
    // it off carries over the gain that Auto-Gain had reached: with autoGainDb at 14.5,
    // manualGainDb, inputGainDb and the knob all become 14.5, so manual control takes over from
    // the current level and not from an old setting.
    autoGainToggle.onClick = [this, &cond]
    {
        const bool on = autoGainToggle.getToggleState ();
        cond.autoGain = on;
        gainKnob.setEnabled (! on);
        if (! on)
        {
            panel.manualGainDb = cond.autoGainDb.load ();
            cond.inputGainDb = panel.manualGainDb;
            // Set quietly because inputGainDb has just been written, so the knob only has to show
            // the number.
            gainKnob.setValue (panel.manualGainDb, quiet);
        }
    };
    panel.manualGainDb = cond.inputGainDb.load ();
    panel.configureKnob (gainKnob, -12.0, 48.0, 0.1, panel.manualGainDb, " dB", {});
    gainKnob.onValueChange = [this, &cond]
    {
        // Disabling a JUCE slider stops the mouse but not setValue, so a notified change from code
        // can still arrive here. While Auto-Gain has the knob disabled such a change is dropped
        // and the stored manual gain stays as it was.
        if (! gainKnob.isEnabled ())
            return;
        panel.manualGainDb = (float) gainKnob.getValue ();
        cond.inputGainDb = panel.manualGainDb;
    };
    panel.configureKnob (lowCutKnob, 0.0, 200.0, 1.0, cond.lowCutHz.load (), " Hz", {});
    lowCutKnob.onValueChange = [this, &cond] { cond.lowCutHz = (float) lowCutKnob.getValue (); };
    // A stored cutoff of 1000 Hz or more is shown as it is, so 5000 opens at 5000. A lower one,
    // such as 0, opens the knob at its top end of 20000. In the other direction highCutStored
    // turns the knob's position into the value to store.
    const float lpf = cond.highCutHz.load ();
    panel.configureKnob (highCutKnob, 800.0, 20000.0, 50.0, lpf >= 1000.0f ? lpf : 20000.0f, {}, {});
    highCutKnob.textFromValueFunction = [] (double v) { return highCutText (v); };
    highCutKnob.onValueChange = [this, &cond] { cond.highCutHz = highCutStored (highCutKnob.getValue ()); };
    // The slider made its text before textFromValueFunction was assigned, and JUCE does not redo
    // it when the function is set. Without this call the old text would stay until the value next
    // changed.
    highCutKnob.updateText ();

    // Item ids begin at 1 because a JUCE combo box uses id 0 for "nothing selected".
    // applyCurvePreset takes the 1 off again to get the preset's index, so the order of these
    // names has to match the order that curvePreset expects.
    int id = 1;
    for (const char* name : {"Linear (off)", "Voice - gate & punch", "S-Curve - punch", "Soft Compress",
                             "Hard Compress", "Expander / de-noise"})
        curvePresetBox.addItem (name, id++);
    curvePresetBox.setTooltip ("Envelope in -> out. S-Curve EXPANDS (sharper attacks/releases); Compress evens "
                               "dynamics; Expander pushes the floor down. Drag the dots - X snaps to the grid.");
    panel.addAndMakeVisible (curvePresetBox);
    // The choice goes into the options first and is then applied through the pad, so the drawn
    // curve and the one in use come from the same points.
    curvePresetBox.onChange = [this]
    {
        panel.host.voiceOptions ().curvePreset = curvePresetBox.getSelectedId ();
        panel.applyCurvePreset ();
    };

    // The engine keeps its gates as linear levels while the knobs work in dB, so gateKnobDb
    // converts on the way in and gateFromDb on the way back. Note On has its own handler because
    // Note Off and QUIET may follow it; Note Off has no followers and writes straight to the
    // engine.
    panel.configureKnob (gateOnKnob, -72.0, -6.0, 0.5, gateKnobDb (engine.gateOn.load ()), " dB", {});
    gateOnKnob.onValueChange = [this] { onGateOnChanged (); };
    panel.configureKnob (gateOffKnob, -72.0, -6.0, 0.5, gateKnobDb (engine.gateOff.load ()), " dB", {});
    gateOffKnob.onValueChange = [this, &engine] { engine.gateOff = gateFromDb ((float) gateOffKnob.getValue ()); };

    // QUIET and FULL are the two ends of one range and can push each other. Their callbacks
    // therefore call setQuietLevel and setFullLevel, which update both ends and both knobs, and do
    // not store the single value that was dragged.
    panel.configureKnob (quietKnob, -72.0, -6.0, 0.5, engine.levelFloorDb.load (), " dB", {});
    quietKnob.onValueChange = [this] { panel.setQuietLevel (quietKnob.getValue ()); };
    panel.configureKnob (fullKnob, -30.0, 0.0, 1.0, engine.levelCeilDb.load (), " dB", {});
    fullKnob.onValueChange = [this] { setFullLevel (fullKnob.getValue ()); };
    panel.configureKnob (averagingKnob, 3.0, 21.0, 1.0, recorder.trackerLevelWindowMs.load (), " ms", {});
    averagingKnob.onValueChange = [this, &recorder] { recorder.setLevelWindowMs ((float) averagingKnob.getValue ()); };

    auto& options = panel.host.voiceOptions ();
    anchorToggle.setToggleState (options.anchorQuiet, quiet);
    anchorToggle.setTooltip ("Anchors the bottom of Loudness Range to the note gate: whatever is loud enough to "
                             "START a note is where expression begins. While on, QUIET is read-only and rides Note "
                             "On.");
    // Switching the anchor on locks the QUIET knob and runs onGateOnChanged at once, so QUIET goes
    // to the present Note On level without waiting for the gate to be moved. Switching it off
    // unlocks the knob and leaves QUIET where it was.
    anchorToggle.onClick = [this]
    {
        panel.host.voiceOptions ().anchorQuiet = anchorToggle.getToggleState ();
        quietKnob.setEnabled (! anchorToggle.getToggleState ());
        if (anchorToggle.getToggleState ())
            onGateOnChanged ();
    };
    // The click handler does not run while the panel is built, so the locked state that belongs to
    // the saved option has to be set here as well.
    quietKnob.setEnabled (! options.anchorQuiet);
    linkToggle.setToggleState (options.gateSame, quiet);
    // A JUCE component does not own its look-and-feel. panel.linkLnF has to exist for as long as
    // the toggle uses it, or be detached from the toggle first.
    linkToggle.setLookAndFeel (&panel.linkLnF);
    linkToggle.setTooltip ("Links Note Off to Note On - one gate level, zero hysteresis, the snappiest response. "
                           "Untick to give sustains a lower release threshold that survives consonants.");
    // Linking copies Note On to the Note Off knob with a notification, so that knob's own callback
    // stores the new gate in the engine. Unlinking changes no level: both gates stay equal until
    // one of them is moved.
    linkToggle.onClick = [this]
    {
        panel.host.voiceOptions ().gateSame = linkToggle.getToggleState ();
        gateOffKnob.setEnabled (! linkToggle.getToggleState ());
        if (linkToggle.getToggleState ())
            gateOffKnob.setValue (gateOnKnob.getValue (), juce::sendNotificationSync);
    };
    gateOffKnob.setEnabled (! options.gateSame);
    panel.addAndMakeVisible (anchorToggle);
    panel.addAndMakeVisible (linkToggle);

    for (int bus = 0; bus < 8; ++bus)
        busBox.addItem ("Bus " + juce::String::charToString ((juce::juce_wchar) ('A' + bus)), bus + 1);
    // Buses are numbered 0 to 7 and items 1 to 8. The limit keeps an out-of-range saved bus from
    // leaving the box blank: bus 12 would show as item 8, Bus H. Since the set is quiet, the
    // host's own bus number is not changed by it.
    busBox.setSelectedId (juce::jlimit (0, 7, panel.host.selectedVoiceBus ()) + 1, quiet);
    busBox.setTooltip ("Which Quirkstave Audio Send send this instance listens to.\nPut Quirkstave FX on the track "
                       "carrying your mic and set it to the same bus.\nSeveral instances can each take their own "
                       "send, so two performers can drive separate instruments in one project.");
    busBox.onChange = [this] { panel.host.selectVoiceBus (busBox.getSelectedId () - 1); };
    // addChildComponent adds the box hidden, unlike addAndMakeVisible, so it does not appear until
    // something makes it visible.
    panel.addChildComponent (busBox);

    clipAdviceLabel.setFont (appBoldFont (11.0f));
    clipAdviceLabel.setColour (juce::Label::textColourId, juce::Colour (0xfff87171));
    clipAdviceLabel.setJustificationType (juce::Justification::centredLeft);
    clipAdviceLabel.setMinimumHorizontalScale (0.7f);
    panel.addChildComponent (clipAdviceLabel);
    fixButton.setTooltip ("Lower the input gain by the recommended amount.");
    // Lowers the gain through the knob with a notification, so the knob's callback stores it like
    // a drag: a gain of 12 dB with a suggested cut of 4.5 dB becomes 7.5 dB. With no cut suggested
    // the gain is left alone. In both cases the advice counter goes back to zero and the panel is
    // laid out and painted again.
    fixButton.onClick = [this]
    {
        if (panel.readings.suggestedCutDb > 0.0f)
            gainKnob.setValue (gainKnob.getValue () - panel.readings.suggestedCutDb, juce::sendNotificationSync);
        panel.readings.clipAdviceTicks = 0;
        panel.resized ();
        panel.repaint ();
    };
    panel.addChildComponent (fixButton);
}

// Stores the new Note On gate and then moves what is tied to it. With both links on, a knob at -40
// dB sets gateOn, moves the Note Off knob to -40 dB and asks setQuietLevel for -40 dB. It is also
// called by the anchor toggle, so it reads the knob itself and takes no argument.
void VoicePanelControls::onGateOnChanged ()
{
    auto& engine = panel.host.voiceEngine ();
    const float v = (float) gateOnKnob.getValue ();
    engine.gateOn = gateFromDb (v);
    if (panel.host.voiceOptions ().gateSame)
        gateOffKnob.setValue (v, juce::sendNotificationSync);
    if (panel.host.voiceOptions ().anchorQuiet)
        panel.setQuietLevel (v);
}

// Reads both ends of the loudness range, lets moveQuietLevel work out the new pair, and writes
// both back to the engine and the knobs. It serves the QUIET knob and, while the anchor is on, the
// Note On gate.
void VoiceSettingsComponent::setQuietLevel (double db)
{
    auto& engine = host.voiceEngine ();
    float quietDb = engine.levelFloorDb.load (), fullDb = engine.levelCeilDb.load ();
    moveQuietLevel ((float) db, quietDb, fullDb);
    // The two levels are separate atomics, so another thread can read them between the two writes.
    // With FULL written first, a rising QUIET that pushes FULL up does not appear above the old
    // ceiling for a moment.
    engine.levelCeilDb = fullDb;
    engine.levelFloorDb = quietDb;
    // Both knobs are set quietly. With a notification their callbacks would call setFullLevel and
    // setQuietLevel again from inside this method.
    controls.fullKnob.setValue (fullDb, quiet);
    controls.quietKnob.setValue (quietDb, quiet);
    repaint (layout.levelBar.expanded (2));
}

// Moves the top of the loudness range and keeps at least 6 dB below it, pushing QUIET down when
// needed. With QUIET at -20 and FULL dragged to -18, the test -18 < -14 holds, so QUIET becomes
// -24 and FULL stays at -18. With FULL dragged to -10 instead, QUIET is not touched.
void VoicePanelControls::setFullLevel (double db)
{
    auto& engine = panel.host.voiceEngine ();
    const float f = (float) db;
    float quietDb = engine.levelFloorDb.load ();
    if (f < quietDb + 6.0f)
        quietDb = std::max (f - 6.0f, -72.0f);
    // This raises FULL just when the -72 dB limit stopped QUIET from going low enough. For db =
    // -70, QUIET stops at -72 and FULL becomes -66. The FULL knob ends at -30, so its own drags do
    // not get this far.
    const float fullDb = std::max (quietDb + 6.0f, f);
    // The floor is written before the ceiling, the reverse of setQuietLevel, because here it is a
    // falling FULL that pushes QUIET down. A reader between the two writes then sees a range that
    // is briefly too wide and not one turned upside down.
    engine.levelFloorDb = quietDb;
    engine.levelCeilDb = fullDb;
    quietKnob.setValue (quietDb, quiet);
    fullKnob.setValue (fullDb, quiet);
    panel.repaint (panel.layout.levelBar.expanded (2));
}

// Turns the selected item id into a preset index by taking off 1 and gives the points to the
// dynamics pad. The pad's onCurveChanged, attached in bindCurvePads, is what carries the curve to
// the recorder, so that binding has to be in place before a preset can take effect.
void VoiceSettingsComponent::applyCurvePreset ()
{
    const auto preset = curvePreset (controls.curvePresetBox.getSelectedId () - 1);
    controls.dynamicsPad.setPoints (preset.x, preset.y); // publishes to the recorder at once
}

// Connects the dynamics pad to the recorder and the route pads to the engine. The pads pull live
// levels through the functions given here and push edited curves through onCurveChanged. The
// callbacks keep references to the host's recorder and engine, and the pads are also bound to the
// point lists in the voice options.
void VoicePanelControls::bindCurvePads ()
{
    auto& recorder = panel.host.inputRecorder ();
    auto& engine = panel.host.voiceEngine ();
    // Places a linear level on a 0 to 1 axis that spans -60 to 0 dB. A level of 0.1 is -20 dB,
    // giving (-20 + 60) / 60 = 0.67, and 0.001 or less gives 0. The top is not limited, so a level
    // above 1.0 gives a result above 1.
    const auto onDbAxis = [] (float linear)
    { return (std::max (gainToDecibels (linear, -60.0f), -60.0f) + 60.0f) / 60.0f; };
    dynamicsPad.showAxes = true;
    dynamicsPad.inputLevel = [&recorder, onDbAxis]
    { return onDbAxis (std::max (recorder.conditioning.level.load (), 0.001f)); };
    // Marker 0 is the Note On gate and any other marker is Note Off, the same rule as in
    // setGateLevel below. A gate of zero has no dB value, so it is placed at the bottom of the
    // axis without a conversion.
    dynamicsPad.gateLevel = [&engine, onDbAxis] (int marker)
    {
        const float g = (marker == 0 ? engine.gateOn : engine.gateOff).load ();
        return g > 0.0f ? onDbAxis (g) : 0.0f;
    };
    // The inverse of onDbAxis: a marker dropped at 0.5 gives 0.5 * 60 - 60 = -30 dB. It moves the
    // knob with a notification and does not write the gate, so the Note Off link and the QUIET
    // anchor act just as they do when the knob is turned.
    dynamicsPad.setGateLevel = [this] (int marker, float y)
    { (marker == 0 ? gateOnKnob : gateOffKnob).setValue (y * 60.0f - 60.0f, juce::sendNotificationSync); };
    dynamicsPad.onCurveChanged = [&recorder] (const float* values, int count)
    {
        // A curve needs two values before there is anything to interpolate between. A shorter list
        // is ignored and the recorder keeps the curve it has. The route pads below apply the same
        // rule.
        if (count >= 2)
            recorder.conditioning.setDynamicsCurve (resampleCurve (values, count));
    };
    panel.addAndMakeVisible (dynamicsPad);
    for (int r = 0; r < VoiceEngine::numRoutes; ++r)
    {
        auto& pad = panel.routing.routePads[(size_t) r];
        pad.inputLevel = [&engine, r] { return engine.routeDisplayIn[(size_t) r].load (); };
        // Between notes LOUD..RESO hold their last value; BEND, CLIP and PUNCH have none to show.
        if (r <= VoiceEngine::resoRoute)
        {
            // A negative currentNote means that no note is sounding. The pad then has heldValue,
            // the route's last output, to show in place of a moving input.
            pad.isHolding = [&engine] { return engine.currentNote.load () < 0; };
            pad.heldValue = [&engine, r] { return engine.routeDisplayOut[(size_t) r].load (); };
        }
        pad.onCurveChanged = [&engine, r] (const float* values, int count)
        {
            if (count >= 2)
                writeCurveTable (engine.curves[(size_t) r], values, count);
        };
        // Route pads start hidden, while the dynamics pad above is made visible straight away.
        panel.addChildComponent (pad);
    }
    auto& stored = panel.host.voiceOptions ().padPoints;
    // Slot 0 of padPoints belongs to the dynamics pad and route r uses slot r + 1, so route 0 is
    // in slot 1. The list needs numRoutes + 1 slots, and changing this layout would attach saved
    // curves to the wrong pads.
    dynamicsPad.bindStorage (&stored[0]);
    for (int r = 0; r < VoiceEngine::numRoutes; ++r)
        panel.routing.routePads[(size_t) r].bindStorage (&stored[(size_t) r + 1]);
}

// Fills the note entry, source style and tracker controls. Amounts the engine keeps as fractions
// are shown as percentages, so they are multiplied by 100 when read and divided by 100 in the
// callbacks: a sensitivity of 0.45 shows as 45 %.
void VoicePanelControls::buildTrackControls ()
{
    auto& engine = panel.host.voiceEngine ();
    int id = 1;
    for (const char* name :
         {"Instant - lowest delay", "Smooth - balanced", "Melody - best pitch", "Staccato - one per hit"})
        noteEntryBox.addItem (name, id++);
    // The item id is the engine's mode plus 1, so mode 2 selects item 3, Melody. The names above
    // therefore have to stay in the order of the engine's modes.
    noteEntryBox.setSelectedId (engine.noteEntryMode.load () + 1, quiet);
    noteEntryBox.setTooltip (noteEntryTooltip (noteEntryBox.getSelectedId ()));
    noteEntryBox.onChange = [this, &engine]
    {
        // With nothing selected the id is 0 and id - 1 would be -1; the max turns that into mode
        // 0, Instant. The tooltip is set again afterwards because its text depends on the selected
        // item.
        engine.noteEntryMode = std::max (0, noteEntryBox.getSelectedId () - 1);
        noteEntryBox.setTooltip (noteEntryTooltip (noteEntryBox.getSelectedId ()));
    };
    panel.addAndMakeVisible (noteEntryBox);

    id = 1;
    for (const char* name : {"Vocal", "Instrument", "Whistle", "Bass / low", "Talk (speech)"})
        styleBox.addItem (name, id++);
    const int style = panel.host.voiceOptions ().style;
    // A saved style outside 1 to 5 leaves the box empty. The selection is quiet, so opening the
    // panel does not run onStyleChanged and leaves the engine's slew, clarity and tune amount as
    // they are.
    if (style >= 1 && style <= 5)
        styleBox.setSelectedId (style, quiet);
    styleBox.setTooltip ("Sets hidden physics assumptions for the source - how fast pitch can legitimately move at "
                         "a given confidence. Your sliders are never changed. Vocal: breath-sweep protection. "
                         "Instrument: fast bends allowed. Whistle: demands clean tone. Bass: slow + strong octave "
                         "guard.");
    styleBox.onChange = [this] { onStyleChanged (); };
    panel.addAndMakeVisible (styleBox);

    panel.configureKnob (clarityKnob, 20.0, 70.0, 1.0, engine.sensitivity.load () * 100.0, " %", {});
    clarityKnob.onValueChange = [this, &engine] { engine.sensitivity = (float) clarityKnob.getValue () / 100.0f; };
    panel.configureKnob (breathKnob, 0.0, 100.0, 1.0, engine.breathGuard.load () * 100.0, " %", {});
    breathKnob.onValueChange = [this, &engine] { engine.breathGuard = (float) breathKnob.getValue () / 100.0f; };
    panel.configureKnob (velWinKnob, 0.0, 60.0, 1.0, engine.velLookaheadMs.load (), " ms", {});
    velWinKnob.onValueChange = [this, &engine] { engine.velLookaheadMs = (float) velWinKnob.getValue (); };
    panel.configureKnob (splitKnob, 3.0, 24.0, 1.0, engine.splitInterval.load (), " st", {});
    splitKnob.onValueChange = [this, &engine] { engine.splitInterval = (float) splitKnob.getValue (); };
    panel.configureKnob (releaseKnob, 0.0, 400.0, 5.0, engine.releaseMs.load (), " ms", {});
    releaseKnob.onValueChange = [this, &engine] { engine.releaseMs = (float) releaseKnob.getValue (); };

    holdConsonants.setToggleState (engine.offOnGateOffOnly.load (), quiet);
    holdConsonants.setTooltip ("Note-off follows Gate OFF alone: voiceless sounds that keep level (/s/ /t/ /f/) "
                               "sustain the note instead of chopping it, and the NOISE route voices them. Turn off "
                               "for hard staccato gating.");
    holdConsonants.onClick = [this, &engine] { engine.offOnGateOffOnly = holdConsonants.getToggleState (); };
    panel.addAndMakeVisible (holdConsonants);
    voicelessStarts.setToggleState (engine.noiseStartsNotes.load (), quiet);
    voicelessStarts.setTooltip (
        "A deliberate /sss/ with no pitch fires a note within ~6 ms (at your last sung pitch) so the NOISE route can "
        "voice it - no more waiting for the tracker to find pitch in pure noise.\n\nNeeds the NOISE route switched "
        "on in ROUTES: this decides WHEN the note fires, the route is what actually makes the sound.\n\nIt has its "
        "own detector and does not use Clarity or Breath - those guard sung onsets, which is a different question. "
        "Gate On still applies, so a voiceless sound must be loud enough to count.");
    voicelessStarts.onClick = [this, &engine] { engine.noiseStartsNotes = voicelessStarts.getToggleState (); };
    panel.addAndMakeVisible (voicelessStarts);
}

// Stores the chosen id and copies that style's slew and clarity limits from styleRow into the
// engine. The row index is the id minus 1, held within 0 to 4, so an empty box (id 0) uses the
// Vocal row.
void VoicePanelControls::onStyleChanged ()
{
    auto& engine = panel.host.voiceEngine ();
    const int id = styleBox.getSelectedId ();
    panel.host.voiceOptions ().style = id;
    const int i = juce::jlimit (0, 4, id - 1);
    engine.styleMaxSlew = styleRow (i).maxSlew;
    engine.styleSolidClarity = styleRow (i).solidClarity;
    // Row 4 is Talk, which also turns pitch correction off. The engine value is written directly
    // and the knob follows quietly. The previous amount is not kept, so choosing another style
    // afterwards leaves TUNE at 0.
    if (i == 4)
    {
        engine.autoTuneAmount = 0.0f;
        autoTuneKnob.setValue (0.0, quiet);
    }
}

// Fills the key, correction, bind and range controls. Key and scale changes are saved and then
// sent on together by applyKeyChoice. The five correction knobs write to the engine from their own
// callbacks, and applyTunePreset relies on that by setting the knobs and nothing else.
void VoicePanelControls::buildTuneControls ()
{
    auto& engine = panel.host.voiceEngine ();
    auto& options = panel.host.voiceOptions ();
    panel.configureLabel (keyCaption, "Key");
    // The id 100 keeps "Roll" clear of the twelve notes, which use ids 1 to 12 for C to B. The ids
    // themselves are saved as keyChoice, so renumbering them would change what a saved choice
    // selects.
    keyBox.addItem ("Roll", 100);
    static const char* const keys[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    for (int k = 0; k < 12; ++k)
        keyBox.addItem (keys[k], k + 1);
    keyBox.setSelectedId (options.keyChoice, quiet);
    keyBox.setTooltip ("Auto-tune targets. 'Roll' follows the piano roll's scale highlight (one source of truth). "
                       "With a key set, targets are ~2 semitones apart, so off-pitch singing still catches the RIGHT "
                       "note.");
    keyBox.onChange = [this]
    {
        panel.host.voiceOptions ().keyChoice = keyBox.getSelectedId ();
        panel.applyKeyChoice ();
    };
    panel.addAndMakeVisible (keyBox);
    int id = 1;
    for (const char* name :
         {"Chromatic", "Major", "Minor", "Harm Minor", "Dorian", "Mixolydian", "Pent Major", "Pent Minor"})
        scaleBox.addItem (name, id++);
    scaleBox.setSelectedId (options.scaleChoice, quiet);
    scaleBox.setTooltip ("Scale used when a root note is chosen (ignored in Roll mode).");
    scaleBox.onChange = [this]
    {
        panel.host.voiceOptions ().scaleChoice = scaleBox.getSelectedId ();
        panel.applyKeyChoice ();
    };
    panel.addAndMakeVisible (scaleBox);
    detectButton.setTooltip ("Sing a melody and Quirkstave names the three most likely keys. It listens to your RAW "
                             "pitch, never the corrected one - detecting key from already-tuned pitch would only "
                             "report the key it was correcting to. Click a result to use it.");
    detectButton.onClick = [this] { panel.readings.toggleDetect (); };
    panel.addAndMakeVisible (detectButton);

    panel.configureLabel (presetCaption, "Preset");
    id = 1;
    // Ids follow the order of the table, and applyTunePreset finds the row again as id - 1.
    for (const auto& p : tunePresetTable ())
        tunePresetBox.addItem (p.name, id++);
    tunePresetBox.setTextWhenNothingSelected ("Presets...");
    tunePresetBox.setTooltip ("Starting points for the five correction knobs below. Natural keeps vibrato; Flat "
                              "holds locks sustains dead steady; Hard tune snaps; Expressive and Smooth glides "
                              "protect scoops and slides. Tweak anything afterwards - the name clears when you do.");
    tunePresetBox.onChange = [this] { applyTunePreset (tunePresetBox.getSelectedId ()); };
    panel.addAndMakeVisible (tunePresetBox);

    panel.configureKnob (autoTuneKnob, 0.0, 100.0, 1.0, engine.autoTuneAmount.load () * 100.0, " %", {});
    autoTuneKnob.onValueChange = [this, &engine] { engine.autoTuneAmount = (float) autoTuneKnob.getValue () / 100.0f; };
    panel.configureKnob (retuneKnob, 5.0, 400.0, 5.0, engine.retuneMs.load (), " ms", {});
    retuneKnob.onValueChange = [this, &engine] { engine.retuneMs = (float) retuneKnob.getValue (); };
    // Starting at 1 with a step of 2, the knob offers the odd window lengths 1, 3, 5 and so on up
    // to 13.
    panel.configureKnob (smoothKnob, 1.0, 13.0, 2.0, engine.pitchSmoothWin.load (), {}, {});
    smoothKnob.onValueChange = [this, &engine] { engine.pitchSmoothWin = (int) smoothKnob.getValue (); };
    panel.configureKnob (flexKnob, 0.0, 100.0, 1.0, engine.flexAmount.load () * 100.0, " %", {});
    flexKnob.onValueChange = [this, &engine] { engine.flexAmount = (float) flexKnob.getValue () / 100.0f; };
    panel.configureKnob (humanizeKnob, 0.0, 100.0, 1.0, engine.humanizeAmt.load () * 100.0, " %", {});
    humanizeKnob.onValueChange = [this, &engine] { engine.humanizeAmt = (float) humanizeKnob.getValue () / 100.0f; };

    panel.configureLabel (bindCaption, "Tune Bind");
    id = 1;
    for (const char* name : {"Always on", "MIDI key - hold", "MIDI key - toggle", "Middle mouse - hold",
                             "Middle mouse - toggle", "Ctrl - hold", "Alt - hold"})
        bindBox.addItem (name, id++);
    // The editor's current mode is not read back: a new panel starts on "Always on".
    bindBox.setSelectedId (1, quiet);
    bindBox.setTooltip ("Live auto-tune control: hold = tuned only while pressed (glide free, land in tune); toggle "
                        "flips on/off. Green = tuning active.");
    bindBox.onChange = [this] { onTuneBindChanged (); };
    panel.addAndMakeVisible (bindBox);
    // Learning applies to the MIDI key modes, so the button starts disabled to match "Always on";
    // onTuneBindChanged enables it when such a mode is picked.
    learnButton.setEnabled (false);
    learnButton.setTooltip ("Click, then press a key on your MIDI controller to bind it.");
    learnButton.onClick = [this] { panel.host.setTuneBindLearning (true); };
    panel.addAndMakeVisible (learnButton);

    // Shared by the LOW and HIGH knobs. The value is rounded, not cut off, before it is named, so
    // a stored 59.9 reads as note 60 and not 59.
    const auto noteText = [] (double v) { return noteName ((int) std::lround (v)); };
    panel.configureKnob (
        lowKnob, 24.0, 96.0, 1.0, engine.voiceRangeLow.load (), {},
        "Bottom of the range the tracker trusts. Set by calibration, a profile, or a dropped file - or "
        "drag it yourself. Notes an octave outside get folded back in as octave errors.");
    lowKnob.textFromValueFunction = noteText;
    lowKnob.updateText ();
    // Keeps the bottom of the range from being dragged past what the current top allows.
    // limitLowNote gives the highest value permitted; if that is below the dragged one, the knob
    // is put back quietly so this callback does not run again. The engine and the copy in the
    // options both receive the limited value, never the raw one.
    lowKnob.onValueChange = [this, &engine]
    {
        const float v = (float) lowKnob.getValue ();
        const float limited = limitLowNote (v, engine.voiceRangeHigh.load ());
        if (limited < v)
            lowKnob.setValue (limited, quiet);
        engine.voiceRangeLow = limited;
        panel.host.voiceOptions ().rangeLowCopy = limited;
    };
    panel.configureKnob (highKnob, 24.0, 96.0, 1.0, engine.voiceRangeHigh.load (), {},
                         "Top of the trusted range. The pitch lane dims outside it and flags RANGE when you sing past "
                         "either end.");
    highKnob.textFromValueFunction = noteText;
    highKnob.updateText ();
    // The mirror of the LOW callback: the limit comes from the current bottom of the range, and
    // the knob is corrected when the permitted value lies above the dragged one.
    highKnob.onValueChange = [this, &engine]
    {
        const float v = (float) highKnob.getValue ();
        const float limited = limitHighNote (v, engine.voiceRangeLow.load ());
        if (limited > v)
            highKnob.setValue (limited, quiet);
        engine.voiceRangeHigh = limited;
        panel.host.voiceOptions ().rangeHighCopy = limited;
    };

    keepInKey.setToggleState (engine.noteSnapKey.load (), quiet);
    keepInKey.setTooltip ("Notes commit to the nearest note of the locked key - the roll's key lock or the key "
                          "picked in mic setup. With no key lock this does nothing. TUNE pulls the PITCH; this "
                          "decides the NOTE.");
    keepInKey.onClick = [this, &engine] { engine.noteSnapKey = keepInKey.getToggleState (); };
    panel.addAndMakeVisible (keepInKey);
}

// Combines the two boxes into the host's key root and scale selection. It runs after a change to
// either box, so both are read again each time, whichever one moved.
void VoiceSettingsComponent::applyKeyChoice ()
{
    // The current values are loaded first, so whatever the helper leaves alone is written back
    // unchanged. The helper has to be called with its namespace, because inside this class the
    // plain name finds this method instead.
    int root = host.keyRoot (), selection = host.scaleSelection ();
    voicepanel::applyKeyChoice (controls.keyBox.getSelectedId (), controls.scaleBox.getSelectedId (), root, selection);
    host.setKeyRoot (root);
    host.setScaleSelection (selection);
}

// Loads one row of the preset table into the five correction knobs. The notified sets run each
// knob's callback, and that is how the values reach the engine. Id 0, an empty box, falls outside
// the guard and does nothing. The upper bound of 6 has to follow the table, since
// buildTuneControls lists every row of it.
void VoicePanelControls::applyTunePreset (int id)
{
    if (id < 1 || id > 6)
        return;
    const auto& p = tunePresetTable ()[(size_t) id - 1];
    const auto sync = juce::sendNotificationSync;
    autoTuneKnob.setValue (p.autoTune, sync);
    retuneKnob.setValue (p.retune, sync);
    flexKnob.setValue (p.flex, sync);
    humanizeKnob.setValue (p.humanize, sync);
    smoothKnob.setValue (p.smooth, sync);
    panel.host.showNotice (juce::String (p.name) + " loaded", "Five correction knobs set. Adjust freely.");
}

// Translates the seven items into a source number and a way of pressing: -1 is always on, 0 a MIDI
// key, 1 the middle mouse button, 2 Ctrl and 3 Alt. The result is kept in the options and then
// passed to the host once, after the switch.
void VoicePanelControls::onTuneBindChanged ()
{
    auto& options = panel.host.voiceOptions ();
    options.tuneBindLatch = true;
    const int id = bindBox.getSelectedId ();
    switch (id)
    {
        // Going back to "Always on" also ends a learn that is still waiting and drops the bound
        // key, so a later MIDI key mode starts with no key from before.
        case 1:
            options.tuneBindMode = -1;
            panel.host.setTuneBindLearning (false);
            panel.host.clearTuneBindKey ();
            break;
        // Hold and toggle for a MIDI key are told to the host through setTuneBindToggle, while the
        // mouse and modifier modes below use tuneBindHold. Item 2 passes false for hold and item 3
        // passes true for toggle.
        case 2:
        case 3:
            options.tuneBindMode = 0;
            panel.host.setTuneBindToggle (id == 3);
            break;
        case 4:
        case 5:
            options.tuneBindMode = 1;
            options.tuneBindHold = id == 4;
            break;
        // Ctrl and Alt are offered as hold only, so the flag is fixed to true here, whereas the
        // mouse items set it from the id.
        case 6:
        case 7:
            options.tuneBindMode = id == 6 ? 2 : 3;
            options.tuneBindHold = true;
            break;
        default:
            break;
    }
    panel.host.setTuneBindSource (options.tuneBindMode, options.tuneBindHold);
    learnButton.setEnabled (options.tuneBindMode == 0);
}

// Builds the switch, destination box, pad partner and SMOOTH knob for each route, then the
// controls shared by the routes. The callbacks keep references to elements of engine.routes and
// routeToggles, so neither container may move its elements once this has run.
void VoicePanelRouting::buildRouteControls ()
{
    auto& engine = panel.host.voiceEngine ();
    for (int r = 0; r < VoiceEngine::numRoutes; ++r)
    {
        auto& route = engine.routes[(size_t) r];
        auto& toggle = routeToggles[(size_t) r];
        toggle.setToggleState (route.on.load (), quiet);
        toggle.setTooltip (routeSwitchTips[r]);
        // A click in either direction also selects the route, so the detail area shows the route
        // that was just touched even when it was switched off.
        toggle.onClick = [this, &route, &toggle, r]
        {
            route.on = toggle.getToggleState ();
            selectedRoute = r;
            panel.refreshRouteDetail ();
        };
        panel.addChildComponent (toggle);
        panel.buildRouteTargetBox (routeTargets[(size_t) r], &route.target);
        // The knob lives on the heap under a unique_ptr. Its address stays the same when the
        // pointer is moved into routeKnobs and when that vector grows, which keeps both the raw
        // pointer in routeSmoothing and the one captured by its own callback valid. routeKnobs is
        // the owner; routeSmoothing is just for lookup by route.
        auto knob = std::make_unique<VoiceKnob> ("SMOOTH");
        panel.configureKnob (*knob, 0.0, 100.0, 1.0, route.smoothing.load () * 100.0, " %", routeSmoothTips[r]);
        knob->onValueChange = [&route, k = knob.get ()] { route.smoothing = (float) k->getValue () / 100.0f; };
        routeSmoothing[(size_t) r] = knob.get ();
        routeKnobs.push_back (std::move (knob));
    }
    invertCc.setToggleState (engine.noiseInvert.load (), quiet);
    invertCc.onClick = [this, &engine] { engine.noiseInvert = invertCc.getToggleState (); };
    invertCc.setTooltip ("Send 127-value instead, to drive a synth parameter DOWN as the voice gets noisier.");
    panel.addAndMakeVisible (invertCc);
    buildRouteSlotControls ();
}

// Fills one destination box and ties it to the atomic passed in. The callback keeps that pointer,
// so the target has to outlive the box. Conversions go through destinationItemFor on the way in
// and destinationTargetOf on the way out.
void VoicePanelRouting::buildRouteTargetBox (juce::ComboBox& box, std::atomic<int>* target)
{
    box.addSectionHeading ("Per-note (MPE)");
    box.addItem ("Pressure (Z)", 1);
    box.addItem ("Slide CC74 (Y)", 2);
    box.addSectionHeading ("Global CC");
    // Items 1 and 2 are the per-note destinations, so the CC names run from item 3 (CC1) to item
    // 10 (CC76). Both conversion helpers work from these ids, so the list cannot be reordered
    // without changing them too.
    int item = 3;
    for (const char* name : {"CC1 Mod", "CC2 Breath", "CC3", "CC11 Expr", "CC16", "CC10 Pan", "CC75", "CC76"})
        box.addItem (name, item++);
    box.setSelectedId (destinationItemFor (target->load ()), quiet);
    box.setTooltip ("Where this route's value goes - mix and match freely (noise to Slide, mouth to Pressure, "
                    "anything).");
    box.onChange = [&box, target] { target->store (destinationTargetOf (box.getSelectedId ())); };
    panel.addAndMakeVisible (box);
}

// Fills the controls that decide how notes and expression leave: transpose, MPE or plain notes,
// switch timing, velocity source and print options. It ends with syncOutputMatrix so that the
// engine's mute flags match the saved monitor options as soon as the panel exists.
void VoicePanelControls::buildOutControls ()
{
    auto& engine = panel.host.voiceEngine ();
    cc14.setToggleState (engine.cc14bit.load (), quiet);
    cc14.setTooltip ("Send CC1-31 targets as high-res pairs (CC + CC+32): 16384 steps instead of 128, erasing the "
                     "staircase that rings resonant filters. Only helps if the synth reads 14-bit CC - try it and "
                     "listen. CC74 and CCs above 31 have no standard LSB and stay 7-bit.");
    cc14.onClick = [this, &engine] { engine.cc14bit = cc14.getToggleState (); };
    panel.addAndMakeVisible (cc14);

    panel.configureLabel (octaveLabel, "Octave");
    panel.configureKnob (
        octaveSlider, -2.0, 2.0, 1.0, engine.octaveShift.load (), {},
        "Transposes by octaves - sing comfortably low, play the synth high. Applies to the live preview "
        "AND the notes placed on the roll.");
    octaveSlider.onValueChange = [this, &engine] { engine.octaveShift = (int) octaveSlider.getValue (); };
    panel.configureLabel (semitoneLabel, "Semitones");
    panel.configureKnob (
        semitoneSlider, -12.0, 12.0, 1.0, engine.semitoneShift.load (), " st",
        "Fine transpose on top of Octave: +7 = a fifth above, +5 = a fourth, -3 = a minor third. Applies "
        "to preview and placed notes.");
    semitoneSlider.onValueChange = [this, &engine] { engine.semitoneShift = (int) semitoneSlider.getValue (); };

    // Plain notes saved while the bend policy still says MPE open as plain notes.
    if (panel.host.flatNotes () && engine.bendPolicy.load () == 0)
        engine.bendPolicy = 1;
    outputModeBox.addItem ("MPE - bends and curves", 1);
    outputModeBox.addItem ("Plain notes - no bends", 2);
    // Policy 1 selects "Plain notes" and any other policy selects "MPE". This relies on the lines
    // above having already brought the policy into line with the host's flat notes setting.
    outputModeBox.setSelectedId (engine.bendPolicy.load () == 1 ? 2 : 1, quiet);
    outputModeBox.setTooltip ("How pitch leaves as MIDI, live and recorded, after TUNE. MPE: notes bend with your "
                              "voice and record as pitch curves. Plain notes: the wheel never moves, sliding into "
                              "the next note re-fires it, and recording lays down standard notes with no points.");
    outputModeBox.onChange = [this] { onOutputModeChanged (); };
    panel.addAndMakeVisible (outputModeBox);

    panel.configureLabel (switchAtLabel, "Switch at");
    panel.configureKnob (
        switchAtSlider, 20.0, 95.0, 1.0, engine.renoteCents.load (), " cents",
        "Plain notes only: how far the TUNED pitch must travel into the next note before it re-fires - "
        "TUNE runs first, so more correction means cleaner switches. Low = eager: fast runs and glides "
        "step quickly. High = steady: vibrato and scoops stay one note. With a TIMING rate this decides "
        "whether each tick jumps. A switch also needs the new note decisively closer (0.2 st past the "
        "midpoint), so boundary wobble never fires.");
    switchAtSlider.onValueChange = [this, &engine] { engine.renoteCents = (float) switchAtSlider.getValue (); };
    panel.configureLabel (timingLabel, "Timing");
    timingBox.addItem ("Free - switch anytime", 1);
    // Item 1 is Free and items 2 to 25 are the rates, named by timingItemName. timingStepBeats and
    // timingItemFor convert between item and beats, so the three helpers have to agree on this
    // range.
    for (int id = 2; id <= 25; ++id)
        timingBox.addItem (timingItemName (id), id);
    timingBox.setSelectedId (timingItemFor (engine.renoteStepBeats.load ()), quiet);
    timingBox.setTooltip ("Plain notes only: WHEN a switch may happen. Free switches the moment you cross SWITCH AT. "
                          "A rate lands switches on the beat grid: bent far enough at the tick it jumps, otherwise it "
                          "holds to the next one. Follows the DAW or the roll's clock during playback; free-runs at "
                          "the same BPM while monitoring.");
    timingBox.onChange = [this, &engine] { engine.renoteStepBeats = timingStepBeats (timingBox.getSelectedId ()); };
    panel.addAndMakeVisible (timingBox);
    legatoSwitches.setToggleState (engine.renoteLegato.load (), quiet);
    legatoSwitches.setTooltip ("Plain notes only: at a switch the NEW note starts before the old one ends. Mono/porta "
                               "synths glide across the overlap instead of re-attacking - portamento never fires "
                               "across a gap. Recorded notes overlap by one frame for the same reason.");
    legatoSwitches.onClick = [this, &engine] { engine.renoteLegato = legatoSwitches.getToggleState (); };
    panel.addAndMakeVisible (legatoSwitches);
    // Sets the enabled state for the mode the panel opens in. onOutputModeChanged repeats it on
    // later changes but does not run for the quiet selection above.
    const bool plain = engine.bendPolicy.load () == 1;
    switchAtSlider.setEnabled (plain);
    timingBox.setEnabled (plain);

    panel.configureLabel (velocityLabel, "Velocity");
    velocityBox.addItem ("Loudness", 1);
    velocityBox.addItem ("Attack speed", 2);
    velocityBox.addItem ("Blend of both", 3);
    // The engine counts the velocity sources from 0 and the box from 1. A stored value out of
    // range is limited for display, so 5 would show as item 3, Blend of both.
    velocityBox.setSelectedId (juce::jlimit (0, 2, engine.velSource.load ()) + 1, quiet);
    velocityBox.setTooltip ("What velocity measures. Loudness reads the onset's level. Attack speed reads how FAST "
                            "the level rose - the slope is measured from an always-running history, so it starts "
                            "below the gate and loses nothing to it. ~12 ms to peak is full velocity, ~150 ms a "
                            "swell.");
    velocityBox.onChange = [this, &engine] { engine.velSource = velocityBox.getSelectedId () - 1; };
    panel.addAndMakeVisible (velocityBox);

    panel.configureLabel (printDetailLabel, "Print detail");
    printDetailLabel.setTooltip ("How densely automation is written when a take PRINTS. It does not affect what you "
                                 "hear - live always streams at the tracker's full rate. Individual routes can "
                                 "override this from their row menu.");
    printDetailBox.addItem ("Smooth - 33/s", 1);
    printDetailBox.addItem ("Normal - 67/s", 2);
    printDetailBox.addItem ("Hard attacks - 125/s", 3);
    printDetailBox.addItem ("Everything - 250/s", 4);
    printDetailBox.setSelectedId (printDetailFor (panel.host.printSpacingMs ()), quiet);
    printDetailBox.setTooltip (
        "PRINT ONLY - it never changes what you hear; live monitoring always streams at the tracker's full rate. A "
        "route can override this for itself from its row menu (Print detail (this route)).\nClosest spacing between "
        "printed automation points, for the per-note MPE lanes, the timeline CC lanes and the pitch curve alike. "
        "Stated in TIME because what it has to keep up with is the voice, not the tempo. Articulator motion (vowels, "
        "formants) takes 30-80 ms, so Normal already resolves it; the fastest thing worth keeping is a 5-15 ms "
        "amplitude attack, which is what the faster settings are for. The tracker itself runs at 2.67 ms, so the "
        "fastest is close to everything there is.");
    printDetailBox.onChange = [this] { panel.routing.applyAllRoutesPrintRate (printDetailBox.getSelectedId ()); };
    panel.addAndMakeVisible (printDetailBox);

    liveTrace.setTooltip ("Draw the pitch and expression of the note you are singing RIGHT NOW, on the roll where "
                          "it will land. It clears as each note commits, so it leads into the real note instead of "
                          "covering it.");
    liveTrace.setToggleState (panel.host.voiceOptions ().voiceTrace, quiet);
    // The option is stored before the host is asked to refresh, so the refresh can already see the
    // new setting.
    liveTrace.onClick = [this]
    {
        panel.host.voiceOptions ().voiceTrace = liveTrace.getToggleState ();
        panel.host.refreshVoiceTrace ();
    };
    panel.addAndMakeVisible (liveTrace);
    polish.setToggleState (panel.host.polishPrintedNotes (), quiet);
    polish.setTooltip ("Final pass over notes printed from a voice take - the same chain an MPE controller recording "
                       "gets: LFO Capture (steady vibrato becomes a real LFO), then the Record modal's Simplify mode "
                       "and strength sliders, and at 100% Musical the full polish (snapped levels, easy glides, light "
                       "time quantize). OFF keeps the raw traced curve.");
    polish.onClick = [this] { panel.host.setPolishPrintedNotes (polish.getToggleState ()); };
    panel.addAndMakeVisible (polish);
    // Capture number 3 is the scan overlay. Numbers 0 to 2 are the notes, expression and trigger
    // cells that cycleCaptureCell handles through the same two host calls.
    scanOverlay.setToggleState (panel.host.recordsCapture (3), quiet);
    scanOverlay.setTooltip ("After a take, analyze the recording into the piano-roll spectrogram overlay. Off by "
                            "default - the notes are usually what you want; the WAV is kept either way (drag it out "
                            "below).");
    scanOverlay.onClick = [this] { panel.host.setRecordsCapture (3, scanOverlay.getToggleState ()); };
    panel.addAndMakeVisible (scanOverlay);
    panel.syncOutputMatrix ();
}

// Stores the choice in two places, the engine's bendPolicy and the host's flat notes setting,
// which buildOutControls compares when a panel opens. The controls for switch point and timing are
// usable in plain mode only.
void VoicePanelControls::onOutputModeChanged ()
{
    auto& engine = panel.host.voiceEngine ();
    const bool plain = outputModeBox.getSelectedId () == 2;
    engine.bendPolicy = plain ? 1 : 0;
    panel.host.setFlatNotes (plain);
    switchAtSlider.setEnabled (plain);
    timingBox.setEnabled (plain);
    // Entering plain notes with Free timing, or with no timing selected, picks rate item 17 and a
    // switch point of 60 cents. Both are notified so that their callbacks store them. If a rate
    // was already chosen, it and the switch point are left as the user set them.
    if (plain && timingBox.getSelectedId () <= 1)
    {
        timingBox.setSelectedId (17, juce::sendNotificationSync);
        switchAtSlider.setValue (60.0, juce::sendNotificationSync);
    }
    panel.resized ();
    panel.repaint ();
}

// Works out the engine's three mute flags from the monitor options and the state of the input. It
// keeps nothing itself, so it has to be called again after any of those change. For example, with
// monNotes on and the preview monitor running, notes sound; once key detection starts, live turns
// false and notesMuted becomes true.
void VoiceSettingsComponent::syncOutputMatrix ()
{
    auto& engine = host.voiceEngine ();
    const auto& o = host.voiceOptions ();
    const bool inputActive = host.isPreviewMonitorOn ();
    const bool live = inputActive && ! readings.detecting;
    engine.notesMuted = ! (o.monNotes && live);
    engine.expressionMuted = ! (o.monExpr && live);
    // Triggers follow a wider rule than notes and expression: key detection does not silence them,
    // and live monitoring alone is enough to let them through.
    engine.triggersMuted = ! (o.monTrigs && (inputActive || host.isLiveMonitoringOn ()));
}

void VoicePanelControls::cycleCaptureCell (int which)
{
    // off -> monitor only -> record only -> record and monitor -> off
    auto& o = panel.host.voiceOptions ();
    // Any number other than 0 or 1 falls to the trigger option, which matches the limit on the
    // cell index in the repaint below.
    bool* monitor = which == 0 ? &o.monNotes : which == 1 ? &o.monExpr : &o.monTrigs;
    const bool record = panel.host.recordsCapture (which);
    // The state is a two-bit number, 1 for monitor and 2 for record, and a click adds one and
    // wraps from 3 to 0. A cell that records without monitoring is 2, so it goes to 3: bit 0 turns
    // monitoring on and bit 1 keeps recording on.
    const int state = (record ? 2 : 0) + (*monitor ? 1 : 0);
    const int next = state == 0 ? 1 : state == 1 ? 2 : state == 2 ? 3 : 0;
    *monitor = (next & 1) != 0;
    panel.host.setRecordsCapture (which, (next & 2) != 0);
    // The monitor option has just changed, and the engine does not hear of it until the mute flags
    // are worked out again.
    panel.syncOutputMatrix ();
    panel.repaint (panel.layout.captureCells[(size_t) juce::jlimit (0, 2, which)].expanded (2));
}

// Sets up the calibration, round trip and trigger controls. Calibration runs in the host's
// calibrator and round trips through the panel; the callbacks here start or stop that work and
// then refresh what the panel shows.
void VoicePanelControls::buildCalAndTrigControls ()
{
    panel.addAndMakeVisible (profileBox);
    for (auto* b : {&saveAsButton, &scanButton, &resetButton})
    {
        // The buttons borrow these look-and-feel objects from the panel and do not own them, so
        // the objects must not be destroyed while a button still points at them.
        b->setLookAndFeel (&panel.slateButtons);
        panel.addAndMakeVisible (*b);
    }
    walkButton.setLookAndFeel (&panel.greenButtons);
    panel.addAndMakeVisible (walkButton);
    calibrateButton.setTooltip ("Measures YOUR voice instead of a population average: room noise floor, a "
                                "comfortable-loud level, then OO OH AH EH EE held four times each. The jaw/tongue "
                                "axes are then scaled to the range you actually sing, and the brightness->F2 curve "
                                "that carries every dark vowel is fitted to you. Takes under a minute.");
    // One button both starts and cancels. A click during a run cancels it, updates the status and
    // returns before any of the start steps. Otherwise the input is brought up first, so the
    // calibrator has something to listen to when it starts.
    calibrateButton.onClick = [this]
    {
        auto& calibrator = panel.host.voiceCalibrator ();
        if (calibrator.isRunning ())
        {
            calibrator.cancel ();
            panel.updateCalibrationStatus ();
            return;
        }
        // The MIDI-effect edition starts the calibrator without starting voice input. The input a run
        // starts stays on afterwards: the user calibrated in order to sing.
        if (! panel.host.isMidiEffect ())
        {
            panel.ensureInputRunning ();
            // ensureInputRunning may leave the recorder stopped, so its state is checked again and
            // voice input is then switched on through the host.
            if (! panel.host.inputRecorder ().isRunning ())
                panel.host.setVoiceInputActive (true);
        }
        calibrator.start ();
        // Reset so that silent ticks counted in an earlier run do not bring up the no-input
        // message early in this one.
        panel.calib.calNoInputTicks = 0;
        panel.updateCalibrationStatus ();
    };
    panel.addAndMakeVisible (calibrateButton);
    calStatus.setFont (appFont (10.0f));
    calStatus.setJustificationType (juce::Justification::centred);
    calStatus.setMinimumHorizontalScale (0.7f);
    calStatus.setColour (juce::Label::textColourId, juce::Colour (0xff94a3b8));
    // The label lets clicks through to whatever lies beneath it.
    calStatus.setInterceptsMouseClicks (false, false);
    panel.addChildComponent (calStatus);
    panel.roundTrip.roundTripButton.setTooltip (
        "Two beeps: a raw tone (pure system loop) then the synth path. Speakers up a little, "
        "or hold an earcup to the mic.");
    panel.roundTrip.roundTripButton.onClick = [this] { panel.startRoundTrip (); };
    panel.addAndMakeVisible (panel.roundTrip.roundTripButton);
    panel.roundTrip.roundTripLabel.setFont (appBoldFont (12.0f));
    panel.roundTrip.roundTripLabel.setColour (juce::Label::textColourId, juce::Colour (0xff38bdf8));
    panel.addAndMakeVisible (panel.roundTrip.roundTripLabel);

    auto& engine = panel.host.voiceEngine ();
    panel.trigKit.triggersActive.setTooltip (
        "Master switch for voice triggers. Off, nothing here listens or fires; your sung notes "
        "are untouched either way.");
    panel.trigKit.triggersActive.setToggleState (panel.host.voiceOptions ().triggersSwitch, quiet);
    // Switching on publishes the trigger bank to the engine. Switching off first ends a capture
    // that is still armed and then clears the engine's flag. In both cases the option is stored
    // first, and the current tab is set again so that its contents match the new state.
    panel.trigKit.triggersActive.onClick = [this, &engine]
    {
        panel.host.voiceOptions ().triggersSwitch = panel.trigKit.triggersActive.getToggleState ();
        if (panel.trigKit.triggersActive.getToggleState ())
            panel.publishTriggerBank ();
        else
        {
            if (panel.captureArmed)
                panel.trigKit.toggleTriggerCapture ();
            engine.triggersActive = false;
        }
        panel.setTab (panel.currentTab);
    };
    panel.addAndMakeVisible (panel.trigKit.triggersActive);
    panel.trigKit.trigWaitBox.addItem ("Fastest - may jump a frame", 1);
    panel.trigKit.trigWaitBox.addItem ("Balanced", 2);
    panel.trigKit.trigWaitBox.addItem ("Accurate - waits when unsure", 3);
    panel.trigKit.trigWaitBox.setTooltip (
        "How long identity waits after a hit opens. Faster leans harder on the learned velocity "
        "bloom and judges the shape on fewer frames; Accurate is steadiest. Teaching measures at "
        "the SAME moment, so re-teach after changing this for exact velocity.");
    // The item ids are the engine's own values 1 to 3, so there is no offset here as there is for
    // the note entry and velocity boxes. Both directions are limited, so an empty box would store
    // 1 and not 0.
    panel.trigKit.trigWaitBox.setSelectedId (juce::jlimit (1, 3, engine.trigWait.load ()), quiet);
    panel.trigKit.trigWaitBox.onChange = [this, &engine]
    { engine.trigWait = juce::jlimit (1, 3, panel.trigKit.trigWaitBox.getSelectedId ()); };
    panel.addAndMakeVisible (panel.trigKit.trigWaitBox);
}

// Sets up what surrounds the tabs: device, file transport, listen and print buttons, status labels
// and the two view switches. Many of the children are added hidden. The listen button gets its
// icon, colour and tooltip from refreshListenButton in the last step.
void VoicePanelControls::buildFrameControls ()
{
    panel.addAndMakeVisible (panel.vowelMap);
    presetBox.setTextWhenNothingSelected ("Preset...");
    panel.addAndMakeVisible (presetBox);
    panel.addAndMakeVisible (presetSave);
    deviceButton.setTooltip ("Click to change the input device / mic");
    deviceButton.onClick = [this] { panel.host.showAudioSettings (); };
    panel.addChildComponent (deviceButton);
    playButton.setTooltip ("Play/pause the file through the chain. Middle-drag on the waveform scrubs.");
    playButton.onClick = [this]
    {
        auto& recorder = panel.host.inputRecorder ();
        // exchange flips the flag and returns what it was before, so wasPlaying tells whether this
        // click was a pause. Only a pause releases the note; starting playback has none to
        // release.
        const bool wasPlaying = recorder.filePlaying.exchange (! recorder.filePlaying.load ());
        if (wasPlaying)
            panel.host.releaseVoiceNote (); // a paused file must not leave its note hanging
    };
    panel.addChildComponent (playButton);
    // File playback and live input have separate flags with opposite senses: one mutes, the other
    // enables. The click flips the flag of the current source, so the other source keeps its
    // setting for when the mode changes back.
    listenButton.onClick = [this]
    {
        auto& recorder = panel.host.inputRecorder ();
        if (recorder.fileMode.load ())
            recorder.fileMonitorMute = ! recorder.fileMonitorMute.load ();
        else
            recorder.inputMonitor = ! recorder.inputMonitor.load ();
        panel.refreshListenButton ();
    };
    panel.addChildComponent (listenButton);
    fileTimeLabel.setFont (appBoldFont (11.0f));
    fileTimeLabel.setColour (juce::Label::textColourId, juce::Colour (0xffcbd5e1));
    panel.addChildComponent (fileTimeLabel);
    printButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff166534));
    printButton.setTooltip ("Render the ENTIRE file through the current voice settings and place the notes at the "
                            "playhead. Adjust, undo, print again.");
    printButton.onClick = [this] { panel.host.printFileInBackground (); };
    // Printing needs file mode and a file with some length, so the button is disabled when the
    // panel opens without one.
    printButton.setEnabled (panel.host.inputRecorder ().fileMode.load ()
                            && panel.host.inputRecorder ().fileLength.load () > 0);
    panel.addChildComponent (printButton);
    panel.addChildComponent (micButton);
    panel.addChildComponent (fileButton);
    latencyLabel.setFont (appFont (10.5f));
    latencyLabel.setMinimumHorizontalScale (0.5f);
    latencyLabel.setJustificationType (juce::Justification::centredLeft);
    latencyLabel.setColour (juce::Label::textColourId, juce::Colour (0xff64748b));
    panel.addChildComponent (latencyLabel);
    tipsLabel.setFont (appFont (11.0f));
    tipsLabel.setColour (juce::Label::textColourId, juce::Colour (0xff94a3b8));
    panel.addChildComponent (tipsLabel);
    // Makes two buttons act as one either-or switch: a stands for false and b for true. The inner
    // callbacks capture a, b and flag by reference after this lambda has returned. That works
    // because the arguments are members of the objects behind this and panel, not locals of this
    // method.
    const auto pair = [this] (juce::TextButton& a, juce::TextButton& b, bool& flag, const char* tip)
    {
        for (auto* button : {&a, &b})
        {
            button->setTooltip (tip);
            panel.addAndMakeVisible (*button);
        }
        // Lights the first button quietly without writing the flag, so the pair opens on the view
        // that false stands for.
        a.setToggleState (true, quiet);
        a.onClick = [this, &a, &b, &flag]
        {
            a.setToggleState (true, quiet), b.setToggleState (false, quiet), flag = false;
            panel.repaint ();
        };
        b.onClick = [this, &a, &b, &flag]
        {
            a.setToggleState (false, quiet), b.setToggleState (true, quiet), flag = true;
            panel.repaint ();
        };
    };
    pair (waveButton, freqButton, panel.showSpectrum,
          "What the AUDIO card shows: the waveform, or the frequency spectrum with your filters shaded on it.");
    pair (rollButton, wheelButton, panel.showPitchWheel,
          "What the PITCH card shows: the roll, which is how pitch moves over TIME, or the wheel, which is where "
          "you are in the octave right now and how far off the note.");
    panel.refreshListenButton ();
}

// Brings the listen button into line with the source in use. In file mode it is on when the file
// is not muted; otherwise it is on when input monitoring is on. It has to be called after either
// flag or the mode changes, as the button's click handler does.
void VoicePanelFileInput::refreshListenButton ()
{
    auto& recorder = panel.host.inputRecorder ();
    const bool file = recorder.fileMode.load ();
    const bool listening = file ? ! recorder.fileMonitorMute.load () : recorder.inputMonitor.load ();
    const int glyph = listening ? 2 : 3;
    // listenGlyph remembers the last icon set, so setGlyph is called just when the icon differs.
    // Colour and tooltip are set on each call, because the tooltip also depends on the mode, which
    // can change while the icon stays the same.
    if (glyph != listenGlyph)
    {
        listenGlyph = glyph;
        panel.controls.listenButton.setGlyph (glyph);
    }
    panel.controls.listenButton.setColour (juce::TextButton::buttonColourId,
                                           juce::Colour (listening ? 0xff14532d : 0xff1a2235));
    panel.controls.listenButton.setTooltip (
        file ? "Monitor the file's own audio while it plays. Mute to hear ONLY the synth "
               "following it."
             : "Hear your own processed mic in the output. Headphones recommended - speakers + "
               "an open mic can feedback.");
}

// Moves the take shown in the drag row to the Trash and reports the result. An empty path, or one
// whose file has already gone, returns without a notice.
void VoicePanelControls::trashTake ()
{
    const auto path = takeDragRow.takeFile ();
    if (path.isEmpty ())
        return;
    const juce::File file (path);
    if (! file.existsAsFile ())
        return;
    if (moveFileToTrash (file))
    {
        // The host's last take is forgotten only when it is the file just moved; a different take
        // stays. Case is ignored because common file systems treat paths that differ only in case
        // as the same file.
        if (panel.host.lastTakeFile ().equalsIgnoreCase (path))
            panel.host.forgetLastTakeFile ();
        panel.host.showNotice ("Moved to Trash: " + file.getFileName (),
                               "Recoverable from the Trash if you need it back.");
    }
    else
        panel.host.showNotice ("Could not delete " + file.getFileName (), "The file may be open in another program.");
    // Runs after success and failure alike, so the row checks its take again and is redrawn to
    // match what is now on disk.
    takeDragRow.poll ();
    takeDragRow.repaint ();
}

} // namespace quirkstave
