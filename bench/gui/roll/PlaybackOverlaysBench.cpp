#include "bench/gui/roll/PlayingRoll.h"
#include "settings/AppSettings.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quirkstave;

namespace
{
using bench::PlayingRoll;

// 10,000 notes over 1,250 beats, four starting on every half beat, every tenth bent.
std::vector<NoteData> tenThousand ()
{
    return bench::stackedSketch (10000, 4, 0.5, 40);
}

// One tick of the strike labels while the playhead runs through 10,000 notes at 0.05 beats a
// tick (goal: 0.5 ms).
void strikeLabelTick10k (benchmark::State& state)
{
    PlayingRoll p (tenThousand ());
    auto& roll = *p.roll;
    roll.rollView.isPlaying = true;
    double beat = 0.0, now = 1000.0;
    size_t labels = 0;
    for (auto _ : state)
    {
        beat += 0.05;
        if (beat > 1200.0)
            beat = 0.0;
        now += 16.0;
        roll.rollView.playheadBeat = beat;
        roll.strikeLabels.update (now, true);
        labels += roll.rollView.strikeLabels.size ();
    }
    state.counters["labels"] = (double) labels / (double) std::max<benchmark::IterationCount> (1, state.iterations ());
}
BENCHMARK (strikeLabelTick10k)->Unit (benchmark::kMillisecond);

// The paint of a full voice trace (8,192 samples) over the roll's whole width (goal: 2 ms), and of
// the strip one appended sample repaints.
void voiceTracePaint8192 (benchmark::State& state)
{
    PlayingRoll p ({});
    auto& roll = *p.roll;
    // 0: the roll's own zoom (rows of 40 px), 1: rows of 7.75 px.
    if (state.range (0) == 1)
    {
        roll.setView (0.0f, 60.0f, 2.0f, 1.0f);
        juce::Graphics graphics (p.image);
        roll.paint (graphics);
    }
    auto& trace = roll.voiceTrace;
    trace.reset ();
    const auto& g = roll.getGeometry ();
    const double firstBeat = g.xToBeat (g.noteArea ().getX ()), lastBeat = g.xToBeat (g.noteArea ().getRight ());
    for (int i = 0; i < RollVoiceTrace::capacity; ++i)
    {
        const double t = (double) i / RollVoiceTrace::capacity;
        RollVoiceTrace::Sample s;
        s.beat = (float) (firstBeat + t * (lastBeat - firstBeat));
        s.output = (float) (60.0 + 5.0 * std::sin (t * 40.0));
        s.tracked = s.output + 0.3f * (float) std::sin (t * 400.0);
        s.pressure = (float) (0.5 + 0.5 * std::sin (t * 13.0));
        s.slide = 0.4f;
        s.pan = (float) t;
        s.lane = s.pressure;
        trace.append (s, 1);
    }
    // 2: the 48-pixel strip an appended sample repaints, at the trace's end.
    const int stripX = juce::roundToInt (g.beatToX (trace.samples ().back ().beat)) - 24;
    for (auto _ : state)
    {
        juce::Graphics graphics (p.image);
        if (state.range (0) == 2)
            graphics.reduceClipRegion (stripX, 0, 48, p.image.getHeight ());
        trace.paint (graphics);
    }
    state.counters["samples"] = (double) trace.samples ().size ();
    state.counters["rowPx"] = (double) g.pixelsPerRow ();
}
BENCHMARK (voiceTracePaint8192)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
} // namespace
