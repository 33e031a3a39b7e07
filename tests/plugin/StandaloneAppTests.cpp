/*
 * Starts the built standalone program as a child process and checks how a second start treats one
 * already running. In the first test the test process itself owns the hand-off and listens, so it
 * sees exactly which paths a child sends before quitting. In the second the child is the listener,
 * and the test sends to it. Both skip when DISPLAY is empty.
 */
#include "gui/app/InstanceHandOff.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

namespace
{
juce::File handOffPipe ()
{
    // Spelled out by hand: if the program's pipe moves, the second test waits its full 60 s and
    // fails.
    return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {}))
        .getChildFile ("Quirkstave/QuirkstaveOpenFiles.fifo");
}

/** A start of the built standalone program; killed at the end of the test if still running. */
struct Start
{
    juce::ChildProcess process;
    explicit Start (const juce::StringArray& args)
    {
        juce::StringArray command{quirkstave::test::builtStandaloneApp ().getFullPathName ()};
        command.addArray (args);
        // Flags of 0 capture no output, so the child cannot stall on a pipe nobody reads.
        started = process.start (command, 0);
    }
    // juce::ChildProcess does not end its child when destroyed; this also covers a failed ASSERT
    // returning early.
    ~Start ()
    {
        if (process.isRunning ())
            process.kill ();
    }
    bool started = false;
};

template <typename Condition>
bool waitFor (Condition condition, int milliseconds)
{
    // Sleeps in whole 50 ms steps: a limit of 120 sleeps up to three times, 150 ms.
    for (int waited = 0; waited < milliseconds && ! condition (); waited += 50)
        juce::Thread::sleep (50);
    // Asked once more even after success, so the condition must stay true once met.
    return condition ();
}
} // namespace

TEST (StandaloneApp, AStartThatNamesFilesHandsThemToTheRunningOneAndQuits)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty ())
        GTEST_SKIP () << "the standalone needs a display";
    const auto sketch = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("a folder/b.qv");
    sketch.getParentDirectory ().createDirectory ();
    ASSERT_TRUE (sketch.replaceWithText ("not read by the hand-off"));

    // This test is the running instance.
    quirkstave::InstanceHandOff running (quirkstave::InstanceHandOff::defaultFolder ());
    ASSERT_TRUE (running.tryToOwn ());
    juce::Array<juce::StringArray> received;
    ASSERT_TRUE (running.startListening ([&] (const juce::StringArray& paths) { received.add (paths); }));

    // Only the quoted path should arrive, without its quotes; the switch and the missing file are
    // dropped.
    Start forwarding (juce::StringArray{"--no-such-switch", "\"" + sketch.getFullPathName () + "\"",
                                        sketch.getParentDirectory ().getFullPathName () + "/missing.qv"});
    ASSERT_TRUE (forwarding.started);
    ASSERT_TRUE (forwarding.process.waitForProcessToFinish (30000)) << "it quits without a window";
    EXPECT_EQ (forwarding.process.getExitCode (), 0u);
    quirkstave::test::pumpUntil ([&] { return ! received.isEmpty (); });
    ASSERT_EQ (received.size (), 1);
    EXPECT_EQ (received[0], juce::StringArray{sketch.getFullPathName ()}) << "only the existing file goes over";
}

TEST (StandaloneApp, TheFirstStartListensAndALaterOneWithoutFilesRunsOnItsOwn)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty ())
        GTEST_SKIP () << "the standalone needs a display";
    Start first (juce::StringArray{});
    ASSERT_TRUE (first.started);
    ASSERT_TRUE (waitFor ([] { return handOffPipe ().exists (); }, 60000)) << "the first start listens";
    EXPECT_TRUE (quirkstave::InstanceHandOff (quirkstave::InstanceHandOff::defaultFolder ()).sendPaths ({"/x.qv"}));

    Start independent (juce::StringArray{});
    ASSERT_TRUE (independent.started);
    // A fixed wait, since staying alive has no event to wait for.
    juce::Thread::sleep (3000);
    EXPECT_TRUE (independent.process.isRunning ()) << "a start without files opens a window of its own";
    EXPECT_TRUE (first.process.isRunning ());
}
