#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <vector>

namespace quirkstave
{

/** The one-time move of a user's files from the old layout (product folders directly under the
    roots) into the maker folder. Every process of the system may start first, so the moves run
    under one inter-process lock and leave marker files behind. */

struct FolderMoveLock
{
    juce::String name;
    int timeoutMs = 15000;
};

/** The lock every process uses: "CorvantisQuirkstaveFolders", 15000 ms. */
FolderMoveLock folderMoveLock ();

/** Replaces the process's lock before the first folder call; tests use it so that parallel runs
    on one machine do not share the lock file. */
void setFolderMoveLock (const FolderMoveLock& lock);

/** The user's own lock file of a lock: ".<name>.lock" in appDataFolder (nothing when there is no
    usable home folder). */
juce::File folderMoveLockFile (const FolderMoveLock& lock);

/** The lock file alone. The lock belongs to this object's own open file, so two objects exclude
    each other even inside one process, and releasing one never drops another's lock. A file
    that cannot be opened is a lock not had. Any thread. */
class FolderMoveFileLock
{
public:
    explicit FolderMoveFileLock (const FolderMoveLock& lock);
    ~FolderMoveFileLock ();

    /** One attempt, without waiting. */
    bool tryEnter ();
    void exit ();
    bool isHeld () const { return held; }
    /** False when the file could not be opened (or made): such a lock is never had. */
    bool isOpen () const { return fd >= 0; }

private:
    int fd = -1;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (FolderMoveFileLock)
};

/** Holds the folder-move lock for its lifetime: this process's mutex, then the lock file, both
    waited for until the lock's timeout has passed. Any thread. */
class ScopedFolderMoveLock
{
public:
    explicit ScopedFolderMoveLock (const FolderMoveLock& lock);
    ~ScopedFolderMoveLock ();

    bool isHeld () const { return held; }

private:
    FolderMoveFileLock file;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedFolderMoveLock)
};

namespace folder_move_detail
{
/** Called once by a ScopedFolderMoveLock that finds the lock taken, before it waits; tests use
    it to learn that a waiter is waiting. Empty by default. */
void setLockBusyHook (std::function<void ()> hook);
} // namespace folder_move_detail

struct AppDataMoveResult
{
    bool usesMakerFolders = true;
    bool lockTimedOut = false;
    bool copied = false;          // this process copied the old folder
    bool foundMarkerLate = false; // another process finished the move while this one waited
};

/** Copies the old application-data folder into the new one unless that already happened.
    May wait for the lock. Any thread. */
AppDataMoveResult migrateAppDataFolder (const FolderMoveLock& lock);

/** The part of migrateAppDataFolder that runs once the caller holds the lock. */
AppDataMoveResult migrateAppDataFolderLocked ();

struct DocumentsMoveResult
{
    bool lockTimedOut = false;
    bool alreadyDone = false;
    int moved = 0;
};

/** Moves the old documents and templates into the new documents folder unless that already
    happened. May wait for the lock. Any thread. */
DocumentsMoveResult moveDocumentsFolder (const FolderMoveLock& lock);

/** The preferences' manual action: moves whatever is left in the old documents, templates and
    recordings folders. The number of files moved, or -1 when the lock was not had. */
int moveOldDocumentsNow (const FolderMoveLock& lock = folderMoveLock ());
/** The preferences' button: the one-time move has run first (the documents data folder is asked
    for), then moveOldDocumentsNow under the process's lock. Message thread. */
int moveOldDocumentFolders ();

/** An old-layout document folder that still holds files. */
struct OldFolderCount
{
    juce::File folder;
    int fileCount = 0;
};
/** The old documents, templates and recordings folders, in that order, that hold files other
    than system clutter (.DS_Store, desktop.ini, Thumbs.db), counted recursively through links
    that make no cycle. A tree of more than maxEntries entries stops counting there. Walks the
    disk: any thread but the message thread. */
std::vector<OldFolderCount> listOldDocumentFolders (int maxEntries = 100000);

/** Creates the folder and its parents. Another process making the same folder at the same
    moment is success, not an error. Any thread. */
bool createFolderShared (const juce::File& folder);

bool copyFolderTree (const juce::File& source, const juce::File& target);
bool copyFileSafely (const juce::File& source, const juce::File& target);
int moveFolderContents (const juce::File& source, const juce::File& target);
void deleteFolderIfEmpty (const juce::File& folder);

bool isMigratableFile (const juce::File& file);
bool isSystemJunkFile (const juce::File& file);

/** A symbolic link, examined without following it; false when it cannot be examined. */
bool isSymlinkOrJunction (const juce::File& file);

/** The once-per-process results of the two moves. */
class FolderMoveState
{
public:
    explicit FolderMoveState (FolderMoveLock lock);

    /** The first call runs the application-data move; later calls return its result. Any thread;
        a concurrent caller waits for the first. */
    bool usesMakerFolders ();

    /** The first call runs the documents move (after the application-data move). Any thread. */
    void moveDocumentsOnce ();

    /** The state behind usesMakerFolders and documentsDataFolder. */
    static FolderMoveState& processWide ();

private:
    const FolderMoveLock lock;
    std::once_flag appDataOnce, documentsOnce;
    bool makerFolders = false;
};

} // namespace quirkstave
