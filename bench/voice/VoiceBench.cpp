#include "voice/InputRecorder.h"
#include "voice/NoteSegmentation.h"
#include "voice/VoiceEngine.h"
#include "voice/YinPitch.h"

#include <aubio/aubio.h>
#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

using namespace quirkstave;

namespace
{
using Clock = std::chrono::steady_clock;

/** A sung line: notes of 150..600 ms with glides, vibrato, three harmonics, breath noise and short
    gaps, so that every stage of the trackers has work. truth, when given, gets the sung note of
    every sample (0 in the gaps). */
std::vector<float> voiceLike (double seconds, double rate, std::vector<float>* truth = nullptr)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<double> u (0.0, 1.0);
    std::vector<float> x ((size_t) (seconds * rate));
    if (truth != nullptr)
        truth->assign (x.size (), 0.0f);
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
        const double sung = note + 0.3 * std::sin (i * 2.0 * M_PI * 5.5 / rate);
        const double hz = 440.0 * std::pow (2.0, (sung - 69.0) / 12.0);
        phase += 2.0 * M_PI * hz / rate;
        const double tone = std::sin (phase) + 0.5 * std::sin (2.0 * phase) + 0.25 * std::sin (3.0 * phase);
        x[i] = gap ? (float) (0.01 * (u (random) - 0.5)) : (float) (0.2 * tone + 0.01 * (u (random) - 0.5));
        if (truth != nullptr && ! gap)
            (*truth)[i] = (float) sung;
    }
    return x;
}

/** Steady tones from 80 to 1000 Hz (three harmonics, 1 s each) under white noise 20 dB down, with
    their notes as truth. */
std::vector<float> noisyTones (double rate, std::vector<float>& truth)
{
    std::mt19937 random (5);
    std::normal_distribution<double> noise (0.0, 1.0);
    std::vector<float> x;
    truth.clear ();
    constexpr int tones = 16;
    for (int t = 0; t < tones; ++t)
    {
        const double hz = 80.0 * std::pow (1000.0 / 80.0, t / (double) (tones - 1));
        const double note = 69.0 + 12.0 * std::log2 (hz / 440.0);
        for (int i = 0; i < (int) rate; ++i)
        {
            const double p = 2.0 * M_PI * hz * i / rate;
            const double tone = 0.2 * (std::sin (p) + 0.5 * std::sin (2.0 * p) + 0.25 * std::sin (3.0 * p));
            x.push_back ((float) (tone + 0.0162 * noise (random))); // the tone's rms is 0.162
            truth.push_back ((float) note);
        }
    }
    return x;
}

/** How far a tracker's notes are from the truth: the median error in cents, the share of estimates
    off by more than 50 cents, and the share of sung frames given a pitch at all. */
struct Accuracy
{
    std::vector<double> cents;
    int sung = 0, found = 0;

    void add (float truthNote, float note)
    {
        if (truthNote <= 0.0f)
            return;
        ++sung;
        if (note <= 0.0f)
            return;
        ++found;
        cents.push_back (std::abs (100.0 * ((double) note - truthNote)));
    }
    void report (benchmark::State& state, const std::string& prefix) const
    {
        auto sorted = cents;
        std::sort (sorted.begin (), sorted.end ());
        const auto gross = std::count_if (sorted.begin (), sorted.end (), [] (double c) { return c > 50.0; });
        state.counters[prefix + "median_cents"] = sorted.empty () ? -1.0 : sorted[sorted.size () / 2];
        state.counters[prefix + "gross_pct"] =
            sorted.empty () ? -1.0 : 100.0 * (double) gross / (double) sorted.size ();
        state.counters[prefix + "found_pct"] = sung > 0 ? 100.0 * found / sung : -1.0;
    }
};

/** The truth over a frame's whole window: the note at its centre when the window is sung throughout. */
float windowTruth (const std::vector<float>& truth, std::int64_t start, int length)
{
    if (start < 0 || start + length > (std::int64_t) truth.size ())
        return 0.0f;
    if (truth[(size_t) start] <= 0.0f || truth[(size_t) (start + length - 1)] <= 0.0f)
        return 0.0f;
    return truth[(size_t) (start + length / 2)];
}

Accuracy liveAccuracy (const std::vector<float>& x, const std::vector<float>& truth)
{
    PitchTracker t;
    t.prepare (48000.0, 128);
    std::vector<PitchTracker::Frame> frames;
    t.processSamples (x.data (), (int) x.size (), frames);
    Accuracy a;
    for (const auto& f : frames)
        a.add (windowTruth (truth, f.startSample, PitchTracker::windowSize), f.clarity > 0.8f ? f.pitchNote : 0.0f);
    return a;
}

Accuracy offlineAccuracy (const extract::PitchEvidence& e, const std::vector<float>& truth)
{
    Accuracy a;
    for (size_t k = 0; k < e.frames.size (); ++k)
    {
        const auto& f = e.frames[k];
        const float note =
            f.count > 0 && f.confidence > 0.5f ? (float) (69.0 + 12.0 * std::log2 (f.candidates[0].hz / 440.0)) : 0.0f;
        // The short window decides most sung frames: judge each over it.
        const int length = e.shortWindow > 0 ? e.shortWindow : e.window;
        a.add (windowTruth (truth, (std::int64_t) k * e.hop - length / 2, length), note);
    }
    return a;
}

/** A size in kB from the process's status, -1 when missing. */
double statusKb (const char* key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (key, 0) == 0)
            return std::atof (line.c_str () + std::string (key).size ());
    return -1.0;
}

/** The resident memory above what was resident before it, at its peak while run. */
template <typename Work>
double peakMiBOver (Work&& work)
{
    std::ofstream ("/proc/self/clear_refs") << "5";
    const double before = statusKb ("VmRSS:");
    work ();
    return (statusKb ("VmHWM:") - before) / 1024.0;
}

/** The process's resident peak since the last peakMiBOver, the input included. */
double processPeakMiB ()
{
    return statusKb ("VmHWM:") / 1024.0;
}

/** aubio's yinfft (buffer 2048) in this process over the same samples at the hop, fed a hop at a
    time as aubiopitch feeds it: its time in ms, and when truth is given how well it finds the sung
    pitch (each estimate judged over the buffer it read, wherever aubio gives one: its yinfft
    reports no confidence). */
double aubioYinFftMs (const std::vector<float>& x, double rate, int hop, const std::vector<float>* truth = nullptr,
                      Accuracy* accuracy = nullptr)
{
    constexpr int buffer = 2048;
    aubio_pitch_t* pitch = new_aubio_pitch ("yinfft", buffer, (uint_t) hop, (uint_t) rate);
    if (pitch == nullptr)
        return -1.0;
    aubio_pitch_set_unit (pitch, "midi");
    fvec_t* out = new_fvec (1);
    std::vector<float> notes;
    notes.reserve (x.size () / (size_t) hop + 1);
    const auto start = Clock::now ();
    for (size_t at = 0; at + (size_t) hop <= x.size (); at += (size_t) hop)
    {
        // aubio reads the block in place; it only takes a non-const pointer.
        fvec_t in{(uint_t) hop, const_cast<float*> (x.data () + at)};
        aubio_pitch_do (pitch, &in, out);
        notes.push_back (out->data[0]);
    }
    const double ms = std::chrono::duration<double, std::milli> (Clock::now () - start).count ();
    del_fvec (out);
    del_aubio_pitch (pitch);
    if (truth != nullptr && accuracy != nullptr)
        for (size_t k = 0; k < notes.size (); ++k)
        {
            // After block k aubio has read the buffer that ends with it.
            const auto end = (std::int64_t) ((k + 1) * (size_t) hop);
            accuracy->add (windowTruth (*truth, end - buffer, buffer), notes[k]);
        }
    return ms;
}

double percentile (std::vector<double> v, double p)
{
    std::sort (v.begin (), v.end ());
    return v[(size_t) std::min ((double) v.size () - 1.0, p * (double) v.size ())];
}
} // namespace

/** The live tracker over the signal at the hop, pushed a sample at a time as the analysis thread
    pushes them: its time in ms. */
double liveTrackerMs (const std::vector<float>& x, int hop)
{
    PitchTracker t;
    t.prepare (48000.0, hop);
    PitchTracker::Frame frame;
    int frames = 0;
    const auto start = Clock::now ();
    for (const float s : x)
        frames += t.pushSample (s, frame) ? 1 : 0;
    const double ms = std::chrono::duration<double, std::milli> (Clock::now () - start).count ();
    benchmark::DoNotOptimize (frames);
    return ms;
}

// The live tracker at a hop of 128 at 48 kHz over 60 s of voice beside aubio's yinfft (buffer 2048,
// the same hop, in this process on the same samples), three rounds each taking turns, the best of
// each counted (ours_over_aubio is the ratio); then the cost of each hop, and how well each finds
// the sung pitch and the tracker the steady noisy tones.
static void LiveTrackerHop (benchmark::State& state)
{
    std::vector<float> truth;
    const auto x = voiceLike (60.0, 48000.0, &truth);
    std::vector<double> hops, cpuHops;
    // The thread's own CPU time as well: on a shared machine the wall clock's worst hop is often a
    // preemption.
    auto cpuMicros = []
    {
        timespec t{};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1e6 + (double) t.tv_nsec / 1e3;
    };
    double ours = 1e300, aubio = 1e300;
    for (auto _ : state)
    {
        for (int round = 0; round < 3; ++round)
        {
            ours = std::min (ours, liveTrackerMs (x, 128));
            aubio = std::min (aubio, aubioYinFftMs (x, 48000.0, 128));
        }
        PitchTracker t;
        t.prepare (48000.0, 128);
        PitchTracker::Frame frame;
        hops.clear ();
        hops.reserve (x.size () / 128 + 1);
        cpuHops.clear ();
        cpuHops.reserve (x.size () / 128 + 1);
        auto start = Clock::now ();
        double cpuStart = cpuMicros ();
        for (const float s : x)
            if (t.pushSample (s, frame))
            {
                const auto now = Clock::now ();
                const double cpuNow = cpuMicros ();
                hops.push_back (std::chrono::duration<double, std::micro> (now - start).count ());
                cpuHops.push_back (cpuNow - cpuStart);
                start = now;
                cpuStart = cpuNow;
            }
        benchmark::DoNotOptimize (frame);
    }
    state.counters["ours_ms"] = ours;
    state.counters["aubio_ms"] = aubio;
    state.counters["ours_over_aubio"] = ours / aubio;
    state.counters["p50_us"] = percentile (hops, 0.5);
    state.counters["p99_us"] = percentile (hops, 0.99);
    state.counters["max_us"] = percentile (hops, 1.0);
    state.counters["cpu_p99_us"] = percentile (cpuHops, 0.99);
    state.counters["cpu_max_us"] = percentile (cpuHops, 1.0);
    liveAccuracy (x, truth).report (state, "sung_");
    Accuracy aubioAccuracy;
    aubioYinFftMs (x, 48000.0, 128, &truth, &aubioAccuracy);
    aubioAccuracy.report (state, "aubio_sung_");
    std::vector<float> toneTruth;
    const auto tones = noisyTones (48000.0, toneTruth);
    liveAccuracy (tones, toneTruth).report (state, "tones_");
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
    std::vector<VoiceEngine::TriggerPad> pads (VoiceEngine::maxTriggerPads);
    for (size_t p = 0; p < pads.size (); ++p)
    {
        pads[p].note = 36 + (int) p;
        pads[p].templateCount = 12;
        pads[p].armed = true;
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

// Ten minutes at 48 kHz through the offline tracker and the segmentation: its time beside aubio's
// yinfft (buffer 2048, the tracker's hop, in this process on the same samples), two rounds each
// taking turns and the best of each counted; the resident memory the tracker adds at its peak and
// the process's peak; how well it finds the sung pitch and steady noisy tones, and how fast a
// cancel is honoured.
static void YinAndSegmentationTenMinutes (benchmark::State& state)
{
    std::vector<float> truth;
    const auto x = voiceLike (600.0, 48000.0, &truth);
    size_t notes = 0;
    double yinMs = 1e300, aubio = 1e300, peakMiB = 0.0;
    extract::PitchEvidence e;
    for (auto _ : state)
    {
        for (int round = 0; round < 2; ++round)
        {
            e = {};
            peakMiB = std::max (
                peakMiB, peakMiBOver (
                             [&]
                             {
                                 const auto start = Clock::now ();
                                 e = extract::yinTrackPitch (x.data (), (std::int64_t) x.size (), 48000.0,
                                                             extract::YinConfig (), nullptr);
                                 yinMs = std::min (
                                     yinMs, std::chrono::duration<double, std::milli> (Clock::now () - start).count ());
                             }));
            aubio = std::min (aubio, aubioYinFftMs (x, 48000.0, e.hop));
        }
        notes = extract::segmentNotes (e, {}, 120.0, 0.0, nullptr).size ();
    }
    state.counters["yin_ms"] = yinMs;
    state.counters["aubio_ms"] = aubio;
    state.counters["yin_over_aubio"] = yinMs / aubio;
    state.counters["hop"] = e.hop;
    state.counters["yin_peak_MiB"] = peakMiB;
    state.counters["process_peak_MiB"] = processPeakMiB ();
    state.counters["input_MiB"] = (double) (x.size () * sizeof (float)) / (1024.0 * 1024.0);
    state.counters["notes"] = (double) notes;
    offlineAccuracy (e, truth).report (state, "sung_");
    std::vector<float> toneTruth;
    const auto tones = noisyTones (48000.0, toneTruth);
    offlineAccuracy (
        extract::yinTrackPitch (tones.data (), (std::int64_t) tones.size (), 48000.0, extract::YinConfig (), nullptr),
        toneTruth)
        .report (state, "tones_");

    std::atomic<bool> cancel{false};
    Clock::time_point cancelledAt;
    std::thread canceller (
        [&]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (500));
            cancelledAt = Clock::now ();
            cancel = true;
        });
    const auto cancelled =
        extract::yinTrackPitch (x.data (), (std::int64_t) x.size (), 48000.0, extract::YinConfig (), &cancel);
    const auto returned = Clock::now ();
    canceller.join ();
    state.counters["cancel_ms"] = std::chrono::duration<double, std::milli> (returned - cancelledAt).count ();
    state.counters["cancel_gave_empty"] = cancelled.frames.empty () ? 1.0 : 0.0;
}
BENCHMARK (YinAndSegmentationTenMinutes)->Iterations (1)->Unit (benchmark::kMillisecond);
