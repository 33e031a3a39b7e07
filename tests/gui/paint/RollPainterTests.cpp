#include "appearance/Theme.h"
#include "gui/paint/RollPainter.h"
#include "tests/gui/paint/PainterAccess.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

// This program links the painters alone: no roll component, no processor, no editor. What a
// frame shows comes from the view the test fills.

using namespace quirkstave;
using test::noteOf;

namespace
{
struct PainterFixture : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    RollView view;
    PaintProfile profile;
    RollPainter painter{view, profile};

    PainterFixture ()
    {
        Theme::get ().setSkinIndex (0);
        view.geometry.width = 900;
        view.geometry.height = 500;
        view.geometry.zoomX = 4.0f;
        view.geometry.scrollY = 60.0f;
        view.sequence = this; // any identity
    }

    void setNotes (std::vector<NoteData> notes)
    {
        view.notes = std::move (notes);
        view.noteStamps.resize (view.notes.size ());
        for (auto& stamp : view.noteStamps)
            stamp = ++stamps;
        view.notesVersion = (std::int64_t) stamps;
    }

    juce::Image paint ()
    {
        view.frameMs += 16.0;
        juce::Image image (juce::Image::ARGB, view.geometry.width, view.geometry.height, true,
                           juce::SoftwareImageType ());
        juce::Graphics g (image);
        painter.fillBackground (g, Theme::get ().background ());
        painter.paintStages (g);
        return image;
    }

    juce::Point<int> centreOf (const NoteData& n) const
    {
        const auto& geo = view.geometry;
        return {(int) geo.beatToX (n.start + n.len / 2.0),
                (int) (geo.noteNumberToY (n.nn) + geo.pixelsPerRow () / 2.0f)};
    }

    std::uint64_t stamps = 0;
};

int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed () - b.getRed ()) + std::abs (a.getGreen () - b.getGreen ())
           + std::abs (a.getBlue () - b.getBlue ());
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight (); ++y)
        for (int x = 0; x < a.getWidth (); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}
} // namespace

TEST_F (PainterFixture, TheViewsNotesAreDrawnWhereItsGeometrySays)
{
    setNotes ({noteOf (64, 1.0, 2.0).withId (1), noteOf (67, 4.0, 2.0).withId (2)});
    const auto empty = [this]
    {
        auto notes = view.notes;
        setNotes ({});
        const auto image = paint ();
        setNotes (notes);
        return image;
    }();
    const auto image = paint ();
    test::writePng (image, "roll-painter-alone");
    for (const auto& n : view.notes)
    {
        const auto at = centreOf (n);
        EXPECT_NE (image.getPixelAt (at.x, at.y), empty.getPixelAt (at.x, at.y)) << n.id;
    }
    // Between the notes the frame is what it is without them.
    const int x = (int) view.geometry.beatToX (3.5), y = centreOf (view.notes[0]).y;
    EXPECT_EQ (image.getPixelAt (x, y), empty.getPixelAt (x, y));

    // Scrolled by four beats, the second note is where the first was.
    view.geometry.scrollX = 3.0f;
    const auto scrolled = paint ();
    const auto was = centreOf (view.notes[1]);
    view.geometry.scrollX = 0.0f;
    EXPECT_EQ (was.x, (int) view.geometry.beatToX (2.0));
    EXPECT_NE (scrolled.getPixelAt (was.x, was.y), empty.getPixelAt (was.x, was.y));
}

TEST_F (PainterFixture, StillFramesShowTheNotesLayerAsItsFirstFrameDid)
{
    // From the second frame of an unchanged layer on, its rows are read through what they have
    // alike: the frames stay the first one's. An edit, or a scroll that moves the layer, starts
    // afresh and never reads the old layer's rows.
    std::vector<NoteData> notes;
    for (int i = 0; i < 24; ++i)
        notes.push_back (noteOf (58 + i % 12, 0.5 + 1.5 * (i / 12), 1.0 + 0.25 * (i % 4)).withId (i + 1));
    setNotes (notes);
    const auto& rows = RollPaintAccess::notesLayerRows (painter);
    const auto& layer = RollPaintAccess::notesLayer (painter);
    // Only the note area: the navigator's picture of the notes follows an edit by the clock, up to a
    // quarter of a second later, so on a slow machine it may change between any two frames.
    const auto area = view.geometry.noteArea ().getSmallestIntegerContainer ();
    auto stillFramesStay = [&] (const char* what)
    {
        const auto first = paint ();
        EXPECT_FALSE (rows.fits (layer.getWidth (), layer.getHeight ())) << what;
        paint ();
        const auto third = paint ();
        EXPECT_TRUE (rows.fits (layer.getWidth (), layer.getHeight ())) << what;
        EXPECT_EQ (differingPixels (first.getClippedImage (area), third.getClippedImage (area)), 0) << what;
        return first;
    };
    const auto before = stillFramesStay ("still");
    notes[3].start += 1.0;
    notes[7].nn += 2;
    setNotes (notes);
    const auto edited = stillFramesStay ("edited");
    EXPECT_GT (differingPixels (before, edited), 0);
    view.geometry.scrollX = 0.5f; // 30 pixels: the layer moves, the uncovered strip is drawn
    const auto scrolled = stillFramesStay ("scrolled");
    EXPECT_GT (differingPixels (edited, scrolled), 0);
}

namespace
{
juce::Image paintWith (RollPainter& painter, RollView& view, float scale)
{
    view.frameMs += 16.0;
    juce::Image image (juce::Image::ARGB, (int) (view.geometry.width * scale), (int) (view.geometry.height * scale),
                       true, juce::SoftwareImageType ());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    painter.fillBackground (g, Theme::get ().background ());
    painter.paintStages (g);
    return image;
}

bool headerAndKeysKept (const RollPainter& painter)
{
    const auto& pictures = RollPaintAccess::keptPictures (painter);
    return pictures.beatNumbers.lastPaintKept () && pictures.navDock.lastPaintKept ()
           && pictures.toolIcons.lastPaintKept () && pictures.pianoKeys.lastPaintKept ();
}
} // namespace

TEST_F (PainterFixture, AStillFrameCopiesTheHeaderAndTheKeysAsAFreshFrameDrawsThem)
{
    // The ruler, the navigation bar, the tool buttons and the keys of a frame that shows them as
    // the last one did are copied from the pictures kept of it, at any interface scale.
    setNotes ({noteOf (64, 1.0, 2.0).withId (1), noteOf (67, 4.0, 2.0).withId (2)});
    for (const float scale : {1.0f, 2.0f})
    {
        const auto first = paintWith (painter, view, scale);
        EXPECT_FALSE (headerAndKeysKept (painter)) << scale;
        const auto still = paintWith (painter, view, scale);
        EXPECT_TRUE (headerAndKeysKept (painter)) << scale;
        EXPECT_EQ (differingPixels (first, still), 0) << scale;
        PaintProfile freshProfile;
        RollPainter fresh (view, freshProfile);
        EXPECT_EQ (differingPixels (still, paintWith (fresh, view, scale)), 0) << scale;
    }
}

TEST_F (PainterFixture, ANewToolOrAHeldKeyIsDrawnNotCopied)
{
    setNotes ({noteOf (64, 1.0, 2.0).withId (1)});
    paintWith (painter, view, 1.0f);
    const auto before = paintWith (painter, view, 1.0f);
    ASSERT_TRUE (headerAndKeysKept (painter));

    view.currentTool = (view.currentTool + 1) % ToolButtonLayout::count;
    view.hostAttached = true;
    view.keys.heldInputNotes[1] |= juce::uint64 (1) << (64 & 63);
    const auto changed = paintWith (painter, view, 1.0f);
    const auto& pictures = RollPaintAccess::keptPictures (painter);
    EXPECT_FALSE (pictures.toolIcons.lastPaintKept ());
    EXPECT_FALSE (pictures.pianoKeys.lastPaintKept ());
    EXPECT_GT (differingPixels (before, changed), 0);
    PaintProfile freshProfile;
    RollPainter fresh (view, freshProfile);
    EXPECT_EQ (differingPixels (changed, paintWith (fresh, view, 1.0f)), 0);
    // The next still frame keeps the new pictures.
    EXPECT_EQ (differingPixels (changed, paintWith (painter, view, 1.0f)), 0);
    EXPECT_TRUE (headerAndKeysKept (painter));
}

TEST_F (PainterFixture, TheSelectionAndTheSoloOfTheViewChangeTheNotes)
{
    setNotes ({noteOf (60, 1.0, 2.0).withId (1), noteOf (62, 4.0, 2.0).withId (2).soloed ()});
    const auto at = centreOf (view.notes[0]);
    const auto plain = paint ().getPixelAt (at.x, at.y);

    view.selectedNoteIds = {1};
    const auto selected = paint ().getPixelAt (at.x, at.y);
    EXPECT_GT (channelDistance (selected, plain), 40) << selected.toString () << " " << plain.toString ();
    view.selectedNoteIds.clear ();

    view.soloInForce = true; // another note is soloed: this one fades
    const auto faded = paint ().getPixelAt (at.x, at.y);
    EXPECT_LT (faded.getPerceivedBrightness (), plain.getPerceivedBrightness () - 0.05f) << faded.toString ();
}

TEST_F (PainterFixture, TheNoticeCardShowsWhileTheViewHoldsOneAndRecordsItsCloseBox)
{
    const auto before = paint ();
    EXPECT_TRUE (painter.painted.noticeClose.isEmpty ());
    view.notice = {"Stuck notes detected", "Press ESC to kill all notes", true, true, 1.0f, 0.0f};
    const auto shown = paint ();
    const auto close = painter.painted.noticeClose;
    ASSERT_FALSE (close.isEmpty ());
    EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 900.0f, 500.0f).contains (close));
    // The card darkens the middle of the frame; its text is white.
    const auto x = juce::roundToInt (close.getX ()) - 40, y = juce::roundToInt (close.getBottom ()) + 40;
    EXPECT_LT (shown.getPixelAt (x, y).getPerceivedBrightness (), before.getPixelAt (x, y).getPerceivedBrightness ())
        << shown.getPixelAt (x, y).toString ();
    EXPECT_GT (differingPixels (before, shown), 1000);

    view.notice.hasCloseBox = false;
    paint ();
    EXPECT_TRUE (painter.painted.noticeClose.isEmpty ());
    view.notice.visible = false;
    EXPECT_EQ (differingPixels (before, paint ()), 0);
}

TEST_F (PainterFixture, LiveTakesAreDrawnOnlyWhileTheViewShowsThem)
{
    auto& take = view.liveTakes[0];
    take.active = true;
    take.note = 67;
    take.startBeat = 0.0;
    take.currentBeat = 4.0;
    const auto& geo = view.geometry;
    const int x = (int) geo.beatToX (2.0), y = (int) (geo.noteNumberToY (67) + geo.pixelsPerRow () / 2.0f);
    const auto hidden = paint ().getPixelAt (x, y);
    view.liveTakesShown = true;
    const auto shown = paint ().getPixelAt (x, y);
    EXPECT_GT (shown.getGreen (), hidden.getGreen () + 40) << shown.toString ();
}

namespace
{
bool sideControlsKept (const RollPainter& painter)
{
    const auto& pictures = RollPaintAccess::keptPictures (painter);
    return pictures.quickActionBar.lastPaintKept () && pictures.modePills.lastPaintKept ()
           && pictures.exportButton.lastPaintKept () && pictures.cornerButtons.lastPaintKept ();
}
} // namespace

TEST_F (PainterFixture, AStillFrameCopiesItsRowsUnderTheNotesAndItsSideControlsAsAFreshFrameDrawsThem)
{
    // Once two frames were made of the same background, grid and notes, a third copies the rows
    // the second left instead of writing and blending them; the quick action bar, the mode pills
    // and the corner buttons are copied from their pictures. An edit draws them afresh.
    std::vector<NoteData> notes;
    for (int i = 0; i < 40; ++i)
        notes.push_back (noteOf (55 + i % 17, 0.25 + 0.75 * (i / 17), 0.5 + 0.25 * (i % 3)).withId (i + 1));
    setNotes (notes);
    view.quickBar.hoveredButton = 2;
    const auto& composite = RollPaintAccess::baseComposite (painter);
    for (const float scale : {1.0f, 2.0f})
    {
        const auto first = paintWith (painter, view, scale);
        EXPECT_FALSE (composite.copies ()) << scale;
        // The grid's picture is made once the view has held still a while, which starts afresh.
        auto still = paintWith (painter, view, scale);
        for (int frame = 0; frame < 30 && ! composite.copies (); ++frame)
            still = paintWith (painter, view, scale);
        EXPECT_TRUE (composite.copies ()) << scale;
        EXPECT_TRUE (sideControlsKept (painter)) << scale;
        EXPECT_EQ (differingPixels (first, still), 0) << scale;
        PaintProfile freshProfile;
        RollPainter fresh (view, freshProfile);
        EXPECT_EQ (differingPixels (still, paintWith (fresh, view, scale)), 0) << scale;
    }

    const auto before = paintWith (painter, view, 2.0f);
    notes[5].nn += 3;
    setNotes (notes);
    view.quickBar.hoveredButton = 4;
    const auto edited = paintWith (painter, view, 2.0f);
    EXPECT_FALSE (composite.copies ());
    EXPECT_FALSE (RollPaintAccess::keptPictures (painter).quickActionBar.lastPaintKept ());
    EXPECT_GT (differingPixels (before, edited), 0);
    // Only the note area: the navigator's picture of the notes follows an edit by the clock.
    PaintProfile freshProfile;
    RollPainter fresh (view, freshProfile);
    const auto area = (view.geometry.noteArea () * 2.0f).getSmallestIntegerContainer ();
    EXPECT_EQ (differingPixels (edited.getClippedImage (area), paintWith (fresh, view, 2.0f).getClippedImage (area)),
               0);
}

TEST_F (PainterFixture, AnAnyKeyCuesLabelInTheFloatingMapIsAsWideAsItsStarAndMargin)
{
    view.geometry.navBarShown = true;
    view.geometry.navBarPoppedOut = true;
    view.navDock.popupBounds = {200.0f, 100.0f, 360.0f, 240.0f};
    view.timeline.triggerPlayback = true;
    TriggerCueMark cue;
    cue.beat = 32.0;
    cue.anyKey = true;
    view.timeline.cues = {cue};
    const auto image = paint ();
    test::writePng (image, "probe-nav-popup-cue");
    const auto M = painter.painted.navPopupMapBounds;
    ASSERT_FALSE (M.isEmpty ());
    const float x = M.getX () + 32.0f * M.getWidth () / (float) view.geometry.timelineBeats;
    const int y = (int) (M.getY () + 1.0f + 5.5f);
    // The box's fill across the row through its middle (the star in it is dark).
    auto cyan = [&] (int px)
    { return image.getPixelAt (px, y).getGreen () > 100 && image.getPixelAt (px, y).getBlue () > 100; };
    int left = (int) x + 40, right = (int) x - 40;
    for (int px = (int) x - 40; px <= (int) x + 40; ++px)
        if (cyan (px))
            left = std::min (left, px), right = std::max (right, px);
    const auto font = RollFonts::installed (1.0f).get (RollFonts::appBold, 8.0f);
    const float star = font.getStringWidthFloat (juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85")));
    const float wanted = star + 6.0f;
    EXPECT_NEAR ((float) (right - left + 1), wanted, 1.5f)
        << "box " << left << ".." << right << ", star " << star << ", font height " << font.getHeight ();
}

TEST_F (PainterFixture, InRevealModeAPlayheadLeftOfTheNoteAreaHidesEveryNote)
{
    setNotes ({noteOf (60, 4.0, 2.0).withId (1)});
    const auto at = centreOf (view.notes[0]);
    setNotes ({});
    const auto empty = paint ().getPixelAt (at.x, at.y);
    setNotes ({noteOf (60, 4.0, 2.0).withId (1)});
    const auto shown = paint ().getPixelAt (at.x, at.y);
    ASSERT_GT (channelDistance (shown, empty), 40) << "the note shows while stopped";

    // Playing in Reveal mode with the displayed beat scrolled off to the left of the note area.
    view.revealMode = true;
    view.isPlaying = true;
    view.geometry.scrollX = 2.0f;
    view.displayPlayheadBeat = 1.0;
    ASSERT_LT (view.geometry.beatToX (1.0), view.geometry.noteArea ().getX ());
    const auto at2 = centreOf (view.notes[0]);
    setNotes ({});
    const auto emptyScrolled = paint ().getPixelAt (at2.x, at2.y);
    setNotes ({noteOf (60, 4.0, 2.0).withId (1)});
    const auto revealed = paint ().getPixelAt (at2.x, at2.y);
    EXPECT_LE (channelDistance (revealed, emptyScrolled), 4)
        << "nothing is revealed yet: " << revealed.toString () << " over " << emptyScrolled.toString ();
}

TEST_F (PainterFixture, TheEquationPreviewLiesUnderTheSoloedNotes)
{
    setNotes ({noteOf (60, 1.0, 2.0).withId (1), noteOf (62, 4.0, 2.0).withId (2).soloed ()});
    view.soloInForce = true;
    const auto at = centreOf (view.notes[1]);
    const auto soloed = paint ().getPixelAt (at.x, at.y);
    painter.equationPreviewNotes = {view.notes[1]};
    const auto previewed = paint ().getPixelAt (at.x, at.y);
    EXPECT_LE (channelDistance (previewed, soloed), 4)
        << "the soloed note is drawn over the preview: " << previewed.toString () << " vs " << soloed.toString ();
}

TEST_F (PainterFixture, TheChopMarksLieOverALiveTake)
{
    // A chopped flat note with a live take recorded over its row. Along the row's middle the
    // chop marks' dashes alternate with gaps over the same note: a gap shows what lies under the
    // marks, a dash what they add, and the order of the two marks shows in what the dash adds
    // once the take is there.
    auto chopped = noteOf (60, 2.0, 4.0).withId (1).withPitch ({{0.0, 0.0}, {1.0, 0.0}}).build ();
    chopped.hasChop = true;
    chopped.Chop.slices = 1;
    chopped.Chop.gap = 0.0;
    setNotes ({chopped});
    const auto alone = paint ();
    auto& take = view.liveTakes[0];
    take.active = true;
    take.note = 60;
    take.startBeat = 2.0;
    take.currentBeat = 6.0;
    view.liveTakesShown = true;
    const auto taken = paint ();

    // The dash pixel that differs most from the gap beside it, within the note's middle half.
    const auto& geo = view.geometry;
    const int rowCentre = (int) (geo.noteNumberToY (60) + geo.pixelsPerRow () / 2.0f);
    int dashX = -1, dashY = -1, gapX = -1, most = 0;
    for (int y = rowCentre - 2; y <= rowCentre + 2; ++y)
        for (int x = (int) geo.beatToX (3.0); x < (int) geo.beatToX (5.0); ++x)
            for (int dx : {-3, 3})
            {
                const int d = channelDistance (alone.getPixelAt (x, y), alone.getPixelAt (x + dx, y));
                if (d > most)
                    most = d, dashX = x, dashY = y, gapX = x + dx;
            }
    ASSERT_GT (most, 20) << "the dashes show over the note";
    const juce::Colour mark (0xFFFBBF24u);
    if (channelDistance (alone.getPixelAt (gapX, dashY), mark)
        < channelDistance (alone.getPixelAt (dashX, dashY), mark))
        std::swap (dashX, gapX);
    const auto under = alone.getPixelAt (gapX, dashY), marked = alone.getPixelAt (dashX, dashY);
    const auto takeOver = taken.getPixelAt (gapX, dashY), both = taken.getPixelAt (dashX, dashY);
    ASSERT_GT (channelDistance (takeOver, under), 8) << "the take shows over the note";
    // How much of the mark a dash pixel takes, read on its strongest channel.
    auto channel = [] (juce::Colour c, int k) {
        return (float) (k == 0 ? c.getRed () : k == 1 ? c.getGreen () : c.getBlue ());
    };
    int k = 0;
    for (int j = 1; j < 3; ++j)
        if (std::abs (channel (marked, j) - channel (under, j)) > std::abs (channel (marked, k) - channel (under, k)))
            k = j;
    const float share = (channel (marked, k) - channel (under, k)) / (channel (mark, k) - channel (under, k));
    float marksOver = 0.0f, takeOverMarks = 0.0f;
    for (int j = 0; j < 3; ++j)
    {
        const float wantOver = channel (takeOver, j) + share * (channel (mark, j) - channel (takeOver, j));
        // The take's fill lets 55 % of what lies under it through.
        const float wantUnder = channel (takeOver, j) + 0.55f * (channel (marked, j) - channel (under, j));
        marksOver += std::abs (channel (both, j) - wantOver);
        takeOverMarks += std::abs (channel (both, j) - wantUnder);
    }
    EXPECT_LE (marksOver, 6.0f) << marksOver << " / " << takeOverMarks << " under " << under.toString () << " marked "
                                << marked.toString () << " dash " << both.toString () << " over the take "
                                << takeOver.toString ();
    EXPECT_GT (takeOverMarks, marksOver + 6.0f) << "the take would have covered the dash";
}
