/*
 * Drives a mixer panel on a real processor in both directions: clicks and sliders must reach the
 * effect chain, and load results must come back as status texts and row names. Clicks and loads
 * finish on the message loop, so the tests pump it before they look at the outcome. Text files
 * with a plug-in's extension provoke the failed loads, and painting into an image replaces a
 * screen. The last row is the generator, which the chain holds apart from its slots.
 */
#include "gui/hosting/FxMixerPanel.h"
#include "processor/FxChain.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
// Runs the message loop for a fixed time, which also lets timers fire. It has to be called on the
// message thread.
void pump (int ms)
{
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (ms);
}

TEST (FxMixerPanel, RowsEditTheEffectChain)
{
    QuirkstaveAudioProcessor processor;
    FxMixerPanel panel (processor);
    panel.setSize (330, panel.preferredHeight ());
    auto& chain = processor.getParts ().getFxChain ();
    for (int r = 0; r < FxMixerPanel::numRows; ++r)
        EXPECT_EQ (panel.rowName (r), "Empty") << r;

    // Bypass per row, the generator's too; the master slider writes the chain's gain.
    panel.rows[1].bypass.triggerClick ();
    // triggerClick posts its click, so the flags change while the loop is pumped. Row 4 writes
    // chain.generator, whereas row 1 writes chain.slots[1].
    panel.rows[4].bypass.triggerClick ();
    pump (30);
    EXPECT_TRUE (chain.slots[1].bypass.load ());
    EXPECT_FALSE (chain.slots[0].bypass.load ());
    EXPECT_TRUE (chain.generator.bypass.load ());
    EXPECT_TRUE (panel.rows[1].bypass.getToggleState ());
    // A synchronous notification runs the slider's listeners inside this call, so the gain can be
    // read without pumping.
    panel.master.setValue (0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (chain.masterGain.load (), 0.5f);

    // Load… asks for a file; a file that is no plug-in is refused with a message and the slot
    // stays empty.
    const auto notAPlugin = juce::File::createTempFile (".vst3");
    notAPlugin.replaceWithText ("not a plug-in");
    int asked = -1;
    // Takes the place of the file dialog and answers at once. asked starts at -1, which no row
    // has, so a missing call is noticed.
    panel.chooserOverride = [&] (int row, std::function<void (const juce::File&)> done)
    {
        asked = row;
        done (notAPlugin);
    };
    panel.rows[2].load.triggerClick ();
    pump (30);
    EXPECT_EQ (asked, 2);
    // The refusal arrives later, through the message loop. The text is checked again after the
    // wait, so a wait that ends without it still fails the test.
    test::pumpUntil ([&] { return panel.getStatus ().startsWith ("Could not load"); });
    EXPECT_TRUE (panel.getStatus ().startsWith ("Could not load " + notAPlugin.getFileNameWithoutExtension ()))
        << panel.getStatus ();
    EXPECT_EQ (panel.rowName (2), "Empty");
    // Unloading a row that is already empty must leave it empty.
    panel.unloadRow (2);
    EXPECT_EQ (panel.rowName (2), "Empty");
    notAPlugin.deleteFile ();

    juce::Image image (juce::Image::ARGB, 330, panel.preferredHeight (), true);
    juce::Graphics g (image);
    panel.paintEntireComponent (g, false);
}

// The panel floats over the roll and its panels: what lies under it never shows through, so the
// notes and texts there cannot read as the mixer's own.
TEST (FxMixerPanel, NothingUnderThePanelShowsThroughIt)
{
    QuirkstaveAudioProcessor processor;
    FxMixerPanel panel (processor);
    panel.setSize (330, panel.preferredHeight ());
    const auto paintOver = [&panel] (juce::Colour under)
    {
        juce::Image image (juce::Image::ARGB, panel.getWidth (), panel.getHeight (), true);
        juce::Graphics g (image);
        g.fillAll (under);
        panel.paintEntireComponent (g, false);
        return image;
    };
    // The two backgrounds are far apart in colour: a translucent body would blend with them into
    // different pixels at the same place.
    const auto overBlack = paintOver (juce::Colours::black), overGreen = paintOver (juce::Colour (0xff40df14));
    int differing = 0, inside = 0;
    // The body inside its rounded corners and border.
    for (int y = 8; y < panel.getHeight () - 8; y += 2)
        for (int x = 8; x < panel.getWidth () - 8; x += 2, ++inside)
            differing += overBlack.getPixelAt (x, y) != overGreen.getPixelAt (x, y) ? 1 : 0;
    // Keeps the test from passing on an empty loop: with 157 columns compared, it takes seven rows
    // to get past 1000.
    EXPECT_GT (inside, 1000);
    EXPECT_EQ (differing, 0) << "pixels of the panel that show what lies under it";
}

TEST (FxMixerPanel, AGeneratorThatFailsToLoadSaysSoAndTheLatestStatusTimeMovesBackOnlyPastASecond)
{
    struct Case
    {
        juce::uint32 latest, now, expected;
    } cases[] = {{5000, 6000, 6000}, {5000, 5000, 5000},    {5000, 4500, 5000},   {5000, 4000, 5000},
                 {5000, 3999, 3999}, {0xfffffff0u, 10, 10}, {10, 0xfffffff0u, 10}};
    // Times are unsigned milliseconds that wrap around. From 0xfffffff0 to 10 is 26 ms forward, so
    // 10 is the later time; the reverse is 26 ms back, so the latest stays. Exactly 1000 ms back
    // (4000) still keeps 5000, while 1001 ms back (3999) replaces it.
    for (const auto& c : cases)
        EXPECT_EQ (FxMixerPanel::nextLatestStatusTime (c.latest, c.now), c.expected) << c.latest << " " << c.now;

    QuirkstaveAudioProcessor processor;
    FxMixerPanel panel (processor);
    panel.setSize (330, panel.preferredHeight ());
    const auto notAPlugin = juce::File::createTempFile (".clap");
    notAPlugin.replaceWithText ("not a plug-in");
    const auto before = juce::Time::getMillisecondCounter ();
    panel.loadIntoRow (FxMixerPanel::numRows - 1, notAPlugin);
    test::pumpUntil ([&] { return panel.getStatus ().startsWith ("MIDI GEN"); });
    EXPECT_EQ (panel.getStatus (), "MIDI GEN: could not load that plugin");
    EXPECT_GE (panel.getStatusTime (), before);
    EXPECT_LE (panel.getStatusTime (), juce::Time::getMillisecondCounter ());
    // latestStatusTime is static and so shared between panels; it must have taken over this
    // panel's time.
    EXPECT_EQ (FxMixerPanel::latestStatusTime (), panel.getStatusTime ());
    EXPECT_FALSE (panel.isSlotEditorOpen (FxMixerPanel::numRows - 1));
    EXPECT_EQ (panel.rowName (FxMixerPanel::numRows - 1), "Empty");
    notAPlugin.deleteFile ();
}

TEST (FxMixerPanel, AHiddenMixerRestsUntilItPaintsAndKeepsItsPollWhileAMessageShows)
{
    QuirkstaveAudioProcessor processor;
    FxMixerPanel panel (processor); // never on screen
    panel.setSize (330, panel.preferredHeight ());
    // The C-style cast reaches the Timer base whatever its access, so the panel needs no accessor
    // for the test.
    auto polls = [&panel] { return ((juce::Timer&) panel).isTimerRunning (); };
    ASSERT_TRUE (polls ());
    test::pumpUntil ([&] { return ! polls (); });
    EXPECT_FALSE (polls ()) << "nothing shown, nothing polled";

    juce::Image image (juce::Image::ARGB, 330, panel.preferredHeight (), true);
    juce::Graphics g (image);
    panel.paintEntireComponent (g, false);
    EXPECT_TRUE (polls ()) << "a paint means it shows again";

    // A message keeps the poll until it is taken down, even while hidden.
    test::pumpUntil ([&] { return ! polls (); });
    // The poll begun by the paint has to be over here, or the timer seen running below might still
    // be that one and not the message's.
    ASSERT_FALSE (polls ());
    const auto notAPlugin = juce::File::createTempFile (".vst3");
    notAPlugin.replaceWithText ("not a plug-in");
    panel.loadIntoRow (0, notAPlugin);
    test::pumpUntil ([&] { return ! panel.getStatus ().isEmpty (); });
    notAPlugin.deleteFile ();
    ASSERT_TRUE (panel.getStatus ().startsWith ("Could not load")) << panel.getStatus ();
    pump (400);
    EXPECT_TRUE (polls ()) << "the message is taken down on time";
}

TEST (FxMixerPanel, TheTitleBarMovesThePanel)
{
    QuirkstaveAudioProcessor processor;
    juce::Component parent;
    parent.setSize (1200, 800);
    FxMixerPanel panel (processor);
    parent.addAndMakeVisible (panel);
    panel.setBounds (100, 100, 330, 260);
    juce::Point<int> moved, ended;
    panel.onMoved = [&] (int x, int y) { moved = {x, y}; };
    panel.onMoveEnded = [&] (int x, int y) { ended = {x, y}; };
    const auto now = juce::Time::getCurrentTime ();
    // Builds a left button event in the panel's own coordinates, together with the place where the
    // button went down, from which the drag is measured.
    const auto event = [&] (juce::Point<float> local, juce::Point<float> downAt)
    {
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), local,
                                 juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &panel, &panel,
                                 now, downAt, now, 1, false);
    };
    // Under test the screen position is the local one: a drag of (40, 20) from the title bar.
    panel.mouseDown (event ({50.0f, 10.0f}, {50.0f, 10.0f}));
    panel.mouseDrag (event ({90.0f, 30.0f}, {50.0f, 10.0f}));
    panel.mouseUp (event ({90.0f, 30.0f}, {50.0f, 10.0f}));
    EXPECT_EQ (panel.getPosition (), juce::Point<int> (140, 120));
    EXPECT_EQ (moved, juce::Point<int> (140, 120));
    EXPECT_EQ (ended, juce::Point<int> (140, 120));
}
} // namespace
} // namespace quirkstave
