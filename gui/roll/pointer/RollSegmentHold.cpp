/*
 * Lets a press on a note hold the pitch curve segment under it and drag that segment's two points
 * together in time and pitch. Arming copies the note as it was at the press. Each drag event
 * rebuilds the note from that copy with the whole movement since the press, so rounding and
 * clamping do not add up from event to event. Ending the hold puts the pressed note back and can
 * hand the press over to the note move. The hold record, the overlay ring and the gesture marks
 * name the same note or segment and are filled together.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollHeldPresses.h"
#include "gui/roll/RollPitchOps.h"
#include "gui/roll/pointer/GestureCalls.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "processor/RollHost.h"

#include "model/NoteSequence.h"
#include "model/ThreadContract.h"

#include <cmath>

namespace quirkstave
{

// Picks the pair of neighbouring points around the press and records it with the press state. A
// note with fewer than two points has no segment, so the call returns before it touches any hold
// state.
void RollGestures::armSegmentHold (const NoteData& note, juce::Point<float> position, juce::uint32 nowMsCounter)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (note.PP.size () < 2)
        return;
    auto& view = ctx.view;
    const auto noteBounds = hit::noteBox (ctx.view.geometry, note);
    // The press as a fraction of the note's width, the unit the points' t is in. A box at x 100
    // that is 200 wide, pressed at x 150, gives 0.25. A press outside clamps to 0 or 1, and a box
    // without width gives 0 instead of a division by zero.
    const double f =
        juce::jlimit (0.0, 1.0, noteBounds.w > 0.0f ? (double) (position.x - noteBounds.x) / noteBounds.w : 0.0);
    int first = 0;
    // The 1e-9 margin keeps a press right on a point from slipping between two segments. With
    // points at 0, 0.5 and 1, f = 0.5 fits both segments and the break keeps the first. When no
    // segment fits, first stays 0.
    for (int i = 0; i + 1 < (int) note.PP.size (); ++i)
        if (note.PP[(size_t) i].t - 1e-9 <= f && f <= note.PP[(size_t) i + 1].t + 1e-9)
        {
            first = i;
            break;
        }

    segmentHold = {};
    segmentHold.active = segmentHold.pending = true;
    segmentHold.noteId = note.id;
    segmentHold.first = first;
    segmentHold.second = first + 1;
    segmentHold.press = position;
    segmentHold.firstT = note.PP[(size_t) first].t;
    segmentHold.secondT = note.PP[(size_t) first + 1].t;
    segmentHold.firstOffset = note.PP[(size_t) first].p;
    segmentHold.secondOffset = note.PP[(size_t) first + 1].p;
    segmentHold.start = note.start;
    segmentHold.length = note.len;
    // The drag takes times and offsets from points, and pressNote is what the note is reset to on
    // each event and when the hold ends.
    segmentHold.points = note.PP;
    segmentHold.pressNote = note;

    // Held still, the press grabs the whole note; the hold's ring and the segment show meanwhile.
    pointSelectHoldArmed = true;
    pointSelectHoldNoteId = note.id;
    pointSelectHoldX = position.x, pointSelectHoldY = position.y;
    pointSelectHoldStartMs = nowMsCounter;
    auto& ring = view.overlays;
    ring.pointSelectHoldArmed = true;
    ring.pointSelectHoldNoteId = note.id;
    ring.pointSelectHoldX = position.x, ring.pointSelectHoldY = position.y;
    ring.pointSelectHoldStartMs = nowMsCounter;
    auto& marks = view.gestures;
    marks.pencilBoxSelected = false;
    marks.segmentDragActive = true;
    marks.segmentStartIndex = first;
    marks.segmentEndIndex = first + 1;
    marks.pointSelectHoldNoteId = note.id;
    // The press's undo step is the note move's; a hold that is never dragged is taken back on it.
    peers.heldPresses.segmentPress = {true, first, first + 1, peers.heldPresses.clock ()};

    view.selectedPoints = {{note.id, first}, {note.id, first + 1}};
    ctx.surface.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    if (auditionKey >= 0 && ctx.host () != nullptr)
    {
        const double pitch = note.exactPitch () + segmentHold.firstOffset;
        // 8192 is the wheel's centre and 0 to 16383 its 14-bit range. At 170 units per semitone, a
        // pitch 3 semitones above auditionKey would send 8192 + 510 = 8702.
        send (juce::MidiMessage::pitchWheel (
            16, juce::jlimit (0, 16383,
                              8192 + (int) std::lround (calls.pitchBendUnitsPerSemitone () * (pitch - auditionKey)))));
        soundingPitch = (int) std::lround (pitch);
    }
}

// Returns false only when no hold is active. A hold whose note has left the cache still returns
// true, so the event stays claimed, but nothing is edited.
bool RollGestures::dragSegmentHold (const juce::MouseEvent& e)
{
    if (! segmentHold.active)
        return false;
    auto& hold = segmentHold;
    const auto* n = ctx.edits.findCachedNote (hold.noteId);
    if (n == nullptr || hold.second >= (int) hold.points.size ())
        return true;
    const auto& g = ctx.view.geometry;
    const float dx = e.position.x - hold.press.x, dy = e.position.y - hold.press.y;
    // Moving more than 3 px on either axis ends the waiting phase for good; coming back to the
    // press point does not start it again.
    if (hold.pending && (std::abs (dx) > 3.0f || std::abs (dy) > 3.0f))
    {
        hold.pending = false;
        peers.heldPresses.segmentPress = {};
        ctx.view.overlays.pointSelectHoldArmed = false;
    }

    const bool ctrl = e.mods.isCommandDown (), alt = e.mods.isAltDown ();
    const double rows = g.pixelsToPitchDelta (dy);
    // Ctrl frees the pitch, Alt the time. Rounding applies to the movement and not to the
    // resulting pitch: an offset of 0.3 dragged by 1.8 rows becomes 2.3, unless the scale lock
    // below moves it to a key.
    const bool snapped = settings ().pitchSnapping && ! ctrl;
    const double dv = snapped ? std::round (rows) : rows;
    double dt = (double) dx / juce::jmax (1.0e-3f, g.pixelsPerBeat ());
    if (! alt)
        dt = calls.snapTimeToGrid (dt);

    const auto beatOf = [&] (int i) { return hold.start + hold.length * hold.points[(size_t) i].t; };
    std::vector<double> beats;
    for (int i = 0; i < (int) hold.points.size (); ++i)
        beats.push_back (beatOf (i));
    // Only the held pair moves; the other points keep their beats. Each of the two stops at beat 0
    // by itself, so the pair closes up when it is pushed past the start.
    for (const int i : {hold.first, hold.second})
        beats[(size_t) i] = juce::jmax (0.0, beats[(size_t) i] + dt);

    const double range = calls.bendRangeSemitones ();
    const int key = n->nn;
    bool limited = false;
    const auto offsetFor = [&] (double pressOffset)
    {
        const double wanted = pressOffset + dv;
        double v = juce::jlimit (-range, range, wanted);
        // The second clamp keeps the sounding pitch within keys 0 to 127: on key 120 the offset
        // can rise by 7 at most, even with a wider bend range.
        v = juce::jlimit ((double) -key, 127.0 - key, v);
        limited = limited || v != wanted;
        if (snapped && settings ().getScale ().lock && settings ().getScale ().highlight
            && ! ctx.view.naming.grid.isEdoGrid ())
            v = calls.snapPitchToScale (juce::jlimit (0, 127, key + (int) std::lround (v))) - key;
        return v;
    };
    const double firstOffset = offsetFor (hold.firstOffset), secondOffset = offsetFor (hold.secondOffset);
    contextHint = limited ? "Max pitch bend range reached (+/-" + juce::String ((int) range) + "st)" : juce::String ();

    // The note refits around its points.
    double lo = beats.front (), hi = beats.front ();
    for (const double b : beats)
        lo = juce::jmin (lo, b), hi = juce::jmax (hi, b);
    // Points at beats 4, 5 and 6 with the first two dragged by 0.5 give 4.5, 5.5 and 6: the note
    // now starts at 4.5, lasts 1.5, and the middle point's t becomes 0.667. The floor of 1/64 beat
    // keeps the length above zero for the division below.
    const double start = juce::jmax (0.0, lo), length = juce::jmax (1.0 / 64.0, hi - start);
    takeUndoStep ();
    auto& sequence = ctx.edits.sequence ();
    {
        // Each event starts from the press, so a pair carried past its neighbours and back leaves
        // them, and the LFOs anchored on them, as they were.
        NoteSequence::BatchScope batch (sequence);
        sequence.replaceNote (hold.noteId, hold.pressNote);
        sequence.setNoteSpan (hold.noteId, start, length);
        // where[k]: the current index of the press's point k, as the moves re-sort the curve.
        std::vector<int> where (hold.points.size ());
        for (int k = 0; k < (int) where.size (); ++k)
            where[(size_t) k] = k;
        for (int k = 0; k < (int) hold.points.size (); ++k)
        {
            const double t = length > 0.0 ? juce::jlimit (0.0, 1.0, (beats[(size_t) k] - start) / length) : 0.0;
            const double p = k == hold.first    ? firstOffset
                             : k == hold.second ? secondOffset
                                                : hold.points[(size_t) k].p;
            const int from = where[(size_t) k];
            const int to = sequence.movePitchPoint (hold.noteId, from, t, p);
            if (to < 0)
                break;
            // Moving a point from one index to another shifts those in between by one. If point 0
            // lands at index 2, the points at 1 and 2 are now at 0 and 1. Without this, later
            // moves would hit the wrong points.
            for (auto& w : where)
                if (from < to && w > from && w <= to)
                    --w;
                else if (to < from && w >= to && w < from)
                    ++w;
            where[(size_t) k] = to;
        }
    }
    ctx.edits.syncFromModel ();
    // Looked up again after the sync rather than through n, which was fetched before the note was
    // replaced.
    const auto* edited = ctx.edits.findCachedNote (hold.noteId);
    if (edited == nullptr)
        return true;

    if (auditionKey >= 0 && ctx.host () != nullptr)
    {
        const double pitch = edited->exactPitch () + firstOffset;
        send (juce::MidiMessage::pitchWheel (
            16, juce::jlimit (0, 16383,
                              8192 + (int) std::lround (calls.pitchBendUnitsPerSemitone () * (pitch - auditionKey)))));
        soundingPitch = (int) std::lround (pitch);
    }
    const float scrollX = g.scrollX, scrollY = g.scrollY;
    autoScroll (e.position, false);
    // Auto-scroll moves the notes under a still pointer, so the press point moves with them.
    // Scrolling 2 beats at 40 px per beat shifts it 80 px left, and the next dx counts those 2
    // beats.
    hold.press.x -= (g.scrollX - scrollX) * g.pixelsPerBeat ();
    hold.press.y -= (g.scrollY - scrollY) * g.pixelsPerRow ();
    peers.pitchOps.refreshNoteAfterEdit (hold.noteId);
    ctx.surface.repaint ();
    return true;
}

// Undoes the segment edit by restoring the note from the press, then clears the hold and its
// marks. The note move is armed only if it is already active for the same note.
void RollGestures::endSegmentHold (juce::Point<float> position)
{
    if (! segmentHold.active)
        return;
    // Copied first, because the reset of segmentHold below wipes the id that the later checks
    // need.
    const int id = segmentHold.noteId;
    if (ctx.edits.findCachedNote (id) != nullptr)
    {
        ctx.edits.sequence ().replaceNote (id, segmentHold.pressNote);
        ctx.edits.syncFromModel ();
    }
    segmentHold = {};
    if (segmentBend.pending && segmentBend.noteId == id) // nor does the curve under it bend
        segmentBend = {};
    auto& marks = ctx.view.gestures;
    marks.segmentDragActive = false;
    marks.segmentStartIndex = marks.segmentEndIndex = -1;
    contextHint = {};
    // The same press now moves the note, from where the pointer is.
    if (move.active && move.noteId == id)
        armNoteMove (id, position, false);
}

} // namespace quirkstave
