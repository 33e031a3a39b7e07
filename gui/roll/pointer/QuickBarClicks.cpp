/*
 * Turns left presses on the quick bar into note tools. A press is matched in a fixed order against
 * the rectangles the painter left, then runs a quick action, opens that action's settings, flips
 * the notes or collapses the bar. Quick actions tend to reuse a tool's last settings and fall back
 * to its window when there are none. The paths share the view's selection: a focused note, or the
 * owners of selected points, may be added to it before a tool starts, and they stay selected
 * afterwards.
 */
#include "gui/roll/pointer/QuickBarClicks.h"

#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollQueries.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollExtensions.h"
#include "gui/roll/RollLfoWindow.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "gui/tools/launch/RollToolWindowTypes.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

namespace
{
// The bar's actions by button index, named as the tool launchers know them.
const char* const actionNames[] = {"Ramp",   "LFO",        "Strum",    "Join",       "Chop",
                                   "Unison", "Arpeggiate", "Quantize", "Expression", "Extensions"};
} // namespace

// Selected points count as a target except for a flip, which needs a selected or focused note.
// With only points selected, hasTarget (false) is true and hasTarget (true) is false.
bool QuickBarClicks::hasTarget (bool forFlip) const
{
    const auto& view = ctx.view;
    return ! view.selectedNoteIds.empty () || view.focusedNoteId >= 0 || (! forFlip && ! view.selectedPoints.empty ());
}

// Direction 0 is horizontal and any other value vertical. The flip itself is requested by launcher
// name, so the strings must match the launcher's names.
void QuickBarClicks::flip (int direction)
{
    if (! hasTarget (true))
        return;
    // The launcher is given no note, so a lone focused note becomes the selection first.
    auto& view = ctx.view;
    if (view.selectedNoteIds.empty () && view.focusedNoteId >= 0)
        view.selectedNoteIds.insert (view.focusedNoteId);
    menus.requestLauncher (direction == 0 ? "Flip Horizontal" : "Flip Vertical");
}

// Ids are button indices. Those without a case here (6 and 9) leave the pointer null, so callers
// see them as having no open window; a window that exists but isn't showing gives null too.
juce::Component* QuickBarClicks::openWindowOf (int id) const
{
    auto& w = toolWindows;
    juce::Component* window = nullptr;
    switch (id)
    {
        case 0:
            window = w.rampDialog.get ();
            break;
        case 1:
            window = w.lfoDialog.get ();
            break;
        case 2:
            window = w.strumDialog.get ();
            break;
        case 3:
            window = w.joinSettingsDialog.get ();
            break;
        case 4:
            window = w.chopDialog.get ();
            break;
        case 5:
            window = w.unisonDialog.get ();
            break;
        case 7:
            window = w.quantizeDialog.get ();
            break;
        case 8:
            window = w.expressionPanel.getComponent ();
            break;
        default:
            break;
    }
    return RollToolWindows::isToolWindowShowing (window) ? window : nullptr;
}

void QuickBarClicks::runQuickAction (int id)
{
    auto& view = ctx.view;
    auto& tools = launchers;
    // A second click on a tool whose window is open goes to that window, not to the notes again.
    if (id != 7)
        if (auto* open = openWindowOf (id))
        {
            open->toFront (true);
            return;
        }
    if (view.selectedNoteIds.empty () && view.focusedNoteId >= 0)
        view.selectedNoteIds.insert (view.focusedNoteId);
    // Read after the focused note has joined the selection, so a focused note alone counts. With
    // only points selected it stays false and the ramp does nothing.
    const bool anySelected = ! view.selectedNoteIds.empty ();
    // Indexes the table directly, so id must be 0 to 9. Bringing an open window to the front
    // returns earlier and records no request.
    menus.recordLauncherRequest (actionNames[id]);
    switch (id)
    {
        case 0:
            if (anySelected)
                tools.quickRamp ();
            break;
        case 2:
            if (tools.lastStrum.valid)
                ctx.calls.repeatLastStrum ();
            else
                tools.showStrumDialog ();
            break;
        // Points are joined only while currentTool is 1 and at least two are selected. With three
        // points and one note selected under another tool, the notice appears instead.
        case 3:
            if (ctx.view.currentTool == 1 && view.selectedPoints.size () > 1)
                tools.quickJoin ();
            else if (view.selectedNoteIds.size () > 1)
                tools.joinSelection ();
            else
                ctx.edits.showNotice ("Join", "Select two or more notes to join them.", 0.0f);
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
            // With its window open the button is the window's Apply, as the Q key is.
            if (auto* open = dynamic_cast<QuantizeDialog*> (openWindowOf (7)))
                open->apply ();
            else
                tools.repeatQuantize ();
            break;
        case 8:
            ctx.calls.showExpressionPanel ();
            break;
        case 9:
            extensions.showExtensionsQuickMenu (ctx.painted.quickBarButtonRects[9].toNearestInt ());
            break;
        case 1:
            // Once an LFO was applied the button lays it again; until then it opens the window.
            if (view.selectedNoteIds.empty ())
                for (const auto& point : view.selectedPoints)
                    view.selectedNoteIds.insert (point.first);
            // The order of the test matters: an empty selection opens the settings without trying
            // a repeat, and a repeat that returns false opens them as well.
            if (view.selectedNoteIds.empty () || ! ctx.calls.repeatLastLfo ())
                openQuickActionSettings (1);
            break;
        default:
            break;
    }
    ctx.surface.repaint ();
}

// Unlike runQuickAction, this never repeats a tool; it opens the settings. Join's come before the
// selection check because they open without any notes.
void QuickBarClicks::openQuickActionSettings (int id)
{
    auto& view = ctx.view;
    auto& tools = launchers;
    if (id == 3)
        return tools.showJoinSettingsDialog ();
    if (view.selectedNoteIds.empty () && view.focusedNoteId < 0 && view.selectedPoints.empty ())
        return ctx.edits.showNotice ("Select notes first", "Its settings open on the notes they will change.", 0.0f);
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
        case 1:
            break;
        // Ids 8 and 9 have no settings here. Only id 1 goes on past the switch.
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
    const int n = *view.selectedNoteIds.begin ();
    // A note with fewer than two points gets a flat curve over its whole length to carry the LFO.
    NoteData model;
    if (! ctx.calls.ensureWholeNoteSpan (n, model))
        return;
    // The cached note is looked up after this sync because the call above may have given the note
    // new points.
    ctx.edits.syncFromModel ();
    const auto* note = ctx.edits.findCachedNote (n);
    if (note == nullptr || note->PP.size () < 2)
        return;
    // The first selected run becomes the main range and is erased from the list, so the window
    // doesn't receive it twice. Runs 2-4 and 7-9 give first 2, last 4 and a remaining list of just
    // 7-9.
    auto runs = selectedPointRuns (ctx.view.selectedSegments, n);
    int first = 0, last = (int) note->PP.size () - 1;
    if (! runs.empty ())
    {
        first = runs.front ().first, last = runs.front ().second;
        runs.erase (runs.begin ());
    }
    else
    {
        // -1 marks that no point has been seen yet. Points 5, 2 and 9 end with low 2 and high 9,
        // so unselected points between them are covered too; indices outside the curve are
        // skipped.
        int low = -1, high = -1, count = 0;
        for (const auto& [owner, k] : view.selectedPoints)
            if (owner == n && k >= 0 && k < (int) note->PP.size ())
            {
                low = low < 0 ? k : juce::jmin (low, k), high = juce::jmax (high, k);
                ++count;
            }
        // A single point spans no range, so the whole curve is kept.
        if (count >= 2)
            first = low, last = high;
    }
    lfoWindow.showLfoDialog (n, first, last, runs);
}

// True means the press was consumed; false leaves it to the caller. The tests run from what covers
// the bar down to the bar's own controls, so their order decides who wins where rectangles
// overlap.
bool QuickBarClicks::press (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    if (! mods.isLeftButtonDown ())
        return false;
    // An open side panel over the bar keeps its presses.
    const auto& panels = ctx.panels;
    if (panels.statesPanelOpen)
        for (const auto& r : panels.statesPanelHitRects)
            if (r.contains (p))
                return false;
    if (panels.linkPanelShown () && panels.linkPanelRect.contains (p))
        return false;
    const auto& painted = ctx.painted;
    // So do the corner buttons drawn over it: a press there would run a hidden quick action.
    if (painted.cornerButtonAt (p))
        return false;

    // Inside the open help bar's area only the chevron gives way; the tests further down ignore
    // this flag.
    const bool inHelpBarStrip = panels.helpBarOpen && menus.helpBarArea.contains (p);
    if (! inHelpBarStrip && ! painted.quickBarChevronRect.isEmpty () && painted.quickBarChevronRect.contains (p))
    {
        auto& settings = ctx.calls.viewSettings ();
        // The new state goes both to the live view settings and to the application settings. The
        // hovered button is cleared because its index belongs to the layout before the toggle.
        settings.quickBarCollapsed = ! settings.quickBarCollapsed;
        ctx.view.quickBar.hoveredButton = -1;
        AppSettings::instance ().set (&AppSettings::quickBarCollapsed, settings.quickBarCollapsed);
        ctx.surface.repaint ();
        return true;
    }
    if (! painted.gearFlyoutRect.isEmpty () && painted.gearFlyoutRect.contains (p))
    {
        // Clamped to the ids that have settings: -1 becomes 0 and 9 becomes 7.
        openQuickActionSettings (juce::jlimit (0, 7, ctx.view.quickBar.gearFlyoutButton));
        ctx.surface.repaint ();
        return true;
    }
    for (int i = 0; i < (int) painted.quickBarButtonRects.size (); ++i)
        if (! painted.quickBarButtonRects[(size_t) i].isEmpty ()
            && painted.quickBarButtonRects[(size_t) i].contains (p))
        {
            // Button 9 opens a menu and needs no target. Without a target the other buttons do
            // nothing, yet the press is still consumed.
            if (i == 9 || hasTarget (false))
                runQuickAction (i);
            ctx.surface.repaint ();
            return true;
        }
    if (! painted.flipPairRect.isEmpty () && painted.flipPairRect.contains (p))
    {
        // Swaps 0 and 1, so repeated presses on the pair alternate the direction; lastFlip must
        // stay 0 or 1 for this to work. The single flip button below reuses the stored direction
        // without changing it.
        lastFlip = 1 - lastFlip;
        flip (lastFlip);
        ctx.surface.repaint ();
        return true;
    }
    if (! painted.flipButtonRect.isEmpty () && painted.flipButtonRect.contains (p))
    {
        flip (lastFlip);
        ctx.surface.repaint ();
        return true;
    }
    return false;
}

} // namespace quirkstave
