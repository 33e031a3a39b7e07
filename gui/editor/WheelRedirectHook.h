#pragma once

namespace quirkstave
{

/** The wheel redirect that plug-in editors share: the first editor inside a host installs it and
    the last one to close removes it; the standalone application uses none. X11 already sends a
    wheel turn to the window under the pointer, so on this platform the hook itself does nothing
    and only the count of its users is kept. Message thread. */
void installWheelRedirectHook ();
void removeWheelRedirectHook ();
/** The editors using the hook, and whether it is in place (while there is at least one). */
int wheelRedirectHookUsers () noexcept;
bool isWheelRedirectHookInstalled () noexcept;

} // namespace quirkstave
