#include "model/ThreadContract.h"
#include "processor/OnlineHooks.h"
#include "processor/ProcessorCore.h"
#include "processor/QuirkstaveAudioProcessor.h"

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
    if (! passed)
        core->selfTestPassed = false;
}

// The checks and the report, without ending the process. Returns the exit code.
int QuirkstaveAudioProcessor::runSelfTestChecks (const juce::StringArray& args, juce::StringArray& reportLines)
{
    core->selfTestLines.clear ();
    core->selfTestPassed = true;

    const juce::String version (programVersion);
    addSelfTestResult ("version", version.isNotEmpty (), version);

    // With the services switched off no request is made, and the check neither passes nor fails.
    const auto online = getOnlineHooks ();
    if (online.requestsOn == nullptr || online.probeNetwork == nullptr || ! online.requestsOn ())
        core->selfTestLines.add ("SKIP network - requests are off");
    else
    {
        juce::String message;
        const bool reached = online.probeNetwork (message);
        addSelfTestResult ("network", reached, message);
    }

    // An honest round trip writes a document of the same size again (the reload moves only the
    // unsaved mark, "0" to "1").
    juce::MemoryBlock first, second;
    getStateInformation (first);
    setStateInformation (first.getData (), (int) first.getSize ());
    getStateInformation (second);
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
            if (path.length () >= 2
                && ((path.startsWithChar ('"') && path.endsWithChar ('"'))
                    || (path.startsWithChar ('\'') && path.endsWithChar ('\''))))
                path = path.substring (1, path.length () - 1);
            report = juce::File::getCurrentWorkingDirectory ().getChildFile (path);
        }

    const auto text = core->selfTestLines.joinIntoString ("\n") + "\n";
    {
        juce::TemporaryFile temp (report);
        if (auto out = temp.getFile ().createOutputStream ())
        {
            out->writeText (text.replace ("\n", "\r\n"), false, false, nullptr);
            out->flush ();
            const bool ok = ! out->getStatus ().failed ();
            out.reset ();
            if (ok)
                temp.overwriteTargetFileWithTemporary ();
        }
    }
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
    std::_Exit (code);
}

} // namespace quirkstave
