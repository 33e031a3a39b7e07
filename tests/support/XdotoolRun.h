#pragma once

#include "gui/kit/WindowEvents.h"
#include "tests/support/Waits.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave::test
{

/** Runs one xdotool command while the message loop turns, then turns the loop settleMs more for
    the window to take what it sent, handing JUCE the events its connection queued as the editor's
    tick does in the product. False when xdotool does not start. Message thread. */
inline bool runXdotool (const juce::StringArray& actions, int settleMs = 300)
{
    const auto pump = [] (int ms)
    {
        for (int turned = 0; turned < ms; turned += 20)
        {
            wakeQueuedWindowEvents ();
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (juce::jmin (20, ms - turned));
        }
    };
    juce::StringArray args{"/usr/bin/xdotool"};
    args.addArray (actions);
    juce::ChildProcess process;
    if (! process.start (args))
        return false;
    test::pumpUntil ([&] { return ! process.isRunning (); });
    pump (settleMs);
    return true;
}

/** Runs xdotool at a point of a shown component while the message loop turns. The pointer moves
    there in a run of its own first: a press sent with its move can reach the window before the
    move does, and then lands where the pointer was. False when xdotool does not start. Message
    thread. */
inline bool xdotoolAt (juce::Component& component, juce::Point<float> local, const juce::StringArray& actions)
{
    const auto screen = juce::Desktop::getInstance ().getDisplays ().logicalToPhysical (
        component.localPointToGlobal (local).roundToInt ());
    const juce::StringArray move{"mousemove", juce::String (screen.x), juce::String (screen.y)};
    auto act = move;
    act.addArray (actions);
    return runXdotool (move, 100) && runXdotool (act, 300);
}

} // namespace quirkstave::test
