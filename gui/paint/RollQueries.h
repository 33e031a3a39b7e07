#pragma once

#include "model/NoteData.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace quirkstave
{

/** A typed note name as a note number (C5 = 60): a letter, an optional "#" or "b", an optional
    one-digit octave (default 5, "-1" allowed) and optional signed cents ("C5+50¢"); -1 when the
    text is not a note name. Any thread. */
double parseNoteName (const juce::String& text);

/** The beat and pitch bounds of the selected notes, curves included; all 0 when none is selected. */
struct SelectionBounds
{
    double minStart = 0.0, maxEnd = 0.0, minPitch = 0.0, maxPitch = 0.0;
};

/** Bounds of the notes whose ids are in the selection. Any thread that may read the notes. */
SelectionBounds selectionBounds (const std::vector<NoteData>& notes, const std::set<int>& selectedNoteIds);

/** What an export range needs to be usable. */
struct ExportRangeFacts
{
    double timelineLengthBeats = 0.0; // 999999 when unbounded
    double loopStartBeat = 0.0;
    std::optional<std::pair<double, double>> selectedRange; // earliest start, latest end
    bool songArrangementPlays = false;                      // a song arrangement that is not trivial
};

/** Whether an export range kind (0 all, 1 loop, 2 selection, 3 song) can be used. Any thread. */
bool hasExportRange (int kind, const ExportRangeFacts& facts) noexcept;

/** Whether anything would sound when exported: a note that is not ghosted, or a song that plays
    (only when the export range is the song, 3). Any thread that may read the notes. */
bool hasAudibleNotes (const std::vector<NoteData>& notes, int exportRange, bool songArrangementPlays) noexcept;

/** Whether the selected pitch points form a group (the Pencil or Point tool with three points, or
    two taken as a group, or two with the Point tool and no segment chosen). Any thread. */
bool hasPointGroupSelection (int currentTool, size_t selectedPoints, bool pointGroupSelected,
                             bool selectedSegmentsEmpty) noexcept;

/** One note's selected curve segments (segment i joins points i and i + 1) cut into runs of
    consecutive segments, each as (its first point, its last point), ascending; empty when none of
    the note's segments is selected. Any thread. */
std::vector<std::pair<int, int>> selectedPointRuns (const std::set<std::pair<int, int>>& selectedSegments, int noteId);

/** How far the view may scroll: the timeline, or the end of the last audible note + 4 beats. */
float scrollExtentBeats (int timelineViewBeats, const std::vector<NoteData>& notes) noexcept;

/** One of the 8 clip slots the processor plays in song mode. */
struct SongClipSlot
{
    bool active = false;
    double start = 0.0, offset = 0.0, loopLength = 0.0, loopStart = 0.0;
    int colorIndex = 0;
};

/** The song as the roll reads it: on while the arrangement plays clips. */
struct SongPlayback
{
    bool on = false;
    bool clipLoop = false; // a slot carries on past its loop length
    std::array<SongClipSlot, 8> slots{};
    /** Where the slots are read (beats on the song's line); below 0 at the roll's playhead. */
    double beat = -1.0;
};

/** The beat inside a slot's clip that plays at song beat m, or nothing while the slot does not
    play there; after each loop wrap the cursor's time rests on the clip's end for 0.08 beats
    (restAfterWrap), where what sounds has already gone back. Any thread. */
std::optional<double> clipLocalBeat (const SongClipSlot& slot, double m, bool clipLoop,
                                     bool restAfterWrap = true) noexcept;

/** A colour index taken into 0..7, also for negative indices. */
constexpr int paletteIndex (int colorIndex) noexcept
{
    return ((colorIndex % 8) + 8) % 8;
}

/** A note sounding at the playhead: its base pitch (note number + micro-offset) and its curve
    offset there. */
using SoundingPair = std::pair<double, double>;

/** Every note sounding at the beat (at each playing clip's local beat in song mode) while playing;
    fills out, which keeps its capacity. Any thread that may read the notes. */
void collectSoundingPitches (const std::vector<NoteData>& notes, bool playing, double beat, const SongPlayback& song,
                             std::vector<SoundingPair>& out);

/** A digest of the sounding pitches that changes only when some pitch moves by a fiftieth of a
    semitone or more (or the count changes). Any thread. */
std::uint64_t soundingPitchesHash (const std::vector<SoundingPair>& pitches) noexcept;

/** One pitch sounding at the playhead, or a selected note's pitch while stopped. */
struct SoundingPitch
{
    double pitch = 0.0; // semitones: note number + micro-offset + curve offset
    int noteId = -1;    // -1 for a note held on the processor's input
    double beat = 0.0;
    bool fromSelection = false;
};

/** The processor's held input: bit i of mask holds slot i's pitch. */
struct HeldInputPitches
{
    std::uint16_t mask = 0;
    std::array<float, 16> pitches{};
};

/** At most the 8 lowest pitches sounding at the playhead (notes while playing, held input
    always), else, stopped, the selected notes (or the focused one) at their starts. Any thread
    that may read the notes. */
std::vector<SoundingPitch> soundingPitchesAtPlayhead (const std::vector<NoteData>& notes, bool playing,
                                                      double playheadBeat, const HeldInputPitches* held,
                                                      const std::set<int>& selectedNoteIds, int focusedNoteId);

/** The pitches of a chord as the visualizer reads them: ascending, one of each pitch (those within
    0.0001 of the one below dropped), at most 8. Any thread. */
std::vector<double> distinctChordPitches (std::vector<double> pitches);

/** Where the docked navigation bar draws its playhead marker for a beat; empty when the bar is not
    docked and shown, or the beat lies outside the timeline. Any thread. */
juce::Rectangle<int> navBarPlayheadMarkerBounds (double beat, bool navBarDocked, int timelineViewBeats, int rollWidth,
                                                 int keysWidth, int toolBarHeight, int navBarHeight);

} // namespace quirkstave
