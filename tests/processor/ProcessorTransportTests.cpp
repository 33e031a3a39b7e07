/*
 * Runs processBlock one block at a time and checks the beat ranges given to the note renderer, the
 * MIDI and audio that come out, and the transport afterwards. Time moves on by whole blocks, so
 * expected positions follow from block size, sample rate and tempo: 480 samples at 48 kHz are 10
 * ms, which is 0.02 beats at 120 bpm. Without a play head the processor's own transport plays;
 * with one that is playing, the host's position takes over. Changes made between blocks, such as
 * settings, notes or parameters, show in the next block, so a test changes something, runs and
 * then looks. Render ranges are gathered through onRender, directly or by a RenderLog.
 */
#include "engine/MidiEngine.h"
#include "processor/BlockObservation.h"
#include "processor/DeviceLatency.h"
#include "processor/Metronome.h"
#include "processor/ProcessorParts.h"
#include "processor/RollHost.h"
#include "processor/TransportAndPreview.h"
#include "tests/processor/ProcessorBlockSupport.h"

using namespace quirkstave;

using namespace quirkstave::test;
using Edition = QuirkstaveAudioProcessor::Edition;

// The block starts 0.01 beats before the loop end, which is half of its 0.02 beats. It is rendered
// as 240 samples up to 4.0 and 240 more from 0.0, so notes at the loop start fall on the right
// sample.
TEST (ProcessorBlock, OwnTransportWrapsAndSplitsAtTheLoopEnd)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 480); // 480 samples at 120 bpm = 0.02 beats
    struct Render
    {
        double start, end;
        int samples;
    };
    std::vector<Render> renders;
    rig.processor.onRender = [&] (juce::MidiBuffer&, double s, double e, int n, bool playing)
    {
        // Leaves out renders made while the transport is stopped, so that the counts below are
        // those of playback alone.
        if (playing)
            renders.push_back ({s, e, n});
    };
    rig.processor.setLoopRange (0.0, 4.0);
    rig.processor.getTransportAndPreview ().start (3.99);
    rig.run ();
    ASSERT_EQ (renders.size (), 2u);
    EXPECT_NEAR (renders[0].start, 3.99, 1e-9);
    EXPECT_NEAR (renders[0].end, 4.0, 1e-9);
    EXPECT_EQ (renders[0].samples, 240);
    EXPECT_NEAR (renders[1].start, 0.0, 1e-9);
    EXPECT_NEAR (renders[1].end, 0.01, 1e-9);
    EXPECT_EQ (renders[1].samples, 240);
    // The position after the block is where its second part ended, not 3.99 + 0.02 = 4.01.
    EXPECT_NEAR (rig.processor.getTransportAndPreview ().getPosition (), 0.01, 1e-9);

    renders.clear ();
    // 3.98 + 0.02 may come out a hair away from 4.0 in floating point. Such a remainder must not
    // produce a second render with no samples in it.
    rig.processor.getTransportAndPreview ().start (3.98); // ends exactly on the loop end: no split
    rig.run ();
    ASSERT_EQ (renders.size (), 1u);
    EXPECT_NEAR (renders[0].end, 4.0, 1e-9);
}

TEST (ProcessorBlock, PlayTriggerStartsAndStopsTheOwnTransport)
{
    ProcessorRig rig;
    // The parameter is only a request: the transport starts when the next block sees the change,
    // hence a run after each of the two settings.
    rig.processor.getPlayTriggerParameter ()->setValueNotifyingHost (1.0f);
    rig.run ();
    EXPECT_TRUE (rig.processor.getTransportAndPreview ().isPlaying ());
    rig.processor.getPlayTriggerParameter ()->setValueNotifyingHost (0.0f);
    rig.run ();
    EXPECT_FALSE (rig.processor.getTransportAndPreview ().isPlaying ());
}

// A block of 64 samples lasts 1.3 ms, so the click is still sounding when the transport stops. Its
// note-off must not depend on playback going on, or the note would hang in the receiving
// instrument.
TEST (ProcessorBlock, MidiMetronomeNoteOffLandsInTheFirstStoppedBlock)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 64);
    auto& s = rig.processor.getParts ().getSketchSettings ();
    s.metronomeOn = true;
    // 2 selects the click sent as MIDI notes; 1 is the audio tone.
    s.metroSound = 2;
    s.midiClickCh = 10;
    s.midiClickNote = 37;
    rig.processor.getTransportAndPreview ().start (0.0);
    auto first = notesOn (rig.run (), 10);
    ASSERT_EQ (first.size (), 1u);
    EXPECT_TRUE (first[0].isNoteOn ());
    EXPECT_EQ (first[0].getNoteNumber (), 44) << "the first beat of a bar is 7 above";
    EXPECT_EQ (first[0].getVelocity (), 110);
    rig.processor.getTransportAndPreview ().stop ();
    auto stopped = notesOn (rig.run (), 10);
    ASSERT_FALSE (stopped.empty ());
    EXPECT_TRUE (stopped.back ().isNoteOff ());
    // The note-off names 44, the accented note that was sounding (37 + 7), and not the plain click
    // note 37.
    EXPECT_EQ (stopped.back ().getNoteNumber (), 44);
}

// The play offset shifts the notes against the block, but the metronome marks the block's own
// time. The same click is looked for with no offset, an early one and a late one.
TEST (ProcessorBlock, MetronomeKeepsToTheBlockWhileAPlayOffsetMovesTheNotes)
{
    std::vector<int> clickBlocks;
    for (const int offsetMs : {0, -100, 100})
    {
        ProcessorRig rig (Edition::instrument, 48000.0, 480); // 0.02 beats a block
        auto& s = rig.processor.getParts ().getSketchSettings ();
        s.metronomeOn = true;
        s.metroSound = 2;
        s.midiClickCh = 10;
        s.playOffsetMs = offsetMs;
        rig.processor.setLoopRange (0.0, 16.0);
        rig.processor.getTransportAndPreview ().start (0.5);
        int clickBlock = -1;
        // Forty blocks cover 0.8 beats from 0.5, so a click wrongly moved by 10 blocks, to about
        // 15 or 35, would still be found and would show as a difference. If none comes, clickBlock
        // stays -1.
        for (int i = 0; i < 40 && clickBlock < 0; ++i)
            for (const auto& m : notesOn (rig.run (), 10))
                if (m.isNoteOn ())
                    clickBlock = i;
        clickBlocks.push_back (clickBlock);
    }
    // Beat 1 lies 25 blocks after 0.5 (the last sample of block 24 once the sums round); the notes
    // of an offset of 100 ms render 10 blocks away from it.
    EXPECT_NEAR (clickBlocks[0], 25, 1);
    // The three runs add up the same block lengths and round alike, so they are compared exactly
    // although the first check allows one block of slack.
    EXPECT_EQ (clickBlocks[1], clickBlocks[0]);
    EXPECT_EQ (clickBlocks[2], clickBlocks[0]);
}

TEST (ProcessorBlock, PlaysThePublishedNotesAsMpeAndAsMonoBend)
{
    struct Case
    {
        int mode;
        bool perNoteChannels;
    };
    for (auto c : {Case{0, true}, Case{1, false}})
    {
        ProcessorRig rig (Edition::instrument, 48000.0, 128);
        rig.processor.getParts ().getSketchSettings ().midiOutputMode = c.mode;
        rig.processor.getParts ().getMainSequence ().setNotes (patternOf (4, 1.0, 0.5));
        rig.processor.getTransportAndPreview ().start (0.0);
        const auto played = playFor (rig, 1500); // 4 s at 120 bpm: 8 beats
        ASSERT_EQ (played.ons.size (), 4u) << "mode " << c.mode;
        for (size_t i = 0; i < played.ons.size (); ++i)
        {
            // The four pitches are 48, 55, 62 and 69. Checking them in order also shows that no
            // note is lost or swapped.
            EXPECT_EQ (played.ons[i].second, 48 + ((int) i * 7) % 36);
            // In MPE's lower zone channel 1 carries the messages meant for the whole zone, so
            // notes go out on the channels above it. The mono mode puts both notes and bends on
            // channel 1.
            if (c.perNoteChannels)
                EXPECT_TRUE (played.ons[i].first >= 2 && played.ons[i].first <= 15);
            else
                EXPECT_EQ (played.ons[i].first, 1);
        }
        // More bends than notes, so one bend at each note's start is not enough to pass: the curve
        // has to be followed while the note sounds.
        EXPECT_GT (played.bends, 4) << "the pitch curves leave as bends";
    }
}

TEST (ProcessorBlock, HostPositionFollowsTheBarOffsetAndTheLoopCount)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 480); // 0.02 beats a block
    HostHead head;
    rig.processor.setPlayHead (&head);
    RenderLog log;
    log.attach (rig.processor);
    auto& s = rig.processor.getParts ().getSketchSettings ();

    // Bar 3 starts (3 - 1) * 4 = 8 beats into the host's timeline in 4/4, so host beat 0 is
    // rendered as -8.
    s.loopStartBar = 3;
    rig.processor.setLoopRange (0.0, 16.0);
    head.ppq = 0.0;
    rig.run ();
    ASSERT_EQ (log.renders.size (), 1u);
    EXPECT_NEAR (log.renders[0].start, -8.0, 1e-9) << "bar 3 of the host is beat 0 of the sketch";

    struct Case
    {
        double ppq;
        double start;
        int renders;
    };
    s.loopStartBar = 1;
    s.loopCount = 2;
    rig.processor.setLoopRange (4.0, 8.0);
    // Two passes of [4, 8) cover host beats 4 to 12. Beat 9 is 5 past the loop start, 5 mod 4 = 1,
    // which gives 4 + 1 = 5. From 12 on nothing folds. The block at 7.99 crosses into the second
    // pass and is split, while the one at 11.99 crosses the end of the last pass and runs straight
    // on.
    for (auto c : {Case{9.0, 5.0, 1}, Case{11.99, 7.99, 1}, Case{12.0, 12.0, 1}, Case{7.99, 7.99, 2}})
    {
        // The log gathers renders over blocks, so it is emptied to leave those of one block.
        log.renders.clear ();
        head.ppq = c.ppq;
        rig.run ();
        ASSERT_EQ ((int) log.renders.size (), c.renders) << c.ppq;
        EXPECT_NEAR (log.renders[0].start, c.start, 1e-9) << c.ppq;
    }

    // A fractional count: 2.5 passes of [4, 8) end at 14; one between 0 and 1 plays the loop once,
    // so nothing folds and a block runs on over the loop's end.
    s.loopCount = 2.5;
    // Beat 13 is 9 past the loop start, and 9 mod 4 = 1 gives 5. The block at 13.99 crosses the
    // end at 14 in the middle of the loop and stays one render from 5.99, since no further pass
    // follows.
    for (auto c : {Case{13.0, 5.0, 1}, Case{13.99, 5.99, 1}, Case{14.0, 14.0, 1}})
    {
        log.renders.clear ();
        head.ppq = c.ppq;
        rig.run ();
        ASSERT_EQ ((int) log.renders.size (), c.renders) << c.ppq;
        EXPECT_NEAR (log.renders[0].start, c.start, 1e-9) << c.ppq;
    }
    s.loopCount = 0.5;
    for (auto c : {Case{9.0, 9.0, 1}, Case{7.99, 7.99, 1}})
    {
        log.renders.clear ();
        head.ppq = c.ppq;
        rig.run ();
        ASSERT_EQ ((int) log.renders.size (), c.renders) << c.ppq;
        EXPECT_NEAR (log.renders[0].start, c.start, 1e-9) << c.ppq;
    }
}

// A play head that is merely present and stopped must leave the own transport running; it gives
// way only once the host plays.
TEST (ProcessorBlock, HostStartStopsTheOwnTransport)
{
    ProcessorRig rig;
    HostHead head;
    head.playing = false;
    rig.processor.setPlayHead (&head);
    rig.processor.getTransportAndPreview ().start (2.0);
    rig.run ();
    EXPECT_TRUE (rig.processor.getTransportAndPreview ().isPlaying ());
    head.playing = true;
    rig.run ();
    EXPECT_FALSE (rig.processor.getTransportAndPreview ().isPlaying ());
}

// The own transport started while the host plays gives way to the host in that same block. Having
// played nothing, it ends nothing: the host's notes sound on without being cut and started again.
// Once it has played its own notes, those end when the host takes over.
TEST (ProcessorBlock, StartingTheOwnTransportWhileTheHostPlaysLeavesTheHostsNotesAlone)
{
    enum class Start
    {
        playTrigger,
        playButton
    };
    const struct
    {
        const char* name;
        Start how;
        int atBlock;
        bool hostFromStart;
        // Expected note-ons and note-offs of note 60. The run lasts 12 * 512 samples, about 0.26
        // beats, so the four-beat note cannot end by itself: an off here means that it was cut.
        int ons, offs;
    } table[] = {
        {"Play Trigger in the host's first block", Start::playTrigger, 0, true, 1, 0},
        {"Play Trigger while the host plays", Start::playTrigger, 3, true, 1, 0},
        {"play button while the host plays", Start::playButton, 3, true, 1, 0},
        {"the own transport plays, then the host starts", Start::playButton, 0, false, 2, 1},
    };
    for (const auto& row : table)
    {
        ProcessorRig rig (Edition::instrument, 48000.0, 512);
        rig.processor.getParts ().getMainSequence ().setNotes ({noteOf (60, 0.0, 4.0)});
        rig.processor.setLoopRange (0.0, 16.0);
        HostHead head;
        head.playing = row.hostFromStart;
        rig.processor.setPlayHead (&head);
        int ons = 0, offs = 0;
        for (int b = 0; b < 12; ++b)
        {
            if (b == row.atBlock)
            {
                if (row.how == Start::playTrigger)
                    rig.processor.getPlayTriggerParameter ()->setValueNotifyingHost (1.0f);
                else
                    rig.processor.getTransportAndPreview ().start (0.0);
            }
            // In the last row the host starts after six blocks of the own transport. Its position
            // then lies inside the note, so the note is ended and sounded again for the host: 2
            // ons and 1 off.
            if (! row.hostFromStart && b == 6)
                head.playing = true;
            for (const auto m : rig.run ())
            {
                const auto msg = m.getMessage ();
                ons += msg.isNoteOn () && msg.getNoteNumber () == 60 ? 1 : 0;
                offs += msg.isNoteOff () && msg.getNoteNumber () == 60 ? 1 : 0;
            }
            // Moves the host on by one block: 512 / 48000 s at 2 beats a second is about 0.0213
            // beats. A head that stood still would offer the same stretch again in each block.
            head.ppq += 512.0 / 48000.0 * 2.0;
        }
        EXPECT_EQ (ons, row.ons) << row.name;
        EXPECT_EQ (offs, row.offs) << row.name;
        EXPECT_FALSE (rig.processor.getTransportAndPreview ().isPlaying ()) << row.name;
    }
}

TEST (ProcessorBlock, AudioClickPlaysOnTheBeatWithTheAccentFirst)
{
    ProcessorRig rig (Edition::instrument, 44100.0, 512);
    auto& s = rig.processor.getParts ().getSketchSettings ();
    s.metronomeOn = true;
    s.metroSound = 1; // tone
    s.metroVol = 1.0f;
    rig.processor.getTransportAndPreview ().start (0.0);
    juce::MidiBuffer midi;
    // Calls processBlock on a cleared buffer instead of using rig.run, which fills the buffer with
    // 0.25 first and would hide whether the click was there.
    rig.audio.clear ();
    rig.processor.processBlock (rig.audio, midi);
    EXPECT_GT (rig.audio.getMagnitude (0, 0, 512), 0.01f) << "the accent tone starts at sample 0";
    int ticks = 0;
    // Ticks are queued during the block and taken out here. The block covers only about 0.023
    // beats, so it holds beat 0 and no other.
    rig.processor.getParts ().getMetronomeTicks ().drain (
        [&] (const MetronomeTick& t)
        {
            EXPECT_EQ (t.beatInBar, 0);
            EXPECT_EQ (t.beatsPerBar, 4);
            ++ticks;
        });
    EXPECT_EQ (ticks, 1);

    QuirkstaveAudioProcessor fx (Edition::midiEffect);
    EXPECT_EQ (fx.getParts ().getSketchSettings ().metroSound.load (), 2) << "the MIDI effect clicks in MIDI";
}

// An unknown sound number falls back to neither kind of click. Both outputs are checked, because a
// test for "not 1" or "not 2" alone would make one of them play.
TEST (ProcessorBlock, AMetronomeSoundThatNamesNothingPlaysNothing)
{
    ProcessorRig rig (Edition::instrument, 44100.0, 512);
    auto& s = rig.processor.getParts ().getSketchSettings ();
    s.metronomeOn = true;
    s.metroSound = 5; // kept as a sketch stored it
    s.metroVol = 1.0f;
    rig.processor.getTransportAndPreview ().start (0.0);
    juce::MidiBuffer midi;
    rig.audio.clear ();
    rig.processor.processBlock (rig.audio, midi);
    EXPECT_LT (rig.audio.getMagnitude (0, 0, 512), 1.0e-6f) << "no audio click";
    for (const auto m : midi)
        EXPECT_FALSE (m.getMessage ().isNoteOn ()) << "no MIDI click";
}

// The pop-up and Preferences go up to 200 %; a host reload must bring back what was set and play it.
TEST (ProcessorBlock, AMetronomeVolumeAboveFullComesBackFromTheSavedStateAndIsHeard)
{
    // Switches the metronome on and picks the tone itself, after any restore, so that the two
    // processors compared differ in volume alone. The volume is left as the caller or the loaded
    // state set it.
    const auto accentPeak = [] (QuirkstaveAudioProcessor& p)
    {
        p.getParts ().getSketchSettings ().metronomeOn = true;
        p.getParts ().getSketchSettings ().metroSound = 1;
        p.getTransportAndPreview ().start (0.0);
        juce::AudioBuffer<float> audio (2, 512);
        audio.clear ();
        juce::MidiBuffer midi;
        p.processBlock (audio, midi);
        return audio.getMagnitude (0, 0, 512);
    };
    ProcessorRig full (Edition::instrument, 44100.0, 512);
    full.processor.getParts ().getSketchSettings ().metroVol = 1.0f;
    const float atFull = accentPeak (full.processor);

    QuirkstaveAudioProcessor saved;
    saved.getParts ().getSketchSettings ().metroVol = 1.5f;
    const auto state = stateOf (saved);
    ProcessorRig reloaded (Edition::instrument, 44100.0, 512);
    reloaded.processor.setStateInformation (state.getData (), (int) state.getSize ());
    EXPECT_EQ (reloaded.processor.getParts ().getSketchSettings ().metroVol.load (), 1.5f);
    // Makes sure that there was a click at all before its peak is used as a divisor.
    ASSERT_GT (atFull, 0.01f);
    // The peak grows in step with the volume, so 1.5 against 1.0 must give 1.5 times the peak. A
    // volume cut to 1.0 on loading or on playing would give a ratio of 1.
    EXPECT_NEAR (accentPeak (reloaded.processor) / atFull, 1.5f, 0.01f);

    const auto loud = sketchWith ("<Quirkstave metroVol=\"7\"/>");
    reloaded.processor.setStateInformation (loud.getData (), (int) loud.getSize ());
    EXPECT_EQ (reloaded.processor.getParts ().getSketchSettings ().metroVol.load (), 2.0f) << "200 % at most";
}

// The beat that starts a block is heard at the block's time stamp plus the device's output
// latency (anything but a positive number counts as none): nothing more is added in front of it.
TEST (ProcessorBlock, TheBeatIsDueAtItsPlaceInTheBlockPlusTheOutputLatency)
{
    struct Case
    {
        double latency, added;
    };
    // Every comparison with NaN is false, so a check of the form "latency > 0" handles NaN and -40
    // alike and adds nothing.
    const Case cases[] = {{250.0, 250.0}, {0.0, 0.0}, {-40.0, 0.0}, {std::nan (""), 0.0}};
    for (const auto& c : cases)
    {
        ProcessorRig rig (Edition::instrument, 44100.0, 512);
        rig.processor.getParts ().getSketchSettings ().metronomeOn = true;
        // The latency is set by a free function and not on this processor, so it outlives the rig.
        // It is set back to 0 at the end to keep it out of the tests that follow.
        setDeviceOutputLatencyMs (c.latency);
        rig.processor.getTransportAndPreview ().start (0.0);
        juce::MidiBuffer midi;
        // The block takes its time stamp between these two readings, so the tick must lie between
        // them once the latency is added. This needs no guess about how long the block itself
        // takes.
        const double before = juce::Time::getMillisecondCounterHiRes ();
        rig.processor.processBlock (rig.audio, midi);
        const double after = juce::Time::getMillisecondCounterHiRes ();
        int ticks = 0;
        rig.processor.getParts ().getMetronomeTicks ().drain (
            [&] (const MetronomeTick& t)
            {
                EXPECT_GE (t.timeMs, before + c.added) << c.latency;
                EXPECT_LE (t.timeMs, after + c.added) << c.latency << ": " << t.timeMs - before - c.added << " ms late";
                ++ticks;
            });
        EXPECT_EQ (ticks, 1) << c.latency;
    }
    setDeviceOutputLatencyMs (0.0);
}

// An offset of -100 ms is 0.1 s * 2 beats a second = 0.2 beats, so the first block, at beat 0,
// renders from 0.2.
TEST (ProcessorBlock, PlayOffsetRendersAheadAndJoinsTheBlocks)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 480); // 0.02 beats a block
    RenderLog log;
    log.attach (rig.processor);
    rig.processor.getParts ().getSketchSettings ().playOffsetMs = -100; // 0.2 beats early at 120 bpm
    rig.processor.setLoopRange (0.0, 16.0);
    rig.processor.getParts ().getObservation ().scope.active = true;
    rig.processor.getTransportAndPreview ().start (0.0);
    for (int i = 0; i < 3; ++i)
        rig.run ();
    // After three blocks the last one began at 2 * 0.02 = 0.04. With the offset included it would
    // read 0.24.
    EXPECT_NEAR (rig.processor.getParts ().getObservation ().scope.blockStartBeat.load (), 0.04, 1e-9)
        << "the scope shows the block, not the render";
    ASSERT_EQ (log.renders.size (), 3u);
    EXPECT_NEAR (log.renders[0].start, 0.2, 1e-9);
    // Each render has to begin where the one before ended. A gap would skip notes and an overlap
    // would play them twice, so the tolerance is far smaller than one sample.
    EXPECT_NEAR (log.renders[1].start, log.renders[0].end, 1e-12);
    EXPECT_NEAR (log.renders[2].start, log.renders[1].end, 1e-12);
}

// A late offset of 0.2 beats means that the first 10 blocks after a wrap still owe the stretch
// from 0.8 to 1.0. Without it, notes at the loop's end would be lost on each pass.
TEST (ProcessorBlock, LatePlayOffsetPlaysTheLoopsEndAfterAWrap)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 480); // 0.02 beats a block
    RenderLog log;
    log.attach (rig.processor);
    rig.processor.getParts ().getSketchSettings ().playOffsetMs = 100; // 0.2 beats late at 120 bpm
    rig.processor.setLoopRange (0.0, 1.0);
    rig.processor.getTransportAndPreview ().start (0.0);
    // Fifty blocks of 0.02 beats are exactly one pass of the one-beat loop.
    for (int i = 0; i < 50; ++i) // the first pass
        rig.run ();
    const auto firstOfSecondPass = log.renders.size ();
    // Half a pass, enough for the 10 blocks in which the tail plays and the start of the loop
    // after them.
    for (int i = 0; i < 25; ++i)
        rig.run ();
    double secondPassTail = 0.0;
    for (auto i = firstOfSecondPass; i < log.renders.size (); ++i)
    {
        const auto& r = log.renders[i];
        EXPECT_GE (r.start, 0.0) << "no render before the loop once it has wrapped";
        // Picks out the tail by its start. If none is rendered, secondPassTail stays 0 and the
        // check below fails.
        if (r.start >= 0.8)
            secondPassTail = juce::jmax (secondPassTail, r.end);
    }
    EXPECT_NEAR (secondPassTail, 1.0, 1e-6) << "the last 0.2 beats of the loop sound after the wrap";
}

namespace
{
int noteOnsOver (ProcessorRig& rig, int blocks)
{
    return (int) playFor (rig, blocks).ons.size ();
}
} // namespace

// A loop too short to hear, reversed or not a number must not restart the notes every block.
TEST (ProcessorBlock, LoopsTooShortOrUnmeasurablePlayAsNoLoop)
{
    // An unusable loop is either ignored or run from 0 to its end when that end can be used.
    // Counting note-ons shows which, since the single note at beat 0 sounds again at each wrap.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN ();
    constexpr double inf = std::numeric_limits<double>::infinity ();
    struct Case
    {
        const char* what;
        double start, end;
        int ons; // in 6 beats, one note at beat 0
    };
    // 300 blocks are 6 beats. The one-beat loop plays its note at 0 to 5, six times. The reversed
    // 8 to 4 runs as 0 to 4, with notes at 0 and 4. The NaN start runs as 0 to 2, with notes at 0,
    // 2 and 4. A 128th of a beat, about 0.008, is shorter than a block and would wrap several
    // times inside each one.
    const Case cases[] = {
        {"a real one-beat loop", 0.0, 1.0, 6},
        {"1e-300 beats", 0.0, 1e-300, 1},
        {"a 128th of a beat", 0.0, 1.0 / 128.0, 1},
        {"a negative end", 0.0, -1e-300, 1},
        {"reversed: runs from 0 to its end", 8.0, 4.0, 2},
        {"reversed onto 0", 1e-300, 0.0, 1},
        {"NaN", nan, nan, 1},
        {"NaN end", 0.0, nan, 1},
        {"NaN start: runs from 0", nan, 2.0, 3},
        {"endless end", 0.0, inf, 1},
        {"1e300", 0.0, 1e300, 1},
        {"far away", 1e300, 2e300, 1},
        {"1e300 of no length", 1e300, 1e300, 1},
        {"from -1e300", -1e300, 1e300, 1},
    };
    for (const auto& c : cases)
    {
        ProcessorRig rig (Edition::instrument, 48000.0, 480); // 0.02 beats a block
        rig.processor.getParts ().getMainSequence ().setNotes (patternOf (1, 1.0, 0.5));
        rig.processor.setLoopRange (c.start, c.end);
        rig.processor.getTransportAndPreview ().start (0.0);
        EXPECT_EQ (noteOnsOver (rig, 300), c.ons) << c.what;
        // A position that once became NaN or infinite would stay so through every later addition,
        // so it is checked even where the note count is right.
        EXPECT_TRUE (std::isfinite (rig.processor.getTransportAndPreview ().getPosition ())) << c.what;
    }

    struct SectionCase
    {
        const char* what;
        double start, end;
        int ons;
    };
    // A usable section takes the place of the one-beat loop: 0 to 2 gives notes at 0, 2 and 4. One
    // that cannot be used falls back to that loop, with its 6 notes, and not to playing without a
    // loop.
    const SectionCase sections[] = {
        {"a two-beat section", 0.0, 2.0, 3},
        {"a 1e-300 section leaves the loop", 0.0, 1e-300, 6},
        {"a NaN section leaves the loop", nan, nan, 6},
        {"a reversed section leaves the loop", 2.0, 0.0, 6},
    };
    for (const auto& c : sections)
    {
        ProcessorRig rig (Edition::instrument, 48000.0, 480);
        rig.processor.getParts ().getMainSequence ().setNotes (patternOf (1, 1.0, 0.5));
        rig.processor.setLoopRange (0.0, 1.0);
        rig.processor.setLoopSection (true, c.start, c.end);
        rig.processor.getTransportAndPreview ().start (0.0);
        EXPECT_EQ (noteOnsOver (rig, 300), c.ons) << c.what;
    }
}

// The loop range can also come in through a saved state, so the same rule has to hold there.
TEST (ProcessorBlock, ARestoredLoopOfNoLengthDoesNotRetrigger)
{
    juce::MemoryBlock saved;
    {
        ProcessorRig source;
        source.processor.getParts ().getMainSequence ().setNotes (patternOf (1, 1.0, 0.5));
        auto xml = xmlOf (source.processor);
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("loopStart", 0.0);
        // Given as text so that the state holds exactly this tiny value.
        xml->setAttribute ("loopEnd", "1e-300");
        juce::AudioProcessor::copyXmlToBinary (*xml, saved);
    }
    ProcessorRig rig (Edition::instrument, 48000.0, 480);
    rig.processor.setStateInformation (saved.getData (), (int) saved.getSize ());
    rig.processor.getTransportAndPreview ().start (0.0);
    // 200 blocks are 4 beats. The notes come from the saved state, so a count of 1 shows both that
    // they were loaded and that they did not restart.
    EXPECT_EQ (noteOnsOver (rig, 200), 1);
}

TEST (ProcessorBlock, TheHostPositionIsReportedOnlyWhileTheHostGivesOne)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 480);
    EXPECT_FALSE (rig.processor.hostPosition ().valid);
    rig.run (); // no host play head: nothing to report
    EXPECT_FALSE (rig.processor.hostPosition ().valid);

    HostHead head;
    head.ppq = 37.5;
    head.playing = false; // a stopped host still tells where it stands
    rig.processor.setPlayHead (&head);
    rig.run ();
    EXPECT_TRUE (rig.processor.hostPosition ().valid);
    EXPECT_DOUBLE_EQ (rig.processor.hostPosition ().beats, 37.5);

    rig.processor.setPlayHead (nullptr);
    // The report is renewed by a block, so the old position goes only once a block has run without
    // the play head.
    rig.run ();
    EXPECT_FALSE (rig.processor.hostPosition ().valid);
}

// The count-in before playback: the transport is still stopped and the metronome may be off, yet
// each count is heard once.
TEST (ProcessorBlock, ACountInClickSoundsWhileTheTransportIsStopped)
{
    ProcessorRig rig (Edition::instrument, 44100.0, 512);
    auto& s = rig.processor.getParts ().getSketchSettings ();
    s.metronomeOn = false;
    s.metroSound = 1;
    s.metroVol = 1.0f;
    // Measures only what the processor itself puts out, from a buffer cleared before each block.
    const auto blockPeak = [&rig]
    {
        rig.audio.clear ();
        juce::MidiBuffer midi;
        rig.processor.processBlock (rig.audio, midi);
        return rig.audio.getMagnitude (0, 0, rig.audio.getNumSamples ());
    };
    EXPECT_EQ (blockPeak (), 0.0f) << "stopped and unasked, it is silent";
    // Only asks for the click; the next block plays it, whether or not the transport runs.
    rig.processor.getParts ().getRollHost ().playCountInClick ();
    EXPECT_GT (blockPeak (), 0.01f);
    // Forty blocks of 512 samples at 44.1 kHz are about 0.46 s, enough for the tone to die away.
    // Exact silence after that shows that the request was used up by the one click.
    for (int i = 0; i < 40; ++i) // the tone is well under a second long
        blockPeak ();
    EXPECT_EQ (blockPeak (), 0.0f) << "one click, not a loop";
    EXPECT_FALSE (rig.processor.getTransportAndPreview ().isPlaying ());
}

// While the roll reports a drag of notes, a sounding note that the drag moves away from the play
// position keeps its voice; once the drag has ended, moving it again ends the note.
TEST (ProcessorBlock, ANoteDraggedAwayKeepsSoundingUntilTheDragEnds)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 128);
    auto& sequence = rig.processor.getParts ().getMainSequence ();
    auto& host = rig.processor.getParts ().getRollHost ();
    const auto noteOffs = [&rig] (int blocks)
    {
        int offs = 0;
        for (int b = 0; b < blocks; ++b)
            for (const auto m : rig.run ())
                offs += m.getMessage ().isNoteOff () && m.getMessage ().getNoteNumber () == 60 ? 1 : 0;
        return offs;
    };
    // The note keeps id 1 through all three versions of the pattern, so the moved note is still
    // the same note and not a new one in place of a deleted one.
    sequence.setNotes ({noteOf (60, 0.0, 4.0).withId (1)});
    rig.processor.getTransportAndPreview ().start (0.0);
    ASSERT_EQ (noteOffs (20), 0);
    ASSERT_GT (rig.processor.getParts ().getMidiEngine ().getActiveVoiceCount (), 0) << "the note sounds";

    host.setNotesBeingDragged (true);
    // By now about 0.11 beats have played, and the whole test covers about 0.32. A note starting
    // at 2.0 or 2.5 therefore no longer lies under the play position, and is not reached again
    // either.
    sequence.setNotes ({noteOf (60, 2.0, 4.0).withId (1)});
    EXPECT_EQ (noteOffs (20), 0) << "the dragged note keeps its voice";

    host.setNotesBeingDragged (false);
    sequence.setNotes ({noteOf (60, 2.5, 4.0).withId (1)});
    EXPECT_EQ (noteOffs (20), 1) << "moved again after the drag, it ends";
}

// The host's meter as the roll may follow it: only a meter the host gives and that is valid (a
// numerator of 1 to 32 over a power of two up to 32); none, or an invalid one, reads as no meter.
TEST (ProcessorBlock, TheHostMeterIsPublishedOnlyWhileTheHostGivesAValidOne)
{
    struct MeterHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition () const override
        {
            PositionInfo info;
            info.setPpqPosition (0.0);
            info.setBpm (120.0);
            // A numerator of 0 stands for a host that gives no meter. The head never says that it
            // is playing, so a stopped host's meter has to be published as well.
            if (numerator != 0)
                info.setTimeSignature (TimeSignature{numerator, denominator});
            return info;
        }
        int numerator = 0, denominator = 4;
    } head;
    ProcessorRig rig (Edition::instrument, 48000.0, 480);
    rig.processor.setPlayHead (&head);
    const auto meterAfterBlock = [&rig] (int numerator, int denominator, MeterHead& h)
    {
        h.numerator = numerator;
        h.denominator = denominator;
        // The meter is read from the play head during a block, so a change shows only after one
        // has run.
        rig.run ();
        return rig.processor.getParts ().getRollHost ().hostTimeSignature ();
    };
    // {0, 0} means no meter. Each refused entry follows an accepted one, so a meter left over from
    // the block before would be noticed: after 7/8, the missing meter must read as {0, 0} and not
    // as 7/8.
    const struct
    {
        int numerator, denominator;
        std::pair<int, int> published;
    } cases[] = {
        {7, 8, {7, 8}},  {0, 4, {0, 0}}, {3, 4, {3, 4}},  {7, 3, {0, 0}},   {5, 32, {5, 32}},
        {33, 4, {0, 0}}, {1, 1, {1, 1}}, {4, 64, {0, 0}}, {6, 16, {6, 16}}, {2, 2, {2, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (meterAfterBlock (c.numerator, c.denominator, head), c.published)
            << c.numerator << "/" << c.denominator;

    // Publishes a valid meter first, so that the check after the play head is gone shows it being
    // cleared.
    head.numerator = 3;
    rig.run ();
    rig.processor.setPlayHead (nullptr);
    rig.run ();
    EXPECT_EQ (rig.processor.getParts ().getRollHost ().hostTimeSignature (), std::make_pair (0, 0))
        << "without a play head the host gives no meter";
}

// With a play offset, what counts as a restart (where a stored state waiting for one switches) is
// the render's own wrap: a split, or a render that starts below the one before. The own transport
// wrapping later under a render already past the loop point is no restart.
TEST (ProcessorBlock, WithAPlayOffsetOnlyTheRendersWrapCountsAsARestart)
{
    ProcessorRig rig (Edition::instrument, 48000.0, 480); // 0.02 beats a block
    RenderLog log;
    log.attach (rig.processor);
    rig.processor.getParts ().getSketchSettings ().playOffsetMs = -100; // 0.2 beats early at 120 bpm
    rig.processor.setLoopRange (0.0, 1.0);
    rig.processor.getTransportAndPreview ().start (0.0);
    // -1 marks that there is no earlier render yet, so the first block cannot count as going back.
    double previousStart = -1.0;
    int restarts = 0, ownWraps = 0;
    double previousPosition = 0.0;
    // 120 blocks are 2.4 beats. The own transport wraps after blocks 50 and 100; the render, 0.2
    // beats ahead, wraps about 10 blocks before each.
    for (int i = 0; i < 120; ++i) // more than two passes
    {
        log.renders.clear ();
        rig.run ();
        const double position = rig.processor.getTransportAndPreview ().getPosition ();
        ownWraps += position < previousPosition;
        previousPosition = position;
        ASSERT_FALSE (log.renders.empty ());
        const bool split = log.renders.size () == 2;
        // A render that starts lower than the one before has wrapped between the blocks. The small
        // margin keeps rounding from counting as a step back.
        const bool wentBack = previousStart >= 0.0 && log.renders[0].start < previousStart - 1e-9;
        previousStart = log.renders[0].start;
        const bool restarted = rig.processor.getTransportAndPreview ().restarted ();
        restarts += restarted;
        // Checked block by block, so a restart reported at the own transport's wrap, 10 blocks
        // late, fails even if the total were right.
        EXPECT_EQ (restarted, split || wentBack) << "block " << i;
    }
    EXPECT_EQ (ownWraps, 2);
    // Only a lower bound: a wrap inside a block counts once for the split and again in the next
    // block, whose start lies below that of the split one.
    EXPECT_GE (restarts, 2) << "the render wraps once each pass";
}

// A host that reports a tempo of 0 (or less) plays at 120 bpm, whatever tempo the sketch holds.
TEST (ProcessorBlock, AHostTempoOfZeroCountsAs120Bpm)
{
    struct StillTempoHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition () const override
        {
            PositionInfo info;
            info.setPpqPosition (4.0);
            info.setBpm (bpm);
            info.setIsPlaying (true);
            return info;
        }
        double bpm = 0.0;
    };
    for (double bpm : {0.0, -30.0})
    {
        ProcessorRig rig (Edition::instrument, 48000.0, 480);
        // 90 bpm tells the two fallbacks apart: the block would be 0.015 beats long at the
        // sketch's tempo and is 0.02 at 120 bpm.
        rig.processor.getParts ().getSketchSettings ().tempoBpm = 90.0;
        StillTempoHead head;
        head.bpm = bpm;
        rig.processor.setPlayHead (&head);
        RenderLog log;
        log.attach (rig.processor);
        rig.run ();
        ASSERT_EQ (log.renders.size (), 1u);
        EXPECT_NEAR (log.renders[0].end - log.renders[0].start, 480.0 / 48000.0 * 120.0 / 60.0, 1e-9)
            << "host tempo " << bpm;
        // The head is declared after the rig and so is destroyed first; this keeps the processor
        // from holding a pointer to it.
        rig.processor.setPlayHead (nullptr);
    }
}
