#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <map>
#include <set>
#include <vector>

namespace quirkstave
{

struct RollView;

/** The lane the panel shows. Its own numbering: layers and the Expression tool number their lanes
    0 pressure, 1 slide, 2 pan, 3 velocity (tab t in 1..3 is layer lane t - 1, tab 0 layer lane 3). */
enum LanePanelTab : int
{
    velocityTab = 0,
    pressureTab = 1,
    slideTab = 2,
    panTab = 3,
    ccTab = 4
};

/** The layer lane of a tab (3 for velocity), and back. */
inline int layerLaneOfTab (int tab) noexcept
{
    return tab == velocityTab ? 3 : tab - 1;
}
inline int tabOfLayerLane (int lane) noexcept
{
    return lane == 3 ? velocityTab : lane + 1;
}

/** The fixed lanes' colours: velocity, pressure, slide, pan. */
inline constexpr std::array<juce::uint32, 4> laneTabColours{0xFFEAB308u, 0xFFF97316u, 0xFF8B5CF6u, 0xFF22D3EEu};

/** Where the last paint put the strip's controls; an empty rectangle is a control that is absent
    and cannot be hit. */
struct LanePanelLayout
{
    juce::Rectangle<float> toggle, viewport;
    float maxTabScroll = 0.0f;
    std::array<juce::Rectangle<float>, 4> tabs;
    std::vector<juce::Rectangle<float>> ccTabs; // one per CC lane, in lane order
    juce::Rectangle<float> plusTab, strike, release, keep, stretch, snap, lock, rec, simp;
    juce::Rectangle<float> selectedTabVisible;
};

/** A ruler range and a paste cursor over the header: beats on the CC lane, note positions 0..1
    on the note lanes (with the note each belongs to). */
struct RulerSelection
{
    bool rangeShown = false, rangeDragging = false;
    double rangeAnchor = 0.0, rangeEnd = 0.0;
    bool cursorShown = false, cursorDragging = false;
    double cursorBeat = 0.0;
    int rangeNoteId = -1, cursorNoteId = -1;
};

/** What the lane point drags show on a lane: the point dragged, the selected points (a handle
    drag or a segment bend selects the points whose handles it moves), the two handle marks and the
    box selection. The owner is a note id on the note lanes, a lane id on the CC lane. */
struct LanePointMarks
{
    bool dragging = false;
    int dragOwner = -1, dragIndex = -1;
    int selectedOwner = -1;
    std::set<int> selected;
    bool boxShown = false, boxDragging = false;
    juce::Point<float> boxStart, boxEnd;
    // Until the release: a point drag shows the handles of the point and its two neighbours (they
    // move with it), a segment bend those of the segment's two points, selected or not.
    bool pointMark = false, segmentMark = false;
    int pointMarkOwner = -1, pointMarkIndex = -1, segmentMarkOwner = -1, segmentMarkIndex = -1;

    bool isSelected (int owner, int index) const { return selectedOwner == owner && selected.count (index) > 0; }
    bool isDragged (int owner, int index) const noexcept
    {
        return dragging && dragOwner == owner && dragIndex == index;
    }
    bool isMarked (int owner, int index) const noexcept
    {
        return (pointMark && pointMarkOwner == owner && index > pointMarkIndex - 2 && index < pointMarkIndex + 2)
               || (segmentMark && segmentMarkOwner == owner
                   && (index == segmentMarkIndex || index == segmentMarkIndex + 1));
    }
    void markPoint (int owner, int index) noexcept { pointMark = true, pointMarkOwner = owner, pointMarkIndex = index; }
    void markSegment (int owner, int first) noexcept
    {
        segmentMark = true, segmentMarkOwner = owner, segmentMarkIndex = first;
    }
    void clearHandleMarks () noexcept
    {
        pointMark = segmentMark = false;
        pointMarkOwner = pointMarkIndex = segmentMarkOwner = segmentMarkIndex = -1;
    }
};

/** The expression lane panel under the note grid: which lane it shows and how, its toggles, its
    ruler selections and the rectangles of the last paint. The open flag, the reveal and the two
    heights are the geometry's (the note area depends on them). The roll's lane panel controller
    writes it; the painter writes only the layout, the tab scroll and the mode pills' left edge.
    Message thread. */
struct LanePanelView
{
    int activeLaneTab = velocityTab;
    int activeCcLaneId = -1;
    int velocitySubLane = 0; // 0 Strike (note-on velocity), 1 Release (note-off velocity)
    bool velocityDragActive = false;
    int velocityDragNoteId = -1;
    bool resizing = false;
    float resizeStartY = 0.0f;
    int resizeStartHeight = 120;
    bool laneSnap = true, ccLockToNotes = false;
    std::array<bool, 4> laneRecordArmed{false, true, true, false}; // by tab 0..3
    std::map<int, bool> ccLaneRecordArmed;                         // by lane id; missing reads false
    int ccLearnLaneId = -1;
    RulerSelection ccRuler, noteRuler;
    LanePointMarks expressionMarks, ccMarks;

    // Facts the roll copies in before each paint.
    bool pitchWheelOutput = false, polyAftertouchPressure = false, stretchCurves = false;
    bool helpBarShown = false;
    float helpBarLeft = 0.0f;
    /** The Expression tool holds unapplied changes on this layer lane (-1: it does not). */
    int toolLockedLane = -1;
    /** The notes the Expression tool is shaping. */
    std::set<int> toolScope;

    // Written by the painter.
    mutable float tabScroll = 0.0f;
    mutable int tabScrollKey = -1;
    mutable float stripModeLeft = 0.0f;
    mutable juce::Rectangle<float> stripFreeArea;
    mutable LanePanelLayout layout;

    bool isArmed (int tab, int ccLaneId) const
    {
        if (tab >= 0 && tab < 4)
            return laneRecordArmed[(size_t) tab];
        const auto it = ccLaneRecordArmed.find (ccLaneId);
        return it != ccLaneRecordArmed.end () && it->second;
    }
};

//============================================================================== value mappings
// r is the lane rectangle. The expression lanes keep a margin: value 0 sits 1/11 of the height
// above the bottom, and the band below it reads as 0. Any thread.
double expressionValueFromY (float y, juce::Rectangle<float> r) noexcept;
float expressionYFromValue (double v, juce::Rectangle<float> r) noexcept;
double expressionPixelsToValueSpan (float d, juce::Rectangle<float> r) noexcept;
float expressionValueSpanToPixels (double v, juce::Rectangle<float> r) noexcept;
/** Velocity 1 on the bottom edge, 127 on the top. */
int velocityFromY (float y, juce::Rectangle<float> r) noexcept;
float velocityToY (int velocity, juce::Rectangle<float> r) noexcept;

/** Which of a CC lane's visible points get a dot: every stride-th, about one per 4 px of lane
    width (the dragged, selected and marked ones always). */
int ccDotStride (int visiblePoints, float laneWidth) noexcept;

/** The strip's height at a UI scale: 40 px up to 100 %, 48 at 150 %, 56 at 200 %. */
int laneStripHeightFor (float uiScale) noexcept;

/** One reveal step toward the target (1 open, 0 closed) after dtSeconds (clamped to 0..0.1): the
    whole way takes 0.17 s. */
float stepLaneReveal (float reveal, bool open, double dtSeconds) noexcept;

/** The ruler header under the strip (18 px, not scaled) and the lane area under it. */
juce::Rectangle<float> expressionHeaderBounds (const RollView& view) noexcept;
juce::Rectangle<float> expressionLaneBounds (const RollView& view) noexcept;

/** The note whose velocity stalk lies within 10 px of x (ghosts skipped; with a selection only
    its notes and the primary one), or -1; -1 while the panel is closed. Message thread. */
int findVelocityStalkAt (const RollView& view, float x);
/** The note whose velocity handle is near (x, y) inside the lane: selected notes first, then one
    note per start beat as the lane draws them; -1 when none or closed. Message thread. */
int findVelocityHandleAt (const RollView& view, float x, float y);

/** The Note Design panel's bounds in a roll of w x h at a UI scale, moved by the user's offset
    and kept inside the roll. Any thread. */
juce::Rectangle<int> noteDesignPanelBoundsFor (int width, int height, float uiScale, float dx, float dy) noexcept;

/** The label of a fixed tab (0..3) for the output: one channel with the pitch wheel names the
    controllers, MPE the dimensions. */
juce::String laneTabLabel (int tab, bool pitchWheelOutput, bool polyAftertouch);

} // namespace quirkstave
