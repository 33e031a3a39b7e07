/*
 * Hands made-up mouse events straight to a CurvePad's handlers, then checks its points, its
 * evaluated curve and what it publishes. Positions start from the pad's own pixelOf and
 * bendHandle, so the gestures follow its layout. A press has to come before the drags that belong
 * to it, because it settles what they move. Where the outgoing curve matters, a small fixture
 * keeps a copy of each one published.
 */
#include "gui/voice/CurvePad.h"
#include "tests/gui/kit/UiTestSupport.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{

// The press position and time are those of the event itself, so a drag event made here reports no
// distance from its start; the pad has to remember the press from the mouseDown before it. The
// click count stays 1 even for events given to mouseDoubleClick.
juce::MouseEvent at (CurvePad& pad, juce::Point<float> p,
                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    auto source = juce::Desktop::getInstance ().getMainMouseSource ();
    const auto now = juce::Time::getCurrentTime ();
    return juce::MouseEvent (source, p, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &pad, &pad, now, p, now, 1, false);
}

struct Pad
{
    CurvePad pad;
    std::vector<std::array<float, 33>> published;
    Pad ()
    {
        pad.setSize (208, 208);
        pad.onCurveChanged = [this] (const float* v, int n)
        {
            // A failed ASSERT returns from the lambda, so the fixed copy below never reads past a
            // shorter array. Sample i lies at x = i / 32: index 16 is the middle, 32 the right
            // end.
            ASSERT_EQ (n, 33);
            std::array<float, 33> copy{};
            std::copy (v, v + 33, copy.begin ());
            published.push_back (copy);
        };
    }
};

TEST (CurvePad, EvaluatesBendsAndInverts)
{
    CurvePad pad;
    EXPECT_FLOAT_EQ (pad.evaluate (0.3f), 0.3f) << "the identity by default";
    EXPECT_FLOAT_EQ (CurvePad::bendShape (0.5f, 0.0009f), 0.5f) << "a tiny bend is straight";
    EXPECT_FLOAT_EQ (CurvePad::bendShape (0.5f, -0.0009f), 0.5f);
    EXPECT_FLOAT_EQ (CurvePad::bendShape (0.5f, 1.0f), 0.0625f) << "power 4";
    EXPECT_FLOAT_EQ (CurvePad::bendShape (0.5f, -1.0f), 0.9375f);
    // Rises to 0.9 at x 0.5, then falls to 0.3, so 0.6 is crossed twice: at 0.25 and again on the
    // way down. The inverse must settle on the lower x.
    pad.setPoints ({0.0f, 0.25f, 0.5f, 0.75f, 1.0f}, {0.2f, 0.6f, 0.9f, 0.5f, 0.3f});
    EXPECT_FLOAT_EQ (pad.inverse (0.1f), 0.0f) << "at or below evaluate (0)";
    EXPECT_FLOAT_EQ (pad.inverse (0.95f), 1.0f) << "above the maximum";
    EXPECT_NEAR (pad.inverse (0.6f), 0.25f, 0.01f) << "the first crossing of a rise and fall";
}

TEST (CurvePad, AClickOnEmptySpaceMovesTheNearestPointWithinItsLimits)
{
    Pad p;
    auto& pad = p.pad;
    // Near the second point but farther than 9 px, away from handles and gates: it moves with snapping.
    const auto second = pad.pixelOf (0.25f, 0.25f);
    pad.mouseDown (at (pad, second.translated (12.0f, -30.0f)));
    ASSERT_FALSE (p.published.empty ());
    EXPECT_FLOAT_EQ (pad.getPoints ()[1].x, 0.25f) << "x snaps to eighths";
    EXPECT_GT (pad.getPoints ()[1].y, 0.3f);
    pad.mouseUp (at (pad, {}));
    // The first point moves only vertically.
    const auto first = pad.pixelOf (0.0f, 0.0f);
    pad.mouseDown (at (pad, first));
    pad.mouseDrag (at (pad, first.translated (60.0f, -50.0f)));
    EXPECT_FLOAT_EQ (pad.getPoints ()[0].x, 0.0f);
    EXPECT_GT (pad.getPoints ()[0].y, 0.2f);
    pad.mouseUp (at (pad, {}));
    // A dragged interior point stops 0.02 from its neighbour.
    const auto third = pad.pixelOf (pad.getPoints ()[2].x, pad.getPoints ()[2].y);
    pad.mouseDown (at (pad, third));
    // The pointer asks for x 0.26, only 0.01 from the second point at 0.25, so the limit gives
    // 0.25 + 0.02 = 0.27.
    pad.mouseDrag (at (pad, pad.pixelOf (0.26f, 0.5f)));
    EXPECT_NEAR (pad.getPoints ()[2].x, 0.27f, 1e-5);
    pad.mouseUp (at (pad, {}));
}

TEST (CurvePad, RightClicksDeleteInteriorPointsAndStraightenSegments)
{
    Pad p;
    auto& pad = p.pad;
    const auto right = juce::ModifierKeys::rightButtonModifier;
    pad.mouseDown (at (pad, pad.pixelOf (0.5f, 0.5f), right));
    EXPECT_EQ (pad.getPoints ().size (), 4u);
    pad.mouseDown (at (pad, pad.pixelOf (0.0f, 0.0f), right));
    EXPECT_EQ (pad.getPoints ().size (), 4u) << "the first point is never deleted";
    // Bend the first segment by dragging its handle, then straighten it with a right click.
    const auto handle = pad.bendHandle (0);
    pad.mouseDown (at (pad, handle));
    // Pixel y grows downwards, so this pulls the handle down: 35 / 70 = 0.5, and a positive bend
    // sags below the straight line.
    pad.mouseDrag (at (pad, handle.translated (0.0f, 35.0f)));
    EXPECT_NEAR (pad.getPoints ()[0].bend, 0.5f, 1e-4) << "70 px of travel is one whole bend";
    pad.mouseUp (at (pad, {}));
    pad.mouseDown (at (pad, pad.bendHandle (0), right));
    EXPECT_EQ (pad.getPoints ()[0].bend, 0.0f);
}

TEST (CurvePad, DoubleClicksInsertUpToTwelvePoints)
{
    Pad p;
    auto& pad = p.pad;
    // Five default points plus these seven make twelve; none shares an x with a default point, so
    // the strict order below can hold.
    for (float x : {0.06f, 0.12f, 0.18f, 0.31f, 0.37f, 0.43f, 0.56f})
        pad.mouseDoubleClick (at (pad, pad.pixelOf (x, 0.9f)));
    EXPECT_EQ (pad.getPoints ().size (), 12u);
    for (size_t i = 1; i < pad.getPoints ().size (); ++i)
        EXPECT_LT (pad.getPoints ()[i - 1].x, pad.getPoints ()[i].x) << "kept in order";
    const auto before = p.published.size ();
    pad.mouseDoubleClick (at (pad, pad.pixelOf (0.62f, 0.1f)));
    EXPECT_EQ (pad.getPoints ().size (), 12u) << "a thirteenth point is refused";
    EXPECT_EQ (p.published.size (), before);
}

TEST (CurvePad, StorageAndPresetsPublish)
{
    Pad p;
    std::vector<CurvePoint> empty;
    p.pad.bindStorage (&empty);
    EXPECT_EQ (empty.size (), 5u) << "an empty store takes the pad's points";
    EXPECT_TRUE (p.published.empty ());
    std::vector<CurvePoint> stored{{0.0f, 0.0f, 0.0f}, {1.0f, 0.5f, 0.0f}};
    // A filled store replaces the pad's points and is published at once, unlike the empty one. The
    // pad goes on writing to it, so it must live while bound.
    p.pad.bindStorage (&stored);
    ASSERT_EQ (p.published.size (), 1u);
    EXPECT_FLOAT_EQ (p.published.back ()[32], 0.5f);
    p.pad.setPoints ({0.0f, 0.125f, 0.5f, 0.75f, 1.0f}, {0.0f, 0.0f, 0.58f, 0.88f, 0.97f});
    EXPECT_EQ (stored.size (), 5u) << "a change writes back to the store";
    EXPECT_FLOAT_EQ (p.published.back ()[16], 0.58f);
}

TEST (CurvePad, GateMarkersDragThroughTheirCallback)
{
    Pad p;
    auto& pad = p.pad;
    float gate = 0.5f;
    int marker = -1;
    pad.gateLevel = [&] (int) { return gate; };
    // Writing the level back makes the next gateLevel call return the moved value.
    pad.setGateLevel = [&] (int m, float level)
    {
        marker = m;
        gate = level;
    };
    const auto line = pad.pixelOf (0.6f, 0.5f);
    // Between points and handles, within 5 px of the line.
    pad.mouseDown (at (pad, {pad.pixelOf (0.6f, 0.0f).x, line.y + 3.0f}));
    pad.mouseDrag (at (pad, pad.pixelOf (0.6f, 0.8f)));
    EXPECT_EQ (marker, 0);
    EXPECT_NEAR (gate, 0.8f, 0.01f);
}

} // namespace
} // namespace quirkstave
