/*
 * Bends notes through a grid of movable nodes laid over a box of time and pitch. Slices divide the
 * unit square into cells; mapUnitToWorld blends a cell's corners and its edge curves into a world
 * position, and mapWorldToUnit searches for the inverse. Adding or removing a slice goes through
 * regrid, which resamples the old mesh before replacing it. applyToNote sends a note's pitch curve
 * through the map and rebuilds the note, with its lanes, modulation and chop data, from the
 * result. The nodes and nodeHandles arrays share one index and must keep equal sizes.
 */
#include "tools/transform/FreeTransformMesh.h"

#include "model/CurveMath.h"

#include <algorithm>
#include <cmath>

namespace quirkstave
{

namespace
{
MeshVector operator+ (MeshVector a, MeshVector b) noexcept
{
    return {a.x + b.x, a.y + b.y};
}
MeshVector operator- (MeshVector a, MeshVector b) noexcept
{
    return {a.x - b.x, a.y - b.y};
}
MeshVector operator* (double k, MeshVector a) noexcept
{
    return {k * a.x, k * a.y};
}
MeshVector lerp (MeshVector a, MeshVector b, double s) noexcept
{
    return a + s * (b - a);
}

bool sameValue (double a, double b) noexcept
{
    return a == b; // a NaN never equals
}
bool sameVector (const MeshVector& a, const MeshVector& b) noexcept
{
    return sameValue (a.x, b.x) && sameValue (a.y, b.y);
}

bool sameHandles (const MeshNodeHandles& a, const MeshNodeHandles& b) noexcept
{
    // Without custom handles the stored vectors have no effect on the edges, so two such nodes
    // count as equal whatever they hold.
    if (a.custom != b.custom)
        return false;
    if (! a.custom)
        return true;
    return sameVector (a.toPrevColumn, b.toPrevColumn) && sameVector (a.toNextColumn, b.toNextColumn)
           && sameVector (a.toPrevRow, b.toPrevRow) && sameVector (a.toNextRow, b.toNextRow)
           && a.columnPairBroken == b.columnPairBroken && a.rowPairBroken == b.rowPairBroken;
}

/** 0, the slices, 1. */
std::vector<double> linesOf (const std::vector<double>& slices)
{
    std::vector<double> lines;
    lines.reserve (slices.size () + 2);
    lines.push_back (0.0);
    lines.insert (lines.end (), slices.begin (), slices.end ());
    lines.push_back (1.0);
    return lines;
}

/** The cell a unit position falls in: the number of slices strictly below it. */
int cellOf (const std::vector<double>& slices, double u) noexcept
{
    // A position exactly on a slice belongs to the cell before it: with slices 0.25 and 0.5, 0.25
    // gives cell 0 and 0.3 gives cell 1. Positions outside 0..1 land in the first or last cell.
    return (int) (std::lower_bound (slices.begin (), slices.end (), u) - slices.begin ());
}

double lineAt (const std::vector<double>& slices, int line) noexcept
{
    if (line <= 0)
        return 0.0;
    if (line > (int) slices.size ())
        return 1.0;
    return slices[(size_t) line - 1];
}

int matchingLine (const std::vector<double>& oldLines, double position) noexcept
{
    for (size_t k = 0; k < oldLines.size (); ++k)
        if (std::abs (oldLines[k] - position) <= 1e-9)
            return (int) k;
    return -1;
}

double smoothstep (double b) noexcept
{
    return (3.0 - 2.0 * b) * b * b;
}
} // namespace

MeshVector& MeshNodeHandles::handle (int index) noexcept
{
    switch (index)
    {
        case 0:
            return toPrevColumn;
        case 1:
            return toNextColumn;
        case 2:
            return toPrevRow;
        // Any index other than 0, 1 or 2 ends here, so a bad index still yields a valid reference.
        default:
            return toNextRow;
    }
}

const MeshVector& MeshNodeHandles::handle (int index) const noexcept
{
    return const_cast<MeshNodeHandles*> (this)->handle (index);
}

void FreeTransformMesh::layFirstGrid ()
{
    // Needs the box and the slices to be set already. Each node starts at its undeformed place, so
    // the fresh mesh maps every position inside the box onto itself.
    const int cl = columnLines (), rl = rowLines ();
    nodes.assign ((size_t) (cl * rl), {});
    nodeHandles.assign ((size_t) (cl * rl), {});
    const double w = boxRight - boxLeft, h = boxTop - boxBottom;
    for (int j = 0; j < rl; ++j)
        for (int i = 0; i < cl; ++i)
            nodes[(size_t) nodeIndex (i, j)] = {boxLeft + lineAt (columns, i) * w, boxBottom + lineAt (rows, j) * h};
}

void FreeTransformMesh::clear ()
{
    // The box and the mode are left as they are; everything else that depends on the grid or the
    // notes goes.
    active = false;
    columns.clear ();
    rows.clear ();
    nodes.clear ();
    nodeHandles.clear ();
    savedNotes.clear ();
    selectedPoints.clear ();
    undoSteps.clear ();
    redoSteps.clear ();
    selectedNode = {};
    panel = {};
}

MeshNodeHandles FreeTransformMesh::nodeHandlesAt (int column, int row) const
{
    // Lines outside the grid, and a grid whose handles are not laid yet, read as default handles.
    if (column < 0 || row < 0 || column >= columnLines () || row >= rowLines ())
        return {};
    const auto index = (size_t) nodeIndex (column, row);
    return index < nodeHandles.size () ? nodeHandles[index] : MeshNodeHandles{};
}

MeshStep FreeTransformMesh::snapshot () const
{
    // snapshot, equalsStep and restore must cover the same five members; one left out of any of
    // them would be lost on restore or would let a change go unnoticed. The box and the selected
    // node are not part of a step.
    return {columns, rows, nodes, nodeHandles, mode};
}

bool FreeTransformMesh::equalsStep (const MeshStep& step) const noexcept
{
    // The four-iterator form of std::equal compares the lengths too, so grids of different sizes
    // are simply unequal.
    auto sameList = [] (const std::vector<double>& a, const std::vector<double>& b)
    { return std::equal (a.begin (), a.end (), b.begin (), b.end (), sameValue); };
    return mode == step.mode && sameList (columns, step.columns) && sameList (rows, step.rows)
           && std::equal (nodes.begin (), nodes.end (), step.nodes.begin (), step.nodes.end (), sameVector)
           && std::equal (nodeHandles.begin (), nodeHandles.end (), step.nodeHandles.begin (), step.nodeHandles.end (),
                          sameHandles);
}

void FreeTransformMesh::restore (const MeshStep& step)
{
    columns = step.columns;
    rows = step.rows;
    nodes = step.nodes;
    nodeHandles = step.nodeHandles;
    mode = step.mode;
}

MeshVector FreeTransformMesh::edgePoint (int column, int row, bool alongColumns, double t) const
{
    const MeshVector p0 = node (column, row);
    const int endColumn = alongColumns ? column + 1 : column, endRow = alongColumns ? row : row + 1;
    const MeshVector p3 = node (endColumn, endRow);
    // An end without custom handles gets its control point a third of the way along the chord.
    // With both ends like that the cubic is the straight line at even speed, so t = 0.25 lies
    // exactly a quarter of the way.
    const MeshVector d = (1.0 / 3.0) * (p3 - p0);
    const auto& h0 = nodeHandles[(size_t) nodeIndex (column, row)];
    const auto& h3 = nodeHandles[(size_t) nodeIndex (endColumn, endRow)];
    const MeshVector p1 = h0.custom ? p0 + (alongColumns ? h0.toNextColumn : h0.toNextRow) : p0 + d;
    const MeshVector p2 = h3.custom ? p3 + (alongColumns ? h3.toPrevColumn : h3.toPrevRow) : p3 - d;
    const double s = 1.0 - t;
    return (s * s * s) * p0 + (3.0 * s * s * t) * p1 + (3.0 * s * t * t) * p2 + (t * t * t) * p3;
}

bool FreeTransformMesh::anyCurvedNode () const noexcept
{
    return std::any_of (nodeHandles.begin (), nodeHandles.end (), [] (const MeshNodeHandles& h) { return h.custom; });
}

MeshVector FreeTransformMesh::mapUnitToWorld (double u, double v) const
{
    // Callers that map many positions find out once whether the mesh is curved and use the other
    // overload, which spares a scan of all the nodes per position.
    return mapUnitToWorld (u, v, anyCurvedNode ());
}

MeshVector FreeTransformMesh::mapUnitToWorld (double u, double v, bool curved) const noexcept
{
    // Before any nodes exist the mesh is the plain box, with a tiny minimum size so that
    // mapWorldToUnit can divide by the same extent.
    if (nodes.empty ())
        return {boxLeft + u * std::max (boxRight - boxLeft, 1e-6), boxBottom + v * std::max (boxTop - boxBottom, 1e-6)};

    const int i = cellOf (columns, u), j = cellOf (rows, v);
    const double l0 = lineAt (columns, i), l1 = lineAt (columns, i + 1);
    const double m0 = lineAt (rows, j), m1 = lineAt (rows, j + 1);
    // a and b run 0..1 inside the cell and go beyond that for positions outside the box, which are
    // extrapolated from the border cells.
    const double a = (u - l0) / std::max (l1 - l0, 1e-9), b = (v - m0) / std::max (m1 - m0, 1e-9);
    const MeshVector q = ((1 - a) * (1 - b)) * node (i, j) + (a * (1 - b)) * node (i + 1, j)
                         + ((1 - a) * b) * node (i, j + 1) + (a * b) * node (i + 1, j + 1);
    if (! curved)
        return q;
    // A Coons patch: the blend of the two edges along the columns plus that of the two along the
    // rows counts the corners twice, so the bilinear q is taken off once. On a cell border this
    // reduces to the edge curve itself, so neighbouring cells meet without a gap. With straight
    // edges it equals q, which is why the shorter path above gives the same answer.
    return (1 - b) * edgePoint (i, j, true, a) + b * edgePoint (i, j + 1, true, a)
           + (1 - a) * edgePoint (i, j, false, b) + a * edgePoint (i + 1, j, false, b) - q;
}

bool FreeTransformMesh::mapWorldToUnit (double x, double y, double& u, double& v) const
{
    if (nodes.empty ())
    {
        u = (x - boxLeft) / std::max (boxRight - boxLeft, 1e-6);
        v = (y - boxBottom) / std::max (boxTop - boxBottom, 1e-6);
        return true;
    }
    constexpr double step = 1e-4, widen = 0.001;
    const bool curved = anyCurvedNode ();
    const auto mapUnitToWorld = [this, curved] (double cu, double cv) { return this->mapUnitToWorld (cu, cv, curved); };
    // u and v are written when a cell accepts a solution; on false the caller's values stay
    // untouched.
    double bestError = 1e300, bestU = u, bestV = v;
    bool found = false;
    for (int j = 0; j <= (int) rows.size (); ++j)
        for (int i = 0; i <= (int) columns.size (); ++i)
        {
            const double l0 = lineAt (columns, i), l1 = lineAt (columns, i + 1);
            const double m0 = lineAt (rows, j), m1 = lineAt (rows, j + 1);
            // Each cell is tried separately with Newton's method from its centre, since a bent
            // mesh has no direct inverse and the map changes its formula from cell to cell.
            double cu = (l0 + l1) / 2, cv = (m0 + m1) / 2;
            for (int k = 0; k < 12; ++k)
            {
                const MeshVector at = mapUnitToWorld (cu, cv);
                const MeshVector du = (1.0 / step) * (mapUnitToWorld (cu + step, cv) - at);
                const MeshVector dv = (1.0 / step) * (mapUnitToWorld (cu, cv + step) - at);
                const double det = du.x * dv.y - dv.x * du.y;
                // The map is flat or folded here, and dividing by the determinant would throw the
                // estimate far away. The estimate reached so far still goes through the test
                // below.
                if (std::abs (det) < 1e-12)
                    break;
                const double ex = at.x - x, ey = at.y - y;
                // Solves the two-by-two linear system for the correction by Cramer's rule, with du
                // and dv as the columns of the Jacobian.
                cu -= (dv.y * ex - dv.x * ey) / det;
                cv -= (du.x * ey - du.y * ex) / det;
            }
            // The margin of 0.001 keeps a point on a shared line from being refused by both cells
            // through rounding. Written as a negation, the test also rejects estimates that are
            // not numbers.
            if (! (cu >= l0 - widen && cu <= l1 + widen && cv >= m0 - widen && cv <= m1 + widen))
                continue;
            const MeshVector at = mapUnitToWorld (cu, cv);
            const double error = std::abs (at.x - x) + std::abs (at.y - y);
            // More than one cell can accept when the mesh overlaps itself; the smallest remaining
            // error wins, and a tie keeps the earlier cell.
            if (error < bestError)
            {
                bestError = error;
                bestU = cu;
                bestV = cv;
                found = true;
            }
        }
    if (found)
    {
        u = bestU;
        v = bestV;
    }
    return found;
}

void FreeTransformMesh::addSlice (bool vertical, double position)
{
    // Keeps slices off the box edges, and the check below keeps them 0.01 apart, so no cell gets a
    // width near zero. A request at 0.001 becomes 0.02.
    const double p = std::clamp (position, 0.02, 0.98);
    const auto& slices = vertical ? columns : rows;
    if (std::any_of (slices.begin (), slices.end (), [p] (double s) { return std::abs (s - p) < 0.01; }))
        return;
    auto newColumns = columns, newRows = rows;
    (vertical ? newColumns : newRows).push_back (p);
    std::sort (newColumns.begin (), newColumns.end ());
    std::sort (newRows.begin (), newRows.end ());
    regrid (std::move (newColumns), std::move (newRows));
}

void FreeTransformMesh::removeSlice (bool vertical, int index)
{
    auto newColumns = columns, newRows = rows;
    auto& slices = vertical ? newColumns : newRows;
    // The index counts slices, not lines, so the box edges can never be removed.
    if (index < 0 || index >= (int) slices.size ())
        return;
    slices.erase (slices.begin () + index);
    regrid (std::move (newColumns), std::move (newRows));
}

void FreeTransformMesh::regrid (std::vector<double> newColumns, std::vector<double> newRows)
{
    // All reads of the members below, also those inside node and mapUnitToWorld, need the old
    // mesh. The new one is therefore built in locals and moved in at the very end.
    const auto oldColumnLines = linesOf (columns), oldRowLines = linesOf (rows);
    const auto newColumnLines = linesOf (newColumns), newRowLines = linesOf (newRows);
    const int ncl = (int) newColumnLines.size (), nrl = (int) newRowLines.size ();
    std::vector<int> columnMatch ((size_t) ncl), rowMatch ((size_t) nrl);
    for (int i = 0; i < ncl; ++i)
        columnMatch[(size_t) i] = matchingLine (oldColumnLines, newColumnLines[(size_t) i]);
    for (int j = 0; j < nrl; ++j)
        rowMatch[(size_t) j] = matchingLine (oldRowLines, newRowLines[(size_t) j]);

    const bool hadNodes = ! nodes.empty ();
    std::vector<MeshVector> grid ((size_t) (ncl * nrl));
    std::vector<MeshNodeHandles> handles ((size_t) (ncl * nrl));
    auto at = [ncl] (int i, int j) { return (size_t) (i + j * ncl); };
    for (int j = 0; j < nrl; ++j)
        for (int i = 0; i < ncl; ++i)
        {
            // Sampling the old map leaves surviving nodes in place and puts new ones on the
            // existing surface, so a slice does not move them off it.
            grid[at (i, j)] = mapUnitToWorld (newColumnLines[(size_t) i], newRowLines[(size_t) j]);
            // Handles carry over where both lines existed before; at any other crossing there was
            // no node to take them from.
            if (hadNodes && columnMatch[(size_t) i] >= 0 && rowMatch[(size_t) j] >= 0)
                handles[at (i, j)] = nodeHandles[(size_t) nodeIndex (columnMatch[(size_t) i], rowMatch[(size_t) j])];
        }

    // An old node's straight edges as explicit handles, a third of the way to each neighbour.
    auto explicitDefaults = [this] (int i, int j)
    {
        MeshNodeHandles h;
        h.custom = true;
        const MeshVector self = node (i, j);
        if (i > 0)
            h.toPrevColumn = (1.0 / 3.0) * (node (i - 1, j) - self);
        if (i + 1 < columnLines ())
            h.toNextColumn = (1.0 / 3.0) * (node (i + 1, j) - self);
        if (j > 0)
            h.toPrevRow = (1.0 / 3.0) * (node (i, j - 1) - self);
        if (j + 1 < rowLines ())
            h.toNextRow = (1.0 / 3.0) * (node (i, j + 1) - self);
        return h;
    };

    // A new line through curved edges splits each of them where it crosses, so the edge keeps its
    // curve; one pass for new columns (along the rows), one for new rows (along the columns).
    auto splitEdges = [&] (bool newColumn)
    {
        const auto& newLines = newColumn ? newColumnLines : newRowLines;
        const auto& match = newColumn ? columnMatch : rowMatch;
        const auto& crossMatch = newColumn ? rowMatch : columnMatch;
        const auto& oldSlices = newColumn ? columns : rows;
        for (int k = 0; k < (int) newLines.size (); ++k)
        {
            if (match[(size_t) k] >= 0)
                continue;
            const double e = newLines[(size_t) k];
            // The old cell that the new line cuts, and how far across it the cut lies, from 0 to
            // 1. That fraction is the curve parameter at which each crossed edge is split.
            const int cell = std::clamp (cellOf (oldSlices, e), 0, (int) oldSlices.size ());
            const double c0 = lineAt (oldSlices, cell), c1 = lineAt (oldSlices, cell + 1);
            const double s = (e - c0) / std::max (c1 - c0, 1e-9);
            for (int cross = 0; cross < (int) crossMatch.size (); ++cross)
            {
                const int oldCross = crossMatch[(size_t) cross];
                // Where the crossing line is new as well, no old edge runs there to be split.
                if (oldCross < 0)
                    continue;
                const int ai = newColumn ? cell : oldCross, aj = newColumn ? oldCross : cell;
                const int bi = newColumn ? cell + 1 : oldCross, bj = newColumn ? oldCross : cell + 1;
                const auto& ha = nodeHandles[(size_t) nodeIndex (ai, aj)];
                const auto& hb = nodeHandles[(size_t) nodeIndex (bi, bj)];
                // Two plain ends make a straight edge, and default handles on the new node
                // reproduce it.
                if (! ha.custom && ! hb.custom)
                    continue;
                const MeshVector a = node (ai, aj), b = node (bi, bj);
                const MeshVector a1 =
                    ha.custom ? a + (newColumn ? ha.toNextColumn : ha.toNextRow) : a + (1.0 / 3.0) * (b - a);
                const MeshVector b1 =
                    hb.custom ? b + (newColumn ? hb.toPrevColumn : hb.toPrevRow) : b - (1.0 / 3.0) * (b - a);
                // De Casteljau's construction: a, q0, r0, split and split, r1, q2, b are the
                // control points of the two halves, which together trace the old curve. With
                // control values 0, 1, 2, 3 and s = 0.5, q0 is 0.5, r0 is 1 and the split is 1.5.
                const MeshVector q0 = lerp (a, a1, s), q1 = lerp (a1, b1, s), q2 = lerp (b1, b, s);
                const MeshVector r0 = lerp (q0, q1, s), r1 = lerp (q1, q2, s);
                const MeshVector split = lerp (r0, r1, s);

                const size_t self = newColumn ? at (k, cross) : at (cross, k);
                auto& h = handles[self];
                h = {};
                h.custom = true;
                if (newColumn)
                {
                    h.toPrevColumn = r0 - split;
                    h.toNextColumn = r1 - split;
                    // Across the split edge there is no curve to divide, so these handles are
                    // blended from the two ends in proportion to s.
                    h.toPrevRow = lerp (ha.toPrevRow, hb.toPrevRow, s);
                    h.toNextRow = lerp (ha.toNextRow, hb.toNextRow, s);
                }
                else
                {
                    h.toPrevRow = r0 - split;
                    h.toNextRow = r1 - split;
                    h.toPrevColumn = lerp (ha.toPrevColumn, hb.toPrevColumn, s);
                    h.toNextColumn = lerp (ha.toNextColumn, hb.toNextColumn, s);
                }
                // The neighbours' facing handles are shortened to the split. A neighbour without
                // handles of its own gets its straight defaults written out first: its default
                // towards the new node would not follow the old curve.
                const size_t before = newColumn ? at (k - 1, cross) : at (cross, k - 1);
                const size_t after = newColumn ? at (k + 1, cross) : at (cross, k + 1);
                // explicitDefaults takes old indices, so it may be used when the adjacent line
                // really is the old line at this end of the edge, which the match confirms.
                if (! handles[before].custom && match[(size_t) k - 1] == cell)
                    handles[before] = explicitDefaults (ai, aj);
                if (! handles[after].custom && match[(size_t) k + 1] == cell + 1)
                    handles[after] = explicitDefaults (bi, bj);
                // q0 - a is s times the old handle, and q2 - b is 1 - s times the other one: a
                // split at 0.25 leaves a quarter of the first and three quarters of the second.
                if (handles[before].custom)
                    (newColumn ? handles[before].toNextColumn : handles[before].toNextRow) = q0 - a;
                if (handles[after].custom)
                    (newColumn ? handles[after].toPrevColumn : handles[after].toPrevRow) = q2 - b;
            }
        }
    };
    if (hadNodes)
    {
        splitEdges (true);
        splitEdges (false);
    }

    columns = std::move (newColumns);
    rows = std::move (newRows);
    nodes = std::move (grid);
    nodeHandles = std::move (handles);
    // These hold indices into the old grid, which would now point at other nodes or past the end.
    selectedNode = {};
    panel.hoverColumn = panel.hoverRow = panel.hoverHandle = panel.hoverSlice = -1;
}

void FreeTransformMesh::keepWithinTolerance (const double* times, const double* values, int n, std::vector<char>& keep,
                                             double tolerance, std::vector<std::pair<int, int>>& stretches)
{
    if (n == 0)
        return;
    // Thins a curve by repeatedly keeping the sample farthest from the straight line between its
    // kept neighbours. Both ends are forced, and keep must hold n entries in which the caller may
    // have marked more samples.
    keep[0] = keep[(size_t) n - 1] = true;
    stretches.clear ();
    int previous = 0;
    // Every sample already marked splits the curve, so the stretches between marks are thinned
    // independently and a marked sample is never dropped.
    for (int i = 1; i < n; ++i)
        if (keep[(size_t) i])
        {
            stretches.emplace_back (previous, i);
            previous = i;
        }
    while (! stretches.empty ())
    {
        // stretches serves as a stack in place of recursion, and its storage is reused by the next
        // call.
        const auto [a, b] = stretches.back ();
        stretches.pop_back ();
        if (b - a < 2)
            continue;
        const double span = times[b] - times[a];
        double worst = -1.0;
        int at = -1;
        for (int i = a + 1; i < b; ++i)
        {
            // The deviation is measured in value alone, not at right angles to the line, so the
            // tolerance has the unit of the values. Ends at the same time have no slope and are
            // compared with the first value.
            const double line =
                span > 1e-12 ? values[a] + (values[b] - values[a]) * (times[i] - times[a]) / span : values[a];
            const double deviation = std::abs (values[i] - line);
            if (deviation > worst)
            {
                worst = deviation;
                at = i;
            }
        }
        // Both halves are shorter than the stretch they come from, so the loop ends. For values 0,
        // 0.5, 0 at even times the middle is 0.5 off the line and is kept.
        if (worst > tolerance)
        {
            keep[(size_t) at] = true;
            stretches.emplace_back (a, at);
            stretches.emplace_back (at, b);
        }
    }
}

namespace
{
struct Sample
{
    double t = 0.0, x = 0.0, y = 0.0;
    const PitchPoint* point = nullptr; // the source's point the sample is, if any
    int index = -1;
    bool keep = false;
    // 1 follows the mesh fully, 0 stays where it is, and values between blend the two positions.
    double weight = 1.0;
};

struct Warped
{
    double x = 0.0, y = 0.0;
    // Points into WarpScratch::samples, which must not be sorted or resized while the warped list
    // is in use.
    const Sample* sample = nullptr;
    MeshVector hIn, hOut;
};

/** What one note's warp works in, kept from note to note so that a drag step allocates next to
    nothing. One per thread. */
struct WarpScratch
{
    std::vector<char> keepPoint;
    std::vector<Sample> samples;
    std::vector<Warped> warped;
    std::vector<double> times, values;
    std::vector<char> kept;
    std::vector<std::pair<int, int>> stretches;
    std::vector<int> newIndex; // source point -> new point, -1 for none
    PitchCurve newPoints;
};

/** The samples in order of time, equal times in the order they came: a stable sort that needs no
    buffer, quick on samples that arrive almost in order. */
void sortByTime (std::vector<Sample>& samples) noexcept
{
    for (size_t i = 1; i < samples.size (); ++i)
    {
        // The strict comparison leaves equal times in their order of arrival.
        if (! (samples[i].t < samples[i - 1].t))
            continue;
        const Sample moved = samples[i];
        size_t k = i;
        for (; k > 0 && moved.t < samples[k - 1].t; --k)
            samples[k] = samples[k - 1];
        samples[k] = moved;
    }
}
} // namespace

// Works in stages: mark the points that must survive, sample the pitch curve, warp the samples,
// restore their time order, thin them when refitting, and write the new points. Lanes, modulation
// and chop data follow, because they need the new start and length and the table from old to new
// points. With selected points for this note just those are bent; otherwise the whole note is.
// result and source must be different objects, as source is still read after result has been
// changed.
void FreeTransformMesh::applyToNote (NoteData& result, const NoteData& source, std::map<int, int>* indexMap) const
{
    // Keeps its capacity and its old contents between calls, so each list is cleared or assigned
    // before it is used.
    thread_local WarpScratch scratch;
    const double s0 = source.start, length = std::max (source.len, 1e-6), p0 = source.nn + source.mp;
    const bool refit = mode == modeRefit;
    const auto selectedEntry = selectedPoints.find (source.id);
    const bool pointsMode = selectedEntry != selectedPoints.end ();
    const auto& points = source.PP;
    const int n = (int) points.size ();

    result = source;
    // Baked, the layers bend with the lanes they shape.
    result.bakeExpressionLayers (-1);

    auto isSelected = [&] (int i) { return ! pointsMode || selectedEntry->second.count (i) > 0; };
    auto& keepPoint = scratch.keepPoint;
    // With a point selection every existing point survives, and thinning can drop only the samples
    // added between them. For a whole note just the ends and the points kept below are certain to
    // stay.
    keepPoint.assign ((size_t) n, pointsMode ? 1 : 0);
    auto keepIndex = [&] (int i)
    {
        if (i >= 0 && i < n)
            keepPoint[(size_t) i] = 1;
    };
    if (n > 0)
    {
        keepIndex (0);
        keepIndex (n - 1);
    }
    // Modulation and chop spans refer to points by index. If those points were thinned away,
    // reanchor would have to fall back to plain times.
    for (const auto& lfo : source.LFO)
    {
        keepIndex (lfo.ai0);
        keepIndex (lfo.ai1);
    }
    if (source.hasChop)
    {
        keepIndex (source.Chop.ra0);
        keepIndex (source.Chop.ra1);
    }

    // Added samples come at 16 per beat, capped at 64 divisions per stretch: half a beat between
    // two points gives 8 divisions and so 7 new samples.
    constexpr double perBeat = 16.0;
    constexpr int maxPerStretch = 64;
    auto& samples = scratch.samples;
    samples.clear ();
    auto flatSample = [&] (double t, bool keep, double weight)
    {
        Sample s;
        s.t = t;
        s.x = s0 + t * length;
        s.y = p0;
        s.keep = keep;
        s.weight = weight;
        samples.push_back (s);
    };
    auto curveSample = [&] (double t, double weight)
    {
        Sample s;
        s.t = t;
        s.x = s0 + t * length;
        s.y = p0 + evaluatePitchCurve (points, t);
        s.weight = weight;
        samples.push_back (s);
    };
    if (n == 0)
    {
        // A note without points is flat, and its two ends are enough to move it. Samples in
        // between let a refit pick up a bend from the mesh.
        flatSample (0.0, true, 1.0);
        const int count = std::min ((int) std::ceil (perBeat * length), maxPerStretch);
        if (refit && ! pointsMode && count > 1)
            for (int i = 1; i < count; ++i)
                flatSample ((double) i / count, false, 1.0);
        flatSample (1.0, true, 1.0);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            Sample s;
            s.t = points[(size_t) i].t;
            s.x = s0 + s.t * length;
            s.y = p0 + points[(size_t) i].p;
            s.point = &points[(size_t) i];
            s.index = i;
            s.keep = keepPoint[(size_t) i] != 0;
            s.weight = isSelected (i) ? 1.0 : 0.0;
            samples.push_back (s);
        }
        if (refit)
            for (int i = 0; i + 1 < n; ++i)
            {
                const bool earlier = isSelected (i), later = isSelected (i + 1);
                // A stretch between two points that stay fixed does not change shape, so it needs
                // no samples.
                if (! earlier && ! later)
                    continue;
                const double ta = points[(size_t) i].t, dt = points[(size_t) i + 1].t - ta;
                const int count = std::min ((int) std::ceil (perBeat * length * dt), maxPerStretch);
                for (int k = 1; k < count; ++k)
                {
                    const double b = (double) k / count;
                    // Between a fixed and a selected point the weight eases from 0 to 1, so the
                    // curve leaves the fixed point smoothly. A quarter of the way from the fixed
                    // point it is 0.156, and halfway it is 0.5.
                    const double weight = earlier && later ? 1.0 : later ? smoothstep (b) : 1.0 - smoothstep (b);
                    curveSample (ta + dt * b, weight);
                }
            }
        // A single point has no stretch to sample, and alone it would give the warped note no
        // extent in time.
        if (refit && ! pointsMode && n == 1)
        {
            const int count = std::clamp ((int) std::ceil (perBeat * length), 1, maxPerStretch);
            for (int i = 1; i <= count; ++i)
                curveSample (std::min ((double) i / count, 1.0), 1.0);
        }
    }
    sortByTime (samples);

    const bool curved = anyCurvedNode ();
    const double sx = std::max (boxRight - boxLeft, 1e-6), sy = std::max (boxTop - boxBottom, 1e-6);
    // A world position is first expressed as a share of the undeformed box, and the mesh then says
    // where that share lies now.
    auto warpWorld = [&] (double x, double y)
    { return mapUnitToWorld ((x - boxLeft) / sx, (y - boxBottom) / sy, curved); };
    auto& warped = scratch.warped;
    warped.clear ();
    for (const auto& s : samples)
    {
        Warped w;
        w.sample = &s;
        const bool handled = s.point != nullptr && hasHandles (*s.point);
        if (s.weight <= 0.0)
        {
            // Fixed samples are copied instead of being sent through the map, so they keep their
            // exact position. Handles are merely converted from shares of the note's length to
            // beats.
            w.x = s.x;
            w.y = s.y;
            if (handled)
            {
                w.hIn = {s.point->hix * length, s.point->hiy};
                w.hOut = {s.point->hox * length, s.point->hoy};
            }
        }
        else
        {
            const MeshVector to = warpWorld (s.x, s.y);
            w.x = s.x + s.weight * (to.x - s.x);
            w.y = s.y + s.weight * (to.y - s.y);
            if (handled)
            {
                // Handle tips are warped as positions of their own and then taken relative to the
                // moved point, so handles turn and stretch with the mesh around them.
                w.hIn = warpWorld (s.x + s.point->hix * length, s.y + s.point->hiy) - MeshVector{w.x, w.y};
                w.hOut = warpWorld (s.x + s.point->hox * length, s.y + s.point->hoy) - MeshVector{w.x, w.y};
            }
        }
        warped.push_back (w);
    }

    bool flipped = false;
    // A mesh pulled past itself in time puts the note's end before its start. Reading the samples
    // backwards makes time run forward again, and what led into a point now leads out of it.
    if (! pointsMode && warped.size () >= 2 && warped.front ().x > warped.back ().x)
    {
        flipped = true;
        std::reverse (warped.begin (), warped.end ());
        for (auto& w : warped)
            std::swap (w.hIn, w.hOut);
    }
    else if (pointsMode)
    {
        for (size_t i = 0; i < warped.size (); ++i)
        {
            if (warped[i].sample->weight <= 0.0)
                continue;
            // Selected samples may not pass the nearest fixed one on either side and stop 0.001
            // beat short of it. Where the two limits leave no room, the position is left to the
            // ordering pass below.
            double lo = -1e9, hi = 1e9;
            for (size_t k = i; k-- > 0;)
                if (warped[k].sample->weight <= 0.0)
                {
                    lo = warped[k].x + 0.001;
                    break;
                }
            for (size_t k = i + 1; k < warped.size (); ++k)
                if (warped[k].sample->weight <= 0.0)
                {
                    hi = warped[k].x - 0.001;
                    break;
                }
            if (lo <= hi)
                warped[i].x = std::clamp (warped[i].x, lo, hi);
        }
    }
    // Times must rise from sample to sample. Where the map folds back, the later samples are
    // stacked closely: 1.0, 0.9, 0.95 become 1.0, 1.0001, 1.0002.
    for (size_t i = 1; i < warped.size (); ++i)
        warped[i].x = std::max (warped[i].x, warped[i - 1].x + 1e-4);

    const double newStart = std::max (warped.front ().x, 0.0);
    // A note squeezed to nothing keeps 1/64 beat, which also keeps the divisions by newLength
    // valid.
    const double newLength = std::max (warped.back ().x - warped.front ().x, 0.015625);
    // The key is the rounded pitch at the start, and the points keep the remainder: a start at
    // 61.4 with mp 0 gives key 61 and a first offset of 0.4.
    const int newKey = std::clamp ((int) std::round (warped.front ().y - source.mp), 0, 127);

    auto& kept = scratch.kept;
    if (refit)
    {
        auto &times = scratch.times, &values = scratch.values;
        times.clear ();
        values.clear ();
        kept.clear ();
        for (const auto& w : warped)
        {
            times.push_back ((w.x - newStart) / newLength);
            values.push_back (w.y);
            kept.push_back (w.sample->keep ? 1 : 0);
        }
        // Pitch may stray up to 0.02 from the sampled curve. The times passed are shares of the
        // new note, and values are absolute pitches.
        keepWithinTolerance (times.data (), values.data (), (int) warped.size (), kept, 0.02, scratch.stretches);
    }
    else
        kept.assign (warped.size (), 1);

    auto& newPoints = scratch.newPoints;
    newPoints.clear ();
    auto& newIndex = scratch.newIndex;
    newIndex.assign ((size_t) n, -1);
    for (size_t i = 0; i < warped.size (); ++i)
    {
        if (! kept[i])
            continue;
        const auto& w = warped[i];
        PitchPoint pt;
        pt.t = std::clamp ((w.x - newStart) / newLength, 0.0, 1.0);
        pt.p = w.y - newKey - source.mp;
        // Samples added between points have no source, so they get no handles and do not appear in
        // newIndex.
        if (const auto* from = w.sample->point)
        {
            if (hasHandles (*from))
            {
                pt.hix = w.hIn.x / newLength;
                pt.hiy = w.hIn.y;
                pt.hox = w.hOut.x / newLength;
                pt.hoy = w.hOut.y;
            }
            pt.broken = from->broken;
            pt.org = from->org;
            newIndex[(size_t) w.sample->index] = (int) newPoints.size ();
        }
        newPoints.push_back (pt);
    }
    if (! newPoints.empty ())
    {
        // Rounding and clamping can leave the outer points slightly inside the note, so they are
        // pinned to its ends.
        newPoints.front ().t = 0.0;
        newPoints.back ().t = 1.0;
    }
    // Goes back through the unbroken run of org points at the end of the curve and clears the flag
    // where the evaluated curve is more than 0.001 away from the point. The first point is not
    // examined.
    for (int k = (int) newPoints.size () - 1; k >= 1 && newPoints[(size_t) k].org; --k)
        if (std::abs (newPoints[(size_t) k].p - evaluatePitchCurve (newPoints, newPoints[(size_t) k].t)) > 0.001)
            newPoints[(size_t) k].org = false;
    // A plain note that is still flat after the warp goes back to having no points, so moving or
    // stretching it does not add a curve.
    if (n == 0
        && std::all_of (newPoints.begin (), newPoints.end (),
                        [] (const PitchPoint& pt) { return std::abs (pt.p) <= 1e-6; }))
        newPoints.clear ();

    result.start = newStart;
    result.len = newLength;
    result.nn = newKey;
    // The result's old points become the room for the next note's.
    std::swap (result.PP, newPoints);

    auto warpNoteTime = [&] (double t)
    {
        const double beat = t * length + s0;
        // With a point selection the content keeps its absolute beat and is merely re-expressed in
        // the new span: for a note from 4 to 6 that now ends at 7, 0.5 is beat 5 and becomes
        // 0.333.
        if (pointsMode)
            return std::clamp ((beat - newStart) / newLength, 0.0, 1.0);
        // Content without a pitch of its own is warped along the note's base pitch, as the map
        // needs both coordinates.
        const double x = warpWorld (beat, p0).x;
        const double u = (x - newStart) / newLength;
        return std::clamp (flipped ? 1.0 - u : u, 0.0, 1.0);
    };
    auto warpCurveTimes = [&] (AutomationCurve& curve)
    {
        for (auto& pt : curve)
        {
            pt.t = warpNoteTime (pt.t);
            // Lane handles are cleared instead of warped. The sort afterwards is needed because a
            // folded mesh can change the order of the times.
            pt.hix = pt.hiy = pt.hox = pt.hoy = 0.0;
        }
        sortPointsByTime (curve);
    };
    if (source.prEd)
        warpCurveTimes (result.PressP);
    if (source.slEd)
        warpCurveTimes (result.SlideP);
    if (source.paEd)
        warpCurveTimes (result.PanP);

    auto newIndexOf = [&] (int sourceIndex)
    { return sourceIndex < 0 || sourceIndex >= n ? -1 : newIndex[(size_t) sourceIndex]; };
    // Anchors the map confirms, in order, take the new points; any others go and their span is
    // warped by time.
    auto reanchor = [&] (int& anchor0, int& anchor1, double& t0, double& t1)
    {
        // Unset anchors, indices out of range and thinned points all give -1. After a flip the
        // earlier source point has the later new index: of three kept points, 0 and 2 become 2 and
        // 0, and the swap puts them back in order.
        int a0 = newIndexOf (anchor0), a1 = newIndexOf (anchor1);
        if (flipped)
            std::swap (a0, a1);
        if (a0 >= 0 && a1 >= 0 && a0 < a1)
        {
            anchor0 = a0;
            anchor1 = a1;
            t0 = result.PP[(size_t) a0].t;
            t1 = result.PP[(size_t) a1].t;
            return true;
        }
        anchor0 = anchor1 = -1;
        t0 = warpNoteTime (t0);
        t1 = warpNoteTime (t1);
        if (t0 > t1)
            std::swap (t0, t1);
        return false;
    };
    for (auto& lfo : result.LFO)
    {
        if (reanchor (lfo.ai0, lfo.ai1, lfo.t0, lfo.t1))
        {
            // The pitches at the span's ends must agree with the rebuilt curve, so they are read
            // from the anchor points, or from the curve at the warped times when the anchors were
            // lost.
            lfo.p0 = result.PP[(size_t) lfo.ai0].p;
            lfo.p1 = result.PP[(size_t) lfo.ai1].p;
        }
        else
        {
            lfo.p0 = evaluatePitchCurve (result.PP, lfo.t0);
            lfo.p1 = evaluatePitchCurve (result.PP, lfo.t1);
        }
        lfo.GP.clear ();
    }
    for (auto& lfo : result.ExprLFO)
    {
        lfo.t0 = warpNoteTime (lfo.t0);
        lfo.t1 = warpNoteTime (lfo.t1);
        if (lfo.t0 > lfo.t1)
            std::swap (lfo.t0, lfo.t1);
        // The anchors are dropped, since the indices may no longer fit; the warped times alone
        // define the span.
        lfo.ai0 = lfo.ai1 = -1;
        for (auto& pt : lfo.EAP)
            pt.t = warpNoteTime (pt.t);
        sortPointsByTime (lfo.EAP);
    }
    if (result.hasChop)
    {
        auto& chop = result.Chop;
        // The answer is not needed here, because a chop span has no end pitches to refresh.
        reanchor (chop.ra0, chop.ra1, chop.rs, chop.re);
        for (auto& slice : chop.CSlice)
            slice = warpNoteTime (slice);
        // Slices and ranges are put back in ascending order, as a folded mesh may have crossed
        // them.
        std::sort (chop.CSlice.begin (), chop.CSlice.end ());
        for (auto& range : chop.CRG)
        {
            range.s = warpNoteTime (range.s);
            range.e = warpNoteTime (range.e);
            if (range.s > range.e)
                std::swap (range.s, range.e);
        }
        std::sort (chop.CRG.begin (), chop.CRG.end (),
                   [] (const ChopRange& a, const ChopRange& b) { return a.s < b.s || (a.s == b.s && a.e < b.e); });
    }

    // These are absolute beats, not shares of the note, so they follow the mesh directly and stay
    // put when just points are being moved. A negative origin or a cut end of zero or less is left
    // as copied.
    auto carryBeat = [&] (double beat) { return pointsMode ? beat : warpWorld (beat, p0).x; };
    if (source.curveOriginBeat >= 0.0)
        result.curveOriginBeat = carryBeat (source.curveOriginBeat);
    if (source.cutEndBeat > 0.0)
        result.cutEndBeat = std::clamp (carryBeat (source.cutEndBeat), newStart, newStart + newLength);

    if (indexMap != nullptr)
    {
        indexMap->clear ();
        // Source points that did not survive are left out of the map. Indices go in ascending, so
        // the end is the right place for each insertion.
        for (int i = 0; i < n; ++i)
            if (newIndex[(size_t) i] >= 0)
                indexMap->emplace_hint (indexMap->end (), i, newIndex[(size_t) i]);
    }
}

} // namespace quirkstave
