/*
 * Exercises the engine's debug log from its marker files to the lines on disk, inside a temporary
 * home folder. A poll opens or closes the log when it finds a marker. Ordinary threads write to
 * the file, while a thread inside an AudioThreadScope puts its lines in a queue that a later
 * drain, poll or close empties. Line counts are therefore taken after one of these, and include
 * the start line and, once the log is closed, the stop line. The log object is shared by all the
 * tests, so each one has to leave it closed.
 */
#include "engine/EngineDebugLog.h"
#include "engine/MidiEngine.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempHome.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace quirkstave;

/** The lock that guards the file, so a test can hold it while another thread writes. */
namespace quirkstave
{
struct EngineDebugLogTestAccess
{
    static std::mutex& fileMutex (EngineDebugLog& log) { return log.mutex; }
};
} // namespace quirkstave

namespace
{
// Members are initialised in the order they are declared, so the temporary home must come first:
// the two folders are worked out from it. It is also destroyed last.
class EngineDebugLogFixture : public ::testing::Test
{
protected:
    quirkstave::test::TempHome home;
    juce::File appData = home.path ().getChildFile (".config/Corvantis/Quirkstave");
    juce::File desktop = engineDebugLogDesktopFolder ();
    EngineDebugLog& log = engineDebugLogStream ();

    // This runs before the members are destroyed, so a log left open by a failed test lets go of
    // its file while the folder still exists, and the next test starts with the log off.
    void TearDown () override
    {
        if (log.isEnabled ())
            log.close ();
    }

    // Reads the file afresh on each call, so a result taken before a drain does not change
    // afterwards. Empty lines are left out, and a missing file gives an empty list.
    juce::StringArray lines () const
    {
        juce::StringArray out;
        appData.getChildFile ("mpe_record.log").readLines (out);
        out.removeEmptyStrings ();
        return out;
    }
};
} // namespace

TEST_F (EngineDebugLogFixture, DesktopIsTheXdgDesktopOfTheTemporaryHome)
{
    EXPECT_EQ (desktop, home.path ().getChildFile ("Desktop"));
}

TEST_F (EngineDebugLogFixture, MarkerFilesSwitchTheLogOnAndOff)
{
    // Writing while the log is off must not even create the file.
    log.write ("before");
    EXPECT_FALSE (appData.getChildFile ("mpe_record.log").exists ());

    desktop.getChildFile ("MPE_RECORD_LOG").createDirectory (); // a folder is no marker
    pollDebugLogTriggers (desktop, appData);
    EXPECT_FALSE (log.isEnabled ());
    desktop.getChildFile ("MPE_RECORD_LOG").deleteRecursively ();

    desktop.getChildFile ("MPE_RECORD_LOG").create ();
    pollDebugLogTriggers (desktop, appData);
    EXPECT_TRUE (log.isEnabled ());
    // The poll removes the marker it acted on. If it stayed, the next tick would find it and act
    // on it again.
    EXPECT_FALSE (desktop.getChildFile ("MPE_RECORD_LOG").exists ());

    log.write ("ENG hello");
    pollDebugLogTriggers (desktop, appData); // no marker: the tick only writes what waits
    // The start line and the one written above; the poll in between has added nothing of its own.
    EXPECT_EQ (lines ().size (), 2);
    EXPECT_TRUE (lines ()[1].endsWith ("ms  ENG hello"));

    desktop.getChildFile ("MPE_RECORD_STOP").create ();
    pollDebugLogTriggers (desktop, appData);
    EXPECT_FALSE (log.isEnabled ());
    EXPECT_FALSE (desktop.getChildFile ("MPE_RECORD_STOP").exists ());
    // The log is closed by now, so this line must be missing from the three counted below.
    log.write ("after");

    const auto written = lines ();
    ASSERT_EQ (written.size (), 3);
    EXPECT_EQ (written[0], "=== MPE Record Log Started ===");
    EXPECT_TRUE (written[1].endsWith ("ms  ENG hello"));
    EXPECT_EQ (written[2], "=== STOPPED ===");
    // What stands before "ms" is a whole number, without sign or decimal point.
    EXPECT_TRUE (written[1].upToFirstOccurrenceOf ("ms", false, false).containsOnly ("0123456789"));

    // Opening again starts a new file.
    openEngineDebugLog (appData);
    // Only the new start line is left, so opening replaces the old contents and does not append to
    // them.
    EXPECT_EQ (lines ().size (), 1);
}

TEST_F (EngineDebugLogFixture, EngineTracesItsPathAndNoteOnsWithoutAllocating)
{
    openEngineDebugLog (appData);
    MidiEngine engine;
    engine.prepare (48000.0, 512);
    // Both notes start at 0.1, which is sample 51 of the first block. Key 200 is no MIDI key, so
    // the second note should leave a skip line where the first leaves a note-on.
    std::vector<quirkstave::NoteData> notes{enginetest::note (7, 61, 0.1, 1.0), enginetest::note (8, 200, 0.1, 1.0)};
    juce::MidiBuffer out;
    out.ensureSize (4096);
    {
        // Without this scope the lines would take the direct way to the file, and the count below
        // would not be about the queue.
        const EngineDebugLog::AudioThreadScope audioThread;
        quirkstave::test::AllocationScope scope;
        engine.renderBlock (out, notes, 0.0, 0.25, 128, true);
        engine.renderBlock (out, notes, 0.25, 0.5, 128, true);
        EXPECT_EQ (scope.count (), 0u);
    }
    // Closing writes out what is queued, so it has to come before the file is read.
    log.close ();

    const auto written = lines ().joinIntoString ("\n");
    EXPECT_TRUE (written.contains ("ms  ENG path=MPE"));
    // Finding the same place from both ends means the text occurs once. The two blocks cover 256
    // samples, about 5 ms at 48 kHz, well within one second.
    EXPECT_EQ (written.indexOf ("ENG path=MPE"), written.lastIndexOf ("ENG path=MPE")) << "once per second";
    EXPECT_TRUE (written.contains ("ENG note-on id=7 note=61 ch=2 smp=51 startBeat=0.1000 block=[0.0000,0.2500)"));
    EXPECT_TRUE (written.contains ("ENG skip-key id=8 note=200 skipped="));
}

TEST_F (EngineDebugLogFixture, UnwritableFolderLeavesTheLogOnButSilent)
{
    auto blocker = home.path ().getChildFile ("blocked");
    blocker.create (); // a file where the folder should be
    // A folder cannot be made beneath a plain file, so opening the log file fails. Writing and
    // closing must still go through without a file.
    openEngineDebugLog (blocker.getChildFile ("sub"));
    EXPECT_TRUE (log.isEnabled ());
    log.write ("nothing");
    log.close ();
    EXPECT_FALSE (blocker.getChildFile ("sub/mpe_record.log").exists ());
}

TEST_F (EngineDebugLogFixture, AudioThreadWritesNeitherWaitForTheFileNorAllocate)
{
    openEngineDebugLog (appData);
    std::atomic<bool> done{false};
    // Starts at 1 so that the check for zero fails if the thread never stores its count.
    std::size_t allocations = 1;

    // Taken before the thread starts, so both writes happen while the file is locked.
    std::unique_lock<std::mutex> fileLock (EngineDebugLogTestAccess::fileMutex (log));
    std::thread audio (
        [&]
        {
            const EngineDebugLog::AudioThreadScope audioThread;
            quirkstave::test::AllocationScope scope;
            log.write ("ENG from the audio thread");
            log.writeFormatted ("ENG note-on id=%d startBeat=%.4f", 5, 0.25);
            allocations = scope.count ();
            done.store (true);
        });

    quirkstave::test::waitUntil ([&] { return done.load (); });

    EXPECT_TRUE (done.load ()) << "the writer waited for the lock the file is written under";
    // Unlocking comes before the join: a writer stuck on the lock can then finish, and the test
    // fails instead of hanging. The plain allocations variable is read only after the join, which
    // makes the thread's write visible.
    fileLock.unlock ();
    audio.join ();
    EXPECT_EQ (allocations, 0u);

    // Queued, not written, until the message thread drains.
    EXPECT_EQ (lines ().size (), 1);
    log.drain ();
    const auto written = lines ();
    ASSERT_EQ (written.size (), 3);
    EXPECT_TRUE (written[1].endsWith ("ms  ENG from the audio thread"));
    EXPECT_TRUE (written[2].endsWith ("ms  ENG note-on id=5 startBeat=0.2500"));
}

TEST_F (EngineDebugLogFixture, FullQueueDropsAndCountsLinesAndKeepsTheRestInOrder)
{
    openEngineDebugLog (appData);
    // The count is compared with its value at the start, because the log is shared and earlier
    // tests may have dropped lines.
    const auto droppedBefore = log.getDroppedLineCount ();
    const juce::String padding = juce::String::repeatedString ("x", 90);
    constexpr int written = 5000; // about twice what the queue holds

    {
        const EngineDebugLog::AudioThreadScope audioThread;
        for (int i = 0; i < written; ++i)
            log.writeFormatted ("ENG line %d %s", i, padding.toRawUTF8 ());
    }

    const auto dropped = (int) (log.getDroppedLineCount () - droppedBefore);
    // Some lines must be lost and some kept. The exact number depends on the size of the queue, so
    // it is left open.
    EXPECT_GT (dropped, 0);
    EXPECT_LT (dropped, written);

    log.drain ();
    // Written outside the audio scope, to show that the log carries on as usual after an overflow.
    log.write ("ENG after the drain");
    log.close ();

    const auto all = lines ();
    // The start line, the lines that fitted, then the one after the drain and the stop line.
    ASSERT_EQ (all.size (), 1 + (written - dropped) + 2);
    EXPECT_TRUE (all[all.size () - 2].endsWith ("ms  ENG after the drain"));

    // The lines that fitted are the first ones, in order, and whole.
    for (int i = 1; i <= written - dropped; ++i)
    {
        ASSERT_TRUE (all[i].contains ("ms  ENG line " + juce::String (i - 1) + " ")) << all[i];
        ASSERT_TRUE (all[i].endsWith (padding));
    }
}

// The audio thread's lines are as long as they are too, and several audio threads at once (two
// instances) lose none of them: each thread's lines come out whole and in its order.
TEST_F (EngineDebugLogFixture, AudioThreadLinesAreWholeAndNoneIsLostBetweenSeveralWriters)
{
    openEngineDebugLog (appData);
    const auto longText = "ENG " + juce::String::repeatedString ("y", 600);
    constexpr int threads = 4, perThread = 500;
    const auto droppedBefore = log.getDroppedLineCount ();
    std::atomic<int> ready{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back (
            [&, t]
            {
                const EngineDebugLog::AudioThreadScope audioThread;
                ready.fetch_add (1);
                // Each thread waits until all four have arrived, so that their writes really
                // overlap.
                while (ready.load () < threads)
                    std::this_thread::yield ();
                for (int i = 0; i < perThread; ++i)
                    log.writeFormatted ("ENG t=%d i=%d", t, i);
                if (t == 0)
                    log.write (longText.toRawUTF8 ());
            });
    for (auto& w : writers)
        w.join ();
    // Nothing here drains before the close, so the queue has to take all 2001 lines. A single drop
    // would upset the numbering checked below.
    EXPECT_EQ (log.getDroppedLineCount (), droppedBefore);
    log.close ();

    const auto all = lines ();
    ASSERT_EQ (all.size (), 1 + threads * perThread + 1 + 1);
    // The number expected next from each thread. Lines of different threads may mix freely, but
    // within one thread they must count up without a gap.
    int next[threads] = {};
    int longLines = 0;
    for (int i = 1; i < all.size () - 1; ++i)
    {
        // The long line has no thread number, so it is sorted out before the parsing below.
        if (all[i].endsWith ("ms  " + longText))
        {
            ++longLines;
            continue;
        }
        // For "ENG t=2 i=17" the body is "2 i=17": the part before the space gives thread 2, the
        // part after "i=" gives 17.
        const auto body = all[i].fromFirstOccurrenceOf ("ms  ENG t=", false, false);
        const int t = body.upToFirstOccurrenceOf (" ", false, false).getIntValue ();
        ASSERT_TRUE (t >= 0 && t < threads) << all[i];
        EXPECT_EQ (body.fromFirstOccurrenceOf ("i=", false, false).getIntValue (), next[t]++) << all[i];
    }
    EXPECT_EQ (longLines, 1);
}

// Writers on several threads at once (the audio threads of two instances, an export): every line
// reaches the file, one after another.
TEST_F (EngineDebugLogFixture, LinesFromSeveralThreadsAtOnceAllReachTheFile)
{
    // These threads open no AudioThreadScope, unlike those in the test before. The total is 4002:
    // 4000 lines plus start and stop.
    openEngineDebugLog (appData);
    constexpr int threads = 4, perThread = 1000;
    std::atomic<int> ready{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back (
            [&, t]
            {
                ready.fetch_add (1);
                while (ready.load () < threads)
                    std::this_thread::yield ();
                for (int i = 0; i < perThread; ++i)
                    log.writeFormatted ("ENG t=%d i=%d", t, i);
            });
    for (auto& w : writers)
        w.join ();
    log.close ();

    EXPECT_EQ (lines ().size (), 1 + threads * perThread + 1);
}

// With no editor open nothing polls the markers, and the lines still reach the file.
TEST_F (EngineDebugLogFixture, LinesWrittenWhileNothingPollsAllReachTheFile)
{
    openEngineDebugLog (appData);
    // Far more lines than the queue test shows it can hold, yet none may be lost, since an
    // ordinary thread does not depend on a drain.
    constexpr int written = 20000;
    for (int i = 0; i < written; ++i)
        log.writeFormatted ("ENG note-on id=%d note=60 ch=2 smp=0 startBeat=0.0000", i);
    log.close ();

    EXPECT_EQ (lines ().size (), 1 + written + 1);
}

// A line is written as long as it is.
TEST_F (EngineDebugLogFixture, ALongLineIsWrittenWhole)
{
    openEngineDebugLog (appData);
    const auto longText = "ENG " + juce::String::repeatedString ("y", 600);
    // Goes in through log, which takes a juce::String, so the 604 characters are checked on this
    // entry point too.
    log.log (longText);
    log.close ();

    const auto all = lines ();
    ASSERT_EQ (all.size (), 3);
    EXPECT_TRUE (all[1].endsWith ("ms  " + longText));
}

TEST_F (EngineDebugLogFixture, TheStartAndStopLinesAreWrittenAsTheyRead)
{
    desktop.getChildFile ("MPE_RECORD_LOG").create ();
    pollDebugLogTriggers (desktop, appData);
    ASSERT_TRUE (log.isEnabled ());
    desktop.getChildFile ("MPE_RECORD_STOP").create ();
    pollDebugLogTriggers (desktop, appData);
    // Reads the raw text because lines () hides line ends; here the newline after each of the two
    // lines counts, as does the lack of a time stamp.
    const auto text = appData.getChildFile ("mpe_record.log").loadFileAsString ();
    EXPECT_TRUE (text.startsWith ("=== MPE Record Log Started ===\n")) << text;
    EXPECT_TRUE (text.endsWith ("=== STOPPED ===\n")) << text;
}
