#include "gui/paint/RollQueries.h"
#include "gui/paint/RollViewReader.h"
#include "tests/gui/paint/PassFixture.h"

using namespace quirkstave;

namespace
{
struct OverlayFixture : test::PassFixture
{
    OverlayFixture ()
    {
        geometry ().zoomY = 4.0f; // 16 px rows
        NoteData bent = test::noteOf (67, 6.0, 4.0).withId (2);
        bent.PP = {{0.0, 0.0}, {1.0, 2.0}};
        setNotes ({test::noteOf (64, 2.0, 2.0).withId (1), bent});
    }
    const NoteData& noteWithId (int id) const
    {
        for (const auto& n : view.notes)
            if (n.id == id)
                return n;
        return view.notes.front ();
    }
    float centreY (const NoteData& n, double t)
    {
        const auto& g = geometry ();
        return g.pitchToY (n.exactPitch ()) + g.pixelsPerRow () / 2.0f
               + g.pitchOffsetToDeltaY (n.exactPitch (), n.pitchOffsetAt (t));
    }
    static bool near (juce::Colour a, juce::Colour b, int tolerance = 12)
    {
        return std::abs (a.getRed () - b.getRed ()) <= tolerance
               && std::abs (a.getGreen () - b.getGreen ()) <= tolerance
               && std::abs (a.getBlue () - b.getBlue ()) <= tolerance;
    }
};
} // namespace

TEST_F (OverlayFixture, TheDragAuditionMarksWhatSounds)
{
    const auto plain = paint ();
    auto& marks = view.gestures;
    marks.dragAuditionBeat = 7.0;
    marks.dragAuditionNoteIds = {1, 2, 99}; // 99 was deleted during the audition: nothing
    const auto image = paint ();
    test::writePng (image, "drag-audition");
    const auto& g = geometry ();
    const auto& bent = noteWithId (2);
    const float x = g.beatToX (7.0), y = centreY (bent, 0.25);
    EXPECT_EQ (image.getPixelAt ((int) x, (int) y), juce::Colours::white) << "the dot on the curve";
    const int guideY = (int) std::floor (y);
    EXPECT_NE (image.getPixelAt ((int) g.keysWidth + 30, guideY), plain.getPixelAt ((int) g.keysWidth + 30, guideY))
        << "the guide from the keys to the dot";
    // The keys column's tick lies over the keys.
    EXPECT_TRUE (near (image.getPixelAt (g.keysWidth - 5, (int) y), Theme::get ().accent ()));
    // The flat note gets its outline box and no dot: the box's top edge is drawn above the row.
    const auto& flat = noteWithId (1);
    const int boxTop = (int) std::round (g.pitchToY (flat.exactPitch ()) - 1.0f);
    const int boxX = (int) g.beatToX (3.0);
    EXPECT_NE (image.getPixelAt (boxX, boxTop), plain.getPixelAt (boxX, boxTop));
    // Without an audition nothing is drawn.
    marks.dragAuditionBeat = -1.0;
    EXPECT_EQ (differingPixels (paint (), plain), 0);
}

TEST_F (OverlayFixture, TheRazorLineNeedsThreePixels)
{
    const auto plain = paint ();
    auto& marks = view.gestures;
    marks.razorActive = true;
    marks.razorStart = {300.0f, 200.0f};
    marks.razorEnd = {302.9f, 200.0f};
    EXPECT_EQ (differingPixels (paint (), plain), 0);
    marks.razorEnd = {300.0f, 260.0f};
    EXPECT_GT (differingPixels (paint (), plain), 20);
}

TEST_F (OverlayFixture, TheSelectionBoxAndItsWarpHint)
{
    view.selectedNoteIds = {2};
    const auto& g = geometry ();
    view.currentTool = 0; // Pencil: only a selection made as a group
    const auto plain = paint ();
    EXPECT_TRUE (painter.painted.warpHintRect.isEmpty ());
    view.gestures.pencilBoxSelected = true;
    const auto image = paint ();
    test::writePng (image, "selection-box");
    const auto hint = painter.painted.warpHintRect;
    ASSERT_FALSE (hint.isEmpty ());
    EXPECT_EQ (painter.painted.warpHintCloseRect, hint.withTrimmedLeft (hint.getWidth () - 24.0f));
    EXPECT_GE (hint.getX (), (float) g.keysWidth + 4.0f);
    // The box's left edge: 5 px dashes, then 5 px gaps, from its own top.
    const auto bounds = selectionBounds (view.notes, view.selectedNoteIds);
    const int left = (int) g.beatToX (bounds.minStart);
    const float top = g.pitchToY (bounds.maxPitch) + 0.15f * g.pixelsPerRow ();
    EXPECT_NE (image.getPixelAt (left, (int) top + 12), plain.getPixelAt (left, (int) top + 12));
    EXPECT_EQ (image.getPixelAt (left, (int) top + 7), plain.getPixelAt (left, (int) top + 7)) << "a gap";
    // Handles: a white square at the top left corner.
    EXPECT_EQ (image.getPixelAt (left - 2, (int) top - 2), juce::Colours::white);

    // A selection left of the keys keeps the hint 4 px right of them.
    geometry ().scrollX = 6.5f;
    paint ();
    EXPECT_FLOAT_EQ (painter.painted.warpHintRect.getX (), (float) g.keysWidth + 4.0f);
    // Dismissed, there is no hint to click.
    view.settings.warpHintDismissed = true;
    paint ();
    EXPECT_TRUE (painter.painted.warpHintRect.isEmpty ());
    EXPECT_TRUE (painter.painted.warpHintCloseRect.isEmpty ());
}

TEST_F (OverlayFixture, APointBoxIsNeverSmallerThanTwelvePixels)
{
    auto notes = view.notes;
    notes[1].PP = {{0.5, 1.0}, {0.5, 1.0}, {0.5, 1.0}};
    setNotes (notes);
    view.currentTool = 1;
    view.gestures.pointSize = 0.0f;
    const auto plain = paint ();
    view.selectedPoints = {{2, 0}, {2, 1}, {2, 2}};
    const auto image = paint ();
    test::writePng (image, "point-box");
    const auto& g = geometry ();
    const float cx = g.beatToX (8.0), cy = g.pitchToY (68.0) + g.pixelsPerRow () / 2.0f;
    EXPECT_EQ (image.getPixelAt ((int) cx, (int) cy).getARGB (), 0xfffbbf24u) << "the centre mark";
    // Handles sit 6 px from the centre on each side: the white squares of a 12 px box.
    EXPECT_EQ (image.getPixelAt ((int) cx + 6, (int) cy + 6), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt ((int) cx - 6, (int) cy - 6), juce::Colours::white);
    // Two points and the Pencil tool: only when taken as a group.
    view.currentTool = 0;
    view.selectedPoints = {{2, 0}, {2, 1}};
    EXPECT_NE (paint ().getPixelAt ((int) cx + 6, (int) cy + 6), juce::Colours::white);
    view.gestures.pointGroupSelected = true;
    EXPECT_EQ (paint ().getPixelAt ((int) cx + 6, (int) cy + 6), juce::Colours::white);
    juce::ignoreUnused (plain);
}

TEST_F (OverlayFixture, TheCameraPathDrawsAboveTheCentreWhatSteersTheViewUp)
{
    const auto& g = geometry ();
    const auto plain = paint ();
    view.gestures.cameraPath = {{4.0, -10.0}};
    const auto image = paint ();
    test::writePng (image, "camera-path");
    // A keyframe whose value turns the view up (a smaller scroll) sits above the centre.
    const float y = cameraPathY (g, -10.0);
    EXPECT_LT (y, g.noteArea ().getCentreY ());
    EXPECT_NEAR (cameraPathValueAtY (g, y), -10.0, 1e-4);
    EXPECT_NE (image.getPixelAt ((int) g.beatToX (4.0), (int) y), plain.getPixelAt ((int) g.beatToX (4.0), (int) y));
    // One keyframe is no path: only its disc, nothing a beat away.
    EXPECT_EQ (image.getPixelAt ((int) g.beatToX (5.0), (int) y), plain.getPixelAt ((int) g.beatToX (5.0), (int) y));
    view.isPlaying = true;
    view.gestures.cameraPath.push_back ({8.0, 5.0});
    const auto playing = paint ();
    view.gestures.cameraPath.clear ();
    EXPECT_EQ (differingPixels (paint (), playing), 0) << "nothing while playing";
    view.isPlaying = false;
}

TEST_F (OverlayFixture, PointsAreLabelledOnlyWhileDragged)
{
    view.focusedNoteId = 2;
    const auto plain = paint ();
    view.gestures.pitchPointDragIndex = 1;
    EXPECT_EQ (differingPixels (paint (), plain), 0) << "a point at rest has no tag";
    view.gestures.pitchPointDragActive = true;
    const auto image = paint (2.0f);
    test::writePng (image, "point-label");
    const auto& g = geometry ();
    const auto& bent = noteWithId (2);
    const float x = g.beatToX (10.0), y = centreY (bent, 1.0);
    // The dark tag stands above the point.
    const auto tag = image.getPixelAt ((int) (2.0f * (x - 30.0f)), (int) (2.0f * (y - 10.0f - 20.0f)));
    EXPECT_LT (tag.getBrightness (), 0.15f);
    // With the note's LFO the last clicked, its own readouts are the ones to read.
    view.lfo.activeLfoNoteId = 2, view.lfo.activeLfoIndex = 0;
    view.gestures.pitchPointDragActive = false;
    const auto resting = paint (2.0f);
    view.gestures.pitchPointDragActive = true;
    EXPECT_EQ (differingPixels (paint (2.0f), resting), 0) << "the tag gives way to the last clicked LFO";
    view.lfo.activeLfoNoteId = view.lfo.activeLfoIndex = -1;
    view.pitchPointsHidden = true;
    const auto hidden = paint ();
    view.gestures.pitchPointDragActive = false;
    EXPECT_EQ (differingPixels (hidden, paint ()), 0) << "hidden points carry no tags";
    view.pitchPointsHidden = false;
}

TEST_F (OverlayFixture, TheRunnerRunsAlongTheFocusedCurve)
{
    const auto plain = paint ();
    view.runner.enabled = true;
    view.focusedNoteId = 2;
    view.isPlaying = true;
    for (const double beat : {6.0, 10.0, 8.0})
    {
        view.playheadBeat = beat;
        const auto playingPlain = [&]
        {
            view.runner.enabled = false;
            auto i = paint ();
            view.runner.enabled = true;
            return i;
        }();
        EXPECT_GT (differingPixels (paint (), playingPlain), 50) << "drawn at beat " << beat;
    }
    view.playheadBeat = 10.001;
    const auto outside = paint ();
    view.runner.enabled = false;
    EXPECT_EQ (differingPixels (paint (), outside), 0) << "a tick past the note's end";
    view.isPlaying = false;
    EXPECT_EQ (painter.runner.runnerFrameCount (), 36);
    juce::ignoreUnused (plain);
}

TEST_F (OverlayFixture, GenesisBracketsAndLinkIcons)
{
    view.focusedNoteId = 1; // no pitch points: one bracket over the whole note
    paint ();
    ASSERT_EQ (painter.painted.lfoGenesisBrackets.size (), 1u);
    EXPECT_EQ (painter.painted.lfoGenesisBrackets[0].endPoint, -1);
    EXPECT_NEAR (painter.painted.lfoGenesisBrackets[0].area.getX (), geometry ().beatToX (2.0), 1e-3);
    auto notes = view.notes;
    notes[0].PP = {{0.5, 0.0}};
    setNotes (notes);
    paint ();
    EXPECT_TRUE (painter.painted.lfoGenesisBrackets.empty ()) << "one point spans nothing";
    // Two selected runs of one note give two brackets; the last segment runs to the note's end.
    notes[1].PP = {{0.0, 0.0}, {0.25, 1.0}, {0.5, 0.0}, {0.75, 1.0}};
    setNotes (notes);
    view.selectedSegments = {{2, 0}, {2, 2}, {2, 3}};
    paint ();
    ASSERT_EQ (painter.painted.lfoGenesisBrackets.size (), 2u);
    EXPECT_EQ (painter.painted.lfoGenesisBrackets[1].firstPoint, 2);
    EXPECT_EQ (painter.painted.lfoGenesisBrackets[1].endPoint, 4);
    view.settings.showLfoGenesis = false;
    paint ();
    EXPECT_TRUE (painter.painted.lfoGenesisBrackets.empty ());

    // The chain link left of a smart-linked note, only from 8 px a beat.
    view.selectedSegments.clear ();
    view.toolIcons.linkIcon.addRectangle (4.0f, 4.0f, 16.0f, 16.0f);
    const auto plain = paint ();
    notes[1].sgrp = 1;
    setNotes (notes);
    const auto& g = geometry ();
    const auto linked = paint ();
    const float x = g.beatToX (6.0) - 14.0f, y = g.pitchToY (67.0) + g.pixelsPerRow () / 2.0f;
    EXPECT_NE (linked.getPixelAt ((int) x - 5, (int) y), plain.getPixelAt ((int) x - 5, (int) y));
    geometry ().zoomX = 0.2f; // under 8 px a beat
    const auto far = paint ();
    notes[1].sgrp = 0;
    setNotes (notes);
    EXPECT_EQ (differingPixels (paint (), far), 0);
}

TEST_F (OverlayFixture, TheShortcutsOverlayListsWhatItsTabAndSearchKeep)
{
    auto& o = view.shortcuts;
    o.rows = {{"P", "Pencil (Draw) tool", 1},
              {"Ctrl+Z", "Undo", 3},
              {"Ctrl+C", "Copy selected notes", 3},
              {"Scroll", "Pan horizontally", 5}};
    EXPECT_TRUE (shortcutRowPasses (o.rows[1], 0, "CTRL"));
    EXPECT_FALSE (shortcutRowPasses (o.rows[0], 1, "ctrl")) << "no tools row has Ctrl";
    EXPECT_TRUE (shortcutRowPasses (o.rows[3], 5, ""));
    EXPECT_TRUE (shortcutRowPasses (o.rows[2], 0, "copy"));

    view.panels.shortcutsOverlayOpen = true;
    geometry ().width = 700; // narrower than 820 px: the panel is the roll less 40 px
    const auto image = paint ();
    test::writePng (image, "shortcuts-overlay");
    const auto close = painter.painted.shortcutCloseButtonRect;
    EXPECT_FLOAT_EQ (close.getRight (), 700.0f - 20.0f - 20.0f);
    EXPECT_FLOAT_EQ (painter.painted.shortcutCustomizeButtonRect.getRight (), close.getX () - 10.0f);
    // The backdrop darkens the whole roll.
    EXPECT_LT (image.getPixelAt (5, 5).getBrightness (), 0.1f);

    o.customize = true;
    o.modifierRows = {{"Ctrl", "Highlight Select", "", "Add Points", true, true},
                      {"Ctrl", "Add Points", "", "Highlight Select", false, true}};
    o.customizeTab = 1;
    paint ();
    EXPECT_FALSE (painter.painted.shortcutDoneRect.isEmpty ());
    EXPECT_FLOAT_EQ (painter.painted.shortcutResetDefaultsRect.getRight (),
                     painter.painted.shortcutDoneRect.getX () - 10.0f);
}

TEST_F (OverlayFixture, TheQuickBarsBoundsHoldItsButtonsWithinTheNoteColumns)
{
    paint ();
    const auto bounds = painter.quickActionBar.quickActionBarBounds ();
    ASSERT_FALSE (bounds.isEmpty ());
    int buttons = 0;
    for (const auto& r : painter.painted.quickBarButtonRects)
        if (! r.isEmpty ())
        {
            ++buttons;
            EXPECT_TRUE (bounds.contains (r.expanded (10.0f).getIntersection (bounds))) << r.toString ();
            EXPECT_TRUE (bounds.contains (r));
        }
    EXPECT_GE (buttons, 9);
    const auto area = geometry ().noteArea ();
    EXPECT_GE (bounds.getX (), area.getX ());
    EXPECT_LE (bounds.getRight (), area.getRight ());
    EXPECT_GE (bounds.getY (), (float) (geometry ().headerHeight - geometry ().headerTimelineRowHeight));
    EXPECT_TRUE (painter.quickActionBar.quickBarRepaintBounds ().contains (
        bounds.expanded (4.0f).getSmallestIntegerContainer ()))
        << "a change of the bar repaints its buttons 10 px round and 4 more";

    view.quickBar.collapsed = true;
    paint ();
    EXPECT_TRUE (painter.quickActionBar.quickActionBarBounds ().isEmpty ()) << "no button, no bounds";
}

// A short roll shrinks the bar to fit, never below 0.55 of the interface scale: at 200 % the
// buttons stay at least 1.1 times their design size.
TEST_F (OverlayFixture, TheQuickBarShrinksNoFurtherThanFiftyFiveHundredthsOfTheScale)
{
    for (const float s : {1.0f, 2.0f})
    {
        SCOPED_TRACE (s);
        geometry ().uiScale = s;
        const auto availNow = [&]
        {
            const auto area = geometry ().noteArea ();
            return juce::jmin (RollViewReader (view).cornerButtonsTop () - 4.0f, area.getBottom ())
                   - (area.getY () + 8.0f * s) - 6.0f;
        };
        // Just enough room above 120 px, far less than the bar needs.
        for (int h = 200; h < 2000; ++h)
        {
            geometry ().height = h;
            if (availNow () > 125.0f)
                break;
        }
        paint ();
        paint ();
        const float avail = availNow ();
        const int n = view.quickBar.extensionsButtonShown ? 10 : 9;
        const float need = ((float) (n + 1) * 33.0f + (float) n * 5.0f + 4.0f + 18.0f) * s;
        ASSERT_GT (avail, 120.0f);
        ASSERT_LT (avail / need, 0.55f);
        EXPECT_NEAR (painter.painted.quickBarButtonRects[0].getHeight (), 33.0f * 0.55f * s, 0.01f);
    }
}

// On a light skin whose buttons are dark the bar's faces are the skin's buttons.
TEST_F (OverlayFixture, OnALightSkinWithDarkButtonsTheQuickBarFacesAreTheSkinsButtons)
{
    auto& theme = Theme::get ();
    int verdant = -1;
    for (int i = 0; i < (int) theme.skins ().size (); ++i)
        if (theme.skins ()[(size_t) i].name == juce::String ("Verdant"))
            verdant = i;
    ASSERT_GE (verdant, 0);
    theme.setSkinIndex (verdant);
    ASSERT_TRUE (theme.isLight ());
    view.focusedNoteId = 1; // a selection: the faces at 0.75 of full opacity
    view.quickBar.opacity = 1.0f;
    paint ();
    const auto frame = paint ();
    const auto r = painter.painted.quickBarButtonRects[0];
    ASSERT_FALSE (r.isEmpty ());
    const auto face = frame.getPixelAt ((int) r.getX () + 5, (int) r.getY () + 6);
    // 0xff0a0e18 at 0.75 over the light roll: a dark face.
    EXPECT_LT (face.getPerceivedBrightness (), 0.45f) << face.toDisplayString (true);
}
