/*
 * Measures one audio block by scope: the probe's constructor takes the start time and empties the
 * message log, logMessage notes MIDI while the block runs, and the destructor checks the finished
 * first channel for clicks and the time spent. Results go into a shared BlockProbeState, which
 * also carries the last two samples and the running load to the next block. Messages must be
 * logged after the probe is constructed, or they are dropped from the log.
 */
#include "processor/BlockLoadProbe.h"

#include <cmath>

namespace quirkstave
{
namespace
{
// Raised against the trace's exchange: a value lands in exactly one second, never the one after.
void raiseTo (std::atomic<float>& value, float candidate) noexcept
{
    auto seen = value.load (std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once the stored value is at least as high.
    while (candidate > seen && ! value.compare_exchange_weak (seen, candidate, std::memory_order_relaxed))
    {
    }
}
} // namespace

void BlockProbeState::logMessage (const juce::MidiMessage& m) noexcept
{
    if (blockMessageCount >= (int) blockMessages.size ())
        return;
    // JUCE takes a note-on with velocity 0 as a note-off, so it becomes kind 2. The 14-bit wheel
    // is cut to 7 bits: centre 8192 is logged as 64.
    LoggedMessage e;
    if (m.isNoteOn ())
        e = {1, m.getNoteNumber (), m.getVelocity ()};
    else if (m.isNoteOff ())
        e = {2, m.getNoteNumber (), m.getVelocity ()};
    else if (m.isPitchWheel ())
        e = {3, m.getPitchWheelValue () >> 7, m.getChannel ()};
    else if (m.isChannelPressure ())
        e = {4, m.getChannelPressureValue (), m.getChannel ()};
    else if (m.isController ())
        e = {5, m.getControllerNumber (), m.getControllerValue ()};
    else
        e = {6, 0, m.getChannel ()};
    blockMessages[(size_t) blockMessageCount++] = e;
}

BlockLoadProbe::BlockLoadProbe (BlockProbeState& s, const juce::AudioBuffer<float>& a, double rate,
                                const std::atomic<bool>& own, const std::atomic<bool>& host) noexcept
    : state (s), audio (a), sampleRate (rate), ownPlaying (own), hostPlaying (host),
      enabled (s.enabled.load (std::memory_order_relaxed)),
      startMs (enabled ? juce::Time::getMillisecondCounterHiRes () : 0.0)
{
    state.blockMessageCount = 0;
}

BlockLoadProbe::~BlockLoadProbe ()
{
    if (! enabled)
        return;
    const int n = audio.getNumSamples ();
    if (audio.getNumChannels () >= 1 && n >= 1)
    {
        const float* x = audio.getReadPointer (0);
        const float peak = audio.getMagnitude (0, 0, n);
        // A peak of 0.4 gives a threshold of 0.12. A step from steady 0 to steady 0.4 bends by
        // 0.4, then by -0.4, so it counts as two clicks.
        const float threshold = peak * 0.25f + 0.02f;
        // Before the block only the previous block's last two samples are known; earlier ones count as 0.
        const auto sampleAt = [&] (int i)
        {
            if (i >= 0)
                return i < n ? x[i] : 0.0f;
            return i >= -2 ? state.tail[(size_t) (2 + i)] : 0.0f;
        };
        int clicks = 0, first = -1;
        for (int i = 0; i < n; ++i)
            if (std::abs (sampleAt (i) - 2.0f * sampleAt (i - 1) + sampleAt (i - 2)) > threshold)
            {
                if (first < 0)
                    first = i;
                ++clicks;
            }
        state.clicks += clicks;
        if (first >= 0 && state.recordCount.load () < (int) state.records.size ())
        {
            auto& r = state.records[(size_t) state.recordCount.load ()];
            r.blockLength = n;
            r.index = first;
            // The click sits at k = 4; places past the block's end read as 0.
            for (int k = 0; k < 8; ++k)
                r.around[(size_t) k] = sampleAt (first - 4 + k);
            r.messageCount = state.blockMessageCount;
            r.messages = state.blockMessages;
            r.ownPlaying = ownPlaying.load ();
            r.hostPlaying = hostPlaying.load ();
            // Raised last, so the count never covers a half-filled record.
            ++state.recordCount;
        }
        // A one-sample block moves the old last sample down, keeping two consecutive samples.
        state.tail = {n >= 2 ? x[n - 2] : state.tail[1], x[n - 1]};
        state.outputPeak = peak;
        raiseTo (state.secondPeak, peak);
    }
    if (n >= 16 && sampleRate > 0.0)
    {
        const double elapsed = juce::Time::getMillisecondCounterHiRes () - startMs;
        ++state.blocks;
        state.perfLastBlockSamples.store (n, std::memory_order_relaxed);
        const int previousMin = state.minBlockLength.load ();
        if (previousMin == 0 || n < previousMin)
            state.minBlockLength = n;
        state.peakMs = (float) juce::jmax ((double) state.peakMs.load () * 0.995, elapsed);
        raiseTo (state.secondWorstMs, (float) elapsed);
        // 512 samples at 48000 Hz allow about 10.67 ms.
        if (elapsed > n / sampleRate * 1000.0)
        {
            ++state.overruns;
            state.load = juce::jmin (60.0f, state.load.load () + 1.0f);
        }
        else
        {
            state.load = state.load.load () * 0.999f;
        }
    }
}

} // namespace quirkstave
