/*
 * Plays sketches through the built plug-in bundles and judges the sound that comes out. Each test
 * builds a sketch in a local processor, hands its saved state to the loaded plug-in, waits for the
 * instrument files to load, then starts playback through the "Play Trigger" parameter and collects
 * the left channel. Tones come from sox and pitch is measured by a Python script, so both tools
 * must be installed. The state has to be given before playing, because the plug-in knows the
 * sample and the notes from it alone.
 */
#include "instruments/BuiltInInstruments.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/support/ClapTestHost.h"
#include "tests/support/HostileAudio.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

using namespace quirkstave;

using quirkstave::test::PluginTestHost;

namespace
{
// The Python script in numpyF0 has 48000.0 written into it, so a change of this rate has to be
// made there as well.
constexpr double rate = 48000.0;
constexpr int block = 256;

// Returns the exit code, or -1 when the program cannot be started. The output is read to its end
// before the wait, since a child that fills its pipe would otherwise block and run into the 60 s
// timeout.
int run (const juce::StringArray& command, juce::String* output = nullptr)
{
    juce::ChildProcess p;
    if (! p.start (command))
        return -1;
    const auto text = p.readAllProcessOutput ();
    p.waitForProcessToFinish (60000);
    if (output != nullptr)
        *output = text;
    return (int) p.getExitCode ();
}

/** A mono 16-bit tone written by sox; its exit code. */
int writeTone (const juce::File& file, int sampleRate, const char* seconds, const char* wave, const char* hz)
{
    return run ({"sox", "-n", "-r", juce::String (sampleRate), "-c", "1", "-b", "16", file.getFullPathName (), "synth",
                 seconds, wave, hz});
}

// Measures the strongest frequency of x in Hz. The samples go to Python as raw 32-bit floats, get
// a Hann window and are padded to 2^22 points, which puts the bins about 0.011 Hz apart. A
// parabola through the logarithms of the peak bin and its two neighbours then finds the place
// between bins. The search skips bin 0, so a constant offset cannot win.
double numpyF0 (const std::vector<float>& x)
{
    const auto raw = juce::File::createTempFile (".f32");
    raw.replaceWithData (x.data (), x.size () * sizeof (float));
    const char* script = R"PY(
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
x -= x.mean()
n = 1 << 22
s = np.abs(np.fft.rfft(x * np.hanning(len(x)), n))
k = int(np.argmax(s[1:])) + 1
a, b, c = np.log(s[k - 1:k + 2] + 1e-30)
print(repr((k + 0.5 * (a - c) / (a - 2 * b + c)) * 48000.0 / n))
)PY";
    juce::String out;
    const int code = run ({QUIRKSTAVE_SYSTEM_PYTHON, "-c", script, raw.getFullPathName ()}, &out);
    raw.deleteFile ();
    // A failed script gives -1, whose logarithm in the callers is NaN, and EXPECT_NEAR fails on
    // that.
    return code == 0 ? out.trim ().getDoubleValue () : -1.0;
}

// The same offset at both ends makes a flat curve, so the note is lifted by that many semitones
// over its whole length.
NoteData note (int nn, double start, double len, double semitones)
{
    return test::noteOf (nn, start, len).withPitch ({{0.0, semitones}, {1.0, semitones}});
}

/** The host's state for a sketch made by a local processor, given to the loaded plug-in. */
void giveSketch (juce::AudioPluginInstance& plugin, QuirkstaveAudioProcessor& local)
{
    juce::MemoryBlock sketch, hostBlock;
    local.getStateInformation (sketch);
    // The plug-in's own state serves as the wrapper: the sketch replaces the processor's part
    // inside it, because a VST3 host does not store the processor's bytes bare.
    plugin.getStateInformation (hostBlock);
    const auto state = PluginTestHost::withProcessorState (hostBlock, sketch);
    // Returns from this helper alone; a calling test goes on, and its sound checks then fail.
    ASSERT_FALSE (state.isEmpty ());
    plugin.setStateInformation (state.getData (), (int) state.getSize ());
    // The plug-in loads instrument files on its own message thread: give it time, as a host would.
    juce::Thread::sleep (1500);
}

std::vector<float> play (PluginTestHost& host, juce::AudioPluginInstance& plugin, double seconds)
{
    // The parameter is found by its display name, so renaming it in the plug-in leaves playback
    // unstarted here.
    for (auto* p : plugin.getParameters ())
        if (p->getName (100) == "Play Trigger")
            p->setValueNotifyingHost (1.0f);
    std::vector<float> left;
    // Seconds become blocks of 256 frames: 3.6 s at 48000 Hz is 172800 frames, or 675 blocks.
    const int blocks = (int) (seconds * rate / block);
    for (int i = 0; i < blocks; ++i)
    {
        const auto r = host.process ({});
        left.insert (left.end (), r.audio.getReadPointer (0), r.audio.getReadPointer (0) + block);
    }
    return left;
}

std::vector<float> slice (const std::vector<float>& x, double from, double to)
{
    return {x.begin () + (long) (from * rate), x.begin () + (long) (to * rate)};
}

// The largest magnitude, or 0 for an empty list. A NaN is passed over because its comparison in
// std::max is false, while an infinity would win, so callers that may hold such values filter them
// first.
float peakOf (const std::vector<float>& x)
{
    float most = 0.0f;
    for (auto v : x)
        most = std::max (most, std::abs (v));
    return most;
}
} // namespace

TEST (BuiltInSoundHost, TheSamplerPlaysSketchNotesAtTheirPitchAndCurve)
{
    // Declared first, so the temporary home is destroyed last, after the host and the processor
    // that use files in it.
    test::TempHome home;
    const auto sample = home.path ().getChildFile ("a440.wav");
    // The tone is recorded at 44100 Hz while the host runs at 48000 Hz. Played without conversion
    // it would come out near 479 Hz, about 147 cents sharp, so the check below covers resampling
    // too.
    ASSERT_EQ (writeTone (sample, 44100, "3", "sine", "440"), 0);

    PluginTestHost host;
    juce::String error;
    ASSERT_TRUE (host.load (test::builtInstrumentBundle (), rate, block, error)) << error;
    auto& plugin = *host.instance ();

    QuirkstaveAudioProcessor local;
    ASSERT_TRUE (local.getParts ().getBuiltInSampler ().loadSample (sample));
    local.getParts ().getBuiltInSampler ().setLoopMode (1);
    local.setInstrumentMode (InstrumentMode::sampler);
    // At 120 bpm: a plain A4 over 0.0 .. 1.5 s, then one lifted three semitones by its curve.
    local.getParts ().getMainSequence ().setNotes ({note (69, 0.0, 3.0, 0.0), note (69, 4.0, 3.0, 3.0)});
    local.setLoopRange (0.0, 8.0);
    giveSketch (plugin, local);

    const auto out = play (host, plugin, 3.6);
    // A beat lasts 0.5 s, so the notes sound from 0 to 1.5 s and from 2.0 to 3.5 s. Both windows
    // are one second long and begin 0.3 s into their note, clear of its start and end.
    const double plain = numpyF0 (slice (out, 0.3, 1.3));
    const double bent = numpyF0 (slice (out, 2.3, 3.3));
    EXPECT_NEAR (1200.0 * std::log2 (plain / 440.0), 0.0, 1.0) << plain;
    // Three semitones are 300 cents, and the measurement must agree to one cent.
    EXPECT_NEAR (1200.0 * std::log2 (bent / 440.0), 300.0, 1.0) << bent;
}

TEST (BuiltInSoundHost, TheKitPlaysItsPads)
{
    test::TempHome home;
    const auto hit = home.path ().getChildFile ("hit.wav");
    ASSERT_EQ (writeTone (hit, 48000, "0.2", "square", "200"), 0);

    PluginTestHost host;
    juce::String error;
    ASSERT_TRUE (host.load (test::builtInstrumentBundle (), rate, block, error)) << error;
    auto& plugin = *host.instance ();

    QuirkstaveAudioProcessor local;
    // Pad 2 is the one that key 38 plays, which ties this index to the key in the note below.
    ASSERT_TRUE (local.getParts ().getBuiltInKit ().loadPadSound (2, hit.getFullPathName ()));
    local.setInstrumentMode (InstrumentMode::kit);
    local.getParts ().getMainSequence ().setNotes ({note (38, 1.0, 0.5, 0.0)}); // the snare pad, at 0.5 s
    local.setLoopRange (0.0, 8.0);
    giveSketch (plugin, local);

    const auto out = play (host, plugin, 1.0);
    // The window stops 50 ms before the note at 0.5 s, so the onset cannot leak into the silence
    // check.
    EXPECT_LT (peakOf (slice (out, 0.0, 0.45)), 1e-6f) << "silent before the note";
    EXPECT_GT (peakOf (slice (out, 0.5, 0.7)), 0.3f) << "the pad sounds";
    EXPECT_LT (peakOf (slice (out, 0.85, 1.0)), 1e-3f) << "and ends with its sound";
}

// A float sound holding NaN and infinity, as the sampler's sound and as a kit pad, through the
// VST3 bundle and the CLAP bundle: what reaches the host is finite, and the sine between them sounds.
TEST (BuiltInSoundHost, SamplesThatAreNotNumbersNeverReachTheHost)
{
    test::TempHome home;
    const auto sound = test::writeFloatWav (home.path ().getChildFile ("nan.wav"), test::sineWithNonFinite ());
    for (const auto mode : {InstrumentMode::sampler, InstrumentMode::kit})
    {
        const char* what = mode == InstrumentMode::kit ? "kit" : "sampler";
        // A new processor for each mode keeps the sampler's sound out of the kit's sketch.
        QuirkstaveAudioProcessor local;
        if (mode == InstrumentMode::sampler)
        {
            ASSERT_TRUE (local.getParts ().getBuiltInSampler ().loadSample (sound));
            local.getParts ().getBuiltInSampler ().setLoopMode (1);
        }
        else
            ASSERT_TRUE (local.getParts ().getBuiltInKit ().loadPadSound (2, sound.getFullPathName ()));
        local.setInstrumentMode (mode);
        local.getParts ().getMainSequence ().setNotes ({note (mode == InstrumentMode::kit ? 38 : 69, 0.0, 1.5, 0.0)});
        local.setLoopRange (0.0, 8.0);

        const auto judge = [what] (const std::vector<float>& out, const char* format)
        {
            // The bad samples are counted over the full output first. The peak is then taken from
            // the finite ones, since a single infinity would pass the loudness check without any
            // sine being heard.
            const auto bad = std::count_if (out.begin (), out.end (), [] (float v) { return ! std::isfinite (v); });
            EXPECT_EQ (bad, 0) << what << " in " << format;
            std::vector<float> finite;
            std::copy_if (out.begin (), out.end (), std::back_inserter (finite),
                          [] (float v) { return std::isfinite (v); });
            EXPECT_GT (peakOf (finite), 0.05f) << what << " in " << format << ": the sine sounds";
        };

        {
            // The inner scope unloads the VST3 plug-in before the CLAP bundle is opened.
            PluginTestHost host;
            juce::String error;
            ASSERT_TRUE (host.load (test::builtInstrumentBundle (), rate, block, error)) << error;
            giveSketch (*host.instance (), local);
            judge (play (host, *host.instance (), 1.0), "VST3");
        }

        test::ClapTestHost clap;
        std::string problem;
        ASSERT_TRUE (clap.open (test::builtClapBundle ("Quirkstave"), problem)) << problem;
        ASSERT_TRUE (clap.create ("com.corvantis.quirkstave", problem)) << problem;
        ASSERT_TRUE (clap.activate (rate, block));
        // The CLAP host takes the processor's bytes as they are, without the wrapper that
        // giveSketch builds for VST3.
        juce::MemoryBlock sketch;
        local.getStateInformation (sketch);
        ASSERT_TRUE (
            clap.load ({(const char*) sketch.getData (), (const char*) sketch.getData () + sketch.getSize ()}));
        // The plug-in loads instrument files on its own message thread: give it time, as a host would.
        for (int i = 0; i < 150; ++i)
        {
            // 150 rounds of 10 ms make the same 1.5 s that giveSketch waits, with the host pumped
            // between the sleeps.
            clap.pump ();
            juce::Thread::sleep (10);
        }
        // Stays invalid when the plug-in has no parameter extension or no parameter of that name,
        // and the ASSERT after the loop catches both.
        clap_id trigger = CLAP_INVALID_ID;
        auto* params = clap.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
        for (uint32_t i = 0; params != nullptr && i < params->count (clap.plugin ()); ++i)
        {
            clap_param_info_t info{};
            if (params->get_info (clap.plugin (), i, &info) && std::strcmp (info.name, "Play Trigger") == 0)
                trigger = info.id;
        }
        ASSERT_NE (trigger, CLAP_INVALID_ID);
        std::vector<float> out;
        for (int b = 0; b < (int) (rate / block); ++b)
        {
            // The trigger goes in with the first block alone; the later blocks carry no events.
            const auto r = clap.process (
                (uint32_t) block,
                b == 0 ? std::vector<test::ClapTestHost::Event>{test::ClapTestHost::paramValue (trigger, 1.0)}
                       : std::vector<test::ClapTestHost::Event>{});
            out.insert (out.end (), r.audio.getReadPointer (0), r.audio.getReadPointer (0) + block);
        }
        judge (out, "CLAP");
    }
}
