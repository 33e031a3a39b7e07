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
    RegularFileStream (int descriptor, juce::int64 size) : fd (descriptor), total (size) {}
    ~RegularFileStream () override { ::close (fd); }

    juce::int64 getTotalLength () override { return total; }
    bool isExhausted () override { return position >= total; }
    juce::int64 getPosition () override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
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
            if (got < 0 && errno == EINTR)
                continue;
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

bool isRegularFile (const juce::File& file)
{
    struct stat info
    {
    };
    return statRegular (file, info);
}

std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file)
{
    // The look first, so a device is never opened at all; the open does not wait for a pipe's
    // writer, and the descriptor is checked again in case the path changed in between.
    if (! isRegularFile (file))
        return {};
    const int fd = ::open (file.getFullPathName ().toRawUTF8 (), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info
    {
    };
    const int flags = ::fcntl (fd, F_GETFL);
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || flags < 0
        || ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        ::close (fd);
        return {};
    }
    return std::make_unique<RegularFileStream> (fd, (juce::int64) info.st_size);
}

bool loadRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset ();
    auto in = openRegularFile (file);
    if (in == nullptr || in->getTotalLength () > maxBytes)
        return false;
    // One byte beyond the limit shows a file that grew since it was looked at.
    const auto read = in->readIntoMemoryBlock (bytes, maxBytes + 1);
    if ((juce::int64) read > maxBytes || (juce::int64) read != in->getTotalLength ())
    {
        bytes.reset ();
        return false;
    }
    return true;
}

juce::String regularFileIdentity (const juce::File& file)
{
    struct stat info
    {
    };
    if (! statRegular (file, info))
        return {};
    return juce::String ((juce::uint64) info.st_dev) + ":" + juce::String ((juce::uint64) info.st_ino);
}

} // namespace quirkstave
