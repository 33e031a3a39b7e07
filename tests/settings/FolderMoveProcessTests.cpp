/*
 * Checks that the folder move happens once when several processes or threads want it together, and
 * that a caller who cannot get the lock stays on the old folders. Each test gets a temporary home
 * and, where files must move, fills the old folders before starting helper processes that inherit
 * that home. Parent and helper keep step through a shared lock name, lines read from the helper's
 * output and a release file. The busy hook releases a holder only when a second caller is already
 * waiting, so the order of events does not depend on sleeps.
 */
#include "settings/FolderMove.h"
#include "settings/Folders.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>

using namespace quirkstave;

using quirkstave::test::TempHome;
using quirkstave::test::uniqueLockName;
using quirkstave::test::writeText;

namespace
{
/** The helper program as a second process; it inherits this process's HOME and XDG folders. */
class Helper
{
public:
    // Only standard output is piped back, since the tests read nothing else from the helper.
    explicit Helper (const juce::StringArray& args)
    {
        juce::StringArray command{QUIRKSTAVE_SETTINGS_HELPER};
        command.addArray (args);
        started = process.start (command, juce::ChildProcess::wantStdOut);
    }

    // Tells whether the launch succeeded; it stays true after the helper has exited.
    bool isRunning () const { return started; }

    // Reads one byte at a time so that nothing after the newline is consumed and readRest still
    // gets it. Blocks until a line is complete; if the output ends first, returns what came so
    // far, possibly an empty string.
    juce::String readLine ()
    {
        juce::String line;
        char c = 0;

        while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
            line << c;

        return line;
    }

    // Blocks until the helper closes its output, then waits up to 20 s for it to exit. A helper
    // waiting for a release file must be released first, or this call sits through its 60 s bound.
    juce::String readRest ()
    {
        const auto rest = process.readAllProcessOutput ();
        process.waitForProcessToFinish (20000);
        return rest;
    }

private:
    juce::ChildProcess process;
    bool started = false;
};

/** Sets the lock's busy hook for its lifetime. */
class BusyHook
{
public:
    explicit BusyHook (std::function<void ()> hook) { folder_move_detail::setLockBusyHook (std::move (hook)); }
    // The hooks capture test locals by reference, so each is declared after those locals and
    // cleared here before they go.
    ~BusyHook () { folder_move_detail::setLockBusyHook ({}); }
};

// Writes p0 up to p(files - 1), so the count in the new Presets folder shows whether all of them
// arrived. Callers create their TempHome first.
void fillOldAppData (int files)
{
    for (int i = 0; i < files; ++i)
        writeText (oldAppDataFolder ().getChildFile ("Presets/p" + juce::String (i) + ".qvlfop"),
                   "preset " + juce::String (i));
}
} // namespace

TEST (FolderMoveProcesses, SecondProcessWaitsThenFindsTheMarker)
{
    TempHome home;
    fillOldAppData (20);
    const auto lockName = uniqueLockName ("race");
    const auto release = home.path ().getChildFile ("release");

    Helper first ({"migrate-slow", lockName, release.getFullPathName ()});
    ASSERT_TRUE (first.isRunning ());
    // The helper prints this once it has the lock, so the call below is certain to meet a lock
    // already taken.
    ASSERT_EQ (first.readLine (), "locked");

    // The other process copies only once this one is waiting for it.
    int busy = 0;
    const BusyHook hook (
        [&]
        {
            ++busy;
            release.create ();
        });

    const auto result = migrateAppDataFolder ({lockName, 30000});

    // The hook runs once per wait, not once per retry.
    EXPECT_EQ (busy, 1);
    EXPECT_TRUE (result.usesMakerFolders);
    EXPECT_TRUE (result.foundMarkerLate) << "it waited and then found the other process's marker";
    EXPECT_FALSE (result.copied) << "the second process does not copy again";

    EXPECT_TRUE (first.readRest ().contains ("maker=1 copied=1"));
    EXPECT_EQ (appDataFolder ().getChildFile ("Presets").findChildFiles (juce::File::findFiles, false).size (), 20);
}

TEST (FolderMoveProcesses, ProcessesStartedTogetherCopyOnce)
{
    TempHome home;
    fillOldAppData (300);
    const auto lockName = uniqueLockName ("together");

    Helper a ({"migrate", lockName});
    Helper b ({"migrate", lockName});
    const auto result = migrateAppDataFolder ({lockName, 20000});
    const auto outputs = a.readRest () + b.readRest ();

    int copied = result.copied ? 1 : 0;

    for (const auto& line : juce::StringArray::fromLines (outputs))
        copied += line.contains ("copied=1") ? 1 : 0;

    EXPECT_EQ (copied, 1) << outputs;
    EXPECT_TRUE (result.usesMakerFolders);
    EXPECT_FALSE (outputs.contains ("maker=0")) << outputs;
    EXPECT_EQ (appDataFolder ().getChildFile ("Presets").findChildFiles (juce::File::findFiles, false).size (), 300);
}

TEST (FolderMoveProcesses, LockNotHadKeepsTheOldFolderForThisProcess)
{
    TempHome home;
    fillOldAppData (3);
    writeText (oldDocumentsFolder ().getChildFile ("song.qv"), "song");
    const auto lockName = uniqueLockName ("held");
    const auto release = home.path ().getChildFile ("release");

    // The holder keeps the lock until told, so every call below can only have given up by itself.
    Helper holder ({"hold", lockName, release.getFullPathName ()});
    ASSERT_EQ (holder.readLine (), "locked");

    // 300 ms is far below the 60 s the holder may wait, so the attempt ends by timeout.
    FolderMoveState state ({lockName, 300});
    EXPECT_FALSE (state.usesMakerFolders ());

    const auto documents = moveDocumentsFolder ({lockName, 300});
    EXPECT_TRUE (documents.lockTimedOut);
    EXPECT_TRUE (oldDocumentsFolder ().getChildFile ("song.qv").existsAsFile ());
    EXPECT_FALSE (appDataFolder ().getChildFile (".moved-from-old-folders").exists ());
    // -1 means the lock was not had, as distinct from 0 for nothing moved.
    EXPECT_EQ (moveOldDocumentsNow ({lockName, 100}), -1);

    ASSERT_TRUE (release.create ());
    // Reading to the end also waits for the holder to exit, so the lock is free before nextStart
    // tries.
    EXPECT_EQ (holder.readRest ().trim (), "released");
    EXPECT_FALSE (state.usesMakerFolders ()) << "the result is kept for the whole process";

    // A new state object stands for a new start of the program; the old one keeps its first
    // answer.
    FolderMoveState nextStart ({lockName, 300});
    EXPECT_TRUE (nextStart.usesMakerFolders ()) << "a later start tries again";
    EXPECT_TRUE (appDataFolder ().getChildFile (".moved-from-old-folders").existsAsFile ());
}

TEST (FolderMoveProcesses, SettingsPathOfAFreshProcess)
{
    TempHome home;
    const auto lockName = uniqueLockName ("paths");

    struct Case
    {
        // A null pointer leaves the variable alone, while an empty string sets it to empty.
        const char* isolate;
        const char* home;
        juce::String settings, suffix;
    };

    const auto config = home.path ().getFullPathName () + "/.config/Corvantis/";
    // Characters unfit for the suffix are dropped: "my test/2" loses its space and slash and gives
    // "-mytest2", while "!!!" has nothing left and gives no suffix. An empty HOME gives an empty
    // settings path.
    const Case cases[] = {
        {nullptr, nullptr, config + "Quirkstave/settings.json", ""},
        {"my test/2", nullptr, config + "Quirkstave-mytest2/settings.json", "-mytest2"},
        {"!!!", nullptr, config + "Quirkstave/settings.json", ""},
        {nullptr, "", "", ""},
    };

    const auto previousHome = home.path ().getFullPathName ();

    for (const auto& c : cases)
    {
        if (c.isolate != nullptr)
            ::setenv ("QUIRKSTAVE_ISOLATE", c.isolate, 1);

        if (c.home != nullptr)
            ::setenv ("HOME", c.home, 1);

        // The helper takes its environment at launch, so the variables are set before this line
        // and put back after it.
        Helper helper ({"paths", lockName});
        const auto output = helper.readRest ();
        ::unsetenv ("QUIRKSTAVE_ISOLATE");
        ::setenv ("HOME", previousHome.toRawUTF8 (), 1);

        // The newline makes the match reach the end of the value; without it an empty expected
        // path or suffix would match any output.
        EXPECT_TRUE (output.contains ("settings=" + c.settings + "\n")) << output;
        EXPECT_TRUE (output.contains ("suffix=" + c.suffix + "\n")) << output;

        if (c.settings.isNotEmpty ())
        {
            EXPECT_TRUE (juce::File (c.settings).getParentDirectory ().isDirectory ()) << c.settings;
        }
    }

    // With an empty HOME, a path built by plain joining would land in the root folder.
    EXPECT_FALSE (juce::File ("/settings.json").exists ());
}

TEST (FolderMoveProcesses, EachStartLoadsTheRecordOnce)
{
    TempHome home;
    const auto lockName = uniqueLockName ("instance");
    const auto file = home.path ().getChildFile (".config/Corvantis/Quirkstave/settings.json");

    // The helper prints the scale before storing the new one, so this run shows 100 and the next
    // shows 150.
    const auto first = Helper ({"instance", lockName, "150"}).readRest ();
    EXPECT_TRUE (first.contains ("file=" + file.getFullPathName () + "\n")) << first;
    EXPECT_TRUE (first.contains ("uiScale=100\n")) << first;

    const auto session =
        first.fromFirstOccurrenceOf ("session=", false, false).upToFirstOccurrenceOf ("\n", false, false);
    // A missing session line would leave an empty string and fail here.
    EXPECT_EQ (session.length (), 32);

    const auto second = Helper ({"instance", lockName}).readRest ();
    EXPECT_TRUE (second.contains ("session=" + session + "\n")) << "the next start keeps the installation's id";
    EXPECT_TRUE (second.contains ("uiScale=150\n")) << second;
}

// Threads of one process exclude each other like processes do, and a thread's release lets the
// next one in.
TEST (FolderMoveProcesses, ThreadsOfOneProcessExcludeEachOther)
{
    TempHome home;
    fillOldAppData (5);
    const FolderMoveLock lock{uniqueLockName ("threads"), 30000};

    std::promise<void> locked, release;
    auto releaseSignal = release.get_future ();

    std::thread holder (
        [&]
        {
            const ScopedFolderMoveLock held (lock);
            EXPECT_TRUE (held.isHeld ());
            locked.set_value ();
            releaseSignal.wait ();
        });

    locked.get_future ().wait ();
    // No hook is set yet, so these two short attempts time out without releasing the holder.
    EXPECT_EQ (moveOldDocumentsNow ({lock.name, 50}), -1) << "the other thread holds the lock";
    EXPECT_TRUE (migrateAppDataFolder ({lock.name, 50}).lockTimedOut);
    EXPECT_FALSE (appDataFolder ().getChildFile ("Presets").exists ());

    // Released only once this thread is waiting, so the move below must wait for the holder.
    int busy = 0;
    const BusyHook hook (
        [&]
        {
            // Setting a promise twice throws, so only the first call may release the holder.
            if (busy++ == 0)
                release.set_value ();
        });

    const auto result = migrateAppDataFolder (lock);
    holder.join ();

    EXPECT_EQ (busy, 1);
    EXPECT_TRUE (result.copied);
    EXPECT_EQ (appDataFolder ().getChildFile ("Presets").findChildFiles (juce::File::findFiles, false).size (), 5);
    // 0 rather than -1 shows that the lock is free again after the move, with no old documents to
    // move.
    EXPECT_EQ (moveOldDocumentsNow ({lock.name, 50}), 0);
}
