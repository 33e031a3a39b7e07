#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace quirkstave::test
{

/** A folder of its own under the build folder, removed afterwards unless the test failed, so a
    failing file can be looked at. */
class ScratchFolder
{
public:
    // ctest runs each case in a process of its own, several at once: every folder is unique.
    explicit ScratchFolder (const juce::String& name)
        : folder (
            juce::File (QUIRKSTAVE_BUILD_DIR)
                .getChildFile ("test-output/noteio")
                .getChildFile (name + "-" + juce::String::toHexString (juce::Random::getSystemRandom ().nextInt64 ())))
    {
        folder.createDirectory ();
    }

    ~ScratchFolder ()
    {
        if (! ::testing::Test::HasFailure ())
            folder.deleteRecursively ();
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::File path () const { return folder; }

private:
    juce::File folder;
};

inline juce::File noteioScript (const char* name)
{
    return juce::File (QUIRKSTAVE_SOURCE_DIR).getChildFile ("tests/noteio/scripts").getChildFile (name);
}

/** Runs a program with an argument list (never through a shell); its standard output, or an
    empty string when it failed or ran past the time limit. */
inline juce::String runTool (const juce::StringArray& arguments, int timeoutMs = 60000)
{
    juce::ChildProcess process;
    if (! process.start (arguments, juce::ChildProcess::wantStdOut))
        return {};

    const auto output = process.readAllProcessOutput ();
    if (! process.waitForProcessToFinish (timeoutMs))
    {
        process.kill ();
        return {};
    }

    return process.getExitCode () == 0 ? output : juce::String ();
}

/** Debian's python, which sees Debian's python modules (mido, numpy, soundfile). */
inline juce::var runPythonJson (const char* script, const juce::StringArray& arguments)
{
    juce::StringArray command{"/usr/bin/python3", noteioScript (script).getFullPathName ()};
    command.addArray (arguments);
    return juce::JSON::parse (runTool (command));
}

} // namespace quirkstave::test
