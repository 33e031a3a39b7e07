#pragma once

namespace quirkstave
{

/** What the Space hand-over asks the window system: a hosted plug-in's own window holds the
    keyboard focus, and Space reaches it instead of the roll. X11, through a connection of its own
    opened once. Message thread. */
namespace spacehandover
{
/** Whether the Space key is held now, whichever window has the focus. */
bool spaceKeyDown ();
/** Whether the window with the keyboard focus lies inside the given native window (its own
    descendant, not the window itself). False without a window or a display. */
bool focusInside (void* nativeWindow);
} // namespace spacehandover

} // namespace quirkstave
