/*
 * Works out where settings and autosaves live by joining the application-data folder in use with a
 * suffix taken from the environment. settingsFolder does the joining and the other paths build on
 * it, with an empty File carried through as "no folder".
 */
#include "settings/SettingsLocation.h"

#include "settings/Folders.h"

namespace quirkstave
{

juce::String isolationSuffixFor (const juce::String& value)
{
    // Filtering comes before the cut, so refused characters do not use up the 24: "a b/c" gives
    // "-abc".
    const auto kept =
        value.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").substring (0, 24);
    return kept.isEmpty () ? juce::String () : "-" + kept;
}

juce::String isolationSuffix ()
{
    static const juce::String suffix =
        isolationSuffixFor (juce::SystemStats::getEnvironmentVariable ("QUIRKSTAVE_ISOLATE", {}));
    return suffix;
}

juce::File settingsFolderFor (const juce::File& appDataFolderInUse, const juce::String& suffix)
{
    if (appDataFolderInUse == juce::File () || suffix.isEmpty ())
        return appDataFolderInUse;

    // "App" with "-ci" becomes "App-ci" beside "App", not inside it.
    return appDataFolderInUse.getSiblingFile (appDataFolderInUse.getFileName () + suffix);
}

juce::File settingsFolder ()
{
    return settingsFolderFor (currentAppDataFolder (), isolationSuffix ());
}

juce::File autosaveFolder ()
{
    const auto folder = settingsFolder ();
    return folder == juce::File () ? juce::File () : folder.getChildFile ("Autosaves");
}

juce::File settingsFilePath ()
{
    const auto folder = settingsFolder ();

    if (folder == juce::File ())
        return {};

    folder.createDirectory ();
    return folder.getChildFile ("settings.json");
}

} // namespace quirkstave
