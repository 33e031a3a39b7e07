// Our VST3 instrument in JUCE's VST3 hosting, its editor in a window of the host's own, driven
// with the pointer and read off the screen.
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/plugin/SavedOutputMode.h"
#include "tests/plugin/WindowEdits.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/ScreenText.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace quirkstave;

namespace
{
void pump (int milliseconds)
{
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (milliseconds);
}

/** One instance as a host project holds it: loaded, given the project's state if it has one,
    and its editor shown at the screen's top left. */
struct ProjectInstance
{
    test::XScreen& screen;
    test::PluginTestHost host;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    explicit ProjectInstance (test::XScreen& s) : screen (s) {}

    bool open (const juce::MemoryBlock* project)
    {
        juce::String error;
        if (! host.load (test::builtInstrumentBundle (), 48000.0, 256, error))
            return false;
        if (project != nullptr)
            host.instance ()->setStateInformation (project->getData (), (int) project->getSize ());
        editor.reset (host.instance ()->createEditorIfNeeded ());
        if (editor == nullptr)
            return false;
        editor->addToDesktop (0);
        editor->setTopLeftPosition (0, 0);
        editor->setVisible (true);
        pump (300);
        return true;
    }
    ~ProjectInstance ()
    {
        if (editor == nullptr)
            return;
        // JUCE's hosting side posts messages that point at its window: they run out first.
        editor->setVisible (false);
        editor->removeFromDesktop ();
        pump (80);
        editor.reset ();
    }

    test::EditorOnScreen look (const juce::String& name)
    {
        return test::readEditorPicture (screen.screenshot ("vst3-project-" + name).file, editor->getScreenBounds (),
                                        [] { pump (5); });
    }

    template <typename Condition>
    std::optional<test::EditorOnScreen> lookUntil (const juce::String& name, int milliseconds, Condition condition)
    {
        const auto end = juce::Time::getMillisecondCounter () + (juce::uint32) milliseconds;
        do
        {
            auto seen = look (name);
            if (condition (seen))
                return seen;
            pump (200);
        } while (juce::Time::getMillisecondCounter () < end);
        return std::nullopt;
    }
};

/** The output mode of our processor's state inside a host's project; nothing when it is not a
    sketch. */
std::optional<int> outputModeOf (const juce::MemoryBlock& project)
{
    const auto own = test::PluginTestHost::processorStateOf (project);
    return test::outputModeOfState (own.getData (), own.getSize ());
}

} // namespace

// A new instance asks for the output mode; the project saved after "Pitch Wheel" was chosen and
// reopened into a new instance keeps that mode and asks nothing. The host hears once of each edit
// (the chosen mode, a placed note, the synth's level) and not of the reopening.
TEST (Vst3ProjectWindow, AReopenedProjectKeepsItsOutputModeAndAsksNoMore)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    if (! test::screenToolsPresent ())
        GTEST_SKIP () << "needs xdotool, ImageMagick and tesseract";
    const juce::ScopedJuceInitialiser_GUI gui; // kept between the instances' own
    // As a host does: without a window manager some of the editor's window properties fail, and
    // Xlib's own handler would end the program.
    test::makeXErrorsLenient ();
    // Each step waits for the host's loop as long as before and after the click.
    screen.setPace (300, 300);
    juce::MemoryBlock project;
    {
        ProjectInstance fresh (screen);
        ASSERT_TRUE (fresh.open (nullptr));
        const auto asked = fresh.lookUntil ("new", 30000, [] (const auto& s) { return s.chooserShowing (); });
        ASSERT_TRUE (asked.has_value ()) << "a new instance asks for the output mode; seen: "
                                         << fresh.look ("new").describe ();
        EXPECT_TRUE (asked->pillShowsMpe ()) << asked->describe ();
        const auto card = test::findPhrase (asked->screen, "Pitch", "Wheel");
        ASSERT_TRUE (card.has_value ()) << asked->describe ();
        ASSERT_TRUE (screen.click (card->getCentre ()));
        const auto chosen = fresh.lookUntil (
            "chosen", 15000, [] (const auto& s) { return ! s.chooserShowing () && s.pillShowsPitchWheelOnly (); });
        ASSERT_TRUE (chosen.has_value ()) << "seen: " << fresh.look ("chosen").describe ();
        // The choice is the project's: the host hears of it, and once the state holds still, no more.
        // What follows from the choice is told with it when it comes within a second; a loaded
        // machine can spread it over two, and the host is then told again, as of any edit that
        // keeps changing.
        for (int i = 0; i < 100 && fresh.host.stateChangeNotices () == 0; ++i)
            pump (100);
        EXPECT_GE (fresh.host.stateChangeNotices (), 1) << "the host heard of the chosen mode";
        pump (2500);
        const int told = fresh.host.stateChangeNotices ();
        pump (2500);
        EXPECT_EQ (fresh.host.stateChangeNotices (), told) << "nothing more once the state holds still";
        EXPECT_LE (told, 3) << "the chosen mode is told about once a second at most while it settles";
        fresh.host.instance ()->getStateInformation (project);
    }
    EXPECT_EQ (outputModeOf (project), std::optional<int> (1)) << "the saved project holds Pitch Wheel";

    ProjectInstance reopened (screen);
    ASSERT_TRUE (reopened.open (&project));
    const auto shown =
        reopened.lookUntil ("reopened", 30000, [] (const auto& s) { return s.pillShowsPitchWheelOnly (); });
    ASSERT_TRUE (shown.has_value ()) << "seen: " << reopened.look ("reopened").describe ();
    // The chooser comes 600 ms after the editor: well past that, it has not come.
    pump (2500);
    const auto later = reopened.look ("reopened-later");
    EXPECT_FALSE (later.chooserShowing ()) << later.describe ();
    EXPECT_TRUE (later.pillShowsPitchWheelOnly ()) << later.describe ();
    EXPECT_EQ (reopened.host.stateChangeNotices (), 0) << "a reopened project has not changed";

    const auto notices = [&] { return reopened.host.stateChangeNotices (); };
    const auto saved = [&]
    {
        juce::MemoryBlock state;
        reopened.host.instance ()->getStateInformation (state);
        const auto own = test::PluginTestHost::processorStateOf (state);
        return test::savedSketchOf (own.getData (), own.getSize ());
    };
    test::placeANote (screen, reopened.editor->getScreenBounds (), notices, saved, pump);
    test::turnTheSynthLevel (screen, reopened.editor->getScreenBounds (), "vst3-project", notices, saved, pump);
    EXPECT_EQ (reopened.host.parameterGestures (), 0) << "no edit of ours became a host parameter's";
}
