#pragma once

namespace quirkstave
{

/** Hands a Space press to the host window that holds the plug-in's window, so its transport starts
    or stops. X11: a key-down and key-up sent to the outermost window of the host's (the one the
    window manager knows as a client, else the last one below the root). Hosts may ignore
    synthetic keys. Message thread. */
namespace hostspacekey
{
/** True when the events were sent: false without a display, without a window or when the given
    window is itself the outermost one (a window of its own, as in the standalone program). */
bool postSpaceToOutermostWindow (void* nativeWindow);
} // namespace hostspacekey

} // namespace quirkstave
