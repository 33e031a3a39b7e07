#include "services/online/RevealInFileManager.h"

#include "model/ModuleThreads.h"
#include "settings/DesktopOpen.h"

#include <memory>

namespace quirkstave
{

bool runOutsideProgram (const juce::StringArray& command, int waitMs)
{
    // Nothing reads its output: with no pipe to write to, a chatty program cannot die of a closed one.
    auto process = std::make_unique<juce::ChildProcess> ();
    if (! process->start (command, 0))
        return false;
    const bool ended = waitMs > 0 && process->waitForProcessToFinish (waitMs);
    const bool succeeded = waitMs <= 0 || (ended && process->getExitCode () == 0);
    // One not waited for, or still running when the wait ran out, is reaped once it ends.
    if (! ended)
        keepUntilEnded (std::move (process));
    return succeeded;
}

void revealInFileManager (const juce::File& file, ProgramRunner run, const juce::File& openInstead)
{
    if (run == nullptr)
        return;
    // FileManager1 selects the file in the user's file manager; without it, the folder opens.
    const juce::StringArray call{"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.FileManager1",
                                 "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                                 // dbus-send splits an array at commas: a comma in the name is escaped.
                                 "array:string:" + juce::URL (file).toString (false).replace (",", "%2C"), "string:"};
    const juce::StringArray openFolder{
        "xdg-open", (openInstead == juce::File () ? file.getParentDirectory () : openInstead).getFullPathName ()};
    // A short-lived thread of its own rather than the worker pool: it waits up to 2 s on an outside
    // program, which would hold a painting helper (or, with no helper, the message thread). The
    // module joins it before a host unloads it.
    if (! modulethreads::start (
            [call, openFolder, run]
            {
                if (! run (call, 2000))
                    run (openFolder, 0);
            }))
        run (openFolder, 0); // no thread to wait on the file manager: open the folder, waiting for nothing
}

} // namespace quirkstave
