#include "extract/ClipPublishing.h"
#include "settings/AtomicFile.h"
#include "settings/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quirkstave
{
namespace
{
juce::String errnoText (int error)
{
    return juce::String (std::strerror (error));
}

/** True when the file holds exactly these bytes. Reads only a file of the clip's size, and that
    piece by piece, stopping at the first difference. */
bool holdsBytes (const juce::File& file, const void* bytes, std::size_t size)
{
    juce::int64 opened = 0;
    const int fd = openRegularDescriptor (file, std::numeric_limits<juce::int64>::max (), opened);

    if (fd < 0)
        return false;

    struct stat info
    {
    };
    bool same = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size == static_cast<off_t> (size);
    std::vector<char> piece (same ? std::min<std::size_t> (size + 1, 1 << 20) : 0);
    const auto* expected = static_cast<const char*> (bytes);
    std::size_t compared = 0;

    // One byte more than the clip is asked for at the end, so a file that grew meanwhile differs.
    while (same)
    {
        const auto got = ::read (fd, piece.data (), std::min (piece.size (), size + 1 - compared));

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
        {
            same = got == 0 && compared == size;
            break;
        }

        const auto count = static_cast<std::size_t> (got);
        same = compared + count <= size && std::memcmp (piece.data (), expected + compared, count) == 0;
        compared += count;
    }

    ::close (fd);
    return same;
}

std::uint32_t randomSuffix ()
{
    static std::random_device device;
    return static_cast<std::uint32_t> (device ()) & 0x7fffffffu;
}

bool writeAll (int fd, const char* data, std::size_t size, int& error)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            error = errno;
            return false;
        }

        data += written;
        size -= static_cast<std::size_t> (written);
    }

    return true;
}

/** A new temporary sibling holding the bytes, or an invalid file. The name is taken with
    O_EXCL, so two processes never share one. */
juce::File writeTemporary (const juce::File& target, const void* bytes, std::size_t size, juce::String& error)
{
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        const auto temporary = target.getSiblingFile ("." + target.getFileName () + ".tmp-"
                                                      + juce::String (static_cast<int> (randomSuffix ())));
        const int fd =
            ::open (temporary.getFullPathName ().toRawUTF8 (), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;

            error = "cannot write " + temporary.getFullPathName ();
            return {};
        }

        int failure = 0;
        bool written = writeAll (fd, static_cast<const char*> (bytes), size, failure);
        written = written && ::fsync (fd) == 0;
        written = ::close (fd) == 0 && written;

        if (! written)
        {
            ::unlink (temporary.getFullPathName ().toRawUTF8 ());
            error = "cannot write " + temporary.getFullPathName ();
            return {};
        }

        return temporary;
    }

    error = "cannot write a temporary file beside " + target.getFullPathName ();
    return {};
}

/** The folder and its missing parents. Another run may be making the same ones at the same time
    (JUCE's createDirectory gives up when it loses that race): a folder that turns up meanwhile
    is as good as one made here. */
bool makeFolders (const juce::File& folder)
{
    std::vector<juce::File> missing;

    for (auto f = folder; ! f.isDirectory (); f = f.getParentDirectory ())
    {
        if (f.getParentDirectory () == f)
            return false;

        missing.push_back (f);
    }

    for (auto it = missing.rbegin (); it != missing.rend (); ++it)
        if (::mkdir (it->getFullPathName ().toRawUTF8 (), 0777) != 0 && errno != EEXIST)
            return false;

    return folder.isDirectory ();
}

PublishResult existsFailure (PublishResult result, const juce::File& target)
{
    result.ok = false;
    result.existed = true;
    result.failure = PublishResult::Failure::exists;
    result.error = target.getFullPathName () + " exists - pass overwrite to replace it";
    return result;
}

PublishResult ioFailure (PublishResult result, const juce::String& error)
{
    result.ok = false;
    result.failure = PublishResult::Failure::io;
    result.error = error;
    return result;
}
} // namespace

MoveResult moveIntoPlace (const juce::File& temporary, const juce::File& target, bool replace)
{
    MoveResult result;
    const auto* from = temporary.getFullPathName ().toRawUTF8 ();
    const auto* to = target.getFullPathName ().toRawUTF8 ();

    if (replace)
    {
        result.ok = ::rename (from, to) == 0;

        if (! result.ok)
            result.error = "move failed (" + errnoText (errno) + ")";

        return result;
    }

    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
    {
        result.ok = true;
        return result;
    }

    int error = errno;

    // File systems without the no-replace rename: a hard link fails just the same on an
    // existing name.
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP)
    {
        if (::link (from, to) == 0)
        {
            ::unlink (from);
            result.ok = true;
            return result;
        }

        error = errno;
    }

    if (error == EEXIST)
    {
        result.exists = true;
        result.error = "exists";
    }
    else
    {
        result.error = "move failed (" + errnoText (error) + ")";
    }

    return result;
}

PublishResult publishClip (const juce::File& givenTarget, const void* bytes, std::size_t size, bool fromCache,
                           bool overwrite)
{
    PublishResult result;

    // A link is followed to the file it names, as the program's own saves do: the move replaces
    // that file and the link stays.
    juce::File target;
    if (const auto links = atomic_file_detail::resolveLinks (givenTarget, target); links.failed ())
        return ioFailure (result, "cannot publish the clip at " + givenTarget.getFullPathName () + ": "
                                      + links.getErrorMessage ().fromLastOccurrenceOf (": ", false, false));

    result.existed = isRegularFile (target);

    if (result.existed)
    {
        if (fromCache)
        {
            if (holdsBytes (target, bytes, size))
            {
                result.ok = true;
                result.cached = true;
                return result;
            }

            result.repaired = true;
        }
        else if (! overwrite)
        {
            return existsFailure (result, givenTarget);
        }
    }

    const bool replace = (result.existed && fromCache) || overwrite;

    // A replacing move would put a file where a named pipe, a device or a socket stood.
    struct stat kind
    {
    };

    if (replace && ::lstat (target.getFullPathName ().toRawUTF8 (), &kind) == 0 && ! S_ISREG (kind.st_mode)
        && ! S_ISDIR (kind.st_mode))
        return ioFailure (result, "cannot publish the clip at " + givenTarget.getFullPathName ()
                                      + ": it is not a regular file");

    const auto folder = target.getParentDirectory ();

    if (! makeFolders (folder))
        return ioFailure (result, "cannot create " + folder.getFullPathName ());

    juce::String error;
    const auto temporary = writeTemporary (target, bytes, size, error);

    if (temporary == juce::File ())
        return ioFailure (result, error);

    const auto move = moveIntoPlace (temporary, target, replace);

    if (move.ok)
    {
        result.ok = true;
        return result;
    }

    ::unlink (temporary.getFullPathName ().toRawUTF8 ());

    // A file that turned up during the move is never replaced without overwrite, a cache clip
    // of another run included.
    if (move.exists)
        return existsFailure (result, givenTarget);

    return ioFailure (result, "cannot publish the clip at " + givenTarget.getFullPathName () + ": " + move.error);
}

} // namespace quirkstave
