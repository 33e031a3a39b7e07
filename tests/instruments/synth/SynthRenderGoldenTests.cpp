#include "SynthTestSupport.h"
#include "settings/AtomicFile.h"
#include "tests/support/SynthPatches.h"

#include "instruments/SynthReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <functional>

using namespace quirkstave;
using namespace quirkstave::test;

// Stored renders made before the voice loops were restructured for speed. A change to the hot
// loops may move samples by float rounding, never more: anything larger is a change of sound.
// QUIRKSTAVE_WRITE_SYNTH_GOLDEN=1 rewrites the files (only when the sound is meant to change).

namespace
{
constexpr int goldenSamples = 2560;
constexpr int goldenBlock = 128;

struct GoldenCase
{
    const char* name;
    double rate;
    std::function<void (BuiltInSynth&)> patch;
    std::function<void (int block, juce::MidiBuffer&)> events;
    // Both oscillators cross-modulating each other, sample by sample, amplify any rounding
    // difference without bound: such a render is compared by its level and spectrum instead.
    bool chaotic = false;
};

void heldChord (int block, juce::MidiBuffer& m)
{
    if (block == 0)
        for (int key : {48, 60, 64, 67})
            m.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 5);
    if (block == 9)
        m.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 70);
    if (block == 15)
        m.addEvent (juce::MidiMessage::noteOff (1, 64), 33);
}

void mpeNotes (int block, juce::MidiBuffer& m)
{
    for (int c = 2; c <= 16; ++c)
    {
        if (block == 0)
            m.addEvent (juce::MidiMessage::noteOn (c, 40 + 2 * c, (juce::uint8) (60 + 4 * c)), c);
        if (block > 0 && block % 3 == 0)
        {
            m.addEvent (juce::MidiMessage::pitchWheel (c, 8192 + (block * 37 + c * 100) % 4000), (c * 7) % 128);
            m.addEvent (juce::MidiMessage::channelPressureChange (c, (block * 9 + c) % 128), (c * 11) % 128);
            m.addEvent (juce::MidiMessage::controllerEvent (c, 74, (block + c) % 128), (c * 13) % 128);
        }
    }
}

/** Oscillator A on a morphing table with a unison stack, shape mode `mode` moved by an LFO. */
std::function<void (BuiltInSynth&)> shapedStack (int mode, int unison)
{
    return [mode, unison] (BuiltInSynth& s)
    {
        s.loadFactoryWavetable (3, 0);
        s.setWavetablePosition (0.3, 0);
        s.setWavetableSpread (0.4, 0);
        s.setUnison (unison, 0);
        s.setShapeMode (mode, 0);
        s.setShapeAmount (0.5, 0);
        s.setLfoRate (7.0, 0);
        s.addModRoute (modsource::lfo1, modtarget::shapeA, 0.4, true);
        s.addModRoute (modsource::lfo1, modtarget::positionA, 0.3, false);
    };
}

/** Both oscillators, B modulating A through cross mode `mode`. */
std::function<void (BuiltInSynth&)> crossed (int mode)
{
    return [mode] (BuiltInSynth& s)
    {
        s.setOscillatorEnabled (true, 1);
        s.setWaveform (1, 1);
        s.setOscillatorTuning (1, 1, 7, 3.0);
        s.setUnison (4, 0);
        s.setCrossMode (mode, 0);
        s.setCrossAmount (0.7, 0);
        s.setShapeMode (2, 0);
        s.setShapeAmount (0.3, 0);
        s.setSub (true, 0, -1, 0.4);
    };
}

std::vector<GoldenCase> goldenCases ()
{
    return {
        {"default-chord", 48000.0, [] (BuiltInSynth&) {}, heldChord},
        {"worst-mpe", 48000.0, test::worstSynthPatch, mpeNotes, true},
        {"fold-cross1-chain", 48000.0,
         [] (BuiltInSynth& s)
         {
             test::worstSynthPatch (s);
             s.setCrossMode (0, 1);
             s.setUnison (8, 1);
             s.setWavetableSpread (0.5, 1);
         },
         mpeNotes},
        // A fold stack scaled by a plain one, its frames moving: the sample-by-sample cross path.
        {"fold-cross2-moving", 48000.0,
         [] (BuiltInSynth& s)
         {
             test::worstSynthPatch (s);
             s.setCrossMode (2, 0);
             s.setCrossMode (0, 1);
             s.setShapeMode (2, 1);
             s.setUnison (5, 1);
             s.setLfoRate (3.0, 0);
             s.addModRoute (modsource::lfo1, modtarget::positionA, 0.3, false);
         },
         mpeNotes},
        // The sub modulates A, A modulates B; A's stack leaves lanes silent.
        {"fold-sub-chain", 48000.0,
         [] (BuiltInSynth& s)
         {
             test::worstSynthPatch (s);
             s.setCrossMode (4, 0);
             s.setUnison (12, 0);
         },
         mpeNotes},
        // Short envelopes reach their sustains within the render, the filter's moving the cutoff.
        {"sustained-filter-envelope", 48000.0,
         [] (BuiltInSynth& s)
         {
             s.setAttack (0.002);
             s.setDecay (0.01);
             s.setSustain (0.6);
             s.setFilterEnabled (true);
             s.setFilterCutoff (3000.0);
             s.setFilterEnvAmount (2.0);
             s.setFilterEnvAttack (0.002);
             s.setFilterEnvDecay (0.01);
             s.setFilterEnvSustain (0.3);
         },
         heldChord},
        // A morphing table held between frames, its unison voices spread over neighbouring frames.
        {"morph-held-spread", 48000.0,
         [] (BuiltInSynth& s)
         {
             s.loadFactoryWavetable (3, 0);
             s.setWavetablePosition (0.37, 0);
             s.setWavetableSpread (0.3, 0);
             s.setUnison (3, 0);
         },
         heldChord},
        {"shape1-sync", 48000.0, shapedStack (1, 3), heldChord},
        {"shape2-bend", 48000.0, shapedStack (2, 3), heldChord},
        {"shape3-squeeze", 48000.0, shapedStack (3, 3), heldChord},
        {"shape4-mirror", 48000.0, shapedStack (4, 3), heldChord},
        {"shape5-fold", 48000.0, shapedStack (5, 16), heldChord},
        {"shape5-fold-44k", 44100.0, shapedStack (5, 7), mpeNotes},
        {"shape6-crush", 48000.0, shapedStack (6, 2), heldChord},
        {"cross1-fm", 48000.0, crossed (1), heldChord},
        {"cross2", 48000.0, crossed (2), heldChord},
        {"cross3-ring", 48000.0, crossed (3), heldChord},
        {"cross4-sub-fm", 48000.0, crossed (4), heldChord},
        {"stacked-unison", 48000.0,
         [] (BuiltInSynth& s)
         {
             s.setWaveform (1, 0);
             s.setUnison (9, 0);
             s.setUnisonStack (8, 0);
             s.setUnisonMode (3, 0);
             s.setOscillatorFalloff (0.5, 0);
             s.setWidth (0.6, 0);
             s.setOscillatorEnabled (true, 1);
             s.setUnison (6, 1);
             s.setUnisonMode (1, 1);
             s.setNoise (true, 2, 0.2);
             s.setFilterEnabled (true);
             s.setFilterCutoff (3000.0);
             s.addEffect (0, 0);
             s.publishEffects ();
         },
         mpeNotes},
    };
}

std::vector<float> renderCase (const GoldenCase& c)
{
    auto synth = std::make_unique<BuiltInSynth> ();
    c.patch (*synth);
    synth->setLevel (-30.0f); // below the master clipper, which would hide differences
    synth->prepareToPlay (c.rate);
    juce::AudioBuffer<float> buffer (2, goldenBlock);
    std::vector<float> out;
    out.reserve ((size_t) goldenSamples * 2);
    for (int b = 0; b < goldenSamples / goldenBlock; ++b)
    {
        juce::MidiBuffer events;
        c.events (b, events);
        buffer.clear ();
        synth->renderBlock (buffer, events);
        for (int i = 0; i < goldenBlock; ++i)
        {
            out.push_back (buffer.getSample (0, i));
            out.push_back (buffer.getSample (1, i));
        }
    }
    return out;
}

/** Root-mean-square level of one channel of an interleaved stereo render. */
double channelRms (const float* interleaved, size_t frames, int channel)
{
    double sum = 0.0;
    for (size_t i = 0; i < frames; ++i)
        sum += (double) interleaved[2 * i + (size_t) channel] * interleaved[2 * i + (size_t) channel];
    return std::sqrt (sum / (double) frames);
}

/** The power-weighted mean bin of the last 2048 frames (both channels summed, Hann window). */
double spectralCentroid (const float* interleaved, size_t frames)
{
    constexpr size_t n = 2048;
    std::vector<double> windowed (n);
    const size_t first = frames - n;
    for (size_t i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * 3.14159265358979323846 * (double) i / (double) n);
        windowed[i] = w * ((double) interleaved[2 * (first + i)] + interleaved[2 * (first + i) + 1]);
    }
    const auto bins = directSpectrum (windowed.data (), (int) n, 1, (int) n / 2 - 1);
    double power = 0.0, moment = 0.0;
    for (size_t k = 1; k < n / 2; ++k)
    {
        const double p = std::norm (bins[k - 1]);
        power += p;
        moment += p * (double) k;
    }
    return power > 0.0 ? moment / power : 0.0;
}

juce::File goldenFile (const char* name)
{
    return juce::File (QUIRKSTAVE_SOURCE_DIR)
        .getChildFile ("tests/instruments/synth/golden")
        .getChildFile (juce::String (name) + ".f32");
}

/** The render against its stored reference: −80 dB of error energy and no sample off by more
    than 1e-3, that is rounding, not a new sound. The reference is rewritten instead when asked. */
void expectMatchesReference (const char* name, const std::vector<float>& rendered)
{
    const auto file = goldenFile (name);
    if (std::getenv ("QUIRKSTAVE_WRITE_SYNTH_GOLDEN") != nullptr)
    {
        file.getParentDirectory ().createDirectory ();
        const auto written = writeFileAtomically (file, rendered.data (), rendered.size () * sizeof (float));
        ASSERT_TRUE (written.wasOk ()) << written.getErrorMessage ();
        return;
    }
    writeFloats (juce::String (name) + ".f32", rendered); // beside the build, for a listen when it fails
    juce::MemoryBlock stored;
    ASSERT_TRUE (file.loadFileAsData (stored)) << file.getFullPathName ();
    ASSERT_EQ (stored.getSize (), rendered.size () * sizeof (float));
    const auto* expected = static_cast<const float*> (stored.getData ());
    double signal = 0.0, error = 0.0, worst = 0.0;
    for (size_t i = 0; i < rendered.size (); ++i)
    {
        ASSERT_TRUE (std::isfinite (rendered[i])) << i;
        const double d = (double) rendered[i] - expected[i];
        signal += (double) expected[i] * expected[i];
        error += d * d;
        worst = std::max (worst, std::abs (d));
    }
    ASSERT_GT (signal / (double) rendered.size (), 1e-6) << "the reference is not silent";
    EXPECT_LT (error / signal, 1e-8) << "error " << 10.0 * std::log10 (std::max (error / signal, 1e-30)) << " dB";
    EXPECT_LT (worst, 1e-3);
}

/** The master reverb alone at 8 kHz, where a second holds several trips round its lines: a noise
    burst and a tone, then the tail, while size, decay and pre-delay move and the room changes. */
std::vector<float> renderReverb (int room, int laterRoom)
{
    auto reverb = std::make_unique<SynthReverb> ();
    reverb->prepare (8000.0);
    std::vector<float> out;
    std::uint32_t seed = 1;
    for (int n = 0; n < 8000; ++n)
    {
        if (n % 64 == 0)
            reverb->setParameters (n < 6000 ? room : laterRoom, n < 4000 ? 0.5 : 0.8, n < 5000 ? 4.0 : 1.5, 0.4,
                                   n < 2000 ? 10.0 : 40.0, 0.8);
        seed = seed * 1664525u + 1013904223u;
        const float noise = n < 800 ? (float) (seed >> 8) / 16777216.0f - 0.5f : 0.0f;
        const float tone = n < 1600 ? 0.3f * std::sin (0.05f * (float) n) : 0.0f;
        const auto [l, r] = reverb->process (noise, tone);
        out.push_back (l);
        out.push_back (r);
    }
    return out;
}
} // namespace

TEST (SynthRenderGolden, RendersMatchTheStoredReferences)
{
    for (const auto& c : goldenCases ())
    {
        SCOPED_TRACE (c.name);
        const auto rendered = renderCase (c);
        if (c.chaotic && std::getenv ("QUIRKSTAVE_WRITE_SYNTH_GOLDEN") == nullptr)
        {
            writeFloats (juce::String (c.name) + ".f32", rendered);
            juce::MemoryBlock stored;
            ASSERT_TRUE (goldenFile (c.name).loadFileAsData (stored));
            ASSERT_EQ (stored.getSize (), rendered.size () * sizeof (float));
            const auto* expected = static_cast<const float*> (stored.getData ());
            const size_t frames = rendered.size () / 2;
            for (int channel = 0; channel < 2; ++channel)
                EXPECT_NEAR (20.0
                                 * std::log10 (channelRms (rendered.data (), frames, channel)
                                               / channelRms (expected, frames, channel)),
                             0.0, 1.0)
                    << "channel " << channel << " level in dB";
            const double centroid = spectralCentroid (expected, frames);
            EXPECT_NEAR (spectralCentroid (rendered.data (), frames) / centroid, 1.0, 0.1)
                << "spectral centroid, bin " << centroid;
            continue;
        }
        expectMatchesReference (c.name, rendered);
    }
}

TEST (SynthRenderGolden, ReverbRoomsMatchTheirStoredReferences)
{
    // Eight lines turning into sixteen, and sixteen into eight, on the way.
    expectMatchesReference ("reverb-room1", renderReverb (1, 3));
    expectMatchesReference ("reverb-room3", renderReverb (3, 0));
}
