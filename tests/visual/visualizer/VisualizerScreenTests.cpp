#include "tests/support/XdotoolRun.h"
#include "tests/support/XdotoolTurn.h"
#include "tests/ui/UiTestSupport.h"
#include "visual/visualizer/OscilloscopeState.h"

#include <gtest/gtest.h>

namespace quirkstave
{

namespace test
{
void makeXErrorsLenient (); // X11's names clash with JUCE's here
}

namespace
{
void pump (int ms)
{
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (ms);
}

void xdotool (juce::Component& c, juce::Point<int> local, juce::StringArray actions)
{
    ASSERT_TRUE (test::xdotoolAt (c, local.toFloat (), actions));
}
} // namespace

// A Visualizer in a real window, driven by the X pointer: a drag on the header moves it, a drag
// on the grip resizes it (never below its minimum), the Snap button and the close button answer.
TEST (VisualizerScreen, RealDragsMoveAndResizeAndTheButtonsAnswer)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty ())
        GTEST_SKIP () << "needs an X display";
    const test::XdotoolTurn turn;
    test::makeXErrorsLenient ();
    test::ScopedUiScale uiScale (100);
    juce::Component roll;
    roll.setBounds (40, 40, 900, 700);
    Oscilloscope scope;
    roll.addAndMakeVisible (scope);
    scope.setBounds (100, 100, 420, 220);
    int closes = 0;
    scope.onClose = [&] { ++closes; };
    roll.addToDesktop (0);
    roll.setVisible (true);
    roll.toFront (true);
    scope.startTimer (16);
    pump (400);

    // The pointer over the window shows the bar; a press in the header's middle moves it.
    xdotool (scope, {200, 16}, {"click", "1"});
    pump (100);
    xdotool (
        scope, {200, 16},
        {"mousedown", "1", "sleep", "0.1", "mousemove_relative", "--", "60", "40", "sleep", "0.1", "mouseup", "1"});
    EXPECT_EQ (scope.getPosition (), juce::Point<int> (160, 140));

    const auto grip = scope.state ().resizeGrip.getCentre ();
    ASSERT_FALSE (scope.state ().resizeGrip.isEmpty ());
    xdotool (
        scope, grip,
        {"mousedown", "1", "sleep", "0.1", "mousemove_relative", "--", "-400", "-300", "sleep", "0.1", "mouseup", "1"});
    EXPECT_EQ (scope.getWidth (), 200);
    EXPECT_EQ (scope.getHeight (), 120);

    xdotool (scope, {100, 60}, {});
    pump (100);
    const auto snap = scope.state ().timebaseButtons[2];
    ASSERT_FALSE (snap.isEmpty ()) << "the bar shows while the pointer is over the window";
    xdotool (scope, snap.getCentre (), {"click", "1"});
    EXPECT_EQ (scope.state ().waveSync, Oscilloscope::WaveSync::Snap);

    xdotool (scope, scope.state ().closeButton.getCentre (), {"click", "1"});
    EXPECT_EQ (closes, 1);
    scope.stopTimer ();
    roll.removeFromDesktop ();
}

} // namespace quirkstave
