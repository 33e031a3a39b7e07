#include "gui/roll/pointer/LfoHitTests.h"
#include "gui/roll/pointer/RollHitTests.h"
#include "gui/tools/generators/LFODialog.h"
#include "model/CurveMath.h"
#include "model/LfoRendering.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollNotesFixture.h"
#include "tests/support/XScreen.h" // lenient X errors: the resize cursors outlive the display of an earlier test
#include "tools/generators/CurveShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

using namespace quirkstave;

namespace
{
using Mods = juce::ModifierKeys;

/** A pitch LFO over the last of three pitch points, rendered, with the given depth curve. */
PitchLfo lastSegmentLfo (AutomationCurve depth)
{
    PitchLfo l;
    l.t0 = 0.5, l.t1 = 1.0, l.ai0 = 1, l.ai1 = 2, l.cy = 4.0, l.dp = 1.0;
    l.DP = std::move (depth);
    l.EP = {{0.0, 1.0}, {1.0, 1.0}};
    l.SP = sineShapePoints ();
    l.GP = renderPitchLfo (l);
    return l;
}

/** A roll showing one bent note (three pitch points) with a pitch LFO over its last segment. */
struct LfoGestureFixture : test::RollNotesFixture
{
    int id = -1;
    test::PointerDriver pointer{roll};

    LfoGestureFixture ()
    {
        test::makeXErrorsLenient ();
        const auto& g = roll.getGeometry ();
        id = add (60, 2.0, 4.0,
                  {{0.0, 0.0, 0, 0, 0, 0, false, false},
                   {0.5, 0.0, 0, 0, 0, 0, false, false},
                   {1.0, 0.0, 0, 0, 0, 0, false, false}});
        roll.setView (0.0f, (float) (g.rowCount () - 72), juce::jmax (1.0f, 48.0f / g.pixelsPerBeat ()), 3.5f);
        sequence.addPitchLfo (id, lastSegmentLfo ({{0.0, 1.0}, {1.0, 1.0}}));
        roll.syncFromModel ();
        paintOnce ();
    }
    PitchLfo lfo () { return note (id).LFO.at (0); }
    LfoGeometry geo () const { return roll.painter.lfoGeometry (); }
    const NoteData& cached () const { return *roll.findCachedNote (id); }
    void edit ()
    {
        roll.rollView.lfo.lfoEditNoteId = id;
        roll.rollView.lfo.lfoEditIndex = 0;
        paintOnce ();
    }
    juce::Point<float> rateHandle ()
    {
        float x, top, bottom;
        EXPECT_TRUE (geo ().lfoHandlePosition (cached (), 0, x, top, bottom));
        return {x, (top + bottom) / 2.0f};
    }
    /** The LFO on the current note dragged by its rate handle (which selects it, edits nothing). */
    void dragTheRateHandle ()
    {
        roll.rollView.focusedNoteId = id;
        paintOnce ();
        const auto from = rateHandle ();
        pointer.gesture (from, from + juce::Point<float> (24.0f, 0.0f));
    }
    /** The LFO Generator open on the edited LFO, whose depth curve has three points at full depth. */
    void openTheWindowOverThreeDepthPoints ()
    {
        sequence.setPitchLfoDepthCurve (id, 0, {{0.0, 1.0}, {0.3125, 1.0}, {1.0, 1.0}});
        roll.syncFromModel ();
        paintOnce ();
        roll.lfoWindow.showLfoDialog (id, 1, 2, {}, 0);
        edit ();
    }
    juce::Point<float> depthPoint (int k)
    {
        float x, y;
        EXPECT_TRUE (geo ().lfoPointPosition (cached (), 0, k, x, y));
        return {x, y};
    }
};
} // namespace

TEST (LfoRules, DepthsPullToWholeSemitonesAndTheSpeedLocksNeverBothGo)
{
    struct Pull
    {
        double in, out;
    };
    for (const auto& c : std::vector<Pull>{{3.1, 3.0}, {2.89, 3.0}, {0.5, 0.5}, {0.95, 1.0}, {2.85, 2.85}, {0.1, 0.1}})
        EXPECT_DOUBLE_EQ (pullToWholeSemitone (c.in), c.out) << c.in;
    // (anchor, start lock clicked, end lock clicked)
    for (const auto& [anchor, start, end] : std::vector<std::array<int, 3>>{{0, 1, 2}, {1, 2, 0}, {2, 1, 0}, {7, 1, 0}})
    {
        EXPECT_EQ (toggledSpeedAnchor (anchor, false), start) << anchor;
        EXPECT_EQ (toggledSpeedAnchor (anchor, true), end) << anchor;
    }
}

TEST_F (LfoGestureFixture, TheEditedLfosControlsAndItsRateHandleNameThemselvesUnderThePointer)
{
    const auto hintAt = [this] (juce::Point<float> at)
    {
        roll.mouseMove (pointer.event (at, {}, false));
        return roll.gestures.hoverHint;
    };
    // Not edited, on the current note: the rate handle tells it can be tapped.
    roll.rollView.focusedNoteId = id;
    paintOnce ();
    EXPECT_EQ (hintAt (rateHandle ()),
               "LFO Speed  |  Drag: cycles (Alt = free)  -  Tap: edit on note  -  Dbl-click: window");
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
    EXPECT_EQ (roll.rollView.lfo.hoveredRateHandleNoteId, id);

    roll.rollView.lfo.speedPanelNoteId = id; // the speed panel with its locks shows
    roll.rollView.lfo.speedPanelIndex = 0;
    edit ();
    const auto& painted = roll.painter.painted;
    struct Case
    {
        juce::Rectangle<float> at;
        const char* hint;
    } cases[] = {
        {painted.speedLockButtonRects[0],
         "Speed lock: START  |  Locked: the wave leaves the start cleanly  |  Both locked: keep the cycle count"},
        {painted.speedLockButtonRects[1],
         "Speed lock: END  |  Locked: the wave arrives cleanly at the end  |  Both locked: keep the cycle count"},
        {painted.lfoFlipButtonRect, "LFO phase  |  Click: flip the waveform vertically"},
        {painted.lfoShapeButtonRect, "LFO shape  |  Click: advanced settings"},
    };
    for (const auto& c : cases)
    {
        ASSERT_FALSE (c.at.isEmpty ()) << c.hint;
        EXPECT_EQ (hintAt (c.at.getCentre ()), c.hint);
        EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor)) << c.hint;
    }
    EXPECT_EQ (hintAt (rateHandle ()), "LFO Speed  |  Drag: cycles (Alt = free)  -  Dbl-click: window");
    EXPECT_EQ (hintAt (depthPoint (0)), "") << "a shape point is grabbed, without a text";
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
    roll.rollView.lfo.lfoEditNoteId = roll.rollView.lfo.speedPanelNoteId = -1;
    roll.rollView.focusedNoteId = -1;
}

TEST_F (LfoGestureFixture, AnEnvelopeHandleEndTheShapePointsLeaveSaysHowToShapeIt)
{
    // The first point's in-handle: the grab of the shape points passes it by.
    auto curve = lfo ().DP;
    curve.front ().hix = -0.6;
    sequence.setPitchLfoDepthCurve (id, 0, curve);
    roll.syncFromModel ();
    edit ();
    const auto point = depthPoint (0);
    const float span = roll.getGeometry ().pixelsPerBeat () * (float) (cached ().len * (lfo ().t1 - lfo ().t0));
    const juce::Point<float> handleEnd{point.x - 0.6f * span, point.y};
    ASSERT_GT (point.x - handleEnd.x, 12.0f + 3.0f) << "clear of the point's own reach";
    roll.mouseMove (pointer.event (handleEnd + juce::Point<float> (3.0f, 0.0f), {}, false));
    EXPECT_EQ (roll.gestures.hoverHint, "Drag to shape  |  Alt: detach pair  -  Right: reset");
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    roll.mouseMove (pointer.event (handleEnd - juce::Point<float> (9.0f, 0.0f), {}, false));
    EXPECT_NE (roll.gestures.hoverHint, "Drag to shape  |  Alt: detach pair  -  Right: reset") << "8 px is the reach";
    roll.rollView.lfo.lfoEditNoteId = -1;
}

TEST_F (LfoGestureFixture, TheRateHandleDragsWholeCyclesAndFreeOnesWithAltInOneUndoStep)
{
    ASSERT_GE (roll.getGeometry ().pixelsPerBeat (), 8.0f);
    edit ();
    const auto before = notesXml ();
    const auto undos = undoDepth ();
    const auto h = rateHandle ();
    pointer.gesture (h, h + juce::Point<float> (48.0f, 0.0f));
    EXPECT_DOUBLE_EQ (lfo ().cy, 6.0) << "24 px a cycle";
    EXPECT_EQ (undoDepth (), undos + 1);

    paintOnce ();
    const auto h2 = rateHandle ();
    pointer.press (h2, Mods (Mods::leftButtonModifier | Mods::altModifier));
    pointer.dragTo (h2 + juce::Point<float> (36.0f, 0.0f));
    pointer.release (h2 + juce::Point<float> (36.0f, 0.0f));
    EXPECT_DOUBLE_EQ (lfo ().cy, 7.5) << "with Alt the cycles are free";
    EXPECT_EQ (roll.rollView.lfo.lfoEditNoteId, id) << "the grabbed LFO stays edited";

    sequence.undo ();
    sequence.undo ();
    roll.syncFromModel ();
    EXPECT_EQ (notesXml (), before);
}

TEST_F (LfoGestureFixture, TheDepthLineDragsTheDepthAndABandPressOffTheNotesGrabsTheLfo)
{
    edit ();
    const auto& g = roll.getGeometry ();
    float x0, x1, handleY;
    ASSERT_TRUE (geo ().lfoSegmentSpan (cached (), 0, x0, x1, handleY));
    const float x = x0 + (x1 - x0) * 0.3f;
    const juce::Point<float> line (x, geo ().lfoEnvelopeY (cached (), 0, x));
    ASSERT_EQ (hit::lfoEnvelopeAt (roll.rollView, geo (), line.x, line.y), std::make_pair (id, 0));
    // A rise of one semitone over a deviation of one semitone doubles the depth.
    const float rise = g.pitchOffsetToDeltaY (60.0, 1.0);
    pointer.gesture (line, line + juce::Point<float> (0.0f, rise));
    EXPECT_NEAR (lfo ().dp, 2.0, 0.05);
    EXPECT_DOUBLE_EQ (lfo ().dp, std::round (lfo ().dp)) << "pulled to a whole semitone";

    // Under 5 px nothing changes.
    paintOnce ();
    const double depth = lfo ().dp;
    const juce::Point<float> line2 (x, geo ().lfoEnvelopeY (cached (), 0, x));
    pointer.gesture (line2, line2 + juce::Point<float> (0.0f, -4.0f));
    EXPECT_DOUBLE_EQ (lfo ().dp, depth);
}

TEST_F (LfoGestureFixture, DepthCurvePointsDragRaiseTheDepthAndKeepTheirEnds)
{
    edit ();
    const double depth = lfo ().dp;
    const auto last = depthPoint (1);
    // Dragged above the depth, the depth grows; the last point keeps time 1.
    pointer.gesture (last, last + juce::Point<float> (-30.0f, -20.0f),
                     Mods (Mods::leftButtonModifier | Mods::commandModifier));
    EXPECT_GT (lfo ().dp, depth * 1.02);
    EXPECT_DOUBLE_EQ (lfo ().DP.back ().t, 1.0);
    EXPECT_DOUBLE_EQ (lfo ().DP.back ().v, 1.0);

    // A right press on a point of a two-point curve deletes nothing; a middle press gives handles
    // no longer than 0.08 and no in-handle on the first point.
    paintOnce ();
    const auto first = depthPoint (0);
    pointer.press (first, Mods (Mods::rightButtonModifier));
    pointer.release (first);
    EXPECT_EQ (lfo ().DP.size (), 2u);
    pointer.press (first, Mods (Mods::middleButtonModifier));
    pointer.release (first);
    EXPECT_DOUBLE_EQ (lfo ().DP.front ().hox, 0.08);
    EXPECT_DOUBLE_EQ (lfo ().DP.front ().hix, 0.0);
}

TEST_F (LfoGestureFixture, ADoubleClickOnTheEditedBandAddsADepthPointOnTheCurve)
{
    edit ();
    float x0, x1, handleY;
    ASSERT_TRUE (geo ().lfoSegmentSpan (cached (), 0, x0, x1, handleY));
    const auto undos = undoDepth ();
    const juce::Point<float> at ((x0 + x1) / 2.0f, geo ().curveY (cached (), 0.0));
    roll.mouseDoubleClick (pointer.event (at, Mods (Mods::leftButtonModifier), false, 2));
    ASSERT_EQ (lfo ().DP.size (), 3u);
    EXPECT_NEAR (lfo ().DP[1].t, 0.5, 1e-9);
    EXPECT_DOUBLE_EQ (lfo ().DP[1].v, 1.0) << "the curve's value there: the shape is kept";
    EXPECT_EQ (undoDepth (), undos + 1);
}

TEST_F (LfoGestureFixture, APressOffTheEditedLfoEndsTheEditAndDrawsNothing)
{
    edit ();
    const auto& g = roll.getGeometry ();
    const auto count = sequence.getNotesCopy ().size ();
    const juce::Point<float> empty (g.beatToX (12.0), g.pitchToY (50.0) + 4.0f);
    pointer.press (empty);
    pointer.release (empty);
    EXPECT_EQ (roll.rollView.lfo.lfoEditNoteId, -1);
    EXPECT_EQ (sequence.getNotesCopy ().size (), count);
    // The next press draws as usual.
    pointer.press (empty);
    pointer.release (empty);
    EXPECT_EQ (sequence.getNotesCopy ().size (), count + 1);
}

TEST_F (LfoGestureFixture, APressJustPastADepthPointKeepsTheEditAndChangesNothing)
{
    edit ();
    const auto undos = undoDepth ();
    const auto before = lfo ();
    const auto count = sequence.getNotesCopy ().size ();
    const auto near = depthPoint (1) + juce::Point<float> (11.0f, -11.0f); // 15.6 px off the point
    pointer.press (near);
    pointer.release (near);
    EXPECT_EQ (roll.rollView.lfo.lfoEditNoteId, id) << "still edited";
    EXPECT_EQ (undoDepth (), undos);
    EXPECT_EQ (sequence.getNotesCopy ().size (), count) << "nothing drawn";
    EXPECT_DOUBLE_EQ (lfo ().dp, before.dp);
    EXPECT_EQ (lfo ().DP.size (), before.DP.size ());
}

// The hover shows the grab cursor on the note's pitch points while its LFO is edited; the press
// must grab them too, the first point and the one the LFO starts from alike.
TEST_F (LfoGestureFixture, ThePitchPointsOfTheEditedNoteDragWhileItsLfoStaysEdited)
{
    const auto& g = roll.getGeometry ();
    for (const int k : {0, 1})
    {
        edit ();
        roll.rollView.selectedPoints = {{id, 2}};
        const auto box = hit::noteBox (g, cached ());
        const auto& pp = cached ().PP.at ((size_t) k);
        const juce::Point<float> at{box.xAt (pp.t), box.curveY (g, cached (), pp.p)};
        ASSERT_EQ (hit::pitchPointAt (roll.rollView, at.x, at.y), std::make_pair (id, k)) << k;
        roll.mouseMove (pointer.event (at, {}, false));
        EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::DraggingHandCursor)) << k;

        const auto before = lfo ();
        const float rise = g.pitchOffsetToDeltaY (60.0, 2.0);
        pointer.press (at);
        EXPECT_TRUE (roll.rollView.selectedPoints.count ({id, 2}) == 0) << "the point selection is cleared";
        pointer.dragTo (at + juce::Point<float> (0.0f, rise * 0.5f));
        pointer.dragTo (at + juce::Point<float> (0.0f, rise));
        pointer.release (at + juce::Point<float> (0.0f, rise));
        EXPECT_NEAR (note (id).PP.at ((size_t) k).p, 2.0, 0.01) << k;
        EXPECT_EQ (roll.rollView.lfo.lfoEditNoteId, id) << "still edited";
        EXPECT_DOUBLE_EQ (lfo ().dp, before.dp) << "the LFO's depth is not what moved";
        EXPECT_DOUBLE_EQ (lfo ().cy, before.cy);
        sequence.undo ();
        roll.syncFromModel ();
        EXPECT_NEAR (note (id).PP.at ((size_t) k).p, 0.0, 1e-9) << "one undo step";
    }
}

TEST_F (LfoGestureFixture, ABracketMakesANewLfoWhoseDepthTheDragSets)
{
    sequence.removePitchLfo (id, 0);
    roll.syncFromModel ();
    roll.rollView.focusedNoteId = id;
    roll.rollView.selectedSegments = {{id, 0}};
    paintOnce ();
    const auto& brackets = roll.painter.painted.lfoGenesisBrackets;
    ASSERT_FALSE (brackets.empty ());
    const auto at = brackets.front ().area.getCentre ();
    const auto undos = undoDepth ();
    const auto& g = roll.getGeometry ();
    const float rise = g.pitchOffsetToDeltaY (60.0, 3.1);
    pointer.gesture (at, at + juce::Point<float> (0.0f, rise));
    ASSERT_EQ (note (id).LFO.size (), 1u);
    EXPECT_DOUBLE_EQ (lfo ().dp, 3.0);
    EXPECT_EQ (lfo ().ai0, brackets.empty () ? 0 : juce::jmax (0, brackets.front ().firstPoint));
    EXPECT_EQ (undoDepth (), undos + 1);
    EXPECT_EQ (roll.rollView.lfo.lfoEditNoteId, id);

    // A click on a bracket lays no LFO.
    sequence.removePitchLfo (id, 0);
    roll.rollView.lfo.lfoEditNoteId = roll.rollView.lfo.activeLfoNoteId = -1; // its edit and selection end
    roll.syncFromModel ();
    paintOnce ();
    ASSERT_FALSE (brackets.empty ());
    const auto at2 = brackets.front ().area.getCentre ();
    pointer.press (at2);
    pointer.release (at2);
    EXPECT_TRUE (note (id).LFO.empty ());
}

TEST_F (LfoGestureFixture, AHandleDrawnOverABracketIsGrabbedAndLaysNoLfo)
{
    sequence.removePitchLfo (id, 0);
    sequence.setPitchPointHandle (id, 0, false, 0.1, 0.5);
    roll.syncFromModel ();
    roll.rollView.focusedNoteId = id;
    roll.rollView.selectedSegments = {{id, 0}};
    roll.rollView.selectedPoints = {{id, 0}, {id, 1}};
    paintOnce ();
    const auto& g = roll.getGeometry ();
    const auto box = hit::noteBox (g, cached ());
    const float rowH = (float) (g.height - g.headerHeight) / (128.0f / g.zoomY);
    const juce::Point<float> tip{box.xAt (0.1), box.curveY (g, cached (), 0.0) - rowH * 0.5f};
    ASSERT_TRUE (hit::bezierHandleAtAnyNote (roll.rollView, tip.x, tip.y).found ());
    auto& brackets = roll.painter.painted.lfoGenesisBrackets;
    brackets = {{id, 0, -1, juce::Rectangle<float> (40.0f, 40.0f).withCentre (tip)}};
    pointer.press (tip);
    EXPECT_TRUE (note (id).LFO.empty ());
    EXPECT_TRUE (roll.gestures.handleDragActive);
    pointer.release (tip);
}

TEST_F (LfoGestureFixture, TheSpeedPanelOpensFromTheRateHandleAndItsLastPointStaysAtTheEnd)
{
    edit ();
    const auto h = rateHandle ();
    pointer.press (h);
    pointer.release (h);
    EXPECT_EQ (roll.rollView.lfo.speedPanelNoteId, id) << "a click on the rate handle";
    paintOnce ();
    const auto panel = roll.painter.painted.speedPanelRect;
    ASSERT_FALSE (panel.isEmpty ());
    const juce::Point<float> last (panel.getRight (), panel.getY ());
    pointer.gesture (last, last + juce::Point<float> (-40.0f, 22.0f));
    ASSERT_EQ (lfo ().EP.size (), 2u);
    EXPECT_DOUBLE_EQ (lfo ().EP.back ().t, 1.0);
    EXPECT_NEAR (lfo ().EP.back ().v, 0.5, 0.03);

    // The lock toggles: START clicked on START moves it to the end.
    paintOnce ();
    const auto lock = roll.painter.painted.speedLockButtonRects[0];
    ASSERT_FALSE (lock.isEmpty ());
    pointer.press (lock.getCentre ());
    pointer.release (lock.getCentre ());
    EXPECT_EQ (lfo ().sa, 1);
    EXPECT_TRUE (roll.gestures.contextHint.startsWith ("Speed lock: END"));
}

TEST_F (LfoGestureFixture, ZoomedOutNoLfoItemIsHit)
{
    edit ();
    const auto h = rateHandle ();
    ASSERT_EQ (hit::lfoHandleAt (roll.rollView, geo (), h.x, h.y), std::make_pair (id, 0));
    roll.rollView.geometry.timelineBeats = 640;
    roll.setView (0.0f, roll.getGeometry ().scrollY, 1.0f, 3.5f);
    ASSERT_LT (roll.getGeometry ().pixelsPerBeat (), 8.0f);
    EXPECT_EQ (hit::lfoHandleAt (roll.rollView, geo (), h.x, h.y).first, -1);
    EXPECT_EQ (hit::lfoBandAt (roll.rollView, geo (), h.x, h.y).first, -1);
}

// The LFO Generator opened on the LFO by a double-click on its depth line previews it through the
// note's points, the LFO holding no rendering of its own meanwhile; the window's depth deepens
// what the note plays, Apply keeps it and one undo step takes the edit back.
TEST_F (LfoGestureFixture, TheWindowOnAnLfoPreviewsItThroughTheNotesPoints)
{
    const auto lineAt = [this] (float f)
    {
        float x0, x1, handleY;
        EXPECT_TRUE (geo ().lfoSegmentSpan (cached (), 0, x0, x1, handleY));
        const float x = x0 + (x1 - x0) * f;
        return juce::Point<float> (x, geo ().lfoEnvelopeY (cached (), 0, x));
    };
    const auto before = notesXml ();
    const auto first = lineAt (0.3f);
    pointer.press (first);
    pointer.release (first);
    roll.mouseDoubleClick (pointer.event (first, Mods (Mods::leftButtonModifier), false, 2));
    const auto undos = undoDepth ();
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr) << "the window opens on the LFO";
    ASSERT_EQ (roll.lfoWindow.editedLfoIndex (), 0);
    EXPECT_DOUBLE_EQ (window->depthSlider.getValue (), 1.0);
    const auto swing = [this]
    {
        // The largest rise of what the note plays over its flat base, in the LFO's half.
        double most = 0.0;
        const auto n = note (id);
        for (int i = 0; i <= 400; ++i)
            if (const double t = 0.5 + 0.5 * i / 400.0; t < 1.0)
                most = std::max (most, n.pitchOffsetAt (t));
        return most;
    };
    EXPECT_NEAR (swing (), 1.0, 0.05) << "the window previews the LFO as the note plays it";

    EXPECT_TRUE (lfo ().GP.empty ()) << "the note's points carry the preview, not the LFO";
    EXPECT_GT (note (id).PP.size (), 3u);

    window->depthSlider.setValue (2.0, juce::sendNotificationSync);
    ASSERT_EQ (roll.lfoWindow.dialog (), window);
    EXPECT_NEAR (swing (), 2.0, 0.1) << "what the note plays follows the window's depth";
    EXPECT_EQ (undoDepth (), undos) << "a preview takes no undo step";

    window->apply ();
    EXPECT_DOUBLE_EQ (lfo ().dp, 2.0) << "Apply keeps the window's depth";
    EXPECT_EQ (lfo ().ai0, 1);
    EXPECT_EQ (lfo ().ai1, 2);
    EXPECT_EQ (undoDepth (), undos + 1);
    sequence.undo ();
    roll.syncFromModel ();
    EXPECT_EQ (notesXml (), before) << "one step takes it all back";
}

// With the LFO Generator open on the LFO, a depth drag on its line moves the points the window
// previews at the press away from the window's base by the drag's factor: on a rising segment with
// the wave turned across it they keep their times (a new rendering would turn them further) and
// their handles keep to the base's rise. The note plays them with the LFO's new depth, which the
// window shows, so Apply keeps both.
TEST_F (LfoGestureFixture, UnderTheOpenWindowADepthDragScalesThePreviewedPointsAwayFromItsBase)
{
    const PitchCurve rising{{0.0, 0.0, 0, 0, 0, 0, false, false},
                            {0.5, 0.0, 0, 0, 0, 0, false, false},
                            {1.0, 2.0, 0, 0, 0, 0, false, false}};
    auto bent = note (id);
    bent.PP = rising;
    auto& across = bent.LFO.at (0);
    across.perp = true;
    across.p1 = 2.0;
    across.GP = renderPitchLfo (across, [rising] (double t) { return evaluatePitchCurve (rising, t); });
    sequence.replaceNote (id, bent);
    roll.syncFromModel ();
    paintOnce ();

    const auto lineAt = [this] (float f)
    {
        float x0, x1, handleY;
        EXPECT_TRUE (geo ().lfoSegmentSpan (cached (), 0, x0, x1, handleY));
        const float x = x0 + (x1 - x0) * f;
        return juce::Point<float> (x, geo ().lfoEnvelopeY (cached (), 0, x));
    };
    roll.lfoWindow.showLfoDialog (id, 1, 2, {}, 0);
    edit ();
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr) << "the window opens on the LFO";
    ASSERT_EQ (roll.lfoWindow.editedLfoIndex (), 0);
    ASSERT_TRUE (window->perpMode);
    ASSERT_TRUE (window->basePitchAt);
    const auto base = window->basePitchAt;
    const auto& session = roll.lfoWindow.pitchSession ();
    const auto shown = session.previewPoints;
    ASSERT_GT (shown.size (), 8u);
    ASSERT_TRUE (lfo ().GP.empty ()) << "the window previews through the note's points";
    const auto undos = undoDepth ();

    paintOnce ();
    const auto line = lineAt (0.3f);
    ASSERT_EQ (hit::lfoEnvelopeAt (roll.rollView, geo (), line.x, line.y), std::make_pair (id, 0))
        << "the line can be pressed under the open window";
    const float rise = roll.getGeometry ().pitchOffsetToDeltaY (60.0, 1.0);
    pointer.gesture (line, line + juce::Point<float> (0.0f, rise));
    ASSERT_EQ (roll.lfoWindow.dialog (), window);
    // The factor is the new depth over the old (1): the drag rose past the wave's own top.
    const double k = lfo ().dp;
    ASSERT_GT (k, 1.2);
    EXPECT_NEAR (window->depthSlider.getValue (), k, 0.05) << "the window shows the dragged depth (in its steps)";
    EXPECT_EQ (undoDepth (), undos) << "the window's own history holds the step";

    const auto moved = session.previewPoints;
    ASSERT_EQ (moved.size (), shown.size ());
    const auto away = [&base, k] (double value, double t) { return base (t) + k * (value - base (t)); };
    for (size_t i = 0; i < shown.size (); ++i)
    {
        const auto &was = shown[i], &now = moved[i];
        EXPECT_DOUBLE_EQ (now.t, was.t) << i;
        EXPECT_NEAR (now.p, away (was.p, was.t), 1e-9) << i;
        EXPECT_NEAR (now.p + now.hoy, away (was.p + was.hoy, was.t + was.hox), 1e-9) << i;
        EXPECT_NEAR (now.p + now.hiy, away (was.p + was.hiy, was.t + was.hix), 1e-9) << i;
    }
    EXPECT_TRUE (lfo ().GP.empty ()) << "the LFO still holds no rendering of its own";
    const auto played = note (id).PP;
    for (const auto& q : moved)
    {
        if (q.t <= 0.501 || q.t >= 0.999)
            continue;
        const bool kept =
            std::any_of (played.begin (), played.end (),
                         [&q] (const PitchPoint& n) { return n.t == q.t && std::abs (n.p - q.p) < 1e-12; });
        EXPECT_TRUE (kept) << "the note plays the scaled point at " << q.t;
    }

    window->apply ();
    EXPECT_NEAR (lfo ().dp, k, 0.05) << "Apply keeps the dragged depth";
    const auto kept = lfo ().GP;
    ASSERT_EQ (kept.size (), moved.size ()) << "Apply keeps the scaled points";
    for (size_t i = 0; i < kept.size (); ++i)
        EXPECT_NEAR (kept[i].p, moved[i].p, 1e-12) << i;
    EXPECT_EQ (undoDepth (), undos + 1);
}

// Under the window open on the LFO, its band's menu bakes what the LFO renders and deletes it as
// without the window: the window's edit goes back first, so neither its preview nor an empty
// rendering is what stays.
TEST_F (LfoGestureFixture, UnderTheOpenWindowTheBandsMenuBakesAndDeletesTheLfoItself)
{
    struct Case
    {
        int item;
        const char* what;
    };
    for (const auto& c : {Case{2, "bake"}, Case{3, "delete"}})
    {
        const auto rendered = lfo ().GP;
        const auto ownPoints = note (id).PP;
        roll.lfoWindow.showLfoDialog (id, 1, 2, {}, 0);
        ASSERT_NE (roll.lfoWindow.dialog (), nullptr) << c.what;
        edit ();
        ASSERT_TRUE (lfo ().GP.empty ()) << c.what;
        std::function<void (int)> result;
        roll.menus.menuShownOverride = [&result] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)> r)
        { result = std::move (r); };
        const auto& n = cached ();
        float x0, x1, handleY;
        ASSERT_TRUE (geo ().lfoSegmentSpan (n, 0, x0, x1, handleY)) << c.what << ": the band shows";
        for (float x = x0 + 4.0f; x < x1 - 4.0f && result == nullptr; x += 1.0f)
        {
            const float y = geo ().curveY (n, n.pitchOffsetAtBeat (roll.getGeometry ().xToBeat (x)));
            if (hit::lfoBandAt (roll.rollView, geo (), x, y) != std::make_pair (id, 0)
                || hit::lfoEnvelopeAt (roll.rollView, geo (), x, y).first >= 0
                || hit::lfoHandleAt (roll.rollView, geo (), x, y).first >= 0)
                continue;
            bool nearPoint = false;
            for (int k = 0; k < (int) n.LFO[0].DP.size (); ++k)
                nearPoint = nearPoint || depthPoint (k).getDistanceFrom ({x, y}) < 24.0f;
            if (nearPoint)
                continue;
            pointer.press ({x, y}, Mods (Mods::rightButtonModifier));
            pointer.release ({x, y});
        }
        ASSERT_NE (result, nullptr) << c.what << ": the band's menu opens under the window";
        const auto undos = undoDepth ();
        result (c.item);
        EXPECT_EQ (roll.lfoWindow.dialog (), nullptr) << c.what;
        EXPECT_TRUE (note (id).LFO.empty ()) << c.what;
        EXPECT_EQ (undoDepth (), undos + 1) << c.what;
        PitchCurve expected;
        if (c.item == 2)
        {
            expected.assign (ownPoints.begin (), ownPoints.begin () + 1);
            expected.insert (expected.end (), rendered.begin (), rendered.end ());
        }
        else
            expected = ownPoints;
        const auto now = note (id).PP;
        ASSERT_EQ (now.size (), expected.size ()) << c.what;
        for (size_t i = 0; i < now.size (); ++i)
            EXPECT_NEAR (now[i].p, expected[i].p, 1e-9) << c.what << " " << i;
        sequence.undo ();
        roll.syncFromModel ();
        ASSERT_EQ (note (id).LFO.size (), 1u) << c.what;
        ASSERT_FALSE (lfo ().GP.empty ()) << c.what << ": the step takes back the LFO as it rendered";
        roll.menus.menuShownOverride = nullptr;
        paintOnce ();
    }
}

// The real pointer picks the note and taps its LFO's rate handle: the depth curve's edge shows on
// the screen between its points.
TEST (RollRealWindow, ATappedLfosDepthCurveShowsItsEdgeOnTheScreen)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    const test::FreshTheme theme;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    roll.menus.menuShownOverride = [] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)>) {};
    const int id = sequence.addNoteAt (60, 2.0, 4.0);
    sequence.setPitchPoints (id, {{0.0, 0.0, 0, 0, 0, 0, false, false},
                                  {0.5, 0.0, 0, 0, 0, 0, false, false},
                                  {1.0, 0.0, 0, 0, 0, 0, false, false}});
    sequence.addPitchLfo (id, lastSegmentLfo ({{0.0, 1.0}, {1.0, 0.5}}));
    roll.syncFromModel ();
    const auto shown = screen.show (roll, {40, 40, 1100, 800});
    const auto& g = roll.getGeometry ();
    roll.setView (0.0f, (float) (g.rowCount () - 72), juce::jmax (1.0f, 96.0f / g.pixelsPerBeat ()), 3.5f);
    screen.turn (200);
    const auto* note = roll.findCachedNote (id);
    ASSERT_NE (note, nullptr);

    // The note, then its rate handle.
    const auto geo = [&] { return roll.painter.lfoGeometry (); };
    ASSERT_TRUE (screen.click (roll, {g.beatToX (2.5), g.pitchToY (60.0) + g.pixelsPerRow () / 2.0f}));
    screen.turn (200);
    ASSERT_EQ (roll.rollView.focusedNoteId, id) << "the click picks the note";
    float hx, top, bottom;
    ASSERT_TRUE (geo ().lfoHandlePosition (*roll.findCachedNote (id), 0, hx, top, bottom));
    ASSERT_TRUE (screen.click (roll, {hx, (top + bottom) / 2.0f}));
    screen.turn (300);
    ASSERT_EQ (roll.rollView.lfo.lfoEditNoteId, id) << "the tap edits the LFO on its note";

    ASSERT_TRUE (screen.moveTo (juce::Point<int> (1270, 1010))); // out of the way of the edge
    roll.repaint ();
    screen.turn (300);
    float x0, x1, handleY;
    ASSERT_TRUE (geo ().lfoSegmentSpan (*roll.findCachedNote (id), 0, x0, x1, handleY));
    const float x = x0 + (x1 - x0) / 3.0f;
    const float y = geo ().lfoEnvelopeY (*roll.findCachedNote (id), 0, x);
    const auto from = test::XScreen::screenPixel (roll, {x, y - 4.0f});
    const auto shot = screen.screenshot ("lfo-depth-curve-edge", {from.x, from.y, 1, 9});
    ASSERT_TRUE (shot.image.isValid ());
    int amber = 0;
    for (int dy = 0; dy < shot.image.getHeight (); ++dy)
    {
        const auto c = shot.image.getPixelAt (0, dy);
        amber += c.getRed () > 90 && c.getRed () > c.getBlue () + 40 && c.getRed () + 10 >= c.getGreen () ? 1 : 0;
    }
    EXPECT_GT (amber, 0) << "no amber edge near y " << y << " at x " << x;
}

namespace
{
/** A roll in a real window with one bent note whose last segment carries an LFO; the note is
    picked by a real click and its LFO's rate handle dragged by the real pointer, which selects
    the LFO and edits nothing. */
struct DraggedLfoWindow
{
    test::XScreen& screen;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    int id = -1;
    std::optional<test::ShownWindow> shown;

    explicit DraggedLfoWindow (test::XScreen& s) : screen (s)
    {
        roll.menus.menuShownOverride = [] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)>) {};
        id = sequence.addNoteAt (60, 2.0, 4.0);
        sequence.setPitchPoints (id, {{0.0, 0.0, 0, 0, 0, 0, false, false},
                                      {0.5, 0.0, 0, 0, 0, 0, false, false},
                                      {1.0, 0.0, 0, 0, 0, 0, false, false}});
        sequence.addPitchLfo (id, lastSegmentLfo ({{0.0, 1.0}, {1.0, 0.5}}));
        roll.syncFromModel ();
        shown.emplace (screen.show (roll, {40, 40, 1100, 800}));
        const auto& g = roll.getGeometry ();
        roll.setView (0.0f, (float) (g.rowCount () - 72), juce::jmax (1.0f, 96.0f / g.pixelsPerBeat ()), 3.5f);
        screen.turn (200);
        EXPECT_TRUE (screen.click (roll, {g.beatToX (2.5), g.pitchToY (60.0) + g.pixelsPerRow () / 2.0f}));
        screen.turn (200);
        EXPECT_EQ (roll.rollView.focusedNoteId, id) << "the click picks the note";
    }
    ~DraggedLfoWindow ()
    {
        shown.reset ();
        roll.menus.menuShownOverride = nullptr;
    }
    LfoGeometry geo () const { return roll.painter.lfoGeometry (); }
    const NoteData& cached () const { return *roll.findCachedNote (id); }
    /** The real drag of the rate handle, then the pointer out of the way and a frame painted. */
    void dragTheRateHandle ()
    {
        float hx, top, bottom;
        ASSERT_TRUE (geo ().lfoHandlePosition (cached (), 0, hx, top, bottom));
        const auto from = test::XScreen::screenPixel (roll, {hx, (top + bottom) / 2.0f});
        ASSERT_TRUE (screen.drag (from, from + juce::Point<int> (24, 0)));
        ASSERT_TRUE (screen.moveTo (juce::Point<int> (1270, 1010)));
        roll.repaint ();
        screen.turn (300);
        ASSERT_EQ (roll.rollView.lfo.lfoEditNoteId, -1) << "the drag edits nothing";
        ASSERT_EQ (roll.rollView.lfo.selected (), std::make_pair (id, 0)) << "the drag selects the LFO";
    }
};
} // namespace

// After a real drag of an LFO's rate handle the selected LFO shows its band with its shape button
// and its depth handles, and its depth points show on the screen.
TEST (RollRealWindow, AnLfoDraggedByTheRealPointerShowsItsButtonAndDepthPoints)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    const test::FreshTheme theme;
    DraggedLfoWindow w (screen);
    w.dragTheRateHandle ();
    const auto& painted = w.roll.painter.painted;
    EXPECT_FALSE (painted.lfoShapeButtonRect.isEmpty ()) << "the selected LFO's shape button";
    EXPECT_FALSE (painted.depthEndHandleRects[0].isEmpty ()) << "the selected LFO's depth handles";
    EXPECT_TRUE (painted.lfoFlipButtonRect.isEmpty ()) << "the flip button waits for an edit";
    const auto& l = w.cached ().LFO.at (0);
    ASSERT_EQ (l.DP.size (), 2u);
    for (int k = 0; k < (int) l.DP.size (); ++k)
    {
        float px, py;
        ASSERT_TRUE (w.geo ().lfoPointPosition (w.cached (), 0, k, px, py)) << k;
        const auto c = screen.pixel (w.roll, {std::floor (px), std::floor (py)});
        ASSERT_TRUE (c.has_value ());
        EXPECT_GT ((int) juce::jmin (c->getRed (), c->getGreen (), c->getBlue ()), 200)
            << "no white depth point at " << px << ", " << py << ": " << c->toDisplayString (false);
    }
}

// While an LFO is selected by a real drag no bracket offers a new LFO: none is drawn over the
// selected segment, and a real drag where one showed before lays none.
TEST (RollRealWindow, WhileAnLfoDraggedByTheRealPointerIsSelectedNoBracketMakesANewOne)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    const test::FreshTheme theme;
    DraggedLfoWindow w (screen);
    auto& roll = w.roll;
    const auto& brackets = roll.painter.painted.lfoGenesisBrackets;
    const auto showTheFirstSegment = [&]
    {
        roll.rollView.selectedSegments = {{w.id, 0}}; // the first segment, clear of the LFO
        roll.repaint ();
        screen.turn (300);
    };
    showTheFirstSegment ();
    ASSERT_FALSE (brackets.empty ()) << "with no LFO selected the segment offers a bracket";
    const auto at = brackets.front ().area.getCentre ();

    w.dragTheRateHandle ();
    showTheFirstSegment ();
    EXPECT_TRUE (brackets.empty ()) << "a bracket beside the selected LFO";
    const auto from = test::XScreen::screenPixel (roll, at);
    const int rise = juce::roundToInt (roll.getGeometry ().pitchOffsetToDeltaY (60.0, 3.1));
    ASSERT_TRUE (screen.drag (from, from + juce::Point<int> (0, rise)));
    NoteData n;
    ASSERT_TRUE (w.sequence.getNote (w.id, n));
    EXPECT_EQ (n.LFO.size (), 1u) << "the real drag where the bracket showed laid a new LFO";
}

// The real pointer opens the menu of an LFO whose ends lie off the note's points and picks "Edit
// LFO": the window on the screen edits that LFO without a Delete button, and its real Cancel
// button puts the LFO back.
TEST (RollRealWindow, EditingAnLfoOffItsPointsFromItsMenuShowsNoDeleteButtonOnTheScreen)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    const test::FreshTheme theme;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    std::vector<RollMenus::Kind> shownKinds;
    std::function<void (int)> result;
    roll.menus.menuShownOverride = [&] (const juce::PopupMenu&, RollMenus::Kind kind, std::function<void (int)> r)
    {
        shownKinds.push_back (kind);
        result = std::move (r);
    };
    const int id = sequence.addNoteAt (60, 2.0, 4.0);
    sequence.setPitchPoints (id, {{0.0, 0.0, 0, 0, 0, 0, false, false},
                                  {0.5, 0.0, 0, 0, 0, 0, false, false},
                                  {1.0, 0.0, 0, 0, 0, 0, false, false}});
    auto lfo = lastSegmentLfo ({{0.0, 1.0}, {1.0, 1.0}});
    lfo.t0 = 0.25, lfo.ai0 = lfo.ai1 = -1, lfo.cy = 3.0;
    lfo.GP = renderPitchLfo (lfo);
    sequence.addPitchLfo (id, lfo);
    roll.syncFromModel ();
    const auto shown = screen.show (roll, {40, 40, 1100, 800});
    const auto& g = roll.getGeometry ();
    roll.setView (0.0f, (float) (g.rowCount () - 72), juce::jmax (1.0f, 96.0f / g.pixelsPerBeat ()), 3.5f);
    screen.turn (200);

    // The note, then its LFO's rate handle: the LFO is edited on the note and shows its band.
    const auto geo = [&] { return roll.painter.lfoGeometry (); };
    ASSERT_TRUE (screen.click (roll, {g.beatToX (2.5), g.pitchToY (60.0) + g.pixelsPerRow () / 2.0f}));
    screen.turn (200);
    float hx, top, bottom;
    ASSERT_TRUE (geo ().lfoHandlePosition (*roll.findCachedNote (id), 0, hx, top, bottom));
    ASSERT_TRUE (screen.click (roll, {hx, (top + bottom) / 2.0f}));
    screen.turn (300);
    ASSERT_EQ (roll.rollView.lfo.lfoEditNoteId, id) << "the tap edits the LFO on its note";

    const auto& n = *roll.findCachedNote (id);
    float x0, x1, handleY;
    ASSERT_TRUE (geo ().lfoSegmentSpan (n, 0, x0, x1, handleY));
    juce::Point<float> band;
    bool found = false;
    for (float x = x0 + 24.0f; x < x1 - 24.0f && ! found; x += 1.0f)
    {
        const float y = geo ().curveY (n, n.pitchOffsetAtBeat (g.xToBeat (x)));
        if (hit::lfoBandAt (roll.rollView, geo (), x, y) == std::make_pair (id, 0)
            && hit::lfoEnvelopeAt (roll.rollView, geo (), x, y).first < 0
            && hit::lfoHandleAt (roll.rollView, geo (), x, y).first < 0)
            band = {x, y}, found = true;
    }
    ASSERT_TRUE (found) << "a place on the band away from its other controls";
    shownKinds.clear ();
    ASSERT_TRUE (screen.click (roll, band, 3));
    screen.turn (300);
    ASSERT_EQ (shownKinds, (std::vector<RollMenus::Kind>{RollMenus::Kind::pitchLfo}));
    ASSERT_NE (result, nullptr);
    result (1); // Edit LFO
    screen.turn (300);

    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (window->isShowing ());
    EXPECT_EQ (roll.lfoWindow.editedLfoIndex (), 0) << "the window edits the LFO of the menu";
    EXPECT_DOUBLE_EQ (window->cyclesSlider.getValue (), 3.0) << "loaded from it";
    EXPECT_TRUE (window->cancelButton.isShowing ());
    EXPECT_FALSE (window->deleteButton.isShowing ()) << "no LFO lies on the points the window opened over";

    ASSERT_TRUE (screen.click (window->cancelButton, window->cancelButton.getLocalBounds ().toFloat ().getCentre ()));
    screen.turn (300);
    EXPECT_EQ (roll.lfoWindow.dialog (), nullptr) << "the real Cancel closes the window";
    NoteData after;
    ASSERT_TRUE (sequence.getNote (id, after));
    ASSERT_EQ (after.LFO.size (), 1u);
    EXPECT_DOUBLE_EQ (after.LFO[0].cy, 3.0) << "the LFO stays as it was";
    roll.menus.menuShownOverride = nullptr;
}

// The wobble band mirrors its depth line around the curve the note sounds at that x (the LFO's
// wave), so at a crest of a deep wave the flat base line below it lies outside the band.
TEST_F (LfoGestureFixture, TheBandMirrorsItsDepthLineAroundTheSoundingCurve)
{
    {
        NoteSequence::ScopedEdit edit (sequence);
        auto* n = edit.findNoteForEdit (id);
        ASSERT_NE (n, nullptr);
        auto& l = n->LFO.at (0);
        l.dp = 4.0;
        l.GP = renderPitchLfo (l);
        edit.publish ();
    }
    roll.syncFromModel ();
    paintOnce ();
    const auto& n = cached ();
    const auto& l = n.LFO.at (0);
    const auto crest = std::max_element (l.GP.begin (), l.GP.end (),
                                         [] (const PitchPoint& a, const PitchPoint& b) { return a.p < b.p; });
    ASSERT_GT (crest->p, 3.0);
    const float x = geo ().xAt (n, crest->t);
    const float c = geo ().lfoEnvelopeY (n, 0, x);
    const float sounding = geo ().curveY (n, n.pitchOffsetAtBeat (roll.getGeometry ().xToBeat (x)));
    const float g = 2.0f * sounding - c;
    const float base = geo ().curveY (n, 0.0); // the flat pitch curve under the wave
    ASSERT_GT (base, std::max (g, c) + 6.0f) << "the base line lies below the band the wave gives";
    EXPECT_EQ (hit::lfoBandAt (roll.rollView, geo (), x, base).first, -1)
        << "the base line under a crest is no part of the wobble band";
}

// The selected LFO's button (drawn over its rate handle) counts as its handle, 3 px around it.
TEST_F (LfoGestureFixture, TheSelectedLfosButtonCountsAsItsHandle)
{
    edit ();
    const auto button = roll.painter.painted.lfoShapeButtonRect;
    ASSERT_FALSE (button.isEmpty ());
    const juce::Point<float> at (button.getX () - 2.0f, button.getY () - 2.0f);
    EXPECT_EQ (hit::lfoHandleAt (roll.rollView, geo (), at.x, at.y), std::make_pair (id, 0));
}

// A double-click on the handle of an LFO whose anchors name no points opens the LFO Generator over
// the whole curve on that very LFO: the window edits it (loaded), it does not lay a new one.
TEST_F (LfoGestureFixture, ADoubleClickOpensTheGeneratorOnAnLfoWithoutAnchors)
{
    {
        NoteSequence::ScopedEdit edit (sequence);
        auto* n = edit.findNoteForEdit (id);
        ASSERT_NE (n, nullptr);
        auto& l = n->LFO.at (0);
        l.ai0 = l.ai1 = -1;
        l.t0 = 0.55, l.t1 = 0.95;
        l.cy = 3.0;
        l.GP = renderPitchLfo (l);
        edit.publish ();
    }
    roll.syncFromModel ();
    roll.rollView.focusedNoteId = id;
    paintOnce ();
    const auto h = rateHandle ();
    ASSERT_EQ (hit::lfoHandleAt (roll.rollView, geo (), h.x, h.y), std::make_pair (id, 0));
    roll.mouseDoubleClick (pointer.event (h, Mods (Mods::leftButtonModifier), false, 2));
    auto* window = roll.lfoWindow.dialog ();
    ASSERT_NE (window, nullptr) << "the window opens";
    EXPECT_EQ (roll.lfoWindow.editedLfoIndex (), 0) << "it edits the double-clicked LFO";
    EXPECT_DOUBLE_EQ (window->cyclesSlider.getValue (), 3.0) << "loaded from the LFO";
    window->cancel ();
}

// A right press on the edited LFO's band opens that LFO's own menu at the press; its Edit opens
// the window on that LFO from the first point at its start to the last at its end, its Bake and
// Delete take one undo step each.
TEST_F (LfoGestureFixture, ARightPressOnTheBandOpensTheLfosMenu)
{
    edit ();
    const auto& n = cached ();
    juce::Point<float> band;
    bool found = false;
    float x0, x1, handleY;
    ASSERT_TRUE (geo ().lfoSegmentSpan (n, 0, x0, x1, handleY));
    for (float x = x0 + 4.0f; x < x1 - 4.0f && ! found; x += 1.0f)
    {
        const float y = geo ().curveY (n, n.pitchOffsetAtBeat (roll.getGeometry ().xToBeat (x)));
        bool nearPoint = false;
        for (int k = 0; k < (int) n.LFO[0].DP.size (); ++k)
            nearPoint = nearPoint || depthPoint (k).getDistanceFrom ({x, y}) < 24.0f;
        if (! nearPoint && hit::lfoBandAt (roll.rollView, geo (), x, y) == std::make_pair (id, 0)
            && hit::lfoEnvelopeAt (roll.rollView, geo (), x, y).first < 0
            && hit::lfoHandleAt (roll.rollView, geo (), x, y).first < 0)
            band = {x, y}, found = true;
    }
    ASSERT_TRUE (found) << "a place on the band away from its other controls";

    struct Shown
    {
        RollMenus::Kind kind{};
        juce::StringArray items;
        std::vector<int> ids;
        std::function<void (int)> result;
    } shown;
    roll.menus.menuShownOverride =
        [&shown] (const juce::PopupMenu& menu, RollMenus::Kind kind, std::function<void (int)> r)
    {
        shown = {kind, {}, {}, std::move (r)};
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next ();)
            if (! it.getItem ().isSeparator)
                shown.items.add (it.getItem ().text), shown.ids.push_back (it.getItem ().itemID);
    };
    const auto open = [&]
    {
        shown = {};
        edit ();
        pointer.press (band, Mods (Mods::rightButtonModifier));
        pointer.release (band);
        return shown.result != nullptr;
    };
    ASSERT_TRUE (open ());
    EXPECT_EQ (shown.kind, RollMenus::Kind::pitchLfo);
    EXPECT_EQ (shown.items.joinIntoString ("|"), "Edit LFO|Bake LFO to Points|Delete LFO");
    EXPECT_EQ (shown.ids, (std::vector<int>{1, 2, 3}));
    const auto screen = roll.localPointToGlobal (band).roundToInt ();
    EXPECT_EQ (roll.menus.lastTargetScreenArea, juce::Rectangle<int> (screen.x, screen.y, 1, 1));

    // Edit: this LFO in place, its anchors found 0.001 around its ends.
    const auto editsItOverPointsOneToTwo = [&]
    {
        shown.result (1);
        ASSERT_NE (roll.lfoWindow.dialog (), nullptr);
        EXPECT_EQ (roll.lfoWindow.editedLfoIndex (), 0);
        EXPECT_EQ (roll.lfoWindow.pitchSession ().startIndex, 1);
        EXPECT_EQ (roll.lfoWindow.pitchSession ().endIndex, 2);
        roll.lfoWindow.cancel ();
        roll.syncFromModel ();
        ASSERT_EQ (note (id).LFO.size (), 1u);
    };
    editsItOverPointsOneToTwo ();

    // An LFO starting off its points is still the one edited, from the first point after its start.
    {
        auto moved = note (id);
        moved.LFO[0].t0 = 0.45, moved.LFO[0].ai0 = moved.LFO[0].ai1 = -1;
        sequence.replaceNote (id, moved);
        roll.syncFromModel ();
        ASSERT_DOUBLE_EQ (note (id).LFO.at (0).t0, 0.45);
        ASSERT_TRUE (open ());
        editsItOverPointsOneToTwo ();
    }

    for (const int item : {2, 3})
    {
        const auto before = notesXml ();
        const auto undos = undoDepth ();
        ASSERT_TRUE (open ()) << item;
        shown.result (0);
        EXPECT_EQ (notesXml (), before) << "a dismissed menu changes nothing";
        shown.result (item);
        EXPECT_TRUE (note (id).LFO.empty ()) << item;
        EXPECT_EQ (undoDepth (), undos + 1) << item;
        if (item == 2)
            EXPECT_GT (note (id).PP.size (), 3u) << "the wave stays as points";
        else
            EXPECT_EQ (note (id).PP.size (), 3u) << "the note's own curve shows again";
        sequence.undo ();
        roll.syncFromModel ();
        EXPECT_EQ (notesXml (), before) << item;
    }
}

// With the LFO Generator open on the edited LFO, the depth-curve points sit on the depth line, and
// one dragged to half a semitone above the curve the LFO replaces takes the value 0.5 of a depth
// of 1: both measure from the curve under the LFO, not from the window's preview that now runs
// through the note's points.
TEST_F (LfoGestureFixture, UnderTheOpenWindowADepthPointDragMeasuresFromTheCurveUnderTheLfo)
{
    openTheWindowOverThreeDepthPoints ();
    ASSERT_NE (roll.lfoWindow.dialog (), nullptr);
    const double t = 0.5 + 0.3125 * 0.5;
    ASSERT_GT (std::abs (evaluatePitchCurve (note (id).PP, t)), 0.3)
        << "the window's preview runs through the note's points there";

    const auto shot = paintOnce ();
    for (int k = 0; k < 3; ++k)
    {
        const auto point = depthPoint (k);
        const float line = geo ().lfoEnvelopeY (cached (), 0, point.x);
        EXPECT_NEAR (point.y, line, 0.5f) << "point " << k << " sits on the depth line";
        if (k != 1)
            continue;
        // The white centre of the drawn point lies where the line runs.
        const auto c = shot.getPixelAt (juce::roundToInt (point.x), juce::roundToInt (line));
        EXPECT_TRUE (c.getRed () > 230 && c.getGreen () > 230 && c.getBlue () > 230)
            << "the point is drawn on the line at y " << line << ", found " << c.toDisplayString (true);
    }

    const auto at = depthPoint (1);
    const auto& g = roll.getGeometry ();
    const float centre = g.pitchToY (cached ().exactPitch ()) + g.pixelsPerRow () / 2.0f;
    const juce::Point<float> to (at.x, centre + g.pitchOffsetToDeltaY (60.0, 0.5));
    pointer.press (at);
    pointer.setModifiers (Mods (Mods::commandModifier | Mods::altModifier));
    pointer.dragAlong (to, 4);
    pointer.release (to);
    ASSERT_EQ (lfo ().DP.size (), 3u);
    EXPECT_NEAR (lfo ().DP[1].v, 0.5, 0.03) << "half a semitone above the curve under the LFO, at a depth of 1";
}

// Under the open LFO Generator the preview runs through the note's points and is redrawn at every
// step of a depth-point drag, so only a drag that measures from the curve under the LFO lands where
// the pointer is, whatever the number of moves.
TEST_F (LfoGestureFixture, UnderTheOpenWindowEveryMoveOfADepthPointDragMeasuresFromTheCurveUnderTheLfo)
{
    openTheWindowOverThreeDepthPoints ();
    ASSERT_NE (roll.lfoWindow.dialog (), nullptr);
    const auto& g = roll.getGeometry ();
    struct Move
    {
        double semitones;
        int steps;
    };
    for (const Move m : {Move{0.5, 1}, Move{0.25, 3}, Move{0.75, 2}})
    {
        paintOnce ();
        const auto at = depthPoint (1);
        const float centre = g.pitchToY (cached ().exactPitch ()) + g.pixelsPerRow () / 2.0f;
        const juce::Point<float> to (at.x, centre + g.pitchOffsetToDeltaY (60.0, m.semitones));
        pointer.press (at);
        pointer.setModifiers (Mods (Mods::commandModifier | Mods::altModifier));
        pointer.dragAlong (to, m.steps);
        pointer.release (to);
        ASSERT_EQ (lfo ().DP.size (), 3u);
        EXPECT_NEAR (lfo ().DP[1].v, m.semitones, 0.03) << m.semitones << " st in " << m.steps << " moves";
    }
}

// Dragging an LFO that is not edited leaves it selected, not edited: the next press elsewhere draws.
TEST_F (LfoGestureFixture, ADraggedLfoIsSelectedSoTheNextPressDraws)
{
    roll.rollView.focusedNoteId = id;
    paintOnce ();
    ASSERT_EQ (roll.rollView.lfo.lfoEditNoteId, -1);
    const auto from = rateHandle ();
    pointer.gesture (from, from + juce::Point<float> (24.0f, 0.0f));
    paintOnce ();
    EXPECT_EQ (roll.rollView.lfo.lfoEditNoteId, -1) << "the drag opened an LFO edit";
    EXPECT_EQ (roll.rollView.lfo.selected (), std::make_pair (id, 0)) << "the dragged LFO is the selected one";
    const auto& g = roll.getGeometry ();
    const auto count = sequence.getNotesCopy ().size ();
    const juce::Point<float> empty (g.beatToX (12.0), g.pitchToY (50.0) + 4.0f);
    pointer.press (empty);
    pointer.release (empty);
    EXPECT_EQ (sequence.getNotesCopy ().size (), count + 1)
        << "the press after the drag only ended an LFO edit (active " << roll.rollView.lfo.lfoEditNoteId << ")";
    EXPECT_EQ (roll.rollView.lfo.selected ().first, -1) << "a press off the LFO ends its selection";
}

// A selected LFO that is not edited: a pitch point and its line offer the up-down drag, under Alt
// too (the point with handles is the edit's), the speed locks act on it, and a double click on its
// band adds a depth point.
TEST_F (LfoGestureFixture, ADraggedLfoIsOnlySelectedForItsHoverItsLocksAndItsBand)
{
    roll.rollView.focusedNoteId = id;
    paintOnce ();
    const auto from = rateHandle ();
    pointer.gesture (from, from + juce::Point<float> (24.0f, 0.0f));
    roll.rollView.focusedNoteId = -1; // the selection alone shows the LFO
    paintOnce ();
    ASSERT_EQ (roll.rollView.lfo.lfoEditNoteId, -1);
    ASSERT_EQ (roll.rollView.lfo.selected (), std::make_pair (id, 0));
    const auto h = rateHandle ();
    EXPECT_EQ (hit::lfoHandleAt (roll.rollView, geo (), h.x, h.y), std::make_pair (id, 0));

    float x0, x1, handleY;
    ASSERT_TRUE (geo ().lfoSegmentSpan (cached (), 0, x0, x1, handleY));
    const float x = x0 + (x1 - x0) * 0.3f;
    const juce::Point<float> line (x, geo ().lfoEnvelopeY (cached (), 0, x));
    ASSERT_EQ (hit::lfoEnvelopeAt (roll.rollView, geo (), line.x, line.y), std::make_pair (id, 0));
    const auto box = hit::noteBox (roll.getGeometry (), cached ());
    const juce::Point<float> point{box.xAt (0.0), box.curveY (roll.getGeometry (), cached (), 0.0)};
    ASSERT_EQ (hit::pitchPointAt (roll.rollView, point.x, point.y), std::make_pair (id, 0));
    roll.mouseMove (pointer.event (point, {}, false));
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor))
        << "a pitch point while an LFO is selected";
    roll.mouseMove (pointer.event (line, Mods (Mods::altModifier), false));
    EXPECT_EQ (roll.gestures.hoverHint, "LFO Depth  |  Drag up/down: depth  -  sideways: rate (Alt = free)");
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));

    const int anchor = lfo ().sa;
    roll.lfoGestures.toggleSpeedLock (false);
    EXPECT_EQ (lfo ().sa, toggledSpeedAnchor (juce::jlimit (0, 2, anchor), false)) << "the lock of the selected LFO";

    paintOnce ();
    const auto depthPoints = lfo ().DP.size ();
    const juce::Point<float> band ((x0 + x1) / 2.0f, geo ().curveY (cached (), 0.0));
    roll.mouseDoubleClick (pointer.event (band, Mods (Mods::leftButtonModifier), false, 2));
    EXPECT_EQ (lfo ().DP.size (), depthPoints + 1) << "a double click on the selected LFO's band";
}

// After a drag of an LFO, a press on a tool icon picks the tool: the drag leaves no edit for the
// press to end there.
TEST_F (LfoGestureFixture, AfterAnLfoDragAToolIconPressPicksTheTool)
{
    roll.rollView.focusedNoteId = id;
    paintOnce ();
    const auto from = rateHandle ();
    pointer.gesture (from, from + juce::Point<float> (24.0f, 0.0f));
    paintOnce ();
    roll.rollView.currentTool = 0;
    const auto icon = roll.toolIconLayout ().button (2).getCentre ();
    pointer.press (icon);
    pointer.release (icon);
    EXPECT_EQ (roll.rollView.currentTool, 2) << "the press only ended an LFO edit the drag had opened";
}

// After a drag of an LFO (which selects it and opens no edit), a press on the floating
// navigator is the navigator's.
TEST_F (LfoGestureFixture, AfterAnLfoDragAPressOnTheFloatingNavigatorIsTheNavigators)
{
    auto& g = roll.getGeometry ();
    g.navBarShown = true;
    g.updateHeaderLayout ();
    paintOnce ();
    const auto& painted = roll.painter.painted;
    pointer.press (painted.navBarPopOutButton.getCentre ());
    pointer.release ();
    paintOnce ();
    ASSERT_TRUE (g.navBarPoppedOut);
    roll.rollView.focusedNoteId = id;
    paintOnce ();
    const auto from = rateHandle ();
    ASSERT_FALSE (painted.navPopupBounds.contains (from));
    pointer.gesture (from, from + juce::Point<float> (24.0f, 0.0f));
    paintOnce ();
    const auto map = painted.navPopupMapBounds;
    ASSERT_FALSE (map.isEmpty ());
    const juce::Point<float> at (map.getRight () - 4.0f, map.getY () + 4.0f);
    ASSERT_TRUE (g.noteArea ().contains (at));
    const float before = g.scrollX;
    pointer.press (at);
    pointer.release (at);
    EXPECT_NE (g.scrollX, before) << "the press only ended an LFO edit the drag had opened";
    pointer.press (at);
    pointer.release (at);
    EXPECT_NE (g.scrollX, before) << "the map scrolls the view";
}

// A dragged LFO is the one last clicked, so its band and its shape button are drawn, and
// the button counts as its handle.
TEST_F (LfoGestureFixture, ADraggedLfoShowsItsButtonsAndItsButtonIsItsHandle)
{
    dragTheRateHandle ();
    paintOnce ();
    ASSERT_EQ (roll.rollView.lfo.selected (), std::make_pair (id, 0));
    const auto& painted = roll.painter.painted;
    const auto button = painted.lfoShapeButtonRect;
    ASSERT_FALSE (button.isEmpty ()) << "the last clicked LFO's shape button";
    const juce::Point<float> at (button.getX () - 2.0f, button.getY () - 2.0f);
    EXPECT_EQ (hit::lfoHandleAt (roll.rollView, geo (), at.x, at.y), std::make_pair (id, 0));
}

// While an LFO is selected no bracket offers a new LFO.
TEST_F (LfoGestureFixture, WhileAnLfoIsSelectedNoBracketIsOffered)
{
    dragTheRateHandle ();
    ASSERT_EQ (roll.rollView.lfo.selected (), std::make_pair (id, 0));
    roll.rollView.selectedSegments = {{id, 0}}; // the first segment, clear of the LFO
    paintOnce ();
    EXPECT_TRUE (roll.painter.painted.lfoGenesisBrackets.empty ()) << "a bracket beside the selected LFO";
}

// With its LFO edited (and so selected), the depth line under Alt still offers the depth
// drag, which is what an Alt press there starts.
TEST_F (LfoGestureFixture, UnderAltTheEditedLfosLineOffersTheDepthDrag)
{
    edit ();
    float x0, x1, handleY;
    ASSERT_TRUE (geo ().lfoSegmentSpan (cached (), 0, x0, x1, handleY));
    const float x = x0 + (x1 - x0) * 0.3f;
    const juce::Point<float> line (x, geo ().lfoEnvelopeY (cached (), 0, x));
    ASSERT_EQ (hit::lfoEnvelopeAt (roll.rollView, geo (), line.x, line.y), std::make_pair (id, 0));
    roll.mouseMove (pointer.event (line, Mods (Mods::altModifier), false));
    EXPECT_EQ (roll.gestures.hoverHint, "LFO Depth  |  Drag up/down: depth  -  sideways: rate (Alt = free)");
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
    const auto points = lfo ().DP.size ();
    pointer.press (line, Mods (Mods::leftButtonModifier | Mods::altModifier));
    pointer.release (line);
    EXPECT_EQ (lfo ().DP.size (), points) << "an Alt click on the line adds no point";
}

// A press on the rate handle is a cycles press even when it does not move: its release
// remembers the LFO as the last one laid.
TEST_F (LfoGestureFixture, ATapOnTheRateHandleRemembersTheLfoAsTheLastOne)
{
    auto& memory = LastLfoMemory::process ();
    const auto kept = memory;
    memory.valid = false, memory.rate = 4.0;
    roll.rollView.focusedNoteId = id;
    paintOnce ();
    const auto h = rateHandle ();
    pointer.press (h);
    pointer.release (h);
    const bool remembered = memory.valid;
    const double rate = memory.rate;
    memory = kept;
    EXPECT_TRUE (remembered) << "the tapped LFO is the last one laid";
    EXPECT_DOUBLE_EQ (rate, 2.0) << "4 cycles over 2 beats";
}

// Each press on the rate handle stores its LFO as the one whose speed panel shows: a second
// tap leaves the panel open.
TEST_F (LfoGestureFixture, ASecondTapOnTheRateHandleLeavesTheSpeedPanelOpen)
{
    edit ();
    for (int tap = 1; tap <= 2; ++tap)
    {
        const auto h = rateHandle ();
        pointer.press (h);
        pointer.release (h);
        paintOnce ();
        EXPECT_EQ (roll.rollView.lfo.speedPanelNoteId, id) << "after tap " << tap;
    }
}
