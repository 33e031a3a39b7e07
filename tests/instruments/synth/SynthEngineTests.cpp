/*
 * Plays the synth through MIDI and then looks at its voices, gains and settings. Events queued
 * with send take effect when the next render handles them, so each check on a voice follows a
 * block or render call. Channels 2 to 16 each own one voice, channel minus 2, while channel 1
 * spreads its notes over voices 0 to 13. Both kinds of note share those voices, and voice 14
 * belongs to channel 16 alone.
 */
#include "SynthTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/SynthPatches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
juce::MidiMessage on (int channel, int key, int velocity = 100)
{
    // The cast selects JUCE's overload with velocity from 0 to 127; the float overload expects 0
    // to 1.
    return juce::MidiMessage::noteOn (channel, key, (juce::uint8) velocity);
}
} // namespace

TEST (SynthEngine, FifteenthChannelOneNoteStealsVoiceZero)
{
    SynthRig rig;
    // Fourteen notes fill voices 0 to 13 in order, so voice v holds key 40 + v.
    for (int k = 0; k < 14; ++k)
        rig.send (on (1, 40 + k));
    rig.block ();
    for (int v = 0; v < 14; ++v)
        EXPECT_EQ (rig.synth.channelOneNote (v), 40 + v);
    const double levelBefore = rig.synth.voice (0).getAmplitudeLevel ();
    // The level must be well above the tolerance used below, or a restart from zero would pass as
    // well.
    ASSERT_GT (levelBefore, 0.1);
    rig.send (on (1, 80));
    // One sample is enough to handle the note and leaves the envelope no time to climb back if it
    // had been reset.
    rig.render (1);
    EXPECT_EQ (rig.synth.channelOneNote (0), 80);
    EXPECT_NEAR (rig.synth.voice (0).getAmplitudeLevel (), levelBefore, 0.05) << "restarts from its level, no click";
    EXPECT_FALSE (rig.synth.voice (14).isActive ());
}

TEST (SynthEngine, ChannelSixteenUsesVoiceFourteenOnlyAndChannelOneStopsIt)
{
    SynthRig rig;
    rig.send (on (16, 60));
    // Twenty notes for fourteen voices force six steals. Their keys run from 30 to 49, so key 60
    // can still be told apart.
    for (int k = 0; k < 20; ++k)
        rig.send (on (1, 30 + k));
    rig.block ();
    EXPECT_TRUE (rig.synth.voice (14).isActive ());
    EXPECT_EQ (rig.synth.voice (14).getNote (), 60) << "never stolen by channel 1";
    // Controller 120 is All Sound Off. Sent on channel 1 it stops every voice, including the one
    // channel 1 can never play.
    rig.send (juce::MidiMessage::controllerEvent (1, 120, 0));
    // 960 samples are 20 ms, well past the short fade that this message starts.
    rig.render (48000 / 50);
    for (int v = 0; v < 15; ++v)
        EXPECT_FALSE (rig.synth.voice (v).isActive ()) << v;
}

TEST (SynthEngine, NoteOffReleasesEveryVoiceHoldingTheKey)
{
    SynthRig rig;
    rig.send (on (1, 64));
    // A repeated key takes a second voice instead of restarting the first, so one note-off has two
    // voices to release.
    rig.send (on (1, 64));
    rig.block ();
    rig.send (juce::MidiMessage::noteOff (1, 64));
    rig.block ();
    EXPECT_TRUE (rig.synth.voice (0).isReleasing ());
    EXPECT_TRUE (rig.synth.voice (1).isReleasing ());
    // -1 means the voice holds no channel 1 note. It is set when the key is released, while the
    // voice is still sounding its release.
    EXPECT_EQ (rig.synth.channelOneNote (0), -1);
}

TEST (SynthEngine, RpnZeroSetsTheChannelOneBendRange)
{
    SynthRig rig;
    // Controller 6 is data entry. It applies to whichever parameter was selected before it, and at
    // start-up none is.
    rig.send (juce::MidiMessage::controllerEvent (1, 6, 30));
    rig.block ();
    EXPECT_EQ (rig.synth.getChannelOneBendRange (), 12.0) << "data entry alone after start-up changes nothing";
    // Controllers 101 and 100 select RPN 0, the bend range, and must come before the data entry
    // that sets it.
    rig.send (juce::MidiMessage::controllerEvent (1, 101, 0));
    rig.send (juce::MidiMessage::controllerEvent (1, 100, 0));
    rig.send (juce::MidiMessage::controllerEvent (1, 6, 24));
    rig.block ();
    EXPECT_EQ (rig.synth.getChannelOneBendRange (), 24.0);
}

TEST (SynthEngine, BendsScaleByTheirChannelsRange)
{
    SynthRig rig;
    rig.synth.setPitchBendRange (48);
    rig.send (on (3, 60));
    rig.send (on (1, 70)); // voice 0
    // Full bend is (16383 - 8192) / 8192 = 0.99988. Times 48 that is 47.994 on the member channel;
    // times the default 12 of channel 1 it is 11.9985.
    rig.send (juce::MidiMessage::pitchWheel (3, 16383), 1);
    rig.send (juce::MidiMessage::pitchWheel (1, 16383), 2);
    rig.block ();
    EXPECT_NEAR (rig.synth.voice (1).getBend (), 47.994, 0.0005);
    EXPECT_NEAR (rig.synth.voice (0).getBend (), 11.9985, 0.0001);
    EXPECT_FALSE (rig.synth.voice (2).isActive ());
}

TEST (SynthEngine, ValuesSentBeforeANoteSurviveItsStart)
{
    SynthRig rig;
    // Channel 4 has no note yet, so its voice must keep the pressure and bend until one starts.
    rig.send (juce::MidiMessage::channelPressureChange (4, 100));
    rig.send (juce::MidiMessage::pitchWheel (4, 12288), 1);
    rig.send (on (4, 60), 2);
    rig.send (on (5, 60), 3);
    rig.block ();
    EXPECT_NEAR (rig.synth.voice (2).getPressure (), 100.0 / 127.0, 1e-9);
    // (12288 - 8192) / 8192 is half the bend, and half of the default member range of 48 is 24
    // semitones.
    EXPECT_NEAR (rig.synth.voice (2).getBend (), 24.0, 1e-9);
    // The neighbouring voice shows the resting values: no pressure and pan in the centre.
    EXPECT_EQ (rig.synth.voice (3).getPressure (), 0.0);
    EXPECT_EQ (rig.synth.voice (3).getPanExpression (), 0.5);
}

TEST (SynthEngine, EventsOutsideTheBlockAreClampedIntoIt)
{
    SynthRig rig (48000.0, 64);
    juce::MidiBuffer events;
    events.addEvent (on (2, 60), 1000); // after the end: handled after the block
    // The voice is active after this block although every sample in it is zero: its sound begins
    // with the next block.
    rig.render (64, events);
    EXPECT_TRUE (rig.synth.voice (0).isActive ());
    for (float s : rig.left)
        EXPECT_EQ (s, 0.0f);
}

TEST (SynthEngine, OneChannelBufferIsSilentAndItsNotesNeverStart)
{
    BuiltInSynth synth;
    synth.prepareToPlay (48000.0);
    juce::AudioBuffer<float> mono (1, 128);
    mono.clear ();
    juce::MidiBuffer events;
    events.addEvent (on (2, 60), 0);
    synth.renderBlock (mono, events);
    // The note is dropped, not postponed: the voice stays idle after the block that carried it.
    EXPECT_FALSE (synth.voice (0).isActive ());
}

TEST (SynthEngine, LevelAtOrBelowMinus59IsExactSilence)
{
    SynthRig rig;
    rig.synth.setLevel (-59.0f);
    rig.send (on (2, 60));
    rig.render (48000);
    // Taken literally, -59 dB would be a gain of about 0.0011. After a second of gliding the gain
    // must be exactly zero instead.
    EXPECT_EQ (rig.synth.getCurrentGain (), 0.0f);
    EXPECT_EQ (rig.left.back (), 0.0f);
    rig.synth.setLevel (-8.0f);
    rig.render (48000);
    // 10^(-8/20) = 0.398107, so the level also recovers from full silence.
    EXPECT_NEAR (rig.synth.getCurrentGain (), 0.398107, 1e-6);
}

TEST (SynthEngine, ReleaseOfZeroEndsOnTheNextSampleAndStopFadesFast)
{
    SynthRig rig;
    rig.synth.setRelease (0.0);
    rig.send (on (2, 60));
    rig.block ();
    rig.send (juce::MidiMessage::noteOff (2, 60));
    rig.render (2);
    EXPECT_FALSE (rig.synth.voice (0).isActive ());

    rig.send (on (2, 60));
    rig.block ();
    rig.send (juce::MidiMessage::controllerEvent (2, 120, 0));
    // 240 samples are 5 ms at this rate.
    rig.render (48 * 5);
    EXPECT_FALSE (rig.synth.voice (0).isActive ()) << "all sound off fades within about 3 ms";
}

TEST (SynthEngine, LegatoOnAHeldMemberChannelKeepsTheEnvelope)
{
    SynthRig rig;
    rig.send (on (2, 60));
    rig.render (4800);
    const double level = rig.synth.voice (0).getAmplitudeLevel ();
    // There is no note-off in between, so the channel's voice changes its pitch and keeps its
    // envelope.
    rig.send (on (2, 67));
    rig.render (1);
    EXPECT_EQ (rig.synth.voice (0).getNote (), 67);
    EXPECT_NEAR (rig.synth.voice (0).getAmplitudeLevel (), level, 0.01);
}

TEST (SynthEngine, SetterClampsAndNonNumbersGiveDefaults)
{
    BuiltInSynth synth;
    synth.setTuning (1000.0);
    EXPECT_EQ (synth.tuning (), 480.0);
    synth.setTuning (std::nan (""));
    EXPECT_EQ (synth.tuning (), 440.0);
    // Shape 9 is held to 3 and octave -5 to -4.
    synth.setSub (true, 9, -5, 2.0);
    EXPECT_EQ (synth.subOctave (), -4);
    EXPECT_EQ (synth.getSettings ().subShape.load (), 3);
    synth.setNoise (true, 7, 0.5);
    EXPECT_EQ (synth.getSettings ().noiseColour.load (), 3);
    // 0x1f is 31; the route comes back as 15, four bits.
    synth.setFilterRoute (0x1f);
    EXPECT_EQ (synth.getSettings ().filterRoute.load (), 15);
    synth.setFilterCutoff (std::numeric_limits<double>::infinity ());
    EXPECT_EQ (synth.getSettings ().cutoff.load (), 20000.0);
    // Octave 9, semitone -20 and fine 300 end at their limits of 4, -12 and 100.
    synth.setOscillatorTuning (1, 9, -20, 300.0);
    EXPECT_EQ (synth.oscillatorOctave (1), 4);
    EXPECT_EQ (synth.oscillatorSemitone (1), -12);
    EXPECT_EQ (synth.oscillatorFine (1), 100.0);
}

TEST (SynthEngine, SteadyBlocksAllocateNothing)
{
    const struct
    {
        const char* name;
        std::function<void (BuiltInSynth&)> patch;
    } patches[] = {
        {"unison, sub, noise, effects",
         [] (BuiltInSynth& s)
         {
             s.setUnison (8, 0);
             s.setSub (true, 2, -1, 0.5);
             s.setNoise (true, 1, 0.2);
             s.setFilterEnabled (true);
             s.addModRoute (8, 0, 0.3, true);
             s.addEffect (0, 0);
             s.addEffect (1, 0);
             s.addEffect (1, 4);
             s.publishEffects ();
         }},
        {"fold stacks modulating each other", worstSynthPatch},
    };
    for (const auto& p : patches)
    {
        SCOPED_TRACE (p.name);
        SynthRig rig (48000.0, 128);
        p.patch (rig.synth);
        rig.left.reserve (1 << 20);
        rig.right.reserve (1 << 20);

        juce::MidiBuffer events;
        events.ensureSize (4096);
        juce::AudioBuffer<float> buffer (2, 128);
        // The member notes start in block 1, while every block adds a channel 1 note and moves the
        // bend, controller 74 and pressure of all member channels. Note starts, voice stealing and
        // modulation therefore all fall inside the measured calls.
        for (int block = 0; block < 200; ++block)
        {
            events.clear ();
            for (int c = 2; c <= 16; ++c)
            {
                if (block == 1)
                    events.addEvent (on (c, 40 + c), c);
                events.addEvent (juce::MidiMessage::pitchWheel (c, 8192 + block * 10), 20 + c);
                events.addEvent (juce::MidiMessage::controllerEvent (c, 74, block % 128), 40 + c);
                events.addEvent (juce::MidiMessage::channelPressureChange (c, (block * 3) % 128), 60 + c);
            }
            events.addEvent (on (1, 30 + block % 40), 100);
            // The scope opens after the events are filled in, so renderBlock alone is counted. The
            // limit of zero holds from the very first block.
            AllocationScope scope;
            rig.synth.renderBlock (buffer, events);
            EXPECT_EQ (scope.count (), 0u) << "block " << block;
        }
    }
}
