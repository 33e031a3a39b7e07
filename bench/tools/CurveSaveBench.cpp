#include "gui/tools/generators/ChopDialog.h"
#include "gui/tools/generators/SavedShapes.h"
#include "settings/SafeJson.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quirkstave;

namespace
{
// A long drawn curve: 4,100 points with handles, about 650 KB as a saved file.
std::vector<AutomationPoint> longCurve ()
{
    std::vector<AutomationPoint> points;
    for (int i = 0; i < 4100; ++i)
    {
        const double t = i / 4099.0;
        points.push_back ({t, std::sin (t * 40.0) * 0.9, -0.0001, 0.013, 0.0001, -0.013, false});
    }
    return points;
}

// The "+" button's write of a long shape into the Saved folder.
void BM_SaveLongShape (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::TemporaryFile file (".qshape");
    const auto points = longCurve ();
    for (auto _ : state)
    {
        // A new file every time: an unchanged target would be left alone.
        file.getFile ().deleteFile ();
        benchmark::DoNotOptimize (writeSavedShape (file.getFile (), points, false).wasOk ());
    }
    state.counters["bytes"] = (double) file.getFile ().getSize ();
}
BENCHMARK (BM_SaveLongShape)->Unit (benchmark::kMillisecond);

// Saving a Chop preset whose speed curve is long.
void BM_SaveChopPresetWithLongCurves (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const juce::TemporaryFile file (".qvchop");
    ChopDialog window;
    window.speedCanvas.setPoints (longCurve ());
    const auto text = toJsonText (window.presetJson (), false, 15);
    for (auto _ : state)
    {
        file.getFile ().deleteFile ();
        benchmark::DoNotOptimize (ChopDialog::writeChopPreset (nullptr, text, file.getFile ()).wasOk ());
    }
    state.counters["bytes"] = (double) file.getFile ().getSize ();
}
BENCHMARK (BM_SaveChopPresetWithLongCurves)->Unit (benchmark::kMillisecond);
} // namespace
