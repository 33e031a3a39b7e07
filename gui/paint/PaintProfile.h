#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace quirkstave
{

/** Times one region into a decaying-peak slot: on close the slot becomes
    max(slot x 0.995, elapsed ms). Inactive when constructed disabled; a second close does
    nothing. Message thread. */
class PaintStageTimer
{
public:
    PaintStageTimer (float* slot, bool enabled) noexcept;
    ~PaintStageTimer () { close (); }
    void close () noexcept;
    bool isActive () const noexcept { return active; }

private:
    float* slot = nullptr;
    bool active = false;
    double startMs = 0.0;
    JUCE_DECLARE_NON_COPYABLE (PaintStageTimer)
};

/** Where a frame's paint time goes, and which stage painted one pixel. Filled by the roll's paint
    and read by the performance tools; message thread only. */
struct PaintProfile
{
    enum Group
    {
        prep,
        grid,
        ghosts,
        spectro,
        image,
        headnav,
        notes,
        lfo,
        control,
        expr,
        dialogs,
        numGroups
    };
    static constexpr int maxStepLabels = 256;
    static constexpr int maxFrameLogEntries = 4000;

    struct StepTime
    {
        const char* label;
        float maxMs;
    };
    struct FrameLogEntry
    {
        double startMs;
        float durationMs;
        float redrawFraction;
    };
    struct Probe
    {
        bool active = false;
        const juce::Image* target = nullptr;
        int x = 0, y = 0;
        juce::uint32 lastColour = 0;
        juce::StringArray lines;
    };

    std::array<float, numGroups> groupMs{};
    std::vector<StepTime> stepTimes;
    std::vector<FrameLogEntry> frameLog;
    bool active = false; // timing on for the paint in progress
    double lastMarkMs = 0.0;
    int paintCount = 0;
    int fullFrameCount = 0;
    double fullFrameMsAverage = 0.0;
    /** How long the last paint of the roll took (milliseconds), timed or not. */
    double lastPaintMs = 0.0;
    Probe probe;

    // Kept here until the diagnostics tools give the processor its own slots.
    float totalMs = 0.0f;
    float worstMs = 0.0f;

    /** The time since the previous mark under the label (by pointer identity), and a probe line
        when the probe runs. Two flag tests when both are off. */
    void mark (const char* label, double nowMs);
    /** Keeps the largest time seen under the label (by pointer identity), at most maxStepLabels. */
    void record (const char* label, float ms);
    /** The performance report's lines: the total and the eleven group slots. */
    juce::StringArray reportLines () const;
    static const char* groupName (int group) noexcept;
};

} // namespace quirkstave
