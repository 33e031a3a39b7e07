/*
 * Feeds mouse events straight into a WaveformCanvas and checks how its point list, selection,
 * handles and view change. The Canvas helper turns times and values into pixels with the canvas's
 * own mapping, builds the events, counts the callbacks and supplies a clock that moves when a test
 * moves it, so hold times need no waiting. Edits start with a press, go on with drags and end with
 * a release, and many checks sit between these steps because the canvas reports while the button
 * is still down. Other tests call phase shift, inversion, wheel and paint directly, and the last
 * one uses a real pointer in a window.
 */
#include "gui/tools/kit/WaveformCanvas.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/XScreen.h"
#include "tools/generators/CurveShapes.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{
using Mods = juce::ModifierKeys;

// The handles keep their defaults, so a test that needs a smooth point sets hix, hiy, hox and hoy
// itself.
AutomationPoint at (double t, double v)
{
    AutomationPoint p;
    p.t = t;
    p.v = v;
    return p;
}

/** A 400 x 200 canvas over -1..1 with a hand clock; events go straight to its handlers. */
struct Canvas
{
    WaveformCanvas canvas;
    std::uint32_t now = 1000;
    int changes = 0, drags = 0;

    Canvas ()
    {
        canvas.setBounds (0, 0, 400, 200);
        // The canvas reads time through this callback, so a test adds to now instead of sleeping.
        canvas.clock = [this] { return now; };
        canvas.onChange = [this] { ++changes; };
        canvas.onPointDrag = [this] (int, double, double) { ++drags; };
    }

    // The press position is set to p as well, so every event claims to have started where it is. A
    // drag distance can therefore not come from the event; the canvas has to remember its own
    // press.
    juce::MouseEvent event (juce::Point<float> p, int mods, int clicks = 1)
    {
        auto source = juce::Desktop::getInstance ().getMainMouseSource ();
        const auto time = juce::Time::getCurrentTime ();
        return juce::MouseEvent (source, p, Mods (mods), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &canvas, &canvas, time, p, time,
                                 clicks, false);
    }
    juce::Point<float> of (double t, double v) const { return {canvas.xForTime (t), canvas.yForValue (v)}; }
    // Rounded to whole pixels like a real pointer position, which moves it by up to half a pixel
    // from the exact point. Checks on dragged values need a tolerance for this.
    juce::Point<float> point (int i) const { return canvas.pointPosition (i).roundToInt ().toFloat (); }
    void press (juce::Point<float> p, int mods = Mods::leftButtonModifier) { canvas.mouseDown (event (p, mods)); }
    void drag (juce::Point<float> p, int mods = Mods::leftButtonModifier) { canvas.mouseDrag (event (p, mods)); }
    void release (juce::Point<float> p, int mods = Mods::leftButtonModifier) { canvas.mouseUp (event (p, mods)); }
    void click (juce::Point<float> p, int mods = Mods::leftButtonModifier)
    {
        press (p, mods);
        release (p, mods);
    }
    void points (std::vector<AutomationPoint> pts) { canvas.setPoints (std::move (pts)); }
};

struct WaveformCanvasTest : ::testing::Test
{
    // Declared before the canvas, so the scale is in force when the canvas is built and is still
    // there when it is destroyed.
    test::ScopedUiScale scale{100};
    Canvas c;
};

TEST_F (WaveformCanvasTest, ClicksAddPointsInsideTheEdgesAndSelectTheFirstAtATime)
{
    // Without Shift a new point keeps its value, and its time is held within 0.01 to 0.99. With
    // Shift it snaps first: 0.33 goes to 0.25, as 0.33 / 0.25 = 1.32 rounds to 1, and 0.1 goes to
    // 0. Time 0.04 snaps to 0 and is then pushed in to 0.01, so the edge limit has to come after
    // the snapping.
    struct Case
    {
        const char* what;
        double t, v;
        int mods;
        double expectT, expectV;
    } cases[] = {
        {"left edge", 0.002, 0.3, 0, 0.01, 0.3},
        {"right edge", 0.998, -0.3, 0, 0.99, -0.3},
        {"snapped at t 0", 0.04, 0.33, Mods::shiftModifier, 0.01, 0.25}, // 8 rows: 0.25 steps
        {"snapped mid", 0.37, 0.1, Mods::shiftModifier, 0.375, 0.0},
    };

    for (const auto& k : cases)
    {
        c.points ({at (0, 0), at (1, 0)});
        c.canvas.showTieButton = false;
        // The press alone adds and selects the point; the checks do not wait for a release.
        c.press (c.of (k.t, k.v), Mods::leftButtonModifier | k.mods);
        ASSERT_EQ (c.canvas.points.size (), 3u) << k.what;
        EXPECT_NEAR (c.canvas.points[1].t, k.expectT, 0.003) << k.what;
        EXPECT_NEAR (c.canvas.points[1].v, k.expectV, 0.02) << k.what;
        EXPECT_EQ (c.canvas.selectedIndex, 1) << k.what;
    }

    // A second point at a time already taken: the first of the two is the one dragged.
    c.points ({at (0, 0), at (0.5, 0.8), at (1, 0)});
    // Cleared by hand because the loop also ended with index 1 selected, and a leftover selection
    // would satisfy the check below.
    c.canvas.selectedIndex = -1;
    c.press (c.of (0.5, -0.8));
    ASSERT_EQ (c.canvas.points.size (), 4u);
    EXPECT_EQ (c.canvas.selectedIndex, 1);
}

TEST_F (WaveformCanvasTest, PointDragsKeepTheOrderTheEndTimesAndTiedEnds)
{
    c.points ({at (0, 0), at (0.3, 0), at (0.6, 0), at (1, 0)});
    c.press (c.point (1));
    c.drag (c.of (0.9, 0.5));
    // The limit is 0.005 before the neighbour: asked for 0.9, the point stops at 0.595 and keeps
    // index 1.
    EXPECT_NEAR (c.canvas.points[1].t, 0.6 - 0.005, 1e-9) << "stops short of the next point";
    c.release (c.of (0.9, 0.5));

    c.press (c.point (0));
    c.drag (c.of (0.2, 0.5));
    EXPECT_EQ (c.canvas.points[0].t, 0.0) << "an end keeps its time";
    EXPECT_NEAR (c.canvas.points[0].v, 0.5, 0.02);
    EXPECT_EQ (c.canvas.points[3].v, 0.0) << "untied";
    c.release (c.of (0.2, 0.5));

    // Setting the flag directly copies no value, so the ends still differ here, about 0.5 against
    // 0. The first drag step has to bring them together.
    c.canvas.tiedEndpoints = true;
    const int before = c.changes, dragsBefore = c.drags;
    c.press (c.point (3));
    EXPECT_EQ (c.changes, before) << "a press that only selects reports nothing";
    c.drag (c.of (1.0, -0.6));
    c.drag (c.of (1.0, -0.7));
    EXPECT_NEAR (c.canvas.points[0].v, c.canvas.points[3].v, 1e-12);
    // Two drag calls give two changes and two point drags. The counts are read before the release,
    // so nothing it may report is included.
    EXPECT_EQ (c.changes - before, 2) << "every drag step reports";
    EXPECT_EQ (c.drags - dragsBefore, 2);
    c.release (c.of (1.0, -0.7));

    // Switching the link on copies the first value onto the last.
    c.canvas.tiedEndpoints = false;
    c.points ({at (0, 0.4), at (1, -0.2)});
    juce::Image image (juce::Image::ARGB, 400, 200, true);
    juce::Graphics g (image);
    // The button's bounds are asked for after a paint here, and the paint test below keeps the
    // same order.
    c.canvas.paint (g);
    c.press (c.canvas.getLinkButtonBounds ().getCentre ().roundToInt ().toFloat ());
    EXPECT_TRUE (c.canvas.tiedEndpoints);
    EXPECT_EQ (c.canvas.points[1].v, 0.4);
}

TEST_F (WaveformCanvasTest, RightClicksDeleteInnerPointsOnly)
{
    c.points ({at (0, 0), at (0.5, 0.5), at (1, 0)});
    c.click (c.point (0), Mods::rightButtonModifier);
    c.click (c.point (2), Mods::rightButtonModifier);
    EXPECT_EQ (c.canvas.points.size (), 3u) << "ends are never deleted";
    c.click (c.point (1), Mods::rightButtonModifier);
    EXPECT_EQ (c.canvas.points.size (), 2u);
    // The inner point is gone and the curve runs flat at 0, so this spot is now empty space.
    c.click (c.of (0.5, 0.5), Mods::rightButtonModifier);
    EXPECT_EQ (c.canvas.points.size (), 2u) << "a right click never adds";
}

TEST_F (WaveformCanvasTest, DoubleClickOnEmptySpaceAddsASmoothPointAndAgainMakesItLinear)
{
    c.points ({at (0, 0), at (1, 0)});
    c.canvas.showTieButton = false;
    const auto p = c.of (0.5, 0.5).roundToInt ().toFloat ();
    // Repeats what JUCE sends for a double click: two presses with their releases, then
    // mouseDoubleClick. The first press adds a point and the second lands on it, so the count must
    // stay at three.
    c.click (p);
    c.press (p);
    c.release (p);
    c.canvas.mouseDoubleClick (c.event (p, Mods::leftButtonModifier, 2));
    ASSERT_EQ (c.canvas.points.size (), 3u);
    EXPECT_EQ (c.canvas.points[1].hix, -0.08);
    EXPECT_EQ (c.canvas.points[1].hox, 0.08);
    // The same call now finds a point with handles and takes them away, so the handler works as a
    // toggle.
    c.canvas.mouseDoubleClick (c.event (p, Mods::leftButtonModifier, 2));
    EXPECT_FALSE (hasHandles (c.canvas.points[1]));
}

TEST_F (WaveformCanvasTest, MiddleClickMakesLinearAndMiddleDragPullsMirroredHandles)
{
    auto smooth = at (0.5, 0.0);
    smooth.hix = -0.1;
    smooth.hox = 0.1;
    c.points ({at (0, 0), smooth, at (1, 0)});
    // Counted over the press and the release together, so a report from both would show as 2.
    const int before = c.changes;
    c.click (c.point (1), Mods::middleButtonModifier);
    EXPECT_FALSE (hasHandles (c.canvas.points[1]));
    EXPECT_EQ (c.changes - before, 1) << "the release without a move reports";

    const auto from = c.point (1);
    c.press (from, Mods::middleButtonModifier);
    // Screen y grows downwards, so 40 px right and 40 px up gives positive hox and hoy. The other
    // handle must be the exact opposite as long as the point is not broken.
    c.drag (from + juce::Point<float> (40, -40), Mods::middleButtonModifier | Mods::altModifier);
    const auto& p = c.canvas.points[1];
    EXPECT_FALSE (p.broken) << "Alt during a bezier drag does not break";
    EXPECT_GT (p.hox, 0.0);
    EXPECT_NEAR (p.hix, -p.hox, 1e-12);
    EXPECT_NEAR (p.hiy, -p.hoy, 1e-12);
    EXPECT_GT (p.hoy, 0.0);
    c.release (from + juce::Point<float> (40, -40), Mods::middleButtonModifier);
    EXPECT_TRUE (hasHandles (c.canvas.points[1]));
}

TEST_F (WaveformCanvasTest, HandleDragsStraightenAndShiftLocksTheFirstAxis)
{
    auto smooth = at (0.5, 0.0);
    smooth.hix = -0.1;
    smooth.hox = 0.1;
    smooth.hoy = 0.2;
    smooth.hiy = -0.2;

    struct Case
    {
        const char* what;
        std::vector<juce::Point<float>> moves;
        int mods;
        // flat means hoy is set to exactly 0. upright means hox is held at 0.001, not at 0.
        bool flat, upright;
    } cases[] = {
        // Without Shift the slope is judged from the point: 4 px over 80 is flat, 3 over 60 upright.
        {"nearly flat, no Shift", {{40, 14}}, 0, true, false},
        {"steep, no Shift", {{-37, -42}}, 0, false, true},
        {"Shift, first move sideways", {{10, -2}, {30, -60}}, Mods::shiftModifier, true, false},
        {"Shift, first move up", {{2, -10}, {60, -30}}, Mods::shiftModifier, false, true},
    };

    for (const auto& k : cases)
    {
        c.points ({at (0, 0), smooth, at (1, 0)});
        c.click (c.point (1));
        // The flag true picks the outgoing handle, the one stored in hox and hoy.
        const auto handle = c.canvas.handlePosition (1, true).roundToInt ().toFloat ();
        c.press (handle);
        // The modifiers go with the drags and not with the press, so Shift has to be read from
        // each move.
        for (auto m : k.moves)
            c.drag (handle + m, Mods::leftButtonModifier | k.mods);
        const auto& p = c.canvas.points[1];
        if (k.flat)
        {
            EXPECT_EQ (p.hoy, 0.0) << k.what;
        }
        if (k.upright)
        {
            EXPECT_EQ (p.hox, 0.001) << k.what;
        }
        EXPECT_NEAR (p.hix, -p.hox, 1e-12) << k.what << ": joined handles mirror";
        c.release (handle + k.moves.back ());
    }
}

TEST_F (WaveformCanvasTest, HoldingAHandleFourHundredMillisecondsBreaksThenJoins)
{
    auto smooth = at (0.5, 0.0);
    // The two handles are deliberately not mirror images: a join has to turn hix from -0.05 and
    // hiy from 0.3 into the opposite of the held handle, so clearing the flag alone would fail.
    smooth.hix = -0.05;
    smooth.hiy = 0.3;
    smooth.hox = 0.1;
    smooth.hoy = 0.2;
    smooth.broken = true;
    c.points ({at (0, 0), smooth, at (1, 0)});
    c.click (c.point (1));
    const auto handle = c.canvas.handlePosition (1, true).roundToInt ().toFloat ();

    c.press (handle);
    // 399 ms after the press nothing happens; one more makes 400, and the limit itself counts as
    // held.
    c.now += 399;
    c.canvas.checkHold ();
    EXPECT_TRUE (c.canvas.points[1].broken) << "not yet";
    c.now += 1;
    c.canvas.checkHold ();
    const auto& p = c.canvas.points[1];
    EXPECT_FALSE (p.broken);
    EXPECT_EQ (p.hix, -p.hox) << "joining negates the held handle exactly";
    EXPECT_EQ (p.hiy, -p.hoy);
    c.release (handle);

    c.press (handle);
    c.drag (handle + juce::Point<float> (1, 1)); // within 3 px: still a hold
    c.now += 400;
    // No checkHold call follows: the second drag at the same spot has to notice by itself that 400
    // ms have passed. The point was joined above, so this hold breaks it.
    c.drag (handle + juce::Point<float> (1, 1));
    EXPECT_TRUE (c.canvas.points[1].broken) << "a still drag step fires the hold too";
    c.release (handle);

    // A hold broken off by a move never fires.
    c.press (handle);
    // 10 px is beyond the 3 px allowance, which ends the hold for good. The point is broken at
    // this moment, so a hold that still fired would join it and fail the check.
    c.drag (handle + juce::Point<float> (10, 0));
    c.now += 500;
    c.canvas.checkHold ();
    EXPECT_TRUE (c.canvas.points[1].broken);
    EXPECT_FALSE (c.canvas.isHoldRunning ());
    c.release (handle);
}

TEST_F (WaveformCanvasTest, ShiftPhaseRotatesAndMergesTheEnds)
{
    c.points (sineShapePoints ());
    const AutomationCurve before (c.canvas.points);
    // A shift by 0.25 moves the curve to the right: the new value at t is the old one at t - 0.25,
    // wrapped round. At t 0.5 that is fmod (1.25, 1) = 0.25.
    c.canvas.shiftPhase (0.25);
    const AutomationCurve after (c.canvas.points);
    for (double t = 0.0; t <= 1.0; t += 0.05)
        EXPECT_NEAR (after.curveValueAt (t), before.curveValueAt (std::fmod (t + 0.75, 1.0)), 1e-6) << t;
    EXPECT_NEAR (after.front ().v, -1.0, 1e-12) << "starts at the former 0.75";
    // The old ends at 0 and 1 both land on 0.25 and become a point there with value 0.
    bool mergedAtQuarter = false;
    for (const auto& p : after)
        mergedAtQuarter = mergedAtQuarter || (std::abs (p.t - 0.25) < 1e-12 && p.v == 0.0);
    EXPECT_TRUE (mergedAtQuarter);
    // The new ends must have no handle pointing outside 0..1.
    EXPECT_EQ (after.front ().hix, 0.0);
    EXPECT_EQ (after.back ().hox, 0.0);

    const auto kept = c.canvas.points;
    c.canvas.shiftPhase (1.0);
    EXPECT_EQ (c.canvas.points.size (), kept.size ());

    // A split inside a curved segment keeps the shape.
    c.points (sineShapePoints ());
    // The cut falls at the former 0.9, where new ends have to be made on the curve. The tolerance
    // is 2e-3 here instead of 1e-6.
    c.canvas.shiftPhase (0.1);
    const AutomationCurve split (c.canvas.points);
    for (double t = 0.0; t <= 1.0; t += 0.05)
        EXPECT_NEAR (split.curveValueAt (t), before.curveValueAt (std::fmod (t + 0.9, 1.0)), 2e-3) << t;
}

TEST_F (WaveformCanvasTest, InvertClampsIntoTheRangeAndTheWheelPansOnlyWhenAsked)
{
    // With a minimum of 0, inverting turns 0.2 and 0.8 into -0.2 and -0.8, and both are clamped to
    // 0. Values are negated, not mirrored within the range, so inverting again would not bring
    // them back.
    c.canvas.minValue = 0.0;
    c.points ({at (0, 0.2), at (1, 0.8)});
    c.canvas.invertValues ();
    EXPECT_EQ (c.canvas.points[0].v, 0.0);
    EXPECT_EQ (c.canvas.points[1].v, 0.0);

    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.2f;
    c.canvas.mouseWheelMove (c.event ({100, 100}, 0), wheel);
    EXPECT_EQ (c.canvas.getViewY (), 0.0);
    c.canvas.panEnabled = true;
    c.canvas.mouseWheelMove (c.event ({100, 100}, 0), wheel);
    EXPECT_GT (c.canvas.getViewY (), 0.0);
    c.canvas.resetView ();
    EXPECT_EQ (c.canvas.getViewY (), 0.0);
}

TEST_F (WaveformCanvasTest, PaintsCurveGridPointsAndLinkButtonAtBothScales)
{
    for (const int percent : {100, 200})
    {
        test::ScopedUiScale scaled (percent);
        c.points (sineShapePoints ());
        c.canvas.topLabel = "MAX";
        c.canvas.bottomLabel = "MIN";
        c.click (c.point (1));
        juce::Image image (juce::Image::ARGB, 400, 200, true);
        {
            juce::Graphics g (image);
            c.canvas.paint (g);
        }
        juce::PNGImageFormat png;
        auto file =
            juce::File (QUIRKSTAVE_BUILD_DIR).getChildFile ("waveform-canvas-" + juce::String (percent) + ".png");
        file.deleteFile ();
        juce::FileOutputStream out (file);
        png.writeImageToStream (image, out);

        // x 230 is t 0.575, where the sine is below zero, so the curve stays well away from the
        // top rows. The mask drops the alpha byte.
        EXPECT_EQ (image.getPixelAt (230, 5).getARGB () & 0xFFFFFF, 0x050508u & 0xFFFFFF) << "background";
        // The curve is drawn in its colour where the sine lies at t 0.6.
        const AutomationCurve curve (c.canvas.points);
        const auto on = c.of (0.6, curve.curveValueAt (0.6)).roundToInt ();
        bool curveSeen = false;
        // Two pixels either way and 12 steps per channel allow for rounding and for the soft edge
        // of the stroke.
        for (int dy = -2; dy <= 2; ++dy)
        {
            const auto px = image.getPixelAt (on.x, on.y + dy);
            curveSeen = curveSeen
                        || (std::abs (px.getRed () - c.canvas.curveColour.getRed ()) < 12
                            && std::abs (px.getGreen () - c.canvas.curveColour.getGreen ()) < 12
                            && std::abs (px.getBlue () - c.canvas.curveColour.getBlue ()) < 12);
        }
        EXPECT_TRUE (curveSeen) << percent;
        // The selected point is drawn white.
        const auto sel = c.canvas.pointPosition (1).roundToInt ();
        EXPECT_GT (image.getPixelAt (sel.x, sel.y).getBrightness (), 0.9f) << percent;
        EXPECT_FALSE (c.canvas.getLinkButtonBounds ().isEmpty ());
        // The canvas keeps its 400 x 200 size at both scales, but the button grows with the scale,
        // from 14 to 28 px.
        EXPECT_NEAR (c.canvas.getLinkButtonBounds ().getWidth (), 14.0f * percent / 100.0f, 0.01f);
        c.release (c.point (1));
    }
}

} // namespace

// The real pointer under the X server: a drag of an inner point moves it and reports each step.
TEST (WaveformCanvasWindow, XdotoolDragMovesAnInnerPoint)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    WaveformCanvas canvas;
    canvas.setPoints ({at (0, 0), at (0.5, 0), at (1, 0)});
    int changes = 0;
    canvas.onChange = [&] { ++changes; };
    // Declared after the canvas and the screen, so it is destroyed before either of them.
    const auto shown = screen.show (canvas, {60, 60, 400, 200});
    ASSERT_TRUE (screen.click (canvas, {5.0f, 190.0f}, 3)); // brings the window to the pointer, changes nothing
    changes = 0;
    const auto from = canvas.pointPosition (1);
    // The waits keep the two moves apart, so they arrive as separate drag steps. Together they go
    // 60 px up, at least 0.6 on a 200 px canvas over -1..1, which leaves room above the 0.4 asked
    // for below.
    ASSERT_TRUE (screen.at (
        canvas, from, test::Steps ().press (1).wait (100).by (0, -40).wait (100).by (0, -20).wait (100).release (1)));
    EXPECT_NEAR (canvas.points[1].t, 0.5, 0.01);
    EXPECT_GT (canvas.points[1].v, 0.4);
    EXPECT_GE (changes, 2) << "each step reports";
}

} // namespace quirkstave
