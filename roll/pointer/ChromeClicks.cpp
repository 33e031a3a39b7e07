/*
 * Turns presses on the roll's painted chrome into actions by testing the point against the
 * rectangles the painter recorded, so what can be pressed is what was last drawn. A press handler
 * returns true once it has taken the press and false to leave it to others. The export button does
 * not act on the press: buttonPress only arms it in the shared click records, and release later
 * tells a click from a drag.
 */
#include "roll/pointer/ChromeClicks.h"

#include "roll/PianoRollEditor.h"
#include "roll/RollChordBuild.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

namespace
{
bool hits (const juce::Rectangle<float>& r, juce::Point<float> p) noexcept
{
    // A zero-size rectangle, such as a dismissed hint's, takes no press.
    return ! r.isEmpty () && r.contains (p);
}

// The pills by the id their painter records them under.
enum Pill
{
    // The values index painted.pillRects directly, so they must stay in step with the painter's
    // ids.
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
    auto& painted = roll.painter.painted;
    // The close box goes first: a press inside both rectangles must dismiss the hint, not open the
    // launcher.
    if (hits (painted.warpHintCloseRect, p))
    {
        AppSettings::instance ().set (&AppSettings::warpHintDismissed, true);
        // Cleared at once, so another press before the next paint cannot hit the dismissed hint.
        painted.warpHintCloseRect = painted.warpHintRect = {};
        roll.repaint ();
        return true;
    }
    if (hits (painted.warpHintRect, p))
    {
        roll.menus.requestLauncher ("Free Transform");
        roll.repaint ();
        return true;
    }
    return false;
}

bool ChromeClicks::bannerPress (juce::Point<float> p)
{
    const auto& painted = roll.painter.painted;
    if (! roll.keyboardNotes.computerKeyboardMidiOn || ! hits (painted.keyboardBannerRect, p))
        return false;
    if (hits (painted.keyboardBannerCloseRect, p))
    {
        roll.gestures.releasePreviewNotes ();
        roll.keyboardNotes.turnOffKeyboardMidi ();
        return true;
    }
    roll.menus.requestLauncher ("Computer Keyboard MIDI");
    roll.repaint ();
    return true;
}

bool ChromeClicks::buttonPress (juce::Point<float> p, const juce::ModifierKeys& mods, int clicks)
{
    const auto& painted = roll.painter.painted;
    auto& panels = roll.panels;
    if (hits (painted.exportButtonRect, p))
    {
        // The drag handler takes the MIDI out after 4 px; a click opens the overlay at the release.
        if (! mods.isRightButtonDown ())
        {
            // Armed only: release opens the overlay if no drag has started by then. A right press
            // is taken too, but arms nothing.
            roll.clicks.records.dragOutArmed = true;
            roll.chrome.exportButtonPressed = true;
            roll.repaint (painted.exportButtonRect.expanded (2.0f).getSmallestIntegerContainer ());
        }
        return true;
    }
    if (panels.helpBarOpen)
    {
        // The open help bar hides the corner; its button still closes it.
        if (! hits (painted.helpButtonRect, p))
            return false;
        panels.helpBarOpen = false;
        roll.repaint ();
        return true;
    }
    if (hits (painted.helpButtonRect, p))
    {
        panels.helpBarOpen = true;
        roll.repaint ();
        return true;
    }
    if (hits (painted.statesButtonRect, p))
    {
        panels.statesPanelOpen = ! panels.statesPanelOpen;
        if (panels.statesPanelOpen)
            closeChordsPalette (roll);
        roll.repaint ();
        return true;
    }
    if (roll.handleStatesPanelClick (p, mods, clicks))
        return true;
    // A panel area the last frame left keeps its presses even before the panel paints again.
    if (panels.statesPanelOpen)
        for (const auto& r : panels.statesPanelHitRects)
            if (hits (r, p))
                return true;
    if (hits (painted.linkButtonRect, p))
    {
        panels.linkPanelOpen = ! panels.linkPanelOpen;
        roll.repaint ();
        return true;
    }
    return false;
}

bool ChromeClicks::pillPress (juce::Point<float> p, const juce::ModifierKeys& mods)
{
    const auto& painted = roll.painter.painted;
    // From here on the status panel takes the press even between two pills, where nothing is
    // changed but true is still returned.
    if (roll.getGeometry ().expressionPanelOpen || ! hits (painted.statusPanelRect, p))
        return false;
    const auto pill = [&painted, p] (int id) { return hits (painted.pillRects[(size_t) id], p); };
    if (pill (pitchDivisionPill) || pill (tuningPill))
    {
        roll.panels.tuningSnapModalOpen = true;
    }
    else if (pill (scaleLockPill))
    {
        roll.launchers.showScaleHighlightDialog ();
    }
    else if (pill (pointsPill))
    {
        auto& settings = AppSettings::instance ();
        settings.set (&AppSettings::showPitchPoints, ! settings.showPitchPoints);
    }
    else if (pill (timeSnapPill) || pill (pitchSnapPill))
    {
        // Only the snap pills look at the mouse button; a right press on another pill acts like a
        // left one.
        if (mods.isRightButtonDown ())
            showSnapMenu ();
        else if (pill (timeSnapPill))
            roll.timeSnapping = ! roll.timeSnapping;
        else
            roll.pitchSnapping = ! roll.pitchSnapping;
    }
    roll.repaint ();
    return true;
}

void ChromeClicks::showSnapMenu ()
{
    // Hangs from the pill that was pressed, wide enough for both states.
    const auto& painted = roll.painter.painted;
    // The recorded press is used because no point is passed in. If it misses the time pill, the
    // menu hangs from the pitch pill.
    const juce::Point<float> pressed{roll.clicks.records.pressX, roll.clicks.records.pressY};
    auto pill = painted.pillRects[(size_t) timeSnapPill];
    if (! hits (pill, pressed))
        pill = painted.pillRects[(size_t) pitchSnapPill];
    auto& menus = roll.menus;
    menus.showMenu (
        menus.buildSnapMenu (), RollMenus::Kind::snap, [&menus] (int result) { menus.handleSnapMenuResult (result); },
        roll.localAreaToGlobal (pill.toNearestInt ()), 180);
}

bool ChromeClicks::release (juce::Point<float> p)
{
    auto& records = roll.clicks.records;
    // With neither flag set the press did not begin on the export button, so this release is left
    // to others.
    if (! records.dragOutArmed && ! records.dragOutStarted)
        return false;
    // Worked out before the flags are cleared: armed without started is a click, while started
    // means a drag has ended and the overlay stays shut.
    const bool clicked = records.dragOutArmed && ! records.dragOutStarted;
    records.dragOutArmed = records.dragOutStarted = false;
    roll.chrome.exportButtonPressed = false;
    if (clicked && hits (roll.painter.painted.exportButtonRect, p))
        roll.exportOverlay.open ();
    roll.repaint ();
    return true;
}

} // namespace quirkstave
