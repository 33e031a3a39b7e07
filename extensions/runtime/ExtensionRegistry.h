#pragma once

#include "extensions/runtime/Extension.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

namespace quirkstave
{

/** What the review screen and the library show of an extension folder. A value type. */
struct ExtensionInfo
{
    juce::String folder, id, name, version, description, fingerprint;
    bool changedSinceTrusted = false; // its files differ from the ones the user turned on
    juce::StringArray permissions, files;
    juce::uint64 totalBytes = 0;
};

struct ExtensionLoadError
{
    juce::String folderName, message;
};

/** The folder of extension folders the user sees. */
juce::File extensionsFolder ();
/** trust.json: extension id → the fingerprint the user turned on. */
juce::File trustFilePath ();

/** Empty when the folder is within 500 files, 50 MB and holds no link; else the first failure. */
juce::String checkExtensionFolderLimits (const juce::File& folder);
/** Zip entry paths ("/" separators) that are no part of an extension. */
bool isIgnoredExtensionFile (const juce::String& path);

/** SHA-256 over the folder's files (sorted relative paths, each followed by its bytes), as 64
    lowercase hex digits. With keep, the bytes of the named relative paths are handed back, so the
    caller runs exactly what was hashed. */
juce::String computeExtensionFingerprint (const juce::File& folder, juce::StringArray* files = nullptr,
                                          juce::uint64* totalBytes = nullptr,
                                          std::map<juce::String, juce::MemoryBlock>* keep = nullptr);

/** The extensions of one roll: the loaded (trusted) ones, the folders that failed and the folders
    waiting for review. Message thread. */
class ExtensionRegistry
{
public:
    std::vector<std::unique_ptr<Extension>> loaded;
    std::vector<ExtensionLoadError> errors;
    std::vector<ExtensionInfo> review;
    juce::var trust;

    void loadTrust ();
    /** False when trust.json could not be written. */
    bool saveTrust ();
    /** Rebuilds the three lists; each loaded extension gets its own copy of the callbacks. */
    void scan (ExtensionHostCallbacks callbacks);
    /** Turn On: records the folder's current fingerprint. False when the folder changed since the
        review list was built, the info is not in it, or trust.json could not be written. */
    bool trustCurrent (const ExtensionInfo& info);
    /** Turn Off. */
    bool revoke (const juce::String& id);
    /** Developer Mode: true when the loaded extension may stay on after its files changed (same
        files, id, name, version, main and permissions); trust.json then gets the new fingerprint. */
    bool checkLoadedForChanges (const juce::String& id);

    Extension* findLoaded (const juce::String& id) const;
};

} // namespace quirkstave
