#pragma once

// A private X server with a window manager, and the built standalone program started on it as
// a user starts it: the helpers of the tests that drive the real program's window.
#include "tests/support/ScreenText.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quirkstave::test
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

    void stop (int graceMs = 5000)
    {
        if (! isRunning ())
            return;
        ::kill (pid, SIGTERM);
        for (int waited = 0; isRunning () && waited < graceMs; waited += 20)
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
    /** The server's name, as XOpenDisplay takes it (":140"). */
    juce::String displayName () const { return display; }

    /** What comes before an X tool's arguments to run it on this screen. */
    juce::StringArray toolPrefix () const { return {"/usr/bin/env", "DISPLAY=" + display}; }

    /** Runs an X tool on this screen and returns what it printed. */
    std::optional<juce::String> tool (const juce::StringArray& args, int timeoutMs = 15000) const
    {
        auto command = toolPrefix ();
        command.addArray (args);
        return runTool (command, timeoutMs);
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
    juce::uint64 id = 0; // the program's own X window (inside the frame)

    /** The close button, the title bar's last: half the bar's height in from the frame's edge. */
    juce::Point<int> closeButton () const
    {
        return {inside.getRight () + rightBorder - titleHeight / 2 - 1, inside.getY () - titleHeight / 2};
    }
};

inline int numberAfter (const juce::String& text, const juce::String& label)
{
    return text.fromFirstOccurrenceOf (label, false, false).trimStart ().getIntValue ();
}

inline std::optional<AppWindow> findAppWindow (const PrivateScreen& screen)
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
    w.id = (juce::uint64) id.getLargeIntValue ();
    w.inside = {numberAfter (*info, "Absolute upper-left X:"), numberAfter (*info, "Absolute upper-left Y:"),
                numberAfter (*info, "Width:"), numberAfter (*info, "Height:")};
    w.rightBorder = sides[1].trim ().getIntValue ();
    w.titleHeight = sides[2].trim ().getIntValue ();
    if (w.inside.isEmpty () || w.titleHeight <= 0)
        return std::nullopt;
    return w;
}

inline std::optional<AppWindow> waitForAppWindow (const PrivateScreen& screen, Started& app, int milliseconds)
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
inline bool clickAt (const PrivateScreen& screen, juce::Point<int> at)
{
    if (! screen.tool ({"xdotool", "mousemove", juce::String (at.x), juce::String (at.y)}))
        return false;
    juce::Thread::sleep (300);
    return screen.tool ({"xdotool", "click", "1"}).has_value ();
}

} // namespace quirkstave::test
