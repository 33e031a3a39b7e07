#include "gui/voice/VoiceSettingsComponent.h"

#include <cmath>

namespace quirkstave
{
namespace
{
constexpr auto quietly = juce::dontSendNotification;

double levelToDb (float level) noexcept
{
    return level <= 0.0f ? -60.0 : std::max (-60.0, 20.0 * std::log10 ((double) level));
}
} // namespace

void VoiceSettingsComponent::buildSetupControls ()
{
    auto* setup = host.voiceSetup ();

    presetSave.setTooltip ("Save the whole panel as a preset - what it does, not who is singing.\nNot saved: mic gain, "
                           "calibration, song key, record armed.\nTIP: so switching presets never changes your levels "
                           "or your key.");
    presetSave.onClick = [this]
    {
        if (auto* s = host.voiceSetup ())
            s->saveVoicePresetAs ();
    };
    presetBox.setTooltip ("Load a preset: every tab at once.\nLeaves alone: your mic gain, your calibration, the song "
                          "key, and whether record is armed.");
    presetFiles.clear ();
    if (setup != nullptr)
        presetFiles = setup->voicePresetFiles ();
    for (int i = 0; i < presetFiles.size (); ++i)
        presetBox.addItem (presetFiles[i].getFileNameWithoutExtension (), i + 1);
    presetBox.onChange = [this]
    {
        const int index = presetBox.getSelectedItemIndex ();
        auto* s = host.voiceSetup ();
        if (s == nullptr || index < 0 || index >= presetFiles.size ())
            return;
        // Loading rebuilds this panel: it runs after this handler has returned.
        s->loadVoicePresetLater (presetFiles[index]);
    };

    profileBox.setTooltip ("Whose voice the jaw/tongue axes are scaled to. Factory entries are published population "
                           "averages - a reasonable start, and a sanity reference. Calibrating measures YOUR mouth, "
                           "which is always better.");
    profileBox.onChange = [this] { chooseProfile (profileBox.getSelectedId ()); };
    profileNameField.setTextToShowWhenEmpty ("profile name", juce::Colour (0xff64748b));
    addChildComponent (profileNameField);
    addChildComponent (deleteProfileButton);
    deleteProfileButton.onClick = [this] { deleteSelectedProfile (); };

    saveAsButton.setTooltip ("Save this calibration, choosing the name in the profiles folder - keep the name to "
                             "overwrite, type a new one to add. Profiles are ordinary files; rename or delete them "
                             "there, then SCAN.");
    saveAsButton.onClick = [this] { chooseProfileSaveFile (); };
    scanButton.setTooltip ("Re-read the profiles folder. Use after adding, renaming or deleting files there yourself.");
    scanButton.onClick = [this]
    {
        refreshProfileList ();
        updateCalibrationStatus ();
    };
    resetButton.setTooltip ("Clear every measurement and start over, exactly as this tab looks the first time it is "
                            "opened. Your SAVED profiles are not touched - they stay in the folder and in the list, so "
                            "pick one to come back.");
    resetButton.onClick = [this] { resetCalibration (); };
    for (auto* b : {&saveAsButton, &scanButton, &resetButton, &calibrateButton, &walkButton})
        b->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    refreshProfileList ();
    updateCalibrationStatus ();
}

void VoiceSettingsComponent::refreshProfileList ()
{
    auto* setup = host.voiceSetup ();
    profileNames = setup != nullptr ? setup->voiceProfiles ().list () : juce::StringArray ();
    profileBox.clear (quietly);
    profileBox.setTextWhenNothingSelected ("Calibration...");
    profileBox.addSectionHeading ("Typical voices");
    for (int id = 1; id <= 5; ++id)
        profileBox.addItem (factoryVoiceName (id), id);
    if (! profileNames.isEmpty ())
    {
        profileBox.addSeparator ();
        profileBox.addSectionHeading ("Calibrated");
        for (int i = 0; i < profileNames.size (); ++i)
            if (profileNames[i].isNotEmpty ())
                profileBox.addItem (profileNames[i], 100 + i);
    }
    if (setup == nullptr)
        return;
    const auto& name = setup->currentVoiceProfile ().name;
    // A user profile named like a built-in voice is the one in use.
    if (const int user = profileNames.indexOf (name); user >= 0 && name.isNotEmpty ())
        profileBox.setSelectedId (100 + user, quietly);
    else if (const int factory = factoryVoiceId (name); factory > 0)
        profileBox.setSelectedId (factory, quietly);
    else
        profileBox.setSelectedId (0, quietly);
    profileNameField.setText (name, false);
}

void VoiceSettingsComponent::chooseProfile (int id)
{
    auto* setup = host.voiceSetup ();
    if (id < 1 || setup == nullptr)
        return;
    auto& store = setup->voiceProfiles ();
    if (id >= 100)
    {
        const int index = id - 100;
        if (index < profileNames.size ())
            setup->loadVoiceProfile (profileNames[index]);
    }
    else
    {
        // Ids past the list are the last built-in voice.
        auto factory = factoryVoiceProfile (std::min (id, 5));
        setup->currentVoiceProfile ().moveAssign (factory);
        store.apply ();
        store.keepCurrent ();
    }
    refreshLevelControlsFromProfile ();
    syncSetupFromProfile ();
    updateCalibrationStatus ();
}

void VoiceSettingsComponent::refreshLevelControlsFromProfile ()
{
    auto& engine = host.voiceEngine ();
    if (auto* setup = host.voiceSetup ())
        profileNameField.setText (setup->currentVoiceProfile ().name, false);
    gateOnKnob.setValue (levelToDb (engine.gateOn.load ()), quietly);
    gateOffKnob.setValue (levelToDb (engine.gateOff.load ()), quietly);
    quietKnob.setValue (engine.rangeQuietDb.load (), quietly);
    fullKnob.setValue (engine.rangeFullDb.load (), quietly);
    gainKnob.setValue (host.inputRecorder ().conditioning.inputGainDb.load (), quietly);
}

void VoiceSettingsComponent::deleteSelectedProfile ()
{
    auto* setup = host.voiceSetup ();
    const int id = profileBox.getSelectedId ();
    if (setup == nullptr || id < 100 || id - 100 >= profileNames.size ())
        return;
    setup->voiceProfiles ().remove (profileNames[id - 100]);
    refreshProfileList ();
    updateCalibrationStatus ();
}

void VoiceSettingsComponent::chooseProfileSaveFile ()
{
    auto* setup = host.voiceSetup ();
    if (setup == nullptr)
        return;
    auto name = profileNameField.getText ().trim ();
    if (name.isEmpty ())
        name = "Voice " + juce::Time::getCurrentTime ().formatted ("%Y-%m-%d %H%M");
    const auto start = setup->voiceProfiles ().getFolder ().getChildFile (cleanVoiceProfileName (name) + ".qvc");
    setup->chooseProfileFile (start,
                              [safe = juce::Component::SafePointer<VoiceSettingsComponent> (this)] (juce::File file)
                              {
                                  auto* panel = safe.getComponent ();
                                  if (panel == nullptr)
                                      return;
                                  if (file == juce::File ())
                                  {
                                      panel->host.showNotice ("Not saved", "SAVE at the bottom keeps this calibration "
                                                                           "as a profile whenever you want.");
                                      return;
                                  }
                                  panel->saveCalibrationProfile (file);
                              });
}

void VoiceSettingsComponent::saveCalibrationProfile (const juce::File& file)
{
    auto* setup = host.voiceSetup ();
    if (setup == nullptr)
        return;
    // The profile keeps the chosen name; it is stored in the profiles folder under that name. A
    // name with nothing legal left, or a failed write, saves nothing and says nothing.
    if (! setup->voiceProfiles ().saveAs (file.getFileNameWithoutExtension ()))
        return;
    refreshProfileList ();
    updateCalibrationStatus ();
    host.showNotice ("Profile saved", setup->currentVoiceProfile ().name);
}

void VoiceSettingsComponent::resetCalibration ()
{
    auto* setup = host.voiceSetup ();
    if (setup == nullptr)
        return;
    guidedSetup.resetCalibration ();
    walkButton.setButtonText (guidedSetup.startButtonText ());
    refreshProfileList ();
    updateCalibrationStatus ();
    host.showNotice ("Calibration cleared", "Back to a first-run setup. Saved profiles are still in the list.");
    setTab (currentTab);
}

juce::String VoiceSettingsComponent::calibrationStatusText (const VoiceProfile& p)
{
    if (! p.hasAllVowels ())
        return "No voice profile - CALIBRATE measures your own formant range";
    float f1Low = 1.0e9f, f1High = 0.0f, f2Low = 1.0e9f, f2High = 0.0f;
    int templates = 0;
    for (const auto& v : p.vowels)
    {
        f1Low = std::min (f1Low, v.f1), f1High = std::max (f1High, v.f1);
        f2Low = std::min (f2Low, v.f2), f2High = std::max (f2High, v.f2);
        for (const auto& shape : v.shapes)
        {
            float weight = 0.0f;
            for (float x : shape.v)
                weight += std::abs (x);
            templates += shape.reps > 0 && weight > 0.0f ? 1 : 0;
        }
    }
    const auto whole = [] (float hz) { return juce::String ((int) hz); };
    return "F1 " + whole (f1Low / 1.12f) + "-" + whole (f1High * 1.12f) + "  F2 " + whole (f2Low / 1.12f) + "-"
           + whole (f2High * 1.12f) + " Hz  |  "
           + (templates > 0 ? juce::String (templates) + " tmpl" : juce::String ("no tmpl"))
           + (p.haveLevels ? "  floor " + juce::String (juce::roundToInt (p.noiseFloorDb)) + " dB"
                           : juce::String ("  no level cal"));
}

void VoiceSettingsComponent::updateCalibrationStatus ()
{
    auto& calibrator = host.voiceCalibrator ();
    juce::String text;
    if (calibrator.isRunning ())
    {
        calibrateButton.setButtonText ("CANCEL");
        text = calNoInputTicks < 7 ? calibrator.stepText () : juce::String ("No input - check the mic below");
    }
    else
    {
        calibrateButton.setButtonText ("CALIBRATE");
        if (auto* setup = host.voiceSetup ())
            text = calibrationStatusText (setup->currentVoiceProfile ());
        else
            text = calibrationStatusText (setupBridge.ownProfile);
    }
    if (calStatus.getText () != text)
        calStatus.setText (text, quietly);
}

void VoiceSettingsComponent::applyFinishedCalibration ()
{
    auto& calibrator = host.voiceCalibrator ();
    auto* setup = host.voiceSetup ();
    if (setup == nullptr || calibrator.step.load () != VoiceCalibrator::finished || ! calibrator.profileReady.load ())
        return;
    auto measured = calibrator.getProfile ();
    if (! calibrator.markApplied ())
        return;
    auto& current = setup->currentVoiceProfile ();
    const auto name = current.name;
    current = measured;
    current.name = name;
    setup->voiceProfiles ().apply ();
    setup->voiceProfiles ().keepCurrent ();
    refreshProfileList ();
    refreshLevelControlsFromProfile ();
    // The name SAVE AS proposes for a fresh measurement.
    if (profileNameField.getText ().isEmpty ())
        profileNameField.setText ("My Voice", false);
    syncSetupFromProfile ();
    updateCalibrationStatus ();
}

} // namespace quirkstave
