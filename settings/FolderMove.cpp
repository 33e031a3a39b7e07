/*
 * Moves a user's files out of the old layout under a lock made of two parts, a mutex for this
 * process's threads and a flock on a file for other processes. Application data is copied and the
 * old folder stays; documents and templates are moved. Each move ends by writing a marker file in
 * the new application-data folder, and a run that finds its marker does not repeat the work.
 * FolderMoveState runs each move at most once per process, application data first, and remembers
 * whether the new folders may be used.
 */
#include "settings/FolderMove.h"

#include "settings/AtomicFile.h"
#include "settings/Folders.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace quirkstave
{

namespace
{
// Function-local, so that a test can set it from a static initialiser of its own.
std::mutex& lockConfigMutex ()
{
    static std::mutex mutex;
    return mutex;
}

FolderMoveLock& configuredLock ()
{
    static FolderMoveLock lock{"CorvantisQuirkstaveFolders", 15000};
    return lock;
}

// Threads of one process first wait for each other here. Polled with try_lock rather than a
// timed wait: the thread checkers of this compiler do not see timed mutex locks.
std::mutex& processMoveMutex ()
{
    static std::mutex mutex;
    return mutex;
}

std::mutex& hookMutex ()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void ()>& busyHook ()
{
    static std::function<void ()> hook;
    return hook;
}

void reportBusy ()
{
    // The hook is copied under the mutex and called after it is released, so a hook that itself
    // calls setLockBusyHook does not deadlock.
    std::function<void ()> hook;

    {
        const std::lock_guard<std::mutex> guard (hookMutex ());
        hook = busyHook ();
    }

    if (hook)
        hook ();
}

void writeNote (const juce::File& file, const juce::String& text)
{
    writeFileAtomically (file, text.replace ("\n", "\r\n"), AtomicWriteOptions{false});
}

juce::String now ()
{
    return juce::Time::getCurrentTime ().toISO8601 (true);
}
} // namespace

FolderMoveLock folderMoveLock ()
{
    const std::lock_guard<std::mutex> guard (lockConfigMutex ());
    return configuredLock ();
}

void setFolderMoveLock (const FolderMoveLock& lock)
{
    const std::lock_guard<std::mutex> guard (lockConfigMutex ());
    configuredLock () = lock;
}

juce::File folderMoveLockFile (const FolderMoveLock& lock)
{
    // In the user's own folder of the program, which every process of the user finds alike, and
    // never in a folder that all users share.
    const auto folder = appDataFolder ();
    return folder == juce::File () ? juce::File () : folder.getChildFile ("." + lock.name + ".lock");
}

FolderMoveFileLock::FolderMoveFileLock (const FolderMoveLock& lock)
{
    // Both early returns leave fd at -1, so tryEnter fails at once. The folder is made first
    // because the lock file lives in the new application-data folder. That folder can therefore
    // exist before anything was copied, which is why a marker and not the folder itself tells
    // whether the move is done.
    const auto file = folderMoveLockFile (lock);
    if (file == juce::File () || ! createFolderShared (file.getParentDirectory ()))
        return;
    // Our own file: a link planted in its place is never followed.
    fd = ::open (file.getFullPathName ().toRawUTF8 (), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

FolderMoveFileLock::~FolderMoveFileLock ()
{
    exit ();

    if (fd >= 0)
        ::close (fd);
}

bool FolderMoveFileLock::tryEnter ()
{
    if (held)
        return true;

    if (fd < 0)
        return false;

    // Only an attempt interrupted by a signal is repeated; a lock held elsewhere returns false
    // without waiting.
    while (! held)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            held = true;
        else if (errno != EINTR)
            return false;
    }

    return true;
}

void FolderMoveFileLock::exit ()
{
    if (held)
        ::flock (fd, LOCK_UN);

    held = false;
}

ScopedFolderMoveLock::ScopedFolderMoveLock (const FolderMoveLock& lock) : file (lock)
{
    // A negative timeout counts as 0, and the deadline is looked at only after an attempt, so even
    // 0 ms gets one try.
    const auto deadline =
        std::chrono::steady_clock::now () + std::chrono::milliseconds (juce::jmax (0, lock.timeoutMs));
    bool hasMutex = false, reported = false;

    for (;;)
    {
        // Once taken, the mutex is kept while the file is polled, so one thread per process
        // competes for the file. It is not recursive: a thread that holds this lock must not
        // construct a second one, and calls migrateAppDataFolderLocked instead of
        // migrateAppDataFolder.
        hasMutex = hasMutex || processMoveMutex ().try_lock ();

        if (hasMutex && file.tryEnter ())
        {
            held = true;
            return;
        }

        // A file that could not be opened never will be: waiting would only hold the caller up.
        if (! file.isOpen () || std::chrono::steady_clock::now () >= deadline)
            break;

        if (! reported)
        {
            reported = true;
            reportBusy ();
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    // Giving up on the file must also give back the mutex, since the destructor releases only a
    // lock that was fully held.
    if (hasMutex)
        processMoveMutex ().unlock ();
}

ScopedFolderMoveLock::~ScopedFolderMoveLock ()
{
    if (held)
    {
        // Released in the reverse order of taking, so the next thread to get the mutex finds the
        // file already free.
        file.exit ();
        processMoveMutex ().unlock ();
    }
}

void folder_move_detail::setLockBusyHook (std::function<void ()> hook)
{
    const std::lock_guard<std::mutex> guard (hookMutex ());
    busyHook () = std::move (hook);
}

AppDataMoveResult migrateAppDataFolder (const FolderMoveLock& lock)
{
    const auto newFolder = appDataFolder ();
    const auto oldFolder = oldAppDataFolder ();

    // The usual start ends here without touching the lock: the marker is there or there is nothing
    // to copy. The default result answers true for usesMakerFolders.
    if (newFolder == juce::File () || oldFolder == juce::File ()
        || newFolder.getChildFile (".moved-from-old-folders").existsAsFile () || ! oldFolder.isDirectory ())
        return {};

    const ScopedFolderMoveLock held (lock);

    if (! held.isHeld ())
    {
        // Another process may be halfway through the copy, so the new folder cannot be relied on
        // yet. FolderMoveState keeps this false answer for the rest of the process.
        AppDataMoveResult result;
        result.usesMakerFolders = false;
        result.lockTimedOut = true;
        return result;
    }

    return migrateAppDataFolderLocked ();
}

AppDataMoveResult migrateAppDataFolderLocked ()
{
    AppDataMoveResult result;
    const auto newFolder = appDataFolder ();
    const auto oldFolder = oldAppDataFolder ();

    if (newFolder == juce::File () || oldFolder == juce::File () || ! oldFolder.isDirectory ())
        return result;

    const auto marker = newFolder.getChildFile (".moved-from-old-folders");

    // Checked again because another process can have finished between the caller's first look and
    // its getting the lock.
    if (marker.existsAsFile ())
    {
        result.foundMarkerLate = true;
        return result;
    }

    result.copied = true;

    // A partial copy writes no marker, so a later process tries again. copyFolderTree keeps files
    // already at the target, so that run only adds what is absent.
    if (! copyFolderTree (oldFolder, newFolder))
    {
        result.usesMakerFolders = false;
        return result;
    }

    translateLegacyPathsInFile (newFolder.getChildFile ("settings.json"));
    writeNote (oldFolder.getChildFile ("MOVED.txt"),
               "Quirkstave now keeps its settings in " + newFolder.getFullPathName ()
                   + "\nand your sketches, templates and presets in " + documentsFolder ().getFullPathName ()
                   + "\n\nThis folder stays for older versions of Quirkstave that may still be installed.\n");
    // The marker comes last: a process that dies earlier leaves none, and the next one repeats the
    // steps.
    writeNote (marker, "from " + oldFolder.getFullPathName () + " at " + now () + "\n");
    return result;
}

DocumentsMoveResult moveDocumentsFolder (const FolderMoveLock& lock)
{
    DocumentsMoveResult result;
    const ScopedFolderMoveLock held (lock);

    if (! held.isHeld ())
    {
        result.lockTimedOut = true;
        return result;
    }

    const auto appData = appDataFolder ();
    const auto documents = documentsFolder ();

    if (appData == juce::File () || documents == juce::File ())
        return result;

    // Nothing is moved a second time, but old folders that have become empty since then are
    // cleared away.
    if (appData.getChildFile (".documents-moved").existsAsFile ())
    {
        deleteFolderIfEmpty (oldDocumentsFolder ());
        deleteFolderIfEmpty (oldTemplatesFolder ());
        deleteFolderIfEmpty (oldRecordingsFolder ());
        result.alreadyDone = true;
        return result;
    }

    const auto maker = documents.getParentDirectory ();
    maker.createDirectory ();

    // Returning without a marker leaves the move to be tried at a later start.
    if (! maker.isDirectory ())
        return result;

    // Recordings are not moved here; their old folder only goes when it is empty.
    // moveOldDocumentsNow is what moves them.
    result.moved = moveFolderContents (oldDocumentsFolder (), documents)
                   + moveFolderContents (oldTemplatesFolder (), templatesFolder ());
    deleteFolderIfEmpty (oldRecordingsFolder ());

    appData.createDirectory ();
    // Written even when nothing moved or some files stayed behind, so leftovers wait for the
    // manual action.
    writeNote (appData.getChildFile (".documents-moved"), now () + "\n");

    if (result.moved > 0)
        writeFileAtomically (appData.getChildFile (".documents-moved-notice"), documents.getFullPathName (),
                             AtomicWriteOptions{false});

    return result;
}

int moveOldDocumentsNow (const FolderMoveLock& lock)
{
    const ScopedFolderMoveLock held (lock);

    // -1 keeps a lock not had apart from 0, which means that nothing was moved.
    if (! held.isHeld ())
        return -1;

    const auto documents = documentsFolder ();

    if (documents == juce::File ())
        return 0;

    return moveFolderContents (oldDocumentsFolder (), documents)
           + moveFolderContents (oldTemplatesFolder (), templatesFolder ())
           + moveFolderContents (oldRecordingsFolder (), documents.getChildFile ("Recordings"));
}

int moveOldDocumentFolders ()
{
    documentsDataFolder ();
    return moveOldDocumentsNow (folderMoveLock ());
}

FolderMoveState::FolderMoveState (FolderMoveLock lockToUse) : lock (std::move (lockToUse)) {}

bool FolderMoveState::usesMakerFolders ()
{
    // makerFolders is written inside call_once and read only after it returns, so it needs no
    // mutex of its own.
    std::call_once (appDataOnce, [this] { makerFolders = migrateAppDataFolder (lock).usesMakerFolders; });
    return makerFolders;
}

void FolderMoveState::moveDocumentsOnce ()
{
    std::call_once (documentsOnce,
                    [this]
                    {
                        // This has a once flag of its own, so calling it from inside documentsOnce
                        // does not wait on itself.
                        usesMakerFolders ();
                        moveDocumentsFolder (lock);
                    });
}

FolderMoveState& FolderMoveState::processWide ()
{
    // The lock settings are copied at the first call; a later setFolderMoveLock does not change
    // this object.
    static FolderMoveState state (folderMoveLock ());
    return state;
}

} // namespace quirkstave
