#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

/** True while the press being handled is the one that closed a pop-up menu. JUCE closes a menu on a
    press outside it and then hands that same press on to whatever lies beneath; the closed menu's
    window stays on the desktop, hidden, until the message loop turns again. Message thread. */
inline bool pressJustClosedAMenu ()
{
    auto& desktop = juce::Desktop::getInstance ();
    for (int i = 0; i < desktop.getNumComponents (); ++i)
        if (const auto* window = desktop.getComponent (i);
            window != nullptr && window->getName () == "menu" && ! window->isVisible ())
            return true;
    return false;
}

} // namespace quirkstave
