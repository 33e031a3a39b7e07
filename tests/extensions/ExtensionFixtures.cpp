/*
 * Writes extension folders for the tests and loads scripts from them through the real loader, so a
 * script given as text takes the same path as one on disk.
 */
#include "tests/extensions/ExtensionFixtures.h"

namespace quirkstave::test
{

juce::File writeExtension (const juce::String& folderName, const juce::String& manifestJson,
                           const juce::String& mainScript, const juce::String& mainName)
{
    const auto folder = extensionsFolder ().getChildFile (folderName);
    folder.createDirectory ();
    folder.getChildFile ("manifest.json").replaceWithText (manifestJson);
    const auto main = folder.getChildFile (mainName);
    // The main script's name may contain a folder, such as lib/code.js, which has to exist before
    // the write.
    main.getParentDirectory ().createDirectory ();
    main.replaceWithText (mainScript);
    return folder;
}

// Both arguments are pasted in unescaped, so they must already be valid inside JSON.
juce::String manifestFor (const juce::String& id, const juce::String& more)
{
    return "{\"id\": \"" + id + "\", \"name\": \"" + id + " name\", \"version\": \"1.0\""
           + (more.isEmpty () ? "" : ", ") + more + "}";
}

std::unique_ptr<Extension> loadScript (const juce::String& script, juce::String& error,
                                       ExtensionHostCallbacks callbacks, const juce::String& more)
{
    // Gives each script its own id and folder: t1, t2 and so on.
    static int counter = 0;
    const auto id = "t" + juce::String (++counter);
    const auto folder = writeExtension (id, manifestFor (id, more), script);
    auto extension = std::make_unique<Extension> ();
    error = {};
    if (! loadExtension (*extension, folder, std::move (callbacks), error))
        return nullptr;
    return extension;
}

} // namespace quirkstave::test
