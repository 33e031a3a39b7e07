/*
 * Times a point drag on a canvas with no window: made-up mouse events go straight to its handlers
 * and it paints into an in-memory image. One press before the loop opens the gesture, each
 * iteration sends one drag and one paint, and the release follows the loop.
 */
#include "gui/tools/kit/WaveformCanvas.h"
#include "tools/generators/CurveShapes.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
// One drag step of a point on a 480 x 110 canvas (the Strum window's) and the repaint it asks for.
void BM_CanvasDragStepAndPaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    WaveformCanvas canvas;
    canvas.setBounds (0, 0, 480, 110);
    canvas.setPoints (sineShapePoints ());
    int changes = 0;
    canvas.onChange = [&] { ++changes; };
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    auto event = [&] (juce::Point<float> p)
    {
        const auto now = juce::Time::getCurrentTime ();
        return juce::MouseEvent (source, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &canvas, &canvas, now, p, now, 1, false);
    };
    const auto start = canvas.pointPosition (2).roundToInt ().toFloat ();
    canvas.mouseDown (event (start));
    juce::Image image (juce::Image::ARGB, 480, 110, true);
    float dy = 0.0f;

    for (auto _ : state)
    {
        // The offset counts from the press, not from the last drag. It climbs by 1 up to 41, then
        // jumps to -40, so no two steps in a row ask for the same place.
        dy = dy > 40.0f ? -40.0f : dy + 1.0f;
        canvas.mouseDrag (event (start + juce::Point<float> (0.0f, dy)));
        juce::Graphics g (image);
        canvas.paint (g);
    }

    canvas.mouseUp (event (start));
    benchmark::DoNotOptimize (changes);
}
BENCHMARK (BM_CanvasDragStepAndPaint)->Unit (benchmark::kMillisecond);
} // namespace
