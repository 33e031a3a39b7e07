/*
 * Edits whole notes and their timing: adding, replacing, clearing, velocity, chop, link groups,
 * lane values and time scaling. The public methods take the mutex, change the shared notes through
 * edit() or editNoteById, and finish with publishLocked, so a caller that already holds the mutex
 * needs ScopedEdit instead. Batches count their nesting in batchDepth, and the outermost end
 * issues a pending publication.
 */
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace quirkstave
{

namespace
{
// Scales the distance from origin and stops at zero: time 4 with origin 2 and factor 0.5 gives 3,
// while time 1 with origin 2 and factor 4 would give -2 and becomes 0.
double mapTime (double time, double origin, double factor) noexcept
{
    return std::max (0.0, (time - origin) * factor + origin);
}

void scaleLaneCurve (AutomationCurve& curve, double origin, double factor)
{
    for (auto& p : curve)
    {
        p.t = mapTime (p.t, origin, factor);
        // These are scaled without the origin, being treated as distances rather than positions.
        p.hix *= factor;
        p.hox *= factor;
    }
}
} // namespace

int NoteSequence::addNote (NoteData note)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    const int id = appendNewNote (std::move (note));
    publishLocked ();
    return id;
}

int NoteSequence::addNoteAt (int pitch, double start, double length)
{
    NoteData note;
    note.nn = pitch;
    note.start = start;
    note.len = length;
    return addNote (std::move (note));
}

// Erases the old notes and appends the new ones at the end under one lock and one publication. The
// given notes are changed in place, so the caller finds the new ids and filled-in curves in its
// own vector.
std::set<int> NoteSequence::replaceNotesById (const std::set<int>& idsToRemove, std::vector<NoteData>& newNotes)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    notes.erase (std::remove_if (notes.begin (), notes.end (),
                                 [&] (const SharedNote& n) { return idsToRemove.count (n->id) != 0; }),
                 notes.end ());

    std::set<int> newIds;

    for (auto& note : newNotes)
    {
        note.id = nextNoteId++;
        fillDefaultCurves (note);
        newIds.insert (note.id);
        notes.emplace_back (note);
    }

    publishLocked ();
    return newIds;
}

void NoteSequence::setNotes (const std::vector<NoteData>& newNotes)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    SharedNotes replacement;
    replacement.reserve (newNotes.size ());
    std::unordered_set<int> seen;

    // The counter passes the largest given id before a fresh one is handed out, so a fresh id
    // cannot collide with a note further down the list. With nextNoteId at 1, ids 5, 5, 0 raise it
    // to 6 and end up as 5, 6, 7.
    for (const auto& n : newNotes)
        if (n.id > 0)
            nextNoteId = std::max (nextNoteId, n.id + 1);

    // Ids are what every relation and undo step keys on: a note without one, or one that repeats
    // an earlier note's, gets a fresh id rather than breaking uniqueness.
    for (const auto& n : newNotes)
    {
        NoteData copy (n);

        if (copy.id <= 0 || ! seen.insert (copy.id).second)
        {
            copy.id = nextNoteId++;
            seen.insert (copy.id);
        }

        replacement.emplace_back (std::move (copy));
    }

    notes = std::move (replacement);
    raiseIdsAfterReplacement ();
    publishLocked ();
}

void NoteSequence::replaceNotesWithNewIds (const std::vector<NoteData>& newNotes)
{
    // Ids in the input are ignored here, unlike in setNotes, and clearCount rises as it does in
    // clear().
    const std::lock_guard<CheckedMutex> lock (mutex);
    notes.clear ();
    ++clearCount;
    notes.reserve (newNotes.size ());

    for (const auto& n : newNotes)
    {
        NoteData copy (n);
        copy.id = nextNoteId++;
        notes.emplace_back (std::move (copy));
    }

    raiseIdsAfterReplacement ();
    publishLocked ();
}

void NoteSequence::clear ()
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    notes.clear ();
    ++clearCount;
    publishLocked ();
}

void NoteSequence::setPitchPoints (int id, const PitchCurve& points)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);

    if (note == nullptr)
        return;

    const auto oldCount = note->PP.size ();
    note->PP = points;
    sortPointsByTime (note->PP);

    // With an unchanged count the anchor indices are kept as they are, so points that merely moved
    // in time keep their LFOs attached by index.
    if (note->PP.size () != oldCount)
        note->reanchorByTime ();

    note->followAnchors ();
    publishLocked ();
}

int NoteSequence::insertPitchPointAt (int id, double t, double semitones)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);
    if (note == nullptr)
        return -1;

    // A new point goes before an existing one at the same time. If none is at or after t, it is
    // appended.
    const auto at = std::find_if (note->PP.begin (), note->PP.end (), [t] (const PitchPoint& p) { return p.t >= t; });
    const int index = (int) (at - note->PP.begin ());
    PitchPoint point;
    point.t = t;
    point.p = semitones;
    note->PP.insert (at, point);

    // Anchors at or after the insertion index move up with their points: inserting at 1 turns
    // anchors 0 and 2 into 0 and 3. Negative anchors stay, since index is at least 0.
    auto follow = [index] (int& i)
    {
        if (i >= index)
            ++i;
    };
    for (auto& lfo : note->LFO)
    {
        follow (lfo.ai0);
        follow (lfo.ai1);
    }
    if (note->hasChop)
    {
        follow (note->Chop.ra0);
        follow (note->Chop.ra1);
    }
    publishLocked ();
    return index;
}

void NoteSequence::setNoteVelocity (int id, int velocity)
{
    const std::lock_guard<CheckedMutex> lock (mutex);

    if (auto* note = editNoteById (id))
    {
        // The floor is 1 because MIDI reads a note-on with velocity 0 as a note-off.
        note->vel = std::clamp (velocity, 1, 127);
        publishLocked ();
    }
}

bool NoteSequence::dissolveLoneSmartLinks ()
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    // Members are counted in a first pass, so the second can tell a lone note from a linked one.
    // Groups of two or more are left alone, and only lone notes are opened with edit(), which
    // spares the others a copy.
    std::map<int, int> members;

    for (const auto& n : notes)
        if (n->sgrp > 0)
            ++members[n->sgrp];

    bool changed = false;

    for (auto& n : notes)
        if (n->sgrp > 0 && members[n->sgrp] == 1)
        {
            n.edit ().sgrp = 0;
            changed = true;
        }

    if (changed)
        publishLocked ();

    return changed;
}

void NoteSequence::setChop (int id, const ChopSettings& chop)
{
    const std::lock_guard<CheckedMutex> lock (mutex);

    if (auto* note = editNoteById (id))
    {
        note->hasChop = true;
        note->Chop = chop;
        publishLocked ();
    }
}

void NoteSequence::clearPitchLfos (int id)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    const int index = indexOfNote (id);

    // Checked through read-only access, so a note with nothing to clear is neither copied nor
    // published.
    if (index < 0 || notes[(size_t) index]->LFO.empty ())
        return;

    notes[(size_t) index].edit ().LFO.clear ();
    publishLocked ();
}

void NoteSequence::clearExpressionLfos (int id)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    const int index = indexOfNote (id);

    if (index < 0 || notes[(size_t) index]->ExprLFO.empty ())
        return;

    notes[(size_t) index].edit ().ExprLFO.clear ();
    publishLocked ();
}

void NoteSequence::addLaneValue (int id, int lane, double t, double v)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);

    if (note == nullptr)
        return;

    // Lane 0 is pressure and 1 is slide; other numbers fall through to pan. The same choice picks
    // the matching edited flag.
    auto& curve = lane == 0 ? note->PressP : (lane == 1 ? note->SlideP : note->PanP);
    auto& edited = lane == 0 ? note->prEd : (lane == 1 ? note->slEd : note->paEd);
    curve.push_back (AutomationPoint{t, std::clamp (v, 0.0, 1.0)});
    sortPointsByTime (curve);
    edited = true;
    publishLocked ();
}

void NoteSequence::addPressureValue (int id, double t, double v)
{
    addLaneValue (id, 0, t, v);
}
void NoteSequence::addSlideValue (int id, double t, double v)
{
    addLaneValue (id, 1, t, v);
}
void NoteSequence::addPanValue (int id, double t, double v)
{
    addLaneValue (id, 2, t, v);
}

void NoteSequence::scaleTime (double origin, double factor)
{
    // Zero and negative factors are refused, and a factor of practically 1 returns before notes
    // are copied or published.
    if (factor <= 0.0 || std::abs (factor - 1.0) < 1e-12)
        return;

    const std::lock_guard<CheckedMutex> lock (mutex);

    for (auto& shared : notes)
    {
        auto& note = shared.edit ();
        note.start = mapTime (note.start, origin, factor);
        // Notes never shrink below 1/64: a length of 0.02 halved would be 0.01 and is held at
        // 0.015625.
        note.len = std::max (1.0 / 64.0, note.len * factor);

        if (note.hasCurveOrigin ())
            note.curveOriginBeat = mapTime (note.curveOriginBeat, origin, factor);
    }

    // Tested first because editLanes() copies a shared list, which an empty one does not need.
    if (! ccLanes->empty ())
    {
        for (auto& lane : editLanes ())
        {
            scaleLaneCurve (lane.CCP, origin, factor);

            for (auto& lfo : lane.CCLFO)
            {
                lfo.t0 = mapTime (lfo.t0, origin, factor);
                lfo.t1 = mapTime (lfo.t1, origin, factor);
                scaleLaneCurve (lfo.CGP, origin, factor);
            }
        }

        republishCCLanesLocked ();
    }

    publishLocked ();
}

void NoteSequence::beginBatch ()
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    ++batchDepth;
}

void NoteSequence::endBatch ()
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    endBatchLocked ();
}

void NoteSequence::endBatchLocked ()
{
    // An end without a matching begin is ignored, so the depth cannot go negative.
    if (batchDepth <= 0)
        return;

    // With two nested batches the inner end takes the depth from 2 to 1 and publishes nothing; the
    // outer end reaches 0 and publishes once if something is pending. The flag is cleared before
    // the call so that it does not outlive this publication.
    if (--batchDepth == 0 && publishPending)
    {
        publishPending = false;
        publishLocked ();
    }
}

} // namespace quirkstave
