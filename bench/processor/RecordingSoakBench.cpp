/*
 * Records one long take through processBlock and watches block time, allocations and the size of
 * the recorded curves. A single thread plays both parts: it builds each block's MIDI, runs the
 * block, and every twelfth block collects finished notes as the editor would. After the last block
 * recording is disarmed, one empty block runs, and the remaining notes are collected before the
 * counters are written.
 */
#include "processor/InterfaceRings.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/Recorder.h"
#include "processor/SketchRecords.h"
#include "processor/TransportAndPreview.h"
#include "tests/support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <time.h>

using namespace quirkstave;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr int voices = 32;

// Time this thread spent on the CPU: tells a slow block from one that was merely preempted.
double threadCpuUs ()
{
    timespec ts{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1.0e6 + ts.tv_nsec / 1.0e3;
}
} // namespace

// Ten minutes of audio time in 128-sample blocks: 32 MPE voices held throughout, each sending pitch
// bend, channel pressure and CC 74 a thousand times a second. The editor's 30 Hz tick takes the
// finished notes between blocks, outside the timing.
static void BM_RecordingSoakTenMinutes (benchmark::State& state)
{
    // 600 * 48000 / 128 = 225,000 blocks.
    const int blocks = (int) (600.0 * sampleRate / blockSize);
    for (auto _ : state)
    {
        // The processor is set up inside the loop so that an iteration starts with an empty
        // recorder, with the clock stopped meanwhile.
        state.PauseTiming ();
        QuirkstaveAudioProcessor p;
        p.setRateAndBufferSizeDetails (sampleRate, blockSize);
        p.prepareToPlay (sampleRate, blockSize);
        p.getParts ().getRecordedNotes ().setCaptureEnabled (true);
        p.getParts ().getSketchSettings ().tempoBpm = 120.0;
        p.recordArmed = true;
        p.setLoopRange (0.0, 4096.0); // ten minutes at 120 bpm never wrap: the takes reach the cap
        p.getTransportAndPreview ().start (0.0);
        juce::AudioBuffer<float> audio (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (65536);
        NoteData taken;
        std::size_t allocations = 0, notes = 0, longest = 0;
        double maxBlockUs = 0.0, maxBlockCpuUs = 0.0, totalUs = 0.0;
        std::int64_t sent = 0;
        state.ResumeTiming ();

        for (int b = 0; b < blocks; ++b)
        {
            midi.clear ();
            // Positions count from the start of the take, so the 48-sample grid runs on across
            // block edges. Block 1 covers samples 128 to 255: its first grid point is 128 rounded
            // up to 144, which puts its messages at offsets 16, 64 and 112.
            const std::int64_t first = (std::int64_t) b * blockSize, last = first + blockSize;
            for (int v = 0; v < voices; ++v)
            {
                // Channels 2 to 16 carry the 32 voices, so they are shared: voices 0, 15 and 30
                // all use channel 2, with keys 40, 55 and 70. The note-ons go in at offset 0 of
                // the first block ahead of that voice's controllers, and MidiBuffer keeps that
                // order for equal positions.
                const int ch = 2 + v % 15;
                if (b == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (ch, 40 + v, (juce::uint8) 100), 0);
                // One message of each kind every 48 samples (1 kHz).
                for (std::int64_t s = (first + 47) / 48 * 48; s < last; s += 48)
                {
                    const int at = (int) (s - first), k = (int) (s / 48);
                    // The wheel value stays within 5192 to 11191, inside the 14-bit range.
                    midi.addEvent (juce::MidiMessage::pitchWheel (ch, 8192 + (k * 7 + v * 31) % 6000 - 3000), at);
                    midi.addEvent (juce::MidiMessage::channelPressureChange (ch, (k + v) % 128), at);
                    midi.addEvent (juce::MidiMessage::controllerEvent (ch, 74, (k * 3 + v) % 128), at);
                    sent += 3;
                }
            }
            // These clocks cover processBlock alone, while the time the benchmark itself reports
            // also includes building the messages.
            const auto start = std::chrono::steady_clock::now ();
            const double cpuStart = threadCpuUs ();
            {
                quirkstave::test::AllocationScope scope;
                p.processBlock (audio, midi);
                // The first two blocks, in which the notes start, are left out of the count.
                if (b >= 2)
                    allocations += scope.count ();
            }
            const double us =
                std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now () - start).count ();
            maxBlockUs = std::max (maxBlockUs, us);
            maxBlockCpuUs = std::max (maxBlockCpuUs, threadCpuUs () - cpuStart);
            totalUs += us;
            if (b % 12 == 0)
            {
                state.PauseTiming ();
                while (p.applyPendingTriggerLearn (taken))
                    ++notes;
                // While the notes are held their curves are still in the recorder, so voice 0 is
                // measured there. It can be read directly because no block is running: this same
                // thread calls processBlock.
                longest = std::max ({longest, (std::size_t) p.getParts ().getRecorder ().voice (0).pitch.size (),
                                     (std::size_t) p.getParts ().getRecorder ().voice (0).pressure.size ()});
                state.ResumeTiming ();
            }
        }

        state.PauseTiming ();
        // No note-off is ever sent. The processor sees the cleared flag in the empty block that
        // follows, and only then are the last notes collected, so this order must stay.
        p.recordArmed = false;
        midi.clear ();
        p.processBlock (audio, midi);
        while (p.applyPendingTriggerLearn (taken))
        {
            ++notes;
            longest = std::max ({longest, taken.PP.size (), taken.PressP.size (), taken.SlideP.size ()});
        }
        state.counters["blocks"] = blocks;
        state.counters["messages"] = (double) sent;
        state.counters["allocations"] = (double) allocations;
        state.counters["mean block us"] = totalUs / blocks;
        state.counters["max block us"] = maxBlockUs;
        state.counters["max block cpu us"] = maxBlockCpuUs;
        state.counters["ring drops"] = (double) p.getParts ().getRecorder ().getDroppedNotes ();
        state.counters["notes"] = (double) notes;
        state.counters["longest curve"] = (double) longest; // points, at most 24,001
        state.ResumeTiming ();
    }
}
BENCHMARK (BM_RecordingSoakTenMinutes)->Unit (benchmark::kSecond)->Iterations (1);
