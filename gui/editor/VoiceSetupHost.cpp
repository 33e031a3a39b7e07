/*
 * Implements the part of the panel's host that deals with presets, calibration profiles and
 * trigger samples. Most calls pass straight on to the editor or to its processor's parts. Loading
 * a preset and choosing a file finish later on the message thread, so both hold the editor through
 * a SafePointer and do nothing once it is gone.
 */
#include "gui/editor/EditorVoiceSetup.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/editor/VoicePresets.h"
#include "gui/editor/VoiceSettingsWindow.h"
#include "model/ThreadContract.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/TriggerPads.h"
#include "processor/VoiceInput.h"

namespace quirkstave
{

void EditorVoicePanelHost::saveVoicePresetAs ()
{
    // The namespace is needed: inside the class the plain name finds this member, which takes no
    // argument and hides the free function.
    quirkstave::saveVoicePresetAs (editor);
}

void EditorVoicePanelHost::loadVoicePresetLater (const juce::File& file)
{
    // The load waits until the panel's current callback has returned. The file is captured by
    // value because the caller's reference may no longer be valid by then.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> (&editor), file]
        {
            if (auto* e = safe.getComponent ())
                loadVoicePreset (*e, file, false);
        });
}

juce::Array<juce::File> EditorVoicePanelHost::voicePresetFiles ()
{
    return listVoicePresetFiles ();
}

VoiceProfileStore& EditorVoicePanelHost::voiceProfiles ()
{
    return editor.getVoiceSetup ().getVoiceProfiles ();
}

bool EditorVoicePanelHost::loadVoiceProfile (const juce::String& name)
{
    return editor.loadVoiceProfile (name);
}

VoiceProfile& EditorVoicePanelHost::currentVoiceProfile ()
{
    return editor.getVoiceSetup ().editVoiceProfile ();
}

void EditorVoicePanelHost::chooseProfileFile (const juce::File& defaultFile,
                                              std::function<void (juce::File)> completion)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // launchAsync returns at once and the chooser must outlive it, so the editor owns it.
    // Assigning a new one destroys the previous chooser.
    editor.voiceFileChooser =
        std::make_unique<juce::FileChooser> ("Save calibration", defaultFile, "*.qvc;*.xml", true);
    editor.voiceFileChooser->launchAsync (
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
            | juce::FileBrowserComponent::warnAboutOverwriting,
        [safe = juce::Component::SafePointer<QuirkstaveAudioProcessorEditor> (&editor),
         done = std::move (completion)] (const juce::FileChooser& fc)
        {
            if (safe != nullptr && done)
                done (fc.getResult ());
        });
}

void EditorVoicePanelHost::setTriggerSample (int slot, const juce::AudioBuffer<float>& audio)
{
    // Slots outside the eight pads go to the nearest end: -1 becomes 0 and 9 becomes 7.
    editor.getProcessor ().getParts ().getTriggerPads ().setSample (juce::jlimit (0, 7, slot), audio);
}

void EditorVoicePanelHost::auditionTriggerAudio (const juce::AudioBuffer<float>& audio)
{
    // The slot after the eight pads' is the preview's.
    auto& pads = editor.getProcessor ().getParts ().getTriggerPads ();
    // The sample is set before the pad is requested, so the request plays this audio and not the
    // slot's previous content.
    pads.setSample (TriggerPads::numPads - 1, audio);
    pads.requestPad (TriggerPads::numPads - 1);
}

} // namespace quirkstave
