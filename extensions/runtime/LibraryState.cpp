/*
 * Keeps an extension library's small state on disk: one JSON object with its settings, a text log,
 * and a fingerprint of the script folder computed on request. Nothing is cached between calls.
 * Saving replaces the whole file, so a caller that changes one member loads the object, edits it
 * and saves all of it.
 */
#include "extensions/runtime/LibraryState.h"

#include "extensions/runtime/Extension.h"
#include "extensions/runtime/ExtensionRegistry.h"
#include "settings/AtomicFile.h"
#include "settings/Folders.h"
#include "settings/SafeJson.h"

namespace quirkstave
{

juce::File libraryStatePath ()
{
    return extensionsAppDataFolder ().getChildFile ("library.json");
}

juce::var loadLibraryState ()
{
    juce::var state;
    // The fallback is an object and not a void value, so callers can read or set members on it
    // straight away.
    if (readJsonFile (libraryStatePath (), state).failed () || ! isJsonObject (state))
        return juce::var (new juce::DynamicObject ());
    return state;
}

bool saveLibraryState (const juce::var& state)
{
    const auto file = libraryStatePath ();
    file.getParentDirectory ().createDirectory ();
    // Line ends go to LF first, so that a CRLF already in the text does not become CR CR LF.
    const auto text = toJsonText (state, false, 15).replace ("\r\n", "\n").replace ("\n", "\r\n");
    return writeFileAtomically (file, text).wasOk ();
}

juce::StringArray starredExtensionIds (const juce::var& state)
{
    juce::StringArray ids;
    if (const auto* list = state.getProperty ("starred", {}).getArray ())
        for (const auto& v : *list)
            ids.add (v.toString ());
    return ids;
}

void loadToolShortcuts (std::map<juce::String, juce::String>& shortcuts)
{
    // Cleared before loading, so a missing or unreadable state leaves the map empty and not with
    // old bindings.
    shortcuts.clear ();
    const auto member = loadLibraryState ().getProperty ("shortcuts", {});
    if (auto* o = member.getDynamicObject ())
        for (const auto& p : o->getProperties ())
            shortcuts[p.name.toString ()] = p.value.toString ();
}

juce::File extensionLogPath ()
{
    return currentAppDataFolder ().getChildFile ("Logs").getChildFile ("extensions.log");
}

void appendExtensionLog (const juce::String& text)
{
    const auto file = extensionLogPath ();
    file.getParentDirectory ().createDirectory ();
    // The size is checked before the append, so a line can carry the file past the limit and the
    // next call moves it aside.
    if (file.getSize () > 1024 * 1024)
    {
        const auto old = file.getSiblingFile ("old.log");
        old.deleteFile ();
        file.moveFileTo (old);
    }
    file.appendText (juce::Time::getCurrentTime ().formatted ("%H:%M:%S") + " " + text + "\n", false, false, "\n");
}

juce::String extensionWatchPatterns ()
{
    const auto root = extensionsFolder ();
    if (! root.isDirectory ())
        return {};
    juce::String signature;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*.js;*.json", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::no))
        signature << entry.getFile ().getRelativePathFrom (root) << ":"
                  << juce::String (entry.getModificationTime ().toMilliseconds ()) << ":"
                  << juce::String (entry.getFileSize ()) << ";";
    return signature;
}

} // namespace quirkstave
