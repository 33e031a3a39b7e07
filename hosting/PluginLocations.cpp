/*
 * Builds the folder lists for hosted plug-ins, decides which file a sketch's plug-in is loaded
 * from, and tracks how deeply this program is nested in itself. resolve tries the path against the
 * folders with isInside, then against the scanned files, and last looks for a scanned plug-in of
 * the same name. The nesting depth is kept per thread and set by ScopedCreation.
 */
#include "hosting/PluginLocations.h"
#include "settings/FolderLookup.h"

#include "settings/AppSettings.h"

namespace quirkstave
{

namespace pluginlocations
{
juce::Array<juce::File> standardVst3Folders ()
{
    juce::Array<juce::File> folders;
    // An unusable HOME must not make "/.vst3" a plug-in folder.
    if (const auto home = userFolder (juce::File::userHomeDirectory); home != juce::File ())
        folders.add (home.getChildFile (".vst3"));
    folders.add (juce::File ("/usr/lib/vst3"));
    folders.add (juce::File ("/usr/local/lib/vst3"));
    return folders;
}

juce::Array<juce::File> standardClapFolders ()
{
    juce::Array<juce::File> folders;
    if (const auto home = userFolder (juce::File::userHomeDirectory); home != juce::File ())
        folders.add (home.getChildFile (".clap"));
    folders.add (juce::File ("/usr/lib/clap"));
    juce::StringArray extra;
    extra.addTokens (juce::SystemStats::getEnvironmentVariable ("CLAP_PATH", {}), ":", {});
    // Empty entries, "/" alone and relative paths are passed over.
    for (const auto& entry : extra)
        if (entry.length () > 1 && juce::File::isAbsolutePath (entry))
            folders.addIfNotAlreadyThere (juce::File (entry));
    return folders;
}

juce::Array<juce::File> allowedFolders ()
{
    auto folders = standardVst3Folders ();
    for (const auto& extra : AppSettings::instance ().customScanPaths)
        if (extra.getFullPathName ().length () > 1)
            folders.addIfNotAlreadyThere (extra);
    return folders;
}

bool isInside (const juce::String& path, const juce::Array<juce::File>& folders)
{
    if (! path.startsWithChar ('/') || path.containsChar ('\\') || path.containsChar (0))
        return false;

    juce::StringArray steps;
    steps.addTokens (path.substring (1), "/", {});
    // "/usr/lib/vst3/../x.vst3" is refused for its ".." step, and a double slash for its empty
    // one.
    for (const auto& step : steps)
        if (step.isEmpty () || step == "." || step == "..")
            return false;

    for (const auto& folder : folders)
    {
        const auto root = folder.getFullPathName ();
        // The added slash keeps "/usr/lib/vst3-old/x.vst3" from counting as below "/usr/lib/vst3".
        // The folder itself is not inside itself.
        if (root.length () > 1 && path.startsWith (root + "/") && path.length () > root.length () + 1)
            return true;
    }
    return false;
}

juce::String resolve (const juce::String& path, const juce::String& name, const juce::Array<juce::File>& folders,
                      const juce::Array<juce::PluginDescription>& scanned)
{
    if (isInside (path, folders))
        return path;

    for (const auto& d : scanned)
        if (d.fileOrIdentifier == path && juce::File::isAbsolutePath (path))
            return path;

    // The path may come from another machine, so just its last part is compared, after either kind
    // of slash. The first scanned match wins, and its own file is returned, not the sketch's path.
    const auto bundleName = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    if (name.isEmpty () || bundleName.isEmpty ())
        return {};

    for (const auto& d : scanned)
    {
        const auto scannedName = juce::File (d.fileOrIdentifier).getFileName ();
        if (d.name == name && scannedName == bundleName && juce::File::isAbsolutePath (d.fileOrIdentifier))
            return d.fileOrIdentifier;
    }
    return {};
}
} // namespace pluginlocations

namespace ownnesting
{
namespace
{
// Per thread, so that an instance constructed on another thread meanwhile is not taken for a
// nested one.
thread_local int creationDepth = 0;
}

bool isOwnPlugin (const juce::PluginDescription& d)
{
    return d.manufacturerName == "Corvantis" && (d.name == "Quirkstave" || d.name == "Quirkstave MIDI FX");
}

ScopedCreation::ScopedCreation (int depth) noexcept : previous (creationDepth)
{
    creationDepth = depth;
}

// Puts back the outer scope's depth, not 0, so scopes can be nested. They must end in reverse
// order.
ScopedCreation::~ScopedCreation () noexcept
{
    creationDepth = previous;
}

int ScopedCreation::depthOfNewInstance () noexcept
{
    return creationDepth;
}
} // namespace ownnesting

} // namespace quirkstave
