/*
 * Switches between four panels that it points to but does not own. Docked, they are its children
 * and share its full area; floating, they are released and a tab change is passed on through a
 * callback instead of changing visibility.
 */
#include "gui/editor/BuiltInSynthShell.h"

#include <utility>

namespace quirkstave
{

BuiltInSynthShell::BuiltInSynthShell (BuiltInSynthPanel& a, BuiltInSamplerPanel& b, BuiltInSoundFontPanel& c,
                                      BuiltInKitPanel& d)
    : panels{&a, &b, &c, &d}, callbacks{&a, &b, &c, &d}
{
    for (auto* p : panels)
        addChildComponent (p);
    showTab (0);
}

void BuiltInSynthShell::resized ()
{
    for (auto* p : panels)
        p->setBounds (getLocalBounds ());
}

void BuiltInSynthShell::showTab (int index)
{
    currentTab = juce::jlimit (0, 3, index);
    // The tab is stored even while floating, so that docking again brings up the one chosen last.
    if (floating)
    {
        if (onFloatingPanelChanged)
            onFloatingPanelChanged (*panels[(size_t) currentTab], currentTab);
        return;
    }
    for (int i = 0; i < 4; ++i)
        panels[(size_t) i]->setVisible (i == currentTab);
    repaint ();
}

void BuiltInSynthShell::setFloating (bool shouldFloat)
{
    floating = shouldFloat;
    if (floating)
    {
        for (auto* p : panels)
            if (p->getParentComponent () == this)
                removeChildComponent (p);
        return;
    }
    for (auto* p : panels)
        if (p->getParentComponent () != this)
            addChildComponent (p);
    // Panels may come back with the size they had elsewhere, so they are laid out again before the
    // current one is shown.
    resized ();
    showTab (currentTab);
}

} // namespace quirkstave
