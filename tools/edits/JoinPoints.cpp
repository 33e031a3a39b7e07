/*
 * Joins selected pitch points in one of three ways, chosen by joinSelectedPoints. Points of a
 * single note are averaged into one point; the last point of one note and the first of another are
 * fused, which turns both notes into one; otherwise only the ids of the notes are returned for the
 * caller to join. The first two ways push an undo snapshot before they edit, the third leaves the
 * sequence unchanged. The outcome names the path taken and the points to select afterwards.
 */
#include "tools/edits/JoinPoints.h"
#include "tools/edits/JoinNotes.h"

#include <algorithm>
#include <map>

namespace quirkstave
{

// A final point with org set does not count when another precedes it: of four points the last
// index is then 2. A lone point counts in either case, giving 0.
int effectiveLastPoint (const NoteData& note) noexcept
{
    const int count = (int) note.PP.size ();

    if (count == 0)
        return -1;

    return count >= 2 && note.PP.back ().org ? count - 2 : count - 1;
}

namespace
{
double exactPitch (const NoteData& n) noexcept
{
    return n.nn + n.mp;
}

// Unlike mapIntoJoined in the note join it does not clamp t, so carryLfos does that itself for LFO
// points. The raise brings pitches of B to A's base pitch.
PitchPoint mapPoint (PitchPoint p, const NoteData& n, double joinedStart, double joinedLength, double raise)
{
    const double scale = n.len / joinedLength;
    p.t = (n.start + n.len * p.t - joinedStart) / joinedLength;
    p.p += raise;
    p.hix *= scale;
    p.hox *= scale;
    return p;
}

// Makes one note of A and B, with a single point midway in time and pitch in place of A's point e
// and B's first point. Needs e to be a valid index in A and B to have at least one point;
// joinSelectedPoints checks both.
void bridge (NoteSequence& sequence, const NoteData& A, int e, const NoteData& B, PointJoinOutcome& outcome)
{
    outcome.path = PointJoinOutcome::Path::bridge;
    sequence.pushUndoSnapshot ();

    const double joinedStart = A.start;
    const double joinedLength = B.start + B.len - A.start;

    if (! (joinedLength > 0.0))
        return;

    // With A at 0, length 2, pitch 60 and its point at t 1, and B at 3, length 1, pitch 64 and its
    // point at t 0, both with p 0, the beats are 2 and 3. M is 2.5, so mid lands at t 2.5 / 4 =
    // 0.625 with p (4 + 0 + 0) / 2 = 2.
    const double beatA = A.start + A.len * A.PP[(std::size_t) e].t;
    const double beatB = B.start + B.len * B.PP.front ().t;
    const double M = (beatA + beatB) / 2.0;
    const double offsetB = exactPitch (B) - exactPitch (A);
    PitchPoint mid;
    mid.t = (M - joinedStart) / joinedLength;
    mid.p = (offsetB + B.PP.front ().p + A.PP[(std::size_t) e].p) / 2.0;

    // Baking changes these copies, and the lanes below must be read from them rather than from A
    // and B.
    std::vector<NoteData> copies{A, B};
    auto layers = mergeJoinLayers (copies, joinedLength, outcome.baked);

    NoteData joined;
    joined.nn = A.nn;
    joined.mp = std::clamp (A.mp, -0.5, 0.5);
    joined.start = joinedStart;
    joined.len = joinedLength;

    // A's points from e on and B's first point are left out. In the order added, mid has index e
    // and B's point i has index e + i, which carryLfos relies on.
    for (int i = 0; i < e; ++i)
        joined.PP.push_back (mapPoint (A.PP[(std::size_t) i], A, joinedStart, joinedLength, 0.0));

    joined.PP.push_back (mid);

    for (std::size_t i = 1; i < B.PP.size (); ++i)
        joined.PP.push_back (mapPoint (B.PP[i], B, joinedStart, joinedLength, offsetB));

    sortPointsByTime (joined.PP);

    AutomationCurve* lanes[] = {&joined.PressP, &joined.SlideP, &joined.PanP};
    bool* edited[] = {&joined.prEd, &joined.slEd, &joined.paEd};

    for (int lane = 0; lane < 3; ++lane)
    {
        auto points = joinedLanePoints (copies, lane, joinedStart, joinedLength);

        if (! points.empty ())
        {
            *lanes[lane] = std::move (points);
            *edited[lane] = true;
        }
    }

    joined.ExprLayer = std::move (layers);
    joined.vel = A.vel;
    joined.applyVelocityLayer ();
    joined.relVel = B.relVel;
    joined.hasCustomColours = A.hasCustomColours;
    joined.colA = A.colA;
    joined.colB = A.colB;
    joined.colStops = A.colStops;
    joined.och = A.och;
    joined.lineW = A.lineW;
    joined.hasPointColour = A.hasPointColour;
    joined.ptCol = A.ptCol;
    joined.exprCol = A.exprCol;
    joined.exprGrad = A.exprGrad;
    joined.ExprGS = A.ExprGS;
    joined.exprCCLane = A.exprCCLane;
    joined.wSrc = A.wSrc;
    joined.wCC = A.wCC;
    joined.wRng = A.wRng;
    joined.wInv = A.wInv;

    auto carryLfos = [&] (const NoteData& n, double raise, bool isB)
    {
        for (auto lfo : n.LFO)
        {
            lfo.t0 = std::clamp ((n.start + n.len * lfo.t0 - joinedStart) / joinedLength, 0.0, 1.0);
            lfo.t1 = std::clamp ((n.start + n.len * lfo.t1 - joinedStart) / joinedLength, 0.0, 1.0);
            lfo.p0 += raise;
            lfo.p1 += raise;

            for (auto& p : lfo.GP)
            {
                p = mapPoint (p, n, joinedStart, joinedLength, raise);
                p.t = std::clamp (p.t, 0.0, 1.0);
            }

            // Negative indices stay as they are. With e at 3, A's 0 to 2 are kept, its 3 and 4
            // both become 3, the midpoint, and B's 2 becomes 5.
            for (int* index : {&lfo.ai0, &lfo.ai1})
                if (*index >= 0)
                    *index = isB ? *index + e : std::min (*index, e);

            joined.LFO.push_back (std::move (lfo));
        }
    };

    carryLfos (A, 0.0, false);
    carryLfos (B, offsetB, true);

    const int lastIndex = (int) joined.PP.size () - 1;

    for (auto& lfo : joined.LFO)
    {
        lfo.ai0 = std::min (lfo.ai0, lastIndex);
        lfo.ai1 = std::min (lfo.ai1, lastIndex);
    }

    NoteSequence::ScopedEdit edit (sequence);
    edit.removeNotes ({A.id, B.id});
    // Passed without a move because joined.PP is read again below.
    outcome.joinedId = edit.addNote (joined);
    edit.publish ();

    // The points were sorted after mid was added, so it is looked up by time.
    for (std::size_t i = 0; i < joined.PP.size (); ++i)
        if (std::abs (joined.PP[i].t - mid.t) <= 0.001)
        {
            outcome.selectedPoints.insert ({outcome.joinedId, (int) i});
            break;
        }
}

void mergeWithinNotes (NoteSequence& sequence, const std::map<int, std::vector<int>>& byNote, PointJoinOutcome& outcome)
{
    outcome.path = PointJoinOutcome::Path::merge;
    sequence.pushUndoSnapshot ();

    for (const auto& [id, listed] : byNote)
    {
        if (listed.size () < 2)
            continue;

        auto indices = listed;
        std::sort (indices.begin (), indices.end ());
        NoteSequence::ScopedEdit edit (sequence);
        auto* note = edit.findNoteForEdit (id);

        // Indices that no longer fit the note leave it unchanged, since one bad index would spoil
        // both the average and the erasing.
        if (note == nullptr || indices.front () < 0 || indices.back () >= (int) note->PP.size ())
            continue;

        double t = 0.0, p = 0.0;

        // Points at t 0.2 with p 0 and t 0.6 with p 4 average to t 0.4 with p 2.
        for (const int i : indices)
        {
            t += note->PP[(std::size_t) i].t;
            p += note->PP[(std::size_t) i].p;
        }

        t /= (double) indices.size ();
        p /= (double) indices.size ();

        // Erases from the highest index down, so the lower ones stay valid.
        for (auto it = indices.rbegin (); it != indices.rend (); ++it)
            note->PP.erase (note->PP.begin () + *it);

        // Unselected points lying between the merged ones remain, so the place is found by time
        // among what is left.
        const auto position =
            std::count_if (note->PP.begin (), note->PP.end (), [t] (const PitchPoint& pt) { return pt.t <= t; });
        // Takes only time and pitch from the merged points; their handles are not carried over.
        PitchPoint merged;
        merged.t = t;
        merged.p = p;
        note->PP.insert (note->PP.begin () + position, merged);
        note->reanchorByTime ();
        note->followAnchors ();
        edit.publish ();
        outcome.selectedPoints.insert ({id, (int) position});
    }
}
} // namespace

PointJoinOutcome joinSelectedPoints (NoteSequence& sequence, const std::set<std::pair<int, int>>& selectedPoints,
                                     bool smartVoices)
{
    PointJoinOutcome outcome;

    // The set holds pairs of note id and point index, so one point cannot count twice.
    if (selectedPoints.size () < 2)
        return outcome;

    std::map<int, std::vector<int>> byNote;

    for (const auto& [id, index] : selectedPoints)
        byNote[id].push_back (index);

    if (byNote.size () == 1)
    {
        mergeWithinNotes (sequence, byNote, outcome);
        return outcome;
    }

    // The points lie in two different notes here, as a single note was handled above.
    if (! smartVoices && selectedPoints.size () == 2)
    {
        const auto first = *selectedPoints.begin ();
        const auto second = *std::next (selectedPoints.begin ());
        NoteData x, y;

        if (sequence.getNote (first.first, x) && sequence.getNote (second.first, y))
        {
            // Both readings may hold; the note with the smaller id (the first pair) is then A.
            if (first.second == effectiveLastPoint (x) && first.second >= 0 && second.second == 0 && ! y.PP.empty ())
            {
                bridge (sequence, x, first.second, y, outcome);
                return outcome;
            }

            // The same test with the roles swapped: the second point ends its note and the first
            // one begins the other.
            if (second.second == effectiveLastPoint (y) && second.second >= 0 && first.second == 0 && ! x.PP.empty ())
            {
                bridge (sequence, y, second.second, x, outcome);
                return outcome;
            }
        }
    }

    // Also reached when one of the two notes could not be fetched.
    outcome.path = PointJoinOutcome::Path::joinNotes;

    for (const auto& entry : byNote)
        outcome.notesToJoin.insert (entry.first);

    return outcome;
}

} // namespace quirkstave
