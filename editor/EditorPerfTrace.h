#pragma once

#include "services/diagnostics/PerfTrace.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quirkstave
{

/** Counts the wheel and pinch events the roll receives while the trace listens. Message thread. */
struct WheelPinchCounter final : juce::MouseListener
{
    explicit WheelPinchCounter (juce::Component& roll);
    ~WheelPinchCounter () override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++count; }
    void mouseMagnify (const juce::MouseEvent&, float) override { ++count; }

    int count = 0;

private:
    juce::Component::SafePointer<juce::Component> target;
    JUCE_DECLARE_NON_COPYABLE (WheelPinchCounter)
};

/** What one editor keeps while its performance trace runs. Message thread. */
struct PerfTraceState
{
    bool on = false;
    std::unique_ptr<WheelPinchCounter> wheelPinch;
    std::unique_ptr<juce::VBlankAttachment> vblank;
    int vblankCount = 0;
    double lastTickMs = 0.0, maxTickGapMs = 0.0, secondStartMs = 0.0;
    juce::uint64 lastPublishCount = 0, publishesThisSecond = 0;
    juce::StringArray history;
    /** The longest editor tick of the second (the whole tick, the trace's own work included). */
    float timerMaxMs = 0.0f;
    /** The processor's running counts at the last summary: the second's counts are the growth. */
    juce::int64 blocksSeen = 0, clicksSeen = 0, overrunsSeen = 0, rebuildsSeen = 0;
};

/** "perf-trace.txt" in the settings folder. */
juce::File perfTraceFile ();

} // namespace quirkstave
