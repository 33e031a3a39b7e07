#include "gui/visualizer/OscilloscopeState.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/TempHome.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

namespace quirkstave
{

namespace
{
using State = Oscilloscope::State;

/** A Visualizer in a plain component the size of a roll, where the roll places its first one. */
struct RollWithScope
{
    juce::Component roll;
    Oscilloscope scope;

    RollWithScope ()
    {
        roll.setBounds (40, 40, 900, 700);
        roll.addAndMakeVisible (scope);
        scope.setBounds (100, 100, 420, 220);
    }
};

/** A press and release of the first button at a point of the component. */
void click (test::XScreen& screen, juce::Component& c, juce::Point<int> at)
{
    ASSERT_TRUE (screen.click (c, at.toFloat ()));
}

/** The pointer moved to a point of the component. */
void hover (test::XScreen& screen, juce::Component& c, juce::Point<int> at)
{
    ASSERT_TRUE (screen.at (c, at.toFloat (), test::Steps ()));
}

/** A drag from a point of the component by dx, dy. */
void drag (test::XScreen& screen, juce::Component& c, juce::Point<int> from, int dx, int dy)
{
    ASSERT_TRUE (screen.at (c, from.toFloat (), test::Steps ().dragBy (dx, dy)));
}
} // namespace

// A Visualizer in a real window, driven by the X pointer: a drag on the header moves it, a drag
// on the grip resizes it (never below its minimum), the Snap button and the close button answer.
TEST (VisualizerScreen, RealDragsMoveAndResizeAndTheButtonsAnswer)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::ScopedUiScale uiScale (100);
    RollWithScope parts;
    auto& roll = parts.roll;
    auto& scope = parts.scope;
    int closes = 0;
    scope.onClose = [&] { ++closes; };
    const auto shown = screen.show (roll, roll.getBounds ());
    scope.startTimer (16);

    // The pointer over the window shows the bar; a press in the header's middle moves it.
    click (screen, scope, {200, 16});
    screen.turn (100);
    drag (screen, scope, {200, 16}, 60, 40);
    EXPECT_EQ (scope.getPosition (), juce::Point<int> (160, 140));

    const auto grip = scope.state ().resizeGrip.getCentre ();
    ASSERT_FALSE (scope.state ().resizeGrip.isEmpty ());
    drag (screen, scope, grip, -400, -300);
    EXPECT_EQ (scope.getWidth (), 200);
    EXPECT_EQ (scope.getHeight (), 120);

    hover (screen, scope, {100, 60});
    screen.turn (100);
    const auto snap = scope.state ().timebaseButtons[2];
    ASSERT_FALSE (snap.isEmpty ()) << "the bar shows while the pointer is over the window";
    click (screen, scope, snap.getCentre ());
    EXPECT_EQ (scope.state ().waveSync, Oscilloscope::WaveSync::Snap);

    click (screen, scope, scope.state ().closeButton.getCentre ());
    EXPECT_EQ (closes, 1);
    scope.stopTimer ();
}

// With the background hidden, the pointer over the window brings up the move handle: a cross
// with a head at the end of each arm.
TEST (VisualizerScreen, TheMoveHandleIsAFourWayArrow)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::ScopedUiScale uiScale (100);
    RollWithScope parts;
    auto& roll = parts.roll;
    auto& scope = parts.scope;
    scope.state ().backgroundHidden = true;
    const auto shown = screen.show (roll, roll.getBounds ());

    hover (screen, scope, {200, 110});
    screen.turn (100);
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
}

// The Cymatics pills under the real pointer: a press sets a value where it lands, a drag carries
// it along, and each pill tells its full name.
TEST (VisualizerScreen, CymaticsPillsFollowThePointer)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::ScopedUiScale uiScale (100);
    RollWithScope parts;
    auto& roll = parts.roll;
    auto& scope = parts.scope;
    scope.setMode (Oscilloscope::Mode::Cymatics);
    scope.getChordPitches = [] { return std::vector<double>{60.0, 67.0}; };
    const auto shown = screen.show (roll, roll.getBounds ());
    scope.startTimer (16);

    auto& s = scope.state ();
    hover (screen, scope, {200, 100});
    screen.turn (150);
    const auto sand = s.cymaticsPillRects[3];
    ASSERT_FALSE (sand.isEmpty ()) << "the bar shows the pills while the pointer is over the window";
    EXPECT_EQ (scope.getTooltip (), "");
    hover (screen, scope, sand.getCentre ());
    screen.turn (50);
    EXPECT_EQ (scope.getTooltip (), "Sand: the number of grains");

    // A press at the right end, dragged past the left end: the fewest grains.
    drag (screen, scope, {sand.getRight () - 2, sand.getCentreY ()}, -300, 0);
    screen.turn (100);
    EXPECT_EQ (s.cymatics.sand, State::minSand);
    EXPECT_EQ (s.cymatics.grains.size (), (size_t) State::minSand * 2u);

    const auto detail = s.cymaticsPillRects[0];
    click (screen, scope, {detail.getX () + 2, detail.getCentreY ()});
    screen.turn (100);
    EXPECT_EQ (s.cymatics.detail, 1);
    ASSERT_TRUE (s.glowImage.isValid ());
    const auto glow = s.cymaticsPillRects[4];
    click (screen, scope, {glow.getX () + 1, glow.getCentreY ()});
    screen.turn (100);
    EXPECT_LE (s.cymatics.glow, 0.01f);
    EXPECT_FALSE (s.glowImage.isValid ()) << "glow off drops the haze at the next frame";
    scope.stopTimer ();
}

// The window minimised by the window manager and brought back: the Visualizer in it draws on (a
// window the roll lists keeps its 16 ms timer while off screen).
TEST (VisualizerScreen, AfterTheWindowIsMinimisedAndRestoredItKeepsDrawing)
{
    const test::TempFolder home; // outlives the screen: the window manager's log is in it
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    // Only a window manager minimises: one of the test's own when the display has none.
    if (! screen.manage (home.path ().getChildFile ("wm")))
        GTEST_SKIP () << "needs a window manager to minimise the window (openbox)";
    test::ScopedUiScale uiScale (100);
    RollWithScope parts;
    auto& roll = parts.roll;
    auto& scope = parts.scope;
    const auto shown = screen.show (roll, roll.getBounds ());
    scope.active = true; // as the roll sets it for a window it lists
    scope.startTimer (16);
    screen.turn (200);
    ASSERT_TRUE (scope.isTimerRunning ());

    const auto window = juce::String ((juce::int64) test::XScreen::windowOf (roll));
    ASSERT_TRUE (screen.tool ({"xdotool", "windowminimize", "--sync", window}).has_value ());
    screen.turn (400);
    ASSERT_TRUE (roll.getPeer () != nullptr && roll.getPeer ()->isMinimised ()) << "the window manager minimised it";

    ASSERT_TRUE (screen.tool ({"xdotool", "windowactivate", "--sync", window}).has_value ());
    screen.turn (400);
    ASSERT_TRUE (scope.isShowing ()) << "the window is back on the screen";
    hover (screen, scope, {200, 100});
    const auto before = scope.repaintsAsked ();
    screen.turn (500);
    EXPECT_TRUE (scope.isTimerRunning ()) << "the timer runs once the window is back";
    EXPECT_GT (scope.repaintsAsked (), before + 5) << "under the pointer it repaints at its timer's rate";
    scope.stopTimer ();
}

// Each mode's own controls under the real pointer: the Wave's MIDI learn, Low / High and Snap
// divisions, the XY pills, the Groove's SUSTAIN and FADE, the Chord's SYNC, SPIN and orbit.
TEST (VisualizerScreen, EachModesControlsAnswerTheRealPointer)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    test::ScopedUiScale uiScale (100);
    juce::Component roll;
    roll.setBounds (40, 40, 900, 700);
    Oscilloscope scope;
    roll.addAndMakeVisible (scope);
    scope.setBounds (100, 100, 420, 220);
    const auto shown = screen.show (roll, roll.getBounds ());
    scope.startTimer (16);
    auto& s = scope.state ();
    const auto show = [&]
    {
        hover (screen, scope, {200, 100});
        screen.turn (100);
    };

    // Wave.
    show ();
    click (screen, scope, s.timebaseButtons[1].getCentre ());
    screen.turn (100);
    ASSERT_FALSE (s.learnButton.isEmpty ()) << "MIDI shows its learn button";
    click (screen, scope, s.learnButton.getCentre ());
    EXPECT_TRUE (s.learning);
    screen.turn (50);
    click (screen, scope, s.learnButton.getCentre ());
    EXPECT_FALSE (s.learning) << "a second click ends learning";
    click (screen, scope, s.timebaseButtons[0].getCentre ());
    screen.turn (100);
    ASSERT_FALSE (s.followButtons[1].isEmpty ());
    click (screen, scope, s.followButtons[1].getCentre ());
    EXPECT_TRUE (s.followTop) << "High";
    click (screen, scope, s.timebaseButtons[2].getCentre ());
    screen.turn (100);
    ASSERT_FALSE (s.divisionButtons[4].isEmpty ());
    click (screen, scope, s.divisionButtons[4].getCentre ());
    EXPECT_EQ (s.snapDivision, 4) << "1 bar";

    // XY: a press on Persist's right end, dragged past its left end.
    scope.setMode (Oscilloscope::Mode::XY);
    show ();
    const auto persist = s.xyPillRects[1];
    ASSERT_FALSE (persist.isEmpty ());
    click (screen, scope, {persist.getRight () - 1, persist.getCentreY ()});
    EXPECT_NEAR (s.xyPersist, 0.98f, 0.02f);
    drag (screen, scope, {persist.getRight () - 1, persist.getCentreY ()}, -400, 0);
    EXPECT_FLOAT_EQ (s.xyPersist, 0.0f);

    // Groove: SUSTAIN toggles; FADE dragged past both ends stays within 0.15 .. 4.
    scope.setMode (Oscilloscope::Mode::Groove);
    show ();
    ASSERT_FALSE (s.sustainBox.isEmpty ());
    click (screen, scope, s.sustainBox.getCentre ());
    EXPECT_TRUE (s.sustainHits);
    const auto fade = s.fadeSlider;
    drag (screen, scope, fade.getCentre (), 400, 0);
    EXPECT_FLOAT_EQ (s.fadeSeconds, 4.0f);
    show ();
    drag (screen, scope, s.fadeSlider.getCentre (), -400, 0);
    EXPECT_FLOAT_EQ (s.fadeSeconds, 0.15f);

    // Chord: SYNC on, SPIN picks "1 beat" at its right end, a drag in the display tilts the figure.
    scope.setMode (Oscilloscope::Mode::Chord);
    show ();
    ASSERT_FALSE (s.syncToggle.isEmpty ());
    click (screen, scope, s.syncToggle.getCentre ());
    EXPECT_TRUE (s.orbitSync);
    screen.turn (50);
    click (screen, scope, {s.spinSlider.getRight () - 1, s.spinSlider.getCentreY ()});
    EXPECT_EQ (s.syncRatioIndex, 4);
    const float tilt = s.orbitTilt;
    drag (screen, scope, s.display.getCentre (), 0, 50);
    EXPECT_NEAR (s.orbitTilt, juce::jmin (juce::MathConstants<float>::halfPi, tilt + 50 * 0.008f), 0.05f);
    scope.stopTimer ();
}

} // namespace quirkstave
