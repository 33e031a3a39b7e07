/*
 * Checks the synth view from the wording of an MPE verdict up to the floating window. A text gives
 * a level, the strip paints that level as a badge, and clicks on the badge or the buttons come out
 * through callbacks. Button clicks and the window's close request arrive as posted messages, so
 * those tests run the message loop before they look at their counters.
 */
#include "hosting/PluginScanner.h"
#include "hosting/views/DetachedSynthWindow.h"
#include "hosting/views/MpeVerdict.h"
#include "hosting/views/ParamMappingStrip.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace quirkstave
{
namespace
{
PluginScanner::PluginEntry entry (const juce::String& name, const juce::String& note)
{
    PluginScanner::PluginEntry e;
    e.name = name;
    e.note = note;
    return e;
}

TEST (MpeVerdict, LevelsByTheWordsOfTheText)
{
    // Several rows hold words that point to different levels and pin which wins: "No MPE" gives 2
    // although "ready" follows, and "may or may not be MPE compatible" gives 3.
    const struct
    {
        const char* text;
        int level;
    } cases[] = {
        {"MPE ready out of the box", 0},
        {"Ships with MPE presets", 0},
        {"No MPE: basic MIDI only, even though it is ready", 2},
        {"Per-note bend not supported", 2},
        {"X may or may not be MPE compatible.", 3},
        {"Turn on MPE in the settings", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ (mpeVerdictLevel (c.text), c.level) << c.text;
}

TEST (MpeVerdict, FoundByNameThenByTheLongestNameInsideThenByGuide)
{
    PluginScanner scanner;
    scanner.setEntries (
        {entry ("Lead", "Needs setting up"), entry ("Lead Pro", "MPE ready out of the box"), entry ("lead pro x", "")});
    // "Lead" also lies inside this name, but the match on the whole name is taken first, whatever
    // its case.
    EXPECT_EQ (findMpeVerdict (scanner, "LEAD PRO").text, "MPE ready out of the box");
    // "lead pro x" matches by name but has no note: the exact match's empty note falls through to
    // the longest name inside it that has one.
    const auto inside = findMpeVerdict (scanner, "Lead Pro X");
    // Both "Lead" and "Lead Pro" lie inside the name and have notes; the longer one wins, or the
    // text would be "Needs setting up".
    EXPECT_EQ (inside.text, "MPE ready out of the box");
    EXPECT_EQ (inside.level, 0);
    // None of the scanner's entries fits this name, so the level has to come from the guide.
    EXPECT_EQ (findMpeVerdict (scanner, "Surge XT").level, 0);
    const auto unknown = findMpeVerdict (scanner, "Nobody");
    EXPECT_TRUE (unknown.text.startsWith ("Nobody may or may not be MPE compatible.\nPlease refer to Nobody's"));
    EXPECT_EQ (unknown.level, 3);
}

TEST (ParamMappingStrip, HeaderShowsTheNameVerdictAndControls)
{
    ParamMappingStrip strip;
    strip.setSize (900, 40);
    EXPECT_FALSE (strip.detachButton.isVisible ());
    strip.setSynthInfo ("Quirkstave Kit", "Fully MPE compatible out of the box", 0);
    EXPECT_TRUE (strip.detachButton.isVisible ());
    EXPECT_TRUE (strip.newSynthButton.isVisible ());
    EXPECT_EQ (strip.detachButton.getButtonText (), "Detach");
    // Floating changes only the button's text here; the later setSynthInfo calls must not put it
    // back to "Detach".
    strip.setFloating (true);
    EXPECT_EQ (strip.detachButton.getButtonText (), "Re-dock");
    EXPECT_EQ (strip.getVerdictLevel (), 0);
    // Level 9 lies outside 0 to 3 and is taken as 3, the level an unknown synth gets.
    strip.setSynthInfo ("Odd", "text", 9);
    EXPECT_EQ (strip.getVerdictLevel (), 3);
    EXPECT_EQ (strip.detachButton.getButtonText (), "Re-dock");

    // The badge is painted in the level's colour; a click on it opens the whole advice.
    strip.setSynthInfo ("Some Synth", "Needs setting up\nStep two", 2);
    const auto badge = strip.getBadgeBounds ();
    ASSERT_FALSE (badge.isEmpty ());
    // The image has the strip's own size, so the badge's bounds can be used as pixel positions
    // without conversion.
    juce::Image image (juce::Image::ARGB, 900, 40, true);
    {
        juce::Graphics g (image);
        strip.paint (g);
    }
    // Only red against green is compared, so the exact shade may change without breaking the test.
    const auto inside = image.getPixelAt (badge.getRight () - 4, badge.getCentreY ());
    EXPECT_GT (inside.getRed (), inside.getGreen ()) << "level 2 is red";
    juce::String title, text;
    strip.onGuide = [&] (const juce::String& t, const juce::String& x) { title = t, text = x; };
    const auto at = badge.getCentre ().toFloat ();
    const auto now = juce::Time::getCurrentTime ();
    // The event goes straight to the handler, so no window is needed. Its position and its
    // mouse-down position are the same point, which makes it a click and not a drag.
    strip.mouseUp (juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at, {}, 1.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, &strip, &strip, now, at, now, 1, false));
    EXPECT_EQ (title, "Some Synth");
    EXPECT_EQ (text, "Needs setting up\nStep two");

    int detaches = 0;
    strip.onDetach = [&] { ++detaches; };
    strip.detachButton.triggerClick ();
    // triggerClick only posts the click; without this run of the loop the counter would still be
    // 0.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    EXPECT_EQ (detaches, 1);
    // No name: the controls go.
    strip.setSynthInfo ({}, {}, 0);
    EXPECT_FALSE (strip.detachButton.isVisible ());
    EXPECT_TRUE (strip.getBadgeBounds ().isEmpty ());
}

TEST (FloatContentHost, ShowsItsContentBelowTheBarWithoutOwningIt)
{
    // Declared outside the host's scope so that it outlives the host and can be examined
    // afterwards.
    auto content = std::make_unique<juce::Component> ();
    {
        FloatContentHost host (content.get ());
        host.setSize (1020, 840);
        EXPECT_EQ (content->getParentComponent (), &host);
        EXPECT_TRUE (content->isVisible ());
        // The bar takes the top 28 pixels and the content gets the rest: the full width of 1020
        // and a height of 840 - 28 = 812.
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
        // The second panel was declared after the host and is destroyed first, so the host gets
        // the first one back. That also leaves it attached when the host is destroyed, which is
        // the case checked below.
        host.setContent (content.get ());
    }
    // The host went; its content did not.
    EXPECT_EQ (content->getParentComponent (), nullptr);
}

TEST (DetachedSynthWindow, TheCloseButtonAsksTheOwnerAfterwards)
{
    // Xlib's default handler ends the process on an error, so this one ignores it. The handler
    // applies to the whole process.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; }); // Xvfb has no window manager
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
    // The loop has to run here too: without it the count would stay at 1 simply because nothing
    // had been delivered.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (50);
    EXPECT_EQ (closes, 1);
}

} // namespace
} // namespace quirkstave
