/*
 * Supplies simple panels, a shell that shows one of four panels as tabs, and the lookup of the
 * standalone holder. The shell either hosts the panels as children and switches their visibility,
 * or, while floating, gives them up and reports the selected one through a callback. currentTab
 * survives the change between the two modes.
 */
#include "editor/PanelStandIns.h"
#include "appearance/Theme.h"
#include "ui/UiFonts.h"

#include <utility>

namespace quirkstave
{
namespace
{
void paintPlaceholder (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text)
{
    const auto& theme = Theme::get ();
    g.setColour (theme.currentSkin ().shadedBackground ());
    g.fillRect (area);
    g.setColour (theme.secondaryTextColour ());
    g.setFont (appFont (13.0f));
    g.drawFittedText (text, area.reduced (8), juce::Justification::centred, 2);
}

} // namespace

namespace
{
// Plain pointers that nothing here deletes; whoever sets the holder must clear it before it dies.
StandaloneHolder* standaloneHolder = nullptr;
StandaloneHolder::Provider standaloneProvider = nullptr;
} // namespace

// A holder that was set wins over the provider, which is asked afresh on each call.
StandaloneHolder* StandaloneHolder::get () noexcept
{
    if (standaloneHolder != nullptr)
        return standaloneHolder;
    return standaloneProvider != nullptr ? standaloneProvider () : nullptr;
}

void StandaloneHolder::set (StandaloneHolder* holder) noexcept
{
    standaloneHolder = holder;
}

void StandaloneHolder::setProvider (Provider provider) noexcept
{
    standaloneProvider = provider;
}

void BuiltInInstrumentPanel::paint (juce::Graphics& g)
{
    paintPlaceholder (g, getLocalBounds (), name);
}

// Panels are held by pointer and not owned. Their order here fixes the tab numbers 0 to 3.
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
    // Out-of-range numbers are clamped, so -1 selects tab 0 and 7 selects tab 3, and the array
    // index below stays valid.
    currentTab = juce::jlimit (0, 3, index);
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
        // The parent test leaves alone a panel that already sits in another component, so a
        // repeated call is harmless.
        for (auto* p : panels)
            if (p->getParentComponent () == this)
                removeChildComponent (p);
        return;
    }
    for (auto* p : panels)
        if (p->getParentComponent () != this)
            addChildComponent (p);
    // The panels may come back with other bounds and visibility, so both are set again for the
    // current tab.
    resized ();
    showTab (currentTab);
}

} // namespace quirkstave
