#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <climits>
#include <vector>

namespace quirkstave
{

/** The texts of the performance trace, its overlay and its report, built from plain values so
    that they can be checked without a window. Any thread (each call on its own values). */
namespace perftrace
{
juce::String fixed (double x, int decimals); // F1, F2, F3, F4
juce::String general (double x);             // six significant digits, no trailing zeros
juce::String percent (double fraction);      // x 100, rounded

struct PaintRecord
{
    double startMs = 0.0;
    float durationMs = 0.0f, fraction = 0.0f;
};

struct FrameStats
{
    int frames = 0, paintCalls = 0, over20 = 0, full = 0;
    double fps = 0.0, p50 = 0.0, p95 = 0.0, maxInterval = 0.0, redrawAvg = 0.0;
    float worstFrameMs = 0.0f, slowestPaintMs = 0.0f, slowestFraction = 0.0f;
};

/** Paint calls grouped into frames: a call within 1 ms of the previous one's end, or within
    6 ms of the frame's start, belongs to the same frame. */
FrameStats computeFrameStats (const std::vector<PaintRecord>& records);

/** One second of the processor's counters, taken by exchange. */
struct SecondCounters
{
    float worstBlockMs = 0.0f, rebuildMaxMs = 0.0f, peak = 0.0f, paintMaxMs = 0.0f, timerMaxMs = 0.0f;
    int blocks = 0, misses = 0, rebuilds = 0, clicks = 0, minBlockSamples = INT_MAX;
};

/** What the second's summary shows besides the counters. */
struct SecondContext
{
    juce::String clock; // "%H:%M:%S"
    bool playing = false;
    double sampleRate = 0.0, maxTickGapMs = 0.0;
    juce::uint64 publishes = 0;
    int vblanks = 0, wheelPinch = 0;
    FrameStats frames;
    /** notes, grid, prep, lfo, control, headnav decaying pass maxima. */
    float passNotes = 0, passGrid = 0, passPrep = 0, passLfo = 0, passControl = 0, passHeadnav = 0;
    juce::String renderingEngine;
    int editorWidth = 0, editorHeight = 0;
    double displayScale = 1.0;
    /** label, longest duration; unsorted. */
    std::vector<std::pair<juce::String, float>> steps;
};

/** Lines 1 to 3 of a second (no line break at the end). flagged tells whether it carries the
    "<<<" mark. */
juce::String secondSummary (const SecondCounters& c, const SecondContext& x, bool* flagged = nullptr);

struct ClickInfo
{
    int blockSamples = 0, sampleIndex = 0;
    bool playing = false;
    std::array<float, 8> samples{};
    /** kind 0..6 (anything above 6 prints as "other"), data 1, data 2 */
    std::vector<std::array<int, 3>> previews;
};
/** One click line, ending in "\n". */
juce::String clickLine (const ClickInfo& click);

struct HeaderInfo
{
    juce::String wrapper, host, os;
    double sampleRate = 0.0;
    int declaredBlock = 0;
};
juce::String traceHeader (const HeaderInfo& info);

/** Every "\n" not already after a "\r" as "\r\n". */
juce::String withCrLf (const juce::String& text);
/** Replaces the file with the text (CR LF line ends); false when it could not be written. */
bool replaceTraceFile (const juce::File& file, const juce::String& text);
/** Appends the text (CR LF line ends) and closes the file; false when it could not be opened. */
bool appendTraceFile (const juce::File& file, const juce::String& text);

/** One timing row of the performance overlay: label, blank, the time with two decimals, " ms",
    suffix, line feed. Any thread. */
juce::String perfOverlayLine (const juce::String& label, float milliseconds, const juce::String& suffix);

/** The overlay's and the report's values. */
struct LiveValues
{
    float blockMs = 0, synthMs = 0, fxMs = 0, engineMs = 0, expandMs = 0, paintMs = 0, uiTickMs = 0;
    std::array<float, 11> passes{}; // prep, grid, ghosts, spectro, image, headnav, notes, lfo, control, expr, dialogs
    int overruns = 0;
    float overrunLevel = 0.0f;
    int blockSamples = 0; // the last measured block, or the declared size before the first
    double sampleRate = 0.0;
    float overlayFps = 0.0f;
    int voices = 0, notes = 0, latencyTotal = 0, latencySynth = 0;
    juce::String wrapper, synthName;
    int editorWidth = 0, editorHeight = 0;
};

/** The overlay's text; load is set to the block's share of its budget in percent. */
juce::String overlayText (const LiveValues& v, const juce::StringArray& history, float& load);
/** Red over 90 % or while overruns are active, amber over 50 %, else green. */
juce::uint32 overlayBorderColour (const LiveValues& v, float load) noexcept;
/** The C key's report: the values, then the last 120 seconds of the trace. */
juce::String perfReportText (const LiveValues& v, const juce::StringArray& history, const juce::File& traceFile);

inline constexpr int maxHistory = 900;
} // namespace perftrace

} // namespace quirkstave
