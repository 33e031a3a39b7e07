/*
 * Makes cursor changes show without a pointer move, and holds the view drag's arrow until a
 * deadline passes. Each hold moves the deadline on, while the timer runs tick until it can put the
 * remembered cursor back. A deadline of 0 stands for no hold.
 */
#include "gui/roll/RollDragCursor.h"

#include "model/ThreadContract.h"

namespace quirkstave
{

void setCursorNow (juce::Component& component, const juce::MouseCursor& cursor)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    component.setMouseCursor (cursor);
    juce::Desktop::getInstance ().getMainMouseSource ().forceMouseCursorUpdate ();
}

void refreshCursorIfHovered (juce::Component& component)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (! component.isShowing () || ! component.isMouseOver (true)
        || juce::Component::getCurrentlyModalComponent () != nullptr)
        return;
    juce::Desktop::getInstance ().getMainMouseSource ().forceMouseCursorUpdate ();
}

void RollDragCursor::hold (bool horizontal, juce::Point<int> screenPosition)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // Only the first hold remembers the cursor; a later one would remember the arrow itself.
    if (deadline == 0)
        remembered = surface.getMouseCursor ();
    setCursorNow (surface,
                  horizontal ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::UpDownResizeCursor);
    position = screenPosition;
    // A sum that wraps to exactly 0 would read as no hold, so it becomes 1.
    deadline = juce::jmax (1u, msCounter () + 450u);
    if (! isTimerRunning ())
        startTimer (33);
}

void RollDragCursor::tick ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (deadline == 0)
    {
        stopTimer ();
        return;
    }
    // The counter wraps after 49 days: a difference, not a comparison of the two.
    if ((juce::int32) (msCounter () - deadline) < 0)
        return;
    deadline = 0;
    stopTimer ();
    setCursorNow (surface, remembered);
}

void RollDragCursor::cancel ()
{
    deadline = 0;
    stopTimer ();
}

} // namespace quirkstave
