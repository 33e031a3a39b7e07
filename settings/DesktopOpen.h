#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quirkstave
{

/** Opens a file, folder or address in the desktop's program for it (xdg-open). The target goes as
    one argument of an argument list, never through a shell, so no character of a name (a folder an
    extension's zip named, say) can run as a command. False when the program could not start.
    Any thread. */
bool openWithDesktop (const juce::String& target);

/** Takes a started outside program that nobody waits for and keeps it until it has ended: each
    call, openWithDesktop's too, reaps those that have, so none stays a zombie. Any thread. */
void keepUntilEnded (std::unique_ptr<juce::ChildProcess> process);

} // namespace quirkstave
