#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

class PianoRollEditor;

/** The quick action bar's presses: its collapse toggle, its action buttons and the two parts of
    its flip button, on the rectangles its painter records. Message thread. */
class QuickBarClicks
{
public:
    explicit QuickBarClicks (PianoRollEditor& r) noexcept : roll (r) {}

    /** The last flip: 0 horizontal (time reversed), 1 vertical. */
    int lastFlip = 0;

    /** Takes a left press on the bar's controls (true), unless an open side panel lies there. */
    bool press (juce::Point<float> p, const juce::ModifierKeys& mods);

    /** Whether the actions have something to act on: selected notes or points, or a focused
        note (the flip: notes only). */
    bool hasTarget (bool forFlip) const;

private:
    PianoRollEditor& roll;

    void flip (int direction);

    JUCE_DECLARE_NON_COPYABLE (QuickBarClicks)
};

} // namespace quirkstave
