#include "voice/InputRecorder.h"
#include "voice/NoteSegmentation.h"
#include "voice/VoiceEngine.h"
#include "voice/YinPitch.h"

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

/** The resident memory above what was resident before it, at its peak while run. */
template <typename Work>
double peakMiBOver (Work&& work)
{
    auto kb = [] (const char* key)
    {
        std::ifstream status ("/proc/self/status");
        std::string line;
        while (std::getline (status, line))
            if (line.rfind (key, 0) == 0)
                return std::atof (line.c_str () + std::string (key).size ());
        return -1.0;
    };
    std::ofstream ("/proc/self/clear_refs") << "5";
    const double before = kb ("VmRSS:");
    work ();
    return (kb ("VmHWM:") - before) / 1024.0;
}

/** aubio's yinfft over the signal at the hop, as a reference cost (wall time of aubiopitch, its
    decoding included); -1 when aubiopitch is missing. */
double aubioMs (const std::vector<float>& x, double rate, int hop)
{
    if (std::system ("command -v aubiopitch > /dev/null 2>&1") != 0)
        return -1.0;
    const auto file = juce::File::createTempFile (".wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 32, {}, 0));
        if (writer == nullptr)
            return -1.0;
        const float* channels[] = {x.data ()};
        writer->writeFromFloatArrays (channels, 1, (int) x.size ());
    }
    const auto command = "aubiopitch -p yinfft -H " + std::to_string (hop) + " -i '"
                         + file.getFullPathName ().toStdString () + "' > /dev/null 2>&1";
    const auto start = Clock::now ();
    const int status = std::system (command.c_str ());
    const double ms = std::chrono::duration<double, std::milli> (Clock::now () - start).count ();
    file.deleteFile ();
    return status == 0 ? ms : -1.0;
}

double percentile (std::vector<double> v, double p)
{
    std::sort (v.begin (), v.end ());
    return v[(size_t) std::min ((double) v.size () - 1.0, p * (double) v.size ())];
}
} // namespace

// The live tracker at a hop of 128 at 48 kHz over 60 s of voice: the cost of each hop, beside
// aubio's yinfft over the same signal, and how well it finds the sung pitch and steady noisy tones.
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
    for (auto _ : state)
    {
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
    double total = 0.0;
    for (const double h : hops)
        total += h;
    state.counters["total_ms"] = total / 1000.0;
    state.counters["p50_us"] = percentile (hops, 0.5);
    state.counters["p99_us"] = percentile (hops, 0.99);
    state.counters["max_us"] = percentile (hops, 1.0);
    state.counters["cpu_p99_us"] = percentile (cpuHops, 0.99);
    state.counters["cpu_max_us"] = percentile (cpuHops, 1.0);
    state.counters["aubio_ms"] = aubioMs (x, 48000.0, 128);
    liveAccuracy (x, truth).report (state, "sung_");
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

// Ten minutes at 48 kHz through the offline tracker and the segmentation: its time beside aubio's
// yinfft over the same signal, the memory it takes above the input's, how well it finds the sung
// pitch and steady noisy tones, and how fast a cancel is honoured.
static void YinAndSegmentationTenMinutes (benchmark::State& state)
{
    std::vector<float> truth;
    const auto x = voiceLike (600.0, 48000.0, &truth);
    size_t notes = 0;
    double yinMs = 0.0, peakMiB = 0.0;
    extract::PitchEvidence e;
    for (auto _ : state)
    {
        e = {};
        peakMiB = peakMiBOver (
            [&]
            {
                const auto start = Clock::now ();
                e = extract::yinTrackPitch (x.data (), (std::int64_t) x.size (), 48000.0, extract::YinConfig (),
                                            nullptr);
                yinMs = std::chrono::duration<double, std::milli> (Clock::now () - start).count ();
            });
        notes = extract::segmentNotes (e, {}, 120.0, 0.0, nullptr).size ();
    }
    state.counters["yin_ms"] = yinMs;
    state.counters["yin_peak_MiB"] = peakMiB;
    state.counters["input_MiB"] = (double) (x.size () * sizeof (float)) / (1024.0 * 1024.0);
    state.counters["notes"] = (double) notes;
    state.counters["aubio_ms"] = aubioMs (x, 48000.0, e.hop);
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
