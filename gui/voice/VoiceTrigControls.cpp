/*
 * Runs the TRIG tab: the list of trigger pads, their controls, the kit files, the teaching of
 * takes, and the tab's layout, painting and mouse presses. The pads vector and selectedPadIndex
 * are the shared state; an edit writes to the selected pad and, when it affects triggering,
 * publishes the whole list to the engine. Information comes back by polling: the tick functions
 * compare the engine's counters with the last values seen and turn new hits into takes, flashes
 * and messages. Painting and pressing use the rectangles that layoutTrigPads stored, so a change
 * in the number of pads needs a new layout before the next paint.
 */
#include "appearance/Theme.h"
#include "gui/kit/UiFonts.h"
#include "gui/voice/PanelMath.h"
#include "gui/voice/VoiceSettingsComponent.h"
#include "voice/setup/VoicePresetFile.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quirkstave
{
namespace
{
constexpr auto quietly = juce::dontSendNotification;

juce::Colour accent ()
{
    return Theme::get ().accent ();
}

// Kits are read and written at the recorder's rate, but never below 8000, so a recorder that
// reports 0 still gives a usable rate.
double kitRate (InputRecorder& recorder) noexcept
{
    return std::max (recorder.getSampleRate (), 8000.0);
}
} // namespace

// Creates the tab's controls and ties each to the selected pad. The engine's counters are noted
// first, so the polling functions react only to what happens from now on. The children are added
// hidden, and the three refresh calls at the end need the items and fonts set up before them.
void VoicePanelTrig::buildTrigControls ()
{
    // Hits the engine recorded before this panel existed are not this panel's takes.
    lastHitSeq = panel.host.voiceEngine ().teachSequence.load ();
    decisionSeqSeen = panel.host.voiceEngine ().diagnosisSequence.load ();
    firedSeen = panel.host.voiceEngine ().firedHits.load ();
    captureButton.onClick = [this] { toggleTriggerCapture (); };
    panel.addChildComponent (captureButton);
    trigName.setTextToShowWhenEmpty ("trigger name", juce::Colour (0xff64748b));
    trigName.setFont (appBoldFont (12.0f));
    trigName.setColour (juce::TextEditor::textColourId, juce::Colour (0xffcbd5e1));
    trigName.setColour (juce::CaretComponent::caretColourId, juce::Colour (0xff22c55e));
    // Renaming changes the pad and repaints the page, where the name is drawn in the pad's cell;
    // it does not publish to the engine.
    trigName.onTextChange = [this]
    {
        if (auto* pad = panel.selectedPad ())
            pad->name = trigName.getText ();
        panel.repaint (panel.layout.page);
    };
    panel.addChildComponent (trigName);
    // The note number itself serves as the item id, so pad->note and the selected id convert
    // without a table. None of the ids is 0, which the box uses for "nothing selected".
    for (int note = 24; note <= 84; ++note)
        noteBox.addItem (voicepanel::noteName (note) + "   " + juce::String (note), note);
    noteBox.setTooltip ("The MIDI note this trigger fires.");
    noteBox.onChange = [this]
    {
        if (auto* pad = panel.selectedPad (); pad != nullptr && noteBox.getSelectedId () > 0)
            pad->note = noteBox.getSelectedId ();
        panel.publishTriggerBank ();
    };
    panel.addChildComponent (noteBox);
    velFromHit.setTooltip ("On, the takes' loudness spread becomes velocity - play softer, get a softer note. Off, "
                           "every hit fires at one fixed velocity, which is what you want for a sound that should "
                           "never vary.");
    velFromHit.onClick = [this]
    {
        if (auto* pad = panel.selectedPad ())
            pad->vel = velFromHit.getToggleState ();
        panel.publishTriggerBank ();
    };
    panel.addChildComponent (velFromHit);
    // Ids are the type plus 1, because type 0 (Auto) can't use id 0.
    for (int type = 0; type < 6; ++type)
        typeBox.addItem (triggerTypeName (type), type + 1);
    typeBox.setTooltip ("What KIND of sound this pad is. Auto reads it from the takes; the type sets how fast the pad "
                        "may fire, how the voice veto treats it, and the guard default.");
    typeBox.onChange = [this] { chooseTriggerType (typeBox.getSelectedId ()); };
    panel.addChildComponent (typeBox);
    cutSelfToggle.setTooltip ("A new hit of THIS pad stops its own ringing tail. Off = tails overlap naturally. Pads "
                              "never cut each other.");
    cutSelfToggle.onClick = [this]
    {
        if (auto* pad = panel.selectedPad ())
            pad->cutSelf = cutSelfToggle.getToggleState ();
        panel.publishTriggerBank ();
    };
    panel.addChildComponent (cutSelfToggle);
    for (auto* caption : {&trigInputCaption, &trigOutputCaption})
    {
        caption->setFont (appFont (11.0f));
        caption->setColour (juce::Label::textColourId, Theme::get ().textColour ().withAlpha (0.45f));
        caption->setInterceptsMouseClicks (false, false);
        panel.addChildComponent (*caption);
    }
    kitLabel.setFont (appFont (11.0f));
    kitLabel.setJustificationType (juce::Justification::centredRight);
    kitLabel.setColour (juce::Label::textColourId, Theme::get ().textColour ().withAlpha (0.45f));
    panel.addChildComponent (kitLabel);
    trigStatusLabel.setFont (appFont (10.0f));
    trigStatusLabel.setMinimumHorizontalScale (0.75f);
    panel.addChildComponent (trigStatusLabel);
    addTriggerButton.onClick = [this] { addTriggerPad (); };
    panel.addChildComponent (addTriggerButton);
    deleteTriggerButton.setTooltip ("Remove this trigger and its takes.");
    deleteTriggerButton.onClick = [this] { deleteSelectedPad (); };
    panel.addChildComponent (deleteTriggerButton);
    clearTriggerButton.setTooltip ("Throw away this trigger's takes and start again.");
    clearTriggerButton.onClick = [this] { clearSelectedPad (); };
    panel.addChildComponent (clearTriggerButton);
    saveKitButton.setTooltip ("Save the open kit (overwrites it). Right-click: Save as a new kit. Kits carry every "
                              "pad's teaching, settings, samples and take audio.");
    // A right press on this button has already opened "save as", yet JUCE still reports a click on
    // release. The exchange reads and clears the flag, so that click doesn't also overwrite the
    // open kit.
    saveKitButton.onClick = [this]
    {
        if (! std::exchange (rightPresses.saveKitRightPress, false))
            panel.saveOpenKit ();
    };
    saveKitButton.addMouseListener (&rightPresses, false);
    panel.addChildComponent (saveKitButton);
    loadKitButton.onClick = [this] { panel.chooseKitToLoad (); };
    panel.addChildComponent (loadKitButton);
    sampleButton.setTooltip ("Assign a one-shot sample to this trigger. Stored in the kit; the built-in playback "
                             "engine is the next milestone, so for now the trigger fires its MIDI note and your synth "
                             "makes the sound.");
    sampleButton.onClick = [this] { choosePadSample (); };
    panel.addChildComponent (sampleButton);
    panel.configureKnob (
        guardKnob, 30.0, 250.0, 5.0, 80.0, " ms",
        "Retrigger guard for THIS pad: after it fires it cannot fire again for this long. Ring-out and "
        "reflections double-fire inside ~50 ms; the fastest deliberate vocal repeats (rolls) sit near "
        "80-100 ms. Lower it for fast rolls, raise it if you get accidental doubles.");
    guardKnob.setVisible (false);
    guardKnob.addMouseListener (&rightPresses, false);
    guardKnob.onValueChange = [this]
    {
        if (auto* pad = panel.selectedPad ())
            pad->guardMs = (float) guardKnob.getValue ();
        panel.publishTriggerBank ();
    };
    // configureKnob and the calls above may leave a control in any state; this pass hides the
    // whole group until the tab is shown.
    for (juce::Component* c : trigPadControls ())
        c->setVisible (false);
    panel.refreshCaptureButton ();
    panel.updateKitNameLabel ();
    panel.refreshPadControls ();
}

// The controls that appear and disappear together with a pad page. trigStatusLabel is not in the
// list, so its visibility has to be handled separately.
std::vector<juce::Component*> VoicePanelTrig::trigPadControls ()
{
    return {&captureButton,    &trigName,      &noteBox,          &velFromHit,          &typeBox,
            &cutSelfToggle,    &kitLabel,      &addTriggerButton, &deleteTriggerButton, &clearTriggerButton,
            &saveKitButton,    &loadKitButton, &guardKnob,        &sampleButton,        &trigInputCaption,
            &trigOutputCaption};
}

// Returns null only when there are no pads; otherwise the index is clamped, so an outdated
// selection still leads to an existing pad. The pointer goes into the vector, so adding or erasing
// a pad or loading a kit makes it invalid.
TriggerPad* VoicePanelTrig::selectedPad ()
{
    if (pads.empty ())
        return nullptr;
    return &pads[(size_t) juce::jlimit (0, (int) pads.size () - 1, selectedPadIndex)];
}

// The inner max keeps the upper limit at 0 for an empty list, where size - 1 would be -1 and the
// range would be upside down.
void VoicePanelTrig::selectPad (int index)
{
    selectedPadIndex = juce::jlimit (0, std::max (0, (int) pads.size () - 1), index);
    panel.refreshPadControls ();
    panel.repaint (panel.layout.page);
}

// Copies the selected pad into the controls. All updates are silent, since a notification would
// run the handlers that write to the pad and publish the bank again. With no pad the controls keep
// what they show.
void VoicePanelTrig::refreshPadControls ()
{
    auto* pad = panel.selectedPad ();
    if (pad == nullptr)
        return;
    trigName.setText (pad->name, false);
    noteBox.setSelectedId (pad->note, quietly);
    velFromHit.setToggleState (pad->vel, quietly);
    guardKnob.setValue (pad->guardMs, quietly);
    const int guess = autoTriggerType (*pad);
    // Item 1 is Auto, and its text names the type guessed from the takes when there is a guess.
    // The text is changed before the selection is set, because setSelectedId is what brings the
    // new wording into the closed box.
    typeBox.changeItemText (1, guess > 0 ? juce::String ("Auto (") + triggerTypeName (guess) + ")" : "Auto");
    typeBox.setSelectedId (pad->type + 1, quietly);
    cutSelfToggle.setToggleState (pad->cutSelf, quietly);
    padSampleLabel ();
    // These limits mirror the early returns in deleteSelectedPad and addTriggerPad: the last pad
    // can't be removed, and the list can't outgrow maxTriggerPads.
    deleteTriggerButton.setEnabled (pads.size () >= 2);
    addTriggerButton.setEnabled ((int) pads.size () < maxTriggerPads);
}

// Shows the file name only while the pad has loaded audio and its file still exists; otherwise the
// button invites loading one.
void VoicePanelTrig::padSampleLabel ()
{
    auto* pad = panel.selectedPad ();
    if (pad == nullptr)
        return;
    // JUCE's File expects an absolute path and asserts on a relative one, so the path is tested
    // before a File is made from it.
    const juce::File sampleFile (juce::File::isAbsolutePath (pad->sample) ? juce::File (pad->sample) : juce::File ());
    sampleButton.setButtonText (pad->hasSample && sampleFile.existsAsFile ()
                                    ? sampleFile.getFileName ()
                                    : juce::String ("SMP - drop or click to load"));
}

void VoicePanelTrig::updateKitNameLabel ()
{
    kitLabel.setText (openKitFile == juce::File () ? juce::String ("Unsaved kit")
                                                   : openKitFile.getFileNameWithoutExtension (),
                      quietly);
}

// Brings text, colour and tooltip in line with captureArmed. The text is also read by
// CaptureButton::paintButton to tell the two states apart, so the two strings must stay in step
// with that test.
void VoicePanelTrig::refreshCaptureButton ()
{
    captureButton.setButtonText (panel.captureArmed ? juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xa0"))
                                                    : juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8f")));
    captureButton.setColour (juce::TextButton::buttonColourId,
                             juce::Colour (panel.captureArmed ? 0xffef4444 : 0xff0f0f14));
    captureButton.setTooltip (panel.captureArmed
                                  ? "Stop capturing"
                                  : "Arm, then play the selected trigger's sound - every hit lands as its "
                                    "own take");
}

// Hands the complete pad list and the on/off state to the engine. The namespace is spelled out
// because the member function of the same name would otherwise hide the free function.
void VoicePanelTrig::publishTriggerBank ()
{
    quirkstave::publishTriggerBank (panel.host.voiceEngine (), pads, triggersActive.getToggleState ());
}

// Choosing the type a pad already has returns early, so a guard time the user has tuned is not
// replaced by the type's default.
void VoicePanelTrig::chooseTriggerType (int id)
{
    auto* pad = panel.selectedPad ();
    if (pad == nullptr || id < 1 || id - 1 == pad->type)
        return;
    pad->type = id - 1;
    // Auto has no guard default of its own here, so switching to it leaves the present guard time
    // alone.
    if (pad->type != 0)
    {
        pad->guardMs = defaultGuardMs (pad->type);
        guardKnob.setValue (pad->guardMs, quietly);
    }
    panel.publishTriggerBank ();
}

// Appends a pad, selects it and numbers its name from the list length: with two pads present the
// new one is "Trigger 3". The panel is laid out again because one more cell can start a new row of
// the grid.
void VoicePanelTrig::addTriggerPad ()
{
    if ((int) pads.size () >= maxTriggerPads)
        return;
    TriggerPad pad;
    pad.name = "Trigger " + juce::String ((int) pads.size () + 1);
    pad.note = 38;
    pads.push_back (std::move (pad));
    selectedPadIndex = (int) pads.size () - 1;
    // The engine's slots follow the list: a new pad must reach it before it can fire.
    panel.publishTriggerBank ();
    panel.refreshPadControls ();
    panel.resized ();
    panel.repaint ();
}

// Adds a pad of type 5, the type that this tab treats as the reject pad: it is drawn in red, and
// layoutTrigPads offers no second "+ REJECT" cell while one exists.
void VoicePanelTrig::addRejectPad ()
{
    if ((int) pads.size () >= maxTriggerPads)
        return;
    TriggerPad pad;
    pad.name = "Reject";
    pad.type = 5;
    pad.vel = false;
    pads.push_back (std::move (pad));
    selectedPadIndex = (int) pads.size () - 1;
    panel.publishTriggerBank ();
    panel.refreshPadControls ();
    panel.host.showNotice ("Reject pad added",
                           "Teach it 12 takes of your NOISES - typing, breathing, clicks. When it matches "
                           "one live, the system stays silent.");
    panel.resized ();
    panel.repaint ();
}

// Erases the selected pad unless it is the only one. The selection stays at the same index, which
// now holds the following pad, or moves to the new last pad: of four pads, deleting index 1 leaves
// 1 selected, deleting index 3 leaves 2.
void VoicePanelTrig::deleteSelectedPad ()
{
    if (pads.size () < 2)
        return;
    const int index = juce::jlimit (0, (int) pads.size () - 1, selectedPadIndex);
    pads.erase (pads.begin () + index);
    selectedPadIndex = std::min (index, (int) pads.size () - 1);
    // A deleted pad must stop firing at once.
    panel.publishTriggerBank ();
    panel.refreshPadControls ();
    panel.resized ();
    panel.repaint ();
}

// Forgets what the pad was taught (takes, template, similarity limit and take audio) but keeps its
// name, note, type, guard and sample. Publishing makes the engine drop the old template as well.
void VoicePanelTrig::clearSelectedPad ()
{
    auto* pad = panel.selectedPad ();
    if (pad == nullptr)
        return;
    pad->takeCount = 0;
    pad->simLo = 1.0f;
    pad->tmplN = 0;
    pad->tmpl.fill (0.0f);
    for (auto& audio : pad->takeAudio)
        audio.setSize (0, 0);
    pad->takeHasAudio.fill (false);
    panel.publishTriggerBank ();
    // A pending "redo" refers to a take that no longer exists, so it is cancelled.
    teachState.replaceTake = -1;
    // The Auto entry's guess is worked out from the takes, so the type box has to be refreshed
    // too.
    panel.refreshPadControls ();
    panel.repaint (panel.layout.page);
}

// Replaces all pads with those of a kit file. The file and its root tag are checked before
// anything is changed, so a cancelled chooser, a missing file or some other XML file leaves the
// present pads in place and returns false.
bool VoicePanelTrig::readKit (const juce::File& file)
{
    if (file == juce::File () || ! file.existsAsFile ())
        return false;
    const auto tree = readVoiceSetupXml (file);
    if (tree == nullptr || ! tree->getTagName ().equalsIgnoreCase ("QVKit"))
        return false;
    pads = readKitPads (*tree, kitRate (panel.host.inputRecorder ()));
    selectedPadIndex = 0;
    openKitFile = file;
    panel.updateKitNameLabel ();
    panel.refreshPadControls ();
    panel.publishTriggerBank ();
    // Samples are stored as paths and loaded one by one; a pad whose file can't be loaded remains
    // in the list and the rest still load.
    for (size_t i = 0; i < pads.size (); ++i)
        if (juce::File::isAbsolutePath (pads[i].sample))
            panel.loadPadSample ((int) i, juce::File (pads[i].sample));
    // The second refresh is needed because the sample button's text depends on hasSample, which
    // loadPadSample has just set.
    panel.refreshPadControls ();
    panel.resized ();
    panel.repaint ();
    return true;
}

bool VoicePanelTrig::loadPadSample (int padIndex, const juce::File& file)
{
    if (padIndex < 0 || padIndex >= (int) pads.size () || file.isDirectory ())
        return false;
    auto& pad = pads[(size_t) padIndex];
    juce::AudioBuffer<float> audio;
    if (! loadPadSampleAudio (file, panel.host.inputRecorder ().getSampleRate (), audio, pad.sampleWave))
        return false;
    pad.hasSample = true;
    // The pad counts as having a sample even when there are no setup actions to receive the audio.
    // The slot is capped at 7, the highest one setTriggerSample takes.
    if (auto* setup = panel.host.voiceSetup ())
        setup->setTriggerSample (std::min (padIndex, 7), audio);
    panel.repaint (panel.layout.page);
    return true;
}

// The chooser is a member because it must outlive this call: the dialog stays open after
// launchAsync returns, and destroying the chooser would close it.
void VoicePanelTrig::choosePadSample ()
{
    kitChooser =
        std::make_unique<juce::FileChooser> ("Assign sample", juce::File (), "*.wav;*.aif;*.aiff;*.mp3;*.flac", true);
    kitChooser->launchAsync (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [safe = juce::Component::SafePointer<VoiceSettingsComponent> (&panel)] (const juce::FileChooser& fc)
        {
            auto* alive = safe.getComponent ();
            const auto file = fc.getResult ();
            // The pad is looked up when the dialog closes, not when it opens, so the sample goes
            // to the pad selected at that moment. Cancelling gives an empty file, which fails the
            // existence test.
            auto* pad = alive != nullptr ? alive->selectedPad () : nullptr;
            if (pad == nullptr || ! file.existsAsFile ())
                return;
            pad->sample = file.getFullPathName ();
            alive->loadPadSample (alive->trigKit.selectedPadIndex, file);
            alive->refreshPadControls ();
        });
}

// Writes the pads under the chosen name and makes that the open kit. An empty file, as a cancelled
// chooser returns, is refused before anything is written.
bool VoicePanelTrig::saveKit (const juce::File& chosen)
{
    if (chosen == juce::File ())
        return false;
    // The extension is forced, so "Drums" and "Drums.wav" both become "Drums.qvkit".
    const auto file = chosen.withFileExtension ("qvkit");
    juce::XmlElement root ("QVKit");
    writeKitTriggers (root, pads, kitRate (panel.host.inputRecorder ()));
    const bool written = writeVoiceSetupXml (file, root);
    openKitFile = file;
    panel.updateKitNameLabel ();
    if (written)
        panel.host.showNotice ("Kit saved", file.getFileName ());
    return written;
}

// Overwrites the open kit without asking. If no kit is open, or its folder has gone (a removed
// drive, for instance), it asks for a place with saveKitAs instead.
void VoicePanelTrig::saveOpenKit ()
{
    if (openKitFile == juce::File () || ! openKitFile.getParentDirectory ().isDirectory ())
    {
        panel.saveKitAs ();
        return;
    }
    juce::XmlElement root ("QVKit");
    writeKitTriggers (root, pads, kitRate (panel.host.inputRecorder ()));
    if (writeVoiceSetupXml (openKitFile, root))
        panel.host.showNotice ("Kit saved", openKitFile.getFileName ());
}

// The "Kits" folder inside the profiles folder, created on demand; creating one that already
// exists does nothing. Without a profiles folder the result is an empty File.
juce::File VoicePanelTrig::kitsFolder () const
{
    const auto profiles = voiceProfilesFolder ();
    if (profiles == juce::File ())
        return {};
    auto kits = profiles.getChildFile ("Kits");
    kits.createDirectory ();
    return kits;
}

void VoicePanelTrig::saveKitAs ()
{
    kitChooser =
        std::make_unique<juce::FileChooser> ("Save kit", kitsFolder ().getChildFile ("Kit.qvkit"), "*.qvkit", true);
    kitChooser->launchAsync (
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
            | juce::FileBrowserComponent::warnAboutOverwriting,
        [safe = juce::Component::SafePointer<VoiceSettingsComponent> (&panel)] (const juce::FileChooser& fc)
        {
            if (auto* alive = safe.getComponent ())
                alive->saveKit (fc.getResult ());
        });
}

// Cancelling needs no check here, because readKit turns down an empty file.
void VoicePanelTrig::chooseKitToLoad ()
{
    kitChooser = std::make_unique<juce::FileChooser> ("Load kit", kitsFolder (), "*.qvkit", true);
    kitChooser->launchAsync (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [safe = juce::Component::SafePointer<VoiceSettingsComponent> (&panel)] (const juce::FileChooser& fc)
        {
            if (auto* alive = safe.getComponent ())
                alive->readKit (fc.getResult ());
        });
}

// The one place that arms and disarms, so that the voice input, the button and the page change
// together. Setting captureArmed directly would leave an input running that capture had started.
void VoicePanelTrig::toggleTriggerCapture ()
{
    panel.captureArmed = ! panel.captureArmed;
    if (panel.captureArmed)
    {
        // Arming switches the voice input on only when the monitor is off and the plug-in isn't
        // running as a MIDI effect. captureStartedInput remembers that it did, so disarming
        // doesn't switch off an input the user had turned on.
        if (! panel.host.isPreviewMonitorOn () && ! panel.host.isMidiEffect ())
        {
            panel.host.setVoiceInputActive (true);
            captureStartedInput = true;
        }
    }
    else if (std::exchange (captureStartedInput, false))
        panel.host.setVoiceInputActive (false);
    panel.refreshCaptureButton ();
    panel.repaint (panel.layout.page);
}

// Polls for a hit the engine has recorded since the last call and teaches it to the selected pad.
// It must be called regularly, also while disarmed, because this is where the engine learns that
// capture is off.
void VoicePanelTrig::teachTriggerTake ()
{
    auto& engine = panel.host.voiceEngine ();
    engine.teachCapture = panel.captureArmed;
    if (! panel.captureArmed)
    {
        // A hit held back from the last capture is dropped, so it can't be taken into account when
        // capture is armed again.
        teachState.held.valid = false;
        return;
    }
    auto* pad = panel.selectedPad ();
    TriggerHit hit;
    if (pad == nullptr || ! readTeachHit (engine, lastHitSeq, hit))
        return;
    const auto result = teachTriggerHit (*pad, teachState, hit);
    if (result.capturesAudio && result.take >= 0)
    {
        // copyRecentHitAudio receives a bare pointer without a length, so the buffer must have one
        // channel of teachAudioSize samples before the call. The size is tested every time, as
        // trimTakeAudio works on the same buffer afterwards.
        auto& audio = pad->takeAudio[(size_t) result.take];
        if (audio.getNumChannels () != 1 || audio.getNumSamples () != InputRecorder::teachAudioSize)
            audio.setSize (1, InputRecorder::teachAudioSize);
        panel.host.inputRecorder ().copyRecentHitAudio (audio.getWritePointer (0));
        trimTakeAudio (audio);
        pad->takeHasAudio[(size_t) result.take] = true;
        // A redone take is not written to the log; only takes that are new are.
        if (result.kind != TriggerTeachResult::replaced)
            appendTriggerTeachLog (triggerTeachLogLine (*pad, result.take, juce::Time::getCurrentTime ()));
    }
    if (result.kind != TriggerTeachResult::heldBack)
        panel.publishTriggerBank ();
    // Disarming goes through the toggle so that the input and button follow. The test of
    // captureArmed matters, since a toggle from the disarmed state would arm instead.
    if (result.disarm && panel.captureArmed)
        toggleTriggerCapture ();
    if (result.kind == TriggerTeachResult::finished || result.kind == TriggerTeachResult::full)
        panel.refreshPadControls ();
    if (result.title.isNotEmpty ())
        panel.host.showNotice (result.title, result.detail);
    panel.repaint (panel.layout.page);
}

// Places the tab from top to bottom, cutting each strip off the caller's area, so on return area
// is what remains below. It also publishes the rectangles used for painting and for
// handleTrigPress, and returns the number of grid rows.
int VoicePanelTrig::layoutTrigPads (juce::Rectangle<int>& area)
{
    const bool haveReject = std::any_of (pads.begin (), pads.end (), [] (const TriggerPad& p) { return p.type == 5; });
    const int padCount = std::min ((int) pads.size (), maxTriggerPads);
    // One cell per pad, one for "+", and one for "+ REJECT" while no reject pad exists, capped at
    // maxTriggerPads. Three ordinary pads need 3 + 1 + 1 = 5 cells, and (5 + 3) / 4 gives 2 rows.
    const int cells = std::min (maxTriggerPads, padCount + 1 + (haveReject ? 0 : 1));
    const int rows = std::max (1, (cells + 3) / 4);
    const auto grid = area.removeFromTop (rows * panel.px (52) + (rows - 1) * panel.px (6));
    const int cellWidth = std::max (0, (grid.getWidth () - 3 * panel.px (6)) / 4);
    // Whole rows are filled, including cells that nothing uses. Clipping to the grid keeps cells
    // inside a panel that is too small; those clipped to nothing are skipped when painting.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 4; ++c)
            panel.layout.trigPadCells[(size_t) (r * 4 + c)] =
                juce::Rectangle<int> (grid.getX () + c * (cellWidth + panel.px (6)),
                                      grid.getY () + r * (panel.px (52) + panel.px (6)), cellWidth, panel.px (52))
                    .getIntersection (grid);
    // The "+" cell follows the last pad and "+ REJECT" comes after it: with three pads they are
    // cells 3 and 4. When a single place is left it goes to "+", and with a full list both
    // rectangles are empty.
    panel.layout.trigNewPadCell =
        padCount < cells ? panel.layout.trigPadCells[(size_t) padCount] : juce::Rectangle<int> ();
    panel.layout.trigRejectCell = ! haveReject && padCount + 1 < cells
                                      ? panel.layout.trigPadCells[(size_t) padCount + 1]
                                      : juce::Rectangle<int> ();
    addTriggerButton.setBounds ({}); // the "+" cell adds a pad
    area.removeFromTop (panel.px (6));

    panel.layout.trigPadStatus = area.removeFromTop (panel.px (26));
    area.removeFromTop (panel.px (6));
    {
        auto row = area.removeFromTop (panel.px (26));
        deleteTriggerButton.setBounds (row.removeFromRight (panel.px (58)));
        row.removeFromRight (panel.px (6));
        trigName.setBounds (row);
    }
    area.removeFromTop (panel.px (6));

    // A captioned box: its caption across the top, the rest below for its controls.
    const auto belowCaption = [&] (juce::Rectangle<int> box, juce::Component& caption)
    {
        auto inside = box.reduced (std::min (panel.px (6), box.getWidth () / 2), 0);
        inside.removeFromTop (panel.px (2));
        caption.setBounds (inside.removeFromTop (panel.px (14)));
        inside.removeFromTop (panel.px (2));
        return inside;
    };
    // The height is the sum of what goes inside: caption 18, capture row 30, gap 4, type row 26,
    // and 6 to spare at the bottom. Changing a row below means changing this sum as well.
    panel.layout.trigInputBox =
        area.removeFromTop (panel.px (30) + panel.px (26) + panel.px (18) + panel.px (6) + panel.px (4));
    {
        auto in = belowCaption (panel.layout.trigInputBox, trigInputCaption);
        auto row = in.removeFromTop (panel.px (30));
        const auto guard = row.removeFromRight (panel.px (52));
        // The knob is taller than its row: it starts 2 above and is 50 high, so it reaches down
        // beside the type row.
        guardKnob.setBounds (guard.withY (guard.getY () - panel.px (2)).withHeight (panel.px (50)));
        row.removeFromRight (panel.px (10));
        captureButton.setBounds (row.removeFromLeft (panel.px (34)));
        row.removeFromLeft (panel.px (8));
        clearTriggerButton.setBounds (row.removeFromRight (panel.px (52)));
        row.removeFromRight (panel.px (8));
        panel.layout.trigTakeStrip = row;
        in.removeFromTop (panel.px (4));
        auto typeRow = in.removeFromTop (panel.px (26));
        // Leaves free the column into which the guard knob extends, together with the gap beside
        // it.
        typeRow.removeFromRight (panel.px (52) + panel.px (10));
        const int typeWidth = std::min (typeRow.getWidth (), panel.widestItemWidth (typeBox, 96));
        typeBox.setBounds (typeRow.withWidth (typeWidth).withSizeKeepingCentre (typeWidth, panel.px (22)));
    }
    // The twelve take slots: 8 pixels high at every scale, after the "n/12" count.
    {
        auto strip = panel.layout.trigTakeStrip.toFloat ();
        strip.removeFromLeft (std::min (strip.getWidth (), (float) panel.px (52)));
        // The width left after the count is divided evenly. With 360 pixels and 12 takes each gets
        // 30; with px (2) = 2 and px (4) = 4 a slot starts 2 in and is 26 wide. If a share is no
        // wider than px (4), nothing would remain of the slot and none is set.
        const float pitch = strip.getWidth () / (float) TriggerPad::maxTakes;
        const float top = std::floor (strip.getCentreY () - 4.0f);
        for (int i = 0; i < TriggerPad::maxTakes && pitch > (float) panel.px (4); ++i)
        {
            const float start = strip.getX () + (float) i * pitch + (float) panel.px (2);
            const float end = start + pitch - (float) panel.px (4);
            panel.layout.trigTakeSlots[(size_t) i] = juce::Rectangle<int> (
                (int) std::floor (start), (int) top, (int) std::ceil (end) - (int) std::floor (start), 8);
        }
    }
    area.removeFromTop (panel.px (6));

    // Built up like the input box: caption 18, note row 24, gap 4, toggles 20 and 6 to spare.
    panel.layout.trigOutputBox =
        area.removeFromTop (panel.px (24) + panel.px (20) + panel.px (18) + panel.px (6) + panel.px (4));
    {
        auto out = belowCaption (panel.layout.trigOutputBox, trigOutputCaption);
        auto row = out.removeFromTop (panel.px (24));
        noteBox.setBounds (row.removeFromLeft (std::min (row.getWidth (), panel.widestItemWidth (noteBox, 120))));
        row.removeFromLeft (panel.px (4));
        sampleButton.setBounds (row);
        out.removeFromTop (panel.px (4));
        auto toggles = out.removeFromTop (panel.px (20));
        velFromHit.setBounds (toggles.removeFromLeft (panel.px (126)));
        toggles.removeFromLeft (panel.px (4));
        cutSelfToggle.setBounds (toggles.removeFromLeft (panel.px (84)));
    }
    area.removeFromTop (panel.px (8));
    {
        auto row = area.removeFromTop (panel.px (22));
        saveKitButton.setBounds (row.removeFromLeft (panel.px (74)));
        row.removeFromLeft (panel.px (4));
        loadKitButton.setBounds (row.removeFromLeft (panel.px (74)));
        row.removeFromLeft (panel.px (8));
        kitLabel.setBounds (row);
    }
    panel.refreshCaptureButton ();
    return rows;
}

juce::PopupMenu VoicePanelTrig::buildGuardMenu () const
{
    juce::PopupMenu menu;
    menu.addItem (1, "Set from your two fastest hits...");
    return menu;
}

// Starts the measurement of the guard time; tickTriggerDiagnosis picks up the result later. A
// dismissed menu reports 0 and changes nothing.
void VoicePanelTrig::handleGuardMenu (int id)
{
    if (id != 1)
        return;
    auto& engine = panel.host.voiceEngine ();
    // The old result is cleared before measuring starts, so the next tick can't mistake it for the
    // new one.
    engine.guardResultMs.exchange (-1.0f);
    engine.guardMeasuring.exchange (true);
    panel.host.showNotice ("GUARD: play it", "Hit this pad TWICE, as fast as you would ever play.");
}

// Listens to the save button and the guard knob, the two controls it was added to. Presses on the
// knob without the popup modifier are left to the slider.
void VoicePanelTrig::RightPresses::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == &panel.trigKit.saveKitButton)
    {
        // Set on every press, not just on right ones: a right press released outside the button
        // produces no click to clear the flag, and the next left press then resets it.
        saveKitRightPress = e.mods.isPopupMenu ();
        if (saveKitRightPress)
            panel.saveKitAs ();
        return;
    }
    if (! e.mods.isPopupMenu ())
        return;
    auto menu = panel.trigKit.buildGuardMenu ();
    // As the route rows' menus: a menu is a window of its own and takes the panel's look only when handed it.
    menu.setLookAndFeel (&panel.getLookAndFeel ());
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (&panel.trigKit.guardKnob),
                        [safe = juce::Component::SafePointer<VoiceSettingsComponent> (&panel)] (int result)
                        {
                            if (auto* p = safe.getComponent ())
                                p->trigKit.handleGuardMenu (result);
                        });
}

// Polls the engine for three things: a finished guard measurement, pads that have fired, and the
// latest trigger decision with its reasons. Results are taken in on any tab, while the page is
// repainted only when the TRIG tab is open.
void VoicePanelTrig::tickTriggerDiagnosis ()
{
    auto& engine = panel.host.voiceEngine ();
    if (panel.currentTab == VoiceSettingsComponent::trigTab && triggersActive.getToggleState ())
    {
        // A step of 0.21 makes a full turn in about 30 calls, so at 30 ticks a second the pulse
        // takes about one second. Wrapping at two pi keeps the angle small however long the panel
        // is open.
        trigPulseAngle = std::fmod (trigPulseAngle + 0.21f, juce::MathConstants<float>::twoPi);
        // Only a pulse that shows asks for a repaint.
        if (const auto* pad = panel.selectedPad (); panel.captureArmed || (pad != nullptr && pad->takeCount == 0))
            panel.repaint (panel.layout.trigInputBox.getUnion (captureButton.getBounds ().expanded (panel.px (6))));
    }
    // The guard measured from the user's two fastest hits.
    if (const float interval = engine.guardResultMs.load (); interval > 0.0f)
    {
        // guardResultMs works as a mailbox: a positive value is the measured interval, -2 a failed
        // attempt, and -1 means empty. Writing -1 back makes sure a result is handled once.
        engine.guardResultMs.exchange (-1.0f);
        if (auto* pad = panel.selectedPad ())
        {
            // The guard is set to 80 percent of the measured interval so that equally fast hits
            // still get through, within the knob's range: 120 ms gives 96, while 30 ms would give
            // 24 and is raised to 30.
            pad->guardMs = juce::jlimit (30.0f, 250.0f, 0.8f * interval);
            guardKnob.setValue (pad->guardMs, quietly);
            panel.publishTriggerBank ();
            panel.host.showNotice ("GUARD set from your hands",
                                   juce::String ((int) std::nearbyint (interval)) + " ms between hits -> "
                                       + juce::String ((int) std::nearbyint (pad->guardMs)) + " ms guard.");
        }
    }
    else if (interval == -2.0f)
    {
        engine.guardResultMs.exchange (-1.0f);
        panel.host.showNotice ("GUARD unchanged", "Didn't hear two hits - right-click the knob to retry.");
    }

    const bool onPage = panel.currentTab == VoiceSettingsComponent::trigTab;
    // Any difference in the counter counts as a hit. Several hits between two ticks show as one
    // flash, on the pad matched last.
    if (const auto fired = engine.firedHits.load (); fired != firedSeen)
    {
        firedSeen = fired;
        firedPad = engine.lastMatchedPad.load ();
        // The flash lasts five ticks, and the repaint when the count reaches 0 is what wipes it
        // off the cell.
        firedFlashTicks = 5;
        if (onPage)
            panel.repaint (panel.layout.page);
    }
    else if (firedFlashTicks > 0 && --firedFlashTicks == 0 && onPage)
        panel.repaint (panel.layout.page);

    VoiceEngine::TriggerDiagnosis d;
    if (! readTriggerDecision (engine, decisionSeqSeen, d))
        return;
    // The decision may name a pad that has since been deleted, or none at all, so the index is
    // checked before its name is read.
    const int pad = d.pad;
    const bool known = pad >= 0 && pad < (int) pads.size ();
    lastHitReadout = triggerDecisionReadout (d, known ? pads[(size_t) pad].name : juce::String ("?"));
    lastHitAdvice = triggerDecisionAdvice (d, known ? pads[(size_t) pad].name : juce::String ("pad"));
    trigStatusLabel.setText (lastHitAdvice.isEmpty () ? lastHitReadout : lastHitReadout + "  -  " + lastHitAdvice,
                             quietly);
    trigStatusLabel.setTooltip (lastHitAdvice);
    appendTriggerDiagLog (juce::Time::getCurrentTime ().formatted ("%H:%M:%S  ") + lastHitReadout
                          + (lastHitAdvice.isNotEmpty () ? "   | " + lastHitAdvice : juce::String ()) + "\n");
    if (onPage)
        panel.repaint ();
}

// Draws the mark itself, a white square when armed and a red disc when not, instead of the
// button's text. The text only serves as the state, as set by refreshCaptureButton.
void VoicePanelTrig::CaptureButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = getLocalBounds ().toFloat ().reduced (0.5f);
    g.setColour (findColour (buttonColourId).brighter (highlighted || down ? 0.15f : 0.0f));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (juce::Colour (0xff2a2a38));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
    const bool armed = getButtonText () != juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8f"));
    const float d = std::min (r.getWidth (), r.getHeight ()) * 0.42f;
    const auto mark = r.withSizeKeepingCentre (d, d);
    g.setColour (armed ? juce::Colours::white : juce::Colour (0xffef4444));
    if (armed)
        g.fillRect (mark);
    else
        g.fillEllipse (mark);
}

// Paints the tab from back to front: the two boxes, the pulses, then the status lines, cells and
// takes on top. The capture button is a child component, so its glow is drawn here around its
// bounds and the button itself covers the middle.
void VoicePanelTrig::paintTrigPads (juce::Graphics& g)
{
    const float s = panel.panelScale;
    // Maps the sine from -1..1 to 0..1, so the pulse's opacity moves smoothly between the limits
    // given below.
    const float p = 0.5f + 0.5f * std::sin (trigPulseAngle);
    const auto* pad = panel.selectedPad ();
    const bool untaught = pad != nullptr && pad->takeCount == 0;
    const float corner = (float) panel.px (5);
    for (const auto& box : {panel.layout.trigInputBox, panel.layout.trigOutputBox})
        if (! box.isEmpty ())
        {
            g.setColour (juce::Colour (0x10ffffff));
            g.fillRoundedRectangle (box.toFloat (), corner);
        }
    // The pulse that invites arming an untaught pad, on its card and around the capture button.
    if (! panel.layout.trigInputBox.isEmpty () && untaught && ! panel.captureArmed)
    {
        g.setColour (juce::Colour (0xff22c55e).withAlpha (0.25f + 0.35f * p));
        g.drawRoundedRectangle (panel.layout.trigInputBox.toFloat ().reduced (0.75f * s), corner, 1.6f * s);
    }
    if (const auto button = captureButton.getBounds ().toFloat ();
        ! button.isEmpty () && ! panel.layout.trigInputBox.isEmpty () && captureButton.isVisible ())
    {
        if (panel.captureArmed)
        {
            g.setColour (juce::Colour (0xffef4444).withAlpha (0.2f + 0.25f * p));
            g.fillRoundedRectangle (button.expanded ((float) panel.px (3)), (float) panel.px (6));
        }
        else if (untaught)
        {
            g.setColour (juce::Colour (0xff22c55e).withAlpha (0.3f + 0.4f * p));
            g.drawRoundedRectangle (button.expanded ((float) panel.px (2)), (float) panel.px (6), 1.6f * s);
        }
    }
    paintTrigHeader (g);
    for (int i = 0; i < (int) panel.layout.trigPadCells.size (); ++i)
        paintTrigPadCell (g, i);
    paintTakeStrip (g);
}

// Two lines above the controls: while armed, which take comes next and how to play it; otherwise
// the last trigger decision and its advice.
void VoicePanelTrig::paintTrigHeader (juce::Graphics& g)
{
    if (panel.layout.trigPadStatus.isEmpty () || panel.layout.trigPadCells[0].isEmpty ())
        return;
    auto line =
        panel.layout.trigPadStatus.reduced (std::min (panel.px (2), panel.layout.trigPadStatus.getWidth () / 2), 0);
    const auto upper = line.removeFromTop (line.getHeight () / 2);
    const auto* pad = panel.selectedPad ();
    if (panel.captureArmed && pad != nullptr)
    {
        g.setFont (appBoldFont (10.0f));
        g.setColour (accent ());
        // The number shown is that of the coming take, held at 12: four takes done reads "take
        // 5/12", and twelve done still reads "take 12/12".
        g.drawText ("TEACHING " + pad->name + "  -  take " + juce::String (std::min (pad->takeCount + 1, 12)) + "/"
                        + "12",
                    upper, juce::Justification::centredLeft, true);
        g.setFont (appFont (10.0f));
        g.setColour (juce::Colour (0xff9aa7b8));
        g.drawText (pad->type == 5 ? "Make NOISES - typing, breath, clicks. Every take counts."
                                   : "Vary each take a little - volume, brightness, length. Same sound.",
                    line, juce::Justification::centredLeft, true);
        return;
    }
    if (lastHitReadout.isEmpty ())
        return;
    g.setFont (appFont (9.0f));
    // The colour depends on how the readout begins, so a change to the wording in
    // triggerDecisionReadout must keep "FIRED" at the start for a hit that fired.
    g.setColour (lastHitReadout.startsWith ("FIRED") ? accent () : juce::Colour (0xff94a3b8));
    g.drawText (lastHitReadout, upper, juce::Justification::centredLeft, true);
    if (lastHitAdvice.isNotEmpty ())
    {
        g.setColour (juce::Colour (0xff8b97a8));
        g.drawText (lastHitAdvice, line, juce::Justification::centredLeft, true);
    }
}

// Draws one grid cell: a pad, the "+" cell, the "+ REJECT" cell, or nothing for the spare cells at
// the end of a row. For a pad the tints and the sample outline come first so that the texts stay
// readable on top.
void VoicePanelTrig::paintTrigPadCell (juce::Graphics& g, int i)
{
    const auto cellBounds = panel.layout.trigPadCells[(size_t) i];
    if (cellBounds.isEmpty ())
        return;
    const float s = panel.panelScale;
    const auto cell = cellBounds.toFloat ();
    const float corner = (float) panel.px (5);
    const juce::Colour red (0xffef4444);
    const int padCount = std::min ((int) pads.size (), maxTriggerPads);
    auto inner = cell.reduced ((float) panel.px (7), (float) panel.px (5));
    const auto nameRow = inner.withHeight (std::min (inner.getHeight (), (float) panel.px (16)));
    const auto footRow = inner.withTop (inner.getBottom () - std::min (inner.getHeight (), (float) panel.px (11)));
    if (i < padCount)
    {
        const auto& pad = pads[(size_t) i];
        const bool reject = pad.type == 5;
        const bool selected = i == juce::jlimit (0, std::max (0, padCount - 1), selectedPadIndex);
        const auto colour = reject ? red : accent ();
        VoiceStyle::drawCard (g, cell, selected, false, colour.withAlpha (0.7f));
        if (reject)
        {
            g.setColour (red.withAlpha (selected ? 0.22f : 0.12f));
            g.fillRoundedRectangle (cell.reduced (1.0f), corner);
        }
        if (firedFlashTicks > 0 && i == firedPad)
        {
            // The opacity follows the remaining ticks, from 0.5 at five ticks down to 0.1 at one.
            g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, (float) firedFlashTicks * 0.1f)));
            g.fillRoundedRectangle (cell, corner);
        }
        if (pad.hasSample)
        {
            // The sample's outline along the foot of the cell.
            const float band = (float) panel.px (10), bandBottom = cell.getBottom () - (float) panel.px (6);
            const float step = inner.getWidth () / 48.0f;
            g.setColour (accent ().withAlpha (0.35f));
            for (size_t k = 0; k < pad.sampleWave.size (); ++k)
            {
                // Each bar is centred on the band and at least one pixel high, so silent stretches
                // still show as a thin line.
                const float h = std::max (1.0f, band * juce::jlimit (0.0f, 1.0f, pad.sampleWave[k]));
                g.fillRect (juce::Rectangle<float> (inner.getX () + (float) k * step,
                                                    bandBottom - band / 2.0f - h / 2.0f, std::max (step - 0.5f, 1.0f),
                                                    h));
            }
        }
        g.setFont (appBoldFont (11.5f));
        g.setColour (juce::Colours::white.withAlpha (selected ? 1.0f : 0.75f));
        g.drawText (pad.name, nameRow, juce::Justification::centredLeft, true);
        g.setFont (appFont (9.0f));
        g.setColour (selected ? colour : juce::Colour (0xff64748b));
        g.drawText (reject ? juce::String ("silences noises") : voicepanel::noteName (pad.note), footRow,
                    juce::Justification::centredLeft, true);
        if (pad.takeCount > 0)
        {
            // A progress bar for teaching: 3 of 12 takes fill a quarter of the width, and more
            // than 12 would not run past the end.
            g.setColour (accent ().withAlpha (0.5f));
            g.fillRect (juce::Rectangle<float> (inner.getX (), inner.getBottom () - 2.0f * s,
                                                inner.getWidth () * (float) std::min (pad.takeCount, 12) / 12.0f,
                                                1.5f * s));
        }
        return;
    }
    const auto dashedOutline = [&] (juce::Colour colour)
    {
        juce::Path outline, dashed;
        outline.addRoundedRectangle (cell.reduced (0.75f * s), corner);
        const float dashes[] = {4.0f * s, 3.0f * s};
        juce::PathStrokeType (1.0f * s).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (colour);
        g.fillPath (dashed);
    };
    // layoutTrigPads copied these rectangles from the cells, so comparing them tells which role a
    // cell has. When a role isn't offered its rectangle is empty and can't match, as empty cells
    // have already returned.
    if (cellBounds == panel.layout.trigNewPadCell)
    {
        g.setColour (juce::Colour (0xff10141b));
        g.fillRoundedRectangle (cell, corner);
        dashedOutline (juce::Colour (0xff2a3240));
        g.setFont (appBoldFont (13.0f));
        g.setColour (juce::Colour (0xff64748b));
        g.drawText ("+", cell, juce::Justification::centred, false);
    }
    else if (cellBounds == panel.layout.trigRejectCell)
    {
        g.setColour (juce::Colour (0xff1a0e10));
        g.fillRoundedRectangle (cell, corner);
        dashedOutline (red.withAlpha (0.55f));
        g.setFont (appBoldFont (11.5f));
        g.setColour (red);
        g.drawText ("+ REJECT", nameRow, juce::Justification::centredLeft, true);
        g.setFont (appFont (9.0f));
        g.setColour (red.withAlpha (0.7f));
        g.drawText ("teach it your noises", footRow, juce::Justification::centredLeft, true);
    }
}

// Draws the count and one slot per take. The outline carries the most urgent state: white for the
// take about to be replaced, then red for a take that could be confused, then the ordinary edge.
void VoicePanelTrig::paintTakeStrip (juce::Graphics& g)
{
    if (panel.layout.trigTakeStrip.isEmpty ())
        return;
    const float s = panel.panelScale;
    const auto* pad = panel.selectedPad ();
    const int n = pad != nullptr ? juce::jlimit (0, TriggerPad::maxTakes, pad->takeCount) : 0;
    const auto strip = panel.layout.trigTakeStrip;
    g.setFont (appFont (10.0f));
    g.setColour (juce::Colour (0xff8b97a8));
    g.drawText (juce::String (n) + "/" + "12", strip.withWidth (std::min (strip.getWidth (), panel.px (52))),
                juce::Justification::centredLeft, true);
    const auto look =
        takeStripLook (pads, pads.empty () ? -1 : juce::jlimit (0, (int) pads.size () - 1, selectedPadIndex));
    const auto amber = juce::Colour (0xffd7a44a);
    for (int i = 0; i < TriggerPad::maxTakes; ++i)
    {
        const auto slot = panel.layout.trigTakeSlots[(size_t) i].toFloat ();
        if (slot.isEmpty ())
            continue;
        const auto& take = look[(size_t) i];
        if (i < n)
        {
            // Consistency sets both hue and opacity: 0 gives amber at 0.35, 1 gives the accent
            // colour at 0.9.
            g.setColour (
                amber.interpolatedWith (accent (), take.consistency).withAlpha (0.35f + 0.55f * take.consistency));
            g.fillRoundedRectangle (slot, 2.0f * s);
        }
        const auto edge = slot.reduced (0.5f);
        if (i == teachState.replaceTake && panel.captureArmed)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 230));
            g.drawRoundedRectangle (edge, 2.0f * s, 1.4f * s);
        }
        else if (take.confusable)
        {
            g.setColour (juce::Colour (0xf2ef4444));
            g.drawRoundedRectangle (edge, 2.0f * s, 1.4f * s);
        }
        else
        {
            g.setColour (i < n ? accent ().withAlpha ((juce::uint8) 89) : juce::Colour (0xff141922));
            g.drawRoundedRectangle (edge, 2.0f * s, 1.0f * s);
        }
    }
}

// Finds what was pressed and returns true when the press was used up. The "+" and "+ REJECT" cells
// are tried first, then the takes, then the pads. Adding a pad lays the panel out again, so
// returning at once also avoids testing the point against moved rectangles.
bool VoicePanelTrig::handleTrigPress (juce::Point<int> at, bool popup)
{
    if (panel.layout.trigNewPadCell.contains (at))
    {
        addTriggerPad ();
        return true;
    }
    if (panel.layout.trigRejectCell.contains (at))
    {
        addRejectPad ();
        return true;
    }
    // Only slots that hold a take respond. They are enlarged because they are just 8 pixels high;
    // neighbours' enlarged areas can overlap, and there the lower take number wins.
    if (auto* pad = panel.selectedPad ())
        for (int i = 0; i < pad->takeCount && i < TriggerPad::maxTakes; ++i)
            if (panel.layout.trigTakeSlots[(size_t) i].expanded (panel.px (3)).contains (at))
            {
                if (popup)
                {
                    // A right click plays the take back instead of replacing it.
                    const auto& audio = pad->takeAudio[(size_t) i];
                    if (audio.getNumSamples () > 0)
                        if (auto* setup = panel.host.voiceSetup ())
                            setup->auditionTriggerAudio (audio);
                    return true;
                }
                // The next hit replaces just that take.
                teachState.replaceTake = i;
                // Capture is armed only if it isn't already, since the toggle would otherwise
                // switch it off and the redo would wait in vain.
                if (! panel.captureArmed)
                    toggleTriggerCapture ();
                panel.host.showNotice ("Redo take " + juce::String (i + 1),
                                       "Play the sound once - it replaces just that take.");
                panel.repaint (panel.layout.page);
                return true;
            }
    for (size_t i = 0; i < pads.size () && i < panel.layout.trigPadCells.size (); ++i)
        if (panel.layout.trigPadCells[i].contains (at))
        {
            selectPad ((int) i);
            return true;
        }
    return false;
}

// Row 0 shows what is recorded, any other row what is monitored. Ids 1 to 3 stand for notes,
// expression and trigger hits in both, and match recordsCapture's 0 to 2 with 1 taken off.
juce::PopupMenu VoicePanelTrig::buildTriggerOutputMenu (int row) const
{
    const auto& o = panel.host.voiceOptions ();
    const bool record = row == 0;
    juce::PopupMenu menu;
    menu.addItem (1, "Notes", true, record ? panel.host.recordsCapture (0) : o.monNotes);
    menu.addItem (2, "Expression", true, record ? panel.host.recordsCapture (1) : o.monExpr);
    menu.addItem (3, "Trigger hits", true, record ? panel.host.recordsCapture (2) : o.monTrigs);
    return menu;
}

void VoicePanelTrig::showTriggerOutputMenu (int row, juce::Rectangle<int> area)
{
    // The menu answers after this function has returned, possibly after the panel has closed, so
    // the callback holds a weak reference and does nothing when it is gone.
    juce::WeakReference<VoiceSettingsComponent> self (&panel);
    buildTriggerOutputMenu (row).showMenuAsync (
        juce::PopupMenu::Options ().withTargetScreenArea (panel.localAreaToGlobal (area)),
        [self, row] (int id)
        {
            if (auto* alive = self.get ())
                alive->applyOutputMenuChoice (row, id);
        });
}

// Flips the chosen flag in the host for row 0 or in the voice options for any other row, then lets
// the output matrix read the new state. A menu closed without a choice sends id 0, which is
// ignored.
void VoicePanelTrig::applyOutputMenuChoice (int row, int id)
{
    if (id < 1 || id > 3)
        return;
    if (row == 0)
        panel.host.setRecordsCapture (id - 1, ! panel.host.recordsCapture (id - 1));
    else
    {
        auto& o = panel.host.voiceOptions ();
        // The reference picks the option once, so the flip on the next line changes the option
        // itself and not a copy.
        bool& flag = id == 1 ? o.monNotes : id == 2 ? o.monExpr : o.monTrigs;
        flag = ! flag;
    }
    panel.syncOutputMatrix ();
    panel.repaint ();
}

} // namespace quirkstave
