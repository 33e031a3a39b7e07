/*
 * Three benchmarks time the rebuild of a song's note sequence from an arrangement that wants far
 * more notes than one build may make. Each fills the processor first, then requests rebuilds that
 * run on a worker. They differ in what the clock sees: the request and the wait for the worker,
 * the request alone, or a request with nothing to do. Note counts and versions are read only after
 * a wait, when the worker has finished.
 */
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/SongSequence.h"
#include "tests/support/NoteBuilder.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
constexpr int trackCount = 16, clipsPerTrack = 32, notesPerPattern = 1000;
constexpr double patternLength = 4.0;

/** 16 tracks of 32 clips, each clip long enough for the 512-repetition cap, over 16 patterns of
    1,000 notes: 262 million notes wanted, far past the cap of one build. */
void fillSong (QuirkstaveAudioProcessor& p)
{
    auto& arr = p.getParts ().getArrangement ();
    arr.tracks ().clear ();
    std::vector<int> patterns;
    for (int k = 0; k < trackCount; ++k)
    {
        auto& pattern = arr.addPattern ("P" + juce::String (k), patternLength);
        std::vector<NoteData> notes;
        notes.reserve ((std::size_t) notesPerPattern);
        // Starts lie 0.004 beat apart and a pitch returns after 60 notes, 0.24 beat later. At 0.25
        // beat long, neighbours of one pitch overlap by 0.01 beat.
        for (int i = 0; i < notesPerPattern; ++i)
            notes.push_back (test::noteOf (36 + i % 60, i * patternLength / notesPerPattern, 0.25));
        pattern.getSequence ().setNotes (notes);
        patterns.push_back (pattern.id);
    }
    // With 512 repetitions this is 2048 beats: clip 0 covers beats 0 to 2048 and clip 1 starts at
    // 2048, so clips on a track touch without overlapping.
    const double clipLength = patternLength * song::maxRepetitions;
    for (int t = 0; t < trackCount; ++t)
    {
        auto& track = arr.addTrack ("T" + juce::String (t));
        for (int c = 0; c < clipsPerTrack; ++c)
        {
            auto& clip = arr.addClip (track, arr.nextClipId (), patterns[(std::size_t) t]);
            clip.start = c * clipLength;
            clip.len = clipLength;
            clip.loop = 0;
        }
    }
    p.setSongMode (true);
}
} // namespace

// The whole build, as the song worker runs it.
static void BM_SongBuildAtTheCap (benchmark::State& state)
{
    QuirkstaveAudioProcessor processor (QuirkstaveAudioProcessor::Edition::instrument);
    fillSong (processor);
    for (auto _ : state)
    {
        // Set again in each pass, or the request would find nothing to rebuild.
        processor.getParts ().getArrangement ().songDirty = true;
        processor.rebuildSongSequence ();
        processor.waitForSongBuild (600000);
    }
    state.counters["notes"] = processor.getParts ().getSongSequence ().getNoteCount ();
    state.counters["dropped"] = (double) processor.getSongNotesDropped ();
    state.counters["idMap"] = (double) processor.getParts ().getSongIdMap ().size ();
}
// Real time, because the calling thread's CPU time leaves out the worker's.
BENCHMARK (BM_SongBuildAtTheCap)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime ();

// What the same build costs the message thread: the copy of what it reads, and the hand-over.
static void BM_SongBuildOnTheMessageThread (benchmark::State& state)
{
    QuirkstaveAudioProcessor processor (QuirkstaveAudioProcessor::Edition::instrument);
    fillSong (processor);
    for (auto _ : state)
    {
        processor.getParts ().getArrangement ().songDirty = true;
        processor.rebuildSongSequence ();
        // The wait is untimed but needed: it keeps one pass's build from running into the next.
        state.PauseTiming ();
        processor.waitForSongBuild (600000);
        state.ResumeTiming ();
    }
}
BENCHMARK (BM_SongBuildOnTheMessageThread)->Unit (benchmark::kMillisecond)->Iterations (3);

static void BM_SongRebuildWithNothingChanged (benchmark::State& state)
{
    QuirkstaveAudioProcessor processor (QuirkstaveAudioProcessor::Edition::instrument);
    fillSong (processor);
    processor.rebuildSongSequence ();
    processor.waitForSongBuild (600000);
    const auto version = processor.getParts ().getSongSequence ().getVersion ();
    for (auto _ : state)
        processor.rebuildSongSequence ();
    // A build started by mistake in the loop ends here, before the versions are compared.
    processor.waitForSongBuild (600000);
    if (processor.getParts ().getSongSequence ().getVersion () != version)
        state.SkipWithError ("an unchanged arrangement was rebuilt");
}
BENCHMARK (BM_SongRebuildWithNothingChanged)->Unit (benchmark::kMicrosecond);
