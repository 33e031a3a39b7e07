#pragma once

#include "gui/extensions/panels/ValueLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quirkstave
{

/** A rotary knob with its label and value under it. Drag up or down (180 px for the whole range,
    1,500 with Shift), wheel, double-click for the default, click the value to type one. Message
    thread. */
class KnobField : public juce::Component, public juce::SettableTooltipClient
{
public:
    KnobField ();
    ~KnobField () override;

    double min = 0.0, max = 1.0, step = 0.0;
    double value = 0.0, defaultValue = 0.0;
    bool bipolar = false;
    juce::String label;
    ValueLook look;
    juce::Colour accent{0x00000000}; // alpha 0: the skin's accent
    std::function<void ()> onChange;
    std::unique_ptr<juce::TextEditor> valueEditor;

    /** Clamps and snaps; reports only a change. */
    void setValue (double v);
    void openValueEditor ();
    void finishValueEdit (bool commit);
    juce::Rectangle<float> getValueArea () const noexcept { return valueArea; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized () override;

private:
    void updateValueArea ();
    // Sizes are given at 100 % and grow with the interface scale the knob was made at.
    float px (float size) const noexcept { return size * scale; }
    int ipx (int size) const noexcept { return juce::roundToInt ((float) size * scale); }

    const float scale;
    juce::Rectangle<float> valueArea;
    juce::Rectangle<int> labelArea;
    std::unique_ptr<juce::TextEditor> retiredEditor; // closed, deleted on the next message pass
    float dragAnchorY = 0.0f;
    double dragValue = 0.0;
    bool valueClickPending = false, dragging = false;
};

} // namespace quirkstave
