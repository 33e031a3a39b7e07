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

    std::function<void ()> onChange;
    WaveformCanvas canvas;
    double minimum = 0.0, maximum = 1.0;

    /** Takes up to 64 points sorted by t, ends pinned to t 0 and 1; fewer than two give the rising
        line. Reports a change. */
    void setValue (const juce::var& points);
    juce::var getValue () const;

    void resized () override;
};

} // namespace quirkstave
