/*
 * Exercises how a NoteSequence hands snapshots of its notes and CC lanes to a reader while the
 * model goes on being edited. A single edit such as addNoteAt publishes at once, while edits in a
 * batch or a ScopedEdit wait for endBatch or publish. The reader takes a guard, reads through it
 * and releases it; a replaced snapshot stays on a retired list while a guard still holds it.
 * Playback slots are matched to a lane snapshot by its version. The last test puts these rules
 * together, with a publisher and a reader thread sharing one sequence.
 */
#include "model/NoteSequence.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace quirkstave;
using quirkstave::test::ap;

TEST (Publication, NewSequenceHasEmptySnapshots)
{
    // The two counters start apart: notes at version 0, lanes at 1.
    NoteSequence seq;
    auto notes = seq.acquirePublishedNotes ();
    ASSERT_TRUE (notes);
    EXPECT_EQ (notes.version (), 0u);
    EXPECT_TRUE (notes.notes ().pieces ().empty ());
    EXPECT_EQ (notes.playingStateNotes (), nullptr);

    auto lanes = seq.acquirePublishedCCLanes ();
    ASSERT_TRUE (lanes);
    EXPECT_EQ (lanes.version (), 1u);
    EXPECT_TRUE (lanes.lanes ().empty ());
}

TEST (Publication, RetiredListKeepsOnlyTheSnapshotInUse)
{
    NoteSequence seq;
    seq.addNoteAt (60, 0, 1);
    // Taken before the next two edits, so this guard pins the snapshot that holds one note.
    auto held = seq.acquirePublishedNotes ();
    const auto* first = held.get ();

    seq.addNoteAt (61, 1, 1);
    seq.addNoteAt (62, 2, 1);

    {
        // Two snapshots have been replaced by now, those with one and two notes. Only the first is
        // held, so the count is 1 and not 2.
        NoteSequence::ScopedEdit edit (seq);
        EXPECT_EQ (edit.getRetiredNotesCount (), 1u);
    }

    EXPECT_EQ (held.get (), first);
    EXPECT_EQ (held.notes ().pieces ().size (), 1u) << "the held snapshot is still readable";
    held.release ();
    EXPECT_FALSE (held);

    // Retired snapshots are cleared as part of a later publication, so one more edit follows the
    // release before the count is expected to be 0.
    seq.addNoteAt (63, 3, 1);
    NoteSequence::ScopedEdit edit (seq);
    EXPECT_EQ (edit.getRetiredNotesCount (), 0u);
}

TEST (Publication, PublishInsideABatchChangesNeitherVersionNorPointer)
{
    NoteSequence seq;
    seq.beginBatch ();
    seq.addNoteAt (60, 0, 1);

    auto guard = seq.acquirePublishedNotes ();
    EXPECT_EQ (guard.version (), 0u);
    EXPECT_TRUE (guard.notes ().pieces ().empty ());
    EXPECT_EQ (seq.getVersion (), 0u);
    guard.release ();

    // The batch ends as a single publication, which takes the version from 0 to 1.
    seq.endBatch ();
    EXPECT_EQ (seq.acquirePublishedNotes ().version (), 1u);
}

TEST (Publication, SnapshotsLeaveOutLayerDescriptionsOnly)
{
    NoteSequence seq;
    NoteData n;
    ExpressionLayer layer;
    layer.ln = 0;
    layer.XS = {ap (0, 0), ap (1, 1)};
    layer.XD = {ap (0, 1)};
    layer.XV = {ap (0, 1)};
    layer.XG = {test::pp (0, 0.2), test::pp (1, 0.4)};
    layer.generatedLength = 1.0;
    layer.ft = 0;
    n.ExprLayer.push_back (layer);
    const int id = seq.addNote (n);

    auto guard = seq.acquirePublishedNotes ();
    const auto& published = guard.notes ()[0].ExprLayer[0];
    EXPECT_TRUE (published.XS.empty () && published.XD.empty () && published.XV.empty ());
    EXPECT_EQ (published.XG.size (), 2u);
    guard.release ();

    NoteData stored;
    // The published copy drops XS, XD and XV but keeps XG, so code that needs the first three has
    // to read the note from the model.
    ASSERT_TRUE (seq.getNote (id, stored));
    EXPECT_EQ (stored.ExprLayer[0].XS.size (), 2u) << "the model keeps them";
}

TEST (Publication, AcquireAndReleaseNeverAllocate)
{
    NoteSequence seq;

    for (int i = 0; i < 10; ++i)
        seq.addNoteAt (60 + i, i, 1);

    seq.addCCLane (1, "Mod", 0);

    // Counting starts after the setup, which may allocate. The inner block ends before the count
    // is read, so the guards' destructors are covered too.
    test::AllocationScope scope;
    {
        auto notes = seq.acquirePublishedNotes ();
        double sum = 0;

        for (const auto& piece : notes.notes ().pieces ())
            sum += piece->start;

        auto lanes = seq.acquirePublishedCCLanes ();
        seq.syncPlaybackSlots (*lanes.get ());
        seq.resetPlaybackSlots ();
        // The starts are 0 to 9, which add up to 45.
        EXPECT_EQ (sum, 45.0);
    }
    EXPECT_EQ (scope.count (), 0u);
}

TEST (Publication, LanePlaybackSlotsCoverTheFirst1024Lanes)
{
    NoteSequence seq;
    seq.resetPlaybackSlots ();
    EXPECT_EQ (seq.getPlaybackSlotCount (), 0u);

    std::vector<CCAutomationLane> lanes (1500);

    for (int i = 0; i < 1500; ++i)
        lanes[(size_t) i].id = i + 1;

    seq.setCCLanes (std::move (lanes));
    auto guard = seq.acquirePublishedCCLanes ();
    seq.syncPlaybackSlots (*guard.get ());
    EXPECT_EQ (seq.getPlaybackSlotCount (), 1024u);
    EXPECT_EQ (seq.getPlaybackSlotsVersion (), guard.version ());
    // Ids are index + 1, so the last of the 1024 slots, index 1023, carries lane id 1024. Lanes
    // past that get no slot.
    EXPECT_EQ (seq.getPlaybackSlots ()[1023].laneId, 1024);
    EXPECT_EQ (seq.getPlaybackSlots ()[0].lastValue, -1);

    seq.getPlaybackSlots ()[5].lastValue = 99;
    seq.syncPlaybackSlots (*guard.get ());
    EXPECT_EQ (seq.getPlaybackSlots ()[5].lastValue, 99) << "same version: slots kept";
    seq.resetPlaybackSlots ();
    EXPECT_EQ (seq.getPlaybackSlots ()[5].lastValue, -1);
}

// One audio-like reader acquiring notes and lanes at 375 Hz against a 60 Hz publisher. Every
// snapshot is published with all its notes (and lanes) stamped with the snapshot's version, so a
// torn or freed snapshot shows as a mismatch, and as a report in sanitizer builds. The run length
// is QUIRKSTAVE_SOAK_SECONDS (2 by default; the soak runs it for 60).
TEST (Publication, ReaderNeverSeesATornSnapshotUnderContention)
{
    const char* env = std::getenv ("QUIRKSTAVE_SOAK_SECONDS");
    // Text that atof can't read gives 0 seconds; the publishing loop is then skipped and the check
    // for publications fails.
    const double seconds = env != nullptr ? std::atof (env) : 2.0;

    NoteSequence seq;

    for (int i = 0; i < 64; ++i)
        seq.addNoteAt (60, i * 0.25, 0.25);

    for (int i = 0; i < 8; ++i)
        seq.addCCLane (i, {}, i);

    std::size_t worstRetired = 0;

    auto publishStamped = [&]
    {
        NoteSequence::ScopedEdit edit (seq);
        // Stamps the version this edit is about to publish, folded into 1 to 100. At version 99
        // the next is 100, so vel is 100 % 100 + 1 = 1; the reader works out the same number from
        // the version it sees.
        const int vel = (int) ((seq.getVersion () + 1) % 100) + 1;

        for (int i = 0; i < edit.getNoteCount (); ++i)
            edit.editNote (i).vel = vel;

        edit.publish ();

        // Each lane edit counts one version, the publication one more.
        const int lanesStamp = (int) seq.getCCLanesVersion () + 8 + 1;

        for (int id = 1; id <= 8; ++id)
            edit.editCCLane (id)->auxIndex = lanesStamp;

        edit.republishCCLanes ();
        // Read while the edit is still open, straight after both publications, when a snapshot the
        // reader holds is still on the list.
        worstRetired = std::max ({worstRetired, edit.getRetiredNotesCount (), edit.getRetiredCCLanesCount ()});
    };

    // The setup notes and lanes carry no stamps, so a stamped version must be out before the
    // reader starts or it would count them as torn.
    publishStamped ();
    std::atomic<bool> running{true};
    std::atomic<long> reads{0}, torn{0}, versionsBackwards{0};
    std::atomic<std::size_t> readerAllocations{0};

    std::thread reader (
        [&]
        {
            std::uint64_t lastVersion = 0;
            const auto period = std::chrono::microseconds (1000000 / 375);
            // Wake-ups are scheduled from this fixed time and not from the end of each read, so
            // the reading time doesn't slow the rate.
            auto next = std::chrono::steady_clock::now ();

            while (running.load ())
            {
                {
                    test::AllocationScope scope;
                    auto guard = seq.acquirePublishedNotes ();
                    const auto v = guard.version ();
                    const int expected = (int) (v % 100) + 1;

                    for (const auto& piece : guard.notes ().pieces ())
                        if (piece->vel != expected || piece->id <= 0)
                            ++torn;

                    auto lanes = seq.acquirePublishedCCLanes ();
                    seq.syncPlaybackSlots (*lanes.get ());

                    for (const auto& lane : lanes.lanes ())
                        if (lane.auxIndex != (int) lanes.version ())
                            ++torn;

                    // The reader runs about six times per publication, so seeing the same version
                    // again is normal; only a lower one is counted.
                    if (v < lastVersion)
                        ++versionsBackwards;

                    lastVersion = v;
                    ++reads;
                    // Both guards are released before the count is read, so it covers a whole
                    // acquire, read and release cycle but not the sleep.
                    lanes.release ();
                    guard.release ();
                    readerAllocations += scope.count ();
                }

                next += period;
                std::this_thread::sleep_until (next);
            }
        });

    const auto end = std::chrono::steady_clock::now () + std::chrono::duration<double> (seconds);
    long publications = 0;

    while (std::chrono::steady_clock::now () < end)
    {
        publishStamped ();
        ++publications;
        std::this_thread::sleep_for (std::chrono::microseconds (1000000 / 60));
    }

    // Must come before the join, as the reader loops until it sees this. After the join the
    // counters are final.
    running = false;
    reader.join ();

    EXPECT_GT (publications, 0);
    EXPECT_GT (reads.load (), 0);
    EXPECT_EQ (torn.load (), 0);
    EXPECT_EQ (versionsBackwards.load (), 0);
    EXPECT_EQ (readerAllocations.load (), 0u);
    // The reader holds at most one snapshot of each kind, so neither retired list may grow past
    // one.
    EXPECT_LE (worstRetired, 1u);
    std::printf ("[ soak     ] %.0f s: %ld publications, %ld reads, %ld torn, worst retired list %zu\n", seconds,
                 publications, reads.load (), torn.load (), worstRetired);
}
