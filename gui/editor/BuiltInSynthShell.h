#pragma once

#include "gui/instruments/BuiltInKitPanel.h"
#include "gui/instruments/BuiltInSamplerPanel.h"
#include "gui/instruments/BuiltInSoundFontPanel.h"
#include "gui/instruments/BuiltInSynthPanel.h"
#include "gui/instruments/InstrumentPanelHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace quirkstave
{

/** Holds the four built-in instrument panels as tabs (0 synth, 1 sampler, 2 SoundFont, 3 kit) and
    shows exactly one. Message thread. */
class BuiltInSynthShell : public juce::Component
{
public:
    BuiltInSynthShell (BuiltInSynthPanel&, BuiltInSamplerPanel&, BuiltInSoundFontPanel&, BuiltInKitPanel&);
    void resized () override;
    void showTab (int index);
    void showSynthTab () { showTab (0); }
    void showSamplerTab () { showTab (1); }
    void showSoundFontTab () { showTab (2); }
    void showKitTab () { showTab (3); }
    int getCurrentTab () const noexcept { return currentTab; }
    std::array<InstrumentPanelCallbacks*, 4> getPanels () const noexcept { return callbacks; }
    juce::Component* getCurrentPanel () const noexcept { return panels[(size_t) currentTab]; }
    /** True lets go of the four panels (the current one shows in a floating window; a tab chosen
        meanwhile goes to onFloatingPanelChanged); false takes them back. */
    void setFloating (bool shouldFloat);
    bool isFloating () const noexcept { return floating; }
    std::function<void (juce::Component& panel, int tab)> onFloatingPanelChanged;
    std::function<void ()> onDetach, onRedock, onChanged, onBrowse;

private:
    std::array<juce::Component*, 4> panels;
    std::array<InstrumentPanelCallbacks*, 4> callbacks;
    int currentTab = 0;
    bool floating = false;
};

} // namespace quirkstave
