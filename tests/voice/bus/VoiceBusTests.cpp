#include "voice/bus/VoiceBus.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace quirkstave;

namespace
{
// Every case starts from buses nobody has made yet.
class VoiceBusTest : public ::testing::Test
{
protected:
    void SetUp () override { VoiceBus::removeAll (); }
    void TearDown () override { VoiceBus::removeAll (); }

    static std::vector<float> ramp (int count, float from = 0.0f)
    {
        std::vector<float> x ((size_t) count);
        for (int i = 0; i < count; ++i)
            x[(size_t) i] = from + (float) i;
        return x;
    }

    // The bytes of a bus as another process sees them.
    static VoiceBusHeader* rawMap (int index)
    {
        const int fd = shm_open (VoiceBus::nameOf (index).c_str (), O_RDWR, 0);
        if (fd < 0)
            return nullptr;
        void* view = mmap (nullptr, VoiceBusHeader::totalBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close (fd);
        return view == MAP_FAILED ? nullptr : static_cast<VoiceBusHeader*> (view);
    }
    static void rawUnmap (VoiceBusHeader* h) { munmap (h, VoiceBusHeader::totalBytes); }
};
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
    {
        VoiceBus maker;
        ASSERT_TRUE (maker.open (3));
    }
    auto* raw = rawMap (3);
    ASSERT_NE (raw, nullptr);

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
    rawUnmap (raw);
}

TEST_F (VoiceBusTest, ABusAnotherUserOwnsOrOthersMayWriteIsNotUsed)
{
    const auto name = VoiceBus::nameOf (4);
    const int fd = shm_open (name.c_str (), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (ftruncate (fd, (off_t) VoiceBusHeader::totalBytes), 0);
    ASSERT_EQ (fchmod (fd, 0666), 0);
    VoiceBus handle;
    EXPECT_FALSE (handle.open (4)) << "open to every user";
    EXPECT_FALSE (handle.isMapped ());

    ASSERT_EQ (fchmod (fd, 0600), 0);
    if (geteuid () == 0)
    {
        ASSERT_EQ (fchown (fd, 65534, 65534), 0);
        EXPECT_FALSE (handle.open (4)) << "another user's";
        ASSERT_EQ (fchown (fd, 0, 0), 0);
    }
    EXPECT_TRUE (handle.open (4));
    ::close (fd);
}

TEST_F (VoiceBusTest, ASenderInAnotherProcessIsReadSampleForSample)
{
    VoiceBus reader;
    ASSERT_TRUE (reader.open (5));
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
}
