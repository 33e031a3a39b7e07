/*
 * Checks the engine's debug log: how marker files on the desktop switch it on and off, what
 * MidiEngine writes to it, and what happens when its file cannot be created. The fixture points
 * the home folder at a temporary one, from which both the log folder and the desktop follow. The
 * log itself is a single stream shared by the tests and the engine, so each test must leave it
 * closed.
 */
#include "processor/EngineDebugLog.h"
#include "processor/MidiEngine.h"
#include "tests/processor/EngineTestSupport.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
class EngineDebugLogFixture : public ::testing::Test
{
protected:
    // Must stay the first member: members are initialised in order of declaration, and both
    // folders below depend on the temporary home.
    quirkstave::test::TempHome home;
    juce::File appData = home.path().getChildFile (".config/Corvantis/Quirkstave");
    juce::File desktop = engineDebugLogDesktopFolder();
    EngineDebugLog& log = engineDebugLogStream();

    void TearDown() override
    {
        // Runs before the members are destroyed, so a test that stops halfway still closes the log
        // while its folder exists, and the next test starts with it off.
        if (log.isEnabled())
            log.close();
    }

    juce::StringArray lines() const
    {
        juce::StringArray out;
        appData.getChildFile ("mpe_record.log").readLines (out);
        // Blank lines are dropped so that counts and indices refer to entries alone.
        out.removeEmptyStrings();
        return out;
    }
};
} // namespace

TEST_F (EngineDebugLogFixture, DesktopIsTheXdgDesktopOfTheTemporaryHome)
{
    EXPECT_EQ (desktop, home.path().getChildFile ("Desktop"));
}

TEST_F (EngineDebugLogFixture, MarkerFilesSwitchTheLogOnAndOff)
{
    log.write ("before");
    EXPECT_FALSE (appData.getChildFile ("mpe_record.log").exists());

    desktop.getChildFile ("MPE_RECORD_LOG").createDirectory(); // a folder is no marker
    pollEngineDebugLogMarkers (desktop, appData);
    EXPECT_FALSE (log.isEnabled());
    desktop.getChildFile ("MPE_RECORD_LOG").deleteRecursively();

    desktop.getChildFile ("MPE_RECORD_LOG").create();
    // Polling uses the marker up: it opens the log and deletes the file, so one marker acts once.
    pollEngineDebugLogMarkers (desktop, appData);
    EXPECT_TRUE (log.isEnabled());
    EXPECT_FALSE (desktop.getChildFile ("MPE_RECORD_LOG").exists());

    log.write ("ENG hello");
    desktop.getChildFile ("MPE_RECORD_STOP").create();
    pollEngineDebugLogMarkers (desktop, appData);
    EXPECT_FALSE (log.isEnabled());
    EXPECT_FALSE (desktop.getChildFile ("MPE_RECORD_STOP").exists());
    log.write ("after");

    const auto written = lines();
    ASSERT_EQ (written.size(), 3);
    EXPECT_TRUE (written[0].endsWith ("ms  === MPE Record Log Started ==="));
    EXPECT_TRUE (written[1].endsWith ("ms  ENG hello"));
    EXPECT_TRUE (written[2].endsWith ("ms  === STOPPED ==="));
    // The text before the first "ms" is the time stamp and must be digits only.
    EXPECT_TRUE (written[1].upToFirstOccurrenceOf ("ms", false, false).containsOnly ("0123456789"));

    // Opening again starts a new file.
    openEngineDebugLog (appData);
    EXPECT_EQ (lines().size(), 1);
}

TEST_F (EngineDebugLogFixture, EngineTracesItsPathAndNoteOns)
{
    openEngineDebugLog (appData);
    MidiEngine engine;
    engine.prepare (48000.0, 512);
    std::vector<quirkstave::NoteData> notes { enginetest::note (7, 61, 0.1, 1.0), enginetest::note (8, 200, 0.1, 1.0) };
    juce::MidiBuffer out;
    // The note at beat 0.1 lies 0.1 / 0.25 of the way into 128 samples, at 51.2, logged as smp=51.
    // Key 200 is above MIDI's 127, so that note is skipped with a line of its own.
    engine.renderBlock (out, notes, 0.0, 0.25, 128, true);
    engine.renderBlock (out, notes, 0.25, 0.5, 128, true);
    log.close();

    const auto written = lines().joinIntoString ("\n");
    EXPECT_TRUE (written.contains ("ms  ENG path=MPE"));
    // Equal first and last positions mean a single occurrence. They would also match if the text
    // were absent, which the check above rules out.
    EXPECT_EQ (written.indexOf ("ENG path=MPE"), written.lastIndexOf ("ENG path=MPE")) << "once per second";
    EXPECT_TRUE (written.contains ("ENG note-on id=7 note=61 ch=2 smp=51 startBeat=0.1000 block=[0.0000,0.2500)"));
    EXPECT_TRUE (written.contains ("ENG skip-key id=8 note=200 skipped="));
}

TEST_F (EngineDebugLogFixture, UnwritableFolderLeavesTheLogOnButSilent)
{
    auto blocker = home.path().getChildFile ("blocked");
    blocker.create(); // a file where the folder should be
    openEngineDebugLog (blocker.getChildFile ("sub"));
    // The log counts as enabled even without a file, so write and close must both cope with having
    // nowhere to write.
    EXPECT_TRUE (log.isEnabled());
    log.write ("nothing");
    log.close();
    EXPECT_FALSE (blocker.getChildFile ("sub/mpe_record.log").exists());
}
