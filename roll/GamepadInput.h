#pragma once

#include <juce_core/juce_core.h>

namespace quirkstave
{

/** One poll of a game controller. */
struct GamepadState
{
    bool connected = false;
    float leftX = 0, leftY = 0, rightX = 0, rightY = 0, leftTrigger = 0, rightTrigger = 0;
    juce::uint32 buttons = 0; // one bit per button
};

/** The buttons that went down and came up since the previous poll. */
struct ButtonEdges
{
    juce::uint32 pressed = 0, released = 0;
};

} // namespace quirkstave
