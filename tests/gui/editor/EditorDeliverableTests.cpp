#include "gui/editor/EditorSynthLoads.h"
#include "gui/editor/QuirkstaveAudioProcessorEditor.h"
#include "hosting/SynthHost.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/gui/editor/EditorTestSupport.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace quirkstave;

namespace
{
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

/** The program's top-level window of that name, as the X server reports it. */
std::optional<test::ScreenWindow> findWindow (test::XScreen& screen, int pid, const juce::String& name)
{
    if (pid <= 0)
        return std::nullopt;
    for (const auto& w : screen.findWindows ("^" + name + "$", pid))
        if (w.inside.getWidth () > 100)
            return w;
    return std::nullopt;
}
} // namespace

TEST (EditorDeliverables, TheStandaloneOpensTheEditorAtItsSizeWithinTheDisplay)
{
    // Windows and sizes only: the pointer is not used.
    test::XScreen screen (test::XScreen::lookOnly);
    ASSERT_TRUE (screen.ready ()) << screen.missing ();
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
    const auto narrowest = [&] (const test::ScreenWindow& w)
    { return juce::jmin (editorW, area.getWidth () - 8 - 8, area.getRight () - w.inside.getX () - 8 - 8); };
    const auto fits = [&] (const test::ScreenWindow& w)
    {
        const auto size = w.inside;
        return size.getWidth () >= narrowest (w) && size.getWidth () <= editorW + 16 && size.getHeight () >= editorH
               && size.getHeight () <= editorH + 80;
    };
    // The start-up size step runs once the window exists; a busy machine may take long to come to it.
    std::optional<test::ScreenWindow> window;
    int pid = 0;
    test::waitUntil (
        [&]
        {
            if (pid == 0)
                pid = childRunning (app);
            return (window = findWindow (screen, pid, "Quirkstave")).has_value () && fits (*window);
        });
    ASSERT_NE (pid, 0) << "the program's process was not found";
    ASSERT_TRUE (window.has_value ()) << "no window appeared";
    juce::Thread::sleep (800); // and nothing moves it out again
    window = findWindow (screen, pid, "Quirkstave");
    ASSERT_TRUE (window.has_value ());
    const auto size = window->inside;
    const auto seen = juce::String (size.getWidth ()) + "x" + juce::String (size.getHeight ()) + " at x "
                      + juce::String (size.getX ());
    EXPECT_GE (size.getWidth (), narrowest (*window)) << seen;
    EXPECT_LE (size.getWidth (), editorW + 16) << seen;
    EXPECT_GE (size.getHeight (), editorH) << seen;
    EXPECT_LE (size.getHeight (), editorH + 80) << seen;
    EXPECT_TRUE (standalone.isRunning ()) << "it stays up";
    standalone.kill ();
}

TEST (EditorDeliverables, TheVst3EditorSurvivesTwentyRoundsInAHost)
{
    test::XScreen screen (test::XScreen::lookOnly);
    ASSERT_TRUE (screen.ready ()) << screen.missing ();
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

// Our own built instrument loaded from its file in the synth view: the built-in synth answers the
// host's notes for as long as the load takes, and hands over once the plug-in is there.
TEST (EditorDeliverables, ThePluginFileLoadingLeavesTheBuiltInSynthSoundingUntilItIsThere)
{
    test::makeXErrorsLenient ();
    struct DockedEditors
    {
        bool was = AppSettings::instance ().synthOpensDetached;
        DockedEditors () { AppSettings::instance ().synthOpensDetached = false; }
        ~DockedEditors () { AppSettings::instance ().synthOpensDetached = was; }
    } docked;
    constexpr int block = 256;
    QuirkstaveAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, block);
    processor.prepareToPlay (48000.0, block);
    auto editor = std::make_unique<QuirkstaveAudioProcessorEditor> (processor);
    juce::AudioBuffer<float> audio (2, block);
    const auto loudestOfANote = [&]
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        float loudest = 0.0f;
        for (int b = 0; b < 16; ++b)
        {
            audio.clear ();
            processor.processBlock (audio, midi);
            midi.clear ();
            loudest = std::max (loudest, audio.getMagnitude (0, 0, block));
        }
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        processor.processBlock (audio, midi);
        return loudest;
    };
    ASSERT_GT (loudestOfANote (), 1.0e-3f) << "the built-in synth plays before the load";

    auto& loads = editor->getSynthLoads ();
    loads.loadPluginFile (test::builtInstrumentBundle ());
    ASSERT_TRUE (loads.isLoading ());
    EXPECT_EQ (processor.getInstrumentMode (), InstrumentMode::synth);
    EXPECT_GT (loudestOfANote (), 1.0e-3f) << "and while the plug-in loads";

    ASSERT_TRUE (test::pumpUntil ([&] { return ! loads.isLoading (); }, 60000));
    ASSERT_TRUE (processor.getParts ().getSynthHost ().isPluginLoaded ());
    EXPECT_EQ (processor.getInstrumentMode (), InstrumentMode::hostedPlugin) << "the finished load hands over";
    EXPECT_FALSE (processor.usesBuiltInInstrument ());
    EXPECT_TRUE (editor->getSynthView ().isVisible ());

    editor.reset ();
    test::pumpMessagesFor (150);
    processor.getParts ().getSynthHost ().unloadPlugin ();
    processor.releaseResources ();
}
