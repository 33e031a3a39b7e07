// The tick's playhead theme: who plays, where the playhead is, and what shows it.
#include "editor/EditorTickPlayhead.h"
#include "editor/EditorTick.h"
#include "editor/QuirkstaveAudioProcessorEditor.h"
#include "processor/QuirkstaveAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{
namespace playhead
{
double wrapPosition (double position, bool fromHost, const Loop& loop) noexcept
{
    // Bars count from 1: with startBar 3 and 4 beats per bar, host beat 10 becomes 2. Positions
    // before the start bar turn negative and are not wrapped.
    if (fromHost)
        position -= (loop.startBar - 1.0) * loop.beatsPerBar;
    // A valid section overrides the loop end entirely. For a section from 4 to 8, position 13
    // lands on 4 + fmod (9, 4) = 5; positions before the section pass unchanged.
    if (loop.sectionOn && loop.sectionEnd > loop.sectionStart)
    {
        if (position >= loop.sectionEnd)
            position =
                loop.sectionStart + std::fmod (position - loop.sectionStart, loop.sectionEnd - loop.sectionStart);
        return position;
    }
    const double e = loop.end, c = loop.count;
    // The wrap start counts only if it lies at least one beat before the end; otherwise wraps land
    // on 0.
    const double s = e > 0.0 && e - 1.0 >= loop.wrapStart ? std::max (0.0, loop.wrapStart) : 0.0;
    // With e = 16, s = 4 and c = 3, wrapping lasts until 2 * 12 + 16 = 40, so 30 becomes 6 and 40
    // stays 40. A count of 1 does not wrap at all.
    if (e > 0.0 && e - s > 1e-9 && position >= e && (c <= 0.0 || (c > 1.0 && position < (c - 1.0) * (e - s) + e)))
        position = s + std::fmod (position - s, e - s);
    return position;
}

double holdBackwardJitter (double fresh, double held, double tempoBpm) noexcept
{
    const double tempo = std::clamp (tempoBpm, 20.0, 400.0);
    // At 120 BPM the limit is 0.1 beat: a step from 8.0 back to 7.95 is held, one to 7.5 passes as
    // a real jump.
    const double limit = std::max (0.02, tempo / 60.0 * 0.05);
    return fresh < held && held - fresh < limit ? held : fresh;
}

double Smoother::next (double position, double now, double newRate, double rollBeat) noexcept
{
    double shown = position;
    if (newRate > 0.0 && shownBeat >= 0.0 && rate > 0.0)
    {
        // Elapsed time is capped at half a second so that a stalled tick cannot throw the
        // prediction far ahead.
        double predicted = shownBeat + std::clamp (now - timeSeconds, 0.0, 0.5) * rate;
        // Stops just short of the loop end, so the playhead does not run past it before the
        // position wraps.
        if (loopEndHint > 0.0 && predicted >= loopEndHint)
            predicted = loopEndHint - 1e-6;
        if (std::abs (position - predicted) <= 0.25)
        {
            // From 4.0 at 2 beats per second, a tick of 1/30 s predicts 4.067; a position of 4.1
            // then shows about 4.072.
            shown = predicted + 0.15 * (position - predicted);
            // If the roll is already slightly ahead, its beat is kept to avoid a visible step
            // back.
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

bool signalWithHysteresis (bool wasOn, float peak) noexcept
{
    // A peak of 0.002 keeps a lit glyph lit and a dark one dark, which prevents flicker around a
    // single threshold.
    return peak > (wasOn ? 0.0008f : 0.004f);
}
} // namespace playhead

// Returns true on every tick while something plays, and also when the play state has just changed;
// a change of the sound button alone does not count.
bool EditorTick::followPlayhead ()
{
    auto& w = window;
    auto& p = w.getProcessor ();
    auto& roll = w.getRoll ();
    auto& header = w.getHeader ();

    const bool own = p.isOwnTransportPlaying ();
    const bool host = p.isHostPlaying ();
    const bool playing = own || host;
    const auto hostPosition = p.hostPosition ();
    const bool fromHost = host && hostPosition.valid;
    // A host that plays without a valid position falls back to the own transport's beat.
    const double source = fromHost ? hostPosition.beats : p.ownTransportBeat ();
    const double now = juce::Time::getMillisecondCounterHiRes () / 1000.0;

    playhead::Loop loop;
    const auto& l = w.loop;
    const auto ts = w.timeSignature;
    loop.startBar = l.startBar;
    // Beats are quarter notes, so 6/8 gives 3 per bar.
    loop.beatsPerBar = ts.second > 0 ? ts.first * 4.0 / ts.second : 4.0;
    loop.end = l.markerGhosted ? -1.0 : l.endBeat;
    loop.count = l.count;
    loop.wrapStart = l.wrapStart;
    loop.sectionOn = l.sectionOn;
    loop.sectionStart = l.sectionStart;
    loop.sectionEnd = l.sectionEnd;
    double position = playhead::wrapPosition (source, fromHost, loop);

    if (playing && heldPlaying)
        position = playhead::holdBackwardJitter (position, heldPosition, p.getSketchSettings ().tempoBpm.load ());
    // Must be worked out before heldPlaying is overwritten below.
    const bool stopped = heldPlaying && ! playing;
    heldPosition = playing ? position : 0.0;
    heldPlaying = playing;

    auto& view = roll.rollView;
    if (playing)
    {
        const double rate = std::clamp (p.getSketchSettings ().tempoBpm.load (), 1.0, 1000.0) / 60.0;
        smoother.loopEndHint = loop.sectionOn && loop.sectionEnd > loop.sectionStart ? loop.sectionEnd
                               : loop.end > 0.0                                      ? loop.end
                                                                                     : -1.0;
        const double shown = smoother.next (position, now, rate, view.playheadBeat.load ());
        view.playheadBeat.exchange (shown);
        view.isPlaying.exchange (true);
        if (w.getActiveTab () == QuirkstaveAudioProcessorEditor::pianoRoll)
        {
            // The strip the playhead left and the one it reached; a jump repaints the roll.
            const int x = roll.getGeometry ().beatToXInt (roll.displayedPlayheadBeat ());
            const int half = roll.playheadHalfWidth ();
            // The strip reaches two half widths beyond both positions: from 100 to 104 with a half
            // width of 3, it covers 94 to 110.
            if (lastPlayheadX < 0 || std::abs (x - lastPlayheadX) > roll.getWidth () / 2)
                roll.repaint ();
            else
                roll.repaint (std::min (x, lastPlayheadX) - 2 * half, 0, std::abs (x - lastPlayheadX) + 4 * half,
                              roll.getHeight ());
            lastPlayheadX = x;
        }
    }
    else
    {
        // A fresh smoother has no shown beat, so the next start snaps to its position instead of
        // easing from an old one.
        smoother = {};
        view.isPlaying.exchange (false);
        lastPlayheadX = -1;
        // Rewinds only on the tick that sees the stop; later idle ticks leave the roll's playhead
        // beat alone.
        if (stopped)
        {
            view.playheadBeat.exchange (0.0);
            roll.repaint ();
        }
    }

    bool changed = stopped;
    if (header.playButton.playing != playing)
    {
        header.playButton.playing = playing;
        header.playButton.repaint ();
        changed = true;
    }
    auto& sound = header.soundButton;
    const bool soundOn = ! p.audioMuted.load ();
    const bool signal = playhead::signalWithHysteresis (sound.hasSignal, p.peakLevel.load ());
    if (sound.soundOn != soundOn || sound.hasSignal != signal)
    {
        sound.soundOn = soundOn;
        sound.hasSignal = signal;
        sound.repaint ();
    }
    return changed || playing;
}

} // namespace quirkstave
