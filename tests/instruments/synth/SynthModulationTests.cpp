/*
 * Covers the modulation settings and what the voices make of them. Limits, names and tempo
 * conversion are read back straight after the setters, without rendering. The LFO and pitch tests
 * play a note through SynthRig and read the voice's LFO output or oscillator frequency after the
 * render.
 */
#include "SynthTestSupport.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using namespace quirkstave::test;

TEST (SynthModulation, SyncedLfoRateFollowsTempoAndDivision)
{
    BuiltInSynth synth;
    synth.setTempoBpm (120.0);
    synth.setLfoSync (true, 0);
    // At 120 BPM there are 2 beats a second. Division 4 is one cycle per beat, 2 Hz; division 0 is
    // one cycle in 16 beats, 0.125 Hz. Numbers past 10 stay at 10.
    synth.setLfoDivision (4, 0);
    EXPECT_DOUBLE_EQ (synth.getSettings ().lfos[0].cyclesPerSecond.load (), 2.0);
    synth.setLfoDivision (0, 0);
    EXPECT_DOUBLE_EQ (synth.getSettings ().lfos[0].cyclesPerSecond.load (), 0.125);
    synth.setLfoDivision (15, 0);
    EXPECT_EQ (synth.lfoSettings (0).division, 10);
    synth.setLfoSync (false, 0);
    synth.setLfoRate (100.0, 0);
    EXPECT_DOUBLE_EQ (synth.getSettings ().lfos[0].cyclesPerSecond.load (), 40.0);
}

TEST (SynthModulation, SixteenRoutesAtMostButExistingPairsStillUpdate)
{
    BuiltInSynth synth;
    // The targets 0 to 15 all differ, so these are sixteen distinct pairs even though sources 0
    // and 1 come round again.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (synth.addModRoute (i % 14, i, 0.1, false), i);
    EXPECT_EQ (synth.addModRoute (4, 27, 0.5, false), -1);
    // Source 3 to target 3 is already at index 3, so it is updated in place although the list is
    // full.
    EXPECT_EQ (synth.addModRoute (3, 3, 0.9, true), 3);
    EXPECT_EQ (synth.modRoutes ()[3].depth, 0.9);
    EXPECT_TRUE (synth.modRoutes ()[3].bipolar);
    synth.setModRouteDepth (3, 5.0);
    EXPECT_EQ (synth.modRoutes ()[3].depth, 1.0);
    synth.removeModRoute (0);
    EXPECT_EQ (synth.modRoutes ().size (), 15u);
}

TEST (SynthModulation, BipolarMacroRouteMovesPitchA)
{
    // Macro 1 at 0.25, bipolar, depth 1, to Pitch A: −24 semitones, an A3 plays at 110 Hz.
    SynthRig rig;
    // Bipolar turns 0.25 into 2 * 0.25 - 1 = -0.5, half of the 48 semitone span downwards. Key 69
    // at 440 Hz falls two octaves to 110 Hz.
    rig.synth.setMacro (0, 0.25);
    rig.synth.addModRoute (0, 22, 1.0, true);
    rig.send (juce::MidiMessage::noteOn (2, 69, (juce::uint8) 100));
    rig.render (4096);
    const auto& o = rig.synth.voice (0).osc[0];
    EXPECT_NEAR (o.f0, 110.0, 1e-9);
}

TEST (SynthModulation, EffectTargetsAddressSlotAndParameter)
{
    // Targets 64 to 111 hold parameters 0 to 3 of twelve slots, four per slot; 112 to 159 hold
    // parameters 4 to 7 in the same layout. So 159 is 112 + 4 * 11 + 3: slot 11, parameter 7.
    EXPECT_EQ (effectSlotOfTarget (112), 0);
    EXPECT_EQ (effectParameterOfTarget (112), 4);
    EXPECT_EQ (effectSlotOfTarget (159), 11);
    EXPECT_EQ (effectParameterOfTarget (159), 7);
    EXPECT_EQ (effectSlotOfTarget (64 + 4 * 7 + 2), 7);
    EXPECT_EQ (effectParameterOfTarget (64 + 4 * 7 + 2), 2);
}

TEST (SynthModulation, MacroNamesFallBackToTheirNumber)
{
    BuiltInSynth synth;
    EXPECT_EQ (synth.macroName (2), "Macro 3");
    // An index without a macro gives an empty name, not a numbered one.
    EXPECT_EQ (synth.macroName (7), "");
    // The outer spaces go first and the cut to 24 characters follows; in the other order the
    // leading spaces would use up three of them.
    synth.setMacroName (1, "   A name that is longer than 24 chars   ");
    EXPECT_EQ (synth.macroName (1), "A name that is longer th");
}

TEST (SynthModulation, OneShotSawRisesOnceThenHolds)
{
    // A block is 10 ms, so the ten blocks below span exactly one cycle.
    SynthRig rig (48000.0, 480);
    rig.synth.setLfoShape (2, 0);
    rig.synth.setLfoMode (1, 0);
    rig.synth.setLfoSync (false, 0);
    rig.synth.setLfoRate (10.0, 0); // one cycle in 0.1 s
    rig.send (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100));
    double previous = -1.0;
    for (int b = 0; b < 10; ++b)
    {
        rig.block ();
        const double v = rig.synth.voice (0).lfos[0].output;
        EXPECT_GT (v, previous);
        previous = v;
    }
    rig.render (480 * 5);
    // Five more blocks change nothing: the output stays just under its top instead of wrapping to
    // the bottom.
    EXPECT_NEAR (rig.synth.voice (0).lfos[0].output, 0.99999, 1e-9);
}

TEST (SynthModulation, FreeRunningLfoIsTheSameInEveryVoice)
{
    SynthRig rig (48000.0, 100);
    rig.synth.setLfoRetrigger (false, 1);
    rig.synth.setLfoShape (0, 1);
    rig.synth.setLfoSync (false, 1);
    rig.synth.setLfoRate (3.0, 1);
    rig.send (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100));
    rig.render (1000);
    rig.send (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 100));
    rig.render (300);
    // The second note starts 1000 samples later, 0.0625 of a cycle at 3 Hz. A phase restarted by
    // the note would differ by that much.
    EXPECT_DOUBLE_EQ (rig.synth.voice (0).lfos[1].output, rig.synth.voice (1).lfos[1].output);
}

TEST (SynthModulation, OnePointExpressionCurveActsAsAbsent)
{
    BuiltInSynth synth;
    std::vector<PitchPoint> one (1);
    one[0].p = 1.0;
    synth.setExpressionCurve (1, one);
    SynthVoice probe;
    SynthModSnapshot none;
    // The lone point is ignored and the plain power curve remains: 0.5 squared is 0.25.
    EXPECT_DOUBLE_EQ (probe.responseCurve (1, 0.5, 2.0, &none), 0.25);
}
