#pragma once

#include "gui/app/RoutingDialog.h"

#include <memory>

namespace quirkstave
{
class QuirkstaveAudioProcessorEditor;

/** The window's MIDI Settings: opens the dialog over the editor, keeps it filled with the live
    ports and the processor's values, and carries out what the user changes in it. Message thread. */
class EditorMidiSettings
{
public:
    explicit EditorMidiSettings (QuirkstaveAudioProcessorEditor& w) noexcept : window (w) {}
    ~EditorMidiSettings ();

    /** Opens on a page (0 "MPE & PITCH", 1 "MIDI IN", 2 "MIDI OUT"; -1 the one last shown). */
    void show (int page);
    /** Refills the open dialog; nothing without one. */
    void refreshMidiSettingsDialog ();
    RoutingDialog* getDialog () const noexcept { return dialog.get (); }

private:
    void copyValuesIn ();
    void apply ();
    void toggleInput (const juce::String& name, bool enable);
    void chooseOutput (const juce::String& name);
    void changeBitwigPerNote (bool on);
    void close ();

    QuirkstaveAudioProcessorEditor& window;
    std::unique_ptr<RoutingDialog> dialog;
    int rememberedPage = 0;
    int lastEchoBlockedCount = 0; // the echo guard's count at the previous refresh
};

} // namespace quirkstave
