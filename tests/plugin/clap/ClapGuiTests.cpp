#include "tests/support/ClapTestHost.h"

#include <clap/ext/gui.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

using namespace quirkstave;
using quirkstave::test::ClapTestHost;

namespace
{
/** A host's own top-level X window, the parent the plug-in's editor is embedded into. */
struct HostWindow
{
    Display* display = XOpenDisplay (nullptr);
    Window window = 0;

    HostWindow ()
    {
        if (display == nullptr)
            return;
        // Without a window manager some of the editor's window properties fail; a host installs a
        // lenient handler as well.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1200, 900, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
    }
    ~HostWindow ()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }
    int children () const
    {
        Window root = 0, parent = 0, *list = nullptr;
        unsigned int n = 0;
        XSync (display, False);
        if (XQueryTree (display, window, &root, &parent, &list, &n) == 0)
            return -1;
        if (list != nullptr)
            XFree (list);
        return (int) n;
    }
};

void pumpFor (ClapTestHost& host, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (milliseconds);
    while (std::chrono::steady_clock::now () < end)
    {
        host.pump ();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}
} // namespace

TEST (ClapGui, TheEditorEmbedsInTheHostsWindowAndGoesAwayCleanly)
{
    HostWindow parent;
    if (parent.display == nullptr)
        GTEST_SKIP () << "needs an X display";
    ClapTestHost host;
    std::string error;
    ASSERT_TRUE (host.open (test::builtClapBundle ("Quirkstave"), error)) << error;
    ASSERT_TRUE (host.create ("com.corvantis.quirkstave", error)) << error;
    ASSERT_TRUE (host.activate (48000.0, 256));
    auto* gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->is_api_supported (host.plugin (), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (host.plugin (), CLAP_WINDOW_API_X11, true));

    for (int round = 0; round < 20; ++round)
    {
        ASSERT_TRUE (gui->create (host.plugin (), CLAP_WINDOW_API_X11, false)) << round;
        EXPECT_TRUE (gui->set_scale (host.plugin (), 1.0));
        clap_window_t window{CLAP_WINDOW_API_X11, {}};
        window.x11 = parent.window;
        ASSERT_TRUE (gui->set_parent (host.plugin (), &window));
        ASSERT_TRUE (gui->show (host.plugin ()));
        uint32_t w = 0, h = 0;
        ASSERT_TRUE (gui->get_size (host.plugin (), &w, &h));
        EXPECT_GT (w, 100u);
        EXPECT_GT (h, 100u);
        if (gui->can_resize (host.plugin ()))
        {
            uint32_t aw = w + 40, ah = h + 30;
            EXPECT_TRUE (gui->adjust_size (host.plugin (), &aw, &ah));
            EXPECT_TRUE (gui->set_size (host.plugin (), aw, ah));
        }
        host.process (256);
        pumpFor (host, 40);
        if (round == 0)
        {
            EXPECT_GE (parent.children (), 1) << "the editor's window sits inside the host's";
        }
        EXPECT_TRUE (gui->hide (host.plugin ()));
        gui->destroy (host.plugin ());
        pumpFor (host, 10);
    }
    EXPECT_EQ (parent.children (), 0) << "nothing of the editor is left in the host's window";
    host.destroy ();
}
