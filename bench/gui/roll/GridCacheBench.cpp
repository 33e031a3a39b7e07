#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "tests/gui/roll/RollPaintAccess.h"
#include "tests/support/TempHome.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <thread>

using namespace quirkstave;

namespace
{
double threadCpuMs ()
{
    rusage usage{};
    getrusage (RUSAGE_THREAD, &usage);
    auto ms = [] (const timeval& t) { return (double) t.tv_sec * 1000.0 + (double) t.tv_usec / 1000.0; };
    return ms (usage.ru_utime) + ms (usage.ru_stime);
}

struct GridRig
{
    juce::ScopedJuceInitialiser_GUI juce;
    test::TempHome home;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    float scale;
    juce::Image image;

    explicit GridRig (float s)
        : scale (s), image (juce::Image::ARGB, (int) (1920 * s), (int) (1080 * s), true, juce::SoftwareImageType ())
    {
        Theme::get ().setSkinIndex (0);
        roll.setBounds (0, 0, 1920, 1080);
        roll.setView (0.0f, 48.0f, 4.0f, 5.12f);
        // The view rests past the cache's 150 ms, so the next frame makes the picture.
        paintFrame ();
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        paintFrame ();
    }
    void paintFrame ()
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        roll.paint (g);
    }
    void report (benchmark::State& state, double cpuBefore)
    {
        state.counters["cpu_ms"] =
            (threadCpuMs () - cpuBefore) / (double) std::max<benchmark::IterationCount> (1, state.iterations ());
        const auto& cache = roll.painter.grid.gridCacheImage;
        state.counters["cache_bytes"] = cache.isValid () ? (double) cache.getWidth () * cache.getHeight () * 4.0 : 0.0;
        state.counters["cache_w"] = cache.isValid () ? cache.getWidth () : 0;
        state.counters["cache_h"] = cache.isValid () ? cache.getHeight () : 0;
        state.counters["rebuilds"] = roll.painter.grid.gridCacheRebuilds;
    }
};

/** The grid pass alone over an empty 1920 x 1080 roll at a device scale (1, 2 or 4), drawn
    straight into the frame (no rows held for the notes' pass): still (scrolling 0: a hit of the
    cached picture made after the view rested 150 ms; goal 0.5 ms) or scrolled every frame
    (scrolling 1: drawn afresh; goal 2 ms). The cached picture's size is reported in bytes. */
void BM_GridPass (benchmark::State& state)
{
    GridRig rig ((float) state.range (0));
    const bool scrolling = state.range (1) == 1;
    auto& roll = rig.roll;
    roll.painter.paintStripCount = 1;
    const auto view = roll.getView ();
    float scroll = view.scrollX;
    const double cpuBefore = threadCpuMs ();
    for (auto _ : state)
    {
        roll.rollView.frameMs += 16.0;
        if (scrolling)
            roll.setView (scroll += 0.013f, view.scrollY, view.zoomX, view.zoomY);
        juce::Graphics g (rig.image);
        g.addTransform (juce::AffineTransform::scale (rig.scale));
        RollPaintAccess::drawGrid (roll, g);
        benchmark::DoNotOptimize (rig.image.getPixelAt (960, 540));
    }
    rig.report (state, cpuBefore);
}

/** Whole frames of the same roll, still or scrolled, as the roll paints them (the grid's rows
    held for the notes' pass and blended there). */
void BM_GridRollFrame (benchmark::State& state)
{
    GridRig rig ((float) state.range (0));
    const bool scrolling = state.range (1) == 1;
    auto& roll = rig.roll;
    const auto view = roll.getView ();
    float scroll = view.scrollX;
    const double cpuBefore = threadCpuMs ();
    for (auto _ : state)
    {
        if (scrolling)
            roll.setView (scroll += 0.013f, view.scrollY, view.zoomX, view.zoomY);
        rig.paintFrame ();
        benchmark::DoNotOptimize (rig.image.getPixelAt (960, 540));
    }
    rig.report (state, cpuBefore);
}
} // namespace

BENCHMARK (BM_GridPass)
    ->ArgNames ({"scale", "scrolling"})
    ->ArgsProduct ({{1, 2, 4}, {0, 1}})
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime ();
BENCHMARK (BM_GridRollFrame)
    ->ArgNames ({"scale", "scrolling"})
    ->ArgsProduct ({{1, 2, 4}, {0, 1}})
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime ();
