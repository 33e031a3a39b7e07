#include "gui/editor/HeaderWidgets.h"
#include "gui/editor/PlaylistView.h"
#include "model/Arrangement.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/support/TempHome.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quirkstave;

namespace
{
struct BenchEnvironment
{
    test::TempHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    // Brings up the process-wide services (fonts, the theme, the worker pool) the painting uses, in
    // the order the program has them, so that they also go down in order at exit.
    std::unique_ptr<QuirkstaveAudioProcessor> processor = std::make_unique<QuirkstaveAudioProcessor> ();

    static BenchEnvironment& get ()
    {
        static BenchEnvironment environment;
        return environment;
    }
};
} // namespace

// The playlist's paint with 64 clips of 2,000-note patterns in view: the previews come from the
// notes read once per sequence version, so a repaint copies nothing.
static void BM_PlaylistPaint (benchmark::State& state)
{
    BenchEnvironment::get ();
    Arrangement arrangement;
    auto& track = arrangement.addTrack ("T");
    for (int p = 0; p < 8; ++p)
    {
        auto& pattern = arrangement.addPattern ("P" + juce::String (p), 16.0);
        for (int i = 0; i < 2000; ++i)
            pattern.getSequence ().addNoteAt (36 + (i * 7 + p) % 48, (i % 500) * 0.032, 0.25);
    }
    for (int c = 0; c < 64; ++c)
        arrangement.placeClip (track, 1 + c % 8, c * 2.0, 2.0);
    PlaylistView view;
    view.setArrangement (&arrangement);
    view.setSize (1600, 200);
    view.pixelsPerBeat = 11.0;
    juce::Image image (juce::Image::ARGB, 1600, 200, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view.paint (g);
    }
}
BENCHMARK (BM_PlaylistPaint)->Unit (benchmark::kMillisecond);

// One capture step of the header scope locked to a 440 Hz note (48 kHz).
static void BM_ScopeStep (benchmark::State& state)
{
    BenchEnvironment::get ();
    std::vector<float> ring ((size_t) HeaderScope::bufferSize);
    for (size_t i = 0; i < ring.size (); ++i)
        ring[i] = 0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (double) i / 48000.0);
    HeaderScope scope;
    HeaderScope::Feed feed;
    feed.ring = ring.data ();
    feed.sampleRate = 48000.0;
    feed.lowest = 440.0;
    double now = 0.0;
    for (auto _ : state)
    {
        feed.writeIndex += 768;
        scope.step (feed, now += 16.0);
    }
}
BENCHMARK (BM_ScopeStep)->Unit (benchmark::kMicrosecond);
