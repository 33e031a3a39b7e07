/*
 * Drags one pitch point of a note, changing the note's span when the point is its first or last.
 * armPointDrag must run first: it records the press and the point's original offset, and may start
 * an audition note. Each dragPoint call then works out pitch and time, edits a copy of the points,
 * writes it to the sequence in a batch and syncs the roll. Index, original offset and press
 * position are corrected on the way, so the next move continues from the right place.
 */
#include "roll/PianoRollEditor.h"
#include "roll/pointer/RollGestures.h"
#include "roll/pointer/RollHitTests.h"

#include "model/NoteSequence.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
constexpr double shortestNote = 1.0 / 64.0;

// The points laid out again over a new span, keeping their beats; handles follow the scale.
void retime (PitchCurve& points, double oldStart, double oldLength, double newStart, double newLength)
{
    // A point at t = 0.5 in a span from beat 4 with length 2 lies on beat 5. Stretched to length 4
    // it gets t = 0.25, and its handles are halved to match. newLength must be positive; the
    // callers keep it at shortestNote or more.
    const double scale = oldLength > 1e-4 ? oldLength / newLength : 1.0;
    for (auto& p : points)
    {
        p.t = (oldStart + p.t * oldLength - newStart) / newLength;
        p.hix *= scale;
        p.hox *= scale;
    }
}
} // namespace

void RollGestures::armPointDrag (int noteId, int index, juce::Point<float> position)
{
    const auto* n = roll.findCachedNote (noteId);
    if (n == nullptr || index < 0 || index >= (int) n->PP.size ())
        return;
    pointDrag = {};
    pointDrag.active = true;
    pointDrag.noteId = noteId;
    pointDrag.index = index;
    pointDrag.pressX = position.x, pointDrag.pressY = position.y;
    pointDrag.origT = n->PP[(size_t) index].t;
    pointDrag.origOffset = n->PP[(size_t) index].p;
    setActiveGesture ((int) GestureKind::pointEdit);
    if (roll.getHost () != nullptr && isPreviewKindOn (2))
    {
        releaseDragAudition ();
        auditionKey = juce::jlimit (0, 127, n->nn);
        // The bend goes out before the note, so the audition starts at the point's pitch and does
        // not slide to it. 8192 is the wheel's centre; with 100 units per semitone and 2 semitones
        // in total the value is 8392.
        send (juce::MidiMessage::pitchWheel (
            16, juce::jlimit (
                    0, 16383,
                    8192 + (int) std::lround (roll.pitchBendUnitsPerSemitone () * (n->mp + pointDrag.origOffset)))));
        sendExpressionDefaults (16);
        previewNoteOn (auditionKey, 2, n->vel);
    }
}

void RollGestures::dragPoint (const juce::MouseEvent& e)
{
    const auto* n = roll.findCachedNote (pointDrag.noteId);
    const int k = pointDrag.index;
    if (n == nullptr || k < 0 || k >= (int) n->PP.size ())
        return;
    auto& g = roll.getGeometry ();
    const bool ctrl = e.mods.isCommandDown (), alt = e.mods.isAltDown ();
    const double range = roll.bendRangeSemitones ();
    const int key = n->nn;

    // Screen y grows downwards, so it is subtracted: 40 pixels up with rows of 20 adds 2 to the
    // original offset.
    double v =
        pointDrag.origOffset - (double) (e.position.y - pointDrag.pressY) / juce::jmax (1.0e-3f, g.pixelsPerRow ());
    if (! ctrl && roll.pitchSnapping && ! g.rowsFolded)
        v = (roll.isEdoGrid () ? roll.getNaming ().grid.snapPitchToDivision (n->exactPitch () + v)
                               : std::round (n->exactPitch () + v))
            - n->exactPitch ();
    // Keeps key + v within MIDI's 0 to 127. The bend range is applied separately after it, so the
    // hint appears just when that second limit cuts v.
    v = juce::jlimit ((double) -key, 127.0 - key, v);
    const double clamped = juce::jlimit (-range, range, v);
    contextHint = clamped != v
                      ? "Max bend reached: +/-" + juce::String ((int) range) + " st from "
                            + roll.getNaming ().noteName (key) + " - drag the note's body to move the whole note"
                      : juce::String ();
    v = clamped;
    if (roll.getScale ().lock && roll.getScale ().highlight && ! roll.isEdoGrid () && ! ctrl)
        v = roll.snapPitchToScale (juce::jlimit (0, 127, key + (int) v)) - key;
    // Comes after the snapping and limits, so a locked value returns exactly as it was at the
    // press.
    if (pointDrag.valueLock)
        v = pointDrag.origOffset;

    const auto noteBounds = hit::noteBox (g, *n);
    double t = (e.position.x - noteBounds.x) / juce::jmax (1.0f, noteBounds.w);
    // Snapping works in beats, so t goes to a beat and back; the small minimum avoids dividing by
    // a zero length.
    if (! alt)
        t = (roll.snapBeatToGrid (n->start + t * n->len, false) - n->start) / juce::jmax (1e-9, n->len);

    auto& sequence = roll.getSequence ();
    // Taken before the batch below makes its first change.
    takeUndoStep ();
    const int count = (int) n->PP.size ();
    const double start = n->start, length = n->len, end = start + length;
    // The edits go into a copy, and start and length are saved too, because retime needs the old
    // span.
    auto points = n->PP;
    {
        NoteSequence::BatchScope batch (sequence);
        // A note with a single point has no span to drag and goes to the last branch.
        if (k == count - 1 && count > 1)
        {
            // The last point sets the note's end.
            double newLength = juce::jmax (shortestNote, t * length);
            if (t <= 1.0)
            {
                const double t2 = points[(size_t) count - 2].t;
                // Keeps the end clear of the point before it, by 1/128 beat or 0.2 percent of the
                // length, whichever is more. With length 2 and that point on beat 1, the note
                // stops shrinking at about 1.008 beats.
                newLength = juce::jmax (newLength, juce::jmax (length * t2 / 0.998, length * t2 + 1.0 / 128.0));
            }
            retime (points, start, length, start, newLength);
            points.back ().t = 1.0, points.back ().p = v, points.back ().org = false;
            for (size_t i = 0; i + 1 < points.size (); ++i)
                points[i].t = juce::jlimit (0.0, 0.999, points[i].t);
            sequence.setNoteLength (pointDrag.noteId, newLength);
            sequence.setPitchPoints (pointDrag.noteId, points);
        }
        else if (k == 0 && count > 1)
        {
            // The first point sets the note's start; the end stays.
            double newStart = juce::jmax (0.0, start + t * length);
            if (t >= 0.0)
            {
                // d is the distance from the second point to the end, and the new length must
                // exceed it by the same margins as above. The start is then recomputed from the
                // fixed end.
                const double d = end - (start + points[1].t * length);
                double newLength = juce::jmax (shortestNote, end - newStart);
                newLength = juce::jmax (newLength, juce::jmax (d / 0.998, d + 1.0 / 128.0));
                newStart = end - newLength;
            }
            const double newLength = juce::jmax (shortestNote, end - newStart);
            retime (points, start, length, newStart, newLength);
            points.front ().t = 0.0, points.front ().p = v;
            for (size_t i = 1; i < points.size (); ++i)
                points[i].t = juce::jlimit (0.001, 1.0, points[i].t);
            sequence.setNoteSpan (pointDrag.noteId, newStart, newLength);
            sequence.setPitchPoints (pointDrag.noteId, points);
        }
        else
        {
            // A middle point stays between its neighbours unless Alt lets it pass them.
            if (! alt)
                t = juce::jlimit (k > 0 ? points[(size_t) k - 1].t + 1e-4 : 0.0,
                                  k + 1 < count ? points[(size_t) k + 1].t - 1e-4 : 1.0, t);
            t = juce::jlimit (0.0, 1.0, t);
            points[(size_t) k].t = t, points[(size_t) k].p = v;
            points[(size_t) k].org = false;
            std::vector<int> order ((size_t) count);
            for (int i = 0; i < count; ++i)
                order[(size_t) i] = i;
            std::stable_sort (order.begin (), order.end (),
                              [&] (int a, int b) { return points[(size_t) a].t < points[(size_t) b].t; });
            // The place the dragged point takes in time order. Point 1 of 0, 0.3, 0.6 and 1.0,
            // moved to 0.8 with Alt, becomes index 2, and the drag follows it there.
            const int newIndex = (int) (std::find (order.begin (), order.end (), k) - order.begin ());
            sequence.setPitchPoints (pointDrag.noteId, points);
            if (newIndex != k)
            {
                pointDrag.index = newIndex;
                if (roll.rollView.selectedPoints.size () == 1)
                    roll.rollView.selectedPoints = {{pointDrag.noteId, newIndex}};
            }
        }
        if (k != 0 && ! ctrl && sequence.rebaseNoteOnFirstPoint (pointDrag.noteId))
        {
            NoteData after;
            // If rebasing raises nn from 60 to 62, an original offset of 1.5 becomes -0.5, so the
            // next move measures from the new key.
            if (sequence.getNote (pointDrag.noteId, after))
                pointDrag.origOffset -= after.nn - key;
        }
    }
    roll.syncFromModel ();
    if (auditionKey >= 0)
        if (const auto* moved = roll.findCachedNote (pointDrag.noteId))
        {
            // v was measured from the old key, so the change in nn is taken off. The sounding note
            // stays auditionKey, and only the wheel moves.
            const double pitch = moved->exactPitch () + v - (moved->nn - key);
            send (juce::MidiMessage::pitchWheel (
                16,
                juce::jlimit (0, 16383,
                              8192 + (int) std::lround (roll.pitchBendUnitsPerSemitone () * (pitch - auditionKey)))));
            soundingPitch = (int) std::lround (pitch);
        }
    const float scrollY = g.scrollY;
    autoScroll (e.position, false);
    // Scrolling moves the notes under the pointer, so the press position moves with them;
    // otherwise the point's pitch would jump by the rows scrolled.
    pointDrag.pressY -= (g.scrollY - scrollY) * g.pixelsPerRow ();
}

} // namespace quirkstave
