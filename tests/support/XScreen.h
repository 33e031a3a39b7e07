#pragma once

// The one helper of the tests that drive a real window: an X screen, its pointer and keys, its
// windows and its pixels.
//
// A component of the test's own, on the display the test runs on (make test gives it an Xvfb).
// A case that drives its pointer and keys runs alone, after the others: list its suite in the
// Makefile's SCREEN_TESTS (the screen fails the case if it is not there).
//
//     test::XScreen screen;               // this test's pointer and keys until it goes
//     if (! screen.ready ())
//         GTEST_SKIP () << screen.missing ();
//     juce::ScopedJuceInitialiser_GUI juce;
//     PianoRollEditor roll (sequence);
//     const auto shown = screen.show (roll, {40, 40, 1100, 800});  // on the desktop, in front
//     screen.click (roll, {20.0f, 300.0f});                        // a point of the component
//     screen.at (roll, onNote, test::Steps ().press (3).wait (500).release (3));
//     screen.focus (field);                                        // the X focus, then JUCE's
//     screen.type ("96");
//     screen.key ("Return");
//     const auto picture = screen.screenshot ("roll-after-typing"); // build/test-snapshots/NAME.png
//     const auto colour = screen.pixel (roll, {3.0f, 300.0f});
//
// A program started on an X server with a window manager of the test's own:
//
//     test::XScreen screen (home.path ());                   // Xvfb and openbox, logs in the folder
//     ASSERT_TRUE (screen.ready ()) << screen.missing ();
//     test::Started app ({program}, screen.environment (), home.path ().getChildFile ("app.log"));
//     const auto window = screen.waitForWindow ("^Quirkstave$", app, 60000);
//     screen.click (window->inside.getCentre ());            // screen pixels
//     screen.click (window->closeButton ());
//
// Windows and pixels without the pointer (no turn taken, no need to run alone):
//
//     test::XScreen screen (test::XScreen::lookOnly);
//     const test::HostWindow parent (screen, {0, 0, 1200, 900});  // a host's window to embed into
//     const auto windows = screen.findWindows ("^Quirkstave$", pid);
//     const auto image = screen.grab (area);                      // a picture kept in memory
//
// Every step waits for the X server to take it and turns the message loop meanwhile (and for a
// while after it, for the window to take what came), so the test reads the result at once.
// setTurn gives the screen another loop to turn (a plug-in host's), setPace other waits. Points
// given with a component are its own logical coordinates; points without one are the screen's
// pixels.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quirkstave::test
{

/** X errors cost nothing: without a window manager some of JUCE's window properties fail, and
    Xlib's own handler would end the program. Any thread. */
void makeXErrorsLenient ();

/** A run of pointer and key steps, sent to the X server in one go at the pace they give (xdotool
    plays them). Keys are X key names ("Return", "ctrl+alt+k", "shift"). */
class Steps
{
public:
    Steps& press (int button = 1);
    Steps& release (int button = 1);
    /** Clicks a button `times` times, gapMs apart (0: xdotool's own gap). */
    Steps& click (int button = 1, int times = 1, int gapMs = 0);
    /** Turns the wheel: positive notches down (towards the user), negative up. */
    Steps& wheel (int notches);
    /** Moves the pointer by screen pixels from where it is. */
    Steps& by (int dx, int dy);
    /** A drag from where the pointer is: pressed, moved by dx, dy and released, pauseMs between. */
    Steps& dragBy (int dx, int dy, int button = 1, int pauseMs = 100);
    Steps& to (juce::Point<int> screenPixel);
    Steps& wait (int milliseconds);
    Steps& keyDown (const juce::String& key);
    Steps& keyUp (const juce::String& key);
    /** Presses and releases a key or a chord; clearModifiers lifts the modifiers held meanwhile. */
    Steps& key (const juce::String& keys, bool clearModifiers = false);
    /** Types the text, gapMs between the keys (0: xdotool's own gap). */
    Steps& type (const juce::String& text, int gapMs = 0);

    const juce::StringArray& arguments () const noexcept { return args; }

private:
    juce::StringArray args;
};

/** A program a test started, with the test's environment and the entries of `replaced` put in
    (whole "NAME=value" entries), its output in `log`. Whatever still runs at the end is asked to
    stop (SIGTERM), and killed only if it will not. The test's thread. */
class Started
{
public:
    Started (const juce::StringArray& args, const juce::StringArray& replaced, const juce::File& log);
    ~Started ();
    Started (const Started&) = delete;
    Started& operator= (const Started&) = delete;

    bool started () const noexcept { return pid > 0; }
    bool isRunning ();
    int processId () const noexcept { return pid; }
    /** The exit code, once it has ended by itself within ms; nothing if it still runs or was ended
        by a signal. */
    std::optional<int> waitForExit (int ms);
    void stop (int graceMs = 5000);

private:
    int pid = 0;
    std::optional<int> status;
    void reap (bool wait);
};

/** A top-level window as the X server shows it: its inside in screen pixels and, under a window
    manager, its frame's title bar height and right border. */
struct ScreenWindow
{
    juce::uint64 id = 0; // the program's own X window (inside the frame)
    juce::Rectangle<int> inside;
    int titleHeight = 0, rightBorder = 0;

    /** The close button, the title bar's last (the private screen's window manager is set up so):
        half the bar's height in from the frame's edge. */
    juce::Point<int> closeButton () const
    {
        return {inside.getRight () + rightBorder - titleHeight / 2 - 1, inside.getY () - titleHeight / 2};
    }
};

/** A picture of the screen, kept as a PNG in the build folder. */
struct ScreenPicture
{
    juce::Image image; // invalid when the screen could not be read
    juce::File file;
    /** Where the picture's top left lies on the screen. */
    juce::Point<int> origin;
};

class XScreen;

/** A component shown on the desktop for a test; it leaves the desktop when this goes. Declare it
    after the component. Message thread. */
class ShownWindow
{
public:
    ShownWindow (ShownWindow&& other) noexcept;
    ShownWindow& operator= (ShownWindow&&) = delete;
    ~ShownWindow ();

private:
    friend class XScreen;
    explicit ShownWindow (juce::Component& c) : component (&c) {}
    juce::Component::SafePointer<juce::Component> component;
};

/** An X screen a test drives: the display the test runs on, or a server of the test's own with a
    window manager. The test's thread (the message thread where a component of the test is shown). */
class XScreen
{
public:
    enum Use
    {
        pointerAndKeys, // the pointer and keys are this test's until it goes: the server's turn
        lookOnly        // windows and pixels only; the pointer is not used, so no turn is taken
    };

    /** The display the test runs on ($DISPLAY). With pointerAndKeys it waits for that server's turn
        of the tests that drive its pointer (two at once would move each other's clicks), held for
        the process while any such screen of it lives, and fails the case unless the Makefile's
        SCREEN_TESTS lists it (those run alone, after the others). */
    explicit XScreen (Use use = pointerAndKeys);
    /** An X server of the test's own (Xvfb, width x height) with a window manager (openbox, its
        theme and title bar pinned), its logs and settings in folder: a program started on it gets
        the frame and close button a desktop gives it, and no other test's window or pointer meets
        it. Nothing of the test's own process can show there: JUCE keeps to $DISPLAY. */
    explicit XScreen (const juce::File& folder, int width = 1920, int height = 1080);
    ~XScreen ();
    XScreen (const XScreen&) = delete;
    XScreen& operator= (const XScreen&) = delete;

    /** Whether the screen is there with the tools that drive it; missing () says what is not. */
    bool ready () const noexcept;
    juce::String missing () const;
    /** The server's name, as XOpenDisplay takes it (":140"). */
    juce::String displayName () const;
    /** What a program started on this screen gets in its environment. */
    juce::StringArray environment () const;
    /** Whether a window manager runs on the screen. */
    bool managed () const noexcept;
    /** Starts a window manager on the screen (openbox, logs in folder) when none runs; it stops with
        the screen, so later tests meet the display as they always do. True once one runs. */
    bool manage (const juce::File& folder);
    /** The screen's size in pixels; empty when it cannot be read. */
    juce::Rectangle<int> bounds ();

    /** What turns while the screen waits, given milliseconds to turn for. By default the message
        loop, when the test's thread is the message thread, else a sleep. */
    void setTurn (std::function<void (int milliseconds)> turner);
    void turn (int milliseconds);
    /** The waits after each step: after the pointer is moved to a point in a run of its own, and
        after any other run (defaults 100 and 300 ms). */
    void setPace (int afterMoveMs, int afterStepsMs);

    /** Runs an X tool (a program and its arguments) on this screen while the loop turns; what it
        printed, or nothing when it did not start, failed or ran past timeoutMs. */
    std::optional<juce::String> tool (const juce::StringArray& args, int timeoutMs = 15000);

    //==================================================================== showing our own windows
    /** Puts a component of the test's own on the desktop (style flags as addToDesktop takes them),
        at bounds (screen coordinates), shows it in front with the keyboard focus and turns the loop
        until it is on the screen. */
    [[nodiscard]] ShownWindow show (juce::Component& c, juce::Rectangle<int> bounds, int windowFlags = 0);
    /** The same at the component's own size. */
    [[nodiscard]] ShownWindow show (juce::Component& c, juce::Point<int> topLeft, int windowFlags = 0);
    /** The screen pixel of a point of a shown component. */
    static juce::Point<int> screenPixel (const juce::Component& c, juce::Point<float> local);
    /** The X window of a shown component's peer (0 when it has none). */
    static juce::uint64 windowOf (const juce::Component& c);

    //==================================================================== the pointer and keys
    /** Runs the steps where the pointer is. */
    bool run (const Steps& steps);
    /** Moves the pointer to a point in a run of its own (a press sent with its move can reach the
        window before the move does, and land where the pointer was), then runs the steps there. */
    bool at (juce::Point<int> screenPixel, const Steps& steps);
    bool at (const juce::Component& c, juce::Point<float> local, const Steps& steps);
    bool moveTo (juce::Point<int> screenPixel);
    bool moveTo (const juce::Component& c, juce::Point<float> local);
    bool click (juce::Point<int> screenPixel, int button = 1);
    bool click (const juce::Component& c, juce::Point<float> local, int button = 1);
    /** A press, a move to `to` and a release, each a run of its own with the waits between. */
    bool drag (juce::Point<int> from, juce::Point<int> to, int button = 1);
    bool key (const juce::String& keys, bool clearModifiers = false);
    bool type (const juce::String& text);

    //==================================================================== windows
    /** Gives a window the X keyboard focus (through the window manager where one runs), so typed
        keys reach it wherever the pointer is; false when it does not take it. */
    bool focus (juce::uint64 window);
    /** The same for a shown component's window; the component then takes JUCE's keyboard focus,
        so typed characters reach it (a text field, say). */
    bool focus (juce::Component& c);
    /** Raises a window above the others. */
    bool raise (juce::uint64 window);
    /** The last visible top-level window whose name matches the regular expression, of the given
        process when pid is not 0; with framed, only once the window manager has framed it. A search
        that meets windows going meanwhile (other tests' come and go) is asked again. */
    std::optional<ScreenWindow> findWindow (const juce::String& nameRegex, int pid = 0, bool framed = false);
    /** Every such window, the last first. */
    std::vector<ScreenWindow> findWindows (const juce::String& nameRegex, int pid = 0, bool framed = false);
    /** Waits up to milliseconds, while the program runs, for its window framed (on a screen with
        a window manager) or shown. */
    std::optional<ScreenWindow> waitForWindow (const juce::String& nameRegex, Started& program, int milliseconds);
    /** The window's top-level ancestor's place among the root's children, bottom 0; -1 when the
        window is gone. */
    int stackingIndex (juce::uint64 window);

    //==================================================================== pixels
    /** A picture of the screen (or of an area of it, in screen pixels), written as
        build/test-snapshots/NAME.png. */
    ScreenPicture screenshot (const juce::String& name, juce::Rectangle<int> area = {});
    /** The same picture, kept in memory only (for a test that writes it elsewhere or not at all);
        invalid when the screen cannot be read. */
    juce::Image grab (juce::Rectangle<int> area = {});
    /** One pixel of the screen; nothing when it cannot be read. */
    std::optional<juce::Colour> pixel (juce::Point<int> screenPixel);
    std::optional<juce::Colour> pixel (const juce::Component& c, juce::Point<float> local);

private:
    struct Server;
    std::unique_ptr<Server> server;
    std::function<void (int)> turner;
    int afterMoveMs = 100, afterStepsMs = 300;

    void startWindowManager (const juce::File& folder);

    bool xdotool (const juce::StringArray& args, int settleMs);
    friend class HostWindow;
};

/** A plain top-level X window of the test's own, as a plug-in host makes one: the parent a
    plug-in's editor embeds into. Framed, it sits inside an outer window of its own marked as a
    window manager marks the windows it manages. It hears the keys sent to it. The test's thread. */
class HostWindow
{
public:
    HostWindow (XScreen& screen, juce::Rectangle<int> bounds, bool framed = false);
    ~HostWindow ();
    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    bool exists () const noexcept { return client != 0; }
    /** The window an editor embeds into. */
    juce::uint64 window () const noexcept { return client; }
    /** The outer window: the frame when framed, else the window itself. */
    juce::uint64 outer () const noexcept { return frame; }
    /** How many windows the window holds; -1 when it cannot be asked. */
    int children () const;
    /** The keys one of its windows heard ("down space", "up space", "down a" ...), waiting, with
        the screen's loop turning, until `atLeast` came or half a second has passed. */
    juce::StringArray keysHeard (juce::uint64 which, int atLeast = 2) const;

private:
    XScreen& screen;
    juce::uint64 frame = 0, client = 0;
};

} // namespace quirkstave::test
