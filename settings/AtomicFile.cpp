#include "settings/AtomicFile.h"
#include "settings/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quirkstave
{

namespace
{
juce::String quoted (const juce::File& f)
{
    return "\"" + f.getFullPathName () + "\"";
}

juce::String errnoText (int error)
{
    return juce::String (std::strerror (error));
}

bool holdsSameBytes (const juce::File& target, const char* data, size_t numBytes)
{
    const auto opened = openRegularFile (target, (juce::int64) numBytes);

    if (opened == nullptr || opened->getTotalLength () != (juce::int64) numBytes)
        return false;

    auto& in = *opened;

    constexpr size_t chunk = 65536;
    juce::HeapBlock<char> buffer (chunk);

    for (size_t done = 0; done < numBytes;)
    {
        const auto wanted = std::min (chunk, numBytes - done);

        if (in.read (buffer.get (), (int) wanted) != (int) wanted
            || std::memcmp (buffer.get (), data + done, wanted) != 0)
            return false;

        done += wanted;
    }

    return true;
}

// The rename is only durable once the folder entry itself reaches the disk.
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

juce::File atomic_file_detail::temporaryFileFor (const juce::File& target, bool hidden)
{
    if (hidden)
        return target.getSiblingFile ("." + target.getFileNameWithoutExtension () + "_temp"
                                      + juce::String::toHexString (juce::Random::getSystemRandom ().nextInt64 ())
                                      + target.getFileExtension ());

    return target.getSiblingFile (target.getFileName () + ".tmp-" + juce::Uuid ().toString ());
}

namespace
{
bool isHex (const juce::String& digits, int minLength, int maxLength)
{
    return digits.length () >= minLength && digits.length () <= maxLength && digits.containsOnly ("0123456789abcdef");
}
} // namespace

bool atomic_file_detail::isPlainTemporaryName (const juce::String& name)
{
    constexpr int digits = 32;
    const auto mark = name.length () - digits - 5;
    return mark > 0 && name.substring (mark, mark + 5) == ".tmp-" && isHex (name.substring (mark + 5), digits, digits);
}

bool atomic_file_detail::isTemporaryNameFor (const juce::String& name, const juce::File& target)
{
    const auto plain = target.getFileName () + ".tmp-";

    if (name.startsWith (plain))
        return isHex (name.substring (plain.length ()), 32, 32);

    const auto hiddenStem = "." + target.getFileNameWithoutExtension () + "_temp";
    const auto extension = target.getFileExtension ();

    if (name.startsWith (hiddenStem) && name.endsWith (extension))
        return isHex (name.substring (hiddenStem.length (), name.length () - extension.length ()), 1, 16);

    return false;
}

juce::Result atomic_file_detail::resolveLinks (const juce::File& target, juce::File& resolved)
{
    // Only the last part of the path decides what a rename replaces: folders on the way are
    // followed by the rename itself.
    auto path = target.getFullPathName ().toStdString ();

    // A link's text is read from the folder the link really lies in, as the system reads it:
    // "..", and links among the folders, are the file system's, not the text's.
    const auto inRealFolder = [] (const std::string& p)
    {
        const auto slash = p.find_last_of ('/');
        const auto folder = slash == 0 ? std::string ("/") : p.substr (0, slash);
        const std::unique_ptr<char, decltype (&std::free)> real (::realpath (folder.c_str (), nullptr), &std::free);

        if (real == nullptr)
            return p;

        const std::string base (real.get ());
        return (base == "/" ? std::string () : base) + "/" + p.substr (slash + 1);
    };

    for (int hop = 0; hop < 40; ++hop)
    {
        struct stat info
        {
        };

        if (::lstat (path.c_str (), &info) != 0 || ! S_ISLNK (info.st_mode))
        {
            resolved = juce::File (juce::String::fromUTF8 (path.c_str ()));
            return juce::Result::ok ();
        }

        std::string link (std::max<size_t> (256, (size_t) info.st_size + 1), '\0');
        const auto length = ::readlink (path.c_str (), link.data (), link.size ());

        if (length < 0 || (size_t) length >= link.size ())
            return juce::Result::fail ("Could not write " + quoted (target) + ": its link could not be read");

        link.resize ((size_t) length);

        if (link.empty ())
            return juce::Result::fail ("Could not write " + quoted (target) + ": its link is empty");

        const auto slash = path.find_last_of ('/');
        path = inRealFolder (link.front () == '/' ? link : path.substr (0, slash + 1) + link);
    }

    return juce::Result::fail ("Could not write " + quoted (target) + ": " + errnoText (ELOOP));
}

int atomic_file_detail::sweepStaleTemporaries (const juce::File& target, int minimumAgeSeconds)
{
    const auto folder = target.getParentDirectory ().getFullPathName ();
    auto* dir = ::opendir (folder.toRawUTF8 ());

    if (dir == nullptr)
        return 0;

    int removed = 0;
    const auto now = std::time (nullptr);

    while (const auto* entry = ::readdir (dir))
    {
        const auto name = juce::String::fromUTF8 (entry->d_name);

        // A plain temporary's name is ours whatever its target: one whose file is never written
        // again goes with the next write beside it. The hidden style is only certain of its own target.
        if (! isTemporaryNameFor (name, target) && ! isPlainTemporaryName (name))
            continue;

        const auto path = folder + "/" + name;
        struct stat seen
        {
        };

        // Only a plain file of this user, left alone for a while: a writer keeps its file fresh.
        if (::lstat (path.toRawUTF8 (), &seen) != 0 || ! S_ISREG (seen.st_mode) || seen.st_uid != ::geteuid ()
            || now - seen.st_mtime < minimumAgeSeconds)
            continue;

        const int fd = ::open (path.toRawUTF8 (), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

        if (fd < 0)
            continue;

        struct stat opened
        {
        };

        // A live writer holds its lock until the rename: only a file nobody holds is an orphan.
        if (::fstat (fd, &opened) == 0 && opened.st_ino == seen.st_ino && opened.st_dev == seen.st_dev
            && ::flock (fd, LOCK_EX | LOCK_NB) == 0 && ::unlink (path.toRawUTF8 ()) == 0)
            ++removed;

        ::close (fd);
    }

    ::closedir (dir);
    return removed;
}

namespace
{
// Everything after the bytes are known to be wanted: temporary, write, flush, size, rename.
// write fills the stream and returns an error text (empty when it went well) and the byte count.
// syncContents puts the bytes on the disk before the rename; sweep first removes the orphaned
// temporaries beside the target.
template <typename Write>
juce::Result writeThroughTemporary (const juce::File& target, const AtomicWriteOptions& options, bool syncContents,
                                    bool sweep, Write&& write)
{
    // A link stays a link: the file it names is replaced, beside itself.
    juce::File destination;

    if (const auto resolved = atomic_file_detail::resolveLinks (target, destination); resolved.failed ())
        return resolved;

    const auto path = destination.getFullPathName ();
    const auto folder = destination.getParentDirectory ();

    if (! folder.isDirectory ())
        return juce::Result::fail ("Could not write " + quoted (target) + ": its folder does not exist");

    if (destination.isDirectory ())
        return juce::Result::fail ("Could not write " + quoted (target) + ": it is a folder");

    // The rename would put a file where a named pipe, a device or a socket stood.
    struct stat kind
    {
    };

    if (::lstat (path.toRawUTF8 (), &kind) == 0 && ! S_ISREG (kind.st_mode))
        return juce::Result::fail ("Could not write " + quoted (target) + ": it is not a regular file");

    if (sweep)
        atomic_file_detail::sweepStaleTemporaries (destination);

    // Keep the permissions of the file being replaced.
    mode_t mode = 0644;
    struct stat info
    {
    };

    if (::stat (path.toRawUTF8 (), &info) == 0)
        mode = info.st_mode & 07777;

    juce::File temp;
    int fd = -1;

    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
    {
        temp = atomic_file_detail::temporaryFileFor (destination, options.hiddenTemporary);
        fd = ::open (temp.getFullPathName ().toRawUTF8 (), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);

        if (fd < 0 && errno != EEXIST)
            return juce::Result::fail ("Could not write " + quoted (target) + ": " + errnoText (errno));
    }

    if (fd < 0)
        return juce::Result::fail ("Could not write " + quoted (target) + ": no free temporary name");

    ::fchmod (fd, mode);
    // Held until the temporary is renamed or removed: the sweep of another writer leaves it alone.
    // Where the file system has no locks the sweep cannot take one either, and removes nothing.
    ::flock (fd, LOCK_EX | LOCK_NB);
    const struct HeldLock
    {
        int fd;
        ~HeldLock () { ::close (fd); }
    } held{fd};

    const auto failAndClean = [&temp, &target] (const juce::String& reason)
    {
        temp.deleteFile ();
        return juce::Result::fail ("Could not write " + quoted (target) + ": " + reason);
    };

    juce::int64 written = 0;

    {
        juce::FileOutputStream out (temp);

        if (out.failedToOpen ())
            return failAndClean (out.getStatus ().getErrorMessage ());

        if (const juce::String error = write (out, written); error.isNotEmpty ())
            return failAndClean (error);

        out.flush ();

        if (out.getStatus ().failed ())
            return failAndClean (out.getStatus ().getErrorMessage ());
    }

    // A short write on a full disk leaves the stream's status untouched: trust only the size.
    if (temp.getSize () != written)
        return failAndClean ("the disk is full or the write was cut short");

    if (syncContents)
    {
        const int syncFd = ::open (temp.getFullPathName ().toRawUTF8 (), O_RDONLY | O_CLOEXEC);
        const bool synced = syncFd >= 0 && ::fsync (syncFd) == 0;

        if (syncFd >= 0 && ::close (syncFd) != 0)
            return failAndClean ("the copy could not be closed");

        if (! synced)
            return failAndClean ("the copy could not be put on the disk");
    }

    int error = 0;

    for (int attempt = 0; attempt < std::max (1, options.replaceAttempts); ++attempt)
    {
        if (attempt > 0)
            juce::Thread::sleep (options.retryDelayMs);

        if (::rename (temp.getFullPathName ().toRawUTF8 (), path.toRawUTF8 ()) == 0)
        {
            syncFolder (folder);
            return juce::Result::ok ();
        }

        error = errno;
    }

    return failAndClean (errnoText (error));
}

juce::String writeFailure (const juce::FileOutputStream& out)
{
    return out.getStatus ().failed () ? out.getStatus ().getErrorMessage () : juce::String ("the write failed");
}

juce::Result checkTarget (const juce::File& target)
{
    if (target.getFullPathName ().isEmpty ())
        return juce::Result::fail ("No file name to write to");

    if (target.isDirectory ())
        return juce::Result::fail ("Could not write " + quoted (target) + ": it is a folder");

    return juce::Result::ok ();
}
} // namespace

juce::Result writeFileAtomically (const juce::File& target, const void* data, size_t numBytes,
                                  const AtomicWriteOptions& options)
{
    if (const auto checked = checkTarget (target); checked.failed ())
        return checked;

    const auto* bytes = static_cast<const char*> (data);

    if (options.skipIfUnchanged && holdsSameBytes (target, bytes, numBytes))
        return juce::Result::ok ();

    return writeThroughTemporary (target, options, false, true,
                                  [&] (juce::FileOutputStream& out, juce::int64& written)
                                  {
                                      constexpr size_t chunk = 1 << 20;

                                      for (size_t done = 0; done < numBytes;)
                                      {
                                          const auto wanted = std::min (chunk, numBytes - done);

                                          if (! out.write (bytes + done, wanted))
                                              return writeFailure (out);

                                          done += wanted;
                                      }

                                      written = (juce::int64) numBytes;
                                      return juce::String ();
                                  });
}

namespace
{
juce::Result copyThroughTemporary (const juce::File& target, juce::InputStream& source,
                                   const AtomicWriteOptions& options, bool syncContents, bool sweep)
{
    return writeThroughTemporary (
        target, options, syncContents, sweep,
        [&] (juce::FileOutputStream& out, juce::int64& written)
        {
            constexpr int chunk = 65536;
            juce::HeapBlock<char> buffer ((size_t) chunk);
            // A stream that says its length is held to it: an unpacked entry
            // may give far more than its header says, up to a full disk.
            const auto length = source.getTotalLength ();

            for (;;)
            {
                const auto want = length < 0 ? chunk : (int) std::min<juce::int64> (chunk, length - written + 1);
                const auto got = source.read (buffer.get (), want);

                if (got < 0)
                    return juce::String ("the source could not be read");

                if (got == 0)
                    break;

                if (length >= 0 && written + got > length)
                    return juce::String ("the source gave more than its length");

                if (! out.write (buffer.get (), (size_t) got))
                    return writeFailure (out);

                written += got;
            }

            // A read error looks like an early end: a stream that knows its length must give
            // all of it.
            if (length >= 0 && written != length)
                return juce::String ("the source could not be read to its end");

            return juce::String ();
        });
}
} // namespace

juce::Result writeFileAtomically (const juce::File& target, juce::InputStream& source,
                                  const AtomicWriteOptions& options)
{
    if (const auto checked = checkTarget (target); checked.failed ())
        return checked;

    return copyThroughTemporary (target, source, options, false, true);
}

juce::Result writeFileAtomically (const juce::File& target, const juce::File& finishedSource)
{
    if (const auto checked = checkTarget (target); checked.failed ())
        return checked;

    if (target.getFileName ().isEmpty ())
        return juce::Result::fail ("No file name to write to");

    const auto folder = target.getParentDirectory ();

    if (! folder.exists () && folder.createDirectory ().failed ())
        return juce::Result::fail ("Could not write " + quoted (target) + ": its folder could not be made");

    FileRefusal refusal = FileRefusal::none;
    const auto source = openRegularFile (finishedSource, std::numeric_limits<juce::int64>::max (), &refusal);

    if (source == nullptr)
        return juce::Result::fail ("Could not write " + quoted (target) + ": " + quoted (finishedSource) + " "
                                   + describeRefusal (refusal));

    // An export into a folder of the user's own files touches only the render and its target.
    return copyThroughTemporary (target, *source, AtomicWriteOptions{false}, true, false);
}

juce::Result writeFileAtomically (const juce::File& target, const juce::String& text, const AtomicWriteOptions& options)
{
    return writeFileAtomically (target, text.toRawUTF8 (), text.getNumBytesAsUTF8 (), options);
}

juce::Result writeFileAtomically (const juce::File& target, const juce::MemoryBlock& data,
                                  const AtomicWriteOptions& options)
{
    return writeFileAtomically (target, data.getData (), data.getSize (), options);
}

juce::Result writeCrlfTextAtomically (const juce::File& target, const juce::String& text,
                                      const AtomicWriteOptions& options)
{
    juce::MemoryOutputStream converted ((size_t) text.getNumBytesAsUTF8 () + 4096);

    if (! converted.writeText (text, false, false, "\r\n"))
        return juce::Result::fail ("Could not write " + quoted (target) + ": out of memory");

    return writeFileAtomically (target, converted.getData (), converted.getDataSize (), options);
}

int lockedWithin (int opened, int timeoutMs)
{
    if (opened < 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now () + std::chrono::milliseconds (std::max (0, timeoutMs));
    for (;;)
    {
        if (::flock (opened, LOCK_EX | LOCK_NB) == 0)
            return opened;
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now () >= deadline)
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    ::close (opened);
    return -1;
}

TargetLock::TargetLock (const juce::File& target, int timeoutMs)
    : fd (lockedWithin (
        ::open ((target.getFullPathName () + ".lock").toRawUTF8 (), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600),
        timeoutMs))
{
}

TargetLock::~TargetLock ()
{
    // The file stays: removing it would let a waiter lock a name a newcomer then makes afresh.
    if (fd >= 0)
        ::close (fd);
}

} // namespace quirkstave
