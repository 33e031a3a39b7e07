/*
 * Checks an extension zip and installs it in two separate steps. checkExtensionZip writes nothing
 * to disk; it tests the entries and the manifest and fills a ZipCheckInfo with the id, the path
 * prefix and any installed copy. installExtensionZip relies on that data, so it needs a successful
 * check of the same zip first. It unpacks into a staging folder, moves an installed copy away and
 * then moves the new one into place, so a failed unpack leaves the installed version as it was.
 * Both return an empty text on success and otherwise the reason.
 */
#include "extensions/runtime/ExtensionZip.h"
#include "settings/FolderLookup.h"

#include "extensions/runtime/Extension.h"
#include "extensions/runtime/ExtensionRegistry.h"
#include "model/ThreadContract.h"
#include "settings/RegularFile.h"
#include "settings/SafeJson.h"
#include "settings/Utf8Text.h"

namespace quirkstave
{

namespace
{
constexpr int entryLimit = 300;
// The image limit is per file. The total limit is used twice: on the sizes the zip declares during
// the check, and on the bytes really unpacked during the install.
constexpr juce::int64 imageLimit = 1048576, totalLimit = 5242880;

bool isWindowsUnsafe (const juce::String& segment)
{
    // Windows drops a trailing dot or space from a name, so the file would end up under another
    // name.
    if (segment.endsWithChar ('.') || segment.endsWithChar (' '))
        return true;
    // Device names are reserved whatever their ending, so only the part before the first dot
    // counts: "con.js" and "com1.txt" are refused, "console.js" and "com10.txt" pass. The length
    // test comes before the look at the fourth character.
    const auto base = segment.upToFirstOccurrenceOf (".", false, false).toUpperCase ();
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    return base.length () == 4 && (base.startsWith ("COM") || base.startsWith ("LPT"))
           && juce::CharacterFunctions::isDigit (base[3]);
}

juce::String typeOf (const juce::String& name)
{
    // A path without a dot comes back whole, so "LICENSE" gives "license", which is not among the
    // accepted types.
    return (name.containsChar ('.') ? name.fromLastOccurrenceOf (".", false, false) : name).toLowerCase ();
}

juce::var parseManifestText (const juce::String& text)
{
    juce::var value;
    if (parseJsonSafely (text, value).failed () || ! isJsonObject (value))
        return {};
    return value;
}

juce::String trimmedMember (const juce::var& manifest, const char* key)
{
    const auto v = manifest.getProperty (key, {});
    return v.isVoid () ? juce::String () : v.toString ().trim ();
}

juce::File stagingFolder (const juce::String& id)
{
    // Unpacking happens under the app data folder, away from the folder scan lists, so a
    // half-unpacked extension is not picked up.
    return checkedChild (extensionsAppDataFolder (), "Installing/" + id);
}
} // namespace

juce::String checkExtensionZip (const juce::File& zip, ZipCheckInfo& info)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Nothing from an earlier check survives. A failed check can still leave some fields set, so
    // use them only after an empty result.
    info = {};
    if (zip == juce::File () || ! zip.existsAsFile ())
        return "the file isn't there";
    auto zipStream = openRegularFile (zip);
    if (zipStream == nullptr)
        return "it isn't a file that can be read";
    // The reader takes ownership of the stream, hence the release.
    juce::ZipFile reader (zipStream.release (), true);
    if (reader.getNumEntries () == 0)
        return "it isn't a zip, or it's empty";
    // This counts raw entries, including folder entries and ignored files: 300 pass, 301 do not.
    if (reader.getNumEntries () > entryLimit)
        return "it has more than " + juce::String (entryLimit) + " files";
    juce::StringArray kept;
    juce::int64 total = 0;
    for (int i = 0; i < reader.getNumEntries (); ++i)
    {
        const auto* entry = reader.getEntry (i);
        const auto name = zipEntryName (*entry);
        if (isIgnoredExtensionFile (name))
            continue;
        if (entry->isSymbolicLink)
            return name + " is a link - an extension holds only its own files";
        // A backslash or colon is an ordinary character on some systems, but a separator or drive
        // mark on Windows.
        if (name.isEmpty () || name.startsWithChar ('/') || name.containsAnyOf ("\\:"))
            return "it has a file with an unusual path (" + name + ")";
        const auto segments = juce::StringArray::fromTokens (name, "/", "");
        // Whole path parts are compared, so "a/../b.js" is refused while "a..b.js" passes.
        for (const auto& s : segments)
            if (s == "." || s == "..")
                return "it has a file outside its folder (" + name + ")";
        for (const auto& s : segments)
            if (isWindowsUnsafe (s))
                return "it has a file name Windows can't use (" + name + ")";
        const auto type = typeOf (name);
        const bool image = type == "png" || type == "jpg" || type == "jpeg";
        if (! image && type != "js" && type != "json" && type != "md" && type != "txt")
            return name + " can't be in an extension (only .js, .json, .md, .txt and PNG / JPEG images)";
        if (image && entry->uncompressedSize > imageLimit)
            return name + " is over 1 MB";
        // These are the sizes the zip declares. A negative one counts as zero, so it cannot lower
        // the sum.
        total += juce::jmax ((juce::int64) 0, entry->uncompressedSize);
        if (total > totalLimit)
            return "it's over 5 MB";
        kept.add (name);
    }
    const juce::String noManifest = "there's no manifest.json in it - is it a Quirkstave extension?";
    // The manifest may sit at the top or inside one folder that holds everything. With
    // "my-tool/main.js" and "my-tool/manifest.json" the prefix becomes "my-tool/"; a single kept
    // file outside that folder makes the check fail. For a manifest at the top the prefix stays
    // empty.
    if (! kept.contains ("manifest.json"))
    {
        if (kept.isEmpty () || ! kept[0].containsChar ('/'))
            return noManifest;
        const auto prefix = kept[0].upToFirstOccurrenceOf ("/", true, false);
        for (const auto& k : kept)
            if (! k.startsWith (prefix))
                return noManifest;
        if (! kept.contains (prefix + "manifest.json"))
            return noManifest;
        info.rootPrefix = prefix;
    }
    const int manifestIndex = reader.getIndexOfFileName (info.rootPrefix + "manifest.json");
    std::unique_ptr<juce::InputStream> stream (manifestIndex >= 0 ? reader.createStreamForEntry (manifestIndex)
                                                                  : nullptr);
    // An entry that is not found or cannot be opened gives a void manifest and ends in the same
    // message as invalid JSON.
    const auto manifest = stream != nullptr ? parseManifestText (stream->readEntireStreamAsString ()) : juce::var ();
    if (! isJsonObject (manifest))
        return "its manifest.json isn't valid";
    info.id = trimmedMember (manifest, "id");
    if (! isValidExtensionId (info.id))
        return "its manifest.json id isn't valid (lowercase letters, digits, - or _)";
    // The name is cut to 80 characters and the version below to 20; the id stands in for a missing
    // name.
    info.name = manifest.getDynamicObject ()->hasProperty ("name") ? trimmedMember (manifest, "name").substring (0, 80)
                                                                   : info.id;
    info.version = trimmedMember (manifest, "version").substring (0, 20);
    const auto root = extensionsFolder ();
    if (root.isDirectory ())
        for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findDirectories))
        {
            const auto folder = entry.getFile ();
            // A linked folder is no installed copy: following it would trash what it points at.
            if (folder.isSymbolicLink ())
                continue;
            juce::var installed;
            if (readJsonFile (folder.getChildFile ("manifest.json"), installed).failed ())
                continue;
            // An installed copy is recognised by the id in its manifest, not by its folder name,
            // so a folder the user renamed is still found. If several folders carry the id, the
            // last one listed is used.
            if (trimmedMember (installed, "id") == info.id)
            {
                info.installedFolder = folder.getFullPathName ();
                info.installedVersion = trimmedMember (installed, "version");
            }
        }
    // A first install goes to the folder named after the id. If that name is taken by something
    // else, stopping here keeps the install from touching it.
    if (info.installedFolder.isEmpty () && checkedChild (root, info.id).exists ())
        return "Extensions already has a folder named \"" + info.id + "\" that isn't this extension";
    return {};
}

bool moveToDesktopTrash (const juce::File& item)
{
    // The desktop trash lies in XDG_DATA_HOME, which counts only as an absolute path; otherwise
    // ~/.local/share is used.
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto trash = checkedChild (juce::File::isAbsolutePath (dataHome)
                                         ? juce::File (dataHome)
                                         : checkedChild (userFolder (juce::File::userHomeDirectory), ".local/share"),
                                     "Trash");
    if (trash == juce::File ())
        return false;
    const auto files = trash.getChildFile ("files"), infoFolder = trash.getChildFile ("info");
    if (! files.createDirectory () || ! infoFolder.createDirectory ())
        return false;
    auto target = files.getChildFile (item.getFileName ());
    // The name must be free in both folders, since the item and its .trashinfo file are paired by
    // name. A second "my-tool" becomes "my-tool.2", the next one "my-tool.3".
    for (int n = 2; target.exists () || infoFolder.getChildFile (target.getFileName () + ".trashinfo").exists (); ++n)
        target = files.getChildFile (item.getFileName () + "." + juce::String (n));
    const auto trashInfo = infoFolder.getChildFile (target.getFileName () + ".trashinfo");
    // The path must be percent-encoded, but with its slashes kept: "/data/my tool" becomes
    // "/data/my%20tool".
    const auto path = juce::URL::addEscapeChars (item.getFullPathName (), false).replace ("%2F", "/");
    // The info file is written before the move, so an item in the trash has its original path on
    // record. If the move fails, the file is deleted again and no entry without an item remains.
    if (! trashInfo.replaceWithText ("[Trash Info]\nPath=" + path + "\nDeletionDate="
                                     + juce::Time::getCurrentTime ().formatted ("%Y-%m-%dT%H:%M:%S") + "\n"))
        return false;
    if (! item.moveFileTo (target))
    {
        trashInfo.deleteFile ();
        return false;
    }
    return true;
}

juce::String installExtensionZip (const juce::File& zip, const ZipCheckInfo& info)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto root = extensionsFolder ();
    const auto staging = stagingFolder (info.id);
    if (root == juce::File () || staging == juce::File ())
        return "there's no usable home folder to install it in";
    root.createDirectory ();
    // Leftovers of an interrupted install would otherwise mix with the new files.
    staging.deleteRecursively (false);
    if (! staging.createDirectory ())
        return "couldn't make a folder to unpack it in";
    // Used while unpacking and until the installed copy has been moved away: it removes the
    // staging folder and passes the message on.
    auto fail = [&staging] (const juce::String& message)
    {
        staging.deleteRecursively (false);
        return message;
    };
    auto zipStream = openRegularFile (zip);
    if (zipStream == nullptr)
        return fail ("it isn't a file that can be read");
    juce::ZipFile reader (zipStream.release (), true);
    juce::int64 written = 0;
    for (int i = 0; i < reader.getNumEntries (); ++i)
    {
        const auto* entry = reader.getEntry (i);
        const auto name = zipEntryName (*entry);
        // Entries outside the prefix are skipped; for the others it is cut off, so
        // "my-tool/lib/a.js" unpacks to "lib/a.js".
        if (isIgnoredExtensionFile (name) || ! name.startsWith (info.rootPrefix))
            continue;
        // Each entry's bytes are written to a target checked here; the zip's own unpacker would
        // make its links.
        const auto relative = name.substring (info.rootPrefix.length ());
        const auto target = staging.getChildFile (relative);
        // The zip is opened afresh here, so its paths are tested again, this time on the resolved
        // target.
        if (entry->isSymbolicLink || relative.isEmpty () || ! target.isAChildOf (staging)
            || relative.containsAnyOf ("\\:"))
            return fail ("it has a file outside its folder");
        target.getParentDirectory ().createDirectory ();
        std::unique_ptr<juce::InputStream> in (reader.createStreamForEntry (i));
        std::unique_ptr<juce::FileOutputStream> out (in != nullptr ? new juce::FileOutputStream (target, 16384)
                                                                   : nullptr);
        if (in == nullptr || out == nullptr || ! out->openedOk ())
            return fail ("couldn't unpack " + name);
        // A FileOutputStream starts at the end of an existing file. Without these two calls, a
        // second entry with the same path would be appended to the first.
        out->setPosition (0);
        out->truncate ();
        juce::HeapBlock<char> block (16384);
        for (;;)
        {
            const auto got = in->read (block.get (), 16384);
            if (got <= 0)
                break;
            // The count runs over all entries together and is tested before the block is written,
            // so the block that crosses the limit never reaches the disk.
            written += got;
            if (written > totalLimit)
            {
                // The file must be closed before fail deletes the staging folder, as Windows does
                // not delete a file that is still open.
                out.reset ();
                return fail ("it's over 5 MB unpacked");
            }
            if (! out->write (block.get (), (size_t) got))
            {
                out.reset ();
                return fail ("couldn't unpack " + name);
            }
        }
        // Output is buffered, so a full disk may show up only at the flush; the status is read
        // after it.
        out->flush ();
        if (out->getStatus ().failed ())
        {
            out.reset ();
            return fail ("couldn't unpack " + name);
        }
    }
    if (! staging.getChildFile ("manifest.json").existsAsFile ())
        return fail ("there's no manifest.json in it");
    const juce::File installed (info.installedFolder);
    // An update keeps the folder name of the installed copy, even when it differs from the id. If
    // that folder has vanished since the check, this becomes a first install.
    const bool replacing = info.installedFolder.isNotEmpty () && installed.isDirectory ();
    const auto destination = replacing ? installed : root.getChildFile (info.id);
    // The old version is touched only now that the new one is fully unpacked. Without a usable
    // trash it is copied to a dated folder under Replaced, and deleted only if the whole copy
    // worked.
    if (replacing && ! moveToDesktopTrash (installed))
    {
        const auto aside =
            checkedChild (extensionsAppDataFolder (),
                          "Replaced/" + info.id + " " + juce::Time::getCurrentTime ().formatted ("%Y-%m-%d %H%M%S"));
        aside.getParentDirectory ().createDirectory ();
        if (! installed.copyDirectoryTo (aside) || ! installed.deleteRecursively (false))
            return fail ("couldn't move the installed version aside");
    }
    // An empty folder or a plain file at the destination is cleared to make room for the move; a
    // folder with content is not deleted here.
    if ((destination.isDirectory () && destination.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
        || destination.existsAsFile ())
        destination.deleteRecursively (false);
    if (! staging.moveFileTo (destination))
    {
        // A move can fail when the app data and the extensions folder are on different volumes, so
        // a copy followed by a delete is tried next.
        if (! staging.copyDirectoryTo (destination) || ! staging.deleteRecursively (false))
            return "couldn't copy it into the Extensions folder";
    }
    return {};
}

} // namespace quirkstave
