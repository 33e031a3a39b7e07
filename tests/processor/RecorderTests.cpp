/*
 * Feeds hand-built MIDI blocks to Recorder and checks what comes out: finished notes with their
 * curves, lane events, log lines and counters. A Take joins one recorder, one block description
 * and one sink; run sets the block's start and processes it, so state carries over between calls
 * and the order of the runs matters. Finished notes are read by draining the sink's ring, while
 * sounding voices are read from the recorder itself. Where allocations are counted, the count
 * covers process and leaves out topUp.
 */
#include "processor/InterfaceRings.h"
#include "processor/Recorder.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <malloc.h>
#include <memory>
#include <vector>

using namespace quirkstave;
using namespace quirkstave::test;

namespace
{
// The processor's side of the recorder: the interface's note ring, a log and an echo log.
struct Sink final : Recorder::Sink
{
    Sink () { ring.setCaptureEnabled (true); }
    // A refused note never reaches the ring, as && stops at the first false; the recorder gets
    // that false back and must count a drop.
    bool pushNote (NoteData&& note) noexcept override { return ! refuse && ring.push (std::move (note)); }
    void restartKey (int channel, int note, int) noexcept override { restarted.emplace_back (channel, note); }
    // NaN means no match. A match needs the kind, the channel and a raw value within the tolerance
    // on either side. echoKind starts at -1, so a test opts in by setting it.
    float exactValue (int kind, int channel, int raw, int tolerance) noexcept override
    {
        if (kind == echoKind && channel == echoChannel && std::abs (raw - echoRaw) <= tolerance)
            return echoValue;
        return std::numeric_limits<float>::quiet_NaN ();
    }
    bool pushLaneEvent (int code, int channel, double beat, double value) noexcept override
    {
        lane.push_back ({code, channel, beat, value});
        return true;
    }
    void log (const char* line) noexcept override { lines.emplace_back (line); }
    bool logging () const noexcept override { return logOn; }

    std::vector<NoteData> take ()
    {
        std::vector<NoteData> out;
        NoteData n;
        while (ring.pop (n))
            out.push_back (std::move (n));
        return out;
    }

    RecordedNoteRing ring;
    bool refuse = false, logOn = true;
    int echoKind = -1, echoChannel = 0, echoRaw = 0;
    float echoValue = 0.0f;
    std::vector<std::pair<int, int>> restarted;
    std::vector<CCEventRecord> lane;
    std::vector<std::string> lines;
};

// Blocks of half a beat (120 bpm, 48 kHz, 12000 samples) on a 4-beat loop.
struct Take
{
    Take ()
    {
        recorder.prepare ();
        block.armed = true;
        block.playing = true;
        block.length = 0.5;
        block.numSamples = 12000;
        block.loopEnd = 4.0;
        block.recordBendRange = 48.0;
        // Points into this object, so a Take has to stay where it was built; a copy would still
        // refer to the first one's array.
        block.liveBend = &bend;
    }

    void run (double start, std::initializer_list<std::pair<int, juce::MidiMessage>> messages = {})
    {
        juce::MidiBuffer midi;
        // MidiBuffer sorts by sample position and keeps insertion order for equal positions, so a
        // test may list its messages out of time order.
        for (const auto& [sample, m] : messages)
            midi.addEvent (m, sample);
        block.start = start;
        recorder.process (midi, block, sink);
    }

    Recorder recorder;
    Recorder::Block block;
    std::array<float, 16> bend{};
    Sink sink;
};
} // namespace

TEST (RecorderCurves, ACurveStaysUnderItsCapWithoutGrowingItsStorage)
{
    AutomationCurve c;
    c.reserve ((size_t) Recorder::curveCapacity);
    const auto* storage = c.data ();
    // Points 0.01 beat apart are wider than the 0.005 spacing, so they are not skipped as too
    // close and 60,000 of them run into the cap. Thinning then has to happen in place, which the
    // unchanged data pointer shows.
    for (int i = 0; i < 60000; ++i)
        Recorder::appendCurvePoint (c, i * 0.01, (i % 7) / 7.0, 0.005, 0.005);
    EXPECT_LE ((int) c.size (), Recorder::curveCap + 1);
    EXPECT_GT ((int) c.size (), Recorder::curveCap / 2);
    EXPECT_EQ (c.data (), storage);
    for (std::size_t i = 1; i < c.size (); ++i)
        ASSERT_LT (c[i - 1].t, c[i].t);

    // Spacing: a close point replaces the last one, a small change within the spacing is skipped.
    AutomationCurve d;
    d.reserve (8);
    Recorder::appendCurvePoint (d, 0.0, 0.1, 0.015, 0.02);
    Recorder::appendCurvePoint (d, 0.001, 0.5, 0.015, 0.02);
    ASSERT_EQ (d.size (), 2u) << "the first two points always stand";
    // Only 0.002 beat after the first point, inside the 0.003 window that holds two points at
    // most, so it overwrites the second.
    Recorder::appendCurvePoint (d, 0.002, 0.6, 0.015, 0.02);
    ASSERT_EQ (d.size (), 2u);
    EXPECT_DOUBLE_EQ (d[1].v, 0.6);
    // The last point is 0.6 at beat 0.002. This one is 0.008 beat later, under the 0.015 spacing,
    // and differs by 0.01, under the 0.02 change. At 0.7 the change of 0.1 is enough on its own.
    Recorder::appendCurvePoint (d, 0.01, 0.61, 0.015, 0.02);
    EXPECT_EQ (d.size (), 2u) << "too close and too small a change";
    Recorder::appendCurvePoint (d, 0.01, 0.7, 0.015, 0.02);
    EXPECT_EQ (d.size (), 3u);

    // A stream denser than 0.003 beat still records its shape: at most two points per 0.003 beat.
    AutomationCurve stream;
    stream.reserve (2000);
    // Steps of 0.002 beat are under the 0.005 spacing, so a point gets in by its change in value.
    // The sine moves up to 0.02 a step but less than 0.005 near its crests, where points are
    // skipped.
    for (int i = 0; i < 1000; ++i)
        Recorder::appendCurvePoint (stream, i * 0.002, 0.5 + 0.4 * std::sin (i * 0.05), 0.005, 0.005);
    for (int i = 0; i < 10; ++i) // a burst inside one window adds nothing
        Recorder::appendCurvePoint (stream, 2.0 + i * 0.0001, 0.1 * i, 0.005, 0.005);
    EXPECT_GT (stream.size (), 300u);
    EXPECT_LT (stream.size (), 1000u);
    EXPECT_NEAR (stream.back ().t, 2.0009, 1e-9);
    EXPECT_NEAR (stream.back ().v, 0.9, 1e-9) << "the burst's latest value stands";
    for (std::size_t i = 2; i < stream.size (); ++i)
        ASSERT_GE (stream[i].t - stream[i - 2].t, 0.003 - 1e-12);

    AutomationCurve none; // no storage was handed over: nothing is recorded
    // Appending does not allocate, so the caller must reserve first; at zero capacity even the
    // first point is dropped.
    Recorder::appendCurvePoint (none, 0.0, 1.0, 0.0, 0.0);
    EXPECT_TRUE (none.empty ());
}

TEST (RecorderTakes, ANoteHeldAcrossALoopWrapBecomesTwoNotes)
{
    for (const int channel : {2, 1})
    {
        Take t;
        // The note starts at 0.5 + 6000 / 12000 * 0.5 = 0.75. The eighth block ends at beat 4.0
        // with the note still held, so nothing is handed over yet.
        for (int b = 0; b < 8; ++b)
            t.run (b * 0.5,
                   b == 1 ? std::initializer_list<std::pair<int, juce::MidiMessage>>{{6000, juce::MidiMessage::noteOn (
                                                                                                channel, 64,
                                                                                                (juce::uint8) 90)}}
                          : std::initializer_list<std::pair<int, juce::MidiMessage>>{});
        EXPECT_TRUE (t.sink.take ().empty ());
        // A start earlier than the previous one marks the wrap. The held note is closed at
        // loopEnd, 4.0 - 0.75 = 3.25 long, and a second one opens at 0.0, which the note-off at
        // 0.5 ends.
        t.run (0.0); // wrapped
        t.run (0.5, {{0, juce::MidiMessage::noteOff (channel, 64)}});
        const auto notes = t.sink.take ();
        ASSERT_EQ (notes.size (), 2u) << channel;
        EXPECT_DOUBLE_EQ (notes[0].start, 0.75);
        EXPECT_DOUBLE_EQ (notes[0].len, 3.25) << "ends at the loop end";
        EXPECT_DOUBLE_EQ (notes[1].start, 0.0) << "starts at the block after the wrap";
        EXPECT_DOUBLE_EQ (notes[1].len, 0.5);
        for (const auto& n : notes)
        {
            EXPECT_EQ (n.nn, 64);
            EXPECT_EQ (n.vel, 90);
        }
    }
}

TEST (RecorderTakes, ShortNotesGetASixteenthAndTheEndOfATakeClosesWhatIsHeld)
{
    Take t;
    t.run (0.0, {{0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 80)},
                 {100, juce::MidiMessage::noteOff (1, 60)},
                 {200, juce::MidiMessage::noteOn (1, 62, (juce::uint8) 80)}});
    t.run (0.5);
    t.run (1.0);
    // Stopping ends the take. The block at 1.5 is not recorded, so the held note ends at 1.0;
    // having started at 200 / 12000 * 0.5 = 0.0083, it is about 0.9917 long.
    t.block.playing = false;
    t.run (1.5);
    const auto notes = t.sink.take ();
    ASSERT_EQ (notes.size (), 2u);
    EXPECT_EQ (notes[0].nn, 60);
    EXPECT_DOUBLE_EQ (notes[0].len, 0.0625);
    EXPECT_EQ (notes[1].nn, 62);
    EXPECT_NEAR (notes[1].len, 1.0 - 200.0 / 12000.0 * 0.5, 1e-9) << "ends at the last recorded block start";
}

TEST (RecorderTakes, CurvesAreCapturedAtTheBeatsOfTheirMessages)
{
    Take t;
    // Curve times in a finished note are fractions of its length, not beats. The note lasts 0.5
    // beat, so the pressure at sample 3000, beat 0.125, lands at 0.125 / 0.5 = 0.25, and sample
    // 9000 at 0.75.
    t.run (0.0, {{0, juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100)},
                 {3000, juce::MidiMessage::channelPressureChange (3, 127)},
                 {6000, juce::MidiMessage::controllerEvent (3, 74, 0)},
                 {9000, juce::MidiMessage::pitchWheel (3, 8192 + 4096)}});
    t.run (0.5, {{0, juce::MidiMessage::noteOff (3, 60)}});
    const auto notes = t.sink.take ();
    ASSERT_EQ (notes.size (), 1u);
    const auto& n = notes[0];
    EXPECT_DOUBLE_EQ (n.len, 0.5);
    ASSERT_EQ (n.PressP.size (), 2u);
    EXPECT_DOUBLE_EQ (n.PressP[1].t, 0.25);
    EXPECT_DOUBLE_EQ (n.PressP[1].v, 1.0);
    EXPECT_TRUE (n.prEd);
    ASSERT_EQ (n.SlideP.size (), 2u);
    EXPECT_DOUBLE_EQ (n.SlideP[1].t, 0.5);
    EXPECT_DOUBLE_EQ (n.SlideP[1].v, 0.0);
    ASSERT_EQ (n.PP.size (), 2u);
    EXPECT_DOUBLE_EQ (n.PP[1].t, 0.75);
    EXPECT_DOUBLE_EQ (n.PP[1].p, 24.0) << "half the bend range";
    EXPECT_TRUE (n.PanP.empty ()) << "pan never left the centre";
}

TEST (RecorderTakes, TheThirtyThirdMpeNoteEvictsTheOldest)
{
    Take t;
    juce::MidiBuffer midi;
    t.run (0.0);
    // Starts 0.01 beat apart make note 40 the oldest. With no note-off sent, the only finished
    // note can come from the eviction.
    for (int i = 0; i < 33; ++i)
    {
        t.block.start = 0.5 + i * 0.01;
        juce::MidiBuffer one;
        one.addEvent (juce::MidiMessage::noteOn (2 + i % 15, 40 + i, (juce::uint8) 100), 0);
        t.recorder.process (one, t.block, t.sink);
    }
    const auto evicted = t.sink.take ();
    ASSERT_EQ (evicted.size (), 1u);
    EXPECT_EQ (evicted[0].nn, 40);
    EXPECT_NE (std::find (t.sink.lines.begin (), t.sink.lines.end (), "POOL_FULL: evicted oldest voice ch=2 note=40"),
               t.sink.lines.end ());
    int active = 0;
    bool last = false;
    for (int v = 0; v < Recorder::numVoices; ++v)
    {
        active += t.recorder.voice (v).active;
        last = last || (t.recorder.voice (v).active && t.recorder.voice (v).note == 72);
    }
    EXPECT_EQ (active, 32);
    EXPECT_TRUE (last) << "the 33rd note records";
}

TEST (RecorderTakes, ExactBendsAndRecentPressureStartAVoice)
{
    struct Case
    {
        juce::uint32 pressureAgeMs;
        double firstPressure;
    };
    // Pressure that arrives before its note becomes the first curve point while it is fresh: 80 ms
    // old gives 100 / 127, 150 ms old gives 0. The age comes from nowMs, not from beats.
    for (auto c : {Case{80, 100.0 / 127.0}, Case{150, 0.0}})
    {
        Take t;
        t.block.nowMs = 1000;
        t.run (0.0, {{0, juce::MidiMessage::channelPressureChange (5, 100)}});
        t.block.nowMs = 1000 + c.pressureAgeMs;
        t.run (0.5, {{0, juce::MidiMessage::noteOn (5, 60, (juce::uint8) 100)}});
        const auto& v = t.recorder.voice (0);
        ASSERT_TRUE (v.active);
        ASSERT_FALSE (v.pressure.empty ());
        EXPECT_NEAR (v.pressure[0].v, c.firstPressure, 1e-6) << c.pressureAgeMs;
    }

    Take t;
    // The echo is one raw step off the wheel message, 8363 against 8364. The wheel alone would
    // give 172 / 8192 * 48 = 1.0078, but the echo's exact value has to win.
    t.sink.echoKind = 0;
    t.sink.echoChannel = 4;
    t.sink.echoRaw = 8192 + 171;
    t.sink.echoValue = 1.0031f;
    t.run (0.0, {{0, juce::MidiMessage::noteOn (4, 60, (juce::uint8) 100)},
                 {6000, juce::MidiMessage::pitchWheel (4, 8192 + 172)}});
    ASSERT_EQ (t.recorder.voice (0).pitch.size (), 2u);
    EXPECT_DOUBLE_EQ (t.recorder.voice (0).pitch[1].p, (double) 1.0031f) << "the value the program sent itself";
}

TEST (RecorderTakes, LanesGetTheirControllersAndDropsAreCounted)
{
    Take t;
    // Code -1 is the pitch wheel. Channel 0 in the first target lets controller 74 in from channel
    // 2; the second takes the wheel from channel 3 only.
    const Recorder::LaneTarget targets[] = {{74, 0}, {-1, 3}};
    t.recorder.setLaneTargets (targets, 2);
    t.run (0.0, {{0, juce::MidiMessage::controllerEvent (2, 74, 127)},
                 {6000, juce::MidiMessage::pitchWheel (3, 16383)},
                 {6000, juce::MidiMessage::pitchWheel (2, 16383)},
                 {100, juce::MidiMessage::controllerEvent (2, 7, 1)}});
    ASSERT_EQ (t.sink.lane.size (), 2u);
    EXPECT_EQ (t.sink.lane[0].controller, 74);
    EXPECT_DOUBLE_EQ (t.sink.lane[0].value, 1.0);
    EXPECT_EQ (t.sink.lane[1].controller, -1);
    EXPECT_DOUBLE_EQ (t.sink.lane[1].beat, 0.25);
    // The last controller is noted even if no lane takes it: after sorting, the wheel on channel 2
    // comes last.
    EXPECT_EQ (t.recorder.getLastControllerCode (), -1);
    EXPECT_EQ (t.recorder.getLastControllerChannel (), 2);

    // The note is offered to the sink at its note-off, so one refusal makes one drop.
    t.sink.refuse = true;
    t.run (0.5, {{0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 80)}, {10, juce::MidiMessage::noteOff (1, 60)}});
    EXPECT_EQ (t.recorder.getDroppedNotes (), 1u);
}

TEST (RecorderTakes, ThirtyTwoVoicesOfExpressionAllocateNothingAndKeepTheirCap)
{
    Take t;
    t.sink.logOn = false;                   // the test's log keeps its lines in strings
    t.block.length = 128.0 / 48000.0 * 2.0; // 128-sample blocks at 120 bpm
    t.block.numSamples = 128;
    t.block.loopEnd = 0.0;
    juce::MidiBuffer midi;
    midi.ensureSize (65536);
    std::size_t allocations = 0, longest = 0;
    // Long enough for the pitch curves to reach their cap before the voices are played again.
    for (int b = 0; b < 27100; ++b)
    {
        midi.clear ();
        for (int v = 0; v < 32; ++v)
        {
            const int ch = 2 + v % 15;
            // Voice v starts in block v and again in block 27000 + v, so the last restart, in
            // block 27031, still falls inside the run. The note-off at sample 0 closes the long
            // note before the note-on at sample 1 needs a voice.
            if (b % 27000 == v)
            {
                midi.addEvent (juce::MidiMessage::noteOff (ch, 40 + v), 0);
                midi.addEvent (juce::MidiMessage::noteOn (ch, 40 + v, (juce::uint8) 100), 1);
            }
            midi.addEvent (juce::MidiMessage::pitchWheel (ch, 8192 + (b * 37 + v * 100) % 4000), 10);
            midi.addEvent (juce::MidiMessage::channelPressureChange (ch, (b + v) % 128), 20);
            midi.addEvent (juce::MidiMessage::controllerEvent (ch, 74, (b * 3 + v) % 128), 30);
        }
        t.block.start = b * t.block.length;
        {
            AllocationScope scope;
            t.recorder.process (midi, t.block, t.sink);
            // The first block is left out of the count. Reading the ring builds a vector, so that
            // stays outside the scope.
            if (b > 0)
                allocations += scope.count ();
        }
        // The editor tick: takes the finished notes and tops the pool up.
        for (const auto& n : t.sink.take ())
            longest = std::max (longest, n.PP.size ());
        t.recorder.topUp ();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (t.recorder.getDroppedNotes (), 0u);
    EXPECT_EQ (t.recorder.getRecordedBlocks (), 27100);
    EXPECT_LE (longest, (std::size_t) Recorder::curveCap + 1);
    EXPECT_GT (longest, (std::size_t) Recorder::curveCap / 2) << "the curves were halved at the cap";
}

TEST (RecorderCurves, LongCurvesMoveIntoFullSizeRoomPreparedAheadOfNeedAndThePoolsStaySmall)
{
    // Bytes in use as glibc reports them: uordblks for blocks inside the arena, hblkhd for those
    // mapped separately, as large reservations usually are.
    const auto heap = []
    {
        const auto m = mallinfo2 ();
        return m.uordblks + m.hblkhd;
    };
    const auto before = heap ();
    auto t = std::make_unique<Take> ();
    // The sizes are unsigned, so taking the smaller one gives 0 instead of wrapping round if the
    // heap shrank.
    const auto reserved = heap () - std::min (before, heap ());
    t->sink.logOn = false; // the test's log keeps its lines in a vector
    EXPECT_LT (reserved, (std::size_t) 100 << 20) << "room to start every voice, and a few curves to the cap";

    // More voices than there are full-size curves kept at all times, each bent once a block for
    // 3,000 blocks: more points than a voice starts with. The processor's timer tops the pools up
    // meanwhile, as a curve half way through its starting room asks.
    constexpr int voices = 2 * Recorder::fullPitchCurves + 1, blocks = 3000;
    t->run (0.0, {});
    juce::MidiBuffer midi;
    // Each voice has its own channel, 2 + v, so a wheel message bends one voice. MIDI ends at
    // channel 16, which limits voices to 15.
    for (int v = 0; v < voices; ++v)
        midi.addEvent (juce::MidiMessage::noteOn (2 + v, 60, (juce::uint8) 100), 0);
    std::size_t allocations = 0;
    for (int b = 1; b <= blocks; ++b)
    {
        for (int v = 0; v < voices; ++v)
            midi.addEvent (juce::MidiMessage::pitchWheel (2 + v, 8192 + (b % 2 == 0 ? 1000 : -1000)), 1);
        t->block.start = b * t->block.length;
        {
            AllocationScope scope;
            t->recorder.process (midi, t->block, t->sink);
            allocations += scope.count ();
        }
        // Cleared after the block, not before: in the first round the buffer still holds the
        // note-ons added above, which must be sent once.
        midi.clear ();
        if (b % 100 == 0)
            t->recorder.topUp ();
        if (b == Recorder::askAtPoints + 50)
        {
            EXPECT_EQ (t->recorder.getPitchCurvesNearingRoom (), voices) << "every long curve has asked";
        }
    }
    for (int v = 0; v < voices; ++v)
        midi.addEvent (juce::MidiMessage::noteOff (2 + v, 60), 0);
    t->block.start = (blocks + 1) * t->block.length;
    t->recorder.process (midi, t->block, t->sink);

    EXPECT_EQ (allocations, 0u);
    const auto notes = t->sink.take ();
    ASSERT_EQ (notes.size (), (std::size_t) voices);
    int full = 0;
    for (const auto& n : notes)
        full += n.PP.size () > (std::size_t) Recorder::startCapacity;
    EXPECT_EQ (full, voices) << "every long curve moved into full-size room";
    EXPECT_EQ (t->recorder.getCurvesHalvedEarly (), 0u) << "none halved at its starting room";
    for (const auto& n : notes)
        EXPECT_GE ((int) n.PP.size (), blocks) << "note on channel " << (int) n.och << " kept every point";

    // The editor tick puts full-size room back for the next long take.
    t->recorder.topUp ();
    t->block.start += 1.0;
    t->run (t->block.start, {{0, juce::MidiMessage::noteOn (2, 61, (juce::uint8) 100)}});
    // Read before the loop so the comparison covers this take alone. No topUp runs in the loop, so
    // the curve depends on room prepared by the call above.
    const auto halved = t->recorder.getCurvesHalvedEarly ();
    for (int b = 0; b < blocks; ++b)
    {
        t->block.start += t->block.length;
        t->run (t->block.start, {{1, juce::MidiMessage::pitchWheel (2, 8192 + (b % 2 == 0 ? 1000 : -1000))}});
    }
    EXPECT_EQ (t->recorder.getCurvesHalvedEarly (), halved);
}

// Every voice's curve keeps up to 24,000 points before it halves, the second voice's as the first's.
TEST (RecorderCurves, EveryVoiceKeepsTwentyFourThousandPointsBeforeItHalves)
{
    auto t = std::make_unique<Take> ();
    t->sink.logOn = false;
    t->block.loopEnd = 0.0;
    // Just below the 24,000 at which a curve halves. The starting point and the bends of blocks 1
    // to 23899 make 23900 points, so losing even one fails the check.
    constexpr int points = 23900;
    t->run (0.0, {{0, juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100)},
                  {1, juce::MidiMessage::noteOn (3, 62, (juce::uint8) 100)}});
    for (int b = 1; b < points; ++b)
    {
        t->block.start = b * t->block.length;
        const int bend = 8192 + (b % 2 == 0 ? 1000 : -1000);
        t->recorder.process (
            [&]
            {
                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::pitchWheel (2, bend), 1);
                midi.addEvent (juce::MidiMessage::pitchWheel (3, bend), 1);
                return midi;
            }(),
            t->block, t->sink);
        // The curves start in smaller storage, so topUp must run during the take to prepare their
        // full-size room.
        if (b % 1000 == 0)
            t->recorder.topUp ();
    }
    t->run (points * t->block.length,
            {{0, juce::MidiMessage::noteOff (2, 60)}, {0, juce::MidiMessage::noteOff (3, 62)}});
    const auto notes = t->sink.take ();
    ASSERT_EQ (notes.size (), 2u);
    for (const auto& n : notes)
        EXPECT_GE ((int) n.PP.size (), points) << "note " << n.nn << " kept every point";
}
