/*
 * Feeds synthetic pitch frames to VoiceEngine and checks the MIDI that comes out, from the onset
 * of a note through its bends to its release. Rig joins the two ends: feed moves a sample clock on
 * by one hop, gives it to the engine and runs processFrame, while the callback passed to prepare
 * collects the messages for the tests to count. The clock has to move before the frame is
 * processed, because logged events are dated from it. Options are plain fields, set before the
 * first frame. The scale lookup and the idle case use a bare engine with no output.
 */
#include "voice/VoiceEngine.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quirkstave;

namespace
{
PitchTracker::Frame sung (float pitch, float clarity = 0.9f, float peak = 0.3f, float rms = 0.2f)
{
    PitchTracker::Frame f;
    f.pitchNote = pitch;
    f.clarity = clarity;
    f.peak = peak;
    f.rms = rms;
    f.peakIndex = 512;
    return f;
}

PitchTracker::Frame silence ()
{
    return sung (0.0f, 0.0f, 0.0f, 0.0f);
}

// As loud as a sung frame, but without a pitch and with a clarity of 0.1. The high-band ratio of
// 0.9 marks the sound as noise.
PitchTracker::Frame breath ()
{
    auto f = sung (0.0f, 0.1f, 0.3f, 0.2f);
    f.highBandRatio = 0.9f;
    return f;
}

// An engine at 48 kHz with a hop of 128 (2.67 ms frames) that records what it sends.
struct Rig
{
    // The callback captures this, so a Rig has to stay where it was built: a copy's engine would
    // hold a callback that still points at the first Rig. Calling prepare in the body means that
    // sent already exists, although it is declared after engine.
    Rig (double bendRange = 48.0)
    {
        engine.prepare (48000.0, 128, bendRange, [this] (const juce::MidiMessage& m) { sent.push_back (m); });
    }
    int feed (const PitchTracker::Frame& f, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            clock += 128;
            engine.sampleClock = clock;
            engine.processFrame (f);
        }
        return (int) sent.size ();
    }
    int noteOns () const
    {
        int n = 0;
        for (const auto& m : sent)
            n += m.isNoteOn () ? 1 : 0;
        return n;
    }
    int noteOffs () const
    {
        int n = 0;
        for (const auto& m : sent)
            n += m.isNoteOff () ? 1 : 0;
        return n;
    }
    const juce::MidiMessage* firstNoteOn () const
    {
        for (const auto& m : sent)
            if (m.isNoteOn ())
                return &m;
        return nullptr;
    }
    // Frames until the first note-on, or -1.
    int framesToNote (const PitchTracker::Frame& f, int limit = 200)
    {
        for (int i = 1; i <= limit; ++i)
        {
            feed (f);
            // noteOns counts over the whole life of the Rig, so the result means something only
            // before the first note. A later call feeds one frame and returns 1.
            if (noteOns () > 0)
                return i;
        }
        return -1;
    }

    VoiceEngine engine;
    std::vector<juce::MidiMessage> sent;
    // Event positions are counted back from the clock and are unsigned. Starting at 100000 keeps a
    // step back, such as the 2560 samples in the dropout test, from wrapping below zero.
    std::uint64_t clock = 100000;
};
} // namespace

TEST (VoiceEngine, ANoteNeedsTheOnsetFramesAndTheLookAhead)
{
    struct Case
    {
        const char* name;
        int mode;
        float lookAheadMs;
        int frames;
    };
    // Frames of 2.67 ms: Instant needs 3 onset frames, Smooth 17, Melody 35, Staccato 5;
    // the 15 ms look-ahead (6 frames) applies outside Staccato.
    const Case cases[] = {
        {"instant", 0, 15.0f, 6},  {"instant, no look-ahead", 0, 0.0f, 3},
        {"smooth", 1, 15.0f, 17},  {"melody", 2, 15.0f, 35},
        {"staccato", 3, 15.0f, 5},
    };
    // The onset count and the look-ahead run side by side and the longer one decides. Instant
    // takes max (3, 6) = 6 frames with look-ahead and 3 without; Smooth takes max (17, 6) = 17. If
    // no note comes, framesToNote returns -1 and the comparison fails.
    for (const auto& c : cases)
    {
        Rig rig;
        rig.engine.noteEntryMode = c.mode;
        rig.engine.velLookaheadMs = c.lookAheadMs;
        EXPECT_EQ (rig.framesToNote (sung (60.0f)), c.frames) << c.name;
        ASSERT_NE (rig.firstNoteOn (), nullptr);
        EXPECT_EQ (rig.firstNoteOn ()->getChannel (), 16);
        EXPECT_EQ (rig.firstNoteOn ()->getNoteNumber (), 60) << c.name;
        EXPECT_EQ (rig.engine.getCurrentNote (), 60);
    }
}

TEST (VoiceEngine, AnUnsteadyOnsetWaitsForStability)
{
    Rig smooth;
    smooth.engine.noteEntryMode = 1;
    // Neighbouring frames differ by 0.8 semitones, so the spread stays above the limit of 0.6
    // however long the onset lasts.
    for (int i = 0; i < 200; ++i)
        smooth.feed (sung (i % 2 == 0 ? 60.0f : 60.8f));
    EXPECT_EQ (smooth.noteOns (), 0) << "a spread above 0.6 semitones never fires in Smooth";

    Rig staccato;
    staccato.engine.noteEntryMode = 3;
    int frames = 0;
    while (staccato.noteOns () == 0 && frames < 200)
        staccato.feed (sung (++frames % 2 == 0 ? 60.0f : 60.8f));
    // The expected time is 90 ms plus five onset frames, about 103.3 ms. The tolerance of 8 ms
    // accepts 36 to 41 frames.
    EXPECT_NEAR (frames * 2.667, 90.0 + 5 * 2.667, 8.0) << "Staccato fires after about 90 ms of waiting";
}

TEST (VoiceEngine, TheNoteAndBendFollowTheTranspositionAndTheScale)
{
    Rig rig;
    rig.engine.autoTuneAmount = 0.0f;
    rig.engine.octaveShift = 1;
    rig.engine.semitoneShift = -2;
    // 60.3 + 12 - 2 = 70.3, so the note is 70 and the remaining 0.3 goes into the bend: 0.3 / 48 *
    // 8192 rounds to 51, which gives 8243. With autoTuneAmount at 0 the 0.3 is not tuned away.
    rig.framesToNote (sung (60.3f));
    ASSERT_NE (rig.firstNoteOn (), nullptr);
    EXPECT_EQ (rig.firstNoteOn ()->getNoteNumber (), 70);
    const auto& bend = rig.sent.front ();
    ASSERT_TRUE (bend.isPitchWheel ()) << "the absolute bend precedes the note-on";
    EXPECT_EQ (bend.getPitchWheelValue (), 8192 + (int) std::lround (0.3 / 48.0 * 8192.0));

    VoiceEngine plain;
    // A mask of 0 means no scale: the lookup is plain rounding, with a half going up.
    plain.tuneScaleMask = 0;
    EXPECT_EQ (plain.nearestScaleNote (60.49), 60);
    EXPECT_EQ (plain.nearestScaleNote (60.5), 61);
    VoiceEngine major;
    // Bit n allows the note n semitones above the root, and 0xAB5 sets bits 0, 2, 4, 5, 7, 9 and
    // 11. With root 2 the same mask contains C# but not C, so 60.4 goes up to 61 (0.6 away) and
    // not down to 59 (1.4 away).
    major.tuneScaleMask = 0xAB5; // C major
    EXPECT_EQ (major.nearestScaleNote (61.0), 60) << "equal distance: the lower wins";
    EXPECT_EQ (major.nearestScaleNote (61.6), 62);
    major.tuneScaleRoot = 2; // D major: C#, not C
    EXPECT_EQ (major.nearestScaleNote (60.4), 61);
}

TEST (VoiceEngine, AShortDropoutContinuesAndALongOneReleases)
{
    Rig rig;
    rig.framesToNote (sung (62.0f));
    const int ons = rig.noteOns ();
    rig.feed (silence (), 5);                       // 13 ms, under the 30 ms release
    rig.feed (sung (62.0f, 0.9f, 0.3f, 0.08f), 10); // back, but softer than a new attack
    EXPECT_EQ (rig.noteOns (), ons) << "no new note-on";
    EXPECT_EQ (rig.noteOffs (), 0);
    // Eleven silent frames last 29.3 ms and twelve last 32 ms, so the release falls on the
    // twelfth. The thirteenth runs with no note sounding.
    rig.feed (silence (), 13); // 35 ms
    EXPECT_EQ (rig.noteOffs (), 1);
    EXPECT_EQ (rig.engine.getCurrentNote (), -1);
    ASSERT_TRUE (rig.sent.back ().isPitchWheel ());
    EXPECT_EQ (rig.sent.back ().getPitchWheelValue (), 8192) << "the bend is centred after the note-off";
    // eventCount keeps rising while events has 64 slots, so the newest entry sits at (count - 1) %
    // 64.
    const auto& off = rig.engine.events[(size_t) ((rig.engine.eventCount.load () - 1) % 64)];
    EXPECT_EQ (off.kind, 0);
    // The release came one frame before the last, hence clock - 128. From there the position goes
    // back over the twelve silent frames and a further 1024 samples.
    EXPECT_EQ (off.position, rig.clock - 128 - (12 * 128 + 1024)) << "logged where the gate closed";

    Rig attack;
    attack.framesToNote (sung (62.0f));
    attack.feed (silence (), 5);
    // The level of the return is what differs from the first rig: an rms of 0.2 splits the note
    // where 0.08 continued it.
    attack.feed (sung (62.0f), 10);
    EXPECT_EQ (attack.noteOffs (), 1) << "a loud return after a dip is a new attack: the note splits";
    EXPECT_EQ (attack.noteOns (), 2);
}

TEST (VoiceEngine, ReleasingTwiceSendsOneNoteOff)
{
    Rig rig;
    rig.engine.releaseNote (1024);
    EXPECT_TRUE (rig.sent.empty ()) << "nothing sounds: nothing is sent";
    rig.framesToNote (sung (64.0f));
    const auto before = rig.sent.size ();
    rig.engine.releaseNote (1024);
    rig.engine.releaseNote (1024);
    // The two messages are the note-off and the centring bend, in that order; centring first would
    // shift the pitch of a note that still sounds. The second call adds nothing.
    ASSERT_EQ (rig.sent.size (), before + 2);
    EXPECT_TRUE (rig.sent[before].isNoteOff ());
    EXPECT_EQ (rig.sent[before].getNoteNumber (), 64);
    EXPECT_EQ (rig.sent[before + 1].getPitchWheelValue (), 8192);
}

TEST (VoiceEngine, MutedNotesStillBendAndCentre)
{
    Rig rig;
    rig.engine.notesMuted = true;
    rig.engine.autoTuneAmount = 0.0f;
    // Without retuning, a step of 0.1 semitones moves the bend by 0.1 / 48 * 8192, about 17 units,
    // so the slow rise below gives a new bend value at each step.
    rig.engine.pitchSmoothWin = 1;
    for (int i = 0; i < 10; ++i)
        rig.feed (sung (60.0f));
    ASSERT_EQ (rig.engine.getCurrentNote (), 60) << "the note sounds inside the engine";
    for (int i = 0; i < 20; ++i)
        rig.feed (sung (60.0f + 0.1f * (float) i));
    rig.engine.releaseNote (1024);
    EXPECT_EQ (rig.noteOns (), 0);
    EXPECT_EQ (rig.noteOffs (), 0);
    int bends = 0;
    for (const auto& m : rig.sent)
        bends += m.isPitchWheel () ? 1 : 0;
    EXPECT_GT (bends, 5) << "bend changes during the note are sent";
    EXPECT_EQ (rig.sent.back ().getPitchWheelValue (), 8192);
}

TEST (VoiceEngine, AGlideBeyondTheBendRangeHandsOverToANewNote)
{
    // With a bend range of 2 semitones the limit lies at 1.8, well inside the glide of 4
    // semitones. A range of 48 would hold the whole glide in one note.
    Rig rig (2.0);
    rig.engine.autoTuneAmount = 0.0f;
    rig.framesToNote (sung (60.0f));
    for (int i = 1; i <= 40; ++i)
        rig.feed (sung (60.0f + 0.1f * (float) i)); // 4 semitones in small steps
    EXPECT_GE (rig.noteOffs (), 1) << "beyond 1.8 semitones the note ends";
    EXPECT_GE (rig.noteOns (), 2);
    bool handedOver = false;
    // The modulo keeps the index inside the ring. Once more than 64 events are logged, slots are
    // simply read again, which does no harm to an "any of them" check.
    for (std::uint32_t i = 0; i < rig.engine.eventCount.load (); ++i)
        handedOver |= rig.engine.events[i % 64].kind == 2;
    EXPECT_TRUE (handedOver) << "the next note-on is logged as following on";
}

TEST (VoiceEngine, ABreathStartsANoteFromNoise)
{
    Rig rig;
    rig.feed (breath ());
    EXPECT_EQ (rig.noteOns (), 0);
    rig.feed (breath ());
    ASSERT_EQ (rig.noteOns (), 1) << "on the second qualifying frame";
    EXPECT_EQ (rig.firstNoteOn ()->getNoteNumber (), 48) << "nothing played before: 48";
    EXPECT_LE (rig.firstNoteOn ()->getVelocity (), 115);

    Rig off;
    off.engine.noiseStartsNotes = false;
    off.feed (breath (), 10);
    EXPECT_EQ (off.noteOns (), 0);
}

TEST (VoiceEngine, NothingIsSentWithoutAnOutputAndFramesAllocateNothing)
{
    VoiceEngine idle;
    for (int i = 0; i < 50; ++i)
        idle.processFrame (sung (60.0f));
    EXPECT_EQ (idle.getCurrentNote (), -1);
    EXPECT_GT (idle.observedHigh.load (), 59.0f) << "the range watch still runs";

    int count = 0;
    VoiceEngine engine;
    engine.prepare (48000.0, 128, 48.0, [&count] (const juce::MidiMessage&) { ++count; });
    // The scope opens after prepare, so allocations made during setup are not counted. The
    // callback only increments a number, because the push_back in Rig could grow its vector and be
    // counted against the engine. Each 300 frames hold 200 sung and 100 silent ones, which brings
    // onsets, bends and releases into the measured part.
    test::AllocationScope scope;
    for (int i = 0; i < 2000; ++i)
        engine.processFrame (i % 300 < 200 ? sung (60.0f + (float) (i % 7) * 0.3f) : silence ());
    EXPECT_EQ (scope.count (), 0u);
    // Without this check an engine that sent nothing at all would pass the allocation test too.
    EXPECT_GT (count, 10);
}

// With no scale (mask 0) the retune target is the rounded pitch: the hysteresis note is never
// "still in the scale", so it cannot hold a note the rounding has left.
TEST (VoiceEngine, WithoutAScaleTheRetuneTargetIsTheRoundedPitch)
{
    Rig rig;
    rig.engine.tuneScaleMask = 0;
    rig.framesToNote (sung (60.0f));
    ASSERT_GT (rig.noteOns (), 0);
    rig.feed (sung (60.0f), 5);
    ASSERT_EQ (rig.engine.displayScaleNote.load (), 60);
    // 60.52 lies just 0.02 past the halfway point, so even a slight preference for the old note
    // would leave the display at 60.
    rig.feed (sung (60.52f), 3);
    EXPECT_EQ (rig.engine.displayScaleNote.load (), 61) << "60.52 rounds to 61";
}
