// The X headers come only with this define, which the shared precompiled header lacks.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "gui/kit/WindowEvents.h"

namespace quirkstave
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
/** JUCE's X connection while events wait unread in its queue, else null. The caller holds the
    X lock. A local check: no round trip. */
::Display* displayWithQueuedEvents ()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating ();
    auto* display = system != nullptr ? system->getDisplay () : nullptr;
    return display != nullptr && juce::X11Symbols::getInstance ()->xEventsQueued (display, QueuedAlready) > 0 ? display
                                                                                                              : nullptr;
}
} // namespace
#endif

void wakeQueuedWindowEvents ()
{
    JUCE_ASSERT_MESSAGE_THREAD
#if JUCE_LINUX || JUCE_BSD
    // Any window of ours will do: what matters is that the connection gets something to read.
    auto* peer = juce::ComponentPeer::getNumPeers () > 0 ? juce::ComponentPeer::getPeer (0) : nullptr;
    if (peer == nullptr)
        return;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* display = displayWithQueuedEvents ();
    if (display == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance ();
    // An event of a type JUCE ignores, sent to our own window: its arrival makes the connection
    // readable, and JUCE's reader then takes every event queued before it.
    XEvent wake{};
    wake.xclient.type = ClientMessage;
    wake.xclient.display = display;
    wake.xclient.window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle ();
    wake.xclient.message_type = None;
    wake.xclient.format = 32;
    x->xSendEvent (display, wake.xclient.window, False, NoEventMask, &wake);
    x->xFlush (display);
#endif
}

int windowConnectionWithQueuedEvents ()
{
    JUCE_ASSERT_MESSAGE_THREAD
#if JUCE_LINUX || JUCE_BSD
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* display = displayWithQueuedEvents ();
    return display != nullptr ? juce::X11Symbols::getInstance ()->xConnectionNumber (display) : -1;
#else
    return -1;
#endif
}

void takeWindowFocusBack (juce::Component& component)
{
    JUCE_ASSERT_MESSAGE_THREAD
#if JUCE_LINUX || JUCE_BSD
    auto* peer = component.getPeer ();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating ();
    auto* display = system != nullptr ? system->getDisplay () : nullptr;
    if (peer == nullptr || display == nullptr || ! component.isShowing ())
        return;
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    auto* x = juce::X11Symbols::getInstance ();
    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle ();
    XWindowAttributes attributes{};
    if (x->xGetWindowAttributes (display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return;
    // JUCE asks with the time of the window's last press, which is older than the menu's own
    // focus change: the server ignores that. The user's choice in the menu is this moment.
    x->xSetInputFocus (display, window, RevertToParent, CurrentTime);
    // The server's answer (the window's focus event) is in the queue once this returns, where
    // wakeQueuedWindowEvents hands it on.
    x->xSync (display, False);
#else
    juce::ignoreUnused (component);
#endif
}

} // namespace quirkstave
