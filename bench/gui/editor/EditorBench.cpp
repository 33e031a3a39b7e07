#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "processor/EditorHandOver.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "processor/TransportAndPreview.h"
#include "settings/AppSettings.h"
#include "tests/support/TempHome.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace quirkstave;

namespace
{
/** JUCE's GUI layer and a throw-away HOME, set up once for the whole program. */
struct BenchEnvironment
{
    test::TempHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<QuirkstaveAudioProcessor> processor = std::make_unique<QuirkstaveAudioProcessor> ();

    static BenchEnvironment& get ()
    {
        static BenchEnvironment environment;
        return environment;
    }
};

void setScale (int percent)
{
    auto& s = AppSettings::instance ();
    s.pluginContext = true;
    s.uiScalePlugin = percent;
}
} // namespace

// From nothing to the first painted frame: construction (every child, the view state, the
// delayed steps queued), layout, and a paint of the whole window into an image.
static void BM_EditorOpenToFirstPaint (benchmark::State& state)
{
    auto& env = BenchEnvironment::get ();
    setScale ((int) state.range (0));
    for (auto _ : state)
    {
        auto editor = std::make_unique<QuirkstaveAudioProcessorEditor> (*env.processor);
        editor->setSize (1400, 850);
        auto image = editor->createComponentSnapshot (editor->getLocalBounds ());
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
        editor.reset ();
    }
    state.SetLabel (juce::String (state.range (0)).toStdString () + " %");
}
BENCHMARK (BM_EditorOpenToFirstPaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond)->UseRealTime ();

// A steady header frame: the band, the mark, the version block, the state label and every
// header widget, as the 30 Hz tick repaints it.
static void BM_HeaderRepaint (benchmark::State& state)
{
    auto& env = BenchEnvironment::get ();
    const int percent = (int) state.range (0);
    setScale (percent);
    QuirkstaveAudioProcessorEditor editor (*env.processor);
    editor.setSize (1400 * percent / 100, 850 * percent / 100);
    const juce::Rectangle<int> header (0, 0, editor.getWidth (), 48 * percent / 100);
    (void) editor.createComponentSnapshot (header); // the first paint measures the logo
    editor.resized ();
    juce::Image target (juce::Image::ARGB, header.getWidth (), header.getHeight (), true);
    for (auto _ : state)
    {
        juce::Graphics g (target);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (target.getPixelAt (5, 5));
    }
    state.SetLabel (juce::String (percent).toStdString () + " %");
}
BENCHMARK (BM_HeaderRepaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond)->UseRealTime ();

// The window's tick while the own transport plays 2,000 notes on the roll (the 60 Hz mode):
// each tick timed on its own, the 99th percentile and the worst reported.
static void BM_TickPlaying2000Notes (benchmark::State& state)
{
    BenchEnvironment::get ();
    setScale (100);
    QuirkstaveAudioProcessor processor;
    processor.getParts ().getEditorHandOver ().outputModeChosen = true;
    {
        auto& live = processor.getParts ().getMainSequence ();
        for (int i = 0; i < 2000; ++i)
            live.addNoteAt (36 + i % 48, i * 0.25, 0.5);
    }
    QuirkstaveAudioProcessorEditor editor (processor);
    editor.setSize (1400, 850);
    auto& tick = editor.getTick ();
    tick.run ();
    processor.getTransportAndPreview ().start (0.0);
    std::vector<double> times;
    times.reserve (1 << 16);
    for (auto _ : state)
    {
        const double start = juce::Time::getMillisecondCounterHiRes ();
        benchmark::DoNotOptimize (tick.run ());
        times.push_back (juce::Time::getMillisecondCounterHiRes () - start);
    }
    processor.getTransportAndPreview ().stop ();
    if (times.empty ())
        return;
    std::sort (times.begin (), times.end ());
    state.counters["p99_ms"] = times[(size_t) ((double) (times.size () - 1) * 0.99)];
    state.counters["worst_ms"] = times.back ();
}
BENCHMARK (BM_TickPlaying2000Notes)->Unit (benchmark::kMillisecond)->Iterations (2000);
