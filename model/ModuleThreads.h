#pragma once

#include <functional>

namespace quirkstave::modulethreads
{
/** The threads of this module (the plug-in's, or the program's) that belong to no instance: they
    must all have ended before a host unloads the module, or they would run on in code that is
    gone. Parts that start such threads say here how to end them; the plug-in formats' module exit
    (CLAP's deinit, VST3's ModuleExit), once the host has destroyed every instance, ends them all,
    and each part starts its threads again when it is next used. */

/** Runs job on a thread of its own that endAll joins: for work that waits on something outside
    (a program, the file manager) and may hold neither a pool helper nor its caller. False (the job
    not run) when the system gives no thread. Any thread. */
bool start (std::function<void ()> job);

/** Registers how to end a part's threads: endThreads returns once they have ended, and the part
    starts them again when next used. Once per part. Any thread. */
void onEnd (void (*endThreads) ());

/** Registers how to let go of a library those threads used (JUCE's GUI support, which a processor
    keeps for the process), after every part's threads have ended. Once per library. Any thread. */
void afterEnd (void (*release) ());

/** Ends every thread above: joins those start ran, calls each part's endThreads (the last
    registered first), then each release given to afterEnd. Any thread but one of those; no
    instance may be left to use them. */
void endAll ();

/** The threads start ran that are still running. Any thread (for tests). */
int running ();
} // namespace quirkstave::modulethreads
