#pragma once

#include "gui/paint/PitchRows.h"
#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quirkstave
{

/** What the timeline length depends on, gathered by the roll before each paint. */
struct TimelineInputs
{
    double contentBeats = 0.0; // latest note end, scan layer end or playhead, whichever is later
    int numerator = 4, denominator = 4;
    bool autoExpandTimeline = false;
    int timelineBeats = 64;
    float zoomX = 2.0f;
    float scrollX = 0.0f;
};

/** The scrollable length of the timeline: the content plus 8 bars, extended by whole bars while
    the view scrolls past it (up to 1024 bars), never below 64 beats. With auto-expand off the
    length only grows, through highWater. Hostile values (huge or non-finite beats) are clamped
    before any integer conversion. Message thread (it updates highWater). */
int timelineViewBeats (const TimelineInputs& inputs, int& highWater) noexcept;

/** The timeline the content alone asks for: the content plus 8 bars in whole bars, never below
    64 beats; the view's position and the high-water mark play no part. Any thread. */
int contentTimelineBeats (const TimelineInputs& inputs) noexcept;

/** The largest timeline the roll hands out, in beats; content beyond it is not reachable. */
constexpr int maxTimelineBeats = 1 << 20;

/** The latest note end over the notes, 0 for none. Any thread. */
double latestNoteEnd (const std::vector<NoteData>& notes) noexcept;

/** The explicit loop end when it is set, else the latest note end rounded up to whole bars, or
    4 bars without notes. Any thread. */
double loopOrContentLengthBeats (double loopEndBeat, double beatsPerBar, const std::vector<NoteData>& notes) noexcept;

/** The song's length, the loop aside: the latest note end rounded up to whole bars, at least
    one bar, or 4 bars without notes. Any thread. */
double songLengthBeats (double beatsPerBar, const std::vector<NoteData>& notes) noexcept;

/** The pitches touched by the notes: each note's pitch, its pitch with the micro-offset and every
    pitch point's offset on top, rounded and clamped to 0..127. Any thread. */
PitchMask usedPitchMask (const std::vector<NoteData>& notes) noexcept;

/** Why an action that changes the whole sketch may not run now; first match wins. */
struct ModalBlockState
{
    bool freeTransformPending = false;
    bool lfoGeneratorOpen = false;
    bool expressionPanelDirty = false;
    bool linkEditingOtherInstance = false;
    bool recording = false;
};

/** Empty when nothing blocks, otherwise the message to show. Any thread. */
juce::String modalBlockReason (const ModalBlockState& state);

} // namespace quirkstave
