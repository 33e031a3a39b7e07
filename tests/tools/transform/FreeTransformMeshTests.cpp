/*
 * Checks a mesh that bends a box in time and pitch, and what that bend does to notes. The first
 * tests treat it as pure geometry: unit positions map to world positions and back, slices add
 * nodes, and snapshots are compared and restored. The later ones pass notes through applyToNote
 * (), which writes the warped note to a separate result and can report where each pitch point
 * went. Tests build a box, lay its corner nodes, then move nodes; slices renumber nodes, so these
 * are looked up again by column and row.
 */
#include "tools/transform/FreeTransformMesh.h"

#include "model/CurveMath.h"
#include "tests/support/NoteBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
// The box has to be set before layFirstGrid (), which places the four corner nodes from it. The
// horizontal axis is in beats, the vertical one in semitones.
FreeTransformMesh boxMesh (double left, double right, double bottom, double top)
{
    FreeTransformMesh m;
    m.boxLeft = left;
    m.boxRight = right;
    m.boxBottom = bottom;
    m.boxTop = top;
    m.layFirstGrid ();
    return m;
}

// The reference points into the nodes vector, so it must not be kept across addSlice () or
// removeSlice (), which change that vector's size.
MeshVector& nodeAt (FreeTransformMesh& m, int column, int row)
{
    return m.nodes[(size_t) m.nodeIndex (column, row)];
}

// The id matters where points are selected, since the selection is stored by note id.
NoteData noteWith (double start, double length, int key, std::vector<PitchPoint> points = {}, int id = 7)
{
    NoteData n;
    n.id = id;
    n.start = start;
    n.len = length;
    n.nn = key;
    n.PP = std::move (points);
    return n;
}

PitchPoint point (double t, double p)
{
    PitchPoint pt;
    pt.t = t;
    pt.p = p;
    return pt;
}

/** A 3 x 3 mesh whose middle node is pulled and given curved handles. */
FreeTransformMesh bentMesh ()
{
    // The two slices put the middle node at beat 2 and pitch 60; pulling it takes it to 2.4 and
    // 60.3.
    auto m = boxMesh (0.0, 4.0, 58.0, 62.0);
    m.addSlice (true, 0.5);
    m.addSlice (false, 0.5);
    nodeAt (m, 1, 1).x += 0.4;
    nodeAt (m, 1, 1).y += 0.3;
    // Taken after the slices, as they change the number of handles. The handle values are offsets
    // from the node, so the ones towards the previous column or row point backwards.
    auto& h = m.nodeHandles[(size_t) m.nodeIndex (1, 1)];
    h.custom = true;
    h.toPrevColumn = {-0.9, 0.4};
    h.toNextColumn = {0.6, -0.2};
    h.toPrevRow = {0.2, -0.5};
    h.toNextRow = {-0.1, 0.8};
    return m;
}
} // namespace

TEST (FreeTransformMesh, WithoutNodesTheBoxMapsLinearly)
{
    FreeTransformMesh m;
    const auto w = m.mapUnitToWorld (0.5, 0.5);
    EXPECT_DOUBLE_EQ (w.x, 0.5);
    EXPECT_DOUBLE_EQ (w.y, 60.0);
    // Start values outside the unit range, so an output left unwritten would show up below.
    double u = -1, v = -1;
    ASSERT_TRUE (m.mapWorldToUnit (w.x, w.y, u, v));
    EXPECT_DOUBLE_EQ (u, 0.5);
    EXPECT_DOUBLE_EQ (v, 0.5);
}

TEST (FreeTransformMesh, CornerNodesMapTheBoxAndBendBilinearly)
{
    auto m = boxMesh (2.0, 6.0, 48.0, 72.0);
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {0.25, 0.75}, {1.0, 0.5}, {0.6, 0.1}})
    {
        const auto w = m.mapUnitToWorld (u, v);
        EXPECT_NEAR (w.x, 2.0 + 4.0 * u, 1e-12);
        EXPECT_NEAR (w.y, 48.0 + 24.0 * v, 1e-12);
        double bu = 0, bv = 0;
        ASSERT_TRUE (m.mapWorldToUnit (w.x, w.y, bu, bv));
        EXPECT_NEAR (bu, u, 1e-9);
        EXPECT_NEAR (bv, v, 1e-9);
    }
    // Only this corner moves, from (6, 72), so the centre shifts by a quarter of its move: 0.5
    // beat and 2 semitones.
    nodeAt (m, 1, 1) = {8.0, 80.0}; // top right
    const auto mid = m.mapUnitToWorld (0.5, 0.5);
    EXPECT_NEAR (mid.x, (2.0 + 6.0 + 2.0 + 8.0) / 4, 1e-12);
    EXPECT_NEAR (mid.y, (48.0 + 48.0 + 72.0 + 80.0) / 4, 1e-12);
    double u = 0, v = 0;
    EXPECT_TRUE (m.mapWorldToUnit (mid.x, mid.y, u, v));
    EXPECT_NEAR (u, 0.5, 1e-7);
    EXPECT_FALSE (m.mapWorldToUnit (-20.0, 60.0, u, v)) << "far outside the shape";
    // A failed inverse leaves its outputs alone, so callers must test the returned flag before
    // using u and v.
    EXPECT_NEAR (u, 0.5, 1e-7) << "left as it was";
}

TEST (FreeTransformMesh, SlicesKeepTheirRules)
{
    auto m = boxMesh (0, 1, 59.5, 60.5);
    // Too near the border, so the slice is moved in to 0.02.
    m.addSlice (true, 0.005);
    ASSERT_EQ (m.columns, std::vector<double>{0.02});
    // Only 0.005 from the existing slice, so it is refused rather than moved.
    m.addSlice (true, 0.025);
    EXPECT_EQ (m.columns.size (), 1u);
    m.addSlice (true, 0.5);
    m.addSlice (false, 0.3);
    // Two column slices and one row slice give four node columns and three node rows.
    EXPECT_EQ (m.nodes.size (), 4u * 3u);
    EXPECT_EQ (m.nodeHandles.size (), m.nodes.size ());
    const auto before = m.snapshot ();
    // An index that does not exist must change nothing.
    m.removeSlice (true, 5);
    EXPECT_TRUE (m.equalsStep (before));
    m.removeSlice (true, 0);
    EXPECT_EQ (m.columns, std::vector<double>{0.5});
    EXPECT_EQ (m.nodes.size (), 3u * 3u);
    // Asking for a node outside the grid returns plain handles instead of reading past the vector.
    EXPECT_EQ (m.nodeHandlesAt (9, 0).custom, false);
}

TEST (FreeTransformMesh, AStraightMeshKeepsItsShapeExactlyThroughSlices)
{
    auto m = boxMesh (0, 4, 58, 62);
    // Two displaced corners make the patch truly bilinear; on a plain rectangle, badly placed new
    // nodes could go unnoticed.
    nodeAt (m, 1, 1) = {5.0, 63.5};
    nodeAt (m, 0, 1).x -= 0.5;
    FreeTransformMesh before = m;
    m.addSlice (true, 0.37);
    m.addSlice (false, 0.61);
    // The range goes beyond the box on each side, so the extrapolated surface must survive the
    // slices too.
    for (double u = -0.1; u <= 1.1; u += 0.05)
        for (double v = -0.1; v <= 1.1; v += 0.05)
        {
            const auto a = before.mapUnitToWorld (u, v), b = m.mapUnitToWorld (u, v);
            ASSERT_NEAR (a.x, b.x, 1e-9) << u << " " << v;
            ASSERT_NEAR (a.y, b.y, 1e-9) << u << " " << v;
        }
    // Straight edges stay straight without custom handles, so slicing must not create any.
    for (const auto& h : m.nodeHandles)
        EXPECT_FALSE (h.custom);
}

TEST (FreeTransformMesh, ASliceThroughCurvedEdgesKeepsThem)
{
    auto m = bentMesh ();
    const FreeTransformMesh before = m;
    // The slice splits curved edges. To keep their shape, the new node on the middle row needs
    // handles of its own, and the old column 1 becomes column 2.
    m.addSlice (true, 0.3); // inside the left cells, next to the custom middle node
    ASSERT_EQ (m.columns.size (), 2u);
    // Along every old edge the surface stays where it was.
    for (double s = 0.0; s <= 1.0; s += 0.02)
        for (const double line : {0.0, 0.5, 1.0})
        {
            const auto rowEdgeA = before.mapUnitToWorld (s, line), rowEdgeB = m.mapUnitToWorld (s, line);
            EXPECT_NEAR (rowEdgeA.x, rowEdgeB.x, 1e-9) << s << " row " << line;
            EXPECT_NEAR (rowEdgeA.y, rowEdgeB.y, 1e-9) << s << " row " << line;
            const auto columnEdgeA = before.mapUnitToWorld (line, s), columnEdgeB = m.mapUnitToWorld (line, s);
            EXPECT_NEAR (columnEdgeA.x, columnEdgeB.x, 1e-9) << s << " column " << line;
            EXPECT_NEAR (columnEdgeA.y, columnEdgeB.y, 1e-9) << s << " column " << line;
        }
    // The new column is line 1; only its node on the middle row touches the custom node.
    EXPECT_FALSE (m.nodeHandlesAt (1, 0).custom);
    EXPECT_TRUE (m.nodeHandlesAt (1, 1).custom);
    EXPECT_FALSE (m.nodeHandlesAt (1, 2).custom);
    EXPECT_TRUE (m.nodeHandlesAt (2, 1).custom) << "the old node keeps its handles";
    // A selection is held by column and row, and a slice shifts those numbers, so no node may stay
    // selected.
    EXPECT_EQ (m.selectedNode.column, -1);

    double u = 0, v = 0;
    // Goes forward and then back, so the inverse is tested inside a curved cell without needing a
    // known world position.
    const auto target = m.mapUnitToWorld (0.42, 0.63);
    ASSERT_TRUE (m.mapWorldToUnit (target.x, target.y, u, v));
    EXPECT_NEAR (u, 0.42, 1e-6);
    EXPECT_NEAR (v, 0.63, 1e-6);
}

TEST (FreeTransformMesh, StepsCompareWholeGeometryAndMode)
{
    auto m = bentMesh ();
    const auto step = m.snapshot ();
    EXPECT_TRUE (m.equalsStep (step));
    // Comparison is exact, without a tolerance: even this change counts as a different step.
    nodeAt (m, 2, 2).x += 1e-12;
    EXPECT_FALSE (m.equalsStep (step));
    m.restore (step);
    EXPECT_TRUE (m.equalsStep (step));
    // The mode belongs to a step, so switching it alone makes the mesh differ from the snapshot.
    m.mode = FreeTransformMesh::modeRefit;
    EXPECT_FALSE (m.equalsStep (step));
    m.mode = 0;
    nodeAt (m, 0, 0).x = std::nan ("");
    // The snapshot is taken from this very mesh, and still differs because NaN is unequal to
    // itself.
    auto withNan = m.snapshot ();
    EXPECT_FALSE (m.equalsStep (withNan)) << "a NaN never compares equal";

    m.active = true;
    m.undoSteps.push_back (step);
    m.savedNotes[3] = NoteData{};
    m.snapTime = true;
    m.mode = 1;
    m.panel.hoverColumn = 2;
    // Clearing drops the geometry, undo steps, saved notes and hover state, but keeps the box, the
    // mode and the snap setting.
    m.clear ();
    EXPECT_FALSE (m.active);
    EXPECT_TRUE (m.nodes.empty () && m.columns.empty () && m.undoSteps.empty () && m.savedNotes.empty ());
    EXPECT_EQ (m.panel.hoverColumn, -1);
    EXPECT_EQ (m.mode, 1);
    EXPECT_TRUE (m.snapTime);
    EXPECT_EQ (m.boxRight, 4.0);
}

TEST (FreeTransformNoteWarp, AnUnbentMeshLeavesNotesAlone)
{
    auto m = boxMesh (0, 4, 58, 62);
    NoteData result;
    std::map<int, int> map;
    auto bent = noteWith (1.0, 2.0, 60, {point (0, 0), point (0.3, 1.5), point (1, -0.5)});
    bent.PP[1].hox = 0.1;
    bent.PP[1].hoy = 0.4;
    // The map goes from old to new point index, so whatever refers to a point can be re-aimed
    // after the warp.
    m.applyToNote (result, bent, &map);
    EXPECT_DOUBLE_EQ (result.start, 1.0);
    EXPECT_NEAR (result.len, 2.0, 1e-12);
    EXPECT_EQ (result.nn, 60);
    ASSERT_EQ (result.PP.size (), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR (result.PP[i].t, bent.PP[i].t, 1e-12);
        EXPECT_NEAR (result.PP[i].p, bent.PP[i].p, 1e-12);
    }
    EXPECT_NEAR (result.PP[1].hox, 0.1, 1e-12);
    EXPECT_NEAR (result.PP[1].hoy, 0.4, 1e-12);
    EXPECT_EQ (map, (std::map<int, int>{{0, 0}, {1, 1}, {2, 2}}));

    m.applyToNote (result, noteWith (0.5, 1.0, 61));
    EXPECT_TRUE (result.PP.empty ()) << "the flat samples are dropped again";
    EXPECT_NEAR (result.len, 1.0, 1e-12);

    // The points cover only beats 0.5 to 1.5 of the note. The first sounds at pitch 61, which
    // becomes the key, so the last one, at 62, ends up 1 above it.
    m.applyToNote (result, noteWith (0.0, 2.0, 60, {point (0.25, 1), point (0.75, 2)}));
    EXPECT_NEAR (result.start, 0.5, 1e-12) << "trimmed to the span of its points";
    EXPECT_NEAR (result.len, 1.0, 1e-12);
    EXPECT_EQ (result.PP.front ().t, 0.0);
    EXPECT_EQ (result.PP.back ().t, 1.0);
    EXPECT_EQ (result.nn, 61);
    EXPECT_NEAR (result.PP.back ().p, 1.0, 1e-12);
}

TEST (FreeTransformNoteWarp, LayersAreBakedIntoTheLanesTheyShapeAndLfosFollowTheWarp)
{
    auto m = boxMesh (0, 4, 58, 62);
    auto note = noteWith (1.0, 2.0, 60);
    // Lane 0 is checked through PressP and lane 1 through SlideP. The layer ends up as points in
    // its lane, while the LFO must leave its lane empty.
    note.ExprLayer.push_back (test::layerOf (0, 2, {point (0.0, 0.2), point (1.0, 0.8)}));
    note.ExprLFO.push_back (test::expressionLfoOf (1, 0.1, 0.3, {{0.1, 0.5}, {0.2, 0.9}, {0.3, 0.5}}));
    NoteData result;
    m.applyToNote (result, note);
    EXPECT_TRUE (result.ExprLayer.empty ());
    EXPECT_TRUE (result.prEd);
    ASSERT_EQ (result.PressP.size (), 2u);
    EXPECT_NEAR (result.PressP[0].v, 0.2, 1e-12);
    EXPECT_NEAR (result.PressP[1].v, 0.8, 1e-12);
    ASSERT_EQ (result.ExprLFO.size (), 1u) << "the LFO is not baked: it moves with the note";
    EXPECT_TRUE (result.SlideP.empty ());
    EXPECT_NEAR (result.ExprLFO[0].t0, 0.1, 1e-9);
    EXPECT_NEAR (result.ExprLFO[0].t1, 0.3, 1e-9);
}

TEST (FreeTransformNoteWarp, DraggingTheRightEdgePastTheLeftFlipsTheNote)
{
    auto m = boxMesh (4, 6, 59.5, 60.5);
    // The right edge goes from beat 6 to 2 while the left stays at 4, so time runs backwards:
    // position u lands on beat 4 - 2u.
    nodeAt (m, 1, 0).x = 2.0;
    nodeAt (m, 1, 1).x = 2.0;
    auto note = noteWith (4.0, 2.0, 60, {point (0, 0), point (0.25, 1), point (1, 0)});
    note.PP[1].hox = 0.1;
    PitchLfo lfo;
    lfo.ai0 = 0;
    lfo.ai1 = 1;
    lfo.t0 = 0;
    lfo.t1 = 0.25;
    note.LFO.push_back (lfo);
    NoteData result;
    std::map<int, int> map;
    m.applyToNote (result, note, &map);
    EXPECT_NEAR (result.start, 2.0, 1e-9);
    EXPECT_NEAR (result.len, 2.0, 1e-9);
    ASSERT_EQ (result.PP.size (), 3u);
    // The point was at beat 4.5, a quarter into the box, and lands on 3.5. In a note from 2 to 4
    // that is 0.75.
    EXPECT_NEAR (result.PP[1].t, 0.75, 1e-9);
    EXPECT_NEAR (result.PP[1].p, 1.0, 1e-9);
    EXPECT_NEAR (result.PP[1].hix, -0.1, 1e-9) << "the out handle became the in handle";
    EXPECT_EQ (result.PP[1].hox, 0.0);
    EXPECT_EQ (map, (std::map<int, int>{{0, 2}, {1, 1}, {2, 0}}));
    ASSERT_EQ (result.LFO.size (), 1u);
    // The map turns anchors 0 and 1 into 2 and 1. They are swapped so that the first is still the
    // lower, and t0 and t1 are swapped likewise.
    EXPECT_EQ (result.LFO[0].ai0, 1);
    EXPECT_EQ (result.LFO[0].ai1, 2) << "anchors exchanged, still valid";
    EXPECT_NEAR (result.LFO[0].t0, 0.75, 1e-9);
    EXPECT_NEAR (result.LFO[0].t1, 1.0, 1e-9);
}

TEST (FreeTransformNoteWarp, RefitSamplesTheCurveAndThinsItAgain)
{
    auto m = boxMesh (0, 2, 59.5, 60.5);
    m.mode = FreeTransformMesh::modeRefit;
    NoteData result;
    m.applyToNote (result, noteWith (0, 2, 60));
    // Refit samples even a note without points; samples that stay on the key are dropped again.
    EXPECT_TRUE (result.PP.empty ()) << "both ends stay at the note's pitch";

    // Raising the right edge turns the flat note into a straight ramp: two points are enough.
    nodeAt (m, 1, 0).y += 2.0;
    nodeAt (m, 1, 1).y += 2.0;
    m.applyToNote (result, noteWith (0, 2, 60));
    ASSERT_EQ (result.PP.size (), 2u);
    EXPECT_NEAR (result.PP[1].p, 2.0, 1e-9);

    // A bend that is not a straight line keeps the points it needs, within 0.02 semitone.
    nodeAt (m, 1, 1).y += 6.0;
    const auto source = noteWith (0, 2, 60, {point (0, 0), point (0.5, 3), point (1, 0)});
    m.applyToNote (result, source);
    EXPECT_GT (result.PP.size (), 3u);
    EXPECT_LT (result.PP.size (), 40u);
    for (double t = 0.0; t <= 1.0; t += 1.0 / 64)
    {
        const double x = t * 2.0, y = 60.0 + evaluatePitchCurve (source.PP, t);
        // The box is one semitone high, so y - 59.5 is already the unit position. At t = 0.5 the
        // pitch is 63, hence 3.5, well above the box: the left edge gives 63, the right 86, and
        // the middle 74.5.
        const auto w = m.mapUnitToWorld (x / 2.0, y - 59.5);
        const double got = result.nn + evaluatePitchCurve (result.PP, (w.x - result.start) / result.len);
        EXPECT_NEAR (got, w.y, 0.05) << t;
    }
}

TEST (FreeTransformNoteWarp, InPointsModeOnlyTheSelectedPointsMove)
{
    auto m = boxMesh (0, 1, 59.5, 60.5);
    // Moving every node by the same amount makes the mesh a plain lift of 2 semitones, so any
    // difference between points comes from the selection.
    for (auto& n : m.nodes)
        n.y += 2.0;
    auto note = noteWith (0, 1, 60, {point (0, 0), point (0.5, 0), point (1, 0)});
    // Only the middle point is selected. Its neighbours, which are also the note's ends, stay put
    // and hold the start and length.
    m.selectedPoints[note.id] = {1};
    NoteData result;
    m.applyToNote (result, note);
    ASSERT_EQ (result.PP.size (), 3u);
    EXPECT_NEAR (result.PP[0].p, 0.0, 1e-12);
    EXPECT_NEAR (result.PP[1].p, 2.0, 1e-12);
    EXPECT_NEAR (result.PP[2].p, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ (result.start, 0.0);
    EXPECT_NEAR (result.len, 1.0, 1e-12);

    m.mode = FreeTransformMesh::modeRefit;
    m.applyToNote (result, note);
    ASSERT_GT (result.PP.size (), 3u);
    double previous = -1.0;
    for (const auto& pt : result.PP)
    {
        // Only the rise towards the selected point is checked; beyond it the blend falls back to
        // the unselected end.
        if (pt.t > 0.5)
            break;
        EXPECT_GE (pt.p, previous) << "the samples blend from 0 to 1 towards the moved point";
        previous = pt.p;
    }
    // At the selected point itself the full lift applies, as in the points mode above.
    EXPECT_NEAR (evaluatePitchCurve (result.PP, 0.5), 2.0, 1e-9);
}

TEST (FreeTransformNoteWarp, PitchIsClampedAndTheCurveCarriesTheRest)
{
    auto m = boxMesh (0, 1, 125.5, 126.5);
    for (auto& n : m.nodes)
        n.y += 5.0;
    NoteData result;
    m.applyToNote (result, noteWith (0, 1, 126));
    EXPECT_EQ (result.nn, 127);
    // Key 126 lifted by 5 is 131, which is 127 plus 4. The flat curve cannot be dropped here,
    // because it holds those 4 semitones.
    ASSERT_EQ (result.PP.size (), 2u);
    EXPECT_NEAR (result.PP[0].p, 4.0, 1e-9);
    EXPECT_NEAR (result.PP[1].p, 4.0, 1e-9);
}

TEST (FreeTransformNoteWarp, LanesAndChopsFollowTheNewTiming)
{
    auto m = boxMesh (0, 4, 59.5, 60.5);
    nodeAt (m, 1, 0).x = 2.0;
    nodeAt (m, 1, 1).x = 2.0; // the box squeezed to half its width
    auto note = noteWith (0, 4, 60, {point (0, 0), point (0.5, 1), point (1, 0)});
    note.prEd = true;
    // The middle point has handles, which the warp is expected to remove while keeping the point.
    note.PressP = {{0.0, 0.2}, {0.5, 0.9, 0.0, 0.0, 0.1, 0.1}, {1.0, 0.4}};
    note.hasChop = true;
    note.Chop.ra0 = 0;
    note.Chop.ra1 = 2;
    note.Chop.CSlice = {0.25, 0.75};
    note.Chop.CRG = {{0.5, 0.75}};
    NoteData result;
    m.applyToNote (result, note);
    EXPECT_NEAR (result.len, 2.0, 1e-9);
    ASSERT_EQ (result.PressP.size (), 3u);
    EXPECT_NEAR (result.PressP[1].t, 0.5, 1e-9);
    EXPECT_FALSE (hasHandles (result.PressP[1]));
    EXPECT_EQ (result.Chop.ra0, 0);
    EXPECT_EQ (result.Chop.ra1, 2);
    // Slices and ranges are fractions of the note. An even squeeze from 4 to 2 beats moves the
    // slice from beat 1 to 0.5, which is still 0.25.
    EXPECT_NEAR (result.Chop.CSlice[0], 0.25, 1e-9);
    EXPECT_NEAR (result.Chop.CRG[0].e, 0.75, 1e-9);
}

TEST (FreeTransformNoteWarp, KeepWithinToleranceForcesAndSplits)
{
    std::vector<std::pair<int, int>> stretches;
    const std::vector<double> times{0, 1, 2, 3, 4}, values{0, 0.01, 1, 0.5, 0};
    // Index 1 is kept at the caller's wish, and the ends are added whether marked or not.
    std::vector<char> kept{0, 1, 0, 0, 0};
    FreeTransformMesh::keepWithinTolerance (times.data (), values.data (), 5, kept, 0.02, stretches);
    // From index 1 to 4 the line passes far below the value 1 at index 2, so that point is kept.
    // From there to the end the line gives exactly 0.5 at index 3, so that one goes.
    EXPECT_EQ (kept, (std::vector<char>{1, 1, 1, 0, 1}));
    const std::vector<double> flat{0, 0, 0}, bump{0, 0.5, 0};
    kept.assign (3, 0);
    // With equal times there is no slope to interpolate, so 0.5 is compared with the first value,
    // 0, and exceeds the tolerance of 0.1.
    FreeTransformMesh::keepWithinTolerance (flat.data (), bump.data (), 3, kept, 0.1, stretches);
    EXPECT_EQ (kept, (std::vector<char>{1, 1, 1})) << "a zero-length stretch measures from its start";
}
