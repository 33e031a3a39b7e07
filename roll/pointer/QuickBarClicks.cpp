/*
 * Turns a left press on the painted quick action bar into a tool run, a settings window or a flip.
 * press () tests the rectangles the painter recorded in a fixed order and hands a hit to
 * runQuickAction (), openQuickActionSettings () or flip (). The button index is shared by the
 * action names, both switches and the painted rectangles, so a reordering has to reach all of
 * them. runQuickAction () and flip () first take the focused note into an empty selection, so a
 * press can change the selection too.
 */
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

// Id 0 counts as a focused note; only a negative id means none. Selected points alone satisfy the
// buttons but not the flip.
bool QuickBarClicks::hasTarget (bool forFlip) const
{
    const auto& view = roll.rollView;
    return ! view.selectedNoteIds.empty () || view.focusedNoteId >= 0 || (! forFlip && ! view.selectedPoints.empty ());
}

void QuickBarClicks::flip (int direction)
{
    if (! hasTarget (true))
        return;
    // The launcher gets only a name, so the focused note is put into the selection before the
    // request.
    auto& view = roll.rollView;
    if (view.selectedNoteIds.empty () && view.focusedNoteId >= 0)
        view.selectedNoteIds.insert (view.focusedNoteId);
    roll.menus.requestLauncher (direction == 0 ? "Flip Horizontal" : "Flip Vertical");
}

// The id indexes actionNames directly, so it must lie in 0 to 9; the switch's default comes too
// late to catch another value.
void QuickBarClicks::runQuickAction (int id)
{
    auto& view = roll.rollView;
    auto& tools = roll.launchers;
    if (view.selectedNoteIds.empty () && view.focusedNoteId >= 0)
        view.selectedNoteIds.insert (view.focusedNoteId);
    // Read after the focused note was added, so a lone focused note counts. With only points
    // selected it stays false and the ramp does nothing.
    const bool anySelected = ! view.selectedNoteIds.empty ();
    roll.menus.recordLauncherRequest (actionNames[id]);
    switch (id)
    {
        case 0:
            if (anySelected)
                tools.quickRamp ();
            break;
        // Strum, Chop and Unison share a pattern: the button repeats the last settings once there
        // are some, and opens the dialog until then.
        case 2:
            if (tools.lastStrum.valid)
                roll.repeatLastStrum ();
            else
                tools.showStrumDialog ();
            break;
        // With tool 1 active, two or more selected points take precedence over the selected notes.
        // Otherwise two notes are needed, and a focused note taken in above counts as just one, so
        // it leads to the notice.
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
            roll.showExpressionPanel ();
            break;
        // The menu is anchored to the painted button, so the rectangle at index 9 must exist when
        // this runs.
        case 9:
            roll.extensions.showExtensionsQuickMenu (roll.painter.painted.quickBarButtonRects[9].toNearestInt ());
            break;
        case 1:
            // Once an LFO was applied the button lays it again; until then it opens the window.
            if (view.selectedNoteIds.empty ())
                for (const auto& point : view.selectedPoints)
                    view.selectedNoteIds.insert (point.first);
            // The owners of selected points have joined the selection by now, so the settings open
            // only when there is still no note or the repeat reports false.
            if (view.selectedNoteIds.empty () || ! lfokeys::repeatLastLfo (roll))
                openQuickActionSettings (1);
            break;
        default:
            break;
    }
    roll.repaint ();
}

// Join is answered before the selection check, so its settings open with nothing selected. The
// other ids need a selected note, a focused note or a selected point. Ids without a case, such as
// 8 and 9, return without opening anything.
void QuickBarClicks::openQuickActionSettings (int id)
{
    auto& view = roll.rollView;
    auto& tools = roll.launchers;
    if (id == 3)
        return tools.showJoinSettingsDialog ();
    if (view.selectedNoteIds.empty () && view.focusedNoteId < 0 && view.selectedPoints.empty ())
        return roll.showNotice ("Select notes first", "Its settings open on the notes they will change.", 0.0f);
    switch (id)
    {
        case 0:
            return tools.showRampDialog ();
        case 2:
            return tools.showStrumDialog ();
        case 4:
            return tools.showChopDialog (-1, -1);
        case 5:
            return tools.showUnisonDialog ();
        case 6:
            return tools.showArpDialog ();
        case 7:
            return tools.showQuantizeDialog ();
        // Breaks out to the longer LFO path below, which must first settle on a note and a range
        // of its points.
        case 1:
            break;
        default:
            return;
    }
    // The LFO Generator over the selected runs of the lowest selected note, else its selected
    // points, else its whole curve.
    if (view.selectedNoteIds.empty () && view.focusedNoteId >= 0)
        view.selectedNoteIds.insert (view.focusedNoteId);
    if (view.selectedNoteIds.empty ())
        for (const auto& point : view.selectedPoints)
            view.selectedNoteIds.insert (point.first);
    if (view.selectedNoteIds.empty ())
        return;
    // Only the first id of the selection is used; the window works on one note.
    const int n = *view.selectedNoteIds.begin ();
    // A note with fewer than two points gets a flat curve over its whole length to carry the LFO.
    NoteData model;
    if (! lfokeys::ensureWholeNoteSpan (roll, n, model))
        return;
    // ensureWholeNoteSpan () may just have given the note its curve, so the roll's copy is
    // refreshed before the note is looked up. The pointer is fetched after the sync for the same
    // reason.
    roll.syncFromModel ();
    const auto* note = roll.findCachedNote (n);
    if (note == nullptr || note->PP.size () < 2)
        return;
    auto runs = roll.selectedPointRuns (n);
    // The whole curve is the fallback. The size check above guarantees last is at least 1.
    int first = 0, last = (int) note->PP.size () - 1;
    if (! runs.empty ())
    {
        // The first run becomes the main range and is taken out of the list, so the window
        // receives it once and the remaining runs separately.
        first = runs.front ().first, last = runs.front ().second;
        runs.erase (runs.begin ());
    }
    else
    {
        int low = -1, high = -1, count = 0;
        for (const auto& [owner, k] : view.selectedPoints)
            if (owner == n && k >= 0 && k < (int) note->PP.size ())
            {
                // A low of -1 means no point was seen yet. Selected points 2, 5 and 3 give low 2,
                // high 5 and count 3, so the range is 2 to 5 and includes the unselected point 4.
                low = low < 0 ? k : juce::jmin (low, k), high = juce::jmax (high, k);
                ++count;
            }
        // A single point spans no range, so the whole curve stays chosen.
        if (count >= 2)
            first = low, last = high;
    }
    roll.lfoWindow.showLfoDialog (n, first, last, runs);
}

// The order of the tests decides who wins where rectangles overlap. False leaves the press
// unclaimed; true claims it even when the action found nothing to do.
bool QuickBarClicks::press (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    if (! mods.isLeftButtonDown ())
        return false;
    // An open side panel over the bar keeps its presses.
    const auto& panels = roll.panels;
    // Only the panel's recorded hit rectangles block the bar, not its whole area.
    if (panels.statesPanelOpen)
        for (const auto& r : panels.statesPanelHitRects)
            if (r.contains (p))
                return false;
    if (panels.linkPanelShown () && panels.linkPanelRect.contains (p))
        return false;

    const auto& painted = roll.painter.painted;
    // An open help bar shields only the chevron; the tests further down do not look at it.
    const bool inHelpBarStrip = panels.helpBarOpen && roll.menus.helpBarArea.contains (p);
    if (! inHelpBarStrip && ! painted.quickBarChevronRect.isEmpty () && painted.quickBarChevronRect.contains (p))
    {
        roll.quickBarCollapsed = ! roll.quickBarCollapsed;
        // The hovered index is dropped because the buttons it refers to change with the collapse.
        // The new state is then stored in the settings.
        roll.rollView.quickBar.hoveredButton = -1;
        AppSettings::instance ().set (&AppSettings::quickBarCollapsed, roll.quickBarCollapsed);
        roll.repaint ();
        return true;
    }
    if (! painted.gearFlyoutRect.isEmpty () && painted.gearFlyoutRect.contains (p))
    {
        // The clamp keeps the index within 0 to 7, the ids openQuickActionSettings () has an
        // answer for.
        openQuickActionSettings (juce::jlimit (0, 7, roll.rollView.quickBar.gearFlyoutButton));
        roll.repaint ();
        return true;
    }
    for (int i = 0; i < (int) painted.quickBarButtonRects.size (); ++i)
        if (! painted.quickBarButtonRects[(size_t) i].isEmpty ()
            && painted.quickBarButtonRects[(size_t) i].contains (p))
        {
            // Extensions, index 9, runs without a target. Another button without one does nothing,
            // yet the press is still claimed.
            if (i == 9 || hasTarget (false))
                runQuickAction (i);
            roll.repaint ();
            return true;
        }
    if (! painted.flipPairRect.isEmpty () && painted.flipPairRect.contains (p))
    {
        // This part switches to the other direction before flipping: from the initial 0 the first
        // press flips vertically, the next horizontally. The switch is kept even if flip () finds
        // no target.
        lastFlip = 1 - lastFlip;
        flip (lastFlip);
        roll.repaint ();
        return true;
    }
    if (! painted.flipButtonRect.isEmpty () && painted.flipButtonRect.contains (p))
    {
        // The main part repeats the current direction and leaves lastFlip alone.
        flip (lastFlip);
        roll.repaint ();
        return true;
    }
    return false;
}

} // namespace quirkstave
