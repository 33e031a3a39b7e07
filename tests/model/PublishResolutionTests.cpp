/*
 * Checks what a NoteSequence works out when it publishes: pitches tuned from a reference note, and
 * expression layers refitted after their notes change. The tests put notes in through setNotes,
 * addNote or a ScopedEdit, let the publication resolve them, then compare a copy read back from
 * the model with values worked out by hand. Some call the helpers directly instead: the reference
 * search, the positions in a selection and the id remapper. The refit tests swap a global
 * regenerator hook for a counting one, to show which edits regenerate a layer and which only move
 * it.
 */
#include "model/JustIntonation.h"
#include "model/LayerGroupRefit.h"
#include "model/LayerRendering.h"
#include "model/ModelHooks.h"
#include "model/NoteIdRemapper.h"
#include "model/NoteSequence.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;
using quirkstave::test::ap;
using quirkstave::test::pp;

namespace
{
// A note whose jif equals another note's jik is tuned from that note, by the ratio jin / jid. The
// default 3 / 2 is a pure fifth, about 7.01955 semitones. A 0 in jik or jif stands for no key.
NoteData tuned (int nn, double mp, double start, double len, int jik, int jif, int jin = 3, int jid = 2)
{
    return test::noteOf (nn, start, len).withMicroPitch (mp).withJustIntonation (jik, jif, jin, jid);
}

// The copy comes back in the order of the input, which the tests rely on when they index the
// result.
std::vector<NoteData> publishAndRead (const std::vector<NoteData>& notes)
{
    NoteSequence seq;
    seq.setNotes (notes);
    return seq.getNotesCopy ();
}

int regenerations = 0;

// Passes the call on to the real regenerator, so layers come out as usual while being counted.
void countingRegenerator (ExpressionLayer& layer, double length)
{
    ++regenerations;
    regenerateExpressionLayer (layer, length);
}

/** Counts the regenerations of a scope and puts the real regenerator back afterwards. */
struct RegenerationCounter
{
    // The hook and the count are global. Create this after the first setNotes, whose publication
    // generates the layers and would be counted as well.
    RegenerationCounter ()
    {
        setLayerRegenerator (&countingRegenerator);
        regenerations = 0;
    }
    ~RegenerationCounter () { setLayerRegenerator (&regenerateExpressionLayer); }
};

// Splits 0 to 1 evenly among the members: index 1 of 4 gets 0.25 to 0.5. The cast to double keeps
// the division from truncating to 0. XG is left empty, so the first publication has to generate
// it.
NoteData phraseNote (double start, double len, int index, int count)
{
    ExpressionLayer layer;
    layer.g = 5;
    layer.ln = 0;
    layer.sp = 1;
    layer.u0 = (double) index / count;
    layer.u1 = (double) (index + 1) / count;
    layer.XS = {ap (0, -1), ap (1, 1)};
    return test::noteOf (60, start, len).withLayer (layer);
}
} // namespace

TEST (JustIntonation, RetunesAgainstTheReferenceInTheNearestOctave)
{
    // A fifth above 60 is 67.02, and an octave higher 79.02. The note stands at 74.2, which is
    // 7.18 from the first and 4.82 from the second, so it lands on nn 79 with the remaining 0.0196
    // in mp.
    const auto notes = publishAndRead ({tuned (60, 0.0, 0, 4, 1, 0), tuned (74, 0.2, 0, 1, 0, 1)});
    EXPECT_EQ (notes[1].nn, 79);
    EXPECT_NEAR (notes[1].mp, 12.0 * std::log2 (1.5) - 7.0, 1e-12);
    EXPECT_NEAR (notes[1].mp, 0.0196, 1e-4);
}

TEST (JustIntonation, LoopsKeepTheirPitchesAndChainsResolveInOrder)
{
    // Each note names the other as its reference, so neither can be resolved first and both stay
    // as given.
    const auto loop = publishAndRead ({tuned (60, 0.1, 0, 1, 1, 2), tuned (65, 0.3, 0, 1, 2, 1)});
    EXPECT_EQ (loop[0].nn, 60);
    EXPECT_EQ (loop[0].mp, 0.1);
    EXPECT_EQ (loop[1].nn, 65);
    EXPECT_EQ (loop[1].mp, 0.3);

    // C is tuned from B, B from A; listed C, B, A.
    const auto chain =
        publishAndRead ({tuned (73, 0, 0, 1, 0, 2), tuned (66, 0, 0, 1, 2, 1), tuned (60, 0, 0, 1, 1, 0)});
    const double fifth = 12.0 * std::log2 (1.5);
    EXPECT_EQ (chain[1].nn, 67);
    EXPECT_NEAR (chain[1].mp, 60 + fifth - 67, 1e-12);
    EXPECT_EQ (chain[0].nn, 74);
    EXPECT_NEAR (chain[0].mp, 60 + 2 * fifth - 74, 1e-12);
}

TEST (JustIntonation, ATailRunningIntoALoopIsTunedFromItInAnyOrder)
{
    // A and B are tuned from each other; T2 from T1 and T1 from A.
    const auto a = tuned (60, 0.1, 0, 1, 1, 2);
    const auto b = tuned (65, 0.3, 0, 1, 2, 1);
    const auto t1 = tuned (66, 0, 0, 1, 3, 1);
    const auto t2 = tuned (72, 0, 0, 1, 0, 3);
    const double fifth = 12.0 * std::log2 (1.5);
    const std::vector<std::vector<NoteData>> orders{
        {t2, t1, a, b},
        {a, b, t1, t2},
        {t1, a, t2, b},
        {b, t2, a, t1},
    };

    for (size_t k = 0; k < orders.size (); ++k)
    {
        const auto notes = publishAndRead (orders[k]);

        for (const auto& n : notes)
        {
            const double exact = n.nn + n.mp;

            // The notes come back in a different order each time, so they are told apart by jik: 1
            // and 2 are the loop, 3 is T1, and T2 has 0.
            if (n.jik == 1 || n.jik == 2)
                EXPECT_DOUBLE_EQ (exact, n.jik == 1 ? 60.1 : 65.3) << "order " << k << ": the loop keeps its pitches";
            else if (n.jik == 3)
                EXPECT_NEAR (exact, 60.1 + fifth, 1e-9) << "order " << k;
            else
                EXPECT_NEAR (exact, 60.1 + 2 * fifth, 1e-9) << "order " << k;
        }
    }
}

TEST (JustIntonation, ReferenceSearchClasses)
{
    struct Case
    {
        const char* what;
        std::vector<NoteData> candidates;
        NoteData note;
        int expectedIndex;
    };

    auto withId = [] (NoteData n, int id)
    {
        n.id = id;
        return n;
    };
    // Starts at 5, after its candidates have ended; jim is what allows it to look back to them.
    NoteData melodic = tuned (60, 0, 5, 1, 0, 1);
    melodic.jim = true;

    // Every note searched for has jif 1. In the second case it spans 1 to 2: candidate 0 overlaps
    // it by 0.9 but starts at 1.1, while candidate 1 overlaps by only 0.2 but sounds at 1 and
    // wins. In the third the overlaps are 0.5 and 0.8, so index 1 wins. With jim set, candidate 0
    // ends at 3 and candidate 1 at 2, so the earlier starter wins. In the last, one candidate has
    // key 2 and the other has the note's own id.
    const Case cases[] = {
        {"same start: lower id wins",
         {withId (tuned (60, 0, 0, 2, 1, 0), 5), withId (tuned (64, 0, 0, 2, 1, 0), 3)},
         withId (tuned (67, 0, 0, 1, 0, 1), 9),
         1},
        {"sounding at the start beats a larger overlap",
         {withId (tuned (60, 0, 1.1, 4, 1, 0), 1), withId (tuned (64, 0, 0, 1.2, 1, 0), 2)},
         withId (tuned (67, 0, 1, 1, 0, 1), 9),
         1},
        {"largest overlap when nothing sounds at the start",
         {withId (tuned (60, 0, 1.5, 4, 1, 0), 1), withId (tuned (64, 0, 1.2, 4, 1, 0), 2)},
         withId (tuned (67, 0, 1, 1, 0, 1), 9),
         1},
        {"jim clear: a note after every candidate has no reference",
         {withId (tuned (60, 0, 0, 1, 1, 0), 1), withId (tuned (64, 0, 1, 1, 1, 0), 2)},
         withId (tuned (67, 0, 5, 1, 0, 1), 9),
         -1},
        {"jim set: the candidate that ended last",
         {withId (tuned (60, 0, 0, 3, 1, 0), 1), withId (tuned (64, 0, 1, 1, 1, 0), 2)},
         withId (melodic, 9),
         0},
        {"other keys and itself are no candidates",
         {withId (tuned (60, 0, 0, 3, 2, 0), 1), withId (tuned (64, 0, 0, 3, 1, 1), 9)},
         withId (tuned (64, 0, 0, 3, 1, 1), 9),
         -1},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (findJustIntonationReference (c.candidates, c.note, nullptr), c.expectedIndex) << c.what;

        // The index is a shortcut that lists candidate positions by key, so the search must give
        // the same answer with it as with the plain scan. Notes without a key are left out.
        JustIntonationKeyIndex index;

        for (size_t i = 0; i < c.candidates.size (); ++i)
            if (c.candidates[i].jik > 0)
                index[c.candidates[i].jik].push_back ((int) i);

        EXPECT_EQ (findJustIntonationReference (c.candidates, c.note, &index), c.expectedIndex) << c.what;
    }

    const std::vector<NoteData> none;
    EXPECT_EQ (findJustIntonationReference (none, tuned (60, 0, 0, 1, 0, 1), nullptr), -1);
    const JustIntonationKeyIndex emptyIndex;
    // The candidates do contain a match, but an index that is passed in replaces the scan, so an
    // empty one finds nothing. A stale index would likewise hide notes.
    EXPECT_EQ (findJustIntonationReference (cases[0].candidates, cases[0].note, &emptyIndex), -1);
}

TEST (JustIntonation, NoteWithoutReferenceKeepsItsPitch)
{
    // The only note with key 1 ends at beat 1 and the second starts at 5 with jim clear, so there
    // is no reference and 70 with 0.25 stays.
    const auto notes = publishAndRead ({tuned (60, 0, 0, 1, 1, 0), tuned (70, 0.25, 5, 1, 0, 1)});
    EXPECT_EQ (notes[1].nn, 70);
    EXPECT_EQ (notes[1].mp, 0.25);
}

TEST (LayerRefit, HandSetVelocityDropsTheVelocityLayer)
{
    NoteSequence seq;
    NoteData n;
    n.vel = 90;
    ExpressionLayer velocity;
    velocity.ln = 3;
    velocity.XG = {pp (0, 0.5), pp (1, 0.5)};
    n.ExprLayer.push_back (velocity);
    const int id = seq.addNote (n);

    NoteData stored;
    ASSERT_TRUE (seq.getNote (id, stored));
    ASSERT_EQ (stored.ExprLayer.size (), 1u);
    // The publication ties the layer to the velocity the note had, here 90. Setting 40 by hand
    // breaks that tie, and the layer goes.
    EXPECT_EQ (stored.ExprLayer[0].boundVelocity, 90);

    seq.setNoteVelocity (id, 40);
    ASSERT_TRUE (seq.getNote (id, stored));
    EXPECT_TRUE (stored.ExprLayer.empty ());
}

TEST (LayerRefit, PhraseGroupFollowsAWholeMoveWithoutRegenerating)
{
    NoteSequence seq;
    std::vector<NoteData> notes;

    for (int i = 0; i < 4; ++i)
        notes.push_back (phraseNote (i, 1, i, 4));

    seq.setNotes (notes);
    RegenerationCounter counter;

    {
        NoteSequence::ScopedEdit edit (seq);

        // All four notes move before the single publish, so the group is seen shifted as a whole.
        // Its parts stay the same and nothing needs regenerating.
        for (int i = 0; i < edit.getNoteCount (); ++i)
            edit.editNote (i).start += 1.0;

        edit.publish ();
    }

    EXPECT_EQ (regenerations, 0);
    const auto after = seq.getNotesCopy ();

    for (int i = 0; i < 4; ++i)
    {
        const auto& layer = after[(size_t) i].ExprLayer[0];
        EXPECT_DOUBLE_EQ (layer.pa, 1.0);
        EXPECT_DOUBLE_EQ (layer.pl, 4.0);
        EXPECT_DOUBLE_EQ (layer.u0, i / 4.0);
        EXPECT_DOUBLE_EQ (layer.u1, (i + 1) / 4.0);
    }
}

TEST (LayerRefit, MovingOnePhraseNoteRederivesOnlyItsPart)
{
    NoteSequence seq;
    std::vector<NoteData> notes;

    for (int i = 0; i < 4; ++i)
        notes.push_back (phraseNote (i, 1, i, 4));

    seq.setNotes (notes);
    const auto before = seq.getNotesCopy ();
    ASSERT_FALSE (before[0].ExprLayer[0].XG.empty ()) << "the first publication generated the layers";
    ASSERT_DOUBLE_EQ (before[0].ExprLayer[0].pl, 4.0);
    RegenerationCounter counter;

    {
        NoteSequence::ScopedEdit edit (seq);
        // The note now runs from 2.5 to 3.5 while the group still covers 0 to 4, as its first and
        // last notes haven't moved. That gives 2.5 / 4 = 0.625 and 3.5 / 4 = 0.875.
        edit.editNote (2).start = 2.5;
        edit.publish ();
    }

    EXPECT_EQ (regenerations, 1);
    const auto after = seq.getNotesCopy ();

    for (int i = 0; i < 4; ++i)
    {
        const auto& layer = after[(size_t) i].ExprLayer[0];
        EXPECT_DOUBLE_EQ (layer.pa, 0.0);
        EXPECT_DOUBLE_EQ (layer.pl, 4.0);

        if (i == 2)
        {
            EXPECT_DOUBLE_EQ (layer.u0, 0.625);
            EXPECT_DOUBLE_EQ (layer.u1, 0.875);
        }
        else
        {
            // Compared exactly and not within a tolerance: the layers of the unmoved notes must be
            // left as they were.
            EXPECT_EQ (layer.u0, before[(size_t) i].ExprLayer[0].u0);
            EXPECT_EQ (layer.XG.size (), before[(size_t) i].ExprLayer[0].XG.size ());
        }
    }
}

TEST (LayerRefit, PhraseGroupWithZeroLengthMembersStaysFinite)
{
    struct Case
    {
        const char* what;
        std::vector<double> lengths;
    };

    const Case cases[] = {
        {"first member without length", {0, 1, 1, 1}},
        {"every member without length", {0, 0, 0, 0}},
        {"a tiny member first", {1e-12, 1, 1, 1}},
    };

    for (const auto& c : cases)
    {
        std::vector<NoteData> notes;

        for (int i = 0; i < 4; ++i)
            notes.push_back (phraseNote (i, c.lengths[(size_t) i], i, 4));

        NoteSequence seq;
        seq.setNotes (notes);
        const auto after = seq.getNotesCopy ();

        for (int i = 0; i < 4; ++i)
        {
            const auto& layer = after[(size_t) i].ExprLayer[0];

            for (const double v : {layer.pa, layer.pl, layer.u0, layer.u1, layer.h0, layer.h1})
                EXPECT_TRUE (std::isfinite (v)) << c.what << ", member " << i;

            // Holds even when every member has length 0, so a division by pl stays finite.
            EXPECT_GT (layer.pl, 1e-9) << c.what;

            // Picks the members of length 1; those of length 0 or 1e-12 are only required to have
            // finite values.
            if (c.lengths[(size_t) i] > 0.5)
            {
                EXPECT_DOUBLE_EQ (layer.u0, i / 4.0) << c.what << ": the others keep their parts";
                EXPECT_DOUBLE_EQ (layer.u1, (i + 1) / 4.0) << c.what;
            }
        }
    }
}

TEST (LayerRefit, PitchPlaceGroupFollowsARetunedNote)
{
    NoteSequence seq;
    std::vector<NoteData> notes;
    const int pitches[] = {60, 64, 67};

    for (int i = 0; i < 3; ++i)
    {
        NoteData n;
        n.nn = pitches[i];
        n.start = i;
        ExpressionLayer layer;
        layer.g = 2;
        layer.sp = 2;
        layer.u0 = layer.u1 = (pitches[i] - 60) / 7.0;
        layer.XS = {ap (0, -1), ap (1, 1)};
        n.ExprLayer.push_back (layer);
        notes.push_back (n);
    }

    seq.setNotes (notes);
    EXPECT_EQ (seq.getNotesCopy ()[2].ExprLayer[0].kp, 67.0);

    {
        NoteSequence::ScopedEdit edit (seq);
        // Raising the top note from 67 to 72 widens the range from 7 to 12 semitones, so the
        // middle note changes as well, from 4/7 to 4/12, though it wasn't edited.
        edit.editNote (2).nn = 72;
        edit.publish ();
    }

    const auto after = seq.getNotesCopy ();
    EXPECT_DOUBLE_EQ (after[0].ExprLayer[0].u0, 0.0);
    EXPECT_DOUBLE_EQ (after[1].ExprLayer[0].u0, 4.0 / 12.0);
    EXPECT_DOUBLE_EQ (after[2].ExprLayer[0].u0, 1.0);
    EXPECT_EQ (after[2].ExprLayer[0].kp, 72.0);
}

TEST (NotePositions, TriadByPitchAndByOrder)
{
    std::vector<NoteData> triad;

    for (const int p : {60, 64, 67})
    {
        NoteData n;
        n.nn = p;
        // The id equals the pitch, so the returned map, which is keyed by id, can be looked up by
        // pitch below.
        n.id = p;
        triad.push_back (n);
    }

    const auto byPitch = notePositionsInSelection (triad, false, false);
    EXPECT_DOUBLE_EQ (byPitch.at (60), 0.0);
    EXPECT_DOUBLE_EQ (byPitch.at (64), 4.0 / 7.0);
    EXPECT_DOUBLE_EQ (byPitch.at (67), 1.0);

    const auto byOrder = notePositionsInSelection (triad, true, false);
    EXPECT_DOUBLE_EQ (byOrder.at (60), 0.0);
    EXPECT_DOUBLE_EQ (byOrder.at (64), 0.5);
    EXPECT_DOUBLE_EQ (byOrder.at (67), 1.0);

    // A single note has no range to be placed in and gets the middle, 0.5.
    EXPECT_DOUBLE_EQ (notePositionsInSelection ({triad[1]}, false, false).at (64), 0.5);

    // Chords separately: a second chord a beat later is placed on its own.
    auto two = triad;
    NoteData later = triad[0];
    later.start = 1.0;
    later.id = 99;
    two.push_back (later);
    // Placed together with the triad, pitch 60 would be the lowest and get 0. As the only note of
    // its own chord it gets 0.5.
    EXPECT_DOUBLE_EQ (notePositionsInSelection (two, false, true).at (99), 0.5);
}

TEST (NoteIdRemapper, CopiesShareNewKeysAndGroups)
{
    NoteSequence seq;
    NoteData existing;
    existing.jik = 3;
    ExpressionLayer plain;
    plain.g = 4;
    plain.sp = 0;
    plain.XS = {ap (0, 0), ap (1, 1)};
    existing.ExprLayer.push_back (plain);
    seq.addNote (existing);

    NoteData a = existing;
    a.jik = 3;
    ExpressionLayer phrase;
    phrase.g = 6;
    phrase.sp = 1;
    a.ExprLayer.push_back (phrase);
    NoteData b;
    b.jif = 3;
    ExpressionLayer otherPlain = plain;
    otherPlain.g = 7;
    otherPlain.dp = 0.5;
    b.ExprLayer = {phrase, otherPlain};

    // One remapper has to serve all the copies of a paste, because it remembers which new key or
    // group each old one was given. The sequence already uses key 3 and group 4, so new ones start
    // above those.
    NoteIdRemapper remapper (seq);
    remapper.apply (a);
    remapper.apply (b);

    EXPECT_GT (a.jik, 3);
    EXPECT_EQ (b.jif, a.jik) << "the copies stay tuned to each other";
    EXPECT_EQ (a.ExprLayer[0].g, 4) << "an identical layer exists: the copy joins its group";
    EXPECT_EQ (a.ExprLayer[1].g, 5) << "a phrase layer always gets a new group above every group in use";
    EXPECT_EQ (b.ExprLayer[0].g, a.ExprLayer[1].g) << "one old group, one new group";
    // otherPlain differs from the stored layer in dp, so it can't join group 4. Group 5 went to
    // the phrase layer, which leaves 6.
    EXPECT_EQ (b.ExprLayer[1].g, 6) << "no identical layer: a new group";
}
