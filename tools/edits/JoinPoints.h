#pragma once

#include "model/NoteSequence.h"

#include <set>
#include <utility>
#include <vector>

namespace quirkstave
{

/** What a join of selected pitch points did. */
struct PointJoinOutcome
{
    enum class Path
    {
        nothing,   // fewer than two points
        joinNotes, // points in several notes: the caller joins these notes as a selection
        bridge,    // an end point and the next note's start point became one point
        merge      // points within one note became one point each
    };

    Path path = Path::nothing;
    std::set<int> notesToJoin;                    // joinNotes
    int joinedId = -1;                            // bridge; -1 when the span was empty
    bool baked = false;                           // bridge: layers were baked into lanes
    std::set<std::pair<int, int>> selectedPoints; // the point selection afterwards (bridge, merge)
};

/** The last pitch point of a note, or the one before it when the last is an end marker; -1
    without points. Any thread. */
int effectiveLastPoint (const NoteData& note) noexcept;

/** Joins the selected (note id, point index) pairs: a bridge between an end point and the next
    note's first point, a mean point within one note, or, for points spread over notes otherwise,
    the notes to join. The bridge and the merge push one undo step first. Message thread. */
PointJoinOutcome joinSelectedPoints (NoteSequence& sequence, const std::set<std::pair<int, int>>& selectedPoints,
                                     bool smartVoices);

} // namespace quirkstave
