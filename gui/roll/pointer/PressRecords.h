#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <set>

namespace quirkstave
{

/** What a press armed for the drag and release that follow it: the press itself, the right presses
    waiting for their release or their hold, the eraser strokes, the note drawn by the Pencil, and
    the anchors of a move or resize. The click chain writes them; the drag and release chain reads
    and clears them. Message thread. */
struct PressRecords
{
    /** The press position, valid from the press until the next one. */
    float pressX = 0.0f, pressY = 0.0f;
    bool pressValid = false;
    /** The farthest the pointer has been from the press, in px. */
    float maxDragDistance = 0.0f;
    bool dragOutArmed = false, dragOutStarted = false;
    /** A press that decides on its release (the segment click, the point press). */
    bool pendingSegmentClick = false, pendingPointPress = false;
    /** The curve segment a pending segment click lies on (note id, segment index), and the point
        and segment selections as they were before the press's own stages changed them. */
    int pendingSegmentNoteId = -1, pendingSegmentIndex = -1;
    std::set<std::pair<int, int>> pointsBeforeSegmentClick, segmentsBeforeSegmentClick;

    /** A right press on a note or a pitch point: pending ones open their menu at the release,
        timed ones delete on a quick release and open the menu when held. */
    struct RightPress
    {
        bool armed = false;
        int noteId = -1, pointIndex = -1;
        float x = 0.0f, y = 0.0f;
        juce::uint32 startMs = 0; // millisecond counter (timed presses)
    };
    RightPress pendingNote, timedNote, pendingPoint, timedPoint;
    void clearRightPresses () noexcept { pendingNote = timedNote = pendingPoint = timedPoint = {}; }
    /** How long a timed right press must be held to open its menu, and how far a right press may
        move before it deletes and erases. */
    static constexpr juce::uint32 holdForMenuMs = 250;
    static constexpr float eraseAfterPx = 4.0f;

    /** The right-drag eraser: deletes the notes the pointer crosses, one undo step per stroke. */
    bool eraseStrokeActive = false, eraseDeletedAny = false;
    /** Pencil lane sub-modes: the lane whose points a right drag erases (1 pan, 2 pressure,
        3 slide; 0 none) and whether that stroke took its undo step. */
    int laneEraseLane = 0;
    bool laneEraseUndone = false;
    /** The last selection-clearing right press cleared something (a right double press sweeps
        ghosts only when it did not). */
    bool selectionClearing = false;
    /** The Stamp tool's right press (its release ends the erase). */
    bool stampRightPress = false;

    /** The note the Pencil has just drawn: a drag sets its length. */
    bool drawArmed = false;
    int drawNoteId = -1;

    /** A move of the grabbed note and the selection with it (duplicated when armed so). */
    bool moveActive = false, duplicateArmed = false;
    int moveNoteId = -1, duplicateNoteId = -1, moveOrigPitch = 60;
    double moveOrigFine = 0.0, moveOrigStart = 0.0, moveGrabBeat = 0.0, moveGrabPitch = 0.0;
    std::map<int, double> moveStarts; // selected note id -> start

    /** A resize of the grabbed note's start (leftEdge) or end, of the selection with it. */
    bool resizeActive = false, resizeLeftEdge = false;
    int resizeNoteId = -1, pendingResizeNoteId = -1;
    std::map<int, double> resizeStarts, resizeEnds;

    /** Where a press on a note would add a pitch point at the release (no move beyond 4 px). */
    int addPointNoteId = -1;
    float addPointX = 0.0f, addPointY = 0.0f;
    /** The press was on the LFO Generator's run: its point goes to the run, not to the note. */
    bool addPointForLfoTool = false;

    /** The alt + right scrub audition and the pointer's x in the note area (-1 when none). */
    bool auditionScrubActive = false;
    float auditionScrubX = -1.0f;

    /** The middle button's view pan: the press and the scroll it started from. */
    bool viewPanActive = false;
    float viewPanPressX = 0.0f, viewPanPressY = 0.0f, viewPanScrollX = 0.0f, viewPanScrollY = 0.0f;
    /** A handle drag that pulls new handles out of a point (the middle button) and its side. */
    bool handleDragFresh = false, handleDragInSide = false;
    /** The right double press's ghost sweep: whether the first note it met made it ghost (or
        unghost) what it passes, the notes it has changed and the last point walked from. */
    bool ghostSweepActive = false, ghostSweepDecided = false, ghostSweepMakesGhosts = true;
    std::set<int> ghostSweepDone;
    juce::Point<float> ghostLast;
    bool ghostLastValid = false;

    /** A press on a curve segment (milliseconds of the roll's counter): a second one of the
        same kind soon after and near it straightens the segment. */
    struct SegmentPress
    {
        bool valid = false;
        juce::uint32 ms = 0;
        juce::Point<float> at;
    };
    /** The last middle press on a segment. */
    SegmentPress middleSegmentPress;
    /** The last Point-tool or Alt press on a segment: the middle button keeps its own count. */
    SegmentPress segmentPress;

    /** A point just added by a click: a drag of 8 px pulls its bezier handles out. */
    bool pendingHandlePull = false;
    int pendingHandlePullNoteId = -1, pendingHandlePullPoint = -1;
    double pendingHandlePullTime = 0.0;

    /** The Cut tool's razor line, from its start to the pointer. */
    bool razorActive = false;
    juce::Point<float> razorStart, razorEnd;
    /** The camera path point being dragged, -1 when none. */
    int cameraDragIndex = -1;
    /** The camera path point whose handle is dragged (-1 none), the side (true: out), and whether
        the drag pulls fresh mirrored handles out of the point (from cameraHandlePress, 8 px on). */
    int cameraHandleIndex = -1;
    bool cameraHandleOutSide = false, cameraHandleFresh = false;
    juce::Point<float> cameraHandlePress;

    /** A lane point of the Pencil's lane sub-modes being dragged (lane 1 pan, 2 pressure, 3 slide). */
    struct LaneDrag
    {
        bool active = false;
        int noteId = -1, index = -1, lane = 0;
    };
    LaneDrag laneDrag;

    /** The box selection's anchor (the gesture kind says whether one is under way). */
    float boxAnchorX = 0.0f, boxAnchorY = 0.0f;
    double boxAnchorBeat = 0.0, boxAnchorRow = 0.0;
};

} // namespace quirkstave
