/*
 * Carries out the pointer drags that move a group of notes, copy it, or shape a freshly drawn
 * note, and takes CC points along with moved notes. An arm call records the press state, and each
 * drag event then derives the result from that state, writes the model in a batch and syncs the
 * roll. A copying move starts as a pending flag; once the pointer has travelled far enough, the
 * gesture's records are switched to the new copies and the same move code drives them. The carried
 * CC points and the shift already applied to them persist between events, so each event adjusts
 * the lane from where the last one left it.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/RollLanePanel.h"
#include "gui/roll/pointer/GestureCalls.h"
#include "gui/roll/pointer/GestureToolCalls.h"
#include "gui/roll/pointer/RollClicks.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "processor/RollHost.h"

#include "model/NoteIdRemapper.h"
#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quirkstave
{

namespace
{
// In beats; the floor that keeps a lengthened note from reaching zero or negative length.
constexpr double shortestNote = 1.0 / 32.0;

// Turns an offset from the wheel's centre into a 14-bit value: 4096 gives 12288, and 9000 would
// give 17192 but is held at 16383.
int wheelFor (double units) noexcept
{
    return juce::jlimit (0, 16383, 8192 + (int) std::lround (units));
}
} // namespace

//============================================================================== the Select tool's move
void RollGestures::armGroupMove (juce::Point<float> position, bool duplicate)
{
    // The press is stored as beat, row and pitch, and each selected note with its original place.
    // Drag steps measure from these fixed values, so rounding never builds up and dragging back
    // restores the start.
    const auto& g = ctx.view.geometry;
    groupMove = {};
    groupMove.active = true;
    groupMove.pressX = position.x, groupMove.pressY = position.y;
    groupMove.anchorBeat = g.xToBeat (position.x);
    groupMove.anchorRow = g.yToNoteNumber (position.y);
    groupMove.anchorPitch = g.yToPitch (position.y);
    for (const auto& n : ctx.view.notes)
        if (ctx.view.selectedNoteIds.count (n.id) != 0)
        {
            groupMove.origins[n.id] = {n.nn, n.start};
            groupMove.origFines[n.id] = n.mp;
        }
    // No copy is made yet: a press that never becomes a drag must not leave duplicates behind.
    groupMove.duplicatePending = duplicate;
}

// Adds a copy of each grouped note at its original place and makes the copies the group. The
// sources stay where they are because the origins, fine tunes and selection are all rekeyed to the
// copies' ids.
void RollGestures::duplicateGroup ()
{
    // Comes before the first added note, so undo takes the copies away together with their move.
    takeUndoStep ();
    auto& view = ctx.view;
    auto& sequence = ctx.edits.sequence ();
    NoteIdRemapper remapper (sequence);
    std::map<int, std::pair<int, double>> origins;
    std::map<int, double> fines;
    std::set<int> copies;
    {
        NoteSequence::BatchScope batch (sequence);
        for (const auto& [id, origin] : groupMove.origins)
        {
            const auto* source = ctx.edits.findCachedNote (id);
            if (source == nullptr)
                continue;
            auto n = *source;
            remapper.apply (n);
            const int copy = sequence.addNote (n);
            groupMove.duplicateIds[id] = copy;
            origins[copy] = origin;
            fines[copy] = groupMove.origFines[id];
            copies.insert (copy);
        }
    }
    groupMove.origins = std::move (origins);
    groupMove.origFines = std::move (fines);
    view.selectedNoteIds = copies;
    // The lowest copy id takes the focus, or -1 if none of the sources was still cached.
    view.focusedNoteId = copies.empty () ? -1 : *copies.begin ();
    groupMove.duplicated = true;
    groupMove.duplicatePending = false;
    // With CC follow on, the lane points under the copies are copied too and follow them.
    if (const int lane = peers.lanePanel.lockedCcLane (); lane >= 0)
    {
        std::vector<std::pair<double, double>> spans;
        for (int id : copies)
            if (NoteData note; sequence.getNote (id, note))
                spans.emplace_back (note.start, note.start + note.len);
        // Overlapping or touching spans are merged so a CC point under two notes is copied once: 0
        // to 2, 1 to 3 and 5 to 6 become 0 to 3 and 5 to 6. The merge looks only at the last span,
        // so it needs them sorted by start.
        std::sort (spans.begin (), spans.end ());
        std::vector<std::pair<double, double>> merged;
        for (const auto& s : spans)
            if (! merged.empty () && s.first <= merged.back ().second)
                merged.back ().second = std::max (merged.back ().second, s.second);
            else
                merged.push_back (s);
        ccCarriedPoints = sequence.duplicateCCPointsInRange (lane, merged);
        // The copied points begin unshifted, like the copied notes; carryCcPoints counts from
        // here.
        ccCarriedShift = 0.0;
        ctx.edits.syncLanesFromModel ();
    }
    ctx.edits.syncFromModel ();
}

// Moves the grouped notes by the pointer's distance from the press, in time and in rows or grid
// steps. The order matters: copies are made before the group's range is measured, CC points follow
// the notes, and the audition reads the synced result.
void RollGestures::dragGroupMove (const juce::MouseEvent& e)
{
    auto& view = ctx.view;
    auto& g = ctx.view.geometry;
    const auto pos = e.position;
    if (groupMove.duplicatePending && ! groupMove.duplicated)
    {
        // Movement under 5 px does nothing while a copy is pending, so a shaky click does not
        // duplicate.
        if (pos.getDistanceFrom ({groupMove.pressX, groupMove.pressY}) < 5.0f)
            return;
        duplicateGroup ();
    }

    // The change itself snaps (the notes keep their places against the grid's lines).
    double t = g.xToBeat (pos.x) - groupMove.anchorBeat;
    // A note at 0.3 moved by a snapped change of 0.5 lands at 0.8, off the grid as before.
    if (! e.mods.isAltDown ())
        t = calls.snapTimeToGrid (t);
    const int r = g.yToNoteNumber (pos.y) - groupMove.anchorRow;

    // Finds the group's lowest and highest exact pitch, fine tune included, for the limit on k
    // below.
    double lo = 127.0, hi = 0.0;
    bool any = false;
    for (const auto& [id, origin] : groupMove.origins)
    {
        const double pitch = origin.first + groupMove.origFines[id];
        lo = std::min (lo, pitch), hi = std::max (hi, pitch);
        any = true;
    }
    if (! any)
        return;

    const auto& grid = ctx.view.naming.grid;
    const bool edo = ctx.view.naming.grid.isEdoGrid ();
    const double step = grid.pitchDivisionStep ();
    int k = 0;
    if (edo && step > 0.0)
    {
        // One step count serves the whole group and is limited so that its outer notes stay within
        // 0 to 127, which keeps the intervals. With a step of 0.5 and a top pitch of 125, at most
        // 4 steps up are allowed. The 1e-9 keeps floating-point error from losing a step that
        // lands exactly on the limit.
        k = (int) std::lround ((g.yToPitch (pos.y) - groupMove.anchorPitch) / step);
        const int lowest = (int) std::ceil ((0.0 - lo) / step - 1e-9),
                  highest = (int) std::floor ((127.0 - hi) / step + 1e-9);
        k = lowest <= highest ? juce::jlimit (lowest, highest, k) : 0;
    }

    auto& sequence = ctx.edits.sequence ();
    takeUndoStep ();
    {
        NoteSequence::BatchScope batch (sequence);
        const int divisions = grid.pitchDivision;
        for (const auto& [id, origin] : groupMove.origins)
        {
            // Each start stops at 0 on its own, so notes at 0 and 1 dragged by -2 both sit at 0.
            // Their spacing returns when the drag comes back, since the origins are untouched.
            const double start = std::max (0.0, t + origin.second);
            if (! edo)
            {
                // Off an EDO grid only the key changes, by whole rows, and the fine tune is not
                // written.
                sequence.moveNote (id, juce::jlimit (0, 127, origin.first + r), start);
                continue;
            }
            const double before = origin.first + groupMove.origFines[id];
            double p;
            if (divisions < 2 || divisions == 12)
                p = std::round (before + k);
            else
            {
                // Lands the pitch on the division grid counted from 60. With 24 divisions the size
                // is 0.5, so 60.2 moved one step gives 60.7 and rounds to 60.5.
                const double size = 12.0 / divisions;
                const double e0 = before + k * size;
                p = std::round ((e0 - 60.0) / size) * size + 60.0;
            }
            p = juce::jlimit (0.0, 127.0, p);
            // The pitch is split into the nearest key and a remainder: 60.5 becomes key 61 with a
            // fine tune of -0.5.
            const int number = juce::jlimit (0, 127, (int) std::lround (p));
            sequence.moveNote (id, number, start);
            sequence.setNoteFineTune (id, p - number);
        }
    }
    // Copies carry only the copies of their points, made when they were.
    if (! groupMove.duplicated || ! ccCarriedPoints.empty ())
    {
        // Copies without carried points must not get here: an empty list makes carryCcPoints
        // collect what lies at the origins, and those points belong to the source notes.
        std::vector<int> ids;
        for (const auto& [id, origin] : groupMove.origins)
            ids.push_back (id);
        carryCcPoints (groupMove.origins, ids, t);
    }
    // With Tuning Snap on the moved notes land on the loaded tuning, or only the selected points do.
    if (! view.selectedNoteIds.empty () && ! tools.retuneSelectedPoints ())
    {
        std::set<int> landed;
        for (const auto& [id, origin] : groupMove.origins)
            landed.insert (id);
        tools.retuneNoteSet (landed);
    }
    ctx.edits.syncFromModel ();

    // In semitones. Each held preview bends from the wheel value it was struck with, so repeated
    // events do not add up.
    const double shift = edo ? k * step : (double) r;
    for (const auto& held : heldPreviews)
        send (juce::MidiMessage::pitchWheel (
            held.channel, wheelFor (held.wheel - 8192 + shift * calls.pitchBendUnitsPerSemitone ())));
    // Only a lone note follows the move by ear. Its key includes the first curve point, rounded to
    // a whole semitone.
    if (view.selectedNoteIds.size () < 2 && auditionKey >= 0)
        if (const auto* n = ctx.edits.findCachedNote (view.focusedNoteId))
            auditionMovedPitch (n->nn + (n->PP.empty () ? 0.0 : std::round (n->PP.front ().p)), n->vel);
    ctx.surface.setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    autoScroll (pos, false);
}

//============================================================================== the Pencil's draw-drag
void RollGestures::armDrawDrag (int noteId)
{
    drawDrag = {};
    // The drag stays inactive if the note is not in the roll's cache, so it must be synced before
    // this call.
    drawDrag.active = ctx.edits.findCachedNote (noteId) != nullptr;
    drawDrag.noteId = noteId;
}

// Moves the new note with the pointer, or lengthens it while Shift is held. With Ctrl or Command
// the pitch is free and its fraction goes into the curve points; otherwise the pitch snaps, and on
// an EDO grid the fraction becomes fine tune.
void RollGestures::dragDrawnNote (const juce::MouseEvent& e)
{
    const auto* n = ctx.edits.findCachedNote (drawDrag.noteId);
    if (n == nullptr)
        return;
    auto& g = ctx.view.geometry;
    auto& sequence = ctx.edits.sequence ();
    const auto pos = e.position;
    const bool alt = e.mods.isAltDown (), ctrl = e.mods.isCommandDown ();
    const int id = n->id;
    const double b = ctx.edits.snapBeatToGrid (g.xToBeat (pos.x), alt);
    takeUndoStep ();

    if (e.mods.isShiftDown ())
    {
        // Lengthen: never below the grid's quarter beat unless Alt frees it.
        const double length =
            alt ? std::max (shortestNote, b - n->start)
                : std::max (shortestNote, calls.snapTimeToGrid (std::max (calls.snapTimeToGrid (0.25), b - n->start)));
        // A note that already has a curve gets its start point ensured; a plain one is not given a
        // curve just by being lengthened.
        const bool curved = ! n->PP.empty ();
        sequence.setNoteLength (id, length);
        if (curved)
            sequence.ensurePitchStartPoint (id);
        drawDrag.lengthened = true;
        ctx.edits.syncFromModel ();
        autoScroll (pos, false);
        return;
    }

    const auto& grid = ctx.view.naming.grid;
    const bool edo = ctx.view.naming.grid.isEdoGrid ();
    // A row's centre is its note's own pitch; folded rows carry only their note.
    const double continuous = g.isFoldedRows () ? (double) g.yToNoteNumber (pos.y) : g.yToPitch (pos.y) + 0.5;
    const double c = ctrl  ? continuous
                     : edo ? grid.snapPitchToDivision (continuous)
                           : (double) calls.snapPitchToScale (g.yToNoteNumber (pos.y));
    // The nearest key carries the note and c - number is what remains: 60.3 gives key 60 and 0.3.
    const int number = juce::jlimit (0, 127, (int) std::lround (c));
    {
        NoteSequence::BatchScope batch (sequence);
        sequence.moveNote (id, number, std::max (0.0, b));
        if (ctrl)
        {
            sequence.ensurePitchStartPoint (id);
            // fineApplied is what the curve already holds, so only the difference is added. Going
            // from 60.3 to 60.4 adds 0.1 to the 0.3 from before, not another 0.4.
            sequence.addToPitchPoints (id, (c - number) - drawDrag.fineApplied);
            drawDrag.fineApplied = c - number;
            // The fraction now lives in the curve; a fine tune left beside it would count it
            // twice.
            if (edo)
                sequence.setNoteFineTune (id, 0.0);
        }
        else
        {
            // Once the modifier is released, the free offset is taken out of the curve again,
            // leaving the note at its snapped pitch.
            if (std::abs (drawDrag.fineApplied) > 1e-6)
            {
                sequence.addToPitchPoints (id, -drawDrag.fineApplied);
                drawDrag.fineApplied = 0.0;
            }
            if (edo)
                sequence.setNoteFineTune (id, c - number);
        }
    }

    // The drawn note's audition is the press chain's; a new key re-strikes it.
    if (ctx.host () != nullptr && isPreviewKindOn (0))
    {
        // Taken by reference, because the click code keeps the sounding key here and must see the
        // change. A negative key means nothing is sounding.
        auto& key = peers.clicks.previewNote;
        const int bend = wheelFor (calls.pitchBendUnitsPerSemitone () * (c - number));
        if (number != key)
        {
            if (key >= 0)
                send (juce::MidiMessage::noteOff (16, key, (juce::uint8) 0));
            key = number;
            ctx.view.soundingPreviewNote = number;
            // The bend goes out ahead of the note-on, so the new key starts at its bent pitch
            // instead of sliding to it.
            send (juce::MidiMessage::pitchWheel (16, bend));
            send (juce::MidiMessage::noteOn (16, number, (juce::uint8) 80));
        }
        else if (edo || ctrl)
            send (juce::MidiMessage::pitchWheel (16, bend));
    }
    ctx.edits.syncFromModel ();
    autoScroll (pos, false);
}

//============================================================================== CC points under moved notes
int RollGestures::shownCcLane () const noexcept
{
    const auto& lanes = peers.lanePanel.state ();
    return peers.lanePanel.isOpen () && lanes.activeLaneTab == ccTab ? lanes.activeCcLaneId : -1;
}

// Shifts the locked lane's CC points by the notes' move. The first call with a real shift collects
// the points under the notes' original spans; later calls move that same list, so points passed on
// the way are not picked up.
void RollGestures::carryCcPoints (const std::map<int, std::pair<int, double>>& origins, const std::vector<int>& ids,
                                  double shift)
{
    const int lane = peers.lanePanel.lockedCcLane ();
    if (lane < 0)
        return;
    auto& sequence = ctx.edits.sequence ();
    // The huge start value doubles as "no origin found" in the clamp further down.
    double earliest = 1e18;
    for (int id : ids)
        if (const auto found = origins.find (id); found != origins.end ())
            earliest = std::min (earliest, found->second.second);
    if (ccCarriedPoints.empty () && std::abs (shift) > 1e-9)
    {
        std::set<int> taken;
        for (int id : ids)
        {
            const auto found = origins.find (id);
            if (found == origins.end ())
                continue;
            const auto* n = ctx.edits.findCachedNote (id);
            // The span starts at the note's original place, not its present one, because the
            // points have not moved yet. A note missing from the cache counts as one beat long.
            const double start = found->second.second, length = n != nullptr ? n->len : 1.0;
            // Points are known by index here, and the set keeps one under two overlapping notes
            // from being carried twice.
            for (const auto& point : sequence.ccPointsInSpan (lane, start, start + length))
                if (taken.insert (point.first).second)
                    ccCarriedPoints.push_back (point);
        }
    }
    if (ccCarriedPoints.empty ())
        return;
    // The shift stops where the earliest note reaches 0: with a start of 1.5 and a shift of -2 the
    // points move by -1.5, keeping their spacing.
    const double to = earliest < 1e17 ? std::max (shift, -earliest) : shift;
    // Takes both the shift already applied and the new one, so ccCarriedShift may be updated only
    // after this call.
    sequence.shiftCcPoints (lane, ccCarriedPoints, ccCarriedShift, to);
    ccCarriedShift = to;
    // The lane is kept sorted: a carried point that passed another has a new index.
    for (const auto& l : sequence.getCCLanesCopy ())
        if (l.id == lane)
        {
            std::set<int> found;
            for (auto& [index, time] : ccCarriedPoints)
            {
                // The stored time is the one before the drag: a point collected at 1.0 and shifted
                // by 0.5 is looked for at 1.5.
                const double now = std::max (0.0, time + to);
                if (index >= 0 && index < (int) l.CCP.size () && std::abs (l.CCP[(size_t) index].t - now) <= 1e-9
                    && found.insert (index).second)
                    continue;
                // Each index can be claimed once, so two carried points at the same time do not
                // end up sharing one entry.
                for (int i = 0; i < (int) l.CCP.size (); ++i)
                    if (std::abs (l.CCP[(size_t) i].t - now) <= 1e-9 && found.insert (i).second)
                    {
                        index = i;
                        break;
                    }
            }
        }
}

} // namespace quirkstave
