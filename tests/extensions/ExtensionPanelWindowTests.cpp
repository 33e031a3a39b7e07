/*
 * Drives panels and single widgets with a real X pointer and keyboard, so that hit testing, focus
 * and event delivery are covered along with the widgets' own logic. Each test opens an XScreen,
 * skips itself when that is not ready, shows a component in a window and sends it steps at points
 * in the component's coordinates. Results are read from the widget, the panel's values or the
 * callbacks. The tests at 200 % choose points that would miss their target at 100 % sizes, so a
 * part that is drawn scaled but hit-tested unscaled fails.
 */
#include "gui/extensions/library/ShortcutCapture.h"
#include "gui/extensions/panels/CanvasField.h"
#include "gui/extensions/panels/ExtensionPanel.h"
#include "gui/extensions/panels/KnobField.h"
#include "gui/extensions/panels/PanelControls.h"
#include "gui/extensions/panels/PillRow.h"
#include "gui/extensions/panels/XYPad.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace quirkstave;

namespace
{
/** Runs the steps at a point of a component with the real pointer. */
void act (test::XScreen& screen, juce::Component& c, juce::Point<float> local, const test::Steps& steps)
{
    // A failed assertion in a helper leaves the helper alone: the test is marked as failed but
    // goes on with its next line.
    ASSERT_TRUE (screen.at (c, local, steps));
}
} // namespace

// A real panel in a real window, driven by the X pointer: the knob, the pad, the pills and the canvas.
TEST (ExtensionPanelWindow, RealDragsAndClicksReachTheValuesAndThePreview)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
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
        // Each call takes its event, so none is overwritten by the next. Pointer events are also
        // kept whole, for their phase and position.
        const auto e = panel.takePendingEvent ();
        events.add (e["type"].toString () + ":" + e["id"].toString ());
        if (e["type"] == juce::var ("pointer"))
            pointer.add (e);
    };
    const auto shown = screen.show (panel, juce::Point<int> (60, 60));
    act (screen, panel, {panel.getWidth () - 20.0f, 20.0f},
         test::Steps ().click (3)); // brings the window to the pointer
    // Drops whatever the opening and the first click raised.
    events.clear ();

    auto* knob = dynamic_cast<KnobField*> (panel.widgetFor ("k"));
    // Aims at the knob's body, 18 px below its top, and not at the value text further down.
    const auto knobCentre = panel.getLocalPoint (knob, juce::Point<float> (knob->getWidth () / 2.0f, 18.0f));
    // Moves up 90 px in three steps with pauses. From 4, half of the 0..10 range adds 5, which
    // gives 9.
    act (screen, panel, knobCentre,
         test::Steps ()
             .press (1)
             .wait (100)
             .by (0, -30)
             .wait (100)
             .by (0, -30)
             .wait (100)
             .by (0, -30)
             .wait (100)
             .release (1));
    EXPECT_NEAR (knob->value, 9.0, 0.2) << "90 px of 180 is half the range";
    EXPECT_NEAR ((double) panel.values["k"], knob->value, 1e-9);
    act (screen, panel, knobCentre, test::Steps ().click (1, 2, 80));
    EXPECT_NEAR (knob->value, 4.0, 1e-9) << "a double-click restores the declared value";

    auto* pills = dynamic_cast<PillRow*> (panel.widgetFor ("p"));
    // With three pills, 0.85 of the width falls in the last third, so the click picks index 2.
    act (screen, panel, panel.getLocalPoint (pills, juce::Point<float> (pills->getWidth () * 0.85f, 10.0f)),
         test::Steps ().click ());
    EXPECT_EQ ((int) panel.values["p"], 2);

    auto* pad = dynamic_cast<XYPad*> (panel.widgetFor ("xy"));
    // 0.6 of the way along 0..4 is 2.4, and the step of 1 takes it to 2.
    act (screen, panel, panel.getLocalPoint (pad, juce::Point<float> (pad->getWidth () * 0.6f, 50.0f)),
         test::Steps ().click ());
    EXPECT_DOUBLE_EQ ((double) panel.values["xy"]["x"], 2.0) << "0.6 of 0..4 snaps to 2";

    auto* canvas = panel.widgetFor ("c");
    const auto start = panel.getLocalPoint (canvas, juce::Point<float> (20.0f, 50.0f));
    act (screen, panel, start,
         test::Steps ().press (1).wait (100).by (40, 0).by (40, 0).wait (100).by (40, 0).wait (100).release (1));
    // At least a press, a drag and a release. The number of drags is left open; only the order and
    // the two ends are checked.
    ASSERT_GE (pointer.size (), 3);
    EXPECT_EQ (pointer.getFirst ()["phase"].toString (), "down");
    EXPECT_EQ (pointer.getLast ()["phase"].toString (), "up");
    // Starts below the canvas's left edge so that the first event passes. After that x may stay or
    // grow, as the pointer only moves right.
    double lastX = -1.0;
    for (const auto& e : pointer)
    {
        EXPECT_GE ((double) e["x"], lastX) << "drags arrive in order";
        lastX = (double) e["x"];
    }
    EXPECT_TRUE (events.contains ("change:k"));
    EXPECT_TRUE (events.contains ("pointer:c"));
}

// At 200 % the real pointer finds a knob's value text and body where they are drawn: a click on
// the value, below where the 100 % value line ends, opens the typing box; a double-click on the
// body restores the default.
TEST (ExtensionPanelWindow, AtTwiceTheSizeAKnobsValueAndBodyAnswerWhereTheyAreDrawn)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::ScopedUiScale ui (200);
    // The knob stands alone here, so the sizes and values that a panel would give it are set by
    // hand.
    KnobField knob;
    knob.label = "Depth";
    knob.max = 10.0;
    knob.defaultValue = 4.0;
    knob.value = 2.0;
    // Twice 72 by 68, the size this knob would have at 100 %.
    knob.setSize (144, 136);
    const auto shown = screen.show (knob, juce::Point<int> (60, 60));
    screen.turn (300);

    // At 100 % the value line would run from 54 to 68, so a click at 122 finds it only if the hit
    // test is scaled too.
    act (screen, knob, {72.0f, 122.0f}, test::Steps ().click ());
    screen.turn (300);
    ASSERT_NE (knob.valueEditor, nullptr) << "the value line runs from 108 to 136 px at 200 %";
    EXPECT_TRUE (knob.valueEditor->isVisible ());
    // The box reaches past the value line by 4 px on each side and 2 px above and below: 108 to
    // 136 becomes 106 to 138.
    EXPECT_EQ (knob.valueEditor->getBounds (), juce::Rectangle<int> (-4, 106, 152, 32));
    knob.valueEditor->setText ("7", false);
    ASSERT_TRUE (screen.key ("Return"));
    screen.turn (300);
    EXPECT_DOUBLE_EQ (knob.value, 7.0);

    // Row 60 is in the body, which is 112 px high at 200 %. Measured at 100 % it would fall on the
    // value line and open the typing box.
    act (screen, knob, {72.0f, 60.0f}, test::Steps ().click (1, 2, 80));
    EXPECT_DOUBLE_EQ (knob.value, 4.0) << "60 px down the middle is the 56-px body at 200 %";
}

// The real keyboard under the X server: Ctrl+Alt+K is captured, a plain letter only hints.
TEST (ExtensionPanelWindow, RealKeysAreCapturedAsAShortcut)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    ShortcutCapture capture ("Shape Velocities", {});
    juce::StringArray reported;
    capture.onShortcut = [&] (const juce::String& s) { reported.add (s); };
    const auto shown = screen.show (capture, {60, 60, 600, 400});
    act (screen, capture, {300.0f, 200.0f}, test::Steps ().click ().wait (200).key ("k"));
    // Keys go to the focused component, so without focus the empty list below would prove nothing.
    ASSERT_TRUE (screen.focus (capture));
    act (screen, capture, {300.0f, 200.0f}, test::Steps ().key ("k"));
    EXPECT_TRUE (reported.isEmpty ());
    // The plain letter was received, since it brought up the hint, but it was not reported as a
    // shortcut.
    EXPECT_TRUE (capture.getHint ().startsWith ("Use Ctrl + Alt"));
    act (screen, capture, {300.0f, 200.0f}, test::Steps ().key ("ctrl+alt+k"));
    ASSERT_EQ (reported.size (), 1);
    // Checks the parts without regard to case or to the order of the modifiers; the letter has to
    // come last.
    EXPECT_TRUE (reported[0].containsIgnoreCase ("ctrl") && reported[0].containsIgnoreCase ("alt")
                 && reported[0].endsWithIgnoreCase ("K"))
        << reported[0];
}

// At 200 % the real pointer finds the footer and the header strip where they are drawn: a click
// above the 100 % footer's buttons applies, and a drag from below the 100 % strip moves the panel.
TEST (ExtensionPanelWindow, AtTwiceTheSizeTheFooterAndHeaderAnswerWhereTheyAreDrawn)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::ScopedUiScale ui (200);
    juce::Component holder;
    holder.setSize (900, 900);
    ExtensionPanel panel (parsePanelControls (juce::JSON::parse (R"([{"type":"slider","id":"s"}])")), "Twice", {}, {},
                          {}, 0);
    holder.addAndMakeVisible (panel);
    panel.setTopLeftPosition (100, 100);
    // Confirms that the panel was built at 200 % before any point is worked out from its size.
    ASSERT_EQ (panel.getWidth (), 600);
    int applied = 0;
    panel.onApply = [&] { ++applied; };
    const auto shown = screen.show (holder, juce::Point<int> (40, 40));
    act (screen, holder, {880.0f, 880.0f}, test::Steps ().click (3)); // brings the window to the pointer

    // Apply runs from 88 to 28 px above the bottom at 200 % and would run from 44 to 14 at 100 %,
    // so 70 px above the bottom hits the scaled button alone.
    act (screen, panel, {panel.getWidth () * 0.8f, panel.getHeight () - 70.0f}, test::Steps ().click ());
    EXPECT_EQ (applied, 1) << "Apply is 60 px high, 88 px above the bottom, at 200 %";

    const auto before = panel.getPosition ();
    // Row 80 lies below the 52 px strip of 100 % and inside the one of 104 px. Two moves of (30,
    // 20) add up to the (60, 40) expected.
    act (screen, panel, {200.0f, 80.0f},
         test::Steps ().press (1).wait (100).by (30, 20).wait (100).by (30, 20).wait (100).release (1));
    EXPECT_EQ (panel.getPosition (), before + juce::Point<int> (60, 40)) << "80 px is inside the 104 px strip";
}

// A resting pointer shows the hint of the curve and of a slider's number box, as on every widget.
TEST (ExtensionPanelWindow, ARestingPointerShowsTheCurveAndNumberBoxHints)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    // The tips the real tooltip window shows, as it shows them.
    struct Tips : juce::TooltipWindow
    {
        // No parent component, and a delay of 300 ms before a tip shows.
        Tips () : juce::TooltipWindow (nullptr, 300) {}
        juce::String getTipFor (juce::Component& c) override
        {
            // Passes the real answer through unchanged and notes it on the way, so the window
            // behaves as it normally would.
            const auto tip = juce::TooltipWindow::getTipFor (c);
            if (tip.isNotEmpty ())
                shown.addIfNotAlreadyThere (tip);
            return tip;
        }
        juce::StringArray shown;
    } tips;
    ExtensionPanel panel (parsePanelControls (juce::JSON::parse (R"([
        {"type":"slider","id":"s","hint":"Hint s"},
        {"type":"curve","id":"cv","hint":"Hint cv","height":120}])")),
                          "Hints", {}, {}, {}, 0);
    const auto shown = screen.show (panel, juce::Point<int> (60, 60));
    act (screen, panel, {panel.getWidth () - 20.0f, 20.0f}, test::Steps ().click (3));

    const auto rest = [&] (juce::Component& widget, juce::Point<float> local, const char* hint)
    {
        // Forgets earlier tips, so that a hint seen for the previous widget cannot pass for this
        // one.
        tips.shown.clear ();
        ASSERT_TRUE (screen.moveTo (panel, panel.getLocalPoint (&widget, local)));
        // Looks up to 20 times and stops as soon as the hint has been seen, because the tip comes
        // only after the pointer has rested for the delay.
        for (int i = 0; i < 20 && ! tips.shown.contains (hint); ++i)
            screen.turn (100);
        EXPECT_TRUE (tips.shown.contains (hint)) << tips.shown.joinIntoString ("|");
    };
    auto* curve = panel.widgetFor ("cv");
    rest (*curve, curve->getLocalBounds ().getCentre ().toFloat (), "Hint cv");
    auto* slider = panel.widgetFor ("s");
    // Ten pixels from the right edge is the number box, a child of the slider that has to give the
    // slider's hint.
    rest (*slider, {slider->getWidth () - 10.0f, slider->getHeight () / 2.0f}, "Hint s");
}
