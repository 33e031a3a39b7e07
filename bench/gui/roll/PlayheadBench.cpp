#include "bench/gui/roll/PlayingRoll.h"

#include <benchmark/benchmark.h>

using namespace quirkstave;

namespace
{
// 20,000 notes over 2,500 beats, eight deep at every place, a few of them bent; playing.
struct PlayheadRoll : bench::PlayingRoll
{
    PlayheadRoll () : bench::PlayingRoll (bench::stackedSketch (20000, 8, 1.0, 48)) { roll->rollView.isPlaying = true; }
};

// One repaint of the playhead's strip while playing: the cursor moves a little each frame.
void paintPlayheadStrip20k (benchmark::State& state)
{
    PlayheadRoll p;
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
    PlayheadRoll p;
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
