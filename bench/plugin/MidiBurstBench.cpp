// One 512-frame block carrying a burst of host events (note-ons and note-offs spread over the
// block), through each edition's CLAP and VST3 entry points. Its cost should grow with the count
// in proportion; 100,000 events take at most 20 ms of CPU. The VST3 door passes the events to the
// plug-in's own process call, past JUCE's host and its limit of 2,048 a block. The same burst in
// the last 512 frames of a 16,384-frame CLAP block, to an instance promised 512 at most, is run in
// the block's last slice and should cost about as much.

#include "tests/support/ClapTestHost.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/Vst3DirectProcess.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

using namespace quirkstave;

namespace
{
constexpr int blockSize = 512;

juce::ScopedJuceInitialiser_GUI& juceForThisProgram ()
{
    // Never shut down: at exit, after the VST3 module has gone, JUCE's shutdown would crash.
    static auto* gui = new juce::ScopedJuceInitialiser_GUI ();
    return *gui;
}

struct Note
{
    uint8_t status, key, velocity;
    uint32_t time;
};

std::vector<Note> burst (int count)
{
    std::vector<Note> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back ({(uint8_t) ((i % 2 == 0 ? 0x90 : 0x80) | ((i / 256) % 16)), (uint8_t) ((i / 2) % 128),
                          (uint8_t) (i % 2 == 0 ? 100 : 0), (uint32_t) ((long long) i * blockSize / count)});
    return notes;
}

void clapBurst (benchmark::State& state, const char* file, const char* id, uint32_t frames = blockSize)
{
    juceForThisProgram ();
    test::ClapTestHost host;
    std::string error;
    if (! host.open (test::builtClapBundle (file), error) || ! host.create (id, error)
        || ! host.activate (48000.0, blockSize, frames))
    {
        state.SkipWithError (error.c_str ());
        return;
    }
    std::vector<test::ClapTestHost::Event> in;
    for (const auto& n : burst ((int) state.range (0)))
    {
        clap_event_midi_t e{};
        e.header = {sizeof (e), n.time + frames - blockSize, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
        e.data[0] = n.status;
        e.data[1] = n.key;
        e.data[2] = n.velocity;
        test::ClapTestHost::Event event;
        event.bytes.assign ((const uint8_t*) &e, (const uint8_t*) &e + sizeof (e));
        in.push_back (std::move (event));
    }
    const std::vector<test::ClapTestHost::Event> none;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (host.processCounting (frames, in));
        state.PauseTiming ();
        host.processCounting (blockSize, none); // the voices settle outside the timing
        state.ResumeTiming ();
    }
    state.SetItemsProcessed (state.iterations () * state.range (0));
}

enum class HostOrder
{
    inTime,
    latestFirst // a host's list back to front, one time's events still in their order
};

void vst3Burst (benchmark::State& state, const juce::File& bundle, HostOrder order = HostOrder::inTime)
{
    juceForThisProgram ();
    test::PluginTestHost host;
    juce::String error;
    if (! host.load (bundle, 48000.0, blockSize, error))
    {
        state.SkipWithError (error.toRawUTF8 ());
        return;
    }
    test::Vst3DirectProcess direct (*host.instance ());
    std::vector<test::Vst3DirectProcess::Event> in;
    for (const auto& n : burst ((int) state.range (0)))
        in.push_back ({{n.status, n.key, n.velocity}, (int32_t) n.time});
    if (order == HostOrder::latestFirst)
        std::stable_sort (in.begin (), in.end (),
                          [] (const auto& a, const auto& b) { return a.sampleOffset > b.sampleOffset; });
    for (auto _ : state)
    {
        state.PauseTiming ();
        direct.setCountingInput (in);
        state.ResumeTiming ();
        benchmark::DoNotOptimize (direct.processCounting (blockSize));
        state.PauseTiming ();
        direct.setCountingInput ({});
        direct.processCounting (blockSize);
        state.ResumeTiming ();
    }
    state.SetItemsProcessed (state.iterations () * state.range (0));
}

void BM_ClapInstrumentBurst (benchmark::State& state)
{
    clapBurst (state, "Quirkstave", "com.corvantis.quirkstave");
}
void BM_ClapMidiFxBurst (benchmark::State& state)
{
    clapBurst (state, "Quirkstave MIDI FX", "com.corvantis.quirkstave.midifx");
}
void BM_ClapMidiFxBurstInALaterSlice (benchmark::State& state)
{
    clapBurst (state, "Quirkstave MIDI FX", "com.corvantis.quirkstave.midifx", 16384);
}
void BM_Vst3InstrumentBurst (benchmark::State& state)
{
    vst3Burst (state, test::builtInstrumentBundle ());
}
void BM_Vst3MidiFxBurst (benchmark::State& state)
{
    vst3Burst (state, test::builtMidiEffectBundle ());
}
void BM_Vst3InstrumentBurstLatestFirst (benchmark::State& state)
{
    vst3Burst (state, test::builtInstrumentBundle (), HostOrder::latestFirst);
}
} // namespace

BENCHMARK (BM_ClapInstrumentBurst)->Arg (5000)->Arg (20000)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ClapMidiFxBurst)->Arg (5000)->Arg (20000)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ClapMidiFxBurstInALaterSlice)->Arg (5000)->Arg (20000)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Vst3InstrumentBurst)->Arg (5000)->Arg (20000)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Vst3MidiFxBurst)->Arg (5000)->Arg (20000)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Vst3InstrumentBurstLatestFirst)->Arg (5000)->Arg (20000)->Arg (100000)->Unit (benchmark::kMillisecond);
