/*
 * Checks the in-place note flips and the time stretch, then the rhythm export. The flips change
 * the vector they are given and return false when it is empty. The export is tested in two stages:
 * hits computed from notes, and a MIDI file that a separate Python process reads back, so the
 * writer is not judged by its own code.
 */
#include "tests/support/NoteBuilder.h"
#include "tools/edits/NoteFlips.h"
#include "tools/edits/RhythmFile.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
NoteData placed (int nn, double start, double len)
{
    NoteData n;
    n.nn = nn;
    n.start = start;
    n.len = len;
    return n;
}

// Runs the reader script on the file and parses what it prints as JSON. A failed start or
// unparsable output gives a void var, which the caller's isObject check catches.
juce::var readWithMido (const juce::File& file)
{
    const auto script =
        juce::File (QUIRKSTAVE_SOURCE_DIR).getChildFile ("tests/tools/edits/scripts/read_rhythm.py").getFullPathName ();
    juce::ChildProcess python;

    if (! python.start (juce::StringArray{"/usr/bin/python3", script, file.getFullPathName ()},
                        juce::ChildProcess::wantStdOut))
        return {};

    // The output is drained before waiting, because a child blocked on a full pipe would never
    // finish.
    const auto out = python.readAllProcessOutput ();
    python.waitForProcessToFinish (60000);
    return juce::JSON::parse (out);
}
} // namespace

TEST (NoteFlips, HorizontalReversesNotesAndCurves)
{
    // The notes span beats 0 to 4, so a start becomes 4 - (start + len): the first goes to 3, the
    // second to 0.
    std::vector<NoteData> notes{placed (60, 0, 1), placed (62, 2, 2)};
    notes[1].PP = {{0.0, 0.0}, {0.25, 1.0}, {0.5, 2.0}, {0.75, 3.0}, {1.0, 4.0}};
    notes[1].PP[1].hox = 0.05;
    // The LFO is tied to points 1 and 3 of five. Mirroring turns index i into 4 - i and swaps the
    // two ends, so the indices and times come out unchanged while p0 takes the old p1.
    PitchLfo lfo;
    lfo.t0 = 0.25;
    lfo.t1 = 0.75;
    lfo.ai0 = 1;
    lfo.ai1 = 3;
    lfo.p0 = 1.0;
    lfo.p1 = 3.0;
    notes[1].LFO.push_back (lfo);
    notes[1].hasChop = true;
    // The cut at 0.2 moves to 1 - 0.2 = 0.8, and the list has to stay in ascending order.
    notes[1].Chop.CSlice = {0.0, 0.2, 1.0};
    ASSERT_TRUE (flipNotesHorizontal (notes));

    EXPECT_DOUBLE_EQ (notes[0].start, 3.0);
    EXPECT_DOUBLE_EQ (notes[1].start, 0.0);
    const auto& pp = notes[1].PP;
    EXPECT_DOUBLE_EQ (pp[0].t, 0.0);
    EXPECT_DOUBLE_EQ (pp[0].p, 4.0);
    EXPECT_DOUBLE_EQ (pp[3].hix, -0.05); // the out-handle became an in-handle
    const auto& moved = notes[1].LFO[0];
    EXPECT_EQ (moved.ai0, 1);
    EXPECT_EQ (moved.ai1, 3);
    EXPECT_DOUBLE_EQ (moved.t0, 0.25);
    EXPECT_DOUBLE_EQ (moved.p0, 3.0);
    EXPECT_EQ (notes[1].Chop.CSlice, (std::vector<double>{0.0, 0.8, 1.0}));

    std::vector<NoteData> same{placed (60, 0, 1)};
    same[0].PP = {{0.5, 1.0}, {0.5, 2.0}};
    ASSERT_TRUE (flipNotesHorizontal (same));
    ASSERT_EQ (same[0].PP.size (), 2u);
    EXPECT_DOUBLE_EQ (same[0].PP[0].p, 1.0); // equal times keep their order
    std::vector<NoteData> none;
    EXPECT_FALSE (flipNotesHorizontal (none));
}

TEST (NoteFlips, HorizontalBakesLayersIntoTheLanesAndMirrorsExpressionLfos)
{
    std::vector<NoteData> notes{placed (60, 0, 4)};
    auto& n = notes[0];
    n.ExprLayer.push_back (test::layerOf (0, 2, {{0.0, 0.2}, {1.0, 0.8}}));
    // The range 0.1 to 0.3 mirrors to 0.7 to 0.9, and its middle point goes from 0.2 to 0.8.
    n.ExprLFO.push_back (test::expressionLfoOf (1, 0.1, 0.3, {{0.1, 0.5}, {0.2, 0.9}, {0.3, 0.5}}));
    ASSERT_TRUE (flipNotesHorizontal (notes));

    EXPECT_TRUE (n.ExprLayer.empty ());
    EXPECT_TRUE (n.prEd);
    ASSERT_EQ (n.PressP.size (), 2u) << "the layer's rise, now a fall";
    EXPECT_DOUBLE_EQ (n.PressP[0].v, 0.8);
    EXPECT_DOUBLE_EQ (n.PressP[1].v, 0.2);
    ASSERT_EQ (n.ExprLFO.size (), 1u) << "an expression LFO is mirrored, not baked";
    EXPECT_TRUE (n.SlideP.empty ());
    EXPECT_DOUBLE_EQ (n.ExprLFO[0].t0, 0.7);
    EXPECT_DOUBLE_EQ (n.ExprLFO[0].t1, 0.9);
    EXPECT_DOUBLE_EQ (n.ExprLFO[0].EAP[1].t, 0.8);
}

TEST (NoteFlips, VerticalMirrorsAboutTheExtent)
{
    std::vector<NoteData> pair{placed (60, 0, 1), placed (64, 0, 1)};
    ASSERT_TRUE (flipNotesVertical (pair));
    EXPECT_EQ (pair[0].nn, 64);
    EXPECT_EQ (pair[1].nn, 60);

    std::vector<NoteData> single{placed (60, 0, 1)};
    // The extent is 60 to 61.5. The note mirrors to 61.5 and rounds to 62; the point mirrors to
    // 60, which is -2 from the new note number.
    single[0].PP = {{0.5, 1.5}};
    ASSERT_TRUE (flipNotesVertical (single));
    EXPECT_EQ (single[0].nn, 62);
    EXPECT_DOUBLE_EQ (single[0].PP[0].p, -2.0);

    std::vector<NoteData> none;
    EXPECT_FALSE (flipNotesVertical (none));
}

TEST (NoteFlips, TimeStretchFromTheEarliestStart)
{
    // Distances shrink towards beat 2, so the second start is 2 + (4 - 2) * 0.5 = 3. Its length
    // stays 0.01 instead of halving to 0.005.
    std::vector<NoteData> notes{placed (60, 2, 1), placed (62, 4, 0.01)};
    EXPECT_DOUBLE_EQ (timeStretchNotes (notes, 0.5), 2.0);
    EXPECT_DOUBLE_EQ (notes[0].start, 2.0);
    EXPECT_DOUBLE_EQ (notes[0].len, 0.5);
    EXPECT_DOUBLE_EQ (notes[1].start, 3.0);
    EXPECT_DOUBLE_EQ (notes[1].len, 0.01);
}

TEST (RhythmFile, HitsFromTheNotes)
{
    // Hits count from the whole beat at or before the first start, here 5, and the zero-length
    // note is dropped.
    auto a = placed (60, 5.5, 0.5), b = placed (60, 6.25, 0.5), c = placed (60, 9, 0);
    a.id = 1, b.id = 2, c.id = 3;
    const auto hits = rhythmHitsFromNotes ({a, b, c}, {1, 2, 3});
    ASSERT_EQ (hits.size (), 2u);
    EXPECT_DOUBLE_EQ (hits[0].first, 0.5);
    EXPECT_DOUBLE_EQ (hits[1].second, 1.75);

    // A start this close below beat 3 counts from 3, not 2, which leaves a tiny negative time for
    // the writer to round away.
    auto early = placed (60, 2.9999995, 1);
    early.id = 4;
    EXPECT_NEAR (rhythmHitsFromNotes ({early}, {4})[0].first, -0.0000005, 1e-12);
    EXPECT_TRUE (rhythmHitsFromNotes ({a}, {}).empty ());
    EXPECT_EQ (rhythmFileName ("  My/Rhy:thm "), "MyRhythm");
}

TEST (RhythmFile, ReadBackWithAnIndependentReader)
{
    // Neither the temporary folder nor its subfolder exists yet, so the writer has to create them.
    const auto folder = juce::File::createTempFile ("rhythms");
    const auto target = folder.getChildFile ("Rhythms").getChildFile ("Two.mid");

    struct Case
    {
        std::vector<RhythmHit> hits;
        std::vector<int> ons, offs;
    };

    // Expected ticks are beats times 960, so 1.75 gives 1680.
    const std::vector<Case> cases{
        {{{0.5, 1.0}, {1.25, 1.75}}, {480, 1200}, {960, 1680}},
        {{{0.0, 1.0}, {0.0, 2.0}}, {0}, {1920}},           // starting together: one hit
        {{{0.0, 2.0}, {1.0, 3.0}}, {0, 960}, {960, 2880}}, // overlapping: cut back
        {{{-0.0000005, 1.0}}, {0}, {960}},                 // rounds to tick 0
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (writeRhythmMidiFile (target, c.hits));
        const auto read = readWithMido (target);
        ASSERT_TRUE (read.isObject ()) << "python3-mido read the file";
        EXPECT_EQ ((int) read["type"], 1);
        EXPECT_EQ ((int) read["tpq"], 960);
        // Microseconds per quarter note, which is 120 beats per minute.
        EXPECT_EQ ((int) read["tempo"], 500000);
        EXPECT_EQ ((int) read["tracks"], 1);
        std::vector<int> ons, offs;

        for (const auto& on : *read["ons"].getArray ())
        {
            ons.push_back ((int) on[0]);
            EXPECT_EQ ((int) on[1], 60);
            EXPECT_EQ ((int) on[2], 100);
            EXPECT_EQ ((int) on[3], 0);
        }

        for (const auto& off : *read["offs"].getArray ())
            offs.push_back ((int) off[0]);

        EXPECT_EQ (ons, c.ons);
        EXPECT_EQ (offs, c.offs);
    }

    // Nothing to write leaves the last good file.
    const auto size = target.getSize ();
    // Both ends round to tick 960 (1.0005 * 960 = 960.48), so the hit has no length and the write
    // is refused.
    EXPECT_FALSE (writeRhythmMidiFile (target, {{1.0, 1.0005}}));
    EXPECT_EQ (target.getSize (), size);
    folder.deleteRecursively ();
}
