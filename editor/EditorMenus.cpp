#include "editor/EditorMenus.h"
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "processor/QuirkstaveAudioProcessor.h"

namespace quirkstave
{

EditorMenus::EditorMenus (QuirkstaveAudioProcessorEditor& w) : window (w) {}

void EditorMenus::showFileMenu ()
{
    window.noteRequest ("showFileMenu");
}

void EditorMenus::showOptionsMenu ()
{
    window.noteRequest ("showOptionsMenu");
}

void EditorMenus::showRecordMenu ()
{
    window.noteRequest ("showRecordMenu");
}

void EditorMenus::showSynthTabMenu ()
{
    if (! window.getProcessor ().getSynthHost ().isPluginLoaded ())
        return;
    juce::PopupMenu menu;
    menu.addItem (1, "Unload Synth");
    juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> safe (&window);
    menu.showMenuAsync (juce::PopupMenu::Options ().withTargetComponent (&window.getHeader ().synthTabButton),
                        [safe] (int chosen)
                        {
                            if (chosen == 1)
                                if (auto* e = safe.getComponent ())
                                    e->returnToBuiltInSynth ();
                        });
}

void EditorMenus::showSynthMenu ()
{
    window.noteRequest ("showSynthMenu");
}

void EditorMenus::showPluginScanMenu ()
{
    window.noteRequest ("showPluginScanMenu");
}

} // namespace quirkstave
