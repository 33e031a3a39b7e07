/*
 * Does the disk work of the folder move: copying a tree, merging one folder into another, removing
 * emptied folders and counting what is left. Entries are examined with lstat, so links found
 * inside a tree are not followed by the copy, the move or the clean-up. Nothing already at a
 * target is overwritten by the tree copy or the merge: the copy skips a file whose name is taken,
 * while the merge picks a new name. A merge tries a rename first and copies only when that fails.
 */
#include "settings/FolderMove.h"

#include "settings/AtomicFile.h"
#include "settings/Folders.h"
#include "settings/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace quirkstave
{

namespace
{
const char* path (const juce::File& f)
{
    // The pointer goes into the File's own string, so it is valid only while that File lives
    // unchanged.
    return f.getFullPathName ().toRawUTF8 ();
}

bool existsWithoutFollowing (const juce::File& f)
{
    struct stat info
    {
    };
    // lstat also finds a link whose target is gone, so such a name counts as taken.
    return ::lstat (path (f), &info) == 0;
}

bool isRealFolder (const juce::File& f)
{
    struct stat info
    {
    };
    return ::lstat (path (f), &info) == 0 && S_ISDIR (info.st_mode);
}

bool isRegularWithoutFollowing (const juce::File& f)
{
    struct stat info
    {
    };
    return ::lstat (path (f), &info) == 0 && S_ISREG (info.st_mode);
}

// Every entry, hidden ones included, without looking through links.
std::vector<juce::String> childNames (const juce::File& folder)
{
    // The names are gathered before the caller acts on them, so renaming or unlinking entries
    // cannot disturb the directory walk. A folder that cannot be opened gives an empty list.
    std::vector<juce::String> names;

    if (auto* dir = ::opendir (path (folder)))
    {
        while (auto* entry = ::readdir (dir))
        {
            const juce::String name = juce::String::fromUTF8 (entry->d_name);

            if (name != "." && name != "..")
                names.push_back (name);
        }

        ::closedir (dir);
    }

    return names;
}

// Never replaces what is at the target, even if it appeared a moment ago.
bool renameNoReplace (const juce::File& source, const juce::File& target)
{
    if (::renameat2 (AT_FDCWD, path (source), AT_FDCWD, path (target), RENAME_NOREPLACE) == 0)
        return true;

    // These errors mean that the kernel or file system does not support the flag, and lead to a
    // plain rename. Others, such as EEXIST or EXDEV, are left in errno for moveFolderContents to
    // read.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;

    return ! existsWithoutFollowing (target) && ::rename (path (source), path (target)) == 0;
}

int countMovableFiles (const juce::File& folder)
{
    // A link counts as one file and folders themselves count nothing: a.txt, .DS_Store and
    // sub/b.txt give 2.
    int count = 0;

    for (const auto& name : childNames (folder))
    {
        const auto child = folder.getChildFile (name);

        if (isRealFolder (child))
            count += countMovableFiles (child);
        else if (! isSystemJunkFile (child))
            ++count;
    }

    return count;
}

// name, then "stem (from old folder).ext", then "stem (from old folder)(2).ext", (3), ...
juce::File freeDestination (const juce::File& folder, const juce::String& name, int number)
{
    if (number == 0)
        return folder.getChildFile (name);

    // The last dot splits the name: "a.tar.gz" with number 2 becomes "a.tar (from old
    // folder)(2).gz". Number 1 has no bracket, and a name without a dot gets its suffix at the
    // end.
    const auto dot = name.lastIndexOfChar ('.');
    const auto stem = dot >= 0 ? name.substring (0, dot) : name;
    const auto extension = dot >= 0 ? name.substring (dot) : juce::String ();
    const auto bracket = number > 1 ? "(" + juce::String (number) + ")" : juce::String ();

    return folder.getChildFile (stem + " (from old folder)" + bracket + extension);
}
} // namespace

bool isSymlinkOrJunction (const juce::File& file)
{
    struct stat info
    {
    };
    return file.getFullPathName ().isNotEmpty () && ::lstat (path (file), &info) == 0 && S_ISLNK (info.st_mode);
}

bool isSystemJunkFile (const juce::File& file)
{
    const auto name = file.getFileName ();
    return name == ".DS_Store" || name == "desktop.ini" || name == "Thumbs.db";
}

bool isMigratableFile (const juce::File& file)
{
    const auto name = file.getFileName ();

    // The test is on the name alone, so a folder called AgentFrames is left out with all it holds.
    // MOVED.txt is the note that the move itself leaves in the old folder.
    return ! (name == "AgentPreviews" || name == "AgentFrames" || name.endsWithIgnoreCase (".log")
              || name.startsWith ("settings.json.bak") || name == "perf-trace.txt" || name == "window-report.txt"
              || name == "follow-canvas-log.txt" || name.startsWith ("fresh-user-") || name == "MOVED.txt");
}

bool copyFileSafely (const juce::File& source, const juce::File& target)
{
    auto in = openRegularFile (source);
    return in != nullptr && writeFileAtomically (target, *in, AtomicWriteOptions{false}).wasOk ();
}

bool createFolderShared (const juce::File& folder)
{
    // mkdir fails with EEXIST at whichever level the other process made first; each retry gets past
    // one such level, and the path has only so many.
    for (int attempt = 0; attempt < 8; ++attempt)
        if (folder.isDirectory () || folder.createDirectory ().wasOk () || folder.isDirectory ())
            return true;

    return false;
}

bool copyFolderTree (const juce::File& source, const juce::File& target)
{
    if (! createFolderShared (target))
        return false;

    // A failure is remembered but does not stop the loop, so one unreadable file does not keep the
    // rest from being copied. The call stands before "&& ok" because the other order would skip it
    // after the first failure.
    bool ok = true;

    for (const auto& name : childNames (source))
    {
        const auto child = source.getChildFile (name);
        struct stat info
        {
        };

        // Links, pipes, sockets and devices are left behind: opening a pipe would wait forever.
        if (! isMigratableFile (child) || ::lstat (path (child), &info) != 0)
            continue;

        const auto targetChild = target.getChildFile (name);

        if (S_ISDIR (info.st_mode))
            ok = copyFolderTree (child, targetChild) && ok;
        else if (S_ISREG (info.st_mode) && ! existsWithoutFollowing (targetChild))
            ok = copyFileSafely (child, targetChild) && ok;
    }

    return ok;
}

void deleteFolderIfEmpty (const juce::File& folder)
{
    // The link test is needed because isDirectory looks through links, and the clean-up would then
    // work inside the folder a link points to.
    if (isSymlinkOrJunction (folder) || ! folder.isDirectory ())
        return;

    for (const auto& name : childNames (folder))
    {
        const auto child = folder.getChildFile (name);

        // Clutter is unlinked even where other files keep the folder itself from being removed.
        if (isRealFolder (child))
            deleteFolderIfEmpty (child);
        else if (isSystemJunkFile (child))
            ::unlink (path (child));
    }

    ::rmdir (path (folder)); // refused while anything is left
}

int moveFolderContents (const juce::File& source, const juce::File& target)
{
    // A linked source folder is moved as the link itself and counts as 1. With something already
    // at the target it stays where it is.
    if (isSymlinkOrJunction (source))
        return ! existsWithoutFollowing (target) && renameNoReplace (source, target) ? 1 : 0;

    if (! source.isDirectory ())
        return 0;

    if (! existsWithoutFollowing (target))
    {
        // Counted beforehand, since after a successful rename the source is gone. If the rename
        // fails, for instance across file systems, the children are moved one by one below.
        const int count = countMovableFiles (source);
        target.getParentDirectory ().createDirectory ();

        if (renameNoReplace (source, target))
            return count;
    }

    if (! createFolderShared (target))
        return 0;

    int moved = 0;

    for (const auto& name : childNames (source))
    {
        const auto child = source.getChildFile (name);

        if (isSystemJunkFile (child))
            continue;

        if (isRealFolder (child))
        {
            // Folders of the same name are merged, so only files and links inside them can get a
            // new name.
            moved += moveFolderContents (child, target.getChildFile (name));
            continue;
        }

        juce::File destination;
        bool done = false;

        // With "a.txt" and "a (from old folder).txt" both taken, numbers 0 and 1 are passed over
        // and 2 is tried. EEXIST means the name was taken after the check, so the next number
        // follows. Another error ends the loop with destination still set to the free name, which
        // the copy below then uses.
        for (int number = 0; number < 10000 && ! done; ++number)
        {
            destination = freeDestination (target, name, number);

            if (existsWithoutFollowing (destination))
                continue;

            done = renameNoReplace (child, destination);

            if (! done && errno != EEXIST)
                break;
        }

        // A link is never copied: that would copy what it points to.
        if (! done && ! existsWithoutFollowing (destination) && isRegularWithoutFollowing (child))
            done = copyFileSafely (child, destination) && child.deleteFile ();

        // A file that was copied but whose original could not be deleted is not counted.
        if (done)
            ++moved;
    }

    // Each level removes its own emptied source folder, so a full merge leaves no old tree behind.
    deleteFolderIfEmpty (source);
    return moved;
}

std::vector<OldFolderCount> listOldDocumentFolders (int maxEntries)
{
    std::vector<OldFolderCount> found;
    for (const auto& folder : {oldDocumentsFolder (), oldTemplatesFolder (), oldRecordingsFolder ()})
    {
        if (! folder.isDirectory ())
            continue;
        int count = 0, seen = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles,
                                                                juce::File::FollowSymlinks::noCycles))
        {
            // Clutter uses up the limit too: with maxEntries 3 the fourth entry stops the walk,
            // and the count is at most 3.
            if (++seen > maxEntries)
                break;
            count += isSystemJunkFile (entry.getFile ()) ? 0 : 1;
        }
        if (count > 0)
            found.push_back ({folder, count});
    }
    return found;
}

} // namespace quirkstave
