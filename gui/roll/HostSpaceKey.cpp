#include "gui/roll/HostSpaceKey.h"

#include <cstdint>
#include <initializer_list>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace quirkstave::hostspacekey
{
namespace
{
::Display* connection ()
{
    // One connection for the process, opened at the first hand-over and kept.
    static ::Display* const display = XOpenDisplay (nullptr);
    return display;
}

bool isClientWindow (::Display* display, ::Window window, ::Atom wmState)
{
    if (wmState == None)
        return false;
    ::Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const auto status = XGetWindowProperty (display, window, wmState, 0, 0, False, AnyPropertyType, &type, &format,
                                            &count, &after, &data);
    if (data != nullptr)
        XFree (data);
    return status == Success && type != None;
}

/** The host's own top window above the given one: the outermost that the window manager marked as
    a client (its frame would not pass keys on), else the child of the root. */
::Window outermostWindow (::Display* display, ::Window window)
{
    const auto wmState = XInternAtom (display, "WM_STATE", True);
    ::Window current = window, client = 0, belowRoot = window;
    // A few dozen levels at most; a broken tree stops the walk.
    for (int depth = 0; depth < 64 && current != 0; ++depth)
    {
        if (isClientWindow (display, current, wmState))
            client = current;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, current, &root, &parent, &children, &count) == 0)
            break;
        if (children != nullptr)
            XFree (children);
        belowRoot = current;
        if (parent == 0 || parent == root)
            break;
        current = parent;
    }
    return client != 0 ? client : belowRoot;
}
} // namespace

bool postSpaceToOutermostWindow (void* nativeWindow)
{
    auto* display = connection ();
    if (display == nullptr || nativeWindow == nullptr)
        return false;
    const auto own = (::Window) (uintptr_t) nativeWindow;
    const auto target = outermostWindow (display, own);
    const auto code = XKeysymToKeycode (display, XK_space);
    if (target == own || code == 0)
        return false;
    for (const int type : {KeyPress, KeyRelease})
    {
        XEvent event{};
        auto& key = event.xkey;
        key.type = type;
        key.display = display;
        key.window = target;
        key.root = DefaultRootWindow (display);
        key.subwindow = None;
        key.time = CurrentTime;
        key.x = key.y = key.x_root = key.y_root = 1;
        key.same_screen = True;
        key.keycode = code;
        key.state = 0;
        XSendEvent (display, target, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush (display);
    return true;
}

} // namespace quirkstave::hostspacekey
