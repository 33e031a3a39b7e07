/*
 * Lets one process receive file paths from later starts through a named pipe in a private folder.
 * tryToOwn takes the lock, and only then can startListening create the pipe and a thread that
 * reads it; a process that did not get the lock can call sendPaths instead. Bytes go through
 * encode, the pipe, the thread's buffer and decode, and the finished lists wait under a mutex
 * until the message thread passes them on. The buffer belongs to the thread, while the rejected
 * count is atomic so that other threads can read it.
 */
#include "gui/app/InstanceHandOff.h"

#include "model/ThreadContract.h"
#include "settings/Folders.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quirkstave
{
namespace
{
constexpr juce::uint32 messageMark = 0x46505351; // "QSPF" read little-endian

/** A folder, or FIFO, that this user owns and nobody else may use. */
bool isPrivate (const juce::File& path, mode_t expectedType)
{
    struct stat st
    {
    };
    // lstat does not follow a symbolic link, so a link put at this path fails the type test even
    // if its target would pass.
    if (::lstat (path.getFullPathName ().toRawUTF8 (), &st) != 0)
        return false;
    // The mask covers all group and other bits: 0700 passes, 0750 does not.
    return (st.st_mode & S_IFMT) == expectedType && st.st_uid == ::geteuid () && (st.st_mode & 077) == 0;
}

bool makePrivateFolder (const juce::File& folder)
{
    if (folder.getFullPathName ().isEmpty ())
        return false;
    folder.getParentDirectory ().createDirectory ();
    // An existing folder is no error here, as isPrivate then decides whether it may be used.
    if (::mkdir (folder.getFullPathName ().toRawUTF8 (), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivate (folder, S_IFDIR);
}

void writeLittleEndian (juce::MemoryOutputStream& out, juce::uint32 v)
{
    out.writeInt ((int) v); // MemoryOutputStream writes little-endian
}
} // namespace

// Outside the pool: it blocks on the pipe for its whole life, waiting for a second start.
class InstanceHandOff::Listener : private juce::Thread, private juce::AsyncUpdater
{
public:
    Listener (InstanceHandOff& o, std::function<void (const juce::StringArray&)> f)
        : juce::Thread ("Quirkstave hand-off"), owner (o), onFiles (std::move (f))
    {
    }

    bool open ()
    {
        const auto path = owner.getPipeFile ().getFullPathName ();
        ::unlink (path.toRawUTF8 ()); // left by a process that died holding the lock
        if (::mkfifo (path.toRawUTF8 (), 0600) != 0 || ! isPrivate (owner.getPipeFile (), S_IFIFO))
            return false;
        // Opened for writing too, so the pipe never reports a hang-up between two senders.
        fifo = ::open (path.toRawUTF8 (), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        // The second pipe exists to wake the thread, whose poll may otherwise wait without limit.
        // If a step fails here, the destructor closes whatever was opened.
        if (fifo < 0 || ::pipe2 (wake, O_NONBLOCK | O_CLOEXEC) != 0)
            return false;
        return startThread ();
    }

    ~Listener () override
    {
        // The flag is raised before the byte is written, so the woken thread sees it and leaves.
        // Only after the thread has been stopped are the pending update cancelled and the
        // descriptors closed, since run could still post the one and poll the others.
        signalThreadShouldExit ();
        if (wake[1] >= 0)
        {
            const char c = 0;
            [[maybe_unused]] const auto n = ::write (wake[1], &c, 1);
        }
        stopThread (4000);
        cancelPendingUpdate ();
        for (int fd : {fifo, wake[0], wake[1]})
            if (fd >= 0)
                ::close (fd);
        if (fifo >= 0)
            ::unlink (owner.getPipeFile ().getFullPathName ().toRawUTF8 ());
    }

private:
    void run () override
    {
        juce::MemoryBlock buffer;
        while (! threadShouldExit ())
        {
            pollfd fds[2] = {{fifo, POLLIN, 0}, {wake[0], POLLIN, 0}};
            // A part of a message waits at most the senders' time-out for its rest.
            const int timeout = buffer.getSize () > 0 ? sendTimeoutMs : -1;
            const int ready = ::poll (fds, 2, timeout);
            if (threadShouldExit ())
                return;
            if (ready == 0)
            {
                // The rest of a message did not arrive in time; the part is dropped so that it
                // cannot be joined to the next sender's bytes.
                reject (buffer);
                continue;
            }
            if (ready < 0 || (fds[0].revents & POLLIN) == 0)
                continue;

            char chunk[4096];
            for (;;)
            {
                const auto n = ::read (fifo, chunk, sizeof (chunk));
                if (n <= 0)
                    break;
                buffer.append (chunk, (size_t) n);
            }
            takeMessages (buffer);
        }
    }

    void takeMessages (juce::MemoryBlock& buffer)
    {
        while (buffer.getSize () >= 8)
        {
            // Fetched anew each round, because removeSection below shifts what is left to the
            // front. One read may hold several messages, or the start of one: a length of 24 needs
            // 32 bytes before it is decoded.
            const auto* bytes = static_cast<const juce::uint8*> (buffer.getData ());
            const auto mark = juce::ByteOrder::littleEndianInt (bytes);
            const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
            if (mark != messageMark || length > maxMessageBytes)
            {
                reject (buffer); // nothing after a broken header can be trusted
                return;
            }
            if (buffer.getSize () < 8 + (size_t) length)
                return;
            juce::StringArray paths;
            if (decode (bytes + 8, length, paths))
            {
                const std::lock_guard<std::mutex> l (lock);
                received.add (paths);
                triggerAsyncUpdate ();
            }
            else
            {
                // The length was sound, so only this message is lost and the next begins right
                // after it.
                ++owner.rejected;
            }
            buffer.removeSection (0, 8 + (size_t) length);
        }
    }

    void reject (juce::MemoryBlock& buffer)
    {
        if (buffer.getSize () > 0)
            ++owner.rejected;
        buffer.reset ();
    }

    void handleAsyncUpdate () override
    {
        // The lists are swapped out so that the receiver runs without the lock held and cannot
        // hold up the reading thread. Several triggers may merge into one call, hence a list of
        // lists.
        juce::Array<juce::StringArray> lists;
        {
            const std::lock_guard<std::mutex> l (lock);
            lists.swapWith (received);
        }
        for (const auto& paths : lists)
            if (onFiles)
                onFiles (paths);
    }

    InstanceHandOff& owner;
    std::function<void (const juce::StringArray&)> onFiles;
    int fifo = -1;
    int wake[2] = {-1, -1};
    std::mutex lock;
    juce::Array<juce::StringArray> received; // guarded by lock
};

juce::File InstanceHandOff::defaultFolder ()
{
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    if (runtime.startsWithChar ('/') && juce::File (runtime).isDirectory ())
        return juce::File (runtime).getChildFile ("Quirkstave");
    return currentAppDataFolder ();
}

InstanceHandOff::InstanceHandOff (const juce::File& f) : folder (f)
{
    folderUsable = makePrivateFolder (folder);
}

InstanceHandOff::~InstanceHandOff ()
{
    // The listener uses this object and removes the pipe, so it goes while the lock is still held;
    // otherwise a new owner's pipe could be the one removed.
    listener.reset ();
    lock.reset ();
}

bool InstanceHandOff::tryToOwn ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (lock != nullptr)
        return true;
    if (! folderUsable)
        return false;
    auto candidate = std::make_unique<juce::InterProcessLock> (folder.getChildFile (lockName).getFullPathName ());
    if (! candidate->enter (0))
        return false;
    lock = std::move (candidate);
    return true;
}

bool InstanceHandOff::startListening (std::function<void (const juce::StringArray&)> onFilesReceived)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Without the lock the answer is false; when already listening it is true and the new callback
    // is dropped.
    if (lock == nullptr || listener != nullptr)
        return listener != nullptr;
    juce::MessageManager::getInstance (); // what the listener posts to must exist before anything arrives
    auto l = std::make_unique<Listener> (*this, std::move (onFilesReceived));
    if (! l->open ())
        return false;
    listener = std::move (l);
    return true;
}

bool InstanceHandOff::sendPaths (const juce::StringArray& paths) const
{
    if (! folderUsable || ! isPrivate (getPipeFile (), S_IFIFO))
        return false;
    // Fails at once (ENXIO) when no process has the pipe open for reading.
    const int fd =
        ::open (getPipeFile ().getFullPathName ().toRawUTF8 (), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const auto message = encode (paths);
    const auto* data = static_cast<const char*> (message.getData ());
    size_t written = 0;
    const auto deadline = juce::Time::getMillisecondCounter () + (juce::uint32) sendTimeoutMs;
    while (written < message.getSize ())
    {
        const auto n = ::write (fd, data + written, message.getSize () - written);
        if (n > 0)
        {
            written += (size_t) n;
            continue;
        }
        const auto now = juce::Time::getMillisecondCounter ();
        // A full pipe gives EAGAIN and is waited on in slices of at most 30 ms until the deadline;
        // any other error ends the attempt. With 10 ms left the wait is 10 ms.
        if ((n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || now >= deadline)
            break;
        pollfd pfd{fd, POLLOUT, 0};
        ::poll (&pfd, 1, (int) juce::jmin<juce::uint32> (30, deadline - now));
    }
    ::close (fd);
    return written == message.getSize ();
}

juce::MemoryBlock InstanceHandOff::encode (const juce::StringArray& paths)
{
    // For the one path "/a" the body is 20 + 1 + 2 + 1 = 24 bytes, and with the two 4-byte header
    // fields the message is 32.
    juce::MemoryOutputStream body;
    body.writeString (messagePrefix); // the prefix and a NUL, then each path and a NUL
    for (const auto& p : paths)
        body.writeString (p);
    juce::MemoryOutputStream out;
    writeLittleEndian (out, messageMark);
    writeLittleEndian (out, (juce::uint32) body.getDataSize ());
    out.write (body.getData (), body.getDataSize ());
    return out.getMemoryBlock ();
}

bool InstanceHandOff::decode (const void* data, size_t size, juce::StringArray& paths)
{
    paths.clear ();
    const auto* text = static_cast<const char*> (data);
    const size_t prefixLength = std::strlen (messagePrefix);
    // The closing NUL is demanded because the loop below relies on strlen, which would otherwise
    // run past the data. The prefix alone is valid and gives no paths.
    if (size < prefixLength + 1 || std::memcmp (text, messagePrefix, prefixLength) != 0 || text[prefixLength] != 0
        || text[size - 1] != 0)
        return false;
    for (size_t start = prefixLength + 1; start < size;)
    {
        const size_t end = start + std::strlen (text + start);
        if (! juce::CharPointer_UTF8::isValidString (text + start, (int) (end - start)))
            return false;
        if (end > start)
            paths.add (juce::String::fromUTF8 (text + start, (int) (end - start)));
        start = end + 1;
    }
    return true;
}

} // namespace quirkstave
