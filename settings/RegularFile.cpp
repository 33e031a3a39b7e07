/*
 * Opens files for reading only after checking that they are regular files, and builds streams,
 * whole-file loads and text loads on that one checked open. openRegularDescriptor does the checks
 * and hands out a descriptor, openRegularFile wraps it in a RegularFileStream that owns it, and
 * loadRegularFile and loadRegularText read through that stream. Refusals travel back through the
 * optional FileRefusal pointer, which describeRefusal turns into words. isRegularFile and
 * regularFileIdentity only look at the path and open nothing.
 */
#include "settings/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quirkstave
{
namespace
{
bool statRegular (const juce::File& file, struct stat& info)
{
    const auto path = file.getFullPathName ();
    return path.isNotEmpty () && ::stat (path.toRawUTF8 (), &info) == 0 && S_ISREG (info.st_mode);
}

/** Reads a descriptor that was checked to be a regular file; closes it. */
class RegularFileStream final : public juce::InputStream
{
public:
    // Takes ownership of the descriptor. The size is the one measured at open and is not refreshed
    // if the file changes later.
    RegularFileStream (int descriptor, juce::int64 size) : fd (descriptor), total (size) {}
    ~RegularFileStream () override { ::close (fd); }

    juce::int64 getTotalLength () override { return total; }
    bool isExhausted () override { return position >= total; }
    juce::int64 getPosition () override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        // A negative position is treated as 0. The recorded position changes only once the seek
        // has succeeded, so it keeps matching the descriptor.
        const auto at = ::lseek (fd, (off_t) std::max<juce::int64> (newPosition, 0), SEEK_SET);
        if (at < 0)
            return false;
        position = at;
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        if (maxBytes <= 0)
            return 0;
        for (;;)
        {
            const auto got = ::read (fd, destination, (size_t) maxBytes);
            // A signal that interrupts the call before data arrives is no error, so the read is
            // repeated.
            if (got < 0 && errno == EINTR)
                continue;
            // End of file and a read error both come back as 0; a caller tells them apart by
            // comparing what it got with getTotalLength.
            if (got <= 0)
                return 0;
            position += got;
            return (int) got;
        }
    }

private:
    int fd;
    juce::int64 total, position = 0;
};
} // namespace

juce::String describeRefusal (FileRefusal refusal)
{
    switch (refusal)
    {
        case FileRefusal::none:
            return {};
        case FileRefusal::missing:
            return "does not exist";
        case FileRefusal::notRegular:
            return "is not a regular file";
        case FileRefusal::tooLarge:
            return "is too large";
        case FileRefusal::unreadable:
            // Leaves the switch for the shared text below, which also gives the function a return
            // value for an enumerator without a case.
            break;
    }
    return "cannot be read";
}

bool isRegularFile (const juce::File& file)
{
    struct stat info
    {
    };
    return statRegular (file, info);
}

int openRegularDescriptor (const juce::File& file, juce::int64 maxBytes, juce::int64& size, FileRefusal* refusal)
{
    size = 0;
    // Returns -1 so that each failed check can report its reason and leave in one statement. size
    // was set to 0 above and stays so on every refusal.
    auto refuse = [refusal] (FileRefusal why)
    {
        if (refusal != nullptr)
            *refusal = why;
        return -1;
    };
    // The look first, so a device is never opened at all; the open does not wait for a pipe's
    // writer, and the descriptor is checked again in case the path changed in between.
    const auto path = file.getFullPathName ();
    struct stat info
    {
    };
    if (path.isEmpty () || ::stat (path.toRawUTF8 (), &info) != 0)
        return refuse (errno == EACCES ? FileRefusal::unreadable : FileRefusal::missing);
    if (! S_ISREG (info.st_mode))
        return refuse (FileRefusal::notRegular);
    // O_NONBLOCK keeps the open from waiting if the path has become a pipe, O_NOCTTY keeps a
    // terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of
    // programs started later.
    const int fd = ::open (path.toRawUTF8 (), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // The file can vanish after the stat, so ENOENT still counts as missing here.
    if (fd < 0)
        return refuse (errno == ENOENT ? FileRefusal::missing : FileRefusal::unreadable);
    // From here on a descriptor is open, so refusals must go through this helper or it would leak.
    auto closeAndRefuse = [&] (FileRefusal why)
    {
        ::close (fd);
        return refuse (why);
    };
    // Overwrites info with facts about the file actually opened; the type and size checks below no
    // longer depend on the path.
    if (::fstat (fd, &info) != 0)
        return closeAndRefuse (FileRefusal::unreadable);
    if (! S_ISREG (info.st_mode))
        return closeAndRefuse (FileRefusal::notRegular);
    // A file of exactly maxBytes is accepted.
    if ((juce::int64) info.st_size > maxBytes)
        return closeAndRefuse (FileRefusal::tooLarge);
    // Non-blocking mode was needed only for the open. Just that flag is cleared and the rest are
    // written back, so readers get ordinary blocking reads.
    const int flags = ::fcntl (fd, F_GETFL);
    if (flags < 0 || ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return closeAndRefuse (FileRefusal::unreadable);
    if (refusal != nullptr)
        *refusal = FileRefusal::none;
    size = (juce::int64) info.st_size;
    return fd;
}

std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file, juce::int64 maxBytes, FileRefusal* refusal)
{
    juce::int64 size = 0;
    const int fd = openRegularDescriptor (file, maxBytes, size, refusal);
    if (fd < 0)
        return {};
    return std::make_unique<RegularFileStream> (fd, size);
}

bool loadRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes, FileRefusal* refusal)
{
    bytes.reset ();
    auto in = openRegularFile (file, maxBytes, refusal);
    if (in == nullptr)
        return false;
    // One byte beyond the limit shows a file that grew since it was looked at.
    const auto read =
        in->readIntoMemoryBlock (bytes, maxBytes < std::numeric_limits<juce::int64>::max () ? maxBytes + 1 : maxBytes);
    // A count below the size measured at open, as after a read error or a file cut short, drops
    // the partial data instead of returning it.
    if ((juce::int64) read > maxBytes || (juce::int64) read != in->getTotalLength ())
    {
        bytes.reset ();
        if (refusal != nullptr)
            *refusal = (juce::int64) read > maxBytes ? FileRefusal::tooLarge : FileRefusal::unreadable;
        return false;
    }
    return true;
}

bool loadRegularText (const juce::File& file, juce::int64 maxBytes, juce::String& text, FileRefusal* refusal)
{
    text = {};
    juce::MemoryBlock bytes;
    if (! loadRegularFile (file, maxBytes, bytes, refusal))
        return false;
    // The stream refers to bytes without copying (false), so bytes must outlive it.
    juce::MemoryInputStream in (bytes, false);
    text = in.readEntireStreamAsString ();
    return true;
}

juce::String regularFileIdentity (const juce::File& file)
{
    struct stat info
    {
    };
    if (! statRegular (file, info))
        return {};
    // The colon keeps the two numbers apart: device 1 with inode 23 gives "1:23", device 12 with
    // inode 3 gives "12:3". Hard links to one file share an identity, and the system may reuse it
    // once the file is deleted.
    return juce::String ((juce::uint64) info.st_dev) + ":" + juce::String ((juce::uint64) info.st_ino);
}

} // namespace quirkstave
