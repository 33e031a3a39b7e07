/*
 * Checks how scan layers, colour images stretched over a span of beats, appear on the roll. One
 * test compares plain geometry functions with worked numbers; the others fill view.scanLayerPaint,
 * call paint and read two results: pixels of the returned image, and painter.painted, which
 * records the fine render requests and the grip tab. View settings carry over from one paint to
 * the next within a test, so later steps build on what earlier ones left.
 */
#include "appearance/Theme.h"
#include "gui/paint/ScanLayerPaint.h"
#include "tests/gui/paint/PassFixture.h"

#include <gtest/gtest.h>

using namespace quirkstave;
using test::noteOf;

namespace
{
// The default height of 348 gives each bin one image row. A single colour lets one pixel tell
// which layer was drawn there.
juce::Image solid (juce::Colour c, int w = 16, int h = 348)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType ());
    image.clear (image.getBounds (), c);
    return image;
}

// Generation 1 and a finished analysis make the layer ready to ask for a fine render; a test that
// needs another state changes the fields afterwards.
ScanLayerPaint layerOf (int id, juce::Colour c, double start, double end)
{
    ScanLayerPaint l;
    l.id = id;
    l.image = solid (c);
    l.startBeat = start, l.endBeat = end;
    l.generation = 1;
    l.analysisComplete = true;
    return l;
}

struct SpectroFixture : test::PassFixture
{
    SpectroFixture ()
    {
        view.geometry.zoomX = 4.0f;
        view.geometry.zoomY = 2.0f;
        view.geometry.scrollY = 30.0f;
    }
    // Goes through spectrogramRows, the mapping the layer images use, so a fractional pitch such
    // as 60.3 finds its place within the image. Both coordinates are cut to whole pixels.
    juce::Point<int> at (double beat, double pitch) const
    {
        const auto rows = spectrogramRows (view.geometry);
        return {(int) view.geometry.beatToX (beat), (int) rows.yOf (pitch)};
    }
    // Requests and cancels share one list and differ only in the flag, so the layer and the flag
    // must both match.
    int requestsFor (int id, bool cancel) const
    {
        int n = 0;
        for (const auto& r : painter.painted.scanFineRequests)
            n += r.layerId == id && r.cancel == cancel ? 1 : 0;
        return n;
    }
};

// Sums the differences of the three colour channels and leaves alpha out. Red against blue gives
// 255 + 0 + 255 = 510, far over the limit of 40, while a slight tint still passes.
bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed () - b.getRed ()) + std::abs (a.getGreen () - b.getGreen ())
               + std::abs (a.getBlue () - b.getBlue ())
           < 40;
}
} // namespace

TEST (SpectrogramGeometry, BinsBandsAndTopContent)
{
    RollGeometry geo;
    geo.width = 1000, geo.height = 600, geo.zoomY = 2.0f, geo.scrollY = 30.0f;
    const auto rows = spectrogramRows (geo);
    const float rowH = geo.pixelsPerRow ();
    // A whole pitch lies at the centre of its row, so row 108 begins at pitch 108.5 and 107.75 is
    // three quarters of a row below that.
    EXPECT_NEAR (rows.yOf (107.75), geo.noteNumberToY (108) + rowH * 0.75f, 1e-3);
    // The image spans the 348 bins' centres and half a bin beyond each.
    const float half = (87.0f - 0.25f) * rowH / 347.0f * 0.5f;
    EXPECT_NEAR (rows.top, rows.yOf (107.75) - half, 1e-3);
    EXPECT_NEAR (rows.top + rows.height, rows.yOf (21.0) + half, 1e-3);
    EXPECT_NEAR (rows.pitchAt (rows.yOf (60.5)), 60.5, 1e-4);

    // An octave under the 440 Hz reference is 69 - 12 = 57, an octave over it 81. In the third
    // check the last argument of 1 adds 12 to 69, and the reference of 0.5 is raised to 1.
    EXPECT_NEAR (scanBandPitch (220.0, 440.0, 0), 57.0, 1e-9);
    EXPECT_NEAR (scanBandPitch (880.0, 440.0, 0), 81.0, 1e-9);
    EXPECT_NEAR (scanBandPitch (440.0, 0.5, 1), 12.0 * std::log2 (440.0) + 81.0, 1e-9) << "A4 below 1 counts as 1";

    // Ten loud frames reaching bins 0..9 (value 0.6 or more), two quiet ones reaching 300.
    std::vector<float> values (12 * 348, 0.0f), levels (12, 1.0f);
    // Captures by reference, so each call sees the values and levels as they stand at that moment.
    const auto topBin = [&]
    { return spectralTopContentBin (values.data (), 12, 348, levels.data (), (int) levels.size ()); };
    for (int f = 0; f < 10; ++f)
        values[(size_t) (f * 348 + f * 10)] = 0.6f, values[(size_t) (f * 348 + f * 10 + 1)] = 0.59f;
    for (int f = 10; f < 12; ++f)
        values[(size_t) (f * 348 + 300)] = 1.0f, levels[(size_t) f] = 0.2f;
    EXPECT_EQ (topBin (), 80) << "index (10 - 1) x 9 / 10 = 8 of the sorted bins";
    levels.resize (10); // frames past the level list count as loud: two of twelve reach 300
    // Twelve bins are sorted now: index (12 - 1) x 9 / 10 = 9 holds 90, just before the two of
    // 300.
    EXPECT_EQ (topBin (), 90);
    // With no levels at all every frame counts as loud. The sorted bins are 40 to 90 and then six
    // of 300, so index 9 falls among the 300s.
    levels.clear ();
    for (int f = 0; f < 4; ++f)
        values[(size_t) (f * 348 + 300)] = 1.0f;
    EXPECT_EQ (topBin (), 300) << "six of twelve frames reach 300";
    values.assign (12 * 348, 0.5f);
    EXPECT_EQ (topBin (), -1) << "no bin reaches 0.6";
    EXPECT_EQ (spectralTopContentBin (nullptr, 0, 0, nullptr, 0), -1);
}

TEST_F (SpectroFixture, ASoloedLayerIsTheOnlyOneDrawnAndTheOthersDropTheirFineRenders)
{
    view.scanLayerPaint = {layerOf (1, juce::Colours::red, 0.0, 2.0), layerOf (2, juce::Colours::blue, 2.0, 4.0),
                           layerOf (3, juce::Colours::yellow, 4.0, 6.0)};
    view.activeScanLayerId = 2;
    auto all = paint ();
    test::writePng (all, "spectrogram-layers");
    EXPECT_TRUE (near (all.getPixelAt (at (1.0, 60.3).x, at (1.0, 60.3).y), juce::Colours::red));
    EXPECT_TRUE (near (all.getPixelAt (at (3.0, 60.3).x, at (3.0, 60.3).y), juce::Colours::blue));
    EXPECT_EQ (requestsFor (2, false), 1) << "the active layer asks for its fine render";

    view.scanLayerPaint[1].solo = true;
    const auto solo = paint ();
    EXPECT_FALSE (near (solo.getPixelAt (at (1.0, 60.3).x, at (1.0, 60.3).y), juce::Colours::red));
    EXPECT_TRUE (near (solo.getPixelAt (at (3.0, 60.3).x, at (3.0, 60.3).y), juce::Colours::blue));
    // The list has to be that of the latest paint alone: layer 3's cancel counts as one here and
    // as one again after the next paint.
    EXPECT_EQ (requestsFor (1, true), 1);
    EXPECT_EQ (requestsFor (3, true), 1);
    EXPECT_EQ (requestsFor (1, false) + requestsFor (3, false), 0);

    // Hidden: never a fine request; still analysing: the colour image only.
    view.scanLayerPaint[1].solo = false;
    view.scanLayerPaint[0].visible = false;
    view.scanLayerPaint[2].analysisComplete = false;
    const auto some = paint ();
    EXPECT_EQ (requestsFor (1, false), 0);
    EXPECT_EQ (requestsFor (3, false), 0);
    EXPECT_EQ (requestsFor (3, true), 1);
    EXPECT_TRUE (near (some.getPixelAt (at (5.0, 60.3).x, at (5.0, 60.3).y), juce::Colours::yellow));
}

// The fine renders share a budget of 16777216 pixels, from which the active layer is served first
// even though it is last in the list here. If one render took 2000000 pixels, 14777216 / 2000000
// would leave room for 7 others, and the remaining 4 would get a cancel.
TEST_F (SpectroFixture, TheActiveLayerAlwaysGetsItsFineRenderTheOthersShareWhatIsLeft)
{
    for (int i = 0; i < 12; ++i)
        view.scanLayerPaint.push_back (layerOf (i + 1, juce::Colours::grey, 0.0, 4.0));
    view.activeScanLayerId = 12;
    paint ();
    int others = 0;
    std::int64_t pixels = 0;
    for (const auto& r : painter.painted.scanFineRequests)
        if (! r.cancel)
        {
            // One size stands for all, as the twelve layers have the same span and image size. It
            // must be above zero, since the expected count divides by it.
            pixels = (std::int64_t) r.width * r.height;
            others += r.layerId != 12 ? 1 : 0;
        }
    ASSERT_GT (pixels, 0);
    EXPECT_EQ (requestsFor (12, false), 1);
    EXPECT_EQ (others, (int) juce::jmin<std::int64_t> (11, (16777216 - pixels) / pixels));
    int cancels = 0;
    for (const auto& r : painter.painted.scanFineRequests)
        cancels += r.cancel ? 1 : 0;
    EXPECT_EQ (cancels, 11 - others) << "the rest drop theirs";
}

TEST_F (SpectroFixture, AFineImageIsUsedOnlyForTheColourImageItWasMadeFrom)
{
    auto layer = layerOf (1, juce::Colours::red, 0.0, 8.0);
    auto sharp = std::make_shared<SpectralFineImage> ();
    sharp->image = solid (juce::Colours::blue, 64, 64);
    sharp->generation = 0; // older
    sharp->startBeat = 0.0, sharp->endBeat = 8.0, sharp->topPitch = 100.0, sharp->bottomPitch = 30.0;
    layer.fine = sharp;
    view.scanLayerPaint = {layer};
    view.activeScanLayerId = 1;
    const auto p = at (2.0, 60.3);
    EXPECT_TRUE (near (paint ().getPixelAt (p.x, p.y), juce::Colours::red));
    // The layer in the view shares this object through its fine pointer, so raising the generation
    // to the layer's own 1 takes effect without assigning the layer again.
    sharp->generation = 1;
    EXPECT_TRUE (near (paint ().getPixelAt (p.x, p.y), juce::Colours::blue));
}

TEST_F (SpectroFixture, TheScanBandClipsTheLayersToItsRows)
{
    view.scanLayerPaint = {layerOf (1, juce::Colours::red, 0.0, 8.0)};
    // These limits are pitches 57 and 81; the probes lie well inside the band and one semitone
    // beyond either end.
    view.scanBandLowHz = 220.0, view.scanBandHighHz = 880.0;
    const auto image = paint ();
    test::writePng (image, "spectrogram-band");
    EXPECT_TRUE (near (image.getPixelAt (at (2.0, 70.0).x, at (2.0, 70.0).y), juce::Colours::red));
    EXPECT_FALSE (near (image.getPixelAt (at (2.0, 82.0).x, at (2.0, 82.0).y), juce::Colours::red)) << "above 81";
    EXPECT_FALSE (near (image.getPixelAt (at (2.0, 56.0).x, at (2.0, 56.0).y), juce::Colours::red)) << "below 57";
}

TEST_F (SpectroFixture, TheGripTabStaysInTheRollAndMovesWithADrag)
{
    auto layer = layerOf (1, juce::Colours::darkgrey, 1.0, 5.0);
    layer.topContentBin = 347; // content up to the top bin: the tab would rise above the header
    view.scanLayerPaint = {layer};
    view.activeScanLayerId = 1;
    paint ();
    const auto tab = painter.painted.scanGripTab;
    ASSERT_FALSE (tab.isEmpty ());
    EXPECT_GE (tab.getY (), (float) view.geometry.headerHeight);
    EXPECT_LE (tab.getBottom (), (float) view.geometry.height);
    EXPECT_NEAR (tab.getCentreX (), view.geometry.beatToX (1.0), 0.01);

    // Lower content: the tab sits just above the top content bin the roll found.
    const float s = view.geometry.uiScale;
    // A bin's pitch is bin x 0.25 + 21, so 156 stands for pitch 60 and 200 for 71. Both leave room
    // for the tab above them, so its place comes from the content and not from the header limit.
    for (const int bin : {156, 200})
    {
        auto given = layer;
        given.topContentBin = bin;
        view.scanLayerPaint = {given};
        paint ();
        const float y = spectrogramRows (view.geometry).yOf (bin * 0.25 + 21.0);
        EXPECT_NEAR (painter.painted.scanGripTab.getBottom (), y - 2.0f * s, 0.01) << bin;
    }
    view.scanLayerPaint = {layer};

    // The layer keeps its start at beat 1; the drag offset of one beat is added while painting,
    // which puts the tab and its guide line at beat 2.
    view.scanLayerDragging = true;
    view.scanLayerDragBeats = 1.0;
    const auto dragged = paint ();
    test::writePng (dragged, "spectrogram-drag");
    EXPECT_NEAR (painter.painted.scanGripTab.getCentreX (), view.geometry.beatToX (2.0), 0.01);
    const int guideX = (int) view.geometry.beatToX (2.0);
    const auto guide = dragged.getPixelAt (guideX, (int) painter.painted.scanGripTab.getBottom () + 30);
    const auto beside = dragged.getPixelAt (guideX + 3, (int) painter.painted.scanGripTab.getBottom () + 30);
    EXPECT_NE (guide, beside) << "the guide line under the tab";

    view.scanLayerPaint.clear ();
    paint ();
    EXPECT_TRUE (painter.painted.scanGripTab.isEmpty ()) << "no layer, no tab to press";
}

TEST_F (SpectroFixture, LayersLieUnderTheNotesUnlessSetOnTop)
{
    const auto note = noteOf (60, 2.0, 2.0).withId (1).build ();
    setNotes ({note});
    view.scanLayerPaint = {layerOf (1, juce::Colours::magenta, 0.0, 8.0)};
    // Beat 3 at the middle of row 60 is covered by both the note and the layer, so this pixel
    // tells which of them was painted last.
    const juce::Point<int> mid ((int) view.geometry.beatToX (3.0),
                                (int) (view.geometry.pitchToY (60.0) + view.geometry.pixelsPerRow () / 2.0f));
    view.settings.scanOverlayOnTop = false;
    EXPECT_FALSE (near (paint ().getPixelAt (mid.x, mid.y), juce::Colours::magenta));
    view.settings.scanOverlayOnTop = true;
    EXPECT_TRUE (near (paint ().getPixelAt (mid.x, mid.y), juce::Colours::magenta));
}
