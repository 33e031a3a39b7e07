#include "voice/bus/BusSegments.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quirkstave
{

struct BusSegment
{
    std::string name;
    std::size_t size = 0;
    int memory = -1;
    void* view = nullptr;
    int users = 0;
    int listener = -1;      // while this process hands the segment out
    int watch = -1;         // to the process that hands it out, so that its going is heard at once
    std::vector<int> peers; // the processes it was handed to; they hang up when they go
    dev_t device = 0;
    ino_t inode = 0;
};

namespace
{
constexpr int answerWaitMs = 1000;
// Each peer's connection is kept to hear it go; past this many a peer still gets the segment.
constexpr std::size_t maxWatchedPeers = 64;

void closeFd (int& fd) noexcept
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
}

// The abstract namespace: nothing on disk to leave behind or to plant, gone with its holder.
socklen_t addressOf (const std::string& name, sockaddr_un& address)
{
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    const auto length = std::min (name.size (), sizeof (address.sun_path) - 1);
    std::memcpy (address.sun_path + 1, name.data (), length);
    return (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + length);
}

bool peerIsThisUser (int socket)
{
    ucred credentials{};
    socklen_t length = sizeof (credentials);
    return getsockopt (socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == geteuid ();
}

int listenOn (const std::string& name)
{
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address;
    const auto length = addressOf (name, address);
    if (::bind (fd, reinterpret_cast<sockaddr*> (&address), length) != 0 || ::listen (fd, 16) != 0)
    {
        const int error = errno;
        ::close (fd);
        errno = error;
        return -1;
    }
    return fd;
}

int connectTo (const std::string& name)
{
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address;
    const auto length = addressOf (name, address);
    if (::connect (fd, reinterpret_cast<sockaddr*> (&address), length) != 0)
    {
        ::close (fd);
        return -1;
    }
    return fd;
}

bool sendDescriptor (int socket, int descriptor)
{
    char byte = 'B';
    iovec part{&byte, 1};
    alignas (cmsghdr) char control[CMSG_SPACE (sizeof (int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof (control);
    auto* header = CMSG_FIRSTHDR (&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN (sizeof (int));
    std::memcpy (CMSG_DATA (header), &descriptor, sizeof (int));
    return ::sendmsg (socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
}

// The peer's answer: one byte carrying the descriptor. Anything else, or none in time, is none.
int receiveDescriptor (int socket)
{
    pollfd wait{socket, POLLIN, 0};
    if (::poll (&wait, 1, answerWaitMs) != 1)
        return -1;
    char byte = 0;
    iovec part{&byte, 1};
    alignas (cmsghdr) char control[CMSG_SPACE (sizeof (int) * 4)] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof (control);
    if (::recvmsg (socket, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT) != 1)
        return -1;

    int found = -1;
    for (auto* header = CMSG_FIRSTHDR (&message); header != nullptr; header = CMSG_NXTHDR (&message, header))
    {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        const auto count = (header->cmsg_len - CMSG_LEN (0)) / sizeof (int);
        for (std::size_t i = 0; i < count; ++i)
        {
            int fd;
            std::memcpy (&fd, CMSG_DATA (header) + i * sizeof (int), sizeof (int));
            if (found < 0)
                found = fd;
            else
                ::close (fd);
        }
    }
    if ((message.msg_flags & MSG_CTRUNC) != 0)
        closeFd (found);
    return found;
}

// Whatever a peer hands over is used only when nobody can ever shrink it below the mapping: a
// segment of this user's, at least size bytes, sealed against shrinking (seals are never lifted).
void* mapSealed (int fd, std::size_t size, struct stat& info)
{
    const int seals = ::fcntl (fd, F_GET_SEALS);
    if (seals < 0 || (seals & F_SEAL_SHRINK) == 0 || ::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode)
        || info.st_uid != geteuid () || info.st_size < (off_t) size)
        return nullptr;
    void* view = ::mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return view == MAP_FAILED ? nullptr : view;
}

int createSealed (const std::string& name, std::size_t size)
{
    const int fd = ::memfd_create (name.c_str (), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    if (::ftruncate (fd, (off_t) size) != 0
        || ::fcntl (fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
    {
        ::close (fd);
        return -1;
    }
    return fd;
}

/** Every segment this copy of the bus code holds, and the one thread that hands them out and
    hears holders go. The thread exists only while a segment is held, and sleeps in poll until a
    peer knocks or hangs up: a socket cannot be served from the worker pool, whose jobs must end. */
class Keeper
{
public:
    ~Keeper ()
    {
        stopThread (true);
        closeFd (wake);
    }

    BusSegment* acquire (const std::string& name, std::size_t size, bool& created)
    {
        created = false;
        const std::lock_guard<std::mutex> guard (mutex);
        for (auto& s : segments)
            if (s->name == name && s->size == size)
            {
                ++s->users;
                return s.get ();
            }

        // The first holder to bind the name hands its segment out; one that loses the race to
        // bind asks the winner instead.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (auto s = fromPeer (name, size))
                return adopt (std::move (s));
            if (errno != ECONNREFUSED && errno != ENOENT)
                return nullptr;

            auto s = std::make_unique<BusSegment> ();
            s->name = name;
            s->size = size;
            s->memory = createSealed (name, size);
            struct stat info
            {
            };
            if (s->memory < 0 || (s->view = mapSealed (s->memory, size, info)) == nullptr)
            {
                dispose (*s);
                return nullptr;
            }
            s->device = info.st_dev;
            s->inode = info.st_ino;
            s->listener = listenOn (name);
            if (s->listener >= 0)
            {
                created = true;
                return adopt (std::move (s));
            }
            const bool taken = errno == EADDRINUSE;
            dispose (*s);
            if (! taken)
                return nullptr;
        }
        return nullptr;
    }

    void release (BusSegment* segment) noexcept
    {
        std::unique_lock<std::mutex> guard (mutex);
        if (segment == nullptr || --segment->users > 0)
            return;
        dispose (*segment);
        segments.erase (std::remove_if (segments.begin (), segments.end (),
                                        [segment] (const auto& s) { return s.get () == segment; }),
                        segments.end ());
        poke ();
        if (segments.empty ())
        {
            guard.unlock ();
            stopThread (false);
        }
    }

private:
    // Errno tells the caller why not: ECONNREFUSED or ENOENT when nobody hands the name out.
    std::unique_ptr<BusSegment> fromPeer (const std::string& name, std::size_t size)
    {
        int socket = connectTo (name);
        if (socket < 0)
        {
            errno = ECONNREFUSED;
            return nullptr;
        }
        auto s = std::make_unique<BusSegment> ();
        s->name = name;
        s->size = size;
        struct stat info
        {
        };
        if (peerIsThisUser (socket) && (s->memory = receiveDescriptor (socket)) >= 0
            && (s->view = mapSealed (s->memory, size, info)) != nullptr)
        {
            s->device = info.st_dev;
            s->inode = info.st_ino;
            s->watch = socket;
            return s;
        }
        ::close (socket);
        dispose (*s);
        errno = EACCES;
        return nullptr;
    }

    BusSegment* adopt (std::unique_ptr<BusSegment> s)
    {
        s->users = 1;
        segments.push_back (std::move (s));
        startThread ();
        poke ();
        return segments.back ().get ();
    }

    static void dispose (BusSegment& s) noexcept
    {
        if (s.view != nullptr)
            ::munmap (s.view, s.size);
        s.view = nullptr;
        closeFd (s.memory);
        closeFd (s.listener);
        closeFd (s.watch);
        for (auto& fd : s.peers)
            closeFd (fd);
        s.peers.clear ();
    }

    void poke () noexcept
    {
        if (wake >= 0)
        {
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write (wake, &one, sizeof (one));
        }
    }

    // Mutex held.
    void startThread ()
    {
        if (wake < 0)
            wake = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (thread.joinable () || wake < 0)
            return;
        stop = std::make_shared<std::atomic<bool>> (false);
        thread = std::thread ([this, flag = stop] { run (*flag); });
    }

    // Mutex not held. Unforced, only once no segment is held.
    void stopThread (bool force) noexcept
    {
        std::thread ending;
        {
            const std::lock_guard<std::mutex> guard (mutex);
            if ((! force && ! segments.empty ()) || ! thread.joinable ())
                return;
            stop->store (true);
            ending = std::move (thread);
            poke ();
        }
        ending.join ();
    }

    enum class Kind
    {
        wake,
        listener,
        watch,
        peer
    };
    struct Entry
    {
        Kind kind;
        BusSegment* segment;
    };

    void run (const std::atomic<bool>& stopped)
    {
        pthread_setname_np (pthread_self (), "Quirkstave bus");
        std::vector<pollfd> fds;
        std::vector<Entry> entries;
        while (! stopped.load ())
        {
            {
                const std::lock_guard<std::mutex> guard (mutex);
                fds.assign (1, pollfd{wake, POLLIN, 0});
                entries.assign (1, Entry{Kind::wake, nullptr});
                for (auto& s : segments)
                {
                    const auto add = [&] (int fd, Kind kind)
                    {
                        fds.push_back (pollfd{fd, POLLIN, 0});
                        entries.push_back (Entry{kind, s.get ()});
                    };
                    if (s->listener >= 0)
                        add (s->listener, Kind::listener);
                    if (s->watch >= 0)
                        add (s->watch, Kind::watch);
                    for (int fd : s->peers)
                        add (fd, Kind::peer);
                }
            }
            if (::poll (fds.data (), (nfds_t) fds.size (), -1) < 0 && errno != EINTR)
                return;

            const std::lock_guard<std::mutex> guard (mutex);
            if (stopped.load ())
                return;
            // A change of the segments came meanwhile: what was polled may be gone, so look again.
            if (fds[0].revents != 0)
            {
                std::uint64_t count;
                [[maybe_unused]] const auto got = ::read (wake, &count, sizeof (count));
                continue;
            }
            for (std::size_t i = 1; i < fds.size (); ++i)
                if (fds[i].revents != 0)
                    serve (entries[i], fds[i].fd);
        }
    }

    // Mutex held.
    void serve (const Entry& entry, int fd)
    {
        auto& s = *entry.segment;
        switch (entry.kind)
        {
            case Kind::listener:
                for (;;)
                {
                    int peer = ::accept4 (fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                    if (peer < 0)
                        break;
                    if (peerIsThisUser (peer) && sendDescriptor (peer, s.memory) && s.peers.size () < maxWatchedPeers)
                        s.peers.push_back (peer);
                    else
                        ::close (peer);
                }
                break;
            case Kind::peer:
            {
                // Peers say nothing: anything readable is their hang-up, or noise to drop.
                char sink[64];
                const auto got = ::recv (fd, sink, sizeof (sink), MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
                {
                    ::close (fd);
                    s.peers.erase (std::remove (s.peers.begin (), s.peers.end (), fd), s.peers.end ());
                }
                break;
            }
            case Kind::watch:
                closeFd (s.watch);
                takeOver (s);
                break;
            case Kind::wake:
                break;
        }
    }

    // The holder that handed the segment out is gone: this one hands it out from now on, unless
    // another holder was quicker, whom it then watches in turn.
    void takeOver (BusSegment& s)
    {
        for (int attempt = 0; attempt < 3 && s.listener < 0 && s.watch < 0; ++attempt)
        {
            s.listener = listenOn (s.name);
            if (s.listener >= 0 || errno != EADDRINUSE)
                return;
            auto other = fromPeer (s.name, s.size);
            if (other == nullptr)
                continue;
            // A holder of another segment under this name (met when two started at once) is not
            // watched: this one keeps its own.
            if (other->device == s.device && other->inode == s.inode)
                std::swap (s.watch, other->watch);
            dispose (*other);
            return;
        }
    }

    std::mutex mutex;
    std::vector<std::unique_ptr<BusSegment>> segments;
    // Outside the pool: it blocks in poll on the segments' sockets for as long as one is held.
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> stop;
    int wake = -1;
};

Keeper& keeper ()
{
    static Keeper instance;
    return instance;
}
} // namespace

namespace bus_segments
{
BusSegment* acquire (const std::string& name, std::size_t size, bool& created)
{
    return keeper ().acquire (name, size, created);
}

void release (BusSegment* segment) noexcept
{
    keeper ().release (segment);
}

void* view (const BusSegment* segment) noexcept
{
    return segment != nullptr ? segment->view : nullptr;
}
} // namespace bus_segments

} // namespace quirkstave
