/*
 * Tests the picture behind the notes and its settings panel by painting the roll and sending it
 * mouse events. Adopting or dropping a picture fills the view's image fields and opens the panel;
 * painting then records the panel's rectangles, and presses on those rectangles change the view. A
 * paint must therefore come before a press, and another before new positions are read. In the list
 * of rectangles, 0 to 4 are the sliders for opacity, beat, pitch, width and height, 5 is the scale
 * lock and 6 is "Clear Image".
 */
#include "gui/roll/PianoRollEditor.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/GifFixtures.h"
#include "tests/support/Snapshots.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

using namespace quirkstave;

namespace
{
juce::Image solid (int w, int h, juce::Colour c)
{
    // The pixels start uncleared, as the fill below covers all of them.
    juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType ());
    image.clear (image.getBounds (), c);
    return image;
}

struct ImagePanelFixture : test::RollFixture
{
    // References into the roll, so the tests read its current state after each event and paint.
    RollView& view = roll.rollView;
    const PaintedAreas& painted = roll.painter.painted;

    // One kind of event serves for press, drag and release: left button held, with the roll as the
    // component, so positions are in the roll's own coordinates.
    juce::MouseEvent event (juce::Point<float> at)
    {
        return juce::MouseEvent (juce::Desktop::getInstance ().getMainMouseSource (), at,
                                 juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &roll, &roll,
                                 juce::Time::getCurrentTime (), at, juce::Time::getCurrentTime (), 1, false);
    }
    // A press at a share of a slider's width, dragged to another share, then released.
    void slide (size_t rect, float from, float to)
    {
        const auto r = painted.imagePanelRects[rect];
        // An empty rectangle means that the slider was not drawn. The assertion records a failure
        // and leaves this helper, not the calling test.
        ASSERT_FALSE (r.isEmpty ());
        roll.mouseDown (event ({r.getX () + from * r.getWidth (), r.getCentreY ()}));
        roll.mouseDrag (event ({r.getX () + to * r.getWidth (), r.getCentreY ()}));
        roll.mouseUp (event ({r.getX () + to * r.getWidth (), r.getCentreY ()}));
        // Painting again refreshes the recorded rectangles for the next press.
        paintOnce ();
    }
    void click (size_t rect)
    {
        const auto at = painted.imagePanelRects[rect].getCentre ();
        roll.mouseDown (event (at));
        roll.mouseUp (event (at));
        paintOnce ();
    }
};
} // namespace

TEST_F (ImagePanelFixture, AClosedPanelOrNoPictureDrawsNothing)
{
    paintOnce (); // the first frame lays the quick bar out before its Extensions button
    const auto without = paintOnce ();
    // Adopting a picture opens the panel, so both flags are switched off again to get back to the
    // frame without it.
    roll.imagePanel.adoptPicture (solid (40, 30, juce::Colours::red));
    view.imagePanelOpen = false;
    view.backgroundImageShown = false;
    EXPECT_EQ (test::differingPixels (without, paintOnce ()), 0);
    EXPECT_TRUE (painted.imagePanelBounds.isEmpty ());
    // Rectangles are emptied when the panel is not drawn, so no press can hit a slider that is no
    // longer there.
    for (const auto& r : painted.imagePanelRects)
        EXPECT_TRUE (r.isEmpty ());

    // The other half of the condition: the panel is open, but the image is invalid.
    view.imagePanelOpen = true;
    view.backgroundImage = {};
    paintOnce ();
    EXPECT_TRUE (painted.imagePanelBounds.isEmpty ()) << "no picture, no panel";
}

TEST_F (ImagePanelFixture, ThePanelSitsAtTheRightCentredOrBelowTheScanPanel)
{
    roll.imagePanel.adoptPicture (solid (40, 30, juce::Colours::red));
    const auto image = paintOnce ();
    test::writePng (image, "image-panel-100");
    const auto area = roll.getGeometry ().noteArea ();
    const auto b = painted.imagePanelBounds;
    EXPECT_FLOAT_EQ (b.getWidth (), 150.0f);
    EXPECT_FLOAT_EQ (b.getHeight (), 210.0f);
    EXPECT_FLOAT_EQ (b.getRight (), area.getRight () - 8.0f);
    EXPECT_FLOAT_EQ (b.getCentreY (), area.getCentreY ());
    // The slider rows: 14 high hit areas, 26 apart from y + 20, "Scale H" below the lock.
    EXPECT_FLOAT_EQ (painted.imagePanelRects[1].getY () - painted.imagePanelRects[0].getY (), 26.0f);
    // The usual 26 plus 22 for the lock between the two scale sliders.
    EXPECT_FLOAT_EQ (painted.imagePanelRects[4].getY () - painted.imagePanelRects[3].getY (), 48.0f);
    EXPECT_FLOAT_EQ (painted.imagePanelRects[0].getHeight (), 14.0f);
    EXPECT_FLOAT_EQ (painted.imagePanelRects[5].getWidth (), 40.0f);
    EXPECT_NEAR (painted.imagePanelRects[6].getBottom (), b.getBottom () - 6.0f, 0.01f);

    // "Clear Image" in its red over the panel, the opacity track filled half in violet.
    const auto clear = painted.imagePanelRects[6];
    // Taken near the left edge and below the middle, away from the label's centre. The red is
    // blended with the panel, so only its lead over blue is checked.
    const auto fill = image.getPixelAt ((int) clear.getX () + 6, (int) clear.getCentreY () + 5);
    EXPECT_GT (fill.getRed (), fill.getBlue () + 10) << fill.toDisplayString (true);
    const auto opacity = painted.imagePanelRects[0];
    // A new picture starts at opacity 0.5, so a quarter of the way along the track is filled and
    // 0.8 is not. Seven pixels down is the middle of the 14 high row.
    const auto violet =
        image.getPixelAt ((int) (opacity.getX () + 0.25f * opacity.getWidth ()), (int) (opacity.getY () + 7.0f));
    EXPECT_EQ (violet, juce::Colour (0xffa78bfa)) << violet.toDisplayString (true);
    const auto rest =
        image.getPixelAt ((int) (opacity.getX () + 0.8f * opacity.getWidth ()), (int) (opacity.getY () + 7.0f));
    EXPECT_NE (rest, juce::Colour (0xffa78bfa));

    // A scan layer brings the Scan panel, at the note area's bottom: the picture panel goes 8 px
    // below it, even past the roll.
    test::FakeRollHost host;
    roll.setHost (&host);
    const auto file = juce::File::createTempFile (".wav");
    // Four letters are not a playable wave file, but they are enough for a layer and its panel to
    // appear.
    file.replaceWithText ("RIFF");
    ASSERT_TRUE (roll.scans.addScanLayer (file.getFullPathName (), 120.0, 0.0, {}, 0, false, false, 0.0, 0, 4));
    paintOnce ();
    const auto scan = painted.scanPanel;
    ASSERT_FALSE (scan.isEmpty ());
    EXPECT_FLOAT_EQ (painted.imagePanelBounds.getY (), scan.getBottom () + 8.0f);
    EXPECT_GT (painted.imagePanelBounds.getBottom (), area.getBottom ());
    // With the layer gone the picture panel has to return to the centre, which the checks below
    // confirm.
    roll.scans.clearActiveScan ();
    paintOnce ();
    EXPECT_TRUE (painted.scanPanel.isEmpty ()) << "no layer, no panel";
    EXPECT_FLOAT_EQ (painted.imagePanelBounds.getCentreY (), area.getCentreY ());
    // The host is local and ends before the roll, which belongs to the fixture, so the roll has to
    // let go of it first.
    roll.setHost (nullptr);
    file.deleteFile ();
}

TEST_F (ImagePanelFixture, SlidersFollowThePointerAndTheLockTiesTheScales)
{
    roll.imagePanel.adoptPicture (solid (40, 30, juce::Colours::red));
    paintOnce ();
    // The beat slider runs from 0 to the length of the timeline, taken as at least one beat.
    const float T = (float) juce::jmax (1, roll.getGeometry ().timelineBeats);

    // The value follows the pointer's place and not the distance dragged: from 0.1 to 0.75 gives
    // 0.75, not 0.65 more than before.
    slide (0, 0.1f, 0.75f);
    EXPECT_NEAR (view.backgroundImageOpacity, 0.75f, 1e-4f);
    slide (1, 0.5f, 0.25f);
    EXPECT_NEAR (view.backgroundImageBeat, 0.25f * T, 1e-3f);
    // The two ends of the pitch slider are -20 and 147, so a picture can be moved beyond the range
    // of MIDI notes.
    slide (2, 0.0f, 0.0f);
    EXPECT_NEAR (view.backgroundImagePitch, -20.0f, 1e-4f);
    slide (2, 0.0f, 1.0f);
    EXPECT_NEAR (view.backgroundImagePitch, 147.0f, 1e-4f);

    ASSERT_TRUE (view.imageScaleLocked) << "locked after construction";
    // The scale sliders run from 0.1 to 10, a span of 9.9, so 2.5 lies at 2.4 / 9.9, about 0.242
    // of the width.
    const float p = (2.5f - 0.1f) / 9.9f;
    slide (4, 0.5f, p);
    EXPECT_NEAR (view.backgroundImageScaleH, 2.5f, 1e-3f);
    EXPECT_NEAR (view.backgroundImageScaleW, 2.5f, 1e-3f) << "the lock moves both";

    click (5);
    EXPECT_FALSE (view.imageScaleLocked);
    // The left end is 0.1 and not zero, so the picture cannot be scaled away to nothing.
    slide (3, 0.5f, 0.0f);
    EXPECT_NEAR (view.backgroundImageScaleW, 0.1f, 1e-4f);
    EXPECT_NEAR (view.backgroundImageScaleH, 2.5f, 1e-3f) << "free: H stays";
    // Width is now 0.1 and height 2.5; closing the lock copies the width over the height at once,
    // without waiting for the next drag.
    click (5);
    EXPECT_TRUE (view.imageScaleLocked);
    EXPECT_NEAR (view.backgroundImageScaleH, 0.1f, 1e-4f) << "locking gives H the value of W";

    // Far above the slider's end of 147: painting has to cope with a value that its track cannot
    // show.
    view.backgroundImagePitch = 400.0f;
    paintOnce ();
    view.backgroundImagePitch = 60.0f;

    // The button removes the picture and closes the panel together, so the paint after the click
    // records no bounds.
    click (6);
    EXPECT_FALSE (view.backgroundImage.isValid ());
    EXPECT_FALSE (view.imagePanelOpen);
    EXPECT_TRUE (painted.imagePanelBounds.isEmpty ());
}

TEST_F (ImagePanelFixture, ThePictureIsDrawnAtItsPlaceAndScalesWithTheZoom)
{
    roll.imagePanel.adoptPicture (solid (100, 40, juce::Colours::red));
    // Without the panel and at full opacity the picture's pixels stay pure red, which lets the
    // test compare them exactly.
    view.imagePanelOpen = false;
    view.backgroundImageOpacity = 1.0f;
    view.backgroundImageBeat = 2.0f;
    view.backgroundImagePitch = 70.0f;
    // Counts the red pixels along one row, 10 px below the top of note 70 and so within the 40 px
    // high picture. The count starts one pixel inside the left edge.
    auto width = [&]
    {
        const auto image = paintOnce ();
        test::writePng (image, "image-panel-picture");
        const auto& geometry = roll.getGeometry ();
        const int y = (int) geometry.noteNumberToY (70) + 10, x0 = (int) geometry.beatToX (2.0) + 1;
        int n = 0;
        for (int x = x0; x < image.getWidth (); ++x)
            n += image.getPixelAt (x, y) == juce::Colours::red ? 1 : 0;
        // This point is about 2 px left of the picture, which shows that it begins at its beat and
        // not earlier.
        EXPECT_EQ (image.getPixelAt (x0 - 3, y) == juce::Colours::red, false);
        return n;
    };
    const int atPlacedZoom = width ();
    // The picture is 100 px wide and its first column is skipped, which leaves 99.
    EXPECT_NEAR (atPlacedZoom, 99, 1) << "scale 1 at the zoom it was placed at shows its pixels";
    const auto view0 = roll.getView ();
    // Only the horizontal zoom doubles. The full width becomes 200 px and the count about 199,
    // within 2 of 2 * 99 = 198.
    roll.setView (view0.scrollX, view0.scrollY, view0.zoomX * 2.0f, view0.zoomY);
    EXPECT_NEAR (width (), 2 * atPlacedZoom, 2) << "twice the zoom, twice the width";

    // It never covers the keys column.
    view.backgroundImageBeat = -200.0f;
    const auto image = paintOnce ();
    const int y = (int) roll.getGeometry ().noteNumberToY (70) + 10;
    EXPECT_NE (image.getPixelAt (roll.getKeysWidth () - 2, y), juce::Colours::red);
}

TEST_F (ImagePanelFixture, DroppedPicturesDecodeAtOnceAndDamagedOnesChangeNothing)
{
    const auto dir = juce::File::createTempFile ("image-panel");
    ASSERT_TRUE (dir.createDirectory ());
    const auto good = dir.getChildFile ("score.png"), bad = dir.getChildFile ("cut.png");
    {
        juce::MemoryOutputStream out;
        juce::PNGImageFormat ().writeImageToStream (solid (64, 32, juce::Colours::blue), out);
        ASSERT_TRUE (good.replaceWithData (out.getData (), out.getDataSize ()));
        // Half of the same file: it starts as a proper PNG, but its data breaks off.
        ASSERT_TRUE (bad.replaceWithData (out.getData (), out.getDataSize () / 2));
    }
    EXPECT_TRUE (roll.isInterestedInFileDrag ({good.getFullPathName ()}));
    // The name decides here: this text file does not even exist in the folder.
    EXPECT_FALSE (roll.isInterestedInFileDrag ({dir.getChildFile ("notes.txt").getFullPathName ()}));
    EXPECT_FALSE (roll.isInterestedInFileDrag ({"score.png"})) << "relative paths are refused";

    const auto before = roll.getView ();
    // Scrolling to beat 3 sets the left edge apart from both the start of the song and the pointer
    // at x = 500.
    roll.setView (3.0f, before.scrollY, before.zoomX, before.zoomY);
    roll.filesDropped ({good.getFullPathName ()}, 500, 300);
    // Checked right after the drop, with no message loop in between, because decoding happens
    // within the call.
    ASSERT_TRUE (view.backgroundImage.isValid ());
    EXPECT_EQ (view.backgroundImage.getWidth (), 64);
    EXPECT_TRUE (view.imagePanelOpen);
    EXPECT_FLOAT_EQ (view.backgroundImageBeat, 3.0f) << "at the view's left edge, not under the pointer";
    EXPECT_FLOAT_EQ (view.backgroundImagePitch, 60.0f);
    EXPECT_FLOAT_EQ (view.backgroundImageOpacity, 0.5f);
    EXPECT_FLOAT_EQ (view.backgroundImageScaleW, 1.0f);
    EXPECT_FLOAT_EQ (view.backgroundImageScaleH, 1.0f);

    roll.filesDropped ({bad.getFullPathName ()}, 700, 300);
    EXPECT_EQ (view.backgroundImage.getWidth (), 64) << "a damaged picture keeps the one shown";
    EXPECT_TRUE (roll.notices.toastText ().contains ("cut.png"));
    dir.deleteRecursively ();
}

// A GIF whose frame reaches outside its screen is refused whole, as an animation and as a still,
// with the message of any unreadable picture; the layer shown stays.
TEST_F (ImagePanelFixture, DroppedGifsWithAFrameOutsideTheScreenAreRefused)
{
    using test::gifFrame;
    const auto dir = juce::File::createTempFile ("image-panel-gif");
    ASSERT_TRUE (dir.createDirectory ());
    // This picture is 64 px wide and the GIF screens are 10, so the width tells which one is shown
    // after a drop.
    roll.imagePanel.adoptPicture (solid (64, 32, juce::Colours::blue));
    // The first two files go wrong in their only frame. In the third the first frame fits and the
    // second ends at 5 + 6 = 11 on a screen 10 wide.
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"huge.gif", test::makeGif (10, 8, {gifFrame (0, 0, 65534, 65535)})},
        {"wide.gif", test::makeGif (10, 8, {gifFrame (0, 0, 11, 8)})},
        {"second.gif", test::makeGif (10, 8, {gifFrame (0, 0, 10, 8), gifFrame (5, 0, 6, 8, 1)})},
    };
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE (name);
        const auto file = dir.getChildFile (name);
        ASSERT_TRUE (file.replaceWithData (bytes.data (), bytes.size ()));
        roll.filesDropped ({file.getFullPathName ()}, 500, 300);
        EXPECT_EQ (roll.notices.toastText (), juce::String ("Could not read the picture ") + name);
        EXPECT_EQ (view.backgroundImage.getWidth (), 64) << "the picture shown stays";
        // A refused animation must leave no frames behind that could later play over the still
        // picture.
        EXPECT_TRUE (roll.toolState.backgroundFrames.empty ()) << "no animation was taken";
    }
    dir.deleteRecursively ();
}

TEST_F (ImagePanelFixture, ThePanelScalesWithTheInterface)
{
    // At 200 percent the panel's measures double: 150x210 becomes 300x420, the margin 8 becomes 16
    // and a slider row 14 becomes 28.
    const test::UiScale scale (200);
    // A larger roll, so that the panel at twice its size still has room in the note area.
    roll.setBounds (0, 0, 2400, 1400);
    roll.imagePanel.adoptPicture (solid (40, 30, juce::Colours::red));
    test::writePng (paintOnce (), "image-panel-200");
    EXPECT_FLOAT_EQ (painted.imagePanelBounds.getWidth (), 300.0f);
    EXPECT_FLOAT_EQ (painted.imagePanelBounds.getHeight (), 420.0f);
    EXPECT_FLOAT_EQ (painted.imagePanelBounds.getRight (), roll.getGeometry ().noteArea ().getRight () - 16.0f);
    EXPECT_FLOAT_EQ (painted.imagePanelRects[0].getHeight (), 28.0f);
}

// Pictures and spectrograms are laid out on linear rows: while either is on the grid the folded
// scale rows give way to one row per semitone, and come back when it goes.
TEST_F (ImagePanelFixture, APictureOrAScanLayerOnTheGridUnfoldsTheScaleRows)
{
    test::FakeRollHost host;
    roll.setHost (&host);
    roll.setScaleHighlight (true, 0, 0, false);
    roll.setFoldToScale (true);
    // Paints first, so the geometry reflects the latest picture, layer and folding. Then it gives
    // the distance from note 61 to 62 in rows; y grows downwards, so the lower note has the larger
    // value and the result is positive.
    const auto rowsBetween61And62 = [this]
    {
        paintOnce ();
        const auto& g = roll.getGeometry ();
        return (g.noteNumberToY (61) - g.noteNumberToY (62)) / g.pixelsPerRow ();
    };
    // 60 and 62 belong to C major and lie one row apart when folded. 61 has no row of its own and
    // sits between them, hence 0.5; with a row for each semitone the distance is 1.
    EXPECT_NEAR (rowsBetween61And62 (), 0.5f, 1e-3f) << "C major folded: 61 halfway between its neighbours";

    roll.imagePanel.adoptPicture (solid (40, 30, juce::Colours::red));
    EXPECT_NEAR (rowsBetween61And62 (), 1.0f, 1e-3f) << "a picture on the grid";
    // Folding itself stayed switched on, so removing the picture is enough to bring the folded
    // rows back.
    roll.imagePanel.clearPicture ();
    EXPECT_NEAR (rowsBetween61And62 (), 0.5f, 1e-3f);

    const auto file = juce::File::createTempFile (".wav");
    file.replaceWithText ("RIFF");
    ASSERT_TRUE (roll.scans.addScanLayer (file.getFullPathName (), 120.0, 0.0, {}, 0, false, false, 0.0, 0, 4));
    EXPECT_NEAR (rowsBetween61And62 (), 1.0f, 1e-3f) << "a scan layer";
    roll.scans.clearActiveScan ();
    EXPECT_NEAR (rowsBetween61And62 (), 0.5f, 1e-3f) << "the last layer gone";
    // The local host ends before the fixture's roll, so it is detached first.
    roll.setHost (nullptr);
    file.deleteFile ();
}
