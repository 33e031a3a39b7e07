/*
 * Times audio analysis, its pictures, layer playback and offline rendering. Most benchmarks start
 * from a generated tone file, which an analyzer decodes in the background; its snapshot may be
 * used only once loading has ended. A coarse snapshot then leads to a plan for a zoomed view, the
 * plan to a fine analysis, and both snapshots to the fine picture. The colour image uses random
 * levels instead, and the render benchmark starts from notes.
 */
#include "processor/QuirkstaveAudioProcessor.h"
#include "scan/AudioLayerSet.h"
#include "scan/OfflineRender.h"
#include "scan/SpectralAnalysis.h"
#include "scan/SpectralAnalyzer.h"
#include "scan/SpectralFineView.h"
#include "scan/SpectralImage.h"
#include "tests/support/NoteBuilder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <thread>

using namespace quirkstave;

namespace
{
// Writes whole seconds of 16-bit tone at 48 kHz, one block per second; a fraction of a second is
// dropped.
juce::File toneFile (double seconds, int channels)
{
    const auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("scan-bench-" + juce::String (seconds) + "-" + juce::String (channels) + ".wav");
    // The name holds only length and channel count, so after a change to the tone itself an old
    // file must be deleted to take effect.
    if (file.existsAsFile ())
        return file;
    juce::WavAudioFormat wav;
    // The writer takes over the released stream. It is destroyed on return, which completes the
    // WAV header before the caller opens the file.
    std::unique_ptr<juce::AudioFormatWriter> w (
        wav.createWriterFor (file.createOutputStream ().release (), 48000.0, (unsigned) channels, 16, {}, 0));
    juce::AudioBuffer<float> block (channels, 48000);
    for (int s = 0; s < (int) seconds; ++s)
    {
        // The pitch climbs by 20 Hz a second from 220 to 440 Hz, then starts over. Whole hertz
        // give whole cycles per second, so blocks join without a jump in phase.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 48000; ++i)
                block.setSample (c, i,
                                 0.3f * std::sin (6.2831853f * (220.0f + 20.0f * (float) (s % 12)) * i / 48000.0f));
        w->writeFromAudioSampleBuffer (block, 0, 48000);
    }
    return file;
}

// Polls with no time limit. The 2 ms sleep also bounds the precision of the decode benchmark,
// which waits here while timed.
void waitWhileLoading (scan::SpectralAnalyzer& a)
{
    while (a.isLoading ())
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
}
} // namespace

// One 512-frame stereo block of layer playback at 48 kHz: the block lasts 10.7 ms.
static void LayerPlayback512Stereo (benchmark::State& state)
{
    AudioLayerSet set;
    auto* layer = set.addLayer (toneFile (20.0, 1).getFullPathName (), {}, 0, false);
    layer->analyzer->fftDetail = 4;
    layer->analyzer->startDecode (layer->filePath, 120.0, 0.0);
    waitWhileLoading (*layer->analyzer);
    set.selectLayer (layer->id);
    juce::AudioBuffer<float> block (2, 512);
    double beat = 0.0;
    // Beats per sample at 120 beats a minute: 1/24000, so a block of 512 advances by about 0.0213
    // beat.
    const double step = 120.0 / 60.0 / 48000.0;
    const auto t0 = std::chrono::steady_clock::now ();
    for (auto _ : state)
    {
        if (auto* a = set.acquire ())
            AudioLayerPlayback::render (*a, block, beat, step);
        // Called even when acquire gave no set, so the two calls stay paired in every pass.
        set.release ();
        // The 20 s tone covers 40 beats at this tempo; going back to 0 after beat 30 keeps
        // playback inside it.
        beat = beat > 30.0 ? 0.0 : beat + 512 * step;
        benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
    }
    const double perBlock =
        std::chrono::duration<double> (std::chrono::steady_clock::now () - t0).count () / (double) state.iterations ();
    // A block that takes 0.107 ms of its 10.67 ms reads as about 1 percent.
    state.counters["percentOfBlock"] = 100.0 * perBlock / (512.0 / 48000.0);
}
BENCHMARK (LayerPlayback512Stereo);

// The colour image of a full-width analysis (8192 columns x 348 bins), default look.
static void ColourImage8192 (benchmark::State& state)
{
    scan::SpectralAnalysisSnapshot s;
    s.columns = 8192;
    s.magnitudes.resize ((size_t) s.columns * scan::spectralBins);
    // The fixed seed gives each run the same levels, so timings can be compared.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> level (0.0f, 1.0f);
    // The product of two even draws leans towards quiet: about 60 percent of the values fall below
    // 0.25.
    for (auto& v : s.magnitudes)
        v = level (random) * level (random);
    s.columnLevels.assign ((size_t) s.columns, 0.8f);
    scan::SpectralLook look;
    std::atomic<bool> cancel{false};
    for (auto _ : state)
        benchmark::DoNotOptimize (scan::renderColourImage (s, look, cancel));
}
BENCHMARK (ColourImage8192)->Unit (benchmark::kMillisecond);

namespace
{
// A 20 s layer analysed at FFT 4096, a view of its beats 8..12 across 1920 x 1080, and the fine
// analysis that view asks for.
struct FineScene
{
    scan::SpectralAnalyzer analyzer;
    std::shared_ptr<const scan::SpectralAnalysisSnapshot> coarse, fine;
    scan::SpectralViewRequest request{8.0, 12.0, 84.0, 48.0, 1920, 1080, 1.1f};
    scan::FineAnalysisJob job;

    FineScene ()
    {
        analyzer.fftDetail = 2;
        analyzer.startDecode (toneFile (20.0, 1).getFullPathName (), 120.0, 0.0);
        waitWhileLoading (analyzer);
        coarse = analyzer.analysisSnapshot ();
        // The plan reads the coarse snapshot, so it has to follow the wait; analyse in turn needs
        // the job set here.
        job = scan::planFineAnalysis (*coarse, request).job;
        fine = analyse ();
    }
    // Runs the planned job on the calling thread and packs the result as a snapshot. It leaves the
    // scene unchanged, so it can be repeated.
    std::shared_ptr<const scan::SpectralAnalysisSnapshot> analyse () const
    {
        const auto& c = *job.context;
        scan::SpectralAnalysisResult r;
        const std::atomic<bool> cancel{false};
        scan::analyseRange (c.samples->data () + job.firstSample, job.sampleCount, c.sampleRate, c.projectBpm,
                            c.startBeat, c.fftSize, c.fftOrder, job.hop, r, job.firstSample, cancel, c);
        auto f = std::make_shared<scan::SpectralAnalysisSnapshot> ();
        f->columns = r.columns;
        f->peaks = std::move (r.peaks);
        f->peakOffsets = std::move (r.peakOffsets);
        f->columnLevels = std::move (r.columnLevels);
        f->beatsPerColumn = r.beatsPerColumn;
        // firstBeat is the centre of the first column, so the edges lie half a column out. With
        // firstBeat 8, 400 columns and 0.01 beat each, the range is 7.995 to 11.995, exactly 4
        // beats.
        f->startBeat = r.firstBeat - r.beatsPerColumn / 2.0;
        f->endBeat = r.firstBeat + (r.columns - 0.5) * r.beatsPerColumn;
        return f;
    }
};
} // namespace

// The fine analysis of a zoomed view (its region and hop as the view asks), on one thread.
static void FineAnalysisOfAView (benchmark::State& state)
{
    // Decoding, planning and a first analysis happen here, outside the timed loop.
    FineScene scene;
    for (auto _ : state)
        benchmark::DoNotOptimize (scene.analyse ());
    state.counters["columns"] = (double) scene.fine->columns;
    state.counters["hop"] = (double) scene.job.hop;
}
BENCHMARK (FineAnalysisOfAView)->Unit (benchmark::kMillisecond);

// The fine picture of that view from the coarse and the fine peaks.
static void FineImage1920x1080 (benchmark::State& state)
{
    FineScene scene;
    scan::SpectralLook look;
    const std::atomic<bool> cancel{false};
    for (auto _ : state)
        benchmark::DoNotOptimize (
            scan::renderFineImage (*scene.coarse, look, scene.request, cancel, scene.fine.get ()));
}
BENCHMARK (FineImage1920x1080)->Unit (benchmark::kMillisecond);

// Decoding and analysing a minute of stereo audio on a worker (10 minutes take ten times this).
static void DecodeAndAnalyseOneMinuteStereo (benchmark::State& state)
{
    const auto file = toneFile (60.0, 2);
    for (auto _ : state)
    {
        // A new analyzer for each pass, so no pass finds the audio already decoded.
        scan::SpectralAnalyzer a;
        a.fftDetail = 2;
        a.startDecode (file.getFullPathName (), 120.0, 0.0);
        waitWhileLoading (a);
        benchmark::DoNotOptimize (a.analysisSnapshot ());
    }
}
// Real time, as the calling thread mostly sleeps while the worker decodes.
BENCHMARK (DecodeAndAnalyseOneMinuteStereo)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime ();

// 64 bars of notes through the built-in synth at 48 kHz into a 24-bit WAV: times real time.
static void RenderSixtyFourBarsBuiltInSynth (benchmark::State& state)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    processor.setInstrumentMode (InstrumentMode::synth);
    std::vector<NoteData> notes;
    for (int i = 0; i < 256; ++i)
        notes.push_back (test::noteOf (48 + (i * 7) % 24, i * 1.0, 0.9));
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("scan-bench-render.wav");
    scan::RenderOptions o;
    // Without a tail the render covers just the 256 beats that audioSeconds counts.
    o.startBeat = 0.0, o.endBeat = 256.0, o.tailSeconds = 0.0;
    // 256 beats at two beats a second are 128 s; the divisor must match the tempo of the render.
    const double audioSeconds = 256.0 / 2.0;
    double wall = 0.0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now ();
        processor.renderJobRun (file, notes, o, false, InstrumentMode::synth, nullptr);
        wall += std::chrono::duration<double> (std::chrono::steady_clock::now () - t0).count ();
    }
    // Two passes of 128 s that take 4 s together give 64.
    state.counters["timesRealTime"] = audioSeconds * (double) state.iterations () / wall;
    file.deleteFile ();
}
BENCHMARK (RenderSixtyFourBarsBuiltInSynth)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime ();
