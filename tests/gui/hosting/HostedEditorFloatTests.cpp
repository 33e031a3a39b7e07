/*
 * Exercises hosted plug-in editors on an X display: docked in the synth view, floating in a window
 * of their own, and opened from a mixer row, along with the controls that map parameters. An
 * editor moves between view and window as the same component and must be deleted before its
 * plug-in instance, which SafePointers make visible. Whether an editor floats is kept in the
 * shared AppSettings, per plug-in name with one general fallback. Window and load work finishes on
 * the message loop, so the tests pump it between a request and its check.
 */
#include "gui/hosting/AutomationSidePanel.h"
#include "gui/hosting/DetachedSynthWindow.h"
#include "gui/hosting/FxMixerPanel.h"
#include "gui/hosting/HostedPluginEditor.h"
#include "gui/hosting/ParamMappingStrip.h"
#include "hosting/SynthHost.h"
#include "processor/FxChain.h"
#include "processor/ProcessorParameters.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "settings/AppSettings.h"
#include "tests/hosting/HostLoading.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ClapTestHost.h"
#include "tests/support/PluginTestHost.h"
#include "tests/support/TempHome.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
using test::pump;

bool haveDisplay ()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty ();
}

// A null window, or one of another type, gives null, so callers check the result before they use
// it.
FloatContentHost* contentOf (juce::Component* window)
{
    auto* document = dynamic_cast<juce::DocumentWindow*> (window);
    return document != nullptr ? dynamic_cast<FloatContentHost*> (document->getContentComponent ()) : nullptr;
}

/** The choice the view stored for a plug-in: -1 none, 0 docked, 1 floating. */
int storedChoice (const juce::String& name)
{
    // Asked for with false, the entry may be null; an entry without a docked property counts as no
    // choice too.
    auto* entry = AppSettings::instance ().pluginWindowEntry (name, false);
    if (entry == nullptr || ! entry->hasProperty ("docked"))
        return -1;
    return (bool) entry->getProperty ("docked") ? 0 : 1;
}

/** The synth view in a window of its own, as the editor shows it. */
struct ViewOnScreen
{
    ViewOnScreen ()
    {
        top.setSize (1100, 760);
        top.addAndMakeVisible (view);
        view.setBounds (top.getLocalBounds ());
        top.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        top.setTopLeftPosition (30, 30);
        top.setVisible (true);
        // Keeps the reports in order, so a test notices a doubled or missing one as well as a
        // wrong value.
        view.onMappingValue = [this] (bool floating) { reported.push_back (floating); };
    }
    // The floating window and the editor go here, while the view and the list its callback writes
    // to still exist. Afterwards the members are destroyed in reverse order: reported first, then
    // view, then top.
    ~ViewOnScreen ()
    {
        view.destroyFloatingWindow ();
        view.clearPluginEditor ();
        top.removeFromDesktop ();
    }
    juce::Component top;
    HostedPluginEditor view;
    std::vector<bool> reported;
};

std::unique_ptr<juce::Component> plainEditor (int w, int h)
{
    auto c = std::make_unique<juce::Component> ();
    c->setSize (w, h);
    return c;
}
} // namespace

// Shared set-up for tests that open windows: it skips them without a display and puts the general
// floating choice back afterwards. The temporary home exists before SetUp runs and lasts until
// after TearDown.
class HostedEditorFloat : public ::testing::Test
{
protected:
    void SetUp () override
    {
        if (! haveDisplay ())
            GTEST_SKIP () << "needs an X display";
        test::makeXErrorsLenient ();
        kept = AppSettings::instance ().synthOpensDetached;
    }
    void TearDown () override { AppSettings::instance ().synthOpensDetached = kept; }
    test::TempHome home;
    // Needs a value from the start, because GoogleTest calls TearDown even when SetUp has skipped
    // before reading the setting.
    bool kept = true;
};

// Our own built instrument's editor: floated, re-docked from its window's bar, floated again and
// then unloaded; the editor is gone before the instance is.
TEST_F (HostedEditorFloat, OurPluginsEditorFloatsRedocksAndGoesBeforeItsInstance)
{
    SynthHost host;
    host.prepareToPlay (48000.0, 256);
    const auto done = test::loadAndWait (host, test::builtInstrumentBundle ().getFullPathName ());
    ASSERT_EQ (done.result, SynthHost::loaded) << done.message;

    ViewOnScreen s;
    bool editorGoneAtClose = false;
    // The host calls the first function while it unloads the plug-in. That function has to drop
    // both the floating window and the editor, because an editor must not outlive its instance.
    host.setWindowCallbacks (
        [&]
        {
            s.view.destroyFloatingWindow ();
            s.view.clearPluginEditor ();
            editorGoneAtClose = s.view.getPluginEditor () == nullptr;
        },
        [] (const juce::String&) {});
    auto editor = host.createEditor ();
    ASSERT_NE (editor, nullptr);
    // Ownership passes to the view in the next step, so the test keeps a pointer that turns null
    // when the editor is deleted.
    juce::Component::SafePointer<juce::Component> shown (editor.get ());
    s.view.setPluginEditor (std::move (editor), "Quirkstave");
    pump (200);
    ASSERT_EQ (shown->getParentComponent (), &s.view);

    s.view.detachEditor (true);
    pump (200);
    ASSERT_TRUE (s.view.isFloating ());
    auto* window = s.view.getFloatingWindow ();
    EXPECT_TRUE (window->isOnDesktop ());
    EXPECT_EQ (shown->getTopLevelComponent (), window) << "the editor moved into its window";
    // The window is sized around the editor and follows the size the plug-in settles on.
    auto* content = contentOf (window);
    ASSERT_NE (content, nullptr);
    // The plug-in may resize its editor while the loop runs, so the content is compared with the
    // editor's current size and not with a fixed one.
    EXPECT_GE (shown->getWidth (), 300);
    EXPECT_EQ (content->getWidth (), shown->getWidth ());
    EXPECT_EQ (content->getHeight (), shown->getHeight () + FloatContentHost::barHeight);
    EXPECT_EQ (storedChoice ("Quirkstave"), 1);
    EXPECT_TRUE (AppSettings::instance ().synthOpensDetached) << "the last choice, for plug-ins not seen yet";
    EXPECT_EQ (s.reported, std::vector<bool>{true});

    // The click is posted, hence the pump. Re-docking moves the same editor component back, turns
    // the choice stored for this plug-in to docked and the general one to false, and adds a second
    // report.
    content->redockButton.triggerClick ();
    pump (200);
    EXPECT_FALSE (s.view.isFloating ());
    ASSERT_NE (shown.getComponent (), nullptr) << "re-docking keeps the editor";
    EXPECT_EQ (shown->getParentComponent (), &s.view);
    EXPECT_EQ (storedChoice ("Quirkstave"), 0);
    EXPECT_FALSE (AppSettings::instance ().synthOpensDetached);
    EXPECT_EQ (s.reported, (std::vector<bool>{true, false}));

    s.view.detachEditor (true);
    pump (100);
    ASSERT_TRUE (s.view.isFloating ());
    // Unloads while the editor floats, so its window and the editor itself have to go before the
    // instance. A kept-alive count of 0 shows that no editor held the instance back.
    host.unloadPlugin ();
    pump (100);
    EXPECT_TRUE (editorGoneAtClose) << "the host asked the view to let go first";
    EXPECT_EQ (shown.getComponent (), nullptr);
    EXPECT_FALSE (s.view.isFloating ());
    EXPECT_FALSE (host.isPluginLoaded ());
    EXPECT_EQ (host.keptAliveCount (), 0) << "no editor was left open on the instance";
}

// 500 ms after an editor docks it floats when the plug-in was last used floating; not when it was
// docked, not when another editor took its place meanwhile.
TEST_F (HostedEditorFloat, TheDeferredFloatFollowsTheStoredChoice)
{
    auto& settings = AppSettings::instance ();
    // A stored choice wins over the last one, which is why the first two rows set them against
    // each other. With -1 the last choice decides. In the final row both say float, so the
    // replaced editor is the one thing that prevents it.
    const struct
    {
        const char* name;
        int stored; // -1 nothing for this plug-in
        bool lastChoiceFloats;
        bool replacedMeanwhile;
        bool floats;
    } cases[] = {
        {"Stored Floating", 1, false, false, true},   {"Stored Docked", 0, true, false, false},
        {"Never Seen", -1, true, false, true},        {"Never Seen Docked", -1, false, false, false},
        {"Replaced Meanwhile", 1, true, true, false},
    };
    for (const auto& c : cases)
    {
        ViewOnScreen s;
        // Set again for each case, since floating an editor can rewrite it. The stored entries
        // stay from case to case, so each row uses a name of its own.
        settings.synthOpensDetached = c.lastChoiceFloats;
        if (c.stored >= 0)
            settings.pluginWindowEntry (c.name, true)->setProperty ("docked", c.stored == 0);
        s.view.setPluginEditor (plainEditor (400, 300), c.name);
        s.view.scheduleDeferredFloat (c.name);
        pump (250);
        EXPECT_FALSE (s.view.isFloating ()) << c.name << ": not before the delay";
        if (c.replacedMeanwhile)
            s.view.setPluginEditor (plainEditor (400, 300), "Another");
        // A float that should come is waited for. To show that none comes takes a fixed wait: 250
        // + 500 = 750 ms, well past the delay of 500 ms.
        if (c.floats)
            test::pumpUntil ([&] { return s.view.isFloating (); });
        else
            pump (500);
        EXPECT_EQ (s.view.isFloating (), c.floats) << c.name;
    }
}

// Inside a host: from 2.5 s on, at most every 500 ms, a docked editor larger than the room shrinks
// to it, never below 480 x 320.
TEST_F (HostedEditorFloat, TheFitStepShrinksABigDockedEditorToTheRoom)
{
    // The fit step gets its clock as an argument, so no real time has to pass here. It returns a
    // line of text when it resizes and an empty one when it does not.
    HostedPluginEditor view;
    view.setSize (800, 544); // room: 772 x 472 under the buttons and inside the chrome
    view.createdMs = 1000;
    view.setPluginEditor (plainEditor (1200, 900), "Big");
    // Created at 1000, the view may fit from 3500 on. A refused call does not restart the 500 ms
    // interval: 3500 works although 3400 was just refused, and 4000 works in spite of the refusal
    // at 3800.
    EXPECT_EQ (view.fitToHostView (3400), "") << "before 2.5 s";
    const auto line = view.fitToHostView (3500);
    EXPECT_TRUE (line.startsWith ("fit Big 1200x900 -> 772x472")) << line;
    EXPECT_EQ (view.getPluginEditorSize (), juce::Point<int> (772, 472));
    EXPECT_EQ (view.getPluginEditor ()->getWidth (), 772);
    // A view of 300 x 200 leaves less room than the floor, so the editor stops at 480 x 320 and
    // stays larger than its view.
    view.setSize (300, 200);
    EXPECT_EQ (view.fitToHostView (3800), "") << "500 ms apart";
    EXPECT_TRUE (view.fitToHostView (4000).startsWith ("fit Big 772x472 -> 480x320")) << "the floor";
    EXPECT_EQ (view.fitToHostView (4600), "") << "nothing left to shrink";
    // Smaller than the floor of 480 x 320 and yet not enlarged to it: the step shrinks editors and
    // does not grow them.
    view.setPluginEditor (plainEditor (300, 200), "Small");
    view.setSize (800, 544);
    EXPECT_EQ (view.fitToHostView (6000), "") << "one that fits stays as it is";
    view.clearPluginEditor ();
}

// Learn binds the first parameter of the hosted synth that moves; a value pushed to that slot on
// the audio thread reaches the plug-in without allocating.
TEST_F (HostedEditorFloat, LearnBindsAMovedSynthParameterAndItsValueReachesThePlugin)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto& host = processor.getParts ().getSynthHost ();
    const auto done = test::loadAndWait (host, juce::String (test::builtClapBundle ("Quirkstave")));
    ASSERT_EQ (done.result, SynthHost::loaded) << done.message;
    auto* plugin = host.getNode ()->getProcessor ();
    ASSERT_GT (plugin->getParameters ().size (), 6);

    ParamMappingStrip strip;
    strip.setProcessor (&processor);
    ASSERT_EQ (strip.slotBox.getNumItems (), 128);
    EXPECT_EQ (strip.slotBox.getItemText (0), "Param 1");
    // The chosen slot is taken: Learn takes the first free one.
    processor.setParamMapping (2, 0, "Taken", -1);
    strip.selectSlot (2);
    ASSERT_TRUE (strip.startLearn ());
    EXPECT_EQ (strip.getLearnSlot (), 0);
    const auto start = juce::Time::getMillisecondCounter ();
    strip.pollLearn (start + 100);
    EXPECT_TRUE (strip.isLearning ()) << "nothing moved yet";
    plugin->getParameters ()[5]->setValue (0.8f);
    strip.pollLearn (start + 200);
    EXPECT_FALSE (strip.isLearning ());
    const auto* mapped = processor.getMappableParameter (0);
    EXPECT_EQ (mapped->getTarget (), std::make_pair (5, -1));
    const auto name = plugin->getParameters ()[5]->getName (64);
    EXPECT_EQ (strip.getStatus (), "Bound: " + name);
    EXPECT_EQ (strip.slotBox.getItemText (0), "Param 1: " + name);
    // Learn has moved the selection from the taken slot 2 to slot 0, which it bound. The removal
    // further down acts on the selected slot and so relies on this.
    EXPECT_EQ (strip.getSelectedSlot (), 0);

    // The audio thread's push: no lock taken, nothing allocated, and the block after it neither.
    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    // One block runs before the count begins, so memory taken once at the start is not held
    // against the push. The MIDI buffer is given its size beforehand for the same reason.
    host.processBlock (audio, midi);
    {
        test::AllocationScope scope;
        processor.applyMappedParameter (0, 0.25f);
        host.processBlock (audio, midi);
        EXPECT_EQ (scope.count (), 0u);
    }
    EXPECT_NEAR (plugin->getParameters ()[5]->getValue (), 0.25f, 1e-4f);

    // X removes the chosen slot's mapping; a Learn nothing answers ends after ten seconds.
    strip.clearSelectedMapping ();
    EXPECT_FALSE (processor.getMappableParameter (0)->isMapped ());
    EXPECT_EQ (strip.getStatus (), "Removed Param 1: " + name);
    EXPECT_EQ (strip.slotBox.getItemText (0), "Param 1");
    ASSERT_TRUE (strip.startLearn ());
    // The time handed in lies 10001 ms ahead, so the limit of ten seconds is passed without
    // waiting for it.
    strip.pollLearn (juce::Time::getMillisecondCounter () + 10001);
    EXPECT_FALSE (strip.isLearning ());
    EXPECT_EQ (strip.getStatus (), "Learn timed out: nothing moved");

    // With every slot taken Learn says so and does not start.
    for (int i = 0; i < 128; ++i)
        processor.setParamMapping (i, 1, "P", -1);
    EXPECT_FALSE (strip.startLearn ());
    EXPECT_TRUE (strip.getStatus ().startsWith ("Every Param slot is mapped"));
    host.unloadPlugin ();
}

// The mixer: an effect row's mix and gain drive its slot and follow automation; the generator's
// editor opens in a window and is gone before its plug-in is removed.
TEST_F (HostedEditorFloat, MixerSlotsHaveMixGainAndTheirPluginsEditor)
{
    QuirkstaveAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    FxMixerPanel panel (processor);
    panel.setSize (330, panel.preferredHeight ());
    // On the desktop and visible, the panel goes on polling the chain; a hidden one would come to
    // rest and miss the change made below.
    panel.addToDesktop (0);
    panel.setVisible (true);
    auto& chain = processor.getParts ().getFxChain ();
    panel.rows[0].mix.setValue (0.3, juce::sendNotificationSync);
    panel.rows[0].gain.setValue (1.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (chain.slots[0].mix.load (), 0.3f);
    EXPECT_FLOAT_EQ (chain.slots[0].gain.load (), 1.5f);
    // Now the other direction: the slot changes and the slider has to follow while the loop runs.
    // As a float 0.7 is about 1e-8 off the double, hence the tolerance of 1e-6.
    chain.slots[0].mix.store (0.7f); // a mapped parameter automating the mix
    test::pumpUntil ([&] { return std::abs (panel.rows[0].mix.getValue () - 0.7) < 1e-6; });
    EXPECT_NEAR (panel.rows[0].mix.getValue (), 0.7, 1e-6);

    EXPECT_FALSE (panel.openMidiGenEditor ()) << "nothing loaded";
    EXPECT_TRUE (panel.getStatus ().contains ("empty"));
    // Effects load from the plug-in folders only: ours is installed where a user would put it.
    const auto folder = home.path ().getChildFile (".vst3");
    ASSERT_TRUE (folder.createDirectory ());
    const auto installed = folder.getChildFile ("Quirkstave MIDI FX.vst3");
    // The link in the user's folder points to the built bundle, so the plug-in is found where
    // effects may load from and nothing is copied.
    ASSERT_TRUE (test::builtMidiEffectBundle ().createSymbolicLink (installed, true));
    panel.loadIntoRow (FxMixerPanel::numRows - 1, installed);
    test::pumpUntil ([&] { return panel.isSlotEditorOpen (4); });
    ASSERT_TRUE (panel.isSlotEditorOpen (4)) << "a generator that loads opens its editor; " << panel.getStatus ();
    EXPECT_FALSE (panel.getStatus ().startsWith ("MIDI GEN")) << panel.getStatus ();
    test::pumpUntil ([&] { return panel.rows[4].editor.isVisible (); });
    EXPECT_TRUE (panel.rows[4].editor.isVisible ()) << "a loaded row offers its editor";
    auto* window = panel.getSlotEditorWindow (4);
    ASSERT_TRUE (panel.openMidiGenEditor ());
    EXPECT_EQ (panel.getSlotEditorWindow (4), window);
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isOnDesktop ());
    auto* document = dynamic_cast<juce::DocumentWindow*> (window);
    ASSERT_NE (document, nullptr);
    // The raw window pointer is not used after the unload. This one turns null when the content is
    // deleted, which is how the test proves that the editor went.
    juce::Component::SafePointer<juce::Component> editor (document->getContentComponent ());
    ASSERT_NE (editor.getComponent (), nullptr);
    EXPECT_TRUE (panel.openMidiGenEditor ()) << "a second ask raises the same window";
    EXPECT_EQ (panel.getSlotEditorWindow (4), window);
    panel.unloadRow (4);
    EXPECT_FALSE (panel.isSlotEditorOpen (4));
    EXPECT_EQ (editor.getComponent (), nullptr);
    EXPECT_EQ (panel.rowName (4), "Empty");

    // Our CLAP edition from ~/.clap loads as the generator too.
    const auto clapFolder = home.path ().getChildFile (".clap");
    ASSERT_TRUE (clapFolder.createDirectory ());
    const auto clap = clapFolder.getChildFile ("Quirkstave MIDI FX.clap");
    ASSERT_TRUE (juce::File (test::builtClapBundle ("Quirkstave MIDI FX")).createSymbolicLink (clap, true));
    panel.loadIntoRow (FxMixerPanel::numRows - 1, clap);
    test::pumpUntil ([&] { return panel.isSlotEditorOpen (4); });
    EXPECT_TRUE (panel.isSlotEditorOpen (4)) << panel.getStatus ();
    EXPECT_EQ (panel.rowName (4), "Quirkstave MIDI FX");
    panel.unloadRow (4);
    EXPECT_FALSE (panel.isSlotEditorOpen (4));
    panel.removeFromDesktop ();
}

// The automation side panel shows the strip's four controls; its title folds and opens it.
TEST_F (HostedEditorFloat, TheAutomationSidePanelHoldsTheStripsControlsAndFolds)
{
    auto& settings = AppSettings::instance ();
    settings.automationPanelOpen = true;
    ParamMappingStrip strip;
    AutomationSidePanel panel;
    int layouts = 0;
    panel.onLayoutRequest = [&] { ++layouts; };
    // The controls are members of the strip; the panel gets plain pointers and becomes their
    // parent. They are added before setSize because that call triggers the layout that places
    // them.
    const auto controls = strip.getSideControls ();
    for (size_t i = 0; i < controls.size (); ++i)
    {
        panel.synthSideControls[i] = controls[i];
        panel.addAndMakeVisible (controls[i]);
    }
    panel.setSize (196, 500);
    EXPECT_EQ (controls[0], &strip.slotBox);
    EXPECT_EQ (controls[1], &strip.learnButton);
    EXPECT_TRUE (strip.slotBox.isVisible ());
    EXPECT_GT (strip.slotBox.getWidth (), 150) << "the chooser has the panel's width";
    EXPECT_LT (strip.learnButton.getY (), 100);
    juce::Image image (juce::Image::ARGB, 196, 500, true);
    {
        // The inner scope ends the Graphics before the image is written to a file and its pixels
        // are read.
        juce::Graphics g (image);
        panel.pulseLevel = [] { return 0.55f; };
        panel.paintEntireComponent (g, false);
    }
    juce::PNGImageFormat png;
    juce::FileOutputStream out (juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("automation_side_panel.png"));
    if (out.openedOk ())
    {
        // JUCE opens an existing file at its end, so without going back to 0 and truncating, a new
        // picture would be appended to the one from the last run.
        out.setPosition (0);
        out.truncate ();
        png.writeImageToStream (image, out);
    }
    EXPECT_GT (image.getPixelAt (0, 250).getGreen (), image.getPixelAt (0, 250).getRed ()) << "the pulse glows green";

    const auto title = panel.getTitleBounds ().getCentre ().toFloat ();
    const auto now = juce::Time::getCurrentTime ();
    // One event serves both clicks: its position was measured on the open panel and still counts
    // as the title once the panel is folded. mouseUp alone does the toggling, so no press is sent
    // first.
    const juce::MouseEvent click (juce::Desktop::getInstance ().getMainMouseSource (), title,
                                  juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &panel, &panel,
                                  now, title, now, 1, false);
    panel.mouseUp (click);
    EXPECT_FALSE (settings.automationPanelOpen);
    EXPECT_EQ (layouts, 1);
    EXPECT_FALSE (strip.slotBox.isVisible ()) << "folded: only the arrow shows";
    panel.mouseUp (click);
    EXPECT_TRUE (settings.automationPanelOpen);
    EXPECT_TRUE (strip.slotBox.isVisible ());
    for (auto* c : controls)
        panel.removeChildComponent (c);
}

// A real pointer: the floating editor's Re-dock button, pressed through the X server, brings it back.
TEST (HostedEditorWindow, XdotoolReDockPutsTheFloatingEditorBackInTheView)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::TempHome home;
    ViewOnScreen s;
    auto editor = plainEditor (500, 360);
    juce::Component::SafePointer<juce::Component> shown (editor.get ());
    s.view.setPluginEditor (std::move (editor), "Screen Synth");
    s.view.detachEditor (true);
    pump (500);
    auto* content = contentOf (s.view.getFloatingWindow ());
    ASSERT_NE (content, nullptr);
    // Brought to the front so that no other window lies between the pointer and the button; the
    // pumps before and after give the window time to appear and settle.
    s.view.getFloatingWindow ()->toFront (true);
    pump (300);
    // The pointer there in a run of its own, then the click.
    screen.setPace (300, 300);
    // The click goes out to the X server and comes back as an event, so the editor re-docks while
    // the loop is pumped below and not within this call.
    ASSERT_TRUE (screen.click (content->redockButton, content->redockButton.getLocalBounds ().getCentre ().toFloat ()));
    test::pumpUntil ([&] { return ! s.view.isFloating (); });
    EXPECT_FALSE (s.view.isFloating ());
    ASSERT_NE (shown.getComponent (), nullptr);
    EXPECT_EQ (shown->getParentComponent (), &s.view);
    EXPECT_EQ (s.reported, (std::vector<bool>{true, false}));
}

} // namespace quirkstave
