#pragma once

#include "gui/paint/RollView.h"

#include <set>
#include <utility>
#include <vector>

namespace quirkstave
{

/** What lies under the pointer: notes, their pitch points, curve segments and edges, and the
    selection boxes' handles. They read only the view (the roll's copy of the notes, its geometry
    and selection) and change nothing. Message thread (or any thread holding a view no one
    writes). */
namespace hit
{
/** Where a note lies on screen in the view's geometry. */
struct NoteBox
{
    float x = 0.0f, w = 0.0f, rowY = 0.0f, rowH = 0.0f;
    /** y of the curve line at a pitch offset. */
    float curveY (const RollGeometry& g, const NoteData& n, double offset) const noexcept;
    float xAt (double t) const noexcept { return x + w * (float) t; }
};
NoteBox noteBox (const RollGeometry& g, const NoteData& n) noexcept;

bool noteContainsPoint (const RollView& view, const NoteData& note, float x, float y, bool curveBandOnly);
/** The note under the point: the current note at once, else selected before unselected, then the
    later start, the higher note number, the shorter, the later in the list. -1 for none. */
int noteAt (const RollView& view, float x, float y, bool curveBandOnly = false, bool includeGhosts = false);
/** noteAt over some of the view's notes (in the view's order), ghosts left out. */
int noteAmong (const RollView& view, const std::vector<const NoteData*>& notes, float x, float y);
/** (note id, point index) of the pitch point under the point, active notes first; (-1, -1). */
std::pair<int, int> pitchPointAt (const RollView& view, float x, float y);
/** The end chevron of an active note with a curve: the drawn square and its hit box. */
bool noteEndChevronBox (const RollView& view, const NoteData& note, juce::Rectangle<float>& box,
                        juce::Rectangle<float>& hitBox);
int noteEndChevronAt (const RollView& view, float x, float y);
/** A bezier handle tip of a pitch point: the note, the point and whether it is the in-handle. */
struct HandleHit
{
    int noteId = -1, index = -1;
    bool inSide = false;
    bool found () const noexcept { return index >= 0; }
};
/** The handle tip of one note within 11 px of the point, where the painter draws it: on the
    selected or highlighted points (and the point whose handle is dragged, draggedIndex) of a
    selected note or one with selected points, with the tools that show handles. The in-handle
    is tested before the out-handle; points without handles never hit. */
HandleHit bezierHandleAt (const RollView& view, int noteId, float x, float y, int draggedIndex = -1);
/** bezierHandleAt over the notes in list order: the first hit. */
HandleHit bezierHandleAtAnyNote (const RollView& view, float x, float y);
/** (note id, segment index) of the nearest pitch-curve segment within 12 px, of the active notes
    only when activeOnly is set; (-1, -1). */
std::pair<int, int> curveSegmentAt (const RollView& view, float x, float y, bool activeOnly = false);
int noteStartEdgeAt (const RollView& view, float x, float y);
/** On the playhead marker: its head (7 px either side, from 10 px above the grid top to 4 px
    below) or its line (3 px either side, below the grid top); never while the playhead lies
    left of the keys column or right of the roll. */
bool isOnPlayheadMarker (const RollView& view, float x, float y);
int smartLinkBadgeAt (const RollView& view, float x, float y);
bool isPitchOccupiedAt (const RollView& view, double pitch, double beat);

/** The notes a pixel rectangle touches (curves sampled, plain bodies by more than 2 px). */
std::set<int> notesInBox (const RollView& view, float x1, float y1, float x2, float y2);
/** The notes box from the selection bounds; empty without selected notes. */
juce::Rectangle<float> selectionBox (const RollView& view);
/** The selection's bounds as a right press reads them: x from the first start to the last end, y
    from the row of the highest pitch (rounded up) to one row below the lowest (rounded down).
    Empty without a selection. */
juce::Rectangle<float> selectionBoundsRect (const RollView& view);
/** The notes box handle (0..7, clockwise from top-left) under the point, or -1. */
int selectionBoxHandleAt (const RollView& view, float x, float y);
/** Beats and pitches of the selected pitch points (all 0 without any). */
struct PointBounds
{
    double startBeat = 0.0, endBeat = 0.0, lowPitch = 0.0, highPitch = 0.0;
    bool any = false;
};
PointBounds selectedPointsBounds (const RollView& view);
/** The points box handle (0..8, 8 the centre) under the point, or -1; the box has handles only
    for the tools and selections that allow a group. */
int pointBoxHandleAt (const RollView& view, float x, float y, bool boxHasPoints,
                      const std::set<std::pair<int, int>>& selectedSegments);
} // namespace hit

} // namespace quirkstave
