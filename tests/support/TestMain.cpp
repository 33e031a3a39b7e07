#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The whole test process lives in a temporary HOME, so no case can reach the real user folders,
// even one that forgets its own fixture.
class TempHomeEnvironment : public ::testing::Environment
{
public:
    void SetUp () override { home = std::make_unique<quirkstave::test::TempHome> (); }
    void TearDown () override { home.reset (); }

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
