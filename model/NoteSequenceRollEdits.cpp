/*
 * Edits single notes for the piano roll: length, position, pitch curve, LFOs, expression lanes and
 * colours. The setters share one path: take the mutex, get a writable note from editNoteById,
 * change it, then call publishLocked so that playback sees the result. An unknown id generally
 * returns without publishing. Curve times are fractions of the note's length from 0 to 1, so a
 * change of length or a copy between notes has to convert them through beats. After pitch points
 * move, the end markers are pinned before the anchors are followed.
 */
#include "model/CurveMath.h"
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// In beats. As the lower bound for new lengths it also keeps the divisions by the new length in
// rescalePoints away from zero.
constexpr double shortestNote = 1.0 / 64.0;

// Keeps each point on its beat while the length changes. From 4 to 8 beats, t 0.5 (beat 2) becomes
// 0.25 and the handles' x halves; from 4 to 2 beats, t 0.75 (beat 3) would be 1.5 and is clamped
// to 1. Handle heights are values, not times, so they stay.
template <typename Point>
void rescalePoints (std::vector<Point>& points, double oldLength, double newLength)
{
    const double c = oldLength / newLength;
    for (auto& p : points)
    {
        p.t = std::clamp (oldLength * p.t / newLength, 0.0, 1.0);
        p.hix *= c;
        p.hox *= c;
    }
}

// Points sitting on the start (or end) of a lane with at least two points, unless an LFO of
// that lane starts (or ends) there.
struct PinnedCounts
{
    int leading = 0, trailing = 0;
};

// Has to run before a rescale, while the points still sit on the edges. type selects the lane's
// LFOs: 0 pressure, 1 slide, 2 pan. An edge where an LFO starts or ends counts as 0, so its points
// move with the LFO instead of being pulled back.
PinnedCounts countPinned (const AutomationCurve& lane, const std::vector<ExpressionLfo>& lfos, int type)
{
    PinnedCounts counts;
    if (lane.size () < 2)
        return counts;
    bool lfoAtStart = false, lfoAtEnd = false;
    for (const auto& l : lfos)
        if (l.type == type)
        {
            lfoAtStart = lfoAtStart || l.t0 <= 1e-6;
            lfoAtEnd = lfoAtEnd || l.t1 >= 0.999999;
        }
    if (! lfoAtStart)
        while (counts.leading < (int) lane.size () && lane[(size_t) counts.leading].t <= 1e-6)
            ++counts.leading;
    if (! lfoAtEnd)
        while (counts.trailing < (int) lane.size () && lane[lane.size () - 1 - (size_t) counts.trailing].t >= 0.999999)
            ++counts.trailing;
    return counts;
}

// Puts the counted points back on the edges after a rescale. When 2 beats become 4, an end point
// at 1.0 lands on 0.5, and this returns it to 1.0 so the lane again reaches the note's end.
void repin (AutomationCurve& lane, PinnedCounts counts)
{
    if (lane.size () < 2)
        return;
    for (int i = 0; i < counts.leading && i < (int) lane.size (); ++i)
        lane[(size_t) i].t = 0.0;
    for (int i = 0; i < counts.trailing && i < (int) lane.size (); ++i)
        lane[lane.size () - 1 - (size_t) i].t = 1.0;
}

void setFlatLane (AutomationCurve& lane, double value)
{
    lane.clear ();
    AutomationPoint a, b;
    a.t = 0.0, a.v = value;
    b.t = 1.0, b.v = value;
    lane.push_back (a);
    lane.push_back (b);
}

// The beat where the note's curves count as starting: the stored origin if there is one and it is
// not negative, else the note's start.
double noteOrigin (const NoteData& n) noexcept
{
    return n.hasCurveOrigin () && n.curveOriginBeat >= 0.0 ? n.curveOriginBeat : n.start;
}

// A lane of the source laid into the target's window [a, b] of source time; map turns source
// time into target time, handleScale scales the handles' x.
AutomationCurve remapLaneIntoWindow (const AutomationCurve& source, double a, double b, double origin, double length,
                                     double targetOrigin, double targetLength)
{
    // A lane of fewer than two points has no segment to cut, so it is passed on as it is.
    if (source.size () < 2)
        return source;
    // Goes through beats: with a source at beat 0 and a target at beat 2, both 4 long, source time
    // 0.5 is beat 2 and maps to 0, and source time 1.0 maps to 0.5.
    auto map = [&] (double t) { return (t * length + origin - targetOrigin) / targetLength; };
    const double handleScale = length / targetLength;
    std::vector<AutomationPoint> work (source.begin (), source.end ());
    // Splitting at the window's edges first puts points exactly there, so dropping what lies
    // outside leaves the curve inside its shape. An edge outside the source needs no cut.
    if (a > 1e-9 && a < 1.0 - 1e-9)
        splitAutomationCurveAt (work, a);
    if (b > 1e-9 && b < 1.0 - 1e-9)
        splitAutomationCurveAt (work, b);

    AutomationCurve out;
    for (auto p : work)
    {
        const double t = map (p.t);
        // The small tolerance keeps points that rounding pushed just past an edge; the clamp below
        // puts them back on it.
        if (t < -1e-9 || t > 1.000000001)
            continue;
        p.t = std::clamp (t, 0.0, 1.0);
        p.hix *= handleScale;
        p.hox *= handleScale;
        out.push_back (p);
    }
    auto plain = [] (double t, double v)
    {
        AutomationPoint p;
        p.t = t, p.v = v;
        return p;
    };
    // If the window begins inside or after the source and no point landed on 0, the source's value
    // there is added. The same goes for the end, but only when the source goes on past it;
    // otherwise the lane may stop before 1.
    if (a > 1e-9 && (out.empty () || out.front ().t > 1e-9))
        out.insert (out.begin (), plain (0.0, evaluateUnitCurve (source, std::clamp (a, 0.0, 1.0))));
    if (b < 0.999999999 && (out.empty () || out.back ().t < 0.999999999))
        out.push_back (plain (1.0, evaluateUnitCurve (source, std::clamp (b, 0.0, 1.0))));
    std::stable_sort (out.begin (), out.end (), [] (const auto& x, const auto& y) { return x.t < y.t; });
    // Too little of the source overlaps the window. The lane becomes two points with the source's
    // values at the clamped edges, so a target wholly after the source holds the source's last
    // value throughout.
    if (out.size () < 2)
    {
        out.clear ();
        out.push_back (plain (0.0, evaluateUnitCurve (source, std::clamp (a, 0.0, 1.0))));
        out.push_back (plain (1.0, evaluateUnitCurve (source, std::clamp (std::min (b, 1.0), 0.0, 1.0))));
    }
    // Nothing lies before the first point or after the last, so their outward handles are cleared.
    out.front ().hix = out.front ().hiy = 0.0;
    out.back ().hox = out.back ().hoy = 0.0;
    return out;
}
} // namespace

void NoteSequence::removeNote (int id)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    // Ids are unique within a sequence (setNotes and every insert keep them so).
    if (const int index = indexOfNote (id); index >= 0)
        notes.erase (notes.begin () + index);
    // Publishes even when the id was not found.
    publishLocked ();
}

// Changes the length while the curves keep their beats, so a longer note gains room at its end
// instead of stretching. The old length is needed for all rescaling, which is why len is written
// last. A length that is not finite becomes the shortest note.
void NoteSequence::setNoteLength (int id, double length)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);
    if (note == nullptr)
        return;
    const double old = note->len;
    const auto pinPressure = countPinned (note->PressP, note->ExprLFO, 0);
    const auto pinSlide = countPinned (note->SlideP, note->ExprLFO, 1);
    const auto pinPan = countPinned (note->PanP, note->ExprLFO, 2);
    const double fresh = std::isfinite (length) ? std::max (length, shortestNote) : shortestNote;

    // A note of almost no length gives no usable ratio, so its curves are left alone and only the
    // length changes.
    if (old > 1e-4)
    {
        const double c = old / fresh;
        // The chop's range is rescaled only while both ra0 and ra1 are negative.
        if (note->hasChop && note->Chop.ra0 < 0 && note->Chop.ra1 < 0)
        {
            note->Chop.rs = std::clamp (note->Chop.rs * c, 0.0, 1.0);
            note->Chop.re = std::clamp (note->Chop.re * c, 0.0, 1.0);
        }
        rescalePoints (note->PP, old, fresh);
        // A lane the user has not edited is not rescaled but reset to a flat line over the whole
        // new length, at 1.0 for pressure and 0.5 for slide and pan.
        auto lane = [&] (AutomationCurve& points, bool edited, double flat)
        {
            if (edited)
                rescalePoints (points, old, fresh);
            else
                setFlatLane (points, flat);
        };
        lane (note->PressP, note->prEd, 1.0);
        lane (note->SlideP, note->slEd, 0.5);
        lane (note->PanP, note->paEd, 0.5);
        // The LFO's span is converted like the points: from 2 to 4 beats, a span of 0.5 to 1.0
        // becomes 0.25 to 0.5, the same beats as before.
        for (auto& l : note->LFO)
        {
            l.t0 = std::clamp (l.t0 * c, 0.0, 1.0);
            l.t1 = std::clamp (l.t1 * c, 0.0, 1.0);
            rescalePoints (l.GP, old, fresh);
        }
        for (auto& l : note->ExprLFO)
        {
            l.t0 = std::clamp (l.t0 * c, 0.0, 1.0);
            l.t1 = std::clamp (l.t1 * c, 0.0, 1.0);
            rescalePoints (l.EAP, old, fresh);
        }
    }
    repin (note->PressP, pinPressure);
    repin (note->SlideP, pinSlide);
    repin (note->PanP, pinPan);
    note->followAnchors ();
    note->len = fresh;
    publishLocked ();
}

// Leaves all curve times alone, so the curves stretch with the note: a point at 0.5 of a 2 beat
// note moves from beat 1 to beat 2 when the length becomes 4.
void NoteSequence::setNoteLengthOnly (int id, double length)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (auto* note = editNoteById (id))
    {
        note->len = std::isfinite (length) ? std::max (length, shortestNote) : shortestNote;
        publishLocked ();
    }
}

void NoteSequence::moveNote (int id, int noteNumber, double start)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);
    if (note == nullptr)
        return;
    // Both start at 0 so that the note's own pitch counts along with the curve's offsets.
    double lowest = 0.0, highest = 0.0;
    for (const auto& p : note->PP)
        lowest = std::min (lowest, p.p), highest = std::max (highest, p.p);
    // The note number is limited so that the pitch points stay within 0 to 127 too. With a highest
    // offset of 12, hi is 115, and a drag to 120 stops at 115; with a lowest of -7, the note stops
    // at 7.
    const int lo = std::clamp ((int) std::ceil (-lowest), 0, 127);
    const int hi = std::clamp ((int) std::floor (127.0 - highest), 0, 127);
    // A curve that spans more than the whole range makes lo larger than hi. Ordering the two keeps
    // std::clamp's precondition, which would otherwise be undefined behaviour.
    note->nn = std::clamp (std::clamp (noteNumber, 0, 127), std::min (lo, hi), std::max (lo, hi));
    note->start = start > 0.0 ? start : 0.0; // also a start that is not a number
    publishLocked ();
}

void NoteSequence::setNoteFineTune (int id, double semitones)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (auto* note = editNoteById (id))
    {
        // Limited to half a semitone either way; a value that is not finite resets the tuning to
        // 0.
        note->mp = std::isfinite (semitones) ? std::clamp (semitones, -0.5, 0.5) : 0.0;
        publishLocked ();
    }
}

void NoteSequence::setNoteReleaseVelocity (int id, int velocity)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (auto* note = editNoteById (id))
    {
        note->relVel = std::clamp (velocity, 0, 127);
        publishLocked ();
    }
}

void NoteSequence::setNoteGhost (int id, bool ghosted)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (auto* note = editNoteById (id))
    {
        note->ghosted = ghosted;
        publishLocked ();
    }
}

// The set replaces the whole solo state: notes not in it lose the flag, and an empty set clears
// every solo.
void NoteSequence::setSoloNotes (const std::set<int>& ids)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    for (int i = 0; i < (int) notes.size (); ++i)
    {
        const bool solo = ids.count (notes[(size_t) i]->id) != 0;
        // Only notes whose flag flips are opened for editing, so the others can go on sharing
        // their pieces with earlier snapshots.
        if (notes[(size_t) i]->solo != solo)
            if (auto* note = editNoteById (notes[(size_t) i]->id))
                note->solo = solo;
    }
    publishLocked ();
}

void NoteSequence::addToPitchPoints (int id, double semitones)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);
    if (note == nullptr || ! std::isfinite (semitones))
        return;
    note->shiftPitchCurve (semitones);
    publishLocked ();
}

void NoteSequence::setPitchPointHandle (int id, int pointIndex, bool inHandle, double x, double y)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);
    // A value that is not finite is refused as a whole, so the point keeps its old handle.
    if (note == nullptr || pointIndex < 0 || pointIndex >= (int) note->PP.size () || ! std::isfinite (x)
        || ! std::isfinite (y))
        return;
    auto& p = note->PP[(size_t) pointIndex];
    (inHandle ? p.hix : p.hox) = x;
    (inHandle ? p.hiy : p.hoy) = y;
    publishLocked ();
}

void NoteSequence::setPitchPointHandles (int id, int pointIndex, double hix, double hiy, double hox, double hoy)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);
    if (note == nullptr || pointIndex < 0 || pointIndex >= (int) note->PP.size ()
        || ! (std::isfinite (hix) && std::isfinite (hiy) && std::isfinite (hox) && std::isfinite (hoy)))
        return;
    auto& p = note->PP[(size_t) pointIndex];
    p.hix = hix, p.hiy = hiy, p.hox = hox, p.hoy = hoy;
    publishLocked ();
}

void NoteSequence::movePitchPointClamped (int id, int pointIndex, double time, double semitones)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);
    if (note == nullptr || pointIndex < 0 || pointIndex >= (int) note->PP.size () || ! std::isfinite (time)
        || ! std::isfinite (semitones))
        return;
    auto& points = note->PP;
    const auto i = (size_t) pointIndex;
    // The point stays 0.001 away from its neighbours, so it cannot pass them and indices stay
    // valid. Between points at 0.2 and 0.5, a time of 0.7 gives 0.499. The first and last points
    // may go as far as 0 and 1.
    const double lower = i > 0 ? points[i - 1].t + 0.001 : 0.0;
    const double upper = i + 1 < points.size () ? points[i + 1].t - 0.001 : 1.0;
    points[i].t = time < lower ? lower : time > upper ? upper : time;
    points[i].p = semitones;
    note->pinEndMarkers ();
    note->followAnchors ();
    publishLocked ();
}

// Moves several points at once. Moved points may pass each other but not their unmoved neighbours,
// apart from org points on the right. The curve is then sorted again and the LFO anchors follow
// the new indices.
void NoteSequence::movePitchPoints (int id, const std::vector<PitchPointMove>& moves)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);
    if (note == nullptr || note->PP.empty ())
        return;
    auto& points = note->PP;
    const int n = (int) points.size ();
    // All moved points are marked before any is placed, because the bounds below must come from
    // unmoved points only. That also makes the result independent of the order of the moves; if an
    // index occurs twice, the last move wins.
    std::vector<bool> moved ((size_t) n, false);
    bool any = false;
    for (const auto& m : moves)
        if (m.index >= 0 && m.index < n && std::isfinite (m.time) && std::isfinite (m.offset))
            moved[(size_t) m.index] = any = true;
    if (! any)
        return;
    for (const auto& m : moves)
    {
        if (m.index < 0 || m.index >= n || ! std::isfinite (m.time) || ! std::isfinite (m.offset))
            continue;
        double lower = 0.0, upper = 1.0;
        for (int k = m.index - 1; k >= 0; --k)
            if (! moved[(size_t) k])
            {
                lower = points[(size_t) k].t + 0.001;
                break;
            }
        // Points flagged org do not limit a move to the right, so the search goes on to the next
        // ordinary point, or up to 1.0 if there is none.
        for (int k = m.index + 1; k < n; ++k)
            if (! moved[(size_t) k] && ! points[(size_t) k].org)
            {
                upper = points[(size_t) k].t - 0.001;
                break;
            }
        auto& p = points[(size_t) m.index];
        // If the bounds cross, the lower one wins for times below it.
        p.t = m.time < lower ? lower : std::min (upper, m.time);
        p.p = m.offset;
    }
    std::vector<int> order ((size_t) n);
    for (int k = 0; k < n; ++k)
        order[(size_t) k] = k;
    // Stable, so points at the same time keep their order.
    std::stable_sort (order.begin (), order.end (),
                      [&] (int a, int b) { return points[(size_t) a].t < points[(size_t) b].t; });
    PitchCurve sorted;
    sorted.reserve ((size_t) n);
    // For each old index, where the point now sits. Times 0.6, 0.4, 0.9 sort to order 1, 0, 2, so
    // old point 0 is now at 1 and old point 1 at 0.
    std::vector<int> oldToNew ((size_t) n);
    for (int k = 0; k < n; ++k)
    {
        sorted.push_back (points[(size_t) order[(size_t) k]]);
        oldToNew[(size_t) order[(size_t) k]] = k;
    }
    points = std::move (sorted);
    // LFO anchors name points by index, so they are translated before followAnchors reads them;
    // otherwise an LFO would follow a different point.
    note->remapLfoAnchorIndices (oldToNew);
    note->pinEndMarkers ();
    note->followAnchors ();
    publishLocked ();
}

void NoteSequence::setPitchPointHandlesBroken (int id, int pointIndex, bool broken)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);
    // A flag that already has the wanted value publishes nothing.
    if (note != nullptr && pointIndex >= 0 && pointIndex < (int) note->PP.size ()
        && note->PP[(size_t) pointIndex].broken != broken)
    {
        note->PP[(size_t) pointIndex].broken = broken;
        publishLocked ();
    }
}

void NoteSequence::ensurePitchStartPoint (int id)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);
    // Only an empty curve gets a point, so calling this again changes nothing.
    if (note == nullptr || ! note->PP.empty ())
        return;
    note->PP.push_back (PitchPoint{});
    note->reanchorByTime ();
    publishLocked ();
}

namespace
{
// Moves the note number by k and takes k off every pitch offset, LFO pitches included, so the
// sounding pitch is unchanged. With k = 2, note 60 with offsets 2 and 5 becomes note 62 with
// offsets 0 and 3.
void shiftPitch (NoteData& note, int k)
{
    note.nn += k;
    for (auto& p : note.PP)
        p.p -= k;
    for (auto& l : note.LFO)
    {
        l.p0 -= k, l.p1 -= k;
        for (auto& p : l.GP)
            p.p -= k;
    }
}
} // namespace

// Takes the curve's value at time 0, rounded to whole semitones, into the note number; any
// remaining fraction stays in the curve. Returns false, with nothing changed, when the shift is 0
// or would leave 0 to 127.
bool NoteSequence::rebaseNoteOnFirstPoint (int id)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    const int index = indexOfNote (id);
    if (index < 0 || notes[(size_t) index]->PP.empty ())
        return false;
    const int k = (int) std::lround (evaluatePitchCurve (notes[(size_t) index]->PP, 0.0));
    const int target = notes[(size_t) index]->nn + k;
    if (k == 0 || target < 0 || target > 127)
        return false;
    shiftPitch (*editNoteById (id), k);
    publishLocked ();
    return true;
}

void NoteSequence::rebaseNoteOnFirstPointClamped (int id)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    const int index = indexOfNote (id);
    if (index < 0 || notes[(size_t) index]->PP.empty ())
        return;
    const auto& note = *notes[(size_t) index];
    const int k = (int) std::lround (note.PP.front ().p);
    // Shifts as far as the range allows instead of refusing. Note 125 with a first point at 5 aims
    // for 130, so d is 2: the note becomes 127 and the point keeps an offset of 3.
    const int d = std::clamp (note.nn + k, 0, 127) - note.nn;
    if (k == 0 || d == 0)
        return;
    shiftPitch (*editNoteById (id), d);
    publishLocked ();
}

void NoteSequence::setNoteColours (int id, std::uint32_t colourA, std::uint32_t colourB)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (auto* note = editNoteById (id))
    {
        note->hasCustomColours = true;
        note->colA = colourA, note->colB = colourB;
        // Old gradient stops are removed, so only the two colours given here remain, and the note
        // no longer follows the theme.
        note->colStops.clear ();
        note->desDef = false;
        publishLocked ();
    }
}

void NoteSequence::setNoteGradient (int id, std::vector<ColourStop> stops)
{
    if (stops.empty ())
        return;
    // Sorted before the lock is taken, which keeps the time under the mutex short. Stops at the
    // same position keep their order.
    std::stable_sort (stops.begin (), stops.end (),
                      [] (const auto& a, const auto& b) { return a.position < b.position; });
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (auto* note = editNoteById (id))
    {
        note->hasCustomColours = true;
        // Has to come before the next line, which may move the stops away. Up to two stops are
        // held by the two colours alone, so the list is kept only from three on.
        note->colA = stops.front ().colour, note->colB = stops.back ().colour;
        note->colStops = stops.size () >= 3 ? std::move (stops) : std::vector<ColourStop> ();
        note->desDef = false;
        publishLocked ();
    }
}

void NoteSequence::setNoteDesignDefault (int id, bool followsTheme)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (auto* note = editNoteById (id))
    {
        note->desDef = followsTheme;
        publishLocked ();
    }
}

void NoteSequence::setNoteExpressionColour (int id, int source, int gradientIndex)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (auto* note = editNoteById (id))
    {
        note->exprCol = source;
        note->exprGrad = gradientIndex;
        publishLocked ();
    }
}

void NoteSequence::setNoteDesignVector (int id, std::vector<ColourStop> stops)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (auto* note = editNoteById (id))
    {
        note->ExprGS = std::move (stops);
        // -1 deselects any gradient index, as the note now has stops of its own.
        note->exprGrad = -1;
        publishLocked ();
    }
}

void NoteSequence::setNoteExpressionCcLane (int id, int laneId)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (auto* note = editNoteById (id))
    {
        note->exprCCLane = laneId;
        publishLocked ();
    }
}

void NoteSequence::setNoteExpressionWidth (int id, int source, int ccLane, int range, bool invert)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (auto* note = editNoteById (id))
    {
        note->wSrc = source;
        note->wCC = ccLane;
        // Only the range is limited here; source and lane are stored as given.
        note->wRng = std::clamp (range, 0, 2);
        note->wInv = invert;
        publishLocked ();
    }
}

void NoteSequence::setNoteThickness (int id, float width)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (auto* note = editNoteById (id))
    {
        note->lineW = width;
        publishLocked ();
    }
}

void NoteSequence::setNotePointColour (int id, std::uint32_t colour)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (auto* note = editNoteById (id))
    {
        note->hasPointColour = true;
        note->ptCol = colour;
        publishLocked ();
    }
}

void NoteSequence::clearNotePointColour (int id)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (auto* note = editNoteById (id))
    {
        // Only the flag is cleared; the colour value stays stored.
        note->hasPointColour = false;
        publishLocked ();
    }
}

// With stretch, the curves are copied in fractions of the length, so they fit the target whatever
// its length, and the pitch curve, pitch LFOs and chop come along. Without it, only the expression
// lanes and their LFOs are taken, from the beats the two notes share.
void NoteSequence::copyExpressionFrom (int id, const NoteData& source, bool stretch)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);
    if (note == nullptr)
        return;
    if (stretch)
    {
        note->PP = source.PP;
        note->LFO = source.LFO;
        note->PressP = source.PressP, note->SlideP = source.SlideP, note->PanP = source.PanP;
        note->prEd = source.prEd, note->slEd = source.slEd, note->paEd = source.paEd;
        note->ExprLFO = source.ExprLFO;
        note->hasChop = source.hasChop;
        note->Chop = source.Chop;
        publishLocked ();
        return;
    }

    const double d = noteOrigin (source), e = std::max (source.len, 1e-9);
    const double f = noteOrigin (*note), g = std::max (note->len, 1e-9);
    // The target's start and end in source time. For a source at beat 0 with length 4 and a target
    // at beat 2 with length 1, a is 0.5 and b is 0.75, and map takes these to 0 and 1.
    const double a = (f - d) / e, b = (g + f - d) / e;
    auto map = [&] (double t) { return (t * e + d - f) / g; };

    auto lane = [&] (const AutomationCurve& from, bool edited, AutomationCurve& to, bool& toEdited)
    {
        // A lane not edited in the source leaves the target's own lane as it is.
        if (! edited)
            return;
        to = remapLaneIntoWindow (from, a, b, d, e, f, g);
        toEdited = true;
    };
    lane (source.PressP, source.prEd, note->PressP, note->prEd);
    lane (source.SlideP, source.slEd, note->SlideP, note->slEd);
    lane (source.PanP, source.paEd, note->PanP, note->paEd);

    std::vector<ExpressionLfo> kept;
    for (const auto& l : source.ExprLFO)
    {
        const double lo = std::clamp (map (l.t0), 0.0, 1.0), hi = std::clamp (map (l.t1), 0.0, 1.0);
        // The LFO lies outside the target or barely touches it, so it is dropped.
        if (hi - lo < 1e-6)
            continue;
        ExpressionLfo part = l;
        double partStart = l.t0;
        // Cuts off what lies before the window, so the wave goes on from where it is at that beat.
        // In the example above, an LFO from 0.25 to 0.625 is cut at 0.5 and ends up at 0 to 0.5 of
        // the target.
        if (a > l.t0 + 1e-6 && a < l.t1 - 1e-6)
        {
            part = part.splitAt (a, 1.0, 1.0).second;
            // The kept part is cut again in source time below, so it is given its span there.
            part.t0 = partStart = a;
            part.t1 = l.t1;
        }
        if (b > partStart + 1e-6 && b < l.t1 - 1e-6)
            part = part.splitAt (b, 1.0, 1.0).first;
        // Only now does the span change to target time; the cuts above compare in source time.
        part.t0 = lo, part.t1 = hi;
        part.ai0 = part.ai1 = -1;

        std::vector<AutomationPoint> rendered (l.EAP.begin (), l.EAP.end ());
        // As with the lanes, points are set on the window's edges first, so the part kept between
        // lo and hi has its shape up to the cut.
        if (a > 1e-9 && a < 1.0 - 1e-9)
            splitAutomationCurveAt (rendered, a);
        if (b > 1e-9 && b < 1.0 - 1e-9)
            splitAutomationCurveAt (rendered, b);
        part.EAP.clear ();
        for (auto p : rendered)
        {
            const double t = map (p.t);
            if (t < lo - 1e-9 || t > hi + 1e-9)
                continue;
            p.t = std::clamp (t, lo, hi);
            p.hix *= e / g;
            p.hox *= e / g;
            part.EAP.push_back (p);
        }
        kept.push_back (std::move (part));
    }
    // Replaces the target's expression LFOs outright, even when none of the source's reach it.
    note->ExprLFO = std::move (kept);
    publishLocked ();
}

void NoteSequence::setPitchLfoCycles (int id, int lfoIndex, double cycles)
{
    // This and the setters below only supply the change; editPitchLfo does the lookup, locking and
    // publishing. It runs the function before returning, so capturing a curve by reference is
    // enough.
    editPitchLfo (id, lfoIndex, [cycles] (PitchLfo& l) { l.cy = cycles; });
}

void NoteSequence::setPitchLfoDepth (int id, int lfoIndex, double depth)
{
    editPitchLfo (id, lfoIndex, [depth] (PitchLfo& l) { l.dp = depth; });
}

void NoteSequence::setPitchLfoShapeCurve (int id, int lfoIndex, const AutomationCurve& points)
{
    editPitchLfo (id, lfoIndex, [&points] (PitchLfo& l) { l.SP = points; });
}

void NoteSequence::setPitchLfoDepthCurve (int id, int lfoIndex, const AutomationCurve& points)
{
    editPitchLfo (id, lfoIndex, [&points] (PitchLfo& l) { l.DP = points; });
}

void NoteSequence::setPitchLfoRateCurve (int id, int lfoIndex, const AutomationCurve& points)
{
    editPitchLfo (id, lfoIndex, [&points] (PitchLfo& l) { l.EP = points; });
}

void NoteSequence::setPitchLfoSpeedAnchor (int id, int lfoIndex, int anchor)
{
    editPitchLfo (id, lfoIndex, [anchor] (PitchLfo& l) { l.sa = anchor; });
}

// Runs edit with the mutex held, so the function should do no more than change the LFO it is
// given. A bad id or index returns without calling it.
void NoteSequence::editPitchLfo (int id, int lfoIndex, const std::function<void (PitchLfo&)>& edit)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);
    if (note == nullptr || lfoIndex < 0 || lfoIndex >= (int) note->LFO.size ())
        return;
    edit (note->LFO[(size_t) lfoIndex]);
    publishLocked ();
}

} // namespace quirkstave
