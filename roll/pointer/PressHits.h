#pragma once

#include "roll/paint/RollView.h"

#include <utility>

namespace quirkstave
{

/** What lies under a press, on the roll's copy of the notes: the answers the click chain needs
    before it acts. They read the view only and change nothing. Message thread.
    Stand-in: waits for the pointer gestures' hit tests (LFO spans, chevrons and the LFO edit range
    are not looked at here); the click chain moves to them when they land. */
namespace presshits
{
/** The note's left edge, width, row top and row height in px. */
struct NoteBox
{
    float x = 0.0f, width = 0.0f, rowTop = 0.0f, rowHeight = 0.0f;
    float right () const noexcept { return x + width; }
};
NoteBox noteBox (const RollView& view, const NoteData& note) noexcept;

/** The y of the note's curve line at a pitch offset. */
float curveLineY (const RollView& view, const NoteData& note, double offset) noexcept;

/** Whether the note covers the point: its row band without pitch points, else within
    max (8, half a row) of its curve (or of the chords between its points, unless curveBandOnly). */
bool noteContainsPoint (const RollView& view, const NoteData& note, float x, float y, bool curveBandOnly) noexcept;

/** The id of the note under the point, or -1: the current note first, then selected before
    unselected, later starts, higher keys, shorter notes, later in the list. */
int noteAt (const RollView& view, float x, float y, bool curveBandOnly, bool includeGhosts) noexcept;

/** The (note id, point index) of the pitch point under the point, (-1, -1) when none: active
    notes first, then the others, ghosts never. */
std::pair<int, int> pitchPointAt (const RollView& view, float x, float y, float uiScale) noexcept;

/** Whether a sounding note covers the pitch at the beat (half a grid step either side). */
bool isPitchOccupiedAt (const RollView& view, double pitch, double beat) noexcept;

/** The selected notes' box: x from the first start to the last end, y from the row of the highest
    pitch (rounded up) to one row below the lowest (rounded down). Empty without a selection. */
juce::Rectangle<float> selectionBounds (const RollView& view) noexcept;

/** The note with the id in the view's copy, or null. */
const NoteData* findNote (const RollView& view, int id) noexcept;
} // namespace presshits

} // namespace quirkstave
