#pragma once

#include "gui/tools/kit/WaveformCanvas.h"
#include "sketch/SketchDocument.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** The text of an output range value: whole numbers without decimals, else one decimal. */
juce::String formatRangeValue (double x);

/** The floating panel that shapes one modulation route's transfer curve: the curve, its output
    range, four presets and Apply / Cancel. It edits its own copy and reports every change; the
    owner writes it into the route and deletes the panel on Apply or Cancel. Message thread. */
class ModCurveEditor : public juce::Component, private juce::Timer
{
public:
    ModCurveEditor ();
    ~ModCurveEditor () override;

    std::function<void ()> onApply, onCancel, onCurveChange;
    std::function<double ()> liveInput;
    juce::String inputCaption{"Input"}, outputCaption{"Output"};
    double anchorInput = 0.5;
    bool overrideOutput = false;
    WaveformCanvas canvas;
    juce::Label minField, maxField;
    int curveTarget = 1;
    double rangeMin = -12.0, rangeMax = 12.0;

    /** Takes the route's curve (the straight line when it has none), range and target. */
    void setRoute (const TriggerRouteRecord& route, int target);
    void updateSnapDivisions ();
    juce::String unitSuffix () const;
    /** One step per semitone of a Pitch range (2..48), else 8. */
    int stepCount () const noexcept;
    /** The live readout's text for an input, empty without a live input. */
    juce::String readoutText (double input) const;

    enum class Preset
    {
        linear,
        invert,
        sCurve,
        steps
    };
    void applyPreset (Preset preset);

    juce::Rectangle<float> presetRect (int i) const noexcept { return presets[(size_t) i]; }
    juce::Rectangle<float> applyRect () const noexcept { return applyButton; }
    juce::Rectangle<float> cancelRect () const noexcept { return cancelButton; }

    void resized () override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;

private:
    void timerCallback () override;
    void rangeEdited (juce::Label& field, double& value);

    float rowY = 0.0f, rangeTextWidth = 0.0f, labelColumn = 0.0f, headerHeight = 42.0f;
    std::array<juce::Rectangle<float>, 4> presets{};
    juce::Rectangle<float> applyButton, cancelButton;
    juce::ComponentDragger dragger;
    bool dragging = false;
    juce::Point<float> hover{-1.0f, -1.0f};

    JUCE_DECLARE_NON_COPYABLE (ModCurveEditor)
};

} // namespace quirkstave
