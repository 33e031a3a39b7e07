#include "gui/extensions/library/ShortcutCapture.h"
#include "gui/extensions/panels/CanvasField.h"
#include "gui/extensions/panels/ExtensionPanel.h"
#include "gui/extensions/panels/KnobField.h"
#include "gui/extensions/panels/PanelControls.h"
#include "gui/extensions/panels/PillRow.h"
#include "gui/extensions/panels/XYPad.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/XScreen.h"
#include "tests/support/XdotoolRun.h"
#include "tests/support/XdotoolTurn.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace quirkstave;

namespace
{
void pump (int ms)
{
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (ms);
}

/** Moves the real pointer to a point of a component and runs xdotool's further actions. */
void xdotool (juce::Component& c, juce::Point<float> local, juce::StringArray actions)
{
    ASSERT_TRUE (test::xdotoolAt (c, local, actions));
}
} // namespace

// A real panel in a real window, driven by the X pointer: the knob, the pad, the pills and the canvas.
TEST (ExtensionPanelWindow, RealDragsAndClicksReachTheValuesAndThePreview)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty ())
        GTEST_SKIP () << "needs an X display";
    const test::XdotoolTurn turn;
    test::makeXErrorsLenient ();
    const auto controls = juce::JSON::parse (R"([
        {"type":"knob","id":"k","label":"Depth","max":10,"value":4},
        {"type":"pills","id":"p","options":["One","Two","Three"]},
        {"type":"xy","id":"xy","xMax":4,"xStep":1,"height":100},
        {"type":"canvas","id":"c","height":100}])");
    ExtensionPanel panel (parsePanelControls (controls), "Window", {}, {}, {}, 0);
    juce::StringArray events;
    juce::Array<juce::var> pointer;
    panel.onChange = [&] (const juce::var&)
    {
        const auto e = panel.takePendingEvent ();
        events.add (e["type"].toString () + ":" + e["id"].toString ());
        if (e["type"] == juce::var ("pointer"))
            pointer.add (e);
    };
    panel.setTopLeftPosition (60, 60);
    panel.addToDesktop (0);
    panel.setVisible (true);
    panel.toFront (true);
    pump (400);
    xdotool (panel, {panel.getWidth () - 20.0f, 20.0f}, {"click", "3"}); // brings the window to the pointer
    events.clear ();

    auto* knob = dynamic_cast<KnobField*> (panel.widgetFor ("k"));
    const auto knobCentre = panel.getLocalPoint (knob, juce::Point<float> (knob->getWidth () / 2.0f, 18.0f));
    xdotool (panel, knobCentre,
             {"mousedown",
              "1",
              "sleep",
              "0.1",
              "mousemove_relative",
              "--",
              "0",
              "-30",
              "sleep",
              "0.1",
              "mousemove_relative",
              "--",
              "0",
              "-30",
              "sleep",
              "0.1",
              "mousemove_relative",
              "--",
              "0",
              "-30",
              "sleep",
              "0.1",
              "mouseup",
              "1"});
    EXPECT_NEAR (knob->value, 9.0, 0.2) << "90 px of 180 is half the range";
    EXPECT_NEAR ((double) panel.values["k"], knob->value, 1e-9);
    xdotool (panel, knobCentre, {"click", "--repeat", "2", "--delay", "80", "1"});
    EXPECT_NEAR (knob->value, 4.0, 1e-9) << "a double-click restores the declared value";

    auto* pills = dynamic_cast<PillRow*> (panel.widgetFor ("p"));
    xdotool (panel, panel.getLocalPoint (pills, juce::Point<float> (pills->getWidth () * 0.85f, 10.0f)),
             {"click", "1"});
    EXPECT_EQ ((int) panel.values["p"], 2);

    auto* pad = dynamic_cast<XYPad*> (panel.widgetFor ("xy"));
    xdotool (panel, panel.getLocalPoint (pad, juce::Point<float> (pad->getWidth () * 0.6f, 50.0f)), {"click", "1"});
    EXPECT_DOUBLE_EQ ((double) panel.values["xy"]["x"], 2.0) << "0.6 of 0..4 snaps to 2";

    auto* canvas = panel.widgetFor ("c");
    const auto start = panel.getLocalPoint (canvas, juce::Point<float> (20.0f, 50.0f));
    xdotool (panel, start,
             {"mousedown",
              "1",
              "sleep",
              "0.1",
              "mousemove_relative",
              "--",
              "40",
              "0",
              "mousemove_relative",
              "--",
              "40",
              "0",
              "sleep",
              "0.1",
              "mousemove_relative",
              "--",
              "40",
              "0",
              "sleep",
              "0.1",
              "mouseup",
              "1"});
    ASSERT_GE (pointer.size (), 3);
    EXPECT_EQ (pointer.getFirst ()["phase"].toString (), "down");
    EXPECT_EQ (pointer.getLast ()["phase"].toString (), "up");
    double lastX = -1.0;
    for (const auto& e : pointer)
    {
        EXPECT_GE ((double) e["x"], lastX) << "drags arrive in order";
        lastX = (double) e["x"];
    }
    EXPECT_TRUE (events.contains ("change:k"));
    EXPECT_TRUE (events.contains ("pointer:c"));
    panel.removeFromDesktop ();
}

// The real keyboard under the X server: Ctrl+Alt+K is captured, a plain letter only hints.
TEST (ExtensionPanelWindow, RealKeysAreCapturedAsAShortcut)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty ())
        GTEST_SKIP () << "needs an X display";
    const test::XdotoolTurn turn;
    test::makeXErrorsLenient ();
    ShortcutCapture capture ("Shape Velocities", {});
    juce::StringArray reported;
    capture.onShortcut = [&] (const juce::String& s) { reported.add (s); };
    capture.setBounds (60, 60, 600, 400);
    capture.addToDesktop (0);
    capture.setVisible (true);
    capture.toFront (true);
    pump (400);
    xdotool (capture, {300.0f, 200.0f}, {"click", "1", "sleep", "0.2", "key", "k"});
    capture.grabKeyboardFocus ();
    pump (200);
    xdotool (capture, {300.0f, 200.0f}, {"key", "k"});
    EXPECT_TRUE (reported.isEmpty ());
    EXPECT_TRUE (capture.getHint ().startsWith ("Use Ctrl + Alt"));
    xdotool (capture, {300.0f, 200.0f}, {"key", "ctrl+alt+k"});
    ASSERT_EQ (reported.size (), 1);
    EXPECT_TRUE (reported[0].containsIgnoreCase ("ctrl") && reported[0].containsIgnoreCase ("alt")
                 && reported[0].endsWithIgnoreCase ("K"))
        << reported[0];
    capture.removeFromDesktop ();
}
