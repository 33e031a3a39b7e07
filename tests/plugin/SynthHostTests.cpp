/*
 * Renders one sketch note through the built VST3 and judges the synth by the samples that come
 * out. The constructor of SynthSketchRun does all the work: it builds the sketch in a local
 * processor, moves its state into the hosted plug-in, starts playback and records. The measuring
 * methods then read that recording relative to its onset, so a test must assert the onset before
 * calling them. The last test needs no audio and passes state straight from one processor to
 * another.
 */
#include "hosting/SynthHost.h"
#include "instruments/BuiltInInstruments.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/support/PluginTestHost.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;
using quirkstave::test::PluginTestHost;

namespace
{
/** The built VST3 in synth mode, playing one sketch note from the transport's start. */
struct SynthSketchRun
{
    std::vector<float> left;
    // Index into left of the first audible sample; stays -1 when loading fails or the run is
    // silent.
    int onset = -1;
    static constexpr double rate = 48000.0;

    explicit SynthSketchRun (const std::function<void (QuirkstaveAudioProcessor&, NoteData&)>& shape)
    {
        QuirkstaveAudioProcessor local;
        NoteData n;
        n.nn = 69;
        n.start = 0.0;
        n.len = 2.0; // one second at 120 bpm
        // Has to run before setNotes, which is given a copy of the note, and before the state is
        // taken; later changes would not reach the plug-in.
        shape (local, n);
        local.getParts ().getMainSequence ().setNotes ({n});
        local.setInstrumentMode (InstrumentMode::synth);
        local.setLoopRange (0.0, 8.0);
        juce::MemoryBlock sketch;
        local.getStateInformation (sketch);

        PluginTestHost host;
        juce::String error;
        if (! host.load (quirkstave::test::builtInstrumentBundle (), rate, 256, error))
        {
            // GoogleTest's fatal assertions cannot be used in a constructor. The onset stays -1
            // here, so the caller's check on it stops the test before the empty recording is
            // indexed.
            ADD_FAILURE () << error;
            return;
        }
        auto* plugin = host.instance ();
        juce::MemoryBlock hostBlock;
        plugin->getStateInformation (hostBlock);
        const auto state = PluginTestHost::withProcessorState (hostBlock, sketch);
        plugin->setStateInformation (state.getData (), (int) state.getSize ());
        for (auto* p : plugin->getParameters ())
            if (p->getName (100) == "Play Trigger")
                p->setValueNotifyingHost (1.0f);
        // 220 blocks of 256 samples are 56320, about 1.17 s at 48 kHz: the one-second note plus
        // room for a late onset.
        for (int b = 0; b < 220; ++b)
        {
            const auto out = host.process ({});
            left.insert (left.end (), out.audio.getReadPointer (0),
                         out.audio.getReadPointer (0) + out.audio.getNumSamples ());
        }
        for (size_t i = 0; i < left.size () && onset < 0; ++i)
            if (std::abs (left[i]) > 1e-4f)
                onset = (int) i;
    }

    /** Frequency from the upward zero crossings of 4096 samples centred at `seconds` after onset. */
    double frequencyAt (double seconds) const
    {
        // Nothing here checks bounds: the window of 2048 samples either side must lie inside the
        // recording.
        const int centre = onset + (int) (seconds * rate);
        int first = -1, last = -1, crossings = 0;
        for (int i = centre - 2048; i < centre + 2048; ++i)
            if (left[(size_t) i - 1] < 0.0f && left[(size_t) i] >= 0.0f)
            {
                // Linear interpolation between the two samples: -0.1 followed by 0.3 crosses a
                // quarter of the way, at i - 0.75.
                const double exact = i - 1 + left[(size_t) i - 1] / (left[(size_t) i - 1] - left[(size_t) i]);
                if (first < 0)
                    first = (int) exact;
                last = (int) exact;
                ++crossings;
            }
        // N crossings enclose N - 1 periods. At 440 Hz a period is about 109 samples, so the
        // window holds 37 or 38 crossings. Fewer than two give 0, which fails any pitch check.
        return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
    }

    double rmsAt (double seconds) const
    {
        const int centre = onset + (int) (seconds * rate);
        double sum = 0.0;
        // 4800 samples are 0.1 s, 44 whole periods at 440 Hz, so the phase at the window's edge
        // hardly matters.
        for (int i = centre - 2400; i < centre + 2400; ++i)
            sum += (double) left[(size_t) i] * left[(size_t) i];
        return std::sqrt (sum / 4800.0);
    }
};
} // namespace

TEST (SynthHost, PlaysASketchNoteAtItsPitchAlongItsCurve)
{
    const SynthSketchRun run (
        [] (QuirkstaveAudioProcessor&, NoteData& n) {
            n.PP = {{0.0, 0.0}, {0.4, 0.0}, {1.0, 12.0}};
        });
    ASSERT_GE (run.onset, 0) << "the synth sounds";
    EXPECT_LT (run.onset, 48000 / 10);
    // The window reaches about 0.043 s either side, so at 0.2 s it sees only the flat part. At 0.8
    // s the pitch climbs 20 semitones a second, about 1.7 within the window, hence the wider
    // tolerance there.
    EXPECT_NEAR (run.frequencyAt (0.2), 440.0, 440.0 * 0.003) << "flat while the curve is";
    // 0.8 s into the note the curve stands at 12 · (0.8 − 0.4) / 0.6 = 8 semitones.
    EXPECT_NEAR (run.frequencyAt (0.8), 440.0 * std::pow (2.0, 8.0 / 12.0), 440.0 * std::pow (2.0, 8.0 / 12.0) * 0.012);
}

TEST (SynthHost, MpePressureOpensTheCutoff)
{
    // With the filter on, a sketch's synth reads pressure-to-cutoff as 1 unless it says otherwise.
    auto brightness = [] (bool pressed)
    {
        return SynthSketchRun (
            [pressed] (QuirkstaveAudioProcessor& p, NoteData& n)
            {
                auto& synth = p.getParts ().getBuiltInSynth ();
                synth.setWaveform (1, 0);
                synth.setFilterEnabled (true);
                // Two octaves take 150 to 600, from well below the note's 440 Hz fundamental to
                // above it.
                synth.setFilterCutoff (150.0);
                synth.setPressureToCutoff (1.0);
                const double v = pressed ? 1.0 : 0.0;
                // Equal values at both ends hold the pressure steady, so the moment of measuring
                // does not affect the result.
                n.PressP = AutomationCurve{{0.0, v}, {1.0, v}};
            });
    };
    const auto soft = brightness (false), pressed = brightness (true);
    ASSERT_GE (soft.onset, 0);
    ASSERT_GE (pressed.onset, 0);
    EXPECT_GT (pressed.rmsAt (0.6), 1.5 * soft.rmsAt (0.6))
        << "two octaves more cutoff let the saw's harmonics through";
}

TEST (SynthHost, TheSketchCarriesThePatchFromProcessorToProcessor)
{
    QuirkstaveAudioProcessor a;
    auto& synth = a.getParts ().getBuiltInSynth ();
    synth.setWaveform (2, 0);
    synth.setTuning (432.0);
    synth.addModRoute (5, 6, 0.5, false);
    synth.addEffect (1, 4);
    synth.publishEffects ();
    juce::MemoryBlock sketch;
    a.getStateInformation (sketch);

    QuirkstaveAudioProcessor b;
    b.setStateInformation (sketch.getData (), (int) sketch.getSize ());
    // Index 0 is the second argument given to setWaveform above.
    EXPECT_EQ (b.getParts ().getBuiltInSynth ().waveName (0), "Triangle");
    EXPECT_EQ (b.getParts ().getBuiltInSynth ().tuning (), 432.0);
    ASSERT_EQ (b.getParts ().getBuiltInSynth ().modRoutes ().size (), 1u);
    EXPECT_EQ (b.getParts ().getBuiltInSynth ().effectChains ()[1].size (), 1u);
}
