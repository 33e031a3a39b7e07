#pragma once

namespace juce
{
class Component;
}

namespace quirkstave
{

/** Hands JUCE the window-system events that wait unread in its X connection's queue. JUCE reads
    its connection only when the connection has more to read, while its own paint and property
    waits can take events into the queue first; a click or key that came in that way waited for
    the next event, which a still pointer never sends. Cheap when nothing waits (no round trip).
    Message thread; does nothing off Linux or while no window is open. */
void wakeQueuedWindowEvents ();

/** The descriptor of JUCE's X connection while events wait unread in its queue, else -1. A loop
    that dispatches a descriptor only when poll() finds it readable misses those events; it can
    call this descriptor's callback, which reads without waiting. Message thread. */
int windowConnectionWithQueuedEvents ();

/** Gives the component's window the system's keyboard focus now, as the window that the user
    just acted in: after a menu of ours held it, JUCE's own request for it is refused. The focus
    event comes back through the connection's queue: call wakeQueuedWindowEvents after it. Message
    thread; does nothing off Linux or while the window is not shown. */
void takeWindowFocusBack (juce::Component& component);

} // namespace quirkstave
