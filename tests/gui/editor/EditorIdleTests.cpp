#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "gui/roll/PianoRollEditor.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"
#include "tests/gui/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <unistd.h>

using namespace quirkstave;

namespace
{
// Sleeps ended by every thread but the calling one. The test's message loop polls every
// millisecond, so the message thread is left out: the timer thread wakes for each timer
// callback it hands over, and the workers for each job, which is what a poller at rest costs.
long wakeUpsOfOtherThreads ()
{
    const auto self = juce::String ((int) gettid ());
    long total = 0;
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
    {
        if (entry.getFile ().getFileName () == self)
            continue;
        std::ifstream status (entry.getFile ().getChildFile ("status").getFullPathName ().toStdString ());
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                total += std::stol (line.substr (line.find (':') + 1));
    }
    return total;
}

double wakeUpsPerSecondWhileShown (juce::Component& window)
{
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    test::pumpMessages (2000); // first paints, start-up notices, ticks falling asleep
    const double seconds = 3.0;
    const auto before = wakeUpsOfOtherThreads ();
    test::pumpMessages ((int) (seconds * 1000));
    const auto perSecond = (double) (wakeUpsOfOtherThreads () - before) / seconds;
    window.removeFromDesktop ();
    return perSecond;
}
} // namespace

// Every window of this toolkit wakes at the display's refresh rate whatever it shows, so the
// editor is measured against an empty window of the same size; each is measured in turn and the
// quieter count kept, as other programs on a busy machine only ever add wake-ups.
TEST (EditorIdle, TheOpenWindowAtRestWakesNoMoreThanAnEmptyWindow)
{
    // At rest the editor, its 30 Hz tick included, adds about 10 (16 with the machine busy); one
    // more 10 Hz timer adds about 20. The shown header scope steps every 16 ms for as long as it
    // is shown, in both measurements alike; what its window adds on the screen beside it is held
    // to our idle budget of 100 wake-ups a second.
    struct Case
    {
        bool scopeShown;
        double allowed;
    };
    const bool kept = AppSettings::instance ().headerScopeShown;
    for (const auto& c : {Case{false, 20.0}, Case{true, 100.0}})
    {
        AppSettings::instance ().headerScopeShown = c.scopeShown;
        QuirkstaveAudioProcessor processor;
        QuirkstaveAudioProcessorEditor editor (processor);
        ASSERT_EQ (editor.getHeader ().getLayout ().showScope, c.scopeShown);
        juce::Component empty;
        empty.setSize (editor.getWidth (), editor.getHeight ());

        // Two rounds, and up to six until the quieter counts agree: a load that rises between two
        // measurements (seen beside the whole suite at -j 30) lifts one of them, while a timer that
        // keeps running lifts every editor round alike and fails all six.
        double emptyRate = 1.0e9, editorRate = 1.0e9;
        for (int round = 0; round < 2 || (round < 6 && ! (editorRate - emptyRate < c.allowed)); ++round)
        {
            emptyRate = std::min (emptyRate, wakeUpsPerSecondWhileShown (empty));
            editorRate = std::min (editorRate, wakeUpsPerSecondWhileShown (editor));
        }
        EXPECT_FALSE (editor.getPianoRoll ().isTimerRunning ()) << "nothing moves, so the roll's tick sleeps";
        const std::string suffix = c.scopeShown ? "WithScope" : "";
        ::testing::Test::RecordProperty ("editorWakeUpsPerSecond" + suffix,
                                         juce::String (editorRate, 1).toStdString ());
        ::testing::Test::RecordProperty ("emptyWindowWakeUpsPerSecond" + suffix,
                                         juce::String (emptyRate, 1).toStdString ());
        std::cout << "wake-ups a second at rest" << (c.scopeShown ? " with the scope shown" : "") << ": editor "
                  << editorRate << ", empty window " << emptyRate << "\n";
        EXPECT_LT (editorRate - emptyRate, c.allowed)
            << "a timer, animation or worker keeps running at rest: " << editorRate << " against " << emptyRate
            << (c.scopeShown ? " with the scope shown" : "");
    }
    AppSettings::instance ().headerScopeShown = kept;
}
