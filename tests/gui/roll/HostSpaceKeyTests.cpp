/*
 * Posts a Space key from a JUCE component embedded in a foreign X window, then reads back which
 * windows heard it. It runs once with a bare host window and once with a framed one, and
 * afterwards tries a top-level window and a null handle, for which the call has to report false.
 */
#include "gui/roll/HostSpaceKey.h"
#include "tests/support/XScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdint>

using namespace quirkstave;

// A plug-in window inside a host's: Space reaches the host's window the window manager knows, not
// the frame around it nor the plug-in itself; a window of its own sends nothing.
TEST (HostSpaceKey, SpaceReachesTheHostsClientWindowAndNeverTheOwnWindow)
{
    test::XScreen screen (test::XScreen::lookOnly);
    // A machine without a usable X screen skips the test instead of failing it.
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    test::makeXErrorsLenient ();

    struct Case
    {
        bool framed;
    };
    for (const auto& c : {Case{false}, Case{true}})
    {
        SCOPED_TRACE (c.framed ? "inside a window manager's frame" : "a bare host window");
        const test::HostWindow host (screen, {0, 0, 400, 400}, c.framed);
        ASSERT_TRUE (host.exists ());
        juce::Component guest;
        guest.setBounds (0, 0, 200, 150);
        // Giving a native handle makes JUCE create the guest's window as a child of the host's. X
        // window numbers are integers, hence the detour through uintptr_t.
        guest.addToDesktop (0, (void*) (uintptr_t) host.window ());
        guest.setVisible (true);
        screen.turn (200);
        ASSERT_NE (guest.getPeer (), nullptr);
        EXPECT_TRUE (hostspacekey::postSpaceToOutermostWindow (guest.getPeer ()->getNativeHandle ()));
        // Exactly one press and one release, in that order: a second copy of either would fail
        // too.
        EXPECT_EQ (host.keysHeard (host.window ()), juce::StringArray ({"down space", "up space"}));
        if (c.framed)
        {
            EXPECT_TRUE (host.keysHeard (host.outer ()).isEmpty ()) << "a frame passes no keys on";
        }
        // The guest gives up its window while the host window around it still exists.
        guest.removeFromDesktop ();
    }

    juce::Component alone;
    {
        const auto shown = screen.show (alone, {40, 40, 200, 150}, juce::ComponentPeer::windowHasTitleBar);
        ASSERT_NE (alone.getPeer (), nullptr);
        EXPECT_FALSE (hostspacekey::postSpaceToOutermostWindow (alone.getPeer ()->getNativeHandle ()));
    }
    EXPECT_FALSE (hostspacekey::postSpaceToOutermostWindow (nullptr));
}
