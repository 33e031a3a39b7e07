/*
 * Sounds notes while the user draws, moves or points at them, by sending MIDI to the host through
 * send. Two sets of sounding notes are tracked: the single drag audition on channel 16, held in
 * auditionKey, and the selection preview on channels 2 to 9, held in heldPreviews. Each has its
 * own release method, and endAuditions calls both. Settings and the transport state decide through
 * canPreviewNow and isPreviewKindOn whether a new note may sound.
 */
#include "base/BendRange.h"
#include "gui/paint/RollView.h"
#include "gui/roll/RollCallbacks.h"
#include "gui/roll/RollNoteDesign.h"
#include "gui/roll/pointer/GestureCalls.h"
#include "gui/roll/pointer/RollGestures.h"
#include "gui/roll/pointer/RollPointerContext.h"
#include "processor/RollHost.h"

#include "model/CurveMath.h"
#include "settings/AppSettings.h"

#include <cmath>

namespace quirkstave
{

namespace
{
// Zero units is the centre, 8192. A full upward bend of 8192 units would give 16384 and is clamped
// to 16383, so bends past the range stay at its edge.
int wheelValue (double units) noexcept
{
    return juce::jlimit (0, 16383, 8192 + (int) std::lround (units));
}

// 0.5 becomes 63.5 and rounds to 64; values outside 0..1 are clamped.
int unitValue (double x) noexcept
{
    return juce::jlimit (0, 127, (int) std::lround (x * 127.0));
}
} // namespace

void RollGestures::send (const juce::MidiMessage& m)
{
    if (RollSoundHost* host = ctx.host ())
        host->pushGuiMidiMessage (m);
}

// The setting overrides every check below it. A running transport blocks previews unless the
// window reports that what plays is itself a preview; in a plugin that has a host position, the
// view's playing flag blocks them even then.
bool RollGestures::canPreviewNow () const
{
    if (AppSettings::instance ().auditionWhilePlaying)
        return true;
    const RollTransportHost* host = ctx.host ();
    if (host != nullptr && host->isTransportRunning ()
        && ! (ctx.calls.windowCallbacks ().onIsPreviewPlaying && ctx.calls.windowCallbacks ().onIsPreviewPlaying ()))
        return false;
    return ! (host != nullptr && host->isPlugin () && host->hostPositionBeats ().has_value ()
              && ctx.view.isPlaying.load ());
}

bool RollGestures::isPreviewKindOn (int kind) const
{
    const auto& s = AppSettings::instance ();
    switch (kind)
    {
        case 0:
            return s.previewOnDraw && canPreviewNow ();
        case 1:
            return s.previewOnMove && canPreviewNow ();
        case 2:
            return s.previewOnPoints && canPreviewNow ();
        case 3:
            return s.previewOnArrows && canPreviewNow ();
        // Piano keys follow their own setting alone, so they also sound during playback.
        case 4:
            return s.previewOnPianoKeys;
        default:
            return canPreviewNow ();
    }
}

// A velocity of zero or less falls back to 80, which also keeps a preview note-on from carrying
// velocity 0, a note-off in MIDI.
int RollGestures::previewVelocity (int velocity) const noexcept
{
    return AppSettings::instance ().previewNoteVelocity && velocity > 0 ? juce::jmin (velocity, 127) : 80;
}

void RollGestures::sendExpressionDefaults (int channel)
{
    if (ctx.host () == nullptr)
        return;
    const int c = juce::jlimit (1, 16, channel);
    const auto& d = peers.design.expressionDefaults;
    const bool manual = d.mode == 1;
    const double pressure = manual ? d.manualPressure : d.lastPressure, slide = manual ? d.manualSlide : d.lastSlide,
                 position = manual ? d.manualPan : d.lastPan;
    send (juce::MidiMessage::controllerEvent (c, 10, unitValue (position)));
    send (juce::MidiMessage::controllerEvent (c, 74, unitValue (slide)));
    send (juce::MidiMessage::channelPressureChange (c, unitValue (pressure)));
}

void RollGestures::sendExpressionPreview (const NoteData& note, double t)
{
    if (ctx.host () == nullptr || auditionKey < 0)
        return;
    // t is a fraction of the note: for a note at beat 4 of length 2, t = 0.25 reads the curves at
    // beat 4.5.
    const double beat = note.start + juce::jlimit (0.0, 1.0, t) * note.len;
    send (juce::MidiMessage::controllerEvent (16, 10, unitValue (note.panAtBeat (beat, true))));
    send (juce::MidiMessage::controllerEvent (16, 74, unitValue (note.slideAtBeat (beat, true))));
    send (juce::MidiMessage::channelPressureChange (16, unitValue (note.pressureAtBeat (beat, true))));
}

// This leaves auditionKey alone; a caller that wants the note released later through
// releaseDragAudition has to set it.
void RollGestures::previewNoteOn (int note, int kind, int velocity)
{
    // A key MIDI cannot carry sounds nothing rather than another key.
    if (ctx.host () == nullptr || ! isPreviewKindOn (kind) || ! isPlayableKey (note))
        return;
    send (juce::MidiMessage::noteOn (16, note, (juce::uint8) previewVelocity (velocity)));
}

void RollGestures::auditionMovedPitch (double pitch, int velocity)
{
    RollSoundHost* host = ctx.host ();
    if (host == nullptr || auditionKey < 0)
        return;
    // Without replay the held key keeps sounding and only the wheel moves. With key 60, pitch 62.5
    // and a range of 48, the bend is 2.5 x 170.67, about 427 units, so the wheel goes to 8619.
    if (! AppSettings::instance ().previewMoveReplay && host->outputMode () != OutputMode::monoBend)
    {
        send (juce::MidiMessage::pitchWheel (16,
                                             wheelValue (calls.pitchBendUnitsPerSemitone () * (pitch - auditionKey))));
        soundingPitch = (int) std::lround (pitch);
        return;
    }
    const int k = juce::jlimit (0, 127, (int) std::lround (pitch));
    if (k != auditionKey)
    {
        // The old key is released while auditionKey still names it. The wheel is set before the
        // new note-on so the note starts at its pitch: 61.6 plays key 62 bent down by 0.4.
        send (juce::MidiMessage::noteOff (16, auditionKey, (juce::uint8) 0));
        auditionKey = k;
        send (juce::MidiMessage::pitchWheel (16, wheelValue (calls.pitchBendUnitsPerSemitone () * (pitch - k))));
        previewNoteOn (k, 1, velocity);
    }
    else
        send (juce::MidiMessage::pitchWheel (16, wheelValue (calls.pitchBendUnitsPerSemitone () * (pitch - k))));
    soundingPitch = k;
}

void RollGestures::previewSelectionAt (float x)
{
    releaseDragAudition ();
    heldPreviews.clear ();
    RollSoundHost* host = ctx.host ();
    const auto& view = ctx.view;
    if (host == nullptr || view.selectedNoteIds.size () < 2 || ! AppSettings::instance ().previewOnMove
        || ! canPreviewNow ())
        return;
    const double b = ctx.view.geometry.xToBeat (x);
    const double range = clampBendRange (host->pitchBendRange ());
    int channel = 2;
    for (const auto& n : view.notes)
    {
        // Eight notes at most sound, on channels 2 to 9, which keeps them clear of the drag
        // audition on 16.
        if (channel > 9)
            break;
        // The end is exclusive: where one note ends and the next begins at b, only the next
        // sounds.
        if (view.selectedNoteIds.count (n.id) == 0 || ! (n.start <= b && b < n.start + n.len) || ! n.hasPlayableKey ())
            continue;
        double offset = n.mp;
        // The curve is read at the pointer's fraction of the note; the small floor keeps a zero
        // length from dividing by zero.
        if (! n.PP.empty ())
            offset += evaluatePitchCurve (n.PP, juce::jlimit (0.0, 1.0, (b - n.start) / juce::jmax (n.len, 1e-9)));
        const int wheel = wheelValue (8192.0 / range * offset);
        // Wheel and expression go out before the note-on so the attack already has them. With a
        // range of 48, an offset of 1.5 semitones is 256 units, wheel 8448.
        send (juce::MidiMessage::pitchWheel (channel, wheel));
        sendExpressionDefaults (channel);
        send (juce::MidiMessage::noteOn (channel, n.nn, (juce::uint8) previewVelocity (n.vel)));
        heldPreviews.push_back ({n.nn, channel, wheel});
        ++channel;
    }
}

// Returns true only when notes were released. Without a host the list is kept, as no note-off
// could be sent.
bool RollGestures::releasePreviewNotes ()
{
    if (heldPreviews.empty () || ctx.host () == nullptr)
        return false;
    for (const auto& held : heldPreviews)
    {
        send (juce::MidiMessage::noteOff (held.channel, held.note, (juce::uint8) 0));
        send (juce::MidiMessage::pitchWheel (held.channel, 8192));
    }
    heldPreviews.clear ();
    return true;
}

void RollGestures::releaseDragAudition ()
{
    // A negative key means nothing sounds, so repeated calls send nothing.
    if (auditionKey < 0)
        return;
    send (juce::MidiMessage::noteOff (16, auditionKey, (juce::uint8) 0));
    send (juce::MidiMessage::pitchWheel (16, 8192));
    auditionKey = -1;
    soundingPitch = -1;
}

void RollGestures::endAuditions (bool pointDragUnderway)
{
    releaseDragAudition ();
    releasePreviewNotes ();
    const RollTransportHost* host = ctx.host ();
    // These messages silence the whole of channel 16, not just the audition key, so they are held
    // back during a point drag.
    if (host != nullptr && ! pointDragUnderway && host->isTransportRunning ())
    {
        send (juce::MidiMessage::allSoundOff (16));
        send (juce::MidiMessage::allNotesOff (16));
    }
}

} // namespace quirkstave
