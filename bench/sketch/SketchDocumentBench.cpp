#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/support/NoteBuilder.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <sys/resource.h>

using namespace quirkstave;

namespace
{
juce::ScopedJuceInitialiser_GUI& juceForThisProgram ()
{
    static juce::ScopedJuceInitialiser_GUI gui;
    return gui;
}

/** 20,000 notes of 8 pitch points, 8 States of 2,500 notes each (eight full copies would pass the
    64 MiB a document may have), 50 lanes of 64 points. */
void fill (QuirkstaveAudioProcessor& p, int notes)
{
    juce::Random random (7);
    auto& seq = p.getParts ().getMainSequence ();
    seq.beginBatch ();
    for (int i = 0; i < notes; ++i)
    {
        // One draw after another, in this order: the same seed gives the same notes.
        const int key = 36 + random.nextInt (60);
        const double length = 0.25 + random.nextDouble ();
        PitchCurve pitch;
        for (int k = 0; k < 8; ++k)
            pitch.push_back ({k / 7.0, random.nextDouble () * 2.0 - 1.0});
        seq.addNote (test::noteOf (key, i * 0.25, length).withPitch (std::move (pitch)));
    }
    seq.endBatch ();

    const auto all = seq.getNotesCopy ();
    NoteSequence::StateList states (8);
    for (int s = 0; s < 8; ++s)
    {
        const auto from = all.begin () + (std::ptrdiff_t) (all.size () * (size_t) s / 8);
        const auto to = all.begin () + (std::ptrdiff_t) (all.size () * (size_t) (s + 1) / 8);
        states[(size_t) s].id = s + 1;
        states[(size_t) s].name = "State " + juce::String (s + 1);
        states[(size_t) s].notes = std::make_shared<const std::vector<NoteData>> (from, to);
    }
    seq.setStates (states, 1, 9);

    std::vector<CCAutomationLane> lanes (50);
    for (int l = 0; l < 50; ++l)
    {
        lanes[(size_t) l].id = l + 1;
        lanes[(size_t) l].cc = l;
        for (int k = 0; k < 64; ++k)
        {
            AutomationPoint point;
            point.t = k * 4.0;
            point.v = random.nextDouble ();
            lanes[(size_t) l].CCP.push_back (point);
        }
    }
    seq.setCCLanes (lanes);
}

double peakResidentMiB ()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void BM_SaveSketch (benchmark::State& state)
{
    juceForThisProgram ();
    QuirkstaveAudioProcessor p;
    fill (p, (int) state.range (0));
    juce::MemoryBlock block;
    const int firstId = p.getParts ().getMainSequence ().getNotesCopy ().front ().id;
    int velocity = 1;
    for (auto _ : state)
    {
        // A new version of the same 20,000 notes: the notes hash is computed again.
        state.PauseTiming ();
        p.getParts ().getMainSequence ().setNoteVelocity (firstId, velocity = velocity % 127 + 1);
        state.ResumeTiming ();
        p.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData ());
    }
    state.counters["MB"] = (double) block.getSize () / 1.0e6;
    state.counters["peakRssMiB"] = peakResidentMiB ();
}

void BM_LoadSketch (benchmark::State& state)
{
    juceForThisProgram ();
    juce::MemoryBlock block;
    {
        QuirkstaveAudioProcessor source;
        fill (source, (int) state.range (0));
        source.getStateInformation (block);
    }
    QuirkstaveAudioProcessor p;
    std::uint64_t publications = 0;
    for (auto _ : state)
    {
        const auto before = p.getParts ().getMainSequence ().getVersion ();
        p.setStateInformation (block.getData (), (int) block.getSize ());
        publications = p.getParts ().getMainSequence ().getVersion () - before;
    }
    state.counters["publications"] = (double) publications;
    state.counters["notes"] = p.getParts ().getMainSequence ().getNoteCount ();
    state.counters["peakRssMiB"] = peakResidentMiB ();
}

/** A host state as text, in the container the host keeps. */
juce::MemoryBlock stateOfText (const juce::MemoryOutputStream& text)
{
    juce::MemoryOutputStream state;
    state.writeInt (0x21324356);
    state.writeInt ((int) text.getDataSize () + 1);
    state.write (text.getData (), text.getDataSize ());
    state.writeByte (0);
    return state.getMemoryBlock ();
}

// Hostile states of many attributes: on the document element alone (700 KB at 50,000, refused for
// its many names), or nearly as many names as a text may hold, on the document element and on each
// of 200 elements the document keeps and writes back. Loaded, then saved.
void BM_LoadManyAttributes (benchmark::State& state)
{
    juceForThisProgram ();
    const auto attributes = (int) state.range (0), kept = (int) state.range (1);
    juce::MemoryOutputStream names;
    for (int i = 0; i < attributes; ++i)
        names << " a" << i << "=\"1\"";
    juce::MemoryOutputStream text;
    text << "<Quirkstave" << names.toString () << "><Notes/>";
    for (int i = 0; i < kept; ++i)
        text << "<Mobile" << names.toString () << "/>";
    text << "</Quirkstave>";
    const auto block = stateOfText (text);
    QuirkstaveAudioProcessor p;
    juce::MemoryBlock saved;
    for (auto _ : state)
    {
        p.setStateInformation (block.getData (), (int) block.getSize ());
        p.getStateInformation (saved);
    }
    state.counters["MB"] = (double) block.getSize () / 1.0e6;
    state.counters["MBsaved"] = (double) saved.getSize () / 1.0e6;
}

// A hostile state: 15,500 minimal notes, each chopped into the most rhythm ranges a note plays,
// loaded, expanded for playing and saved again, as a host does when it reopens a project.
void BM_LoadDenseChops (benchmark::State& state)
{
    juceForThisProgram ();
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quirkstave tempoBpm=\"120.0\"><Notes>";
    juce::String chop;
    for (int k = 0; k < 256; ++k)
        chop << "<CRG e=\"1\"/>";
    for (int i = 0; i < state.range (0); ++i)
        text << "<Note nn=\"60\" start=\"" << i * 0.25 << "\" len=\"1\"><Chop mode=\"1\">" << chop << "</Chop></Note>";
    text << "</Notes></Quirkstave>";
    const auto block = stateOfText (text);
    juce::MemoryBlock saved;
    std::size_t notes = 0;
    double loadMs = 0.0, expandMs = 0.0, saveMs = 0.0;
    const auto since = [] (double& total, double start) { total += juce::Time::getMillisecondCounterHiRes () - start; };
    for (auto _ : state)
    {
        QuirkstaveAudioProcessor p;
        auto start = juce::Time::getMillisecondCounterHiRes ();
        p.setStateInformation (block.getData (), (int) block.getSize ());
        since (loadMs, start);
        // The load published the expansion once; an edit of one note publishes it again.
        auto& sequence = p.getParts ().getMainSequence ();
        const int firstId = sequence.getNotesCopy ().front ().id;
        start = juce::Time::getMillisecondCounterHiRes ();
        sequence.setNoteVelocity (firstId, 90);
        since (expandMs, start);
        start = juce::Time::getMillisecondCounterHiRes ();
        p.getStateInformation (saved);
        since (saveMs, start);
        notes = p.getParts ().getMainSequence ().getNotesCopy ().size ();
    }
    const auto perRun = (double) state.iterations ();
    state.counters["loadMs"] = loadMs / perRun;
    state.counters["expandMs"] = expandMs / perRun;
    state.counters["saveMs"] = saveMs / perRun;
    state.counters["MBin"] = (double) block.getSize () / 1.0e6;
    state.counters["MBsaved"] = (double) saved.getSize () / 1.0e6;
    state.counters["notes"] = (double) notes;
    state.counters["peakRssMiB"] = peakResidentMiB ();
}
} // namespace

BENCHMARK (BM_LoadManyAttributes)
    ->Args ({50000, 0})
    ->Args ({200000, 0})
    ->Args ({4000, 200})
    ->Unit (benchmark::kMillisecond)
    ->Iterations (1);
BENCHMARK (BM_LoadDenseChops)->Arg (15500)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_SaveSketch)->Arg (20000)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_LoadSketch)->Arg (10000)->Arg (20000)->Unit (benchmark::kMillisecond)->Iterations (5);
