#pragma once

#include "services/diagnostics/PerfTrace.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quirkstave
{
class EditorTick;
class PianoRollEditor;
class QuirkstaveAudioProcessor;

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

/** The window's performance trace (F10): the processor's counters and the roll's paint profile,
    a summary each second into "perf-trace.txt", and the overlay the window paints while it runs.
    Message thread. */
class EditorPerfTrace
{
public:
    EditorPerfTrace (juce::Component& window, QuirkstaveAudioProcessor& processor, PianoRollEditor& roll,
                     const EditorTick& tick);

    /** On or off; switching on starts a fresh trace file and fresh counts. */
    void toggle ();
    /** Every tick while the trace is on: once a second, one summary. */
    void tick ();
    /** The C key's report. */
    juce::String reportText ();
    /** The overlay over the roll's bottom-right corner, with the paints' rate. */
    void paintOverlay (juce::Graphics&);
    /** The longest editor tick of the second (the whole tick, the trace's own work included). */
    void noteTickTime (float ms) noexcept { state.timerMaxMs = juce::jmax (state.timerMaxMs, ms); }

    bool isOn () const noexcept { return state.on; }
    /** The summaries, oldest first. */
    const juce::StringArray& getHistory () const noexcept { return state.history; }
    /** Where the overlay was last painted. */
    juce::Rectangle<int> getOverlayBounds () const noexcept { return overlayBounds; }

private:
    perftrace::LiveValues liveValues ();
    /** Replaces the whole trace file with a fresh header. */
    void writePerfTraceHeader ();

    juce::Component& window;
    QuirkstaveAudioProcessor& processor;
    PianoRollEditor& roll;
    const EditorTick& editorTick;
    PerfTraceState state;
    int overlayPaintCount = 0;
    double overlayWindowStartMs = 0.0;
    float overlayFps = 0.0f;
    juce::Rectangle<int> overlayBounds;

    JUCE_DECLARE_NON_COPYABLE (EditorPerfTrace)
};

/** Lives for the whole editor tick; at its end the tick's time counts for the second's longest
    tick when the trace was on at its start (trace null otherwise). Message thread. */
class UiTickMaxTimer
{
public:
    explicit UiTickMaxTimer (EditorPerfTrace* traceOnAtStart) noexcept
        : trace (traceOnAtStart), startMs (trace != nullptr ? juce::Time::getMillisecondCounterHiRes () : 0.0)
    {
    }
    ~UiTickMaxTimer ()
    {
        if (trace != nullptr)
            trace->noteTickTime ((float) (juce::Time::getMillisecondCounterHiRes () - startMs));
    }

private:
    EditorPerfTrace* trace;
    double startMs;
    JUCE_DECLARE_NON_COPYABLE (UiTickMaxTimer)
};

/** Lives for the tick's main work; at its end the peak decays a little and takes the work's time,
    whether or not the trace runs. Message thread. */
class UiTickPeakTimer
{
public:
    explicit UiTickPeakTimer (float& peakMs) noexcept
        : peak (peakMs), startMs (juce::Time::getMillisecondCounterHiRes ())
    {
    }
    ~UiTickPeakTimer ()
    {
        peak = juce::jmax (peak * 0.995f, (float) (juce::Time::getMillisecondCounterHiRes () - startMs));
    }

private:
    float& peak;
    double startMs;
    JUCE_DECLARE_NON_COPYABLE (UiTickPeakTimer)
};

/** "perf-trace.txt" in the settings folder. */
juce::File perfTraceFile ();

} // namespace quirkstave
