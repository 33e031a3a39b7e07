/*
 * Drives the built CLAP bundle as a host would, with its X11 editor embedded in a window the test
 * owns. One test opens and closes the editor twenty times on a single plugin instance and then
 * looks for leftover child windows. The other takes a project from a fresh instance to a reopened
 * one, and judges the editor by reading screenshots and clicking what they show. Both need the
 * host pumped while they wait, so the waits go through pumpFor, and ProjectInstance lends its host
 * to the screen for the screen's own waits.
 */
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/plugin/SavedOutputMode.h"
#include "tests/plugin/WindowEdits.h"
#include "tests/support/ClapTestHost.h"
#include "tests/support/ScreenText.h"
#include "tests/support/XScreen.h"

#include <clap/ext/gui.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

using namespace quirkstave;
using quirkstave::test::ClapTestHost;

namespace
{
// Stands in for a plain sleep, during which the plugin would get no main-thread time. The clock is
// checked before each pass, so 0 ms pumps not at all, and a wait can overrun by one pump and one 5
// ms sleep.
void pumpFor (ClapTestHost& host, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now () + std::chrono::milliseconds (milliseconds);
    while (std::chrono::steady_clock::now () < end)
    {
        host.pump ();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}
} // namespace

TEST (ClapGui, TheEditorEmbedsInTheHostsWindowAndGoesAwayCleanly)
{
    test::XScreen screen (test::XScreen::lookOnly);
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    const test::HostWindow parent (screen, {0, 0, 1200, 900});
    ASSERT_TRUE (parent.exists ());
    // Declared after the window, so that when a failed ASSERT returns early the host goes first,
    // while the window its editor sits in still exists.
    ClapTestHost host;
    std::string error;
    ASSERT_TRUE (host.open (test::builtClapBundle ("Quirkstave"), error)) << error;
    ASSERT_TRUE (host.create ("com.corvantis.quirkstave", error)) << error;
    ASSERT_TRUE (host.activate (48000.0, 256));
    auto* gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    // The last argument asks for a floating window: the editor is offered embedded and refused as
    // a window of its own.
    EXPECT_TRUE (gui->is_api_supported (host.plugin (), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (host.plugin (), CLAP_WINDOW_API_X11, true));

    // The plugin instance stays while its editor comes and goes, so a child window left by some
    // round would still be counted after the loop.
    for (int round = 0; round < 20; ++round)
    {
        ASSERT_TRUE (gui->create (host.plugin (), CLAP_WINDOW_API_X11, false)) << round;
        EXPECT_TRUE (gui->set_scale (host.plugin (), 1.0));
        clap_window_t window{CLAP_WINDOW_API_X11, {}};
        window.x11 = parent.window ();
        ASSERT_TRUE (gui->set_parent (host.plugin (), &window));
        ASSERT_TRUE (gui->show (host.plugin ()));
        uint32_t w = 0, h = 0;
        ASSERT_TRUE (gui->get_size (host.plugin (), &w, &h));
        EXPECT_GT (w, 100u);
        EXPECT_GT (h, 100u);
        // adjust_size may change aw and ah in place, so set_size gets a size the plugin has
        // already agreed to. An editor of 1000 by 700 would be asked for 1040 by 730.
        if (gui->can_resize (host.plugin ()))
        {
            uint32_t aw = w + 40, ah = h + 30;
            EXPECT_TRUE (gui->adjust_size (host.plugin (), &aw, &ah));
            EXPECT_TRUE (gui->set_size (host.plugin (), aw, ah));
        }
        host.process (256);
        pumpFor (host, 40);
        if (round == 0)
        {
            EXPECT_GE (parent.children (), 1) << "the editor's window sits inside the host's";
        }
        EXPECT_TRUE (gui->hide (host.plugin ()));
        gui->destroy (host.plugin ());
        pumpFor (host, 10);
    }
    EXPECT_EQ (parent.children (), 0) << "nothing of the editor is left in the host's window";
    host.destroy ();
}

namespace
{
/** One instance of our instrument as a host project holds it: made, given the project's state if
    it has one, and its editor shown in the host's window at the screen's top left. */
struct ProjectInstance
{
    // Held by reference, so the screen must outlive the instance, whose destructor still calls it.
    test::XScreen& screen;
    ClapTestHost host;
    const clap_plugin_gui_t* gui = nullptr;
    juce::Rectangle<int> editor;

    /** The screen turns this instance's host while it waits. */
    explicit ProjectInstance (test::XScreen& s) : screen (s)
    {
        // The turn captures this, so the instance must stay where it was built until the
        // destructor clears the turn. A screen is given one turn at a time, so instances on the
        // same screen must follow one another and not overlap.
        screen.setTurn ([this] (int ms) { pumpFor (host, ms); });
    }

    // A null state means a new project. A given state is loaded before the editor is created, so
    // the editor opens on the restored project. The first step that fails ends the call with
    // false.
    bool open (const test::HostWindow& parent, const std::vector<char>* state)
    {
        std::string error;
        if (! host.open (test::builtClapBundle ("Quirkstave"), error)
            || ! host.create ("com.corvantis.quirkstave", error) || ! host.activate (48000.0, 256))
            return false;
        if (state != nullptr && ! host.load (*state))
            return false;
        gui = host.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        if (gui == nullptr || ! gui->create (host.plugin (), CLAP_WINDOW_API_X11, false))
            return false;
        gui->set_scale (host.plugin (), 1.0);
        clap_window_t window{CLAP_WINDOW_API_X11, {}};
        window.x11 = parent.window ();
        uint32_t w = 0, h = 0;
        if (! gui->set_parent (host.plugin (), &window) || ! gui->show (host.plugin ())
            || ! gui->get_size (host.plugin (), &w, &h))
            return false;
        // The editor's place in screen coordinates, which holds because the tests put the host
        // window at 0, 0. It is cut to that window's 1200 by 900: an editor of 1400 by 800 gives
        // 1200 by 800.
        editor = {0, 0, (int) juce::jmin (w, 1200u), (int) juce::jmin (h, 900u)};
        return true;
    }
    ~ProjectInstance ()
    {
        // The editor goes before the plugin that owns it. gui is still null when open stopped
        // before asking for the extension.
        if (gui != nullptr)
        {
            gui->hide (host.plugin ());
            gui->destroy (host.plugin ());
        }
        host.destroy ();
        screen.setTurn ({});
    }

    // Reading a picture takes time, so the host is pumped through the callback meanwhile.
    test::EditorOnScreen look (const juce::String& name)
    {
        return test::readEditorPicture (screen.screenshot ("clap-project-" + name).file, editor,
                                        [this] { host.pump (); });
    }

    // Looks first and checks the time afterwards, so even 0 ms gives one look. The picture that
    // met the condition is returned, and the caller's further checks apply to that same picture.
    template <typename Condition>
    std::optional<test::EditorOnScreen> lookUntil (const juce::String& name, int milliseconds, Condition condition)
    {
        const auto end = juce::Time::getMillisecondCounter () + (juce::uint32) milliseconds;
        do
        {
            auto seen = look (name);
            if (condition (seen))
                return seen;
            pumpFor (host, 200);
        } while (juce::Time::getMillisecondCounter () < end);
        return std::nullopt;
    }
};

/** The output mode a project's state holds, as a processor restores it; nothing when it is not a
    sketch. */
std::optional<int> outputModeOf (const std::vector<char>& state)
{
    // Restoring the state needs JUCE set up in this program, which is done just for the length of
    // the call.
    const juce::ScopedJuceInitialiser_GUI gui;
    return test::outputModeOfState (state.data (), state.size ());
}

} // namespace

// A new instance asks for the output mode; the project saved after "Pitch Wheel" was chosen and
// reopened into a new instance keeps that mode and asks nothing. The host hears once of each edit
// (the chosen mode, a placed note, the synth's level) and not of the reopening.
TEST (ClapGuiWindow, AReopenedProjectKeepsItsOutputModeAndAsksNoMore)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    if (! test::screenToolsPresent ())
        GTEST_SKIP () << "needs xdotool, ImageMagick and tesseract";
    // Each step waits for the host's loop as long as before and after the click.
    screen.setPace (300, 300);
    const test::HostWindow parent (screen, {0, 0, 1200, 900});
    ASSERT_TRUE (parent.exists ());
    std::vector<char> project;
    {
        // The inner scope ends this instance before the next is made: the saved bytes are then
        // what carries the mode over, and the screen's turn is free again.
        ProjectInstance fresh (screen);
        ASSERT_TRUE (fresh.open (parent, nullptr));
        const auto asked = fresh.lookUntil ("new", 30000, [] (const auto& s) { return s.chooserShowing (); });
        ASSERT_TRUE (asked.has_value ()) << "a new instance asks for the output mode; seen: "
                                         << fresh.look ("new").describe ();
        EXPECT_TRUE (asked->pillShowsMpe ()) << asked->describe ();
        // The card is found by its words in the picture just read, so the click follows the layout
        // instead of fixed coordinates.
        const auto card = test::findPhrase (asked->screen, "Pitch", "Wheel");
        ASSERT_TRUE (card.has_value ()) << asked->describe ();
        ASSERT_TRUE (screen.click (card->getCentre ()));
        const auto chosen = fresh.lookUntil (
            "chosen", 15000, [] (const auto& s) { return ! s.chooserShowing () && s.pillShowsPitchWheelOnly (); });
        ASSERT_TRUE (chosen.has_value ()) << "seen: " << fresh.look ("chosen").describe ();
        // The choice is the project's: the host hears of it, once.
        for (int i = 0; i < 100 && fresh.host.dirtyMarkCount () == 0; ++i)
            pumpFor (fresh.host, 100);
        // The wait above stops at the first mark or after about 10 s (100 times 100 ms), so both a
        // missing mark and a doubled one fail here.
        EXPECT_EQ (fresh.host.dirtyMarkCount (), 1) << "the host heard of the chosen mode";
        EXPECT_EQ (fresh.host.dirtyMarksOffMainThread (), 0);
        ASSERT_TRUE (fresh.host.save (project));
    }
    EXPECT_EQ (outputModeOf (project), std::optional<int> (1)) << "the saved project holds Pitch Wheel";

    ProjectInstance reopened (screen);
    ASSERT_TRUE (reopened.open (parent, &project));
    const auto shown =
        reopened.lookUntil ("reopened", 30000, [] (const auto& s) { return s.pillShowsPitchWheelOnly (); });
    ASSERT_TRUE (shown.has_value ()) << "seen: " << reopened.look ("reopened").describe ();
    // The chooser comes 600 ms after the editor: well past that, it has not come.
    pumpFor (reopened.host, 2500);
    const auto later = reopened.look ("reopened-later");
    EXPECT_FALSE (later.chooserShowing ()) << later.describe ();
    EXPECT_TRUE (later.pillShowsPitchWheelOnly ()) << later.describe ();
    EXPECT_EQ (reopened.host.dirtyMarkCount (), 0) << "a reopened project has not changed";

    const auto notices = [&] { return reopened.host.dirtyMarkCount (); };
    // Gives the sketch as the host would save it at this moment, or nothing when the save fails,
    // so the edit helpers can check the saved project as well as the screen.
    const auto saved = [&]
    {
        std::vector<char> state;
        const juce::ScopedJuceInitialiser_GUI gui;
        return reopened.host.save (state) ? test::savedSketchOf (state.data (), state.size ())
                                          : std::optional<test::SavedSketch> ();
    };
    const auto pump = [&] (int ms) { pumpFor (reopened.host, ms); };
    test::placeANote (screen, reopened.editor, notices, saved, pump);
    test::turnTheSynthLevel (screen, reopened.editor, "clap-project", notices, saved, pump);
    EXPECT_EQ (reopened.host.dirtyMarksOffMainThread (), 0);
}
