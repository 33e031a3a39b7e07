/*
 * Puts the process-wide window list behind the hostededitors functions through one register and
 * unregister sequence, first as another host, then as Reaper. Each pass must leave the list empty,
 * because the next one starts by expecting a count of 0.
 */
#include "gui/hosting/HostedEditorWindows.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (HostedEditorWindows, TheListKeepsEachWindowOnceAndTheHooksLastWhileItHoldsAny)
{
    // Only the addresses of these two ints are used, as two distinct window handles.
    int a = 0, b = 0;
    struct Host
    {
        bool reaper, keyHook;
    };
    for (const auto& host : {Host{false, true}, Host{true, false}})
    {
        hostededitors::setHostIsReaperForTests (host.reaper);
        hostededitors::registerHostedEditorWindow (nullptr);
        EXPECT_EQ (hostededitors::registeredCount (), 0u) << "a null window is nothing";
        EXPECT_FALSE (hostededitors::wheelHookInstalled ());
        hostededitors::registerHostedEditorWindow (&a);
        hostededitors::registerHostedEditorWindow (&a);
        EXPECT_EQ (hostededitors::registeredCount (), 1u) << "the same window once";
        EXPECT_TRUE (hostededitors::wheelHookInstalled ());
        EXPECT_EQ (hostededitors::keyHookInstalled (), host.keyHook) << "Reaper keeps its keys";
        hostededitors::registerHostedEditorWindow (&b);
        hostededitors::unregisterHostedEditorWindow (&a);
        EXPECT_TRUE (hostededitors::wheelHookInstalled ()) << "one window is left";
        EXPECT_FALSE (hostededitors::isRegistered (&a));
        hostededitors::unregisterHostedEditorWindow (&a); // gone already: nothing
        hostededitors::unregisterHostedEditorWindow (&b);
        EXPECT_EQ (hostededitors::registeredCount (), 0u);
        EXPECT_FALSE (hostededitors::wheelHookInstalled ());
        EXPECT_FALSE (hostededitors::keyHookInstalled ());
    }
    // The last pass ran as Reaper and the flag outlives the loop, so it is put back for whatever
    // test runs next in this process.
    hostededitors::setHostIsReaperForTests (false);
}
