#pragma once

#include "gui/roll/pointer/RollPointerContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace quirkstave
{

class PreferencesClicks;
class RollMenus;
class ShortcutEditorClicks;

/** The quick help bar's presses. Its painter leaves the bar's rectangles here; while the bar is
    open every press inside it ends here, also one that hits nothing. Message thread. */
class HelpBarClicks
{
public:
    HelpBarClicks (const RollPointerContext& c, RollMenus& menus_, PreferencesClicks& preferences_,
                   ShortcutEditorClicks& shortcutEditor_) noexcept
        : ctx (c), menus (menus_), preferences (preferences_), shortcutEditor (shortcutEditor_)
    {
    }

    /** What the painter leaves: the documentation link, ALL SHORTCUTS, the close box, the tabs,
        Show on Startup, the theme button, "Laggy or glitchy?", the renderer switch (while its row
        is open) and the six UI-scale pills. */
    struct Layout
    {
        juce::Rectangle<float> docsLink, allShortcuts, closeBox, showOnStartup, themeButton, laggy, renderer;
        std::array<juce::Rectangle<float>, 7> tabs; // Notes, Curves, Select, Navigate, Synth, More, Trackpad
        std::array<juce::Rectangle<float>, 6> uiScalePills;
    };
    Layout layout;

    /** The help tab shown, one for every roll of the process. */
    static int currentTab;
    /** Whether the "Laggy or glitchy?" row is open (the bar is one row taller). */
    bool laggyRowOpen = false;

    /** The top-level window's renderer switch and a page opener; tests record instead. */
    std::function<void (bool)> rendererChanged;
    std::function<void (const juce::String&)> openPage;

    /** Takes the press when the bar is open and holds it (true). */
    bool press (juce::Point<float> p);
    /** The pointer moved over the open bar: the hovered header button and the cursor; false
        outside the bar (the roll's own hover goes on). */
    bool hover (juce::Point<float> p);
    /** 0 none, 1 ASK THE DOCS, 2 ALL SHORTCUTS. */
    int hoverButton = 0;

    /** The hint rows of a tab (0 Notes .. 6 Trackpad), keys and modifier names from the current
        bindings; empty after the last row. */
    static std::array<juce::String, 9> rowsFor (int tab);

private:
    const RollPointerContext ctx;
    // The other controllers it calls.
    RollMenus& menus;
    PreferencesClicks& preferences;
    ShortcutEditorClicks& shortcutEditor;

    JUCE_DECLARE_NON_COPYABLE (HelpBarClicks)
};

} // namespace quirkstave
