/*
 * Carries out the choice made in the pitch-point menu. The call operator matches the chosen id
 * against the ids set by numberItems, then either edits the pattern here or has the host open the
 * matching panel or dialog. Delete and paste take an undo snapshot first, work on fresh copies
 * from the pattern, skip pairs whose note or index no longer exists, and sync and repaint the roll
 * last. Smoothing goes through the host, while smoothPitchPointHandles does the curve arithmetic
 * on a sequence and reports which notes it wrote.
 */
#include "gui/roll/PitchPointMenuAction.h"

#include "model/CurveMath.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace quirkstave
{
namespace
{
// The result points into the given vector, so it holds only until that vector changes; null when
// no note has the id.
const NoteData* findCached (const std::vector<NoteData>& notes, int id)
{
    for (const auto& n : notes)
        if (n.id == id)
            return &n;
    return nullptr;
}

// A point's value; an end marker's is read from the curve.
double valueOf (const PitchCurve& points, size_t i)
{
    return points[i].org ? evaluatePitchCurve (points, points[i].t) : points[i].p;
}
} // namespace

void PitchPointMenuAction::numberItems (bool hasDeleteSelectedItem, bool hasLfoItem)
{
    // With a delete-selected item, h is 3: set pitch 3, timing 4, copy 5, paste 6, tune 7, smooth
    // 8, LFO 9. Without it each of these is one lower. An absent item gets -1, which no menu
    // result matches.
    deleteId = 1;
    deleteSelectedId = hasDeleteSelectedItem ? 2 : -1;
    const int h = hasDeleteSelectedItem ? 3 : 2;
    setPitchId = h;
    adjustTimingId = h + 1;
    copyId = h + 2;
    pasteId = h + 3;
    tuneId = h + 4;
    smoothId = h + 5;
    lfoId = hasLfoItem ? h + 6 : -1;
}

PitchPointMenuHost::PointSet PitchPointMenuAction::workingList (bool wholeSelection) const
{
    // Without a selection to work on, the list is just the clicked point. The set keeps pairs
    // unique and sorted by note id, then index.
    if (useSelection || wholeSelection)
        return points;
    return {{noteId, pointIndex}};
}

void PitchPointMenuAction::operator() (int result) const
{
    if (result == 0 || alive == nullptr || host == nullptr)
        return;
    auto& h = *host;
    if (result == smoothId)
        smooth (h);
    else if (result == deleteId || (deleteSelectedId >= 1 && result == deleteSelectedId))
        deletePoints (h, result == deleteSelectedId);
    else if (result == adjustTimingId)
    {
        // The timing tool works from the roll's selections, so with both empty the clicked point
        // becomes the selection first.
        if (h.selectedPoints ().empty () && h.gesturePoints ().empty ())
            h.selectedPoints ().insert ({noteId, pointIndex});
        h.showAdjustTimingForPoints ();
    }
    else if (result == setPitchId)
        h.showSetPitchPanel (points);
    else if (result == tuneId)
        h.showTuneDialogForPoints ();
    else if (lfoId >= 0 && result == lfoId)
    {
        if (lfoNoteId >= 0)
            h.showLfoDialog (lfoNoteId, lfoFirst, lfoEnd);
    }
    else if (result == copyId)
        copyPitch (h);
    else if (result == pasteId)
        pastePitch (h);
}

std::vector<int> smoothPitchPointHandles (NoteSequence& sequence, const std::vector<std::pair<int, int>>& points,
                                          bool sharp)
{
    // curves keeps each note's points as they were and edited takes the new handles. Reading only
    // from curves makes the result independent of the order of the pairs.
    std::map<int, PitchCurve> curves, edited;
    for (const auto& [id, index] : points)
    {
        juce::ignoreUnused (index);
        NoteData note;
        if (curves.count (id) == 0 && sequence.getNote (id, note))
            curves[id] = note.PP;
    }
    sequence.pushUndoSnapshot ();

    for (const auto& [id, index] : points)
    {
        // A note that wasn't found has no entry in curves, so its pairs drop out here, as do
        // indices outside the curve.
        const auto found = curves.find (id);
        if (found == curves.end () || index < 0 || index >= (int) found->second.size ())
            continue;
        const auto& curve = found->second;
        // emplace copies the curve on a note's first pair only; later pairs get the existing copy
        // and add to it.
        auto& out = edited.emplace (id, curve).first->second;
        auto& point = out[(size_t) index];
        if (sharp)
        {
            point.hix = point.hiy = point.hox = point.hoy = 0.0;
            point.broken = false;
            continue;
        }
        const size_t i = (size_t) index;
        // At either end of the curve the missing neighbour is the point itself, which gives that
        // side a handle of zero length and leaves the slope at 0.
        const size_t prev = i == 0 ? i : i - 1, next = i + 1 < curve.size () ? i + 1 : i;
        const double t = curve[i].t, v = valueOf (curve, i);
        const double tp = curve[prev].t, vp = valueOf (curve, prev);
        const double tn = curve[next].t, vn = valueOf (curve, next);
        double slope = 0.0;
        // The product is positive only when the curve rises on both sides or falls on both. At a
        // peak, a dip or a flat side the handles stay level, and the width test keeps the division
        // away from near-zero spans.
        if (prev != i && next != i && (v - vp) * (vn - v) > 0.0 && tn - tp > 1.0e-9)
            slope = (vn - vp) / (tn - tp);
        // An end marker stays a marker; it holds the curve's value where it sits.
        if (curve[i].org)
            point.p = v;
        point.broken = false;
        // For points (0, 0), (0.3, 1) and (0.9, 1.8) the slope at the middle one is 1.8 / 0.9 = 2,
        // so the handles are (-0.1, -0.2) and (0.2, 0.4), as offsets from the point.
        point.hix = -(t - tp) / 3.0;
        point.hiy = point.hix * slope;
        point.hox = (tn - t) / 3.0;
        point.hoy = point.hox * slope;
    }
    std::vector<int> changed;
    for (const auto& [id, curve] : edited)
    {
        sequence.setPitchPoints (id, curve);
        changed.push_back (id);
    }
    return changed;
}

void PitchPointMenuAction::smooth (PitchPointMenuHost& h) const
{
    const auto list = workingList (false);
    h.smoothPointHandles ({list.begin (), list.end ()}, removeSmoothing);
}

void PitchPointMenuAction::deletePoints (PitchPointMenuHost& h, bool wholeSelection) const
{
    auto& sequence = h.pattern ();
    sequence.pushUndoSnapshot ();
    const auto set = workingList (wholeSelection);
    std::vector<std::pair<int, int>> list (set.begin (), set.end ());
    // Highest index first within a note, so no deletion shifts an index still to come.
    std::sort (list.begin (), list.end (),
               [] (const auto& a, const auto& b)
               { return a.first != b.first ? a.first < b.first : a.second > b.second; });
    // Each deletion reads the note as the last one left it; all of them are published once.
    sequence.beginBatch ();
    NoteData note;
    for (const auto& [id, index] : list)
    {
        if (! sequence.getNote (id, note) || index < 0 || index >= (int) note.PP.size ())
            continue;
        const bool wasLast = index == (int) note.PP.size () - 1;
        sequence.deletePitchPoint (id, index);
        // Without its last point the note ends at the new last one, whose t is a fraction of the
        // length: length 2 with a last t of 0.75 becomes 1.5. The length never goes below 0.125.
        if (wasLast && sequence.getNote (id, note) && ! note.PP.empty ())
            sequence.setNoteLength (id, juce::jmax (0.125, note.len * note.PP.back ().t));
    }
    sequence.endBatch ();
    // Both selections hold point indices, which no longer name the same points after a deletion.
    h.selectedPoints ().clear ();
    h.gesturePoints ().clear ();
    h.syncFromModel ();
    h.repaintRoll ();
}

void PitchPointMenuAction::copyPitch (PitchPointMenuHost& h) const
{
    if (points.empty ())
        return;
    // With several points selected, the one copied has the lowest note id and, within that note,
    // the lowest index.
    const auto [id, index] = *points.begin ();
    const auto* note = findCached (h.cachedNotes (), id);
    if (note != nullptr && index >= 0 && index < (int) note->PP.size ())
        h.pitchClipboard () = note->nn + note->PP[(size_t) index].p;
}

void PitchPointMenuAction::pastePitch (PitchPointMenuHost& h) const
{
    const double clipboard = h.pitchClipboard ();
    if (clipboard < 0.0)
        return;
    auto& sequence = h.pattern ();
    sequence.pushUndoSnapshot ();
    // The clipboard is absolute and a point's p is relative to its note: 62 pasted into a note
    // with nn 57 gives p = 5. Every point keeps its own time.
    for (const auto& [id, index] : points)
    {
        NoteData note;
        if (! sequence.getNote (id, note) || index < 0 || index >= (int) note.PP.size ())
            continue;
        // Moved the way a drag moves it, so an end marker stays pinned to the last ordinary point.
        sequence.movePitchPoint (id, index, note.PP[(size_t) index].t, clipboard - note.nn);
    }
    h.syncFromModel ();
    h.repaintRoll ();
}

} // namespace quirkstave
