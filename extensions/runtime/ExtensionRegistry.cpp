/*
 * Walks the extensions folder and sorts its folders into the loaded ones, the failed ones and
 * those waiting for the user's decision. That decision is kept in trust.json as one fingerprint
 * per extension id. scan checks a folder's limits and id, hashes its files and compares the result
 * with the recorded fingerprint; on a match the extension gets the very bytes that were hashed.
 * trustCurrent, revoke and checkLoadedForChanges change the trust data and leave the three lists
 * alone, so a scan has to follow before their result shows there. Each of them reads trust.json
 * again before it writes.
 */
#include "extensions/runtime/ExtensionRegistry.h"

#include "model/ThreadContract.h"
#include "settings/AtomicFile.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"
#include "settings/RegularFile.h"
#include "settings/SafeJson.h"
#include "sketch/Sha256.h"

#include <algorithm>

namespace quirkstave
{

namespace
{
// The first two limits apply to a whole folder (52428800 is 50 * 1024 * 1024), the third to a
// single file while hashing. The third is larger than the second, so a file of a folder that has
// just passed checkExtensionFolderLimits is hashed by its content and not by the size marker.
constexpr int fileLimit = 500;
constexpr juce::int64 byteLimit = 52428800;
constexpr juce::int64 hashWholeLimit = 67108864;

bool isJunkName (const juce::String& name)
{
    return name == ".DS_Store" || name == "Thumbs.db";
}

/** Every entry under the folder, depth first in listing order, links reported but never entered. */
template <typename Visit>
bool visitTree (const juce::File& root, const juce::File& folder, Visit&& visit)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile ();
        // A false from the visitor ends the whole walk, since each level of the recursion passes
        // it up. The visitor sees a folder before its content.
        if (! visit (file))
            return false;
        if (! file.isSymbolicLink () && file.isDirectory () && ! visitTree (root, file, visit))
            return false;
    }
    return true;
}

juce::String relativePath (const juce::File& file, const juce::File& folder)
{
    // Backslashes become "/" so that a path on Windows gives the same hash input as elsewhere and
    // matches the keys scan puts in its map.
    return file.getRelativePathFrom (folder).replaceCharacter ('\\', '/');
}

juce::var readTrustFile ()
{
    // A missing file, invalid JSON and JSON that is not an object all give a new empty object.
    // Callers rely on this when they use getDynamicObject () without a null test.
    juce::var value;
    if (readJsonFile (trustFilePath (), value).failed () || ! isJsonObject (value))
        return juce::var (new juce::DynamicObject ());
    return value;
}

juce::String trimmedText (const juce::var& manifest, const char* name)
{
    const auto v = manifest.getProperty (name, {});
    return v.isVoid () ? juce::String () : v.toString ().trim ();
}

juce::var readManifest (const juce::File& folder)
{
    juce::var manifest;
    if (readJsonFile (folder.getChildFile ("manifest.json"), manifest).failed ())
        return {};
    // This can still be an array or a plain value, so callers test isJsonObject before they use
    // members.
    return manifest;
}

/** The main script's relative path as the loader will resolve it, for keeping its hashed bytes. */
juce::String mainRelativePath (const juce::var& manifest, const juce::File& folder)
{
    const auto v = manifest.getProperty ("main", {});
    const auto main = v.isVoid () ? juce::String ("main.js") : v.toString ();
    const auto file = folder.getChildFile (main.replaceCharacter ('\\', '/'));
    // "src/app.js" comes back unchanged, while "../app.js" resolves outside the folder and gives
    // an empty string, for which scan keeps no bytes.
    return file.isAChildOf (folder) ? relativePath (file, folder) : juce::String ();
}

void sortByName (std::vector<std::unique_ptr<Extension>>& list)
{
    // The sort is stable, so names that differ only in case keep the order in which the scan found
    // them.
    std::stable_sort (list.begin (), list.end (),
                      [] (const auto& a, const auto& b) { return a->name.compareIgnoreCase (b->name) < 0; });
}
} // namespace

juce::File extensionsFolder ()
{
    return checkedChild (documentsDataFolder (), "Extensions");
}
juce::File trustFilePath ()
{
    return checkedChild (extensionsAppDataFolder (), "trust.json");
}

bool isIgnoredExtensionFile (const juce::String& path)
{
    // A path ending in "/" is a folder entry; the files inside it have entries of their own. For
    // the rest the last path part decides, so "lib/.DS_Store" is ignored as well.
    if (path.startsWith ("__MACOSX/") || path.endsWith ("/"))
        return true;
    return isJunkName (path.fromLastOccurrenceOf ("/", false, false));
}

juce::String checkExtensionFolderLimits (const juce::File& folder)
{
    int count = 0;
    juce::int64 total = 0;
    // The visitor leaves its reason here and stops the walk. The walk's own result is not needed,
    // because an empty text already means that nothing failed.
    juce::String failure;
    visitTree (folder, folder,
               [&] (const juce::File& file)
               {
                   // The link test comes first because isDirectory follows links: a link to a
                   // folder would otherwise count as a plain folder.
                   if (file.isSymbolicLink ())
                   {
                       failure = "it holds a link (" + file.getRelativePathFrom (folder)
                                 + ") - an extension holds only its own files";
                       return false;
                   }
                   if (! file.isDirectory () && ! isRegularFile (file))
                   {
                       failure = "it holds something that is not a file (" + file.getRelativePathFrom (folder)
                                 + ") - an extension holds only its own files";
                       return false;
                   }
                   if (! file.isDirectory ())
                   {
                       // File 500 passes and file 501 fails. Folders are not counted, but
                       // .DS_Store and Thumbs.db are, although the fingerprint leaves them out.
                       if (++count > fileLimit)
                       {
                           failure = "it has more than 500 files";
                           return false;
                       }
                       total += juce::jmax ((juce::int64) 0, file.getSize ());
                       if (total > byteLimit)
                       {
                           failure = "it's over 50 MB";
                           return false;
                       }
                   }
                   return true;
               });
    return failure;
}

juce::String computeExtensionFingerprint (const juce::File& folder, juce::StringArray* files, juce::uint64* totalBytes,
                                          std::map<juce::String, juce::MemoryBlock>* keep)
{
    std::vector<std::pair<juce::String, juce::File>> list;
    visitTree (folder, folder,
               [&] (const juce::File& file)
               {
                   // Junk files stay out of the hash, so a file browser that drops a .DS_Store
                   // into the folder does not send the extension back to review.
                   if (! file.isSymbolicLink () && ! file.isDirectory () && ! isJunkName (file.getFileName ()))
                       list.emplace_back (relativePath (file, folder), file);
                   return true;
               });
    // Code-point order, case-sensitive: UTF-8 bytes compare in code-point order.
    std::sort (list.begin (), list.end (),
               [] (const auto& a, const auto& b)
               { return std::strcmp (a.first.toRawUTF8 (), b.first.toRawUTF8 ()) < 0; });
    // Each file adds its path, a zero byte, its content and another zero byte: a.js holding "x"
    // adds a.js, 0, x, 0. Renaming a file therefore changes the fingerprint even when its content
    // stays the same. The whole input is held in memory until it is hashed.
    juce::MemoryOutputStream stream;
    juce::uint64 sum = 0;
    if (files != nullptr)
        files->clear ();
    for (const auto& [path, file] : list)
    {
        const auto size = juce::jmax ((juce::int64) 0, file.getSize ());
        sum += (juce::uint64) size;
        stream.write (path.toRawUTF8 (), path.getNumBytesAsUTF8 ());
        stream.writeByte (0);
        if (size > hashWholeLimit)
            stream << "(too large " << juce::String (size) << ")";
        else
        {
            juce::MemoryBlock bytes;
            loadRegularFile (file, hashWholeLimit, bytes);
            stream.write (bytes.getData (), bytes.getSize ());
            // Only paths the caller has already put in the map are filled. The move must come
            // after the write above, because it empties the block.
            if (keep != nullptr && keep->count (path) > 0)
                (*keep)[path] = std::move (bytes);
        }
        stream.writeByte (0);
        // The list comes back in sorted order, which lets checkLoadedForChanges compare two lists
        // directly.
        if (files != nullptr)
            files->add (path);
    }
    if (totalBytes != nullptr)
        *totalBytes = sum;
    return sha256Hex (stream.getData (), stream.getDataSize ());
}

void ExtensionRegistry::loadTrust ()
{
    trust = readTrustFile ();
}

bool ExtensionRegistry::saveTrust ()
{
    // The field is public and void until loaded, so anything but an object is replaced by an empty
    // one before writing.
    if (! isJsonObject (trust))
        trust = juce::var (new juce::DynamicObject ());
    // Going to "\n" first keeps an existing "\r\n" from turning into "\r\r\n".
    const auto text = toJsonText (trust, false, 15).replace ("\r\n", "\n").replace ("\n", "\r\n");
    const auto file = trustFilePath ();
    file.getParentDirectory ().createDirectory ();
    return writeFileAtomically (file, text).wasOk ();
}

// The registry keeps ownership. The pointer is good until the next scan, which destroys the loaded
// extensions.
Extension* ExtensionRegistry::findLoaded (const juce::String& id) const
{
    for (const auto& e : loaded)
        if (e->id == id)
            return e.get ();
    return nullptr;
}

void ExtensionRegistry::scan (ExtensionHostCallbacks callbacks)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The lists are emptied before the folder test, so a missing extensions folder leaves all
    // three empty.
    loaded.clear ();
    errors.clear ();
    review.clear ();
    const auto root = extensionsFolder ();
    if (! root.isDirectory ())
        return;
    loadTrust ();
    juce::StringArray usedIds;
    for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findDirectories))
    {
        const auto folder = entry.getFile ();
        if (folder.isSymbolicLink () || ! folder.getChildFile ("manifest.json").existsAsFile ())
            continue;
        const auto folderName = folder.getFileName ();
        // The limits are checked before the manifest is read and the files are hashed, so an
        // oversized folder is turned away without loading its content.
        if (const auto limits = checkExtensionFolderLimits (folder); limits.isNotEmpty ())
        {
            errors.push_back ({folderName, limits});
            continue;
        }
        const auto manifest = readManifest (folder);
        const auto id = isJsonObject (manifest) ? trimmedText (manifest, "id") : juce::String ();
        if (id.isEmpty ())
        {
            errors.push_back ({folderName, "manifest.json is missing an id, or is not valid JSON"});
            continue;
        }
        if (! isValidExtensionId (id))
        {
            errors.push_back (
                {folderName, "manifest.json: the id must be lowercase letters, digits, - or _ (e.g. \"my-tool\")"});
            continue;
        }
        if (usedIds.contains (id))
        {
            errors.push_back ({folderName, "another extension folder already has the id \"" + id + "\""});
            continue;
        }
        // The id is claimed even if this folder later goes to review or fails to load. trust.json
        // holds one fingerprint per id, so two folders must not share one; the first in listing
        // order wins.
        usedIds.add (id);
        ExtensionInfo info;
        info.folder = folder.getFullPathName ();
        info.id = id;
        // The manifest is known to be an object here, as anything else gave an empty id above. The
        // id stands in only for a missing name; a blank name stays blank.
        info.name = manifest.getDynamicObject ()->hasProperty ("name") ? trimmedText (manifest, "name") : id;
        info.version = trimmedText (manifest, "version");
        info.description = trimmedText (manifest, "description");
        info.permissions = readExtensionPermissions (manifest);
        std::map<juce::String, juce::MemoryBlock> hashed;
        // The keys are set in advance because they tell computeExtensionFingerprint which files to
        // hand back. A main script that does not exist keeps an empty block, which the files test
        // below drops.
        hashed["manifest.json"] = {};
        if (const auto main = mainRelativePath (manifest, folder); main.isNotEmpty ())
            hashed[main] = {};
        info.fingerprint = computeExtensionFingerprint (folder, &info.files, &info.totalBytes, &hashed);
        const auto trusted = trust.getProperty (juce::Identifier (id), {}).toString ();
        // An id with no record gives an empty text, which never equals 64 hex digits, so a new
        // extension goes to review with changedSinceTrusted false. A different recorded
        // fingerprint sets it to true.
        if (trusted != info.fingerprint)
        {
            info.changedSinceTrusted = trusted.isNotEmpty ();
            review.push_back (info);
            continue;
        }
        auto extension = std::make_unique<Extension> ();
        extension->fingerprint = info.fingerprint;
        extension->files = info.files;
        // Only what was hashed runs; a file not in the fingerprint is not there.
        for (auto& [path, bytes] : hashed)
            if (info.files.contains (path))
                extension->hashedBytes[path] = std::move (bytes);
        juce::String error;
        if (loadExtension (*extension, folder, callbacks, error))
            loaded.push_back (std::move (extension));
        else
            errors.push_back ({folderName, error});
    }
    sortByName (loaded);
    std::stable_sort (review.begin (), review.end (),
                      [] (const auto& a, const auto& b) { return a.name.compareIgnoreCase (b.name) < 0; });
}

bool ExtensionRegistry::trustCurrent (const ExtensionInfo& info)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The folder is hashed again because its files may have changed while the user was reading the
    // review entry.
    if (computeExtensionFingerprint (juce::File (info.folder)) != info.fingerprint)
        return false;
    const auto found = std::find_if (review.begin (), review.end (),
                                     [&] (const ExtensionInfo& r)
                                     { return r.id == info.id && r.folder.equalsIgnoreCase (info.folder); });
    if (found == review.end ())
        return false;
    // Reading the file again keeps entries that were written since the last load, and guarantees
    // an object for the next line.
    loadTrust ();
    trust.getDynamicObject ()->setProperty (juce::Identifier (info.id), info.fingerprint);
    return saveTrust (); // Turn On that did not reach the file did not happen
}

// An id without a record is no error: the file is simply written again. A loaded extension stays
// in the list until the next scan.
bool ExtensionRegistry::revoke (const juce::String& id)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    loadTrust ();
    if (id.isNotEmpty ())
        trust.getDynamicObject ()->removeProperty (juce::Identifier (id));
    return saveTrust ();
}

bool ExtensionRegistry::checkLoadedForChanges (const juce::String& id)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    auto* extension = findLoaded (id);
    if (extension == nullptr)
        return false;
    const juce::File folder (extension->folder);
    if (! folder.isDirectory ())
        return false;
    juce::StringArray files;
    const auto fingerprint = computeExtensionFingerprint (folder, &files);
    // Unchanged files need no write to trust.json.
    if (fingerprint == extension->fingerprint)
        return true;
    const auto manifest = readManifest (folder);
    // Only the content of files may differ. An edited main.js can pass, but an added, removed or
    // renamed file, or a new version number, makes this false.
    if (! isJsonObject (manifest) || files != extension->files || trimmedText (manifest, "id") != extension->id
        || trimmedText (manifest, "name") != extension->name || trimmedText (manifest, "version") != extension->version)
        return false;
    // A changed permission list would grant a right the user never reviewed: it is reviewed again.
    if (readExtensionPermissions (manifest) != extension->permissions)
        return false;
    // With the new fingerprint recorded, the next scan loads the edited extension instead of
    // listing it for review.
    loadTrust ();
    trust.getDynamicObject ()->setProperty (juce::Identifier (id), fingerprint);
    return saveTrust ();
}

} // namespace quirkstave
