// The SoundFont player against FluidSynth on the same workloads with TimGM6mb: per-note MPE bends
// and a dense chord. Each iteration renders the whole workload; FluidSynth renders the same MIDI
// file offline into a WAV file (its process start and font load included, which the font load
// benchmark puts in proportion). The two FluidR3_GM benchmarks give each program's peak memory
// holding that font (run them alone: the figure is the process's peak). BM_GmPieceBesideFluidSynth
// holds the player to FluidSynth's fast render of a 180 s GM piece, taking turns with it.

#include "instruments/soundfont/SoundFontPlayer.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <random>
#include <sys/resource.h>
#include <time.h>

using namespace quirkstave;

namespace
{
constexpr double rate = 48000.0;
// A quarter of 0.64 s is 30720 samples, and 30720 / 480 = 64. writeMidi must keep the same tempo
// and resolution, or the MIDI file and our own render would run at different speeds. One second is
// 750 ticks and a 128-sample block is 2 ticks.
constexpr int samplesPerTick = 64; // 480 ticks a quarter at 640,000 us

// Neither font has to be installed: the benchmarks that use one skip with an error message when it
// cannot be found or loaded.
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
            // The release comes one tick (64 samples) before the same key is struck again, so the
            // two never share a time and their order is never in doubt.
            if (t > 0)
                e.push_back ({t - 1, juce::MidiMessage::noteOff (c, 40 + c * 2)});
            e.push_back ({t, juce::MidiMessage::noteOn (c, 40 + c * 2, (juce::uint8) 100)});
        }
    // The bends are appended after all the notes, so the list is not in time order; whoever plays
    // it has to sort it first. Values stay within 5192..11192, inside the 14-bit range.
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
        // Channel 10 is the percussion channel in General MIDI, where keys select drums rather
        // than pitches.
        if (c == 10)
            continue;
        e.push_back ({0, juce::MidiMessage::controllerEvent (c, 7, 127)});
        for (int k = 0; k < 8; ++k)
        {
            // Keys run from 39 (c = 1, k = 0) to 119 (c = 16, k = 7), so they stay within MIDI's
            // limit of 127.
            e.push_back ({0, juce::MidiMessage::noteOn (c, 36 + c * 3 + k * 5, (juce::uint8) 90)});
            // For 20 s there are 15000 ticks, and tick 14998 is sample 959872, the first sample of
            // the last 128-sample block. The chord is therefore held at full size for all blocks
            // but the last.
            e.push_back ({ticks - 2, juce::MidiMessage::noteOff (c, 36 + c * 3 + k * 5)});
        }
    }
    return e;
}

// Writes the events as a one-track MIDI file for FluidSynth, in the temporary folder. The events
// may come in any order, and the caller deletes the file.
juce::File writeMidi (const Events& events, const juce::String& name)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (640000), 0);
    // The second argument is added to the message's own timestamp, which is 0 for messages made by
    // the factory functions, so the stored time is the tick itself.
    for (const auto& [t, m] : events)
        track.addEvent (m, t);
    track.sort ();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    // A FileOutputStream appends to a file that exists, so an old one has to go first.
    file.deleteFile ();
    juce::FileOutputStream out (file);
    midi.writeTo (out);
    return file;
}

// Renders the workload block by block, as a host would, with the audio of each block overwriting
// the last. Font loading and sorting stay outside the timed loop, unlike in renderFluid, where
// every iteration starts a new process.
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
    // The sort has to be stable: events on one tick keep the order in which the workload listed
    // them, so the controllers at tick 0 still come before the first notes.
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
            // Takes the events that fall before the end of block b and turns their ticks into
            // offsets within it. Tick 5 is sample 320, so it goes into block 2 (samples 256..383)
            // at offset 64. The index only moves forward, which is why the list must be sorted.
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

// The timed part covers the whole life of a FluidSynth process: start, font load, render and
// writing the WAV file. Each iteration writes over the same WAV file.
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
        // Reverb and chorus are off, the minimum note length is 0 so that a release takes effect
        // at once, and 256 voices leave room for the chord workload's 120 notes at two voices
        // each. With -F the render goes to a file as fast as it can instead of in real time.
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
        // Reading until the output closes keeps the child from stalling on a full pipe; the wait
        // then collects its exit.
        p.readAllProcessOutput ();
        p.waitForProcessToFinish (600000);
    }
    state.counters["audio_s"] = seconds;
    midi.deleteFile ();
    wav.deleteFile ();
}

/** A 180 s piece on all 16 channels as a GM file writes it: volume 100, expression 127, a melody or
    chord part on each channel with velocities 70..110, notes of 0.2..1 s. */
Events gmPieceWorkload (int seconds)
{
    Events e;
    // A fixed seed, with the raw values reduced by modulo, gives the same piece on every call and
    // with any standard library. Our player and FluidSynth rely on this to play the same notes
    // from separate calls.
    std::mt19937 rng (96);
    const int ticks = seconds * (int) rate / samplesPerTick;
    for (int c = 1; c <= 16; ++c)
    {
        e.push_back ({0, juce::MidiMessage::controllerEvent (c, 7, 100)});
        e.push_back ({0, juce::MidiMessage::controllerEvent (c, 11, 127)});
        // The highest base is 81, on channel 9, which is also a chord channel. Its top key is 81 +
        // 11 + 8 = 100, so all keys are valid.
        const int base = 36 + (c * 5) % 48;
        const bool chords = c % 3 == 0;
        // A note starts at tick ticks - 801 at the latest and lasts at most 749 ticks, so the last
        // release still falls within the piece.
        for (int t = 75 + (int) (rng () % 40); t < ticks - 800;)
        {
            const int length = 150 + (int) (rng () % 600);
            const int notes = chords ? 3 : 1;
            for (int k = 0; k < notes; ++k)
            {
                const int key = base + (int) (rng () % 12) + k * 4;
                const auto velocity = (juce::uint8) (70 + rng () % 41);
                e.push_back ({t, juce::MidiMessage::noteOn (c, key, velocity)});
                e.push_back ({t + length, juce::MidiMessage::noteOff (c, key)});
            }
            // The pause can be 0. The next note-on then shares a tick with this note-off, perhaps
            // on the same key, and only a stable sort keeps the release first.
            t += length + (int) (rng () % 120);
        }
    }
    return e;
}

// The two shares are percentages of all samples, rmsDb is in decibels, and peak is a linear
// amplitude that reportLevels turns into decibels.
struct Levels
{
    double pinnedShare = 0, kneeShare = 0, rmsDb = -200, peak = 0;
};

// Reads the first frames samples of every channel. The count must be above 0 and no larger than
// the buffer, since the sums are divided by it.
Levels levelsOf (const juce::AudioBuffer<float>& audio, int frames)
{
    double sum = 0;
    Levels out;
    long pinned = 0, knee = 0;
    for (int ch = 0; ch < audio.getNumChannels (); ++ch)
        for (int i = 0; i < frames; ++i)
        {
            const double a = std::abs (audio.getSample (ch, i));
            sum += a * a;
            out.peak = std::max (out.peak, a);
            pinned += a >= 0.999 ? 1 : 0;
            // Samples counted as pinned are above 0.8 as well, so the knee share includes the
            // pinned share.
            knee += a > 0.8 ? 1 : 0;
        }
    const double n = (double) frames * audio.getNumChannels ();
    out.pinnedShare = 100.0 * (double) pinned / n;
    out.kneeShare = 100.0 * (double) knee / n;
    // The sum holds squares, hence the factor 10 here against 20 for the peak. A constant 0.5
    // gives 10 * log10 (0.25), about -6 dB. The tiny addend turns silence into -300 dB instead of
    // minus infinity.
    out.rmsDb = 10.0 * std::log10 (sum / n + 1e-30);
    return out;
}

void reportLevels (benchmark::State& state, const Levels& l)
{
    state.counters["pinned_pct"] = l.pinnedShare;
    state.counters["knee_pct"] = l.kneeShare;
    state.counters["rms_dBFS"] = l.rmsDb;
    state.counters["peak_dBFS"] = 20.0 * std::log10 (l.peak + 1e-30);
}

/** Ours at the player's level as set; the bench at -36 dB reads the unclipped peak, so the
    headroom a render would need is its peak + 36 dB. */
void renderGmPiece (benchmark::State& state, float levelDb)
{
    constexpr int seconds = 180;
    SoundFontPlayer player;
    player.prepareToPlay (rate, 128);
    juce::String error;
    if (! player.loadFont (fullGm, error))
    {
        state.SkipWithError ("FluidR3_GM.sf2 is not installed");
        return;
    }
    player.setLevelDb (levelDb);
    auto sorted = gmPieceWorkload (seconds);
    std::stable_sort (sorted.begin (), sorted.end (), [] (auto& a, auto& b) { return a.first < b.first; });
    const int blocks = seconds * (int) rate / 128;
    // Holds the whole piece so that its levels can be measured afterwards: 67500 blocks, or
    // 8,640,000 frames in two channels, about 69 MB of floats.
    juce::AudioBuffer<float> whole (2, blocks * 128);
    juce::MidiBuffer midi;
    midi.ensureSize (16384);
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
            // This buffer only refers to a slice of the whole one, so the player writes straight
            // into its place and nothing is copied or allocated for samples.
            juce::AudioBuffer<float> block (whole.getArrayOfWritePointers (), 2, b * 128, 128);
            player.renderBlock (block, midi);
        }
    }
    state.counters["audio_s"] = seconds;
    // Measured after the timing, on the audio of the last iteration, since each one writes over
    // the one before.
    reportLevels (state, levelsOf (whole, whole.getNumSamples ()));
}

/** FluidSynth's fast render of the same file and font, as it stands (its default gain, reverb and
    chorus), read back from its WAV file. */
void BM_FluidSynthGmPiece (benchmark::State& state)
{
    if (! fullGm.existsAsFile ())
    {
        state.SkipWithError ("FluidR3_GM.sf2 is not installed");
        return;
    }
    const auto midi = writeMidi (gmPieceWorkload (180), "qs-bench-gm.mid");
    const auto wav = midi.withFileExtension ("wav");
    for (auto _ : state)
    {
        juce::ChildProcess p;
        p.start (juce::StringArray{"fluidsynth", "-q", "-ni", "-r", "48000", "-O", "float", "-T", "wav", "-F",
                                   wav.getFullPathName (), fullGm.getFullPathName (), midi.getFullPathName ()});
        p.readAllProcessOutput ();
        p.waitForProcessToFinish (600000);
    }
    juce::WavAudioFormat format;
    // The reader takes over the stream, and the flag makes JUCE delete it even if the file cannot
    // be opened as WAV. In that case the reader is null and the level counters are left out.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (wav), true));
    if (reader != nullptr)
    {
        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples (), 0, true, true);
        reportLevels (state, levelsOf (audio, audio.getNumSamples ()));
    }
    state.counters["audio_s"] = 180;
    midi.deleteFile ();
    wav.deleteFile ();
}

// CPU time of the calling thread alone. Work done on another thread would not show up in it.
double threadCpuMs ()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1e3 + (double) t.tv_nsec / 1e6;
}

// User plus system time summed over all child processes that have ended and been waited for. A
// child that still runs adds nothing, so read this only after the wait.
double childrenCpuMs ()
{
    rusage usage{};
    getrusage (RUSAGE_CHILDREN, &usage);
    return (double) (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
           + (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

/** FluidSynth's fast render of a file with FluidR3_GM, reverb and chorus off, as it writes a WAV
    file: its wall and CPU time in ms. */
std::pair<double, double> fluidRenderMs (const juce::File& midi, const juce::File& wav)
{
    // The children's total grows over the life of the process, so one render's share is the
    // difference between two readings.
    const double cpu = childrenCpuMs ();
    const auto start = std::chrono::steady_clock::now ();
    juce::ChildProcess p;
    p.start (juce::StringArray{"fluidsynth", "-q", "-ni", "-R", "0", "-C", "0", "-r", "48000", "-O", "float", "-T",
                               "wav", "-F", wav.getFullPathName (), fullGm.getFullPathName (),
                               midi.getFullPathName ()});
    p.readAllProcessOutput ();
    p.waitForProcessToFinish (600000);
    const double wall = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now () - start).count ();
    return {wall, childrenCpuMs () - cpu};
}

/** The 180 s piece through our player as built (FluidR3_GM, its own level) beside FluidSynth's fast
    render of the same file and font with reverb and chorus off, three rounds each taking turns; the
    best of each counted, in wall and CPU time. FluidSynth's start and font load alone (an empty
    file) are timed in the same turns, so that its render alone can be told too. */
void BM_GmPieceBesideFluidSynth (benchmark::State& state)
{
    constexpr int seconds = 180;
    if (! fullGm.existsAsFile ())
    {
        state.SkipWithError ("FluidR3_GM.sf2 is not installed");
        return;
    }
    auto sorted = gmPieceWorkload (seconds);
    // writeMidi sorts its own copy, so the list can be written before it is sorted for our player
    // below.
    const auto midiFile = writeMidi (sorted, "qs-bench-gm-beside.mid");
    const auto emptyFile = writeMidi ({{0, juce::MidiMessage::controllerEvent (1, 7, 127)}}, "qs-bench-gm-empty.mid");
    const auto wav = midiFile.withFileExtension ("wav");
    std::stable_sort (sorted.begin (), sorted.end (), [] (auto& a, auto& b) { return a.first < b.first; });
    SoundFontPlayer player;
    player.prepareToPlay (rate, 128);
    juce::String error;
    if (! player.loadFont (fullGm, error))
    {
        state.SkipWithError ("FluidR3_GM.sf2 did not load");
        return;
    }
    const int blocks = seconds * (int) rate / 128;
    juce::AudioBuffer<float> whole (2, blocks * 128);
    juce::MidiBuffer midi;
    midi.ensureSize (16384);
    // Start values far above any real time, so the first round replaces them all.
    double oursWall = 1e300, oursCpu = 1e300, fluidWall = 1e300, fluidCpu = 1e300, loadWall = 1e300, loadCpu = 1e300;
    // The benchmark's own time covers all three rounds of both programs, so the comparison is in
    // the counters, not in that figure.
    for (auto _ : state)
        for (int round = 0; round < 3; ++round)
        {
            // Clears what the previous round left behind, before the clocks are read, so that
            // every round starts alike and the reset is not timed.
            player.resetForOfflineRender ();
            const double cpu = threadCpuMs ();
            const auto start = std::chrono::steady_clock::now ();
            size_t next = 0;
            for (int b = 0; b < blocks; ++b)
            {
                midi.clear ();
                while (next < sorted.size () && sorted[next].first * samplesPerTick < (b + 1) * 128)
                {
                    midi.addEvent (sorted[next].second, sorted[next].first * samplesPerTick - b * 128);
                    ++next;
                }
                juce::AudioBuffer<float> block (whole.getArrayOfWritePointers (), 2, b * 128, 128);
                player.renderBlock (block, midi);
            }
            oursWall = std::min (
                oursWall,
                std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now () - start).count ());
            oursCpu = std::min (oursCpu, threadCpuMs () - cpu);
            const auto [fw, fc] = fluidRenderMs (midiFile, wav);
            fluidWall = std::min (fluidWall, fw);
            fluidCpu = std::min (fluidCpu, fc);
            // The file holds a single controller event and no notes, so this is nearly all process
            // start and font load. It writes over the WAV file of the render above, which is no
            // longer needed.
            const auto [lw, lc] = fluidRenderMs (emptyFile, wav);
            loadWall = std::min (loadWall, lw);
            loadCpu = std::min (loadCpu, lc);
        }
    state.counters["ours_ms"] = oursWall;
    state.counters["ours_cpu_ms"] = oursCpu;
    state.counters["fluid_ms"] = fluidWall;
    state.counters["fluid_cpu_ms"] = fluidCpu;
    state.counters["fluid_load_ms"] = loadWall;
    // Above 1 means our player is faster. If FluidSynth takes 3000 ms, 1000 ms of it loading, and
    // ours takes 1000 ms, this reads 3 and the next counter reads 2.
    state.counters["fluid_over_ours"] = fluidWall / oursWall;
    state.counters["fluid_render_over_ours"] = (fluidWall - loadWall) / oursWall;
    state.counters["fluid_cpu_over_ours"] = fluidCpu / oursCpu;
    reportLevels (state, levelsOf (whole, whole.getNumSamples ()));
    midiFile.deleteFile ();
    emptyFile.deleteFile ();
    wav.deleteFile ();
}

void BM_OursGmPiece (benchmark::State& s)
{
    renderGmPiece (s, 0.0f);
}
// At this level a mix that would go over full scale keeps its true peak: a reading of -30 dBFS
// here means the piece would peak at +6 dB at level 0.
void BM_OursGmPieceAtMinus36Db (benchmark::State& s)
{
    renderGmPiece (s, -36.0f);
}

// The length is given twice, for the workload and for the render, and the two have to agree: a
// shorter render would drop events, a longer one would add time after the last.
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

// With no notes to play, the time is that of starting FluidSynth and loading the font, to be
// weighed against the two workloads above.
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
        // A new player for each iteration, so every load starts from nothing; its construction and
        // destruction are timed too.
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
    // For children the peak is that of the largest single one, not a sum. A bigger child run
    // earlier in the same process would set the figure instead.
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

// UseRealTime makes wall time the measure, because the CPU time of a FluidSynth child does not
// count towards the benchmark's thread. The fixed iteration counts keep the library from calling
// these slow functions repeatedly, setup included, to find a count of its own.
BENCHMARK (BM_GmPieceBesideFluidSynth)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime ();
BENCHMARK (BM_OursGmPiece)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime ();
BENCHMARK (BM_OursGmPieceAtMinus36Db)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime ();
BENCHMARK (BM_FluidSynthGmPiece)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime ();
BENCHMARK (BM_OursMpeBends)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_FluidSynthMpeBends)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime ();
BENCHMARK (BM_OursChord)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_FluidSynthChord)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime ();
BENCHMARK (BM_FluidSynthStartAndLoadOnly)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime ();
BENCHMARK (BM_LoadTimGm)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_LoadFluidR3Gm)->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BM_FluidSynthHoldsFluidR3Gm)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime ();
