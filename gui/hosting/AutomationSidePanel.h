#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace quirkstave
{

/** The automation side panel left of the synth view, shown while the mapping strip's automation
    switch is on: the strip's four synth side controls (the Param slot chooser, Learn, remove and
    the automation help), under a title whose arrow folds the panel to a narrow bar and opens it
    again (the setting "automationPanelOpen"). It glows at the window's pulse level. It shows the
    controls; the strip owns them. Message thread. */
class AutomationSidePanel : public juce::Component
{
public:
    AutomationSidePanel ();

    void paint (juce::Graphics&) override;
    void resized () override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Folded or open ("automationPanelOpen"); the change is saved and the layout asked again. */
    bool isOpen () const;
    void setOpen (bool open);
    /** The title row, whose click folds or opens the panel. */
    juce::Rectangle<int> getTitleBounds () const;

    std::function<float ()> pulseLevel;
    std::array<juce::Component*, 4> synthSideControls{};
    std::function<void ()> onLayoutRequest;
};

} // namespace quirkstave
