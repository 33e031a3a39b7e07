/*
 * Routes a press on the help bar to the first control it lands on, testing the rectangles of the
 * current layout in a fixed order. Presses outside the bar, or while it is closed, are refused so
 * the caller can handle them. Actions act on the roll's panels, the settings or the theme.
 */
#include "roll/pointer/HelpBarClicks.h"

#include "appearance/Theme.h"
#include "roll/PianoRollEditor.h"
#include "settings/AppSettings.h"

namespace quirkstave
{

namespace
{
constexpr const char* docsPage = "https://corvantis.com/quirkstave/docs";
// Scale pill i applies entry i, so the layout may hold at most six pills.
constexpr int uiScales[] = {75, 100, 125, 150, 175, 200};

bool in (juce::Rectangle<float> r, juce::Point<float> p)
{
    // An empty rectangle is never hit, so a control with no place in the layout takes no press.
    return ! r.isEmpty () && r.contains (p);
}
} // namespace

int HelpBarClicks::currentTab = 0;

bool HelpBarClicks::press (juce::Point<float> p)
{
    auto& panels = roll.panels;
    if (! panels.helpBarOpen || ! roll.menus.helpBarArea.contains (p))
        return false;
    auto& settings = AppSettings::instance ();
    const auto& l = layout;
    roll.repaint ();

    if (in (l.docsLink, p))
    {
        if (openPage)
            openPage (docsPage);
        else
            juce::URL (docsPage).launchInDefaultBrowser ();
        return true;
    }
    if (in (l.allShortcuts, p))
    {
        panels.helpBarOpen = false;
        roll.shortcutEditor.open (false);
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
        // A dark theme turns light, anything else dark; Custom starts from the skin chosen.
        auto& theme = Theme::get ();
        const int skin = theme.background ().getPerceivedBrightness () < 0.5f ? 1 : 0;
        theme.copySkinToCustom (skin);
        theme.setSkinIndex (skin);
        // The roll's own repaint does not cover the components around it, which the new theme may
        // also colour.
        if (auto* top = roll.getTopLevelComponent ())
            top->repaint ();
        return true;
    }
    if (in (l.laggy, p))
    {
        laggyRowOpen = ! laggyRowOpen;
        return true;
    }
    // Takes a press only while its row is open.
    if (laggyRowOpen && in (l.renderer, p))
    {
        settings.set (&AppSettings::useSoftwareRenderer, ! settings.useSoftwareRenderer);
        if (rendererChanged)
            rendererChanged (settings.useSoftwareRenderer);
        return true;
    }
    for (size_t i = 0; i < l.uiScalePills.size (); ++i)
        if (in (l.uiScalePills[i], p))
        {
            roll.preferences.applyUiScale (uiScales[i]);
            return true;
        }
    // A press on bare bar is consumed too.
    return true;
}

} // namespace quirkstave
