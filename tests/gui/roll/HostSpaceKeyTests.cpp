#include "gui/roll/HostSpaceKey.h"
#include "tests/support/XScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdint>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace quirkstave;

namespace
{
void pump (int ms)
{
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (ms);
}

/** The key events a window got, as "down" and "up" of the space bar or "other". */
juce::StringArray keysReceived (::Display* display, ::Window window)
{
    juce::StringArray seen;
    const auto space = XKeysymToKeycode (display, XK_space);
    for (int i = 0; i < 50; ++i)
    {
        XSync (display, False);
        XEvent event;
        while (XCheckWindowEvent (display, window, KeyPressMask | KeyReleaseMask, &event))
            seen.add (event.xkey.keycode != space ? "other" : event.type == KeyPress ? "down" : "up");
        if (seen.size () >= 2)
            break;
        pump (10);
    }
    return seen;
}

/** A window of the test's own connection that hears keys, as a host's window would. */
::Window hostWindow (::Display* display, ::Window parent, int size)
{
    const auto window = XCreateSimpleWindow (display, parent, 0, 0, (unsigned) size, (unsigned) size, 0, 0, 0);
    XSelectInput (display, window, KeyPressMask | KeyReleaseMask);
    XMapWindow (display, window);
    XSync (display, False);
    return window;
}
} // namespace

// A plug-in window inside a host's: Space reaches the host's window the window manager knows, not
// the frame around it nor the plug-in itself; a window of its own sends nothing.
TEST (HostSpaceKey, SpaceReachesTheHostsClientWindowAndNeverTheOwnWindow)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty ())
        GTEST_SKIP () << "needs an X display";
    juce::ScopedJuceInitialiser_GUI juce;
    test::makeXErrorsLenient ();
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto root = DefaultRootWindow (display);

    struct Case
    {
        bool framed;
    };
    for (const auto& c : {Case{false}, Case{true}})
    {
        SCOPED_TRACE (c.framed ? "inside a window manager's frame" : "a bare host window");
        const auto frame = hostWindow (display, root, 400);
        auto client = frame;
        if (c.framed)
        {
            client = hostWindow (display, frame, 380);
            const auto wmState = XInternAtom (display, "WM_STATE", False);
            const long state[2] = {1, 0};
            XChangeProperty (display, client, wmState, wmState, 32, PropModeReplace, (const unsigned char*) state, 2);
            XSync (display, False);
        }
        juce::Component guest;
        guest.setBounds (0, 0, 200, 150);
        guest.addToDesktop (0, (void*) (uintptr_t) client);
        guest.setVisible (true);
        pump (200);
        ASSERT_NE (guest.getPeer (), nullptr);
        EXPECT_TRUE (hostspacekey::postSpaceToOutermostWindow (guest.getPeer ()->getNativeHandle ()));
        EXPECT_EQ (keysReceived (display, client), juce::StringArray ({"down", "up"}));
        if (c.framed)
        {
            EXPECT_TRUE (keysReceived (display, frame).isEmpty ()) << "a frame passes no keys on";
        }
        guest.removeFromDesktop ();
        XDestroyWindow (display, frame);
        XSync (display, False);
    }

    juce::Component alone;
    alone.setBounds (40, 40, 200, 150);
    alone.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    alone.setVisible (true);
    pump (200);
    ASSERT_NE (alone.getPeer (), nullptr);
    EXPECT_FALSE (hostspacekey::postSpaceToOutermostWindow (alone.getPeer ()->getNativeHandle ()));
    EXPECT_FALSE (hostspacekey::postSpaceToOutermostWindow (nullptr));
    alone.removeFromDesktop ();
    XCloseDisplay (display);
}
