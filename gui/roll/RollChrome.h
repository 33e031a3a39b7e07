#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** The states of the chrome around the grid that the pointer and key handlers set and the passes
    draw: the Export button, the floating navigation window and the quick bar. Message
    thread. */
struct RollChrome
{
    bool exportButtonPressed = false;
    /** The floating navigation window; paint keeps it inside the roll and writes it back. */
    juce::Rectangle<float> navPopupBounds{100.0f, 100.0f, 360.0f, 240.0f};
    int navBarHoverButton = 0;
    /** The quick action bar's Extensions button, once the extensions were looked at. */
    bool extensionsNoticed = false, extensionsButtonShown = false;
    /** The runner figure on the focused note's curve, flipped by its key. */
    bool runnerEnabled = false;
};

} // namespace quirkstave
