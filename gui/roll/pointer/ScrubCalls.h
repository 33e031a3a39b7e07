#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

/** The roll's drag audition that a scrub over the roll calls: the notes at a beat, the chord the
    Stamp tool would place, and the speaker cursor. Each forwards to the roll. Message thread. */
class ScrubCalls
{
public:
    virtual ~ScrubCalls () = default;
    virtual void auditionDraggedNotes (double beat) = 0;
    virtual void auditionChordPlacement () = 0;
    /** The speaker cursor, with its sound arcs while notes sound. */
    virtual juce::MouseCursor themedCursor (bool sounding) = 0;
};

} // namespace quirkstave
