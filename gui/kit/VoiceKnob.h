#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quirkstave
{

/** The rotary knob of the voice panels and the Audio Send editor: a dark face, a 270-degree track,
    a value arc in the accent and a pointer; under it the label, or the value while the pointer is
    over it or dragging it. Message thread. */
class VoiceKnob : public juce::Slider
{
public:
    explicit VoiceKnob (const juce::String& labelText);
    ~VoiceKnob () override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::String label;
    juce::String suffix;
    juce::uint32 accent = 0; // alpha 0: the current skin's accent
    double resetValue = 0.0;
    bool resetOnDoubleClick = false;
    bool bipolar = false; // the value arc starts at 12 o'clock
    int decimals = 1;     // for a value the slider gives no text of its own

    /** Where paint puts the face and the text, for a knob of that size (exposed for tests). */
    struct Geometry
    {
        int diameter, x0, y0, textHeight;
    };
    static Geometry geometryFor (int width, int height) noexcept;
};

} // namespace quirkstave
