#include "appearance/Theme.h"
#include "roll/PianoRollEditor.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
// 20,000 notes over 2,500 beats, eight deep at every place, a few of them bent.
std::vector<NoteData> longSketch ()
{
    std::vector<NoteData> notes (20000);
    for (size_t i = 0; i < notes.size (); ++i)
    {
        auto& n = notes[i];
        n.nn = 40 + (int) (i % 48);
        n.start = (double) (i / 8) * 1.0;
        n.len = 0.75;
        if (i % 10 == 0)
            n.PP = {{0.0, 0.0}, {0.5, 1.0}, {1.0, 0.0}};
    }
    return notes;
}

struct PlayingRoll
{
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    std::unique_ptr<PianoRollEditor> roll;
    juce::Image image{juce::Image::ARGB, 1920, 1080, true, juce::SoftwareImageType ()};

    PlayingRoll ()
    {
        Theme::get ().setSkinIndex (0);
        sequence.setNotes (longSketch ());
        roll = std::make_unique<PianoRollEditor> (sequence);
        roll->setBounds (0, 0, 1920, 1080);
        roll->setView (0.0f, 60.0f, 2.0f, 5.12f);
        juce::Graphics g (image);
        roll->paint (g); // copies the model, fills the caches
        roll->rollView.isPlaying = true;
    }
};

// One repaint of the playhead's strip while playing: the cursor moves a little each frame.
void paintPlayheadStrip20k (benchmark::State& state)
{
    PlayingRoll p;
    auto& roll = *p.roll;
    double beat = 1.0;
    for (auto _ : state)
    {
        beat += 0.02;
        if (beat > 20.0)
            beat = 1.0;
        roll.rollView.playheadBeat = beat;
        const int x = (int) roll.getGeometry ().beatToX (beat), half = roll.playheadHalfWidth () + 2;
        const auto strip = roll.playheadStripArea ().toNearestIntEdges ();
        juce::Graphics g (p.image);
        g.reduceClipRegion ({x - half, strip.getY (), 2 * half, strip.getHeight ()});
        roll.paint (g);
        benchmark::DoNotOptimize (p.image.getPixelAt (x, 540));
    }
}

// One tick of the roll while the transport plays.
void tickWhilePlaying20k (benchmark::State& state)
{
    PlayingRoll p;
    auto& roll = *p.roll;
    double beat = 1.0;
    for (auto _ : state)
    {
        beat += 0.066;
        roll.rollView.playheadBeat = beat;
        benchmark::DoNotOptimize (roll.tick.step ());
    }
}
} // namespace

BENCHMARK (paintPlayheadStrip20k)->Unit (benchmark::kMillisecond)->UseRealTime ();
BENCHMARK (tickWhilePlaying20k)->Unit (benchmark::kMicrosecond)->UseRealTime ();
