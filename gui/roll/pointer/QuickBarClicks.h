#pragma once

#include "gui/roll/pointer/RollPointerContext.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

class RollExtensions;
class RollLaunchers;
class RollLfoWindow;
class RollMenus;
class RollToolWindows;

/** The quick action bar's presses: its collapse toggle, its action buttons and the two parts of
    its flip button, on the rectangles its painter records. Message thread. */
class QuickBarClicks
{
public:
    QuickBarClicks (const RollPointerContext& c, RollExtensions& extensions_, RollLaunchers& launchers_,
                    RollLfoWindow& lfoWindow_, RollMenus& menus_, RollToolWindows& toolWindows_) noexcept
        : ctx (c), extensions (extensions_), launchers (launchers_), lfoWindow (lfoWindow_), menus (menus_),
          toolWindows (toolWindows_)
    {
    }

    /** The last flip: 0 horizontal (time reversed), 1 vertical. */
    int lastFlip = 0;

    /** Takes a left press on the bar's controls (true), unless an open side panel lies there. */
    bool press (juce::Point<float> p, const juce::ModifierKeys& mods);

    /** One action of the bar by its button index (0 Ramp, 1 LFO, 2 Strum, 3 Join, 4 Chop,
        5 Unison, 6 Arpeggiate, 7 Quantize, 8 Expression, 9 Extensions): the tool's last settings
        on the selection when it has them, else its window. A tool whose window is open only
        brings it to the front; an open Quantize window applies. An empty selection takes the
        current note first. */
    void runQuickAction (int id);

    /** The settings of one action (the bar's gear): its window, opened on the selection. Without
        a selection only Join's opens; the others say what they need. */
    void openQuickActionSettings (int id);

    /** Whether the actions have something to act on: selected notes or points, or a focused
        note (the flip: notes only). */
    bool hasTarget (bool forFlip) const;

private:
    const RollPointerContext ctx;
    RollExtensions& extensions;
    RollLaunchers& launchers;
    RollLfoWindow& lfoWindow;
    RollMenus& menus;
    RollToolWindows& toolWindows;

    /** The open window of the action's tool, or null. */
    juce::Component* openWindowOf (int id) const;
    void flip (int direction);

    JUCE_DECLARE_NON_COPYABLE (QuickBarClicks)
};

} // namespace quirkstave
