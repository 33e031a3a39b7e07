#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** Shows the cursor a gesture chose at once, not at the next pointer move. Message thread. */
void setCursorNow (juce::Component& component, const juce::MouseCursor& cursor);

/** After a posted callback changed what lies under a still pointer: the shown cursor is asked for
    again, only while the component shows, the pointer is over it (or a child) and no modal
    component is up. Message thread. */
void refreshCursorIfHovered (juce::Component& component);

/** For one pointer event's handlers: a cursor they changed shows when this goes out of scope,
    without waiting for the next move. Message thread. */
class ShowChangedCursor
{
public:
    explicit ShowChangedCursor (juce::Component& c) : component (c), before (c.getMouseCursor ()) {}
    ~ShowChangedCursor ()
    {
        if (component.getMouseCursor () != before)
            setCursorNow (component, component.getMouseCursor ());
    }
    ShowChangedCursor (const ShowChangedCursor&) = delete;
    ShowChangedCursor& operator= (const ShowChangedCursor&) = delete;

private:
    juce::Component& component;
    const juce::MouseCursor before;
};

/** The view drag's cursor: a left-right or up-down arrow while the view is dragged, kept 450 ms past
    the last drag event so that quick drags do not flicker, then the cursor from before the drag.
    Message thread. */
class RollDragCursor : private juce::Timer
{
public:
    /** The cursor shows on c, the roll's component. */
    explicit RollDragCursor (juce::Component& c) noexcept : surface (c) {}
    ~RollDragCursor () override { stopTimer (); }

    /** horizontal: the drag went further across than up or down; the pointer's screen position
        then, which the hover keeps the cursor near. */
    void hold (bool horizontal, juce::Point<int> screenPosition);
    /** Gives the cursor from before back once the hold ran out (the timer asks; tests step it). */
    void tick ();
    /** The drag ended: the hold is dropped without giving a cursor back (the release sets one). */
    void cancel ();
    bool isHeld () const noexcept { return deadline != 0; }
    /** The pointer's screen position at the last hold. */
    juce::Point<int> lastPosition () const noexcept { return position; }

    /** The clock (ms); tests replace it. */
    std::function<juce::uint32 ()> msCounter = [] { return juce::Time::getMillisecondCounter (); };

private:
    void timerCallback () override { tick (); }

    juce::Component& surface;
    juce::MouseCursor remembered;
    juce::Point<int> position;
    juce::uint32 deadline = 0;
};

} // namespace quirkstave
