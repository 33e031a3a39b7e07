/*
 * Checks tracing notes out of a scanned audio layer by dragging over the piano roll, from the
 * press to the committed note. The fixture scans a generated tone into a fake host; the tests then
 * send pointer events to a real roll and read back the stroke state, the notice, the sequence and
 * painted pixels. Tests on the fixture call addTone first, since a trace needs an analysed layer,
 * and turn tracing on before pressing. The two merge tests at the end need no roll or audio: they
 * feed hand-made pieces and curves straight to the functions that join and thin traced pitch
 * points.
 */
#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollScanPanel.h"
#include "gui/roll/pointer/RollScanTrace.h"
#include "scan/AudioLayerSet.h"
#include "scan/SpectralAnalysis.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/PoolGate.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace quirkstave;

namespace
{
// A layer of E4 (329.63 Hz) for two seconds, made by sox and analysed by the layer's own analyser:
// at 120 BPM it covers beats 0 to 4.
struct ScanTraceFixture : test::RollFixture
{
    // A fresh UUID per fixture keeps tests that run at the same time from sharing, or deleting,
    // each other's audio file.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("qs-scan-trace-" + juce::Uuid ().toString ());
    test::FakeRollHost host;
    test::PointerDriver pointer{roll};

    ScanTraceFixture ()
    {
        folder.createDirectory ();
        roll.setHost (&host);
        roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
        // The settings object is a process-wide singleton, so the tab is set for each test rather
        // than left to whatever ran before.
        AppSettings::instance ().scanPanelTab = 0;
    }
    ~ScanTraceFixture () override
    {
        // The scan is cleared while the host is still attached and the wav still exists. The roll
        // belongs to the base class and so outlives the host member, which is why it must let go
        // of the host pointer before this destructor ends.
        roll.scans.clearActiveScan ();
        roll.setHost (nullptr);
        folder.deleteRecursively ();
    }
    // Returns void because the ASSERT macros require it. On success the layer is analysed, the
    // brush tool is chosen and the roll has been painted once.
    void addTone ()
    {
        const auto file = folder.getChildFile ("e4.wav");
        juce::ChildProcess sox;
        ASSERT_TRUE (sox.start (juce::StringArray{"sox", "-n", "-r", "22050", "-c", "1", "-b", "16",
                                                  file.getFullPathName (), "synth", "2", "sine", "329.63"}));
        sox.waitForProcessToFinish (30000);
        ASSERT_TRUE (file.existsAsFile ());
        ASSERT_TRUE (roll.scans.addScanLayer (file.getFullPathName (), 120.0, 0.0, {}, 0, false, false, 0.0, 0, 1));
        auto* layer = host.layers.activeLayer ();
        ASSERT_NE (layer, nullptr);
        // Loading and analysis finish in the background, so the message loop is pumped in 10 ms
        // slices, for about 20 seconds at most. Both conditions count: the loader can be idle
        // before there is an image to trace.
        for (int i = 0; i < 2000 && (layer->analyzer->isLoading () || spectralImageOf (roll.scans) == nullptr); ++i)
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
        ASSERT_NE (spectralImageOf (roll.scans), nullptr);
        roll.setTool (4, 0);
        paintOnce ();
    }
    // Clicks the panel's own hit rectangle instead of setting the flag, so the route from the
    // click to the flag is tested too.
    void switchTrace ()
    {
        const auto r = scanPanelState (roll.scans).hits.trace;
        ASSERT_FALSE (r.isEmpty ());
        pointer.press (r.getCentre ());
        pointer.release (r.getCentre ());
        paintOnce ();
        ASSERT_TRUE (scanPanelState (roll.scans).traceOn);
    }
    juce::Point<float> at (double beat, double pitch) const
    {
        const auto& g = roll.getGeometry ();
        // Half a row is added so that a whole pitch lands in the middle of its row, not on the
        // border with its neighbour.
        return {g.beatToX (beat), g.pitchToY (pitch) + g.pixelsPerRow () * 0.5f};
    }
    bool tracing () { return scanTraceStroke (roll.scans).active; }
};
} // namespace

TEST_F (ScanTraceFixture, ABrushTraceAlongTheScannedToneBecomesOneSelectedNoteAsOneUndoStep)
{
    addTone ();
    switchTrace ();
    const auto image = spectralImageOf (roll.scans);
    ASSERT_GT (image->endBeat, 3.5);
    // Counted after the setup, so that only what the trace itself pushes shows up in the
    // difference.
    const auto undos = sequence.getUndoPushCount ();
    // Drawn a little off the tone, and on past the layer's end, where the path has no frames left.
    pointer.press (at (0.5, 64.3));
    EXPECT_TRUE (tracing ());
    EXPECT_FALSE (roll.gestures.brush.active) << "a trace, not a stroke";
    pointer.dragAlong (at (3.5, 64.3), 16);
    pointer.dragAlong (at (6.0, 64.3), 4);
    ASSERT_FALSE (scanTraceStroke (roll.scans).traced.empty ());
    // Merged before the release, while the stroke still holds its pieces; the committed note is
    // compared with this copy below.
    const auto merged = mergeTracedNotes (scanTraceStroke (roll.scans).traced);
    EXPECT_EQ (merged.pitch, 64) << "the layer's peak, not the drawn pitch";
    EXPECT_LE (merged.start + merged.length, image->endBeat + 1e-9) << "nothing traced off the layer";

    // The pending notes glow in the accent colour over the tone's row.
    const auto frame = paintOnce ();
    test::writePng (frame, "scan-trace-pending");
    const auto accent = Theme::get ().accent ();
    const auto lit = frame.getPixelAt ((int) at (2.0, 64.0).x, (int) at (2.0, 64.0).y);
    EXPECT_LT (std::abs (lit.getHue () - accent.getHue ()), 0.06f);
    // Hue alone says little about a nearly black pixel, so the brightness must show that something
    // is really lit there.
    EXPECT_GT (lit.getBrightness (), 0.5f);

    pointer.release ();
    EXPECT_FALSE (tracing ());
    ASSERT_EQ (sequence.getNoteCount (), 1);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    const auto note = sequence.getNotesCopy ().front ();
    EXPECT_EQ (note.nn, 64);
    // "Trace quantize" 0.22 pulls the ends a fifth of the way to the grid.
    const double s0 = merged.start, e0 = merged.start + merged.length;
    // Read from the panel rather than typed in as 0.22, so that the comparisons to 1e-9 use
    // exactly the stored value.
    const double u = scanPanelState (roll.scans).traceQuantize;
    EXPECT_FLOAT_EQ (u, 0.22f);
    const double start = s0 + (roll.snapBeatToGrid (s0, false) - s0) * u;
    EXPECT_NEAR (note.start, start, 1e-9);
    // Each end is pulled on its own and the length is what lies between them. With grid lines at
    // 0.5 and 4, for example, a trace from 0.45 to 3.9 would become 0.461 to 3.922, a length of
    // 3.461.
    EXPECT_NEAR (note.len, e0 + (roll.snapBeatToGrid (e0, false) - e0) * u - start, 1e-9);
    EXPECT_EQ (roll.rollView.selectedNoteIds, std::set<int>{note.id});
    EXPECT_EQ (roll.rollView.focusedNoteId, note.id);
    test::writePng (paintOnce (), "scan-trace-committed");
    sequence.undo ();
    EXPECT_EQ (sequence.getNoteCount (), 0) << "one step takes the trace back";
}

TEST_F (ScanTraceFixture, OffTheLayerWithCtrlOrWithTraceOffTheBrushDoesNotTrace)
{
    addTone ();
    struct Case
    {
        const char* what;
        bool traceOn;
        double beat;
        juce::ModifierKeys mods;
        bool stroke;
    };
    // Each row changes one thing that would otherwise allow a trace. The first two must fall back
    // to an ordinary brush stroke, while Ctrl must start neither. Beat 6 is past the layer, which
    // ends near beat 4.
    for (const auto& c : {Case{"TRACE off", false, 1.0, {}, true}, Case{"past the layer", true, 6.0, {}, true},
                          Case{"Ctrl: box select", true, 1.0, juce::ModifierKeys::ctrlModifier, false}})
    {
        scanPanelState (roll.scans).traceOn = c.traceOn;
        pointer.press (at (c.beat, 64.0), c.mods);
        pointer.dragAlong (at (c.beat + 1.0, 64.0), 6);
        EXPECT_FALSE (tracing ()) << c.what;
        EXPECT_EQ (roll.gestures.brush.active, c.stroke) << c.what;
        pointer.release ();
        // An ordinary stroke may leave notes behind, so the next row starts from an empty
        // sequence.
        sequence.clear ();
    }
}

TEST_F (ScanTraceFixture, ANewScanDuringTheTraceDropsItWithANotice)
{
    addTone ();
    switchTrace ();
    const auto undos = sequence.getUndoPushCount ();
    pointer.press (at (0.5, 64.0));
    pointer.dragAlong (at (2.0, 64.0), 8);
    ASSERT_TRUE (tracing ());
    roll.scans.clearActiveScan ();
    // The scan went away in mid-drag; the checks come after one more move, and the release that
    // follows must commit nothing and push no undo step.
    pointer.dragAlong (at (3.0, 64.0), 2);
    EXPECT_FALSE (tracing ());
    EXPECT_EQ (roll.rollView.notice.title, "Scan changed");
    EXPECT_EQ (roll.rollView.notice.detail, "Trace again over the new scan");
    pointer.release ();
    EXPECT_EQ (sequence.getNoteCount (), 0);
    EXPECT_EQ (sequence.getUndoPushCount (), undos);
}

TEST_F (ScanTraceFixture, ARescanTracesThePictureOnScreenUntilTheNewPictureIsThere)
{
    addTone ();
    switchTrace ();
    auto& analyzer = *host.layers.activeLayer ()->analyzer;
    // Kept as a number because the analyser's generation moves on with the rescan; analysis and
    // picture are both measured against it.
    const int shown = analyzer.generation ();
    // Every helper of the pool held once the rescan's decode has gone ahead of them, so its
    // analysis lands while its picture waits.
    test::PoolGate gate;
    if (! gate.rescanWithThePictureHeld (analyzer))
        GTEST_SKIP () << "a pool without helpers runs its jobs at once";
    ASSERT_EQ (analyzer.generation (), shown + 1);
    ASSERT_EQ (analyzer.colourImage ()->generation, shown) << "the new picture is held back";
    ASSERT_NE (spectralImageOf (roll.scans), nullptr);
    EXPECT_EQ (spectralImageOf (roll.scans)->generation, shown) << "the analysis the picture shows, not the newer one";

    pointer.press (at (0.5, 64.0));
    ASSERT_TRUE (tracing ());
    // The stroke holds the image it started on, which gives later moves something to compare with
    // the one on screen.
    EXPECT_EQ (scanTraceStroke (roll.scans).image->generation, shown);
    // Lets the held helpers go, so the new picture can be made; the loop below waits until its
    // generation differs from the old one.
    gate.open = true;
    for (int i = 0; i < 2000 && analyzer.colourImage ()->generation == shown; ++i)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    ASSERT_EQ (analyzer.colourImage ()->generation, shown + 1);
    pointer.dragAlong (at (2.0, 64.0), 4);
    EXPECT_FALSE (tracing ()) << "the picture changed under the trace";
    EXPECT_EQ (roll.rollView.notice.title, "Scan changed");
    pointer.release ();
    EXPECT_EQ (sequence.getNoteCount (), 0);
}

// With TRACE on, a press on empty roll space over the layer in the selection path traces too.
TEST_F (ScanTraceFixture, ASelectPressOnEmptySpaceOverTheLayerTraces)
{
    addTone ();
    switchTrace ();
    roll.setTool (2, 0);
    paintOnce ();
    // Nothing has put a note in the sequence yet, so this spot is empty roll and the press cannot
    // grab a note.
    pointer.press (at (1.0, 64.0));
    pointer.dragAlong (at (2.0, 64.0), 6);
    EXPECT_TRUE (tracing ()) << "the Select tool's empty-space press over the layer started no trace";
    pointer.release ();
}

// A trace's press runs the roll's timer at 30 ms while it is drawn.
TEST_F (ScanTraceFixture, ATraceRunsTheRollsTimerAtThirtyMilliseconds)
{
    addTone ();
    switchTrace ();
    pointer.press (at (1.0, 64.0));
    ASSERT_TRUE (tracing ());
    // A JUCE timer that is not running reports an interval of 0, so this also proves that it has
    // been started.
    EXPECT_EQ (roll.getTimerInterval (), 30);
    pointer.release (at (1.0, 64.0));
}

TEST (ScanTraceMerge, PiecesBecomeOneNoteAtTheFirstPiecesPitch)
{
    using P = scan::TracedNote::Point;
    scan::TracedNote late, early;
    late.pitch = 60, late.start = 1.0, late.length = 1.0, late.velocity = 90, late.level = 0.5;
    late.points = {P{0.0, 0.0}, P{1.0, 0.5, true, -0.1, 0.1, 0.1, 0.1}};
    early.pitch = 62, early.start = 0.5, early.length = 1.0, early.velocity = 70, early.level = 0.05;
    early.points = {P{0.0, 0.0}, P{1.0, -0.25}};
    // The later piece is passed first, so the result shows that the start time picks the leading
    // piece, not the list order. Velocity and level come from that piece too, though the other one
    // is louder.
    const auto m = mergeTracedNotes ({late, early});
    EXPECT_EQ (m.pitch, 62);
    EXPECT_DOUBLE_EQ (m.start, 0.5);
    EXPECT_DOUBLE_EQ (m.length, 1.5);
    EXPECT_EQ (m.velocity, 70);
    EXPECT_DOUBLE_EQ (m.level, 0.05);
    // Overlapping in time, the pieces' points interleave; none keeps handles.
    struct Want
    {
        double t, offset;
    };
    // Times are rescaled to the merged span of 0.5 to 2.0 and offsets re-based on pitch 62. The
    // later piece's first point, at beat 1.0 and pitch 60, becomes t = 0.5 / 1.5 = 1/3 with offset
    // -2; its last, at beat 2.0 and pitch 60.5, becomes t = 1 with offset -1.5.
    const std::vector<Want> want{{0.0, 0.0}, {1.0 / 3.0, -2.0}, {2.0 / 3.0, -0.25}, {1.0, -1.5}};
    ASSERT_EQ (m.points.size (), want.size ());
    for (size_t i = 0; i < want.size (); ++i)
    {
        EXPECT_NEAR (m.points[i].t, want[i].t, 1e-12) << i;
        EXPECT_NEAR (m.points[i].offset, want[i].offset, 1e-12) << i;
        EXPECT_FALSE (m.points[i].handles) << i;
    }
    // No pieces at all is valid input and gives a note without points.
    EXPECT_TRUE (mergeTracedNotes ({}).points.empty ());
}

TEST (ScanTraceMerge, SmoothingDropsOnlyPointsNearTheLine)
{
    auto curve = [] (std::initializer_list<std::pair<double, double>> pts)
    {
        PitchCurve c;
        for (const auto& [t, p] : pts)
        {
            PitchPoint q;
            q.t = t, q.p = p;
            c.push_back (q);
        }
        return c;
    };
    struct Case
    {
        const char* what;
        PitchCurve in;
        double smoothing;
        std::vector<double> keptT;
    };
    // The distance allowed from the line is twice the smoothing: 0.18 for 0.09, so a bump of 0.3
    // stays and one of 0.1 goes. The end points survive in every row, even with a smoothing of
    // 0.5.
    for (const auto& c :
         {Case{"a straight run keeps its ends", curve ({{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {1, 1}}), 0.09, {0, 1}},
          Case{"a bump of 0.3 outlives 2 x 0.09", curve ({{0, 0}, {0.5, 0.3}, {1, 0}}), 0.09, {0, 0.5, 1}},
          Case{"a bump of 0.1 does not", curve ({{0, 0}, {0.5, 0.1}, {1, 0}}), 0.09, {0, 1}},
          Case{"two points stay", curve ({{0, 0}, {1, 0}}), 0.5, {0, 1}}})
    {
        // Thinning works in place, so it gets a copy of the constant row.
        auto points = c.in;
        thinTracedPitchPoints (points, c.smoothing);
        std::vector<double> ts;
        for (const auto& p : points)
            ts.push_back (p.t);
        // Exact equality is fine here, because points are kept or dropped but their times are not
        // recomputed.
        EXPECT_EQ (ts, c.keptT) << c.what;
    }
}
