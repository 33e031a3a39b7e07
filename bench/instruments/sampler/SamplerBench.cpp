/*
 * Measures the built-in sampler and drum kit: the cost and allocations of rendering a block with
 * many filtered, looping voices, the time and memory of loading a long file, and the search for a
 * sound's root note. The render benchmarks set up their engine, start the notes in one untimed
 * block and then pass the engine to a shared loop that feeds it fresh expression for each block.
 * Test sounds are made by sox on first use and kept in a temporary folder.
 */
#include "instruments/BuiltInKit.h"
#include "instruments/BuiltInSampler.h"
#include "tests/support/AllocationCounter.h"

#include <juce_core/juce_core.h>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>

using namespace quirkstave;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 128;
// The time one block lasts when played: 128 / 48000 s, about 2.67 ms.
constexpr double budgetSeconds = block / rate;

juce::File scratchFolder ()
{
    static const auto folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quirkstave-sampler-bench");
        f.createDirectory ();
        return f;
    }();
    return folder;
}

// The file name is the only key: a file that exists is returned as it is, whatever the arguments
// say. A changed sound therefore needs a new name or an emptied folder.
juce::File soxFile (const juce::String& name, const juce::StringArray& synth, int channels = 2)
{
    const auto file = scratchFolder ().getChildFile (name);
    if (! file.existsAsFile ())
    {
        juce::StringArray command{
            "sox", "-n", "-r", "48000", "-c", juce::String (channels), "-b", "16", file.getFullPathName (), "synth"};
        command.addArray (synth);
        juce::ChildProcess p;
        p.start (command);
        p.waitForProcessToFinish (600000);
    }
    return file;
}

/** This block's MPE expression for every channel: a bend sweep and a pressure wave. */
void expression (juce::MidiBuffer& midi, int blockIndex)
{
    midi.clear ();
    for (int ch = 1; ch <= 16; ++ch)
    {
        const double phase = blockIndex * 0.05 + ch;
        // Bends stay within 6192..10192 of the 14-bit range and pressures within 4..124. The
        // sample offsets, 1..16 and 41..56, fall inside the 128-sample block.
        midi.addEvent (juce::MidiMessage::pitchWheel (ch, 8192 + (int) (2000 * std::sin (phase))), ch);
        midi.addEvent (juce::MidiMessage::channelPressureChange (ch, 64 + (int) (60 * std::cos (phase))), ch + 40);
    }
}

// Works with any engine that has renderBlock (buffer, midi). The caller must already have started
// the notes, since only bends and pressure are sent here.
template <typename Engine>
void runBlocks (benchmark::State& state, Engine& engine)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    int index = 0;
    std::size_t allocations = 0;
    for (auto _ : state)
    {
        expression (midi, index++);
        // Opened after the MIDI is built, so that only allocations during renderBlock are counted.
        test::AllocationScope scope;
        engine.renderBlock (buffer, midi);
        allocations += scope.count ();
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    // The rate divides by the elapsed time and the inversion flips the result, giving 100 * time /
    // (blocks * budget). A block that takes 0.267 ms of its 2.67 ms thus reads as 10.
    state.counters["block_budget_pct"] = benchmark::Counter ((double) state.iterations () * budgetSeconds / 100.0,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_block"] = (double) allocations / (double) state.iterations ();
}
} // namespace

static void BM_Sampler15LoopedStereoVoicesFilteredWithExpression (benchmark::State& state)
{
    BuiltInSampler sampler;
    sampler.loadSample (soxFile ("loop.wav", {"4", "sine", "220", "sine", "331"}));
    sampler.setLoopMode (1);
    sampler.setLoopPoints (10000, 150000);
    sampler.setFilterEnabled (true);
    sampler.setFilterType (1);
    sampler.setFilterCutoff (2500.0);
    sampler.setFilterResonance (0.4);
    sampler.prepareToPlay (rate);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer notes;
    for (int ch = 2; ch <= 16; ++ch)
        notes.addEvent (juce::MidiMessage::noteOn (ch, 40 + ch, (juce::uint8) 100), 0);
    sampler.renderBlock (buffer, notes);
    runBlocks (state, sampler);
}
BENCHMARK (BM_Sampler15LoopedStereoVoicesFilteredWithExpression);

static void BM_Kit32LoopedStereoPadsEightRoutesFiltered (benchmark::State& state)
{
    BuiltInKit kit;
    const auto sound = soxFile ("pad.wav", {"4", "sine", "180", "sine", "270"});
    for (int p = 0; p < 16; ++p)
    {
        kit.loadPadSound (p, sound.getFullPathName ());
        auto& pad = kit.pad (p);
        pad.note = 36 + p;
        pad.playMode = KitPad::loop;
        pad.filterOn = true;
        pad.filterType = 1;
        pad.cutoff = 3000.0f;
        pad.routes.clear ();
        // The second values come out as 0, 1, 2, 3, 4, 8, 6, 7: 8 stands in for 5, and all eight
        // remain distinct.
        for (int t = 0; t < 8; ++t)
            pad.routes.push_back ({t % 4, t == 5 ? 8 : t, 0.2f, t % 2 == 1});
    }
    kit.publishPads ();
    kit.prepareToPlay (rate);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer notes;
    // Each of the 16 pads is struck twice: v = 0 and v = 16 both play note 36 on channel 1, 16
    // samples apart.
    for (int v = 0; v < 32; ++v)
        notes.addEvent (juce::MidiMessage::noteOn (1 + v % 16, 36 + v % 16, (juce::uint8) 100), v);
    kit.renderBlock (buffer, notes);
    if (kit.countActiveVoices () != 32)
        state.SkipWithError ("not every voice sounds");
    runBlocks (state, kit);
}
BENCHMARK (BM_Kit32LoopedStereoPadsEightRoutesFiltered);

// The process's peak so far, in kilobytes on Linux. It never falls, so a difference between two
// readings shows only growth beyond the earlier peak.
static long maxRssKb ()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

static void BM_LoadTenMinuteStereoFlac (benchmark::State& state)
{
    const auto flac = soxFile ("ten-minutes.flac", {"600", "pinknoise", "vol", "0.3"});
    const long before = maxRssKb ();
    for (auto _ : state)
    {
        BuiltInSampler sampler;
        if (! sampler.loadSample (flac))
            state.SkipWithError (sampler.getLastLoadError ().toRawUTF8 ());
        benchmark::DoNotOptimize (sampler.getRootNote ());
    }
    state.counters["frames"] = 600.0 * rate;
    state.counters["peak_rss_growth_MB"] = (double) (maxRssKb () - before) / 1024.0;
    // The size of the sound as stereo 32-bit floats, about 219.7 MB, to set beside the measured
    // growth.
    state.counters["decoded_MB"] = 600.0 * rate * 2 * sizeof (float) / (1024.0 * 1024.0);
}
BENCHMARK (BM_LoadTenMinuteStereoFlac)->Unit (benchmark::kMillisecond)->Iterations (2);

// The root search reads at most its 4096-frame window, however long the sound.
static void BM_RootDetection (benchmark::State& state)
{
    std::vector<float> sound ((size_t) state.range (0));
    for (size_t i = 0; i < sound.size (); ++i)
        sound[i] = (float) std::sin (i * 2.0 * juce::MathConstants<double>::pi * 440.0 / rate);
    for (auto _ : state)
        benchmark::DoNotOptimize (detectRootNote (sound.data (), (int) sound.size (), rate));
}
BENCHMARK (BM_RootDetection)->Arg (4096)->Arg (48000 * 600)->Unit (benchmark::kMillisecond);
