#pragma once

#include "gui/roll/PianoRollEditor.h"

namespace quirkstave::test
{

/** Drives a roll's mouse handlers with real MouseEvents, as the toolkit would deliver them: the
    press position and time carried by every drag and release. Message thread. */
struct PointerDriver
{
    explicit PointerDriver (juce::Component& c) : target (c) {}

    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, bool dragged, int clicks = 1) const
    {
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &target, &target, juce::Time::getCurrentTime (), down, pressTime, clicks,
                                 dragged);
    }
    void press (juce::Point<float> at, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        if (! mods.isAnyMouseButtonDown ())
            mods = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        held = mods;
        down = at;
        pressTime = juce::Time::getCurrentTime ();
        target.mouseDown (event (at, held, false, clicks));
    }
    void dragTo (juce::Point<float> at)
    {
        last = at;
        target.mouseDrag (event (at, held, true));
    }
    /** Drags in equal steps from the press to a point. */
    void dragAlong (juce::Point<float> to, int steps)
    {
        for (int i = 1; i <= steps; ++i)
            dragTo (down + (to - down) * ((float) i / (float) steps));
    }
    void release (juce::Point<float> at) { target.mouseUp (event (at, held.withoutMouseButtons (), at != down)); }
    void release () { release (last); }
    /** Press, drag there in steps, release. */
    void gesture (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {}, int steps = 4)
    {
        press (from, mods);
        last = from;
        dragAlong (to, steps);
        release (to);
    }
    void setModifiers (juce::ModifierKeys mods)
    {
        held = mods.withFlags (held.getRawFlags () & juce::ModifierKeys::allMouseButtonModifiers);
    }

    juce::Component& target;
    juce::Point<float> down, last;
    juce::Time pressTime;
    juce::ModifierKeys held;
};

} // namespace quirkstave::test
