// Linked beside SettingsTestIsolation.cpp: the shortcut bindings are one process-wide record, and a
// case that rebinds a key must not decide what a later case in the same program sees. Every case
// starts from the default bindings, as a fresh process would; this runs on the message thread before
// the case's fixture is made.
#include "settings/ShortcutRegistry.h"

#include <gtest/gtest.h>

namespace
{
struct DefaultShortcutsPerTest final : ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo&) override
    {
        quirkstave::ShortcutRegistry::instance ().resetToDefaults ();
    }
};

const bool installed = []
{
    ::testing::UnitTest::GetInstance ()->listeners ().Append (new DefaultShortcutsPerTest);
    return true;
}();
} // namespace
