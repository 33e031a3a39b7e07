/*
 * Turns a freehand brush stroke into notes with pitch curves. The start takes the undo step and
 * begins a preview on channel 16, the drag collects beat and pitch pairs and bends that preview,
 * and the finish silences it and converts the points. The conversion cuts the path where the
 * pointer turns back in time and makes one note from each usable run. The brush record carries
 * everything between the three calls and is reset at both ends.
 */
#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roll/pointer/BrushStrokeFit.h"
#include "gui/roll/pointer/GestureCalls.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "gui/tools/launch/RollToolWindows.h"
#include "processor/RollHost.h"

#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

// The row under the pointer gives the whole semitone, and the distance from that row's centre
// gives the fraction. A pointer exactly on the centre of row 60 reads as 60, whatever
// deltaYToPitchOffset does with the rest.
double RollGestures::brushPitchAtY (float y) const
{
    const auto& g = ctx.view.geometry;
    const int nn = juce::jlimit (0, 127, g.yToNoteNumber (y));
    const float centre = g.noteNumberToY (nn) + g.pixelsPerRow () / 2.0f;
    return nn + g.deltaYToPitchOffset ((double) nn, y - centre);
}

void RollGestures::startBrushStroke (juce::Point<float> position)
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    // The whole stroke is one undo step, also when it makes no note.
    ctx.edits.sequence ().pushUndoSnapshot ();
    // Tells the rest of the gesture that its undo step exists already.
    undoTaken = true;
    brush = {};
    brush.active = true;
    peers.toolWindows.brushStrokeActive = true;
    setActiveGesture ((int) GestureKind::brushStroke);
    const double pitch = brushPitchAtY (position.y);
    brush.points.push_back ({ctx.view.geometry.xToBeat (position.x), pitch});
    // The preview sounds the nearest whole note, and later movement is heard as bend from it: a
    // start at 60.4 sounds 60.
    brush.previewNote = juce::jlimit (0, 127, (int) std::lround (pitch));
    if (ctx.host () != nullptr)
    {
        // The bend is centred and the expression reset before the note-on, so the preview does not
        // begin with what an earlier sound left on the channel.
        send (juce::MidiMessage::pitchWheel (16, 8192));
        sendExpressionDefaults (16);
        if (isPreviewKindOn (0) && canPreviewNow ())
            send (juce::MidiMessage::noteOn (16, brush.previewNote, (juce::uint8) 80));
    }
    ctx.surface.repaint ();
}

void RollGestures::dragBrushStroke (const juce::MouseEvent& e)
{
    autoScroll (e.position, false);
    const auto& g = ctx.view.geometry;
    const double beat = g.xToBeat (e.position.x);
    double pitch = brushPitchAtY (e.position.y);
    // Shift or the right button holds the line level at the last point's nearest semitone: after
    // 60.4 every further point is 60 until it is let go.
    if (! brush.points.empty ()
        && (juce::ModifierKeys::currentModifiers.isRightButtonDown () || e.mods.isRightButtonDown ()
            || e.mods.isShiftDown ()))
        pitch = std::round (brush.points.back ().second);
    // Points closer than both 0.01 beat and 0.05 semitone to the last one are dropped, which keeps
    // a resting pointer from piling them up.
    if (brush.points.empty () || std::abs (beat - brush.points.back ().first) > 0.01
        || std::abs (pitch - brush.points.back ().second) > 0.05)
        brush.points.push_back ({beat, pitch});
    // The bend is measured from the sounding note, not from the last point: pitch 62 over preview
    // 60 adds two semitones of units to the centre, 8192. The clamp keeps the result inside the
    // 14-bit range when the stroke wanders far.
    if (brush.previewNote >= 0 && ctx.host () != nullptr)
        send (juce::MidiMessage::pitchWheel (
            16, juce::jlimit (
                    0, 16383,
                    8192 + (int) std::lround (calls.pitchBendUnitsPerSemitone () * (pitch - brush.previewNote)))));
    ctx.surface.repaint ();
}

void RollGestures::finishBrushStroke ()
{
    if (brush.previewNote >= 0 && ctx.host () != nullptr)
    {
        send (juce::MidiMessage::noteOff (16, brush.previewNote, (juce::uint8) 0));
        send (juce::MidiMessage::pitchWheel (16, 8192));
    }
    brush.previewNote = -1;
    // Has to run before the brush is reset, since it takes the collected points from there.
    strokeToNotes ();
    brush = {};
    peers.toolWindows.brushStrokeActive = false;
    clearActiveGesture ();
    ctx.surface.repaint ();
}

void RollGestures::strokeToNotes ()
{
    auto points = std::move (brush.points);
    brush.points.clear ();
    // A plain click leaves a single point and makes no note, and the selection stays as it was.
    if (points.size () < 2)
        return;
    const auto& g = ctx.view.geometry;
    // Sweeps turn where the pointer goes back more than 10 screen pixels.
    const double tau = 10.0 / std::max ((double) g.pixelsPerBeat (), 1.0);
    // The threshold is in beats, so it follows the zoom: at 40 px per beat it is 0.25, at 100 px
    // per beat 0.1.
    const auto runs = brushfit::splitStrokeAtReversals (points, tau);
    const auto& settings = AppSettings::instance ();
    auto& view = ctx.view;
    view.selectedNoteIds.clear ();
    view.selectedPoints.clear ();

    auto& sequence = ctx.edits.sequence ();
    int lastId = -1;
    {
        // The stroke reaches the audio thread whole.
        NoteSequence::BatchScope batch (sequence);
        for (std::size_t i = 0; i < runs.size (); ++i)
        {
            const auto& run = runs[i];
            if (run.size () < 2)
                continue;
            // A run may be drawn from right to left, so its start is its smallest beat and not its
            // first point.
            double lo = run.front ().first;
            for (const auto& p : run)
                lo = std::min (lo, p.first);
            // Only the first run is snapped to the grid. Later ones start where the stroke turned,
            // and no note begins before beat 0.
            const double start =
                std::max (0.0, settings.brushSnapStart2 && i == 0 ? ctx.edits.snapBeatToGrid (lo, false) : lo);
            const auto fitted = brushfit::fitStrokeRun (run, start, runs.size () == 1 ? 0.25 : 1.0 / 64.0,
                                                        juce::jlimit (0.05, 1.0, (double) settings.brushSimplify));
            const int id = sequence.addNoteAt (fitted.pitch, start, fitted.length);
            const juce::uint32 rowColour = view.keys.rowColours[(std::size_t) fitted.pitch];
            // A brush colour of 0 means the row's own colour, and if that is 0 too the note keeps
            // what addNoteAt gave it.
            if (const juce::uint32 colour = settings.brushColour != 0 ? settings.brushColour : rowColour; colour != 0)
                sequence.setNoteColours (id, colour, colour);
            sequence.setPitchPoints (id, fitted.points);
            view.selectedNoteIds.insert (id);
            lastId = id;
        }
    }
    // Every note of the stroke is selected, and the last one made takes the focus. If all runs
    // were too short, the focus does not change.
    if (lastId >= 0)
        view.focusedNoteId = lastId;
    ctx.edits.syncFromModel ();
}

} // namespace quirkstave
