#pragma once

#include "settings/FolderMove.h"

#include <juce_core/juce_core.h>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quirkstave::test
{
/** A small tmpfs mounted over a folder for the life of the object. Tests run as root; where the
    mount is refused, ok() is false and the test skips the case. */
class TmpfsMount
{
public:
    TmpfsMount (const juce::File& folder, const char* size) : where (folder)
    {
        where.createDirectory ();
        const auto options = juce::String ("size=") + size;
        mounted = ::mount ("tmpfs", where.getFullPathName ().toRawUTF8 (), "tmpfs", 0, options.toRawUTF8 ()) == 0;
    }

    ~TmpfsMount ()
    {
        if (mounted)
            ::umount2 (where.getFullPathName ().toRawUTF8 (), MNT_DETACH);
    }

    bool ok () const { return mounted; }

    /** Makes the mounted folder read-only. */
    bool makeReadOnly ()
    {
        return mounted
               && ::mount ("tmpfs", where.getFullPathName ().toRawUTF8 (), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr)
                      == 0;
    }

    /** Fills the file system so that later writes fail for lack of space. */
    void fill ()
    {
        juce::FileOutputStream out (where.getChildFile ("filler"));
        juce::HeapBlock<char> block (4096, true);

        while (out.write (block.get (), 4096))
            out.flush ();
    }

private:
    juce::File where;
    bool mounted = false;
};

/** Limits the size of files this process may write, so writes fail the way a full disk fails them.
    Needs no privileges, so the failure path is always tested. */
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t maxBytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limited = previous;
        limited.rlim_cur = maxBytes;
        ::setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~FileSizeLimit ()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler) (int) = SIG_DFL;
};

/** Deletes the lock files of the names handed out when the test process ends. */
class LockFiles
{
public:
    ~LockFiles ()
    {
        for (const auto& name : names)
            folderMoveLockFile ({name, 0}).deleteFile ();
    }

    static LockFiles& instance ()
    {
        static LockFiles files;
        return files;
    }

    juce::StringArray names;
};

/** A lock name no other test process uses. */
inline juce::String uniqueLockName (const char* what)
{
    static int counter = 0;
    const auto name = juce::String ("QuirkstaveTest-") + what + "-" + juce::String ((int) ::getpid ()) + "-"
                      + juce::String (++counter) + "-"
                      + juce::String::toHexString (juce::Random::getSystemRandom ().nextInt ());
    LockFiles::instance ().names.add (name);
    return name;
}

inline juce::StringArray folderNames (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& f :
         folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
        names.add (f.getFileName ());

    names.sort (false);
    return names;
}

inline juce::StringArray allNames (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName ());

    names.sort (false);
    return names;
}

inline void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory ().createDirectory ();
    file.replaceWithText (text, false, false, "\n");
}
} // namespace quirkstave::test
