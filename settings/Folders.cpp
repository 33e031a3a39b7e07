/*
 * Builds the per-user folders of the old and new layouts and rewrites stored paths from one layout
 * to the other. Folder functions start from userFolder, which yields an empty File when the home
 * or the system folder is unusable, and checkedChild passes that emptiness down the chain. Path
 * translation runs over the pairs from legacyFolderPairs, using the text rules in folders_detail.
 * Which layout is current, and whether the documents have been moved, is state held by
 * FolderMoveState::processWide, so usesMakerFolders, currentAppDataFolder, documentsDataFolder,
 * recordingsFolder and relocateLegacyPath can set off a move, while the plain folder functions
 * cannot.
 */
#include "settings/Folders.h"
#include "settings/FolderLookup.h"

#include "base/UsableHome.h"
#include "settings/AtomicFile.h"
#include "settings/FolderMove.h"
#include "settings/SafeJson.h"

#include <cstdlib>

namespace quirkstave
{

// A const pointer at namespace scope has internal linkage by default; the extern declaration in
// the header is what makes this one visible to other sources.
const char* const extensionsIndexAddress = "https://extensions.corvantis.com/quirkstave/index.json";

namespace
{
bool isUsableRoot (const juce::File& folder)
{
    const auto path = folder.getFullPathName ();
    return path.startsWithChar ('/') && path != "/";
}

// HOME set to nothing, to a relative path or to "/" would put every user folder under "/".
bool homeIsUsable ()
{
    return ! usableHomePath ().empty ();
}

bool isSeparator (juce::juce_wchar c)
{
    return c == '/' || c == '\\';
}
} // namespace

// An empty base must stay empty, or the child would be built from nothing but its relative name.
// This carries an unusable root through documentsRoot, documentsFolder and templatesFolder alike.
juce::File checkedChild (const juce::File& base, const juce::String& relativePath)
{
    return base == juce::File () ? juce::File () : base.getChildFile (relativePath);
}

juce::File userFolder (juce::File::SpecialLocationType type)
{
    if (! homeIsUsable ())
        return {};

    const auto folder = juce::File::getSpecialLocation (type);
    // The home check alone is not enough: the system's answer for this one folder can still be
    // empty or "/".
    return isUsableRoot (folder) ? folder : juce::File ();
}

juce::File userVideosFolder ()
{
    const auto folder = userFolder (juce::File::userMoviesDirectory);
    // Unlike the other folders, this one is reported only when it exists on disk.
    return folder.isDirectory () ? folder : juce::File ();
}

juce::File appDataRoot ()
{
    return userFolder (juce::File::userApplicationDataDirectory);
}
juce::File documentsRoot ()
{
    return userFolder (juce::File::userDocumentsDirectory);
}

juce::File oldAppDataFolder ()
{
    return checkedChild (appDataRoot (), "Quirkstave");
}
juce::File appDataFolder ()
{
    return checkedChild (appDataRoot (), "Corvantis/Quirkstave");
}
juce::File documentsFolder ()
{
    return checkedChild (documentsRoot (), "Corvantis/Quirkstave");
}
juce::File templatesFolder ()
{
    return checkedChild (documentsFolder (), "Templates");
}
juce::File oldDocumentsFolder ()
{
    return checkedChild (documentsRoot (), "Quirkstave");
}
juce::File oldTemplatesFolder ()
{
    return checkedChild (documentsRoot (), "Quirkstave Templates");
}
juce::File oldRecordingsFolder ()
{
    return checkedChild (documentsRoot (), "Quirkstave Recordings");
}

bool usesMakerFolders ()
{
    return FolderMoveState::processWide ().usesMakerFolders ();
}

juce::File currentAppDataFolder ()
{
    return usesMakerFolders () ? appDataFolder () : oldAppDataFolder ();
}

// The move runs before the path is returned, so a caller does not write into the new folder ahead
// of it.
juce::File documentsDataFolder ()
{
    FolderMoveState::processWide ().moveDocumentsOnce ();
    return documentsFolder ();
}

juce::File recordingsFolder ()
{
    return checkedChild (documentsDataFolder (), "Recordings");
}

// templatesFolder lies inside documentsFolder, so its pair must come first. Going new to old,
// documentsFolder/Templates/a has to become "Quirkstave Templates/a"; with the documents pair
// first it would become "Quirkstave/Templates/a".
std::vector<LegacyFolderPair> legacyFolderPairs ()
{
    return {{oldTemplatesFolder (), templatesFolder ()},
            {oldDocumentsFolder (), documentsFolder ()},
            {oldAppDataFolder (), appDataFolder ()}};
}

namespace folders_detail
{
bool pathIsInside (const juce::String& path, const juce::String& folder, bool caseSensitive)
{
    // An empty folder would otherwise count as a prefix of every path.
    if (folder.isEmpty ())
        return false;

    auto p = path.getCharPointer ();

    for (auto f = folder.getCharPointer (); ! f.isEmpty (); ++p, ++f)
    {
        const auto a = *p, b = *f;

        // The path ended before the folder did, so it can only be a parent or a shorter name.
        // Stopping here also keeps p from stepping past its terminator.
        if (a == 0)
            return false;

        if (isSeparator (a) && isSeparator (b))
            continue;

        if (caseSensitive ? a != b
                          : juce::CharacterFunctions::toLowerCase (a) != juce::CharacterFunctions::toLowerCase (b))
            return false;
    }

    // The match must end at a whole path component: "/d/Quirkstave Templates/a" matches all of
    // "/d/Quirkstave", but the next character is a space, so it is not inside.
    return p.isEmpty () || isSeparator (*p);
}

juce::String translatePath (const juce::String& path, const std::vector<LegacyFolderPair>& pairs,
                            LegacyDirection direction, bool caseSensitive)
{
    for (const auto& pair : pairs)
    {
        const auto& source = direction == LegacyDirection::newToOld ? pair.newFolder : pair.oldFolder;
        const auto& target = direction == LegacyDirection::newToOld ? pair.oldFolder : pair.newFolder;
        const auto sourcePath = source.getFullPathName ();
        const auto targetPath = target.getFullPathName ();

        // An empty target, from an unusable root, would leave just the tail of the path, so such a
        // pair is passed over.
        if (targetPath.isEmpty () || ! pathIsInside (path, sourcePath, caseSensitive))
            continue;

        // Only the prefix is replaced, and the tail keeps its own separators and case. With source
        // "/d/Quirkstave" (13 characters) and target "/d/New", "/d/Quirkstave/a.json" gives
        // "/d/New" + "/a.json". The first matching pair wins.
        return targetPath + path.substring (sourcePath.length ());
    }

    return path;
}
} // namespace folders_detail

juce::String translateLegacyPath (const juce::String& path, LegacyDirection direction)
{
    return folders_detail::translatePath (path, legacyFolderPairs (), direction,
                                          juce::File::areFileNamesCaseSensitive ());
}

juce::String relocateLegacyPath (const juce::String& path)
{
    // A relative text would be resolved against the working folder: leave it to its reader.
    if (path.isEmpty () || ! juce::File::isAbsolutePath (path) || juce::File (path).exists ())
        return path;

    // Called for its effect: the existence checks below must see the documents where the move
    // leaves them. Paths that still exist have returned already and do not trigger it.
    documentsDataFolder ();

    const bool caseSensitive = juce::File::areFileNamesCaseSensitive ();
    const auto same = [caseSensitive] (const juce::String& a, const juce::String& b)
    { return caseSensitive ? a == b : a.equalsIgnoreCase (b); };
    const auto existing = [] (const juce::String& candidate)
    { return candidate.isNotEmpty () && juce::File::isAbsolutePath (candidate) && juce::File (candidate).exists (); };

    const auto pairs = legacyFolderPairs ();

    for (auto direction : {LegacyDirection::oldToNew, LegacyDirection::newToOld})
    {
        const auto candidate = folders_detail::translatePath (path, pairs, direction, caseSensitive);

        // An unchanged candidate means no pair matched in this direction, so the other direction
        // still gets its turn.
        if (! same (candidate, path) && existing (candidate))
            return candidate;
    }

    // Recordings are tried separately because legacyFolderPairs has no entry for them. A
    // new-layout recording is first tried under oldDocumentsFolder by the documents pair, and only
    // then here under oldRecordingsFolder.
    const std::vector<LegacyFolderPair> recordings{{oldRecordingsFolder (), recordingsFolder ()}};

    for (auto direction : {LegacyDirection::oldToNew, LegacyDirection::newToOld})
    {
        const auto candidate = folders_detail::translatePath (path, recordings, direction, caseSensitive);

        if (existing (candidate))
            return candidate;
    }

    return path;
}

// Walks the value recursively. Arrays are rebuilt, but a var only refers to its object, so
// translated members also show up in the caller's value. Property names are left as they are.
juce::var translateLegacyPathsInVar (const juce::var& value)
{
    if (value.isString ())
        return translateLegacyPath (value.toString (), LegacyDirection::oldToNew);

    if (const auto* array = value.getArray ())
    {
        juce::Array<juce::var> translated;

        for (const auto& element : *array)
            translated.add (translateLegacyPathsInVar (element));

        return translated;
    }

    if (auto* object = value.getDynamicObject ())
    {
        auto& properties = object->getProperties ();

        for (int i = 0; i < properties.size (); ++i)
            if (auto* member = properties.getVarPointerAt (i))
                *member = translateLegacyPathsInVar (*member);
    }

    return value;
}

void translateLegacyPathsInFile (const juce::File& file)
{
    if (file.getFullPathName ().isEmpty () || ! file.existsAsFile ())
        return;

    juce::var parsed;

    // Only a file whose top level is an object is handled; a top-level array or string is left
    // alone.
    if (readJsonFile (file, parsed).failed () || parsed.getDynamicObject () == nullptr)
        return;

    // The text must be taken before translating, because the objects in parsed are changed in
    // place; taken afterwards, both texts would match and nothing would be written. Both use the
    // same formatting, so layout differences in the file do not cause a rewrite.
    const auto before = juce::JSON::toString (parsed, true, 15);
    const auto after = juce::JSON::toString (translateLegacyPathsInVar (parsed), true, 15);

    if (after != before)
        writeFileAtomically (file, after);
}

} // namespace quirkstave
