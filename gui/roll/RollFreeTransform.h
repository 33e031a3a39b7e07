#pragma once

#include "gui/paint/RollPass.h"
#include "tools/transform/FreeTransformMesh.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace quirkstave
{
class FreeTransformCalls;
struct RollPointerContext;

/** What a screen point hits of the mesh; -1 or false for what it does not. */
struct FreeTransformHit
{
    int handle = -1, nodeColumn = -1, nodeRow = -1, verticalLine = -1, horizontalLine = -1;
    bool rotateZone = false, inside = false;
    int rotateColumn = -1, rotateRow = -1;
};

/** Maps (beat, pitch) to a screen point; the hit test works on the mesh through it alone. */
using FreeTransformProjection = std::function<juce::Point<float> (double beat, double pitch)>;

/** Where a handle of a node ends (beats, pitch), in the mesh's handle numbering. Any thread. */
MeshVector meshHandlePosition (const FreeTransformMesh& mesh, int column, int row, int handle);
/** Screen distance from p to the edge leaving a node toward the next column (horizontal) or row. */
float meshEdgeScreenDistance (const FreeTransformProjection& project, const FreeTransformMesh& mesh, int column,
                              int row, bool horizontal, juce::Point<float> p);
/** What p hits: the handles of the grabbed node (-1 for none), then nodes, lines, inside, the
    rotate zone round a corner. */
FreeTransformHit hitTestFreeTransform (const FreeTransformProjection& project, const FreeTransformMesh& mesh,
                                       int grabbedColumn, int grabbedRow, juce::Point<float> p);
/** With Alt: a hit on nothing takes the nearest outer line within 16 px (of equal distances the
    later of the first and last column lines, then the first and last row lines). */
void nearestFreeTransformBorder (const FreeTransformProjection& project, const FreeTransformMesh& mesh,
                                 juce::Point<float> p, FreeTransformHit& hit);

/** Free Transform: a mesh laid over the selected notes (or pitch points) that warps them while the
    user drags its nodes, lines or the whole of it, or rotates it; every step rewrites the notes
    from their saved copies. Apply keeps the result as the one undo step taken at the start, Cancel
    writes the saved notes back; the mesh keeps its own step history (64 steps). While it runs it
    takes the roll's keys and pointer first. Message thread. */
class RollFreeTransform
{
public:
    /** calls: what it asks of the roll beyond the context; it outlives the tool. */
    RollFreeTransform (const RollPointerContext& roll, FreeTransformCalls& calls);
    ~RollFreeTransform ();

    FreeTransformMesh mesh;
    bool isActive () const noexcept { return mesh.active; }

    //==================================================================== the mode
    void start ();
    void apply ();
    void cancel ();
    /** Writes every saved note, warped by the mesh as it is now, over its note in the model. */
    void reapply ();
    /** One mesh step back (redo false) or forward. */
    void undoStep (bool redo);
    /** Removes the interior slices through a node (or the given lines when the node is -1). */
    bool removeSlicesAt (int column, int row, int verticalLine, int horizontalLine);
    bool keyPressed (const juce::KeyPress& key);
    /** The status line's text while it runs (empty when inactive). */
    juce::String statusText;

    //==================================================================== projection
    juce::Point<float> beatPitchToScreen (double beat, double pitch) const;
    MeshVector screenToBeatPitch (juce::Point<float> p) const;
    FreeTransformHit hitTest (juce::Point<float> p) const;
    void nearestBorder (juce::Point<float> p, FreeTransformHit& hit) const;
    /** The slice an Alt hover would add: 0 none, 1 a vertical slice at u, 2 a horizontal one at v,
        3 both. */
    int slicePreview = 0;
    double previewU = 0.5, previewV = 0.5;

    //==================================================================== pointer
    bool mouseMove (const juce::MouseEvent& e);
    bool mouseDown (const juce::MouseEvent& e);
    bool mouseDrag (const juce::MouseEvent& e);
    bool mouseUp (const juce::MouseEvent& e);

    //==================================================================== overlay
    struct PanelRects
    {
        juce::Rectangle<float> panel, movePoints, refit, snapTime, snapPitch, applyButton, cancelButton, hint,
            hintClose;
    };
    PanelRects rects;
    void drawFreeTransformPanel (juce::Graphics& g);

    enum class Gesture
    {
        none,
        node,
        columnLine,
        rowLine,
        rotate,
        wholeMesh,
        handle
    };
    Gesture gesture = Gesture::none;
    int dragColumn = -1, dragRow = -1, dragLine = -1;
    /** The mirror of a Shift drag: 0 undecided, 1 sideways, 2 up and down; the twin moved. */
    int mirrorAxis = 0, twinColumn = -1, twinRow = -1, twinLine = -1;
    int lastColumn = -1, lastRow = -1; // the node grabbed last (Delete removes its slices)
    FreeTransformHit hover;
    juce::Point<float> pressPoint, pivot;
    std::vector<MeshVector> pressNodes;
    double startAngle = 0.0, angleDegrees = 0.0;
    bool gestureStepPushed = false; // the press pushed a step, which its release keeps or drops
    bool pressPassedOn = false;     // the press went to the roll (the ruler), and so do its drag and release
    /** A handle gesture: the handle dragged (the mesh's numbering; -1 while the first 4 px pick it),
        whether the press curved the node (Alt or the middle button), held Alt (the pair breaks) or
        Shift (all four turn and scale, or a click re-links), and the node's handles at the press. */
    int dragHandle = -1;
    bool pendingPick = false, curvedByAlt = false, breakAtPress = false, shiftAtPress = false;
    MeshNodeHandles savedHandles;

private:
    const RollPointerContext& roll;
    FreeTransformCalls& calls;
    void end ();
    void pushStep ();
    void setStatus (const juce::String& text);
    MeshVector snapped (MeshVector position, bool ctrl) const;
    /** Where a slice through the mesh goes under the pointer, on the grid (and whole semitones when
        pitch snapping is on) with snap. */
    MeshVector slicePoint (juce::Point<float> p, bool snap) const;
    MeshVector& nodeAt (int column, int row) { return mesh.nodes[(std::size_t) mesh.nodeIndex (column, row)]; }
    MeshNodeHandles& handlesAt (int column, int row)
    {
        return mesh.nodeHandles[(std::size_t) mesh.nodeIndex (column, row)];
    }
    FreeTransformProjection projection () const;
    /** The ruler strip above the grid: a press there moves the playhead. */
    bool inRulerStrip (juce::Point<float> p) const;
    void curveNode (int column, int row);
    void dragHandleTo (juce::Point<float> p, bool ctrl, bool shift);
    void endHandleClick (juce::Point<float> p);
    void restoreTwin ();

private:
    OwnerPass<RollFreeTransform, &RollFreeTransform::drawFreeTransformPanel> overlayPass{*this};
};

} // namespace quirkstave
