#pragma once

#include "tests/support/TempHome.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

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

} // namespace quirkstave::test
