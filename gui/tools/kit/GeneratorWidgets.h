#pragma once

#include "model/CurvePoints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

namespace quirkstave
{

/** The text button of the tool windows: a dark gradient with an outline that glows on hover, or a
    filled glowing face when primary or pressed. Fires on a release inside it. Message thread. */
class GlowButton : public juce::Component
{
public:
    explicit GlowButton (const juce::String& caption = {});

    std::function<void ()> onClick;
    juce::String text;
    bool primary = false;
    juce::Colour glowColour{0xFF22C55E};

    void setText (const juce::String& caption);
    void setGlowColour (juce::Colour colour);
    void setPrimary (bool isPrimary);

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
};

/** A square button showing a small curve or an arrow glyph ('<', '>', 'H', 'V', 'U', 'E'). An
    accent with alpha 0 stands for the skin's accent. Message thread. */
class WaveformIconButton : public juce::Component
{
public:
    WaveformIconButton ();
    ~WaveformIconButton () override;

    std::function<void ()> onClick;
    bool selected = false;
    juce::Colour accentColour{0x00000000};
    std::vector<std::pair<float, float>> iconPoints; // (t 0..1, v -1..1)
    juce::juce_wchar glyph = 0;

    /** The icon as 41 samples of the curve; unipolar curves (0..1) are stretched to -1..1. */
    void setShape (const std::vector<AutomationPoint>& points, bool unipolar);

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
};

/** Horizontal sliders of the tool windows: a hairline track filled in the accent and a small lit
    thumb. */
class PitchPointSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
};

} // namespace quirkstave
