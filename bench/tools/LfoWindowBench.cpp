/*
 * Times three costs of the LFO tools, in milliseconds per step. Two benchmarks build a real
 * window, set it to 150 cycles and report the size of the last preview handed over; the third
 * works on shape files on disk. Setup and clean-up stay outside the measured loops.
 */
#include "gui/tools/generators/LFODialog.h"
#include "gui/tools/generators/SavedShapes.h"
#include "settings/AppSettings.h"
#include "tools/generators/CurveShapes.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
// One change of the LFO window at 150 cycles: readouts, rendering and the preview hand-over.
void BM_LfoPreviewPerChange (benchmark::State& state)
{
    // Declared first so that it is destroyed last: the window needs JUCE's GUI set up for its
    // whole life.
    juce::ScopedJuceInitialiser_GUI gui;
    LFODialog window;
    window.setSize (480, 430);
    window.cyclesSlider.setValue (150.0, juce::dontSendNotification);
    size_t points = 0;
    window.onPreview = [&points] (std::vector<PitchPoint> rendered) { points = rendered.size (); };
    for (auto _ : state)
        window.updateCycleLabels ();
    state.counters["points"] = (double) points;
}
BENCHMARK (BM_LfoPreviewPerChange)->Unit (benchmark::kMillisecond);

// One drag step on the LFO window's shape canvas with the preview it triggers, at 150 cycles.
void BM_LfoCanvasDragStepWithPreview (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    LFODialog window;
    window.setSize (480, 430);
    window.cyclesSlider.setValue (150.0, juce::dontSendNotification);
    size_t points = 0;
    window.onPreview = [&points] (std::vector<PitchPoint> rendered) { points = rendered.size (); };
    auto& canvas = window.shapeCanvas;
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    auto event = [&] (juce::Point<float> p)
    {
        const auto now = juce::Time::getCurrentTime ();
        return juce::MouseEvent (source, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &canvas, &canvas, now, p, now, 1, false);
    };
    // Each drag position is an offset from this whole-pixel start, not from the step before, so
    // the steps don't add up.
    const auto start = canvas.pointPosition (2).roundToInt ().toFloat ();
    canvas.mouseDown (event (start));
    juce::Image image (juce::Image::ARGB, canvas.getWidth (), canvas.getHeight (), true);
    float dy = 0.0f;
    for (auto _ : state)
    {
        // Sweeps the offset and wraps: 40 goes to 41, which is over the limit, so the next step is
        // -40. The mouse therefore moves on every iteration and no drag repeats the one before.
        dy = dy > 40.0f ? -40.0f : dy + 1.0f;
        canvas.mouseDrag (event (start + juce::Point<float> (0.0f, dy)));
        juce::Graphics g (image);
        canvas.paint (g);
    }
    canvas.mouseUp (event (start));
    state.counters["points"] = (double) points;
}
BENCHMARK (BM_LfoCanvasDragStepWithPreview)->Unit (benchmark::kMillisecond);

// Listing a folder of 1,000 saved shapes and building the Saved menu with its thumbnails.
void BM_SavedShapesMenuOf1000 (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::TemporaryFile folder;
    folder.getFile ().createDirectory ();
    for (int i = 1; i <= 1000; ++i)
        writeSavedShape (folder.getFile ().getChildFile (savedShapeFileName ("Shape", i)), sineShapePoints (), false);
    for (auto _ : state)
    {
        const auto entries = listSavedShapes (folder.getFile ());
        auto menu = buildSavedShapesMenu (entries, std::make_shared<bool> (false));
        benchmark::DoNotOptimize (menu.getNumItems ());
    }
    // The folder still holds its files, and TemporaryFile's own clean-up can remove a directory
    // only when it is empty.
    folder.getFile ().deleteRecursively ();
}
BENCHMARK (BM_SavedShapesMenuOf1000)->Unit (benchmark::kMillisecond);
} // namespace
