/*
 * Turns an input sample position into a timeline beat by finding the newest recorded mark at or
 * before it with a binary search, then interpolating towards the next mark or counting on at the
 * given tempo.
 */
#include "voice/TakeTimeline.h"

#include <algorithm>

namespace quirkstave
{

double beatAtInputSample (const InputRecorder& recorder, std::int64_t position, double bpm) noexcept
{
    const double rate = recorder.getSampleRate ();
    // At 120 bpm and 48000 Hz this is 1/24000 beat a sample. A rate of zero gives 0, so the result
    // stays at the beat it counts from.
    const double beatsPerSample = rate > 0.0 ? std::max (bpm, 1.0) / 60.0 / rate : 0.0;
    const auto counter = recorder.timelineCounter.load ();
    const auto kept = std::min<std::uint32_t> (counter, InputRecorder::timelineMarkCount - 1);
    const auto mark = [&recorder] (std::uint32_t index) { return recorder.getTimelineMark ((int) index); };
    // The marks' input counts only grow: the newest mark at or before position, by halving.
    std::uint32_t low = counter - kept, high = counter; // mark (low) at or before position, high past it
    if (kept == 0 || mark (low).inputCount > position)
        return recorder.getCaptureStartBeat ()
               + (double) (position - recorder.getCaptureStartPosition ()) * beatsPerSample;
    while (high - low > 1)
    {
        const auto middle = low + (high - low) / 2;
        if (mark (middle).inputCount <= position)
            low = middle;
        else
            high = middle;
    }
    const auto before = mark (low);
    if (low + 1 < counter)
    {
        const auto after = mark (low + 1);
        // Equal input counts would divide by zero. Marks at 1000 (beat 4) and 2000 (beat 5) put
        // position 1500 at beat 4.5.
        if (after.inputCount > before.inputCount && after.beat >= before.beat)
            return before.beat
                   + (after.beat - before.beat) * (double) (position - before.inputCount)
                         / (double) (after.inputCount - before.inputCount);
    }
    return before.beat + (double) (position - before.inputCount) * beatsPerSample;
}

} // namespace quirkstave
