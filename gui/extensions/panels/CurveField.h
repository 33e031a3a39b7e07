#pragma once

#include "gui/tools/kit/WaveformCanvas.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quirkstave
{

/** The "curve" control: the shared curve editor over the control's value range, its value a JSON
    list of points {t, v[, inX, inY, outX, outY]}. Message thread. */
class CurveField : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit CurveField (const juce::var& control);

    /** The editor covers the whole field, and the tooltip window asks only the component under
        the pointer: it answers with the field's hint. Message thread. */
    class Canvas : public WaveformCanvas, public juce::TooltipClient
    {
    public:
        juce::String getTooltip () override;
    };

    std::function<void ()> onChange;
    Canvas canvas;
    double minimum = 0.0, maximum = 1.0;

    /** Takes up to 64 points sorted by t, ends pinned to t 0 and 1; fewer than two give the rising
        line. Reports a change. */
    void setValue (const juce::var& points);
    juce::var getValue () const;

    void resized () override;
};

} // namespace quirkstave
