#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SketchDocumentState.h"
#include "processor/SketchRecords.h"
#include "processor/TransportAndPreview.h"
#include "processor/TriggerPlayer.h"
#include "tests/support/NoteBuilder.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

// 64 notes over a 4-beat region, each with a short pitch curve.
std::vector<NoteData> regionNotes ()
{
    std::vector<NoteData> notes;
    for (int i = 0; i < 64; ++i)
        // every note reaches the region's end, so every pass plays it
        notes.push_back (test::noteOf (40 + i % 40, i * 0.0625, 4.0 - i * 0.0625)
                             .withVelocity (90)
                             .withId (i + 1)
                             .withPitch ({{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}}));
    return notes;
}

void prepare (QuirkstaveAudioProcessor& p)
{
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
    p.getParts ().getMainSequence ().setNotes (regionNotes ());
    p.getParts ().getSketchSettings ().tempoBpm = 120.0;
}

void runBlocks (benchmark::State& state, QuirkstaveAudioProcessor& p, juce::MidiBuffer& first)
{
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (65536);
    midi.addEvents (first, 0, -1, 0);
    for (int b = 0; b < 500; ++b) // past the first pass, so every block plays repeats
    {
        p.processBlock (audio, midi);
        midi.clear ();
    }
    for (auto _ : state)
    {
        p.processBlock (audio, midi);
        midi.clear ();
    }
}
} // namespace

// Eight poly slots, each looping the region with a loop period of 0.001 beat: every note plays the
// capped five passes per block.
static void BM_TriggerPlaybackEightSlotsAtThePassCap (benchmark::State& state)
{
    QuirkstaveAudioProcessor p;
    prepare (p);
    {
        const juce::ScopedLock sl (p.sketchDoc.triggerLock);
        for (int k = 0; k < 8; ++k)
        {
            TriggerCue cue;
            cue.note = 48 + k;
            cue.endBeat = 4.0;
            cue.loopBack = 3.999; // a period of 0.001 beat: shorter than a quarter block
            p.sketchDoc.cues.push_back (cue);
        }
    }
    p.publishTriggerCues ();
    p.getParts ().getSketchSettings ().playbackMode = 1;
    p.getParts ().getTriggerPlayer ().polyMode = 1;
    juce::MidiBuffer keys;
    for (int k = 0; k < 8; ++k)
        keys.addEvent (juce::MidiMessage::noteOn (1, 48 + k, (juce::uint8) 100), 0);
    runBlocks (state, p, keys);
    state.counters["merged notes"] = p.getParts ().getTriggerMergedNotes ().size ();
}
BENCHMARK (BM_TriggerPlaybackEightSlotsAtThePassCap)->Unit (benchmark::kMicrosecond);

// The same notes played by the transport, without triggers: the block's own figure.
static void BM_PlainPlaybackOfTheSameNotes (benchmark::State& state)
{
    QuirkstaveAudioProcessor p;
    prepare (p);
    p.setLoopRange (0.0, 4.0);
    p.getTransportAndPreview ().start (0.0);
    juce::MidiBuffer none;
    runBlocks (state, p, none);
}
BENCHMARK (BM_PlainPlaybackOfTheSameNotes)->Unit (benchmark::kMicrosecond);
