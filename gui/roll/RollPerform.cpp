/*
 * Records the pointer's pitch against the playhead and turns the recording into a bent note. A
 * press sets strokeStartRequest, step picks it up on a tick and gathers samples in stroke, and
 * makeNote writes them to the sequence, either at a loop wrap from step or at the release from
 * finishStroke. While samples are gathered, sound bends the preview note to match. Both makeNote
 * callers must leave at least one sample in stroke, since it reads the first and last before its
 * size check.
 */
#include "gui/roll/RollPerform.h"

#include "gui/paint/RollView.h"
#include "gui/roles/RollEditSink.h"
#include "gui/roles/RollViewSettings.h"
#include "gui/roll/RollSoundCalls.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "model/NoteSequence.h"
#include "model/ThreadContract.h"
#include "processor/RollHost.h"

#include <cmath>
#include <numeric>

namespace quirkstave
{

namespace
{
/** Where a stroke cut by the wrap is carried to; 0 (no end) while the timeline is unbounded, which
    would stretch the note to a million beats. */
double boundedTimelineEnd (const RollView& view) noexcept
{
    // The 0 fails the callers' test that the end lies after a sample's beat, so they leave the
    // stroke's end alone.
    const double end = view.timelineLengthBeats ();
    return end < RollView::unboundedTimelineBeats ? end : 0.0;
}
} // namespace

RollPerform::RollPerform (const RollPointerContext& c, RollSoundCalls& s) : ctx (c), soundCalls (s)
{
    pointer = [this] { return ctx.surface.getMouseXYRelative ().toFloat (); };
}

void RollPerform::endStroke () noexcept
{
    // The request is dropped too; otherwise a press released before a tick saw it would start a
    // stroke later.
    strokeActive = strokeStartRequest = false;
}

void RollPerform::finishStroke ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    if (strokeActive && ! stroke.empty ())
    {
        const auto& view = ctx.view;
        const double p = view.playheadBeat.load ();
        // The take ends where the playhead is, even where it stopped or moved back.
        stroke.push_back ({p, rawPitchAtY (pointer ().y), expressionValue});
        // Catches a wrap that no tick has seen yet. In a 16-beat timeline, a stroke begun at 14
        // and released at 0.5 gets its last sample moved to 16, since 0.5 is below 13.5.
        if (const double end = boundedTimelineEnd (view); p < stroke.front ().beat - 0.5 && end > stroke.front ().beat)
            stroke.back ().beat = end; // the playback wrapped
        makeNote (true);
    }
    stroke.clear ();
    endStroke ();
}

double RollPerform::rawPitchAtY (float y) const
{
    const auto& g = ctx.view.geometry;
    // Only the row is clamped to 0..127; the distance from its centre then adds the fraction.
    const int nn = juce::jlimit (0, 127, g.yToNoteNumber (y));
    const float centre = g.noteNumberToY (nn) + g.pixelsPerRow () / 2.0f;
    return nn + g.deltaYToPitchOffset ((double) nn, y - centre);
}

double RollPerform::pitchAtY (float y, bool rounded) const
{
    const double p = rawPitchAtY (y);
    const auto& scale = ctx.calls.viewSettings ().getScale ();
    const int division = ctx.view.naming.grid.pitchDivision;
    // Snapping wins over rounded and works on the nearest whole note: 61.4 goes in as 61, so the
    // fraction is lost either way.
    if (scale.highlight && scale.lock && (division < 2 || division == 12) && ! modifiers ().isCtrlDown ())
        return soundCalls.snapPitchToScale ((int) std::lround (p));
    return rounded ? std::round (p) : p;
}

void RollPerform::sound (double pitch)
{
    RollSoundHost* host = ctx.host ();
    const int preview = ctx.view.soundingPreviewNote;
    if (host == nullptr || preview < 0)
        return;
    // 8192 is the wheel's centre. At 170 units per semitone, a pitch 2.5 above the preview note
    // gives 8192 + 425 = 8617; the clamp keeps wide bends within 14 bits.
    const int bend =
        juce::jlimit (0, 16383, 8192 + (int) std::lround (soundCalls.pitchBendUnitsPerSemitone () * (pitch - preview)));
    host->pushGuiMidiMessage (juce::MidiMessage::pitchWheel (16, bend));
    const auto value = (juce::uint8) juce::jlimit (0, 127, (int) (expressionValue * 127.0));
    if (expressionTarget == 1)
        host->pushGuiMidiMessage (juce::MidiMessage::channelPressureChange (16, value));
    else if (expressionTarget == 2 || expressionTarget == 3)
        host->pushGuiMidiMessage (juce::MidiMessage::controllerEvent (16, expressionTarget == 2 ? 74 : 10, value));
}

void RollPerform::makeNote (bool atRelease)
{
    const double first = stroke.front ().beat, span = stroke.back ().beat - first;
    // A single sample or a stroke of 0.05 beats or less makes no note. This also turns away a
    // negative span and guards the divisions by span below.
    if (stroke.size () < 2 || span <= 0.05)
        return;
    const double mean = std::accumulate (stroke.begin (), stroke.end (), 0.0,
                                         [] (double s, const PitchPaintSample& x) { return s + x.pitch; })
                        / (double) stroke.size ();
    // The row nearest the mean pitch keeps the bends small. Samples 60, 61 and 62 at beats 4, 5
    // and 6 give row 61 and points -1, 0 and +1 at times 0, 0.5 and 1.
    const int n = juce::jlimit (0, 127, (int) std::lround (mean));
    auto& sequence = ctx.edits.sequence ();
    sequence.pushUndoSnapshot ();
    {
        // The take reaches the audio thread whole, in one publication.
        NoteSequence::BatchScope batch (sequence);
        const int id = sequence.addNoteAt (n, first, span);
        sequence.setNoteVelocity (id, 100);
        PitchCurve points;
        points.reserve (stroke.size () + 1);
        for (const auto& s : stroke)
            points.push_back ({juce::jlimit (0.0, 1.0, (s.beat - first) / span), s.pitch - n});
        points.push_back ({1.0, stroke.back ().pitch - n});
        sequence.setPitchPoints (id, points);
        if (atRelease && expressionTarget >= 1 && expressionTarget <= 3)
        {
            const auto add = [&] (double t, double v)
            {
                v = juce::jlimit (0.0, 1.0, v);
                expressionTarget == 1   ? sequence.addPressureValue (id, t, v)
                : expressionTarget == 2 ? sequence.addSlideValue (id, t, v)
                                        : sequence.addPanValue (id, t, v);
            };
            for (const auto& s : stroke)
                add (juce::jlimit (0.0, 1.0, (s.beat - first) / span), s.exprLevel);
            add (1.0, stroke.back ().exprLevel);
        }
        if (atRelease)
        {
            auto& view = ctx.view;
            view.selectedNoteIds = {id};
            view.selectedPoints.clear ();
            view.focusedNoteId = id;
        }
        soundCalls.finishRecordedNote (id, false, true);
    }
    ctx.edits.syncFromModel ();
}

bool RollPerform::step ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    const auto& view = ctx.view;
    const bool playing = view.isPlaying.load ();
    const bool performing = view.currentTool == 6 && playing;
    // A request made while the transport is stopped or another tool is active stays pending until
    // a tick finds both right, or endStroke clears it.
    if (strokeStartRequest && performing)
    {
        strokeStartRequest = false;
        stroke.clear ();
        stroke.push_back ({view.playheadBeat.load (), pitchAtY (pointer ().y, false), expressionValue});
        strokeActive = true;
    }
    if (! strokeActive || ! performing)
        return false;

    const double p = view.playheadBeat.load ();
    const auto mouse = pointer ();
    const auto keys = modifiers ();
    const bool rounded = keys.isRightButtonDown () || keys.isShiftDown ();
    // Half a beat of slack keeps small backward jitter from counting as a wrap. With the last
    // sample at 15.9, a playhead at 0.1 and an end of 16, the note is carried to 16 and a new
    // stroke starts at 0.1.
    if (! stroke.empty () && p < stroke.back ().beat - 0.5)
    {
        // The playhead jumped back: what was painted becomes a note, carried on to the timeline's end.
        if (const double end = boundedTimelineEnd (view); end > stroke.back ().beat)
            stroke.push_back ({end, stroke.back ().pitch, stroke.back ().exprLevel});
        makeNote (false);
        stroke.clear ();
        stroke.push_back ({p, pitchAtY (mouse.y, false), expressionValue});
    }
    // Over the header or left of the roll no sample is taken, but the stroke stays active.
    if (mouse.y >= (float) ctx.view.geometry.headerHeight && mouse.x >= 0.0f)
    {
        const double pitch = pitchAtY (mouse.y, rounded);
        // Samples lie more than 0.01 beat apart, so a playhead that barely moved adds nothing.
        if (stroke.empty () || p > stroke.back ().beat + 0.01)
        {
            stroke.push_back ({p, pitch, expressionValue});
            sound (pitch);
        }
    }
    ctx.surface.repaint ();
    return true;
}

} // namespace quirkstave
