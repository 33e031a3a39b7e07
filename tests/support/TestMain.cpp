#include "model/ThreadContract.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestBusNames.h"
#include "voice/bus/VoiceBus.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include <execinfo.h>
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
        quirkstave::VoiceBus::useNamePrefix (quirkstave::test::claimBusNamePrefix ());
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

// A case that crashes on a loaded CI machine and nowhere else leaves only its stack to go on:
// print it, then die of the same signal. The sanitizers print their own.
#if ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
void printStackAndDie (int signalNumber)
{
    void* frames[64];
    const int count = backtrace (frames, 64);
    constexpr char heading[] = "\n*** crashed; the stack (addr2line -e BINARY -f -C OFFSET):\n";
    [[maybe_unused]] const auto written = write (STDERR_FILENO, heading, sizeof (heading) - 1);
    backtrace_symbols_fd (frames, count, STDERR_FILENO);
    std::raise (signalNumber); // the handler was reset on entry: this one is the default
}

void printStacksOfCrashes ()
{
    void* warm[1];
    backtrace (warm, 1); // loads what backtrace needs now, not inside a crash
    struct sigaction action = {};
    action.sa_handler = printStackAndDie;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset (&action.sa_mask);
    for (const int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        sigaction (signalNumber, &action, nullptr);
}
#else
void printStacksOfCrashes () {}
#endif
} // namespace

int main (int argc, char** argv)
{
    printStacksOfCrashes ();
    quirkstave::threads::checksArmed = true;
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new TempHomeEnvironment ());
    auto* contracts = new ThreadContractListener ();
    ::testing::UnitTest::GetInstance ()->listeners ().Append (contracts); // owned by the list
    const int result = RUN_ALL_TESTS ();
    return contracts->breached ? 1 : result;
}
