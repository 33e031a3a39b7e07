// What each plug-in wrapper adds to one 128-sample block: the same playing sketch through the
// processor directly, through our VST3 bundle in JUCE's VST3 host, and through our CLAP bundle in
// the test CLAP host.

#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchRecords.h"
#include "tests/support/ClapTestHost.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/PluginTestHost.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <clap/ext/params.h>

#include <cstring>

using namespace quirkstave;

namespace
{
// The three benchmarks share this block size and rate, without which their times could not be
// subtracted from one another.
constexpr int blockSize = 128;
constexpr double sampleRate = 48000.0;

// Each benchmark calls this before it creates a processor or a host. The static is built on the
// first call and then stays for the rest of the program, so one benchmark does not take JUCE down
// under the next.
juce::ScopedJuceInitialiser_GUI& juceForThisProgram ()
{
    static juce::ScopedJuceInitialiser_GUI gui;
    return gui;
}

/** 64 notes with pitch curves over a 16-beat loop, MPE out. */
juce::MemoryBlock sketchState ()
{
    // A throwaway processor turns the sketch into state bytes, and all three routes restore from
    // such bytes rather than being set up by hand. The keys step by 7 within 48 to 83: note 5 is
    // 48 + 35 = 83, note 6 wraps to 48 + 42 % 36 = 54.
    QuirkstaveAudioProcessor local;
    std::vector<NoteData> notes;
    for (int i = 0; i < 64; ++i)
    {
        notes.push_back (
            test::noteOf (48 + (i * 7) % 36, i * 0.25, 0.5).withPitch ({{0.0, 0.0}, {0.5, 1.0}, {1.0, -0.5}}));
    }
    local.getParts ().getMainSequence ().setNotes (notes);
    local.getParts ().getSketchSettings ().midiOutputMode = 0;
    local.setLoopRange (0.0, 16.0);
    juce::MemoryBlock b;
    local.getStateInformation (b);
    return b;
}

// Finds the parameter by its displayed name, which works for the processor itself and for the
// hosted VST3 instance alike. The text has to follow any renaming of the parameter, here and in
// the CLAP benchmark; with no match nothing is set.
void startPlaying (juce::AudioProcessor& p)
{
    for (auto* param : p.getParameters ())
        if (param->getName (100) == "Play Trigger")
            param->setValueNotifyingHost (1.0f);
}

void BM_ProcessorDirect (benchmark::State& state)
{
    juceForThisProgram ();
    QuirkstaveAudioProcessor p;
    const auto sketch = sketchState ();
    p.setStateInformation (sketch.getData (), (int) sketch.getSize ());
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
    startPlaying (p);
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    // Reserved ahead so that the buffer need not grow inside the timed loop; clear() keeps the
    // storage.
    midi.ensureSize (65536);
    for (auto _ : state)
    {
        midi.clear ();
        p.processBlock (audio, midi);
        benchmark::DoNotOptimize (midi.getNumEvents ());
    }
    p.releaseResources ();
}

void BM_ThroughVst3 (benchmark::State& state)
{
    juceForThisProgram ();
    test::PluginTestHost host;
    juce::String error;
    if (! host.load (test::builtInstrumentBundle (), sampleRate, blockSize, error))
    {
        state.SkipWithError (error.toRawUTF8 ());
        return;
    }
    auto* p = host.instance ();
    juce::MemoryBlock hostBlock;
    // The hosted instance's state wraps the processor's own. It is saved first, the sketch is put
    // in the processor's place, and the whole is handed back.
    p->getStateInformation (hostBlock);
    const auto restored = test::PluginTestHost::withProcessorState (hostBlock, sketchState ());
    p->setStateInformation (restored.getData (), (int) restored.getSize ());
    startPlaying (*p);
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (65536);
    for (auto _ : state)
    {
        midi.clear ();
        p->processBlock (audio, midi);
        benchmark::DoNotOptimize (midi.getNumEvents ());
    }
}

void BM_ThroughClap (benchmark::State& state)
{
    juceForThisProgram ();
    test::ClapTestHost host;
    std::string error;
    if (! host.open (test::builtClapBundle ("Quirkstave"), error) || ! host.create ("com.corvantis.quirkstave", error)
        || ! host.activate (sampleRate, blockSize))
    {
        state.SkipWithError (error.c_str ());
        return;
    }
    const auto sketch = sketchState ();
    host.load ({(const char*) sketch.getData (), (const char*) sketch.getData () + sketch.getSize ()});
    auto* params = host.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    // CLAP addresses parameters by id, so the id is looked up by name first.
    clap_id trigger = CLAP_INVALID_ID;
    for (uint32_t i = 0; i < params->count (host.plugin ()); ++i)
    {
        clap_param_info_t info{};
        if (params->get_info (host.plugin (), i, &info) && std::strcmp (info.name, "Play Trigger") == 0)
            trigger = info.id;
    }
    // The trigger travels as an event in a block's input, so one block runs before the timing
    // starts to deliver it.
    host.processCounting (blockSize, {test::ClapTestHost::paramValue (trigger, 1.0)});
    const std::vector<test::ClapTestHost::Event> none;
    for (auto _ : state)
        benchmark::DoNotOptimize (host.processCounting (blockSize, none));
}
} // namespace

BENCHMARK (BM_ProcessorDirect)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (BM_ThroughVst3)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (BM_ThroughClap)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
