#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** Two values set at once by pressing or dragging, with optional steps per axis (Shift moves
    freely) and a double-click back to the start. Message thread. */
class XYPad : public juce::Component, public juce::SettableTooltipClient
{
public:
    XYPad ();

    float nx = 0.5f, ny = 0.5f; // 0..1, ny 0 at the bottom
    float defaultNx = 0.5f, defaultNy = 0.5f;
    juce::String xLabel, yLabel;
    double xMin = 0.0, xMax = 1.0, xStep = 0.0;
    double yMin = 0.0, yMax = 1.0, yStep = 0.0;
    std::function<void ()> onChange;

    double getX () const noexcept { return xMin + (xMax - xMin) * nx; }
    double getY () const noexcept { return yMin + (yMax - yMin) * ny; }
    /** The pad's value as the panel stores it. */
    juce::var getValue () const;

    void setFromMouse (const juce::MouseEvent&);
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
};

float normaliseValue (double v, double min, double max) noexcept;
/** Snaps to multiples of the step counted from 0, not from min. */
float snapNormalised (float n, double min, double max, double step) noexcept;
juce::String formatXYValue (double v, double step);

} // namespace quirkstave
