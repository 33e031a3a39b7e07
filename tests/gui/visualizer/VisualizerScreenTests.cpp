#include "gui/visualizer/OscilloscopeState.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/XScreen.h"
#include "tests/support/XdotoolRun.h"
#include "tests/support/XdotoolTurn.h"

#include <gtest/gtest.h>

namespace quirkstave
{

namespace
{
using State = Oscilloscope::State;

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

// With the background hidden, the pointer over the window brings up the move handle: a cross
// with a head at the end of each arm.
TEST (VisualizerScreen, TheMoveHandleIsAFourWayArrow)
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
    scope.state ().backgroundHidden = true;
    roll.addToDesktop (0);
    roll.setVisible (true);
    roll.toFront (true);
    pump (400);

    xdotool (scope, {200, 110}, {});
    pump (100);
    juce::Image image (juce::Image::ARGB, scope.getWidth (), scope.getHeight (), true);
    {
        juce::Graphics g (image);
        scope.paint (g);
    }
    const auto handle = scope.state ().moveHandle;
    ASSERT_EQ (handle, juce::Rectangle<int> (4, 4, 18, 18)) << "the handle shows under the pointer";
    // Arms of 6 from the centre (13, 13); heads 2.5 back from each tip.
    EXPECT_GT (image.getPixelAt (17, 11).getAlpha (), 0) << "head of the right arm";
    EXPECT_GT (image.getPixelAt (11, 8).getAlpha (), 0) << "head of the upper arm";
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha (), 0) << "nothing in the handle's corner";
    roll.removeFromDesktop ();
}

// The Cymatics pills under the real pointer: a press sets a value where it lands, a drag carries
// it along, and each pill tells its full name.
TEST (VisualizerScreen, CymaticsPillsFollowThePointer)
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
    scope.setMode (Oscilloscope::Mode::Cymatics);
    scope.getChordPitches = [] { return std::vector<double>{60.0, 67.0}; };
    roll.addToDesktop (0);
    roll.setVisible (true);
    roll.toFront (true);
    scope.startTimer (16);
    pump (300);

    auto& s = scope.state ();
    xdotool (scope, {200, 100}, {});
    pump (150);
    const auto sand = s.cymaticsPillRects[3];
    ASSERT_FALSE (sand.isEmpty ()) << "the bar shows the pills while the pointer is over the window";
    EXPECT_EQ (scope.getTooltip (), "");
    xdotool (scope, sand.getCentre (), {});
    pump (50);
    EXPECT_EQ (scope.getTooltip (), "Sand: the number of grains");

    // A press at the right end, dragged past the left end: the fewest grains.
    xdotool (
        scope, {sand.getRight () - 2, sand.getCentreY ()},
        {"mousedown", "1", "sleep", "0.1", "mousemove_relative", "--", "-300", "0", "sleep", "0.1", "mouseup", "1"});
    pump (100);
    EXPECT_EQ (s.cymatics.sand, State::minSand);
    EXPECT_EQ (s.cymatics.grains.size (), (size_t) State::minSand * 2u);

    const auto detail = s.cymaticsPillRects[0];
    xdotool (scope, {detail.getX () + 2, detail.getCentreY ()}, {"click", "1"});
    pump (100);
    EXPECT_EQ (s.cymatics.detail, 1);
    ASSERT_TRUE (s.glowImage.isValid ());
    const auto glow = s.cymaticsPillRects[4];
    xdotool (scope, {glow.getX () + 1, glow.getCentreY ()}, {"click", "1"});
    pump (100);
    EXPECT_LE (s.cymatics.glow, 0.01f);
    EXPECT_FALSE (s.glowImage.isValid ()) << "glow off drops the haze at the next frame";
    scope.stopTimer ();
    roll.removeFromDesktop ();
}

} // namespace quirkstave
