#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{
class VoiceSettingsComponent;

/** The panel's layout: each page's rectangles and control bounds, the fitted height and the
    strip's extra height. Message thread only. */
class VoicePanelLayouter
{
public:
    explicit VoicePanelLayouter (VoiceSettingsComponent& owner) : panel (owner) {}

    VoiceSettingsComponent& panel;

    void installLayoutTooltips ();
    void fitHeight ();
    void layoutPage (juce::Rectangle<int> area);
    void layoutInput (juce::Rectangle<int> area);
    void layoutTrack (juce::Rectangle<int> area);
    void layoutTune (juce::Rectangle<int> area);
    void layoutRoutes (juce::Rectangle<int> area);
    void layoutTrig (juce::Rectangle<int> area);
    void layoutOut (juce::Rectangle<int> area);
    void layoutCal (juce::Rectangle<int> area);
    int widestItemWidth (juce::ComboBox&, int minimum) const;
    void storeStrip ();
    bool firstPass = true;
    int stripExtraPx = 0;
    int fittedTab = -1, fittedHeight = 0, userHeight = -1;
    /** The height the current page asked for at the last layout (0 before the first). */
    int neededHeight = 0;

    JUCE_DECLARE_NON_COPYABLE (VoicePanelLayouter)
};

} // namespace quirkstave
