/*
 * Tests how expression layers are shared by groups of notes. The ExpressionScope tests work on
 * plain note vectors and check which notes a scope takes in and which window of the phrase each
 * gets. The SessionFixture tests go through a NoteSequence: open records the unshaped notes,
 * preview writes layers over them, and commitExpressionEdits then puts the notes back while
 * keeping what the user changed meanwhile. Removing, unlinking and baking a group are tested on
 * the same fixture.
 */
#include "tools/expression/ExpressionGroups.h"

#include "model/LayerBaking.h"
#include "tools/expression/ExpressionPresets.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
NoteData note (int pitch, double start, double length, int velocity = 100)
{
    NoteData n;
    n.nn = pitch;
    n.start = start;
    n.len = length;
    n.vel = velocity;
    return n;
}

// u0 and u1 are the note's window as fractions of the phrase, 0 at its start and 1 at its end.
ExpressionLayer groupLayer (int g, int lane, double u0, double u1)
{
    auto spec = defaultExpressionToolSpec (lane);
    auto layer = makeExpressionLayer (g, spec, u0, u1, 1.0, 0.0, 1.0);
    return layer;
}

// Two points that differ only in time make a level curve. With combine 0 it changes nothing and no
// layer is written; with combine 2 it replaces the lane and a layer is written.
ExpressionLayerSpec flatSpec (int lane, int combine)
{
    auto spec = defaultExpressionToolSpec (lane);
    spec.cb = combine;
    AutomationPoint a, b;
    a.t = 0.0, b.t = 1.0;
    spec.XS = std::vector<AutomationPoint>{a, b};
    return spec;
}

// Holds the sequence and the session that a test shapes. Call open after adding notes and before
// preview, which relies on the ids and the new group id stored there.
struct SessionFixture : ::testing::Test
{
    NoteSequence seq;
    ExpressionSessionNotes session;

    int add (NoteData n) { return seq.addNote (std::move (n)); }

    // Works in two passes: first it collects the groups that the chosen notes belong to, on any
    // lane, then it records the chosen notes and the other members of those groups.
    void open (const std::set<int>& ids)
    {
        session = {};
        session.noteIds = ids;
        const auto notes = seq.getNotesCopy ();
        std::set<int> groups;
        for (const auto& n : notes)
            if (ids.count (n.id) != 0)
                for (const auto& l : n.ExprLayer)
                    if (l.g > 0)
                        groups.insert (l.g);
        for (const auto& n : notes)
        {
            bool grouped = false;
            for (const auto& l : n.ExprLayer)
                grouped = grouped || groups.count (l.g) != 0;
            if (ids.count (n.id) != 0 || grouped)
                session.unshaped.push_back (n);
        }
        // Taken once when the session opens, so repeated previews write to the same new group.
        session.newGroupId = newExpressionGroupId (seq, notes);
    }

    ExpressionPreviewStatus preview (const ExpressionLayerSpec& spec)
    {
        return writeExpressionPreview (seq, session, spec, session.noteIds, seq.getNotesCopy ());
    }

    NoteData get (int id)
    {
        NoteData n;
        seq.getNote (id, n);
        return n;
    }
};
} // namespace

TEST (ExpressionScope, WithoutGroupTheWindowsSpanTheScopeNotes)
{
    std::vector<NoteData> notes{note (60, 0, 1), note (62, 2, 2)};
    notes[0].id = 1, notes[1].id = 2;
    const auto scope = computeExpressionScope (notes, {1, 2}, 0, 0, {}, false);
    EXPECT_EQ (scope.groupId, 0);
    ASSERT_EQ (scope.entries.size (), 2u);
    // The phrase runs from beat 0 to the end of the second note at beat 4. The first note
    // therefore ends at 1/4 and the second starts at 2/4.
    EXPECT_DOUBLE_EQ (scope.phraseLength, 4.0);
    EXPECT_DOUBLE_EQ (scope.entries[0].end, 0.25);
    EXPECT_DOUBLE_EQ (scope.entries[1].start, 0.5);
    EXPECT_DOUBLE_EQ (scope.entries[1].end, 1.0);
}

TEST (ExpressionScope, TwoGroupsMeanNoGroupAndACount)
{
    std::vector<NoteData> notes{note (60, 0, 1), note (62, 1, 1), note (64, 2, 1)};
    for (int i = 0; i < 3; ++i)
        notes[(size_t) i].id = i + 1;
    notes[0].ExprLayer.push_back (groupLayer (4, 0, 0, 1));
    notes[1].ExprLayer.push_back (groupLayer (5, 0, 0, 1));
    notes[2].ExprLayer.push_back (groupLayer (5, 0, 0, 1));
    // The chosen notes are in groups 4 and 5. The third note is in group 5 too, but without a
    // single common group the scope holds just the two chosen notes.
    const auto scope = computeExpressionScope (notes, {1, 2}, 0, 0, {}, false);
    EXPECT_EQ (scope.groupId, 0);
    EXPECT_EQ (scope.groupCount, 2);
    EXPECT_EQ (scope.entries.size (), 2u);
    // Another lane sees no group at all.
    EXPECT_EQ (computeExpressionScope (notes, {1, 2}, 1, 0, {}, false).groupCount, 0);
}

TEST (ExpressionScope, TimeLockedMembersFollowTheirNotesNoteLockedOnesKeepTheirWindow)
{
    // A stored phrase 0..4 beats; the second member moved half its length later.
    std::vector<NoteData> notes{note (60, 0, 2), note (62, 3, 2)};
    notes[0].id = 1, notes[1].id = 2;
    for (auto& n : notes)
    {
        auto l = groupLayer (3, 0, 0.0, 0.5);
        l.pa = 0.0, l.pl = 4.0;
        n.ExprLayer.push_back (l);
    }
    // Gives the second member the later half of the phrase, beats 2 to 4, although its note now
    // starts at beat 3.
    notes[1].ExprLayer[0].u0 = 0.5, notes[1].ExprLayer[0].u1 = 1.0;
    auto scope = computeExpressionScope (notes, {1}, 0, 0, {}, false);
    ASSERT_EQ (scope.groupId, 3);
    // Choosing one member brings in its whole group, and the two counts keep members and chosen
    // members apart.
    EXPECT_EQ (scope.memberCount, 2);
    EXPECT_EQ (scope.selectedMemberCount, 1);
    // The note covers beats 3 to 5 of a phrase stored as 4 beats long, so its window is 3/4 to
    // 5/4. A window may run past 1.
    EXPECT_DOUBLE_EQ (scope.entries[1].start, 0.75);
    EXPECT_DOUBLE_EQ (scope.entries[1].end, 1.25);

    // lk ties the window to the note, so the stored 0.5 to 1 stays although the note has moved.
    notes[1].ExprLayer[0].lk = true;
    scope = computeExpressionScope (notes, {1}, 0, 0, {}, false);
    EXPECT_DOUBLE_EQ (scope.entries[1].start, 0.5);
    EXPECT_DOUBLE_EQ (scope.entries[1].end, 1.0);
}

TEST (ExpressionScope, PlacesAcrossPitch)
{
    struct Case
    {
        std::vector<std::pair<int, double>> notes; // pitch, start
        bool byOrder, eachStack;
        std::vector<double> expected;
    };
    // By order, notes are spaced evenly: 60, 64 and 67 get 0, 0.5 and 1. By pitch, 62 lies at (62
    // - 60) / (67 - 60) = 2/7. A note alone in its stack gets the middle, 0.5. Starts 1/128 beat
    // apart still form one stack, while 1/32 apart makes two.
    const Case cases[] = {
        {{{60, 0.0}, {64, 0.0}, {67, 0.0}, {62, 4.0}}, true, true, {0.0, 0.5, 1.0, 0.5}},
        {{{60, 0.0}, {62, 0.0}, {67, 0.0}}, false, false, {0.0, 2.0 / 7.0, 1.0}},
        {{{60, 0.0}, {67, 1.0 / 128.0}}, true, true, {0.0, 1.0}}, // one stack
        {{{60, 0.0}, {67, 1.0 / 32.0}}, true, true, {0.5, 0.5}},  // two stacks
    };
    for (const auto& c : cases)
    {
        std::vector<NoteData> notes;
        std::set<int> ids;
        for (size_t i = 0; i < c.notes.size (); ++i)
        {
            notes.push_back (note (c.notes[i].first, c.notes[i].second, 1.0));
            notes.back ().id = (int) i + 1;
            ids.insert ((int) i + 1);
        }
        auto spec = defaultExpressionToolSpec (0);
        spec.sp = 2, spec.vo = c.byOrder, spec.pc = c.eachStack;
        const auto scope = fitScopeToPositions (computeExpressionScope (notes, ids, 0, 0, {}, false), notes, spec);
        for (size_t i = 0; i < c.expected.size (); ++i)
        {
            EXPECT_NEAR (scope.entries[i].start, c.expected[i], 1e-9) << i;
            // Across pitch a note has one place and no extent, so its window shrinks to a point.
            EXPECT_DOUBLE_EQ (scope.entries[i].start, scope.entries[i].end);
        }
    }
}

TEST_F (SessionFixture, ANeutralSpecWritesNothingReplaceWritesALayerOnePublicationEach)
{
    const int id = add (note (60, 0, 1));
    open ({id});
    auto before = seq.getVersion ();
    preview (flatSpec (0, 0));
    EXPECT_TRUE (get (id).ExprLayer.empty ());
    // The version rises by one even though no layer was written: a preview publishes exactly once
    // in either case.
    EXPECT_EQ (seq.getVersion (), before + 1);

    before = seq.getVersion ();
    preview (flatSpec (0, 2));
    ASSERT_EQ (get (id).ExprLayer.size (), 1u);
    EXPECT_EQ (get (id).ExprLayer[0].g, session.newGroupId);
    EXPECT_EQ (seq.getVersion (), before + 1);
    // Saving sees the note without the preview.
    EXPECT_TRUE (seq.getNoteWithoutPreview (get (id)).ExprLayer.empty ());

    // Ends the preview by putting the recorded note back, so the layer disappears.
    seq.commitExpressionEdits (session.unshaped, session.previewVelocity, session.previewGeometry);
    EXPECT_TRUE (get (id).ExprLayer.empty ());
}

TEST_F (SessionFixture, AVelocityPreviewKeepsTheOwnVelocityForSavingAndATypedOneSurvivesTheRestore)
{
    const int id = add (note (60, 0, 1, 90));
    open ({id});
    auto spec = defaultExpressionToolSpec (3);
    spec.cb = 0, spec.dp = 0.5;
    preview (spec);
    const auto shaped = get (id);
    ASSERT_EQ (shaped.ExprLayer.size (), 1u);
    // On the velocity lane the preview changes vel itself, so the layer keeps the note's own value
    // in ov. Without it, 90 could not be restored or saved.
    EXPECT_EQ (shaped.ExprLayer[0].ov, 90);
    EXPECT_EQ (shaped.vel, shaped.ExprLayer[0].velocityAtStart ());
    EXPECT_NE (shaped.vel, 90);
    EXPECT_EQ (seq.getNoteWithoutPreview (shaped).vel, 90);

    // The user types a velocity over the preview: the layer goes, the velocity stays.
    seq.setNoteVelocity (id, 40);
    seq.commitExpressionEdits (session.unshaped, session.previewVelocity, session.previewGeometry);
    EXPECT_EQ (get (id).vel, 40);
    EXPECT_TRUE (get (id).ExprLayer.empty ());
}

TEST_F (SessionFixture, ANoteMovedDuringThePreviewStaysMovedAfterTheRestore)
{
    const int id = add (note (60, 0, 1));
    open ({id});
    preview (flatSpec (0, 2));
    seq.setNoteSpan (id, 2.0, 1.0);
    seq.commitExpressionEdits (session.unshaped, session.previewVelocity, session.previewGeometry);
    EXPECT_DOUBLE_EQ (get (id).start, 2.0);
    EXPECT_TRUE (get (id).ExprLayer.empty ());
    // The commit also updates the session's own copy, so a later restore does not move the note
    // back to beat 0.
    EXPECT_DOUBLE_EQ (session.unshaped[0].start, 2.0);

    seq.removeNote (id);
    seq.commitExpressionEdits (session.unshaped, session.previewVelocity, session.previewGeometry);
    // A note deleted during the session is dropped from the record and not brought back.
    EXPECT_TRUE (session.unshaped.empty ());
}

TEST_F (SessionFixture, SelectingTwoGroupsMakesOneNewGroupAndLeavesTheOtherMembers)
{
    std::vector<int> ids;
    for (int i = 0; i < 4; ++i)
    {
        auto n = note (60 + i, i, 1);
        // Notes 0 and 1 form group 1, notes 2 and 3 group 2. One note of each is chosen below.
        n.ExprLayer.push_back (groupLayer (i < 2 ? 1 : 2, 0, 0, 1));
        ids.push_back (add (n));
    }
    open ({ids[0], ids[2]});
    EXPECT_EQ (session.unshaped.size (), 4u); // the whole of both groups
    const auto status = preview (flatSpec (0, 2));
    EXPECT_EQ (status.selectedGroupCount, 2);
    EXPECT_FALSE (status.inGroup);
    // The new layer takes the place of the old group's layer on this lane and is not stacked on
    // top of it.
    EXPECT_EQ (get (ids[0]).ExprLayer.size (), 1u);
    EXPECT_EQ (get (ids[0]).ExprLayer[0].g, session.newGroupId);
    EXPECT_EQ (get (ids[2]).ExprLayer[0].g, session.newGroupId);
    EXPECT_EQ (get (ids[1]).ExprLayer[0].g, 1);
    EXPECT_EQ (get (ids[3]).ExprLayer[0].g, 2);
}

TEST_F (SessionFixture, RemovingAVelocityGroupGivesBackTheOwnVelocity)
{
    auto n = note (60, 0, 1, 70);
    auto layer = groupLayer (6, 3, 0, 1);
    // The note sounds at 70 under the layer, but its own velocity is 90, and that is what must
    // return.
    layer.ov = 90;
    n.ExprLayer.push_back (layer);
    const int id = add (n);
    open ({id});
    const auto depth = seq.getUndoPushCount ();
    removeExpressionGroupLayers (seq, session, 6);
    EXPECT_EQ (get (id).vel, 90);
    EXPECT_TRUE (get (id).ExprLayer.empty ());
    // Removing a group is one undo step.
    EXPECT_EQ (seq.getUndoPushCount (), depth + 1);
}

TEST_F (SessionFixture, UnlinkAsksOnlyWhenRefittingChangesTheShape)
{
    struct Case
    {
        int span;
        bool changes;
    };
    for (const auto c : {Case{0, false}, Case{1, true}})
    {
        // Both cases share one fixture, so notes from the first must go before the second.
        seq.clear ();
        std::vector<NoteData> notes;
        auto spec = defaultExpressionToolSpec (0);
        spec.sp = c.span;
        for (int i = 0; i < 3; ++i)
        {
            auto n = note (60, i, 1);
            // The three notes take a third of the phrase each; the middle one has 1/3 to 2/3.
            n.ExprLayer.push_back (makeExpressionLayer (8, spec, i / 3.0, (i + 1) / 3.0, 1.0, 0.0, 1.0));
            add (n);
        }
        const auto all = seq.getNotesCopy ();
        // Alone, the middle note would get the window 0 to 1. With span 0 that leaves its shape as
        // it was, but with span 1 it would play a different part of the curve.
        EXPECT_EQ (unlinkWouldChangeShape (all, {all[1].id}, 8), c.changes) << c.span;
        // Only the middle note moves to group 9; its former neighbours stay in group 8.
        const auto unlinked = unlinkGroupNotes (seq, all, {all[1].id}, 8, 9, true);
        EXPECT_EQ (unlinked, std::set<int> ({all[1].id}));
        EXPECT_EQ (get (all[1].id).ExprLayer[0].g, 9);
        EXPECT_EQ (get (all[0].id).ExprLayer[0].g, 8);
    }
}

TEST_F (SessionFixture, BakeWritesTheShapeIntoTheLaneAndDropsTheGroup)
{
    const int id = add (note (60, 0, 1));
    open ({id});
    preview (flatSpec (0, 2));
    // The preview is taken back first, so the bake starts from the note's own lane and its undo
    // count is measured from a restored sequence.
    seq.commitExpressionEdits (session.unshaped, session.previewVelocity, session.previewGeometry);
    auto spec = flatSpec (0, 2);
    spec.dp = 1.0;
    const auto depth = seq.getUndoPushCount ();
    bakeExpressionScope (seq, session, spec);
    const auto baked = get (id);
    EXPECT_TRUE (baked.ExprLayer.empty ());
    EXPECT_TRUE (baked.prEd);
    ASSERT_FALSE (baked.PressP.empty ());
    // The expected value comes from rendering the same spec over the full window and reading its
    // middle, independent of the baked points.
    const double expected = layerValueAt (renderExpressionLayer (spec, 0.0, 1.0, 1.0, 0.0, 1.0), 0.5);
    EXPECT_NEAR (laneValueAt (baked.PressP, 0.5), expected, 1e-6);
    // However many notes and points it writes, the bake must add a single undo step.
    EXPECT_EQ (seq.getUndoPushCount (), depth + 1);
}
