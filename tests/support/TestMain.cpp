#include "model/ThreadContract.h"
#include "tests/support/TempHome.h"
#include "voice/bus/VoiceBus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include <unistd.h>

namespace
{
// The whole test process lives in a temporary HOME, so no case can reach the real user folders,
// even one that forgets its own fixture, and in a temporary folder of its own, so cases running
// at once in other processes never share a file they name there. Its voice buses have names of
// its own, so parallel runs never share one and a user's running instance never hears a test.
class TempHomeEnvironment : public ::testing::Environment
{
public:
    void SetUp () override
    {
        home = std::make_unique<quirkstave::test::TempHome> ();
        temp = std::make_unique<quirkstave::test::TempFolder> ();
        quirkstave::VoiceBus::useNamePrefix ("QuirkstaveTestBus" + std::to_string (getpid ()) + "_");
    }
    void TearDown () override
    {
        temp.reset ();
        home.reset ();
    }

private:
    std::unique_ptr<quirkstave::test::TempHome> home;
    std::unique_ptr<quirkstave::test::TempFolder> temp;
};

// Every case must keep the thread contracts, in every build type (main arms the checks): a
// message-thread or audio-thread function called on another thread fails the run, naming the
// case. Only the contract's own cases breach it on purpose.
class ThreadContractListener : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart (const ::testing::TestInfo&) override { before = counts (); }
    void OnTestEnd (const ::testing::TestInfo& info) override
    {
        if (counts () == before || std::string (info.test_suite_name ()).rfind ("ThreadContract", 0) == 0)
            return;
        breached = true;
        std::fprintf (stderr, "%s.%s broke a thread contract (%d message-thread, %d audio-thread calls)\n",
                      info.test_suite_name (), info.name (), counts ().first - before.first,
                      counts ().second - before.second);
    }
    bool breached = false;

private:
    static std::pair<int, int> counts ()
    {
        return {quirkstave::threads::messageThreadBreaches ().load (),
                quirkstave::threads::audioThreadBreaches ().load ()};
    }
    std::pair<int, int> before;
};
} // namespace

int main (int argc, char** argv)
{
    quirkstave::threads::checksArmed = true;
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new TempHomeEnvironment ());
    auto* contracts = new ThreadContractListener ();
    ::testing::UnitTest::GetInstance ()->listeners ().Append (contracts); // owned by the list
    const int result = RUN_ALL_TESTS ();
    return contracts->breached ? 1 : result;
}
