/*
 * Tests the video window against a small host that supplies the roll marker and tempo and records
 * seeks, stores, closes and notices. The tests call syncStep with a beat to move the video, and a
 * seek from the window changes the host's marker, which the following step passes back in.
 * Opening, seeking, reading audio and writing trace files finish later, so the tests pump the
 * message loop until a condition holds before they check. A global environment keeps JUCE's GUI
 * alive around the tests, and those that use the real pointer are skipped without an X server.
 */
#include "../../video/VideoFixtures.h"
#include "gui/hosting/PendingJobs.h"
#include "gui/video/VideoWindow.h"
#include "tests/gui/kit/UiTestSupport.h"
#include "tests/support/Snapshots.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

namespace quirkstave
{
namespace
{

class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp () override
    {
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI> ();
        // Without a window manager (Xvfb) some window properties fail with BadAtom, which Xlib's
        // default handler turns into an exit; a desktop's window manager defines them.
        test::makeXErrorsLenient ();
    }
    // JUCE is shut down here, while the program is still running normally, and not left to the
    // destruction of static objects.
    void TearDown () override { gui.reset (); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
// Registered during static initialisation, which is before the tests are run, as googletest
// requires. Googletest takes ownership of the object, so nothing here deletes it.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new GuiEnvironment ());

using test::pumpUntil;

// The callbacks capture this object's address, so a Host has to be declared before the window that
// uses it and must not be moved afterwards.
struct Host
{
    double marker = 0.0, tempo = 120.0;
    int stores = 0, closes = 0;
    juce::StringArray notices;
    std::vector<double> seeks;

    VideoWindow::HostCallbacks callbacks ()
    {
        VideoWindow::HostCallbacks h;
        h.rollMarkerBeat = [this] { return marker; };
        h.tempoBpm = [this] { return tempo; };
        // Besides recording the seek this moves the marker, as a real roll would, so the next
        // syncStep with host.marker follows it.
        h.seekRoll = [this] (double beat)
        {
            seeks.push_back (beat);
            marker = beat;
        };
        h.storeRememberedVideo = [this] { ++stores; };
        h.closeWindow = [this] { ++closes; };
        // The two lines are fixed so that the trace test can find them in the header of the
        // exported file.
        h.diagnosticLines = [] { return juce::StringArray ({"system line one", "system line two"}); };
        h.showNotice = [this] (const juce::String& text) { notices.add (text); };
        return h;
    }
};

juce::Image snapshot (VideoWindow& w, const juce::String& name)
{
    // Only the content is drawn, without the window's frame, and at scale 1.0, so a pixel's place
    // in the image equals its place in the component.
    auto image = w.content->createComponentSnapshot (w.content->getLocalBounds (), true, 1.0f);
    test::writePng (image, name);
    return image;
}

// Converts video luma, where 16 is black and 235 white, to a grey of 0 to 255. A luma of 60 gives
// 44 * 255 / 219 = 51.2, so 51.
int grey (int y)
{
    return juce::jlimit (0, 255, juce::roundToInt ((y - 16) * 255.0 / 219.0));
}

TEST (VideoWindowTexts, TimecodesRatesAndFileNames)
{
    // 3725.042 seconds are 1 hour, 2 minutes and 5.042 seconds. Hours do not wrap at 24, so 90000
    // seconds read 25:00:00.000.
    const std::pair<double, const char*> codes[] = {
        {3725.042, "01:02:05.042"}, {90000.0, "25:00:00.000"}, {0.0, "00:00:00.000"}};
    for (const auto& [t, text] : codes)
        EXPECT_EQ (videoTimecode (t), text);
    // A whole rate is shown without decimals, any of the broken rates here with three: 30000 /
    // 1001 is 29.970.
    EXPECT_EQ (fpsText (25.0), "25 fps");
    EXPECT_EQ (fpsText (30000.0 / 1001.0), "29.970 fps");
    EXPECT_EQ (fpsText (23.976), "23.976 fps");
    // A remembered path may come from another system, so the backslash has to count as a separator
    // on this platform too.
    EXPECT_EQ (videoFileName ("C:\\clips\\take 3.mov"), "take 3.mov");
    EXPECT_EQ (videoFileName ("/home/a/clip.mp4"), "clip.mp4");
}

TEST (VideoWindowMarkers, AddSortRemoveAndPersist)
{
    Host host;
    VideoWindow w ({}, host.callbacks ());
    for (const double t : {3.0, 1.0, 2.0})
        w.addMarker (t, {});
    ASSERT_EQ (w.video.markers.size (), 3u);
    // Labels are given in the order of adding and stay with their marker through the sort: 3.0 was
    // added first and remains M1 at the end of the list.
    const std::pair<double, const char*> expected[] = {{1.0, "M2"}, {2.0, "M3"}, {3.0, "M1"}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (w.video.markers[i].t, expected[i].first);
        EXPECT_EQ (w.video.markers[i].label, expected[i].second);
    }
    EXPECT_FALSE (w.removeMarker (-1));
    EXPECT_FALSE (w.removeMarker (3));
    EXPECT_TRUE (w.removeMarker (0));
    // A time before the start is clamped to 0. Two markers are left at this point, so the new one
    // gets the number 3, which the marker at 2.0 already has.
    w.addMarker (-4.0, {});
    EXPECT_EQ (w.video.markers.front ().t, 0.0);
    EXPECT_EQ (w.video.markers.front ().label, "M3") << "labels may repeat";
    // Three additions, one removal and one more addition make five stores; the two refused
    // removals stored nothing.
    EXPECT_EQ (host.stores, 5);
    // While this is set the list still changes but the host is not asked to store it.
    w.suppressPersist = true;
    w.addMarker (5.0, "cue");
    EXPECT_EQ (host.stores, 5);
}

TEST (VideoWindowLayout, BottomBarRowsFollowTheWidth)
{
    Host host;
    VideoWindow w ({}, host.callbacks ());
    auto& c = *w.content;
    // 957 is the widest size that still needs two rows; one pixel more puts the controls in a
    // single row. In two rows a button is 26 high and the second row starts 30 below the first,
    // which leaves a gap of 4.
    c.setSize (957, 520);
    EXPECT_EQ (c.mark.getHeight (), 26);
    EXPECT_EQ (c.alignEarlier.getY (), c.mark.getY () + 30) << "two rows";
    EXPECT_EQ (c.alignEarlier.getX (), 6);
    c.setSize (958, 520);
    EXPECT_EQ (c.mark.getHeight (), 32);
    EXPECT_EQ (c.alignEarlier.getY (), c.mark.getY ());
    EXPECT_GT (c.alignEarlier.getX (), c.mark.getRight ());
    c.setSize (600, 520);
    // The info area is either dropped or at least 120 wide, never squeezed below that.
    EXPECT_TRUE (c.infoArea.isEmpty () || c.infoArea.getWidth () >= 120);
    EXPECT_EQ (c.frameRate.label, "fps ?");
}

TEST (VideoWindowPlayback, ShowsTheBeatsFrameAndTracesTheSteps)
{
    const auto file = test::numberedFrames ();
    ASSERT_TRUE (file.existsAsFile ());
    Host host;
    VideoWindow w ({}, host.callbacks ());
    auto& c = *w.content;
    auto empty = snapshot (w, "video-window-empty");
    EXPECT_EQ (c.stateText, "NO VIDEO");
    EXPECT_EQ (empty.getPixelAt (4, 200), juce::Colour (0xff0a0e1a));

    // An empty string means that opening has started without an error. The stream's details and
    // the waveform arrive later, hence the waits below.
    ASSERT_EQ (w.openPlayer (file.getFullPathName ()), "");
    EXPECT_EQ (w.getName (), "numbered25.mp4 - Quirkstave");
    EXPECT_NEAR (w.video.fps, 25.0, 1e-9);
    // The file's first frame carries the time 0.08. Times in the window count from there, so the
    // engine's frame times below are 0.08 higher.
    EXPECT_NEAR (w.video.timeOffset, 0.08, 1e-9);
    EXPECT_EQ (c.frameRate.label, "25 fps");
    ASSERT_TRUE (pumpUntil ([&] { return c.player.metadataReady.load (); }));
    // The waveform ends in peaks or in an error text, and waiting for either keeps the test from
    // running into the timeout. For this file it is the error.
    ASSERT_TRUE (pumpUntil ([&] { return ! c.wavePeaks.empty () || c.waveError.isNotEmpty (); }));
    EXPECT_TRUE (c.waveError.startsWith ("audio output type refused")) << c.waveError;

    w.toggleSyncTrace (true);
    // 120 bpm: beat 0.96 is 0.48 s, frame 12 of the video.
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            w.syncStep (0.96, false);
            return std::abs (c.player.engine->shownFrameTime () - (0.08 + 12 / 25.0)) < 1e-6;
        }));
    // The display refresh takes the sought frame, scaled on the decode thread to the picture's size.
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            c.displayRefresh ();
            return c.player.shownWidth == c.player.surfaceWidth && c.player.shownWidth > 64;
        }));
    c.updateReadout ();
    EXPECT_EQ (c.frameText, "f 12");
    EXPECT_EQ (c.timecodeText, "00:00:00.480");
    const auto image = snapshot (w, "video-window-frame-12");
    const auto centre = c.surfaceArea.getCentre ();
    // The test clip's frames have a luma of five times their number, so frame 12 has 60 and should
    // appear as grey 51, give or take the rounding of coding and scaling.
    EXPECT_NEAR (image.getPixelAt (centre.x, centre.y).getRed (), grey (5 * 12), 8)
        << c.frame.getPixelAt (c.player.shownWidth / 2, c.player.shownHeight / 2).toString () << " "
        << c.player.shownWidth << "x" << c.player.shownHeight << " " << c.surfaceArea.toString ();

    // Stepping moves the roll marker one frame on; the next step shows that frame.
    c.stepFrame (1);
    ASSERT_EQ (host.seeks.size (), 1u);
    // One frame at 25 fps is 0.04 s, so the target is 0.48 + 0.04 = 0.52 s, which is beat 1.04 at
    // 120 bpm.
    EXPECT_NEAR (host.seeks[0], w.videoTimeToBeat (0.52), 1e-9);
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            w.syncStep (host.marker, false);
            return std::abs (c.player.engine->shownFrameTime () - (0.08 + 13 / 25.0)) < 1e-6;
        }));

    // Before the start the video parks on its first frame and says so.
    w.video.anchorBeat = 4.0;
    w.requestResync ();
    w.syncStep (0.0, false);
    EXPECT_EQ (w.edge, 1);
    ASSERT_TRUE (pumpUntil ([&] { return ! c.player.engine->isSeeking (); }));
    c.updateReadout ();
    EXPECT_EQ (c.stateText, "BEFORE START");
    EXPECT_NEAR (c.player.engine->shownFrameTime (), 0.08, 1e-6) << "parked on the first frame";

    // More steps than the trace can hold: it keeps 8192 records, and the exported file must have
    // that many rows.
    for (int i = 0; i < 10000; ++i)
        w.holdStep ();
    w.exportSyncTrace ();
    ASSERT_TRUE (host.notices.size () >= 2);
    // The notice names the file after the arrow; the text in front is cut off to get the path.
    const auto path =
        host.notices[host.notices.size () - 1].fromFirstOccurrenceOf ("Video sync trace -> ", false, false);
    w.exportSyncTrace ();
    const auto second =
        host.notices[host.notices.size () - 1].fromFirstOccurrenceOf ("Video sync trace -> ", false, false);
    EXPECT_NE (second, path) << "two exports within a second get two files";
    EXPECT_TRUE (path.contains ("video_sync_trace_")) << path;
    // The files are written in the background. Reading or deleting them before the count of
    // pending jobs is back at 0 could meet a file that is not finished.
    ASSERT_TRUE (pumpUntil ([] { return pendingVideoJobs ().load () == 0; }));
    juce::File (second).deleteFile ();
    const auto script = juce::File::createTempFile (".py");
    // An independent CSV reader checks the file. It prints the record count from the header, a
    // host line from near the header's end, the number of rows and columns, and a few cells. The
    // column titles are a row too, hence the minus 1.
    script.replaceWithText (R"(import csv, sys
lines = open(sys.argv[1], newline='').read().split('\n')
header = [l for l in lines if l.startswith('# ')]
rows = list(csv.reader([l for l in lines if l and not l.startswith('#')]))
print(header[1])
print(header[-5])
print(len(rows) - 1, len(rows[0]), rows[1][3], rows[-1][3], rows[-1][42])
)");
    // The script opens the file with newline='', which leaves carriage returns in the lines, so
    // they are removed before the comparison.
    const auto out =
        test::runForOutput ({"/usr/bin/python3", script.getFullPathName (), path}).trim ().replace ("\r", "");
    script.deleteFile ();
    EXPECT_EQ (out, "# records 8192 of 8192\n# system line two\n8192 49 4 4 -1.000") << out;
    juce::File (path).deleteFile ();
}

TEST (VideoWindowPlayback, AnEngineErrorShowsItsTextOnce)
{
    Host host;
    VideoWindow w ({}, host.callbacks ());
    auto& c = *w.content;
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-clip.mp4");
    // A missing file is not reported here: opening still returns an empty string, and the engine
    // raises its error flag later.
    ASSERT_EQ (w.openPlayer (missing.getFullPathName ()), "");
    ASSERT_TRUE (pumpUntil ([&] { return c.player.errorFlag.load (); }));
    w.syncStep (0.0, false);
    EXPECT_EQ (c.statusText, "The file could not be read.");
    EXPECT_EQ (c.stateText, "FAILED");
    // A marker text put in by hand. If the second step reported the same error again, it would be
    // overwritten.
    c.statusText = "kept";
    w.syncStep (0.0, false);
    EXPECT_EQ (c.statusText, "kept") << "a text set elsewhere stays";
    snapshot (w, "video-window-failed");
    // The window does not close itself; it asks the host, which is counted here.
    w.closeButtonPressed ();
    EXPECT_EQ (host.closes, 1);
}

// The real pointer and keyboard under the X server: MARK, the step keys and a strip scrub.
TEST (VideoWindowScreen, XdotoolMarksStepsAndScrubs)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    const auto file = test::numberedFrames ();
    ASSERT_TRUE (file.existsAsFile ());
    Host host;
    VideoWindow::RememberedVideo remembered;
    remembered.onTop = false;
    VideoWindow w (remembered, host.callbacks ());
    w.setTopLeftPosition (60, 60);
    w.toFront (true);
    auto& c = *w.content;
    ASSERT_EQ (w.openPlayer (file.getFullPathName ()), "");
    // The duration is needed as well, because the scrub below turns a position in the strip into a
    // share of it.
    ASSERT_TRUE (pumpUntil ([&] { return c.player.metadataReady.load () && w.videoDuration () > 0.0; }));
    host.marker = 0.96; // frame 12
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            w.syncStep (host.marker, false);
            return ! c.player.engine->isSeeking () && std::abs (w.currentVideoTime () - 0.48) < 1e-6;
        }));
    // ASSERT leaves only this lambda when a step fails, so the checks that follow still run.
    const auto run = [&] (juce::Point<int> local, const test::Steps& steps)
    { ASSERT_TRUE (screen.at (c, local.toFloat (), steps)); };
    run (c.mark.getBounds ().getCentre (), test::Steps ().click ());
    ASSERT_EQ (w.video.markers.size (), 1u);
    EXPECT_NEAR (w.video.markers[0].t, 0.48, 1e-6);
    EXPECT_EQ (w.video.markers[0].label, "M1");

    // The click gives the picture the keyboard focus and the pause lets it settle before the arrow
    // key is sent.
    run (c.videoArea.getCentre (), test::Steps ().click ().wait (200).key ("Right"));
    ASSERT_FALSE (host.seeks.empty ()) << "Right steps the roll marker";
    EXPECT_NEAR (host.seeks.back (), w.videoTimeToBeat (0.52), 1e-9);

    // A press in the strip scrubs: the roll marker goes to the time under the pointer.
    const auto strip = c.stripArea;
    // The time line is inset by 6 on either side, so its usable width is the strip's less 12, and
    // x is its middle.
    const int x = strip.getX () + 6 + (strip.getWidth () - 12) / 2;
    run ({x, strip.getBottom () - 5}, test::Steps ().click ());
    // The expected time is worked out from the whole pixel x and not taken as half the duration,
    // because the division above may round down. The multiplication by the duration comes first,
    // which keeps the sum in floating point.
    EXPECT_NEAR (host.seeks.back (),
                 w.videoTimeToBeat (w.videoDuration () * (x - strip.getX () - 6) / (strip.getWidth () - 12)), 1e-9);
    snapshot (w, "video-window-screen");
}

// The trace keys typed on the real keyboard: Ctrl+Shift+T turns the trace on (the notice says how
// to export), the steps fill it, Ctrl+Shift+E writes it to a new file in the trace folder.
TEST (VideoWindowScreen, TheTraceKeysTurnTheTraceOnAndExportIt)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    Host host;
    VideoWindow::RememberedVideo remembered;
    remembered.onTop = false;
    VideoWindow w (remembered, host.callbacks ());
    // createTempFile only makes up an unused name, so the folder itself has to be created before
    // the window is pointed at it.
    const auto folder = juce::File::createTempFile ("trace-folder");
    ASSERT_TRUE (folder.createDirectory ());
    w.traceFolder = folder;
    w.setTopLeftPosition (60, 60);
    w.toFront (true);
    auto& c = *w.content;
    // The export is tried before the trace is on, to get the notice about an empty trace. The
    // click first gives the window the focus for this and the later keys.
    ASSERT_TRUE (
        screen.at (c, c.videoArea.getCentre ().toFloat (), test::Steps ().click ().wait (200).key ("ctrl+shift+e")));
    screen.turn (200);
    ASSERT_FALSE (host.notices.isEmpty ());
    EXPECT_EQ (host.notices[host.notices.size () - 1], "Video sync trace is empty - turn it on first (Ctrl+Shift+T)");
    ASSERT_TRUE (screen.key ("ctrl+shift+t"));
    screen.turn (200);
    EXPECT_TRUE (w.trace.on);
    EXPECT_EQ (host.notices[host.notices.size () - 1],
               "Video sync trace ON - play the clip, then Ctrl+Shift+E in the video window to export");
    for (int i = 0; i < 3; ++i)
        w.syncStep (1.0, false); // not loaded: a not_loaded row each
    ASSERT_TRUE (screen.key ("ctrl+shift+e"));
    screen.turn (200);
    const auto last = host.notices[host.notices.size () - 1];
    ASSERT_TRUE (last.startsWith ("Video sync trace -> ")) << last;
    // The notice with the path comes before the background job has finished, so the file is read
    // after the pending jobs are done.
    ASSERT_TRUE (pumpUntil ([] { return pendingVideoJobs ().load () == 0; }));
    const juce::File file (last.fromFirstOccurrenceOf ("Video sync trace -> ", false, false));
    EXPECT_EQ (file.getParentDirectory (), folder);
    EXPECT_TRUE (file.getFileName ().startsWith ("video_sync_trace_"));
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString ());
    lines.removeEmptyStrings ();
    ASSERT_GE (lines.size (), 4);
    // Three steps without a loaded video gave three records; turning the trace on added none of
    // its own.
    EXPECT_EQ (lines[1], "# records 3 of 8192");
    EXPECT_TRUE (lines[lines.size () - 1].startsWith ("0.000000,")) << lines[lines.size () - 1];
    folder.deleteRecursively ();
}

} // namespace
} // namespace quirkstave
