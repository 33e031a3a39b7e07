#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave::test
{

/** Runs xdotool at a point of a shown component while the message loop turns. The pointer moves
    there in a run of its own first: a press sent with its move can reach the window before the
    move does, and then lands where the pointer was. False when xdotool does not start. Message
    thread. */
inline bool xdotoolAt (juce::Component& component, juce::Point<float> local, const juce::StringArray& actions)
{
    const auto pump = [] (int ms) { juce::MessageManager::getInstance ()->runDispatchLoopUntil (ms); };
    const auto screen = juce::Desktop::getInstance ().getDisplays ().logicalToPhysical (
        component.localPointToGlobal (local).roundToInt ());
    const juce::StringArray move{"/usr/bin/xdotool", "mousemove", juce::String (screen.x), juce::String (screen.y)};
    auto act = move;
    act.addArray (actions);
    for (const auto& args : {move, act})
    {
        juce::ChildProcess process;
        if (! process.start (args))
            return false;
        for (int i = 0; i < 250 && process.isRunning (); ++i)
            pump (20);
        pump (args.size () == move.size () ? 100 : 300);
    }
    return true;
}

} // namespace quirkstave::test
