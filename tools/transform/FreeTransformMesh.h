#pragma once

#include "model/NoteData.h"

#include <map>
#include <set>
#include <vector>

namespace quirkstave
{

/** A world position or offset: x in beats, y in pitch (a fractional MIDI note) or semitones. */
struct MeshVector
{
    double x = 0.0, y = 0.0;
};

/** A node's own Bezier handles, relative to the node. Without `custom` the edges through the node
    are straight. */
struct MeshNodeHandles
{
    bool custom = false;
    MeshVector toPrevColumn, toNextColumn, toPrevRow, toNextRow;
    bool columnPairBroken = false, rowPairBroken = false;

    /** By number: 0 toPrevColumn, 1 toNextColumn, 2 toPrevRow, 3 toNextRow. */
    MeshVector& handle (int index) noexcept;
    const MeshVector& handle (int index) const noexcept;
};

/** One step of the tool's own undo history: the geometry and the mode. */
struct MeshStep
{
    std::vector<double> columns, rows;
    std::vector<MeshVector> nodes;
    std::vector<MeshNodeHandles> nodeHandles;
    int mode = 0;
};

/** What the Free Transform panel keeps of its gestures and hover; the mesh only resets it. */
struct FreeTransformPanelState
{
    int dragKind = 0; // 0 none
    int dragColumn = -1, dragRow = -1, dragHandle = -1, dragSlice = -1;
    int hoverColumn = -1, hoverRow = -1, hoverHandle = -1, hoverSlice = -1;
    double rotationDegrees = 0.0;
    bool dragMoved = false;
    MeshVector dragStart;
};

/** The warp mesh of Free Transform and the rest of the roll's Free Transform state: a box in beats
    and pitch cut by slices into cells, one node per crossing, optional handles per node. The roll
    owns one for its lifetime. Message thread only. */
struct FreeTransformMesh
{
    bool active = false;
    double boxLeft = 0.0, boxRight = 1.0, boxBottom = 59.5, boxTop = 60.5;
    std::vector<double> columns, rows; // unit positions of the slices, ascending, within 0.02..0.98
    std::vector<MeshVector> nodes;     // (columns + 2) x (rows + 2); empty: no mesh
    std::vector<MeshNodeHandles> nodeHandles;
    struct NodeRef
    {
        int column = -1, row = -1;
    };
    NodeRef selectedNode; // the node the panel has selected
    int mode = 0;         // 0 move points, 1 refit
    std::vector<MeshStep> undoSteps, redoSteps;
    std::map<int, NoteData> savedNotes;
    std::map<int, std::set<int>> selectedPoints;
    bool snapTime = false, snapPitch = false;
    FreeTransformPanelState panel;

    static constexpr int maxUndoSteps = 64;
    static constexpr int modeMovePoints = 0, modeRefit = 1;

    int columnLines () const noexcept { return (int) columns.size () + 2; }
    int rowLines () const noexcept { return (int) rows.size () + 2; }
    int nodeIndex (int column, int row) const noexcept { return column + row * columnLines (); }
    const MeshVector& node (int column, int row) const { return nodes[(size_t) nodeIndex (column, row)]; }

    /** Every node on the box at its unit position, with default handles. */
    void layFirstGrid ();

    /** Ends a transform, applied or cancelled. The box, the mode and the snap switches stay. */
    void clear ();

    /** The node's handles, or a default record outside the mesh. */
    MeshNodeHandles nodeHandlesAt (int column, int row) const;

    MeshStep snapshot () const;
    bool equalsStep (const MeshStep& step) const noexcept;
    /** Puts back the geometry and the mode of a step. */
    void restore (const MeshStep& step);

    /** The point at t on the edge from node (column, row) to the next column line (alongColumns) or
        the next row line. */
    MeshVector edgePoint (int column, int row, bool alongColumns, double t) const;

    MeshVector mapUnitToWorld (double u, double v) const;
    /** mapUnitToWorld, told whether any node is curved (anyCurvedNode), for many points at once. */
    MeshVector mapUnitToWorld (double u, double v, bool curved) const noexcept;
    bool anyCurvedNode () const noexcept;
    /** False, with u and v unchanged, when the point lies outside the bent shape. */
    bool mapWorldToUnit (double x, double y, double& u, double& v) const;

    void addSlice (bool vertical, double position);
    void removeSlice (bool vertical, int index);
    /** New slice lists with the shape kept: new nodes lie on the old surface, split edges keep
        their curves. */
    void regrid (std::vector<double> newColumns, std::vector<double> newRows);

    /** The source note carried through the mesh in the current mode. indexMap, when given, receives
        source point index -> new point index for every point that survives. Never fails. */
    void applyToNote (NoteData& result, const NoteData& source, std::map<int, int>* indexMap = nullptr) const;

    /** Douglas-Peucker with forced keeps over n samples: keep holds one flag per sample, the forced
        ones set on entry and the kept ones on return, the ends always kept; stretches is room to
        work in, so that a drag step allocates nothing once warmed. Any thread. */
    static void keepWithinTolerance (const double* times, const double* values, int n, std::vector<char>& keep,
                                     double tolerance, std::vector<std::pair<int, int>>& stretches);
};

} // namespace quirkstave
