/*
 * Times one step and one repaint of the oscilloscope for modes 0 to 4, drawing into an in-memory
 * image instead of a window. The setup writes the component's state directly: a sine in both
 * rings, four chord pitches and 160 groove marks, so that the modes have data to work on. Each
 * iteration then moves the clock and the ring's write index, runs the selected mode's step and
 * paints.
 */
#include "gui/visualizer/OscilloscopeState.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using quirkstave::Oscilloscope;

// One timer tick of a busy window at 420 x 220 and scale 2: the mode's step and its paint.
void visualizerTick (benchmark::State& state)
{
    // Declared ahead of the component, so JUCE's GUI support starts before it and ends after it.
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto mode = (Oscilloscope::Mode) state.range (0);
    Oscilloscope scope;
    scope.setBounds (0, 0, 420, 220);
    auto& s = scope.state ();
    s.mode = mode;
    s.waveSync = Oscilloscope::WaveSync::MIDI;
    s.liveFrequency = 220.0f;
    s.xyPersist = 0.9f;
    s.xyGlow = 2.0f;
    for (int i = 0; i < Oscilloscope::State::ringSize; ++i)
        s.ringA[(size_t) i] = s.ringB[(size_t) i] = 0.7f * (float) std::sin (i * 0.0313);
    s.chordPitches = {60.0, 64.0, 67.0, 71.0};
    for (int i = 0; i < 160; ++i)
        s.grooveMarks.push_back ({0.5f, 0.5f, 0.8f, 0.0, 0.1f, 0.0, 1.0, i % 2 == 0});
    juce::Image image (juce::Image::ARGB, 840, 440, true);
    double now = 0.0;
    for (auto _ : state)
    {
        now += 16.0;
        s.writeIndex = (s.writeIndex + 705) % Oscilloscope::State::ringSize;
        switch (mode)
        {
            case Oscilloscope::Mode::Wave:
                s.afterCopy (false);
                s.waveStep ();
                break;
            case Oscilloscope::Mode::XY:
                s.afterCopy (true);
                s.xyStep ();
                break;
            case Oscilloscope::Mode::Groove:
                s.grooveNow = now;
                break;
            case Oscilloscope::Mode::Chord:
                s.chordStep (now);
                break;
            case Oscilloscope::Mode::Cymatics:
                s.cymaticsStep (s.chordPitches, 0.5f, now);
                break;
        }
        juce::Graphics g (image);
        // Maps the 420 x 220 component onto the 840 x 440 image. The pixel read below is in image
        // coordinates, so (400, 200) lies at (200, 100) in the component.
        g.addTransform (juce::AffineTransform::scale (2.0f));
        scope.paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (400, 200));
    }
}
BENCHMARK (visualizerTick)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
} // namespace
