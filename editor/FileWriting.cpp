/*
 * Replaces a file by way of a temporary sibling, and appends lines to a small text log.
 * writeFileAtomically checks the paths, then copyInto fills the sibling and syncs it, a rename
 * moves it over the target, and syncFolder asks the system to store the renamed entry. That order
 * matters: the target's name changes hands only after the new contents are complete and flushed.
 * The log path is separate and gives up quietly on failure.
 */
#include "editor/FileWriting.h"
#include "settings/Folders.h"
#include "settings/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quirkstave
{
namespace
{
// Loops because a write may accept fewer bytes than asked: if 40000 of 65536 go out, the next pass
// starts 40000 bytes on with 25536 left.
bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);
        if (written < 0)
        {
            // A signal that interrupts the call before any byte was written is no error, so the
            // same range is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        // Without this exit, a call that keeps accepting nothing would loop forever.
        if (written == 0)
            return false;
        data += written;
        size -= (size_t) written;
    }
    return true;
}

// Leaves a partial temp behind when it fails after creating it; writeFileAtomically deletes it.
// The target is only asked for its mode here.
bool copyInto (const juce::File& source, const juce::File& temp, const juce::File& target)
{
    const auto opened = openRegularFile (source);
    if (opened == nullptr)
        return false;
    auto& in = *opened;

    // A replaced file keeps its permissions; a new one gets the usual ones.
    mode_t mode = 0644;
    struct stat existing;
    if (::stat (target.getFullPathName ().toRawUTF8 (), &existing) == 0)
        mode = existing.st_mode & 07777;

    // O_EXCL makes the open fail if the name already exists, so two writers can't share one
    // temporary.
    const int fd = ::open (temp.getFullPathName ().toRawUTF8 (), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;

    bool ok = true;
    juce::HeapBlock<char> buffer (65536);
    juce::int64 copied = 0;
    while (ok && ! in.isExhausted ())
    {
        const int got = in.read (buffer.get (), 65536);
        if (got < 0)
            ok = false;
        else if (got == 0)
            break;
        else
        {
            ok = writeAll (fd, buffer.get (), (size_t) got);
            copied += got;
        }
    }
    // A source that shrank or could not be read to its end is not a finished file.
    if (ok && in.getTotalLength () >= 0 && copied != in.getTotalLength ())
        ok = false;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete contents.
    if (ok && ::fsync (fd) != 0)
        ok = false;
    // Runs even after an earlier failure so that the descriptor isn't leaked, and can itself
    // report a late write error.
    if (::close (fd) != 0)
        ok = false;
    return ok;
}

// A rename changes the folder, not the file, so the folder needs its own sync. Its result is
// ignored, as the new file is already in place.
void syncFolder (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName ().toRawUTF8 (), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}
} // namespace

juce::File atomicCopyTemporaryFor (const juce::File& target)
{
    juce::String hex;
    const juce::Uuid uuid;
    const auto* bytes = uuid.getRawData ();
    // Padding gives each byte two digits (5 becomes "05"), which keeps the suffix at 32 digits.
    for (int i = 0; i < 16; ++i)
        hex << juce::String::toHexString ((int) bytes[i]).paddedLeft ('0', 2);
    // A sibling normally shares the target's file system, which rename needs.
    return target.getSiblingFile (target.getFileName () + ".tmp-" + hex);
}

bool writeFileAtomically (const juce::File& source, const juce::File& target)
{
    if (target.getFullPathName ().isEmpty () || target.getFileName ().isEmpty ())
        return false;
    const auto folder = target.getParentDirectory ();
    if (! folder.exists () && folder.createDirectory ().failed ())
        return false;
    if (! folder.isDirectory ())
        return false;
    if (! source.existsAsFile () || target.isDirectory ())
        return false;

    const auto temp = atomicCopyTemporaryFor (target);
    temp.deleteFile ();
    // The short circuit keeps the rename from running after a failed copy.
    if (! copyInto (source, temp, target)
        || ::rename (temp.getFullPathName ().toRawUTF8 (), target.getFullPathName ().toRawUTF8 ()) != 0)
    {
        temp.deleteFile ();
        return false;
    }
    syncFolder (folder);
    return true;
}

juce::File hostBreadcrumbFile ()
{
    const auto folder = usesMakerFolders () ? appDataFolder () : oldAppDataFolder ();
    return folder.getChildFile ("plugin_load_breadcrumbs.log");
}

void appendHostBreadcrumb (const juce::String& text)
{
    const auto file = hostBreadcrumbFile ();
    if (! file.getParentDirectory ().isDirectory ())
        return;

    const auto stamp = juce::Time::getCurrentTime ().formatted ("%H:%M:%S");
    const auto line = stamp + "  [host] " + text + "\n";
    // A line feed gains a carriage return only if it lacks one: "a\nb\r\n" becomes "a\r\nb\r\n",
    // not "a\r\nb\r\r\n".
    juce::String crlf;
    crlf.preallocateBytes ((size_t) line.getNumBytesAsUTF8 () + 16);
    juce::juce_wchar previous = 0;
    for (auto p = line.getCharPointer (); ! p.isEmpty ();)
    {
        const auto c = p.getAndAdvance ();
        if (c == '\n' && previous != '\r')
            crlf << '\r';
        crlf << juce::String::charToString (c);
        previous = c;
    }

    juce::FileOutputStream out (file, 16384);
    if (! out.openedOk ())
        return;
    out.setPosition (out.getFile ().getSize ());
    // Written as UTF-8 without a byte order mark; the null line-end argument leaves the CR LF
    // pairs as built above.
    out.writeText (crlf, false, false, nullptr);
    out.flush ();
}

} // namespace quirkstave
