#include "tests/support/TempHome.h"
#include "voice/bus/VoiceBus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <unistd.h>

namespace
{
// The whole test process lives in a temporary HOME, so no case can reach the real user folders,
// even one that forgets its own fixture. Its voice buses have names of its own, removed at the end,
// so parallel runs never share one and a user's running instance never hears a test.
class TempHomeEnvironment : public ::testing::Environment
{
public:
    void SetUp () override
    {
        home = std::make_unique<quirkstave::test::TempHome> ();
        quirkstave::VoiceBus::useNamePrefix ("QuirkstaveTestBus" + std::to_string (getpid ()) + "_");
    }
    void TearDown () override
    {
        quirkstave::VoiceBus::removeAll ();
        home.reset ();
    }

private:
    std::unique_ptr<quirkstave::test::TempHome> home;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new TempHomeEnvironment ());
    return RUN_ALL_TESTS ();
}
