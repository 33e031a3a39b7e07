#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace quirkstave
{

/** Starts an outside program (its name and arguments) and, when waitMs is above 0, waits up to that
    long for it: true when it started and, waited for, ended with code 0. */
using ProgramRunner = std::function<bool (const juce::StringArray& command, int waitMs)>;

/** The ordinary ProgramRunner: a child process. Any thread (it may wait). */
bool runOutsideProgram (const juce::StringArray& command, int waitMs);

/** Shows a file or folder in the file manager with it selected (the desktop's FileManager1
    interface), else opens openInstead (by default the folder it is in); the programs start and are
    waited for on a thread of their own, so this returns at once. Message thread. */
void revealInFileManager (const juce::File& file, ProgramRunner run, const juce::File& openInstead = {});

} // namespace quirkstave
