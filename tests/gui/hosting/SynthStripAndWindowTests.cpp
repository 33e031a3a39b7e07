/*
 * Exercises the widgets around a hosted synth: the header strip, the floating window with its
 * content host, the browser of plug-ins and the view that holds that browser. Most tests call a
 * widget's handlers directly and watch its callbacks through captured counters. Clicks made with
 * triggerClick and the window's close request are delivered as messages, so the message loop has
 * to run before their counters are read. The learn tests use a real processor with fake plug-ins
 * in its effect slots.
 */
#include "gui/hosting/DetachedSynthWindow.h"
#include "gui/hosting/HostedPluginEditor.h"
#include "gui/hosting/ParamMappingStrip.h"
#include "gui/hosting/SynthListBox.h"
#include "hosting/PluginScanner.h"
#include "processor/FxChain.h"
#include "processor/ProcessorParts.h"
#include "processor/QuirkstaveAudioProcessor.h"
#include "tests/support/FakePluginInstance.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
TEST (ParamMappingStrip, HeaderShowsTheNameVerdictAndControls)
{
    ParamMappingStrip strip;
    strip.setSize (900, 40);
    EXPECT_FALSE (strip.detachButton.isVisible ());
    strip.setSynthInfo ("Quirkstave Kit", "Fully MPE compatible out of the box", 0);
    EXPECT_TRUE (strip.detachButton.isVisible ());
    EXPECT_TRUE (strip.newSynthButton.isVisible ());
    EXPECT_EQ (strip.detachButton.getButtonText (), "Detach");
    strip.setFloating (true);
    EXPECT_EQ (strip.detachButton.getButtonText (), "Re-dock");
    EXPECT_EQ (strip.getVerdictLevel (), 0);
    // A level beyond the range is held at the top one, so 9 reads back as 3. New synth info does
    // not touch the floating state either, which is why the button still says "Re-dock" below.
    strip.setSynthInfo ("Odd", "text", 9);
    EXPECT_EQ (strip.getVerdictLevel (), 3);
    EXPECT_EQ (strip.detachButton.getButtonText (), "Re-dock");

    // The badge is painted in the level's colour; a click on it opens the whole advice.
    strip.setSynthInfo ("Some Synth", "Needs setting up\nStep two", 2);
    const auto badge = strip.getBadgeBounds ();
    ASSERT_FALSE (badge.isEmpty ());
    juce::Image image (juce::Image::ARGB, 900, 40, true);
    {
        // The inner scope ends the Graphics before the image is read, so the drawing is finished
        // by then.
        juce::Graphics g (image);
        strip.paint (g);
    }
    // The sample sits 4 px in from the badge's right edge at mid height, and only red against
    // green is compared, so a change of shade does not break the test.
    const auto inside = image.getPixelAt (badge.getRight () - 4, badge.getCentreY ());
    EXPECT_GT (inside.getRed (), inside.getGreen ()) << "level 2 is red";
    juce::String title, text;
    strip.onGuide = [&] (const juce::String& t, const juce::String& x) { title = t, text = x; };
    const auto at = badge.getCentre ().toFloat ();
    const auto now = juce::Time::getCurrentTime ();
    // The press and release positions are the same and the dragged flag is false, so the strip
    // sees a plain single click in the middle of the badge.
    strip.mouseUp (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at, {}, 1.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, &strip, &strip, now, at, now, 1, false));
    EXPECT_EQ (title, "Some Synth");
    EXPECT_EQ (text, "Needs setting up\nStep two");

    int detaches = 0;
    strip.onDetach = [&] { ++detaches; };
    strip.detachButton.triggerClick ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    EXPECT_EQ (detaches, 1);
    // No name: the controls go.
    strip.setSynthInfo ({}, {}, 0);
    EXPECT_FALSE (strip.detachButton.isVisible ());
    EXPECT_TRUE (strip.getBadgeBounds ().isEmpty ());
}

// Learn arms the effect slots' gesture listeners: the first knob touched on any slot is the one
// the chain records (slot x 100000 + parameter), a later touch elsewhere changes nothing.
TEST (ParamMappingStrip, LearnRecordsTheFirstEffectKnobTouched)
{
    QuirkstaveAudioProcessor processor;
    auto& chain = processor.getParts ().getFxChain ();
    auto* slot0 = new test::FakePluginInstance (20, "Effect A");
    auto* slot2 = new test::FakePluginInstance (20, "Effect B");
    // The slots take ownership of the fakes. The raw pointers stay valid for touching parameters
    // only until the slots are reset at the end.
    chain.slots[0].instance.reset (slot0);
    chain.slots[2].instance.reset (slot2);

    // Declared after the processor it points to, the strip is destroyed first.
    ParamMappingStrip strip;
    strip.setProcessor (&processor);
    ASSERT_TRUE (strip.startLearn ());
    const auto touch = [] (juce::AudioProcessorParameter* parameter)
    {
        parameter->beginChangeGesture ();
        parameter->setValueNotifyingHost (0.7f);
        parameter->endChangeGesture ();
    };
    // Slot 2, parameter 15 gives 2 x 100000 + 15 = 200015. Had the later touch on slot 0,
    // parameter 0 won instead, the target would be 0.
    touch (slot2->getParameters ()[15]);
    touch (slot0->getParameters ()[0]);
    EXPECT_EQ (chain.learnTarget.load (), 200015);
    strip.stopPulse ();
    chain.slots[0].instance.reset ();
    chain.slots[2].instance.reset ();
}

// A strip that goes while it learns (its window closed within the learn) leaves the chain
// listening to nothing: a knob touched afterwards is not recorded.
TEST (ParamMappingStrip, AStripClosedWhileItLearnsDisarmsTheChain)
{
    QuirkstaveAudioProcessor processor;
    auto& chain = processor.getParts ().getFxChain ();
    auto* slot0 = new test::FakePluginInstance (20, "Effect A");
    chain.slots[0].instance.reset (slot0);
    {
        // The inner scope runs the strip's destructor in the middle of a learn, while the
        // processor and its slot are still alive.
        ParamMappingStrip strip;
        strip.setProcessor (&processor);
        ASSERT_TRUE (strip.startLearn ());
    }
    auto* parameter = slot0->getParameters ()[3];
    parameter->beginChangeGesture ();
    parameter->setValueNotifyingHost (0.4f);
    parameter->endChangeGesture ();
    // -1 means that nothing was recorded. A chain still armed would hold 0 x 100000 + 3 = 3 here.
    EXPECT_EQ (chain.learnTarget.load (), -1);
    chain.slots[0].instance.reset ();
}

TEST (FloatContentHost, ShowsItsContentBelowTheBarWithoutOwningIt)
{
    // The test owns the content and hands the host a plain pointer, so the content can be checked
    // after the host is gone.
    auto content = std::make_unique<juce::Component> ();
    {
        FloatContentHost host (content.get ());
        host.setSize (1020, 840);
        EXPECT_EQ (content->getParentComponent (), &host);
        EXPECT_TRUE (content->isVisible ());
        // The content gets what the bar leaves: 840 - 28 = 812 px of height, at full width.
        EXPECT_EQ (content->getBounds (), juce::Rectangle<int> (0, FloatContentHost::barHeight, 1020, 840 - 28));
        int redocks = 0, toggles = 0;
        host.onRedock = [&] { ++redocks; };
        host.onToggleKeepOnTop = [&] { ++toggles; };
        host.redockButton.triggerClick ();
        host.keepOnTopButton.triggerClick ();
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
        EXPECT_EQ (redocks, 1);
        EXPECT_EQ (toggles, 1);
        host.setKeepOnTop (true);
        EXPECT_TRUE (host.keepOnTopButton.getToggleState ());
        // Another panel replaces the first, which leaves the host.
        juce::Component other;
        host.setContent (&other);
        EXPECT_EQ (content->getParentComponent (), nullptr);
        EXPECT_EQ (host.getContent (), &other);
        // The other component is declared after the host and so dies before it. Handing the first
        // content back means the host holds a live component when it is destroyed.
        host.setContent (content.get ());
    }
    // The host went; its content did not.
    EXPECT_EQ (content->getParentComponent (), nullptr);
}

TEST (DetachedSynthWindow, TheCloseButtonAsksTheOwnerAfterwards)
{
    test::makeXErrorsLenient (); // Xvfb has no window manager
    int closes = 0;
    auto window = std::make_unique<DetachedSynthWindow> ("Quirkstave Kit", [&] { ++closes; });
    EXPECT_EQ (window->getName (), "Quirkstave Kit");
    window->closeButtonPressed ();
    EXPECT_EQ (closes, 0) << "posted, never from inside the button";
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    EXPECT_EQ (closes, 1);
    // Gone before the message arrives: nothing is called.
    window->closeButtonPressed ();
    window.reset ();
    // The loop must run once more here, or the count would stay at 1 merely because the posted
    // message was never delivered.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    EXPECT_EQ (closes, 1);
}

} // namespace
} // namespace quirkstave

namespace quirkstave
{
namespace
{
// Builds a browser entry whose file follows from its name: "Omega" becomes "/plugins/Omega.vst3",
// the path that the click test expects back.
PluginScanner::PluginEntry tiered (const juce::String& name, int tier, const juce::String& note = {})
{
    PluginScanner::PluginEntry e;
    e.name = name;
    e.note = note;
    e.tier = tier;
    e.file = "/plugins/" + name + ".vst3";
    return e;
}

TEST (SynthBrowser, SortsByTierWithEachColumnsRowHeightAndLoadsTheClickedRow)
{
    SynthBrowser browser;
    browser.setSize (1000, 500);
    // The tiers come in mixed order and the browser sorts them into columns. Column 0 ends with
    // three rows although only Alpha and Omega are passed in, since the browser adds its own synth
    // on top.
    browser.setEntries ({tiered ("Alpha", PluginScanner::mpeCompatible, "MPE ready out of the box"),
                         tiered ("Beta", PluginScanner::basicMidiOnly), tiered ("Gamma", PluginScanner::unknown),
                         tiered ("Delay", PluginScanner::effect), tiered ("Omega", PluginScanner::mpeCompatible)});
    const struct
    {
        int column;
        float rowHeight;
        size_t rows;
        const char* heading;
    } columns[] = {{0, 44.0f, 3, "MPE COMPATIBLE"}, // the own synth first
                   {1, 40.0f, 1, "BASIC MIDI ONLY"},
                   {2, 34.0f, 1, "UNKNOWN"},
                   {3, 34.0f, 1, "NOT COMPATIBLE / EFFECTS"}};
    for (const auto& c : columns)
    {
        auto& list = browser.getColumn (c.column);
        EXPECT_FLOAT_EQ (list.rowHeight, c.rowHeight) << c.heading;
        EXPECT_EQ (list.getEntries ().size (), c.rows) << c.heading;
        EXPECT_STREQ (SynthBrowser::columnHeading (c.column), c.heading);
    }
    // Rows start 2 px down and follow 2 px apart.
    auto& mpe = browser.getColumn (0);
    // With a scaled height of 44, row 0 would cover 2 to 46 and row 1 would start at 48. A point
    // at y = 1 is then above every row, hence -1, and one at 49 is just inside row 1.
    const float h = mpe.scaledRowHeight ();
    EXPECT_FLOAT_EQ (mpe.getRowBounds (0).getY (), 2.0f);
    EXPECT_FLOAT_EQ (mpe.getRowBounds (1).getY (), 2.0f + h + 2.0f);
    EXPECT_EQ (mpe.rowAt ({10.0f, 1.0f}), -1);
    EXPECT_EQ (mpe.rowAt ({10.0f, 2.0f + h + 3.0f}), 1);

    juce::String chosen;
    int ownChosen = 0, menus = 0;
    browser.onChoose = [&] (const PluginScanner::PluginEntry& e) { chosen = e.file; };
    browser.onChooseOwnSynth = [&] { ++ownChosen; };
    browser.onColumnMenu = [&] (const PluginScanner::PluginEntry&) { ++menus; };
    // A left click is sent with empty modifiers, so the right-button flag alone tells the two
    // apart. Both the press and the release are sent, so it does not matter which of them the list
    // acts on.
    const auto clickRow = [&] (int row, bool right)
    {
        const auto at = mpe.getRowBounds (row).getCentre ();
        const auto now = juce::Time::getCurrentTime ();
        const auto mods = right ? juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier) : juce::ModifierKeys ();
        const juce::MouseEvent e (juce::Desktop::getInstance ().getMainMouseSource (), at, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &mpe, &mpe, now, at, now, 1, false);
        mpe.mouseDown (e);
        mpe.mouseUp (e);
    };
    EXPECT_EQ (mpe.getEntries ()[0].name, "Quirkstave Synth");
    EXPECT_EQ (mpe.getEntries ()[0].note, "Fully MPE compatible out of the box");
    clickRow (2, false);
    EXPECT_EQ (chosen, "/plugins/Omega.vst3");
    EXPECT_EQ (ownChosen, 0);
    // Emptied so that the next click can prove that choosing the own synth leaves onChoose
    // uncalled.
    chosen.clear ();
    clickRow (0, false);
    EXPECT_EQ (ownChosen, 1) << "the own synth's row chooses it, not a file";
    EXPECT_TRUE (chosen.isEmpty ());
    clickRow (0, true);
    EXPECT_EQ (menus, 0) << "the own synth has no column to move to";
    clickRow (1, true);
    EXPECT_EQ (menus, 1);
    juce::Image image (juce::Image::ARGB, 1000, 500, true);
    juce::Graphics g (image);
    browser.paintEntireComponent (g, false);
}
/** The pixels of an area that differ from the view's own background. */
int drawnPixels (juce::Component& c, juce::Rectangle<int> area)
{
    // The image has the component's own size, so an area in the component's coordinates can be
    // used on it unchanged.
    juce::Image image (juce::Image::ARGB, c.getWidth (), c.getHeight (), true);
    {
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
    }
    int n = 0;
    // Steps of 2 in both directions look at about one pixel in four, so the result is good for
    // comparing with zero but is not a true area. A pixel left transparent also differs from the
    // opaque background and would be counted.
    for (int y = area.getY (); y < area.getBottom (); y += 2)
        for (int x = area.getX (); x < area.getRight (); x += 2)
            n += image.getPixelAt (x, y).getARGB () != 0xff0c1120u ? 1 : 0;
    return n;
}

TEST (HostedPluginEditor, TheBrowserHidesWhileALoadRunsAndTheStripFlagLaysOutOnlyOnChange)
{
    HostedPluginEditor view;
    view.setSize (1000, 600);
    // The view asks this callback for its entries, so it has to be set before rebuildBrowserList
    // is called.
    view.browserEntries = []
    { return std::vector<PluginScanner::PluginEntry>{tiered ("Alpha", PluginScanner::mpeCompatible)}; };
    view.rebuildBrowserList ();
    // Taken while the browser is showing, so the counts before, during and after hiding look at
    // the same place.
    const auto area = view.browser.getBounds ();
    ASSERT_FALSE (area.isEmpty ());
    EXPECT_TRUE (view.isBrowserVisible ());
    EXPECT_GT (drawnPixels (view, area), 0);
    view.setBrowserVisible (false);
    EXPECT_FALSE (view.browser.isVisible ());
    EXPECT_EQ (drawnPixels (view, area), 0) << "nothing to pick twice while the load runs";
    view.setBrowserVisible (true);
    EXPECT_GT (drawnPixels (view, area), 0);

    // The strip starts hidden, so of these five calls the first, third and fifth change something
    // and the repeated values do not, which makes 3 changes.
    for (bool shown : {true, true, false, false, true})
        view.setStripShown (shown);
    EXPECT_TRUE (view.isStripShown ());
    EXPECT_EQ (view.getStripChanges (), 3);

    EXPECT_FALSE (view.hasPendingNotice ());
    view.leaveNotice ("Could not load Alpha", "No plug-in found in the file");
    ASSERT_TRUE (view.hasPendingNotice ());
    // Taking the notice also clears it, so a second take returns an empty title.
    const auto [title, detail] = view.takePendingNotice ();
    EXPECT_EQ (title, "Could not load Alpha");
    EXPECT_EQ (detail, "No plug-in found in the file");
    EXPECT_FALSE (view.hasPendingNotice ()) << "shown once";
    EXPECT_TRUE (view.takePendingNotice ().first.isEmpty ());
}
} // namespace
} // namespace quirkstave
