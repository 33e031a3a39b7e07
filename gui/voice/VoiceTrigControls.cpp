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

double kitRate (InputRecorder& recorder) noexcept
{
    return std::max (recorder.getSampleRate (), 8000.0);
}
} // namespace

void VoiceSettingsComponent::buildTrigControls ()
{
    // Hits the engine recorded before this panel existed are not this panel's takes.
    lastHitSeq = host.voiceEngine ().teachSequence.load ();
    decisionSeqSeen = host.voiceEngine ().diagnosisSequence.load ();
    firedSeen = host.voiceEngine ().firedHits.load ();
    captureButton.onClick = [this] { toggleTriggerCapture (); };
    addChildComponent (captureButton);
    trigName.setTextToShowWhenEmpty ("trigger name", juce::Colour (0xff64748b));
    trigName.setFont (appBoldFont (12.0f));
    trigName.setColour (juce::TextEditor::textColourId, juce::Colour (0xffcbd5e1));
    trigName.setColour (juce::CaretComponent::caretColourId, juce::Colour (0xff22c55e));
    trigName.onTextChange = [this]
    {
        if (auto* pad = selectedPad ())
            pad->name = trigName.getText ();
        repaint (layout.page);
    };
    addChildComponent (trigName);
    for (int note = 24; note <= 84; ++note)
        noteBox.addItem (voicepanel::noteName (note) + "   " + juce::String (note), note);
    noteBox.setTooltip ("The MIDI note this trigger fires.");
    noteBox.onChange = [this]
    {
        if (auto* pad = selectedPad (); pad != nullptr && noteBox.getSelectedId () > 0)
            pad->note = noteBox.getSelectedId ();
        publishTriggerBank ();
    };
    addChildComponent (noteBox);
    velFromHit.setTooltip ("On, the takes' loudness spread becomes velocity - play softer, get a softer note. Off, "
                           "every hit fires at one fixed velocity, which is what you want for a sound that should "
                           "never vary.");
    velFromHit.onClick = [this]
    {
        if (auto* pad = selectedPad ())
            pad->vel = velFromHit.getToggleState ();
        publishTriggerBank ();
    };
    addChildComponent (velFromHit);
    for (int type = 0; type < 6; ++type)
        typeBox.addItem (triggerTypeName (type), type + 1);
    typeBox.setTooltip ("What KIND of sound this pad is. Auto reads it from the takes; the type sets how fast the pad "
                        "may fire, how the voice veto treats it, and the guard default.");
    typeBox.onChange = [this] { chooseTriggerType (typeBox.getSelectedId ()); };
    addChildComponent (typeBox);
    cutSelfToggle.setTooltip ("A new hit of THIS pad stops its own ringing tail. Off = tails overlap naturally. Pads "
                              "never cut each other.");
    cutSelfToggle.onClick = [this]
    {
        if (auto* pad = selectedPad ())
            pad->cutSelf = cutSelfToggle.getToggleState ();
        publishTriggerBank ();
    };
    addChildComponent (cutSelfToggle);
    for (auto* caption : {&trigInputCaption, &trigOutputCaption})
    {
        caption->setFont (appFont (11.0f));
        caption->setColour (juce::Label::textColourId, Theme::get ().textColour ().withAlpha (0.45f));
        caption->setInterceptsMouseClicks (false, false);
        addChildComponent (*caption);
    }
    kitLabel.setFont (appFont (11.0f));
    kitLabel.setJustificationType (juce::Justification::centredRight);
    kitLabel.setColour (juce::Label::textColourId, Theme::get ().textColour ().withAlpha (0.45f));
    addChildComponent (kitLabel);
    trigStatusLabel.setFont (appFont (10.0f));
    trigStatusLabel.setMinimumHorizontalScale (0.75f);
    addChildComponent (trigStatusLabel);
    addTriggerButton.onClick = [this] { addTriggerPad (); };
    addChildComponent (addTriggerButton);
    deleteTriggerButton.setTooltip ("Remove this trigger and its takes.");
    deleteTriggerButton.onClick = [this] { deleteSelectedPad (); };
    addChildComponent (deleteTriggerButton);
    clearTriggerButton.setTooltip ("Throw away this trigger's takes and start again.");
    clearTriggerButton.onClick = [this] { clearSelectedPad (); };
    addChildComponent (clearTriggerButton);
    saveKitButton.setTooltip ("Save the open kit (overwrites it). Right-click: Save as a new kit. Kits carry every "
                              "pad's teaching, settings, samples and take audio.");
    saveKitButton.onClick = [this]
    {
        if (! std::exchange (rightPresses.saveKitRightPress, false))
            saveOpenKit ();
    };
    saveKitButton.addMouseListener (&rightPresses, false);
    addChildComponent (saveKitButton);
    loadKitButton.onClick = [this] { chooseKitToLoad (); };
    addChildComponent (loadKitButton);
    sampleButton.setTooltip ("Assign a one-shot sample to this trigger. Stored in the kit; the built-in playback "
                             "engine is the next milestone, so for now the trigger fires its MIDI note and your synth "
                             "makes the sound.");
    sampleButton.onClick = [this] { choosePadSample (); };
    addChildComponent (sampleButton);
    configureKnob (guardKnob, 30.0, 250.0, 5.0, 80.0, " ms",
                   "Retrigger guard for THIS pad: after it fires it cannot fire again for this long. Ring-out and "
                   "reflections double-fire inside ~50 ms; the fastest deliberate vocal repeats (rolls) sit near "
                   "80-100 ms. Lower it for fast rolls, raise it if you get accidental doubles.");
    guardKnob.setVisible (false);
    guardKnob.addMouseListener (&rightPresses, false);
    guardKnob.onValueChange = [this]
    {
        if (auto* pad = selectedPad ())
            pad->guardMs = (float) guardKnob.getValue ();
        publishTriggerBank ();
    };
    for (juce::Component* c : trigPadControls ())
        c->setVisible (false);
    refreshCaptureButton ();
    updateKitNameLabel ();
    refreshPadControls ();
}

std::vector<juce::Component*> VoiceSettingsComponent::trigPadControls ()
{
    return {&captureButton,    &trigName,      &noteBox,          &velFromHit,          &typeBox,
            &cutSelfToggle,    &kitLabel,      &addTriggerButton, &deleteTriggerButton, &clearTriggerButton,
            &saveKitButton,    &loadKitButton, &guardKnob,        &sampleButton,        &trigInputCaption,
            &trigOutputCaption};
}

TriggerPad* VoiceSettingsComponent::selectedPad ()
{
    if (pads.empty ())
        return nullptr;
    return &pads[(size_t) juce::jlimit (0, (int) pads.size () - 1, selectedPadIndex)];
}

void VoiceSettingsComponent::selectPad (int index)
{
    selectedPadIndex = juce::jlimit (0, std::max (0, (int) pads.size () - 1), index);
    refreshPadControls ();
    repaint (layout.page);
}

void VoiceSettingsComponent::refreshPadControls ()
{
    auto* pad = selectedPad ();
    if (pad == nullptr)
        return;
    trigName.setText (pad->name, false);
    noteBox.setSelectedId (pad->note, quietly);
    velFromHit.setToggleState (pad->vel, quietly);
    guardKnob.setValue (pad->guardMs, quietly);
    const int guess = autoTriggerType (*pad);
    typeBox.changeItemText (1, guess > 0 ? juce::String ("Auto (") + triggerTypeName (guess) + ")" : "Auto");
    typeBox.setSelectedId (pad->type + 1, quietly);
    cutSelfToggle.setToggleState (pad->cutSelf, quietly);
    const juce::File sampleFile (juce::File::isAbsolutePath (pad->sample) ? juce::File (pad->sample) : juce::File ());
    sampleButton.setButtonText (pad->hasSample && sampleFile.existsAsFile ()
                                    ? sampleFile.getFileName ()
                                    : juce::String ("SMP - drop or click to load"));
    deleteTriggerButton.setEnabled (pads.size () >= 2);
    addTriggerButton.setEnabled ((int) pads.size () < maxTriggerPads);
}

void VoiceSettingsComponent::updateKitNameLabel ()
{
    kitLabel.setText (openKitFile == juce::File () ? juce::String ("Unsaved kit")
                                                   : openKitFile.getFileNameWithoutExtension (),
                      quietly);
}

void VoiceSettingsComponent::refreshCaptureButton ()
{
    captureButton.setButtonText (captureArmed ? juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xa0"))
                                              : juce::String (juce::CharPointer_UTF8 ("\xe2\x97\x8f")));
    captureButton.setColour (juce::TextButton::buttonColourId, juce::Colour (captureArmed ? 0xffef4444 : 0xff0f0f14));
    captureButton.setTooltip (captureArmed ? "Stop capturing"
                                           : "Arm, then play the selected trigger's sound - every hit lands as its "
                                             "own take");
}

void VoiceSettingsComponent::publishTriggerBank ()
{
    quirkstave::publishTriggerBank (host.voiceEngine (), pads, triggersActive.getToggleState ());
}

void VoiceSettingsComponent::chooseTriggerType (int id)
{
    auto* pad = selectedPad ();
    if (pad == nullptr || id < 1 || id - 1 == pad->type)
        return;
    pad->type = id - 1;
    if (pad->type != 0)
    {
        pad->guardMs = defaultGuardMs (pad->type);
        guardKnob.setValue (pad->guardMs, quietly);
    }
    publishTriggerBank ();
}

void VoiceSettingsComponent::addTriggerPad ()
{
    if ((int) pads.size () >= maxTriggerPads)
        return;
    TriggerPad pad;
    pad.name = "Trigger " + juce::String ((int) pads.size () + 1);
    pad.note = 38;
    pads.push_back (std::move (pad));
    selectedPadIndex = (int) pads.size () - 1;
    // The engine's slots follow the list: a new pad must reach it before it can fire.
    publishTriggerBank ();
    refreshPadControls ();
    resized ();
    repaint ();
}

void VoiceSettingsComponent::addRejectPad ()
{
    if ((int) pads.size () >= maxTriggerPads)
        return;
    TriggerPad pad;
    pad.name = "Reject";
    pad.type = 5;
    pad.vel = false;
    pads.push_back (std::move (pad));
    selectedPadIndex = (int) pads.size () - 1;
    publishTriggerBank ();
    refreshPadControls ();
    host.showNotice ("Reject pad added",
                     "Teach it 12 takes of your NOISES - typing, breathing, clicks. When it matches "
                     "one live, the system stays silent.");
    resized ();
    repaint ();
}

void VoiceSettingsComponent::deleteSelectedPad ()
{
    if (pads.size () < 2)
        return;
    const int index = juce::jlimit (0, (int) pads.size () - 1, selectedPadIndex);
    pads.erase (pads.begin () + index);
    selectedPadIndex = std::min (index, (int) pads.size () - 1);
    // A deleted pad must stop firing at once.
    publishTriggerBank ();
    refreshPadControls ();
    resized ();
    repaint ();
}

void VoiceSettingsComponent::clearSelectedPad ()
{
    auto* pad = selectedPad ();
    if (pad == nullptr)
        return;
    pad->takeCount = 0;
    pad->simLo = 1.0f;
    pad->tmplN = 0;
    pad->tmpl.fill (0.0f);
    for (auto& audio : pad->takeAudio)
        audio.setSize (0, 0);
    pad->takeHasAudio.fill (false);
    publishTriggerBank ();
    teachState.replaceTake = -1;
    refreshPadControls ();
    repaint (layout.page);
}

bool VoiceSettingsComponent::readKit (const juce::File& file)
{
    if (file == juce::File () || ! file.existsAsFile ())
        return false;
    const auto tree = readVoiceSetupXml (file);
    if (tree == nullptr || ! tree->getTagName ().equalsIgnoreCase ("QVKit"))
        return false;
    pads = readKitPads (*tree, kitRate (host.inputRecorder ()));
    selectedPadIndex = 0;
    openKitFile = file;
    updateKitNameLabel ();
    refreshPadControls ();
    publishTriggerBank ();
    for (size_t i = 0; i < pads.size (); ++i)
        if (juce::File::isAbsolutePath (pads[i].sample))
            loadPadSample ((int) i, juce::File (pads[i].sample));
    refreshPadControls ();
    resized ();
    repaint ();
    return true;
}

bool VoiceSettingsComponent::loadPadSample (int padIndex, const juce::File& file)
{
    if (padIndex < 0 || padIndex >= (int) pads.size () || file.isDirectory ())
        return false;
    auto& pad = pads[(size_t) padIndex];
    juce::AudioBuffer<float> audio;
    if (! loadPadSampleAudio (file, host.inputRecorder ().getSampleRate (), audio, pad.sampleWave))
        return false;
    pad.hasSample = true;
    if (auto* setup = host.voiceSetup ())
        setup->setTriggerSample (std::min (padIndex, 7), audio);
    repaint (layout.page);
    return true;
}

void VoiceSettingsComponent::choosePadSample ()
{
    kitChooser =
        std::make_unique<juce::FileChooser> ("Assign sample", juce::File (), "*.wav;*.aif;*.aiff;*.mp3;*.flac", true);
    kitChooser->launchAsync (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [safe = juce::Component::SafePointer<VoiceSettingsComponent> (this)] (const juce::FileChooser& fc)
        {
            auto* panel = safe.getComponent ();
            const auto file = fc.getResult ();
            auto* pad = panel != nullptr ? panel->selectedPad () : nullptr;
            if (pad == nullptr || ! file.existsAsFile ())
                return;
            pad->sample = file.getFullPathName ();
            panel->loadPadSample (panel->selectedPadIndex, file);
            panel->refreshPadControls ();
        });
}

bool VoiceSettingsComponent::saveKit (const juce::File& chosen)
{
    if (chosen == juce::File ())
        return false;
    const auto file = chosen.withFileExtension ("qvkit");
    juce::XmlElement root ("QVKit");
    writeKitTriggers (root, pads, kitRate (host.inputRecorder ()));
    const bool written = writeVoiceSetupXml (file, root);
    openKitFile = file;
    updateKitNameLabel ();
    if (written)
        host.showNotice ("Kit saved", file.getFileName ());
    return written;
}

void VoiceSettingsComponent::saveOpenKit ()
{
    if (openKitFile == juce::File () || ! openKitFile.getParentDirectory ().isDirectory ())
    {
        saveKitAs ();
        return;
    }
    juce::XmlElement root ("QVKit");
    writeKitTriggers (root, pads, kitRate (host.inputRecorder ()));
    if (writeVoiceSetupXml (openKitFile, root))
        host.showNotice ("Kit saved", openKitFile.getFileName ());
}

juce::File VoiceSettingsComponent::kitsFolder () const
{
    const auto profiles = voiceProfilesFolder ();
    if (profiles == juce::File ())
        return {};
    auto kits = profiles.getChildFile ("Kits");
    kits.createDirectory ();
    return kits;
}

void VoiceSettingsComponent::saveKitAs ()
{
    kitChooser =
        std::make_unique<juce::FileChooser> ("Save kit", kitsFolder ().getChildFile ("Kit.qvkit"), "*.qvkit", true);
    kitChooser->launchAsync (
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
            | juce::FileBrowserComponent::warnAboutOverwriting,
        [safe = juce::Component::SafePointer<VoiceSettingsComponent> (this)] (const juce::FileChooser& fc)
        {
            if (auto* panel = safe.getComponent ())
                panel->saveKit (fc.getResult ());
        });
}

void VoiceSettingsComponent::chooseKitToLoad ()
{
    kitChooser = std::make_unique<juce::FileChooser> ("Load kit", kitsFolder (), "*.qvkit", true);
    kitChooser->launchAsync (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [safe = juce::Component::SafePointer<VoiceSettingsComponent> (this)] (const juce::FileChooser& fc)
        {
            if (auto* panel = safe.getComponent ())
                panel->readKit (fc.getResult ());
        });
}

void VoiceSettingsComponent::toggleTriggerCapture ()
{
    captureArmed = ! captureArmed;
    if (captureArmed)
    {
        if (! host.isPreviewMonitorOn () && ! host.isMidiEffect ())
        {
            host.setVoiceInputActive (true);
            captureStartedInput = true;
        }
    }
    else if (std::exchange (captureStartedInput, false))
        host.setVoiceInputActive (false);
    refreshCaptureButton ();
    repaint (layout.page);
}

void VoiceSettingsComponent::teachTriggerTake ()
{
    auto& engine = host.voiceEngine ();
    engine.teachCapture = captureArmed;
    if (! captureArmed)
    {
        teachState.held.valid = false;
        return;
    }
    auto* pad = selectedPad ();
    TriggerHit hit;
    if (pad == nullptr || ! readTeachHit (engine, lastHitSeq, hit))
        return;
    const auto result = teachTriggerHit (*pad, teachState, hit);
    if (result.capturesAudio && result.take >= 0)
    {
        auto& audio = pad->takeAudio[(size_t) result.take];
        if (audio.getNumChannels () != 1 || audio.getNumSamples () != 24000)
            audio.setSize (1, 24000);
        host.inputRecorder ().copyRecentHitAudio (audio.getWritePointer (0), 24000);
        trimTakeAudio (audio);
        pad->takeHasAudio[(size_t) result.take] = true;
        if (result.kind != TriggerTeachResult::replaced)
            appendTriggerTeachLog (triggerTeachLogLine (*pad, result.take, juce::Time::getCurrentTime ()));
    }
    if (result.kind != TriggerTeachResult::heldBack)
        publishTriggerBank ();
    if (result.disarm && captureArmed)
        toggleTriggerCapture ();
    if (result.kind == TriggerTeachResult::finished || result.kind == TriggerTeachResult::full)
        refreshPadControls ();
    if (result.title.isNotEmpty ())
        host.showNotice (result.title, result.detail);
    repaint (layout.page);
}

int VoiceSettingsComponent::layoutTrigPads (juce::Rectangle<int>& area)
{
    const bool haveReject = std::any_of (pads.begin (), pads.end (), [] (const TriggerPad& p) { return p.type == 5; });
    const int padCount = std::min ((int) pads.size (), maxTriggerPads);
    const int cells = std::min (maxTriggerPads, padCount + 1 + (haveReject ? 0 : 1));
    const int rows = std::max (1, (cells + 3) / 4);
    const auto grid = area.removeFromTop (rows * px (52) + (rows - 1) * px (6));
    const int cellWidth = std::max (0, (grid.getWidth () - 3 * px (6)) / 4);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 4; ++c)
            layout.trigPadCells[(size_t) (r * 4 + c)] =
                juce::Rectangle<int> (grid.getX () + c * (cellWidth + px (6)), grid.getY () + r * (px (52) + px (6)),
                                      cellWidth, px (52))
                    .getIntersection (grid);
    layout.trigNewPadCell = padCount < cells ? layout.trigPadCells[(size_t) padCount] : juce::Rectangle<int> ();
    layout.trigRejectCell =
        ! haveReject && padCount + 1 < cells ? layout.trigPadCells[(size_t) padCount + 1] : juce::Rectangle<int> ();
    addTriggerButton.setBounds ({}); // the "+" cell adds a pad
    area.removeFromTop (px (6));

    layout.trigPadStatus = area.removeFromTop (px (26));
    area.removeFromTop (px (6));
    {
        auto row = area.removeFromTop (px (26));
        deleteTriggerButton.setBounds (row.removeFromRight (px (58)));
        row.removeFromRight (px (6));
        trigName.setBounds (row);
    }
    area.removeFromTop (px (6));

    // A captioned box: its caption across the top, the rest below for its controls.
    const auto belowCaption = [&] (juce::Rectangle<int> box, juce::Component& caption)
    {
        auto inside = box.reduced (std::min (px (6), box.getWidth () / 2), 0);
        inside.removeFromTop (px (2));
        caption.setBounds (inside.removeFromTop (px (14)));
        inside.removeFromTop (px (2));
        return inside;
    };
    layout.trigInputBox = area.removeFromTop (px (30) + px (26) + px (18) + px (6) + px (4));
    {
        auto in = belowCaption (layout.trigInputBox, trigInputCaption);
        auto row = in.removeFromTop (px (30));
        const auto guard = row.removeFromRight (px (52));
        guardKnob.setBounds (guard.withY (guard.getY () - px (2)).withHeight (px (50)));
        row.removeFromRight (px (10));
        captureButton.setBounds (row.removeFromLeft (px (34)));
        row.removeFromLeft (px (8));
        clearTriggerButton.setBounds (row.removeFromRight (px (52)));
        row.removeFromRight (px (8));
        layout.trigTakeStrip = row;
        in.removeFromTop (px (4));
        auto typeRow = in.removeFromTop (px (26));
        typeRow.removeFromRight (px (52) + px (10));
        const int typeWidth = std::min (typeRow.getWidth (), widestItemWidth (typeBox, 96));
        typeBox.setBounds (typeRow.withWidth (typeWidth).withSizeKeepingCentre (typeWidth, px (22)));
    }
    // The twelve take slots: 8 pixels high at every scale, after the "n/12" count.
    {
        auto strip = layout.trigTakeStrip.toFloat ();
        strip.removeFromLeft (std::min (strip.getWidth (), (float) px (52)));
        const float pitch = strip.getWidth () / (float) TriggerPad::maxTakes;
        const float top = std::floor (strip.getCentreY () - 4.0f);
        for (int i = 0; i < TriggerPad::maxTakes && pitch > (float) px (4); ++i)
        {
            const float start = strip.getX () + (float) i * pitch + (float) px (2);
            const float end = start + pitch - (float) px (4);
            layout.trigTakeSlots[(size_t) i] = juce::Rectangle<int> (
                (int) std::floor (start), (int) top, (int) std::ceil (end) - (int) std::floor (start), 8);
        }
    }
    area.removeFromTop (px (6));

    layout.trigOutputBox = area.removeFromTop (px (24) + px (20) + px (18) + px (6) + px (4));
    {
        auto out = belowCaption (layout.trigOutputBox, trigOutputCaption);
        auto row = out.removeFromTop (px (24));
        noteBox.setBounds (row.removeFromLeft (std::min (row.getWidth (), widestItemWidth (noteBox, 120))));
        row.removeFromLeft (px (4));
        sampleButton.setBounds (row);
        out.removeFromTop (px (4));
        auto toggles = out.removeFromTop (px (20));
        velFromHit.setBounds (toggles.removeFromLeft (px (126)));
        toggles.removeFromLeft (px (4));
        cutSelfToggle.setBounds (toggles.removeFromLeft (px (84)));
    }
    area.removeFromTop (px (8));
    {
        auto row = area.removeFromTop (px (22));
        saveKitButton.setBounds (row.removeFromLeft (px (74)));
        row.removeFromLeft (px (4));
        loadKitButton.setBounds (row.removeFromLeft (px (74)));
        row.removeFromLeft (px (8));
        kitLabel.setBounds (row);
    }
    refreshCaptureButton ();
    return rows;
}

juce::PopupMenu VoiceSettingsComponent::buildGuardMenu () const
{
    juce::PopupMenu menu;
    menu.addItem (1, "Set from your two fastest hits...");
    return menu;
}

void VoiceSettingsComponent::handleGuardMenu (int id)
{
    if (id != 1)
        return;
    auto& engine = host.voiceEngine ();
    engine.guardResultMs.exchange (-1.0f);
    engine.guardMeasuring.exchange (true);
    host.showNotice ("GUARD: play it", "Hit this pad TWICE, as fast as you would ever play.");
}

void VoiceSettingsComponent::RightPresses::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == &panel.saveKitButton)
    {
        saveKitRightPress = e.mods.isPopupMenu ();
        if (saveKitRightPress)
            panel.saveKitAs ();
        return;
    }
    if (! e.mods.isPopupMenu ())
        return;
    auto menu = panel.buildGuardMenu ();
    // As the route rows' menus: a menu is a window of its own and takes the panel's look only when handed it.
    menu.setLookAndFeel (&panel.getLookAndFeel ());
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (&panel.guardKnob),
                        [safe = juce::Component::SafePointer<VoiceSettingsComponent> (&panel)] (int result)
                        {
                            if (auto* p = safe.getComponent ())
                                p->handleGuardMenu (result);
                        });
}

void VoiceSettingsComponent::tickTriggerDiagnosis ()
{
    auto& engine = host.voiceEngine ();
    if (currentTab == trigTab && triggersActive.getToggleState ())
    {
        trigPulseAngle = std::fmod (trigPulseAngle + 0.21f, juce::MathConstants<float>::twoPi);
        // Only a pulse that shows asks for a repaint.
        if (const auto* pad = selectedPad (); captureArmed || (pad != nullptr && pad->takeCount == 0))
            repaint (layout.trigInputBox.getUnion (captureButton.getBounds ().expanded (px (6))));
    }
    // The guard measured from the user's two fastest hits.
    if (const float interval = engine.guardResultMs.load (); interval > 0.0f)
    {
        engine.guardResultMs.exchange (-1.0f);
        if (auto* pad = selectedPad ())
        {
            pad->guardMs = juce::jlimit (30.0f, 250.0f, 0.8f * interval);
            guardKnob.setValue (pad->guardMs, quietly);
            publishTriggerBank ();
            host.showNotice ("GUARD set from your hands",
                             juce::String ((int) std::nearbyint (interval)) + " ms between hits -> "
                                 + juce::String ((int) std::nearbyint (pad->guardMs)) + " ms guard.");
        }
    }
    else if (interval == -2.0f)
    {
        engine.guardResultMs.exchange (-1.0f);
        host.showNotice ("GUARD unchanged", "Didn't hear two hits - right-click the knob to retry.");
    }

    const bool onPage = currentTab == trigTab;
    if (const auto fired = engine.firedHits.load (); fired != firedSeen)
    {
        firedSeen = fired;
        firedPad = engine.lastMatchedPad.load ();
        firedFlashTicks = 5;
        if (onPage)
            repaint (layout.page);
    }
    else if (firedFlashTicks > 0 && --firedFlashTicks == 0 && onPage)
        repaint (layout.page);

    VoiceEngine::TriggerDiagnosis d;
    if (! readTriggerDecision (engine, decisionSeqSeen, d))
        return;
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
        repaint ();
}

void VoiceSettingsComponent::CaptureButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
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

void VoiceSettingsComponent::paintTrigPads (juce::Graphics& g)
{
    const float s = panelScale;
    const float p = 0.5f + 0.5f * std::sin (trigPulseAngle);
    const auto* pad = selectedPad ();
    const bool untaught = pad != nullptr && pad->takeCount == 0;
    const float corner = (float) px (5);
    for (const auto& box : {layout.trigInputBox, layout.trigOutputBox})
        if (! box.isEmpty ())
        {
            g.setColour (juce::Colour (0x10ffffff));
            g.fillRoundedRectangle (box.toFloat (), corner);
        }
    // The pulse that invites arming an untaught pad, on its card and around the capture button.
    if (! layout.trigInputBox.isEmpty () && untaught && ! captureArmed)
    {
        g.setColour (juce::Colour (0xff22c55e).withAlpha (0.25f + 0.35f * p));
        g.drawRoundedRectangle (layout.trigInputBox.toFloat ().reduced (0.75f * s), corner, 1.6f * s);
    }
    if (const auto button = captureButton.getBounds ().toFloat ();
        ! button.isEmpty () && ! layout.trigInputBox.isEmpty () && captureButton.isVisible ())
    {
        if (captureArmed)
        {
            g.setColour (juce::Colour (0xffef4444).withAlpha (0.2f + 0.25f * p));
            g.fillRoundedRectangle (button.expanded ((float) px (3)), (float) px (6));
        }
        else if (untaught)
        {
            g.setColour (juce::Colour (0xff22c55e).withAlpha (0.3f + 0.4f * p));
            g.drawRoundedRectangle (button.expanded ((float) px (2)), (float) px (6), 1.6f * s);
        }
    }
    paintTrigHeader (g);
    for (int i = 0; i < (int) layout.trigPadCells.size (); ++i)
        paintTrigPadCell (g, i);
    paintTakeStrip (g);
}

void VoiceSettingsComponent::paintTrigHeader (juce::Graphics& g)
{
    if (layout.trigPadStatus.isEmpty () || layout.trigPadCells[0].isEmpty ())
        return;
    auto line = layout.trigPadStatus.reduced (std::min (px (2), layout.trigPadStatus.getWidth () / 2), 0);
    const auto upper = line.removeFromTop (line.getHeight () / 2);
    const auto* pad = selectedPad ();
    if (captureArmed && pad != nullptr)
    {
        g.setFont (appBoldFont (10.0f));
        g.setColour (accent ());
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
    g.setColour (lastHitReadout.startsWith ("FIRED") ? accent () : juce::Colour (0xff94a3b8));
    g.drawText (lastHitReadout, upper, juce::Justification::centredLeft, true);
    if (lastHitAdvice.isNotEmpty ())
    {
        g.setColour (juce::Colour (0xff8b97a8));
        g.drawText (lastHitAdvice, line, juce::Justification::centredLeft, true);
    }
}

void VoiceSettingsComponent::paintTrigPadCell (juce::Graphics& g, int i)
{
    const auto cellBounds = layout.trigPadCells[(size_t) i];
    if (cellBounds.isEmpty ())
        return;
    const float s = panelScale;
    const auto cell = cellBounds.toFloat ();
    const float corner = (float) px (5);
    const juce::Colour red (0xffef4444);
    const int padCount = std::min ((int) pads.size (), maxTriggerPads);
    auto inner = cell.reduced ((float) px (7), (float) px (5));
    const auto nameRow = inner.withHeight (std::min (inner.getHeight (), (float) px (16)));
    const auto footRow = inner.withTop (inner.getBottom () - std::min (inner.getHeight (), (float) px (11)));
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
            g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, (float) firedFlashTicks * 0.1f)));
            g.fillRoundedRectangle (cell, corner);
        }
        if (pad.hasSample)
        {
            // The sample's outline along the foot of the cell.
            const float band = (float) px (10), bandBottom = cell.getBottom () - (float) px (6);
            const float step = inner.getWidth () / 48.0f;
            g.setColour (accent ().withAlpha (0.35f));
            for (size_t k = 0; k < pad.sampleWave.size (); ++k)
            {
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
    if (cellBounds == layout.trigNewPadCell)
    {
        g.setColour (juce::Colour (0xff10141b));
        g.fillRoundedRectangle (cell, corner);
        dashedOutline (juce::Colour (0xff2a3240));
        g.setFont (appBoldFont (13.0f));
        g.setColour (juce::Colour (0xff64748b));
        g.drawText ("+", cell, juce::Justification::centred, false);
    }
    else if (cellBounds == layout.trigRejectCell)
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

void VoiceSettingsComponent::paintTakeStrip (juce::Graphics& g)
{
    if (layout.trigTakeStrip.isEmpty ())
        return;
    const float s = panelScale;
    const auto* pad = selectedPad ();
    const int n = pad != nullptr ? juce::jlimit (0, TriggerPad::maxTakes, pad->takeCount) : 0;
    const auto strip = layout.trigTakeStrip;
    g.setFont (appFont (10.0f));
    g.setColour (juce::Colour (0xff8b97a8));
    g.drawText (juce::String (n) + "/" + "12", strip.withWidth (std::min (strip.getWidth (), px (52))),
                juce::Justification::centredLeft, true);
    const auto look =
        takeStripLook (pads, pads.empty () ? -1 : juce::jlimit (0, (int) pads.size () - 1, selectedPadIndex));
    const auto amber = juce::Colour (0xffd7a44a);
    for (int i = 0; i < TriggerPad::maxTakes; ++i)
    {
        const auto slot = layout.trigTakeSlots[(size_t) i].toFloat ();
        if (slot.isEmpty ())
            continue;
        const auto& take = look[(size_t) i];
        if (i < n)
        {
            g.setColour (
                amber.interpolatedWith (accent (), take.consistency).withAlpha (0.35f + 0.55f * take.consistency));
            g.fillRoundedRectangle (slot, 2.0f * s);
        }
        const auto edge = slot.reduced (0.5f);
        if (i == teachState.replaceTake && captureArmed)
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

bool VoiceSettingsComponent::handleTrigPress (juce::Point<int> at, bool popup)
{
    if (layout.trigNewPadCell.contains (at))
    {
        addTriggerPad ();
        return true;
    }
    if (layout.trigRejectCell.contains (at))
    {
        addRejectPad ();
        return true;
    }
    if (auto* pad = selectedPad ())
        for (int i = 0; i < pad->takeCount && i < TriggerPad::maxTakes; ++i)
            if (layout.trigTakeSlots[(size_t) i].expanded (px (3)).contains (at))
            {
                if (popup)
                {
                    // A right click plays the take back instead of replacing it.
                    const auto& audio = pad->takeAudio[(size_t) i];
                    if (audio.getNumSamples () > 0)
                        if (auto* setup = host.voiceSetup ())
                            setup->auditionTriggerAudio (audio);
                    return true;
                }
                // The next hit replaces just that take.
                teachState.replaceTake = i;
                if (! captureArmed)
                    toggleTriggerCapture ();
                host.showNotice ("Redo take " + juce::String (i + 1),
                                 "Play the sound once - it replaces just that take.");
                repaint (layout.page);
                return true;
            }
    for (size_t i = 0; i < pads.size () && i < layout.trigPadCells.size (); ++i)
        if (layout.trigPadCells[i].contains (at))
        {
            selectPad ((int) i);
            return true;
        }
    return false;
}

juce::PopupMenu VoiceSettingsComponent::buildTriggerOutputMenu (int row) const
{
    const auto& o = host.voiceOptions ();
    const bool record = row == 0;
    juce::PopupMenu menu;
    menu.addItem (1, "Notes", true, record ? host.recordsCapture (0) : o.monNotes);
    menu.addItem (2, "Expression", true, record ? host.recordsCapture (1) : o.monExpr);
    menu.addItem (3, "Trigger hits", true, record ? host.recordsCapture (2) : o.monTrigs);
    return menu;
}

void VoiceSettingsComponent::showTriggerOutputMenu (int row, juce::Rectangle<int> area)
{
    juce::WeakReference<VoiceSettingsComponent> self (this);
    buildTriggerOutputMenu (row).showMenuAsync (
        juce::PopupMenu::Options ().withTargetScreenArea (localAreaToGlobal (area)),
        [self, row] (int id)
        {
            if (auto* panel = self.get ())
                panel->applyOutputMenuChoice (row, id);
        });
}

void VoiceSettingsComponent::applyOutputMenuChoice (int row, int id)
{
    if (id < 1 || id > 3)
        return;
    if (row == 0)
        host.setRecordsCapture (id - 1, ! host.recordsCapture (id - 1));
    else
    {
        auto& o = host.voiceOptions ();
        bool& flag = id == 1 ? o.monNotes : id == 2 ? o.monExpr : o.monTrigs;
        flag = ! flag;
    }
    syncOutputMatrix ();
    repaint ();
}

} // namespace quirkstave
