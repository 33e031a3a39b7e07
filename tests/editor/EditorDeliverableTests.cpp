#include "tests/editor/EditorTestSupport.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
struct WindowInfo
{
    int x = 0, width = 0, height = 0;
};

/** The size of the first top-level window of that name, as the X server reports it. */
std::optional<WindowInfo> findWindow (const juce::String& name)
{
    juce::ChildProcess xwininfo;
    if (! xwininfo.start (juce::StringArray{"xwininfo", "-root", "-tree"}))
        return std::nullopt;
    const auto text = xwininfo.readAllProcessOutput ();
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.contains ("\"" + name + "\""))
        {
            // ...  "Quirkstave": ("Quirkstave" "Quirkstave")  1280x850+0+0  +0+0
            const auto geometry =
                line.fromLastOccurrenceOf (")", false, false).trim ().upToFirstOccurrenceOf ("+", false, false);
            WindowInfo info;
            info.width = geometry.upToFirstOccurrenceOf ("x", false, false).getIntValue ();
            info.height = geometry.fromFirstOccurrenceOf ("x", false, false).getIntValue ();
            info.x = line.fromLastOccurrenceOf (")", false, false)
                         .trim ()
                         .fromFirstOccurrenceOf ("+", false, false)
                         .upToFirstOccurrenceOf ("+", false, false)
                         .getIntValue ();
            if (info.width > 100)
                return info;
        }
    return std::nullopt;
}
} // namespace

TEST (EditorDeliverables, TheStandaloneOpensTheEditorAtItsSizeWithinTheDisplay)
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty ()) << "needs an X server";
    const auto app = test::builtStandaloneApp ();
    ASSERT_TRUE (app.existsAsFile ());
    juce::ChildProcess standalone;
    ASSERT_TRUE (standalone.start (juce::StringArray{app.getFullPathName ()}, 0));
    const auto* display = juce::Desktop::getInstance ().getDisplays ().getPrimaryDisplay ();
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;
    // A new processor keeps 1400 x 850; the editor is cut to the display (and to the room right
    // of where the window stands, less the margins), and the window adds only its frame (a few
    // pixels; no window manager draws a title bar here).
    const int editorW = juce::jmin (1400, area.getWidth ()), editorH = juce::jmin (850, area.getHeight () - 40);
    const auto narrowest = [&] (const WindowInfo& w)
    { return juce::jmin (editorW, area.getWidth () - 8 - 8, area.getRight () - w.x - 8 - 8); };
    const auto fits = [&] (const WindowInfo& w)
    { return w.width >= narrowest (w) && w.width <= editorW + 16 && w.height >= editorH && w.height <= editorH + 80; };
    // The start-up size step runs once the window exists; a busy machine may take long to come to it.
    std::optional<WindowInfo> window;
    test::waitUntil ([&] { return (window = findWindow ("Quirkstave")).has_value () && fits (*window); });
    ASSERT_TRUE (window.has_value ()) << "no window appeared";
    juce::Thread::sleep (800); // and nothing moves it out again
    window = findWindow ("Quirkstave");
    ASSERT_TRUE (window.has_value ());
    EXPECT_GE (window->width, narrowest (*window)) << "at x " << window->x;
    EXPECT_LE (window->width, editorW + 16);
    EXPECT_GE (window->height, editorH);
    EXPECT_LE (window->height, editorH + 80);
    EXPECT_TRUE (standalone.isRunning ()) << "it stays up";
    standalone.kill ();
}

TEST (EditorDeliverables, TheVst3EditorSurvivesTwentyRoundsInAHost)
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty ()) << "needs an X server";
    test::PluginTestHost host;
    juce::String error;
    ASSERT_TRUE (host.load (test::builtInstrumentBundle (), 48000.0, 256, error)) << error;
    auto* plugin = host.instance ();
    ASSERT_TRUE (plugin->hasEditor ());
    for (int round = 0; round < 20; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded ());
        ASSERT_NE (editor, nullptr) << round;
        EXPECT_GE (editor->getWidth (), 600);
        editor->addToDesktop (juce::ComponentPeer::windowIsResizable);
        editor->setVisible (true);
        test::pumpMessagesFor (round == 0 ? 300 : 30);
        editor->setSize (900 + round * 10, 640);
        test::pumpMessagesFor (150);
        EXPECT_EQ (editor->getWidth (), 900 + round * 10);
        host.process ({}); // audio keeps running with the window open
        // JUCE 7.0.5's hosting side (XEmbed) answers a ConfigureNotify with a message that holds
        // a raw pointer to its window: a host has to let those run out before it deletes the window.
        // A loaded machine delivers them late, so each wait starts once all posted so far are in.
        editor->setVisible (false);
        editor->removeFromDesktop ();
        test::pumpMessagesFor (150);
        editor.reset ();
        host.process ({});
        EXPECT_EQ (plugin->getActiveEditor (), nullptr) << round;
    }
}
