/*
 * Records a brush stroke as beat and pitch points while previewing it on MIDI channel 16, then
 * turns it into one note with a pitch curve. startBrushStroke () takes the undo snapshot and the
 * first point, dragBrushStroke () adds points and bends the preview, and finishBrushStroke ()
 * silences it and calls strokeToNotes (). The three share the brush state, which is reset at both
 * ends of a stroke.
 */
#include "roll/PianoRollEditor.h"
#include "roll/pointer/RollGestures.h"

#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

// Takes the row's key and adds the pitch offset for the distance from the row's centre, so the
// result is fractional. The key is clamped first, so a y beyond the keyboard is measured from key
// 0 or 127.
double RollGestures::brushPitchAtY (float y) const
{
    const auto& g = roll.getGeometry ();
    const int nn = juce::jlimit (0, 127, g.yToNoteNumber (y));
    const float centre = g.noteNumberToY (nn) + g.pixelsPerRow () / 2.0f;
    return nn + g.deltaYToPitchOffset ((double) nn, y - centre);
}

void RollGestures::startBrushStroke (juce::Point<float> position)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The whole stroke is one undo step, also when it makes no note.
    roll.getSequence ().pushUndoSnapshot ();
    undoTaken = true;
    brush = {};
    brush.active = true;
    roll.toolWindows.brushStrokeActive = true;
    setActiveGesture ((int) GestureKind::brushStroke);
    const double pitch = brushPitchAtY (position.y);
    brush.points.push_back ({roll.getGeometry ().xToBeat (position.x), pitch});
    // The preview key stays fixed for the stroke and the bend follows the pointer relative to it:
    // a start at 60.4 plays key 60. It is set even without a host, so later sends test for both.
    brush.previewNote = juce::jlimit (0, 127, (int) std::lround (pitch));
    if (roll.getHost () != nullptr)
    {
        // 8192 is the wheel's centre; it is sent before the note on so that an earlier bend does
        // not colour the preview.
        send (juce::MidiMessage::pitchWheel (16, 8192));
        sendExpressionDefaults (16);
        if (isPreviewKindOn (0) && canPreviewNow ())
            send (juce::MidiMessage::noteOn (16, brush.previewNote, (juce::uint8) 80));
    }
    roll.repaint ();
}

void RollGestures::dragBrushStroke (const juce::MouseEvent& e)
{
    // Scrolling comes first, so the beat below is read from the geometry after it.
    autoScroll (e.position, false);
    const auto& g = roll.getGeometry ();
    const double beat = g.xToBeat (e.position.x);
    double pitch = brushPitchAtY (e.position.y);
    // The right button or shift holds the line level at the last point's rounded pitch: after 60.4
    // the stroke continues at 60.
    if (! brush.points.empty ()
        && (juce::ModifierKeys::currentModifiers.isRightButtonDown () || e.mods.isRightButtonDown ()
            || e.mods.isShiftDown ()))
        pitch = std::round (brush.points.back ().second);
    // Tiny movements are dropped: a new point needs more than 0.01 beat or 0.05 semitone of
    // change.
    if (brush.points.empty () || std::abs (beat - brush.points.back ().first) > 0.01
        || std::abs (pitch - brush.points.back ().second) > 0.05)
        brush.points.push_back ({beat, pitch});
    // The bend is clamped to the 14-bit wheel range. At 100 units per semitone, pitch 60.5 over
    // key 60 would send 8192 + 50 = 8242.
    if (brush.previewNote >= 0 && roll.getHost () != nullptr)
        send (juce::MidiMessage::pitchWheel (
            16,
            juce::jlimit (0, 16383,
                          8192 + (int) std::lround (roll.pitchBendUnitsPerSemitone () * (pitch - brush.previewNote)))));
    roll.repaint ();
}

void RollGestures::finishBrushStroke ()
{
    if (brush.previewNote >= 0 && roll.getHost () != nullptr)
    {
        send (juce::MidiMessage::noteOff (16, brush.previewNote, (juce::uint8) 0));
        send (juce::MidiMessage::pitchWheel (16, 8192));
    }
    brush.previewNote = -1;
    // Must run before the reset below, since it takes its points from the brush.
    strokeToNotes ();
    brush = {};
    roll.toolWindows.brushStrokeActive = false;
    clearActiveGesture ();
    roll.repaint ();
}

void RollGestures::strokeToNotes ()
{
    // Stand-in: the sweeps, the reduction and the fitted curves of a stroke wait for the painting
    // tools; meanwhile a stroke becomes one note at its rounded mean pitch, its curve thinned to
    // a point every 1/50 of the note.
    auto points = std::move (brush.points);
    brush.points.clear ();
    if (points.size () < 2)
        return;
    // A stroke may run backwards, but the curve needs rising times. The stable sort keeps points
    // on the same beat in drawn order.
    std::stable_sort (points.begin (), points.end (), [] (const auto& a, const auto& b) { return a.first < b.first; });
    const double lo = points.front ().first, hi = points.back ().first;
    const auto& settings = AppSettings::instance ();
    const double start = juce::jmax (0.0, settings.brushSnapStart2 ? roll.snapBeatToGrid (lo, false) : lo);
    double sum = 0.0;
    for (const auto& p : points)
        sum += p.second;
    // Pitches 60, 61 and 62.5 average 61.17, so the note is 61 and the offsets become -1, 0 and
    // 1.5.
    const int nn = juce::jlimit (0, 127, (int) std::lround (sum / (double) points.size ()));
    // The length comes from the drawn extent, not the snapped start: a stroke from 1.1 to 3.1
    // snapped to 1.0 gives a note from 1 to 3.
    const double length = juce::jmax (hi - lo, 0.25);

    PitchCurve curve;
    for (const auto& [beat, pitch] : points)
    {
        const double t = juce::jlimit (0.0, 1.0, (beat - start) / length);
        if (curve.empty () || t - curve.back ().t >= 0.02)
            curve.push_back ({t, pitch - nn});
    }
    // Thinning may have skipped the stroke's end, so it is added back. The curve is not empty
    // here, because the first point is kept.
    if (const double lastT = juce::jlimit (0.0, 1.0, (hi - start) / length); curve.back ().t < lastT - 1e-9)
        curve.push_back ({lastT, points.back ().second - nn});
    // A vertical stroke puts its points on one time and leaves one curve point; a second gives the
    // curve an end.
    if (curve.size () < 2)
        curve.push_back ({1.0, points.back ().second - nn});
    // Snapping can leave the ends short of the note's edges, so they are pinned to exactly 0 and
    // 1.
    curve.front ().t = 0.0;
    curve.back ().t = 1.0;

    auto& sequence = roll.getSequence ();
    int id = -1;
    {
        NoteSequence::BatchScope batch (sequence);
        id = sequence.addNoteAt (nn, start, length);
        if (settings.brushColour != 0)
            sequence.setNoteColours (id, settings.brushColour, settings.brushColour);
        sequence.setPitchPoints (id, curve);
    }
    auto& view = roll.rollView;
    view.selectedNoteIds = {id};
    view.selectedPoints.clear ();
    view.focusedNoteId = id;
    roll.syncFromModel ();
}

} // namespace quirkstave
