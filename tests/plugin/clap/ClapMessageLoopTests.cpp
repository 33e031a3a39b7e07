// Before the X headers, whose macros clash with its names.
#include <gtest/gtest.h>
#include <poll.h>

// The X headers come only with this define, which the shared precompiled header lacks.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/clap/ClapMessageLoop.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

namespace
{
struct PressCounter : juce::Component
{
    int presses = 0;
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
};

clap_host_t hostWithoutExtensions ()
{
    clap_host_t host{};
    host.clap_version = CLAP_VERSION;
    host.name = "test";
    host.get_extension = [] (const clap_host_t*, const char*) -> const void* { return nullptr; };
    host.request_restart = [] (const clap_host_t*) {};
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t*) {};
    return host;
}
} // namespace

// JUCE's own waits for a reply take the events that came before it into Xlib's queue, where
// poll() no longer sees them: a press that came that way must still reach the window at once.
TEST (ClapMessageLoop, APressTakenIntoTheQueueByAWaitIsDispatchedThoughTheConnectionIsQuiet)
{
    // The press is sent through JUCE's own connection, so that it waits in that connection's queue.
    quirkstave::test::XScreen screen (quirkstave::test::XScreen::lookOnly);
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    const juce::ScopedJuceInitialiser_GUI gui;
    PressCounter target;
    const auto shown = screen.show (target, {40, 40, 200, 120});
    auto* display = juce::XWindowSystem::getInstance ()->getDisplay ();
    ASSERT_NE (display, nullptr);

    const auto window = (::Window) (juce::pointer_sized_uint) target.getPeer ()->getNativeHandle ();
    XEvent press{};
    press.xbutton.type = ButtonPress;
    press.xbutton.display = display;
    press.xbutton.window = window;
    press.xbutton.button = Button1;
    press.xbutton.x = 20;
    press.xbutton.y = 20;
    press.xbutton.same_screen = True;
    XSendEvent (display, window, False, NoEventMask, &press);
    XSync (display, False); // the press comes back before the reply and waits in the queue
    ASSERT_GT (XEventsQueued (display, QueuedAlready), 0);
    pollfd connection{XConnectionNumber (display), POLLIN, 0};
    ASSERT_EQ (::poll (&connection, 1, 0), 0) << "the connection has nothing more to read";

    const auto host = hostWithoutExtensions ();
    const clap_plugin_t plugin{};
    quirkstave::clap::HostMessageLoop loop (host, plugin);
    loop.dispatchReady ();
    EXPECT_EQ (target.presses, 1);
    EXPECT_EQ (XEventsQueued (display, QueuedAlready), 0);
}
