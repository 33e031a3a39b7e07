#include "roll/pointer/QuickBarClicks.h"

#include "roll/PianoRollEditor.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

namespace
{
// The bar's actions by button index, named as the tool launchers know them.
const char* const actionNames[] = {"Ramp",   "LFO",        "Strum",    "Join",       "Chop",
                                   "Unison", "Arpeggiate", "Quantize", "Expression", "Extensions"};
} // namespace

bool QuickBarClicks::hasTarget (bool forFlip) const
{
    const auto& view = roll.rollView;
    return ! view.selectedNoteIds.empty () || view.focusedNoteId >= 0 || (! forFlip && ! view.selectedPoints.empty ());
}

void QuickBarClicks::flip (int direction)
{
    if (! hasTarget (true))
        return;
    roll.menus.requestLauncher (direction == 0 ? "Flip Horizontal" : "Flip Vertical");
}

bool QuickBarClicks::press (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    if (! mods.isLeftButtonDown ())
        return false;
    // An open side panel over the bar keeps its presses.
    const auto& panels = roll.panels;
    if (panels.statesPanelOpen)
        for (const auto& r : panels.statesPanelHitRects)
            if (r.contains (p))
                return false;
    if (panels.linkPanelShown () && panels.linkPanelRect.contains (p))
        return false;

    const auto& painted = roll.painter.painted;
    const bool inHelpBarStrip = panels.helpBarOpen && roll.menus.helpBarArea.contains (p);
    if (! inHelpBarStrip && ! painted.quickBarChevronRect.isEmpty () && painted.quickBarChevronRect.contains (p))
    {
        roll.quickBarCollapsed = ! roll.quickBarCollapsed;
        AppSettings::instance ().set (&AppSettings::quickBarCollapsed, roll.quickBarCollapsed);
        roll.repaint ();
        return true;
    }
    for (int i = 0; i < (int) painted.quickBarButtonRects.size (); ++i)
        if (! painted.quickBarButtonRects[(size_t) i].isEmpty ()
            && painted.quickBarButtonRects[(size_t) i].contains (p))
        {
            // Stand-in: the actions wait for their tool launchers; each request is recorded.
            if (i == 9 || hasTarget (false))
                roll.menus.requestLauncher (actionNames[i]);
            roll.repaint ();
            return true;
        }
    if (! painted.flipPairRect.isEmpty () && painted.flipPairRect.contains (p))
    {
        lastFlip = 1 - lastFlip;
        flip (lastFlip);
        roll.repaint ();
        return true;
    }
    if (! painted.flipButtonRect.isEmpty () && painted.flipButtonRect.contains (p))
    {
        flip (lastFlip);
        roll.repaint ();
        return true;
    }
    return false;
}

} // namespace quirkstave
