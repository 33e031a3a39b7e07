/*
 * These tests run the render paths of the engine under an allocation counter and expect a count of
 * zero, as an audio thread requires. Notes and buffers are built and reserved before the counter
 * starts, so what is counted comes from rendering. The block loops mix jumps, splits, stops,
 * resets and mode changes to reach the rare paths too. Each also checks that enough was rendered,
 * because a silent engine would pass without effort. The last test compares the sink's merge with
 * adding events one by one.
 */
#include "engine/Channel14Player.h"
#include "engine/ClapNoteTranslator.h"
#include "engine/MidiEngine.h"
#include "engine/MidiEventSink.h"
#include "engine/MultiChannelRemapper.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace quirkstave;

using namespace enginetest;

namespace
{
/** Dense, overlapping notes with every kind of curve, so each render path has work to do. */
std::vector<NoteData> busySketch (int count)
{
    std::vector<NoteData> notes;
    // The fixed seed gives the same notes on each run, so a failure can be repeated.
    juce::Random random (7);

    for (int i = 0; i < count; ++i)
    {
        auto n =
            note (i + 1, 36 + random.nextInt (48), i * 0.02, 0.5 + random.nextFloat () * 3.0, 1 + random.nextInt (127));
        n.PP = pitchLine (random.nextFloat () * 2.0 - 1.0, random.nextFloat () * 4.0 - 2.0);
        n.PressP = line (random.nextFloat (), random.nextFloat ());
        n.SlideP = line (random.nextFloat (), random.nextFloat ());
        n.PanP = line (random.nextFloat (), random.nextFloat ());
        n.prEd = n.slEd = n.paEd = true;

        for (int lane = 0; lane < 3; ++lane)
        {
            quirkstave::ExpressionLayer layer;
            layer.ln = lane;
            layer.cb = 0;
            layer.XG = pitchLine (0.0, -0.5);
            n.ExprLayer.push_back (layer);
        }

        notes.push_back (n);
    }

    return notes;
}

// The host side accepts each event and stores nothing, so it adds no allocations of its own to the
// count.
bool noOp (const clap_output_events_t*, const clap_event_header_t*)
{
    return true;
}
} // namespace

TEST (EngineAllocation, NoRenderPathAllocatesAfterPrepare)
{
    const auto notes = busySketch (400);
    MidiEngine engine;
    MultiChannelRemapper remapper;
    Channel14Player channel14;
    ClapNoteTranslator translator;
    Channel14Player::StartOffsets offsets{};
    clap_output_events_t host{nullptr, &noOp};
    juce::MidiBuffer out;

    // The largest block below is 512 samples, so prepare has to announce at least that.
    engine.prepare (48000.0, 512);
    remapper.configure (3, 9);
    // The buffer is reserved ahead; clear() keeps the storage, so it need not grow inside the
    // loop.
    out.ensureSize (65536);

    auto& m = engine.modulation ();
    m.followWheel = true;
    m.wheelValue = 9000;
    m.followPressure = true;
    m.pressureValue = 90;
    m.controllers[0] = {true, 1, 70, false, 64};
    m.controllerCount = 1;

    int noteOns = 0;
    // The scope opens after all setup. Anything that may allocate, such as the notes, has to stay
    // above this line.
    quirkstave::test::AllocationScope scope;

    for (int mode : {0, 1})
    {
        engine.setOutputMode (mode);
        double beat = 0.0;

        for (int block = 0; block < 600; ++block)
        {
            const int samples = block % 3 == 0 ? 32 : (block % 3 == 1 ? 128 : 512);
            const double length = samples / 48000.0 * 2.0; // 120 bpm
            out.clear ();

            // The jump goes back 4 beats but not below 0, and leaves notes sounding that no longer
            // fit the position.
            if (block % 97 == 50)
                beat = std::max (0.0, beat - 4.0); // backward jump: chase
            if (block % 53 == 20)
                engine.requestResync ();

            // Half the time an indexed view, rebuilt every hundred blocks as after an edit.
            const NoteView view = block % 2 == 0 ? NoteView (notes) : NoteView (notes, (std::uint64_t) block / 100 + 1);

            // The block is split into two halves, the second starting 2 beats earlier, as when a
            // loop wraps. The first split comes at about beat 0.28, so its second half starts at a
            // negative beat. The beat then moves on by the full length, so the next block is a
            // jump as well.
            if (block % 41 == 30)
                engine.renderSplitBlock (out, view, beat, beat + length * 0.5, beat - 2.0, beat - 2.0 + length * 0.5,
                                         samples, samples / 2, true);
            else
                engine.renderBlock (out, view, beat, beat + length, samples, block % 150 != 149);

            if (mode == 0)
                remapper.remapWithVoices (out, notes, 48, engine);

            // The count is taken before the channel 14 player adds to the buffer, so it covers the
            // engine's own notes.
            for (const auto e : out)
                noteOns += (e.data[0] & 0xf0) == 0x90 ? 1 : 0;

            channel14.process (true, beat, length, samples, notes, out, offsets);
            // Per-note output is on for 150 blocks out of 200, so the loop passes the switch in
            // both directions.
            translator.addOutboundEventsToQueue (&host, out, 0, block % 200 < 150, false, {});
            beat += length;
        }

        // Ends what still sounds before the next mode starts again at beat 0.
        out.clear ();
        engine.allNotesOff (out);
        remapper.remap (out, 48);
    }

    EXPECT_EQ (scope.count (), 0u);
    EXPECT_GT (noteOns, 500);
}

TEST (EngineAllocation, HostEventsInTheBufferPolyPressureResetsAndCueReleasesAllocateNothing)
{
    auto notes = busySketch (300);

    // The ids run to 300, far below bit 20, so the group bits leave them intact: id 5 becomes 5 +
    // 1048576.
    for (auto& n : notes)
        n.id |= (n.id % 4) << 20; // cue groups 0..3

    // What the host brought into a block: a few events, about the merge reserve, and far more.
    const auto hostEvents = [] (int count)
    {
        juce::MidiBuffer b;

        for (int i = 0; i < count; ++i)
        {
            const uint8_t cc[3] = {0xb0, (uint8_t) (i % 100), (uint8_t) (i % 128)};
            // The position rises with i and stays below 128, so the events are in order and inside
            // the block.
            appendMidiInOrder (b, cc, 3, (int) ((long) i * 128 / count));
        }

        return b;
    };

    // A three-byte message takes 9 bytes in a MidiBuffer: 4 for the sample, 2 for the size and 3
    // of data. Dividing the bound by 9 gives the number of events that fill it.
    const juce::MidiBuffer hostBlocks[] = {hostEvents (40), hostEvents (MidiEventSink::hostBytesBound / 9 - 200),
                                           hostEvents (3 * MidiEventSink::hostBytesBound / 9)};
    MidiEngine engine;
    engine.prepare (48000.0, 512);
    engine.setPolyAftertouch (true);
    juce::MidiBuffer out;
    out.ensureSize (1 << 20);
    std::size_t engineEvents = 0;

    quirkstave::test::AllocationScope scope;

    for (int mode : {0, 1})
    {
        engine.setOutputMode (mode);
        double beat = 0.0;

        for (int block = 0; block < 300; ++block)
        {
            const auto& host = hostBlocks[block % 3];
            out.clear ();
            // Copies the raw bytes into storage that is already reserved, which avoids adding
            // thousands of events one at a time.
            out.data.addArray (host.data.getRawDataPointer (), host.data.size ());

            if (block % 37 == 20)
                engine.requestFullReset ();

            const double length = 128 / 48000.0 * 2.0;
            engine.renderBlock (out, NoteView (notes, 1), beat, beat + length, 128, true);

            // This comes up at blocks 10, 39, 68, 97 and so on, which release the groups 2, 3, 0
            // and 1 in turn.
            if (block % 29 == 10)
                engine.releaseCueGroup (out, 64, block % 4);

            // The difference in size is what the engine wrote on top of the host's events,
            // measured in bytes.
            engineEvents += (std::size_t) (out.data.size () - host.data.size ());
            beat += length;
        }

        out.clear ();
        engine.allNotesOff (out);
    }

    EXPECT_EQ (scope.count (), 0u);
    EXPECT_GT (engineEvents, 10000u);
}

TEST (MidiEventSink, TargetsBeyondTheMergeReserveKeepTheOrderOfAddingOneByOne)
{
    juce::MidiBuffer direct, viaSink;
    viaSink.ensureSize (1 << 20);

    // Twice the bound in held events makes sure that the target is beyond the merge reserve when
    // the sink begins.
    for (int i = 0; i < 2 * MidiEventSink::hostBytesBound / 9; ++i)
    {
        const uint8_t held[3] = {0xb0, (uint8_t) (i & 0x7f), 1};
        appendMidiInOrder (direct, held, 3, i / 100);
        appendMidiInOrder (viaSink, held, 3, i / 100);
    }

    MidiEventSink sink;
    sink.begin (viaSink);
    juce::Random random (13);

    quirkstave::test::AllocationScope scope;

    for (int i = 0; i < 500; ++i)
    {
        const uint8_t bytes[3] = {0x91, (uint8_t) (i & 0x7f), 1};
        // 500 events on 200 positions give many ties, with one another and with the held events,
        // so the order at equal samples is tested too.
        const int at = random.nextInt (200);
        direct.addEvent (bytes, 3, at);
        sink.addEvent (bytes, 3, at);
    }

    // The direct buffer has no reserve and may allocate as it grows in the loop. The count so far
    // is therefore the baseline, and flush must add nothing to it.
    const auto directAllocations = scope.count ();
    sink.flush ();
    EXPECT_EQ (scope.count (), directAllocations) << "the sink allocated";
    EXPECT_TRUE (events (viaSink) == events (direct));
}
