/*
 * Times the synth on two kinds of work: rendering 128-sample blocks while fifteen notes stay held,
 * and building wavetables. The rendering benchmarks share one order: prepare the synth, send the
 * note-ons in one untimed block, build the controller streams, then render in the timed loop.
 * Since no note-off is ever sent and the note-ons are not repeated, the measured blocks carry
 * either nothing or controller moves. An allocation scope around each timed render call adds to a
 * total that is reported beside the speed.
 */
#include "instruments/BuiltInSynth.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SynthPatches.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace quirkstave;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 128;

/** Renders blocks with 15 notes held on channels 2..16; per-millisecond MPE streams when asked. */
void renderHeld (benchmark::State& state, bool worst, bool mpeStream)
{
    auto synth = std::make_unique<BuiltInSynth> ();
    if (worst)
        test::worstSynthPatch (*synth);
    synth->prepareToPlay (rate);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer events;
    events.ensureSize (1 << 16);
    for (int c = 2; c <= 16; ++c)
        events.addEvent (juce::MidiMessage::noteOn (c, 40 + 2 * c, (juce::uint8) 100), 0);
    // This untimed block hands over the note-ons, so the cost of starting fifteen notes stays out
    // of the loop. The events buffer is not passed again; doing so would strike the notes anew in
    // every block.
    synth->renderBlock (buffer, events);

    // 128 samples at 48 kHz is 2.67 ms: three per-millisecond steps per block on each channel.
    // The blocks' MIDI is built beforehand, so that only the synth is timed.
    std::vector<juce::MidiBuffer> streams (mpeStream ? 375 : 1);
    // Without a stream the loop is skipped and the single buffer stays empty, so the timed loop
    // can index streams the same way in both cases.
    for (size_t b = 0; b < streams.size () && mpeStream; ++b)
        for (int ms = 0; ms < 3; ++ms)
        {
            const int step = (int) b * 3 + ms;
            for (int c = 2; c <= 16; ++c)
            {
                // The steps land on samples 0, 48 and 96, all inside the 128-sample block. Each
                // sends three messages on 15 channels, so a block holds 3 * 3 * 15 = 135 events.
                // Bend runs from 8192 to at most 12191, within the 14-bit range, and the modulo
                // 128 keeps the other two values within 7 bits.
                const int at = ms * 48;
                streams[b].addEvent (juce::MidiMessage::pitchWheel (c, 8192 + (step * 37 + c * 100) % 4000), at);
                streams[b].addEvent (juce::MidiMessage::controllerEvent (c, 74, (step + c) % 128), at);
                streams[b].addEvent (juce::MidiMessage::channelPressureChange (c, (step * 3 + c) % 128), at);
            }
        }
    std::int64_t events_ = 0, allocations = 0, blocks = 0;
    for (auto _ : state)
    {
        // Wraps round after 375 blocks, and always picks buffer 0 when there is no stream.
        const auto& stream = streams[(size_t) blocks % streams.size ()];
        events_ += stream.getNumEvents ();
        // Opened just before the render and read just after it, so that the count covers the synth
        // and not the bookkeeping around it.
        quirkstave::test::AllocationScope scope;
        synth->renderBlock (buffer, stream);
        allocations += (std::int64_t) scope.count ();
        ++blocks;
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    state.SetItemsProcessed (state.iterations () * block);
    // Rate and invert together give measured time divided by samples. A block that takes 12.8
    // microseconds comes out as 100 ns per sample.
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations () * block,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Share of one core that real time needs: seconds spent per second of audio.
    state.counters["realtime_share"] = benchmark::Counter ((double) state.iterations () * block / rate,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["events_per_block"] = blocks > 0 ? (double) events_ / (double) blocks : 0.0;
    // A total over all iterations, not a figure per block, so even one allocation in a long run
    // shows.
    state.counters["allocations"] = (double) allocations;
}

void BM_DefaultPatch15Notes (benchmark::State& state)
{
    renderHeld (state, false, false);
}
void BM_WorstPatch15Notes (benchmark::State& state)
{
    renderHeld (state, true, false);
}
void BM_DefaultPatch15NotesMpeStream (benchmark::State& state)
{
    renderHeld (state, false, true);
}
void BM_WorstPatch15NotesMpeStream (benchmark::State& state)
{
    renderHeld (state, true, true);
}

BENCHMARK (BM_DefaultPatch15Notes)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_WorstPatch15Notes)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DefaultPatch15NotesMpeStream)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_WorstPatch15NotesMpeStream)->Unit (benchmark::kMicrosecond);

/** 60 s of audio with 15 channels each moving bend, slide and pressure every millisecond. */
void BM_MpeDenseStreamSixtySeconds (benchmark::State& state)
{
    auto synth = std::make_unique<BuiltInSynth> ();
    synth->prepareToPlay (rate);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer held;
    for (int c = 2; c <= 16; ++c)
        held.addEvent (juce::MidiMessage::noteOn (c, 40 + 2 * c, (juce::uint8) 100), 0);
    synth->renderBlock (buffer, held);
    // One second of blocks (375, each 8/3 ms) is built beforehand and played sixty times.
    const int blocksPerSecond = (int) (rate / block);
    std::vector<juce::MidiBuffer> second ((size_t) blocksPerSecond);
    double nextMs = 0.0;
    for (int b = 0; b < blocksPerSecond; ++b)
    {
        const double blockStart = b * block / rate * 1000.0, blockEnd = (b + 1) * block / rate * 1000.0;
        // nextMs carries over from block to block, so every millisecond is sent once although a
        // block is not a whole number of them. Block 0 ends at 2.67 ms and takes steps 0, 1 and 2;
        // block 1 takes 3, 4 and 5; block 2 takes 6 and 7. The second holds 1,000 steps, or 45,000
        // events.
        for (; nextMs < blockEnd; nextMs += 1.0)
        {
            // The previous block stopped at the first step not before its end, which is this
            // block's start, so the offset cannot be negative. Being under 8/3 ms, it also stays
            // below 128.
            const int at = (int) ((nextMs - blockStart) * rate / 1000.0);
            const int step = (int) nextMs;
            for (int c = 2; c <= 16; ++c)
            {
                second[(size_t) b].addEvent (juce::MidiMessage::pitchWheel (c, 8192 + (step * 37 + c * 100) % 4000),
                                             at);
                second[(size_t) b].addEvent (juce::MidiMessage::controllerEvent (c, 74, (step + c) % 128), at);
                second[(size_t) b].addEvent (juce::MidiMessage::channelPressureChange (c, (step * 3 + c) % 128), at);
            }
        }
    }
    std::int64_t allocations = 0, events = 0;
    for (auto _ : state)
    {
        // One iteration is 60 * 375 = 22,500 blocks. The synth is not reset between iterations, so
        // the second goes on with the same held notes.
        for (int b = 0; b < 60 * blocksPerSecond; ++b)
        {
            const auto& stream = second[(size_t) (b % blocksPerSecond)];
            events += stream.getNumEvents ();
            quirkstave::test::AllocationScope scope;
            synth->renderBlock (buffer, stream);
            allocations += (std::int64_t) scope.count ();
        }
    }
    state.counters["audio_seconds"] = 60.0;
    state.counters["events"] = (double) events / (double) state.iterations ();
    // The whole render time is shared out among the events, so this includes the audio itself and
    // is not the cost of handling an event alone.
    state.counters["ns_per_event_incl_audio"] =
        benchmark::Counter ((double) events, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocations"] = (double) allocations;
}
BENCHMARK (BM_MpeDenseStreamSixtySeconds)->Unit (benchmark::kMillisecond)->Iterations (2);

void BM_FactoryTableBuild (benchmark::State& state)
{
    const int index = (int) state.range (0);
    for (auto _ : state)
    {
        // The table is local to the iteration, so freeing it is timed along with building it.
        auto table = buildFactoryWavetable (index);
        benchmark::DoNotOptimize (table.level (0, 0)[0]);
    }
    state.SetLabel (factoryWavetableName (index));
}
BENCHMARK (BM_FactoryTableBuild)->DenseRange (0, numFactoryWavetables - 1)->Unit (benchmark::kMillisecond);

void BM_UserTableBuild256Frames (benchmark::State& state)
{
    // 256 frames of 2048 samples. Frame f holds a sine of 1 + f % 9 whole cycles, so each frame
    // joins up with its own start, and frame 9 is back at one cycle.
    std::vector<float> samples (256 * 2048);
    for (size_t n = 0; n < samples.size (); ++n)
        samples[n] = (float) std::sin (6.283185307 * (double) (n % 2048) / 2048.0 * (1 + (int) (n / 2048) % 9));
    for (auto _ : state)
    {
        auto table = buildWavetableFromFrames (samples, "user");
        benchmark::DoNotOptimize (table.level (0, 0)[0]);
    }
}
BENCHMARK (BM_UserTableBuild256Frames)->Unit (benchmark::kMillisecond);
} // namespace
