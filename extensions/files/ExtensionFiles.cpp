/*
 * Keeps the extension library's state files, log and folder fingerprint on disk. State passes
 * through one reader and one writer that share the same limits: a load that fails gives an empty
 * object, and a save first parses its own text to prove that a later load will accept it. Refused
 * saves are reported through the log, which never calls back into the state code. The fingerprint
 * is a recursive walk on raw directory descriptors, and the stream reader stands apart from the
 * files.
 */
#include "extensions/files/ExtensionFiles.h"

#include "settings/AtomicFile.h"
#include "settings/FolderLookup.h"
#include "settings/Folders.h"
#include "settings/SafeJson.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quirkstave
{

namespace
{
// Used for reading and for the check before writing, so a change here moves both together; a limit
// lowered later makes larger files already on disk load as empty.
constexpr juce::int64 maxStateFileBytes = 4 * 1024 * 1024;
constexpr int maxStateDepth = 256;

/** The file's object, read within the limits; nothing when the text is no object or passes them. */
std::optional<juce::var> readStateText (const juce::String& text)
{
    juce::var parsed;
    if ((juce::int64) text.getNumBytesAsUTF8 () > maxStateFileBytes
        || parseJsonSafely (text, parsed, maxStateDepth).failed () || ! parsed.isObject () || parsed.isArray ())
        return {};
    return parsed;
}

/** True when the file is there but does not read back as an object: it is kept as it is. */
bool isUnreadable (const juce::File& file)
{
    // A missing file does not count as unreadable, otherwise the first save of a tool's state
    // would be refused.
    if (! file.existsAsFile ())
        return false;
    juce::var parsed;
    return readJsonFile (file, parsed, maxStateFileBytes, maxStateDepth).failed () || ! parsed.isObject ()
           || parsed.isArray ();
}

juce::var readObjectFile (const juce::File& file)
{
    juce::var parsed;
    if (file.existsAsFile () && readJsonFile (file, parsed, maxStateFileBytes, maxStateDepth).wasOk ()
        && parsed.isObject () && ! parsed.isArray ())
        return parsed;
    // A new object on each call, so a caller can set properties on the result without touching
    // anyone else's.
    return juce::var (new juce::DynamicObject ());
}

juce::String withCrLf (const juce::String& text)
{
    // Everything goes to LF first; replacing LF directly would turn an existing CR LF into CR CR
    // LF.
    return text.replace ("\r\n", "\n").replace ("\n", "\r\n");
}

/** What a save does with a file there that does not read back. library.json starts afresh, as
    it always has; a tool's file holds its presets, and loading gave an empty object in their place. */
enum class Unreadable
{
    replace,
    keep
};

/** Refuses, with a line in the log, a state the reader could not read back, and (when asked to
    keep it) a file that can't be read now. */
bool writeJsonFile (const juce::File& file, const juce::var& state, Unreadable unreadable)
{
    if (file == juce::File ())
        return false;
    // The conversion comes before the check because each line end grows by a byte, and the limit
    // has to count the bytes that reach the disk.
    const auto text = withCrLf (toJsonText (state, false, 15));
    if (! readStateText (text))
    {
        appendExtensionLog (file.getFileName () + " was not written: it would not read back (too large or too deep)");
        return false;
    }
    // Looks at the file as it is now, not as it was when loaded, so damage that happened in
    // between also stops the save.
    if (unreadable == Unreadable::keep && isUnreadable (file))
    {
        appendExtensionLog (file.getFileName () + " can't be read, so it was left as it is");
        return false;
    }
    AtomicWriteOptions options;
    options.hiddenTemporary = true;
    options.replaceAttempts = 5;
    // Made only after both checks, so a refused save doesn't create the state file's folder.
    if (! file.getParentDirectory ().createDirectory ().wasOk ())
        return false;
    return writeFileAtomically (file, text, options).wasOk ();
}
} // namespace

juce::String sanitisedExtensionId (const juce::String& extensionId)
{
    // Path separators are dropped, not replaced, so the id stays a single file name: "my/tool"
    // becomes "mytool".
    return extensionId.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.");
}

juce::File libraryStatePath ()
{
    return checkedChild (currentAppDataFolder (), "Extensions/library.json");
}

juce::File indexFilePath ()
{
    return checkedChild (currentAppDataFolder (), "Extensions/index.json");
}

juce::File toolUiStatePath (const juce::String& extensionId)
{
    return checkedChild (currentAppDataFolder (), "Extensions/" + sanitisedExtensionId (extensionId) + ".ui.json");
}

juce::File extensionLogPath ()
{
    return checkedChild (currentAppDataFolder (), "Logs/extensions.log");
}

juce::var loadLibraryState ()
{
    return readObjectFile (libraryStatePath ());
}

bool saveLibraryState (const juce::var& state)
{
    return writeJsonFile (libraryStatePath (), state, Unreadable::replace);
}

juce::StringArray starredExtensionIds (const juce::var& libraryState)
{
    juce::StringArray ids;
    // A missing "starred" or one that is no array gives an empty list.
    if (const auto* starred = libraryState["starred"].getArray ())
        for (const auto& id : *starred)
            ids.add (id.toString ());
    return ids;
}

void loadToolShortcuts (std::map<juce::String, juce::String>& shortcuts)
{
    shortcuts.clear ();
    const auto state = loadLibraryState ();
    if (auto* object = state["shortcuts"].getDynamicObject ())
        if (! state["shortcuts"].isArray ())
            for (const auto& property : object->getProperties ())
                shortcuts[property.name.toString ()] = property.value.toString ();
}

juce::var loadToolUiState (const juce::String& extensionId)
{
    return readObjectFile (toolUiStatePath (extensionId));
}

bool saveToolUiState (const juce::String& extensionId, const juce::var& state)
{
    return writeJsonFile (toolUiStatePath (extensionId), state, Unreadable::keep);
}

juce::var childObject (const juce::var& parent, const juce::Identifier& name)
{
    // The returned var refers to the same reference-counted object as the parent's property, so
    // properties set on the child show up in the parent without storing it again. With a parent
    // that is no object, the child belongs to nothing and changes to it go no further.
    auto* object = parent.getDynamicObject ();
    if (object == nullptr)
        return juce::var (new juce::DynamicObject ());
    const auto existing = parent[name];
    if (existing.getDynamicObject () != nullptr && ! existing.isArray ())
        return existing;
    juce::var child (new juce::DynamicObject ());
    object->setProperty (name, child);
    return child;
}

void appendExtensionLog (const juce::String& text)
{
    const auto log = extensionLogPath ();
    if (! log.getParentDirectory ().createDirectory ().wasOk ())
        return;
    // Tested before the entry is added, so a log can pass the limit by its last entry. Moving
    // replaces an earlier old.log, which leaves one past log at most.
    if (log.existsAsFile () && log.getSize () > extensionLogRotateBytes)
        log.moveFileTo (log.getSiblingFile ("old.log"));
    // A CR or LF inside an entry would forge a line of its own.
    juce::String clean;
    for (auto p = text.getCharPointer (); ! p.isEmpty (); ++p)
    {
        const auto c = *p;
        clean += (c < 0x20 || c == 0x7f) ? juce::juce_wchar (' ') : c;
    }
    const auto line = juce::Time::getCurrentTime ().formatted ("%H:%M:%S  ") + clean + "\r\n";
    // JUCE opens an existing file for writing at its end, so this appends.
    juce::FileOutputStream out (log, 16384);
    // The null line-end argument leaves the CR LF already in the line as it is.
    if (out.openedOk ())
        out.writeText (line, false, false, nullptr);
}

bool readStreamLimited (juce::InputStream& stream, juce::MemoryBlock& destination, size_t byteLimit,
                        const std::atomic<bool>& cancelled, double seconds)
{
    if (cancelled.load ())
        return false;
    const double deadline = juce::Time::getMillisecondCounterHiRes () + seconds * 1000.0;
    juce::HeapBlock<char> buffer (65536);
    for (;;)
    {
        // The clock is read between chunks, so the deadline is noticed once the current read has
        // returned.
        if (juce::Time::getMillisecondCounterHiRes () >= deadline)
            return false;
        const int got = stream.read (buffer.get (), 65536);
        if (got <= 0)
            return true;
        // Checked before appending, and counting whatever the destination held at the start, so no
        // chunk takes it past the limit. With a limit of 100000, a first chunk of 65536 is kept
        // and a second full one is refused.
        if (destination.getSize () + (size_t) got > byteLimit)
            return false;
        destination.append (buffer.get (), (size_t) got);
        if (cancelled.load ())
            return false;
    }
}

namespace
{
bool isWatchedName (const char* name)
{
    const auto length = std::strlen (name);
    auto endsWith = [&] (const char* tail)
    {
        const auto n = std::strlen (tail);
        // The strict comparison leaves out a file named just ".js". Case matters: "A.JS" is not
        // watched.
        return length > n && std::memcmp (name + length - n, tail, n) == 0;
    };
    return endsWith (".js") || endsWith (".json");
}

// Runs once a second for as long as a roll is open: straight system calls, without the
// toolkit's per-file objects and path texts, keep it near a microsecond per file.
void appendFolderSignature (int folder, const std::string& prefix, int depth, std::string& out)
{
    // On success the listing owns the descriptor and closedir releases it; on failure it is still
    // ours to close. Either way the caller must not use or close it afterwards.
    DIR* listing = fdopendir (folder);
    if (listing == nullptr)
    {
        close (folder);
        return;
    }
    while (const auto* entry = readdir (listing))
    {
        const char* name = entry->d_name;
        if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0)
            continue;
        struct stat info;
        // An entry that vanished since it was listed, or a link without a target, is left out.
        if (fstatat (dirfd (listing), name, &info, 0) != 0) // follows a link to report its target
            continue;
        if (S_ISDIR (info.st_mode))
        {
            struct stat own;
            // The stat above followed the link, so a linked folder looks like a real one here.
            // Some file systems report no entry type, and then a second stat that doesn't follow
            // links decides. Linked folders are skipped, which keeps a link to a parent from
            // looping; a linked file is still recorded with its target's time and size.
            const bool isLink =
                entry->d_type == DT_LNK
                || (entry->d_type == DT_UNKNOWN && fstatat (dirfd (listing), name, &own, AT_SYMLINK_NOFOLLOW) == 0
                    && S_ISLNK (own.st_mode));
            // The root is depth 0, so folders down to depth 64 are listed. Each level keeps its
            // directory open while its subfolders are read, so the cap also bounds the open
            // descriptors.
            if (isLink || depth >= 64)
                continue;
            const int sub = openat (dirfd (listing), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (sub >= 0)
                appendFolderSignature (sub, prefix + name + "/", depth + 1, out);
            continue;
        }
        if (! isWatchedName (name))
            continue;
        // Whole milliseconds: 12 s and 345678901 ns give 12345. A file a.js of 80 bytes in the
        // subfolder tools then reads "tools/a.js:12345:80;".
        const auto milliseconds = (long long) info.st_mtim.tv_sec * 1000 + (long long) info.st_mtim.tv_nsec / 1000000;
        out.append (prefix).append (name).append (":");
        out.append (std::to_string (milliseconds)).append (":");
        out.append (std::to_string ((long long) info.st_size)).append (";");
    }
    closedir (listing);
}
} // namespace

juce::String extensionFolderSignature ()
{
    const auto root = checkedChild (documentsDataFolder (), "Extensions");
    const int folder = open (root.getFullPathName ().toRawUTF8 (), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The text is also empty for a folder without watched files, so callers can't tell the two
    // apart.
    if (folder < 0)
        return {};
    std::string signature;
    // Hands over the descriptor, so there is no close here.
    appendFolderSignature (folder, {}, 0, signature);
    return juce::String::fromUTF8 (signature.data (), (int) signature.size ());
}

} // namespace quirkstave
