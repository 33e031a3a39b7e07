// The tick's playhead theme: who plays, where the playhead is, and what shows it.
#include "gui/editor/EditorTickPlayhead.h"
#include "gui/editor/EditorTick.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/PlayheadHandOver.h"
#include "processor/BlockObservation.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/RollHost.h"
#include "processor/TransportAndPreview.h"
#include "processor/TriggerPlayer.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{
namespace playhead
{
double wrapPosition (double position, bool fromHost, const Loop& loop) noexcept
{
    if (fromHost)
        position -= (loop.startBar - 1.0) * loop.beatsPerBar;
    if (loop.sectionOn && loop.sectionEnd > loop.sectionStart)
    {
        if (position >= loop.sectionEnd)
            position =
                loop.sectionStart + std::fmod (position - loop.sectionStart, loop.sectionEnd - loop.sectionStart);
        return position;
    }
    const double e = loop.end, c = loop.count;
    const double s = e > 0.0 && e - 1.0 >= loop.wrapStart ? std::max (0.0, loop.wrapStart) : 0.0;
    if (e > 0.0 && e - s > 1e-9 && position >= e && (c <= 0.0 || (c > 1.0 && position < (c - 1.0) * (e - s) + e)))
        position = s + std::fmod (position - s, e - s);
    return position;
}

double holdBackwardJitter (double fresh, double held, double tempoBpm) noexcept
{
    const double tempo = std::clamp (tempoBpm, 20.0, 400.0);
    const double limit = std::max (0.02, tempo / 60.0 * 0.05);
    return fresh < held && held - fresh < limit ? held : fresh;
}

double Smoother::next (double position, double now, double newRate, double rollBeat) noexcept
{
    double shown = position;
    if (newRate > 0.0 && shownBeat >= 0.0 && rate > 0.0)
    {
        double predicted = shownBeat + std::clamp (now - timeSeconds, 0.0, 0.5) * rate;
        if (loopEndHint > 0.0 && predicted >= loopEndHint)
            predicted = loopEndHint - 1e-6;
        if (std::abs (position - predicted) <= 0.25)
        {
            shown = predicted + 0.15 * (position - predicted);
            if (rollBeat > shown && rollBeat - shown < 0.25)
                shown = rollBeat;
        }
        else
            ++resyncs;
    }
    else if (newRate > 0.0)
        ++resyncs;
    shownBeat = shown;
    timeSeconds = now;
    rate = newRate;
    return shown;
}

double frameWrapStart (double wrapEnd, bool sectionOn, double sectionStart, double sectionEnd, double loopCount,
                       double loopWrapStart, double loopEndEffective) noexcept
{
    if (wrapEnd <= 0.0)
        return -1.0;
    if (sectionOn && sectionStart < sectionEnd)
        return sectionStart;
    if (loopCount > 0.0)
        return -1.0;
    if (loopWrapStart > 0.0 && loopEndEffective > 0.0 && loopWrapStart <= loopEndEffective - 1.0)
        return loopWrapStart;
    return 0.0;
}

WhoPlays whoPlays (bool ownTransport, bool chordAuditionOnly, bool hostPlaying, juce::uint32 hostLastPlayedMs,
                   juce::uint32 nowMs) noexcept
{
    WhoPlays w;
    w.own = ownTransport && ! chordAuditionOnly;
    w.playing = w.own || hostPlaying;
    w.ownWhileHostStopped = w.own && ! hostPlaying && (hostLastPlayedMs == 0 || nowMs - hostLastPlayedMs > 450);
    return w;
}

void triggerPlayback (WhoPlays& who, bool anyTriggerVoice) noexcept
{
    who.playing = anyTriggerVoice || who.own;
}

FrameResult frameStep (FrameClock& clock, const Anchor& anchor, const FrameInputs& in, double now) noexcept
{
    FrameResult r;
    if (in.synthViewShown)
    {
        r.resetOverlay = true;
        return r;
    }
    const bool followView = in.followMode != 0 || in.reveal;
    if (anchor.beat < 0.0 || anchor.beatsPerSecond <= 0.0 || in.recordArmed || (followView && in.nativePlayback == 0))
    {
        r.stopped = true;
        clock.aliveUntilMs = 0.0;
        return r;
    }

    if (in.refreshHz >= 23.0 && in.refreshHz <= 500.0)
        clock.period = 1.0 / in.refreshHz;
    else if (clock.lastVBlank > 0.0)
    {
        // A dropped or doubled frame says nothing about the display's rate.
        const double dt = now - clock.lastVBlank;
        if (dt > 0.002 && dt < 1.25 * clock.period)
            clock.period += (dt - clock.period) * 0.05;
    }
    clock.lastVBlank = now;

    double beat = anchor.beat + std::clamp (now - anchor.timeSeconds, 0.0, 0.5) * anchor.beatsPerSecond;
    if (anchor.wrapEnd > 0.0 && beat >= anchor.wrapEnd)
    {
        beat = anchor.wrapEnd - 1e-6;
        r.wrapped = true;
    }
    double shown = in.playheadBeat;
    if (beat > shown)
    {
        shown = beat;
        r.raisedBeat = beat;
    }
    r.wrapStart = anchor.wrapEnd > 0.0 ? in.wrapStart : -1.0;

    if (! followView)
    {
        clock.aliveUntilMs = 0.0;
        const float beats = in.pixelsPerBeat > 0.0f ? in.contentWidth / in.pixelsPerBeat : 0.0f;
        if (beats <= 0.0f)
            return r;
        const int x = (int) (in.keysWidth + (float) (shown - in.viewStartBeat) * (in.rollWidth - in.keysWidth) / beats);
        if (clock.lastPlayheadX >= 0 && clock.lastPlayheadX != x)
        {
            r.repaint = FrameResult::Repaint::strip;
            r.stripLeft = std::min (clock.lastPlayheadX, x) - in.halfWidth;
            r.stripRight = std::max (clock.lastPlayheadX, x) + in.halfWidth;
        }
        clock.lastPlayheadX = x;
        return r;
    }

    r.followLead = 2.0 * anchor.beatsPerSecond * clock.period;
    r.followWrapEnd = anchor.wrapEnd;
    r.followActive = true;

    // A slow paint repaints every few frames rather than stalling the display's rate.
    const double frameMs = clock.period * 1000.0, paintMs = in.lastPaintMs;
    const int cap = std::max (1, (int) (25.0 / frameMs));
    const auto framesFor = [cap, paintMs] (double share)
    {
        const int n = (int) std::ceil (paintMs / share);
        return n <= 0 ? 1 : std::min (n, cap);
    };
    const int up = framesFor (0.6 * frameMs), down = framesFor (0.45 * frameMs);
    const int wanted = up > clock.divider ? up : std::min (clock.divider, down);
    if (wanted != clock.candidate)
    {
        clock.candidate = wanted;
        clock.candidateSince = now;
    }
    if (wanted != clock.divider && now - clock.candidateSince >= (wanted > clock.divider ? 0.25 : 1.0))
        clock.divider = wanted;
    clock.aliveUntilMs = now * 1000.0 + 50.0;

    if (std::lround ((now - clock.lastRepaint) / clock.period) >= clock.divider)
    {
        clock.lastRepaint = now;
        double follow = shown;
        if (r.followLead > 0.0)
            follow += r.followLead;
        if (anchor.wrapEnd > 0.0 && follow >= anchor.wrapEnd)
            follow = r.wrapStart >= 0.0 && r.wrapStart < anchor.wrapEnd ? follow - anchor.wrapEnd + r.wrapStart
                                                                        : anchor.wrapEnd - 1e-6;
        r.followBeat = follow;
        r.repaint = FrameResult::Repaint::whole;
        clock.lastPlayheadX = -1;
    }
    return r;
}

bool signalWithHysteresis (bool wasOn, float peak) noexcept
{
    return peak > (wasOn ? 0.0008f : 0.004f);
}
} // namespace playhead

namespace
{
/** The loop as the processor plays it: the range and section the tick handed it (a loop whose end
    follows the notes ends where they do, a section waits for a ruler drag's release), not the
    window's own record of them. */
playhead::Loop playingLoop (QuirkstaveAudioProcessorEditor& w)
{
    auto& p = w.getProcessor ();
    const auto handed = p.getTransport ().readCurrent ();
    const auto ts = p.getTimeSignature ();
    playhead::Loop loop;
    loop.startBar = w.loop.startBar;
    loop.beatsPerBar = ts.second > 0 ? ts.first * 4.0 / ts.second : 4.0;
    loop.end = w.loop.markerGhosted ? -1.0 : handed.loopEnd;
    loop.count = w.loop.count;
    loop.wrapStart = handed.loopStart;
    loop.sectionOn = handed.sectionOn;
    loop.sectionStart = handed.sectionStart;
    loop.sectionEnd = handed.sectionEnd;
    return loop;
}

/** Without the display step the roll draws and follows the transport's own beat. */
void clearFollow (RollView& view) noexcept
{
    view.playheadLeadBeats = 0.0;
    view.playheadWrapEndBeat = view.playheadWrapStartBeat = -1.0;
    view.playheadLeadActive = false;
    view.displayPlayheadBeat = -1.0;
}
} // namespace

void EditorTick::attachFrameStep (bool playing)
{
    auto& w = window;
    if (playing == (w.rollVBlank != nullptr))
        return;
    auto& roll = w.getPianoRoll ();
    if (playing)
    {
        w.setRollVBlank (QuirkstaveAudioProcessorEditor::makePlayheadVBlank (roll, w));
        // The window's components over the roll, which the roll takes its playhead back from.
        std::vector<juce::Component*> over;
        for (auto* child : w.getChildren ())
            if (child != &roll && child->isVisible () && dynamic_cast<NativePlayheadOccluder*> (child) != nullptr
                && child->getBounds ().intersects (roll.getBounds ()))
                over.push_back (child);
        roll.playheadOverlayOpened (over);
    }
    else
    {
        w.setRollVBlank (nullptr);
        clearFollow (roll.rollView);
        roll.playheadOverlayClosed ();
    }
    frameClock = {};
}

void EditorTick::smoothPlayheadTick ()
{
    // The attachment gives no time stamp: the frame is timed on arrival.
    runFrameStep (juce::Time::getMillisecondCounterHiRes () / 1000.0);
}

void EditorTick::runFrameStep (double now)
{
    auto& w = window;
    auto& p = w.getProcessor ();
    auto& roll = w.getPianoRoll ();
    auto& view = roll.rollView;
    const auto& g = roll.getGeometry ();

    playhead::FrameInputs in;
    in.synthViewShown = w.getActiveTab () == QuirkstaveAudioProcessorEditor::synthView;
    in.recordArmed = p.recordArmed.load ();
    in.followMode = view.followMode;
    in.reveal = view.revealMode;
    in.nativePlayback = AppSettings::instance ().nativePlayback;
    if (const auto* display = juce::Desktop::getInstance ().getDisplays ().getDisplayForRect (roll.getScreenBounds ()))
        in.refreshHz = display->verticalFrequencyHz.value_or (0.0);
    in.playheadBeat = view.playheadBeat.load ();
    const auto l = playingLoop (w);
    in.wrapStart = playhead::frameWrapStart (anchor.wrapEnd, l.sectionOn, l.sectionStart, l.sectionEnd, l.count,
                                             l.wrapStart, l.end);
    const auto area = g.noteArea ();
    in.rollWidth = (float) roll.getWidth ();
    in.keysWidth = area.getX ();
    in.contentWidth = area.getWidth ();
    in.pixelsPerBeat = g.pixelsPerBeat ();
    in.viewStartBeat = g.xToBeat (area.getX ());
    in.halfWidth = roll.playheadHalfWidth ();
    // A slow paint makes the followed view repaint every few frames.
    in.lastPaintMs = roll.profile.lastPaintMs;

    lastFrame = playhead::frameStep (frameClock, anchor, in, now);
    if (lastFrame.resetOverlay)
    {
        roll.resetOverlayState ();
        clearFollow (view);
        return;
    }
    if (lastFrame.raisedBeat >= 0.0)
        roll.setPlayheadBeat (lastFrame.raisedBeat);
    // The follow view's lead and wrap, and the beat it shows next (kept between its repaints).
    view.playheadWrapStartBeat = lastFrame.wrapStart;
    view.playheadLeadBeats = lastFrame.followLead;
    view.playheadWrapEndBeat = lastFrame.followWrapEnd;
    view.playheadLeadActive = lastFrame.followActive;
    if (lastFrame.followBeat >= 0.0 || ! lastFrame.followActive)
        view.displayPlayheadBeat = lastFrame.followBeat;
    if (lastFrame.repaint == playhead::FrameResult::Repaint::strip)
        roll.repaint (lastFrame.stripLeft, 0, lastFrame.stripRight - lastFrame.stripLeft + 1, roll.getHeight ());
    else if (lastFrame.repaint == playhead::FrameResult::Repaint::whole)
        roll.repaint ();
}

void EditorTick::followLonePlay (bool alone, juce::uint32 nowMs)
{
    if (! alone)
    {
        lonePlaySinceMs = 0;
        return;
    }
    if (lonePlaySinceMs == 0)
        lonePlaySinceMs = juce::jmax (1u, nowMs);
    auto& w = window;
    if (lonePlayNoticeShown || ! w.isMidiEffectEdition () || nowMs - lonePlaySinceMs <= playhead::lonePlayNoticeMs
        || w.getActiveTab () != QuirkstaveAudioProcessorEditor::pianoRoll || ! w.getPianoRoll ().isShowing ())
        return;
    // A MIDI effect makes no sound of its own: its notes play only where its track reaches an
    // instrument the host is running.
    lonePlayNoticeShown = true;
    w.getPianoRoll ().showNotice ("This track isn't playing",
                                  "Select its track in your DAW, or add an instrument after Quirkstave", 0.0f);
}

bool EditorTick::followPlayhead ()
{
    auto& w = window;
    auto& p = w.getProcessor ();
    auto& roll = w.getPianoRoll ();
    auto& header = w.getHeader ();

    const bool host = p.getParts ().getRollHost ().isHostPlaying ();
    const auto nowMs = juce::Time::getMillisecondCounter ();
    if (host)
        hostLastPlayedMs = juce::jmax (1u, nowMs);
    const bool chordAuditionOnly = p.isPreviewPlaying () && ! p.isPreviewId2Or3Playing ();
    auto who =
        playhead::whoPlays (p.getTransportAndPreview ().isPlaying (), chordAuditionOnly, host, hostLastPlayedMs, nowMs);
    const bool triggers = w.playbackMode == 1;
    if (triggers)
    {
        bool voice = false;
        for (int i = 0; i < TriggerPlayer::numSlots; ++i)
            voice = voice || p.getParts ().getTriggerPlayer ().view (i).active.load (std::memory_order_acquire);
        playhead::triggerPlayback (who, voice);
    }
    const bool playing = who.playing;
    followLonePlay (who.ownWhileHostStopped, nowMs);
    const auto hostPosition = p.hostPosition ();
    const bool fromHost = host && hostPosition.valid && ! triggers;
    const double source = fromHost ? hostPosition.beats : p.getParts ().getRollHost ().ownTransportBeat ();
    const double now = juce::Time::getMillisecondCounterHiRes () / 1000.0;

    const auto loop = playingLoop (w);
    // Trigger playback shows the own position as it is: the cues' playheads wrap themselves.
    double position = triggers ? source : playhead::wrapPosition (source, fromHost, loop);

    if (playing && heldPlaying && ! triggers)
        position =
            playhead::holdBackwardJitter (position, heldPosition, p.getParts ().getSketchSettings ().tempoBpm.load ());
    const bool stopped = heldPlaying && ! playing;
    heldPosition = playing ? position : 0.0;
    heldPlaying = playing;

    auto& view = roll.rollView;
    const bool song = followSongMode ();
    if (playing && song)
    {
        // The song plays: the roll shows where it is in the roll's own pattern, and nothing
        // while no clip of it plays. The playlist's playhead runs with the song.
        smoother = {};
        anchorResyncs = 0;
        anchor = {-1.0, now, 0.0, -1.0, anchor.tag + 1};
        const auto at = songPatternBeat (position);
        if (at)
            roll.setPlayheadBeat (*at);
        roll.setPlaying (at.has_value ());
        roll.songCursors = songCursorsAt (position);
        if (w.playlistView.isVisible ())
            w.playlistView.setPlayheadBeat (position);
    }
    else if (playing)
    {
        // The own transport playing alone moves with the blocks that come, which a host may stop:
        // the playhead shows where it is rather than running on at the tempo. Cues start and stop
        // at the player's will: their playhead is not run on either.
        const double rate = triggers || who.ownWhileHostStopped
                                ? 0.0
                                : std::clamp (p.getParts ().getSketchSettings ().tempoBpm.load (), 1.0, 1000.0) / 60.0;
        smoother.loopEndHint = loop.sectionOn && loop.sectionEnd > loop.sectionStart ? loop.sectionEnd
                               : loop.end > 0.0                                      ? loop.end
                                                                                     : -1.0;
        const double shown = smoother.next (position, now, rate, view.playheadBeat.load ());
        roll.setPlayheadBeat (shown);
        roll.setPlaying (true);
        if (smoother.resyncs != anchorResyncs)
        {
            anchorResyncs = smoother.resyncs;
            ++anchor.tag;
        }
        anchor = {shown, now, rate, smoother.loopEndHint, anchor.tag};
    }
    if (playing && w.getActiveTab () == QuirkstaveAudioProcessorEditor::pianoRoll)
    {
        // The strip the playhead left and the one it reached; a jump repaints the roll.
        const int x = roll.getGeometry ().beatToXInt (roll.displayedPlayheadBeat ());
        const int half = roll.playheadHalfWidth ();
        if (lastPlayheadX < 0 || std::abs (x - lastPlayheadX) > roll.getWidth () / 2)
            roll.repaint ();
        else
            roll.repaint (std::min (x, lastPlayheadX) - 2 * half, 0, std::abs (x - lastPlayheadX) + 4 * half,
                          roll.getHeight ());
        lastPlayheadX = x;
    }
    if (! (playing && song))
        roll.songCursors = {};
    repaintPlayingMarks (playing, triggers);
    if (! playing)
    {
        smoother = {};
        anchorResyncs = 0;
        anchor = {-1.0, now, 0.0, -1.0, anchor.tag + 1};
        roll.setPlaying (false);
        lastPlayheadX = -1;
        // What reads the playhead while nothing plays (the lane paste, the equation tool, the
        // overview's line) finds it where the transport stands, a stop included. In the song,
        // the roll's pattern at the song position, when a clip of it is there. Only a stop or a
        // move is written: a ruler press or scrub while stopped keeps the playhead it set.
        const auto standing = song ? songPatternBeat (position) : std::optional<double> (position);
        if (standing && (stopped || ! (*standing == stoppedPlayheadWritten)))
        {
            roll.setPlayheadBeat (*standing);
            stoppedPlayheadWritten = *standing;
        }
        if (stopped)
            roll.repaint ();
    }

    attachFrameStep (playing && ! song);
    bool changed = stopped;
    if (header.playButton.playing != playing)
    {
        header.playButton.playing = playing;
        header.playButton.repaint ();
        changed = true;
    }
    auto& sound = header.soundButton;
    const bool soundOn = ! p.getParts ().getObservation ().audioMuted.load ();
    const bool signal =
        playhead::signalWithHysteresis (sound.hasSignal, p.getParts ().getObservation ().peakLevel.load ());
    if (sound.soundOn != soundOn || sound.hasSignal != signal)
    {
        sound.soundOn = soundOn;
        sound.hasSignal = signal;
        sound.repaint ();
    }
    return changed || playing;
}

} // namespace quirkstave
