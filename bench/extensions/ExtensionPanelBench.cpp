/*
 * Measures four GUI costs of extension panels: laying out a large panel again, moving a knob in
 * it, painting a crowded canvas and polling a canvas whose play position stands still. The panel
 * benchmarks share one control list and the canvas ones share one set of seeded shapes, so their
 * input is the same from run to run. Setup stays outside the timed loops. The JUCE initialiser is
 * declared before the components, because locals are destroyed in reverse order and the components
 * must go first.
 */
#include "gui/extensions/panels/CanvasField.h"
#include "gui/extensions/panels/ExtensionPanel.h"
#include "gui/extensions/panels/KnobField.h"
#include "gui/extensions/panels/PanelControls.h"
#include "settings/AppSettings.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{

/** 200 controls: 100 sliders and 100 wrapped notes, all under a condition on one toggle. */
juce::var manyControls ()
{
    // One toggle, 99 sliders, 99 labels and one knob make up the 200. The knob has no showIf, so
    // the toggle does not govern it.
    juce::Array<juce::var> list;
    auto add = [&list] (const juce::String& json) { list.add (juce::JSON::parse (json)); };
    add (R"({"type":"toggle","id":"on","label":"Show","value":true})");
    for (int i = 0; i < 99; ++i)
    {
        // The sliders give their condition as a list and the notes below as a single value, which
        // puts both forms of showIf into the layout.
        add ("{\"type\":\"slider\",\"id\":\"s" + juce::String (i) + "\",\"label\":\"Slider " + juce::String (i)
             + "\",\"showIf\":{\"on\":[true,1]}}");
        add ("{\"type\":\"label\",\"label\":\"Note " + juce::String (i)
             + "\",\"text\":\"A longer note that wraps over two or three lines of the panel, as help texts "
               "do.\",\"showIf\":{\"on\":true}}");
    }
    add (R"({"type":"knob","id":"k","max":10})");
    return juce::var (list);
}

void relayoutPerChange (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto& settings = AppSettings::instance ();
    settings.pluginContext = true;
    settings.uiScalePlugin = (int) state.range (0);
    ExtensionPanel panel (parsePanelControls (manyControls ()), "Bench", {}, {},
                          juce::JSON::parse ("{\"width\":\"wide\"}"), 0);
    panel.setSize (panel.getPanelWidth (), 600);
    for (auto _ : state)
        panel.relayout ();
    // AppSettings is one shared instance, so a scale of 200 left here would carry over into
    // whatever runs next.
    settings.uiScalePlugin = 100;
}
BENCHMARK (relayoutPerChange)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);

void knobDragEvent (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ExtensionPanel panel (parsePanelControls (manyControls ()), "Bench", {}, {}, {}, 0);
    panel.setSize (panel.getPanelWidth (), 600);
    panel.onChange = [&panel] (const juce::var&) { benchmark::DoNotOptimize (panel.takePendingEvent ()); };
    auto* knob = dynamic_cast<KnobField*> (panel.widgetFor ("k"));
    double v = 0.0;
    for (auto _ : state)
    {
        // Runs 0.37, 0.74 and so on up to 9.25, then back to 0: within the knob's maximum of 10,
        // and never the same value twice in a row.
        v = v > 9.0 ? 0.0 : v + 0.37;
        knob->setValue (v);
    }
}
BENCHMARK (knobDragEvent)->Unit (benchmark::kMillisecond);

juce::var shapes (int n)
{
    juce::Array<juce::var> list;
    juce::Random random (7);
    const char* types[] = {"rect", "circle", "line", "path", "text"};
    for (int i = 0; i < n; ++i)
    {
        auto* s = new juce::DynamicObject ();
        const double x = random.nextDouble (), y = random.nextDouble ();
        s->setProperty ("type", types[i % 5]);
        s->setProperty ("x", x), s->setProperty ("y", y), s->setProperty ("w", 0.02), s->setProperty ("h", 0.03);
        s->setProperty ("x1", x), s->setProperty ("y1", y), s->setProperty ("x2", y), s->setProperty ("y2", x);
        s->setProperty ("fill", i % 2 == 0 ? "accent" : "#3b82f680");
        s->setProperty ("text", "n" + juce::String (i));
        juce::Array<juce::var> points{juce::Array<juce::var>{x, y}, juce::Array<juce::var>{y, x},
                                      juce::Array<juce::var>{x, x}};
        s->setProperty ("points", points);
        // Every tenth shape, 400 of 4000, gets a two-number range: i = 10 gives [10, 11] and i =
        // 20 gives [4, 5].
        if (i % 10 == 0)
            s->setProperty ("when", juce::Array<juce::var>{i % 16, i % 16 + 1});
        list.add (juce::var (s));
    }
    return juce::var (list);
}

void canvasPaint4000 (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    CanvasField canvas;
    canvas.setSize (568, 320);
    canvas.setDrawList (shapes (4000));
    juce::Image image (juce::Image::ARGB, 568, 320, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        canvas.paint (g);
    }
}
BENCHMARK (canvasPaint4000)->Unit (benchmark::kMillisecond);

void canvasTick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    CanvasField canvas;
    canvas.setSize (568, 320);
    double position = 0.5;
    canvas.playPosition = [&position] { return position; };
    canvas.setDrawList (shapes (4000));
    for (auto _ : state)
        benchmark::DoNotOptimize (canvas.checkPlayPosition ()); // an unchanged position: no repaint
}
BENCHMARK (canvasTick)->Unit (benchmark::kMillisecond);
} // namespace
