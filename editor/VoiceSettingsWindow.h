#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;

/** The voice panel inside the voice window. Stand-in: the full voice panel (engine tuning, routes,
    triggers, calibration) waits for the voice settings panel; this one edits only the take
    switches of the window: what a take prints, the scale it tunes to and "Record takes on Play".
    Message thread. */
class VoiceSettingsComponent : public juce::Component
{
public:
    explicit VoiceSettingsComponent (QuirkstaveAudioProcessorEditor& editor);
    void paint (juce::Graphics&) override;
    void resized () override;
    /** Reads the window's take settings into the controls. */
    void refresh ();

    juce::ToggleButton recordTakesOnPlay{"Record takes on Play"}, previewPlayback{"Preview playback"},
        recNotes{"Print notes"}, recExpr{"Print expression lanes"}, recTrigs{"Print trigger hits"},
        scan{"Spectrogram layer"}, flatNotes{"Flat notes"};
    juce::ComboBox scale;

private:
    QuirkstaveAudioProcessorEditor& editor;
};

/** "Voice / Input Settings": a separate resizable window holding the voice panel. Its close
    button deletes it later through the window, never inside its own callback. Message thread. */
class VoiceSettingsWindow : public juce::DocumentWindow
{
public:
    explicit VoiceSettingsWindow (QuirkstaveAudioProcessorEditor& editor);
    ~VoiceSettingsWindow () override;
    void closeButtonPressed () override;

    static constexpr int minWidth = 440, minHeight = 520, maxWidth = 1000, maxHeight = 1600;

private:
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> owner;
};

} // namespace quirkstave
