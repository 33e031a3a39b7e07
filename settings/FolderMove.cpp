#include "settings/FolderMove.h"

#include "settings/AtomicFile.h"
#include "settings/Folders.h"

#include <chrono>

namespace
{
// Function-local, so that a test can set it from a static initialiser of its own.
std::mutex& lockConfigMutex()
{
    static std::mutex mutex;
    return mutex;
}

FolderMoveLock& configuredLock()
{
    static FolderMoveLock lock { "CorvantisQuirkstaveFolders", 15000 };
    return lock;
}

// The lock file's fcntl lock belongs to the whole process, and closing any descriptor of it
// drops it, so threads of one process are kept apart by a mutex first.
std::timed_mutex& processMoveMutex()
{
    static std::timed_mutex mutex;
    return mutex;
}

class HeldLock
{
public:
    explicit HeldLock (const FolderMoveLock& lock)
        : ipl (lock.name)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, lock.timeoutMs));

        if (! processMoveMutex().try_lock_until (deadline))
            return;

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());
        had = ipl.enter ((int) juce::jmax ((std::chrono::milliseconds::rep) 0, left.count()));

        if (! had)
            processMoveMutex().unlock();
    }

    ~HeldLock()
    {
        if (had)
        {
            ipl.exit();
            processMoveMutex().unlock();
        }
    }

    bool isHeld() const { return had; }

private:
    juce::InterProcessLock ipl;
    bool had = false;
};

void writeNote (const juce::File& file, const juce::String& text)
{
    writeFileAtomically (file, text.replace ("\n", "\r\n"), AtomicWriteOptions { false });
}

juce::String now()
{
    return juce::Time::getCurrentTime().toISO8601 (true);
}
} // namespace

FolderMoveLock folderMoveLock()
{
    const std::lock_guard<std::mutex> guard (lockConfigMutex());
    return configuredLock();
}

void setFolderMoveLock (const FolderMoveLock& lock)
{
    const std::lock_guard<std::mutex> guard (lockConfigMutex());
    configuredLock() = lock;
}

AppDataMoveResult moveAppDataFolder (const FolderMoveLock& lock)
{
    const auto newFolder = appDataFolder();
    const auto oldFolder = oldAppDataFolder();

    if (newFolder == juce::File() || oldFolder == juce::File()
        || newFolder.getChildFile (".moved-from-old-folders").existsAsFile() || ! oldFolder.isDirectory())
        return {};

    const HeldLock held (lock);

    if (! held.isHeld())
    {
        AppDataMoveResult result;
        result.usesMakerFolders = false;
        result.lockTimedOut = true;
        return result;
    }

    return moveAppDataFolderLocked();
}

AppDataMoveResult moveAppDataFolderLocked()
{
    AppDataMoveResult result;
    const auto newFolder = appDataFolder();
    const auto oldFolder = oldAppDataFolder();

    if (newFolder == juce::File() || oldFolder == juce::File() || ! oldFolder.isDirectory())
        return result;

    const auto marker = newFolder.getChildFile (".moved-from-old-folders");

    if (marker.existsAsFile())
    {
        result.foundMarkerLate = true;
        return result;
    }

    result.copied = true;

    if (! copyFolderTree (oldFolder, newFolder))
    {
        result.usesMakerFolders = false;
        return result;
    }

    translateLegacyPathsInFile (newFolder.getChildFile ("settings.json"));
    writeNote (oldFolder.getChildFile ("MOVED.txt"),
               "Quirkstave now keeps its settings in " + newFolder.getFullPathName()
                   + "\nand your sketches, templates and presets in " + documentsFolder().getFullPathName()
                   + "\n\nThis folder stays for older versions of Quirkstave that may still be installed.\n");
    writeNote (marker, "from " + oldFolder.getFullPathName() + " at " + now() + "\n");
    return result;
}

bool migrateAppDataFolder()
{
    return moveAppDataFolder (folderMoveLock()).usesMakerFolders;
}

DocumentsMoveResult moveDocumentsFolder (const FolderMoveLock& lock)
{
    DocumentsMoveResult result;
    const HeldLock held (lock);

    if (! held.isHeld())
    {
        result.lockTimedOut = true;
        return result;
    }

    const auto appData = appDataFolder();
    const auto documents = documentsFolder();

    if (appData == juce::File() || documents == juce::File())
        return result;

    if (appData.getChildFile (".documents-moved").existsAsFile())
    {
        deleteFolderIfEmpty (oldDocumentsFolder());
        deleteFolderIfEmpty (oldTemplatesFolder());
        deleteFolderIfEmpty (oldRecordingsFolder());
        result.alreadyDone = true;
        return result;
    }

    const auto maker = documents.getParentDirectory();
    maker.createDirectory();

    if (! maker.isDirectory())
        return result;

    result.moved = moveFolderContents (oldDocumentsFolder(), documents)
                   + moveFolderContents (oldTemplatesFolder(), templatesFolder());
    deleteFolderIfEmpty (oldRecordingsFolder());

    appData.createDirectory();
    writeNote (appData.getChildFile (".documents-moved"), now() + "\n");

    if (result.moved > 0)
        writeFileAtomically (appData.getChildFile (".documents-moved-notice"), documents.getFullPathName(),
                             AtomicWriteOptions { false });

    return result;
}

int moveOldDocumentsNow (const FolderMoveLock& lock)
{
    const HeldLock held (lock);

    if (! held.isHeld())
        return -1;

    const auto documents = documentsFolder();

    if (documents == juce::File())
        return 0;

    return moveFolderContents (oldDocumentsFolder(), documents)
           + moveFolderContents (oldTemplatesFolder(), templatesFolder())
           + moveFolderContents (oldRecordingsFolder(), documents.getChildFile ("Recordings"));
}

FolderMoveState::FolderMoveState (FolderMoveLock lockToUse)
    : lock (std::move (lockToUse))
{
}

bool FolderMoveState::usesMakerFolders()
{
    std::call_once (appDataOnce, [this] { makerFolders = moveAppDataFolder (lock).usesMakerFolders; });
    return makerFolders;
}

void FolderMoveState::moveDocumentsOnce()
{
    std::call_once (documentsOnce, [this] {
        usesMakerFolders();
        moveDocumentsFolder (lock);
    });
}

FolderMoveState& FolderMoveState::processWide()
{
    static FolderMoveState state (folderMoveLock());
    return state;
}
