/*
 * Checks the arithmetic between beats, pitches and pixels on a plain RollGeometry value, with no
 * window or editor involved. The default view is 800 by 400 with an 88 px header, which leaves 312
 * px for 25 rows of 12.48 px, pitch 72 at the top. Most expected values below follow from those
 * numbers. The remaining cases change single fields, such as zoom, scroll, folding or scale, and
 * check the limits that the clamping methods keep.
 */
#include "gui/paint/RollGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quirkstave;

namespace
{
RollGeometry defaultView (int width = 800, int height = 400)
{
    RollGeometry g;
    g.width = width;
    g.height = height;
    return g;
}
} // namespace

TEST (RollGeometry, DefaultRowsPutPitch72AtTheTopAndEveryPixelOfARowNamesIt)
{
    auto g = defaultView ();
    EXPECT_FLOAT_EQ (g.pixelsPerRow (), 12.48f);
    EXPECT_FLOAT_EQ (g.pitchToY (72.0), 88.0f);
    EXPECT_FLOAT_EQ (g.noteNumberToY (72), 88.0f);

    // pitchToY gives the top edge of a row. A row owns its top edge and everything down to just
    // short of the next, so 0.999 of a row still names the same pitch.
    for (int p : {0, 47, 60, 72, 96})
    {
        const float top = g.pitchToY (p);
        for (float f : {0.0f, 0.5f, 0.999f})
            EXPECT_EQ (g.yToNoteNumber (top + f * g.pixelsPerRow ()), p) << p << " " << f;
    }
}

TEST (RollGeometry, BeatAndPitchRoundTripAtTheZoomLimits)
{
    struct Case
    {
        float zoomX, zoomY, scrollX, scrollY;
    };
    const Case cases[] = {
        {1.0f, 0.5f, 0.0f, -64.0f},     {1.0f, 42.0f, 0.0f, 120.0f}, {128.0f, 0.5f, 63.5f, 0.0f},
        {128.0f, 42.0f, 12.25f, 60.0f}, {2.0f, 5.12f, -4.0f, 55.0f},
    };

    for (const auto& c : cases)
    {
        auto g = defaultView (1920, 1080);
        g.zoomX = c.zoomX, g.zoomY = c.zoomY, g.scrollX = c.scrollX, g.scrollY = c.scrollY;

        // Positions in pixels are floats, so the error grows with the distance from the origin.
        // The tolerance grows with it: 0.001 up to beat 1, but 0.063 at beat 63.
        for (double beat : {0.0, 0.5, 13.125, 63.0})
            EXPECT_NEAR (g.xToBeat (g.beatToX (beat)), beat, 1e-3 * std::max (1.0, beat)) << c.zoomX;

        for (double pitch : {0.0, 21.5, 60.0, 127.0})
            EXPECT_NEAR (g.yToPitch (g.pitchToY (pitch)), pitch, 1e-3) << c.zoomY;
    }
}

TEST (RollGeometry, IntegerPositionsTruncateTowardZero)
{
    auto g = defaultView ();
    // Without the keys column the grid begins at x = 0, so the position is really negative.
    // Truncating -0.7 gives 0, where rounding down would give -1.
    g.keysWidth = 0;
    const double beat = -0.7 / g.pixelsPerBeat (); // 0.7 pixels left of the grid edge
    EXPECT_LT (g.beatToX (beat), 0.0f);
    EXPECT_EQ (g.beatToXInt (beat), 0);
}

TEST (RollGeometry, NoteNumberOutsideTheGridClampsToTheOuterRows)
{
    auto g = defaultView ();
    g.scrollY = 0.0f;
    EXPECT_EQ (g.yToNoteNumber (0.0f), 127);
    g.scrollY = 120.0f;
    EXPECT_EQ (g.yToNoteNumber (10000.0f), 0);

    g.rowsFolded = true;
    g.rowNotes = {72, 67, 64, 60};
    g.scrollY = 0.0f;
    EXPECT_EQ (g.yToNoteNumber (10.0f), 72);
    EXPECT_EQ (g.yToNoteNumber (10000.0f), 60);
    // Rows beyond the folded list go on by semitones from its ends: two above 72 is 74, and row 5,
    // two past the last row of 60, is 58.
    EXPECT_EQ (g.rowNoteNumber (-2), 74);
    EXPECT_EQ (g.rowNoteNumber (5), 58);
}

TEST (RollGeometry, ScrollClamps)
{
    struct Case
    {
        bool folded;
        int rows;
        float zoomY;
        float in;
        float expected;
    };
    // With 25 rows visible, a quarter screen is 6.25 rows, so the scroll runs from -6.25 to
    // 109.25. When everything fits, the scroll is fixed at the centre whatever is asked for: five
    // rows leave 20 free, half of them above, hence -10.
    const Case vertical[] = {
        {false, 128, 5.12f, -100.0f, -6.25f}, // a quarter screen above the top row
        {false, 128, 5.12f, 500.0f, 128.0f - 25.0f + 6.25f},
        {false, 128, 5.12f, 40.0f, 40.0f},
        {true, 5, 5.12f, 3.0f, -10.0f}, // too few rows: centred
        {true, 5, 5.12f, -50.0f, -10.0f},
        {false, 128, 0.5f, 0.0f, -64.0f}, // 256 visible rows
    };

    for (const auto& c : vertical)
    {
        auto g = defaultView ();
        g.zoomY = c.zoomY;
        g.rowsFolded = c.folded;
        if (c.folded)
            for (int i = 0; i < c.rows; ++i)
                g.rowNotes.push_back (80 - i);
        EXPECT_FLOAT_EQ (g.clampScrollY (c.in), c.expected) << c.in;
    }

    auto g = defaultView ();
    g.zoomX = 4.0f; // 16 visible beats
    g.viewBeforeBarOne = true;
    EXPECT_FLOAT_EQ (g.clampScrollX (-10.0f, 48.0f), -4.0f);
    EXPECT_FLOAT_EQ (g.clampScrollX (60.0f, 48.0f), 48.0f);
    // The maximum of -8 lies below the lower limit of -4, a quarter of the 16 visible beats. The
    // lower limit wins.
    EXPECT_FLOAT_EQ (g.clampScrollX (10.0f, -8.0f), -4.0f); // maxScroll below the lower bound
    g.viewBeforeBarOne = false;
    EXPECT_FLOAT_EQ (g.clampScrollX (-10.0f, 48.0f), 0.0f);
}

TEST (RollGeometry, ZoomXStaysInsideItsLimits)
{
    auto g = defaultView ();
    // The upper limit is 128 until the timeline is longer than that; with 400 beats it becomes
    // 400. The first element names the tuple type, which lets the others be plain braces.
    for (auto [beats, in, expected] : {std::tuple{64, 0.1f, 1.0f}, {64, 500.0f, 128.0f}, {400, 500.0f, 400.0f}})
    {
        g.timelineBeats = beats;
        g.zoomX = in;
        g.clampZoomX ();
        EXPECT_FLOAT_EQ (g.zoomX, expected);
    }
}

TEST (RollGeometry, FoldedOffsetsFollowTheScreenNotTheSemitone)
{
    auto g = defaultView ();
    g.rowsFolded = true;
    g.rowNotes = {64, 62, 60};
    // Maps each semitone to a row position: 64, 62 and 60 lie on rows 0, 1 and 2, and 63 and 61
    // fall halfway between, at 0.5 and 1.5. Outside the list it is one row a semitone.
    for (int j = 0; j < 128; ++j)
        g.rowPositionOfPitch[(size_t) j] = j >= 64   ? 64.0 - j
                                           : j >= 62 ? (64.0 - j) / 2.0
                                           : j >= 60 ? 1.0 + (62.0 - j) / 2.0
                                                     : 2.0 + 60 - j;
    g.scrollY = 0.0f;
    // One semitone up from 62 is half a row on screen.
    EXPECT_FLOAT_EQ (g.pitchOffsetToDeltaY (62.0, 1.0), -0.5f * g.pixelsPerRow ());
    EXPECT_NEAR (g.deltaYToPitchOffset (62.0, -0.5f * g.pixelsPerRow ()), 1.0, 1e-4);
}

TEST (RollGeometry, AreasAndTheKeysEdge)
{
    auto g = defaultView ();
    g.expressionPanelReveal = 0.5f;
    EXPECT_FLOAT_EQ (g.noteArea ().getHeight (), 400.0f - 40.0f - 88.0f - 84.0f);

    auto narrow = defaultView (30, 400);
    EXPECT_EQ (narrow.floatingPanelArea ().getWidth (), 1);

    // The grab zone covers the last 6 px of the keys column: the edge itself is already outside, 6
    // px in still counts and 7 px does not. The header and the expression button keep their own
    // area even inside that strip.
    EXPECT_FALSE (g.isKeysEdgeAt ((float) g.keysWidth, 150.0f));
    EXPECT_TRUE (g.isKeysEdgeAt ((float) g.keysWidth - 6.0f, 150.0f));
    EXPECT_FALSE (g.isKeysEdgeAt ((float) g.keysWidth - 7.0f, 150.0f));
    EXPECT_FALSE (g.isKeysEdgeAt ((float) g.keysWidth - 3.0f, 50.0f)); // in the header
    g.expressionButtonBounds = {0.0f, 140.0f, 46.0f, 20.0f};
    EXPECT_FALSE (g.isKeysEdgeAt ((float) g.keysWidth - 3.0f, 150.0f));
}

TEST (RollGeometry, HeaderRowsFollowScaleAndNavigationBar)
{
    struct Case
    {
        float scale;
        bool shown, poppedOut;
        int expected;
    };
    // The tool rows grow with the scale, but the navigation bar stays at 22 px: 88 is 40 + 26 + 22
    // and 121 is 60 + 39 + 22. At 0.75 the second row is 19.5, taken as 19, and a popped-out bar
    // adds nothing.
    for (const auto& c : {Case{1.0f, true, false, 88}, Case{1.5f, true, false, 60 + 22 + 39},
                          Case{1.0f, false, false, 66}, Case{0.75f, true, true, 30 + 19}})
    {
        RollGeometry g;
        g.uiScale = c.scale, g.navBarShown = c.shown, g.navBarPoppedOut = c.poppedOut;
        g.updateHeaderLayout ();
        EXPECT_EQ (g.headerHeight, c.expected) << c.scale;
    }
}

TEST (RollGeometry, AutoScrollNearTheEdges)
{
    auto g = defaultView ();
    g.scrollX = 10.0f;
    g.scrollY = 40.0f;
    const auto a = g.noteArea ();
    // At the very edge one call moves the view by 0.35 beats sideways or 0.3 rows up or down. From
    // 0.1 a full step left would reach -0.25, so the scroll stops at 0.
    g.autoScrollAtEdges (a.getX (), a.getCentreY (), false); // fully into the left zone
    EXPECT_FLOAT_EQ (g.scrollX, 9.65f);
    g.autoScrollAtEdges (a.getRight (), a.getCentreY (), true);
    EXPECT_FLOAT_EQ (g.scrollX, 10.0f);
    g.autoScrollAtEdges (a.getCentreX (), a.getY (), false);
    EXPECT_FLOAT_EQ (g.scrollY, 39.7f);

    g.scrollX = 0.1f; // never below 0 by this step
    g.autoScrollAtEdges (a.getX (), a.getCentreY (), true);
    EXPECT_FLOAT_EQ (g.scrollX, 0.0f);
}

TEST (RollGeometry, TransposeFollowsWhenTheNotesLeaveTheView)
{
    auto g = defaultView ();
    g.scrollY = 43.0f; // pitches 60..84 shown
    struct Case
    {
        int oldLow, oldHigh, newLow, newHigh;
        bool expected;
    };
    // The shown range is 60 to 84. Notes moved to 82..86 stick out at the top, and those at 91 or
    // at 49 lie wholly outside, so the view follows. At 71..73 all is visible and it stays.
    for (const auto& c : {Case{70, 72, 82, 86, true}, Case{90, 92, 91, 93, true}, Case{50, 52, 49, 51, true},
                          Case{70, 72, 71, 73, false}})
        EXPECT_EQ (g.shouldFollowTranspose (c.oldLow, c.oldHigh, c.newLow, c.newHigh), c.expected) << c.newLow;

    g.transposeFollow = 0;
    EXPECT_FALSE (g.shouldFollowTranspose (70, 72, 82, 86));
    g.transposeFollow = 2;
    EXPECT_TRUE (g.shouldFollowTranspose (70, 72, 71, 73));
}
