#include "roll/pointer/QuickBarClicks.h"

#include "roll/PianoRollEditor.h"
#include "roll/RollLfoKeys.h"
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
    auto& view = roll.rollView;
    if (view.selectedNoteIds.empty () && view.focusedNoteId >= 0)
        view.selectedNoteIds.insert (view.focusedNoteId);
    roll.menus.requestLauncher (direction == 0 ? "Flip Horizontal" : "Flip Vertical");
}

namespace
{
/** The LFO window over the whole of the focused (else the first selected) note. */
void openWholeNoteLfo (PianoRollEditor& roll)
{
    auto& view = roll.rollView;
    const int id = view.focusedNoteId >= 0           ? view.focusedNoteId
                   : ! view.selectedNoteIds.empty () ? *view.selectedNoteIds.begin ()
                                                     : -1;
    NoteData note;
    if (id >= 0 && lfokeys::ensureWholeNoteSpan (roll, id, note))
        roll.lfoWindow.showLfoDialog (id, 0, (int) note.PP.size () - 1);
}
} // namespace

void QuickBarClicks::runQuickAction (int id)
{
    auto& view = roll.rollView;
    auto& tools = roll.launchers;
    if (view.selectedNoteIds.empty () && view.focusedNoteId >= 0)
        view.selectedNoteIds.insert (view.focusedNoteId);
    const bool anySelected = ! view.selectedNoteIds.empty ();
    roll.menus.launcherRequests.add (actionNames[id]);
    switch (id)
    {
        case 0:
            if (anySelected)
                tools.quickRamp ();
            break;
        case 2:
            if (tools.lastStrum.valid)
                roll.repeatLastStrum ();
            else
                tools.showStrumDialog ();
            break;
        case 3:
            if (roll.getTool () == 1 && view.selectedPoints.size () > 1)
                tools.quickJoin ();
            else if (view.selectedNoteIds.size () > 1)
                tools.joinSelection ();
            else
                roll.showNotice ("Join", "Select two or more notes to join them.", 0.0f);
            break;
        case 4:
            if (tools.hasLastChop)
                tools.quickChop ();
            else
                tools.showChopDialog (-1, -1);
            break;
        case 5:
            if (tools.hasLastUnison)
                tools.quickUnison ();
            else
                tools.showUnisonDialog ();
            break;
        case 6:
            tools.showArpDialog ();
            break;
        case 7:
            tools.repeatQuantize ();
            break;
        case 8:
            roll.expression.showExpressionPanel ();
            break;
        case 9:
            roll.extensions.showExtensionsQuickMenu (roll.painter.painted.quickBarButtonRects[9].toNearestInt ());
            break;
        case 1:
            // Once an LFO was applied the button lays it again; until then it opens the window.
            if (! anySelected || ! lfokeys::repeatLastLfo (roll))
                openWholeNoteLfo (roll);
            break;
        default:
            break;
    }
    roll.repaint ();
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
            if (i == 9 || hasTarget (false))
                runQuickAction (i);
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
