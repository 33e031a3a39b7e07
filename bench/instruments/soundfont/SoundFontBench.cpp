// The SoundFont player against FluidSynth on the same workloads with TimGM6mb: per-note MPE bends
// and a dense chord. Each iteration renders the whole workload; FluidSynth renders the same MIDI
// file offline into a WAV file (its process start and font load included, which the font load
// benchmark puts in proportion). The two FluidR3_GM benchmarks give each program's peak memory
// holding that font (run them alone: the figure is the process's peak).

#include "instruments/soundfont/SoundFontPlayer.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <sys/resource.h>

using namespace quirkstave;

namespace
{
constexpr double rate = 48000.0;
constexpr int samplesPerTick = 64; // 480 ticks a quarter at 640,000 us

const juce::File timGm ("/usr/share/sounds/sf2/TimGM6mb.sf2");
const juce::File fullGm ("/usr/share/sounds/sf2/FluidR3_GM.sf2");

using Events = std::vector<std::pair<int, juce::MidiMessage>>; // ticks

/** 15 member channels, one note each struck again every second, bending every 4 ticks. */
Events mpeBendWorkload (int seconds)
{
    Events e;
    const int ticks = seconds * (int) rate / samplesPerTick;
    for (int c = 2; c <= 16; ++c)
    {
        e.push_back ({0, juce::MidiMessage::controllerEvent (c, 7, 127)});
        e.push_back ({0, juce::MidiMessage::controllerEvent (c, 11, 127)});
    }
    for (int t = 0; t < ticks; t += 750) // a second
        for (int c = 2; c <= 16; ++c)
        {
            if (t > 0)
                e.push_back ({t - 1, juce::MidiMessage::noteOff (c, 40 + c * 2)});
            e.push_back ({t, juce::MidiMessage::noteOn (c, 40 + c * 2, (juce::uint8) 100)});
        }
    for (int t = 0; t < ticks; t += 4)
        for (int c = 2; c <= 16; ++c)
            e.push_back ({t, juce::MidiMessage::pitchWheel (c, 8192 + (int) (3000 * std::sin (t * 0.01 + c)))});
    return e;
}

/** 15 channels of 8 held notes. */
Events chordWorkload (int seconds)
{
    Events e;
    const int ticks = seconds * (int) rate / samplesPerTick;
    for (int c = 1; c <= 16; ++c)
    {
        if (c == 10)
            continue;
        e.push_back ({0, juce::MidiMessage::controllerEvent (c, 7, 127)});
        for (int k = 0; k < 8; ++k)
        {
            e.push_back ({0, juce::MidiMessage::noteOn (c, 36 + c * 3 + k * 5, (juce::uint8) 90)});
            e.push_back ({ticks - 2, juce::MidiMessage::noteOff (c, 36 + c * 3 + k * 5)});
        }
    }
    return e;
}

juce::File writeMidi (const Events& events, const juce::String& name)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (640000), 0);
    for (const auto& [t, m] : events)
        track.addEvent (m, t);
    track.sort ();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    file.deleteFile ();
    juce::FileOutputStream out (file);
    midi.writeTo (out);
    return file;
}

void renderOurs (benchmark::State& state, const Events& events, int seconds)
{
    SoundFontPlayer player;
    player.prepareToPlay (rate, 128);
    player.setPitchBendRange (48.0);
    juce::String error;
    if (! player.loadFont (timGm, error))
    {
        state.SkipWithError ("TimGM6mb.sf2 is not installed");
        return;
    }
    std::vector<std::pair<int, juce::MidiMessage>> sorted (events);
    std::stable_sort (sorted.begin (), sorted.end (), [] (auto& a, auto& b) { return a.first < b.first; });
    juce::AudioBuffer<float> audio (2, 128);
    juce::MidiBuffer midi;
    midi.ensureSize (16384);
    const int blocks = seconds * (int) rate / 128;
    for (auto _ : state)
    {
        size_t next = 0;
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear ();
            while (next < sorted.size () && sorted[next].first * samplesPerTick < (b + 1) * 128)
            {
                midi.addEvent (sorted[next].second, sorted[next].first * samplesPerTick - b * 128);
                ++next;
            }
            player.renderBlock (audio, midi);
        }
        benchmark::DoNotOptimize (audio.getSample (0, 0));
    }
    state.counters["audio_s"] = seconds;
    state.counters["voices_at_end"] = player.getActiveVoiceCount ();
}

void renderFluid (benchmark::State& state, const Events& events, int seconds, const char* name)
{
    if (! timGm.existsAsFile ())
    {
        state.SkipWithError ("TimGM6mb.sf2 is not installed");
        return;
    }
    const auto midi = writeMidi (events, name);
    const auto wav = midi.withFileExtension ("wav");
    for (auto _ : state)
    {
        juce::ChildProcess p;
        p.start (juce::StringArray{"fluidsynth",
                                   "-q",
                                   "-ni",
                                   "-R",
                                   "0",
                                   "-C",
                                   "0",
                                   "-g",
                                   "1.0",
                                   "-r",
                                   "48000",
                                   "-o",
                                   "synth.min-note-length=0",
                                   "-o",
                                   "synth.polyphony=256",
                                   "-O",
                                   "float",
                                   "-T",
                                   "wav",
                                   "-F",
                                   wav.getFullPathName (),
                                   timGm.getFullPathName (),
                                   midi.getFullPathName ()});
        p.readAllProcessOutput ();
        p.waitForProcessToFinish (600000);
    }
    state.counters["audio_s"] = seconds;
    midi.deleteFile ();
    wav.deleteFile ();
}

void BM_OursMpeBends (benchmark::State& s)
{
    renderOurs (s, mpeBendWorkload (60), 60);
}
void BM_FluidSynthMpeBends (benchmark::State& s)
{
    renderFluid (s, mpeBendWorkload (60), 60, "qs-bench-bends.mid");
}
void BM_OursChord (benchmark::State& s)
{
    renderOurs (s, chordWorkload (20), 20);
}
void BM_FluidSynthChord (benchmark::State& s)
{
    renderFluid (s, chordWorkload (20), 20, "qs-bench-chord.mid");
}

void BM_FluidSynthStartAndLoadOnly (benchmark::State& state)
{
    renderFluid (state, {{0, juce::MidiMessage::controllerEvent (1, 7, 127)}}, 0, "qs-bench-empty.mid");
}

void loadFont (benchmark::State& state, const juce::File& font)
{
    if (! font.existsAsFile ())
    {
        state.SkipWithError ("font not installed");
        return;
    }
    for (auto _ : state)
    {
        SoundFontPlayer player;
        juce::String error;
        benchmark::DoNotOptimize (player.loadFont (font, error));
    }
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = usage.ru_maxrss / 1024.0;
}

/** FluidSynth's peak memory holding FluidR3_GM: the figure our player's load is held to. */
void BM_FluidSynthHoldsFluidR3Gm (benchmark::State& state)
{
    if (! fullGm.existsAsFile ())
    {
        state.SkipWithError ("font not installed");
        return;
    }
    const auto midi = writeMidi ({{0, juce::MidiMessage::controllerEvent (1, 7, 127)}}, "qs-bench-hold.mid");
    const auto wav = midi.withFileExtension ("wav");
    for (auto _ : state)
    {
        juce::ChildProcess p;
        p.start (juce::StringArray{"fluidsynth", "-q", "-ni", "-T", "wav", "-F", wav.getFullPathName (),
                                   fullGm.getFullPathName (), midi.getFullPathName ()});
        p.readAllProcessOutput ();
        p.waitForProcessToFinish (600000);
    }
    rusage usage{};
    getrusage (RUSAGE_CHILDREN, &usage);
    state.counters["peak_rss_MB"] = usage.ru_maxrss / 1024.0;
    midi.deleteFile ();
    wav.deleteFile ();
}

void BM_LoadTimGm (benchmark::State& s)
{
    loadFont (s, timGm);
}
void BM_LoadFluidR3Gm (benchmark::State& s)
{
    loadFont (s, fullGm);
}
} // namespace

BENCHMARK (BM_OursMpeBends)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_FluidSynthMpeBends)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime ();
BENCHMARK (BM_OursChord)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_FluidSynthChord)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime ();
BENCHMARK (BM_FluidSynthStartAndLoadOnly)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime ();
BENCHMARK (BM_LoadTimGm)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_LoadFluidR3Gm)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BM_FluidSynthHoldsFluidR3Gm)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime ();
