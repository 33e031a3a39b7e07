#include "editor/PanelStandIns.h"
#include "appearance/Theme.h"
#include "editor/UiFonts.h"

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
bool updateCheckAsked = false;
StandaloneHolder* standaloneHolder = nullptr;
} // namespace

StandaloneHolder* StandaloneHolder::get () noexcept
{
    return standaloneHolder;
}

void StandaloneHolder::set (StandaloneHolder* holder) noexcept
{
    standaloneHolder = holder;
}

void startUpdateCheckOnce ()
{
    updateCheckAsked = true;
}

bool updateCheckStarted () noexcept
{
    return updateCheckAsked;
}

GamepadManager& GamepadManager::instance ()
{
    static GamepadManager manager;
    return manager;
}

void HostedPluginEditor::paint (juce::Graphics& g)
{
    paintPlaceholder (g, getLocalBounds (), pendingText.isNotEmpty () ? pendingText : juce::String ("No plug-in loaded"));
}

void FxMixerPanel::paint (juce::Graphics& g)
{
    paintPlaceholder (g, getLocalBounds (), "Mixer");
}

void AutomationSidePanel::paint (juce::Graphics& g)
{
    paintPlaceholder (g, getLocalBounds (), {});
}

void BuiltInInstrumentPanel::paint (juce::Graphics& g)
{
    paintPlaceholder (g, getLocalBounds (), name);
}

BuiltInSynthShell::BuiltInSynthShell (BuiltInSynthPanel& a, BuiltInSamplerPanel& b, BuiltInSoundFontPanel& c, BuiltInKitPanel& d)
    : panels{&a, &b, &c, &d}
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
    for (int i = 0; i < 4; ++i)
        panels[(size_t) i]->setVisible (i == currentTab);
    repaint ();
}

ParamMappingStrip::ParamMappingStrip ()
{
    for (auto& c : sideControls)
        c.setSize (24, 24);
}

std::array<juce::Component*, 4> ParamMappingStrip::getSideControls () noexcept
{
    return {&sideControls[0], &sideControls[1], &sideControls[2], &sideControls[3]};
}

void FxMixerPanel::dropSideControls ()
{
    for (auto*& c : synthSideControls)
    {
        if (c != nullptr && c->getParentComponent () == this)
            removeChildComponent (c);
        c = nullptr;
    }
    repaint ();
}

} // namespace quirkstave
