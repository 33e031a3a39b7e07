#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace quirkstave
{

/** The roll's coordinate system: zoom and scroll, the strips around the grid, and every
    conversion between beats, pitches, row positions and pixels. Rows are counted from the top;
    a row position of 0 is the top edge of the first row. With linear rows pitch p sits at
    127 - p; with folded rows the two tables below decide.

    A plain value with no display behind it, so the roll, its painters and the tests all convert
    through the same arithmetic. Floats are 32-bit on purpose: the last pixel depends on it.
    Message thread only, like the roll that owns it. */
struct RollGeometry
{
    //==================================================================== component and settings
    int width = 0, height = 0; // the roll component's own size in pixels
    float uiScale = 1.0f;      // uiScalePercent / 100
    bool viewBeforeBarOne = false;
    int transposeFollow = 1; // 0 never, 1 when the notes leave the view, 2 always

    //==================================================================== view state
    int keysWidth = 46;
    int headerToolRowHeight = 40;
    int headerNavRowHeight = 22;
    int headerTimelineRowHeight = 26;
    int headerHeight = 88;
    int timelineBeats = 64;
    float zoomX = 2.0f;
    float zoomY = 5.12f;
    float scrollX = 0.0f;
    float scrollY = 55.0f;

    bool rowsFolded = false;
    std::vector<int> rowNotes;                    // folded: note of each row, top first, descending
    std::array<double, 128> rowPositionOfPitch{}; // folded: row position of each integer pitch

    bool expressionPanelOpen = false;
    float expressionPanelReveal = 0.0f;
    int expressionTabStripHeight = 40;
    int expressionLaneHeight = 150;
    juce::Rectangle<float> expressionButtonBounds;
    bool navBarShown = true, navBarPoppedOut = false;

    static constexpr float minZoomY = 0.5f, maxZoomY = 42.0f;
    static constexpr int edgeZone = 60;
    static constexpr int keysWidthDefault = 46;
    // The widest row names may make the keys column: as wide as the user may drag it. A longer name
    // (from a damaged sketch, or typed in) is cut off rather than pushing the grid out of the window.
    static constexpr int keysWidthForNamesMax = 240;

    //==================================================================== conversions
    float pixelsPerBeat () const noexcept;
    float pixelsPerRow () const noexcept;
    float visibleBeats () const noexcept;
    float visibleRows () const noexcept;

    float beatToX (double beat) const noexcept;
    int beatToXInt (double beat) const noexcept;
    double xToBeat (float x) const noexcept;

    float pitchToY (double pitch) const noexcept;
    float noteNumberToY (int n) const noexcept;
    double yToPitch (float y) const noexcept;
    int yToNoteNumber (float y) const noexcept;

    float pitchDeltaToPixels (double dp) const noexcept;
    double pixelsToPitchDelta (float dy) const noexcept;
    float pitchOffsetToDeltaY (double base, double offset) const noexcept;
    double deltaYToPitchOffset (double base, float dy) const noexcept;

    double pitchToRowPosition (double pitch) const noexcept;
    double rowPositionToPitch (double rowPosition) const noexcept;
    int rowNoteNumber (int row) const noexcept;
    int rowCount () const noexcept { return rowsFolded ? (int) rowNotes.size () : 128; }
    bool isFoldedRows () const noexcept { return rowsFolded; }

    //==================================================================== areas
    juce::Rectangle<float> noteArea () const noexcept;
    juce::Rectangle<int> floatingPanelArea () const noexcept;
    bool isKeysEdgeAt (float x, float y) const noexcept;

    //==================================================================== clamps and scrolling
    float clampScrollY (float v) const noexcept;
    float clampScrollX (float v, float maxScroll) const noexcept;
    float maxScrollX () const noexcept;
    float scrollMarginBeforeStart () const noexcept;
    /** Keeps zoomX inside [1, max(timelineBeats, 128)]. */
    void clampZoomX () noexcept;
    /** Scrolls a step toward an edge the pointer is near during a drag. */
    void autoScrollAtEdges (float x, float y, bool horizontalOnly) noexcept;
    void updateHeaderLayout () noexcept;
    bool shouldFollowTranspose (int oldLow, int oldHigh, int newLow, int newHigh) const noexcept;
};

} // namespace quirkstave
