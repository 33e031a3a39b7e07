#include "gui/editor/SpaceHandOver.h"

#include <cstdint>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace quirkstave::spacehandover
{
namespace
{
::Display* connection ()
{
    // One connection for the process, kept until it ends: the tick asks several times a second.
    static ::Display* const display = XOpenDisplay (nullptr);
    return display;
}
} // namespace

bool spaceKeyDown ()
{
    auto* display = connection ();
    if (display == nullptr)
        return false;
    char keys[32] = {};
    XQueryKeymap (display, keys);
    const auto code = XKeysymToKeycode (display, XK_space);
    return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
}

bool focusInside (void* nativeWindow)
{
    auto* display = connection ();
    if (display == nullptr || nativeWindow == nullptr)
        return false;
    const auto outer = (::Window) (uintptr_t) nativeWindow;
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    if (focus == 0 || focus == PointerRoot || focus == outer)
        return false;
    // Up the tree from the focused window; a few dozen levels at most.
    for (int depth = 0; depth < 64 && focus != 0; ++depth)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, focus, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        if (parent == outer)
            return true;
        if (parent == root)
            return false;
        focus = parent;
    }
    return false;
}

} // namespace quirkstave::spacehandover
