#pragma once

#include "gui/paint/PitchRows.h"
#include "model/NoteData.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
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

/** How often the notes touch each pitch, a note touching its pitch, its pitch with the
    micro-offset and every pitch point's offset on top, rounded and clamped to 0..127; so that the
    used pitches can follow an edit through the notes it changed: a note's touches are taken back
    before it changes and added after. Any thread; one owner. */
class PitchUseCounts
{
public:
    void add (const NoteData& n) noexcept;
    /** Takes back what add (n) counted. */
    void remove (const NoteData& n) noexcept;
    void clear () noexcept { counts.fill (0); }
    /** The pitches the notes added and not taken back touch. */
    PitchMask usedPitchMask () const noexcept;

private:
    std::array<std::uint32_t, 128> counts{};
};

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
