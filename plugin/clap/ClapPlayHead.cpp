/*
 * Converts a CLAP transport event into JUCE's position info, copying tempo, time signature and
 * timelines only where the event's flags declare them.
 */
#include "plugin/clap/ClapPlayHead.h"

#include <cmath>

namespace quirkstave::clap
{
void ClapPlayHead::set (const clap_event_transport_t& t, double sampleRate) noexcept
{
    hasTransport = true;
    // Starts empty, so that fields this event does not declare stay unset instead of keeping an
    // older event's values.
    info = {};
    if ((t.flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 && std::isfinite (t.tempo))
        info.setBpm (t.tempo);
    if ((t.flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0 && t.tsig_num > 0 && t.tsig_denom > 0)
        info.setTimeSignature (TimeSignature{(int) t.tsig_num, (int) t.tsig_denom});
    if ((t.flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
    {
        // CLAP sends beats as fixed-point integers scaled by 2^31, so 5368709120 becomes 2.5
        // quarter notes.
        info.setPpqPosition ((double) t.song_pos_beats / (double) CLAP_BEATTIME_FACTOR);
        info.setPpqPositionOfLastBarStart ((double) t.bar_start / (double) CLAP_BEATTIME_FACTOR);
        info.setBarCount (t.bar_number);
    }
    if ((t.flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
    {
        const double seconds = (double) t.song_pos_seconds / (double) CLAP_SECTIME_FACTOR;
        info.setTimeInSeconds (seconds);
        // The cast drops the fraction; 1.5 seconds at 48000 Hz give sample 72000.
        info.setTimeInSamples ((juce::int64) (seconds * sampleRate));
    }
    info.setIsPlaying ((t.flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
    info.setIsRecording ((t.flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
    info.setIsLooping ((t.flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);
    if ((t.flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0)
        info.setLoopPoints (LoopPoints{(double) t.loop_start_beats / (double) CLAP_BEATTIME_FACTOR,
                                       (double) t.loop_end_beats / (double) CLAP_BEATTIME_FACTOR});
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ClapPlayHead::getPosition () const
{
    // clear () leaves the old info in place, so this flag alone decides whether the processor sees
    // it.
    if (! hasTransport)
        return {};
    return info;
}
} // namespace quirkstave::clap
