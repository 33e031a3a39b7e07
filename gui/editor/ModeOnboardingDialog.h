#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** The first-run chooser of the MIDI output mode: a dimmed overlay over the whole editor with two
    cards, "MPE (Polyphonic)" and "Pitch Wheel". It has no close control and takes no keys: it
    ends only through a choice. Message thread. */
class ModeOnboardingDialog : public juce::Component
{
public:
    ~ModeOnboardingDialog () override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Called with 0 for MPE or 1 for Pitch Wheel. */
    std::function<void (int)> onModeChosen;
    juce::Rectangle<float> mpeCardArea, pitchWheelCardArea; // written by paint
    bool mpeCardHovered = false, pitchWheelCardHovered = false;

    /** The panel for a dialog of W × H at a scale. Pure. */
    static juce::Rectangle<float> panelBounds (float W, float H, float scale);
    /** Both cards inside a panel at a scale. Pure. */
    static std::pair<juce::Rectangle<float>, juce::Rectangle<float>> cardAreas (juce::Rectangle<float> panel,
                                                                                float scale);

private:
    void paintCard (juce::Graphics&, juce::Rectangle<float> card, bool mpe, bool hovered, float scale);
};

} // namespace quirkstave
