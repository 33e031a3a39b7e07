#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
/** A window on the desktop that counts its paints. */
struct PaintCounter : juce::Component
{
    PaintCounter ()
    {
        // As a host does: without a window manager (Xvfb) some window properties fail with
        // BadAtom, which Xlib's default handler turns into an exit.
        quirkstave::test::makeXErrorsLenient ();
        setSize (200, 120);
        addToDesktop (0);
        setVisible (true);
    }
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (juce::Colours::darkgrey);
    }
    int paints = 0;
};

/** The times the thread of this process with the name gave up the processor to wait: its wake-ups.
    Preemptions (the involuntary switches) count the machine's load, not the thread's work. */
long switchesOfThread (const juce::String& name)
{
    long total = -1;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        if (task.getChildFile ("comm").loadFileAsString ().trim () != name)
            continue;
        total = 0;
        std::ifstream status (task.getChildFile ("status").getFullPathName ().toStdString ());
        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                total += std::stol (line.substr (line.find (':') + 1));
    }
    return total;
}

// A window lets JUCE drop its back buffer after 3 s without a paint; from then on it rests. JUCE
// looks on a timer of its own, which a machine busy with other work runs late: the rest is waited
// for (its frame timer no longer waking the timer thread at the display's rate) for as long as
// that may take.
void restTheWindow ()
{
    quirkstave::test::pumpMessages (3600);
    for (int waited = 0; waited < 30000; waited += 250)
    {
        const long before = switchesOfThread ("JUCE Timer");
        quirkstave::test::pumpMessages (250);
        if (switchesOfThread ("JUCE Timer") - before < 15)
            return;
    }
}
} // namespace

TEST (RestingWindow, ItsFrameTimerStopsAndARepaintStillPaints)
{
    PaintCounter window;
    quirkstave::test::pumpUntil ([&] { return window.paints > 0; });
    ASSERT_GT (window.paints, 0) << "the window never painted";
    restTheWindow ();

    const long before = switchesOfThread ("JUCE Timer");
    ASSERT_GE (before, 0) << "no timer thread";
    quirkstave::test::pumpMessages (1000);
    // At the display's rate its frame timer woke the timer thread some 300 to 500 times a second.
    EXPECT_LT (switchesOfThread ("JUCE Timer") - before, 60) << "the timer thread stays busy at rest";

    const int paintsAtRest = window.paints;
    window.repaint ();
    quirkstave::test::pumpUntil ([&] { return window.paints > paintsAtRest; });
    EXPECT_GT (window.paints, paintsAtRest) << "a repaint at rest never painted";
}

TEST (RestingWindow, AFrameListenerAttachedAtRestHearsFrames)
{
    PaintCounter window;
    quirkstave::test::pumpMessages (200);
    restTheWindow ();

    int frames = 0;
    const juce::VBlankAttachment attachment (&window, [&frames] { ++frames; });
    quirkstave::test::pumpUntil ([&] { return frames > 3; });
    EXPECT_GT (frames, 3);
}
