#pragma once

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

/** The sound button's signal glyph: on above 0.004, held on while above 0.0008. */
bool signalWithHysteresis (bool wasOn, float peak) noexcept;
} // namespace playhead

} // namespace quirkstave
