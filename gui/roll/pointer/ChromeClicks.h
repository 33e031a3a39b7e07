#pragma once

#include "gui/roll/pointer/RollPointerContext.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

class ExportOverlay;
struct RollChrome;
class RollClicks;
class RollGestures;
class RollKeyboardNotes;
class RollLaunchers;
class RollMenus;

/** The presses on the roll's own chrome, on the rectangles its painters record: the corner
    buttons (Export, which also drags the MIDI out, STATES, Link and help) with the open STATES
    panel, the mode pills of the bottom bar, the computer keyboard's banner and the warp hint
    beside the selection. An empty rectangle never matches. Message thread. */
class ChromeClicks
{
public:
    ChromeClicks (const RollPointerContext& c, RollChrome& chrome_, RollClicks& clickChain_,
                  ExportOverlay& exportOverlay_, RollGestures& gestures_, RollKeyboardNotes& keyboardNotes_,
                  RollLaunchers& launchers_, RollMenus& menus_) noexcept
        : ctx (c), chrome (chrome_), clickChain (clickChain_), exportOverlay (exportOverlay_), gestures (gestures_),
          keyboardNotes (keyboardNotes_), launchers (launchers_), menus (menus_)
    {
    }

    /** The warp hint's close box and button (true when one took the press). */
    bool warpHintPress (juce::Point<float> p);
    /** The computer keyboard banner: its off button turns the keyboard off, the rest opens its
        MIDI dialog (true when the banner took the press). */
    bool bannerPress (juce::Point<float> p);
    /** The corner buttons and the open STATES panel (true when one took the press). */
    bool buttonPress (juce::Point<float> p, const juce::ModifierKeys& mods, int clicks = 1);
    /** The mode pills while the expression panel is closed; a press anywhere on their strip ends
        there (true). */
    bool pillPress (juce::Point<float> p, const juce::ModifierKeys& mods);
    /** A press on the Export button that never became a drag: released inside, it opens the
        export overlay. True when the release was that press's. */
    bool release (juce::Point<float> p);

private:
    const RollPointerContext ctx;
    RollChrome& chrome;
    RollClicks& clickChain;
    ExportOverlay& exportOverlay;
    RollGestures& gestures;
    RollKeyboardNotes& keyboardNotes;
    RollLaunchers& launchers;
    RollMenus& menus;

    void showSnapMenu ();

    JUCE_DECLARE_NON_COPYABLE (ChromeClicks)
};

} // namespace quirkstave
