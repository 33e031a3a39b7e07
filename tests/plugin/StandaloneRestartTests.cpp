// The built standalone program on an X server of its own, driven as a user drives it: started,
// answered with the pointer, closed with its window's close button, started again.
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/plugin/SavedOutputMode.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
/** A program the test started, with the test's environment and a few names replaced. Whatever
    still runs at the end is asked to stop (SIGTERM), and killed only if it will not. */
class Started
{
public:
    Started (const juce::StringArray& args, const juce::StringArray& replaced, const juce::File& log)
    {
        const auto nameOf = [] (const juce::String& entry) { return entry.upToFirstOccurrenceOf ("=", false, false); };
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const juce::String entry (*e);
            const bool isReplaced = std::any_of (replaced.begin (), replaced.end (),
                                                 [&] (auto& r) { return nameOf (r) == nameOf (entry); });
            if (! isReplaced)
                env.push_back (entry.toStdString ());
        }
        for (const auto& r : replaced)
            env.push_back (r.toStdString ());
        std::vector<std::string> argv;
        for (const auto& a : args)
            argv.push_back (a.toStdString ());

        const auto pointers = [] (std::vector<std::string>& strings)
        {
            std::vector<char*> p;
            for (auto& s : strings)
                p.push_back (s.data ());
            p.push_back (nullptr);
            return p;
        };
        auto argp = pointers (argv);
        auto envp = pointers (env);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName ().toRawUTF8 (),
                                          O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        if (posix_spawn (&pid, argp[0], &actions, nullptr, argp.data (), envp.data ()) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy (&actions);
    }
    ~Started () { stop (); }
    Started (const Started&) = delete;
    Started& operator= (const Started&) = delete;

    bool started () const noexcept { return pid > 0; }

    bool isRunning ()
    {
        reap (WNOHANG);
        return pid > 0 && ! status;
    }

    /** The exit code, once it has ended by itself within ms; nothing if it still runs or was
        ended by a signal. */
    std::optional<int> waitForExit (int ms)
    {
        for (int waited = 0; isRunning () && waited < ms; waited += 20)
            juce::Thread::sleep (20);
        if (! status || ! WIFEXITED (*status))
            return std::nullopt;
        return WEXITSTATUS (*status);
    }

    void stop ()
    {
        if (! isRunning ())
            return;
        ::kill (pid, SIGTERM);
        for (int waited = 0; isRunning () && waited < 5000; waited += 20)
            juce::Thread::sleep (20);
        if (isRunning ())
        {
            ::kill (pid, SIGKILL);
            reap (0);
        }
    }

private:
    pid_t pid = 0;
    std::optional<int> status;

    void reap (int options)
    {
        if (pid <= 0 || status)
            return;
        int s = 0;
        if (::waitpid (pid, &s, options) == pid)
            status = s;
    }
};

/** An X server of the test's own with a window manager on it: the program's window gets the
    frame and close button a desktop gives it, and no other test's window or pointer meets it. */
class PrivateScreen
{
public:
    explicit PrivateScreen (const juce::File& folder)
    {
        for (int i = 0; i < 100 && server == nullptr; ++i)
        {
            const int n = 140 + (int) ((getpid () + i) % 100);
            const auto socket = juce::File ("/tmp/.X11-unix/X" + juce::String (n));
            if (socket.exists () || juce::File ("/tmp/.X" + juce::String (n) + "-lock").exists ())
                continue;
            auto x = std::make_unique<Started> (juce::StringArray{"/usr/bin/Xvfb", ":" + juce::String (n), "-screen",
                                                                  "0", "1920x1080x24", "-nolisten", "tcp"},
                                                juce::StringArray{}, folder.getChildFile ("xvfb.log"));
            for (int waited = 0; x->isRunning () && ! socket.exists () && waited < 10000; waited += 20)
                juce::Thread::sleep (20);
            if (x->isRunning () && socket.exists ())
            {
                display = ":" + juce::String (n);
                server = std::move (x);
            }
        }
        if (server == nullptr)
            return;
        // The theme and the title bar's buttons are pinned: the close button is the last one.
        const auto config = folder.getChildFile ("openbox-rc.xml");
        config.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                                "  <theme><name>Clearlooks</name><titleLayout>LC</titleLayout></theme>\n"
                                "</openbox_config>\n");
        manager = std::make_unique<Started> (
            juce::StringArray{"/usr/bin/openbox", "--config-file", config.getFullPathName ()}, environment (),
            folder.getChildFile ("openbox.log"));
        for (int waited = 0; manager->isRunning () && waited < 10000; waited += 50)
        {
            const auto check = tool ({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
            if (check && check->contains ("window id"))
            {
                managed = true;
                break;
            }
            juce::Thread::sleep (50);
        }
    }
    ~PrivateScreen ()
    {
        manager.reset ();
        server.reset ();
    }

    bool ready () const noexcept { return managed; }
    juce::StringArray environment () const { return {"DISPLAY=" + display}; }

    /** What comes before an X tool's arguments to run it on this screen. */
    juce::StringArray toolPrefix () const { return {"/usr/bin/env", "DISPLAY=" + display}; }

    /** Runs an X tool on this screen and returns what it printed. */
    std::optional<juce::String> tool (const juce::StringArray& args, int timeoutMs = 15000) const
    {
        auto command = toolPrefix ();
        command.addArray (args);
        return quirkstave::test::runTool (command, timeoutMs);
    }

private:
    juce::String display;
    std::unique_ptr<Started> server, manager;
    bool managed = false;
};

/** The program's window as the window manager shows it: its inside in screen pixels, and the
    frame's title bar height and right border. */
struct AppWindow
{
    juce::Rectangle<int> inside;
    int titleHeight = 0, rightBorder = 0;

    /** The close button, the title bar's last: half the bar's height in from the frame's edge. */
    juce::Point<int> closeButton () const
    {
        return {inside.getRight () + rightBorder - titleHeight / 2 - 1, inside.getY () - titleHeight / 2};
    }
};

int numberAfter (const juce::String& text, const juce::String& label)
{
    return text.fromFirstOccurrenceOf (label, false, false).trimStart ().getIntValue ();
}

std::optional<AppWindow> findAppWindow (const PrivateScreen& screen)
{
    const auto ids = screen.tool ({"xdotool", "search", "--onlyvisible", "--name", "^Quirkstave$"});
    if (! ids)
        return std::nullopt;
    const auto lines = juce::StringArray::fromLines (ids->trim ());
    if (lines.isEmpty () || lines[lines.size () - 1].trim ().isEmpty ())
        return std::nullopt;
    const auto id = lines[lines.size () - 1].trim ();
    const auto info = screen.tool ({"xwininfo", "-id", id});
    const auto extents = screen.tool ({"xprop", "-id", id, "_NET_FRAME_EXTENTS"});
    if (! info || ! extents || ! extents->contains ("="))
        return std::nullopt; // not framed yet
    juce::StringArray sides;
    sides.addTokens (extents->fromFirstOccurrenceOf ("=", false, false), ",", {});
    if (sides.size () != 4)
        return std::nullopt;
    AppWindow w;
    w.inside = {numberAfter (*info, "Absolute upper-left X:"), numberAfter (*info, "Absolute upper-left Y:"),
                numberAfter (*info, "Width:"), numberAfter (*info, "Height:")};
    w.rightBorder = sides[1].trim ().getIntValue ();
    w.titleHeight = sides[2].trim ().getIntValue ();
    if (w.inside.isEmpty () || w.titleHeight <= 0)
        return std::nullopt;
    return w;
}

using Seen = quirkstave::test::EditorOnScreen;

Seen look (const PrivateScreen& screen, const AppWindow& window, const juce::String& name)
{
    const auto picture =
        juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots/standalone-restart-" + name + ".png");
    return quirkstave::test::lookAtEditor (screen.toolPrefix (), window.inside, picture);
}

template <typename Condition>
std::optional<Seen> lookUntil (const PrivateScreen& screen, const AppWindow& window, const juce::String& name,
                               int milliseconds, Condition condition)
{
    const auto end = juce::Time::getMillisecondCounter () + (juce::uint32) milliseconds;
    Seen last;
    do
    {
        last = look (screen, window, name);
        if (condition (last))
            return last;
        juce::Thread::sleep (200);
    } while (juce::Time::getMillisecondCounter () < end);
    return std::nullopt;
}

std::optional<AppWindow> waitForAppWindow (const PrivateScreen& screen, Started& app, int milliseconds)
{
    for (int waited = 0; app.isRunning () && waited < milliseconds; waited += 100)
    {
        if (auto w = findAppWindow (screen))
            return w;
        juce::Thread::sleep (100);
    }
    return std::nullopt;
}

/** A press and release of the first button, the pointer moved there in a run of its own first:
    a press sent with its move can reach the window before the move does. */
bool clickAt (const PrivateScreen& screen, juce::Point<int> at)
{
    if (! screen.tool ({"xdotool", "mousemove", juce::String (at.x), juce::String (at.y)}))
        return false;
    juce::Thread::sleep (300);
    return screen.tool ({"xdotool", "click", "1"}).has_value ();
}

/** The output mode of the state the standalone saved into its settings file, as a processor
    restores it; nothing when there is no file, no state or the state is not a sketch. */
std::optional<int> savedOutputMode (const juce::File& home)
{
    const auto files = home.findChildFiles (juce::File::findFiles, true, "Quirkstave*.settings");
    if (files.size () != 1)
        return std::nullopt;
    const auto xml = juce::XmlDocument::parse (files[0]);
    if (xml == nullptr)
        return std::nullopt;
    juce::MemoryBlock state;
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "filterState")
            state.fromBase64Encoding (value->getStringAttribute ("val"));
    if (state.isEmpty ())
        return std::nullopt;
    return quirkstave::test::outputModeOfState (state.getData (), state.getSize ());
}

} // namespace

// A first start with an empty folder asks for the output mode; "Pitch Wheel" chosen, the window
// closed and the program started again, the saved state comes back, nothing asks again and the
// window is where it was, at its size.
TEST (StandaloneRestartWindow, TheOutputModeChosenAtTheFirstStartIsNotAskedForAgain)
{
    if (! quirkstave::test::screenToolsPresent (
            {"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xwininfo", "/usr/bin/xprop"}))
        GTEST_SKIP () << "needs Xvfb, openbox, xdotool, xwininfo, xprop, ImageMagick and tesseract";
    const juce::ScopedJuceInitialiser_GUI gui; // for the processor that reads the saved state
    const quirkstave::test::TempHome home;     // both starts share it; empty at the first
    const PrivateScreen screen (home.path ());
    ASSERT_TRUE (screen.ready ()) << "no X server with a window manager";
    const auto program = quirkstave::test::builtStandaloneApp ().getFullPathName ();
    std::optional<AppWindow> closedAt;

    {
        Started app ({program}, screen.environment (), home.path ().getChildFile ("first-start.log"));
        ASSERT_TRUE (app.started ());
        const auto window = waitForAppWindow (screen, app, 60000);
        ASSERT_TRUE (window.has_value ()) << "the first start shows a framed window";
        const auto asked =
            lookUntil (screen, *window, "first", 30000, [] (const Seen& s) { return s.chooserShowing (); });
        ASSERT_TRUE (asked.has_value ()) << "a first start with an empty folder asks for the output mode; seen: "
                                         << look (screen, *window, "first").describe ();
        EXPECT_TRUE (asked->pillShowsMpe ()) << "the header reads the mode before the choice; " << asked->describe ();
        const auto card = quirkstave::test::findPhrase (asked->screen, "Pitch", "Wheel");
        ASSERT_TRUE (card.has_value ()) << asked->describe ();
        ASSERT_TRUE (clickAt (screen, card->getCentre ()));

        const auto chosen =
            lookUntil (screen, *window, "chosen", 15000,
                       [] (const Seen& s) { return ! s.chooserShowing () && s.pillShowsPitchWheelOnly (); });
        ASSERT_TRUE (chosen.has_value ()) << "the chooser goes and the header shows Pitch Wheel; seen: "
                                          << look (screen, *window, "chosen").describe ();
        closedAt = findAppWindow (screen);
        ASSERT_TRUE (closedAt.has_value ());
        ASSERT_TRUE (clickAt (screen, closedAt->closeButton ()));
        EXPECT_EQ (app.waitForExit (20000), std::optional<int> (0)) << "the window's close button ends the program";
    }
    EXPECT_EQ (savedOutputMode (home.path ()), std::optional<int> (1)) << "the saved state holds Pitch Wheel";

    {
        Started app ({program}, screen.environment (), home.path ().getChildFile ("second-start.log"));
        ASSERT_TRUE (app.started ());
        const auto window = waitForAppWindow (screen, app, 60000);
        ASSERT_TRUE (window.has_value ()) << "the second start shows a framed window";
        const auto shown = lookUntil (screen, *window, "restarted", 30000,
                                      [] (const Seen& s) { return s.pillShowsPitchWheelOnly (); });
        ASSERT_TRUE (shown.has_value ()) << "the restored state shows Pitch Wheel in the header; seen: "
                                         << look (screen, *window, "restarted").describe ();
        // The chooser comes 600 ms after the editor: well past that, it has not come.
        juce::Thread::sleep (2500);
        const auto later = look (screen, *window, "restarted-later");
        EXPECT_FALSE (later.chooserShowing ()) << later.describe ();
        EXPECT_TRUE (later.pillShowsPitchWheelOnly ()) << later.describe ();
        // The window that opened has the keys without a click on it: Space plays, and again stops;
        // without a sound card it cannot play, and Space says so at once instead.
        const auto headerSays = [] (const char* word)
        {
            return [word] (const Seen& s)
            {
                return quirkstave::test::hasWordStartingWith (s.header, word)
                       || quirkstave::test::hasWordStartingWith (s.screen, word);
            };
        };
        const auto noDevice = [] (const Seen& s)
        { return quirkstave::test::findPhrase (s.screen, "audio", "device").has_value (); };
        ASSERT_TRUE (screen.tool ({"xdotool", "key", "space"}));
        const auto answered = lookUntil (screen, *window, "space", 15000,
                                         [&] (const Seen& s) { return headerSays ("PLAYING") (s) || noDevice (s); });
        ASSERT_TRUE (answered.has_value ())
            << "Space acts at once; seen: " << look (screen, *window, "space").describe ();
        if (! noDevice (*answered))
        {
            ASSERT_TRUE (screen.tool ({"xdotool", "key", "space"}));
            EXPECT_TRUE (lookUntil (screen, *window, "space-again", 15000, headerSays ("IDLE")).has_value ())
                << look (screen, *window, "space-again").describe ();
        }
        const auto reopenedAt = findAppWindow (screen);
        ASSERT_TRUE (reopenedAt.has_value ());
        EXPECT_EQ (reopenedAt->inside, closedAt->inside)
            << "the window comes back where it was, at its size: " << reopenedAt->inside.toString () << " after "
            << closedAt->inside.toString ();
        ASSERT_TRUE (clickAt (screen, reopenedAt->closeButton ()));
        EXPECT_EQ (app.waitForExit (20000), std::optional<int> (0)) << "the window's close button ends the program";
    }
    EXPECT_EQ (savedOutputMode (home.path ()), std::optional<int> (1)) << "the restart saved Pitch Wheel again";

    // Started with a sketch, the window asks what to open, and Enter answers at once.
    const auto sketch = home.path ().getChildFile ("song.qv");
    {
        quirkstave::QuirkstaveAudioProcessor writer;
        juce::MemoryBlock state;
        writer.getStateInformation (state);
        ASSERT_TRUE (sketch.replaceWithData (state.getData (), state.getSize ()));
    }
    {
        Started app ({program, sketch.getFullPathName ()}, screen.environment (),
                     home.path ().getChildFile ("third-start.log"));
        ASSERT_TRUE (app.started ());
        const auto window = waitForAppWindow (screen, app, 60000);
        ASSERT_TRUE (window.has_value ());
        const auto asking = [] (const Seen& s) { return quirkstave::test::findPhrase (s.screen, "Open", "Sketch"); };
        const auto asked =
            lookUntil (screen, *window, "sketch-asked", 30000, [&] (const Seen& s) { return asking (s).has_value (); });
        ASSERT_TRUE (asked.has_value ()) << "the question shows; seen: "
                                         << look (screen, *window, "sketch-asked").describe ();
        ASSERT_TRUE (screen.tool ({"xdotool", "key", "Return"}));
        EXPECT_TRUE (lookUntil (screen, *window, "sketch-answered", 15000,
                                [&] (const Seen& s) { return ! asking (s).has_value (); })
                         .has_value ())
            << "Enter answers it without a click; seen: " << look (screen, *window, "sketch-answered").describe ();
        const auto at = findAppWindow (screen);
        ASSERT_TRUE (at.has_value ());
        ASSERT_TRUE (clickAt (screen, at->closeButton ()));
        EXPECT_EQ (app.waitForExit (20000), std::optional<int> (0));
    }
}
