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
