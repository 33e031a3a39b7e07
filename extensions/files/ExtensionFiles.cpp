#include "extensions/files/ExtensionFiles.h"

#include "settings/AtomicFile.h"
#include "settings/Folders.h"
#include "settings/SafeJson.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quirkstave
{

namespace
{
constexpr juce::int64 maxStateFileBytes = 4 * 1024 * 1024;

juce::var readObjectFile (const juce::File& file)
{
    juce::var parsed;
    if (file.existsAsFile () && readJsonFile (file, parsed, maxStateFileBytes).wasOk () && parsed.isObject ()
        && ! parsed.isArray ())
        return parsed;
    return juce::var (new juce::DynamicObject ());
}

juce::String withCrLf (const juce::String& text)
{
    return text.replace ("\r\n", "\n").replace ("\n", "\r\n");
}

bool writeJsonFile (const juce::File& file, const juce::var& state)
{
    AtomicWriteOptions options;
    options.hiddenTemporary = true;
    options.replaceAttempts = 5;
    if (! file.getParentDirectory ().createDirectory ().wasOk ())
        return false;
    return writeFileAtomically (file, withCrLf (toJsonText (state, false, 15)), options).wasOk ();
}
} // namespace

juce::String sanitisedExtensionId (const juce::String& extensionId)
{
    return extensionId.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.");
}

juce::File libraryStatePath ()
{
    return currentAppDataFolder ().getChildFile ("Extensions").getChildFile ("library.json");
}

juce::File indexFilePath ()
{
    return currentAppDataFolder ().getChildFile ("Extensions").getChildFile ("index.json");
}

juce::File toolUiStatePath (const juce::String& extensionId)
{
    return currentAppDataFolder ()
        .getChildFile ("Extensions")
        .getChildFile (sanitisedExtensionId (extensionId) + ".ui.json");
}

juce::File extensionLogPath ()
{
    return currentAppDataFolder ().getChildFile ("Logs").getChildFile ("extensions.log");
}

juce::var loadLibraryState ()
{
    return readObjectFile (libraryStatePath ());
}

bool saveLibraryState (const juce::var& state)
{
    return writeJsonFile (libraryStatePath (), state);
}

juce::StringArray starredExtensionIds (const juce::var& libraryState)
{
    juce::StringArray ids;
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
    return writeJsonFile (toolUiStatePath (extensionId), state);
}

juce::var childObject (const juce::var& parent, const juce::Identifier& name)
{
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
    juce::FileOutputStream out (log, 16384);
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
        if (juce::Time::getMillisecondCounterHiRes () >= deadline)
            return false;
        const int got = stream.read (buffer.get (), 65536);
        if (got <= 0)
            return true;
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
        return length > n && std::memcmp (name + length - n, tail, n) == 0;
    };
    return endsWith (".js") || endsWith (".json");
}

// Runs once a second for as long as a roll is open: straight system calls, without the
// toolkit's per-file objects and path texts, keep it near a microsecond per file.
void appendFolderSignature (int folder, const std::string& prefix, int depth, std::string& out)
{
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
        if (fstatat (dirfd (listing), name, &info, 0) != 0) // follows a link to report its target
            continue;
        if (S_ISDIR (info.st_mode))
        {
            struct stat own;
            const bool isLink =
                entry->d_type == DT_LNK
                || (entry->d_type == DT_UNKNOWN && fstatat (dirfd (listing), name, &own, AT_SYMLINK_NOFOLLOW) == 0
                    && S_ISLNK (own.st_mode));
            if (isLink || depth >= 64)
                continue;
            const int sub = openat (dirfd (listing), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (sub >= 0)
                appendFolderSignature (sub, prefix + name + "/", depth + 1, out);
            continue;
        }
        if (! isWatchedName (name))
            continue;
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
    const auto root = documentsDataFolder ().getChildFile ("Extensions");
    const int folder = open (root.getFullPathName ().toRawUTF8 (), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return {};
    std::string signature;
    appendFolderSignature (folder, {}, 0, signature);
    return juce::String::fromUTF8 (signature.data (), (int) signature.size ());
}

} // namespace quirkstave
