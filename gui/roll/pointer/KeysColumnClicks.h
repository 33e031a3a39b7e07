#pragma once

#include "gui/roll/pointer/RollPointerContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

/** The keys column's left presses: the resize strip at its right edge and the key audition that
    glides over the keys while the button is held. Message thread. */
class KeysColumnClicks
{
public:
    explicit KeysColumnClicks (const RollPointerContext& c) noexcept : ctx (c) {}

    /** The key sounding on the audition channel, -1 when none. */
    int glissKey = -1;
    /** The keys column's width follows the pointer (the drag handler's). */
    bool keysResizeActive = false;

    /** Takes a left or right press on the keys column below the header (true): the right one
        opens the row's settings card. */
    bool press (juce::Point<float> p, const juce::ModifierKeys& mods, int clickCount);
    /** Glides the audition to the key under the pointer; false when no key sounds. */
    bool drag (juce::Point<float> p);
    /** Ends the audition and the resize. */
    void release ();

private:
    const RollPointerContext ctx;

    void sound (int note);

    JUCE_DECLARE_NON_COPYABLE (KeysColumnClicks)
};

} // namespace quirkstave
