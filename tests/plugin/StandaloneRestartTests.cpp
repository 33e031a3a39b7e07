// The built standalone program on an X server of its own, driven as a user drives it: started,
// answered with the pointer, closed with its window's close button, started again.
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/plugin/SavedOutputMode.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/ScreenText.h"
#include "tests/support/TempHome.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using namespace quirkstave::test;

using Seen = quirkstave::test::EditorOnScreen;

Seen look (XScreen& screen, const ScreenWindow& window, const juce::String& name)
{
    return readEditorPicture (screen.screenshot ("standalone-restart-" + name).file, window.inside);
}

template <typename Condition>
std::optional<Seen> lookUntil (XScreen& screen, const ScreenWindow& window, const juce::String& name, int milliseconds,
                               Condition condition)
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
    XScreen screen (home.path ());
    ASSERT_TRUE (screen.ready ()) << screen.missing ();
    const auto program = quirkstave::test::builtStandaloneApp ().getFullPathName ();
    std::optional<ScreenWindow> closedAt;

    {
        Started app ({program}, screen.environment (), home.path ().getChildFile ("first-start.log"));
        ASSERT_TRUE (app.started ());
        const auto window = screen.waitForWindow ("^Quirkstave$", app, 60000);
        ASSERT_TRUE (window.has_value ()) << "the first start shows a framed window";
        const auto asked =
            lookUntil (screen, *window, "first", 30000, [] (const Seen& s) { return s.chooserShowing (); });
        ASSERT_TRUE (asked.has_value ()) << "a first start with an empty folder asks for the output mode; seen: "
                                         << look (screen, *window, "first").describe ();
        EXPECT_TRUE (asked->pillShowsMpe ()) << "the header reads the mode before the choice; " << asked->describe ();
        const auto card = quirkstave::test::findPhrase (asked->screen, "Pitch", "Wheel");
        ASSERT_TRUE (card.has_value ()) << asked->describe ();
        ASSERT_TRUE (screen.click (card->getCentre ()));

        const auto chosen =
            lookUntil (screen, *window, "chosen", 15000,
                       [] (const Seen& s) { return ! s.chooserShowing () && s.pillShowsPitchWheelOnly (); });
        ASSERT_TRUE (chosen.has_value ()) << "the chooser goes and the header shows Pitch Wheel; seen: "
                                          << look (screen, *window, "chosen").describe ();
        closedAt = screen.findWindow ("^Quirkstave$", 0, true);
        ASSERT_TRUE (closedAt.has_value ());
        ASSERT_TRUE (screen.click (closedAt->closeButton ()));
        EXPECT_EQ (app.waitForExit (20000), std::optional<int> (0)) << "the window's close button ends the program";
    }
    EXPECT_EQ (savedOutputMode (home.path ()), std::optional<int> (1)) << "the saved state holds Pitch Wheel";

    {
        Started app ({program}, screen.environment (), home.path ().getChildFile ("second-start.log"));
        ASSERT_TRUE (app.started ());
        const auto window = screen.waitForWindow ("^Quirkstave$", app, 60000);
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
        ASSERT_TRUE (screen.key ("space"));
        const auto answered = lookUntil (screen, *window, "space", 15000,
                                         [&] (const Seen& s) { return headerSays ("PLAYING") (s) || noDevice (s); });
        ASSERT_TRUE (answered.has_value ())
            << "Space acts at once; seen: " << look (screen, *window, "space").describe ();
        if (! noDevice (*answered))
        {
            ASSERT_TRUE (screen.key ("space"));
            EXPECT_TRUE (lookUntil (screen, *window, "space-again", 15000, headerSays ("IDLE")).has_value ())
                << look (screen, *window, "space-again").describe ();
        }
        const auto reopenedAt = screen.findWindow ("^Quirkstave$", 0, true);
        ASSERT_TRUE (reopenedAt.has_value ());
        EXPECT_EQ (reopenedAt->inside, closedAt->inside)
            << "the window comes back where it was, at its size: " << reopenedAt->inside.toString () << " after "
            << closedAt->inside.toString ();
        ASSERT_TRUE (screen.click (reopenedAt->closeButton ()));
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
        const auto window = screen.waitForWindow ("^Quirkstave$", app, 60000);
        ASSERT_TRUE (window.has_value ());
        const auto asking = [] (const Seen& s) { return quirkstave::test::findPhrase (s.screen, "Open", "Sketch"); };
        const auto asked =
            lookUntil (screen, *window, "sketch-asked", 30000, [&] (const Seen& s) { return asking (s).has_value (); });
        ASSERT_TRUE (asked.has_value ()) << "the question shows; seen: "
                                         << look (screen, *window, "sketch-asked").describe ();
        ASSERT_TRUE (screen.key ("Return"));
        EXPECT_TRUE (lookUntil (screen, *window, "sketch-answered", 15000,
                                [&] (const Seen& s) { return ! asking (s).has_value (); })
                         .has_value ())
            << "Enter answers it without a click; seen: " << look (screen, *window, "sketch-answered").describe ();
        const auto at = screen.findWindow ("^Quirkstave$", 0, true);
        ASSERT_TRUE (at.has_value ());
        ASSERT_TRUE (screen.click (at->closeButton ()));
        EXPECT_EQ (app.waitForExit (20000), std::optional<int> (0));
    }
}
