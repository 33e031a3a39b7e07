/*
 * Drives real X windows for tests: it finds or starts a display, shows components there, sends
 * pointer and key input through xdotool and reads windows and pixels back. A chain of steps only
 * gathers arguments; nothing reaches the display until a screen runs them as one xdotool call.
 * Outside programs go through one helper that keeps the JUCE message loop turning while it waits,
 * because the windows under test may live in this same process. Stacking, pixels and the host
 * windows use a direct Xlib connection instead, opened on first need and shared through the
 * screen's server state. That state also owns the processes started and the machine-wide turn for
 * the pointer, so ready() must hold before input is sent.
 */
#include "tests/support/XScreen.h"

#include "gui/kit/WindowEvents.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// After JUCE: X11's macros (KeyPress, None, ...) would break its headers.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace quirkstave::test
{

// Xlib keeps one error handler for the whole process, and its default one ends the process. With
// this one, a request on a window that has just gone merely fails, which the callers below see as
// a zero or null answer. The last handler set wins, so it has to be set again after other code
// installs its own.
void makeXErrorsLenient ()
{
    XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
}

//==================================================================================================
namespace
{
// JUCE looks WM_STATE up once, as it starts, and only if the display knows the atom already: a
// window manager a test starts later (XScreen::manage) could minimise a window JUCE never saw
// minimised. Made known here, before any test starts JUCE; the connection stays open for the
// process, as a server left without clients resets and forgets its atoms.
// Closed at exit, so a leak checker sees the connection end with the process.
struct WindowStateKnown
{
    // Runs during static initialisation. With no DISPLAY, or one that does not open, display stays
    // null and both this and the destructor do nothing more. The False argument makes the server
    // create the atom when it does not know it yet.
    WindowStateKnown ()
    {
        const auto name = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
        display = name.isNotEmpty () ? XOpenDisplay (name.toRawUTF8 ()) : nullptr;
        if (display != nullptr)
            XInternAtom (display, "WM_STATE", False);
    }
    ~WindowStateKnown ()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
    ::Display* display = nullptr;
};
const WindowStateKnown windowStateKnown;

// xdotool's sleep counts in seconds, so milliseconds become a decimal with three places: 50 gives
// 0.050 and 1500 gives 1.500.
juce::String seconds (int milliseconds)
{
    return juce::String (milliseconds / 1000.0, 3);
}
} // namespace

Steps& Steps::press (int button)
{
    args.addArray ({"mousedown", juce::String (button)});
    return *this;
}

Steps& Steps::release (int button)
{
    args.addArray ({"mouseup", juce::String (button)});
    return *this;
}

// The options must stand between the verb and the button number. click (1, 2, 80) adds click
// --repeat 2 --delay 80 1, while a single click with no gap adds just click 1.
Steps& Steps::click (int button, int times, int gapMs)
{
    args.add ("click");
    if (times != 1)
        args.addArray ({"--repeat", juce::String (times)});
    if (gapMs > 0)
        args.addArray ({"--delay", juce::String (gapMs)});
    args.add (juce::String (button));
    return *this;
}

// X reports a wheel notch as a click of button 4 (up) or 5 (down). Positive notches scroll down:
// wheel (-3) becomes three clicks of button 4. Zero must add nothing, as a repeat count of 0 is no
// scroll.
Steps& Steps::wheel (int notches)
{
    return notches == 0 ? *this : click (notches > 0 ? 5 : 4, std::abs (notches));
}

Steps& Steps::by (int dx, int dy)
{
    // The double dash ends the options, so that a negative offset such as -20 is taken as a number
    // and not as an option.
    args.addArray ({"mousemove_relative", "--", juce::String (dx), juce::String (dy)});
    return *this;
}

// The drag starts wherever the pointer is when the steps run, so a move has to come first. The
// pauses on both sides of the move let the window handle the press before the motion, and the
// motion before the release.
Steps& Steps::dragBy (int dx, int dy, int button, int pauseMs)
{
    return press (button).wait (pauseMs).by (dx, dy).wait (pauseMs).release (button);
}

Steps& Steps::to (juce::Point<int> screenPixel)
{
    args.addArray ({"mousemove", juce::String (screenPixel.x), juce::String (screenPixel.y)});
    return *this;
}

Steps& Steps::wait (int milliseconds)
{
    args.addArray ({"sleep", seconds (milliseconds)});
    return *this;
}

Steps& Steps::keyDown (const juce::String& key)
{
    args.addArray ({"keydown", key});
    return *this;
}

Steps& Steps::keyUp (const juce::String& key)
{
    args.addArray ({"keyup", key});
    return *this;
}

Steps& Steps::key (const juce::String& keys, bool clearModifiers)
{
    args.add ("key");
    // Asks xdotool to lift modifiers that are held down for the length of the key, so they do not
    // change its meaning. Keys held on purpose with keyDown need this off.
    if (clearModifiers)
        args.add ("--clearmodifiers");
    args.add (keys);
    return *this;
}

Steps& Steps::type (const juce::String& text, int gapMs)
{
    args.add ("type");
    if (gapMs > 0)
        args.addArray ({"--delay", juce::String (gapMs)});
    args.add (text);
    return *this;
}

//==================================================================================================
Started::Started (const juce::StringArray& args, const juce::StringArray& replaced, const juce::File& log)
{
    // The part before the first equals sign; an entry without one is compared whole. With replaced
    // holding DISPLAY=:141, an inherited DISPLAY=:0 is dropped below and the new entry is added
    // after the loop, so the child sees the name once.
    const auto nameOf = [] (const juce::String& entry) { return entry.upToFirstOccurrenceOf ("=", false, false); };
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        const bool isReplaced =
            std::any_of (replaced.begin (), replaced.end (), [&] (auto& r) { return nameOf (r) == nameOf (entry); });
        if (! isReplaced)
            env.push_back (entry.toStdString ());
    }
    for (const auto& r : replaced)
        env.push_back (r.toStdString ());
    std::vector<std::string> argv;
    for (const auto& a : args)
        argv.push_back (a.toStdString ());

    // Builds the null-terminated pointer array that posix_spawn wants. The pointers lead into the
    // strings themselves, so argv and env must neither change nor go away before the spawn call
    // returns.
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
    // The child runs these actions in the order they are added: no input, output appended to the
    // log, then errors sent to the same place. The dup2 has to follow the open, or errors would go
    // to the parent's output instead.
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName ().toRawUTF8 (), O_WRONLY | O_CREAT | O_APPEND,
                                      0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    pid_t child = 0;
    // posix_spawn does not search PATH, so the first argument must be a path to the program. pid
    // is set only when the spawn succeeds; the other methods treat a pid that is not positive as
    // nothing running.
    if (posix_spawn (&child, argp[0], &actions, nullptr, argp.data (), envp.data ()) == 0)
        pid = (int) child;
    posix_spawn_file_actions_destroy (&actions);
}

Started::~Started ()
{
    stop ();
}

// Asking also collects the child once it has ended, so it does not linger as a zombie. The exit
// status is kept from then on, and later calls answer from it.
bool Started::isRunning ()
{
    reap (false);
    return pid > 0 && ! status;
}

// Polls every 20 ms for up to ms. Empty means either that the program still runs or that a signal
// ended it; only a normal exit gives a code. A program that has already ended answers at once, and
// may be asked again.
std::optional<int> Started::waitForExit (int ms)
{
    for (int waited = 0; isRunning () && waited < ms; waited += 20)
        juce::Thread::sleep (20);
    if (! status || ! WIFEXITED (*status))
        return std::nullopt;
    return WEXITSTATUS (*status);
}

// Asks with SIGTERM first so the program can clean up, then kills it once graceMs have passed.
// Signals go out only while the child has not been collected, since after that the system may give
// its pid to another process. The last reap blocks, which is short because SIGKILL cannot be
// ignored.
void Started::stop (int graceMs)
{
    if (! isRunning ())
        return;
    ::kill ((pid_t) pid, SIGTERM);
    for (int waited = 0; isRunning () && waited < graceMs; waited += 20)
        juce::Thread::sleep (20);
    if (isRunning ())
    {
        ::kill ((pid_t) pid, SIGKILL);
        reap (true);
    }
}

// The one place that calls waitpid. A child can be collected only once, so nothing happens when a
// status is already held. Without wait, a child still running returns 0 from waitpid and leaves
// status empty.
void Started::reap (bool wait)
{
    if (pid <= 0 || status)
        return;
    int s = 0;
    if (::waitpid ((pid_t) pid, &s, wait ? 0 : WNOHANG) == (pid_t) pid)
        status = s;
}

//==================================================================================================
ShownWindow::ShownWindow (ShownWindow&& other) noexcept : component (other.component)
{
    other.component = nullptr;
}

// The component is referred to, not owned: it has to outlive this object. One that has already
// left the desktop is left alone.
ShownWindow::~ShownWindow ()
{
    if (component != nullptr && component->isOnDesktop ())
        component->removeFromDesktop ();
}

//==================================================================================================
namespace
{
// The turn of the tests that drive one X server's pointer: two at once would move each other's
// clicks. Each server has its own (the worktrees of a machine run their screen tests on servers of
// their own), held once for the process however many screens of it want it at once (a second lock
// of the same file would wait for the first).
std::mutex turnMutex;
int turnHolders = 0, turnFile = -1;

// The first holder in the process opens and locks the file; later ones only raise the count. flock
// blocks until another process gives its turn up, and the mutex is held meanwhile, so other
// threads asking here wait too. For display :99 the colon is stripped from the name, giving
// /tmp/quirkstave-test-pointer-99.lock.
bool takeTurn (const juce::String& display)
{
    const std::lock_guard<std::mutex> lock (turnMutex);
    if (turnHolders++ == 0)
    {
        const auto name = "/tmp/quirkstave-test-pointer-" + juce::File::createLegalFileName (display) + ".lock";
        turnFile = ::open (name.toRawUTF8 (), O_CREAT | O_RDWR, 0666);
        if (turnFile >= 0)
            ::flock (turnFile, LOCK_EX);
    }
    return true;
}

// Must be called once for each takeTurn. The file is closed when the count is back at 0; it stays
// on disk for the next process to lock.
void giveTurnBack ()
{
    const std::lock_guard<std::mutex> lock (turnMutex);
    if (--turnHolders == 0 && turnFile >= 0)
    {
        ::close (turnFile);
        turnFile = -1;
    }
}
} // namespace

// What a screen holds on to. An empty why means the screen is ready, and otherwise it says what is
// lacking. xvfb and windowManager stay null when the display was there already and nothing had to
// be started on it.
struct XScreen::Server
{
    juce::String display, why;
    std::unique_ptr<Started> xvfb, windowManager;
    bool managed = false, holdsTurn = false;
    ::Display* connection = nullptr;

    // The order matters: our connection and the window manager are clients of the server, so they
    // go before it. The pointer's turn is given back last, when nothing of this screen can touch
    // the display any more.
    ~Server ()
    {
        if (connection != nullptr)
            XCloseDisplay (connection);
        windowManager.reset ();
        xvfb.reset ();
        if (holdsTurn)
            giveTurnBack ();
    }

    ::Display* x ()
    {
        // Opened on first use and kept. A failed attempt leaves it null, so the next call tries
        // again.
        if (connection == nullptr && display.isNotEmpty ())
            connection = XOpenDisplay (display.toRawUTF8 ());
        return connection;
    }

    // A window manager that follows the EWMH convention puts a window id in this property of the
    // root window. One item of type WINDOW is asked for; a missing property still counts as
    // success but gives a count of 0, hence both tests.
    bool hasWindowManager ()
    {
        auto* d = x ();
        if (d == nullptr)
            return false;
        const auto check = XInternAtom (d, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty (d, DefaultRootWindow (d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                               &count, &after, &data)
                               == Success
                           && count == 1;
        if (data != nullptr)
            XFree (data);
        return found;
    }
};

namespace
{
// Stops at the first path that is absent and names it in why, which the caller passes on as the
// reason the screen is not ready.
bool programsPresent (const juce::StringArray& paths, juce::String& why)
{
    for (const auto& path : paths)
        if (! juce::File (path).existsAsFile ())
        {
            why = "needs " + path;
            return false;
        }
    return true;
}
} // namespace

namespace
{
/** A case that drives the test display's pointer must run alone, after the others: the Makefile's
    SCREEN_TESTS lists the cases that do. One missing from it fails here at once, rather than now
    and then when a window of a case running beside it takes its clicks. */
void expectListedToRunAlone ()
{
    const auto* info = ::testing::UnitTest::GetInstance ()->current_test_info ();
    const auto makefile = juce::File (QUIRKSTAVE_SOURCE_DIR).getChildFile ("Makefile");
    // Outside a running test, or where the source tree is not at hand, there is nothing to compare
    // with and the check is skipped.
    if (info == nullptr || ! makefile.existsAsFile ())
        return;
    juce::String pattern;
    for (const auto& line : juce::StringArray::fromLines (makefile.loadFileAsString ()))
        if (line.startsWith ("SCREEN_TESTS = "))
            pattern = line.fromFirstOccurrenceOf ("=", false, false).trim ().replace ("$$", "$");
    const auto name = juce::String (info->test_suite_name ()) + "." + info->name ();
    if (pattern.isEmpty ())
    {
        ADD_FAILURE () << "the Makefile has no SCREEN_TESTS";
        return;
    }
    // The expression is searched for anywhere in Suite.case, so a suite's name covers all its
    // cases unless the pattern is anchored.
    if (! std::regex_search (name.toStdString (), std::regex (pattern.toStdString ())))
        ADD_FAILURE () << name << " drives the test display's pointer and keys, so it runs alone: list its suite "
                       << "(or the case) in the Makefile's SCREEN_TESTS";
}
} // namespace

// Uses the display named in the environment. Each early return leaves the reason in why. The turn
// is taken only after the programs are known to be there, so a test that cannot run does not queue
// for it, and only for pointerAndKeys; taking it may block for as long as another process holds
// it.
XScreen::XScreen (Use use) : server (std::make_unique<Server> ())
{
    makeXErrorsLenient ();
    beforeEachTurn () = &wakeQueuedWindowEvents;
    if (use == pointerAndKeys)
        expectListedToRunAlone ();
    server->display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    if (server->display.isEmpty ())
    {
        server->why = "needs an X display";
        return;
    }
    if (! programsPresent ({"/usr/bin/xdotool", "/usr/bin/xwininfo"}, server->why))
        return;
    if (use == pointerAndKeys)
        server->holdsTurn = takeTurn (server->display);
    if (server->x () == nullptr)
    {
        server->why = "cannot open the display " + server->display;
        return;
    }
    server->managed = server->hasWindowManager ();
}

// Starts a display of its own with a window manager on it. No turn is taken, because the server is
// new and its pointer is used by nobody else.
XScreen::XScreen (const juce::File& folder, int width, int height) : server (std::make_unique<Server> ())
{
    makeXErrorsLenient ();
    beforeEachTurn () = &wakeQueuedWindowEvents;
    afterMoveMs = 300;
    if (! programsPresent (
            {"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xprop", "/usr/bin/xdotool", "/usr/bin/xwininfo"},
            server->why))
        return;
    folder.createDirectory ();
    for (int i = 0; i < 100 && server->xvfb == nullptr; ++i)
    {
        // Starting from the process id spreads concurrent tests over the numbers 140 to 239. With
        // pid 12345 the first try is 140 + 45 = 185, the next 186; the hundred tries cover each
        // number once.
        const int n = 140 + (int) ((getpid () + i) % 100);
        const auto socket = juce::File ("/tmp/.X11-unix/X" + juce::String (n));
        if (socket.exists () || juce::File ("/tmp/.X" + juce::String (n) + "-lock").exists ())
            continue;
        // Without -noreset the server resets as its last client leaves: the first poll for the window
        // manager leaves before a slow window manager connects, which is then refused and ends.
        auto x =
            std::make_unique<Started> (juce::StringArray{"/usr/bin/Xvfb", ":" + juce::String (n), "-screen", "0",
                                                         juce::String (width) + "x" + juce::String (height) + "x24",
                                                         "-nolisten", "tcp", "-noreset"},
                                       juce::StringArray{}, folder.getChildFile ("xvfb.log"));
        // Another test's server (of this suite or another on the machine) may take the same number
        // between the look and the start: the display is ours only once its lock names our server.
        const auto lock = juce::File ("/tmp/.X" + juce::String (n) + "-lock");
        // The server writes its process id into the lock file, padded with blanks, hence the trim.
        // A missing file reads as empty and gives 0, which matches no running child.
        const auto ours = [&] { return lock.loadFileAsString ().trim ().getIntValue () == x->processId (); };
        for (int waited = 0; x->isRunning () && ! (socket.exists () && ours ()) && waited < 10000; waited += 20)
            juce::Thread::sleep (20);
        // When the number went to another server, x is dropped at the end of this turn of the
        // loop, which stops our process, and the next number is tried.
        if (x->isRunning () && socket.exists () && ours ())
        {
            server->display = ":" + juce::String (n);
            server->xvfb = std::move (x);
        }
    }
    if (server->xvfb == nullptr)
    {
        server->why = "no X server of its own started";
        return;
    }
    startWindowManager (folder);
    if (! server->managed)
        server->why = "no window manager came up on " + server->display;
}

// Adds a window manager to a display that has none. True if one is there at the end, including one
// that was there before. A failure here does not touch why, so the screen stays ready without one.
bool XScreen::manage (const juce::File& folder)
{
    if (server->managed || ! ready () || ! juce::File ("/usr/bin/openbox").existsAsFile ())
        return server->managed;
    folder.createDirectory ();
    startWindowManager (folder);
    return server->managed;
}

void XScreen::startWindowManager (const juce::File& folder)
{
    // The theme and the title bar's buttons are pinned: the close button is the last one.
    const auto config = folder.getChildFile ("openbox-rc.xml");
    config.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                            "  <theme><name>Clearlooks</name><titleLayout>LC</titleLayout></theme>\n"
                            "</openbox_config>\n");
    server->windowManager =
        std::make_unique<Started> (juce::StringArray{"/usr/bin/openbox", "--config-file", config.getFullPathName ()},
                                   environment (), folder.getChildFile ("openbox.log"));
    // Each round asks the root window until the manager has announced itself, and stops early if
    // openbox ends. The 10 seconds count only the sleeps; the time the xprop calls take comes on
    // top.
    for (int waited = 0; server->windowManager->isRunning () && waited < 10000; waited += 50)
    {
        const auto check = tool ({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
        if (check && check->contains ("window id"))
        {
            server->managed = true;
            break;
        }
        juce::Thread::sleep (50);
    }
}

XScreen::~XScreen ()
{
    beforeEachTurn () = nullptr;
}

bool XScreen::ready () const noexcept
{
    return server->why.isEmpty ();
}

juce::String XScreen::missing () const
{
    return server->why;
}

juce::String XScreen::displayName () const
{
    return server->display;
}

juce::StringArray XScreen::environment () const
{
    return {"DISPLAY=" + server->display};
}

bool XScreen::managed () const noexcept
{
    return server->managed;
}

juce::Rectangle<int> XScreen::bounds ()
{
    // Empty when the display cannot be opened. The size is the one the connection was told when it
    // opened.
    auto* d = server->x ();
    if (d == nullptr)
        return {};
    return {0, 0, DisplayWidth (d, DefaultScreen (d)), DisplayHeight (d, DefaultScreen (d))};
}

void XScreen::setTurn (std::function<void (int)> t)
{
    turner = std::move (t);
}

// Every wait in this class comes through here. A turner set by the test takes over completely. Off
// the message thread, or with no message manager, it just sleeps. Otherwise the loop runs in
// slices of at most 20 ms (50 becomes 20, 20 and 10), so timers and callbacks of the components
// under test may run during any wait.
void XScreen::turn (int milliseconds)
{
    if (milliseconds <= 0)
        return;
    if (turner)
    {
        turner (milliseconds);
        return;
    }
    auto* mm = juce::MessageManager::getInstanceWithoutCreating ();
    if (mm == nullptr || ! mm->isThisTheMessageThread ())
    {
        juce::Thread::sleep (milliseconds);
        return;
    }
    // JUCE reads its X connection only when the connection has more to read: what its own waits
    // took into the queue is handed to it at every turn.
    for (int turned = 0; turned < milliseconds; turned += 20)
    {
        wakeQueuedWindowEvents ();
        mm->runDispatchLoopUntil (juce::jmin (20, milliseconds - turned));
    }
}

void XScreen::setPace (int afterMove, int afterSteps)
{
    afterMoveMs = afterMove;
    afterStepsMs = afterSteps;
}

// Runs one program against this display and returns what it printed. Empty stands for any failure:
// no display, no start, time over (the program is killed) or an exit code other than 0. Since env
// starts it, a bare name such as xprop is looked up in PATH.
std::optional<juce::String> XScreen::tool (const juce::StringArray& args, int timeoutMs)
{
    if (server->display.isEmpty ())
        return std::nullopt;
    juce::StringArray command{"/usr/bin/env", "DISPLAY=" + server->display};
    command.addArray (args);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut))
        return std::nullopt;
    // The tools print little; it waits in the pipe until they end.
    const auto end = juce::Time::getMillisecondCounter () + (juce::uint32) timeoutMs;
    while (process.isRunning ())
    {
        if (juce::Time::getMillisecondCounter () > end)
        {
            process.kill ();
            return std::nullopt;
        }
        // Turning rather than sleeping matters: the program may be waiting for a window of this
        // process to react, which it can do only while its message loop runs.
        turn (5);
    }
    auto output = process.readAllProcessOutput ();
    if (process.getExitCode () != 0)
        return std::nullopt;
    return output;
}

//==================================================================================================
ShownWindow XScreen::show (juce::Component& c, juce::Rectangle<int> bounds, int windowFlags)
{
    c.setBounds (bounds);
    return show (c, bounds.getPosition (), windowFlags);
}

// Position comes before addToDesktop, so the window opens in place. The wait for isShowing ends
// after 5 seconds either way, and 400 ms more let the window settle. The window lasts as long as
// the returned object, so the caller must keep it.
ShownWindow XScreen::show (juce::Component& c, juce::Point<int> topLeft, int windowFlags)
{
    makeXErrorsLenient (); // again: JUCE's start put its own handler in
    c.setTopLeftPosition (topLeft);
    c.addToDesktop (windowFlags);
    c.setVisible (true);
    c.toFront (true);
    for (int waited = 0; ! c.isShowing () && waited < 5000; waited += 20)
        turn (20);
    turn (400);
    return ShownWindow (c);
}

// From a point in the component to a pixel of the X screen, which differ when the display is
// scaled. Rounding comes before scaling: on a main display at scale 2, global (10.4, 20.6) becomes
// (10, 21) and then (20, 42).
juce::Point<int> XScreen::screenPixel (const juce::Component& c, juce::Point<float> local)
{
    return juce::Desktop::getInstance ().getDisplays ().logicalToPhysical (c.localPointToGlobal (local).roundToInt ());
}

// 0 stands for no window, as for a component not on the desktop; focus and stackingIndex refuse
// it.
juce::uint64 XScreen::windowOf (const juce::Component& c)
{
    auto* peer = c.getPeer ();
    return peer != nullptr ? (juce::uint64) (juce::pointer_sized_uint) peer->getNativeHandle () : 0;
}

//==================================================================================================
bool XScreen::xdotool (const juce::StringArray& args, int settleMs)
{
    juce::StringArray command{"/usr/bin/xdotool"};
    command.addArray (args);
    const bool ran = tool (command).has_value ();
    // The pause is made even when the call failed, so the message loop gets its time in either
    // case.
    turn (settleMs);
    return ran;
}

bool XScreen::run (const Steps& steps)
{
    return xdotool (steps.arguments (), afterStepsMs);
}

// Two calls: the first moves and waits, so the window can handle the pointer's arrival before it
// is acted on. The second repeats the move and does the steps in the same xdotool run, so they
// start at p even if the pointer was shifted in between.
bool XScreen::at (juce::Point<int> p, const Steps& steps)
{
    const juce::StringArray move{"mousemove", juce::String (p.x), juce::String (p.y)};
    auto act = move;
    act.addArray (steps.arguments ());
    return xdotool (move, afterMoveMs) && xdotool (act, afterStepsMs);
}

bool XScreen::at (const juce::Component& c, juce::Point<float> local, const Steps& steps)
{
    return at (screenPixel (c, local), steps);
}

bool XScreen::moveTo (juce::Point<int> p)
{
    return xdotool ({"mousemove", juce::String (p.x), juce::String (p.y)}, afterMoveMs);
}

bool XScreen::moveTo (const juce::Component& c, juce::Point<float> local)
{
    return moveTo (screenPixel (c, local));
}

bool XScreen::click (juce::Point<int> p, int button)
{
    return at (p, Steps ().click (button));
}

bool XScreen::click (const juce::Component& c, juce::Point<float> local, int button)
{
    return at (c, local, Steps ().click (button));
}

// Unlike dragBy, each stage is a separate call followed by a pause with the message loop running,
// so a component in this process can handle the press before the pointer moves and the move before
// the release.
bool XScreen::drag (juce::Point<int> from, juce::Point<int> to, int button)
{
    return xdotool (Steps ().to (from).arguments (), afterStepsMs)
           && xdotool (Steps ().press (button).arguments (), afterStepsMs)
           && xdotool (Steps ().to (to).arguments (), afterStepsMs)
           && xdotool (Steps ().release (button).arguments (), afterStepsMs);
}

bool XScreen::key (const juce::String& keys, bool clearModifiers)
{
    return run (Steps ().key (keys, clearModifiers));
}

bool XScreen::type (const juce::String& text)
{
    return run (Steps ().type (text));
}

//==================================================================================================
bool XScreen::focus (juce::uint64 window)
{
    if (window == 0)
        return false;
    // A window manager keeps the focus to itself: it is asked. Without one the server gives it.
    const juce::String verb = server->managed ? "windowactivate" : "windowfocus";
    const bool asked = tool ({"/usr/bin/xdotool", verb, "--sync", juce::String (window)}).has_value ();
    turn (afterMoveMs);
    return asked;
}

// The window must have the focus before a component in it can take it, so the peer is waited for
// first, up to 5 seconds. True only if both hold at the end; a focused child of c counts as well.
bool XScreen::focus (juce::Component& c)
{
    auto* peer = c.getPeer ();
    if (peer == nullptr || ! focus (windowOf (c)))
        return false;
    for (int waited = 0; ! peer->isFocused () && waited < 5000; waited += 20)
        turn (20);
    c.grabKeyboardFocus ();
    turn (afterMoveMs);
    return peer->isFocused () && c.hasKeyboardFocus (true);
}

bool XScreen::raise (juce::uint64 window)
{
    const bool raised = tool ({"/usr/bin/xdotool", "windowraise", juce::String (window)}).has_value ();
    turn (afterMoveMs);
    return raised;
}

namespace
{
// Reads the number behind a label in xwininfo's output: Width: 640 gives 640. A label that is not
// there gives 0, so a window without a size ends up empty and findWindows passes over it.
int numberAfter (const juce::String& text, const juce::String& label)
{
    return text.fromFirstOccurrenceOf (label, false, false).trimStart ().getIntValue ();
}
} // namespace

std::optional<ScreenWindow> XScreen::findWindow (const juce::String& nameRegex, int pid, bool framed)
{
    auto all = findWindows (nameRegex, pid, framed);
    if (all.empty ())
        return std::nullopt;
    return all.front ();
}

std::vector<ScreenWindow> XScreen::findWindows (const juce::String& nameRegex, int pid, bool framed)
{
    std::vector<ScreenWindow> found;
    juce::StringArray search{"/usr/bin/xdotool", "search", "--onlyvisible"};
    // Without --all, xdotool would accept a window that matches either the pid or the name; with
    // it, both must match.
    if (pid != 0)
        search.addArray ({"--all", "--pid", juce::String (pid)});
    search.addArray ({"--name", nameRegex});
    // The search walks every window on the server and gives up on one that goes meanwhile, so an
    // empty answer is asked again.
    juce::StringArray ids;
    // Asks up to 20 times with 50 ms between, so a search for a window that does not exist takes
    // about a second more than the calls themselves.
    for (int attempt = 0; attempt < 20 && ids.isEmpty (); ++attempt)
    {
        if (attempt > 0)
            turn (50);
        ids = juce::StringArray::fromLines (tool (search).value_or (juce::String ()).trim ());
        ids.trim ();
        ids.removeEmptyStrings ();
    }
    // Walks the ids from the last one printed, so findWindow returns the last of xdotool's matches
    // that passes the tests below. A window that vanished since the search makes xwininfo fail and
    // is skipped.
    for (int i = ids.size (); --i >= 0;)
    {
        const auto& id = ids[i];
        if (! id.containsOnly ("0123456789"))
            continue;
        const auto info = tool ({"xwininfo", "-id", id});
        if (! info)
            continue;
        ScreenWindow w;
        w.id = (juce::uint64) id.getLargeIntValue ();
        w.inside = {numberAfter (*info, "Absolute upper-left X:"), numberAfter (*info, "Absolute upper-left Y:"),
                    numberAfter (*info, "Width:"), numberAfter (*info, "Height:")};
        if (w.inside.isEmpty ())
            continue;
        if (server->managed)
        {
            const auto extents = tool ({"xprop", "-id", id, "_NET_FRAME_EXTENTS"});
            juce::StringArray sides;
            if (extents && extents->contains ("="))
                sides.addTokens (extents->fromFirstOccurrenceOf ("=", false, false), ",", {});
            // The four values are left, right, top and bottom. From = 1, 2, 20, 5 the right border
            // is 2 and the title height 20. With any other count the window is treated as not
            // framed.
            if (sides.size () == 4)
            {
                w.rightBorder = sides[1].trim ().getIntValue ();
                w.titleHeight = sides[2].trim ().getIntValue ();
            }
        }
        if (framed && w.titleHeight <= 0)
            continue; // not framed yet
        found.push_back (w);
    }
    return found;
}

// Gives up as soon as the program ends, since its window can no longer come. A frame is asked for
// only under a window manager, as the title height is read only then. milliseconds counts the 100
// ms turns alone; findWindow's own retries add to it.
std::optional<ScreenWindow> XScreen::waitForWindow (const juce::String& nameRegex, Started& program, int milliseconds)
{
    for (int waited = 0; program.isRunning () && waited < milliseconds; waited += 100)
    {
        if (auto w = findWindow (nameRegex, 0, server->managed))
            return w;
        turn (100);
    }
    return std::nullopt;
}

// X lists the root's children from bottom to top, so of two windows the one with the higher index
// is in front. -1 means the window is gone or the display is not open.
int XScreen::stackingIndex (juce::uint64 window)
{
    auto* d = server->x ();
    if (d == nullptr || window == 0)
        return -1;
    XSync (d, False);
    auto target = (::Window) window;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Climb to the root's child that holds the window.
    for (;;)
    {
        if (XQueryTree (d, target, &root, &parent, &children, &count) == 0)
            return -1;
        if (children != nullptr)
            XFree (children);
        // A window manager puts a window inside a frame of its own, and it is the frame that is
        // stacked among the root's children. An unmanaged window is already such a child and stops
        // at the first round.
        if (parent == root)
            break;
        target = parent;
    }
    children = nullptr;
    if (XQueryTree (d, root, &root, &parent, &children, &count) == 0)
        return -1;
    int index = -1;
    for (unsigned int i = 0; i < count; ++i)
        if (children[i] == target)
            index = (int) i;
    if (children != nullptr)
        XFree (children);
    return index;
}

//==================================================================================================
namespace
{
/** The screen's pixels in an area of the root window; invalid when it cannot be read. */
juce::Image readRoot (::Display* d, juce::Rectangle<int> area)
{
    if (d == nullptr || area.isEmpty ())
        return {};
    auto* image = XGetImage (d, DefaultRootWindow (d), area.getX (), area.getY (), (unsigned) area.getWidth (),
                             (unsigned) area.getHeight (), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    juce::Image out (juce::Image::RGB, area.getWidth (), area.getHeight (), false, juce::SoftwareImageType ());
    {
        const juce::Image::BitmapData data (out, juce::Image::BitmapData::writeOnly);
        // Scales one colour channel to 0..255 whatever its width. For a mask of 0xF800 the shift
        // is 11 and top is 31, so a raw value of 16 gives 16 * 255 / 31 = 131 and 31 gives 255. A
        // zero mask has to return first, or the search for its lowest bit would never end.
        const auto channel = [] (unsigned long pixel, unsigned long mask)
        {
            if (mask == 0)
                return (juce::uint8) 0;
            int shift = 0;
            while (((mask >> shift) & 1) == 0)
                ++shift;
            const auto top = mask >> shift;
            return (juce::uint8) (((pixel >> shift) & top) * 255 / top);
        };
        for (int y = 0; y < area.getHeight (); ++y)
            for (int x = 0; x < area.getWidth (); ++x)
            {
                const auto p = XGetPixel (image, x, y);
                data.setPixelColour (x, y,
                                     juce::Colour (channel (p, image->red_mask), channel (p, image->green_mask),
                                                   channel (p, image->blue_mask)));
            }
    }
    XDestroyImage (image);
    return out;
}
} // namespace

juce::Image XScreen::grab (juce::Rectangle<int> area)
{
    auto* d = server->x ();
    if (d == nullptr)
        return {};
    XSync (d, False);
    const auto whole = bounds ();
    // An empty area asks for the whole screen. Others are clipped, since the server refuses to
    // read outside the root window.
    return readRoot (d, area.isEmpty () ? whole : area.getIntersection (whole));
}

// The picture's origin is the clipped corner, so a screen point minus the origin is its place in
// the image. On an 800 by 600 screen, an area of 100 by 50 at (-10, 5) becomes 90 by 50 with
// origin (0, 5). When nothing could be read, the file named in the result is not written.
ScreenPicture XScreen::screenshot (const juce::String& name, juce::Rectangle<int> area)
{
    ScreenPicture picture;
    picture.file = juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("test-snapshots/" + name + ".png");
    const auto whole = bounds ();
    area = area.isEmpty () ? whole : area.getIntersection (whole);
    picture.origin = area.getPosition ();
    picture.image = grab (area);
    if (! picture.image.isValid ())
        return picture;
    picture.file.getParentDirectory ().createDirectory ();
    // FileOutputStream writes on at the end of a file that exists, so an older picture has to go
    // first.
    picture.file.deleteFile ();
    juce::FileOutputStream out (picture.file);
    juce::PNGImageFormat ().writeImageToStream (picture.image, out);
    return picture;
}

std::optional<juce::Colour> XScreen::pixel (juce::Point<int> p)
{
    const auto one = readRoot (server->x (), {p.x, p.y, 1, 1});
    if (! one.isValid ())
        return std::nullopt;
    return one.getPixelAt (0, 0);
}

std::optional<juce::Colour> XScreen::pixel (const juce::Component& c, juce::Point<float> local)
{
    return pixel (screenPixel (c, local));
}

//==================================================================================================
namespace
{
::Window plainWindow (::Display* d, ::Window parent, juce::Rectangle<int> r)
{
    const auto w = XCreateSimpleWindow (d, parent, r.getX (), r.getY (), (unsigned) r.getWidth (),
                                        (unsigned) r.getHeight (), 0, 0, 0);
    XSelectInput (d, w, KeyPressMask | KeyReleaseMask);
    XMapWindow (d, w);
    XSync (d, False);
    return w;
}
} // namespace

// Stands in for a host's window. Unframed, frame and client are the same window. Framed, the
// client lies 10 pixels inside: bounds of 400 by 300 give a client at (10, 10) of 380 by 280. Both
// ids are set only if the display opens.
HostWindow::HostWindow (XScreen& s, juce::Rectangle<int> bounds, bool framed) : screen (s)
{
    auto* d = screen.server->x ();
    if (d == nullptr)
        return;
    frame = client = plainWindow (d, DefaultRootWindow (d), bounds);
    if (framed)
    {
        client = plainWindow (d, (::Window) frame, bounds.withZeroOrigin ().reduced (10));
        const auto wmState = XInternAtom (d, "WM_STATE", False);
        const long state[2] = {1, 0}; // NormalState, no icon
        // WM_STATE is what a window manager puts on the client inside its frame, and marks it as
        // such to other programs. Xlib takes data of format 32 as an array of long, even where a
        // long has 64 bits.
        XChangeProperty (d, (::Window) client, wmState, wmState, 32, PropModeReplace, (const unsigned char*) state, 2);
        XSync (d, False);
    }
}

HostWindow::~HostWindow ()
{
    auto* d = screen.server->x ();
    if (d == nullptr || frame == 0)
        return;
    // Destroying the frame destroys every window inside it too, so the client needs no call of its
    // own.
    XDestroyWindow (d, (::Window) frame);
    XSync (d, False);
}

// Counts the direct children only. -1 means the question could not be asked, which a test must
// tell apart from 0, no children.
int HostWindow::children () const
{
    auto* d = screen.server->x ();
    if (d == nullptr || client == 0)
        return -1;
    ::Window root = 0, parent = 0, *list = nullptr;
    unsigned int n = 0;
    XSync (d, False);
    if (XQueryTree (d, (::Window) client, &root, &parent, &list, &n) == 0)
        return -1;
    if (list != nullptr)
        XFree (list);
    return (int) n;
}

// Returns entries such as down a and up a in the order they came. Events are taken out of the
// queue, so each key is told once. It waits about half a second at most for atLeast entries and
// then returns what it has; with atLeast 0 it looks once.
juce::StringArray HostWindow::keysHeard (juce::uint64 which, int atLeast) const
{
    juce::StringArray heard;
    auto* d = screen.server->x ();
    if (d == nullptr)
        return heard;
    for (int i = 0; i < 50; ++i)
    {
        XSync (d, False);
        XEvent event;
        while (XCheckWindowEvent (d, (::Window) which, KeyPressMask | KeyReleaseMask, &event))
        {
            // Group 0 and level 0 give the key's plain symbol whatever modifiers are held, so
            // Shift with the a key is heard as a, next to an entry for Shift itself. A key without
            // a symbol is told as a question mark.
            const auto sym = XkbKeycodeToKeysym (d, (KeyCode) event.xkey.keycode, 0, 0);
            const char* name = sym != NoSymbol ? XKeysymToString (sym) : nullptr;
            heard.add (juce::String (event.type == KeyPress ? "down " : "up ") + (name != nullptr ? name : "?"));
        }
        if (heard.size () >= atLeast)
            break;
        screen.turn (10);
    }
    return heard;
}

} // namespace quirkstave::test
