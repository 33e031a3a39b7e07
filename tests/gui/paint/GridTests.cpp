#include "gui/paint/GridShades.h"
#include "tests/gui/paint/PassFixture.h"

using namespace quirkstave;

namespace
{
struct GridFixture : test::PassFixture
{
    // The columns of the row through pitch 72 that differ from the grid between its lines, from
    // one beat to another (inside one band of bars).
    std::vector<int> linesBetween (const juce::Image& image, double fromBeat, double toBeat)
    {
        const auto& g = geometry ();
        const int y = (int) (g.noteNumberToY (72) + g.pixelsPerRow () / 2.0f);
        return columnsUnlike (image, y, (int) g.beatToX (fromBeat), (int) g.beatToX (toBeat));
    }
    std::vector<int> columnsOfBeats (std::initializer_list<double> beats)
    {
        std::vector<int> xs;
        for (double b : beats)
            xs.push_back ((int) std::floor (geometry ().beatToX (b)));
        return xs;
    }
};
} // namespace

TEST_F (GridFixture, BarAndBeatLinesFollowTheDivisionAndTheMeter)
{
    // 29.8 px per beat: beat lines, no subdivisions; bands of four bars.
    auto image = paint ();
    test::writePng (image, "grid-beats");
    EXPECT_EQ (linesBetween (image, 0.5, 15.5), columnsOfBeats ({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    const int y = (int) (geometry ().noteNumberToY (72) + geometry ().pixelsPerRow () / 2.0f);
    EXPECT_NE (image.getPixelAt (columnsOfBeats ({4})[0], y), image.getPixelAt (columnsOfBeats ({1})[0], y))
        << "bar lines are stronger than beat lines";
    // Every fourth bar is the strong line, two pixels wide.
    const int x16 = (int) std::floor (geometry ().beatToX (16.0));
    EXPECT_NE (image.getPixelAt (x16, y), image.getPixelAt (x16 + 2, y));
    EXPECT_EQ (image.getPixelAt (x16, y), image.getPixelAt (x16 + 1, y));

    view.timeGrid.division.division = 0; // "Bar"
    EXPECT_EQ (linesBetween (paint (), 0.5, 15.5), columnsOfBeats ({4, 8, 12}));

    view.timeGrid.division.division = -1;
    view.timeGrid.counting = {6, 8, 1.0}; // beats are eighths, bars three beats long
    EXPECT_EQ (linesBetween (paint (), 0.25, 11.75),
               columnsOfBeats (
                   {0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5, 7, 7.5, 8, 8.5, 9, 9.5, 10, 10.5, 11, 11.5}));
    view.timeGrid.counting = {1, 4, 1.0}; // one beat a bar: bar lines only
    EXPECT_EQ (linesBetween (paint (), 0.5, 3.5), columnsOfBeats ({1, 2, 3}));
}

TEST_F (GridFixture, FinerLevelsAppearWithTheZoom)
{
    geometry ().zoomX = 10.0f; // 149 px per beat: eighths and sixteenths
    const auto image = paint ();
    test::writePng (image, "grid-sixteenths");
    // (A beat in: the left edge's shadow lies over the first.)
    const auto lines = linesBetween (image, 1.05, 1.95);
    EXPECT_EQ (lines, columnsOfBeats ({1.25, 1.5, 1.75}));
    // Triplets instead: thirds only (sixths need 180 px per beat).
    view.timeGrid.division.triplet = true;
    EXPECT_EQ (linesBetween (paint (), 1.05, 1.95), columnsOfBeats ({1.0 + 1.0 / 3.0, 1.0 + 2.0 / 3.0}));
    // A chosen division shows its own lines at any zoom, while they stay 4 px apart.
    view.timeGrid.division = {5, false, false}; // "1/64": 16 a beat, 9.3 px apart
    EXPECT_EQ (linesBetween (paint (), 1.02, 1.98).size (), 15u);
    geometry ().zoomX = 2.0f; // eighths 3.7 px apart are not drawn, quarters 7.5 px apart are
    EXPECT_EQ (linesBetween (paint (), 1.1, 1.9), columnsOfBeats ({1.25, 1.5, 1.75}));
}

TEST_F (GridFixture, RowsAndEqualDivisionSteps)
{
    geometry ().zoomY = 4.0f; // 16 px rows
    const auto& g = geometry ();
    const int x = (int) g.beatToX (20.5);
    const int top = (int) (g.noteNumberToY (72) + g.pixelsPerRow () / 2.0f);
    const int bottom = (int) (g.noteNumberToY (60) + g.pixelsPerRow () / 2.0f);
    for (int n : {12, 19, 31})
    {
        view.naming.grid.pitchDivision = n;
        const auto image = paint ();
        test::writePng (image, "grid-edo-" + juce::String (n));
        // Each row or step: its line, then its fill.
        EXPECT_NEAR (changesDown (image, x, top, bottom), 2 * n, 3) << n;
    }

    // Flat background: black-key rows look like white-key rows.
    view.naming.grid.pitchDivision = 12;
    view.timeGrid.flatBackground = true;
    auto image = paint ();
    const auto at = [&] (int pitch) { return image.getPixelAt (x, (int) (g.noteNumberToY (pitch) + 8.0f)); };
    EXPECT_EQ (at (61), at (60));
    view.timeGrid.flatBackground = false;
    image = paint ();
    EXPECT_NE (at (61), at (60));
    EXPECT_EQ (at (60), rowShade (1 * 2, Theme::get ().background (), false)) << "beat 20 lies in the odd band";
}

TEST_F (GridFixture, TheTimeBeforeTheStartBarIsShaded)
{
    const auto& g = geometry ();
    const int y = (int) (g.noteNumberToY (72) + g.pixelsPerRow () / 2.0f);
    auto image = paint ();
    const auto plain = image.getPixelAt ((int) g.beatToX (2.5), y);
    EXPECT_EQ (image.getPixelAt ((int) g.beatToX (6.5), y), plain);
    view.timeGrid.counting.startBar = 2.5; // 6 beats before bar one
    image = paint ();
    EXPECT_NE (image.getPixelAt ((int) g.beatToX (2.5), y), plain);
    EXPECT_EQ (image.getPixelAt ((int) g.beatToX (5.5), y), image.getPixelAt ((int) g.beatToX (2.5), y));
    EXPECT_EQ (image.getPixelAt ((int) g.beatToX (6.5), y), plain);
}

TEST_F (GridFixture, TheCacheIsMadeOnceTheViewHoldsStill)
{
    for (float scale : {1.0f, 2.0f})
    {
        painter.grid.gridCacheRebuilds = 0;
        // Scrolling: every frame has a new key, painted directly.
        for (int i = 0; i < 20; ++i)
        {
            geometry ().scrollX = 0.1f * (float) i;
            paint (scale);
        }
        EXPECT_EQ (painter.grid.gridCacheRebuilds, 0);
        // Still: made once, 150 ms after the last change, then drawn from the picture.
        for (int i = 0; i < 8; ++i)
            paint (scale);
        EXPECT_EQ (painter.grid.gridCacheRebuilds, 0) << "128 ms still";
        const auto cached = paint (scale, 30.0);
        EXPECT_EQ (painter.grid.gridCacheRebuilds, 1);
        paint (scale);
        paint (scale);
        EXPECT_EQ (painter.grid.gridCacheRebuilds, 1);
        EXPECT_EQ (painter.grid.gridCacheImage.getWidth (), (int) (1000 * scale));

        // The picture gives the frame a direct paint gives.
        view.settings.useSoftwareRenderer = true;
        const auto direct = paint (scale);
        view.settings.useSoftwareRenderer = false;
        EXPECT_EQ (differingPixels (cached, direct), 0) << scale;
        test::writePng (cached, "grid-cached-x" + juce::String ((int) scale));
    }
}

TEST_F (GridFixture, AFrameWhoseRowsWaitForTheNotesEqualsOneDrawnAtOnce)
{
    // The timeline's marks reach down the note area and the left edge's shadow lies over it:
    // held with the grid's rows, or drawn at once, the frame is the same.
    view.loopRangeOn = true;
    view.loopRangeStart = 2.0;
    view.loopRangeEnd = 6.0;
    view.playCursorBeat = 1.0;
    for (float scale : {1.0f, 2.0f})
    {
        painter.paintStripCount = 1;
        const auto one = paint (scale, 200.0);
        painter.paintStripCount = 0;
        const auto held = paint (scale, 200.0);
        int n = 0;
        for (int y = 0; y < one.getHeight () && n < 5; ++y)
            for (int x = 0; x < one.getWidth () && n < 5; ++x)
                if (one.getPixelAt (x, y) != held.getPixelAt (x, y))
                {
                    ADD_FAILURE () << "at " << x << ", " << y << ": " << one.getPixelAt (x, y).toDisplayString (true)
                                   << " drawn at once, " << held.getPixelAt (x, y).toDisplayString (true) << " held";
                    ++n;
                }
    }
}
