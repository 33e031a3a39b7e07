/*
 * Backs the setup actions with a profile store on disk, while presets, file choosers, auditions
 * and trigger samples are only recorded in public fields that a test sets beforehand or reads
 * afterwards. Construction makes a randomly named scratch folder and destruction deletes it with
 * its contents, so two hosts do not share files.
 */
#pragma once

#include "FakeVoicePanelHost.h"

namespace quirkstave::test
{

/** The fake host with real profile files in a scratch folder behind its setup actions. */
class SetupHost : public test::FakeVoicePanelHost, public VoiceSetupActions
{
public:
    SetupHost ()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("voice-setup-panel-" + juce::String::toHexString (juce::Random ().nextInt64 ())))
    {
        root.getChildFile ("Voice Profiles").createDirectory ();
        root.getChildFile ("Voice Presets").createDirectory ();
    }
    ~SetupHost () override { root.deleteRecursively (); }

    VoiceSetupActions* voiceSetup () override { return this; }
    void saveVoicePresetAs () override { ++saveChoosers; }
    void loadVoicePresetLater (const juce::File& file) override { presetsLoaded.add (file); }
    juce::Array<juce::File> voicePresetFiles () override { return presets; }
    VoiceProfileStore& voiceProfiles () override { return store; }
    bool loadVoiceProfile (const juce::String& name) override { return store.load (name); }
    VoiceProfile& currentVoiceProfile () override { return profile; }
    // Answers at once, inside the call, so a test sets `chosen` first; left alone it is an empty
    // juce::File.
    void chooseProfileFile (const juce::File& start, std::function<void (juce::File)> completion) override
    {
        chooserStart = start;
        completion (chosen);
    }

    juce::File root;
    VoiceProfile profile;
    // Declared after `root` and `profile` because its initialiser uses both, and members are built
    // in declaration order.
    VoiceProfileStore store{profile, recorder, engine, root.getChildFile ("Voice Profiles"),
                            root.getChildFile ("Voice Presets/VoiceProfile.xml")};
    void auditionTriggerAudio (const juce::AudioBuffer<float>& audio) override
    {
        ++auditions;
        auditionLength = audio.getNumSamples ();
    }
    int auditions = 0, auditionLength = 0;
    void setTriggerSample (int slot, const juce::AudioBuffer<float>& audio) override
    {
        sampleSlot = slot;
        sampleLength = audio.getNumSamples ();
    }
    // A slot of -1 means that setTriggerSample has not run yet.
    int sampleSlot = -1, sampleLength = 0;
    juce::Array<juce::File> presets, presetsLoaded;
    juce::File chooserStart, chosen;
    int saveChoosers = 0;
};

} // namespace quirkstave::test
