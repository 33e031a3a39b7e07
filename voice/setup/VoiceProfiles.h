#pragma once

#include "voice/InputRecorder.h"
#include "voice/VoiceEngine.h"
#include "voice/VoiceProfile.h"

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** "Voice Presets" and "Voice Profiles" in the documents data folder, created when missing; empty
    when the system gives no home folder. Message thread. */
juce::File voicePresetsFolder ();
juce::File voiceProfilesFolder ();
/** "VoiceProfile.xml" in the presets folder: the profile last in use. */
juce::File currentVoiceProfileFile ();

/** The names of the ".qvc" and older ".xml" profiles directly in folder, each once, sorted in
    natural order ignoring case. Message thread. */
juce::StringArray listVoiceProfiles (const juce::File& folder);
/** name + ".qvc" in folder, or name + ".xml" when only that exists. A name that could leave the
    folder (a separator, "." or "..", empty) gives an empty file. Message thread. */
juce::File voiceProfileFile (const juce::File& folder, const juce::String& name);
/** A legal file name: the characters "#@,;:<>*^|?\/ removed, at most 128 characters, trimmed. */
juce::String cleanVoiceProfileName (const juce::String& name);

/** The built-in "Typical voices" 1..5 ("Adult male" .. "Child"); an id out of range gives the
    nearest. Any thread. */
const char* factoryVoiceName (int id) noexcept;
VoiceProfile factoryVoiceProfile (int id);
/** 1..5 when name is a built-in voice's, else 0. */
int factoryVoiceId (const juce::String& name) noexcept;

/** Reads a profile file into profile (its tag may be any); false, with profile unchanged, when
    the file is missing, too large or unreadable. Message thread. */
bool readVoiceProfileFile (const juce::File& file, VoiceProfile& profile);
bool writeVoiceProfileFile (const juce::File& file, const VoiceProfile& profile);

/** What a profile sets up in the tracker, derived from its vowels. */
struct VoiceProfileRanges
{
    float f1Low = 250.0f, f1High = 900.0f, f2Low = 700.0f, f2High = 2500.0f;
    // F2 at low and high brightness, and the brightness range they belong to.
    float mapLowF2 = 700.0f, mapHighF2 = 2500.0f, mapLowBrightness = 0.0f, mapHighBrightness = 1.0f;
};
VoiceProfileRanges voiceProfileRanges (const VoiceProfile& profile) noexcept;

/** Pushes the profile into the recorder, its live tracker and the engine: formant ranges,
    brightness map, pitch range, vowel map, shape templates and, when the chain was measured, the
    gates, loudness floor and input gain. Message thread. */
void applyVoiceProfile (const VoiceProfile& profile, InputRecorder& recorder, VoiceEngine& engine);

/** The editor's one current profile and its files: named profiles in profilesFolder, the kept
    copy in currentFile. Message thread. */
class VoiceProfileStore
{
public:
    VoiceProfileStore (VoiceProfile& current, InputRecorder& recorder, VoiceEngine& engine, juce::File profilesFolder,
                       juce::File currentFile);

    /** A listed profile by name: read, applied and kept; false with nothing changed when the file
        is missing or unreadable. */
    bool load (const juce::String& name);
    /** The current profile under a cleaned name (the older ".xml" of it removed); false when the
        name is empty after cleaning or the write failed. */
    bool saveAs (const juce::String& name);
    /** Deletes a listed user profile's file. */
    bool remove (const juce::String& name);
    bool keepCurrent ();
    void apply ();
    /** The kept copy at start-up; its name loads the named file only when that name is listed. */
    void loadStartup ();

    juce::StringArray list () const { return listVoiceProfiles (folder); }
    const juce::File& getFolder () const noexcept { return folder; }

private:
    VoiceProfile& profile;
    InputRecorder& recorder;
    VoiceEngine& engine;
    juce::File folder, keptFile;
};

} // namespace quirkstave
