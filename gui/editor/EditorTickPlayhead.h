#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quirkstave
{

/** The playhead's arithmetic, apart from the window so that it can be checked on its own. Every
    function is pure or works on its own small record: any thread. */
namespace playhead
{
/** Where the sketch's loop sends positions: its first bar (counted from 1) and bar length, its end
    (E, 0 or less: none), repeat count (C, 0 or less: endless), where a wrap lands (S) and the loop
    section. */
struct Loop
{
    double startBar = 1.0, beatsPerBar = 4.0;
    double end = -1.0, count = 0.0, wrapStart = 0.0;
    bool sectionOn = false;
    double sectionStart = 0.0, sectionEnd = 0.0;
};

/** A host position (from the host's first bar) or the own one, moved into the loop as the
    processor plays it: the section wraps at its end; E wraps to S while repeats remain. */
double wrapPosition (double position, bool fromHost, const Loop& loop) noexcept;

/** The position to show while playing goes on: a step back smaller than max(0.02, tempo / 60 x
    0.05) beats (tempo within 20..400) is jitter and keeps the held position. */
double holdBackwardJitter (double fresh, double held, double tempoBpm) noexcept;

/** Smooths the roll's playhead between ticks: it runs on at the tempo and is eased towards the
    position, and snaps (a resync) when the two are more than a quarter beat apart. */
struct Smoother
{
    double shownBeat = -1.0, timeSeconds = 0.0, rate = 0.0, loopEndHint = -1.0;
    int resyncs = 0;
    /** The beat to show for a position at a time (seconds) with a rate (beats per second, 0 when
        not moving); rollBeat is where the roll's playhead is now. */
    double next (double position, double nowSeconds, double newRate, double rollBeat) noexcept;
};

/** The last transport reading the display-refresh step runs on from: beat (below 0: not playing),
    the time it was taken (seconds), beats per second (0 or less: not moving), the end it holds at
    (0 or less: none) and a tag raised at every jump. */
struct Anchor
{
    double beat = -1.0, timeSeconds = 0.0, beatsPerSecond = 0.0, wrapEnd = -1.0;
    int tag = 0;
};

/** What the step reads of the window and the roll for one display frame. */
struct FrameInputs
{
    bool synthViewShown = false, recordArmed = false, reveal = false;
    int followMode = 0, nativePlayback = -1;
    double refreshHz = 0.0;    // the display's own rate; 0 when it tells none
    double playheadBeat = 0.0; // where the roll draws its playhead now
    double wrapStart = -1.0;   // see frameWrapStart
    float rollWidth = 0.0f, keysWidth = 0.0f, contentWidth = 0.0f, pixelsPerBeat = 1.0f;
    double viewStartBeat = 0.0, lastPaintMs = 0.0;
    int halfWidth = 2;
};

/** The frame clock and the follow-mode divider, kept between frames. */
struct FrameClock
{
    double period = 1.0 / 60.0, lastVBlank = 0.0, lastRepaint = 0.0;
    int divider = 1, candidate = 1;
    double candidateSince = 0.0, aliveUntilMs = 0.0;
    int lastPlayheadX = -1;
};

/** One frame's outcome: the playhead raised (raisedBeat >= 0), the strip or the whole roll to
    repaint, and the follow view's values. */
struct FrameResult
{
    enum class Repaint
    {
        none,
        strip,
        whole
    };
    Repaint repaint = Repaint::none;
    bool resetOverlay = false, stopped = false;
    double raisedBeat = -1.0;
    bool wrapped = false;
    double wrapStart = -1.0;
    int stripLeft = 0, stripRight = 0;
    double followLead = 0.0, followWrapEnd = -1.0, followBeat = -1.0;
    bool followActive = false;
};

/** Where the follow view goes on after the wrap end: the loop section's start, -1 (held at the
    end) while a repeat count runs, the wrap start when it leaves at least a beat, else 0; -1
    without a wrap end. */
double frameWrapStart (double wrapEnd, bool sectionOn, double sectionStart, double sectionEnd, double loopCount,
                       double loopWrapStart, double loopEndEffective) noexcept;

/** The display-refresh step (now in seconds): extrapolates the anchor, learns the frame period,
    never moves the playhead back, and names what to repaint. */
FrameResult frameStep (FrameClock& clock, const Anchor& anchor, const FrameInputs& in, double now) noexcept;

/** The sound button's signal glyph: on above 0.004, held on while above 0.0008. */
bool signalWithHysteresis (bool wasOn, float peak) noexcept;

/** Who plays in one tick. A chord audition runs the own transport but plays no song. The own
    transport alone while the host has stood still (never played, or not for 450 ms) is held apart:
    a plug-in's playhead is not run on at the tempo then, and the MIDI-effect edition says why
    nothing sounds. */
struct WhoPlays
{
    bool own = false, playing = false, ownWhileHostStopped = false;
};
WhoPlays whoPlays (bool ownTransport, bool chordAuditionOnly, bool hostPlaying, juce::uint32 hostLastPlayedMs,
                   juce::uint32 nowMs) noexcept;
/** In trigger playback the cues play, not the host's song: playing is a sounding trigger voice or
    the own transport, and the own position is the one shown. */
void triggerPlayback (WhoPlays& who, bool anyTriggerVoice) noexcept;
/** How long the own transport plays alone in the MIDI-effect edition before the notice (ms). */
constexpr juce::uint32 lonePlayNoticeMs = 600;
} // namespace playhead

} // namespace quirkstave
