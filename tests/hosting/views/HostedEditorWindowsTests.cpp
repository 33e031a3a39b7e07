/*
 * Takes the process-wide list of hosted editor windows through one round of adding and removing
 * for each kind of host, checking the count and the hooks along the way. The list outlives a
 * round, so each round has to end with it empty.
 */
#include "hosting/views/HostedEditorWindows.h"

#include <gtest/gtest.h>

using namespace quirkstave;

TEST (HostedEditorWindows, TheListKeepsEachWindowOnceAndTheHooksLastWhileItHoldsAny)
{
    // Only the addresses of these two are used, as distinct non-null window handles.
    int a = 0, b = 0;
    struct Host
    {
        bool reaper, keyHook;
    };
    for (const auto& host : {Host{false, true}, Host{true, false}})
    {
        hostededitors::setHostIsReaperForTests (host.reaper);
        hostededitors::registerWindow (nullptr);
        EXPECT_EQ (hostededitors::registeredCount (), 0u) << "a null window is nothing";
        EXPECT_FALSE (hostededitors::wheelHookInstalled ());
        hostededitors::registerWindow (&a);
        hostededitors::registerWindow (&a);
        EXPECT_EQ (hostededitors::registeredCount (), 1u) << "the same window once";
        EXPECT_TRUE (hostededitors::wheelHookInstalled ());
        EXPECT_EQ (hostededitors::keyHookInstalled (), host.keyHook) << "Reaper keeps its keys";
        // The second window arrives before the first one leaves, so the count goes 1, 2, 1 and
        // never touches zero.
        hostededitors::registerWindow (&b);
        hostededitors::unregisterWindow (&a);
        EXPECT_TRUE (hostededitors::wheelHookInstalled ()) << "one window is left";
        EXPECT_FALSE (hostededitors::isRegistered (&a));
        hostededitors::unregisterWindow (&a); // gone already: nothing
        hostededitors::unregisterWindow (&b);
        EXPECT_EQ (hostededitors::registeredCount (), 0u);
        EXPECT_FALSE (hostededitors::wheelHookInstalled ());
        EXPECT_FALSE (hostededitors::keyHookInstalled ());
    }
    // The last round leaves the override at true, and it would carry over into later tests in the
    // same process.
    hostededitors::setHostIsReaperForTests (false);
}
