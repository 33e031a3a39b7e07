#include "tests/processor/ProcessorBlockSupport.h"

using namespace quirkstave::test;
using Edition = QuirkstaveAudioProcessor::Edition;

TEST (BlockProbe, FindsAClickAtTheStartFromThePreviousTail)
{
    BlockProbeState state;
    state.enabled = true;
    std::atomic<bool> own{true}, host{false};
    juce::AudioBuffer<float> steady (1, 64), dropped (1, 64);
    steady.clear ();
    for (int i = 0; i < 64; ++i)
        steady.setSample (0, i, 0.5f);
    dropped.clear ();
    {
        const BlockLoadProbe probe (state, steady, 48000.0, own, host);
    }
    EXPECT_EQ (state.clicks.load (), 2) << "the step up from the silent tail at the very start";
    {
        const BlockLoadProbe probe (state, dropped, 48000.0, own, host);
    }
    EXPECT_EQ (state.clicks.load (), 4);
    ASSERT_EQ (state.recordCount.load (), 2);
    EXPECT_EQ (state.records[1].index, 0);
    EXPECT_EQ (state.records[1].around[3], 0.5f) << "samples before the block come from the stored tail";
    EXPECT_TRUE (state.records[1].ownPlaying);
    EXPECT_EQ (state.blocks.load (), 2);
    EXPECT_EQ (state.minBlockLength.load (), 64);
}

TEST (ProcessorBlock, ArmedVoiceAnalysisHearsTheSidechain)
{
    QuirkstaveAudioProcessor p;
    p.enableAllBuses ();
    p.setRateAndBufferSizeDetails (48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;

    audio.clear ();
    p.processBlock (audio, midi);
    EXPECT_EQ (p.getInputRecorder ().fedSamples.load (), 0) << "nothing is fed while analysis is not armed";

    p.getInputRecorder ().analysisActive = true;
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (audio.getWritePointer (c), 0.1f, 256);
    p.processBlock (audio, midi);
    EXPECT_EQ (p.getInputRecorder ().fedSamples.load (), 256);
    EXPECT_EQ (p.voiceSource.load (), 1);

    audio.clear (); // the sidechain falls silent: it keeps the bus blocked for its hold
    p.processBlock (audio, midi);
    EXPECT_EQ (p.voiceSource.load (), 1);
}

TEST (TriggerPadsTest, NinthHitTakesTheLongestPlayingVoice)
{
    TriggerPads pads;
    juce::AudioBuffer<float> sample (1, 1000);
    sample.clear ();
    for (int pad = 0; pad < 9; ++pad)
        pads.setSample (pad, sample);
    juce::AudioBuffer<float> out (2, 10);
    for (int pad = 0; pad < 8; ++pad)
    {
        pads.start (pad, 0.9f, false);
        out.clear ();
        pads.render (out, 10); // voice 0 has played longest
    }
    pads.start (8, 0.9f, false);
    out.clear ();
    pads.render (out, 0);
    EXPECT_EQ (pads.voice (0).pad, 8);
    EXPECT_EQ (pads.voice (0).position, 0);
    EXPECT_EQ (pads.voice (1).pad, 1);

    TriggerPads empty;
    empty.start (3, 1.0f, false);
    empty.render (out, 0);
    EXPECT_EQ (empty.voice (0).pad, -1) << "a pad without a sample does nothing";
}

TEST (TriggerPadsTest, HitsWhileTheSampleLockIsTakenWaitForTheNextBlock)
{
    TriggerPads pads;
    juce::AudioBuffer<float> sample (1, 100), out (1, 10);
    for (int i = 0; i < 100; ++i)
        sample.setSample (0, i, 1.0f);
    pads.setSample (2, sample);
    {
        const juce::SpinLock::ScopedLockType held (pads.sampleLockForTest ());
        pads.takeHits (1, 2, 127, false);
        pads.requestPad (2);
        pads.takeRequest ();
        out.clear ();
        pads.render (out, 10);
        EXPECT_EQ (out.getMagnitude (0, 0, 10), 0.0f);
        EXPECT_EQ (pads.voice (0).pad, -1) << "nothing touched while the lock is taken";
    }
    out.clear ();
    pads.render (out, 10);
    EXPECT_EQ (pads.voice (0).pad, 2);
    EXPECT_EQ (pads.voice (1).pad, -1) << "the request chokes the hit of the same pad";
    EXPECT_GT (out.getMagnitude (0, 0, 10), 0.5f);
}

TEST (ScopeCaptureTest, KeepsTheEndOfALongBlockAndFollowsHeldNotes)
{
    ScopeCapture scope;
    juce::AudioBuffer<float> block (2, 20000);
    for (int i = 0; i < 20000; ++i)
    {
        block.setSample (0, i, (float) i);
        block.setSample (1, i, (float) -i);
    }
    scope.capture (block, 0.0, false, 120.0, 48000.0);
    EXPECT_EQ (scope.writeIndex.load (), (juce::uint32) ScopeCapture::ringSize);
    EXPECT_EQ (scope.left ()[0], 20000.0f - ScopeCapture::ringSize);
    EXPECT_EQ (scope.right ()[ScopeCapture::ringSize - 1], -19999.0f);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (2, 69, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (3, 81, (juce::uint8) 100), 1);
    scope.followMidi (midi, 48, 12, false, 0.0);
    EXPECT_NEAR (scope.currentFrequency.load (), 880.0, 1e-6);
    EXPECT_NEAR (scope.lowestFrequency.load (), 440.0, 1e-6);
    EXPECT_NEAR (scope.highestFrequency.load (), 880.0, 1e-6);
}
