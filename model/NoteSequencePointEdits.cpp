/*
 * Edits what lies inside a note: pitch points, expression points, and the LFOs and chop that refer
 * to those points by index. Because anchors are plain indices, code that inserts or erases a point
 * usually has to shift or drop them in the same locked step. Public methods lock, look the note up
 * by id, return without publishing when the note or index is not found, and otherwise publish
 * once. The per-lane pressure, slide and pan variants for moving and deleting pass through common
 * lane-numbered methods.
 */
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
// Both comparisons are strict, so spans that only touch do not overlap: 0 to 0.5 and 0.5 to 1 can
// stand side by side.
template <typename Lfo>
bool overlaps (const Lfo& existing, const Lfo& added) noexcept
{
    return added.t1 > existing.t0 && existing.t1 > added.t0;
}

template <typename Points>
void sortByTime (Points& points)
{
    std::sort (points.begin (), points.end (), [] (const auto& a, const auto& b) { return a.t < b.t; });
}

// Tells whether erasing this pitch point would take an anchor away from an LFO or the chop.
bool anchoredOn (const NoteData& note, int index) noexcept
{
    for (const auto& lfo : note.LFO)
        if (lfo.ai0 == index || lfo.ai1 == index)
            return true;
    return note.hasChop && (note.Chop.ra0 == index || note.Chop.ra1 == index);
}

/** The endpoint rule on a value; true when it changed anything. */
bool normaliseEndpoints (NoteData& note)
{
    auto& pp = note.PP;
    bool changed = false;
    // A curve that is empty or starts later than 0.01 gets a default point in front. Existing
    // anchors then move up by one, while negative ones stay as they are.
    if (pp.empty () || pp.front ().t > 0.01)
    {
        pp.insert (pp.begin (), PitchPoint{});
        for (auto& lfo : note.LFO)
        {
            if (lfo.ai0 >= 0)
                ++lfo.ai0;
            if (lfo.ai1 >= 0)
                ++lfo.ai1;
        }
        if (note.hasChop)
        {
            if (note.Chop.ra0 >= 0)
                ++note.Chop.ra0;
            if (note.Chop.ra1 >= 0)
                ++note.Chop.ra1;
        }
        changed = true;
    }
    // Trailing points marked org are dropped when they sit within 1e-4 of their neighbour or
    // before 0.99, so that a new end can replace them. The size check leaves at least one point.
    while (pp.size () >= 2 && pp.back ().org
           && (std::abs (pp.back ().t - pp[pp.size () - 2].t) <= 1e-4 || pp.back ().t < 0.99))
    {
        // An anchored point stays even if it is redundant, as removing it would leave an index
        // past the end.
        if (anchoredOn (note, (int) pp.size () - 1))
            break;
        pp.pop_back ();
        changed = true;
    }
    // The curve already reaches the end, so no point is added. False is returned only if the steps
    // above changed nothing either.
    if (! pp.empty () && pp.back ().t > 0.99)
    {
        if (! changed)
            return false;
    }
    else
    {
        // The new end repeats the last value not marked org, or 0 if there is none. For points at
        // 0, 0.5 with p 2, and an org point at 0.8, the last is dropped and an org point with p 2
        // is added at 1.0.
        double value = 0.0;
        for (auto it = pp.rbegin (); it != pp.rend (); ++it)
            if (! it->org)
            {
                value = it->p;
                break;
            }
        PitchPoint end;
        end.t = 1.0;
        end.p = value;
        end.org = true;
        pp.push_back (end);
    }
    sortByTime (pp);
    return true;
}
} // namespace

void NoteSequence::ensurePitchEndpoints (int id)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    const int index = indexOfNote (id);
    if (index < 0)
        return;
    // Worked out on a copy, so a note that already meets the rule is neither unshared nor
    // published.
    NoteData copy = notes[(size_t) index].get ();
    if (! normaliseEndpoints (copy))
        return;
    notes[(size_t) index].edit () = std::move (copy);
    publishLocked ();
}

void NoteSequence::addPitchLfo (int id, const PitchLfo& lfo)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);
    if (note == nullptr)
        return;
    auto& list = note->LFO;
    // The added LFO wins: those whose span overlaps it are removed first, so it does not share its
    // time with another pitch LFO.
    list.erase (std::remove_if (list.begin (), list.end (), [&lfo] (const PitchLfo& l) { return overlaps (l, lfo); }),
                list.end ());
    list.push_back (lfo);
    publishLocked ();
}

void NoteSequence::removePitchLfo (int id, int lfoIndex)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    const int index = indexOfNote (id);
    if (index < 0 || lfoIndex < 0 || lfoIndex >= (int) notes[(size_t) index].get ().LFO.size ())
        return;
    auto& note = notes[(size_t) index].edit ();
    note.LFO.erase (note.LFO.begin () + lfoIndex);
    publishLocked ();
}

void NoteSequence::bakePitchLfoIntoPoints (int id, int lfoIndex)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    const int index = indexOfNote (id);
    if (index < 0 || lfoIndex < 0 || lfoIndex >= (int) notes[(size_t) index].get ().LFO.size ())
        return;
    auto& note = notes[(size_t) index].edit ();
    // Held by value because the erase on the next step would invalidate a reference into the list.
    const PitchLfo lfo = note.LFO[(size_t) lfoIndex];
    note.LFO.erase (note.LFO.begin () + lfoIndex);
    // Without rendered points there is nothing to bake, and the LFO is simply removed with the
    // pitch curve unchanged.
    if (! lfo.GP.empty ())
    {
        PitchCurve baked;
        baked.reserve (note.PP.size () + lfo.GP.size ());
        // Points inside the LFO's span give way to the rendered ones, with a margin of 1e-4 on
        // both sides. For a span of 0.25 to 0.5, a point at 0.2 is kept, one at 0.3 is replaced
        // and one at 0.6 is kept.
        for (const auto& pt : note.PP)
            if (pt.t < lfo.t0 - 1e-4)
                baked.push_back (pt);
        baked.insert (baked.end (), lfo.GP.begin (), lfo.GP.end ());
        for (const auto& pt : note.PP)
            if (pt.t > lfo.t1 + 1e-4)
                baked.push_back (pt);
        sortByTime (baked);
        note.PP = std::move (baked);
        // The rebuilt list has new indices, so the anchors are brought up to date after the new
        // points are in place.
        note.reanchorByTime ();
        note.followAnchors ();
    }
    publishLocked ();
}

void NoteSequence::setPitchLfoRenderedPoints (int id, int lfoIndex, const PitchCurve& points)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    const int index = indexOfNote (id);
    if (index < 0 || lfoIndex < 0 || lfoIndex >= (int) notes[(size_t) index].get ().LFO.size ())
        return;
    notes[(size_t) index].edit ().LFO[(size_t) lfoIndex].GP = points;
    publishLocked ();
}

void NoteSequence::addExpressionLfo (int id, const ExpressionLfo& lfo)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);
    if (note == nullptr)
        return;
    auto& list = note->ExprLFO;
    // Only LFOs of the same type compete for time; one of another type may cover the same span.
    list.erase (std::remove_if (list.begin (), list.end (),
                                [&lfo] (const ExpressionLfo& l) { return l.type == lfo.type && overlaps (l, lfo); }),
                list.end ());
    list.push_back (lfo);
    publishLocked ();
}

void NoteSequence::deleteExpressionLfo (int id, int lfoIndex)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    const int index = indexOfNote (id);
    if (index < 0 || lfoIndex < 0 || lfoIndex >= (int) notes[(size_t) index].get ().ExprLFO.size ())
        return;
    auto& note = notes[(size_t) index].edit ();
    note.ExprLFO.erase (note.ExprLFO.begin () + lfoIndex);
    publishLocked ();
}

void NoteSequence::setPressurePoints (int id, const std::vector<AutomationPoint>& points)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (auto* note = editNoteById (id))
    {
        note->PressP = points;
        sortByTime (note->PressP);
        note->prEd = true;
        publishLocked ();
    }
}

// Replaces one lane's points and updates the LFOs anchored on that lane. A non-negative deleted is
// the index, in the old list, of the point the caller removed; a negative value means none was,
// and the anchors stay.
void NoteSequence::setExpressionLane (int id, int lane, const std::vector<AutomationPoint>& points, int deleted)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);
    if (note == nullptr || lane < 0 || lane > 2)
        return;
    auto& target = lane == 0 ? note->PressP : lane == 1 ? note->SlideP : note->PanP;
    target = points;
    sortByTime (target);
    (lane == 0 ? note->prEd : lane == 1 ? note->slEd : note->paEd) = true;
    auto& lfos = note->ExprLFO;
    // Runs backwards so that an erase does not shift entries still to be visited. With deleted at
    // 2, an LFO on 1 and 3 becomes 1 and 2, while one on 2 is removed.
    for (int i = (int) lfos.size () - 1; i >= 0; --i)
    {
        auto& l = lfos[(size_t) i];
        if (expressionLfoLane (l.type) != lane)
            continue;
        if (deleted >= 0 && (l.ai0 == deleted || l.ai1 == deleted))
        {
            lfos.erase (lfos.begin () + i);
            continue;
        }
        for (int* anchor : {&l.ai0, &l.ai1})
            if (deleted >= 0 && *anchor > deleted)
                --*anchor;
    }
    publishLocked ();
}

// Makes room in the anchors for a point inserted at firstIndex; the points themselves are not
// touched here. With firstIndex 2, anchors 1 and 2 become 1 and 3. Nothing is published if no
// anchor moved.
void NoteSequence::shiftExpressionLfoAnchors (int id, int lane, int firstIndex)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);
    if (note == nullptr || lane < 0 || lane > 2 || firstIndex < 0)
        return;
    bool moved = false;
    for (auto& l : note->ExprLFO)
        if (expressionLfoLane (l.type) == lane)
            for (int* anchor : {&l.ai0, &l.ai1})
                if (*anchor >= firstIndex)
                    ++*anchor, moved = true;
    if (moved)
        publishLocked ();
}

namespace
{
// Lanes by number: 0 pressure, 1 slide, 2 pan (the expression LFOs' types, pan being 2 or more).
AutomationCurve& laneOf (NoteData& note, int lane) noexcept
{
    return lane == 0 ? note.PressP : lane == 1 ? note.SlideP : note.PanP;
}

void markEdited (NoteData& note, int lane) noexcept
{
    (lane == 0 ? note.prEd : lane == 1 ? note.slEd : note.paEd) = true;
}
} // namespace

void NoteSequence::moveExpressionPoint (int id, int lane, int pointIndex, double time, double value)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);
    if (note == nullptr)
        return;
    auto& points = laneOf (*note, lane);
    const int n = (int) points.size ();
    if (pointIndex < 0 || pointIndex >= n)
        return;
    auto& point = points[(size_t) pointIndex];
    // The point stays between its neighbours with a gap of 0.001, so the order and the LFO anchors
    // keep their meaning without a sort. Between 0.2 and 0.5, a requested 0.6 becomes 0.499. At
    // the ends of the list the limits are 0 and 1.
    const double lower = pointIndex > 0 ? points[(size_t) pointIndex - 1].t + 0.001 : 0.0;
    const double upper = pointIndex + 1 < n ? points[(size_t) pointIndex + 1].t - 0.001 : 1.0;
    // Written out by hand because lower can exceed upper when the neighbours are less than 0.002
    // apart, and std::clamp is undefined for such limits.
    point.t = time < lower ? lower : (time > upper ? upper : time);
    point.v = juce::jlimit (0.0, 1.0, value);
    markEdited (*note, lane);
    publishLocked ();
}

// Removes one point and repairs the lane's LFOs: those anchored on it go, and higher anchors step
// down by one. Index checks come before the erase, so a miss changes no points.
void NoteSequence::deleteExpressionPoint (int id, int lane, int pointIndex)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    auto* note = editNoteById (id);
    if (note == nullptr)
        return;
    auto& points = laneOf (*note, lane);
    if (pointIndex < 0 || pointIndex >= (int) points.size ())
        return;
    points.erase (points.begin () + pointIndex);
    markEdited (*note, lane);
    auto& lfos = note->ExprLFO;
    for (int i = (int) lfos.size () - 1; i >= 0; --i)
    {
        auto& l = lfos[(size_t) i];
        if (expressionLfoLane (l.type) != lane)
            continue;
        if (l.ai0 == pointIndex || l.ai1 == pointIndex)
        {
            lfos.erase (lfos.begin () + i);
            continue;
        }
        if (l.ai0 > pointIndex)
            --l.ai0;
        if (l.ai1 > pointIndex)
            --l.ai1;
    }
    publishLocked ();
}

void NoteSequence::movePressurePoint (int id, int pointIndex, double time, double value)
{
    // No lock is taken here, as moveExpressionPoint takes the mutex itself.
    moveExpressionPoint (id, 0, pointIndex, time, value);
}

void NoteSequence::moveSlidePoint (int id, int pointIndex, double time, double value)
{
    moveExpressionPoint (id, 1, pointIndex, time, value);
}

void NoteSequence::movePanPoint (int id, int pointIndex, double time, double value)
{
    moveExpressionPoint (id, 2, pointIndex, time, value);
}

void NoteSequence::deletePressurePoint (int id, int pointIndex)
{
    deleteExpressionPoint (id, 0, pointIndex);
}

void NoteSequence::deleteSlidePoint (int id, int pointIndex)
{
    deleteExpressionPoint (id, 1, pointIndex);
}

void NoteSequence::deletePanPoint (int id, int pointIndex)
{
    deleteExpressionPoint (id, 2, pointIndex);
}

void NoteSequence::setSlidePoints (int id, const std::vector<AutomationPoint>& points)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (auto* note = editNoteById (id))
    {
        // Sorted after the copy, so the caller may pass points in arbitrary order.
        note->SlideP = points;
        sortByTime (note->SlideP);
        note->slEd = true;
        publishLocked ();
    }
}

void NoteSequence::setPanPoints (int id, const std::vector<AutomationPoint>& points)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    if (auto* note = editNoteById (id))
    {
        note->PanP = points;
        sortByTime (note->PanP);
        note->paEd = true;
        publishLocked ();
    }
}

// Deletes a pitch point and, if it was the first or last, trims the note to the points that
// remain. Order matters: the length and start are settled first, then the anchors are renumbered,
// and last the curve times are remapped to the new length.
void NoteSequence::deletePitchPoint (int id, int i)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    const int index = indexOfNote (id);
    if (index < 0 || i < 0 || i >= (int) notes[(size_t) index].get ().PP.size ())
        return;
    auto& note = notes[(size_t) index].edit ();
    // The count from before the erase, so that i can be compared with the old last index.
    const int n = (int) note.PP.size ();
    note.PP.erase (note.PP.begin () + i);

    double offset = 0.0, scale = 1.0;
    constexpr double shortest = 1.0 / 64.0;
    if (! note.PP.empty () && note.len > 0.0)
    {
        const double oldLength = note.len;
        if (i == n - 1)
        {
            // The note now ends at the new last point. With length 4 and points at 0, 0.5 and 1,
            // deleting the last gives e 0.5, length 2 and scale 2. If e is practically 0, or is 1
            // or more, the length stays.
            const double e = note.PP.back ().t;
            if (e > 1e-6 && e < 1.0)
            {
                note.len = std::max (oldLength * e, shortest);
                scale = oldLength / note.len;
            }
        }
        else if (i == 0)
        {
            // The note now begins at the new first point while its end stays put. With start 8,
            // length 4 and d 0.25, the start becomes 9, the length 3, the offset 0.25 and the
            // scale 4/3.
            const double d = note.PP.front ().t;
            if (d > 1e-6 && 1.0 - d > 1e-6)
            {
                note.start += oldLength * d;
                note.len = std::max (oldLength * (1.0 - d), shortest);
                offset = d;
                // Taken from the length after the 1/64 floor, so the scale matches the length
                // actually stored.
                scale = oldLength / note.len;
            }
        }
    }

    // An LFO that loses an anchor goes with the point; the others step down past it.
    for (int k = (int) note.LFO.size () - 1; k >= 0; --k)
    {
        auto& lfo = note.LFO[(size_t) k];
        if (lfo.ai0 == i || lfo.ai1 == i)
        {
            note.LFO.erase (note.LFO.begin () + k);
            continue;
        }
        if (lfo.ai0 > i)
            --lfo.ai0;
        if (lfo.ai1 > i)
            --lfo.ai1;
    }

    if (note.hasChop)
    {
        // The chop tries to survive: an end on the deleted point falls back to the one before, and
        // a start on it keeps its index, which now names the following point. Ends 1 and 3 with
        // point 1 deleted become 1 and 2.
        auto& chop = note.Chop;
        if (chop.ra1 == i)
            chop.ra1 = i - 1;
        else if (chop.ra1 > i)
            --chop.ra1;
        if (chop.ra0 > i)
            --chop.ra0;
        // A chop needs its end after its start. Ends 1 and 2 with point 2 deleted both become 1,
        // so the chop is switched off and its anchors reset.
        if (chop.ra0 >= 0 && chop.ra1 >= 0 && chop.ra1 <= chop.ra0)
        {
            note.hasChop = false;
            chop.ra0 = chop.ra1 = -1;
        }
    }

    // Skipped when the note was not trimmed, as the times then still fit its length.
    if (offset != 0.0 || scale != 1.0)
        note.remapCurveTimes (offset, scale);
    note.pinEndMarkers ();
    publishLocked ();
}

void NoteSequence::setPitchPointValue (int id, int pointIndex, double semitones)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    const int index = indexOfNote (id);
    if (index < 0 || pointIndex < 0 || pointIndex >= (int) notes[(size_t) index].get ().PP.size ())
        return;
    auto& pt = notes[(size_t) index].edit ().PP[(size_t) pointIndex];
    pt.p = semitones;
    // Once set by hand, the point counts as a real value: normaliseEndpoints no longer drops it
    // and may take the end value from it.
    pt.org = false;
    publishLocked ();
}

// Copies the shape of one note to the others in its smart-link group: length, curves, edited
// flags, LFOs, layers and chop. Pitch, start and velocity are not assigned, so the members keep
// their own.
void NoteSequence::syncSmartLinkedNotes (int id)
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    const int sourceIndex = indexOfNote (id);
    if (sourceIndex < 0 || notes[(size_t) sourceIndex]->sgrp <= 0)
        return; // not smart-linked: nothing to copy
    const NoteData source = notes[(size_t) sourceIndex].get ();

    bool changed = false;
    for (size_t k = 0; k < notes.size (); ++k)
    {
        // Read-only access decides first, so notes outside the group are not copied.
        const auto& peek = notes[k].get ();
        if (peek.id == source.id || peek.sgrp != source.sgrp)
            continue;
        auto& note = notes[k].edit ();
        note.len = source.len;
        note.PP = source.PP;
        note.PressP = source.PressP;
        note.SlideP = source.SlideP;
        note.PanP = source.PanP;
        note.prEd = source.prEd;
        note.slEd = source.slEd;
        note.paEd = source.paEd;
        note.LFO = source.LFO;
        note.ExprLFO = source.ExprLFO;

        // The member's old layers are set aside before the list is rebuilt, since both its own ln
        // 3 layers and its group numbers are taken from them.
        const auto oldLayers = std::move (note.ExprLayer);
        note.ExprLayer.clear ();
        for (const auto& layer : source.ExprLayer)
            if (layer.ln != 3)
                note.ExprLayer.push_back (layer);
        // Marks where the layers copied from the source end. The ln 3 layers appended next are the
        // member's own and must not be renumbered below.
        const size_t copied = note.ExprLayer.size ();
        for (const auto& layer : oldLayers)
            if (layer.ln == 3)
                note.ExprLayer.push_back (layer);
        for (size_t l = 0; l < copied; ++l)
        {
            auto& layer = note.ExprLayer[l];
            // A copied layer takes the group number the member used for the same ln, rather than
            // joining the source's group. If the source's layer has g 7 and the member had 4 for
            // that ln, it becomes 4.
            const auto own = std::find_if (oldLayers.begin (), oldLayers.end (),
                                           [&layer] (const ExpressionLayer& o)
                                           { return o.ln == layer.ln && o.g > 0 && o.g != layer.g; });
            if (own != oldLayers.end ())
                layer.g = own->g;
            else if (layer.sp == 1 || layer.ds == 2 || layer.ss == 2)
                layer.g = -std::abs (layer.g);
        }

        note.hasChop = source.hasChop;
        note.Chop = source.Chop;
        changed = true;
    }
    // A note alone in its group changes nothing and causes no publication.
    if (changed)
        publishLocked ();
}

void NoteSequence::forgetPreviewOriginals ()
{
    const std::lock_guard<CheckedMutex> lock (mutex);
    // The notes are unaffected by this, so nothing is published.
    previewOriginals.clear ();
}

} // namespace quirkstave
