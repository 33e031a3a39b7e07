// The voice panel's message-thread costs: one tick of the live readouts, one paint of a tab and one
// layout pass (a splitter or grip drag step), on every tab at 480 x 850 and 1200 x 2125.
#include "gui/voice/VoiceSettingsComponent.h"
#include "tests/gui/voice/FakeVoicePanelHost.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace quirkstave;

struct PanelFixture
{
    juce::ScopedJuceInitialiser_GUI gui;
    test::FakeVoicePanelHost host;
    std::unique_ptr<VoiceSettingsComponent> panel;

    PanelFixture (int tab, float scale)
    {
        host.scale = scale;
        host.monitor = true;
        host.recorder.prepare (48000.0, false);
        std::vector<float> block (512);
        for (int b = 0; b < 64; ++b)
        {
            for (size_t i = 0; i < block.size (); ++i)
                block[i] = 0.4f * std::sin ((float) (b * 512 + (int) i) * 0.03f);
            const float* channels[] = {block.data ()};
            host.recorder.processPluginInput (channels, 1, (int) block.size ());
        }
        panel = std::make_unique<VoiceSettingsComponent> (host);
        panel->setSize (juce::roundToInt (480 * scale), juce::roundToInt (850 * scale));
        panel->setTab (tab);
    }
};

void tick (benchmark::State& state)
{
    PanelFixture f ((int) state.range (0), state.range (1) / 10.0f);
    std::int64_t count = 0;
    for (auto _ : state)
    {
        // New input each tick, so the spectrum step runs as it does while singing.
        f.host.recorder.inputSampleCount = ++count;
        f.panel->tick ();
    }
}

void paint (benchmark::State& state)
{
    PanelFixture f ((int) state.range (0), state.range (1) / 10.0f);
    juce::Image image (juce::Image::ARGB, f.panel->getWidth (), f.panel->getHeight (), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        f.panel->paintEntireComponent (g, true);
    }
}

void layout (benchmark::State& state)
{
    PanelFixture f ((int) state.range (0), state.range (1) / 10.0f);
    for (auto _ : state)
        f.panel->resized ();
}

void tabsAndScales (benchmark::internal::Benchmark* b)
{
    for (int tab = 0; tab < VoiceSettingsComponent::tabCount; ++tab)
        for (int scale : {10, 25})
            b->Args ({tab, scale});
    b->Unit (benchmark::kMillisecond);
}
} // namespace

BENCHMARK (tick)->Apply (tabsAndScales);
BENCHMARK (paint)->Apply (tabsAndScales);
BENCHMARK (layout)->Apply (tabsAndScales);
