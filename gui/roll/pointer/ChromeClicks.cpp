/*
 * Turns a press into a panel toggle, a setting change, a menu or a launcher by testing it against
 * the rectangles the last paint left in ctx.painted. Each press method returns true when it
 * consumed the press, so the caller can stop there, and the first matching rectangle wins. Export
 * is the one control that spans two events: buttonPress arms it in the click chain's records, and
 * release reads those records to tell a click from a drag. The open flags live in the shared
 * panels and view, which other controllers read too.
 */
#include "gui/roll/pointer/ChromeClicks.h"

#include "gui/paint/PaintedAreas.h"
#include "gui/paint/RollView.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollChrome.h"
#include "gui/roll/RollKeyboardNotes.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/pointer/ExportOverlay.h"
#include "gui/roll/pointer/RollClicks.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/tools/launch/RollLaunchers.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

namespace
{
bool hits (const juce::Rectangle<float>& r, juce::Point<float> p) noexcept
{
    return ! r.isEmpty () && r.contains (p);
}

// The pills by the id their painter records them under.
enum Pill
{
    // The values index painted.pillRects directly, so they must stay equal to the ids the painter
    // uses.
    timeSnapPill = 1,
    pitchSnapPill = 2,
    scaleLockPill = 3,
    pointsPill = 4,
    tuningPill = 5,
    pitchDivisionPill = 7
};
} // namespace

bool ChromeClicks::warpHintPress (juce::Point<float> p)
{
    auto& painted = ctx.painted;
    // The close box is tested before the hint, so it wins wherever the two overlap.
    if (hits (painted.warpHintCloseRect, p))
    {
        AppSettings::instance ().set (&AppSettings::warpHintDismissed, true);
        // Both rectangles are emptied at once, so a second press arriving before the next paint
        // finds no hint to hit.
        painted.warpHintCloseRect = painted.warpHintRect = {};
        ctx.surface.repaint ();
        return true;
    }
    if (hits (painted.warpHintRect, p))
    {
        menus.requestLauncher ("Free Transform");
        ctx.surface.repaint ();
        return true;
    }
    return false;
}

bool ChromeClicks::bannerPress (juce::Point<float> p)
{
    const auto& painted = ctx.painted;
    // The flag is checked as well as the rectangle, because a rectangle from an earlier paint may
    // outlast the keyboard mode.
    if (! keyboardNotes.computerKeyboardMidiOn || ! hits (painted.keyboardBannerRect, p))
        return false;
    if (hits (painted.keyboardBannerCloseRect, p))
    {
        // The preview notes are let go while the keyboard mode is still on, then the mode is
        // turned off.
        gestures.releasePreviewNotes ();
        keyboardNotes.turnOffKeyboardMidi ();
        return true;
    }
    menus.requestLauncher ("Computer Keyboard MIDI");
    ctx.surface.repaint ();
    return true;
}

bool ChromeClicks::buttonPress (juce::Point<float> p, const juce::ModifierKeys& mods, int clicks)
{
    const auto& painted = ctx.painted;
    auto& panels = ctx.panels;
    // Export comes before the help bar test, so it keeps working while the bar is open. A right
    // press is swallowed without arming anything.
    if (hits (painted.exportButtonRect, p))
    {
        // The drag handler takes the MIDI out after 4 px; a click opens the overlay at the release.
        if (! mods.isRightButtonDown ())
        {
            clickChain.records.dragOutArmed = true;
            chrome.exportButtonPressed = true;
            ctx.surface.repaint (painted.exportButtonRect.expanded (2.0f).getSmallestIntegerContainer ());
        }
        return true;
    }
    if (panels.helpBarOpen)
    {
        // The open help bar hides the corner; its button still closes it.
        if (! hits (painted.helpButtonRect, p))
            return false;
        panels.helpBarOpen = false;
        ctx.surface.repaint ();
        return true;
    }
    if (hits (painted.helpButtonRect, p))
    {
        panels.helpBarOpen = true;
        ctx.surface.repaint ();
        return true;
    }
    if (hits (painted.statesButtonRect, p))
    {
        panels.statesPanelOpen = ! panels.statesPanelOpen;
        // Only opening the panel closes the chords palette; closing the panel leaves the palette
        // alone.
        if (panels.statesPanelOpen)
            ctx.calls.closeChordsPalette ();
        ctx.surface.repaint ();
        return true;
    }
    // The panel is asked before the Link button, so where they overlap an open panel keeps the
    // press.
    if (ctx.calls.handleStatesPanelClick (p, mods, clicks))
        return true;
    // A panel area the last frame left keeps its presses even before the panel paints again.
    if (panels.statesPanelOpen)
        for (const auto& r : panels.statesPanelHitRects)
            if (hits (r, p))
                return true;
    if (hits (painted.linkButtonBounds, p))
    {
        panels.linkPanelOpen = ! panels.linkPanelOpen;
        ctx.surface.repaint ();
        return true;
    }
    return false;
}

bool ChromeClicks::pillPress (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    const auto& painted = ctx.painted;
    // False here lets the press go on to whatever the caller tries next.
    if (ctx.view.geometry.expressionPanelOpen || ! hits (painted.statusPanelRect, p))
        return false;
    const auto pill = [&painted, p] (int id) { return hits (painted.pillRects[(size_t) id], p); };
    if (pill (pitchDivisionPill) || pill (tuningPill))
    {
        ctx.panels.tuningSnapModalOpen = true;
    }
    else if (pill (scaleLockPill))
    {
        launchers.showScaleHighlightDialog ();
    }
    else if (pill (pointsPill))
    {
        auto& settings = AppSettings::instance ();
        settings.set (&AppSettings::showPitchPoints, ! settings.showPitchPoints);
    }
    else if (pill (timeSnapPill) || pill (pitchSnapPill))
    {
        // Either snap pill opens the same menu on a right press. The other pills don't look at the
        // button, so a right press acts on them like a left one.
        if (mods.isRightButtonDown ())
            showSnapMenu ();
        else if (pill (timeSnapPill))
        {
            auto& settings = ctx.calls.viewSettings ();
            settings.timeSnapping = ! settings.timeSnapping;
        }
        else
        {
            auto& settings = ctx.calls.viewSettings ();
            settings.pitchSnapping = ! settings.pitchSnapping;
        }
    }
    // Gaps between the pills also end up here, so they repaint and consume the press without
    // changing anything.
    ctx.surface.repaint ();
    return true;
}

void ChromeClicks::showSnapMenu ()
{
    // Hangs from the pill that was pressed, wide enough for both states.
    const auto& painted = ctx.painted;
    // The position comes from the click chain's records, which must already hold this press when
    // the menu is built.
    const juce::Point<float> pressed{clickChain.records.pressX, clickChain.records.pressY};
    auto pill = painted.pillRects[(size_t) timeSnapPill];
    if (! hits (pill, pressed))
        pill = painted.pillRects[(size_t) pitchSnapPill];
    menus.showMenu (
        menus.buildSnapMenu (), RollMenus::Kind::snap, [this] (int result) { menus.handleSnapMenuResult (result); },
        ctx.surface.localAreaToGlobal (pill.toNearestInt ()), 180);
}

bool ChromeClicks::release (juce::Point<float> p)
{
    auto& records = clickChain.records;
    // Neither flag set means the release belongs to another press, and it is left untouched for
    // the caller.
    if (! records.dragOutArmed && ! records.dragOutStarted)
        return false;
    // Worked out before the flags are cleared on the next line. Armed and not started is a click;
    // once a drag-out has started, the release only tidies up.
    const bool clicked = records.dragOutArmed && ! records.dragOutStarted;
    records.dragOutArmed = records.dragOutStarted = false;
    chrome.exportButtonPressed = false;
    // Letting go outside the button cancels the click, yet the release still counts as taken.
    if (clicked && hits (ctx.painted.exportButtonRect, p))
        exportOverlay.open ();
    ctx.surface.repaint ();
    return true;
}

} // namespace quirkstave
