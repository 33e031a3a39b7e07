#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollScanDialog.h"
#include "gui/tools/harmony/StampPalette.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/gui/roll/RollPattern.h"
#include "tests/support/NoteBuilder.h"
#include "tests/support/Snapshots.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

using namespace quirkstave;

namespace
{
struct PipelineFixture : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    std::atomic<bool> timing{false};

    PipelineFixture ()
    {
        Theme::get ().setSkinIndex (0);
        sequence.setNotes (rollpattern::twelveNotePattern ());
        roll.setBounds (0, 0, 1200, 700);
        roll.tick.timingFlagOverride = &timing;
    }

    juce::Image paintOnce (juce::Rectangle<int> clip = {})
    {
        juce::Image image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true, juce::SoftwareImageType ());
        juce::Graphics g (image);
        if (! clip.isEmpty ())
            g.reduceClipRegion (clip);
        roll.paint (g);
        return image;
    }
};

juce::String labelOf (const juce::String& line)
{
    return line.substring (4).upToLastOccurrenceOf (": ", false, false);
}
} // namespace

TEST_F (PipelineFixture, StagesRunInTheirFixedOrderWithEveryPanelClosed)
{
    const auto report = roll.runPaintProbe (10, 10);
    ASSERT_GT (report.size (), 1);
    EXPECT_EQ (report[0], "[1] roll paint passes, in order (* = this pass CHANGED the pixel)");

    // The quick action bar marks its own layout steps inside its stage.
    const juce::StringArray expected{"start",
                                     "prep: fillAll(background)",
                                     "prep (background, scroll clamp)",
                                     "drawGrid",
                                     "drawScrollApron",
                                     "loop dim (pre-dimmed grid)",
                                     "drawLinkedGhostNotes",
                                     "drawSpectrogramLayer (under notes)",
                                     "drawBeatNumbers",
                                     "drawPlaybackBar",
                                     "drawTimelineBar",
                                     "drawNavBar",
                                     "drawLoopMarker",
                                     "drawToolIcons",
                                     "drawCameraPath",
                                     "drawNotes",
                                     "drawExtractPreview",
                                     "drawLFODepthHandles",
                                     "drawSegmentButtonBar",
                                     "  qab: after fit rule",
                                     "  qab: after 8 buttons",
                                     "  qab: after flip pair",
                                     "  qab: after join flyout",
                                     "  qab: before chevron",
                                     "drawQuickActionBar",
                                     "drawHighlightRect",
                                     "drawSelectionBoundingBox",
                                     "drawRepeatSpan",
                                     "drawPointSelectionBoundingBox",
                                     "drawFreeTransform",
                                     "drawQuickDetune",
                                     "drawRazorLine",
                                     "drawBrushPreview",
                                     "drawTracePreview",
                                     "drawStampPreview",
                                     "drawCustomStampGhost",
                                     "drawStampPanel",
                                     "drawBrushPanel",
                                     "drawPlaybackCursor",
                                     "drawNoteStrikes",
                                     "drawPitchPointLabels",
                                     "drawSaveStampDialog",
                                     "drawPerformOverlay",
                                     "drawRunner",
                                     "drawScanPanel",
                                     "drawPianoKeys",
                                     "exprShadowRetired",
                                     "drawVelocityPanel",
                                     "drawVoiceTrace",
                                     "drawModePills",
                                     "drawImageOverlayPanel",
                                     "drawHeaderTip",
                                     "drawRecArmPanel",
                                     "drawStretchBpmModal"};
    juce::StringArray seen;
    for (int i = 1; i < report.size (); ++i)
        seen.add (labelOf (report[i]));
    EXPECT_EQ (seen.joinIntoString ("\n"), expected.joinIntoString ("\n"));
}

TEST_F (PipelineFixture, TheSpectrogramStageMovesOverTheNotesWhenAsked)
{
    auto& settings = AppSettings::instance ();
    const bool before = settings.scanOverlayOnTop;
    settings.scanOverlayOnTop = true;
    const auto report = roll.runPaintProbe (10, 10);
    settings.scanOverlayOnTop = before;

    juce::StringArray seen;
    for (int i = 1; i < report.size (); ++i)
        seen.add (labelOf (report[i]));
    EXPECT_FALSE (seen.contains ("drawSpectrogramLayer (under notes)"));
    EXPECT_EQ (seen.indexOf ("drawSpectrogramLayer (over notes)"), seen.indexOf ("drawNotes") + 1);
}

TEST_F (PipelineFixture, TheProbeStarsThePassesThatChangedItsPixel)
{
    roll.syncFromModel ();
    const auto& g = roll.getGeometry ();
    // The middle of the flat note at beat 0..2 on pitch 60.
    roll.setView (0.0f, 60.0f, 2.0f, 5.12f);
    const int x = (int) g.beatToX (1.5), y = (int) (g.noteNumberToY (60) + g.pixelsPerRow () / 2.0f);
    const auto report = roll.runPaintProbe (x, y);

    EXPECT_TRUE (report[1].startsWith ("  * start: 00000000")) << report[1];
    juce::StringArray starred;
    for (int i = 2; i < report.size (); ++i)
        if (report[i].startsWith ("  * "))
            starred.add (labelOf (report[i]));
    EXPECT_EQ (starred.joinIntoString (","), "prep: fillAll(background),drawGrid,drawNotes");

    const auto outside = roll.runPaintProbe (5000, 5000);
    for (int i = 1; i < outside.size (); ++i)
        EXPECT_TRUE (outside[i].endsWith (": 00000000")) << outside[i];
}

TEST_F (PipelineFixture, ProfileSlotsFillOnlyWhileTimingIsOn)
{
    paintOnce ();
    EXPECT_TRUE (roll.profile.stepTimes.empty ());
    EXPECT_TRUE (roll.profile.frameLog.empty ());
    EXPECT_EQ (roll.profile.paintCount, 1);

    timing = true;
    paintOnce ();
    paintOnce ();
    EXPECT_EQ (roll.profile.paintCount, 3);
    EXPECT_EQ (roll.profile.frameLog.size (), 2u);
    EXPECT_GT (roll.profile.groupMs[PaintProfile::notes], 0.0f);
    EXPECT_GT (roll.profile.groupMs[PaintProfile::prep], 0.0f);
    EXPECT_GT (roll.profile.totalMs, 0.0f);

    // One entry per label literal, never more than the labels of a paint.
    std::set<juce::String> labels;
    for (const auto& s : roll.profile.stepTimes)
        labels.insert (s.label);
    EXPECT_EQ (labels.size (), roll.profile.stepTimes.size ());
    EXPECT_TRUE (labels.count ("drawNotes"));
    EXPECT_EQ (roll.profile.reportLines ()[7].substring (0, 14), "paint.notes   ");
}

TEST_F (PipelineFixture, OnlyAPaintCoveringTheRollCountsAsAFullFrame)
{
    paintOnce ();
    EXPECT_EQ (roll.profile.fullFrameCount, 1);
    EXPECT_GT (roll.profile.fullFrameMsAverage, 0.0);
    const double average = roll.profile.fullFrameMsAverage;

    paintOnce ({100, 100, 50, 50});
    EXPECT_EQ (roll.profile.fullFrameCount, 1);
    EXPECT_EQ (roll.profile.fullFrameMsAverage, average);
    EXPECT_EQ (roll.profile.paintCount, 2);
}

TEST (PaintStageTimer, KeepsADecayingPeak)
{
    float slot = 10.0f;
    for (int i = 0; i < 3; ++i)
    {
        PaintStageTimer t (&slot, true);
    }
    EXPECT_NEAR (slot, 10.0f * 0.995f * 0.995f * 0.995f, 1e-3);

    PaintStageTimer off (&slot, false);
    off.close ();
    EXPECT_NEAR (slot, 10.0f * 0.995f * 0.995f * 0.995f, 1e-3);

    PaintStageTimer twice (&slot, true);
    twice.close ();
    const float after = slot;
    twice.close ();
    EXPECT_EQ (slot, after);
}

TEST (PaintProfileMarks, LabelsAreKeyedByTheirLiteralAndBounded)
{
    PaintProfile p;
    p.active = true;
    p.lastMarkMs = 0.0;
    static const char a[] = "same";
    static const char b[] = "same";
    p.mark (a, 5.0);
    p.mark (b, 6.0);
    p.mark (a, 6.5);
    ASSERT_EQ (p.stepTimes.size (), 2u);
    EXPECT_FLOAT_EQ (p.stepTimes[0].maxMs, 5.0f);

    static char many[300][8];
    for (int i = 0; i < 300; ++i)
        p.mark (many[i], 7.0);
    EXPECT_EQ ((int) p.stepTimes.size (), PaintProfile::maxStepLabels);
}

TEST_F (PipelineFixture, ATimelineScrolledToItsEndSettlesAfterOneBar)
{
    roll.syncFromModel ();
    auto& g = roll.getGeometry ();
    paintOnce ();
    g.scrollX = g.maxScrollX ();
    paintOnce ();
    const int settled = g.timelineBeats;
    for (int i = 0; i < 20; ++i)
        paintOnce ();
    EXPECT_EQ (g.timelineBeats, settled);
    EXPECT_GE (g.zoomX, 1.0f);
}

TEST_F (PipelineFixture, FollowCentresThePlayheadAndGivesTheScrollBackWhenStopped)
{
    auto& g = roll.getGeometry ();
    roll.rollView.followMode = 1;
    roll.rollView.isPlaying = true;
    roll.rollView.playheadBeat = 40.0;
    g.scrollX = 3.0f;
    paintOnce ();
    EXPECT_NEAR (g.scrollX, 40.0f - g.visibleBeats () / 2.0f, 1e-3);
    const float followed = g.scrollX;

    g.scrollX = 0.0f;
    roll.rollView.isPlaying = false;
    paintOnce ();
    EXPECT_NEAR (g.scrollX, g.clampScrollX (followed, juce::jmax (0.0f, (float) g.timelineBeats - g.visibleBeats ())),
                 1e-3);
}

TEST_F (PipelineFixture, APaintedEditAppearsAfterTheNextPaintAndUndoPutsItBack)
{
    roll.setView (0.0f, 47.0f, 2.0f, 5.12f);
    paintOnce ();
    const auto& g = roll.getGeometry ();
    const auto& first = roll.getNotes ()[0]; // pitch 60, beats 0..2
    const int id = first.id;
    const juce::Point<int> at ((int) g.beatToX (1.6), (int) (g.noteNumberToY (60) + g.pixelsPerRow () / 2.0f));
    const juce::Point<int> above (at.x, (int) (g.noteNumberToY (61) + g.pixelsPerRow () / 2.0f));
    const auto noteColour = paintOnce ().getPixelAt (at.x, at.y);
    const auto empty = paintOnce ().getPixelAt (above.x, above.y);
    ASSERT_NE (noteColour, empty);
    // The grid's own row at the note's place, a beat further on where no note lies.
    const auto emptyRow = paintOnce ().getPixelAt ((int) g.beatToX (3.6), at.y);

    sequence.pushUndoSnapshot ();
    auto notes = roll.getNotes ();
    for (auto& n : notes)
        if (n.id == id)
            n.nn = 61;
    sequence.setNotes (notes);
    auto moved = paintOnce ();
    const auto m = moved.getPixelAt (above.x, above.y);
    EXPECT_NEAR (m.getGreen (), noteColour.getGreen (), 4)
        << "the note moved up a row (its gradient may fall a step apart)";
    EXPECT_NEAR (m.getRed (), noteColour.getRed (), 4);
    EXPECT_EQ (moved.getPixelAt (at.x, at.y), emptyRow);

    sequence.undo ();
    auto back = paintOnce ();
    EXPECT_EQ (back.getPixelAt (at.x, at.y), noteColour);
    EXPECT_EQ (back.getPixelAt (above.x, above.y), empty);
}

TEST_F (PipelineFixture, SelectingANoteRepaintsItInTheSelectedLook)
{
    roll.setView (0.0f, 47.0f, 2.0f, 5.12f);
    paintOnce ();
    const auto& g = roll.getGeometry ();
    const juce::Point<int> at ((int) g.beatToX (1.6), (int) (g.noteNumberToY (60) + g.pixelsPerRow () / 2.0f));
    const auto plain = paintOnce ().getPixelAt (at.x, at.y);
    roll.rollView.focusedNoteId = roll.getNotes ()[0].id;
    EXPECT_NE (paintOnce ().getPixelAt (at.x, at.y), plain);
    roll.rollView.focusedNoteId = -1;
    EXPECT_EQ (paintOnce ().getPixelAt (at.x, at.y), plain);
}

TEST_F (PipelineFixture, ReusedPicturesOfNotesMatchNotesDrawnAfreshAfterAScroll)
{
    auto differingPixels = [] (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = 0; y < a.getHeight (); ++y)
            for (int x = 0; x < a.getWidth (); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                if (std::abs (p.getRed () - q.getRed ()) + std::abs (p.getGreen () - q.getGreen ())
                        + std::abs (p.getBlue () - q.getBlue ())
                    > 60)
                    ++n;
            }
        return n;
    };
    roll.setView (0.0f, 47.0f, 2.0f, 5.12f);
    paintOnce (); // the pictures are taken here
    roll.setView (0.37f, 47.61f, 2.0f, 5.12f);
    const auto reused = paintOnce ();
    roll.painter.noteSpritesEnabled = false;
    roll.painter.notesLayerCacheEnabled = false;
    const auto fresh = paintOnce ();
    // Placing a picture on whole pixels moves it by at most half a pixel: only edges may differ.
    EXPECT_LT (differingPixels (reused, fresh), reused.getWidth () * reused.getHeight () / 200);
}

TEST_F (PipelineFixture, RibbonsWrittenIntoTheLayerMatchRibbonsFilledAsPaths)
{
    // Every fill and shading mode, a selected ribbon among them; at 1x and 2x pixels.
    struct Look
    {
        int gradient, shading;
        float depth;
    };
    const Look looks[] = {{0, 0, 1.0f}, {1, 0, 1.0f}, {2, 1, 0.6f}, {3, 2, 1.4f}, {0, 2, 0.0f}};
    auto& settings = AppSettings::instance ();
    const auto saved = std::make_tuple (settings.bentGradient, settings.bentNoteShading, settings.noteShadingDepth);
    roll.setView (0.0f, 47.0f, 2.0f, 5.12f);
    roll.rollView.focusedNoteId = roll.getNotes ().empty () ? -1 : 0;
    paintOnce ();
    roll.rollView.focusedNoteId = roll.getNotes ()[1].id; // the bend
    roll.painter.noteSpritesEnabled = false;
    for (const float scale : {1.0f, 2.0f})
        for (const auto& look : looks)
        {
            settings.bentGradient = look.gradient;
            settings.bentNoteShading = look.shading;
            settings.noteShadingDepth = look.depth;
            auto paintAt = [&]
            {
                juce::Image image (juce::Image::ARGB, (int) (roll.getWidth () * scale),
                                   (int) (roll.getHeight () * scale), true, juce::SoftwareImageType ());
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale));
                roll.paint (g);
                return image;
            };
            roll.painter.notesLayerCacheEnabled = true;
            const auto written = paintAt ();
            roll.painter.notesLayerCacheEnabled = false;
            const auto filled = paintAt ();
            int differing = 0;
            for (int y = 0; y < written.getHeight (); ++y)
                for (int x = 0; x < written.getWidth (); ++x)
                {
                    const auto p = written.getPixelAt (x, y), q = filled.getPixelAt (x, y);
                    if (std::abs (p.getRed () - q.getRed ()) + std::abs (p.getGreen () - q.getGreen ())
                            + std::abs (p.getBlue () - q.getBlue ())
                        > 24)
                        ++differing;
                }
            EXPECT_LT (differing, written.getWidth () * written.getHeight () / 1000)
                << "gradient " << look.gradient << ", shading " << look.shading << ", scale " << scale;
        }
    std::tie (settings.bentGradient, settings.bentNoteShading, settings.noteShadingDepth) = saved;
}

TEST_F (PipelineFixture, StackedMarksWrittenIntoTheLayerMatchMarksDrawnAsPaths)
{
    // Every note of the pattern under a twin (hatched under an outlined cover), a bar inside a
    // longer one, three deep, and a short bent note under its twin.
    auto notes = rollpattern::twelveNotePattern ();
    for (size_t i = 0, n = notes.size (); i < n; ++i)
        notes.push_back (notes[i]);
    notes.push_back (test::noteOf (58, 2.0, 6.0));
    notes.push_back (test::noteOf (58, 3.0, 2.0));
    notes.push_back (test::noteOf (58, 3.0, 2.0));
    notes.push_back (test::noteOf (70, 8.0, 0.3).withPitch ({{0.0, 0.0}, {1.0, 0.3}}));
    notes.push_back (notes.back ());
    sequence.setNotes (notes);
    roll.painter.noteSpritesEnabled = false;
    test::paintRoll (roll); // the first frame lays the quick bar out before its Extensions button
    for (const float scale : {1.0f, 2.0f})
        for (const auto& view : {std::make_pair (2.0f, 5.12f), std::make_pair (0.7f, 9.0f)})
        {
            roll.setView (0.0f, 50.0f, view.first, view.second);
            roll.painter.stackMarksRasterEnabled = true;
            const auto written = test::paintRoll (roll, scale);
            ASSERT_GE (roll.painter.hiddenDuplicateIds.size (), 12u);
            ASSERT_GE (roll.painter.duplicateKeeperIds.size (), 12u);
            roll.painter.stackMarksRasterEnabled = false;
            const auto drawn = test::paintRoll (roll, scale);
            if (scale == 2.0f && view.first == 2.0f)
            {
                test::writePng (written, "roll-stacked-marks-raster");
                test::writePng (drawn, "roll-stacked-marks-paths");
            }
            int differing = 0;
            for (int y = 0; y < written.getHeight (); ++y)
                for (int x = 0; x < written.getWidth (); ++x)
                {
                    const auto p = written.getPixelAt (x, y), q = drawn.getPixelAt (x, y);
                    if (std::abs (p.getRed () - q.getRed ()) + std::abs (p.getGreen () - q.getGreen ())
                            + std::abs (p.getBlue () - q.getBlue ())
                        > 24)
                        ++differing;
                }
            EXPECT_LT (differing, written.getWidth () * written.getHeight () / 1000)
                << "scale " << scale << ", zoom " << view.first;
        }
}

namespace
{
struct ScrollCase
{
    const char* name;
    float pixelScale;
};

struct ScrolledLayerFixture : ::testing::TestWithParam<ScrollCase>
{
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    std::atomic<bool> timing{false};

    ScrolledLayerFixture ()
    {
        Theme::get ().setSkinIndex (0);
        // The pattern twice, so notes cross both edges while the view moves, and long notes whose
        // labels stay pinned to the keys.
        auto notes = rollpattern::twelveNotePattern ();
        for (size_t i = 0, n = notes.size (); i < n; ++i)
        {
            auto copy = notes[i];
            copy.start += 24.0;
            copy.nn -= 3;
            notes.push_back (copy);
        }
        NoteData pinnedFlat;
        pinnedFlat.nn = 70;
        pinnedFlat.start = 0.0;
        pinnedFlat.len = 40.0;
        notes.push_back (pinnedFlat);
        auto pinnedBend = pinnedFlat;
        pinnedBend.nn = 59;
        pinnedBend.PP = {{0.3, 0.0, 0, 0, 0, 0, false, false}, {1.0, 1.5, 0, 0, 0, 0, false, false}};
        notes.push_back (pinnedBend);
        sequence.setNotes (notes);
        roll.setBounds (0, 0, 1000, 600);
        roll.tick.timingFlagOverride = &timing;
    }

    juce::Image paintOnce () { return test::paintRoll (roll, GetParam ().pixelScale); }

    // Pixels whose colours differ clearly, in the whole image and in a column band of it.
    static int differing (const juce::Image& a, const juce::Image& b, int x0 = 0, int x1 = -1)
    {
        int n = 0;
        for (int y = 0; y < a.getHeight (); ++y)
            for (int x = x0; x < (x1 < 0 ? a.getWidth () : x1); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                if (std::abs (p.getRed () - q.getRed ()) + std::abs (p.getGreen () - q.getGreen ())
                        + std::abs (p.getBlue () - q.getBlue ())
                    > 60)
                    ++n;
            }
        return n;
    }
};
} // namespace

TEST_P (ScrolledLayerFixture, ALayerScrolledByWholePixelsMatchesOneDrawnAfresh)
{
    // Whole device pixels both ways: the kept layer moves exactly and only the uncovered strips
    // (and the pinned labels) are drawn, so it must match a fresh layer but for rounding.
    roll.painter.noteSpritesEnabled = false;
    float x = 2.0f, y = 47.0f;
    roll.setView (x, y, 2.0f, 5.12f);
    paintOnce (); // the first paint settles the timeline's length, and the zoom with it
    const auto zoomX = roll.getView ().zoomX;
    const auto& g = roll.getGeometry ();
    const float s = GetParam ().pixelScale;
    const double beatPerPixel = 1.0 / (g.pixelsPerBeat () * s), rowPerPixel = 1.0 / (g.pixelsPerRow () * s);
    const int steps[][2] = {{-13, 0}, {-7, 5}, {-21, -9}, {0, 11}, {9, 3}, {30, -4}, {-3, -30}};
    for (const auto& step : steps)
    {
        x = (float) (x + step[0] * beatPerPixel);
        y = (float) (y + step[1] * rowPerPixel);
        roll.setView (x, y, zoomX, 5.12f);
        paintOnce ();
    }
    ASSERT_NEAR (g.scrollX, x, 1e-4) << "the view was not clamped";
    const auto scrolled = paintOnce ();
    const auto bandTops = roll.painter.lfoBandTops;
    roll.painter.notesLayerCacheEnabled = false;
    roll.painter.lfoBandTops.clear ();
    const auto fresh = paintOnce ();
    const int w = scrolled.getWidth (), h = scrolled.getHeight ();
    EXPECT_LT (differing (scrolled, fresh), w * h / 5000);
    // The LFO band tops of notes that were only moved, not drawn, moved with them.
    ASSERT_FALSE (roll.painter.lfoBandTops.empty ());
    for (const auto& [id, top] : roll.painter.lfoBandTops)
        if (top > g.noteArea ().getY () && top < g.noteArea ().getBottom ())
        {
            ASSERT_EQ (bandTops.count (id), 1u);
            EXPECT_NEAR (bandTops.at (id), top, 0.01f);
        }
    // The strips on both sides were drawn, not left empty.
    const int keys = (int) ((float) g.keysWidth * s), band = (int) (60 * s);
    EXPECT_LT (differing (scrolled, fresh, w - band, w), band * h / 1000);
    EXPECT_LT (differing (scrolled, fresh, keys, keys + band), band * h / 1000);
}

TEST_P (ScrolledLayerFixture, AFractionalScrollStaysWithinHalfAPixelOfAFreshLayer)
{
    struct Step
    {
        float dx, dy;
    };
    const Step steps[] = {{0.37f, 0.0f}, {0.41f, 0.23f},  {0.13f, -0.61f}, {-0.29f, 0.0f}, {0.53f, 0.47f},
                          {0.07f, 0.0f}, {0.61f, -0.19f}, {0.0f, 0.71f},   {0.33f, 0.0f},  {9.0f, -5.0f}};
    float x = 0.0f, y = 47.0f;
    roll.setView (x, y, 2.0f, 5.12f);
    paintOnce ();
    const auto zoomX = roll.getView ().zoomX;
    for (const auto& s : steps)
    {
        x += s.dx, y += s.dy;
        roll.setView (x, y, zoomX, 5.12f);
        paintOnce ();
    }
    ASSERT_NEAR (roll.getGeometry ().scrollX, x, 1e-4) << "the view was not clamped";
    const auto scrolled = paintOnce ();
    roll.painter.notesLayerCacheEnabled = false;
    roll.painter.noteSpritesEnabled = false;
    const auto fresh = paintOnce ();
    // Half a device pixel moves edges only.
    EXPECT_LT (differing (scrolled, fresh), scrolled.getWidth () * scrolled.getHeight () / 100);
}

INSTANTIATE_TEST_SUITE_P (PixelScales, ScrolledLayerFixture,
                          ::testing::Values (ScrollCase{"scale1", 1.0f}, ScrollCase{"scale2", 2.0f}),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (CameraPath, ValuesAlongThePath)
{
    juce::ScopedJuceInitialiser_GUI juce;
    NoteSequence sequence;
    PianoRollEditor roll{sequence};
    struct Case
    {
        const char* what;
        std::vector<AutomationPoint> path;
        double beat, value;
    };
    AutomationPoint curved0{0.0, 0.0}, curved1{4.0, 8.0};
    curved0.hiy = 3.0;  // the first handle of the segment's start
    curved1.hoy = -3.0; // the second handle of its end
    const Case cases[] = {
        {"before the first point", {{2.0, 5.0}, {6.0, 9.0}}, 0.0, 5.0},
        {"after the last point", {{2.0, 5.0}, {6.0, 9.0}}, 10.0, 9.0},
        {"straight between", {{2.0, 5.0}, {6.0, 9.0}}, 3.0, 6.0},
        {"straight on a later segment", {{0.0, 0.0}, {2.0, 2.0}, {4.0, -2.0}}, 3.5, -1.0},
        // h = 0.5: 0.125 x 0 + 0.375 x 3 + 0.375 x 5 + 0.125 x 8 = 4
        {"cubic with handles", {curved0, curved1}, 2.0, 4.0},
        // h = 0.25: 0.421875 x 0 + 0.421875 x 3 + 0.140625 x 5 + 0.015625 x 8
        {"cubic, time stays linear", {curved0, curved1}, 1.0, 0.421875 * 3.0 + 0.140625 * 5.0 + 0.125},
    };
    for (const auto& c : cases)
    {
        roll.cameraPath = c.path;
        EXPECT_NEAR (roll.cameraPathValueAt (c.beat), c.value, 1e-9) << c.what;
    }
}

// A poly trigger voice loops its cue: right after the wrap the keys light what plays from the
// loop-back point, not the cue's last notes where the cursor's time still rests.
TEST_F (PipelineFixture, AfterATriggerVoiceWrapsTheKeysLightWhatPlaysFromItsLoopBack)
{
    struct PolyTriggerHost : test::FakeRollHost
    {
        std::array<CuePlayhead, 8> voices{};
        bool triggerPlayheads (std::array<CuePlayhead, 8>& out) const noexcept override
        {
            out = voices;
            return true;
        }
    } host;
    host.playback = PlaybackMode::trigger;
    // As the processor hands it over: a cue at beat 0 of 4 beats that loops back to its beat 1,
    // started at beat 0 of the own transport.
    host.voices[0] = {true, 0.0, 0.0, 4.0, 1.0, 0};
    sequence.setNotes ({test::noteOf (64, 0.0, 1.0).withId (1), test::noteOf (69, 1.0, 1.0).withId (2),
                        test::noteOf (72, 3.0, 1.0).withId (3)});
    roll.setHost (&host);
    const auto& g = roll.getGeometry ();
    const int x = g.keysWidth - 2; // the key's bar at the column's right edge
    auto keyY = [&] (int n) { return (int) (g.noteNumberToY (n) + g.pixelsPerRow () / 2.0f); };
    for (int n : {64, 69, 72})
        ASSERT_TRUE (g.noteArea ().reduced (0.0f, 40.0f).contains ((float) g.keysWidth + 1.0f, (float) keyY (n))) << n;
    const auto stopped = paintOnce ();

    struct Case
    {
        double beat;
        int lit;
        std::vector<int> dark;
    };
    const std::vector<Case> cases{
        {3.5, 72, {64, 69}},  // the first pass, on its last note
        {4.02, 69, {64, 72}}, // just after the wrap: from the loop-back
        {4.5, 69, {64, 72}},
        {7.04, 69, {64, 72}}, // the next wrap: 3 beats a pass
    };
    roll.setPlaying (true);
    for (const auto& c : cases)
    {
        roll.rollView.playheadBeat.exchange (c.beat);
        const auto shown = paintOnce ();
        test::writePng (shown, "keys-after-trigger-wrap-" + juce::String (c.beat));
        EXPECT_NE (shown.getPixelAt (x, keyY (c.lit)), stopped.getPixelAt (x, keyY (c.lit)))
            << "key " << c.lit << " lit at beat " << c.beat;
        for (int n : c.dark)
            EXPECT_EQ (shown.getPixelAt (x, keyY (n)), stopped.getPixelAt (x, keyY (n)))
                << "key " << n << " dark at beat " << c.beat;
    }
    roll.setPlaying (false);
    roll.setHost (nullptr);
}

// In a plug-in the stop line marks the host's position while the host plays and the roll does not
// (trigger playback); a host that stands still draws no line over the notes.
TEST_F (PipelineFixture, APlugInsStopLineMarksTheHostOnlyWhileItPlays)
{
    test::FakeRollHost host;
    host.playback = PlaybackMode::trigger;
    roll.setHost (&host);
    const auto base = paintOnce ();
    host.hostBeats = 6.0;
    const auto& g = roll.getGeometry ();
    const int x = g.beatToXInt (6.0);
    const auto area = g.noteArea ().toNearestInt ();
    const auto changedNearX = [&] (const juce::Image& image)
    {
        int changed = 0;
        for (int yy = area.getY (); yy < area.getBottom (); ++yy)
            for (int xx = x - 2; xx <= x + 2; ++xx)
                changed += image.getPixelAt (xx, yy) != base.getPixelAt (xx, yy) ? 1 : 0;
        return changed;
    };
    const struct
    {
        bool hostPlaying;
        bool line;
    } cases[] = {{false, false}, {true, true}, {false, false}};
    for (const auto& c : cases)
    {
        host.hostPlaying = c.hostPlaying;
        const auto image = paintOnce ();
        const int changed = changedNearX (image);
        EXPECT_EQ (changed > area.getHeight () / 3, c.line) << changed << ": dashes down the note area";
        EXPECT_EQ (changed > 0, c.line) << "a host standing still marks nothing over the notes";
    }
    roll.setHost (nullptr);
}

TEST_F (PipelineFixture, TheCameraPathSteersTheViewWhilePlaying)
{
    auto& g = roll.getGeometry ();
    roll.rollView.followMode = 2;
    roll.rollView.isPlaying = true;
    roll.rollView.playheadBeat = 4.0;
    roll.cameraPath = {{0.0, 0.0}, {8.0, 20.0}};
    paintOnce ();
    EXPECT_NEAR (g.scrollY, g.clampScrollY (10.0f + 55.0f), 1e-4);

    // One point leaves the rows alone; only the horizontal follow applies.
    roll.cameraPath = {{0.0, 50.0}};
    g.scrollY = 30.0f;
    paintOnce ();
    EXPECT_EQ (g.scrollY, 30.0f);
    EXPECT_NEAR (g.scrollX, 4.0f - g.visibleBeats () / 2.0f, 1e-3);
    roll.rollView.isPlaying = false;
}

TEST_F (PipelineFixture, FollowingANoteMovesTheRowsOnlyNearIt)
{
    auto& g = roll.getGeometry ();
    paintOnce ();
    const auto& first = roll.getNotes ()[0];
    roll.rollView.followMode = 3;
    roll.followNoteId = first.id;
    roll.rollView.isPlaying = true;

    roll.rollView.playheadBeat = first.start + first.len + 1.5; // more than a beat after its end
    g.scrollY = 20.0f;
    paintOnce ();
    EXPECT_EQ (g.scrollY, 20.0f);

    roll.rollView.playheadBeat = first.start + 0.1;
    paintOnce ();
    EXPECT_NE (g.scrollY, 20.0f);

    roll.followNoteId = 999999; // gone
    g.scrollY = 20.0f;
    paintOnce ();
    EXPECT_EQ (g.scrollY, 20.0f);
    roll.rollView.isPlaying = false;
}

TEST_F (PipelineFixture, TheBenchmarkImageGetsTheSamePaintAndThePlayheadPositions)
{
    timing = true;
    roll.benchSnapshot.sweepActive = true;
    roll.benchSnapshot.staleReference =
        juce::Image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true, juce::SoftwareImageType ());
    roll.rollView.isPlaying = true;
    roll.rollView.playheadBeat = 2.0;
    const auto logged = roll.profile.frameLog.size ();
    const auto shown = paintOnce ();

    EXPECT_EQ (roll.profile.frameLog.size (), logged + 1); // the inner paint writes no entry
    ASSERT_EQ (roll.benchSnapshot.playheadMarks.size (), 1u);
    EXPECT_EQ (roll.benchSnapshot.playheadMarks[0], roll.getGeometry ().beatToXInt (2.0));
    for (auto p : {juce::Point<int> (600, 400), juce::Point<int> (20, 300), juce::Point<int> (700, 50)})
        EXPECT_EQ (roll.benchSnapshot.staleReference.getPixelAt (p.x, p.y), shown.getPixelAt (p.x, p.y));

    // Not while the driver has it off.
    roll.benchSnapshot.sweepActive = false;
    paintOnce ();
    EXPECT_EQ (roll.benchSnapshot.playheadMarks.size (), 1u);
    roll.rollView.isPlaying = false;
    timing = false;
}

TEST_F (PipelineFixture, GhostsHiddenWhilePlayingLeaveNoLfoMarksWhenStripsPaint)
{
    // The painting threads survey the ribbons ahead of the draw; a ghost the draw leaves out
    // must leave nothing in the survey either. Only the ghosts have LFOs here.
    auto notes = rollpattern::twelveNotePattern ();
    for (auto& n : notes)
        n.ghosted = ! n.LFO.empty ();
    sequence.setNotes (notes);
    roll.painter.paintStripCount = 7;
    auto& settings = AppSettings::instance ();
    const bool hideWas = settings.hideGhostsDuringPlayback;
    settings.hideGhostsDuringPlayback = false;

    paintOnce ();
    EXPECT_GT (roll.painter.lfoBandTops.size (), 0u) << "the ghosts are drawn";

    // Hiding them redraws the layer.
    roll.rollView.isPlaying = true;
    settings.hideGhostsDuringPlayback = true;
    roll.painter.lfoBandTops.clear ();
    paintOnce ();
    EXPECT_EQ (roll.painter.lfoBandTops.size (), 0u) << "playing: the ghosts are hidden";
    roll.rollView.isPlaying = false;
    settings.hideGhostsDuringPlayback = hideWas;
}

TEST_F (PipelineFixture, ALiveGrooveSwingsTheGridAndShowsItsSteps)
{
    sequence.setNotes ({});
    roll.syncFromModel ();
    const auto straight = paintOnce ();
    GrooveSettings groove;
    groove.on = true;
    groove.division = 2;
    groove.swing = 0.6f;
    roll.setGrooveSettings (groove);
    const auto swung = paintOnce ();
    const auto& grid = roll.rollView.timeGrid;
    ASSERT_TRUE (grid.grooveActive);
    const double late = grid.warp (1.5);
    EXPECT_GT (late, 1.5 + 1e-3) << "the off-beat step comes late";
    EXPECT_DOUBLE_EQ (grid.warp (2.0), 2.0);

    const auto& geo = roll.rollView.geometry;
    const int x = (int) geo.beatToX (late), y = (int) geo.noteArea ().getCentreY ();
    EXPECT_NE (swung.getPixelAt (x, y), straight.getPixelAt (x, y)) << "the groove's step is drawn there";
    roll.setGrooveSettings (GrooveSettings{});
    EXPECT_EQ (paintOnce ().getPixelAt (x, y), straight.getPixelAt (x, y)) << "and goes with the groove";
}

//============================================================================== the scroll apron
namespace
{
using ApronFixture = test::RollFixture; // an empty roll
} // namespace

TEST_F (ApronFixture, TheApronDarkensWhatLiesAboveTheHighestRowUpToItsEdge)
{
    auto& settings = AppSettings::instance ();
    const bool kept = settings.viewBeforeBarOne;
    settings.viewBeforeBarOne = true;
    // Four rows above pitch 127 show.
    roll.setView (-2.0f, -4.0f, 2.0f, 5.12f);
    const auto image = paintOnce ();
    const auto& g = roll.getGeometry ();
    ASSERT_LT (g.scrollY, 0.0f);
    const float row = g.pixelsPerRow (), depth = juce::jmin (2.0f * row, 28.0f);
    const int top = (int) std::round (g.noteNumberToY (127));
    const int header = g.headerHeight, keys = g.keysWidth;
    ASSERT_GT (top - header, (int) depth + 4) << "room for the band above the shadow";

    const auto background = Theme::get ().background ();
    const auto apron = background.darker (0.35f);
    const auto close = [] (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed () - b.getRed ()) <= tolerance
               && std::abs (a.getGreen () - b.getGreen ()) <= tolerance
               && std::abs (a.getBlue () - b.getBlue ()) <= tolerance;
    };
    const int right = roll.getWidth () / 2; // clear of the corner buttons
    // Above the highest row: the band across the whole width, keys column included.
    const int band = (header + top - (int) depth) / 2; // below the header's own shadow
    for (const int x : {4, keys / 2, right})
        EXPECT_TRUE (close (image.getPixelAt (x, band), apron, 2))
            << x << ": " << image.getPixelAt (x, band).toDisplayString (true) << " not "
            << apron.toDisplayString (true);
    // The shadow falls from the edge into the band: darkest at the edge, gone a depth away.
    const auto deep = image.getPixelAt (right, top - 2), away = image.getPixelAt (right, top - (int) depth - 2);
    EXPECT_LT (deep.getBrightness (), away.getBrightness ());
    EXPECT_TRUE (close (away, apron, 2));
    // The edge line lies on the last pixel row above pitch 127; the row itself is the grid's.
    EXPECT_NE (image.getPixelAt (right, top - 1), image.getPixelAt (right, top - 2));
    EXPECT_FALSE (close (image.getPixelAt (right, top + 2), apron, 2));

    // Rows that fill the note area from beat 0 on leave nothing to shade.
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    const auto plain = paintOnce ();
    EXPECT_FALSE (close (plain.getPixelAt (right, band), apron, 2));
    settings.viewBeforeBarOne = kept;
}

TEST_F (ApronFixture, TheWheelScrollsBeforeBeatZeroWhereTheBandDarkensTheNoteArea)
{
    auto& settings = AppSettings::instance ();
    const bool kept = settings.viewBeforeBarOne;
    settings.viewBeforeBarOne = true;
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    paintOnce ();
    // Shift and the wheel scroll sideways: a notch to the left, past beat 0.
    const test::PointerDriver pointer (roll);
    roll.mouseWheelMove (pointer.event ({600.0f, 400.0f}, juce::ModifierKeys::shiftModifier, false),
                         juce::MouseWheelDetails{0.0f, 1.0f, false, false, false});
    const auto image = paintOnce ();
    const auto& g = roll.getGeometry ();
    ASSERT_LT (g.scrollX, -1.0f) << "the view goes before beat 0 and stays there once painted";

    const int x0 = (int) std::round (g.beatToX (0.0)), keys = g.keysWidth;
    const int depth = (int) juce::jmin (2.0f * g.pixelsPerRow (), 28.0f);
    ASSERT_GT (x0 - depth - keys, 30) << "room for the band before the shadow";
    const int y = (int) std::round (g.noteNumberToY (60) + g.pixelsPerRow () / 2.0f);
    // The band darkens the roll by black at 115 of 255, at least: the row's own colour between the grid's
    // lines, its darkest, is at most that of the same row past beat 0 scaled by 140 / 255.
    const auto darkest = [&] (int from, int to)
    {
        std::array<int, 3> low{255, 255, 255};
        for (int x = from; x < to; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            low = {juce::jmin (low[0], (int) c.getRed ()), juce::jmin (low[1], (int) c.getGreen ()),
                   juce::jmin (low[2], (int) c.getBlue ())};
        }
        return low;
    };
    const int span = x0 - depth - 2 - (keys + 2);
    const auto band = darkest (keys + 2, keys + 2 + span), past = darkest (x0 + 40, x0 + 40 + span);
    for (size_t c = 0; c < 3; ++c)
        EXPECT_LE (band[c], past[c] * 140.0 / 255.0 + 1.5) << "channel " << c;
    // The shadow darkens towards the edge; the edge line lies on the last pixel before beat 0.
    EXPECT_LT (image.getPixelAt (x0 - 2, y).getBrightness (), image.getPixelAt (x0 - depth - 4, y).getBrightness ());
    EXPECT_NE (image.getPixelAt (x0 - 1, y), image.getPixelAt (x0 - 2, y));
    // The keys column keeps its own look: the band covers only the note area.
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    EXPECT_EQ (paintOnce ().getPixelAt (keys / 2, y), image.getPixelAt (keys / 2, y));
    settings.viewBeforeBarOne = kept;
}

// Two of the roll's modals open at once, the later one in the stack opened first: where they
// overlap, the roll shows the later one.
TEST_F (PipelineFixture, ModalsOpenTogetherPaintInTheirStackingOrder)
{
    struct Modal
    {
        const char* name;
        std::function<void (bool)> show;
        std::function<juce::Rectangle<float> ()> frame; // as its last paint left it
    };
    const Modal preferences{"User Preferences", [this] (bool on) { roll.panels.preferencesOpen = on; },
                            [this] { return roll.preferences.layout.frame; }};
    // As the Options menu's "Camera Settings" opens it.
    const Modal camera{"Camera Settings", [this] (bool on) { roll.panels.cameraSettingsOpen = on; },
                       [this] { return roll.settingsModals.camera.frame; }};
    const Modal scan{"Scan Audio",
                     [this] (bool on)
                     {
                         if (on)
                             roll.scans.openScanDialogForFile ("/tmp/sung.wav");
                         else
                             finishScanAudioDialog (roll.pointerContext, roll.scans, false);
                     },
                     [this] { return roll.getLocalBounds ().toFloat (); }};
    const Modal defaults{"MPE Expression Defaults", [this] (bool on) { roll.menus.overlays.mpeDefaults = on; },
                         [this] { return roll.settingsModals.expressionDefaults.frame; }};
    const Modal recording{"MPE recording",
                          [this] (bool on)
                          {
                              if (on)
                                  roll.showMpeRecordModal ();
                              else
                                  roll.panels.mpeRecordModalOpen = false;
                          },
                          [this] { return roll.settingsModals.record.frame; }};
    const std::pair<const Modal*, const Modal*> stacks[] = {
        {&preferences, &camera}, {&camera, &scan}, {&defaults, &recording}};
    for (const auto& [under, over] : stacks)
    {
        SCOPED_TRACE (juce::String (under->name) + " under " + over->name);
        under->show (true);
        const auto alone = paintOnce ();
        const auto underFrame = under->frame ();
        under->show (false);
        over->show (true);
        paintOnce (); // a modal measures its height on its first paint and settles there
        const auto top = paintOnce ();
        const auto area = underFrame.getIntersection (over->frame ()).getSmallestIntegerContainer ().reduced (3);
        under->show (true);
        const auto both = paintOnce ();
        over->show (false);
        under->show (false);
        paintOnce ();

        const auto distance = [] (juce::Colour a, juce::Colour b)
        {
            return std::abs (a.getRed () - b.getRed ()) + std::abs (a.getGreen () - b.getGreen ())
                   + std::abs (a.getBlue () - b.getBlue ());
        };
        // Where the two modals alone look different, both together look like the later one.
        int telling = 0, later = 0;
        for (int y = area.getY (); y < area.getBottom (); ++y)
            for (int x = area.getX (); x < area.getRight (); ++x)
            {
                const auto a = alone.getPixelAt (x, y), t = top.getPixelAt (x, y), b = both.getPixelAt (x, y);
                if (distance (a, t) <= 24)
                    continue;
                ++telling;
                later += distance (b, t) < distance (b, a) ? 1 : 0;
            }
        ASSERT_GT (telling, 500) << "the two overlap in " << area.toString ();
        EXPECT_GE (later, telling * 95 / 100) << later << " of " << telling;
    }
}

// The stop line on the screen of a real window: nothing over the notes while the host stands
// still at its position, the dashes down the note area once it plays (the roll itself does not).
TEST (RollRealWindow, APlugInsStopLineShowsOnTheScreenOnlyWhileTheHostPlays)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    const test::FreshTheme theme;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    test::FakeRollHost host;
    host.playback = PlaybackMode::trigger;
    roll.setHost (&host);
    {
        const auto shown = screen.show (roll, {40, 40, 1100, 800});
        ASSERT_TRUE (screen.moveTo (juce::Point<int> (1270, 1010))); // out of the way of the column
        const auto& g = roll.getGeometry ();
        const float x = (float) g.beatToXInt (6.0);
        const auto area = g.noteArea ();
        // The column down the note area at the host's beat, as the screen shows it.
        const auto top = test::XScreen::screenPixel (roll, {x, area.getY () + 2.0f});
        const auto bottom = test::XScreen::screenPixel (roll, {x, area.getBottom () - 2.0f});
        int shots = 0;
        const auto column = [&]
        {
            roll.repaint ();
            screen.turn (250);
            const auto shot =
                screen.screenshot ("stop-line-column-" + juce::String (shots++), {top.x, top.y, 1, bottom.y - top.y});
            std::vector<juce::Colour> pixels;
            for (int y = 0; shot.image.isValid () && y < shot.image.getHeight (); ++y)
                pixels.push_back (shot.image.getPixelAt (0, y));
            return pixels;
        };
        const auto differing = [] (const std::vector<juce::Colour>& a, const std::vector<juce::Colour>& b)
        {
            int n = 0;
            for (size_t i = 0; i < a.size () && i < b.size (); ++i)
                n += a[i] != b[i] ? 1 : 0;
            return n;
        };
        const auto none = column ();
        ASSERT_GT (none.size (), 100u) << "the screen was read";
        host.hostBeats = 6.0;
        EXPECT_EQ (differing (none, column ()), 0) << "a host standing still draws nothing over the notes";
        host.hostPlaying = true;
        EXPECT_GT (differing (none, column ()), (int) none.size () / 3) << "the dashes while the host plays";
        host.hostPlaying = false;
        EXPECT_EQ (differing (none, column ()), 0) << "and they go when it stops";
    }
    roll.setHost (nullptr);
}

// The out-of-loop dim has its own stage between the scroll apron and the linked ghosts, even
// while it has no areas to dim and the loop marker's overlay does the dimming.
TEST_F (PipelineFixture, TheLoopDimStageComesBetweenTheApronAndTheLinkedGhosts)
{
    const auto report = roll.runPaintProbe (10, 10);
    juce::StringArray seen;
    for (int i = 1; i < report.size (); ++i)
        seen.add (labelOf (report[i]));
    const int dim = seen.indexOf ("loop dim (pre-dimmed grid)");
    ASSERT_GE (dim, 0) << seen.joinIntoString (", ");
    EXPECT_GT (dim, seen.indexOf ("drawScrollApron"));
    EXPECT_LT (dim, seen.indexOf ("drawLinkedGhostNotes"));
}

namespace
{
float brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    float most = 0.0f;
    for (int y = area.getY (); y < area.getBottom (); ++y)
        for (int x = area.getX (); x < area.getRight (); ++x)
            most = juce::jmax (most, image.getPixelAt (x, y).getBrightness ());
    return most;
}
} // namespace

// The Stamp's palette is painted in its place among the stages, so the banner of a bypassed
// plug-in, drawn later over the whole note area, dims it like everything else under it.
TEST_F (PipelineFixture, TheStampPaletteLiesUnderTheBypassBannerDrawnAfterIt)
{
    test::FakeRollHost host;
    roll.setHost (&host);
    roll.setTool (5, 0);
    paintOnce (); // the palette follows the tool
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    ASSERT_TRUE (palette->isVisible ());
    const auto area = palette->getBoundsInParent ()
                          .getIntersection (roll.getGeometry ().noteArea ().getSmallestIntegerContainer ())
                          .reduced (4);
    ASSERT_FALSE (area.isEmpty ());
    const auto open = roll.createComponentSnapshot (roll.getLocalBounds (), true, 1.0f);
    const float before = brightestIn (open, area);
    ASSERT_GT (before, 0.6f);

    host.bypassed = true;
    const auto covered = roll.createComponentSnapshot (roll.getLocalBounds (), true, 1.0f);
    // The palette's lightest text under the banner's 0xCC0A0A14 keeps about a fifth of its light.
    const float after = brightestIn (covered, area);
    EXPECT_LT (after, 0.35f) << "the palette's lightest pixel under the banner is " << after << ", without it "
                             << before;
    roll.setHost (nullptr);
}

// A modal opened and closed over the Stamp tool leaves the palette painted in its place: the
// bypass banner drawn after it still dims it.
TEST_F (PipelineFixture, AfterAModalClosesTheStampPaletteStillLiesUnderTheBypassBanner)
{
    test::FakeRollHost host;
    roll.setHost (&host);
    roll.setTool (5, 0);
    paintOnce ();
    auto* palette = roll.stampPalette.get ();
    ASSERT_NE (palette, nullptr);
    ASSERT_TRUE (palette->isVisible ());
    roll.panels.preferencesOpen = true;
    paintOnce ();
    roll.panels.preferencesOpen = false;
    paintOnce ();
    ASSERT_TRUE (palette->isVisible ());
    EXPECT_EQ (palette->getAlpha (), 0.0f) << "the roll's stage paints it, not its own turn as a child";
    const auto area = palette->getBoundsInParent ()
                          .getIntersection (roll.getGeometry ().noteArea ().getSmallestIntegerContainer ())
                          .reduced (4);
    ASSERT_FALSE (area.isEmpty ());
    const float before = brightestIn (roll.createComponentSnapshot (roll.getLocalBounds (), true, 1.0f), area);
    ASSERT_GT (before, 0.6f);
    host.bypassed = true;
    const float after = brightestIn (roll.createComponentSnapshot (roll.getLocalBounds (), true, 1.0f), area);
    EXPECT_LT (after, 0.35f) << "the palette's lightest pixel under the banner after a modal closed is " << after;
    roll.setHost (nullptr);
}

// The benchmark's own paint into its image counts as a paint, but neither as a full frame nor in
// the full frames' average: one whole-roll paint is one full frame.
TEST_F (PipelineFixture, TheBenchmarksOwnPaintAddsNoFullFrame)
{
    roll.benchSnapshot.sweepActive = true;
    roll.benchSnapshot.staleReference =
        juce::Image (juce::Image::ARGB, roll.getWidth (), roll.getHeight (), true, juce::SoftwareImageType ());
    paintOnce ();
    roll.benchSnapshot.sweepActive = false;
    EXPECT_EQ (roll.profile.paintCount, 2) << "the benchmark's paint is counted";
    EXPECT_EQ (roll.profile.fullFrameCount, 1);
}

// On the screen too: the Stamp's palette is bright while the plug-in plays and dims under the
// bypass banner like the notes around it.
TEST (RollRealWindow, TheStampPaletteDimsUnderTheBypassBannerOnTheScreen)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    const test::FreshTheme theme;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    test::FakeRollHost host;
    roll.setHost (&host);
    {
        const auto shown = screen.show (roll, {40, 40, 1100, 800});
        ASSERT_TRUE (screen.moveTo (juce::Point<int> (1270, 1010)));
        roll.setTool (5, 0);
        roll.repaint ();
        screen.turn (250);
        auto* palette = roll.stampPalette.get ();
        ASSERT_NE (palette, nullptr);
        ASSERT_TRUE (palette->isVisible ());
        const auto local = palette->getBoundsInParent ()
                               .getIntersection (roll.getGeometry ().noteArea ().getSmallestIntegerContainer ())
                               .reduced (4);
        ASSERT_FALSE (local.isEmpty ());
        // The palette's upper part: the banner's own bright text stands in the middle of the roll.
        const auto topLeft = test::XScreen::screenPixel (roll, local.getTopLeft ().toFloat ());
        const juce::Rectangle<int> area (topLeft.x, topLeft.y, local.getWidth (), local.getHeight () / 3);
        const auto bright = [&] (const juce::String& name)
        {
            roll.repaint ();
            screen.turn (250);
            const auto shot = screen.screenshot (name, area);
            return shot.image.isValid () ? brightestIn (shot.image, shot.image.getBounds ()) : -1.0f;
        };
        const float before = bright ("stamp-palette-playing");
        ASSERT_GT (before, 0.6f) << "the palette was read from the screen";
        host.bypassed = true;
        const float after = bright ("stamp-palette-bypassed");
        EXPECT_LT (after, 0.35f) << "the palette's lightest pixel on the screen under the banner";
        host.bypassed = false;

        // Once a modal has been open over it (the shortcuts overlay, from its key), the same.
        ASSERT_TRUE (screen.focus (roll));
        ASSERT_TRUE (screen.key ("slash"));
        screen.turn (250);
        ASSERT_TRUE (roll.panels.shortcutsOverlayOpen) << "the key opens the overlay";
        ASSERT_TRUE (screen.key ("Escape"));
        screen.turn (250);
        ASSERT_FALSE (roll.panels.shortcutsOverlayOpen) << "Escape closes it";
        ASSERT_GT (bright ("stamp-palette-after-modal"), 0.6f) << "the palette shows again";
        host.bypassed = true;
        const float afterModal = bright ("stamp-palette-bypassed-after-modal");
        EXPECT_LT (afterModal, 0.35f) << "under the banner after a modal closed";
        host.bypassed = false;
    }
    roll.setHost (nullptr);
}

// Reveal mode switched on from the keys in the real window, while playing with the playhead
// scrolled off to the left of the note area: nothing is revealed yet, so no note shows.
TEST (RollRealWindow, RevealWithThePlayheadLeftOfTheViewShowsNoNoteOnTheScreen)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    const test::FreshTheme theme;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    const int id = sequence.addNoteAt (60, 4.0, 2.0);
    roll.syncFromModel ();
    const auto shown = screen.show (roll, {40, 40, 1100, 800});
    const auto& g = roll.getGeometry ();
    roll.setView (2.0f, (float) (g.rowCount () - 72), juce::jmax (1.0f, 48.0f / g.pixelsPerBeat ()), 3.5f);
    ASSERT_TRUE (screen.focus (roll));
    ASSERT_TRUE (screen.moveTo (juce::Point<int> (1270, 1010))); // out of the way of the note
    ASSERT_TRUE (screen.key ("w"));
    ASSERT_TRUE (roll.rollView.revealMode) << "the key switches Reveal on";

    const juce::Point<float> centre (g.beatToX (5.0), g.pitchToY (60.0) + g.pixelsPerRow () / 2.0f);
    const auto pixel = [&]
    {
        roll.repaint ();
        screen.turn (250);
        return screen.pixel (test::XScreen::screenPixel (roll, centre));
    };
    const auto stopped = pixel ();
    roll.setPlaying (true);
    roll.rollView.displayPlayheadBeat = 1.0;
    ASSERT_LT (g.beatToX (1.0), g.noteArea ().getX ());
    const auto playing = pixel ();
    sequence.removeNote (id);
    roll.syncFromModel ();
    const auto empty = pixel ();
    roll.setPlaying (false);
    ASSERT_TRUE (stopped && playing && empty);
    const auto distance = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed () - b.getRed ()) + std::abs (a.getGreen () - b.getGreen ())
               + std::abs (a.getBlue () - b.getBlue ());
    };
    EXPECT_GT (distance (*stopped, *empty), 40) << "stopped, Reveal shows every note";
    EXPECT_LE (distance (*playing, *empty), 4)
        << "playing, nothing is revealed yet: " << playing->toString () << " over " << empty->toString ();
}
