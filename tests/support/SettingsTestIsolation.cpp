// Linked into every test program that can reach the folder functions: parallel test runs on one
// machine must never share the user's real folder-move lock, so this process uses a lock of its
// own from the start, and its file is removed when the process ends.
#include "settings/FolderMove.h"

#include <unistd.h>

using namespace quirkstave;

namespace
{
struct IsolatedLock
{
    IsolatedLock () { setFolderMoveLock (lock); }
    ~IsolatedLock () { folderMoveLockFile (lock).deleteFile (); }

    const FolderMoveLock lock{"QuirkstaveTest-process-" + juce::String ((int) ::getpid ()) + "-"
                                  + juce::String::toHexString (juce::Random::getSystemRandom ().nextInt64 ()),
                              15000};
};

const IsolatedLock isolatedLock;
} // namespace
