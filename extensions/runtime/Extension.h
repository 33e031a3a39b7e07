#pragma once

#include "extensions/runtime/ScriptEngine.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quirkstave
{

/** One registered command or tool. A value type: a copy stays valid after its extension is gone. */
struct ExtensionEntry
{
    juce::String id, title;
    bool isTool = false;
    juce::String import; // a command's file pattern; empty = no file
    bool binary = false; // the command's file arrives as bytes
    juce::var controls, presets;
    bool noteMenu = false;
    juce::var panel;
};

/** The twelve ways a script's host functions reach the roll; an empty one makes its function
    return its neutral value. Bodies that hold the roll hold it weakly. Message thread. */
struct ExtensionHostCallbacks
{
    std::function<double (int noteId, double beat)> pitchAt;
    std::function<double (int noteId, const juce::String& lane, double beat)> laneAt;
    std::function<double (int laneId, double beat)> ccAt;
    std::function<void (const juce::String& title, const juce::String& detail)> toast;
    std::function<void (const juce::String& line)> log;
    std::function<juce::var (int patternId)> patternNotes;
    std::function<juce::String ()> clipboardRead;
    std::function<juce::String (int pitch)> noteName;
    std::function<juce::String (const std::vector<int>& pitches)> chordName;
    std::function<juce::var (const std::vector<int>& pitches)> keyOf;
    std::function<juce::String (const juce::String& extensionId)> sketchGet;
    std::function<bool (const juce::String& extensionId, const juce::String& json)> sketchSet;
};

/** A trusted extension folder that loaded: its manifest data, its engine and what its script
    registered. Owned by the registry. Message thread. */
class Extension
{
public:
    Extension ();
    ~Extension ();

    bool userAction = false; // a call the user caused runs (the clipboard answers only then)
    juce::String id, name, version, description;
    int api = 0;
    juce::String folder;
    juce::StringArray permissions;
    juce::String fingerprint;
    juce::StringArray files;
    std::vector<ExtensionEntry> entries;
    double lastCallMs = 0.0;
    juce::String main = "main.js"; // as the manifest gave it
    std::unique_ptr<ScriptEngine> engine;
    ExtensionHostCallbacks callbacks;

    /** The bytes the fingerprint was computed from, by relative path ("/" separators): the loader
        runs these, never a second read that a change could slip into. Empty for an extension
        loaded outside a scan. */
    std::map<juce::String, juce::MemoryBlock> hashedBytes;

    /** Calls the tool's preview (state, ctx, event); a void event arrives as {}. */
    juce::var runToolPreview (const juce::String& toolId, const juce::var& state, const juce::var& ctx,
                              const juce::var& event, juce::String& error);
    /** Calls the command's run (ctx, file); a void file arrives as undefined. */
    juce::var runCommand (const juce::String& commandId, const juce::var& ctx, const juce::var& file,
                          juce::String& error);

private:
    JUCE_DECLARE_NON_COPYABLE (Extension)
};

/** A JSON object (the toolkit's own test also counts arrays). */
inline bool isJsonObject (const juce::var& v)
{
    return v.getDynamicObject () != nullptr;
}

/** The extension id rule: 1 to 64 characters of a-z 0-9 - _, the first a letter or digit. */
bool isValidExtensionId (const juce::String& id);

/** "clipboard" when the manifest asks for it (the only permission there is), else nothing. */
juce::StringArray readExtensionPermissions (const juce::var& manifest);

/** Loads an extension folder into a fresh extension whose fingerprint and files are set. False
    with the reason when it is broken. Message thread. */
bool loadExtension (Extension& extension, const juce::File& folder, ExtensionHostCallbacks callbacks,
                    juce::String& error);

/** The folder of the extensions' own app files and stores. */
juce::File extensionsAppDataFolder ();
/** Where qvz.store keeps an extension's data. */
juce::File extensionStorePath (const juce::String& extensionId);
/** The storage key of qvz.store and qvz.sketch: the key's letters, digits, _ and - (at most 64)
    and an underscore. */
juce::String scriptStorageKey (const juce::String& key);

/** The 85 feature names qvz.has knows. */
const juce::StringArray& scriptFeatureNames ();

} // namespace quirkstave
