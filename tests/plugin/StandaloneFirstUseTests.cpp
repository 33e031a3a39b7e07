// The built standalone program as a new user meets it, on an X server of the test's own.
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/plugin/PrivateScreen.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xlibint.h> // the resource-id mask: which client made a window

#include <optional>
#include <set>

namespace
{
using namespace quirkstave::test;
using Seen = EditorOnScreen;

Seen look (const PrivateScreen& screen, const AppWindow& window, const juce::String& name)
{
    const auto picture =
        juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots/standalone-first-use-" + name + ".png");
    return lookAtEditor (screen.toolPrefix (), window.inside, picture);
}

template <typename Condition>
std::optional<Seen> lookUntil (const PrivateScreen& screen, const AppWindow& window, const juce::String& name,
                               int milliseconds, Condition condition)
{
    const auto end = juce::Time::getMillisecondCounter () + (juce::uint32) milliseconds;
    do
    {
        auto seen = look (screen, window, name);
        if (condition (seen))
            return seen;
        juce::Thread::sleep (200);
    } while (juce::Time::getMillisecondCounter () < end);
    return std::nullopt;
}

/** Every top-level window created or mapped on a screen while it watches, by the X client that
    made it (the high bits of a window's id name its client). */
class TopLevelWatch
{
public:
    explicit TopLevelWatch (const juce::String& displayName) : display (XOpenDisplay (displayName.toRawUTF8 ()))
    {
        if (display == nullptr)
            return;
        XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
        XSync (display, False);
    }
    ~TopLevelWatch ()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    TopLevelWatch (const TopLevelWatch&) = delete;
    TopLevelWatch& operator= (const TopLevelWatch&) = delete;

    bool watching () const noexcept { return display != nullptr; }

    juce::uint64 clientOf (juce::uint64 window) const { return window & ~(juce::uint64) display->resource_mask; }

    /** Reads what arrived so far. */
    void collect ()
    {
        XSync (display, False);
        while (XPending (display) > 0)
        {
            XEvent e;
            XNextEvent (display, &e);
            if (e.type == CreateNotify)
                created.insert ((juce::uint64) e.xcreatewindow.window);
            else if (e.type == MapNotify)
                mapped.insert ((juce::uint64) e.xmap.window);
        }
    }

    /** The windows of the events seen whose client is none of these. Under a window manager a
        program's own window is mapped inside its frame; the screen sees the frame mapped, or an
        unframed window (a pop-up) of the program itself. */
    std::set<juce::uint64> madeByOthers (const std::set<juce::uint64>& events, std::set<juce::uint64> clients) const
    {
        std::set<juce::uint64> out;
        for (auto w : events)
            if (clients.count (clientOf (w)) == 0)
                out.insert (w);
        return out;
    }

    std::set<juce::uint64> created, mapped;

private:
    Display* display = nullptr;
};

juce::uint64 windowManagerWindow (const PrivateScreen& screen)
{
    const auto check = screen.tool ({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
    return check ? (juce::uint64) check->fromLastOccurrenceOf ("#", false, false).trim ().getHexValue64 () : 0;
}

juce::String hexList (const std::set<juce::uint64>& windows)
{
    juce::StringArray out;
    for (auto w : windows)
        out.add ("0x" + juce::String::toHexString ((juce::int64) w));
    return out.joinIntoString (" ");
}
} // namespace

// A file manager opening a sketch while the program runs starts the program again with the path.
// That start hands the path to the running window, which asks what to open, and ends without
// making or mapping a window of its own.
TEST (StandaloneHandOffWindow, ASecondStartWithASketchHandsItOverWithoutAWindow)
{
    if (! screenToolsPresent ({"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xprop"}))
        GTEST_SKIP () << "needs Xvfb, openbox, xdotool, xwininfo, xprop, ImageMagick and tesseract";
    const juce::ScopedJuceInitialiser_GUI gui; // for the processor that writes the sketch
    const TempHome home;
    const PrivateScreen screen (home.path ());
    ASSERT_TRUE (screen.ready ()) << "no X server with a window manager";
    const auto program = builtStandaloneApp ().getFullPathName ();

    const auto sketch = home.path ().getChildFile ("My Songs/song.qv");
    {
        quirkstave::QuirkstaveAudioProcessor writer;
        juce::MemoryBlock state;
        writer.getStateInformation (state);
        ASSERT_TRUE (sketch.getParentDirectory ().createDirectory ());
        ASSERT_TRUE (sketch.replaceWithData (state.getData (), state.getSize ()));
    }

    TopLevelWatch watch (screen.displayName ());
    ASSERT_TRUE (watch.watching ());
    const auto wm = windowManagerWindow (screen);
    ASSERT_NE (wm, 0u);

    Started running ({program}, screen.environment (), home.path ().getChildFile ("running.log"));
    ASSERT_TRUE (running.started ());
    const auto window = waitForAppWindow (screen, running, 60000);
    ASSERT_TRUE (window.has_value ()) << "the running program shows its window";
    const auto asking = [] (const Seen& s) { return findPhrase (s.screen, "Open", "Sketch").has_value (); };
    ASSERT_FALSE (asking (look (screen, *window, "before")));
    watch.collect ();
    // What the watch must see of a program that does map a window: the running one's.
    const std::set<juce::uint64> known{watch.clientOf (window->id), watch.clientOf (wm)};
    EXPECT_EQ (watch.created.count (window->id), 1u)
        << "the watch sees the running program make its window: " << hexList (watch.created);
    watch.created.clear ();
    watch.mapped.clear ();

    {
        Started second ({program, sketch.getFullPathName ()}, screen.environment (),
                        home.path ().getChildFile ("second.log"));
        ASSERT_TRUE (second.started ());
        EXPECT_EQ (second.waitForExit (30000), std::optional<int> (0)) << "the second start ends by itself";
    }
    const auto asked = lookUntil (screen, *window, "handed-over", 20000, asking);
    EXPECT_TRUE (asked.has_value ()) << "the running window asks what to open; seen: "
                                     << look (screen, *window, "handed-over").describe ();
    watch.collect ();

    EXPECT_EQ (hexList (watch.madeByOthers (watch.created, known)), "") << "windows the second start made";
    EXPECT_EQ (hexList (watch.madeByOthers (watch.mapped, known)), "") << "windows the second start mapped";
    EXPECT_TRUE (running.isRunning ());
}
