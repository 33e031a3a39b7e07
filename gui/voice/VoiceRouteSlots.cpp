#include "gui/kit/UiFonts.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "voice/setup/FileTrash.h"
#include "voice/setup/VoicePresetFile.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
const char* const routeDescriptions[VoiceEngine::numRoutes] = {
    "LOUD - how loud you are, after the Input curve. The workhorse: volume, filter cutoff, pressure.",
    "OPEN - how open the sound is. Rises as a vowel opens up or the tone gets edge; a natural filter driver.",
    "JAW - jaw openness (F1): closed 'ee' to open 'ah'. Slow, deliberate shaping.",
    "TONGUE - tongue front/back (F2): back 'oo' to front 'ee'. The vowel axis; good for wavetable or formant "
    "sweeps.",
    "NOISE - how much of the sound is air rather than tone: s, sh, f, whispers. Made to drive a noise oscillator's "
    "level.",
    "PITCH - your sung pitch as a position in your range, low to high, sent as a CC (the note itself is separate).",
    "GROWL - roughness and rasp in the voice. Distortion amount loves it.",
    "RESO - formant prominence: how focused and resonant the tone is.",
    "BEND - distance from the note's centre, signed: vibrato and scoops as a CC.",
    "CLIP - how hard the input drives toward clipping; a grit detector.",
    "PUNCH - attack strength: spikes on a hard onset, then decays."};

bool inSlots (const std::vector<int>& slots, int route)
{
    return std::find (slots.begin (), slots.end (), route) != slots.end ();
}
} // namespace

void VoiceSettingsComponent::buildRouteSlotControls ()
{
    auto& engine = host.voiceEngine ();
    auto& recorder = host.inputRecorder ();
    for (int j = 0; j < VoiceEngine::numRoutes; ++j)
    {
        auto& source = routeSources[(size_t) j];
        for (int k = 0; k < VoiceEngine::numRoutes; ++k)
            source.addItem (routeNames[k], k + 1);
        source.onChange = [this, j, &source] { chooseRowSource (j, source.getSelectedId ()); };
        addChildComponent (source);

        auto& learn = learnButtons[(size_t) j];
        learn.setButtonText ("Learn");
        learn.setTooltip ("Put your synth in MIDI Learn, then click this. It sweeps this route's CC full range so the "
                          "synth can see it - a route otherwise only moves when your voice moves it. Click again to "
                          "stop.  In Serum: right-click a Macro knob, MIDI Learn, click this, then use that Macro as "
                          "a mod-matrix source.");
        learn.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1a2235));
        learn.onClick = [this, j] { clickLearn (j); };
        addChildComponent (learn);
    }
    addRouteButton.setTooltip ("Add a row and choose which voice signal drives it.");
    addRouteButton.onClick = [this] { showAddRouteMenu (); };
    addChildComponent (addRouteButton);

    configureKnob (dynamicsKnob, 0.0, 100.0, 1.0, engine.loudPeakMix.load () * 100.0, " % peak", {});
    dynamicsKnob.onValueChange = [this, &engine]
    { engine.loudPeakMix.exchange ((float) dynamicsKnob.getValue () / 100.0f); };
    configureKnob (lockKnob, 0.0, 100.0, 1.0, recorder.tracker.vowelBlend.load () * 100.0, " %",
                   "How far to lean on your CALIBRATED vowel shapes rather than the measured formant peaks. 0 = "
                   "peaks only. High does not mean frozen: the shape only takes over on a confidently identified, "
                   "well-lit, HELD vowel, and hands straight back to the peaks the moment you move - peaks track "
                   "glides, shapes hold sustains. Raise it if a sustained ee or oo sounds scratchy; lower it if "
                   "vowels feel snapped to their calibrated positions.");
    lockKnob.onValueChange = [this, &recorder]
    {
        // The live tracker reads its own copy; trackers started later take the recorder's.
        const float lock = (float) lockKnob.getValue () / 100.0f;
        recorder.tracker.vowelBlend.exchange (lock);
        recorder.trackerSettings.vowelBlend = lock;
    };
    configureKnob (vowelKnob, 0.0, 100.0, 1.0, engine.vowelTune.load () * 100.0, " %",
                   "Autotune for vowels: pulls the measured jaw/tongue point toward the nearest vowel "
                   "(oo/ee/eh/ah/oh). Full strength near a vowel, fades between them - glides survive, landings get "
                   "pronounced. Watch the map: ghost = sung, bright = sent.");
    vowelKnob.onValueChange = [this, &engine] { engine.vowelTune.exchange ((float) vowelKnob.getValue () / 100.0f); };
    for (auto* k : {&dynamicsKnob, &lockKnob, &vowelKnob})
        k->setVisible (false);

    takeDragRow.setTakePathSource ([this] { return host.lastTakeFile (); });
    addChildComponent (takeDragRow);
    trashButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xfff87171));
    trashButton.setTooltip ("Move this take to the Trash (recoverable). The spectrogram already loaded on the roll is "
                            "unaffected.");
    trashButton.onClick = [this] { trashTake (); };
    addChildComponent (trashButton);

    formantScaleField.setJustification (juce::Justification::centred);
    formantScaleField.setFont (appBoldFont (11.0f));
    formantScaleField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff111c2b));
    formantScaleField.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff2f4b6f));
    formantScaleField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff22c55e));
    formantScaleField.setColour (juce::TextEditor::textColourId, juce::Colour (0xffe2e8f0));
    formantScaleField.setIndents (2, 1);
    formantScaleField.setText (juce::String (host.voiceOptions ().formantScale, 2), false);
    formantScaleField.onReturnKey = [this] { applyFormantScale (); };
    formantScaleField.onFocusLost = [this] { applyFormantScale (); };
    addChildComponent (formantScaleField);
}

void VoiceSettingsComponent::applyFormantScale ()
{
    auto& scale = host.voiceOptions ().formantScale;
    scale = parseFormantScale (formantScaleField.getText ().trim ());
    formantScaleField.setText (juce::String (scale, 2), false);
    updateCalibrationStatus ();
    repaint ();
}

void VoiceSettingsComponent::trashTake ()
{
    const auto path = takeDragRow.takeFile ();
    if (path.isEmpty ())
        return;
    const juce::File file (path);
    if (! file.existsAsFile ())
        return;
    if (moveFileToTrash (file))
    {
        if (host.lastTakeFile ().equalsIgnoreCase (path))
            host.forgetLastTakeFile ();
        host.showNotice ("Moved to Trash: " + file.getFileName (), "Recoverable from the Trash if you need it back.");
    }
    else
        host.showNotice ("Could not delete " + file.getFileName (), "The file may be open in another program.");
    takeDragRow.poll ();
    takeDragRow.repaint ();
}

bool VoiceSettingsComponent::selectedRouteListed () const
{
    const auto slots = routeSlots ();
    return ! slots.empty () && inSlots (slots, selectedRoute);
}

void VoiceSettingsComponent::setRouteEnabled (int route, bool on)
{
    if (route < 0 || route >= VoiceEngine::numRoutes)
        return;
    host.voiceEngine ().routes[(size_t) route].on = on;
    routeToggles[(size_t) route].setToggleState (on, juce::dontSendNotification);
}

void VoiceSettingsComponent::applyRouteVisibility ()
{
    const auto slots = routeSlots ();
    if (! slots.empty () && ! inSlots (slots, selectedRoute))
        selectedRoute = slots.front ();
    const bool routes = currentTab == routesTab;
    const bool shown = routes && ! slots.empty () && inSlots (slots, selectedRoute);
    for (int r = 0; r < VoiceEngine::numRoutes; ++r)
    {
        const bool listed = routes && inSlots (slots, r);
        routeToggles[(size_t) r].setVisible (listed);
        routeTargets[(size_t) r].setVisible (listed);
        routeSmoothing[(size_t) r]->setVisible (shown && r == selectedRoute);
        routePads[(size_t) r].setVisible (shown && r == selectedRoute);
    }
    for (int j = 0; j < VoiceEngine::numRoutes; ++j)
    {
        auto& source = routeSources[(size_t) j];
        const bool exists = j < (int) slots.size ();
        source.setSelectedId (exists ? slots[(size_t) j] + 1 : 1, juce::dontSendNotification);
        if (exists)
            source.setTooltip (juce::String (routeDescriptions[slots[(size_t) j]])
                               + "\n\nThe dropdown swaps which signal drives this row.");
        source.setVisible (routes && exists);
    }
    dynamicsKnob.setVisible (shown && selectedRoute == VoiceEngine::loudRoute);
    vowelKnob.setVisible (shown && selectedRouteIsVowel ());
    lockKnob.setVisible (shown && selectedRouteIsVowel ());
    invertCc.setVisible (shown && selectedRoute == VoiceEngine::noiseRoute);
    addRouteButton.setVisible (routes && (int) slots.size () < VoiceEngine::numRoutes);
    updateLearnButtons ();
}

void VoiceSettingsComponent::updateLearnButtons ()
{
    const auto slots = routeSlots ();
    for (int i = 0; i < VoiceEngine::numRoutes; ++i)
    {
        auto& button = learnButtons[(size_t) i];
        const bool exists = i < (int) slots.size () && currentTab == routesTab;
        const int r = exists ? slots[(size_t) i] : -1;
        const bool learnable = exists && isLearnable (r);
        button.setVisible (learnable);
        if (! learnable)
            continue;
        const bool sweeping = r == learnRoute;
        const juce::String text (sweeping ? "Sweeping" : "Learn");
        if (button.getButtonText () != text)
            button.setButtonText (text);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (sweeping ? 0xff15803d : 0xff1a2235));
    }
}

void VoiceSettingsComponent::refreshRouteRows ()
{
    applyRouteVisibility ();
    resized ();
    refreshRouteDetail ();
}

void VoiceSettingsComponent::refreshRouteDetail ()
{
    applyRouteVisibility ();
    resized ();
    repaint ();
}

void VoiceSettingsComponent::chooseRowSource (int row, int id)
{
    auto slots = routeSlots ();
    const int r = id - 1;
    if (row < 0 || row >= (int) slots.size () || r < 0 || r >= VoiceEngine::numRoutes || slots[(size_t) row] == r)
        return;
    const int previous = slots[(size_t) row];
    for (size_t j = 0; j < slots.size (); ++j)
        if ((int) j != row && slots[j] == r)
        {
            slots[j] = previous;
            break;
        }
    slots[(size_t) row] = r;
    host.setRouteSlots (slots);
    selectedRoute = r;
    refreshRouteRows ();
}

juce::PopupMenu VoiceSettingsComponent::buildAddRouteMenu () const
{
    const auto slots = routeSlots ();
    juce::PopupMenu menu;
    for (int k = 0; k < VoiceEngine::numRoutes; ++k)
        if (! inSlots (slots, k))
            menu.addItem (k + 1, routeNames[k]);
    return menu;
}

void VoiceSettingsComponent::showAddRouteMenu ()
{
    auto menu = buildAddRouteMenu ();
    if (menu.getNumItems () < 1)
        return;
    juce::WeakReference<VoiceSettingsComponent> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (&addRouteButton),
                        [self] (int id)
                        {
                            if (auto* panel = self.get ())
                                panel->addRouteFromMenu (id);
                        });
}

void VoiceSettingsComponent::addRouteFromMenu (int id)
{
    auto slots = routeSlots ();
    const int r = id - 1;
    if (id <= 0 || r >= VoiceEngine::numRoutes || (int) slots.size () >= VoiceEngine::numRoutes || inSlots (slots, r))
        return;
    slots.push_back (r);
    host.setRouteSlots (slots);
    setRouteEnabled (r, true);
    selectedRoute = r;
    refreshRouteRows ();
}

void VoiceSettingsComponent::clickLearn (int row)
{
    const auto slots = routeSlots ();
    if (row < 0 || row >= (int) slots.size ())
        return;
    const int r = slots[(size_t) row];
    learnRoute = learnRoute == r ? -1 : r;
    learnPhase = 0.0f;
    updateLearnButtons ();
    repaint ();
}

void VoiceSettingsComponent::applyAllRoutesPrintRate (int id)
{
    host.setPrintSpacingMs (voicepanel::printDetailMs (juce::jlimit (1, 4, id)));
    for (int r = 0; r < VoiceEngine::numRoutes; ++r)
        host.setRouteSpacingMs (r, 0);
    host.storeRoutePrintRates ();
    printDetailBox.setSelectedId (juce::jlimit (1, 4, id), juce::dontSendNotification);
}

} // namespace quirkstave
