/*
 * Carries out single edits on notes and controller lanes under the sequence's mutex. Each note
 * edit fetches a writable note by id, does nothing if there is none, and publishes the result.
 * Curve times inside a note are fractions of its length, so a resize has to convert them, while
 * lane points carry times of their own that are shifted directly. Where points change order, an
 * old-to-new index table keeps LFO anchors on the same points. The undo step is not pushed here:
 * revertToLastSnapshot goes back to one that was pushed earlier.
 */
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quirkstave
{

namespace
{
// The shortest length setNoteSpan will store, 1/64.
constexpr double minimumSpan = 0.015625;

struct EdgeCounts
{
    std::size_t leading = 0, trailing = 0;
};

// Counts the points lying on the note's two edges, so that a resize can put them back there. With
// times 0, 0.4 and 1 both counts are 1. An edge where an LFO of the same lane starts or ends
// counts as 0, which leaves its points where the remap puts them, and so does a curve with fewer
// than two points.
EdgeCounts countEdgePoints (const NoteData& note, int lane, const AutomationCurve& points)
{
    EdgeCounts counts;

    if (points.size () < 2)
        return counts;

    bool lfoAtStart = false, lfoAtEnd = false;

    for (const auto& lfo : note.ExprLFO)
    {
        if (lfo.type != lane)
            continue;

        lfoAtStart = lfoAtStart || lfo.t0 <= 1e-6;
        lfoAtEnd = lfoAtEnd || lfo.t1 >= 0.999999;
    }

    if (! lfoAtStart)
        while (counts.leading < points.size () && points[counts.leading].t <= 1e-6)
            ++counts.leading;

    if (! lfoAtEnd)
        while (counts.trailing < points.size () && points[points.size () - 1 - counts.trailing].t >= 0.999999)
            ++counts.trailing;

    return counts;
}

// Works by position in the curve, so the points must not be reordered between counting and
// restoring.
void restoreEdgePoints (AutomationCurve& points, const EdgeCounts& counts)
{
    for (std::size_t i = 0; i < counts.leading && i < points.size (); ++i)
        points[i].t = 0.0;

    for (std::size_t i = 0; i < counts.trailing && i < points.size (); ++i)
        points[points.size () - 1 - i].t = 1.0;
}

// Keeps points at the same absolute time when the note goes from start c and length d to start a
// and length b. From start 4, length 2 to start 4, length 4, a point at 0.5 stands at time 5 and
// becomes 0.25, and its handles shrink by half. Points that fall outside the new span are clamped
// to its edge. The caller must make sure that b is not zero.
template <typename Points>
void remapPointTimes (Points& points, double c, double d, double a, double b, bool handles)
{
    const double e = d / b;

    for (auto& p : points)
    {
        p.t = std::clamp ((d * p.t + c - a) / b, 0.0, 1.0);

        if (handles)
        {
            p.hix *= e;
            p.hox *= e;
        }
    }
}

double remapTime (double t, double c, double d, double a, double b) noexcept
{
    return std::clamp ((d * t + c - a) / b, 0.0, 1.0);
}
} // namespace

void NoteSequence::replaceNote (int id, const NoteData& data)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);

    if (note == nullptr)
        return;

    *note = data;
    // The assignment also brought in the id from data, so the note's own id is put back.
    note->id = id;
    publishLocked ();
}

// Returns the point's index after the move, which differs from the given one if it passed a
// neighbour, or -1 if the note or index doesn't exist.
int NoteSequence::movePitchPoint (int id, int index, double time, double semitones)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);

    if (note == nullptr || index < 0 || index >= (int) note->PP.size ())
        return -1;

    auto& points = note->PP;
    const auto i = (std::size_t) index;
    time = std::clamp (time, 0.0, 1.0);
    points[i].t = time;
    points[i].p = semitones;

    // Landing exactly on a neighbour's time doesn't count as passing, so the order and the indices
    // stay unchanged.
    const bool passed = (i >= 1 && time < points[i - 1].t) || (i + 1 < points.size () && time > points[i + 1].t);
    int result = index;

    if (passed)
    {
        std::vector<int> order (points.size ());
        std::iota (order.begin (), order.end (), 0);
        // Sorts indices rather than points, so the new place of each point is known. With times 0,
        // 0.3, 0.6 and 1, moving index 1 to 0.8 gives the order 0, 2, 1, 3, and the moved point is
        // returned as index 2.
        std::stable_sort (order.begin (), order.end (),
                          [&] (int x, int y) { return points[(std::size_t) x].t < points[(std::size_t) y].t; });

        PitchCurve sorted;
        sorted.reserve (points.size ());
        std::vector<int> oldToNew (points.size ());

        for (std::size_t k = 0; k < order.size (); ++k)
        {
            sorted.push_back (points[(std::size_t) order[k]]);
            oldToNew[(std::size_t) order[k]] = (int) k;
        }

        points = std::move (sorted);
        // Must come before followAnchors, which would otherwise work with anchor indices from the
        // old order.
        note->remapLfoAnchorIndices (oldToNew);
        result = oldToNew[i];
    }

    note->pinEndMarkers ();
    note->followAnchors ();
    publishLocked ();
    return result;
}

void NoteSequence::setNoteSpan (int id, double newStart, double newLength)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);

    if (note == nullptr)
        return;

    const double c = note->start, d = note->len;
    const double b = std::max (newLength, minimumSpan);
    const double a = std::max (newStart, 0.0);

    // A plain move needs no conversion, because curve times are relative to the note and travel
    // with it.
    if (std::abs (b - d) >= 1e-9)
    {
        // Counted before the remap, which would move these points off the edges: when a length of
        // 2 grows to 4 from the same start, a point at 1 becomes 0.5.
        const EdgeCounts pressure = countEdgePoints (*note, 0, note->PressP);
        const EdgeCounts slide = countEdgePoints (*note, 1, note->SlideP);
        const EdgeCounts pan = countEdgePoints (*note, 2, note->PanP);

        if (d > 1e-4 && b > 1e-4)
        {
            remapPointTimes (note->PP, c, d, a, b, true);
            remapPointTimes (note->PressP, c, d, a, b, true);
            remapPointTimes (note->SlideP, c, d, a, b, true);
            remapPointTimes (note->PanP, c, d, a, b, true);

            for (auto& lfo : note->LFO)
            {
                lfo.t0 = remapTime (lfo.t0, c, d, a, b);
                lfo.t1 = remapTime (lfo.t1, c, d, a, b);
                remapPointTimes (lfo.GP, c, d, a, b, true);
            }

            for (auto& lfo : note->ExprLFO)
            {
                lfo.t0 = remapTime (lfo.t0, c, d, a, b);
                lfo.t1 = remapTime (lfo.t1, c, d, a, b);
                remapPointTimes (lfo.EAP, c, d, a, b, true);
            }

            // These two are converted only while both ra0 and ra1 are negative; with either at 0
            // or above they are left alone here.
            if (note->hasChop && note->Chop.ra0 < 0 && note->Chop.ra1 < 0)
            {
                note->Chop.rs = remapTime (note->Chop.rs, c, d, a, b);
                note->Chop.re = remapTime (note->Chop.re, c, d, a, b);
            }
        }

        // Runs after the remap and before followAnchors, so the anchors see the final point times.
        restoreEdgePoints (note->PressP, pressure);
        restoreEdgePoints (note->SlideP, slide);
        restoreEdgePoints (note->PanP, pan);
        note->followAnchors ();
    }

    note->start = a;
    note->len = b;
    publishLocked ();
}

void NoteSequence::clearNoteChop (int id)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);

    if (note == nullptr)
        return;

    note->hasChop = false;
    // The settings go back to their defaults along with the flag, so old values don't return when
    // hasChop is set again.
    note->Chop = ChopSettings{};
    publishLocked ();
}

int NoteSequence::ensureSmartLinkGroup (int id)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);

    if (note == nullptr)
        return 0;

    // A note that already has a positive group keeps it, so repeated calls return the same number.
    // Only a note without one uses up a new number.
    if (note->sgrp <= 0)
        note->sgrp = nextSmartLinkGroup++;

    const int group = note->sgrp;
    publishLocked ();
    return group;
}

void NoteSequence::setNoteOutputChannel (int id, int channel)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);

    if (note == nullptr)
        return;

    // Channels count from 0, so 16 is stored as 15 and -1 as 0.
    note->och = std::clamp (channel, 0, 15);
    publishLocked ();
}

bool NoteSequence::revertToLastSnapshot (std::uint64_t serial)
{
    const std::lock_guard<CheckedMutex> lock (mutex);

    // Only the newest step can be reverted. If another step was pushed after the caller read its
    // serial, the call is refused and that later edit stays.
    if (undoStack.empty () || undoStack.back ().serial != serial)
        return false;

    // Restore through the redo path and then forget the redo step it leaves, so that the history
    // reads as before the preview began.
    std::deque<UndoSnapshot> discarded;
    stepThroughHistory (undoStack, discarded);
    return true;
}

std::uint64_t NoteSequence::getTopUndoSerial () const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    return undoStack.empty () ? 0 : undoStack.back ().serial;
}

// Returns the index and time of each point in the span, with both ends included. The result is
// empty for an unknown lane or when from is greater than to. The indices hold only until the
// lane's points are reordered.
std::vector<std::pair<int, double>> NoteSequence::ccPointsInSpan (int laneId, double from, double to) const
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    std::vector<std::pair<int, double>> found;

    for (const auto& lane : *ccLanes)
    {
        if (lane.id != laneId)
            continue;

        for (std::size_t i = 0; i < lane.CCP.size (); ++i)
            if (from <= lane.CCP[i].t && lane.CCP[i].t <= to)
                found.emplace_back ((int) i, lane.CCP[i].t);

        break;
    }

    return found;
}

void NoteSequence::shiftCcPoints (int laneId, const std::vector<std::pair<int, double>>& listed, double oldShift,
                                  double newShift)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* lane = editLaneById (laneId);

    if (lane == nullptr)
        return;

    auto& points = lane->CCP;
    const double delta = newShift - oldShift;

    // Targets are resolved by index before anything moves: found by time, a point moved onto
    // another listed point's time would be found and moved twice.
    std::vector<bool> moved (points.size (), false);

    for (const auto& [index, time] : listed)
    {
        if (index < 0 || index >= (int) points.size () || moved[(std::size_t) index])
            continue;

        auto& point = points[(std::size_t) index];

        // The index alone isn't enough: the point must also stand where the entry expects it. For
        // the entry (2, 4.0) with an old shift of 0.5 and a new one of 0.75, point 2 has to be at
        // 4.5 and goes to 4.75.
        if (std::abs (point.t - (time + oldShift)) > 1e-9)
            continue;

        point.t = std::max (0.0, time + newShift);
        moved[(std::size_t) index] = true;
    }

    // LFO times have no entry in the list, so they move by the difference between the shifts. This
    // must happen before the sort, while the listed indices still match the anchors.
    if (std::abs (delta) > 1e-12)
    {
        auto isListed = [&] (int index)
        { return std::any_of (listed.begin (), listed.end (), [index] (const auto& e) { return e.first == index; }); };

        for (auto& lfo : lane->CCLFO)
        {
            bool shifted = false;

            if (isListed (lfo.ai0))
            {
                lfo.t0 = std::max (0.0, lfo.t0 + delta);
                shifted = true;
            }

            if (isListed (lfo.ai1))
            {
                lfo.t1 = std::max (0.0, lfo.t1 + delta);
                shifted = true;
            }

            // One flag for both ends, so an LFO with both anchors listed moves its own points once
            // and not twice.
            if (shifted)
                for (auto& p : lfo.CGP)
                    p.t = std::max (0.0, p.t + delta);
        }
    }

    // Back into time order; the lane's LFO anchors stay on their own points (copies appended at
    // the end sort in among them).
    std::vector<int> order (points.size ());
    std::iota (order.begin (), order.end (), 0);
    std::stable_sort (order.begin (), order.end (),
                      [&points] (int a, int b) { return points[(std::size_t) a].t < points[(std::size_t) b].t; });
    std::vector<int> placeOf (points.size ());
    std::vector<AutomationPoint> sorted;
    sorted.reserve (points.size ());
    for (int k = 0; k < (int) order.size (); ++k)
    {
        // The inverse of order: it tells for each old index where the point is now, which is what
        // the anchors need.
        placeOf[(std::size_t) order[(std::size_t) k]] = k;
        sorted.push_back (points[(std::size_t) order[(std::size_t) k]]);
    }
    std::copy (sorted.begin (), sorted.end (), points.begin ());
    for (auto& lfo : lane->CCLFO)
        for (int* anchor : {&lfo.ai0, &lfo.ai1})
            if (*anchor >= 0 && *anchor < (int) placeOf.size ())
                *anchor = placeOf[(std::size_t) *anchor];

    republishCCLanesLocked ();
}

std::vector<std::pair<int, double>>
NoteSequence::duplicateCCPointsInRange (int laneId, const std::vector<std::pair<double, double>>& spans)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* lane = editLaneById (laneId);
    std::vector<std::pair<int, double>> copies;
    if (lane == nullptr)
        return copies;
    auto inSpan = [&spans] (double t) {
        // A point covered by several overlapping spans still matches just once, so it gets a
        // single copy.
        return std::any_of (spans.begin (), spans.end (),
                            [t] (const auto& s) { return s.first <= t && t <= s.second; });
    };
    auto& points = lane->CCP;
    // Only the points there when the call began; the copies go at the end, out of time order,
    // and the drag that moves them puts the lane back in order.
    const int present = (int) points.size ();
    for (int i = 0; i < present; ++i)
    {
        if (! inSpan (points[(std::size_t) i].t))
            continue;
        auto copy = points[(std::size_t) i];
        // Each copy gets a slightly later time of its own, 1e-7 for the first and 2e-7 for the
        // second, so it sorts after its original. The gap is also wider than the 1e-9 tolerance in
        // shiftCcPoints, which can therefore tell the two apart.
        copy.t += 1.0e-7 * (double) (copies.size () + 1);
        points.push_back (copy);
        // The pairs have the form shiftCcPoints takes. In a lane of five points, the first two
        // copies are listed as 5 and 6.
        copies.emplace_back ((int) points.size () - 1, copy.t);
    }
    if (! copies.empty ())
        republishCCLanesLocked ();
    return copies;
}

} // namespace quirkstave
