#include "tests/support/TestBusNames.h"
#include "voice/bus/VoiceBus.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quirkstave;

namespace
{
// Every case starts from buses nobody holds: a bus lives only while a handle keeps it.
class VoiceBusTest : public ::testing::Test
{
protected:
    static std::vector<float> ramp (int count, float from = 0.0f)
    {
        std::vector<float> x ((size_t) count);
        for (int i = 0; i < count; ++i)
            x[(size_t) i] = from + (float) i;
        return x;
    }
};

sockaddr_un abstractAddress (const std::string& name, socklen_t& length)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy (address.sun_path + 1, name.data (), name.size ());
    length = (socklen_t) (offsetof (sockaddr_un, sun_path) + 1 + name.size ());
    return address;
}

// A holder of a bus's name that is not ours: it hands out whatever descriptor it is given (none
// when -1) to the one peer that asks.
struct ForeignHolder
{
    ForeignHolder (const std::string& name, int handedOut)
    {
        listener = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length;
        const auto address = abstractAddress (name, length);
        bound = bind (listener, reinterpret_cast<const sockaddr*> (&address), length) == 0 && listen (listener, 4) == 0;
        if (bound)
            answerer = std::thread (
                [this, handedOut]
                {
                    const int peer = accept (listener, nullptr, nullptr);
                    if (peer < 0)
                        return;
                    if (handedOut >= 0)
                        sendDescriptor (peer, handedOut);
                    ::close (peer);
                });
    }
    ~ForeignHolder ()
    {
        shutdown (listener, SHUT_RDWR);
        if (answerer.joinable ())
            answerer.join ();
        ::close (listener);
    }
    static void sendDescriptor (int socket, int fd)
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
        std::memcpy (CMSG_DATA (header), &fd, sizeof (int));
        sendmsg (socket, &message, MSG_NOSIGNAL);
    }

    int listener = -1;
    bool bound = false;
    std::thread answerer;
};

// What a peer gets when it asks the holder of a bus's name: the descriptor, or -1.
int askHolder (const std::string& name)
{
    const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length;
    const auto address = abstractAddress (name, length);
    int got = -1;
    if (connect (fd, reinterpret_cast<const sockaddr*> (&address), length) == 0)
    {
        char byte;
        iovec part{&byte, 1};
        alignas (cmsghdr) char control[CMSG_SPACE (sizeof (int))] = {};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof (control);
        if (recvmsg (fd, &message, 0) == 1 && CMSG_FIRSTHDR (&message) != nullptr)
            std::memcpy (&got, CMSG_DATA (CMSG_FIRSTHDR (&message)), sizeof (int));
    }
    ::close (fd);
    return got;
}

int sealedSegment (std::size_t size, unsigned seals)
{
    const int fd = memfd_create ("test segment", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0 || ftruncate (fd, (off_t) size) != 0 || (seals != 0 && fcntl (fd, F_ADD_SEALS, seals) != 0))
        return -1;
    return fd;
}
} // namespace

TEST (VoiceBusLetter, ClampsToTheEightBuses)
{
    const std::pair<int, const char*> cases[] = {{-3, "A"}, {0, "A"}, {1, "B"}, {7, "H"}, {12, "H"}};
    for (auto [index, letter] : cases)
        EXPECT_EQ (voiceBusLetter (index), letter) << index;
}

TEST_F (VoiceBusTest, AFreshBusIsInitialisedAndAnExistingOneKeptAsItIs)
{
    VoiceBus sender;
    ASSERT_TRUE (sender.open (2));
    EXPECT_EQ (sender.getOpenIndex (), 2);
    ASSERT_NE (sender.getHeader (), nullptr);
    EXPECT_EQ (sender.getHeader ()->magic, VoiceBusHeader::currentMagic);
    EXPECT_EQ (sender.getHeader ()->writePos, 0u);
    EXPECT_TRUE (sender.getId () & 1u);

    const auto samples = ramp (100);
    sender.write (samples.data (), 100, 48000.0);
    sender.write (samples.data (), 100, 48000.0);

    // Two blocks of 100: the write position and the block counter, samples at indices 0..199.
    VoiceBus reader;
    ASSERT_TRUE (reader.open (2));
    const auto* h = reader.getHeader ();
    EXPECT_EQ (h->writePos, 200u);
    EXPECT_EQ (h->senderCounter, 2u);
    EXPECT_EQ (h->senderId, sender.getId ());
    EXPECT_EQ (h->sampleRate (), 48000.0);
    EXPECT_EQ (reader.senderCounter (), 2u);
    EXPECT_EQ (reader.available (), 200);

    std::vector<float> got (300);
    EXPECT_EQ (reader.read (got.data (), 300), 200);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ (got[(size_t) i], (float) (i % 100));
    EXPECT_EQ (h->readerId, reader.getId ());
    EXPECT_EQ (h->readerCounter, 1u);
    EXPECT_NE (reader.getId (), sender.getId ());

    // The handle unmaps; the bus and its contents stay for whoever opens it next.
    reader.close ();
    EXPECT_FALSE (reader.isMapped ());
    EXPECT_EQ (reader.getOpenIndex (), -1);
    ASSERT_TRUE (reader.open (2));
    EXPECT_EQ (reader.getHeader ()->readPos, 200u);
}

TEST_F (VoiceBusTest, PositionsWrapAndAReaderFarBehindSkipsToTheNewestRing)
{
    VoiceBus sender, reader;
    ASSERT_TRUE (sender.open (0));
    ASSERT_TRUE (reader.open (0));
    auto* h = const_cast<VoiceBusHeader*> (sender.getHeader ());

    // Ten samples from 4294967290: indices 32762..32767 and 0..3, the position wraps to 4.
    h->writePos = 4294967290u;
    h->readPos = 4294967290u;
    const auto ten = ramp (10, 1.0f);
    sender.write (ten.data (), 10, 44100.0);
    EXPECT_EQ (h->writePos, 4u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (h->ring ()[32762 + i], 1.0f + (float) i);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (h->ring ()[i], 7.0f + (float) i);
    std::vector<float> got (16);
    ASSERT_EQ (reader.read (got.data (), 16), 10);
    EXPECT_EQ (std::vector<float> (got.begin (), got.begin () + 10), ten);

    // 40000 behind: the newest 32768 are offered, and a read starts at write position - 32768.
    const auto many = ramp (40000);
    sender.write (many.data (), 40000, 44100.0);
    EXPECT_EQ (reader.available (), 32768);
    got.assign (512, -1.0f);
    ASSERT_EQ (reader.read (got.data (), 512), 512);
    EXPECT_EQ (got[0], 40000.0f - 32768.0f);
    EXPECT_EQ (h->readPos, h->writePos - 32768u + 512u);

    // Write position 100, read position 40000 (a restarted writer): 32768 waiting.
    h->writePos = 100;
    h->readPos = 40000;
    EXPECT_EQ (reader.available (), 32768);
    ASSERT_EQ (reader.read (got.data (), 512), 512);
    EXPECT_EQ (h->readPos, 100u - 32768u + 512u);

    // A read of 0 changes nothing, not even the reader counter; resync drops what waits.
    const auto counter = h->readerCounter;
    EXPECT_EQ (reader.read (got.data (), 0), 0);
    EXPECT_EQ (reader.read (nullptr, 5), 0);
    EXPECT_EQ (h->readerCounter, counter);
    reader.resync ();
    EXPECT_EQ (reader.available (), 0);
}

TEST_F (VoiceBusTest, TwoPartiesOfOneKindCountConflicts)
{
    VoiceBus a, b, reader;
    ASSERT_TRUE (a.open (1) && b.open (1) && reader.open (1));
    const auto x = ramp (8);
    a.write (x.data (), 8, 48000.0);
    b.write (x.data (), 8, 48000.0);
    a.write (x.data (), 8, 48000.0);
    EXPECT_EQ (a.getConflictCount (), 1u);
    EXPECT_EQ (b.getConflictCount (), 1u);

    VoiceBus otherReader;
    ASSERT_TRUE (otherReader.open (1));
    std::vector<float> got (8);
    reader.read (got.data (), 8);
    otherReader.read (got.data (), 8);
    EXPECT_EQ (reader.getConflictCount (), 0u);
    EXPECT_EQ (otherReader.getConflictCount (), 1u);
    EXPECT_EQ (reader.getHeader ()->readerId, otherReader.getId ());
}

TEST_F (VoiceBusTest, AForeignBusIsLeftAloneUntilItsCountersStandStillForTwoSeconds)
{
    // The bytes of the bus as another party sees them.
    VoiceBus maker;
    ASSERT_TRUE (maker.open (3));
    auto* raw = const_cast<VoiceBusHeader*> (maker.getHeader ());

    // Magic 0 in an existing mapping: initialised again.
    raw->magic = 0;
    raw->writePos = 77;
    {
        VoiceBus handle;
        ASSERT_TRUE (handle.open (3));
        EXPECT_FALSE (handle.isVersionMismatched ());
        EXPECT_EQ (raw->magic, VoiceBusHeader::currentMagic);
        EXPECT_EQ (raw->writePos, 0u);
    }

    // Another layout's magic: mapped, but neither read nor written.
    raw->magic = 0x53564231;
    raw->writePos = 5000;
    VoiceBus handle;
    ASSERT_TRUE (handle.open (3));
    EXPECT_TRUE (handle.isVersionMismatched ());
    EXPECT_FALSE (handle.isConnected ());
    EXPECT_EQ (handle.available (), 0);
    std::vector<float> got (64);
    EXPECT_EQ (handle.read (got.data (), 64), 0);
    const auto x = ramp (64);
    handle.write (x.data (), 64, 48000.0);
    EXPECT_EQ (raw->writePos, 5000u);
    EXPECT_EQ (raw->magic, 0x53564231u);

    // A bus with the right magic: the foreign bus's flag does not follow the handle there.
    ASSERT_TRUE (handle.open (4));
    EXPECT_FALSE (handle.isVersionMismatched ());
    EXPECT_TRUE (handle.isConnected ());
    ASSERT_TRUE (handle.open (3));
    EXPECT_TRUE (handle.isVersionMismatched ());

    // Its counters still move: never taken over. Then they stand still for two seconds.
    EXPECT_FALSE (handle.reclaimIfStale (1000.0));
    raw->senderCounter += 1;
    EXPECT_FALSE (handle.reclaimIfStale (2500.0));
    raw->readerCounter += 1;
    EXPECT_FALSE (handle.reclaimIfStale (5000.0));
    EXPECT_FALSE (handle.reclaimIfStale (6999.0));
    EXPECT_TRUE (handle.reclaimIfStale (7000.0));
    EXPECT_FALSE (handle.isVersionMismatched ());
    EXPECT_EQ (raw->magic, VoiceBusHeader::currentMagic);
    EXPECT_EQ (raw->writePos, 0u);
    handle.write (x.data (), 64, 48000.0);
    EXPECT_EQ (raw->writePos, 64u);
}

// Only a segment that nobody can ever shrink below the mapping is used: whatever else the holder
// of a bus's name hands out, the bus stays closed.
TEST_F (VoiceBusTest, ASegmentThatCouldShrinkIsNotUsed)
{
    char plainName[] = "/tmp/quirkstave-plain-XXXXXX";
    const int plain = mkstemp (plainName);
    ASSERT_GE (plain, 0);
    unlink (plainName);
    ASSERT_EQ (ftruncate (plain, (off_t) VoiceBusHeader::totalBytes), 0);
    struct Case
    {
        const char* what;
        int fd;
    };
    const Case cases[] = {
        {"nothing handed out", -1},
        {"not sealed", sealedSegment (VoiceBusHeader::totalBytes, 0)},
        {"sealed against growing only", sealedSegment (VoiceBusHeader::totalBytes, F_SEAL_GROW | F_SEAL_SEAL)},
        {"sealed but too short", sealedSegment (VoiceBusHeader::totalBytes - 4, F_SEAL_SHRINK | F_SEAL_SEAL)},
        {"sealed against writing", sealedSegment (VoiceBusHeader::totalBytes, F_SEAL_SHRINK | F_SEAL_WRITE)},
        {"a plain file", plain},
    };
    std::vector<float> got (8);
    for (const auto& c : cases)
    {
        ForeignHolder holder (VoiceBus::nameOf (4), c.fd);
        ASSERT_TRUE (holder.bound) << c.what;
        VoiceBus handle;
        EXPECT_FALSE (handle.open (4)) << c.what;
        EXPECT_FALSE (handle.isMapped ()) << c.what;
        EXPECT_EQ (handle.read (got.data (), 8), 0) << c.what;
    }

    const int good = sealedSegment (VoiceBusHeader::totalBytes, F_SEAL_SHRINK | F_SEAL_SEAL);
    {
        ForeignHolder holder (VoiceBus::nameOf (4), good);
        VoiceBus handle;
        EXPECT_TRUE (handle.open (4)) << "a sealed segment of the right size";
        ASSERT_TRUE (handle.isMapped ());
        EXPECT_EQ (handle.getHeader ()->magic, VoiceBusHeader::currentMagic);
    }
    for (const auto& c : cases)
        if (c.fd >= 0)
            ::close (c.fd);
    ::close (good);
}

TEST_F (VoiceBusTest, ABusHeldByAnotherUserIsNotUsed)
{
    if (geteuid () != 0)
        GTEST_SKIP () << "needs root to hold a bus as another user";
    int ready[2];
    ASSERT_EQ (pipe (ready), 0);
    const pid_t child = fork ();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        if (setresgid (65534, 65534, 65534) != 0 || setresuid (65534, 65534, 65534) != 0)
            _exit (3);
        const int fd = sealedSegment (VoiceBusHeader::totalBytes, F_SEAL_SHRINK | F_SEAL_SEAL);
        const int listener = socket (AF_UNIX, SOCK_STREAM, 0);
        socklen_t length;
        const auto address = abstractAddress (VoiceBus::nameOf (2), length);
        if (fd < 0 || bind (listener, reinterpret_cast<const sockaddr*> (&address), length) != 0
            || listen (listener, 4) != 0 || write (ready[1], "r", 1) != 1)
            _exit (4);
        for (;;)
        {
            const int peer = accept (listener, nullptr, nullptr);
            ForeignHolder::sendDescriptor (peer, fd);
            ::close (peer);
        }
    }
    char c = 0;
    ASSERT_EQ (read (ready[0], &c, 1), 1);
    VoiceBus handle;
    EXPECT_FALSE (handle.open (2));
    EXPECT_FALSE (handle.isMapped ());
    kill (child, SIGKILL);
    waitpid (child, nullptr, 0);
    ::close (ready[0]);
    ::close (ready[1]);
}

// A program of the same user that reaches the bus's memory every way it can (the shared memory
// name, the bus's holder, the reader's own descriptors) and cuts it to nothing: the reader and
// the sender beside it go on. The reader runs in a child, so that a crash is seen, not had.
TEST_F (VoiceBusTest, APeerThatCutsTheSegmentCannotCrashARunningReader)
{
    int ready[2], go[2];
    ASSERT_EQ (pipe (ready), 0);
    ASSERT_EQ (pipe (go), 0);
    const pid_t child = fork ();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        // Only the parent's ends of the pipes: if it dies, the read below ends and so does the child.
        ::close (ready[0]);
        ::close (go[1]);
        VoiceBus reader, sender;
        if (! reader.open (6) || ! sender.open (6) || write (ready[1], "r", 1) != 1)
            _exit (2);
        char c;
        if (read (go[0], &c, 1) != 1)
            _exit (3);
        std::vector<float> block (512, 0.25f), got (512);
        for (int i = 0; i < 200; ++i)
        {
            sender.write (block.data (), 512, 48000.0);
            if (reader.available () != 512 || reader.read (got.data (), 512) != 512 || got[511] != 0.25f)
                _exit (4);
        }
        _exit (0);
    }
    // The child's ends too: a child that went early ends the read below.
    ::close (ready[1]);
    ::close (go[0]);

    char c = 0;
    ASSERT_EQ (read (ready[0], &c, 1), 1);
    int reached = 0, cut = 0;
    const auto attack = [&] (int fd)
    {
        if (fd < 0)
            return;
        ++reached;
        struct stat info
        {
        };
        if (fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && ftruncate (fd, 0) == 0)
            ++cut;
        ::close (fd);
    };
    attack (open (("/dev/shm/" + VoiceBus::nameOf (6)).c_str (), O_RDWR | O_CLOEXEC));
    attack (askHolder (VoiceBus::nameOf (6)));
    const auto fdFolder = "/proc/" + std::to_string (child) + "/fd";
    if (DIR* folder = opendir (fdFolder.c_str ()))
    {
        while (const dirent* entry = readdir (folder))
        {
            const auto path = fdFolder + "/" + entry->d_name;
            char target[512] = {};
            if (readlink (path.c_str (), target, sizeof (target) - 1) > 0
                && (std::strstr (target, "/dev/shm/") != nullptr || std::strstr (target, "memfd:") != nullptr))
                attack (open (path.c_str (), O_RDWR | O_CLOEXEC));
        }
        closedir (folder);
    }
    ASSERT_EQ (write (go[1], "g", 1), 1);

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    EXPECT_GT (reached, 0) << "the attack found the bus's memory";
    EXPECT_EQ (cut, 0) << "the memory could be cut";
    EXPECT_FALSE (WIFSIGNALED (status)) << "the reader died of signal " << WTERMSIG (status);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "status " << status;
    for (int fd : {ready[0], go[1]})
        ::close (fd);
}

TEST_F (VoiceBusTest, SamplesThatAreNoFiniteNumberReadAsSilence)
{
    VoiceBus sender, reader;
    ASSERT_TRUE (sender.open (1) && reader.open (1));
    using limits = std::numeric_limits<float>;
    const std::vector<float> sent{0.5f,
                                  limits::quiet_NaN (),
                                  limits::infinity (),
                                  -limits::infinity (),
                                  -0.25f,
                                  -limits::quiet_NaN (),
                                  limits::signaling_NaN (),
                                  limits::max (),
                                  limits::denorm_min ()};
    sender.write (sent.data (), (int) sent.size (), 48000.0);
    std::vector<float> got (sent.size (), -1.0f);
    ASSERT_EQ (reader.read (got.data (), (int) got.size ()), (int) sent.size ());
    const std::vector<float> expected{
        0.5f, 0.0f, 0.0f, 0.0f, -0.25f, 0.0f, 0.0f, limits::max (), limits::denorm_min ()};
    for (size_t i = 0; i < expected.size (); ++i)
        EXPECT_EQ (got[i], expected[i]) << "sample " << i;
}

// The reader joins a bus that another process holds and hands out; that process goes, and the
// reader, which stayed, hands the bus to the sender that comes later.
TEST_F (VoiceBusTest, ASenderInAnotherProcessIsReadSampleForSample)
{
    int ready[2], leave[2];
    ASSERT_EQ (pipe (ready), 0);
    ASSERT_EQ (pipe (leave), 0);
    const pid_t first = fork ();
    ASSERT_GE (first, 0);
    if (first == 0)
    {
        // Were the parent's ends kept here, a parent that died early would leave the holder waiting
        // for ever, holding the bus under the parent's names.
        ::close (ready[0]);
        ::close (leave[1]);
        VoiceBus holder;
        char c;
        if (! holder.open (5) || write (ready[1], "r", 1) != 1 || read (leave[0], &c, 1) != 1)
            _exit (2);
        _exit (0);
    }
    // The holder's ends too: a holder that went early ends the read below.
    ::close (ready[1]);
    ::close (leave[0]);
    char c = 0;
    ASSERT_EQ (read (ready[0], &c, 1), 1);
    VoiceBus reader;
    ASSERT_TRUE (reader.open (5));
    const_cast<VoiceBusHeader*> (reader.getHeader ())->reserved0 = 7;
    ASSERT_EQ (write (leave[1], "l", 1), 1);
    int status = 0;
    ASSERT_EQ (waitpid (first, &status, 0), first);
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
    for (int fd : {ready[0], leave[1]})
        ::close (fd);
    // Nothing has written or read since the holder made the bus: anything else is another party's.
    const auto* joined = reader.getHeader ();
    ASSERT_TRUE (joined->writePos == 0 && joined->readPos == 0 && joined->senderCounter == 0
                 && joined->readerCounter == 0)
        << "joined a bus another party holds: write position " << joined->writePos << ", read position "
        << joined->readPos << ", " << joined->senderCounter << " blocks";
    constexpr int blocks = 120, size = 512; // 61440 samples, nearly two rings

    juce::ChildProcess writer;
    ASSERT_TRUE (writer.start (juce::StringArray{"/usr/bin/python3", QUIRKSTAVE_VOICEBUS_SCRIPTS "/bus_writer.py",
                                                 VoiceBus::nameOf (5), juce::String (blocks), juce::String (size)},
                               juce::ChildProcess::wantStdErr));

    std::vector<float> got;
    std::vector<float> chunk (4096);
    const auto deadline = juce::Time::getMillisecondCounter () + 30000;
    while (got.size () < (size_t) blocks * size && juce::Time::getMillisecondCounter () < deadline)
    {
        const int n = reader.read (chunk.data (), (int) chunk.size ());
        got.insert (got.end (), chunk.begin (), chunk.begin () + n);
        if (n == 0)
            juce::Thread::sleep (1);
    }
    EXPECT_TRUE (writer.waitForProcessToFinish (10000));
    EXPECT_EQ (writer.getExitCode (), 0u) << writer.readAllProcessOutput ();

    ASSERT_EQ (got.size (), (size_t) blocks * size);
    for (size_t k = 0; k < got.size (); ++k)
        ASSERT_NEAR (got[k], (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) k / 48000.0),
                     1e-6f)
            << "sample " << k;
    EXPECT_EQ (reader.senderCounter (), (std::uint64_t) blocks);
    EXPECT_EQ (reader.getHeader ()->sampleRate (), 48000.0);
    EXPECT_EQ (reader.getHeader ()->reserved0, 7u) << "the segment the first holder made";
}

namespace
{
// The pipes between the case and its processes; each process closes at once the ends it does not
// use, so that every read ends when the other side goes.
struct CasePipes
{
    int ready[2] = {-1, -1}, done[2] = {-1, -1}, output[2] = {-1, -1};
    bool make ()
    {
        return pipe2 (ready, O_CLOEXEC) == 0 && pipe2 (done, O_CLOEXEC) == 0 && pipe2 (output, O_CLOEXEC) == 0;
    }
    void keepOnly (std::initializer_list<int> kept)
    {
        for (int* fd : {&ready[0], &ready[1], &done[0], &done[1], &output[0], &output[1]})
            if (std::find (kept.begin (), kept.end (), *fd) == kept.end ())
            {
                ::close (*fd);
                *fd = -1;
            }
    }
};

// Holds bus "F" under the names in use with five unread blocks on it and says so on ready, then
// holds it until done ends. Never returns.
[[noreturn]] void holdABacklog (int ready, int done)
{
    VoiceBus holder;
    const std::vector<float> block (512, 0.5f);
    if (! holder.open (5))
        _exit (3);
    for (int i = 0; i < 5; ++i)
        holder.write (block.data (), 512, 48000.0);
    char c;
    if (write (ready, "r", 1) != 1)
        _exit (4);
    [[maybe_unused]] const auto ended = read (done, &c, 1);
    _exit (0);
}

// Once ready says the backlog is held: this program again, in this process, running the sender
// case with what it prints going to output. Never returns.
[[noreturn]] void runTheSenderCaseOnceHeld (int ready, int output)
{
    char c;
    if (read (ready, &c, 1) != 1)
        _exit (5);
    dup2 (output, STDOUT_FILENO);
    dup2 (output, STDERR_FILENO);
    execl ("/proc/self/exe", "/proc/self/exe",
           "--gtest_filter=VoiceBusTest.ASenderInAnotherProcessIsReadSampleForSample", (char*) nullptr);
    _exit (6);
}

// A child that starts a pid namespace of its own and runs body there as its first process, pid 1;
// the child's status is that process's, 77 when no pid namespace may be made here.
template <typename Body>
pid_t forkAsFirstOfANewPidNamespace (CasePipes& pipes, std::initializer_list<int> kept, Body&& body)
{
    const pid_t child = fork ();
    if (child != 0)
        return child;
    pipes.keepOnly (kept);
    if (unshare (CLONE_NEWPID) != 0)
        _exit (77);
    const pid_t first = fork ();
    if (first == 0)
        body ();
    pipes.keepOnly ({});
    int status = 0;
    if (first < 0 || waitpid (first, &status, 0) != first)
        _exit (7);
    _exit (WIFEXITED (status) ? WEXITSTATUS (status) : 8);
}
} // namespace

// Bus names keyed by the pid alone are not the process's own: while one party holds a bus under
// them, a test process can be given the same pid, and it then joins that bus (positions and all)
// and reads the other's backlog as its own stream. The pid comes round when a test process dies
// early and leaves a child behind that still holds its buses, and at once in two pid namespaces
// on one network. Each way, the sender case runs in a new process of this program while another
// holds bus "F" with five unread blocks under the names of a test process of the same pid.
TEST_F (VoiceBusTest, ABusHeldUnderTheNamesOfAnotherProcessOfTheSamePidIsNeverJoined)
{
    enum class Way
    {
        leftByAnEarlierProcess,
        inAnotherPidNamespace
    };
    const std::pair<Way, const char*> ways[] = {
        {Way::leftByAnEarlierProcess, "a child left behind by an earlier process of this pid"},
        {Way::inAnotherPidNamespace, "a process of the same pid in another pid namespace"},
    };
    for (const auto& [way, what] : ways)
    {
        CasePipes pipes;
        ASSERT_TRUE (pipes.make ());
        std::vector<pid_t> children;
        pid_t sender = -1;
        if (way == Way::leftByAnEarlierProcess)
        {
            // The child is the earlier process: it leaves a holder of its names behind, goes (its
            // program is replaced) and comes back as the later process under the same pid.
            sender = fork ();
            if (sender == 0)
            {
                pipes.keepOnly ({pipes.ready[0], pipes.ready[1], pipes.done[0], pipes.output[1]});
                VoiceBus::useNamePrefix (test::claimBusNamePrefix ());
                const pid_t left = fork ();
                if (left == 0)
                {
                    pipes.keepOnly ({pipes.ready[1], pipes.done[0]});
                    holdABacklog (pipes.ready[1], pipes.done[0]);
                }
                pipes.keepOnly ({pipes.ready[0], pipes.output[1]});
                runTheSenderCaseOnceHeld (left < 0 ? -1 : pipes.ready[0], pipes.output[1]);
            }
            children.push_back (sender);
        }
        else
        {
            children.push_back (forkAsFirstOfANewPidNamespace (pipes, {pipes.ready[1], pipes.done[0]},
                                                               [&]
                                                               {
                                                                   VoiceBus::useNamePrefix (
                                                                       test::claimBusNamePrefix ());
                                                                   holdABacklog (pipes.ready[1], pipes.done[0]);
                                                               }));
            sender =
                forkAsFirstOfANewPidNamespace (pipes, {pipes.ready[0], pipes.output[1]},
                                               [&] { runTheSenderCaseOnceHeld (pipes.ready[0], pipes.output[1]); });
            children.push_back (sender);
        }
        pipes.keepOnly ({pipes.done[1], pipes.output[0]});

        std::string log;
        char buffer[4096];
        for (ssize_t n; (n = read (pipes.output[0], buffer, sizeof (buffer))) > 0;)
            log.append (buffer, (size_t) n);
        pipes.keepOnly ({}); // the holder goes
        int senderStatus = -1;
        for (const pid_t child : children)
        {
            int status = 0;
            EXPECT_EQ (waitpid (child, &status, 0), child) << what;
            if (child == sender)
                senderStatus = status;
        }
        if (WIFEXITED (senderStatus) && WEXITSTATUS (senderStatus) == 77)
        {
            std::printf ("skipped: %s (no pid namespace may be made here)\n", what);
            continue;
        }
        EXPECT_TRUE (WIFEXITED (senderStatus) && WEXITSTATUS (senderStatus) == 0)
            << what << ": status " << senderStatus << "\n"
            << log;
        EXPECT_NE (log.find ("[  PASSED  ] 1 test."), std::string::npos) << what << "\n" << log;
    }
}
