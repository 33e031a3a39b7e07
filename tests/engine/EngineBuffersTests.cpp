/*
 * Checks the path that notes take from a list to a MIDI buffer: appending events in order, finding
 * the notes that start in a range, and rendering them by the block. Most expectations come from a
 * plainer way to the same result, such as JUCE's own insertion, a full scan or an engine given
 * views without a generation. The random generators have fixed seeds, so a failing round or block
 * comes up again on the next run. A generation tells the index whether it can be kept, so tests
 * that edit notes raise it.
 */
#include "engine/MidiEngine.h"
#include "engine/MidiEventSink.h"
#include "engine/NoteStartIndex.h"
#include "model/NoteSequence.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace quirkstave;

using namespace enginetest;

TEST (MidiEventSink, OrderedAppendWritesWhatJuceReadsBack)
{
    juce::MidiBuffer b;
    const uint8_t on[3] = {0x91, 60, 100}, pressure[2] = {0xd3, 7};
    appendMidiInOrder (b, on, 3, 0);
    appendMidiInOrder (b, pressure, 2, 5);
    // 70000 is more than 16 bits can hold (65535), so a sample position stored too narrowly would
    // come back as a different number.
    appendMidiInOrder (b, on, 3, 70000);
    EXPECT_EQ (events (b),
               (std::vector<std::string>{ev (0, {0x91, 60, 100}), ev (5, {0xd3, 7}), ev (70000, {0x91, 60, 100})}));
    EXPECT_EQ (b.getNumEvents (), 3);
    EXPECT_EQ (b.getLastEventTime (), 70000);

    // JUCE's own insertion still finds its place among them.
    b.addEvent (pressure, 2, 3);
    EXPECT_EQ (events (b)[1], ev (3, {0xd3, 7}));
}

TEST (MidiEventSink, FlushGivesTheOrderOfAddingOneByOne)
{
    juce::Random random (11);

    for (int round = 0; round < 50; ++round)
    {
        juce::MidiBuffer direct, viaSink;
        viaSink.ensureSize (4096);

        // The limit is drawn again on every pass, so zero to four events are in the buffer before
        // the sink starts. Both buffers get the same ones.
        for (int i = 0; i < random.nextInt (5); ++i)
        {
            const uint8_t held[3] = {0xb0, (uint8_t) i, 1};
            const int at = random.nextInt (20);
            direct.addEvent (held, 3, at);
            viaSink.addEvent (held, 3, at);
        }

        MidiEventSink sink (16); // small, so that it flushes early too
        sink.begin (viaSink);

        // Sixty events share twenty positions, so many fall on the same sample. JUCE puts a later
        // event after the earlier ones at its position, and the sink has to do the same across
        // early flushes. The second byte is the loop counter, which makes a swapped pair show up.
        for (int i = 0; i < 60; ++i)
        {
            const uint8_t bytes[3] = {0x90, (uint8_t) (i & 0x7f), 1};
            const int at = random.nextInt (20);
            direct.addEvent (bytes, 3, at);
            sink.addEvent (bytes, 3, at);
        }

        sink.flush ();
        ASSERT_EQ (events (viaSink), events (direct)) << "round " << round;
    }
}

TEST (NoteStartIndex, SelectsTheNotesStartingInARangeInViewOrder)
{
    std::vector<NoteData> notes;
    juce::Random random (3);

    for (int i = 0; i < 3000; ++i)
        notes.push_back (note (i + 1, 60, random.nextDouble () * 500.0 - 20.0, 1.0));

    // A start that is not a number fails both comparisons in the scan below, so note 17 is
    // expected in no selection.
    notes[17].start = std::numeric_limits<double>::quiet_NaN ();
    NoteStartIndex index;
    index.reserve (4096);
    // A view without a generation gives no means of noticing edits, so it is refused. The same
    // notes with generation 5 are accepted.
    ASSERT_FALSE (index.refresh (NoteView (notes)));
    ASSERT_TRUE (index.refresh (NoteView (notes, 5)));

    // About six notes start in each beat, so the usual range of up to two beats holds a dozen or
    // so, and every tenth query, up to 30 beats long, can hold around 180. A refused selection is
    // skipped here, as the refusal has its own check at the end.
    for (int q = 0; q < 300; ++q)
    {
        const double from = random.nextDouble () * 520.0 - 30.0;
        const double to = from + random.nextDouble () * (q % 10 == 0 ? 30.0 : 2.0);
        NoteStartIndex::Selection selection;

        if (! index.select (from, to, selection))
            continue;

        std::vector<uint32_t> expected;

        // The scan sets the expected order as well: rising position in the list, not rising start,
        // with the lower bound included and the upper one left out.
        for (uint32_t i = 0; i < notes.size (); ++i)
            if (notes[i].start >= from && notes[i].start < to)
                expected.push_back (i);

        ASSERT_EQ (std::vector<uint32_t> (selection.indices.begin (), selection.indices.begin () + selection.count),
                   expected);
    }

    // Too many for one selection: the caller is told to scan.
    NoteStartIndex::Selection all;
    EXPECT_FALSE (index.select (-100.0, 1000.0, all));

    // Larger than reserved: not indexed.
    NoteStartIndex small;
    small.reserve (100);
    EXPECT_FALSE (small.refresh (NoteView (notes, 5)));
}

TEST (NoteStartIndex, IndexedAndUnindexedViewsPlayTheSame)
{
    std::vector<NoteData> notes;
    juce::Random random (5);

    for (int i = 0; i < 300; ++i)
    {
        auto n = note (i + 1, 30 + random.nextInt (60), random.nextDouble () * 40.0, 0.1 + random.nextDouble () * 3.0);
        // Pitch curves, overlaps and ghosted notes make the output depend on more than the starts,
        // so a note that is missed or taken twice also shifts later events.
        n.PP = pitchLine (random.nextDouble (), -random.nextDouble ());
        n.ghosted = random.nextInt (20) == 0;
        notes.push_back (n);
    }

    for (int mode : {0, 1})
    {
        MidiEngine plain, indexed;
        plain.prepare (48000.0, 512);
        indexed.prepare (48000.0, 512);
        plain.setOutputMode (mode);
        indexed.setOutputMode (mode);
        juce::MidiBuffer a, b;
        std::uint64_t generation = 1;
        double beat = 0.0;

        for (int block = 0; block < 1500; ++block)
        {
            if (block % 200 == 100)
            {
                // The edited note moves ten blocks ahead of the playhead (0.3 / 0.03), so both
                // engines still have to meet it. The vector keeps its address and size, which
                // leaves the generation as the sign that something changed.
                notes[(size_t) random.nextInt (300)].start = beat + 0.3; // an edit: a new generation
                ++generation;
            }

            if (block % 333 == 200)
                beat -= 5.0; // a jump back

            a.clear ();
            b.clear ();
            plain.renderBlock (a, NoteView (notes), beat, beat + 0.03, 128, true);
            indexed.renderBlock (b, NoteView (notes, generation), beat, beat + 0.03, 128, true);
            ASSERT_EQ (events (a), events (b)) << "mode " << mode << " block " << block;
            beat += 0.03;
        }
    }
}

TEST (NoteStartIndex, ViewsOverOtherNotesNeverShareAnIndexThroughTheirGeneration)
{
    // The sketch and a preview with the same number of notes and, by chance, the same generation.
    const std::vector<NoteData> main{note (1, 60, 0.1, 1.0), note (2, 62, 2.0, 1.0)};
    const std::vector<NoteData> preview{note (7, 70, 3.0, 1.0), note (8, 72, 0.2, 1.0)};

    NoteStartIndex index;
    index.reserve (16);
    ASSERT_TRUE (index.refresh (NoteView (main, 9)));
    ASSERT_TRUE (index.refresh (NoteView (preview, 9)));
    NoteStartIndex::Selection selection;
    ASSERT_TRUE (index.select (0.0, 1.0, selection));
    ASSERT_EQ (selection.count, 1);
    // In the preview, note 1 starts at 0.2 and falls in the range. An index left over from the
    // main notes would have given note 0, with its start at 0.1.
    EXPECT_EQ (selection.indices[0], 1u);
    EXPECT_EQ (index.startOf (0), 3.0);

    // The engine alternating between the two plays each one's own notes.
    MidiEngine engine;
    engine.prepare (48000.0, 512);
    juce::MidiBuffer out;
    out.ensureSize (4096);
    // Note 1 runs from 0.1 to 1.1, so starting at beat 1.0 lands inside it and the engine has a
    // voice to end at the next jump.
    engine.renderBlock (out, NoteView (main, 9), 1.0, 1.25, 128, true);
    out.clear ();
    engine.renderBlock (out, NoteView (preview, 9), 0.0, 0.25, 128, true); // a jump: the chased note ends
    // With 128 samples to a quarter beat, 0.2 falls at 102.4 and is cut to sample 102.
    EXPECT_EQ (eventsOfKind (out, 0x90), (std::vector<std::string>{ev (102, {0x92, 72, 100})}));
}

// The performance trace's "rebuild" count: the engine counts each new index, not each block (a view
// without a generation leaves no index, so the next indexed one is a rebuild).
TEST (NoteStartIndex, TheEngineCountsItsNoteListRebuilds)
{
    const std::vector<NoteData> notes{note (1, 60, 0.1, 1.0), note (2, 62, 2.0, 1.0)};
    MidiEngine engine;
    engine.prepare (48000.0, 512);
    engine.reserveNoteIndex (16);
    juce::MidiBuffer out;
    out.ensureSize (4096);
    // Each pair is a generation and the running total expected after its block: the repeated 1
    // adds nothing, 2 adds one, 0 adds nothing, and the return to 2 adds one more.
    const std::pair<std::uint64_t, std::int64_t> blocks[] = {{1, 1}, {1, 1}, {2, 2}, {0, 2}, {2, 3}};
    double beat = 0.0;
    for (const auto& [generation, rebuilds] : blocks)
    {
        out.clear ();
        engine.renderBlock (out, NoteView (notes, generation), beat, beat + 0.25, 128, true);
        beat += 0.25;
        EXPECT_EQ (engine.noteListRebuilds.load (), rebuilds) << "generation " << generation;
    }
    EXPECT_GE (engine.longestRebuildMs.load (), 0.0f);
}

TEST (NoteView, PublishedSnapshotPlaysInPlace)
{
    quirkstave::NoteSequence sequence;
    sequence.addNote (note (0, 64, 0.1, 1.0, 90));
    sequence.addNote (note (0, 67, 0.2, 1.0, 80));

    MidiEngine engine;
    engine.prepare (48000.0, 512);
    juce::MidiBuffer out;
    // Room is made before the counting starts, so growth of the buffer is not charged to the
    // render.
    out.ensureSize (65536);

    quirkstave::test::AllocationScope scope;
    auto guard = sequence.acquirePublishedNotes ();
    // The guard has to stay held while the view of its notes is in use. Adding one to the version
    // keeps a version of 0 from reading as a view without a generation.
    engine.renderBlock (out, NoteView (guard.notes (), guard.version () + 1), 0.0, 0.25, 128, true);
    guard.release ();
    EXPECT_EQ (scope.count (), 0u);

    EXPECT_EQ (eventsOfKind (out, 0x90), (std::vector<std::string>{ev (51, {0x91, 64, 90}), ev (102, {0x92, 67, 80})}));
}
