/*
 * Checks how a user's settings and documents are carried from the old folders to the new ones,
 * with real files, links, pipes and locks on disk. The tests build up from the lock between two
 * movers, over the rules for names and links and the copying of trees, to the two complete moves.
 * Settings are copied and their old folder stays, while documents are moved and the emptied old
 * folder goes; both leave a marker file in the app data folder. TempHome comes first wherever it
 * is used, because folder paths follow HOME at the time of the call.
 */
#include "settings/FolderMove.h"
#include "settings/Folders.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace quirkstave;

using quirkstave::test::allNames;
using quirkstave::test::FileSizeLimit;
using quirkstave::test::TempHome;
using quirkstave::test::uniqueLockName;
using quirkstave::test::writeText;

namespace
{
// The parent is created first because symlink() fails when it is missing; the target itself may be
// missing. ASSERT_EQ returns from this helper only, so after a failure the calling test goes on
// with the failure recorded.
void link (const juce::File& target, const juce::File& linkFile)
{
    linkFile.getParentDirectory ().createDirectory ();
    ASSERT_EQ (::symlink (target.getFullPathName ().toRawUTF8 (), linkFile.getFullPathName ().toRawUTF8 ()), 0);
}

// Holders that must contend need the same name, so a test keeps one result and hands it to each of
// them. The second value is the wait in milliseconds.
FolderMoveLock testLock ()
{
    return {uniqueLockName ("move"), 2000};
}
} // namespace

TEST (FolderMoveLocks, TestsNeverTakeTheUsersLock)
{
    EXPECT_TRUE (folderMoveLock ().name.startsWith ("QuirkstaveTest-process-"));
    EXPECT_EQ (folderMoveLock ().timeoutMs, 15000);
}

TEST (FolderMoveLocks, TwoHoldersInOneProcessExcludeEachOther)
{
    const auto lock = testLock ();
    // Construction opens the lock file and tryEnter () takes the lock, so several objects can
    // exist for one lock while at most one holds it.
    FolderMoveFileLock a (lock), b (lock);

    ASSERT_TRUE (a.tryEnter ());
    EXPECT_FALSE (b.tryEnter ());

    {
        // c fails to enter and is then destroyed while a still holds the lock. With POSIX record
        // locks from fcntl (F_SETLK) the process would lose its lock as soon as any of its
        // descriptors for the file is closed, and b would get in below.
        FolderMoveFileLock c (lock);
        EXPECT_FALSE (c.tryEnter ());
    }

    EXPECT_FALSE (b.tryEnter ()) << "closing another holder's file keeps the lock";
    a.exit ();
    EXPECT_TRUE (b.tryEnter ());

    struct stat info
    {
    };
    ASSERT_EQ (::stat (folderMoveLockFile (lock).getFullPathName ().toRawUTF8 (), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    EXPECT_EQ (info.st_uid, ::getuid ());
}

// The lock lives in the program's own folder of the user, where every process of that user looks:
// nothing is written to the folders that all users share.
TEST (FolderMoveLocks, TheLockFileIsInTheProgramsOwnFolder)
{
    TempHome home;
    // Counts matching entries directly in a folder, without descending. The totals before and
    // after are compared, not expected to be zero, because other processes may have left matching
    // names in these shared folders.
    const auto shared = [] (const char* folder)
    { return juce::File (folder).findChildFiles (juce::File::findFilesAndDirectories, false, "*QuirkstaveFolders*"); };
    const auto before = shared ("/var/tmp").size () + shared ("/tmp").size ();

    const FolderMoveLock lock{"CorvantisQuirkstaveFolders", 15000};
    EXPECT_EQ (folderMoveLockFile (lock), appDataFolder ().getChildFile (".CorvantisQuirkstaveFolders.lock"));
    {
        const ScopedFolderMoveLock held (lock);
        EXPECT_TRUE (held.isHeld ());
        EXPECT_TRUE (appDataFolder ().getChildFile (".CorvantisQuirkstaveFolders.lock").existsAsFile ());
    }
    EXPECT_EQ (shared ("/var/tmp").size () + shared ("/tmp").size (), before);
    EXPECT_TRUE (appDataFolder ().isAChildOf (home.path ()));

    // Without a usable home folder there is no lock file, so no lock, rather than one in "/".
    const juce::String home_ = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    ::setenv ("HOME", "relative/home", 1);
    // An empty juce::File stands for no lock file, and a lock on it cannot be entered. These are
    // EXPECT checks, which let the test go on after a failure, so HOME is put back in either case.
    EXPECT_EQ (folderMoveLockFile (lock), juce::File ());
    EXPECT_FALSE (FolderMoveFileLock (lock).tryEnter ());
    ::setenv ("HOME", home_.toRawUTF8 (), 1);
}

// Both obstacles must end in a refusal that callers can tell from an empty move: lockTimedOut is
// set, or the count is -1 and not 0, and the old song stays where it is.
TEST (FolderMoveLocks, ALockFileThatCannotBeOpenedIsNotHad)
{
    TempHome home;
    writeText (oldDocumentsFolder ().getChildFile ("song.qv"), "song");
    writeText (home.path ().getChildFile ("elsewhere.txt"), "");

    for (const char* what : {"a folder", "a link"})
    {
        const FolderMoveLock lock{uniqueLockName ("unopenable"), 0};
        const auto file = folderMoveLockFile (lock);

        if (juce::String (what) == "a folder")
            ASSERT_TRUE (file.createDirectory ());
        else
            link (home.path ().getChildFile ("elsewhere.txt"), file);

        EXPECT_FALSE (ScopedFolderMoveLock (lock).isHeld ()) << what;
        EXPECT_FALSE (FolderMoveFileLock (lock).tryEnter ()) << what;
        EXPECT_TRUE (moveDocumentsFolder (lock).lockTimedOut) << what;
        EXPECT_EQ (moveOldDocumentsNow (lock), -1) << what;
        EXPECT_TRUE (oldDocumentsFolder ().getChildFile ("song.qv").existsAsFile ()) << what;

        ::rmdir (file.getFullPathName ().toRawUTF8 ());
        ::unlink (file.getFullPathName ().toRawUTF8 ());
    }
}

// Processes of one user start together (a host loading several instances): the first start's
// folder is made by whichever gets there first, and none of them may take that for a failure.
// Threads of one process race mkdir alike, and far more often than a test's processes.
TEST (FolderMoveLocks, StartsThatMakeTheFolderTogetherAllOpenTheLock)
{
    TempHome home;
    const FolderMoveLock lock{uniqueLockName ("together"), 0};
    constexpr int starts = 8;

    for (int round = 0; round < 40; ++round)
    {
        appDataFolder ().deleteRecursively ();
        std::promise<void> go;
        // The threads block on this signal until all are launched, so they reach the constructor
        // close together. Each captures its own copy of the shared_future, as concurrent waits
        // need.
        const auto goSignal = go.get_future ().share ();
        std::vector<std::future<bool>> opened;

        // std::launch::async forces real threads; a deferred call would run inside get (), one
        // after the other, and nothing would race.
        for (int i = 0; i < starts; ++i)
            opened.push_back (std::async (std::launch::async,
                                          [&, goSignal]
                                          {
                                              goSignal.wait ();
                                              return FolderMoveFileLock (lock).isOpen ();
                                          }));

        go.set_value ();
        int open = 0;

        for (auto& f : opened)
            open += f.get () ? 1 : 0;

        ASSERT_EQ (open, starts) << "round " << round;
    }
}

TEST (FolderMove, NamesLeftBehindAndJunk)
{
    // The verdict depends on the name alone, as the test does not create /x. Case counts for
    // AgentFrames, MOVED.txt and settings.json.bak, so another spelling migrates, but not for the
    // ending .log: DEBUG.LOG stays behind too. The .log must be the ending, so log.txt migrates,
    // while settings.json.bak is a prefix that also covers settings.json.bak7.
    const std::pair<const char*, bool> migratable[] = {
        {"settings.json", true},
        {"AgentPreviews", false},
        {"AgentFrames", false},
        {"agentframes", true},
        {"debug.log", false},
        {"DEBUG.LOG", false},
        {"log.txt", true},
        {"settings.json.bak", false},
        {"settings.json.bak7", false},
        {"Settings.json.bak", true},
        {"perf-trace.txt", false},
        {"window-report.txt", false},
        {"follow-canvas-log.txt", false},
        {"fresh-user-1", false},
        {"MOVED.txt", false},
        {"moved.txt", true},
        {".hidden", true},
    };

    for (const auto& [name, expected] : migratable)
        EXPECT_EQ (isMigratableFile (juce::File ("/x").getChildFile (name)), expected) << name;

    // Case counts here as well, so thumbs.db is treated as a file of the user.
    for (const auto& [name, junk] : {std::pair<const char*, bool>{".DS_Store", true},
                                     {"desktop.ini", true},
                                     {"Thumbs.db", true},
                                     {"thumbs.db", false},
                                     {"Desktop.ini", false}})
        EXPECT_EQ (isSystemJunkFile (juce::File ("/x").getChildFile (name)), junk) << name;
}

TEST (FolderMove, LinksAreSeenWithoutFollowing)
{
    TempHome home;
    const auto root = home.path ();
    writeText (root.getChildFile ("file.txt"), "x");
    link (root.getChildFile ("Documents"), root.getChildFile ("folder-link"));
    // A check that follows links would see nothing here, because the target does not exist; the
    // link itself must be examined.
    link (root.getChildFile ("missing"), root.getChildFile ("dangling"));

    EXPECT_TRUE (isSymlinkOrJunction (root.getChildFile ("folder-link")));
    EXPECT_TRUE (isSymlinkOrJunction (root.getChildFile ("dangling")));
    EXPECT_FALSE (isSymlinkOrJunction (root.getChildFile ("file.txt")));
    EXPECT_FALSE (isSymlinkOrJunction (root.getChildFile ("Documents")));
    EXPECT_FALSE (isSymlinkOrJunction (root.getChildFile ("nothing")));
    EXPECT_FALSE (isSymlinkOrJunction (juce::File ()));
}

TEST (FolderMove, CopyTreeSkipsLinksExcludedNamesAndExistingFiles)
{
    TempHome home;
    const auto from = home.path ().getChildFile ("old");
    const auto to = home.path ().getChildFile ("new");
    const auto outside = home.path ().getChildFile ("outside");
    writeText (outside.getChildFile ("secret.txt"), "not ours");

    // Of these nine top-level entries six have names that stay behind: Foo.LOG,
    // settings.json.bak3, fresh-user-1, AgentFrames, MOVED.txt and perf-trace.txt. Each file holds
    // its own relative name, so the content shows which file arrived.
    for (const char* name : {"a.txt", "sub/b.txt", ".hidden", "Foo.LOG", "settings.json.bak3", "fresh-user-1",
                             "AgentFrames/frame.png", "MOVED.txt", "perf-trace.txt"})
        writeText (from.getChildFile (name), name);

    link (outside, from.getChildFile ("linked-folder"));
    link (outside.getChildFile ("secret.txt"), from.getChildFile ("linked-file.txt"));
    writeText (to.getChildFile ("a.txt"), "newer");

    EXPECT_TRUE (copyFolderTree (from, to));
    EXPECT_EQ (allNames (to).joinIntoString (","), ".hidden,a.txt,sub");
    EXPECT_EQ (to.getChildFile ("a.txt").loadFileAsString (), "newer") << "an existing file is never overwritten";
    EXPECT_EQ (to.getChildFile ("sub/b.txt").loadFileAsString (), "sub/b.txt");
    // allNames () lists one level, hidden names included: nine entries and two links make 11, with
    // sub and AgentFrames counted once each.
    EXPECT_EQ (allNames (from).size (), 11) << "the old folder stays as it was";
}

// Opening a pipe for reading waits for a writer, so a copy that opened one would never end; a
// socket looks like a folder to a plain mode test.
TEST (FolderMove, CopyTreeLeavesPipesAndSocketsBehind)
{
    TempHome home;
    const auto from = home.path ().getChildFile ("old");
    const auto to = home.path ().getChildFile ("new");
    writeText (from.getChildFile ("a.txt"), "a");
    const auto fifo = from.getChildFile ("pipe");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName ().toRawUTF8 (), 0600), 0);

    // S_IFSOCK is 0140000 and contains the bit of S_IFDIR, 0040000, so mode & S_IFDIR is nonzero
    // for a socket; the whole type field has to be compared, as S_ISDIR does.
    const int socketFd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE (socketFd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto socketPath = from.getChildFile ("socket").getFullPathName ().toStdString ();
    // sun_path is a short fixed array. Strictly less than its size leaves room for the terminating
    // zero that strcpy adds, so a long temporary path fails here and does not overrun the array.
    ASSERT_LT (socketPath.size (), sizeof (address.sun_path));
    std::strcpy (address.sun_path, socketPath.c_str ());
    ASSERT_EQ (::bind (socketFd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);

    // The copy runs in its own thread so that this one can time it. The future of std::async waits
    // in its destructor until the copy ends, so giving up would hang as well; the guard has to
    // release the copy.
    auto copy = std::async (std::launch::async, [&] { return copyFolderTree (from, to); });

    // Only a guard against a hang: a copy that opened the pipe is let go with an end of file.
    if (copy.wait_for (std::chrono::seconds (30)) != std::future_status::ready)
    {
        ADD_FAILURE () << "the copy opened the pipe";
        ::close (::open (fifo.getFullPathName ().toRawUTF8 (), O_WRONLY));
    }

    EXPECT_TRUE (copy.get ());
    ::close (socketFd);
    EXPECT_EQ (allNames (to).joinIntoString (","), "a.txt");
}

TEST (FolderMove, CopyFileSafelyLeavesNothingHalfWritten)
{
    TempHome home;
    const auto source = home.path ().getChildFile ("big.bin");
    juce::MemoryBlock data (300000);

    // 7 is odd, so i * 7 runs through all 256 byte values, zero included, and a copy that stops at
    // a zero byte would show.
    for (size_t i = 0; i < data.getSize (); ++i)
        data[i] = (char) (i * 7);

    ASSERT_TRUE (source.replaceWithData (data.getData (), data.getSize ()));
    const auto folder = home.path ().getChildFile ("copies");
    folder.createDirectory ();

    EXPECT_TRUE (copyFileSafely (source, folder.getChildFile ("ok.bin")));
    juce::MemoryBlock copied;
    folder.getChildFile ("ok.bin").loadFileAsData (copied);
    EXPECT_EQ (copied, data);

    bool result = true;
    {
        FileSizeLimit limit (1000);
        // The source has 300000 bytes and the limit is 1000, so writing cannot finish, and
        // whatever was begun must be gone afterwards.
        result = copyFileSafely (source, folder.getChildFile ("cut.bin"));
    }

    EXPECT_FALSE (result);
    EXPECT_EQ (allNames (folder).joinIntoString (","), "ok.bin") << "no partial target and no temporary file";
}

TEST (FolderMove, ClashingNamesArriveFromTheOldFolder)
{
    TempHome home;

    struct Case
    {
        juce::StringArray existing;
        const char* arrives;
    };

    // A taken name first gets the suffix for the old folder, then a counter from 2 upwards, placed
    // before the extension. In the last row three names are taken, (2) among them, so song.qv
    // arrives with (3).
    const Case cases[] = {
        {{}, "song.qv"},
        {{"song.qv"}, "song (from old folder).qv"},
        {{"song.qv", "song (from old folder).qv"}, "song (from old folder)(2).qv"},
        {{"song.qv", "song (from old folder).qv", "song (from old folder)(2).qv"}, "song (from old folder)(3).qv"},
    };

    for (const auto& c : cases)
    {
        const auto from = home.path ().getChildFile ("from");
        const auto to = home.path ().getChildFile ("to");
        from.deleteRecursively ();
        to.deleteRecursively ();
        to.createDirectory ();
        writeText (from.getChildFile ("song.qv"), "old");

        for (const auto& name : c.existing)
            writeText (to.getChildFile (name), "new");

        EXPECT_EQ (moveFolderContents (from, to), 1);
        EXPECT_EQ (to.getChildFile (c.arrives).loadFileAsString (), "old") << c.arrives;
        EXPECT_EQ (to.getChildFile ("song.qv").loadFileAsString (), c.existing.isEmpty () ? "old" : "new");
        EXPECT_FALSE (from.exists ()) << "the emptied old folder is removed";
    }
}

TEST (FolderMove, MovingContentsIntoAnExistingFolder)
{
    TempHome home;
    const auto from = home.path ().getChildFile ("from");
    const auto to = home.path ().getChildFile ("to");
    const auto outside = home.path ().getChildFile ("outside");
    writeText (outside.getChildFile ("secret.txt"), "not ours");

    writeText (from.getChildFile ("a.qv"), "a");
    writeText (from.getChildFile ("Presets/p.qvlfop"), "p");
    writeText (from.getChildFile ("Presets/Thumbs.db"), "junk");
    writeText (from.getChildFile ("desktop.ini"), "junk");
    link (outside, from.getChildFile ("linked"));
    writeText (to.getChildFile ("Presets/q.qvlfop"), "q");

    // a.qv, Presets/p.qvlfop and linked make 3. Presets exists on both sides, so its contents are
    // merged and the folder itself does not count. The two junk files do not arrive, yet they do
    // not keep the old folder alive either.
    EXPECT_EQ (moveFolderContents (from, to), 3) << "two files and the link itself; junk is not counted";
    EXPECT_EQ (allNames (to).joinIntoString (","), "Presets,a.qv,linked");
    EXPECT_EQ (allNames (to.getChildFile ("Presets")).joinIntoString (","), "p.qvlfop,q.qvlfop");
    EXPECT_TRUE (isSymlinkOrJunction (to.getChildFile ("linked")));
    EXPECT_EQ (allNames (outside).joinIntoString (","), "secret.txt") << "the link's target is untouched";
    EXPECT_FALSE (from.exists ());
}

TEST (FolderMove, MovingIntoAMissingFolderInOneStep)
{
    TempHome home;
    const auto from = home.path ().getChildFile ("from");
    const auto to = home.path ().getChildFile ("deeper/to");
    writeText (from.getChildFile ("a.qv"), "a");
    writeText (from.getChildFile ("b/c.qv"), "c");
    writeText (from.getChildFile ("b/.DS_Store"), "junk");

    // Counts a.qv and b/c.qv; the folder b and the junk file add nothing. The missing parent of
    // the target, deeper, is created on the way.
    EXPECT_EQ (moveFolderContents (from, to), 2);
    EXPECT_FALSE (from.exists ());
    EXPECT_EQ (to.getChildFile ("b/c.qv").loadFileAsString (), "c");

    // A link as the source is moved itself, never followed.
    const auto linkSource = home.path ().getChildFile ("link-source");
    link (home.path ().getChildFile ("Documents"), linkSource);
    EXPECT_EQ (moveFolderContents (linkSource, home.path ().getChildFile ("moved-link")), 1);
    EXPECT_TRUE (isSymlinkOrJunction (home.path ().getChildFile ("moved-link")));
    EXPECT_EQ (moveFolderContents (home.path ().getChildFile ("moved-link"), to), 0) << "the target exists";
}

TEST (FolderMove, DeletingEmptyFolders)
{
    TempHome home;
    const auto junkOnly = home.path ().getChildFile ("junk-only");
    writeText (junkOnly.getChildFile ("desktop.ini"), "x");
    writeText (junkOnly.getChildFile ("sub/.DS_Store"), "x");
    deleteFolderIfEmpty (junkOnly);
    EXPECT_FALSE (junkOnly.exists ());

    const auto kept = home.path ().getChildFile ("kept");
    writeText (kept.getChildFile ("Thumbs.db"), "x");
    writeText (kept.getChildFile ("sub/real.qv"), "x");
    kept.getChildFile ("empty").createDirectory ();
    deleteFolderIfEmpty (kept);
    // A folder that stays is still tidied: Thumbs.db and the folder empty are gone, and only the
    // branch with real.qv is left.
    EXPECT_EQ (allNames (kept).joinIntoString (","), "sub");

    const auto linkToKept = home.path ().getChildFile ("link-to-kept");
    link (kept, linkToKept);
    deleteFolderIfEmpty (linkToKept);
    EXPECT_TRUE (isSymlinkOrJunction (linkToKept));
}

TEST (FolderMove, DocumentsMoveOnceWithMarkerAndNotice)
{
    TempHome home;
    writeText (oldDocumentsFolder ().getChildFile ("song.qv"), "old song");
    writeText (oldDocumentsFolder ().getChildFile ("desktop.ini"), "junk");
    writeText (oldTemplatesFolder ().getChildFile ("t.qvt"), "template");
    writeText (oldRecordingsFolder ().getChildFile ("take.wav"), "take");
    writeText (documentsFolder ().getChildFile ("song.qv"), "new song");

    const auto lock = testLock ();
    const auto first = moveDocumentsFolder (lock);
    EXPECT_FALSE (first.lockTimedOut);
    // song.qv and t.qvt make 2. desktop.ini is junk and the recording is left in place, so neither
    // counts.
    EXPECT_EQ (first.moved, 2);
    EXPECT_EQ (documentsFolder ().getChildFile ("song (from old folder).qv").loadFileAsString (), "old song");
    EXPECT_EQ (templatesFolder ().getChildFile ("t.qvt").loadFileAsString (), "template");
    EXPECT_FALSE (oldDocumentsFolder ().exists ());
    EXPECT_TRUE (oldRecordingsFolder ().getChildFile ("take.wav").existsAsFile ()) << "recordings are not moved";

    const auto marker = appDataFolder ().getChildFile (".documents-moved");
    EXPECT_TRUE (marker.loadFileAsString ().endsWith ("\r\n"));
    EXPECT_EQ (appDataFolder ().getChildFile (".documents-moved-notice").loadFileAsString (),
               documentsFolder ().getFullPathName ());

    // Later runs only clean up old folders that are empty.
    oldRecordingsFolder ().getChildFile ("take.wav").deleteFile ();
    writeText (oldDocumentsFolder ().getChildFile ("Thumbs.db"), "junk");
    const auto second = moveDocumentsFolder (lock);
    EXPECT_TRUE (second.alreadyDone);
    EXPECT_EQ (second.moved, 0);
    EXPECT_FALSE (oldDocumentsFolder ().exists ());
    EXPECT_FALSE (oldRecordingsFolder ().exists ());

    // The marker of the first run is still there, yet moveOldDocumentsNow () moves the file: it
    // does not depend on the marker.
    writeText (oldDocumentsFolder ().getChildFile ("late.qv"), "late");
    EXPECT_EQ (moveOldDocumentsNow (lock), 1) << "the manual action moves what is left";
}

TEST (FolderMove, AppDataMoveCopiesTranslatesAndMarks)
{
    TempHome home;
    const auto oldFolder = oldAppDataFolder ();
    // a.qv is not written to disk: the path inside the settings is translated by its text, whether
    // or not the sketch exists.
    const auto oldSketch = oldDocumentsFolder ().getChildFile ("a.qv").getFullPathName ();
    writeText (oldFolder.getChildFile ("settings.json"),
               "{\"recentSketches\":[\"" + oldSketch + "\"],\"uiScale\":150}");
    writeText (oldFolder.getChildFile ("Logs/extensions.log"), "log");
    writeText (oldFolder.getChildFile ("quick_scan.cache"), "old cache");
    // The new folder already exists with a file in it. That does not count as moved; without the
    // marker the copy still runs, and it keeps the file it finds.
    writeText (appDataFolder ().getChildFile ("quick_scan.cache"), "new cache");

    const auto result = migrateAppDataFolder (testLock ());
    EXPECT_TRUE (result.usesMakerFolders);
    EXPECT_TRUE (result.copied);

    const auto settings = juce::JSON::parse (appDataFolder ().getChildFile ("settings.json"));
    EXPECT_EQ (settings["recentSketches"][0].toString (), documentsFolder ().getChildFile ("a.qv").getFullPathName ());
    EXPECT_EQ ((int) settings["uiScale"], 150);
    EXPECT_EQ (appDataFolder ().getChildFile ("quick_scan.cache").loadFileAsString (), "new cache");
    // The name rules hold inside subfolders too: Logs is copied as a folder, while extensions.log
    // stays behind because of its ending.
    EXPECT_TRUE (appDataFolder ().getChildFile ("Logs").isDirectory ());
    EXPECT_FALSE (appDataFolder ().getChildFile ("Logs/extensions.log").exists ());
    EXPECT_TRUE (oldFolder.getChildFile ("settings.json").existsAsFile ()) << "the old folder stays for older releases";

    EXPECT_EQ (oldFolder.getChildFile ("MOVED.txt").loadFileAsString (),
               "Quirkstave now keeps its settings in " + appDataFolder ().getFullPathName ()
                   + "\r\nand your sketches, templates and presets in " + documentsFolder ().getFullPathName ()
                   + "\r\n\r\nThis folder stays for older versions of Quirkstave that may still be installed.\r\n");

    const auto marker = appDataFolder ().getChildFile (".moved-from-old-folders").loadFileAsString ();
    EXPECT_TRUE (marker.startsWith ("from " + oldFolder.getFullPathName () + " at 20")) << marker;
    EXPECT_TRUE (marker.endsWith ("\r\n"));
    // fromISO8601 () returns a time of 0 ms for text it cannot read, so any other value shows that
    // the marker holds a valid time. trim () removes the line end first.
    EXPECT_NE (juce::Time::fromISO8601 (marker.fromFirstOccurrenceOf (" at ", false, false).trim ()).toMilliseconds (),
               0);

    const auto again = migrateAppDataFolder (testLock ());
    EXPECT_TRUE (again.usesMakerFolders);
    EXPECT_FALSE (again.copied);
}

TEST (FolderMove, FailedCopyKeepsTheOldFolderInUse)
{
    TempHome home;
    writeText (oldAppDataFolder ().getChildFile ("a.txt"), "a");
    writeText (oldAppDataFolder ().getChildFile ("b.txt"), juce::String::repeatedString ("b", 5000));

    AppDataMoveResult result;
    {
        FileSizeLimit limit (1000);
        result = migrateAppDataFolder (testLock ());
    }

    EXPECT_FALSE (result.usesMakerFolders);
    EXPECT_TRUE (appDataFolder ().getChildFile ("a.txt").existsAsFile ()) << "what was copied stays";
    // The missing marker is what lets the next run try again; written after a partial copy, it
    // would hide that b.txt, with 5000 bytes over the limit of 1000, is absent.
    EXPECT_FALSE (appDataFolder ().getChildFile (".moved-from-old-folders").exists ());

    const auto retry = migrateAppDataFolder (testLock ());
    EXPECT_TRUE (retry.usesMakerFolders) << "the next start continues where this one stopped";
    EXPECT_EQ (appDataFolder ().getChildFile ("b.txt").getSize (), 5000);
}

TEST (FolderMove, NothingToMove)
{
    TempHome home;
    const auto result = migrateAppDataFolder (testLock ());
    EXPECT_TRUE (result.usesMakerFolders);
    EXPECT_FALSE (result.copied);
    // The lock file belongs in this folder, so its absence shows that with nothing to move not
    // even a lock file was left behind.
    EXPECT_FALSE (appDataFolder ().exists ());
}
