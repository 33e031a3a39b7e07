/*
 * Runs a short self-test on a live processor, reports it to a file and the console, and ends the
 * process with 0 for a pass or 1 for a failure. runSelfTest hands the command line to
 * runSelfTestChecks, which gathers the lines and the verdict in core through addSelfTestResult.
 * Calling runSelfTestChecks directly gives the same report without ending the process.
 */
#include "model/ThreadContract.h"
#include "processor/ProcessorCore.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AtomicFile.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace quirkstave
{

namespace
{
const char* const programVersion = "0.9.106";
} // namespace

juce::StringArray ProcessorCore::getCommandLineParameters ()
{
    // Inside a plugin the command line belongs to the host, so the list stays empty there.
    if (juce::JUCEApplicationBase::isStandaloneApp ())
        return juce::JUCEApplicationBase::getCommandLineParameterArray ();
    return {};
}

void QuirkstaveAudioProcessor::startSelfTestOnMessageThread ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    runSelfTest ();
}

void QuirkstaveAudioProcessor::addSelfTestResult (const juce::String& name, bool passed, const juce::String& detail)
{
    core->selfTestLines.add ((passed ? "PASS " : "FAIL ") + name + " - " + detail);
    // The verdict only falls here, so a later pass cannot hide an earlier failure.
    if (! passed)
        core->selfTestPassed = false;
}

// The checks and the report, without ending the process. Returns the exit code.
int QuirkstaveAudioProcessor::runSelfTestChecks (const juce::StringArray& args, juce::StringArray& reportLines)
{
    // Lines and verdict live in core between calls; without this reset a second run would inherit
    // the first one's.
    core->selfTestLines.clear ();
    core->selfTestPassed = true;

    const juce::String version (programVersion);
    addSelfTestResult ("version", version.isNotEmpty (), version);

    // An honest round trip writes a document of the same size again (the reload moves only the
    // unsaved mark, "0" to "1").
    juce::MemoryBlock first, second;
    getStateInformation (first);
    setStateInformation (first.getData (), (int) first.getSize ());
    getStateInformation (second);
    // Only the sizes are compared. Two empty documents would match too, hence the test against 0.
    const bool same = first.getSize () > 0 && first.getSize () == second.getSize ();
    addSelfTestResult ("state save / load", same,
                       juce::String ((juce::int64) first.getSize ()) + " -> "
                           + juce::String ((juce::int64) second.getSize ()) + " bytes");

    core->selfTestLines.add (core->selfTestPassed ? "SELFTEST PASS" : "SELFTEST FAIL");

    auto report = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quirkstave-selftest.txt");
    for (const auto& arg : args)
        if (arg.startsWith ("--selftest-out="))
        {
            auto path = arg.fromFirstOccurrenceOf ("=", false, false);
            // The length test keeps a lone quote from counting as both ends of a pair; "a b.txt"
            // in quotes becomes a b.txt.
            if (path.length () >= 2
                && ((path.startsWithChar ('"') && path.endsWithChar ('"'))
                    || (path.startsWithChar ('\'') && path.endsWithChar ('\''))))
                path = path.substring (1, path.length () - 1);
            // A relative path starts at the working directory and an absolute one is taken as it
            // is. The last such argument wins.
            report = juce::File::getCurrentWorkingDirectory ().getChildFile (path);
        }

    const auto text = core->selfTestLines.joinIntoString ("\n") + "\n";
    // Through a link the report lands in the file it names, as the program's own saves do.
    AtomicWriteOptions replaceAlways;
    replaceAlways.skipIfUnchanged = false;
    const auto bytes = text.replace ("\n", "\r\n").toStdString ();
    // A failed write is only told on the error stream; the exit code still reflects the checks
    // alone.
    if (const auto written = writeFileAtomically (report, bytes.data (), bytes.size (), replaceAlways);
        written.failed ())
        std::cerr << "Self-test report not written: " << written.getErrorMessage () << "\n";
    std::cout << text;
    std::cout.flush ();
    std::fflush (nullptr);

    reportLines = core->selfTestLines;
    return core->selfTestPassed ? 0 : 1;
}

void QuirkstaveAudioProcessor::runSelfTest ()
{
    QUIRKSTAVE_ASSERT_MESSAGE_THREAD;
    juce::StringArray lines;
    const int code = runSelfTestChecks (core->getCommandLineParameters (), lines);
    // Ends at once without running destructors or exit handlers, which is why the output was
    // flushed before.
    std::_Exit (code);
}

} // namespace quirkstave
