/*
 * Drives a piano roll's CC lane with simulated presses, drags and releases, then checks the lane
 * data in the sequence and what the roll shows. Tests that need special handles or LFOs edit a
 * copy of the sequence's lanes, store it with setCCLanes and call syncLanesFromModel before they
 * press, so that the roll's own lanes agree with the model. Positions are given as beats and
 * values and turned into pixels from the current geometry. Time comes from the fixture's now,
 * which the tests move on by hand.
 */
#include "gui/roll/PianoRollEditor.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace quirkstave;

namespace
{
using Mods = juce::ModifierKeys;

/** A roll showing one CC lane in its open expression panel, pressed through its handlers. */
struct CcLaneFixture : test::RollFixture
{
    // Set once the constructor has added the lane. Lookups compare this id and do not rely on the
    // lane's position in the list.
    int laneId = -1;
    // Milliseconds, as the lane's msCounter reports them. It stands still unless a test advances
    // it, so the test decides whether two events fall within 17 ms of each other.
    juce::uint32 now = 1000;

    CcLaneFixture ()
    {
        roll.setExpressionPanelOpen (true);
        // The lane goes into the sequence first and is synced into the roll before the panel is
        // asked to show it by id.
        laneId = sequence.addCCLane (74, "Brightness", -1);
        roll.syncLanesFromModel ();
        roll.lanePanel.showCcLane (laneId);
        // The lambda reads the member through this, so a later change of now takes effect at once.
        roll.ccLane.msCounter = [this] { return now; };
        paintOnce ();
    }
    juce::Rectangle<float> area () const { return expressionLaneBounds (roll.rollView); }
    // Reads the sequence and not the roll's view, so a drag that changed only the display would
    // fail the checks. If the lane is gone the list is empty.
    std::vector<AutomationPoint> points () const
    {
        for (const auto& lane : sequence.getCCLanesCopy ())
            if (lane.id == laneId)
                return lane.CCP;
        return {};
    }
    // Replaces the lane's points, each with default handles. LFOs already on the lane are left as
    // they are, so their point indices must suit the new list. Callers pass the points in
    // ascending beat order.
    void setPoints (std::vector<std::pair<double, double>> tv)
    {
        auto lanes = sequence.getCCLanesCopy ();
        for (auto& lane : lanes)
            if (lane.id == laneId)
            {
                lane.CCP.clear ();
                for (const auto& [t, v] : tv)
                {
                    AutomationPoint p;
                    p.t = t;
                    p.v = v;
                    lane.CCP.push_back (p);
                }
            }
        sequence.setCCLanes (lanes);
        // Brings the roll's own lanes, the ones getLanes returns, in line with the sequence before
        // the next press.
        roll.syncLanesFromModel ();
    }
    // Pixel position of a beat and a value from 0 to 1, worked out afresh from the current
    // geometry on each call.
    juce::Point<float> at (double beat, double value) const
    {
        return {roll.getGeometry ().beatToX (beat), expressionYFromValue (value, area ())};
    }
    // Returned by reference, so a test can set the selection directly instead of clicking for it.
    auto& marks () { return roll.lanePanel.state ().ccMarks; }
};
} // namespace

TEST_F (CcLaneFixture, APressAddsASnappedPointThatTheDragCarries)
{
    ASSERT_GT (area ().getHeight (), 10.0f);
    test::PointerDriver pointer (roll);
    const auto undos = sequence.getUndoPushCount ();
    const float h = area ().getHeight ();
    // The value grid depends on the lane's height: 200 px gives steps of 0.1, while anything under
    // 180 px gives 0.25.
    const double step = h >= 300.0f ? 0.05 : h >= 180.0f ? 0.1 : 0.25;

    pointer.press (at (2.3, 0.43));
    ASSERT_EQ (points ().size (), 1u);
    EXPECT_DOUBLE_EQ (points ()[0].t, roll.snapBeatToGrid (2.3, false));
    // A snapped value divided by the step is a whole number. With a step of 0.25, the press at
    // 0.43 is 1.72 steps, rounded to 2, so the point lands on 0.5.
    EXPECT_NEAR (points ()[0].v / step, std::round (points ()[0].v / step), 1e-6) << "SNAP rounds the value";
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);

    // The drag carries it; the model hears of every event, however close they come.
    pointer.dragTo (at (4.1, 0.9));
    EXPECT_DOUBLE_EQ (points ()[0].t, roll.snapBeatToGrid (4.1, false));
    now += 5;
    pointer.dragTo (at (5.1, 0.9));
    EXPECT_EQ (roll.ccLane.publishes, 2) << "the second event came within 17 ms";
    EXPECT_DOUBLE_EQ (points ()[0].t, roll.snapBeatToGrid (5.1, false));
    now += 5;
    pointer.release (at (5.1, 0.9));
    EXPECT_DOUBLE_EQ (points ()[0].t, roll.snapBeatToGrid (5.1, false));
    // With a step of 0.25, 0.9 is 3.6 steps and rounds to 4, so 1.0 is expected. The tolerance is
    // half a step, which still rejects the next grid value.
    EXPECT_NEAR (points ()[0].v, juce::jmin (1.0, std::round (0.9 / step) * step), 0.5 * step);
    EXPECT_NEAR (points ()[0].v / step, std::round (points ()[0].v / step), 1e-6);

    // With Alt the value is the pointer's as it is.
    roll.lanePanel.state ().laneSnap = false;
    pointer.press (at (8.0, 0.37), Mods (Mods::leftButtonModifier | Mods::altModifier));
    pointer.release (at (8.0, 0.37));
    // The new point lies after the one left near beat 5, so it takes index 1.
    ASSERT_EQ (points ().size (), 2u);
    EXPECT_NEAR (points ()[1].v, 0.37, 0.02);
}

TEST_F (CcLaneFixture, APointStopsAtItsNeighboursAndASelectionMovesTogether)
{
    roll.lanePanel.state ().laneSnap = false;
    setPoints ({{1.0, 0.2}, {2.0, 0.4}, {3.0, 0.6}, {6.0, 0.8}});
    test::PointerDriver pointer (roll);

    // The second point dragged past the third stops 0.001 before it.
    pointer.gesture (at (2.0, 0.4), at (5.0, 0.4));
    EXPECT_NEAR (points ()[1].t, 2.999, 1e-6);

    // Points 0 and 1 selected (Shift adds): dragged right they cannot pass point 2.
    pointer.press (at (1.0, 0.2));
    pointer.release (at (1.0, 0.2));
    // The first drag left this point at 2.999, so it is pressed there and not at 2.0.
    pointer.press (at (2.999, 0.4), Mods (Mods::leftButtonModifier | Mods::shiftModifier));
    pointer.release (at (2.999, 0.4));
    ASSERT_EQ (marks ().selected, (std::set<int>{0, 1}));
    const auto undos = sequence.getUndoPushCount ();
    // The drag asks for one beat to the right, which would take point 1 to 3.999. That point
    // already stands 0.001 before point 2 at 3.0, so neither point moves in time, but the value
    // change of about 0.1 still applies to both.
    pointer.gesture (at (1.0, 0.2), at (2.0, 0.3));
    EXPECT_NEAR (points ()[0].t, 1.0, 1e-6) << "held back so the second stays before point 2";
    EXPECT_NEAR (points ()[1].t, 2.999, 1e-6);
    EXPECT_NEAR (points ()[0].v - 0.2, points ()[1].v - 0.4, 1e-6) << "both values moved alike";
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
}

TEST_F (CcLaneFixture, RightAndDoublePressesDeleteButNeverTheLastPointAndABoxSelects)
{
    roll.lanePanel.state ().laneSnap = false;
    setPoints ({{1.0, 0.2}, {2.0, 0.4}, {3.0, 0.6}});
    test::PointerDriver pointer (roll);
    pointer.press (at (2.0, 0.4), Mods (Mods::rightButtonModifier));
    pointer.release (at (2.0, 0.4));
    EXPECT_EQ (points ().size (), 2u);
    // The last argument is the click count, so this is a double press on the point at beat 3, now
    // at index 1.
    pointer.press (at (3.0, 0.6), {}, 2);
    pointer.release (at (3.0, 0.6));
    ASSERT_EQ (points ().size (), 1u);
    pointer.press (at (1.0, 0.2), Mods (Mods::rightButtonModifier));
    pointer.release (at (1.0, 0.2));
    EXPECT_EQ (points ().size (), 1u) << "a lane keeps its last point";

    setPoints ({{1.0, 0.2}, {2.0, 0.4}, {3.0, 0.6}, {4.0, 0.8}});
    // The box spans beats 1.5 to 3.5 and values 0.95 down to 0.05. It takes in the points at beats
    // 2 and 3, indices 1 and 2, and leaves out those at 1 and 4.
    pointer.gesture (at (1.5, 0.95), at (3.5, 0.05), Mods (Mods::leftButtonModifier | Mods::ctrlModifier));
    EXPECT_EQ (marks ().selected, (std::set<int>{1, 2}));
    EXPECT_EQ (marks ().selectedOwner, laneId);
    EXPECT_EQ (points ().size (), 4u) << "the box added nothing";
}

TEST_F (CcLaneFixture, AltPullsHandlesOutOfAPointBendsASegmentAndTakesHandlesOff)
{
    roll.lanePanel.state ().laneSnap = false;
    setPoints ({{2.0, 0.2}, {6.0, 0.6}});
    test::PointerDriver pointer (roll);
    const auto altDown = Mods (Mods::leftButtonModifier | Mods::altModifier);

    // A fresh handle waits for 8 px; pulled to the left of its point it is the in-handle, the
    // out-handle mirrors it.
    const auto undos = sequence.getUndoPushCount ();
    const auto second = at (6.0, 0.6);
    pointer.press (second, altDown);
    pointer.dragTo (second + juce::Point<float> (-5.0f, 0.0f));
    EXPECT_DOUBLE_EQ (points ()[1].hix, 0.0) << "under 8 px nothing moves";
    // Screen y grows downwards, so 10 px up raises the value: hiy comes out positive and the
    // mirrored hoy negative. The pull is about 41 px long, well over the 8 px wait.
    pointer.dragTo (second + juce::Point<float> (-40.0f, -10.0f));
    pointer.release (second + juce::Point<float> (-40.0f, -10.0f));
    auto p = points ()[1];
    EXPECT_LT (p.hix, 0.0);
    EXPECT_GT (p.hiy, 0.0);
    EXPECT_DOUBLE_EQ (p.hox, -p.hix);
    EXPECT_NEAR (p.hoy, -p.hiy, 1e-9);
    EXPECT_FALSE (p.broken);
    // The press, both drags and the release together make one undo step.
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);

    // Alt near the segment bends it through the pointer.
    const double mid = 4.0;
    // Fresh points drop the handles pulled above, so the segment is straight again and passes
    // through its midpoint at beat 4.0, value 0.4.
    setPoints ({{2.0, 0.2}, {6.0, 0.6}});
    const auto curve = at (mid, 0.4);
    pointer.press (curve, altDown);
    pointer.dragTo (at (3.0, 0.9));
    pointer.release (at (3.0, 0.9));
    p = points ()[0];
    // Both tips go to the pointer's beat of 3.0: the out-handle is 3.0 - 2.0 = 1.0 and the
    // in-handle 3.0 - 6.0 = -3.0. The out-handle's value is 0.9 - 0.2 = 0.7.
    EXPECT_NEAR (p.hox, 1.0, 0.05) << "a quarter of the segment";
    EXPECT_NEAR (p.hoy, 0.7, 0.05);
    EXPECT_NEAR (points ()[1].hix, -3.0, 0.05);
    // The bend leaves both ends selected. The next press relies on that, since it takes handles
    // off a selected point.
    EXPECT_EQ (marks ().selected, (std::set<int>{0, 1}));

    // Alt on a selected point with handles takes them off.
    pointer.press (at (2.0, 0.2), altDown);
    // Released with no drag in between, so the press counts as a click and not as the pull of a
    // handle.
    pointer.release (at (2.0, 0.2));
    p = points ()[0];
    EXPECT_EQ (p.hox, 0.0);
    EXPECT_EQ (p.hoy, 0.0);
}

TEST_F (CcLaneFixture, AHandlePulledFarPastTheLaneKeepsBothTipsInsideTheValueRange)
{
    roll.lanePanel.state ().laneSnap = false;
    setPoints ({{2.0, 0.2}, {6.0, 0.6}});
    test::PointerDriver pointer (roll);
    const auto point = at (6.0, 0.6);
    // Four lane heights up is far beyond the value range, so the pulled tip and its mirror both
    // have to be limited.
    const auto far = point + juce::Point<float> (-40.0f, -4.0f * area ().getHeight ());
    pointer.press (point, Mods (Mods::leftButtonModifier | Mods::altModifier));
    pointer.dragTo (far);
    pointer.release (far);
    const auto p = points ()[1];
    EXPECT_LT (p.hix, 0.0);
    // From a point at 0.6 there is 1.0 - 0.6 = 0.4 of room above and 0.6 below. Each tip is
    // limited on its own side, which leaves the two with different sizes.
    EXPECT_DOUBLE_EQ (p.hiy, 0.4) << "the pulled tip stops at the top";
    EXPECT_DOUBLE_EQ (p.hoy, -0.6) << "the mirrored tip stops at the bottom";
    EXPECT_TRUE (p.broken) << "cut off unevenly, the two no longer mirror each other";
}

TEST_F (CcLaneFixture, DraggingAnLfosAnchorRendersItAgainOverItsNewSpan)
{
    roll.lanePanel.state ().laneSnap = false;
    setPoints ({{1.0, 0.5}, {3.0, 0.5}, {6.0, 0.5}});
    auto lanes = sequence.getCCLanesCopy ();
    for (auto& lane : lanes)
        if (lane.id == laneId)
        {
            LaneLfo lfo;
            // ai0 and ai1 are indices into the lane's points, and t0 and t1 are the beats of those
            // points. The two must agree: index 0 is at 1.0 and index 1 at 3.0.
            lfo.t0 = 1.0, lfo.t1 = 3.0, lfo.ai0 = 0, lfo.ai1 = 1;
            lfo.CSP = {{0.0, 0.0}, {0.25, 1.0}, {0.75, -1.0}, {1.0, 0.0}};
            lfo.CGP = {{1.0, 0.5}, {3.0, 0.5}}; // drawn once; the drag renders it again
            lane.CCLFO.push_back (lfo);
            LaneLfo never = lfo;
            // An empty CGP stands for an LFO that has not been drawn, and the drag must leave it
            // empty.
            never.CGP.clear ();
            lane.CCLFO.push_back (never);
        }
    sequence.setCCLanes (lanes);
    roll.syncLanesFromModel ();

    test::PointerDriver pointer (roll);
    // The drag ends at 5.0, short of the next point at 6.0, so no neighbour holds it back.
    pointer.gesture (at (3.0, 0.5), at (5.0, 0.5));
    for (const auto& lane : sequence.getCCLanesCopy ())
        if (lane.id == laneId)
        {
            ASSERT_EQ (lane.CCLFO.size (), 2u);
            const auto& drawn = lane.CCLFO[0].CGP;
            ASSERT_GT (drawn.size (), 2u);
            EXPECT_NEAR (drawn.front ().t, 1.0, 1e-9);
            EXPECT_NEAR (drawn.back ().t, lane.CCLFO[0].t1, 1e-9) << "it ends on the moved anchor";
            EXPECT_NEAR (lane.CCLFO[0].t1, 5.0, 0.05);
            // The lane is flat at 0.5, so the lowest and highest drawn values show the wave alone.
            const auto [low, high] = std::minmax_element (drawn.begin (), drawn.end (),
                                                          [] (const auto& a, const auto& b) { return a.v < b.v; });
            EXPECT_LT (low->v, 0.45) << "a wave about the lane's 0.5";
            EXPECT_GT (high->v, 0.55);
            EXPECT_TRUE (lane.CCLFO[1].CGP.empty ()) << "an LFO never drawn stays undrawn";
        }
}

// A bend of the segment under a drawn LFO, and a handle pulled on its anchor, draw the LFO again
// about the bent curve while the drag goes on, not only at the next point drag.
TEST_F (CcLaneFixture, BendingTheCurveUnderAnLfoDrawsTheLfoAgainOverIt)
{
    roll.lanePanel.state ().laneSnap = false;
    test::PointerDriver pointer (roll);
    const auto altDown = Mods (Mods::leftButtonModifier | Mods::altModifier);
    struct Case
    {
        const char* name;
        bool segment;
    } const cases[] = {{"segment bend", true}, {"handle pulled", false}};
    for (const auto& c : cases)
    {
        // Each round starts again from flat points, so the bend made in the round before does not
        // count.
        setPoints ({{1.0, 0.5}, {3.0, 0.5}, {6.0, 0.5}});
        auto lanes = sequence.getCCLanesCopy ();
        for (auto& lane : lanes)
            if (lane.id == laneId)
            {
                LaneLfo lfo;
                lfo.t0 = 1.0, lfo.t1 = 3.0, lfo.ai0 = 0, lfo.ai1 = 1, lfo.v0 = lfo.v1 = 0.5;
                lfo.CSP = {{0.0, 0.0}, {0.25, 1.0}, {0.75, -1.0}, {1.0, 0.0}};
                lfo.CGP = {{1.0, 0.5}, {3.0, 0.5}}; // drawn once, about the flat lane
                lane.CCLFO = {lfo};
            }
        sequence.setCCLanes (lanes);
        roll.syncLanesFromModel ();
        // Either halfway along the segment from 1.0 to 3.0, clear of both points, or right on the
        // LFO's first anchor.
        const auto from = c.segment ? at (2.0, 0.5) : at (1.0, 0.5);
        pointer.press (from, altDown);
        // Steps of 20 ms keep the events more than 17 ms apart, since midway reads the roll's view
        // and not the model.
        now += 20;
        pointer.dragTo (at (1.5, 0.95));
        now += 20;
        pointer.dragTo (at (2.0, 0.95));
        // Averages the drawn LFO over the middle beat of its span. The wave swings to both sides,
        // so the mean mostly follows the curve beneath it. With nothing drawn there the result is
        // 0.5, the flat value, and the check below fails.
        const auto midway = [this]
        {
            double sum = 0.0;
            int n = 0;
            for (const auto& lane : roll.getLanes ())
                if (lane.id == laneId && ! lane.CCLFO.empty ())
                    for (const auto& q : lane.CCLFO[0].CGP)
                        if (q.t > 1.5 && q.t < 2.5)
                            sum += q.v, ++n;
            return n > 0 ? sum / n : 0.5;
        };
        EXPECT_GT (midway (), 0.55) << c.name << ": drawn again before the release";
        pointer.release (at (2.0, 0.95));
        for (const auto& lane : sequence.getCCLanesCopy ())
            if (lane.id == laneId)
            {
                ASSERT_EQ (lane.CCLFO.size (), 1u);
                // The curve set above had two points, so a longer one shows that the redrawn LFO
                // reached the sequence as well.
                EXPECT_GT (lane.CCLFO[0].CGP.size (), 2u) << c.name;
            }
    }
}

TEST_F (CcLaneFixture, HoldingAHandleTipRelinksOrBreaksItsPointAndTheLaneShowsTheRing)
{
    roll.lanePanel.state ().laneSnap = false;
    // Clicks and the timer read the fixture's clock, so a test can run a hold by setting now and
    // calling timerCallback, with no waiting.
    roll.clicks.msCounter = roll.tick.msCounter = [this] { return now; };
    struct Case
    {
        const char* name;
        // brokenBefore is the point's state at the press; inSide picks the in-handle as the one
        // held, otherwise the out-handle.
        bool brokenBefore, inSide;
    };
    const Case cases[] = {{"broken, in-handle held", true, true},
                          {"broken, out-handle held", true, false},
                          {"linked, out-handle held", false, false}};
    for (const auto& c : cases)
    {
        setPoints ({{2.0, 0.3}, {6.0, 0.5}, {10.0, 0.3}});
        auto lanes = sequence.getCCLanesCopy ();
        for (auto& lane : lanes)
            if (lane.id == laneId)
            {
                auto& q = lane.CCP[1];
                // The two handles differ in length, so a relink shows: mirroring has to change the
                // one that is not held.
                q.hix = -1.0, q.hiy = 0.1, q.hox = 1.5, q.hoy = 0.3, q.broken = c.brokenBefore;
            }
        sequence.setCCLanes (lanes);
        roll.syncLanesFromModel ();
        marks ().selectedOwner = laneId;
        // Set directly, because the tips of an unselected point take no press.
        marks ().selected = {1};
        const auto before = points ()[1];
        const auto& g = roll.getGeometry ();
        const float h = area ().getHeight ();
        // The tip's offset in pixels: beats times pixelsPerBeat across, and value times h / 1.1
        // upwards, since the lane's height covers 1.1 in value. The minus turns a rise in value
        // into a smaller y.
        const auto tip = at (6.0, 0.5)
                         + juce::Point<float> ((float) (c.inSide ? before.hix : before.hox) * g.pixelsPerBeat (),
                                               -(float) (c.inSide ? before.hiy : before.hoy) * h / 1.1f);
        test::PointerDriver pointer (roll);
        const auto undos = sequence.getUndoPushCount ();
        now += 1000;
        const auto start = now;
        pointer.press (tip);
        ASSERT_EQ (roll.rollView.hold.action, (int) HoldRing::ccLanePoint) << c.name;
        // A move of 1 px across and 2 px down is small enough to leave the hold running and the
        // handle where it was.
        pointer.dragTo (tip.translated (1.0f, 2.0f));

        // While it waits, the ring grows around the held tip (drawn on the real clock).
        roll.rollView.hold.startMs = juce::Time::getMillisecondCounter () - 350;
        const auto image = paintOnce ();
        test::writePng (image, juce::String ("cc-lane-hold-ring-") + (c.inSide ? "in" : "out"));
        const float radius = 6.0f * g.uiScale + 3.8f;
        const auto onRing = image.getPixelAt ((int) std::round (tip.x + radius), (int) std::round (tip.y));
        EXPECT_GT (onRing.getRed () - onRing.getBlue (), 80) << c.name << ": orange a quarter turn round";
        // Back to the fixture's clock before the timer runs. With a start taken from the real
        // clock, the time elapsed up to now would be meaningless.
        roll.rollView.hold.startMs = start;

        // The button is still down 420 ms after the press, and this tick fires the hold.
        now = start + 420;
        roll.timerCallback ();
        const auto held = points ()[1];
        EXPECT_EQ (held.broken, ! c.brokenBefore) << c.name;
        if (c.brokenBefore)
        {
            // A relink keeps the held side and mirrors it onto the other: with out at (1.5, 0.3),
            // in goes from (-1.0, 0.1) to (-1.5, -0.3). The limit below is 0.5 either way because
            // the point itself stands at 0.5.
            const double keptX = c.inSide ? before.hix : before.hox, keptY = c.inSide ? before.hiy : before.hoy;
            EXPECT_DOUBLE_EQ (c.inSide ? held.hix : held.hox, keptX) << c.name;
            EXPECT_DOUBLE_EQ (c.inSide ? held.hox : held.hix, -keptX) << c.name;
            // The mirrored tip is kept inside the value range.
            EXPECT_DOUBLE_EQ (c.inSide ? held.hoy : held.hiy, juce::jlimit (-0.5, 0.5, -keptY)) << c.name;
        }
        else
            EXPECT_EQ (std::tie (held.hix, held.hiy, held.hox, held.hoy),
                       std::tie (before.hix, before.hiy, before.hox, before.hoy))
                << c.name;
        EXPECT_EQ (roll.rollView.hold.action, (int) HoldRing::ccLanePoint) << c.name << ": kept, fired";
        EXPECT_TRUE (roll.rollView.hold.armed) << c.name << ": used up";

        pointer.release (tip.translated (1.0f, 2.0f));
        // The action outlives the firing and is cleared by the release.
        EXPECT_EQ (roll.rollView.hold.action, (int) HoldRing::none) << c.name;
        EXPECT_EQ (sequence.getUndoPushCount (), undos + 1) << c.name;
    }
}

TEST_F (CcLaneFixture, DeletedAndAddedPointsLeaveEveryLaneLfoOnItsOwnPoints)
{
    roll.lanePanel.state ().laneSnap = false;
    test::PointerDriver pointer (roll);
    auto withLfos = [this]
    {
        setPoints ({{1.0, 0.5}, {3.0, 0.5}, {6.0, 0.5}, {8.0, 0.5}});
        auto lanes = sequence.getCCLanesCopy ();
        for (auto& lane : lanes)
            if (lane.id == laneId)
            {
                lane.CCLFO.clear ();
                // The two LFOs share point 2: one covers beats 3 to 6, the other beats 6 to 8.
                for (const auto& [a, b] : {std::pair{1, 2}, std::pair{2, 3}})
                {
                    LaneLfo lfo;
                    lfo.ai0 = a, lfo.ai1 = b;
                    lfo.t0 = lane.CCP[(size_t) a].t, lfo.t1 = lane.CCP[(size_t) b].t;
                    lane.CCLFO.push_back (lfo);
                }
            }
        sequence.setCCLanes (lanes);
        roll.syncLanesFromModel ();
    };
    // Reads the sequence afresh and returns a copy, so a result taken before an edit does not
    // follow it.
    auto lane = [this]
    {
        for (const auto& l : sequence.getCCLanesCopy ())
            if (l.id == laneId)
                return l;
        return CCAutomationLane ();
    };
    // Checks that each LFO's indices still lead to points at its stored beats; an index left
    // unmoved after an edit would give another beat. A failed ASSERT leaves only this lambda, so
    // the test itself goes on.
    auto expectOnTheirPoints = [&] (const char* what, size_t lfos)
    {
        const auto l = lane ();
        ASSERT_EQ (l.CCLFO.size (), lfos) << what;
        for (const auto& lfo : l.CCLFO)
        {
            ASSERT_TRUE (lfo.ai0 >= 0 && lfo.ai1 < (int) l.CCP.size ()) << what;
            EXPECT_DOUBLE_EQ (l.CCP[(size_t) lfo.ai0].t, lfo.t0) << what;
            EXPECT_DOUBLE_EQ (l.CCP[(size_t) lfo.ai1].t, lfo.t1) << what;
        }
    };

    // A right press on the point at beat 3: the LFO that starts there goes, the other moves down.
    withLfos ();
    pointer.press (at (3.0, 0.5), Mods (Mods::rightButtonModifier));
    pointer.release (at (3.0, 0.5));
    // The remaining LFO was on points 2 and 3 and must now be on 1 and 2, still at beats 6 and 8.
    expectOnTheirPoints ("right press", 1);

    // The point menu's Delete of the first two points.
    withLfos ();
    // Result 1 is Delete, and the second argument gives the lane and the indices to remove. The
    // LFO that starts on point 1 goes with it, and the other moves from points 2 and 3 to 0 and 1.
    roll.laneMenus.handleCcPointMenuResult (1, {laneId, {0, 1}});
    expectOnTheirPoints ("menu delete", 1);
    pointer.gesture (at (8.0, 0.5), at (9.0, 0.5));
    EXPECT_NEAR (lane ().CCLFO[0].t1, 9.0, 0.05) << "the LFO still follows its end point";

    // A point added at a point's beat goes before it; the LFOs keep their points.
    withLfos ();
    // The press is 0.4 in value above the point at the same beat, clear of it and of the flat
    // curve, so it adds a point and does not grab one.
    pointer.press (at (6.0, 0.9));
    pointer.release (at (6.0, 0.9));
    const auto l = lane ();
    ASSERT_EQ (l.CCP.size (), 5u);
    EXPECT_NEAR (l.CCP[2].v, 0.9, 0.05) << "the new point";
    EXPECT_DOUBLE_EQ (l.CCP[3].v, 0.5);
    // The index pairs 1, 2 and 2, 3 must become 1, 3 and 3, 4. Were the second LFO's end left at
    // 3, it would lead to a point at beat 6 instead of 8.
    expectOnTheirPoints ("added", 2);
}

// The lane's hover names what a press there takes, with the press's reaches: a selected point's
// handle tip, then a point within 10 px, then the curve within 12 px; elsewhere the lane's hint.
TEST_F (CcLaneFixture, TheHoverNamesTheHandleTipPointOrCurveThatAPressTakes)
{
    roll.lanePanel.state ().laneSnap = false;
    setPoints ({{2.0, 0.2}, {6.0, 0.6}, {10.0, 0.3}});
    auto lanes = sequence.getCCLanesCopy ();
    for (auto& lane : lanes)
        if (lane.id == laneId)
            for (auto* q : {&lane.CCP[0], &lane.CCP[1]})
                q->hix = -1.0, q->hiy = -0.1, q->hox = 1.0, q->hoy = 0.1;
    sequence.setCCLanes (lanes);
    roll.syncLanesFromModel ();
    marks ().selectedOwner = laneId;
    // Point 0 has the same handles but is not selected, which the hover after the table depends
    // on.
    marks ().selected = {1};
    const float ppb = roll.getGeometry ().pixelsPerBeat (), lift = 0.1f * area ().getHeight () / 1.1f;
    // A tip lies one beat from its point, so more than 20 px to the beat keeps it clear of the
    // point's 10 px reach.
    ASSERT_GT (ppb, 20.0f);
    // One beat to the right and 0.1 in value up, which is the out-handle given to points 0 and 1
    // above.
    const auto tipOf = [&] (double beat, double value) { return at (beat, value) + juce::Point<float> (ppb, -lift); };
    // The out-handle of point 1 bends this segment, so its height at beat 8 is asked of the lane
    // and not taken as the straight midpoint, 0.45.
    double curveAt8 = 0.0;
    for (const auto& lane : sequence.getCCLanesCopy ())
        if (lane.id == laneId)
            curveAt8 = lane.valueAt (8.0);

    const juce::String handle = "Drag: mirrored handle  |  Alt+Drag: independent handle  |  Alt+Click: remove it";
    const juce::String point = "Drag to move  |  Alt+Click: bezier handles  |  RClick: menu";
    const juce::String segment =
        "Segment  |  Alt+Drag: Bend curve  |  Alt+Click: clear its handles  |  RClick: Add LFO  |  Click: Add point";
    const auto pointing = juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
    const auto grab = juce::MouseCursor (juce::MouseCursor::DraggingHandCursor);
    struct Case
    {
        const char* name;
        juce::Point<float> at;
        juce::String hint; // empty: the lane body's own hint
        // Null in the row without a hint, where the loop does not read it.
        const juce::MouseCursor* cursor;
    } cases[] = {
        {"the selected point's out-tip", tipOf (6.0, 0.6) + juce::Point<float> (3.0f, 0.0f), handle, &pointing},
        {"9 px from a point", at (6.0, 0.6) + juce::Point<float> (6.0f, 6.7f), point, &grab},
        {"11 px under the last point, on its beat", at (10.0, 0.3) + juce::Point<float> (0.0f, 11.0f), segment, &grab},
        {"on the bent curve", at (8.0, curveAt8) + juce::Point<float> (0.0f, 5.0f), segment, &grab},
        {"off the curve", at (8.0, curveAt8) + juce::Point<float> (0.0f, 30.0f), {}, nullptr},
    };
    test::PointerDriver pointer (roll);
    // The reaches decide the rows: offsets of 6 and 6.7 px make about 9 px, within a point's 10,
    // while 11 px misses the point but is within the curve's 12.
    for (const auto& c : cases)
    {
        roll.mouseMove (pointer.event (c.at, {}, false));
        if (c.hint.isEmpty ())
        {
            EXPECT_TRUE (roll.gestures.contextHint.startsWith ("Pan / X (CC10)  |  Click: Add point  |  ")) << c.name;
            EXPECT_FALSE (roll.getMouseCursor () == grab) << c.name;
            EXPECT_FALSE (roll.getMouseCursor () == pointing) << c.name;
        }
        else
        {
            EXPECT_EQ (roll.gestures.contextHint, c.hint) << c.name;
            EXPECT_TRUE (roll.getMouseCursor () == *c.cursor) << c.name;
        }
    }

    roll.mouseMove (pointer.event (tipOf (2.0, 0.2), {}, false));
    EXPECT_NE (roll.gestures.contextHint, handle) << "an unselected point's tip takes no press";

    // What the hints said is what the presses do: the tip's drag pulls the handle, the press under
    // the last point adds one.
    const auto tip = cases[0].at;
    // The 20 px pull takes hox from 1.0 past 1.2. The count stays at 3, so the press took the tip
    // and added no point.
    pointer.gesture (tip, tip + juce::Point<float> (20.0f, 0.0f));
    EXPECT_GT (points ()[1].hox, 1.2);
    EXPECT_EQ (points ().size (), 3u);
    pointer.press (cases[3].at);
    pointer.release (cases[3].at);
    EXPECT_EQ (points ().size (), 4u);
}

TEST_F (CcLaneFixture, ADraggedPointReachesTheModelAtEveryEvent)
{
    roll.lanePanel.state ().laneSnap = false;
    // The second point is far off at beat 8, so the drag to 3.0 is not held back by it.
    setPoints ({{1.0, 0.5}, {8.0, 0.5}});
    test::PointerDriver pointer (roll);
    pointer.press (at (1.0, 0.5));
    pointer.dragTo (at (2.0, 0.5));
    now += 5;
    pointer.dragTo (at (3.0, 0.5));
    // Playback reads the model: the point is where the last event put it, whatever the view's pace.
    EXPECT_NEAR (points ()[0].t, 3.0, 0.02) << "the second event within 17 ms still edits the lane";
    now += 5;
    pointer.release (at (3.0, 0.5));
}

// A middle press off every point is no left press: it adds nothing to the lane.
TEST_F (CcLaneFixture, AMiddlePressOffThePointsAddsNoPoint)
{
    setPoints ({{1.0, 0.2}, {6.0, 0.8}});
    test::PointerDriver pointer (roll);
    const auto undos = sequence.getUndoPushCount ();
    pointer.press (at (3.0, 0.9), Mods (Mods::middleButtonModifier));
    pointer.release (at (3.0, 0.9));
    EXPECT_EQ (points ().size (), 2u);
    // A press that changes nothing must not push an undo step either.
    EXPECT_EQ (sequence.getUndoPushCount (), undos);
}

// A dense lane thins its dots, but a dragged point's neighbours are marked with it: they are drawn
// with their handles.
TEST_F (CcLaneFixture, ADenseLanesDraggedPointShowsItsNeighboursHandles)
{
    // 500 points 2 px apart: about twice what the lane's width keeps, so every other dot is left out.
    const auto& g = roll.getGeometry ();
    // The step is 2 px expressed in beats, so the 500 points cover about 1000 px, starting 20 px
    // inside the lane's left edge.
    const double ppb = g.pixelsPerBeat (), origin = g.xToBeat (area ().getX () + 20.0f), step = 2.0 / ppb;
    std::vector<std::pair<double, double>> tv;
    for (int j = 0; j < 500; ++j)
        tv.emplace_back (origin + j * step, 0.3);
    setPoints (tv);
    // A stride of 1 would draw every dot, and the test would then say nothing about a thinned
    // lane.
    ASSERT_GT (ccDotStride (500, area ().getWidth ()), 1);
    auto lanes = sequence.getCCLanesCopy ();
    for (auto& lane : lanes)
        if (lane.id == laneId)
        {
            lane.CCP[249].hix = -1.0, lane.CCP[249].hiy = 0.5; // up to the left
            lane.CCP[251].hox = 1.0, lane.CCP[251].hoy = 0.5;  // up to the right
        }
    sequence.setCCLanes (lanes);
    roll.syncLanesFromModel ();
    const auto before = paintOnce ();
    // A handle value of 0.5 in pixels, with the lane's height covering 1.1 in value; negative
    // because up is a smaller y.
    const auto up = juce::Point<float> (0.0f, -area ().getHeight () * 0.5f / 1.1f);
    const juce::Point<float> tips[] = {at (tv[249].first, 0.3) + juce::Point<float> ((float) -ppb, 0.0f) + up,
                                       at (tv[251].first, 0.3) + juce::Point<float> ((float) ppb, 0.0f) + up};

    test::PointerDriver pointer (roll);
    pointer.press (at (tv[250].first, 0.3));
    // Straight up by 2 px, so the point counts as dragged while its beat and both neighbours stay
    // where they were.
    pointer.dragTo (at (tv[250].first, 0.3) + juce::Point<float> (0.0f, -2.0f));
    ASSERT_TRUE (marks ().isDragged (laneId, 250));
    // Painted before the release, while point 250 is still marked as dragged.
    const auto during = paintOnce ();
    pointer.release ();
    for (const auto& tip : tips)
    {
        // Counts the pixels that differ in the 5 by 5 square around where the tip should be.
        // Comparing the two paintings avoids any reliance on the handle's colour.
        int changed = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                changed += before.getPixelAt ((int) tip.x + dx, (int) tip.y + dy)
                           != during.getPixelAt ((int) tip.x + dx, (int) tip.y + dy);
        EXPECT_GT (changed, 3) << tip.x << "," << tip.y;
    }
}
