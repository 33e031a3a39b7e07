#pragma once

#include "gui/paint/PaintWorkers.h"
#include "gui/paint/RollPass.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace quirkstave
{

class RollLanePanel;
class RollPainter;
struct RollView;

/** What the voice engine heard and sent over a take, drawn over the grid: the tracked and output
    pitch lines, bands around the output whose widths follow pressure, slide and pan, and the
    level of the bottom panel's lane. The editor's tick appends the samples. Message thread. */
class RollVoiceTrace
{
public:
    /** surface is the roll as the component it repaints. */
    RollVoiceTrace (RollPainter& painter, const RollView& view, juce::Component& surface, RollLanePanel& lanePanel);

    /** One sample: beat, tracked and output pitch (-1 gated), the shown lane's value and the
        pressure, slide and pan values (each -1 when no route sends it). */
    struct Sample
    {
        float beat = 0.0f, tracked = -1.0f, output = -1.0f, lane = -1.0f, pressure = -1.0f, slide = -1.0f, pan = -1.0f;
    };
    static constexpr int capacity = 8192;

    /** Empties the trace and reserves its whole capacity. */
    void reset ();
    /** Appends a sample (dropped once full); laneCode is the bottom panel's shown lane (1 pressure,
        2 slide, 3 pan, 4 a CC lane, -1 none): when it changes, the stored lane values are blanked.
        Repaints a strip around the sample only. */
    void append (const Sample& sample, int laneCode);
    const std::vector<Sample>& samples () const noexcept { return trace; }

    void paint (juce::Graphics& g);

private:
    RollPainter& painter;
    const RollView& view;
    juce::Component& surface;
    RollLanePanel& lanePanel;
    std::vector<Sample> trace;
    int shownLane = -1;
    PaintWorkers workers; // the paint's share of the process's helpers

private:
    OwnerPass<RollVoiceTrace, &RollVoiceTrace::paint> tracePass{*this};

    JUCE_DECLARE_NON_COPYABLE (RollVoiceTrace)
};

} // namespace quirkstave
