#pragma once

#include "voice/VoiceProfile.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{
class VoiceSettingsComponent;

/** Voice profiles and calibration on the CAL page: the profile list, saving and resetting, the
    calibrator's status and the tick's watch over a run. Message thread only. */
class VoicePanelCalib
{
public:
    explicit VoicePanelCalib (VoiceSettingsComponent& owner) : panel (owner) {}

    VoiceSettingsComponent& panel;

    // Presets, profiles and calibration (VoiceSetupControls.cpp).
    juce::Array<juce::File> presetFiles; // the "Preset..." list's files, item id k is entry k - 1
    juce::StringArray profileNames;      // the user profiles, item id 100 + i is entry i
    juce::TextEditor profileNameField;
    juce::TextButton deleteProfileButton{"DEL"};
    void refreshProfileList ();
    /** The profile chooser: 1..5 the built-in voices, 100 + i a user profile. */
    void chooseProfile (int id);
    void deleteSelectedProfile ();
    void chooseProfileSaveFile ();
    void saveCalibrationProfile (const juce::File& file);
    void resetCalibration ();
    /** CALIBRATE VOICE's text ("CANCEL" while a run goes on) and the CAL status label's: the run's
        step, else what the current profile holds. */
    void updateCalibrationStatus ();
    /** The status of a profile that no run is measuring: its formant ranges, templates and level
        calibration when all five vowels are measured, else the advice to calibrate. */
    static juce::String calibrationStatusText (const VoiceProfile& profile);
    bool wasCalibrating = false;
    /** The tick's calibrator watch: a finished run becomes the current profile, applied and kept. */
    void applyFinishedCalibration ();
    void refreshLevelControlsFromProfile ();
    /** Ticks the running calibration has heard no input (7 or more: the panel says so). */
    int calNoInputTicks = 0;
    float calLastLevel = 0.0f;
    void tickCalibrationInput ();
    void buildSetupControls ();

    JUCE_DECLARE_NON_COPYABLE (VoicePanelCalib)
};

} // namespace quirkstave
