/*
 * Times three sources of notes and rhythms: the arpeggio builder, the unison builder and the
 * reader of a rhythm folder. Each benchmark prepares its input once before the loop, so only the
 * call itself is measured. The folder one works on real files in the temp directory, so its times
 * include disk access.
 */
#include "tools/edits/RhythmFile.h"
#include "tools/generators/Arpeggio.h"
#include "tools/generators/ChopRhythms.h"
#include "tools/generators/Unison.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quirkstave;

namespace
{
// 64 notes held over 256 beats, arpeggiated in 1/64 triplets over four octaves.
void BM_BuildArpeggio (benchmark::State& state)
{
    std::vector<NoteData> notes;

    for (int i = 0; i < 64; ++i)
    {
        NoteData n;
        n.nn = 36 + i;
        n.start = 0.0;
        n.len = 256.0;
        notes.push_back (n);
    }

    ArpSettings settings;
    // A sixteenth of a beat, so 256 beats hold 4,096 such steps before noteType has its effect.
    settings.stepBeats = 0.0625;
    settings.noteType = 2;
    settings.octaves = 4;

    for (auto _ : state)
        benchmark::DoNotOptimize (buildArpeggio (notes, settings));
}
BENCHMARK (BM_BuildArpeggio)->Unit (benchmark::kMillisecond);

// Nine voices of a note with 500 pitch points and three LFOs.
void BM_BuildUnisonVoices (benchmark::State& state)
{
    NoteData note;
    note.len = 8.0;

    for (int i = 0; i < 500; ++i)
        note.PP.push_back ({i / 499.0, std::sin (i * 0.1)});

    for (int k = 0; k < 3; ++k)
    {
        PitchLfo lfo;
        // The LFOs split the note into equal thirds that meet end to end: k = 1 runs from 1/3 to
        // 2/3. The 200 points of each include both its ends.
        lfo.t0 = k / 3.0;
        lfo.t1 = (k + 1) / 3.0;
        lfo.cy = 8;
        lfo.dp = 0.5;

        for (int i = 0; i < 200; ++i)
            lfo.GP.push_back ({lfo.t0 + (lfo.t1 - lfo.t0) * i / 199.0, std::sin (i * 0.3)});

        note.LFO.push_back (lfo);
    }

    AutomationPoint a, b;
    a.v = 1.0;
    b.t = 1.0;
    b.v = 0.2;

    for (auto _ : state)
        benchmark::DoNotOptimize (buildUnisonVoices (note, 9, 0.3, {a, b}));
}
BENCHMARK (BM_BuildUnisonVoices)->Unit (benchmark::kMillisecond);

// A rhythms folder of 200 files read for the Chop window's list.
void BM_ScanRhythmFolder (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qs-rhythm-bench");
    // Clears what an interrupted run may have left, so that the list is read from these 200 files
    // alone.
    folder.deleteRecursively ();
    folder.createDirectory ();

    for (int i = 0; i < 200; ++i)
    {
        std::vector<RhythmHit> hits;

        for (int h = 0; h < 16; ++h)
            hits.emplace_back (h * 0.25, h * 0.25 + 0.2);

        writeRhythmMidiFile (folder.getChildFile ("r" + juce::String (i) + ".mid"), hits);
    }

    for (auto _ : state)
        benchmark::DoNotOptimize (readUserRhythms (folder));

    folder.deleteRecursively ();
}
BENCHMARK (BM_ScanRhythmFolder)->Unit (benchmark::kMillisecond);
} // namespace
