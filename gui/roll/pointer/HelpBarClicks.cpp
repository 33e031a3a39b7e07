/*
 * Turns presses and pointer moves over the open help bar into actions, and supplies the lines of
 * help text for each of its tabs. Presses and hovers are tested against the same stored layout
 * rectangles, after a shared check that the bar is open and the point lies in its area. False
 * means the bar did not take the event, and true means it did, even where no control was hit. The
 * chosen tab is static and so shared by every instance, while the open row and the hovered button
 * are tracked apart from it.
 */
#include "gui/roll/pointer/HelpBarClicks.h"

#include "appearance/Theme.h"
#include "gui/roll/RollPanels.h"
#include "gui/roll/pointer/PreferencesClicks.h"
#include "gui/roll/pointer/RollMenus.h"
#include "gui/roll/pointer/ShortcutEditorClicks.h"
#include "settings/AppSettings.h"
#include "settings/ShortcutRegistry.h"

namespace quirkstave
{

namespace
{
constexpr const char* docsPage = "https://corvantis.com/quirkstave/docs";
// Percentages matched to the layout's scale pills by index, so the order must follow the pills and
// there must be an entry for each one: pill 2 applies 125.
constexpr int uiScales[] = {75, 100, 125, 150, 175, 200};

// An empty rectangle never counts as hit, so a control without an area in the layout takes neither
// presses nor hover.
bool in (juce::Rectangle<float> r, juce::Point<float> p)
{
    return ! r.isEmpty () && r.contains (p);
}
} // namespace

int HelpBarClicks::currentTab = 0;

// Tests the controls one after another and returns at the first hit, so where two rectangles
// overlap the earlier test wins.
bool HelpBarClicks::press (juce::Point<float> p)
{
    auto& panels = ctx.panels;
    if (! panels.helpBarOpen || ! menus.helpBarArea.contains (p))
        return false;
    auto& settings = AppSettings::instance ();
    const auto& l = layout;
    // JUCE paints later from the message loop, so asking for the repaint before the state changes
    // still shows the result, including the bar's disappearance when it closes.
    ctx.surface.repaint ();

    if (in (l.docsLink, p))
    {
        // A callback that has been set takes the page instead of the default browser.
        if (openPage)
            openPage (docsPage);
        else
            juce::URL (docsPage).launchInDefaultBrowser ();
        return true;
    }
    if (in (l.allShortcuts, p))
    {
        panels.helpBarOpen = false;
        shortcutEditor.open (false);
        return true;
    }
    if (in (l.closeBox, p))
    {
        panels.helpBarOpen = false;
        return true;
    }
    for (int i = 0; i < (int) l.tabs.size (); ++i)
        if (in (l.tabs[(size_t) i], p))
        {
            currentTab = i;
            return true;
        }
    if (in (l.showOnStartup, p))
    {
        settings.set (&AppSettings::showQuickStartOnOpen, ! settings.showQuickStartOnOpen);
        return true;
    }
    if (in (l.themeButton, p))
    {
        // A dark theme turns light, anything else dark; Custom starts from the skin chosen. Dark is
        // judged as the switch paints it, so a press always moves to the half that is not lit.
        auto& theme = Theme::get ();
        // Brightness 0.2 picks skin 1, while exactly 0.5 already picks skin 0.
        const int skin = theme.background ().getBrightness () < 0.5f ? 1 : 0;
        theme.copySkinToCustom (skin);
        theme.setSkinIndex (skin);
        ctx.calls.syncThemeNoteGradient ();
        // Repaints from the top-level component because the theme's colours are used beyond the
        // roll's own surface.
        if (auto* top = ctx.surface.getTopLevelComponent ())
            top->repaint ();
        return true;
    }
    if (in (l.laggy, p))
    {
        laggyRowOpen = ! laggyRowOpen;
        return true;
    }
    // The renderer switch responds only while its row is unfolded, whatever rectangle the layout
    // holds for it.
    if (laggyRowOpen && in (l.renderer, p))
    {
        settings.set (&AppSettings::useSoftwareRenderer, ! settings.useSoftwareRenderer);
        // Reads the setting back after the change, so the callback receives the value now stored.
        if (rendererChanged)
            rendererChanged (settings.useSoftwareRenderer);
        return true;
    }
    for (size_t i = 0; i < l.uiScalePills.size (); ++i)
        if (in (l.uiScalePills[i], p))
        {
            preferences.applyUiScale (uiScales[i]);
            return true;
        }
    // A press between the controls is still taken by the bar.
    return true;
}

// Sets the cursor on every move inside the bar but repaints only when the highlighted button
// changes. A control added to the press handler needs its rectangle here too, or it won't show the
// pointing hand.
bool HelpBarClicks::hover (juce::Point<float> p)
{
    if (! ctx.panels.helpBarOpen || ! menus.helpBarArea.contains (p))
        return false;
    const auto& l = layout;
    // 1 is the docs link, 2 the shortcuts button and 0 neither; the other controls affect just the
    // cursor.
    const int now = in (l.docsLink, p) ? 1 : in (l.allShortcuts, p) ? 2 : 0;
    if (now != hoverButton)
    {
        hoverButton = now;
        // Rounds the area outwards to whole pixels so that fractional edges are repainted as well.
        ctx.surface.repaint (menus.helpBarArea.getSmallestIntegerContainer ());
    }
    bool over = now != 0 || in (l.closeBox, p) || in (l.showOnStartup, p) || in (l.themeButton, p) || in (l.laggy, p)
                || (laggyRowOpen && in (l.renderer, p));
    for (const auto& r : l.tabs)
        over = over || in (r, p);
    for (const auto& r : l.uiScalePills)
        over = over || in (r, p);
    ctx.surface.setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    return true;
}

// Builds the text anew on each call, so key names taken from the registry follow the current
// bindings, while keys written inside the literals stay fixed. Each tab fills nine rows, and one
// with eight lines ends in an empty string.
std::array<juce::String, 9> HelpBarClicks::rowsFor (int tab)
{
    const auto& r = ShortcutRegistry::instance ();
    using A = ShortcutAction;
    const auto k = [&r] (int id) { return r.bindingKeyText (id); };
    const juce::String m = modifierBindingName (r.modifierBinding (0));
    // Out-of-range tabs are clamped: -1 gives the rows of tab 0, and 9 becomes 6, which the
    // default case handles.
    switch (juce::jlimit (0, 6, tab))
    {
        case 0:
            return {"Click to place a note",
                    "Shift+drag = set length",
                    AppSettings::instance ().rightClickMode == 1 ? "Right-click drag = erase"
                                                                 : "Right-click note = menu, drag = erase",
                    m + "+drag to highlight",
                    "Dbl-click for pitch pts",
                    "Alt = free time",
                    "Press, then Ctrl+drag = pitch desnap",
                    "Esc = stop all notes",
                    "Shift+Right-drag = linked smart copy"};
        case 1:
            return {"Drag pitch points around",
                    "Mid / Alt+click = curve",
                    "Alt+drag handle = bezier",
                    k (A::quickJoin) + " = join notes/points",
                    k (A::quickLFO) + " = quick LFO, Ctrl+L = editor",
                    k (A::quickRamp) + " = quick ramp, Ctrl+R = editor",
                    "Delete = remove points",
                    "Scroll to zoom",
                    {}};
        case 2:
            return {m + "+drag = box select",    m + "+Right-drag = select points",
                    "Hold+drag = whole note",    "Shift+click = multi-select",
                    "Ctrl+A = select all",       "Ctrl+C / Ctrl+V to copy",
                    "Ctrl+B = duplicate at end", "Shift+drag = duplicate",
                    "Highlight top bar = loop"};
        case 3:
            return {"Scroll = pan horizontally",
                    "Mid-click+drag = pan view",
                    "Ctrl+Scroll = H zoom",
                    "Alt+Scroll = V zoom",
                    k (A::zoomToFit) + " = zoom to fit all notes",
                    k (A::zoomToFit) + " (with selection) = fit sel",
                    k (A::cycleFollow) + " = toggle follow mode",
                    "Loop: click the ruler flag, drag = end",
                    "Alt+Right-drag = hear any moment"};
        case 4:
            return {"Click synth panel top right",
                    "Pick an MPE synth for full compat",
                    "Load a VST3 plugin",
                    "Pitch bend range: 48st",
                    "Space = play/stop your DAW",
                    "Esc = kill stuck notes",
                    "Velocity in bottom panel",
                    "Param strip maps CCs",
                    {}};
        case 5:
            return {"Drag+drop file icon = MIDI",
                    "Starting bar sets offset",
                    "File > New Workspace",
                    r.bindingKeyTextWithAlt (A::toggleHelp) + " = shortcuts reference",
                    "Shift+Up/Down = transpose",
                    "Ctrl+Z = undo, Ctrl+Y = redo",
                    k (A::toolPencil) + "=Pencil " + k (A::toolPoint) + "=Point " + k (A::toolSelect) + "=Select",
                    k (A::toolCut) + "=Cut " + k (A::toolBrush) + "=Brush " + k (A::toolStamp) + "=Stamp",
                    "Ctrl+Shift+Up/Down = duplicate & move"};
        default:
            return {"Two-finger drag = pan view", "Ctrl + scroll = H zoom",       "Alt + scroll = V zoom",
                    "Alt+click = mid-click",      "Pinch to zoom (if supported)", "Alt+click curve = bend it",
                    "Alt+click point = bezier",   "No middle button needed",      {}};
    }
}

} // namespace quirkstave
