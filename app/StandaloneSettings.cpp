#include "app/StandaloneSettings.h"

#include "settings/Folders.h"
#include "settings/SettingsLocation.h"

namespace quirkstave
{

juce::PropertiesFile::Options standaloneSettingsOptions ()
{
    static const juce::String suffix = isolationSuffix ();
    juce::PropertiesFile::Options options;
    options.applicationName = "Quirkstave" + suffix;
    options.filenameSuffix = ".settings";
    // An absolute folder: JUCE would otherwise put the file straight into ~/.config.
    options.folderName = currentAppDataFolder ().getFullPathName ();
    return options;
}

juce::File standaloneSettingsFile (const juce::PropertiesFile::Options& options)
{
    return options.getDefaultFile ();
}

bool adoptOldStandaloneSettings (const juce::File& oldFile, const juce::File& newFile)
{
    if (newFile.exists () || ! oldFile.existsAsFile () || oldFile.getSize () > (64 << 20))
        return false;
    newFile.getParentDirectory ().createDirectory ();
    // Copy through a temporary so that a crash never leaves half a file under the new name.
    const juce::TemporaryFile temp (newFile, juce::TemporaryFile::useHiddenFile);
    return oldFile.copyFileTo (temp.getFile ()) && temp.overwriteTargetFileWithTemporary ();
}

} // namespace quirkstave
