/*
 * Builds the preset, profile and calibration controls and keeps them in step with the current
 * voice profile. A choice in a box, a deleted or saved profile, or a finished measurement goes
 * through the host's VoiceSetupActions to the profile store, and the controls then re-read the
 * result from the profile, the engine and the recorder. The boxes carry list positions, so
 * presetFiles and profileNames must match what was last put into them. The no-input counter kept
 * by tickCalibrationInput decides which text updateCalibrationStatus shows. When the host has no
 * VoiceSetupActions, the actions that need it return without doing anything.
 */
#include "gui/voice/PanelMath.h"
#include "gui/voice/VoiceSettingsComponent.h"

#include <cmath>
#include <cstring>

namespace quirkstave
{
namespace
{
constexpr auto quietly = juce::dontSendNotification;

// Turns a linear level into decibels for the gate knobs, with -60 as the floor: 0.1 gives -20,
// while 0.0001 would be -80 and gives -60. Zero and negative levels are answered first, because
// the logarithm has no finite value there.
double levelToDb (float level) noexcept
{
    return level <= 0.0f ? -60.0 : std::max (-60.0, 20.0 * std::log10 ((double) level));
}
} // namespace

// Meant to run once per panel, since preset items are appended without clearing the box first. The
// handlers ask the host for its actions at the moment of use instead of keeping the pointer
// fetched here.
void VoicePanelCalib::buildSetupControls ()
{
    auto* setup = panel.host.voiceSetup ();

    panel.controls.presetSave.setTooltip (
        "Save the whole panel as a preset - what it does, not who is singing.\nNot saved: mic gain, "
        "calibration, song key, record armed.\nTIP: so switching presets never changes your levels "
        "or your key.");
    panel.controls.presetSave.onClick = [this]
    {
        if (auto* s = panel.host.voiceSetup ())
            s->saveVoicePresetAs ();
    };
    panel.controls.presetBox.setTooltip (
        "Load a preset: every tab at once.\nLeaves alone: your mic gain, your calibration, the song "
        "key, and whether record is armed.");
    presetFiles.clear ();
    if (setup != nullptr)
        presetFiles = setup->voicePresetFiles ();
    // Items go in with the order of presetFiles, so the selected item index in onChange is also
    // the index into that array. Ids start at 1 because a JUCE ComboBox keeps 0 for "nothing
    // selected".
    for (int i = 0; i < presetFiles.size (); ++i)
        panel.controls.presetBox.addItem (presetFiles[i].getFileNameWithoutExtension (), i + 1);
    panel.controls.presetBox.onChange = [this]
    {
        const int index = panel.controls.presetBox.getSelectedItemIndex ();
        auto* s = panel.host.voiceSetup ();
        if (s == nullptr || index < 0 || index >= presetFiles.size ())
            return;
        // Loading rebuilds this panel: it runs after this handler has returned.
        s->loadVoicePresetLater (presetFiles[index]);
    };

    panel.controls.profileBox.setTooltip (
        "Whose voice the jaw/tongue axes are scaled to. Factory entries are published population "
        "averages - a reasonable start, and a sanity reference. Calibrating measures YOUR mouth, "
        "which is always better.");
    panel.controls.profileBox.onChange = [this] { chooseProfile (panel.controls.profileBox.getSelectedId ()); };
    profileNameField.setTextToShowWhenEmpty ("profile name", juce::Colour (0xff64748b));
    panel.addChildComponent (profileNameField);
    panel.addChildComponent (deleteProfileButton);
    deleteProfileButton.onClick = [this] { deleteSelectedProfile (); };

    panel.controls.saveAsButton.setTooltip (
        "Save this calibration, choosing the name in the profiles folder - keep the name to "
        "overwrite, type a new one to add. Profiles are ordinary files; rename or delete them "
        "there, then SCAN.");
    panel.controls.saveAsButton.onClick = [this] { panel.chooseProfileSaveFile (); };
    panel.controls.scanButton.setTooltip (
        "Re-read the profiles folder. Use after adding, renaming or deleting files there yourself.");
    panel.controls.scanButton.onClick = [this]
    {
        panel.refreshProfileList ();
        panel.updateCalibrationStatus ();
    };
    panel.controls.resetButton.setTooltip (
        "Clear every measurement and start over, exactly as this tab looks the first time it is "
        "opened. Your SAVED profiles are not touched - they stay in the folder and in the list, so "
        "pick one to come back.");
    panel.controls.resetButton.onClick = [this] { panel.resetCalibration (); };
    for (auto* b : {&panel.controls.saveAsButton, &panel.controls.scanButton, &panel.controls.resetButton,
                    &panel.controls.calibrateButton, &panel.controls.walkButton})
        b->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    panel.refreshProfileList ();
    panel.updateCalibrationStatus ();
}

// Rebuilds the box from the store and selects the entry whose name the current profile carries.
// Ids tell the two groups apart: 1..5 are the built-in voices, 100 + i is profileNames[i], so the
// third named profile has id 102. Everything is set quietly; a notification here would run
// chooseProfile and load a profile again.
void VoicePanelCalib::refreshProfileList ()
{
    auto* setup = panel.host.voiceSetup ();
    profileNames = setup != nullptr ? setup->voiceProfiles ().list () : juce::StringArray ();
    panel.controls.profileBox.clear (quietly);
    panel.controls.profileBox.setTextWhenNothingSelected ("Calibration...");
    panel.controls.profileBox.addSectionHeading ("Typical voices");
    for (int id = 1; id <= 5; ++id)
        panel.controls.profileBox.addItem (factoryVoiceName (id), id);
    if (! profileNames.isEmpty ())
    {
        panel.controls.profileBox.addSeparator ();
        panel.controls.profileBox.addSectionHeading ("Calibrated");
        // An empty name is skipped but still uses up its number, so id - 100 stays a valid index
        // into profileNames.
        for (int i = 0; i < profileNames.size (); ++i)
            if (profileNames[i].isNotEmpty ())
                panel.controls.profileBox.addItem (profileNames[i], 100 + i);
    }
    if (setup == nullptr)
        return;
    const auto& name = setup->currentVoiceProfile ().name;
    // A user profile named like a built-in voice is the one in use.
    if (const int user = profileNames.indexOf (name); user >= 0 && name.isNotEmpty ())
        panel.controls.profileBox.setSelectedId (100 + user, quietly);
    else if (const int factory = factoryVoiceId (name); factory > 0)
        panel.controls.profileBox.setSelectedId (factory, quietly);
    else
        panel.controls.profileBox.setSelectedId (0, quietly);
    profileNameField.setText (name, false);
}

// Handles an id from profileBox: 0 means no selection and is ignored, 100 and up loads a named
// profile, and the rest copies a built-in voice into the current profile.
void VoicePanelCalib::chooseProfile (int id)
{
    auto* setup = panel.host.voiceSetup ();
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
    // The level knobs are read back from the engine, so this has to come after the profile has
    // been loaded or applied above.
    refreshLevelControlsFromProfile ();
    panel.syncSetupFromProfile ();
    panel.updateCalibrationStatus ();
}

// Shows what the engine, recorder and profile now hold. The gate thresholds are stored as linear
// levels and need converting; the floor, ceiling and input gain are already in decibels. The quiet
// updates keep the knobs' own handlers from writing a clamped or rounded value back.
void VoicePanelCalib::refreshLevelControlsFromProfile ()
{
    auto& engine = panel.host.voiceEngine ();
    if (auto* setup = panel.host.voiceSetup ())
        profileNameField.setText (setup->currentVoiceProfile ().name, false);
    panel.controls.gateOnKnob.setValue (levelToDb (engine.gateOn.load ()), quietly);
    panel.controls.gateOffKnob.setValue (levelToDb (engine.gateOff.load ()), quietly);
    panel.controls.quietKnob.setValue (engine.levelFloorDb.load (), quietly);
    panel.controls.fullKnob.setValue (engine.levelCeilDb.load (), quietly);
    panel.controls.gainKnob.setValue (panel.host.inputRecorder ().conditioning.inputGainDb.load (), quietly);
}

// Ids below 100 are built-in voices or no selection, and neither can be deleted.
void VoicePanelCalib::deleteSelectedProfile ()
{
    auto* setup = panel.host.voiceSetup ();
    const int id = panel.controls.profileBox.getSelectedId ();
    if (setup == nullptr || id < 100 || id - 100 >= profileNames.size ())
        return;
    setup->voiceProfiles ().remove (profileNames[id - 100]);
    panel.refreshProfileList ();
    panel.updateCalibrationStatus ();
}

// Proposes a file named after the name field, or after the current time when the field is blank,
// and leaves the saving to saveCalibrationProfile once a file is chosen.
void VoicePanelCalib::chooseProfileSaveFile ()
{
    auto* setup = panel.host.voiceSetup ();
    if (setup == nullptr)
        return;
    auto name = profileNameField.getText ().trim ();
    if (name.isEmpty ())
        name = "Voice " + juce::Time::getCurrentTime ().formatted ("%Y-%m-%d %H%M");
    const auto start = setup->voiceProfiles ().getFolder ().getChildFile (cleanVoiceProfileName (name) + ".qvc");
    setup->chooseProfileFile (start,
                              [safe = juce::Component::SafePointer<VoiceSettingsComponent> (&panel)] (juce::File file)
                              {
                                  // The chooser answers later, when the panel may already be gone;
                                  // the SafePointer is then null and nothing is touched.
                                  auto* alive = safe.getComponent ();
                                  if (alive == nullptr)
                                      return;
                                  if (file == juce::File ())
                                  {
                                      alive->host.showNotice ("Not saved", "SAVE at the bottom keeps this calibration "
                                                                           "as a profile whenever you want.");
                                      return;
                                  }
                                  alive->saveCalibrationProfile (file);
                              });
}

void VoicePanelCalib::saveCalibrationProfile (const juce::File& file)
{
    auto* setup = panel.host.voiceSetup ();
    if (setup == nullptr)
        return;
    // The profile keeps the chosen name; it is stored in the profiles folder under that name. A
    // name with nothing legal left, or a failed write, saves nothing and says nothing.
    if (! setup->voiceProfiles ().saveAs (file.getFileNameWithoutExtension ()))
        return;
    panel.refreshProfileList ();
    panel.updateCalibrationStatus ();
    panel.host.showNotice ("Profile saved", setup->currentVoiceProfile ().name);
}

void VoicePanelCalib::resetCalibration ()
{
    auto* setup = panel.host.voiceSetup ();
    if (setup == nullptr)
        return;
    panel.guide.guidedSetup.resetCalibration ();
    panel.controls.walkButton.setButtonText (panel.guide.guidedSetup.startButtonText ());
    panel.refreshProfileList ();
    panel.updateCalibrationStatus ();
    panel.host.showNotice ("Calibration cleared", "Back to a first-run setup. Saved profiles are still in the list.");
    panel.setTab (panel.currentTab);
}

// Builds the one-line summary of a profile: formant ranges, number of usable templates and noise
// floor. The ranges need all the vowels, so an incomplete profile gets the invitation to calibrate
// instead, and the extreme start values below never reach the text.
juce::String VoicePanelCalib::calibrationStatusText (const VoiceProfile& p)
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
            // Absolute values are summed so that positive and negative entries can't cancel: 0.5
            // and -0.5 weigh 1, not 0. A shape counts as a template when it has repetitions and is
            // not all zeros.
            for (float x : shape.v)
                weight += std::abs (x);
            templates += shape.reps > 0 && weight > 0.0f ? 1 : 0;
        }
    }
    const auto whole = [] (float hz) { return juce::String ((int) hz); };
    // The measured extremes are widened by a factor of 1.12 at both ends and cut to whole hertz: a
    // lowest F1 of 300 shows as 267, a highest of 710 as 795.
    return "F1 " + whole (f1Low / 1.12f) + "-" + whole (f1High * 1.12f) + "  F2 " + whole (f2Low / 1.12f) + "-"
           + whole (f2High * 1.12f) + " Hz  |  "
           + (templates > 0 ? juce::String (templates) + " tmpl" : juce::String ("no tmpl"))
           + (p.haveLevels ? "  floor " + voicepanel::formatGeneral (p.noiseFloorDb) + " dB"
                           : juce::String ("  no level cal"));
}

// Sets the CALIBRATE/CANCEL caption and the status text together, so both follow the calibrator's
// running state.
void VoicePanelCalib::updateCalibrationStatus ()
{
    auto& calibrator = panel.host.voiceCalibrator ();
    juce::String text;
    if (calibrator.isRunning ())
    {
        panel.controls.calibrateButton.setButtonText ("CANCEL");
        // Seven unchanged levels in a row replace the step text with the microphone hint, which at
        // 30 ticks a second is about a quarter of a second.
        text = calNoInputTicks < 7 ? calibrator.stepText () : juce::String ("No input - check the mic below");
    }
    else
    {
        panel.controls.calibrateButton.setButtonText ("CALIBRATE");
        if (auto* setup = panel.host.voiceSetup ())
            text = calibrationStatusText (setup->currentVoiceProfile ());
        else
            text = calibrationStatusText (panel.guide.setupBridge.ownProfile);
    }
    if (panel.controls.calStatus.getText () != text)
        panel.controls.calStatus.setText (text, quietly);
}

// Takes over a finished measurement once. It does nothing until the calibrator has both reached
// its finished step and flagged the profile as ready, so it can be called repeatedly.
void VoicePanelCalib::applyFinishedCalibration ()
{
    auto& calibrator = panel.host.voiceCalibrator ();
    auto* setup = panel.host.voiceSetup ();
    if (setup == nullptr || calibrator.step.load () != VoiceCalibrator::finished || ! calibrator.profileReady.load ())
        return;
    // The profile is copied out before markApplied; when that call returns false the copy is
    // dropped and the current profile stays as it was.
    auto measured = calibrator.getProfile ();
    if (! calibrator.markApplied ())
        return;
    auto& current = setup->currentVoiceProfile ();
    // The measurement replaces the whole profile, so the user's name for it is set aside first and
    // put back afterwards.
    const auto name = current.name;
    current = measured;
    current.name = name;
    setup->voiceProfiles ().apply ();
    setup->voiceProfiles ().keepCurrent ();
    panel.refreshProfileList ();
    // This also rewrites the name field from the profile, which is why the "My Voice" proposal is
    // filled in only after it.
    refreshLevelControlsFromProfile ();
    // The name SAVE AS proposes for a fresh measurement.
    if (profileNameField.getText ().isEmpty ())
        profileNameField.setText ("My Voice", false);
    panel.syncSetupFromProfile ();
    panel.updateCalibrationStatus ();
}

void VoicePanelCalib::tickCalibrationInput ()
{
    const auto& calibrator = panel.host.voiceCalibrator ();
    if (! calibrator.isRunning ())
    {
        calNoInputTicks = 0;
        return;
    }
    // A live input never publishes the same level twice in a row, however quiet the room; a level
    // that stands still means no frames reach the calibrator (no device, or analysis stopped).
    const float level = calibrator.lastRms.load ();
    // Comparing the bytes instead of using == lets a level stuck at NaN count as standing still
    // too. One changed level sets the count back to zero.
    calNoInputTicks = std::memcmp (&level, &calLastLevel, sizeof (float)) == 0 ? calNoInputTicks + 1 : 0;
    calLastLevel = level;
}

} // namespace quirkstave
