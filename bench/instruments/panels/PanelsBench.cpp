/*
 * Times the paint of the built-in synth and sampler panels into in-memory images under a heavy
 * load. Each benchmark first prepares a real instrument, attaches it to its panel and sizes the
 * panel to match the image. Only painting happens inside the timed loops: no audio is rendered
 * there, so the repaints of a run all work from the same instrument.
 */
#include "instruments/BuiltInSampler.h"
#include "instruments/BuiltInSynth.h"
#include "instruments/panels/BuiltInSamplerPanel.h"
#include "instruments/panels/BuiltInSynthPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
// The synth panel at twice its design size while 16 voices sound through modulated targets.
void BM_SynthPanelPaintScale2SixteenVoices (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    BuiltInSynth synth;
    synth.prepareToPlay (48000.0);
    synth.setFilterEnabled (true);
    synth.addModRoute (5, 0, 0.6, false);
    synth.addModRoute (4, 6, 0.5, true);
    synth.addModRoute (8, 3, -0.4, false);
    synth.setPressureToCutoff (0.8);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Channels 2 to 15 get one note each, keys 44 to 70, which makes 14. The two notes on channel
    // 1 below bring the total to 16.
    for (int c = 2; c <= 15; ++c)
        midi.addEvent (juce::MidiMessage::noteOn (c, 40 + 2 * c, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 80), 0);
    // One block is enough to hand the note-ons to the synth. It has to come before the loop, which
    // never renders.
    synth.renderBlock (buffer, midi);
    BuiltInSynthPanel panel;
    panel.setSynth (&synth);
    panel.setSize (1920, 1512);
    juce::Image image (juce::Image::ARGB, 1920, 1512, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel.paint (g);
    }
}

// The sampler panel unzoomed over a ten-minute sample.
void BM_SamplerPanelPaintTenMinutes (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quirkstave-ten-minutes.wav");
    // The generated file stays in the temporary folder and is reused by later runs, so sox is
    // needed only when it is absent.
    if (! file.existsAsFile ())
    {
        juce::ChildProcess sox;
        sox.start (juce::StringArray{"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", file.getFullPathName (),
                                     "synth", "600", "sine", "220", "vol", "0.7"});
        sox.waitForProcessToFinish (120000);
    }
    BuiltInSampler sampler;
    sampler.prepareToPlay (48000.0, 512);
    if (! sampler.loadSample (file))
    {
        state.SkipWithError ("the ten-minute sample did not load");
        return;
    }
    BuiltInSamplerPanel panel;
    panel.setSampler (&sampler);
    panel.setSize (960, 600);
    juce::Image image (juce::Image::ARGB, 960, 600, true);
    {
        juce::Graphics g (image);
        panel.paint (g); // the first paint builds the block peaks
    }
    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel.paint (g);
    }
}
} // namespace

BENCHMARK (BM_SynthPanelPaintScale2SixteenVoices)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SamplerPanelPaintTenMinutes)->Unit (benchmark::kMillisecond)->Iterations (20);
