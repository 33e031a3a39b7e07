/*
 * Builds the voice panel's route list and keeps it in step with the engine. The host holds an
 * ordered list of route numbers: a row is a position in that list, a route is the number stored
 * there, and the controls are split between these two kinds of index. An edit copies the list,
 * changes the copy, hands it back through setRouteSlots and refreshes the rows, which read the
 * list afresh. Switches, release times and CC scope bypass the list and go straight to engine
 * fields. Menus open asynchronously, so their handlers look up the panel and the list again when
 * an answer arrives.
 */
#include "gui/kit/UiFonts.h"
#include "gui/voice/PanelMath.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "voice/setup/VoicePresetFile.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{
using namespace voicepanel;

namespace
{
// Indexed by route number, like routeNames. applyRouteVisibility uses the number stored in a slot
// as the index here, so a new route needs its text at its own position, not just somewhere in the
// list.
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

// An empty list gives false, so callers can treat "no rows" and "not listed" alike.
bool inSlots (const std::vector<int>& slots, int route)
{
    return std::find (slots.begin (), slots.end (), route) != slots.end ();
}
} // namespace

// Creates a source box and a Learn button for as many rows as there are routes, which is the
// longest the list can grow. The controls are added hidden, and applyRouteVisibility decides later
// which of them show. The handlers capture the row number j, so they find out which route the row
// holds only when they run.
void VoicePanelRouting::buildRouteSlotControls ()
{
    auto& engine = panel.host.voiceEngine ();
    auto& recorder = panel.host.inputRecorder ();
    for (int j = 0; j < VoiceEngine::numRoutes; ++j)
    {
        auto& source = routeSources[(size_t) j];
        for (int k = 0; k < VoiceEngine::numRoutes; ++k)
            source.addItem (routeNames[k], k + 1);
        // The handler keeps a reference to the box itself, so the boxes must stay at the same
        // address for as long as they can fire. Item ids are the route number plus one because a
        // juce::ComboBox reserves id 0 for "nothing selected".
        source.onChange = [this, j, &source] { chooseRowSource (j, source.getSelectedId ()); };
        panel.addChildComponent (source);

        auto& learn = learnButtons[(size_t) j];
        learn.setButtonText ("Learn");
        learn.setTooltip ("Put your synth in MIDI Learn, then click this. It sweeps this route's CC full range so the "
                          "synth can see it - a route otherwise only moves when your voice moves it. Click again to "
                          "stop.  In Serum: right-click a Macro knob, MIDI Learn, click this, then use that Macro as "
                          "a mod-matrix source.");
        learn.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1a2235));
        learn.onClick = [this, j] { clickLearn (j); };
        panel.addChildComponent (learn);
    }
    addRouteButton.setTooltip ("Add a row and choose which voice signal drives it.");
    addRouteButton.onClick = [this] { showAddRouteMenu (); };
    panel.addChildComponent (addRouteButton);

    // The engine holds this mix as a fraction and the knob shows percent, so a stored 0.35 appears
    // as 35 and is divided by 100 again on the way back. The other two knobs below use the same
    // conversion.
    panel.configureKnob (panel.controls.dynamicsKnob, 0.0, 100.0, 1.0, engine.loudPeakMix.load () * 100.0, " % peak",
                         {});
    panel.controls.dynamicsKnob.onValueChange = [this, &engine]
    { engine.loudPeakMix.exchange ((float) panel.controls.dynamicsKnob.getValue () / 100.0f); };
    panel.configureKnob (
        panel.controls.lockKnob, 0.0, 100.0, 1.0, recorder.tracker.vowelBlend.load () * 100.0, " %",
        "How far to lean on your CALIBRATED vowel shapes rather than the measured formant peaks. 0 = "
        "peaks only. High does not mean frozen: the shape only takes over on a confidently identified, "
        "well-lit, HELD vowel, and hands straight back to the peaks the moment you move - peaks track "
        "glides, shapes hold sustains. Raise it if a sustained ee or oo sounds scratchy; lower it if "
        "vowels feel snapped to their calibrated positions.");
    panel.controls.lockKnob.onValueChange = [this, &recorder]
    {
        // The live tracker reads its own copy; trackers started later take the recorder's.
        const float lock = (float) panel.controls.lockKnob.getValue () / 100.0f;
        recorder.tracker.vowelBlend.exchange (lock);
        recorder.trackerSettings.vowelBlend = lock;
    };
    panel.configureKnob (
        panel.controls.vowelKnob, 0.0, 100.0, 1.0, engine.vowelTune.load () * 100.0, " %",
        "Autotune for vowels: pulls the measured jaw/tongue point toward the nearest vowel "
        "(oo/ee/eh/ah/oh). Full strength near a vowel, fades between them - glides survive, landings get "
        "pronounced. Watch the map: ghost = sung, bright = sent.");
    panel.controls.vowelKnob.onValueChange = [this, &engine]
    { engine.vowelTune.exchange ((float) panel.controls.vowelKnob.getValue () / 100.0f); };
    // configureKnob makes whatever it sets up visible. These three belong to particular routes, so
    // they are hidden again until applyRouteVisibility finds their route selected on the ROUTES
    // page.
    for (auto* k : {&panel.controls.dynamicsKnob, &panel.controls.lockKnob, &panel.controls.vowelKnob})
        k->setVisible (false);

    // Passed as a function rather than a path, so the row can ask for the latest take at the time
    // it needs one instead of keeping the file known while the panel was being built.
    panel.controls.takeDragRow.setTakePathSource ([this] { return panel.host.lastTakeFile (); });
    panel.addChildComponent (panel.controls.takeDragRow);
    panel.controls.trashButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xfff87171));
    panel.controls.trashButton.setTooltip (
        "Move this take to the Trash (recoverable). The spectrogram already loaded on the roll is "
        "unaffected.");
    panel.controls.trashButton.onClick = [this] { panel.controls.trashTake (); };
    panel.addChildComponent (panel.controls.trashButton);

    panel.controls.formantScaleField.setJustification (juce::Justification::centred);
    panel.controls.formantScaleField.setFont (appBoldFont (11.0f));
    panel.controls.formantScaleField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff111c2b));
    panel.controls.formantScaleField.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff2f4b6f));
    panel.controls.formantScaleField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff22c55e));
    panel.controls.formantScaleField.setColour (juce::TextEditor::textColourId, juce::Colour (0xffe2e8f0));
    panel.controls.formantScaleField.setIndents (2, 1);
    // The false argument keeps the field from announcing this first text as an edit.
    panel.controls.formantScaleField.setText (juce::String (panel.host.voiceEngine ().formantScale.load (), 2), false);
    // Return and loss of focus both commit the text, so a typed value takes effect even when the
    // user simply clicks elsewhere. Pressing Return and then leaving the field applies it twice,
    // which parses the rewritten text again.
    panel.controls.formantScaleField.onReturnKey = [this] { panel.applyFormantScale (); };
    panel.controls.formantScaleField.onFocusLost = [this] { panel.applyFormantScale (); };
    panel.addChildComponent (panel.controls.formantScaleField);
}

// Parses the typed text, gives the result to the engine and writes that same result back to the
// field with two decimals. The rewrite matters when the parser changed or rejected the input: the
// field then shows what the engine received, not what was typed.
void VoiceSettingsComponent::applyFormantScale ()
{
    const float scale = parseFormantScale (controls.formantScaleField.getText ().trim ());
    host.voiceEngine ().formantScale.exchange (scale);
    controls.formantScaleField.setText (juce::String (scale, 2), false);
    updateCalibrationStatus ();
    repaint ();
}

bool VoicePanelRouting::selectedRouteListed () const
{
    const auto slots = panel.routeSlots ();
    return ! slots.empty () && inSlots (slots, selectedRoute);
}

// Sets the engine's switch and the toggle together, so the two can't drift apart. A route number
// out of range is ignored. The toggle is set without a notification, so its own click handling
// doesn't run for a change made by code.
void VoicePanelRouting::setRouteEnabled (int route, bool on)
{
    if (route < 0 || route >= VoiceEngine::numRoutes)
        return;
    panel.host.voiceEngine ().routes[(size_t) route].on = on;
    routeToggles[(size_t) route].setToggleState (on, juce::dontSendNotification);
}

// Brings the visibility of the route controls in line with the current tab, the list and the
// selection. Toggles, targets, smoothing and pads are indexed by route, while source boxes are
// indexed by row; mixing the two would show the wrong control as soon as the list is out of
// numerical order.
void VoicePanelRouting::applyRouteVisibility ()
{
    const auto slots = panel.routeSlots ();
    // Repairs the selection before anything below reads it: a removed or swapped-out route gives
    // way to the first row. With an empty list selectedRoute keeps its old value, and shown is
    // false instead, which hides the detail controls.
    if (! slots.empty () && ! inSlots (slots, selectedRoute))
        selectedRoute = slots.front ();
    const bool routes = panel.currentTab == VoiceSettingsComponent::routesTab;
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
        // Set without a notification, or filling the box would call chooseRowSource and edit the
        // list that is being displayed. Rows beyond the end of the list rest on id 1 and are
        // hidden a few lines further down.
        source.setSelectedId (exists ? slots[(size_t) j] + 1 : 1, juce::dontSendNotification);
        if (exists)
            source.setTooltip (juce::String (routeDescriptions[slots[(size_t) j]])
                               + "\n\nThe dropdown swaps which signal drives this row.");
        source.setVisible (routes && exists);
    }
    panel.controls.dynamicsKnob.setVisible (shown && selectedRoute == VoiceEngine::loudRoute);
    panel.controls.vowelKnob.setVisible (shown && panel.selectedRouteIsVowel ());
    panel.controls.lockKnob.setVisible (shown && panel.selectedRouteIsVowel ());
    invertCc.setVisible (shown && selectedRoute == VoiceEngine::noiseRoute);
    // The list holds a route at most once, so when it is as long as the number of routes nothing
    // is left to add and the button goes away.
    addRouteButton.setVisible (routes && (int) slots.size () < VoiceEngine::numRoutes);
    panel.updateLearnButtons ();
}

// Updates text and colour by row, but looks up the route behind the row to decide whether it is
// the one being swept. Rows without a learnable target keep their last text and colour.
void VoicePanelRouting::updateLearnButtons ()
{
    const auto slots = panel.routeSlots ();
    for (int i = 0; i < VoiceEngine::numRoutes; ++i)
    {
        auto& button = learnButtons[(size_t) i];
        const bool exists = i < (int) slots.size () && panel.currentTab == VoiceSettingsComponent::routesTab;
        const int r = exists ? slots[(size_t) i] : -1;
        const bool learnable = exists && panel.isLearnable (r);
        // The row menu carries the sweep; the button only keeps its state.
        button.setVisible (false);
        if (! learnable)
            continue;
        const bool sweeping = r == learnRoute;
        const juce::String text (sweeping ? "Sweeping" : "Learn");
        if (button.getButtonText () != text)
            button.setButtonText (text);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (sweeping ? 0xff15803d : 0xff1a2235));
    }
}

void VoicePanelRouting::refreshRouteRows ()
{
    applyRouteVisibility ();
    panel.resized ();
    panel.refreshRouteDetail ();
}

void VoicePanelRouting::refreshRouteDetail ()
{
    applyRouteVisibility ();
    panel.resized ();
    panel.repaint ();
}

// Gives a row another route. If that route already sits in a different row, the two rows trade
// places, so the list never gains a duplicate here. With slots {0, 4, 7}, choosing id 8 in row 0
// means route 7: row 2 receives the old 0, row 0 receives 7, and the list becomes {7, 4, 0}. An
// unknown row, an id out of range or the route already in place changes nothing.
void VoicePanelRouting::chooseRowSource (int row, int id)
{
    auto slots = panel.routeSlots ();
    const int r = id - 1;
    if (row < 0 || row >= (int) slots.size () || r < 0 || r >= VoiceEngine::numRoutes || slots[(size_t) row] == r)
        return;
    const int previous = slots[(size_t) row];
    for (size_t j = 0; j < slots.size (); ++j)
        if ((int) j != row && slots[j] == r)
        {
            // The other row takes the old route before this row is overwritten below; without this
            // step route r would stand in the list twice and the previous route would vanish from
            // it.
            slots[j] = previous;
            break;
        }
    slots[(size_t) row] = r;
    panel.host.setRouteSlots (slots);
    selectedRoute = r;
    panel.refreshRouteRows ();
}

// Offers just the routes that aren't listed yet. Ids are the route number plus one, since a
// juce::PopupMenu returns 0 when it is dismissed without a choice.
juce::PopupMenu VoicePanelRouting::buildAddRouteMenu () const
{
    const auto slots = panel.routeSlots ();
    juce::PopupMenu menu;
    for (int k = 0; k < VoiceEngine::numRoutes; ++k)
        if (! inSlots (slots, k))
            menu.addItem (k + 1, routeNames[k]);
    return menu;
}

void VoicePanelRouting::showAddRouteMenu ()
{
    auto menu = buildAddRouteMenu ();
    if (menu.getNumItems () < 1)
        return;
    // showMenuAsync returns at once and the panel may be deleted while the menu is still open. The
    // weak reference then yields null and the answer is dropped.
    juce::WeakReference<VoiceSettingsComponent> self (&panel);
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (&panel),
                        [self] (int id)
                        {
                            if (auto* alive = self.get ())
                                alive->routing.addRouteFromMenu (id);
                        });
}

// Checks everything again because the list may have changed since the menu was built. Id 0, a
// dismissed menu, ends here too. The new route goes to the end of the list, is switched on and
// becomes the selected one, so its detail controls open straight away.
void VoicePanelRouting::addRouteFromMenu (int id)
{
    auto slots = panel.routeSlots ();
    const int r = id - 1;
    if (id <= 0 || r >= VoiceEngine::numRoutes || (int) slots.size () >= VoiceEngine::numRoutes || inSlots (slots, r))
        return;
    slots.push_back (r);
    panel.host.setRouteSlots (slots);
    panel.setRouteEnabled (r, true);
    selectedRoute = r;
    panel.refreshRouteRows ();
}

// Translates the row to its route, then starts that route's sweep or stops it if it is already
// running. A value of -1 in learnRoute means no sweep, and starting one route replaces any other.
// Unlike toggleLearn, this leaves selectedRoute alone.
void VoicePanelRouting::clickLearn (int row)
{
    const auto slots = panel.routeSlots ();
    if (row < 0 || row >= (int) slots.size ())
        return;
    const int r = slots[(size_t) row];
    learnRoute = learnRoute == r ? -1 : r;
    learnPhase = 0.0f;
    panel.updateLearnButtons ();
    panel.repaint ();
}

// Applies one print detail to all routes. The choice is clamped to 1 to 4, so id 0 counts as 1 and
// id 9 as 4.
void VoicePanelRouting::applyAllRoutesPrintRate (int id)
{
    panel.host.setPrintSpacingMs (voicepanel::printDetailMs (juce::jlimit (1, 4, id)));
    // A spacing of 0 is the "Same as all" entry of the route menu. Writing it to each route
    // removes the individual choices, which would otherwise continue to override the common
    // setting. Storing waits until the loop is done.
    for (int r = 0; r < VoiceEngine::numRoutes; ++r)
        panel.host.setRouteSpacingMs (r, 0);
    panel.host.storeRoutePrintRates ();
    panel.controls.printDetailBox.setSelectedId (juce::jlimit (1, 4, id), juce::dontSendNotification);
}

// Clamps rather than fails: a negative number gives the first name and one past the end gives the
// last, so the result is always a usable name but not proof that the route exists.
juce::String VoicePanelRouting::routeName (int route)
{
    return routeNames[route < 0 ? 0 : std::min (route, VoiceEngine::numRoutes - 1)];
}

bool VoicePanelRouting::isLearnable (int route) const
{
    return isLearnableTarget (panel.host.voiceEngine ().routes[(size_t) juce::jlimit (0, 10, route)].target.load ());
}

// Works on a route number, as the row menu does. Starting a sweep also selects the route so that
// its details are on view, and resets the phase so that the sweep begins from the start; stopping
// leaves the selection as it is.
void VoicePanelRouting::toggleLearn (int route)
{
    if (route == learnRoute)
        learnRoute = -1;
    else
    {
        selectedRoute = learnRoute = route;
        learnPhase = 0.0f;
    }
    panel.updateLearnButtons ();
    panel.repaint ();
}

// Sends one step of the sweep at position x. Target and CC scope are read from the engine at each
// call, so a change made during a sweep applies from the next step on.
void VoicePanelRouting::sendLearnSweep (int route, float x)
{
    auto& engine = panel.host.voiceEngine ();
    const auto r = (size_t) juce::jlimit (0, 10, route);
    for (const auto& m : learnSweepMessages (engine.routes[r].target.load (), engine.routeCcScope[r].load (), x))
        panel.host.sendTimedMidi (m);
}

// Looks at each pair of routes once and switches one off when both are on and share a target. The
// engine field, the toggle and the notice are handled together, so the user learns why a route
// went silent.
void VoicePanelRouting::checkRouteConflicts ()
{
    auto& engine = panel.host.voiceEngine ();
    for (int i = 0; i < VoiceEngine::numRoutes - 1; ++i)
    {
        if (! engine.routes[(size_t) i].on.load ())
            continue;
        const int target = engine.routes[(size_t) i].target.load ();
        for (int j = i + 1; j < VoiceEngine::numRoutes; ++j)
        {
            if (! engine.routes[(size_t) j].on.load () || engine.routes[(size_t) j].target.load () != target)
                continue;
            // The route the user has selected wins; otherwise the lower number stays. If routes 2
            // and 5 share a target and 5 is selected, 2 is turned off; with any other selection, 5
            // is.
            const int victim = j == selectedRoute ? i : j, keeper = victim == i ? j : i;
            engine.routes[(size_t) victim].on = false;
            routeToggles[(size_t) victim].setToggleState (false, juce::dontSendNotification);
            panel.host.showNotice (
                VoiceSettingsComponent::routeName (victim) + " turned off",
                VoiceSettingsComponent::routeName (keeper) + " already sends " + destinationName (target)
                    + ". Two routes on one destination interleave into noise - pick a different CC for "
                      "one of them.");
            if (panel.currentTab == VoiceSettingsComponent::routesTab)
                panel.refreshRouteDetail ();
            panel.repaint ();
        }
    }
}

// Builds the menu for one route, ticking the entries that match the engine's present state. The
// ids are a contract with handleRouteMenu: 1 to 3 are actions, 10 to 14 print spacing, 21 to 23 CC
// scope, 30 to 35 release and 40 to 41 the noise reading. An id changed here must be changed there
// too.
juce::PopupMenu VoicePanelRouting::buildRouteMenu (int route) const
{
    auto& engine = panel.host.voiceEngine ();
    const auto r = (size_t) juce::jlimit (0, 10, route);
    const bool sweeping = learnRoute == route;
    const int target = engine.routes[r].target.load ();
    juce::PopupMenu menu;
    // The entry stays enabled during a sweep even if the target has meanwhile become unlearnable;
    // otherwise the sweep couldn't be stopped from this menu.
    menu.addItem (1, sweeping ? "Stop sweeping (MIDI Learn)" : "MIDI Learn - sweep this CC",
                  panel.isLearnable (route) || sweeping, sweeping);
    juce::PopupMenu print;
    // The first number is the gap in milliseconds and the label gives the resulting rate: 1000 /
    // 15 is about 67 a second, 1000 / 4 is 250. A stored gap that matches no entry leaves the
    // submenu without a tick.
    const std::pair<int, const char*> spacings[] = {{0, "Same as all"},
                                                    {30, "Smooth shapes  33 x/sec"},
                                                    {15, "Normal singing  67 x/sec"},
                                                    {8, "Hard attacks  125 x/sec"},
                                                    {4, "Everything  250 x/sec"}};
    for (int k = 0; k < 5; ++k)
        print.addItem (10 + k, spacings[k].second, true, panel.host.routeSpacingMs (route) == spacings[k].first);
    menu.addSubMenu ("Print detail (this route)", print);
    if (route == VoiceEngine::noiseRoute)
    {
        juce::PopupMenu noise;
        noise.addItem (40, "Balance - proportion of turbulence (default)", true, engine.noiseMode.load () == 0);
        noise.addItem (41, "Amount - scaled by how loud it is", true, engine.noiseMode.load () == 1);
        menu.addSubMenu ("Noise reading", noise);
    }
    juce::PopupMenu release;
    const std::pair<int, const char*> releases[] = {{0, "Hold last value"},          {1, "Drop now"},
                                                    {250, "Hold 250 ms, then drop"}, {500, "Hold 500 ms, then drop"},
                                                    {1000, "Hold 1 s, then drop"},   {2000, "Hold 2 s, then drop"}};
    for (int k = 0; k < 6; ++k)
        release.addItem (30 + k, releases[k].second, true, engine.routeReleaseMs[r].load () == releases[k].first);
    menu.addSubMenu ("When the note ends", release);
    if (target >= 0 && target != 74)
    {
        // Scopes 0 and 1 both tick "Both channels", but choosing that entry stores 1, because
        // handleRouteMenu subtracts 20 from the id. The submenu is left out for negative targets
        // and for target 74.
        const int scope = engine.routeCcScope[r].load ();
        juce::PopupMenu channel;
        channel.addItem (21, "Both channels", true, scope == 0 || scope == 1);
        channel.addItem (22, "Global (ch1)", true, scope == 2);
        channel.addItem (23, "Per-note channel", true, scope == 3);
        menu.addSubMenu ("CC channel (this route)", channel);
    }
    menu.addSeparator ();
    menu.addItem (2, "Flip direction", true, engine.routeInvert[r].load ());
    menu.addSeparator ();
    menu.addItem (3, "Remove this route");
    return menu;
}

// The row serves to place the menu beside its button, while the route is what the answer acts on.
// The callback carries the route, so a list reordered while the menu is open can't redirect the
// choice to another row.
void VoicePanelRouting::showRouteMenu (int row, int route)
{
    if (row < 0 || row >= VoiceEngine::numRoutes)
        return;
    juce::WeakReference<VoiceSettingsComponent> self (&panel);
    auto menu = buildRouteMenu (route);
    // A menu is a window of its own: it takes the panel's look only when handed it.
    menu.setLookAndFeel (&panel.getLookAndFeel ());
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetScreenArea (
                            panel.localAreaToGlobal (panel.layout.routeMenuButtons[(size_t) row])),
                        [self, route] (int item)
                        {
                            if (auto* alive = self.get ())
                                alive->handleRouteMenu (route, item);
                        });
}

// Carries out a choice from buildRouteMenu. A dismissed menu returns 0, matches no branch and
// leaves without a repaint. Apart from removal, the choices that change something share the
// repaint at the end.
void VoicePanelRouting::handleRouteMenu (int route, int item)
{
    auto& engine = panel.host.voiceEngine ();
    const auto r = (size_t) juce::jlimit (0, 10, route);
    // Both tables must follow the order in which buildRouteMenu adds its entries, because the id
    // is turned into an index: item 12 gives spacings[2], 15 ms, and item 33 gives releases[3],
    // 500 ms.
    static constexpr int spacings[] = {0, 30, 15, 8, 4};
    static constexpr int releases[] = {0, 1, 250, 500, 1000, 2000};
    if (item == 1)
        toggleLearn (route);
    else if (item == 2)
        engine.routeInvert[r] = ! engine.routeInvert[r].load ();
    else if (item == 3)
    {
        // The route's own row goes, wherever the list moved it while the menu was open; a route
        // no longer listed erases no other row, but is still switched off.
        panel.setRouteEnabled ((int) r, false);
        auto slots = panel.routeSlots ();
        if (const auto at = std::find (slots.begin (), slots.end (), (int) r); at != slots.end ())
        {
            slots.erase (at);
            panel.host.setRouteSlots (slots);
        }
        // Removal changes the number of rows, so it needs the full refresh with a new layout. That
        // refresh also moves the selection to the first remaining row if the removed route was the
        // selected one.
        panel.refreshRouteRows ();
        return;
    }
    else if (item == 40 || item == 41)
        engine.noiseMode = item - 40;
    else if (item >= 30 && item <= 35)
        engine.routeReleaseMs[r] = releases[item - 30];
    else if (item >= 21 && item <= 23)
        engine.routeCcScope[r] = item - 20;
    else if (item >= 10 && item <= 14)
    {
        panel.host.setRouteSpacingMs (route, spacings[item - 10]);
        panel.host.storeRoutePrintRates ();
    }
    else
        return;
    panel.repaint ();
}

} // namespace quirkstave
