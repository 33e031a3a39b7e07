#include "model/ThreadContract.h"

#include <gtest/gtest.h>

#include <thread>

using namespace quirkstave;

namespace
{
bool onOwnThread (const threads::AudioThreadId& id)
{
    bool current = false;
    std::thread other ([&] { current = id.isCurrentOrNone (); });
    other.join ();
    return current;
}
} // namespace

// The audio thread is whichever thread ran the latest block: a host may move blocks between
// threads, and a part that no block has run yet keeps to no thread.
TEST (ThreadContract, TheAudioThreadIsTheLatestBlocksThread)
{
    threads::AudioThreadId id;
    EXPECT_TRUE (id.isCurrentOrNone ());
    EXPECT_TRUE (onOwnThread (id)) << "before any block";

    std::thread block ([&] { id.capture (); });
    block.join ();
    EXPECT_FALSE (id.isCurrentOrNone ()) << "this thread ran no block";

    id.capture ();
    EXPECT_TRUE (id.isCurrentOrNone ());
    EXPECT_FALSE (onOwnThread (id));

    const int before = threads::audioThreadBreaches ().load ();
    std::thread stray ([&] { threads::checkAudioThread (id, "stray"); });
    stray.join ();
    threads::checkAudioThread (id, "block");
    EXPECT_EQ (threads::audioThreadBreaches ().load (), before + 1) << "only the call off the block's thread";
}

namespace
{
void messageThreadEntry ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
}
} // namespace

// The test programs arm the checks in every build type, so `make test`'s Release build counts a
// message-thread function called from another thread, as a debug build does.
TEST (ThreadContract, TheTestProgramsArmTheChecksInEveryBuild)
{
    ASSERT_TRUE (threads::checksArmed.load ());
    juce::MessageManager::getInstance (); // this thread becomes the message thread
    const int before = threads::messageThreadBreaches ().load ();
    messageThreadEntry ();
    EXPECT_EQ (threads::messageThreadBreaches ().load (), before);
    std::thread other ([] { messageThreadEntry (); });
    other.join ();
    EXPECT_EQ (threads::messageThreadBreaches ().load (), before + 1);
    juce::MessageManager::deleteInstance ();
}
