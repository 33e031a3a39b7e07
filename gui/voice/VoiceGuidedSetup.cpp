// The guided setup on the CAL page: the panel's side of GuidedSetup - its buttons, layout, paint,
#include "settings/UiScale.h"
// pointer and tick. The walk and every measurement are GuidedSetup's.
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "voice/setup/VoiceProfiles.h"

namespace quirkstave
{
namespace
{
const juce::Colour green (0xff22c55e), amber (0xffeab308), red (0xffef4444), slate (0xff64748b);
constexpr auto quietly = juce::dontSendNotification;

// Indexed by group number, so the order of the texts must follow the order of the groups in
// GuidedSetup.
const char* const groupTips[GuidedSetup::numGroups] = {
    "Three short takes: your room, your quietest real note, your loudest. Sets Gate On, Gate Off and the Loudness "
    "Range (QUIET / FULL on INPUT).",
    "Two 5-second captures: lowest note, then highest. Sets the trusted range (RANGE on TUNE); notes an octave "
    "outside it fold back in as octave errors.",
    "One armed pass, ten short holds. Sets your own F1/F2 vowel space and the brightness curve behind the JAW and "
    "TONGUE routes."};

// juce::String's plain char constructor expects ASCII. Symbols written as UTF-8 bytes have to pass
// through here to be read as characters.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// The layout marks whatever is not on show with an empty rectangle, and this never counts as hit.
bool hit (juce::Rectangle<int> r, juce::Point<int> p)
{
    return ! r.isEmpty () && r.contains (p);
}
} // namespace

// The bridge: what the walk changes goes through the same paths as the panel's own controls.

VoiceProfile& VoicePanelGuide::SetupBridge::profile ()
{
    auto* setup = panel.host.voiceSetup ();
    return setup != nullptr ? setup->currentVoiceProfile () : ownProfile;
}

// With a shared setup its profile store does the applying. Without one, the own profile is written
// straight to the recorder and the engine.
void VoicePanelGuide::SetupBridge::applyProfile ()
{
    if (auto* setup = panel.host.voiceSetup ())
        setup->voiceProfiles ().apply ();
    else
        applyVoiceProfile (ownProfile, panel.host.inputRecorder (), panel.host.voiceEngine ());
}

// The own profile has no store to be kept in, so without a shared setup only the calibration
// status is refreshed.
void VoicePanelGuide::SetupBridge::saveCurrentProfile ()
{
    if (auto* setup = panel.host.voiceSetup ())
        setup->voiceProfiles ().keepCurrent ();
    panel.updateCalibrationStatus ();
}

void VoicePanelGuide::SetupBridge::showNotice (const juce::String& title, const juce::String& detail)
{
    panel.host.showNotice (title, detail);
}

bool VoicePanelGuide::SetupBridge::isVoiceInputActive ()
{
    return panel.host.isPreviewMonitorOn ();
}

void VoicePanelGuide::SetupBridge::setVoiceInputActive (bool on)
{
    panel.host.setVoiceInputActive (on);
}

// Each call closes one observation window and opens the next. The exchange reads and resets an
// extreme in one atomic step, so a value written by the engine cannot get lost between the two.
// The limits 1000 and -1000 stand for nothing observed and are reported as 0, so a second call
// straight after the first gives 0 and 0 unless the engine wrote in between.
void VoicePanelGuide::SetupBridge::takePitchExtremes (float& lowest, float& highest)
{
    auto& engine = panel.host.voiceEngine ();
    const float low = engine.observedLow.exchange (1000.0f), high = engine.observedHigh.exchange (-1000.0f);
    lowest = low < 999.0f ? low : 0.0f;
    highest = high > -999.0f ? high : 0.0f;
}

// Copies the shape without a lock, guarded by a sequence number. An odd number means that a write
// is under way; an equal number before and after means that the copy is whole. Reading 6, copying
// and reading 6 again succeeds, while 6 followed by 8 is tried again. After three attempts the
// method returns false, and values may then hold a mixed copy that must not be used.
bool VoicePanelGuide::SetupBridge::readShapeTemplate (std::array<float, 16>& values)
{
    const auto& engine = panel.host.voiceEngine ();
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const auto before = engine.shapeSequence.load (std::memory_order_acquire);
        if ((before & 1u) != 0)
            continue;
        values = engine.displayShape;
        // Keeps the reads of the copy from being ordered after the second look at the sequence
        // number, which would let a torn copy pass the comparison.
        std::atomic_thread_fence (std::memory_order_acquire);
        if (engine.shapeSequence.load (std::memory_order_relaxed) == before)
            return true;
    }
    return false;
}

// The walk can set the gain only when the knob is usable and Auto-Gain is off.
bool VoicePanelGuide::SetupBridge::gainControlEnabled ()
{
    return panel.controls.gainKnob.isEnabled () && ! panel.host.inputRecorder ().conditioning.autoGain.load ();
}

float VoicePanelGuide::SetupBridge::gainDb ()
{
    return (float) panel.controls.gainKnob.getValue ();
}

// Sent as a synchronous notification, so the knob's own change handling has run by the time this
// returns, just as if the user had turned it.
void VoicePanelGuide::SetupBridge::setGainDb (float db)
{
    panel.controls.gainKnob.setValue (db, juce::sendNotificationSync);
}

bool VoicePanelGuide::SetupBridge::gateSame ()
{
    return panel.host.voiceOptions ().gateSame;
}

bool VoicePanelGuide::SetupBridge::anchorQuiet ()
{
    return panel.host.voiceOptions ().anchorQuiet;
}

// Only shows values on the knobs. The notifications are suppressed, so no change handler runs and
// the levels are not written a second time from the rounded knob positions. FULL is put at 0 dB in
// each case.
void VoicePanelGuide::SetupBridge::showLevelControls (float gateOnDb, float gateOffDb, float floorDb)
{
    panel.controls.gateOnKnob.setValue (gateOnDb, quietly);
    panel.controls.gateOffKnob.setValue (gateOffDb, quietly);
    panel.controls.quietKnob.setValue (floorDb, quietly);
    panel.controls.fullKnob.setValue (0.0, quietly);
}

// Creates one RECORD and REDO pair per step slot. They are added as hidden children;
// updateSetupStepButtons later shows the pair of the current step, and the layout gives it its
// place. The callbacks capture this and the slot index, so the guide has to outlive the buttons'
// use.
void VoicePanelGuide::buildGuidedSetupControls ()
{
    guidedSetup.pitchLogFile = pitchCalibLogFile ();
    panel.controls.walkButton.setTooltip (
        "Walks the three measurements in order, one step at a time. Every take applies itself; "
        "nothing else to decide until it is done.");
    panel.controls.walkButton.onClick = [this] { toggleGuidedWalk (); };
    for (int i = 0; i < GuidedSetup::slotsPerGroup; ++i)
    {
        auto& record = recordStepButtons[(size_t) i];
        record.setButtonText ("RECORD");
        record.getProperties ().set ("vsGlyph", true);
        record.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff0f0f14));
        record.setColour (juce::TextButton::textColourOffId, red);
        record.onClick = [this, i] { panel.toggleStepCapture (i); };
        panel.addChildComponent (record);
        auto& redo = redoStepButtons[(size_t) i];
        redo.setButtonText ("REDO");
        redo.setTooltip ("Throw this take away and record it again.");
        redo.setColour (juce::TextButton::buttonColourId, red.withAlpha (0.16f));
        redo.setColour (juce::TextButton::textColourOffId, juce::Colour (0xfff87171));
        redo.onClick = [this, i] { redoSetupStep (i); };
        panel.addChildComponent (redo);
    }
    resetVowelsButton.setTooltip ("Wipe all ten vowel takes and their measurements - a completely fresh vowel pass. "
                                  "Nothing else is touched.");
    resetVowelsButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff7f1d1d));
    resetVowelsButton.onClick = [this] { resetVowelTakes (); };
    panel.addChildComponent (resetVowelsButton);

    // A voice without a full calibration meets the walk at once, on its first open group.
    guidedSetup.syncSetupFromProfile ();
    // The count is taken after the profile was read in, so takes already stored in the profile are
    // not asked for again.
    guidedSetup.setupMode = guidedSetup.completedGroups () < GuidedSetup::numGroups;
    // A group that is already open is kept; group 0 is just the fallback.
    if (guidedSetup.setupMode && guidedSetup.setupGroup < 0)
        guidedSetup.setupGroup = 0;
    panel.controls.walkButton.setButtonText (guidedSetup.startButtonText ());
}

// The common last step of the walk's state changes, and its order matters. The layout runs first
// because it gives REDO and RESET their bounds, and updateSetupStepButtons shows these buttons
// only when their bounds are not empty. The repaint then sees both.
void VoicePanelGuide::relayoutSetup ()
{
    const auto text = guidedSetup.startButtonText ();
    if (panel.controls.walkButton.getButtonText () != text)
        panel.controls.walkButton.setButtonText (text);
    // -1 matches no tab, so the fit made for the previous set of open rows is not taken for
    // current. This has to happen before resized.
    panel.layouter.fittedTab = -1;
    panel.resized ();
    panel.updateSetupStepButtons ();
    panel.repaint ();
}

void VoicePanelGuide::toggleGuidedWalk ()
{
    guidedSetup.toggleSetupMode ();
    relayoutSetup ();
}

// The state change comes first, since the layout depends on which step is current and on whether
// it has a result.
void VoicePanelGuide::toggleStepCapture (int step)
{
    guidedSetup.toggleStepCapture (step);
    relayoutSetup ();
}

void VoicePanelGuide::syncSetupFromProfile ()
{
    guidedSetup.syncSetupFromProfile ();
    relayoutSetup ();
}

void VoicePanelGuide::redoSetupStep (int step)
{
    guidedSetup.redoStep (step);
    relayoutSetup ();
}

void VoicePanelGuide::resetVowelTakes ()
{
    guidedSetup.resetVowelTakes ();
    relayoutSetup ();
}

// Brings the buttons in line with the walk without placing them: the one bounds change it makes is
// to clear those of rows that are not current. It runs after each layout change and on capture
// ticks that leave the layout alone, so it has to be cheap and repeatable.
void VoicePanelGuide::updateSetupStepButtons ()
{
    const auto& gs = guidedSetup;
    const int g = gs.setupGroup;
    const int n = g >= 0 ? GuidedSetup::groupInfo (g).steps : 0;
    // With no group open or no steps the upper limit becomes 0, so the clamp stays valid; shown is
    // false in those cases and no button appears.
    const int c = juce::jlimit (0, std::max (0, n - 1), g >= 0 ? gs.currentStep[(size_t) g] : 0);
    const bool shown = panel.currentTab == VoiceSettingsComponent::calTab && g >= 0 && n >= 1;
    for (int i = 0; i < GuidedSetup::slotsPerGroup; ++i)
    {
        auto& record = recordStepButtons[(size_t) i];
        auto& redo = redoStepButtons[(size_t) i];
        const bool row = shown && i == c && i < n;
        // Clearing the bounds along with the visibility keeps a button from coming back later at
        // the place of an earlier step.
        if (! row)
        {
            record.setVisible (false), redo.setVisible (false);
            record.setBounds ({}), redo.setBounds ({});
            continue;
        }
        const bool capturing = gs.isCapturing (g, i);
        const auto mark = utf8 (capturing ? "\xe2\x96\xa0" : "\xe2\x97\x8f");
        // Compared first because this runs again and again during a capture, while the mark
        // changes only when one starts or stops.
        if (record.getButtonText () != mark)
            record.setButtonText (mark);
        record.setTooltip ({});
        // During a capture the button of the running step stays enabled, since pressing it again
        // is how the take is stopped.
        record.setEnabled (! gs.isCapturing () || capturing);
        record.setColour (juce::TextButton::buttonColourId, capturing ? red : juce::Colour (0xff0f0f14));
        record.setVisible (true);
        // VOWELS keeps REDO whenever it has a hold to sing again, during a pass or after it.
        const bool redoable =
            g == GuidedSetup::vowels ? gs.vowelRedoHold () >= 0 : ! gs.isCapturing () && gs.slot (g, i).done;
        // The layout gives REDO a place only when there is a result to redo, so both tests must
        // hold: a take that may be redone and a rectangle to show it in.
        redo.setVisible (redoable && ! redo.getBounds ().isEmpty ());
        redo.setEnabled (redoable);
        redo.setColour (juce::TextButton::buttonColourId, red.withAlpha (redoable ? 0.16f : 0.05f));
        redo.setColour (juce::TextButton::textColourOffId, juce::Colour (redoable ? 0xfff87171 : 0xff6b3a3a));
    }
    const bool vowels = shown && g == GuidedSetup::vowels;
    // The layout gives this button bounds only when the vowel group is open; the tab test hides it
    // on the other pages, where old bounds may remain.
    resetVowelsButton.setVisible (vowels && ! resetVowelsButton.getBounds ().isEmpty ());
}

// Returns the first problem that applies, with its colour, or an empty text when there is none.
// The order matters: a loaded file is reported before any device state, because the microphone is
// not what is being measured then. layoutGuidedSetup reserves a line only for a non-empty text, so
// the warning and its space appear together.
std::pair<juce::String, juce::Colour> VoicePanelGuide::inputSourceWarning () const
{
    if (panel.host.inputRecorder ().fileMode.load ())
        return {"Measuring the loaded FILE, not your mic - the room step needs your room. Switch to MIC above.", amber};
    const auto status = panel.host.liveStatus ();
    // A standalone program is judged by its audio device. The other cases go on to the sender and
    // side-chain test below.
    if (panel.host.isStandalone () && ! panel.host.isMidiEffect ())
    {
        if (! status.deviceOpen)
            return {"No input device. Choose your mic with the button above before measuring.", red};
        // This is advice, not an obstacle, hence amber instead of red. The device type stands in
        // when the device has no name.
        if (status.deviceType != "JACK")
            return {"Measuring " + (status.deviceName.isNotEmpty () ? status.deviceName : status.deviceType)
                        + ". A JACK device gives the lowest delay - change it above.",
                    amber};
        return {};
    }
    // Either source is enough to measure from, so one of the two silences the warning.
    if (panel.readings.senderAlive || panel.readings.sideChainActive)
        return {};
    // The clamp keeps the letter within A to H: index 0 gives A, and 7 or more gives H.
    const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + juce::jlimit (0, 7, status.busIndex)));
    return {"No audio yet - put Quirkstave Audio Send on your mic track and set it to bus " + letter + ".", red};
}

// Cuts the CAL page's groups from the top of area, which is passed by reference so that the caller
// can go on below them. All rectangles and button bounds are emptied first, because an empty one
// means not on show to the painting and the hit tests. The height of the open group is then added
// up, and in a second pass the same pieces are cut out of it. Any change to a height or gap has to
// be made in both places.
void VoicePanelGuide::layoutGuidedSetup (juce::Rectangle<int>& area)
{
    auto& gs = guidedSetup;
    auto& L = panel.layout;
    L.setupWarning = L.vowelSummary = L.vowelGrid = L.setupStepCard = {};
    L.setupStepRows.fill ({}), L.setupStepBars.fill ({}), L.setupStepResults.fill ({});
    resetVowelsButton.setBounds ({});
    for (auto& b : recordStepButtons)
        b.setBounds ({});
    for (auto& b : redoStepButtons)
        b.setBounds ({});

    if (panel.inputSourceWarning ().first.isNotEmpty ())
    {
        L.setupWarning = area.removeFromTop (panel.px (15));
        area.removeFromTop (panel.px (5));
    }
    area.removeFromTop (panel.px (2));

    const int open = gs.setupGroup;
    const int steps = open >= 0 ? std::min (GuidedSetup::groupInfo (open).steps, GuidedSetup::slotsPerGroup) : 0;
    const int current = open >= 0 ? juce::jlimit (0, std::max (0, steps - 1), gs.currentStep[(size_t) open]) : 0;
    // The summary line appears only once the profile holds all vowels, since it shows the range
    // across them.
    const bool summary = open == GuidedSetup::vowels && setupBridge.profile ().hasAllVowels ();
    int gridHeight = panel.px (52);
    if (open == GuidedSetup::vowels)
    {
        // The width of one vowel column: the inner padding of 10 on each side comes off, then a
        // fifth, then a margin. If any example text is wider than this, the grid grows from 52 to
        // 62 design pixels to make room for a second line.
        const float column = (float) (area.getWidth () - panel.px (20)) / 5.0f - (float) panel.px (6);
        for (int v = 0; v < VoiceProfile::numVowels; ++v)
            if (appFont (8.5f).getStringWidthFloat (vowelExampleText (v)) > column)
                gridHeight = panel.px (62);
    }
    // Adds up the open block. At scale 1, a group of three steps needs 24 for header and gap, 100
    // + 26 + 26 for the rows, 8 for the gaps between them and 14 for padding, 198 in all. The
    // sizes are scaled one by one because px rounds each on its own: at 1.1, px (18) + px (6)
    // gives 27, but px (24) gives 26.
    int blockHeight = panel.px (18) + panel.px (6);
    if (summary)
        blockHeight += panel.px (14) + panel.px (4);
    if (open == GuidedSetup::vowels)
        blockHeight += gridHeight + panel.px (6);
    for (int m = 0; m < steps; ++m)
        blockHeight += (m == current ? panel.px (100) : panel.px (26)) + (m + 1 < steps ? panel.px (4) : 0);
    blockHeight += 2 * panel.px (7);

    for (int g = 0; g < GuidedSetup::numGroups; ++g)
    {
        auto block = area.removeFromTop (g == open ? blockHeight : panel.px (30));
        L.setupGroups[(size_t) g] = block;
        // Top padding plus title line. For the open group this strip alone reacts to a press on
        // the group, so presses on its contents do not close it.
        L.setupGroupHeaders[(size_t) g] =
            block.withHeight (std::min (block.getHeight (), panel.px (7) + panel.px (18)));
        area.removeFromTop (panel.px (4));
        if (g != open)
            continue;
        auto inner = block.reduced (panel.px (10), panel.px (7));
        inner.removeFromTop (panel.px (18) + panel.px (6));
        if (summary)
        {
            L.vowelSummary = inner.removeFromTop (panel.px (14));
            inner.removeFromTop (panel.px (4));
        }
        if (open == GuidedSetup::vowels)
        {
            L.vowelGrid = inner.removeFromTop (gridHeight);
            inner.removeFromTop (panel.px (6));
        }
        for (int m = 0; m < steps; ++m)
        {
            // The current step gets the tall row that holds text and controls; the others stay
            // single lines that can be clicked to switch.
            auto row = inner.removeFromTop (m == current ? panel.px (100) : panel.px (26));
            inner.removeFromTop (panel.px (4));
            L.setupStepRows[(size_t) m] = row;
            if (m != current)
                continue;
            auto card = row.reduced (panel.px (11), panel.px (8));
            L.setupStepCard = card;
            // The control line is cut from both ends and the level bar takes what is left, so the
            // order of the cuts sets the arrangement. At scale 1 and a row width of 400, the card
            // is 378 wide. RECORD takes 38 with its gap, REDO 66 and the result 92, which leaves
            // 182 for the bar. Without a REDO the bar is 248 wide.
            auto buttons = card.removeFromBottom (std::min (card.getHeight (), panel.px (26)));
            recordStepButtons[(size_t) m].setBounds (buttons.removeFromLeft (panel.px (30)));
            buttons.removeFromLeft (panel.px (8));
            if (open == GuidedSetup::vowels)
            {
                resetVowelsButton.setBounds (buttons.removeFromRight (panel.px (64)));
                buttons.removeFromRight (panel.px (6));
            }
            // Vowels ask the walk for a hold to repeat, because their takes are kept per hold and
            // not per step slot.
            const bool result =
                open == GuidedSetup::vowels ? gs.vowelRedoHold () >= 0 : gs.slot (open, m).result.isNotEmpty ();
            if (result)
            {
                redoStepButtons[(size_t) m].setBounds (buttons.removeFromRight (panel.px (58)));
                buttons.removeFromRight (panel.px (8));
            }
            L.setupStepResults[(size_t) m] = buttons.removeFromRight (std::min (buttons.getWidth (), panel.px (86)));
            buttons.removeFromRight (panel.px (6));
            L.setupStepBars[(size_t) m] = buttons;
        }
    }
}

// Finds a closed group under the pointer. The open one is left out, since only its header reacts
// and hoverSetup tests that separately.
int VoicePanelGuide::setupGroupAt (juce::Point<int> at) const
{
    if (panel.currentTab != VoiceSettingsComponent::calTab)
        return -1;
    for (int g = 0; g < GuidedSetup::numGroups; ++g)
        if (g != guidedSetup.setupGroup && hit (panel.layout.setupGroups[(size_t) g], at))
            return g;
    return -1;
}

// Returns whether the pointer is over something that a press would act on, and keeps the hovered
// group up to date. It has to accept the same targets as handleSetupPress, or the pointer would
// promise clicks that do nothing.
bool VoicePanelGuide::hoverSetup (juce::Point<int> at, juce::String& tip)
{
    const int group = setupGroupAt (at);
    if (group != hoveredSetupGroup)
    {
        // Done before the tab test below: on another tab the group is -1, so a highlight left from
        // the CAL page is cleared on the way out.
        hoveredSetupGroup = group;
        panel.repaint ();
    }
    if (panel.currentTab != VoiceSettingsComponent::calTab)
        return false;
    if (group >= 0)
    {
        // A tip that the caller has already chosen is kept.
        if (tip.isEmpty ())
            tip = groupTips[group];
        return true;
    }
    const auto& gs = guidedSetup;
    if (gs.setupGroup < 0)
        return false;
    if (hit (panel.layout.setupGroupHeaders[(size_t) gs.setupGroup], at))
        return true;
    if (gs.setupGroup == GuidedSetup::vowels)
        for (const auto& circle : vowelTakeBounds)
            if (hit (circle.expanded (4), at))
                return true;
    // The current step's row is left out, as there is nothing to switch to.
    for (int m = 0; m < GuidedSetup::groupInfo (gs.setupGroup).steps; ++m)
        if (m != gs.currentStep[(size_t) gs.setupGroup] && hit (panel.layout.setupStepRows[(size_t) m], at))
            return true;
    return false;
}

// Tests the targets from the inside out: vowel circles, step rows, then groups. The first that
// accepts the press ends the search, and each accepted press ends in a new layout. Returns false
// when the press was not for the setup, so the caller can use it otherwise.
bool VoicePanelGuide::handleSetupPress (juce::Point<int> at)
{
    auto& gs = guidedSetup;
    // The circles' rectangles are stored while painting, so a press is matched against what was
    // last on screen. Four extra pixels on each side make the small targets easier to hit.
    if (gs.setupGroup == GuidedSetup::vowels)
        for (int j = 0; j < GuidedSetup::numHolds; ++j)
            if (hit (vowelTakeBounds[(size_t) j].expanded (4), at))
            {
                gs.clickHold (j);
                relayoutSetup ();
                return true;
            }
    // Step rows do not react during a capture, so a stray click cannot change the step under a
    // running take. When clickStepRow declines, the search goes on.
    if (gs.setupGroup >= 0 && ! gs.isCapturing ())
        for (int m = 0; m < GuidedSetup::slotsPerGroup; ++m)
            if (hit (panel.layout.setupStepRows[(size_t) m], at) && gs.clickStepRow (m))
            {
                relayoutSetup ();
                return true;
            }
    for (int g = 0; g < GuidedSetup::numGroups; ++g)
    {
        const bool openOne = g == gs.setupGroup;
        // A closed group reacts over its whole block, the open one only on its header.
        if (hit (openOne ? panel.layout.setupGroupHeaders[(size_t) g] : panel.layout.setupGroups[(size_t) g], at))
        {
            gs.clickGroup (g);
            // The group just clicked may now be the open one, which is not drawn as hovered. The
            // next pointer move works the state out anew.
            hoveredSetupGroup = -1;
            // The closed group's tip would otherwise pop up over the group it opened.
            panel.setTooltip ({});
            relayoutSetup ();
            return true;
        }
    }
    return false;
}

// Hands the engine's current readings to the walk while a capture runs, and does nothing
// otherwise. When tick reports a change of layout, everything is laid out again; else only the
// buttons and the capturing group are refreshed. The result is true only when that layout change
// came in a pitch hold.
bool VoicePanelGuide::tickGuidedSetup ()
{
    if (! guidedSetup.isCapturing ())
        return false;
    auto& engine = panel.host.voiceEngine ();
    GuidedSetupTickInput in;
    in.level = panel.host.inputRecorder ().peakHold.load ();
    // Negative readings are raised to 0 and the two positions are kept within 0 to 1, so the walk
    // does not have to deal with values out of range.
    in.f1 = std::max (0.0f, engine.displayF1.load ());
    in.f2 = std::max (0.0f, engine.displayF2.load ());
    in.f1Position = juce::jlimit (0.0f, 1.0f, engine.displayJaw.load ());
    in.f2Position = juce::jlimit (0.0f, 1.0f, engine.displayTongue.load ());
    in.brightness = engine.displayBrightness.load ();
    in.resonance = std::max (0.0f, engine.displayResonance.load ());
    in.soundingNote = engine.displayTracked.load ();
    // Noted before the tick, because the tick can end the capture and capturingGroup may then no
    // longer name the pitch group.
    const bool pitchHold = guidedSetup.capturingGroup == GuidedSetup::pitch;
    if (guidedSetup.tick (in))
    {
        relayoutSetup ();
        return pitchHold; // a pitch hold only changes the layout when its countdown ran out
    }
    panel.updateSetupStepButtons ();
    // The clamp keeps the array index valid whatever group the tick left behind.
    const int g = juce::jlimit (0, GuidedSetup::numGroups - 1, guidedSetup.capturingGroup);
    panel.repaint (panel.layout.setupGroups[(size_t) g]);
    return false;
}

// Paints into the rectangles that layoutGuidedSetup left and skips the empty ones; it works out no
// layout of its own. Closed groups are drawn as one-line cards, and the open one goes on with its
// summary, steps and controls.
void VoicePanelGuide::paintGuidedSetup (juce::Graphics& g)
{
    const auto& gs = guidedSetup;
    const float s = panel.panelScale;
    const auto skinText = Theme::get ().textColour ();
    const auto light = VoiceStyle::textColour ();

    if (gs.setupMode && ! panel.layout.walkStatus.isEmpty ())
    {
        g.setColour (skinText);
        g.setFont (appBoldFont (11.0f));
        g.drawText ("GUIDED SETUP   (" + juce::String (gs.completedGroups ()) + "/3 done)", panel.layout.walkStatus,
                    juce::Justification::centredLeft, true);
    }
    if (! panel.layout.setupWarning.isEmpty ())
    {
        const auto warning = panel.inputSourceWarning ();
        g.setColour (warning.second);
        g.setFont (appFont (10.5f));
        g.drawText (warning.first, panel.layout.setupWarning, juce::Justification::centredLeft, true);
    }

    for (int grp = 0; grp < GuidedSetup::numGroups; ++grp)
    {
        const auto block = panel.layout.setupGroups[(size_t) grp];
        if (block.isEmpty ())
            continue;
        const bool open = grp == gs.setupGroup, complete = gs.isComplete (grp);
        const auto b = block.toFloat ();
        if (open)
        {
            g.setColour (juce::Colour (0xff04060a));
            g.fillRoundedRectangle (b, 4.0f * s);
            g.setColour (green.withAlpha (0.6f));
            g.drawRoundedRectangle (b.reduced (0.5f), 4.0f * s, 1.0f);
        }
        else
            VoiceStyle::drawCard (g, b, grp == hoveredSetupGroup, grp == hoveredSetupGroup, juce::Colour ());

        // Takes the padding of 7 off the header strip to reach the 18-pixel title line, the same
        // numbers the layout used. A closed group has no such strip inside it and centres its line
        // in the whole block instead.
        auto header =
            panel.layout.setupGroupHeaders[(size_t) grp].withTrimmedTop (panel.px (7)).withHeight (panel.px (18));
        header = header.withTrimmedLeft (panel.px (10)).withTrimmedRight (panel.px (10));
        if (! open)
            header = block.reduced (panel.px (10), 0);
        const float d = 10.0f * s;
        const auto dot = juce::Rectangle<float> (d, d).withCentre (
            {(float) header.getX () + d / 2.0f, (float) header.getCentreY ()});
        const float progress = gs.setupProgress (grp);
        // A finished group gets a full green dot with a halo. Otherwise an amber pie grows
        // clockwise from the top with the progress, so 0.5 fills the right half.
        if (complete)
        {
            g.setColour (green.withAlpha (0.25f));
            g.fillEllipse (dot.expanded (2.5f * s));
            g.setColour (green);
            g.fillEllipse (dot);
        }
        else
        {
            g.setColour (juce::Colour (0xff14141c));
            g.fillEllipse (dot);
            if (progress > 0.0f)
            {
                juce::Path pie;
                pie.addPieSegment (dot, 0.0f, juce::MathConstants<float>::twoPi * juce::jmin (1.0f, progress), 0.0f);
                g.setColour (amber);
                g.fillPath (pie);
            }
            g.setColour (juce::Colour (0xff2a2a36));
            g.drawEllipse (dot, 1.0f);
        }
        auto text = header.withTrimmedLeft ((int) std::ceil (d) + panel.px (8));
        g.setFont (appBoldFont (12.5f));
        g.setColour (complete ? green : light.withAlpha (0.92f));
        const auto name = text.removeFromLeft (std::min (text.getWidth (), panel.px (100)));
        g.drawText (GuidedSetup::groupInfo (grp).name, name, juce::Justification::centredLeft, true);
        g.setFont (appBoldFont (9.0f));
        g.setColour (juce::Colour (open || grp == hoveredSetupGroup ? 0xff94a3b8 : 0xff4b5563));
        const auto arrow = text.removeFromRight (panel.px (14));
        g.drawText (utf8 (open ? "\xe2\x96\xbe" : "\xe2\x96\xb8"), arrow, juce::Justification::centredRight, false);
        g.setFont (appFont (11.0f));
        g.setColour (complete ? green.withAlpha (0.8f) : slate);
        g.drawText (gs.groupSummaryText (grp), text.withTrimmedRight (panel.px (6)), juce::Justification::centredRight,
                    true);

        if (! open)
            continue;
        if (! panel.layout.vowelSummary.isEmpty ())
        {
            const auto r = voiceProfileRanges (setupBridge.profile ());
            auto line = "F1: " + juce::String ((int) (r.f1Low)) + " - " + juce::String ((int) (r.f1High))
                        + " Hz    F2: " + juce::String ((int) r.f2Low) + " - " + juce::String ((int) r.f2High) + " Hz";
            // A negative score means there is none yet, and the line then ends after the ranges.
            if (gs.score >= 0)
                line << "    score " << gs.score << "/100 - " << gs.verdict;
            g.setColour (Theme::get ().accent ());
            g.setFont (appBoldFont (10.0f));
            g.drawText (line, panel.layout.vowelSummary, juce::Justification::centredLeft, true);
        }
        const int steps = GuidedSetup::groupInfo (grp).steps;
        for (int m = 0; m < steps && m < GuidedSetup::slotsPerGroup; ++m)
        {
            const auto row = panel.layout.setupStepRows[(size_t) m];
            if (row.isEmpty ())
                continue;
            const auto& slot = gs.slot (grp, m);
            const bool capturing = gs.isCapturing (grp, m);
            // The current row is recognised by the card that the layout placed inside it, not by
            // asking the walk again, so the painting always matches the rectangles it is given.
            if (! panel.layout.setupStepCard.isEmpty () && row.contains (panel.layout.setupStepCard))
            {
                g.setColour (juce::Colour (0xff07070c));
                g.fillRoundedRectangle (row.toFloat (), 4.0f * s);
                g.setColour (green.withAlpha (0.45f));
                g.drawRoundedRectangle (row.toFloat ().reduced (0.5f), 4.0f * s, 1.0f);
                auto card = panel.layout.setupStepCard;
                g.setColour (skinText);
                g.setFont (appBoldFont (11.5f));
                g.drawText (GuidedSetup::stepTitle (grp, m), card.removeFromTop (panel.px (15)),
                            juce::Justification::topLeft, true);
                g.setColour (juce::Colour (0xffc2ccd8));
                g.setFont (appFont (10.5f));
                // At most two lines, and the scale of 1.0 forbids squeezing the letters; the
                // control line at the bottom of the card is kept free.
                g.drawFittedText (GuidedSetup::stepDescription (grp, m),
                                  card.withTrimmedBottom (panel.px (26)).withTrimmedTop (panel.px (2)),
                                  juce::Justification::topLeft, 2, 1.0f);
                const auto bar = panel.layout.setupStepBars[(size_t) m];
                if (! bar.isEmpty () && grp == GuidedSetup::pitch)
                {
                    const auto bf = bar.toFloat ();
                    // Maps notes 33 to 81 onto the bar's width: 57 falls in the middle, and notes
                    // outside stop at the ends. The thin lines below mark the Cs in this span.
                    const auto xOf = [&bf] (float note)
                    { return bf.getX () + bf.getWidth () * juce::jlimit (0.0f, 1.0f, (note - 33.0f) / 48.0f); };
                    g.setColour (juce::Colour (0xff07090d));
                    g.fillRoundedRectangle (bf, 3.0f);
                    g.setColour (capturing ? red.withAlpha (0.55f) : juce::Colour (0xff1e242e));
                    g.drawRoundedRectangle (bf.reduced (0.5f), 3.0f, 1.0f);
                    g.setColour (light.withAlpha (0.1f));
                    for (float n : {36.0f, 48.0f, 60.0f, 72.0f})
                        g.fillRect (juce::Rectangle<float> (xOf (n), bf.getY (), 1.0f, bf.getHeight ()));
                    // The shading shows the side on which the range would lie. The second step
                    // looks for the highest note and fills from the left up to it; the first looks
                    // for the lowest and fills from it to the right.
                    if (capturing && gs.liveNote > 0.0f)
                    {
                        const float x = xOf (gs.liveNote);
                        g.setColour (green.withAlpha (0.22f));
                        if (m == 1)
                            g.fillRect (bf.withRight (x));
                        else
                            g.fillRect (bf.withLeft (x));
                        g.setColour (light);
                        g.fillRect (juce::Rectangle<float> (x - 1.0f, bf.getY (), 2.0f, bf.getHeight ()));
                    }
                    // The note that was settled on is marked in green on top of the live position;
                    // a negative entry means none was picked.
                    if (gs.pickedNote[(size_t) m] >= 0)
                    {
                        g.setColour (green);
                        g.fillRect (juce::Rectangle<float> (xOf ((float) gs.pickedNote[(size_t) m]) - 1.0f, bf.getY (),
                                                            2.0f, bf.getHeight ()));
                    }
                }
                else if (! bar.isEmpty () && (capturing || slot.count > 0))
                {
                    const auto bf = bar.toFloat ();
                    const float mid = bf.getCentreY (), step = bf.getWidth () / (float) GuidedSetup::windowSize;
                    g.setColour (capturing ? red : green.withAlpha (0.55f));
                    for (int i = 0; i < slot.count; ++i)
                    {
                        // A level of 1 reaches 0.42 of the height to each side of the middle, so
                        // full bars cover 84 % and leave a margin. The lower limit of 1 keeps
                        // silence visible as a line two pixels high.
                        const float h = std::max (1.0f, juce::jlimit (0.0f, 1.0f, slot.window[(size_t) i]) * 0.42f
                                                            * bf.getHeight ());
                        g.fillRect (juce::Rectangle<float> (bf.getX () + (float) i * step, mid - h,
                                                            std::max (step - 1.0f, 1.0f), 2.0f * h));
                    }
                }
                const auto readout = panel.layout.setupStepResults[(size_t) m];
                if (capturing)
                {
                    juce::String live;
                    // The countdown runs in ticks, 30 to the second, and is rounded up: 150 reads
                    // 5 s, 149 still 5 s and the last tick 1 s, so 0 is not shown while time
                    // remains. Other groups show the input's held peak in dB.
                    if (grp == GuidedSetup::pitch)
                        live =
                            juce::String ((gs.countdown + 29) / 30) + "s   "
                            + (gs.liveNote > 0.0f
                                   ? juce::String (GuidedSetup::noteFrequency (juce::roundToInt (gs.liveNote))) + " Hz"
                                   : juce::String ("--"));
                    else
                        live = juce::String (GuidedSetup::levelDb (panel.host.inputRecorder ().peakHold.load ()), 1)
                               + " dB";
                    g.setColour (red);
                    g.setFont (appBoldFont (11.0f));
                    g.drawText (live, readout, juce::Justification::centredRight, true);
                }
                else if (slot.result.isNotEmpty ())
                {
                    g.setColour (green);
                    g.setFont (appBoldFont (10.5f));
                    g.drawFittedText (slot.result, readout, juce::Justification::centredRight, 2, 1.0f);
                }
                continue;
            }
            const bool done = slot.done || slot.result.isNotEmpty ();
            auto r = row.reduced (panel.px (6), 0);
            g.setFont (appBoldFont (10.5f));
            g.setColour (done ? green : light.withAlpha (0.55f));
            g.drawText ((done ? utf8 ("\xe2\x9c\x93  ") : juce::String ()) + GuidedSetup::stepTitle (grp, m), r,
                        juce::Justification::centredLeft, true);
            g.setFont (appFont (10.0f));
            g.setColour (done ? green.withAlpha (0.8f) : slate);
            g.drawText (done ? slot.result : juce::String (), r, juce::Justification::centredRight, true);
        }
    }
}

// Draws two take circles per vowel with the vowel's name and example words below, and stores each
// circle's rectangle for the hover and press tests. These are emptied before the early return, so
// circles no longer on show cannot be clicked.
void VoicePanelGuide::paintVowelTakeGrid (juce::Graphics& g)
{
    const auto& gs = guidedSetup;
    vowelTakeBounds.fill ({});
    const auto area = panel.layout.vowelGrid;
    if (gs.setupGroup != GuidedSetup::vowels || area.isEmpty ())
        return;
    const auto acc = Theme::get ().accent ();
    const float cw = (float) area.getWidth () / 5.0f, m = std::max (0.0f, cw - 8.0f);
    const float rowH = (float) std::min (area.getHeight (), panel.px (24));
    const float d = std::min (rowH, (float) panel.px (15));
    const float top = (float) area.getY () + rowH / 2.0f - d / 2.0f;
    // The circle is already in scaled pixels and the font function scales again.
    const auto letterFont = appBoldFont (std::max (6.0f, 0.55f * d / currentUiScale ()));
    for (int v = 0; v < VoiceProfile::numVowels; ++v)
    {
        const float x = (float) area.getX () + (float) v * cw + 4.0f, centre = x + m / 2.0f;
        for (int t = 0; t < 2; ++t)
        {
            // Holds are numbered vowel by vowel, so vowel 3 has holds 6 and 7. The index must
            // agree with the one that clickHold receives.
            const int hold = 2 * v + t;
            // The centres sit 0.7 of a diameter to either side, which leaves a gap of 0.4: circles
            // of 15 pixels stand 6 apart.
            const auto circle = juce::Rectangle<float> (centre + (t == 0 ? -0.7f : 0.7f) * d - d / 2.0f, top, d, d);
            vowelTakeBounds[(size_t) hold] = circle.toNearestInt ();
            const bool done = gs.holds[(size_t) hold].done, current = hold == gs.currentHold;
            const bool recording = current && gs.vowelRunning;
            g.setFont (letterFont);
            if (done)
            {
                g.setColour (acc);
                g.fillEllipse (circle);
                g.setColour (juce::Colour (0xff06240f));
            }
            else
            {
                g.setColour (recording ? red : juce::Colour (0xff232a36));
                g.drawEllipse (circle.reduced (1.0f), recording ? 2.0f : 1.0f);
                g.setColour (recording ? red : slate);
            }
            g.drawText (t == 0 ? "L" : "H", circle, juce::Justification::centred, false);
            // The ring is drawn over any state, so the hold that comes next can be seen even when
            // it already has a take.
            if (current)
            {
                g.setColour (recording ? red : acc.withAlpha ((juce::uint8) 0xcc));
                g.drawEllipse (circle.expanded (2.5f), 1.2f);
            }
        }
        float y = top + d;
        // Each part below the circles is limited to the height that remains, so a short grid loses
        // the lower texts instead of painting over the rows beneath.
        const float gap = std::min ((float) area.getBottom () - y, (float) panel.px (6));
        g.setColour (juce::Colour (0xff2a3240));
        const float line = y + gap / 2.0f;
        // A line with a short tick at each end ties the two circles to the one name below them.
        g.fillRect (juce::Rectangle<float> (centre - d, line, 2.0f * d, 1.0f));
        g.fillRect (juce::Rectangle<float> (centre - d, line - 2.0f, 1.0f, 3.0f));
        g.fillRect (juce::Rectangle<float> (centre + d - 1.0f, line - 2.0f, 1.0f, 3.0f));
        y += gap;
        const float nameH = std::min ((float) area.getBottom () - y, (float) panel.px (13));
        // One finished take is enough to colour the name; the circles tell which of the two it is.
        const bool taken = gs.holds[(size_t) (2 * v)].done || gs.holds[(size_t) (2 * v + 1)].done;
        g.setColour (taken ? acc : juce::Colours::white.withAlpha ((juce::uint8) 0xbf));
        g.setFont (appBoldFont (11.0f));
        const auto column = juce::Rectangle<float> (x, y, m, nameH);
        g.drawText (vowelName (v), column, juce::Justification::centred, false);
        y += nameH;
        g.setColour (slate);
        g.setFont (appFont (8.5f));
        // Takes the remaining height. At scale 1 that is 13.5 pixels in the 52-pixel grid and 23.5
        // in the 62-pixel one, which is what makes the second line fit.
        g.drawFittedText (vowelExampleText (v),
                          juce::Rectangle<float> (x, y, m, (float) area.getBottom () - y).toNearestInt (),
                          juce::Justification::centredTop, 2, 1.0f);
    }
}

} // namespace quirkstave
