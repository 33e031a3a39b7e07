/*
 * Connects the voice panel to the plug-in editor through two interfaces, so that the panel needs
 * no knowledge of the editor itself. EditorVoicePanelHost implements both and works through a
 * reference to the editor, including the calls that fetch the engine, the recorder and the profile
 * store. VoiceSettingsWindow keeps one such host by value and shows the panel in a window of its
 * own. The editor therefore has to outlive any call made through the host.
 */
#pragma once

#include "gui/voice/VoicePanelHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;
class VoiceSettingsComponent;

/** The voice panel's way into the editor, the processor and their voice objects. Message thread. */
class EditorVoicePanelHost : public VoicePanelHost, public VoiceSetupActions
{
public:
    // Stores the reference and does nothing else, so a host can be built while the editor is still
    // being set up. It takes no ownership.
    explicit EditorVoicePanelHost (QuirkstaveAudioProcessorEditor& e) : editor (e) {}

    VoiceEngine& voiceEngine () override;
    InputRecorder& inputRecorder () override;
    VoiceCalibrator& voiceCalibrator () override;
    VoicePanelOptions& voiceOptions () override;
    void showNotice (const juce::String& title, const juce::String& detail) override;
    bool isStandalone () const override;
    bool isMidiEffect () const override;
    float uiScale () const override;
    void setVoiceInputActive (bool on) override;
    bool isPreviewMonitorOn () const override;
    bool isLiveMonitoringOn () const override;
    void setLiveMonitoring (bool on) override;
    bool attachDeviceInput () override;
    bool isRecordArmed () const override;
    void setRecordArmed (bool on) override;
    bool recordsCapture (int which) const override;
    void setRecordsCapture (int which, bool on) override;
    bool flatNotes () const override;
    void setFlatNotes (bool on) override;
    int printSpacingMs () const override;
    void setPrintSpacingMs (int ms) override;
    bool polishPrintedNotes () const override;
    void setPolishPrintedNotes (bool on) override;
    void refreshVoiceTrace () override;
    int scaleSelection () const override;
    void setScaleSelection (int selection) override;
    int keyRoot () const override;
    void setKeyRoot (int root) override;
    int tuneBindKey () const override;
    bool isTuneBindLearning () const override;
    void setTuneBindLearning (bool armed) override;
    void clearTuneBindKey () override;
    void setTuneBindToggle (bool toggle) override;
    void setTuneBindSource (int mode, bool hold) override;
    int selectedVoiceBus () const override;
    void selectVoiceBus (int bus) override;
    juce::String hostRoutingHint (int bus) const override;
    VoicePanelLiveStatus liveStatus () const override;
    bool checkVoiceBusMismatch () override;
    void setProfileRange (float low, float high) override;
    void showAudioSettings () override;
    void releaseVoiceNote () override;
    void printFileInBackground () override;
    int armLatencyTestWindow (int samples) override;
    void sendGuiMidi (const juce::MidiMessage& message) override;
    void sendTimedMidi (const juce::MidiMessage& message) override;
    int routeSpacingMs (int route) const override;
    std::vector<int> routeSlots () const override;
    juce::String lastTakeFile () const override;
    void forgetLastTakeFile () override;
    void auditionTriggerAudio (const juce::AudioBuffer<float>& audio) override;
    void setRouteSlots (std::vector<int> slots) override;
    void setRouteSpacingMs (int route, int ms) override;
    void storeRoutePrintRates () override;
    // The same object answers for presets and profiles, so the pointer stays valid exactly as long
    // as the host does and must not be deleted by the caller.
    VoiceSetupActions* voiceSetup () override { return this; }

    // Presets and profiles (gui/editor/VoiceSetupHost.cpp).
    void saveVoicePresetAs () override;
    // Returns before the preset is loaded. A caller can't read the new settings on its next line.
    void loadVoicePresetLater (const juce::File& file) override;
    juce::Array<juce::File> voicePresetFiles () override;
    VoiceProfileStore& voiceProfiles () override;
    bool loadVoiceProfile (const juce::String& name) override;
    VoiceProfile& currentVoiceProfile () override;
    // The completion runs after this call has returned, so whatever it captures must still exist
    // then. A cancelled dialog delivers an empty File, and an editor closed in the meantime means
    // no call.
    void chooseProfileFile (const juce::File& defaultFile, std::function<void (juce::File)> completion) override;
    void setTriggerSample (int slot, const juce::AudioBuffer<float>& audio) override;

private:
    QuirkstaveAudioProcessorEditor& editor;
};

/** "Voice / Input Settings": a separate resizable window holding the voice panel. Its close
    button deletes it later through the window, never inside its own callback. Message thread. */
class VoiceSettingsWindow : public juce::DocumentWindow
{
public:
    explicit VoiceSettingsWindow (QuirkstaveAudioProcessorEditor& editor);
    // Members are destroyed before the DocumentWindow base. A panel that calls into the host has
    // to be gone by the end of this destructor's body, or it would be left with a dangling host.
    ~VoiceSettingsWindow () override;
    void closeButtonPressed () override;
    /** A new panel in place of the old one (after settings changed from outside); it opens on CAL. */
    void rebuildPanel ();

    static constexpr int minWidth = 440, minHeight = 520, maxWidth = 1000, maxHeight = 1600;

private:
    // Turns null by itself when the editor is deleted, unlike the plain reference inside the host,
    // so it can be tested before use.
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> owner;
    EditorVoicePanelHost host;
};

} // namespace quirkstave
