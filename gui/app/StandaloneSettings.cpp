#include "gui/app/StandaloneSettings.h"

#include "settings/AtomicFile.h"
#include "settings/Folders.h"
#include "settings/RegularFile.h"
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
    if (newFile.exists ())
        return false;
    auto in = openRegularFile (oldFile, 64 << 20);
    if (in == nullptr)
        return false;
    newFile.getParentDirectory ().createDirectory ();
    // Through a temporary, so that a crash never leaves half a file under the new name.
    return writeFileAtomically (newFile, *in).wasOk ();
}

} // namespace quirkstave
