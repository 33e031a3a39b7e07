#pragma once

#include "model/PlaybackModes.h"

#include <optional>
#include <utility>

namespace quirkstave
{

/** The host's clock and switches as the roll asks them: where the transports are, the tempo and
    meter, what plays the notes, and what kind of program runs the roll. Reads are for any thread;
    each setter says its thread. */
class RollTransportHost
{
public:
    virtual ~RollTransportHost () = default;

    /** True inside a plug-in host, false in the standalone program. Any thread. */
    virtual bool isPlugin () const noexcept = 0;
    /** The MIDI-effect edition, which hosts no plug-in. Any thread. */
    virtual bool isMidiEffectEdition () const noexcept { return false; }
    /** The host's transport position in beats at the last block, when the host told one. Any thread. */
    virtual std::optional<double> hostPositionBeats () const noexcept = 0;
    /** The live tempo in beats per minute. Any thread. */
    virtual double tempoBpm () const noexcept = 0;
    /** The highest LFO rate the engine follows, in Hz (sample rate x 16 / block size / 6), 0 when
        not known. Any thread. */
    virtual double engineRateCapHz () const noexcept { return 0.0; }
    /** Set while the processor's own transport runs. Any thread. */
    virtual bool isTransportRunning () const noexcept = 0;
    /** Whether the host's transport played at the last block. Any thread. */
    virtual bool isHostPlaying () const noexcept = 0;
    /** Set while the host bypasses the processor or has suspended it. Any thread. */
    virtual bool isHostBypassed () const noexcept = 0;
    /** Where the own transport last started playing, in beats. Any thread. */
    virtual double playStartBeat () const noexcept = 0;
    /** Where the own transport (or the preview it plays) is, in beats. Any thread. */
    virtual double ownTransportBeat () const noexcept = 0;
    /** The sketch's playback offset in milliseconds (any sign). Any thread. */
    virtual int playbackOffsetMs () const noexcept = 0;
    /** The sketch's time signature {numerator, denominator}. Any thread. */
    virtual std::pair<int, int> sketchTimeSignature () const noexcept { return {4, 4}; }
    /** Stores the sketch's time signature (each part 1..32). Any thread. */
    virtual void setTimeSignature (int /*numerator*/, int /*denominator*/) noexcept {}
    /** Sets the program's own tempo (beats per minute, the caller keeps it in 20..999). Any thread. */
    virtual void setOwnTempoBpm (double /*bpm*/) noexcept {}
    /** The meter the host last reported, {0, 0} while it has reported none. Any thread. */
    virtual std::pair<int, int> hostTimeSignature () const noexcept { return {0, 0}; }
    /** Whether the roll's time signature follows the host's ("Auto (follow host)"). Any thread
        reads; the message thread sets. */
    virtual bool followsHostTimeSignature () const noexcept { return false; }
    virtual void setFollowHostTimeSignature (bool) noexcept {}
    /** What plays the notes: the pattern, or the trigger cues. Any thread. */
    virtual PlaybackMode playbackMode () const noexcept = 0;
    /** What plays the notes, for a roll without a window that keeps the mode. Message thread. */
    virtual void setPlaybackMode (PlaybackMode) noexcept {}
    /** Whether the notes reach the output at all (OFF in the header turns it off). Any thread. */
    virtual bool isOutputEnabled () const noexcept { return true; }
    virtual void setOutputEnabled (bool) noexcept {}
    /** Whether the roll's paint stages and input handlers time themselves. Any thread. */
    virtual bool isTimingOn () const noexcept = 0;
};

} // namespace quirkstave
