#pragma once

#include "tests/support/TempHome.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

#include <unistd.h>

namespace quirkstave::test
{

// A fake "xdg-open" first on PATH writes what it was given, one argument a line, so a case sees
// exactly what the desktop's program would get and nothing is opened for real.
// Construct it on the thread that runs the case; PATH is the process's.
struct FakeDesktopOpener
{
    FakeDesktopOpener ()
        : bin (makeTempFolder ("fake-opener")), log (bin.getChildFile ("args.txt")),
          oldPath (std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "")
    {
        const auto script = bin.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                                    + log.getFullPathName () + "\"\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        ::setenv ("PATH", (bin.getFullPathName () + ":" + oldPath).toRawUTF8 (), 1);
    }
    ~FakeDesktopOpener ()
    {
        ::setenv ("PATH", oldPath.toRawUTF8 (), 1);
        bin.deleteRecursively ();
    }
    juce::String waitForArguments () const
    {
        for (int i = 0; i < 500 && ! log.existsAsFile (); ++i)
            juce::Thread::sleep (10);
        juce::Thread::sleep (20);
        return log.loadFileAsString ();
    }

    juce::File bin, log;
    juce::String oldPath;
};

/** Children of this process that have ended but were never waited for. */
inline int zombieChildren ()
{
    int count = 0;
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto stat = entry.getChildFile ("stat").loadFileAsString ();
        // After the name in brackets: the state, then the parent's id.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        if (fields.size () > 2 && fields[1] == "Z" && fields[2].getIntValue () == (int) ::getpid ())
            ++count;
    }
    return count;
}

} // namespace quirkstave::test
