/*
 * Times the instrument panels under heavy load: painting the synth with its voices sounding,
 * painting the sampler over a long sample, and dragging a kit knob. Each benchmark starts JUCE's
 * GUI for its own scope, prepares an instrument, gives the panel a pointer to it, and calls the
 * panel's paint or mouse methods directly, with no window. The instrument is declared before the
 * panel and so outlives it. The sampler and kit runs use the same sound file and end with an error
 * if it does not load.
 */
#include "gui/instruments/BuiltInKitPanel.h"
#include "gui/instruments/BuiltInSamplerPanel.h"
#include "gui/instruments/BuiltInSynthPanel.h"
#include "instruments/BuiltInKit.h"
#include "instruments/BuiltInSampler.h"
#include "instruments/BuiltInSynth.h"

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
    // Channels 2 to 15 give 14 notes, from 44 (c = 2) to 70 (c = 15), and the two on channel 1
    // below make 16.
    for (int c = 2; c <= 15; ++c)
        midi.addEvent (juce::MidiMessage::noteOn (c, 40 + 2 * c, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 80), 0);
    // One block takes the notes in before the panel looks at the synth. Nothing renders during the
    // loop, so every paint meets the same voices.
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

// Makes the file with the external sox program on first use and reuses it while it stays in the
// temp folder. The path comes back even when sox cannot be started, so callers must check that the
// sound loaded. 600 s at 48,000 Hz in mono is 28.8 million samples.
juce::File tenMinuteSound ()
{
    const auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quirkstave-ten-minutes.wav");
    if (! file.existsAsFile ())
    {
        juce::ChildProcess sox;
        sox.start (juce::StringArray{"sox", "-n", "-r", "48000", "-c", "1", "-b", "16", file.getFullPathName (),
                                     "synth", "600", "sine", "220", "vol", "0.7"});
        sox.waitForProcessToFinish (120000);
    }
    return file;
}

// The sampler panel unzoomed over a ten-minute sample.
void BM_SamplerPanelPaintTenMinutes (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto file = tenMinuteSound ();
    BuiltInSampler sampler;
    sampler.prepareToPlay (48000.0, 512);
    if (! sampler.loadSample (file))
    {
        // SkipWithError only marks the run as failed, so the function must return by itself.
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
// One drag event on the kit panel's LEVEL knob while all 16 pads hold a ten-minute sound (one
// decoded sound shared by the pads, as a kit naming one file has it): every event republishes the pads.
void BM_KitKnobDragSixteenTenMinutePads (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto file = tenMinuteSound ();
    BuiltInKit kit;
    kit.prepareToPlay (48000.0, 512);
    juce::XmlElement xml ("QVKit");
    for (int i = 0; i < BuiltInKit::numPads; ++i)
    {
        auto* pad = xml.createNewChildElement ("Pad");
        pad->setAttribute ("i", i);
        pad->setAttribute ("file", file.getFullPathName ());
    }
    kit.readKitXml (xml);
    // With fewer pads loaded, the drag would be timed on a lighter kit than the benchmark's name
    // says.
    if (kit.countLoadedSounds () != BuiltInKit::numPads)
    {
        state.SkipWithError ("the ten-minute pads did not load");
        return;
    }
    BuiltInKitPanel panel;
    panel.bindKit (&kit);
    panel.setSize (960, 600);
    juce::Image image (juce::Image::ARGB, 960, 600, true);
    {
        juce::Graphics g (image);
        panel.paint (g);
    }
    const auto knob = panel.regionBounds (600, 0).getCentre ();
    // Makes a left-button event at p moved by dy and mapped through toLocal. The same point and
    // time also serve as the event's mouse-down place and time, so its own drag distance is zero
    // and movement shows only in the position from one event to the next.
    const auto at = [&panel] (juce::Point<float> p, float dy)
    {
        const auto now = juce::Time::getCurrentTime ();
        const auto local = panel.toLocal (p.translated (0.0f, dy));
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), local,
                                 juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &panel, &panel,
                                 now, local, now, 1, false);
    };
    panel.mouseDown (at (knob, 0.0f));
    juce::AudioBuffer<float> block (2, 256);
    float dy = 0.0f;
    for (auto _ : state)
    {
        // Steps from 0 down to -60 and then back to 0, a cycle of 61 values, so each event brings
        // a position other than the last one.
        dy = dy <= -60.0f ? 0.0f : dy - 1.0f;
        panel.mouseDrag (at (knob, dy));
        state.PauseTiming ();
        kit.renderBlock (block, {}); // lets the replaced snapshots go
        kit.renderBlock (block, {});
        state.ResumeTiming ();
    }
    panel.mouseUp (at (knob, dy));
}
} // namespace

BENCHMARK (BM_KitKnobDragSixteenTenMinutePads)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SynthPanelPaintScale2SixteenVoices)->Unit (benchmark::kMillisecond);
// Fixed at 20 rounds, so the library does not search for a count and repeat the loading.
BENCHMARK (BM_SamplerPanelPaintTenMinutes)->Unit (benchmark::kMillisecond)->Iterations (20);
