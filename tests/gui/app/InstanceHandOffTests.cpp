/*
 * Tests how a starting instance finds a running one and passes file paths to it. A lock in a
 * private folder decides the owner, the owner listens on a pipe there, and any other instance
 * encodes its paths and writes them to that pipe. Messages reach the callback on the message
 * thread, so the tests pump it until the expected count is there. Bad bytes are either written raw
 * to the pipe or given directly to decode.
 */
#include "gui/app/InstanceHandOff.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quirkstave;

namespace
{
// The folder is only named here, not created, and the first test expects it to be usable straight
// after construction. It is removed recursively because the hand-off leaves its own files in it.
struct PrivateFolder
{
    juce::TemporaryFile temp{"handoff"};
    juce::File folder = temp.getFile ().getChildFile ("Quirkstave");
    ~PrivateFolder () { temp.getFile ().deleteRecursively (); }
};

using test::pumpUntil;

void writeRaw (const juce::File& pipe, const void* data, size_t size)
{
    // With O_NONBLOCK, opening a pipe for writing fails at once when nobody reads it, where a
    // plain open would block the test.
    const int fd = ::open (pipe.getFullPathName ().toRawUTF8 (), O_WRONLY | O_NONBLOCK);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::write (fd, data, size), (ssize_t) size);
    ::close (fd);
}
} // namespace

TEST (InstanceHandOff, OneOwnerAtATimeAndTheNextStartTakesOverWhenItEnds)
{
    PrivateFolder f;
    auto first = std::make_unique<InstanceHandOff> (f.folder);
    ASSERT_TRUE (first->isFolderUsable ());
    EXPECT_TRUE (first->tryToOwn ());

    // A second process is what the lock is about; a forked child stands in for it.
    const pid_t child = ::fork ();
    if (child == 0)
    {
        // The child leaves through _exit, which runs no destructors, so its copy of f cannot
        // delete the folder the parent still uses. It exits with 1 if it did get the lock, so the
        // parent expects 0.
        InstanceHandOff second (f.folder);
        ::_exit (second.tryToOwn () ? 1 : 0);
    }
    int status = -1;
    ::waitpid (child, &status, 0);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the lock is busy for another process";

    // Destroying the owner is what frees the lock; until then next could not take it.
    first.reset ();
    InstanceHandOff next (f.folder);
    EXPECT_TRUE (next.tryToOwn ());
}

TEST (InstanceHandOff, HandedPathsArriveInOrderOnTheMessageThread)
{
    PrivateFolder f;
    InstanceHandOff owner (f.folder);
    ASSERT_TRUE (owner.tryToOwn ());
    juce::Array<juce::StringArray> received;
    ASSERT_TRUE (owner.startListening (
        [&] (const juce::StringArray& paths)
        {
            EXPECT_TRUE (juce::MessageManager::getInstance ()->isThisTheMessageThread ());
            received.add (paths);
        }));

    const InstanceHandOff sender (f.folder);
    // A space, quote marks and a non-ASCII letter would all be changed by command-line splitting
    // or a wrong encoding, so equal lists show that paths travel unaltered.
    const juce::StringArray paths{"/tmp/a b/one.qv", "/tmp/\"quoted\".qv",
                                  juce::String::fromUTF8 ("/tmp/n\xc3\xa4me.qv")};
    EXPECT_TRUE (sender.sendPaths (paths));
    EXPECT_TRUE (sender.sendPaths ({"/tmp/second.qv"}));
    ASSERT_TRUE (pumpUntil ([&] { return received.size () == 2; }));
    EXPECT_EQ (received[0], paths);
    EXPECT_EQ (received[1], juce::StringArray{"/tmp/second.qv"});
}

TEST (InstanceHandOff, AMalformedMessageIsDroppedAndTheListenerGoesOn)
{
    PrivateFolder f;
    InstanceHandOff owner (f.folder);
    ASSERT_TRUE (owner.tryToOwn ());
    juce::Array<juce::StringArray> received;
    ASSERT_TRUE (owner.startListening ([&] (const juce::StringArray& paths) { received.add (paths); }));

    const char garbage[] = "not a message at all";
    writeRaw (owner.getPipeFile (), garbage, sizeof (garbage));
    // Waiting here keeps the two bad messages apart: a pipe has no boundaries between writes, so
    // bytes sent back to back could be read as one run.
    ASSERT_TRUE (pumpUntil ([&] { return owner.getRejectedMessages () == 1; }));

    // A header announcing more than a message may hold is refused before anything is read.
    auto huge = InstanceHandOff::encode ({"/tmp/x.qv"});
    // One byte over the limit, the smallest length that must be refused. It overwrites the four
    // length bytes at offset 4 of an otherwise proper message.
    const juce::uint32 tooLong = InstanceHandOff::maxMessageBytes + 1;
    std::memcpy (juce::addBytesToPointer (huge.getData (), 4), &tooLong, 4);
    writeRaw (owner.getPipeFile (), huge.getData (), huge.getSize ());
    ASSERT_TRUE (pumpUntil ([&] { return owner.getRejectedMessages () == 2; }));

    EXPECT_TRUE (InstanceHandOff (f.folder).sendPaths ({"/tmp/after.qv"}));
    ASSERT_TRUE (pumpUntil ([&] { return received.size () == 1; }));
    EXPECT_EQ (received[0], juce::StringArray{"/tmp/after.qv"});
}

TEST (InstanceHandOff, DecodingRefusesWhatNoSenderWrites)
{
    juce::StringArray paths;
    const auto good = InstanceHandOff::encode ({"/a.qv", "/b.qv"});
    // decode takes the body alone, so the eight header bytes are skipped.
    ASSERT_TRUE (InstanceHandOff::decode (juce::addBytesToPointer (good.getData (), 8), good.getSize () - 8, paths));
    EXPECT_EQ (paths, (juce::StringArray{"/a.qv", "/b.qv"}));

    // A body is the prefix and then the paths, each ended by a NUL. The sizes are given explicitly
    // because the text would otherwise stop at the first NUL.
    const std::string table[] = {
        std::string ("QuirkstaveOpenFiles/"),                     // no NUL after the prefix
        std::string ("SomethingElse/\0/a.qv\0", 21),              // another program's message
        std::string ("QuirkstaveOpenFiles/\0/a.qv", 26),          // the last path not ended
        std::string ("QuirkstaveOpenFiles/\0/\xff\xfe.qv\0", 29), // not UTF-8
    };
    for (const auto& bytes : table)
        EXPECT_FALSE (InstanceHandOff::decode (bytes.data (), bytes.size (), paths)) << bytes;
}

TEST (InstanceHandOff, NobodyListeningMeansTheSendFails)
{
    PrivateFolder f;
    InstanceHandOff owner (f.folder);
    ASSERT_TRUE (owner.tryToOwn ()); // holds the lock but never listens
    // Owning the lock is not enough to receive. The send has to report false so that the caller
    // knows its paths were not taken over.
    EXPECT_FALSE (InstanceHandOff (f.folder).sendPaths ({"/tmp/x.qv"}));
}

TEST (InstanceHandOff, AFolderOthersMayEnterIsNotUsed)
{
    PrivateFolder f;
    // The folder is made beforehand with group and others allowed to enter, so the hand-off meets
    // existing permissions instead of setting its own. Locking and sending must both refuse it.
    f.folder.createDirectory ();
    ::chmod (f.folder.getFullPathName ().toRawUTF8 (), 0755);
    InstanceHandOff handOff (f.folder);
    EXPECT_FALSE (handOff.isFolderUsable ());
    EXPECT_FALSE (handOff.tryToOwn ());
    EXPECT_FALSE (handOff.sendPaths ({"/tmp/x.qv"}));
}
