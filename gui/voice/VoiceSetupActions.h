#pragma once

#include "voice/setup/VoiceProfiles.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace quirkstave
{

/** What the panel's preset, profile and calibration controls ask of the program. The editor
    implements it; tests fake it. Message thread. */
class VoiceSetupActions
{
public:
    virtual ~VoiceSetupActions () = default;

    /** "SAVE": the save chooser for a whole-panel preset; returns at once. */
    virtual void saveVoicePresetAs () = 0;
    /** Loads a preset once the calling handler has returned: loading replaces the panel. */
    virtual void loadVoicePresetLater (const juce::File& file) = 0;
    /** The ".qvp" files the "Preset..." list offers, in its order. */
    virtual juce::Array<juce::File> voicePresetFiles () = 0;
    /** The current profile with its folder of named profiles. */
    virtual VoiceProfileStore& voiceProfiles () = 0;
    /** A named profile of that folder, applied and kept as the current one; false when its file
        can't be read. */
    virtual bool loadVoiceProfile (const juce::String& name) = 0;
    virtual VoiceProfile& currentVoiceProfile () = 0;
    /** "SAVE AS": a "Save calibration" chooser starting at defaultFile; completion gets the file,
        or an empty one when cancelled. */
    virtual void chooseProfileFile (const juce::File& defaultFile, std::function<void (juce::File)> completion) = 0;
    /** A trigger pad's one-shot sample into the processor's sample slot (0..7). */
    virtual void setTriggerSample (int slot, const juce::AudioBuffer<float>& audio) = 0;
    /** A teaching take played once through the processor's preview slot. */
    virtual void auditionTriggerAudio (const juce::AudioBuffer<float>& audio) = 0;
};

} // namespace quirkstave
