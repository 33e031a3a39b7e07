#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace quirkstave;

namespace
{
struct WindowInfo
{
    int x = 0, width = 0, height = 0;
};

/** The process id of this test's child that runs the program, found through /proc: windows of
    other tests' programs share the X server, so the window is picked by the process that owns it. */
int childRunning (const juce::File& program)
{
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto pid = entry.getFileName ().getIntValue ();
        if (pid <= 0 || entry.getFileName () != juce::String (pid))
            continue;
        // The parent's id is the fourth field of stat, after the name in parentheses.
        const auto fields = juce::StringArray::fromTokens (
            entry.getChildFile ("stat").loadFileAsString ().fromLastOccurrenceOf (")", false, false), false);
        if (fields.size () > 2 && fields[2].getIntValue () == (int) getpid ()
            && entry.getChildFile ("exe").getLinkedTarget () == program)
            return pid;
    }
    return 0;
}

juce::String runAndRead (const juce::StringArray& command)
{
    // Only the standard output: an X error on the other stream (a window gone meanwhile) is no id.
    juce::ChildProcess process;
    return process.start (command, juce::ChildProcess::wantStdOut) ? process.readAllProcessOutput () : juce::String ();
}

/** The size of the program's top-level window of that name, as the X server reports it. */
std::optional<WindowInfo> findWindow (int pid, const juce::String& name)
{
    if (pid <= 0)
        return std::nullopt;
    // xdotool's search walks every window on the server and gives up on one that goes meanwhile
    // (the parallel tests open and close theirs all the time), so an empty answer is asked again.
    juce::StringArray ids;
    for (int attempt = 0; attempt < 20 && ids.isEmpty (); ++attempt)
    {
        if (attempt > 0)
            juce::Thread::sleep (50);
        ids = juce::StringArray::fromLines (
            runAndRead ({"xdotool", "search", "--all", "--pid", juce::String (pid), "--name", "^" + name + "$"}));
        ids.removeEmptyStrings ();
    }
    for (const auto& id : ids)
    {
        if (id.trim ().isEmpty () || ! id.trim ().containsOnly ("0123456789"))
            continue;
        WindowInfo info;
        for (const auto& line : juce::StringArray::fromLines (runAndRead ({"xwininfo", "-id", id.trim ()})))
        {
            const auto value = line.fromFirstOccurrenceOf (":", false, false).trim ().getIntValue ();
            if (line.contains ("Absolute upper-left X:"))
                info.x = value;
            else if (line.trim ().startsWith ("Width:"))
                info.width = value;
            else if (line.trim ().startsWith ("Height:"))
                info.height = value;
        }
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
    int pid = 0;
    test::waitUntil (
        [&]
        {
            if (pid == 0)
                pid = childRunning (app);
            return (window = findWindow (pid, "Quirkstave")).has_value () && fits (*window);
        });
    ASSERT_NE (pid, 0) << "the program's process was not found";
    ASSERT_TRUE (window.has_value ()) << "no window appeared";
    juce::Thread::sleep (800); // and nothing moves it out again
    window = findWindow (pid, "Quirkstave");
    ASSERT_TRUE (window.has_value ());
    const auto seen =
        juce::String (window->width) + "x" + juce::String (window->height) + " at x " + juce::String (window->x);
    EXPECT_GE (window->width, narrowest (*window)) << seen;
    EXPECT_LE (window->width, editorW + 16) << seen;
    EXPECT_GE (window->height, editorH) << seen;
    EXPECT_LE (window->height, editorH + 80) << seen;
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
