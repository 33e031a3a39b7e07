#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave
{

/** Where every per-user file lives. None of these creates a folder; a caller that writes creates
    the folder it needs. When the system gives no usable home folder the roots are empty, and so
    is every folder built on them: nothing ever resolves to a folder under "/". Any thread. */

juce::File appDataRoot ();   // ~/.config (the roaming application-data role)
juce::File documentsRoot (); // the XDG documents folder

juce::File oldAppDataFolder ();    // appDataRoot/Quirkstave
juce::File appDataFolder ();       // appDataRoot/Corvantis/Quirkstave
juce::File documentsFolder ();     // documentsRoot/Corvantis/Quirkstave
juce::File templatesFolder ();     // documentsFolder/Templates
juce::File oldDocumentsFolder ();  // documentsRoot/Quirkstave
juce::File oldTemplatesFolder ();  // documentsRoot/Quirkstave Templates
juce::File oldRecordingsFolder (); // documentsRoot/Quirkstave Recordings

/** True when this process uses the current layout. The first call in the process runs the
    one-time application-data move and may wait up to 15 s for another process's move. */
bool usesMakerFolders ();

/** appDataFolder or oldAppDataFolder, by usesMakerFolders. */
juce::File currentAppDataFolder ();

/** Always documentsFolder; the first call in the process runs the one-time documents move first. */
juce::File documentsDataFolder ();

/** documentsDataFolder/Recordings. */
juce::File recordingsFolder ();

struct LegacyFolderPair
{
    juce::File oldFolder, newFolder;
};

/** Templates, documents and application data, in the order they must be tried. */
std::vector<LegacyFolderPair> legacyFolderPairs ();

enum class LegacyDirection
{
    oldToNew,
    newToOld
};

/** Moves a stored path from one layout into the other; a path inside none of the pair folders
    comes back unchanged. Either separator may follow a folder, and the comparison follows the
    file system's case rules. */
juce::String translateLegacyPath (const juce::String& path, LegacyDirection direction);

/** For a stored path that no longer exists, the same file in the other layout when that exists;
    otherwise the path unchanged. */
juce::String relocateLegacyPath (const juce::String& path);

/** A copy of a JSON value with every string translated old to new (objects are changed in place). */
juce::var translateLegacyPathsInVar (const juce::var& value);

/** Rewrites a JSON file whose strings hold old-layout paths, as one line; leaves it alone when
    nothing changes or it cannot be read. */
void translateLegacyPathsInFile (const juce::File& file);

/** Address of the extensions index served by the maker's web service. */
extern const char* const extensionsIndexAddress;

namespace folders_detail
{
/** The translation rule with the case rule made explicit, so both can be tested on one system. */
juce::String translatePath (const juce::String& path, const std::vector<LegacyFolderPair>& pairs,
                            LegacyDirection direction, bool caseSensitive);

/** The prefix test of translatePath: the folder itself, or the folder and a separator. */
bool pathIsInside (const juce::String& path, const juce::String& folder, bool caseSensitive);
} // namespace folders_detail

} // namespace quirkstave
