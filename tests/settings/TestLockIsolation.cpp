#include "settings/FolderMove.h"
#include "tests/settings/SettingsTestSupport.h"

// Parallel test runs on one machine must not share the machine-wide lock file, so this process's
// folder functions use a lock of their own from the start.
namespace
{
const bool lockIsolated = [] {
    setFolderMoveLock ({ quirkstave::test::uniqueLockName ("process"), 15000 });
    return true;
}();
} // namespace

#include <gtest/gtest.h>

TEST (FolderMoveLockIsolation, TestsNeverTakeTheMachineWideLock)
{
    EXPECT_TRUE (lockIsolated);
    EXPECT_NE (folderMoveLock().name, "CorvantisQuirkstaveFolders");
    EXPECT_EQ (folderMoveLock().timeoutMs, 15000);
}
