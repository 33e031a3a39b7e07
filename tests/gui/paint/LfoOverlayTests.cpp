#include "model/LfoRendering.h"
#include "tests/gui/paint/PassFixture.h"

#include <functional>

using namespace quirkstave;

namespace
{
// A note at beat 4 of 4 beats on pitch 64 with one LFO over its middle half, rendered.
NoteData wobblingNote (int id = 7)
{
    NoteData n = test::noteOf (64, 4.0, 4.0).withId (id);
    PitchLfo l;
    l.t0 = 0.25, l.t1 = 0.75, l.cy = 4.0, l.dp = 0.5;
    l.SP = {{0.0, 0.0}, {0.25, 1.0}, {0.75, -1.0}, {1.0, 0.0}};
    l.GP = renderPitchLfo (l);
    n.LFO = {l};
    return n;
}

struct LfoFixture : test::PassFixture
{
    LfoFixture ()
    {
        geometry ().zoomY = 4.0f; // 16 px rows
        view.toolIcons.lockClosedIcon.addRectangle (5.0f, 11.0f, 14.0f, 11.0f);
        view.toolIcons.lockOpenIcon.addRectangle (5.0f, 11.0f, 14.0f, 11.0f);
        setNotes ({wobblingNote ()});
    }
    const NoteData& note () const { return view.notes.front (); }
    LfoGeometry geo () const { return painter.lfoGeometry (); }
    void activate ()
    {
        view.lfo.lfoEditNoteId = 7;
        view.lfo.lfoEditIndex = 0;
    }
};
} // namespace

TEST_F (LfoFixture, TheHandleSitsEighteenPixelsAboveTheWavesTopAndTheSpanReadsTheBandTop)
{
    const auto g = geo ();
    const auto& n = note ();
    float x, y, x0, x1, handle;
    double t;
    ASSERT_TRUE (g.lfoSegmentGeometry (n, 0, x, y, t));
    float top = 1.0e9f;
    for (const auto& p : n.LFO[0].GP)
        top = std::min (top, g.curveY (n, p.p));
    EXPECT_FLOAT_EQ (y, top - 18.0f);
    EXPECT_NEAR (top, g.curveY (n, 0.5), 0.01f) << "the wave peaks at its depth";
    ASSERT_TRUE (g.lfoSegmentSpan (n, 0, x0, x1, handle));
    EXPECT_FLOAT_EQ (x0, geometry ().beatToX (5.0));
    EXPECT_FLOAT_EQ (x1, geometry ().beatToX (7.0));
    EXPECT_FLOAT_EQ (handle, y - geometry ().pixelsPerRow () * 0.35f * 0.5f) << "the default note width";
    std::map<std::pair<int, int>, float> tops{{{7, 0}, 123.0f}};
    const LfoGeometry recorded{geometry (), tops};
    ASSERT_TRUE (recorded.lfoSegmentSpan (n, 0, x0, x1, handle));
    EXPECT_FLOAT_EQ (handle, 123.0f);
    EXPECT_FLOAT_EQ (recorded.lfoEnvelopeY (n, 0, x0 + 10.0f), 123.0f) << "no depth curve: the handle height";
    EXPECT_FALSE (g.lfoSegmentGeometry (n, 1, x, y, t)) << "no second LFO";

    // The stem: the span's centre, 30 px up from the edge; none once the span leaves the area.
    float hx, stemTop, stemBottom;
    ASSERT_TRUE (recorded.lfoHandlePosition (n, 0, hx, stemTop, stemBottom));
    EXPECT_FLOAT_EQ (hx, (x0 + x1) / 2.0f);
    EXPECT_FLOAT_EQ (stemBottom, 123.0f);
    EXPECT_FLOAT_EQ (stemTop, 93.0f);
    const LfoGeometry underPanel{geometry (), tops, 0.35f, {x0, 60.0f, x1 - x0, 44.0f}};
    ASSERT_TRUE (underPanel.lfoHandlePosition (n, 0, hx, stemTop, stemBottom));
    EXPECT_FLOAT_EQ (stemTop, 108.0f) << "4 px below the open speed panel";
    EXPECT_FLOAT_EQ (stemBottom, 134.0f) << "the stem stays 26 px long";
    // A span scrolled partly past the keys keeps its stem at the visible edge; wholly past, none.
    const auto keys = (float) geometry ().keysWidth;
    geometry ().scrollX = 5.0f - 4.0f / geometry ().pixelsPerBeat (); // the span starts 4 px right of the keys
    ASSERT_TRUE (geo ().lfoHandlePosition (n, 0, hx, stemTop, stemBottom));
    EXPECT_FLOAT_EQ (hx, std::max (keys + 16.0f, (geometry ().beatToX (5.0) + geometry ().beatToX (7.0)) / 2.0f));
    geometry ().scrollX = 7.5f;
    EXPECT_FALSE (geo ().lfoHandlePosition (n, 0, hx, stemTop, stemBottom));
    geometry ().scrollX = 0.0f;
    const float right = (float) geometry ().width - 15.0f;
    geometry ().scrollX = (float) (5.0 - (right - keys) / geometry ().pixelsPerBeat ());
    EXPECT_FALSE (geo ().lfoHandlePosition (n, 0, hx, stemTop, stemBottom)) << "a span starting past W - 16";
}

TEST_F (LfoFixture, TheDepthEdgeAndItsPointsFollowTheDepthCurveLiftedToTheHandle)
{
    auto n = note ();
    n.LFO[0].DP = {{0.0, 0.0}, {1.0, 1.0}};
    const auto g = geo ();
    float x0, x1, handle, px, py;
    ASSERT_TRUE (g.lfoSegmentSpan (n, 0, x0, x1, handle));
    const float lift = std::min (handle - g.curveY (n, 0.5), 0.0f);
    EXPECT_NEAR (g.lfoEnvelopeY (n, 0, x0), g.curveY (n, 0.0) + lift, 1e-3);
    EXPECT_NEAR (g.lfoEnvelopeY (n, 0, x1 + 50.0f), g.curveY (n, 0.5) + lift, 1e-3) << "clamped to the span";
    ASSERT_TRUE (g.lfoPointPosition (n, 0, 1, px, py));
    EXPECT_FLOAT_EQ (px, x1);
    EXPECT_NEAR (py, handle, 1e-3) << "the highest point sits on the handle height";
    EXPECT_FALSE (g.lfoPointPosition (n, 0, 2, px, py));
    EXPECT_DOUBLE_EQ (lfoDepthFactor (n.LFO[0].DP, 0.5), 0.5);
    EXPECT_DOUBLE_EQ (lfoDepthFactor ({{0.2, 0.4}, {0.6, 0.8}}, 0.9), 0.8) << "held past its end";
    EXPECT_DOUBLE_EQ (lfoDepthFactor ({}, 0.3), 1.0);
}

TEST (LfoDepthHandles, ShowForTheActiveTheGrabbedAndSelectedSegmentsInTheirRange)
{
    NoteData n = wobblingNote ();
    n.PP = {{0.0, 0.0}, {0.5, 0.0}, {1.0, 0.0}}; // segment 0 overlaps 0.25..0.5, 1 overlaps 0.5..0.75
    std::set<std::pair<int, int>> segments;
    const LfoSelection none{-1, -1, -1, -1, &segments};
    struct Case
    {
        LfoSelection selection;
        std::set<std::pair<int, int>> segments;
        int ai0, ai1;
        bool shown;
    };
    const std::vector<Case> cases{
        {{7, 0, -1, -1}, {}, -1, -1, true}, {{-1, -1, 7, 0}, {}, -1, -1, true}, {{7, 1, -1, -1}, {}, -1, -1, false},
        {none, {}, -1, -1, false},          {none, {{7, 1}}, -1, -1, true},     {none, {{8, 1}}, -1, -1, false},
        {none, {{7, 1}}, 0, 1, false}, // anchored to segment 0 alone
        {none, {{7, 0}}, 0, 1, true},
    };
    for (const auto& c : cases)
    {
        segments = c.segments;
        auto selection = c.selection;
        selection.selectedSegments = &segments;
        n.LFO[0].ai0 = c.ai0, n.LFO[0].ai1 = c.ai1;
        EXPECT_EQ (showsLfoDepthHandles (n, 0, selection), c.shown)
            << c.selection.activeNoteId << " " << c.selection.grabbedNoteId << " " << c.ai0;
    }
    EXPECT_FALSE (showsLfoDepthHandles (n, 3, {7, 3, -1, -1, &segments}));
}

TEST (LfoReadouts, DepthAndPointTextsInSemitonesAndCents)
{
    PitchLfo l;
    l.dp = 0.5;
    const juce::String pm (juce::CharPointer_UTF8 ("\xc2\xb1")), cent (juce::CharPointer_UTF8 ("\xc2\xa2"));
    EXPECT_EQ (lfoDepthReadout (l, false), pm + "0.50 st");
    EXPECT_EQ (lfoDepthReadout (l, true), pm + "50.0" + cent);
    l.DP = {{0.0, 0.2}, {1.0, 0.5}};
    EXPECT_EQ (lfoDepthReadout (l, false), pm + "0.25 st") << "the deepest point";
    l.dp = 1.0;
    EXPECT_EQ (lfoPointReadout (l, -0.25, false), "-0.25 st");
    EXPECT_EQ (lfoPointReadout (l, -0.25, true), "-25.00" + cent);
    EXPECT_EQ (lfoPointReadout (l, 0.0, true), "0.00" + cent);
}

TEST_F (LfoFixture, OnlyTheActiveFocusedOrSelectedNoteShowsItsControls)
{
    const auto plain = paint ();
    const auto& p = painter.painted;
    EXPECT_TRUE (p.lfoShapeButtonRect.isEmpty ());
    view.mouse = {geometry ().beatToX (6.0), geometry ().pitchToY (64.0)}; // hovering does not count
    EXPECT_EQ (differingPixels (paint (), plain), 0);

    activate ();
    const auto active = paint ();
    test::writePng (active, "lfo-controls-active");
    EXPECT_FALSE (p.lfoShapeButtonRect.isEmpty ());
    EXPECT_FALSE (p.lfoFlipButtonRect.isEmpty ());
    EXPECT_FLOAT_EQ (p.lfoFlipButtonRect.getX (), p.lfoShapeButtonRect.getRight () + 4.0f);
    EXPECT_FALSE (p.depthEndHandleRects[0].isEmpty ()) << "the active LFO's stems";
    EXPECT_TRUE (p.speedPanelRect.isEmpty ()) << "the panel is closed";
    EXPECT_GT (differingPixels (active, plain), 200);
    // The shape button's dark fill, inside its outline.
    const auto button = p.lfoShapeButtonRect;
    const auto inside = active.getPixelAt ((int) button.getX () + 2, (int) button.getY () + 2);
    EXPECT_LT (inside.getBrightness (), 0.2f);
    // The band lowered the recorded top to its own.
    const auto g = geo ();
    ASSERT_TRUE (painter.lfoBandTops.count ({7, 0}));
    EXPECT_NEAR (painter.lfoBandTops.at ({7, 0}), g.curveY (note (), 0.5), 0.01f);

    // A focused note shows its handles but not the band or buttons of an inactive LFO.
    view.lfo.lfoEditNoteId = -1;
    view.focusedNoteId = 7;
    view.selectedSegments = {{7, 0}};
    auto notes = view.notes;
    notes[0].PP = {{0.0, 0.0}, {1.0, 0.0}};
    setNotes (notes);
    paint ();
    EXPECT_TRUE (p.lfoShapeButtonRect.isEmpty ());
    EXPECT_TRUE (p.depthEndHandleRects[0].isEmpty ()) << "recorded for the active LFO only";

    // An LFO without rendered points shows nothing, even when active.
    activate ();
    notes[0].LFO[0].GP.clear ();
    setNotes (notes);
    paint ();
    EXPECT_TRUE (p.lfoShapeButtonRect.isEmpty ());
    EXPECT_TRUE (p.lfoFlipButtonRect.isEmpty ());
}

TEST_F (LfoFixture, TheSpeedPanelWithTicksLocksAndPoints)
{
    activate ();
    view.lfo.speedPanelNoteId = 7;
    view.lfo.speedPanelIndex = 0;
    auto notes = view.notes;
    notes[0].LFO[0].sa = 2; // both ends locked
    setNotes (notes);
    const auto image = paint (2.0f);
    test::writePng (image, "lfo-speed-panel-x2");
    const auto& p = painter.painted;
    const auto panel = p.speedPanelRect;
    ASSERT_FALSE (panel.isEmpty ());
    EXPECT_FLOAT_EQ (panel.getX (), geometry ().beatToX (5.0));
    EXPECT_FLOAT_EQ (panel.getHeight (), 44.0f);
    EXPECT_FLOAT_EQ (p.speedLockButtonRects[0].getCentreX (), panel.getX () - 14.0f);
    EXPECT_FLOAT_EQ (p.speedLockButtonRects[1].getCentreX (), panel.getRight () + 14.0f);
    EXPECT_NEAR (p.lfoShapeButtonRect.getCentreX (), panel.getCentreX (), 0.01f) << "the button sits on the panel";
    // Four cycles, evenly spaced over an empty speed curve: a tick at each quarter.
    const auto accent2 = Theme::get ().accent2 ();
    const int tickY = (int) ((panel.getBottom () - 3.0f) * 2.0f);
    int ticks = 0;
    for (int x = (int) (panel.getX () * 2.0f) + 4; x <= (int) (panel.getRight () * 2.0f) + 2; ++x)
    {
        const auto c = image.getPixelAt (x, tickY), before = image.getPixelAt (x - 1, tickY);
        auto close = [&] (juce::Colour k)
        { return std::abs (k.getHue () - accent2.getHue ()) < 0.05f && k.getBrightness () > 0.5f; };
        ticks += close (c) && ! close (before) ? 1 : 0;
    }
    EXPECT_EQ (ticks, 4);

    // Pushed against the keys edge, the start lock is neither drawn nor hit.
    geometry ().scrollX = 5.0f - 20.0f / geometry ().pixelsPerBeat ();
    paint ();
    EXPECT_TRUE (p.speedLockButtonRects[0].isEmpty ());
    EXPECT_FALSE (p.speedLockButtonRects[1].isEmpty ());
}

TEST_F (LfoFixture, DepthPointsAndTheCyclesReadoutOfTheActiveLfo)
{
    activate ();
    auto notes = view.notes;
    notes[0].LFO[0].DP = {{0.0, 1.0}, {0.5, 0.4, 0.0, 0.0, 0.1, 0.2}, {1.0, 1.0}};
    setNotes (notes);
    const auto plain = paint ();
    float px, py;
    ASSERT_TRUE (geo ().lfoPointPosition (note (), 0, 1, px, py));
    EXPECT_EQ (plain.getPixelAt ((int) px, (int) py), juce::Colours::white) << "the point's white dot";
    // Its out-handle's star, at (px + L dx, py - rowH depth dy).
    const float L = geometry ().pixelsPerBeat () * 4.0f * 0.5f;
    const int sx = (int) (px + L * 0.1f), sy = (int) (py - geometry ().pixelsPerRow () * 0.5f * 0.2f);
    const auto star = plain.getPixelAt (sx + 5, sy);
    EXPECT_GT (star.getRed (), 180);
    EXPECT_LT (star.getBlue (), 120) << "orange";
    view.lfo.grabbedNoteId = 7, view.lfo.grabbedIndex = 0, view.lfo.grabMode = 2;
    const auto cycles = paint ();
    test::writePng (cycles, "lfo-cycles-drag");
    EXPECT_GT (differingPixels (cycles, plain), 100) << "the cycles readout and the hot stem";
}

// The band's lower edge is one dashed line of 5-pixel dashes and 4-pixel gaps along its whole
// length, however finely its 48 steps cut it.
TEST_F (LfoFixture, TheBandsLowerEdgeIsDashedAlongItsWholeLength)
{
    const auto without = paint ();
    activate ();
    const auto with = paint (1.0f, 0.0);
    const auto& n = note ();
    const auto g = geo ();
    const int y = (int) std::lround (g.curveY (n, -n.LFO[0].dp));
    const float x0 = geometry ().beatToX (5.0), x1 = geometry ().beatToX (7.0);
    ASSERT_LT (x1 - x0, 48.0f * 5.0f) << "the span's steps are shorter than a dash";
    ASSERT_GT (x1 - x0, 45.0f);
    // Per column: whether the edge's dash is there (a strong amber change, not the band's faint fill).
    std::vector<bool> dash;
    for (int x = (int) x0 + 6; x < (int) x1 - 6; ++x)
    {
        int change = 0;
        for (int dy = -1; dy <= 1; ++dy)
        {
            const auto a = with.getPixelAt (x, y + dy), b = without.getPixelAt (x, y + dy);
            change = std::max (change, std::abs ((int) a.getRed () - (int) b.getRed ()));
        }
        dash.push_back (change > 30);
    }
    int gaps = 0, dashes = 0;
    for (size_t i = 1; i < dash.size (); ++i)
    {
        gaps += ! dash[i] && dash[i - 1] ? 1 : 0;
        dashes += dash[i] && ! dash[i - 1] ? 1 : 0;
    }
    EXPECT_GE (gaps, 4) << "about one gap every 9 px";
    EXPECT_GE (dashes, 4);
}

// A selected point's bezier handles give way while its note's LFO is edited (active, last clicked,
// grabbed or in the LFO Generator) and while the segment they belong to is dragged.
TEST_F (LfoFixture, PointHandlesGiveWayToTheNotesLfoAndToTheirDraggedSegment)
{
    auto notes = view.notes;
    notes[0].PP = {{0.0, 0.0, 0.0, 0.0, 0.2, 0.0, false, false}, {1.0, 0.0}};
    setNotes (notes);
    view.selectedPoints.insert ({7, 0});
    view.currentTool = 0;
    auto plain = notes;
    plain[0].PP[0].hox = 0.0;
    // The star's upward spike at the out-handle's end.
    const float x = geometry ().beatToX (4.0 + 0.2 * 4.0);
    const float y = geometry ().pitchToY (64.0) + geometry ().pixelsPerRow () * 0.5f;
    const int px = (int) std::floor (x), py = (int) std::floor (y - 3.6f);
    const auto spike = [&] (const std::vector<NoteData>& n)
    {
        setNotes (n);
        return paint ().getPixelAt (px, py);
    };
    ASSERT_NE (spike (notes), spike (plain)) << "the handle is drawn";

    struct Case
    {
        const char* what;
        std::function<void (bool)> set;
    };
    const Case cases[] = {
        {"the note's LFO is the active one", [this] (bool on) { view.lfo.lfoEditNoteId = on ? 7 : -1; }},
        {"the note's LFO is the last clicked",
         [this] (bool on) { view.lfo.activeLfoNoteId = view.lfo.activeLfoIndex = on ? 7 : -1; }},
        {"the note's LFO is grabbed", [this] (bool on) { view.lfo.grabbedNoteId = on ? 7 : -1; }},
        {"the LFO Generator edits the note",
         [this] (bool on)
         {
             view.lfoDialogShown = on;
             view.lfoDialogNoteId = on ? 7 : -1;
         }},
        {"the point's segment is dragged",
         [this] (bool on)
         {
             auto& m = view.gestures;
             m.segmentDragActive = on;
             m.pointSelectHoldNoteId = on ? 7 : -1;
             m.segmentStartIndex = on ? 0 : -1;
             m.segmentEndIndex = on ? 1 : -1;
         }},
    };
    for (const auto& c : cases)
    {
        c.set (true);
        EXPECT_EQ (spike (notes), spike (plain)) << c.what;
        c.set (false);
    }
}

// While the LFO Generator edits a note's LFO, that LFO's base curve (the note's own curve under
// it, drawn faint) is left out: where the wave is far from the base, the base line shows with the
// Generator closed and not while it edits the LFO.
TEST_F (LfoFixture, TheLfoTheGeneratorEditsGetsNoBaseCurve)
{
    const auto closed = paint ();
    view.lfoDialogShown = true;
    view.lfoDialogNoteId = 7;
    view.lfoDialogLfoIndex = 0;
    const auto editing = paint ();
    view.lfoDialogShown = false;
    view.lfoDialogNoteId = -1;
    view.lfoDialogLfoIndex = -1;
    const auto& g = geometry ();
    const int y = (int) std::floor (g.pitchToY (64.0) + g.pixelsPerRow () / 2.0f);
    int shownClosed = 0, differing = 0;
    // The wave's peaks and troughs, half a semitone (8 px) off the base line.
    for (const double beat : {5.125, 5.375, 5.625, 5.875, 6.125, 6.375, 6.625, 6.875})
    {
        const int x = (int) g.beatToX (beat);
        shownClosed += closed.getPixelAt (x, y) != closed.getPixelAt (x, y - 4) ? 1 : 0;
        differing += closed.getPixelAt (x, y) != editing.getPixelAt (x, y) ? 1 : 0;
    }
    ASSERT_GE (shownClosed, 6) << "the base line shows under the wave";
    EXPECT_GE (differing, 6) << "the edited LFO's base line is still drawn";
}

TEST_F (LfoFixture, TheRibbonsBandTopsAreForgottenPastFourThousandAndNinetySixPlaces)
{
    // 4,200 bent notes with an LFO each, all in view: the places are forgotten once more than
    // 4,096 are held, whatever the frame shows.
    geometry ().zoomX = 0.25f;
    geometry ().zoomY = 1.0f;
    geometry ().scrollY = 0.0f;
    std::vector<NoteData> notes;
    for (int i = 0; i < 4200; ++i)
    {
        auto n = wobblingNote (100 + i);
        n.start = 0.5 * (i % 120);
        n.len = 0.4;
        n.nn = 20 + i / 120;
        n.PP = {{0.0, 0.0}, {1.0, 0.0}};
        notes.push_back (n);
    }
    setNotes (notes);
    paint ();
    EXPECT_LE (painter.lfoBandTops.size (), 4096u);
}

TEST_F (LfoFixture, ADepthCurvesEdgeIsDrawnBetweenItsPoints)
{
    geometry ().zoomX = 16.0f;
    geometry ().scrollX = 4.0f;
    auto notes = view.notes;
    notes[0].LFO[0].DP = {{0.0, 1.0}, {1.0, 0.5}};
    setNotes (notes);
    activate ();
    const auto image = paint ();
    test::writePng (image, "probe-lfo-depth-curve-edge");
    // A column a third into the span, clear of the rate handle and the end stems: the edge
    // passes there in amber.
    float x0, x1, handle;
    ASSERT_TRUE (geo ().lfoSegmentSpan (note (), 0, x0, x1, handle));
    const float x = x0 + (x1 - x0) / 3.0f;
    const float y = geo ().lfoEnvelopeY (note (), 0, x);
    int amber = 0;
    for (int dy = -3; dy <= 3; ++dy)
    {
        const auto c = image.getPixelAt ((int) x, (int) y + dy);
        amber += c.getRed () > 90 && c.getRed () > c.getBlue () + 40 && c.getRed () + 10 >= c.getGreen () ? 1 : 0;
    }
    EXPECT_GT (amber, 0) << "no amber edge near y " << y << " at x " << x;
}

TEST_F (LfoFixture, WhileTheGeneratorPreviewsTheDepthEdgeFollowsTheBandsUpperPoints)
{
    // The generator edits the note from its captured curve (rising two semitones over the note);
    // the note's own points are flat meanwhile. The band, and the depth edge with it, follow the
    // captured curve.
    geometry ().zoomX = 16.0f;
    geometry ().scrollX = 4.0f;
    auto notes = view.notes;
    notes[0].PP = {{0.0, 0.0}, {1.0, 0.0}};
    notes[0].LFO[0].DP = {{0.0, 1.0}, {1.0, 1.0}};
    setNotes (notes);
    activate ();
    view.lfoDialogShown = true;
    view.lfoDialogNoteId = 7;
    view.lfo.generatorBaseCurve = {{0.0, 0.0}, {1.0, 2.0}};
    const auto image = paint ();
    test::writePng (image, "probe-lfo-generator-edge");
    auto edgeAt = [&] (double t)
    {
        const int x = (int) geo ().xAt (note (), t);
        for (int y = geometry ().headerHeight; y < image.getHeight (); ++y)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getRed () > 90 && c.getRed () > c.getBlue () + 40 && c.getRed () + 10 >= c.getGreen ())
                return y;
        }
        return -1;
    };
    const int early = edgeAt (0.3), late = edgeAt (0.7);
    ASSERT_GE (early, 0);
    ASSERT_GE (late, 0);
    const float rise = 0.4f * 2.0f * geometry ().pixelsPerRow ();
    EXPECT_NEAR ((float) (early - late), rise, 3.0f) << "edge at " << early << " and " << late;
}
