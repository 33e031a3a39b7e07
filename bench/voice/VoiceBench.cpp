#include "voice/InputRecorder.h"
#include "voice/NoteSegmentation.h"
#include "voice/VoiceEngine.h"
#include "voice/YinPitch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

using namespace quirkstave;

namespace
{
using Clock = std::chrono::steady_clock;

/** A sung line: notes of 150..600 ms with glides, vibrato, three harmonics, breath noise and short
    gaps, so that every stage of the trackers has work. */
std::vector<float> voiceLike (double seconds, double rate)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<double> u (0.0, 1.0);
    std::vector<float> x ((size_t) (seconds * rate));
    double phase = 0.0, note = 57.0, target = 57.0, left = 0.0;
    bool gap = false;
    for (size_t i = 0; i < x.size (); ++i)
    {
        if (left <= 0.0)
        {
            gap = u (random) < 0.15;
            target = 48.0 + std::floor (u (random) * 24.0);
            left = (gap ? 0.05 : 0.15 + u (random) * 0.45) * rate;
        }
        --left;
        note += (target - note) * 0.002;
        const double hz = 440.0 * std::pow (2.0, (note - 69.0 + 0.3 * std::sin (i * 2.0 * M_PI * 5.5 / rate)) / 12.0);
        phase += 2.0 * M_PI * hz / rate;
        const double tone = std::sin (phase) + 0.5 * std::sin (2.0 * phase) + 0.25 * std::sin (3.0 * phase);
        x[i] = gap ? (float) (0.01 * (u (random) - 0.5)) : (float) (0.2 * tone + 0.01 * (u (random) - 0.5));
    }
    return x;
}

double percentile (std::vector<double> v, double p)
{
    std::sort (v.begin (), v.end ());
    return v[(size_t) std::min ((double) v.size () - 1.0, p * (double) v.size ())];
}
} // namespace

// The live tracker at a hop of 128 at 48 kHz over 60 s of voice: the cost of each hop.
static void LiveTrackerHop (benchmark::State& state)
{
    const auto x = voiceLike (60.0, 48000.0);
    std::vector<double> hops;
    for (auto _ : state)
    {
        PitchTracker t;
        t.prepare (48000.0, 128);
        PitchTracker::Frame frame;
        hops.clear ();
        hops.reserve (x.size () / 128 + 1);
        auto start = Clock::now ();
        for (const float s : x)
            if (t.pushSample (s, frame))
            {
                const auto now = Clock::now ();
                hops.push_back (std::chrono::duration<double, std::micro> (now - start).count ());
                start = now;
            }
        benchmark::DoNotOptimize (frame);
    }
    state.counters["p50_us"] = percentile (hops, 0.5);
    state.counters["p99_us"] = percentile (hops, 0.99);
    state.counters["max_us"] = percentile (hops, 1.0);
}
BENCHMARK (LiveTrackerHop)->Iterations (1)->Unit (benchmark::kMillisecond);

// One 512-sample block through the recorder's audio path (the analysis thread drains meanwhile).
static void RecorderBlock (benchmark::State& state)
{
    InputRecorder r;
    r.conditioning.autoGain = true;
    r.conditioning.highCutHz = 6000.0f;
    r.prepare (48000.0, true);
    const auto x = voiceLike (2.0, 48000.0);
    size_t at = 0;
    for (auto _ : state)
    {
        const float* channels[] = {x.data () + at};
        r.processPluginInput (channels, 1, 512);
        at = (at + 512) % (x.size () - 512);
    }
    // A 512-sample block lasts 10.67 ms at 48 kHz: the share is the time shown over that.
}
BENCHMARK (RecorderBlock)->Unit (benchmark::kMicrosecond);

// Twenty seconds of voice-like audio as the live tracker's frames.
static std::vector<PitchTracker::Frame> trackedVoice ()
{
    const auto x = voiceLike (20.0, 48000.0);
    PitchTracker t;
    t.prepare (48000.0, 128);
    std::vector<PitchTracker::Frame> frames;
    t.processSamples (x.data (), (int) x.size (), frames);
    return frames;
}

// One frame through the voice-to-MIDI engine.
static void VoiceEngineFrame (benchmark::State& state)
{
    const auto frames = trackedVoice ();
    VoiceEngine engine;
    int sent = 0;
    engine.prepare (48000.0, 128, 48.0, [&sent] (const juce::MidiMessage&) { ++sent; });
    size_t i = 0;
    for (auto _ : state)
    {
        engine.processFrame (frames[i]);
        i = (i + 1) % frames.size ();
    }
    benchmark::DoNotOptimize (sent);
}
BENCHMARK (VoiceEngineFrame)->Unit (benchmark::kMicrosecond);

// The same with all eleven routes on and eight trigger pads armed, as the goal counts it.
static void VoiceEngineFrameAllRoutesAndPads (benchmark::State& state)
{
    const auto frames = trackedVoice ();
    VoiceEngine engine;
    int sent = 0;
    engine.prepare (48000.0, 128, 48.0, [&sent] (const juce::MidiMessage&) { ++sent; });
    for (auto& route : engine.routes)
        route.on = true;
    std::vector<VoiceEngine::TriggerBankEntry> pads (VoiceEngine::maxTriggerPads);
    for (size_t p = 0; p < pads.size (); ++p)
    {
        pads[p].note = 36 + (int) p;
        pads[p].takeCount = 12;
        pads[p].hasTmpl = true;
        for (auto& w : pads[p].weights)
            w = 1.0f;
    }
    engine.setTriggerPads (pads.data (), (int) pads.size ());
    engine.triggersActive = true;
    size_t i = 0;
    for (auto _ : state)
    {
        engine.processFrame (frames[i]);
        i = (i + 1) % frames.size ();
    }
    benchmark::DoNotOptimize (sent);
}
BENCHMARK (VoiceEngineFrameAllRoutesAndPads)->Unit (benchmark::kMicrosecond);

// Ten minutes at 48 kHz through the offline tracker and the segmentation, and how fast a cancel
// is honoured.
static void YinAndSegmentationTenMinutes (benchmark::State& state)
{
    const auto x = voiceLike (600.0, 48000.0);
    size_t notes = 0;
    double yinMs = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now ();
        const auto e =
            extract::yinTrackPitch (x.data (), (std::int64_t) x.size (), 48000.0, extract::YinConfig (), nullptr);
        yinMs = std::chrono::duration<double, std::milli> (Clock::now () - start).count ();
        notes = extract::segmentNotes (e, {}, 120.0, 0.0, nullptr).size ();
    }
    state.counters["yin_ms"] = yinMs;
    state.counters["notes"] = (double) notes;

    std::atomic<bool> cancel{false};
    Clock::time_point cancelledAt;
    std::thread canceller (
        [&]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (500));
            cancelledAt = Clock::now ();
            cancel = true;
        });
    const auto e =
        extract::yinTrackPitch (x.data (), (std::int64_t) x.size (), 48000.0, extract::YinConfig (), &cancel);
    const auto returned = Clock::now ();
    canceller.join ();
    state.counters["cancel_ms"] = std::chrono::duration<double, std::milli> (returned - cancelledAt).count ();
    state.counters["cancel_gave_empty"] = e.frames.empty () ? 1.0 : 0.0;
}
BENCHMARK (YinAndSegmentationTenMinutes)->Iterations (1)->Unit (benchmark::kMillisecond);
