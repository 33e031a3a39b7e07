/*
 * Takes the roll's audio-scan dialog from an opened file to the layer that Scan adds, and checks
 * the helpers behind it: the tempo guessed from a name, the time texts, the detail segments and
 * the waveform peaks. The dialog tests share a fixture whose open() waits for the peaks and then
 * paints, because the clicks aim at rectangles in the dialog's state that a paint lays out.
 * Choices made by clicks and drags collect in roll.scans and the dialog state, and a click on Scan
 * turns them into a layer in host.layers. Two more tests use a real window and pointer, and skip
 * when the machine has no screen for them.
 */
#include "appearance/Theme.h"
#include "gui/paint/LanePanelPainter.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollScanDialog.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/Snapshots.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace quirkstave;

namespace
{
// sox writes the fixtures, as an independent maker of audio files: its options, the file, the effects.
bool sox (const juce::String& options, const juce::File& file, const juce::String& effects)
{
    // The path is added whole, so spaces in it survive, while options and effects are split at
    // each space. No quote characters are given to addTokens, so a quoted argument with a space in
    // it would fall apart.
    juce::StringArray args{"sox"};
    args.addTokens (options, " ", "");
    args.add (file.getFullPathName ());
    args.addTokens (effects, " ", "");
    // A doubled space or an empty options string would otherwise reach sox as an empty argument,
    // which it would take for a file name.
    args.removeEmptyStrings ();
    juce::ChildProcess p;
    if (! p.start (args))
        return false;
    p.waitForProcessToFinish (30000);
    return p.getExitCode () == 0;
}

// Joins the base's roll to a host of its own. The host is a member of this derived struct and so
// dies before the base's roll, which is why the destructor takes it off the roll first.
struct ScanDialogFixture : test::RollFixture
{
    // The Uuid gives each test its own folder, so tests running side by side share no files and
    // the recursive delete at the end touches nothing else.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("qs-scan-dialog-" + juce::Uuid ().toString ());
    test::FakeRollHost host;
    test::PointerDriver pointer{roll};
    // Every tempo the dialog sends to the transport, in order. An empty list means that the
    // transport was left alone.
    std::vector<double> tempos;

    ScanDialogFixture ()
    {
        folder.createDirectory ();
        // Standalone is the default here; the plug-in test switches this over before it opens the
        // dialog, since the rows shown depend on it.
        host.plugin = false;
        // 100 differs from the tempos in the file names used below, 128 and 92, so the tempo of a
        // scan tells which of the two sources it came from.
        host.tempo = 100.0;
        roll.setHost (&host);
        roll.scans.setTransportTempo = [this] (double bpm) { tempos.push_back (bpm); };
    }
    ~ScanDialogFixture () override
    {
        // The layers live in host.layers, so they are cleared while the host is still attached,
        // and the folder goes last, once no layer refers to its files.
        roll.scans.clearActiveScan ();
        roll.setHost (nullptr);
        folder.deleteRecursively ();
    }
    // 1 s of silence, then 1 s of a 0.5 sine on the left and 0.8 on the right.
    juce::File twoSeconds (const juce::String& name)
    {
        // The name matters as much as the sound: the dialog reads its tempo from it. At 8000 Hz
        // the file has 16000 frames, and the first 8000 are silent.
        const auto f = folder.getChildFile (name);
        // EXPECT rather than ASSERT, because the fatal form returns without a value and so cannot
        // stand in a function that returns a file.
        EXPECT_TRUE (sox ("-n -r 8000 -c 2 -b 16", f, "synth 1 sine 300 sine 300 remix 1v0.5 2v0.8 pad 1@0"));
        return f;
    }
    ScanDialogState& state () { return scanDialogState (roll.scans); }
    void open (const juce::File& f)
    {
        // The order counts: the length that comes with the peaks sets the section, and the paint
        // after it lays out the areas the tests click.
        roll.openScanDialogForFile (f);
        waitForPeaks ();
        paintOnce (); // the hit areas
    }
    void waitForPeaks ()
    {
        // The result of the read arrives while the message loop turns, so the wait runs it in
        // slices of 5 ms. After 20 s it gives up without failing, and the checks of the calling
        // test have to notice.
        const auto until = juce::Time::getMillisecondCounter () + 20000;
        while (! state ().peaksIn () && juce::Time::getMillisecondCounter () < until)
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (5);
    }
    void click (juce::Rectangle<float> r)
    {
        // Press and release share one point, so the click never counts as a drag.
        pointer.press (r.getCentre ());
        pointer.release (r.getCentre ());
    }
};
} // namespace

// A number before "bpm" wins even when others stand earlier: "a 72 then 130bpm" gives 130. Such a
// number may go up to 300, while 301 is refused. A bare number must stand apart from letters, so
// "loop120" gives nothing though "beat_95_am" does, and it must look like a tempo: 99 passes, 09,
// 50 and 2024 do not. 0 means that no tempo was found.
TEST (ScanBpmFromName, TheTempoWrittenInAFileName)
{
    struct Case
    {
        const char* name;
        double bpm;
    };
    for (const auto& c :
         {Case{"Song_128bpm", 128.0}, Case{"loop 92 BPM take2", 92.0}, Case{"beat_95_am", 95.0}, Case{"loop120", 0.0},
          Case{"take 2024", 0.0}, Case{"drums 140.5", 140.5}, Case{"Mix 09 final", 0.0}, Case{"Mix 99 final", 99.0},
          Case{"vox 300 bpm", 300.0}, Case{"vox 301 bpm", 0.0}, Case{"take 50", 0.0}, Case{"90s 120 bpm", 120.0},
          Case{"a 72 then 130bpm", 130.0}, Case{"", 0.0}})
        EXPECT_DOUBLE_EQ (guessBpmFromName (c.name), c.bpm) << c.name;
}

TEST (ScanDialogTexts, TimesAndDetailSegments)
{
    // 65.3 s is one minute and 5.3 s, with the seconds padded to two digits. Negative times are
    // held at zero, and 600.04 rounds to a tenth.
    EXPECT_EQ (formatScanTime (65.3), "1:05.3");
    EXPECT_EQ (formatScanTime (5.0), "0:05.0");
    EXPECT_EQ (formatScanTime (-2.0), "0:00.0");
    EXPECT_EQ (formatScanTime (600.04), "10:00.0");
    // The segments do not follow the ids: id 4 comes first, ids 0 to 3 move one place along, and 5
    // stays last. Both directions are checked, so that a click on a segment and the segment shown
    // for a stored id keep agreeing.
    const int ids[] = {4, 0, 1, 2, 3, 5};
    for (int s = 0; s < 6; ++s)
    {
        EXPECT_EQ (scanDetailIdOfSegment (s), ids[s]);
        EXPECT_EQ (scanSegmentOfDetailId (ids[s]), s);
    }
    EXPECT_EQ (scanSegmentOfDetailId (9), 0) << "an id outside 0..5 shows as the first segment";
    EXPECT_EQ (scanDetailHint (5), "Full mixes - softens moving pitch");
    EXPECT_EQ (scanDetailHint (4), "Voice, whistle, leads - sharpest motion");
}

TEST (ScanDialogPeaks, TheLoudestSampleOfEachStretchOverAllChannels)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // createTempFile picks an unused name without creating anything, so the same path can be made
    // into a directory.
    const auto dir = juce::File::createTempFile ("peaks");
    dir.createDirectory ();
    const auto f = dir.getChildFile ("two.wav");
    ASSERT_TRUE (sox ("-n -r 8000 -c 2 -b 16", f, "synth 1 sine 300 sine 300 remix 1v0.5 2v0.8 pad 1@0"));
    const auto w = readScanWaveformPeaks (f.getFullPathName ());
    // 16000 frames over 600 stretches is about 26.7 frames each, which is also one period of 300
    // Hz at 8000 Hz. Each stretch of the loud half therefore holds a whole wave and reaches its
    // peak.
    ASSERT_EQ (w.peaks->size (), 600u);
    EXPECT_NEAR (w.seconds, 2.0, 1e-9);
    // Sound begins at stretch 300. Indices 298 and 301 keep clear of that border, where rounding
    // could let a stretch take in some of both halves.
    for (int i : {0, 100, 298})
        EXPECT_LT ((*w.peaks)[(size_t) i], 0.01f) << i;
    for (int i : {301, 450, 599})
        EXPECT_NEAR ((*w.peaks)[(size_t) i], 0.8f, 0.02f) << "the right channel's peak, " << i;

    const auto bad = dir.getChildFile ("bad.wav");
    // The text starts like a WAV header but holds no audio. The read then gives zero seconds and
    // an empty list behind a valid pointer, so a caller may look into peaks without testing for
    // null.
    bad.replaceWithText ("RIFF not audio");
    const auto none = readScanWaveformPeaks (bad.getFullPathName ());
    EXPECT_TRUE (none.peaks->empty ());
    EXPECT_EQ (none.seconds, 0.0);
    dir.deleteRecursively ();
}

TEST_F (ScanDialogFixture, AFileOpensTheDialogAndScanAddsItsSectionWithTheChoices)
{
    const auto f = twoSeconds ("Song_128bpm.wav");
    open (f);
    ASSERT_TRUE (roll.scans.dialogOpen);
    EXPECT_TRUE (roll.anyOverlayOpen ());
    EXPECT_TRUE (roll.scans.bpmFromName) << "a tempo in the name turns the match on";
    EXPECT_EQ (roll.scans.bpmField->getText (), "128");
    ASSERT_TRUE (state ().peaksIn ());
    // The section starts out as the whole file, its end taken from the length that was read.
    EXPECT_DOUBLE_EQ (state ().sectionEnd, 2.0);
    const auto image = paintOnce ();
    test::writePng (image, "scan-audio-dialog");
    const auto& a = state ().areas;
    // 558 px in all, one row of 44 px more than the 514 px of the plug-in form.
    EXPECT_FLOAT_EQ (a.dialog.getHeight (), 44.0f * 5 + 276 + 62) << "standalone: five rows";
    EXPECT_FALSE (a.matchSwitch.isEmpty ());
    // The loud second's bars stand 15 px from the middle, the silent second's 1 px.
    const int above = (int) a.strip.getCentreY () - 10;
    // Three quarters across is 1.5 s, inside the sound, and 0.3 across is 0.6 s, inside the
    // silence. Ten pixels above the middle lies within the loud bars and beyond the quiet ones, so
    // only the first point shows a bar.
    const auto loud = image.getPixelAt ((int) (a.strip.getX () + a.strip.getWidth () * 0.75f), above);
    const auto quiet = image.getPixelAt ((int) (a.strip.getX () + a.strip.getWidth () * 0.3f), above);
    EXPECT_GT (loud.getPerceivedBrightness (), quiet.getPerceivedBrightness () + 0.15f)
        << loud.toDisplayString (true) << " " << quiet.toDisplayString (true);

    click (a.channels[2]);
    click (a.details[5]);
    EXPECT_EQ (roll.scans.channel, 2);
    EXPECT_EQ (roll.scans.fftDetail, 5);
    // The second button asks to replace the active layer. With no layer there the click is ignored
    // and the choice stays on adding.
    click (a.addAs[1]);
    EXPECT_TRUE (roll.scans.addAsNew) << "no active layer to replace";

    // The start edge dragged to a quarter, the end edge to three quarters.
    const auto& s = a.strip;
    // The strip stands for the file's 2 s, so a quarter of its width is 0.5 s and three quarters
    // are 1.5 s.
    pointer.press ({s.getX (), s.getCentreY ()});
    pointer.dragAlong ({s.getX () + s.getWidth () * 0.25f, s.getCentreY ()}, 4);
    pointer.release ();
    // One pixel inside, because a rectangle does not contain its own right edge.
    pointer.press ({s.getRight () - 1.0f, s.getCentreY ()});
    pointer.dragAlong ({s.getX () + s.getWidth () * 0.75f, s.getCentreY ()}, 4);
    pointer.release ();
    EXPECT_NEAR (state ().sectionStart, 0.5, 0.01);
    EXPECT_NEAR (state ().sectionEnd, 1.5, 0.01);
    EXPECT_EQ (state ().drag, 0);
    // The whole section moved right by a tenth of the strip keeps its length.
    pointer.press ({s.getCentreX (), s.getCentreY ()});
    // The strip's centre is 1.0 s, between the edges at 0.5 and 1.5, so the press takes hold of
    // the section itself. A tenth of the strip is 0.2 s, which moves it to 0.7 and 1.7.
    pointer.dragTo ({s.getCentreX () + s.getWidth () * 0.1f, s.getCentreY ()});
    pointer.release ();
    EXPECT_NEAR (state ().sectionStart, 0.7, 0.01);
    EXPECT_NEAR (state ().sectionEnd - state ().sectionStart, 1.0, 1e-9);
    paintOnce ();

    click (a.scan);
    EXPECT_FALSE (roll.scans.dialogOpen);
    EXPECT_EQ (roll.scans.bpmField, nullptr);
    ASSERT_EQ (host.layers.getLayers ().size (), 1u);
    const auto& layer = *host.layers.getLayers ()[0];
    EXPECT_EQ (host.layers.activeLayerId (), layer.id);
    // The layer's name carries the section in brackets, in the same form as formatScanTime writes
    // it.
    EXPECT_TRUE (layer.displayName.startsWith ("Song_128bpm.wav [0:00.7-0:01.7]")) << layer.displayName;
    EXPECT_EQ (layer.analyzer->channel, 2);
    EXPECT_EQ (layer.analyzer->fftDetail, 5);
    EXPECT_DOUBLE_EQ (layer.analyzer->ownBpm.load (), 128.0);
    EXPECT_NEAR (layer.analyzer->sectionStartSec, 0.7, 0.01);
    EXPECT_NEAR (layer.analyzer->sectionEndSec, 1.7, 0.01);
    EXPECT_DOUBLE_EQ (layer.analyzer->scanBpm (), 128.0) << "scanned at the tempo it set";
    ASSERT_EQ (tempos.size (), 1u);
    EXPECT_DOUBLE_EQ (tempos[0], 128.0) << "the transport follows the file's tempo";
}

TEST_F (ScanDialogFixture, TheSectionRules)
{
    struct Case
    {
        const char* what;
        double start, end;
        bool sub;
    };
    const auto f = twoSeconds ("take.wav");
    for (const auto& c : {Case{"whole", 0.0, 2.0, false}, Case{"trimmed by under 0.01 s", 0.009, 1.995, false},
                          Case{"trimmed start", 0.02, 2.0, true}, Case{"trimmed end", 0.0, 1.9, true}})
    {
        // Each round starts without layers, so the count of one below belongs to this case alone.
        roll.scans.clearActiveScan ();
        open (f);
        // Set directly, because a drag could not hit values this fine. It has to follow open(),
        // which puts the section back to the whole file.
        state ().sectionStart = c.start, state ().sectionEnd = c.end;
        click (state ().areas.scan);
        ASSERT_EQ (host.layers.getLayers ().size (), 1u) << c.what;
        EXPECT_EQ (host.layers.getLayers ()[0]->displayName.contains ("["), c.sub) << c.what;
        // A trim under 0.01 s at each end, as 0.009 and 0.005 here, counts as the whole file. The
        // layer then stores -1 for the start instead of a time.
        EXPECT_EQ (host.layers.getLayers ()[0]->analyzer->sectionStartSec, c.sub ? c.start : -1.0) << c.what;
    }
    EXPECT_TRUE (tempos.empty ()) << "no tempo in the name, none typed";

    // A drag never makes the section shorter than 0.1 s nor turns it round.
    open (f);
    const auto s = state ().areas.strip;
    // The start edge is pulled 40 px beyond the strip's right end, yet stops at 2.0 - 0.1 = 1.9 s.
    pointer.press ({s.getX (), s.getCentreY ()});
    pointer.dragAlong ({s.getRight () + 40.0f, s.getCentreY ()}, 6);
    pointer.release ();
    EXPECT_NEAR (state ().sectionStart, 1.9, 1e-9);
    EXPECT_DOUBLE_EQ (state ().sectionEnd, 2.0);
    // A double-click on the strip resets it.
    pointer.press (s.getCentre (), {}, 2);
    // The double-click is handed to the roll by a direct call, between the press and the release
    // that both carry the same point.
    roll.mouseDoubleClick (pointer.event (s.getCentre (), juce::ModifierKeys::leftButtonModifier, false, 2));
    pointer.release (s.getCentre ());
    EXPECT_DOUBLE_EQ (state ().sectionStart, 0.0);
    EXPECT_DOUBLE_EQ (state ().sectionEnd, 2.0);
    // A press outside the dialog closes it without a layer.
    const auto before = host.layers.getLayers ().size ();
    pointer.press ({3.0f, 3.0f});
    EXPECT_FALSE (roll.scans.dialogOpen);
    EXPECT_EQ (host.layers.getLayers ().size (), before);
}

// At 0.08 s the file is shorter than the 0.1 s a section must keep. Neither edge can move then,
// and the layer gets the plain file name of a whole scan.
TEST_F (ScanDialogFixture, AVeryShortFileKeepsItsWholeLength)
{
    const auto f = folder.getChildFile ("blip.wav");
    ASSERT_TRUE (sox ("-n -r 8000 -c 1", f, "synth 0.08 sine 440"));
    open (f);
    ASSERT_NEAR (state ().seconds, 0.08, 1e-6);
    const auto s = state ().areas.strip;
    pointer.press ({s.getX (), s.getCentreY ()});
    pointer.dragAlong ({s.getCentreX (), s.getCentreY ()}, 3);
    pointer.release ();
    pointer.press ({s.getRight () - 1.0f, s.getCentreY ()});
    pointer.dragAlong ({s.getCentreX (), s.getCentreY ()}, 3);
    pointer.release ();
    EXPECT_DOUBLE_EQ (state ().sectionStart, 0.0);
    EXPECT_DOUBLE_EQ (state ().sectionEnd, 0.08);
    click (state ().areas.scan);
    ASSERT_EQ (host.layers.getLayers ().size (), 1u);
    EXPECT_EQ (host.layers.getLayers ()[0]->displayName, "blip.wav");
}

TEST_F (ScanDialogFixture, InAPlugInTheDialogIsShorterAndLeavesTheTempoToTheHost)
{
    host.plugin = true;
    const auto f = twoSeconds ("Loop 92 BPM.wav");
    open (f);
    const auto& a = state ().areas;
    // 514 px: the row with the tempo match is gone, and its switch has an empty rectangle.
    EXPECT_FLOAT_EQ (a.dialog.getHeight (), 44.0f * 4 + 276 + 62);
    EXPECT_TRUE (a.matchSwitch.isEmpty ()) << "no switch to hit";
    test::writePng (paintOnce (), "scan-audio-dialog-plugin");
    click (a.scan);
    EXPECT_TRUE (tempos.empty ());
    ASSERT_EQ (host.layers.getLayers ().size (), 1u);
    EXPECT_DOUBLE_EQ (host.layers.getLayers ()[0]->analyzer->scanBpm (), 100.0) << "the host's tempo";
    EXPECT_DOUBLE_EQ (host.layers.getLayers ()[0]->analyzer->ownBpm.load (), 92.0) << "the audio's own tempo";

    // With a layer there, Replace active takes its place; a file gone by Scan adds nothing.
    open (f);
    click (state ().areas.addAs[1]);
    EXPECT_FALSE (roll.scans.addAsNew);
    // Emptying the field overrides the 92 taken from the name, and the layer records -1 for its
    // own tempo.
    roll.scans.bpmField->setText ("", juce::dontSendNotification);
    click (state ().areas.scan);
    ASSERT_EQ (host.layers.getLayers ().size (), 1u);
    EXPECT_DOUBLE_EQ (host.layers.getLayers ()[0]->analyzer->ownBpm.load (), -1.0) << "empty: the project tempo";
    open (f);
    // Deleted after the dialog has read it, so the check for the file has to happen at Scan and
    // not just at opening.
    f.deleteFile ();
    click (state ().areas.scan);
    EXPECT_FALSE (roll.scans.dialogOpen);
    EXPECT_EQ (host.layers.getLayers ().size (), 1u);
}

// Two reads are under way at once. The files last 2 s and 3 s, so the length in the state tells
// whose result was kept.
TEST_F (ScanDialogFixture, ALateReadOfAnEarlierFileIsDropped)
{
    const auto first = twoSeconds ("a.wav");
    const auto second = folder.getChildFile ("b.wav");
    ASSERT_TRUE (sox ("-n -r 8000 -c 1", second, "synth 3 sine 200"));
    roll.openScanDialogForFile (first);
    roll.openScanDialogForFile (second);
    waitForPeaks ();
    test::pumpUntil ([&] { return std::abs (state ().seconds - 3.0) < 1e-6; });
    EXPECT_NEAR (state ().seconds, 3.0, 1e-6);
}

// A real window driven by xdotool: a file dropped on the roll opens the dialog, the channel, the
// section's start handle and a typed tempo are chosen with the real pointer and keys, and Scan
// adds that section as a layer.
TEST (ScanDialogWindow, ThePointerAndKeysChooseWhatTheScanAdds)
{
    // Tested before JUCE is started, so that a machine without what the real pointer needs skips
    // the test instead of failing it.
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("qs-scan-window-" + juce::Uuid ().toString ());
    folder.createDirectory ();
    const auto file = folder.getChildFile ("riff.wav");
    ASSERT_TRUE (sox ("-n -r 8000 -c 2 -b 16", file, "synth 4 sine 300 sine 500"));

    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    test::FakeRollHost host;
    host.plugin = true;
    roll.setHost (&host);
    // Kept in an optional so the test can close the window at a chosen moment, after the host is
    // detached and before the folder goes.
    auto shown = std::make_optional (screen.show (roll, {40, 40, 1100, 800}));

    roll.filesDropped ({file.getFullPathName ()}, 300, 300);
    ASSERT_TRUE (roll.scans.dialogOpen);
    auto& d = scanDialogState (roll.scans);
    test::pumpUntil ([&] { return d.peaksIn (); });
    ASSERT_TRUE (d.peaksIn ());
    // The peaks have just changed the dialog, so a repaint and 200 ms of the message loop bring
    // its areas up to date before they are copied.
    roll.repaint ();
    screen.turn (200);
    const auto a = d.areas;
    ASSERT_FALSE (a.strip.isEmpty ());
    ASSERT_TRUE (screen.click (roll, a.channels[1].getCentre ()));
    EXPECT_EQ (roll.scans.channel, 1);
    const auto s = a.strip;
    // Press, move and release in separate runs, the message loop turning between them as a hand's
    // would: in one run the drag went unseen now and then on a busy machine.
    ASSERT_TRUE (screen.at (roll, {s.getX () + 1.0f, s.getCentreY ()}, test::Steps ().press (1)));
    ASSERT_TRUE (screen.at (roll, {s.getX () + 1.0f + s.getWidth () / 8, s.getCentreY ()}, test::Steps ()));
    ASSERT_TRUE (screen.at (roll, {s.getX () + 1.0f + s.getWidth () / 4, s.getCentreY ()}, test::Steps ().release (1)));
    EXPECT_NEAR (d.sectionStart, 1.0, 0.05) << "a quarter of four seconds";
    ASSERT_TRUE (screen.click (roll, a.bpmBox.getCentre ()));
    // The field takes the keys once it has the focus, which the click hands it on a later turn.
    test::pumpUntil ([&] { return roll.scans.bpmField != nullptr && roll.scans.bpmField->hasKeyboardFocus (true); });
    // "riff" holds no tempo, so the field starts empty and ends with just the keys typed.
    ASSERT_TRUE (screen.at (roll, a.bpmBox.getCentre (), test::Steps ().type ("97", 60)));
    ASSERT_NE (roll.scans.bpmField, nullptr);
    EXPECT_EQ (roll.scans.bpmField->getText (), "97");
    ASSERT_TRUE (screen.click (roll, a.scan.getCentre ()));
    screen.turn (100);
    EXPECT_FALSE (roll.scans.dialogOpen);
    ASSERT_EQ (host.layers.getLayers ().size (), 1u);
    // The tenths are left open, since the real pointer moves in whole pixels and the start need
    // not be exactly 1.0 s.
    EXPECT_TRUE (host.layers.getLayers ()[0]->displayName.startsWith ("riff.wav [0:01."))
        << host.layers.getLayers ()[0]->displayName;
    EXPECT_EQ (host.layers.getLayers ()[0]->analyzer->channel, 1);
    EXPECT_DOUBLE_EQ (host.layers.getLayers ()[0]->analyzer->ownBpm.load (), 97.0);
    roll.scans.clearActiveScan ();
    roll.setHost (nullptr);
    shown.reset ();
    folder.deleteRecursively ();
}

// A real window: the cross of the analysing box, clicked with the real pointer while a long scan
// runs, stops the scan, and the Pencil under it draws nothing.
TEST (ScanDialogWindow, TheAnalysingBoxsCrossStopsTheScan)
{
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("qs-scan-cancel-" + juce::Uuid ().toString ());
    folder.createDirectory ();
    const auto file = folder.getChildFile ("long.wav");
    ASSERT_TRUE (sox ("-n -r 44100 -c 1 -b 16", file, "synth 300 sine 440"));

    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    test::FakeRollHost host;
    roll.setHost (&host);
    auto shown = std::make_optional (screen.show (roll, {40, 40, 1100, 800}));
    // The layer is added straight through scans, without the dialog, from 300 s of sound so that
    // the scan lasts longer than the click takes.
    ASSERT_TRUE (roll.scans.addScanLayer (file.getFullPathName (), 0.0, 0.0, {}, 0, false, false, 0.0, 0, 4));
    auto& analyzer = *host.layers.getLayers ().back ()->analyzer;
    // The cross has a rectangle once the analysing box has been painted, which needs the message
    // loop to turn.
    test::pumpUntil ([&] { return ! roll.painter.painted.scanCancelRect.isEmpty (); });
    const auto cross = roll.painter.painted.scanCancelRect;
    ASSERT_FALSE (cross.isEmpty ()) << "the box and its cross show while the scan runs";
    // A scan that had ended by itself would make the checks below pass without the click, so it
    // must still be running here.
    ASSERT_TRUE (analyzer.isLoading ());
    ASSERT_TRUE (screen.click (roll, cross.getCentre ()));
    test::pumpUntil ([&] { return ! analyzer.isLoading (); });
    EXPECT_FALSE (analyzer.isLoading ()) << "the scan stopped";
    EXPECT_FALSE (analyzer.isAnalysisComplete ()) << "and published nothing";
    EXPECT_EQ (sequence.getNoteCount (), 0) << "the click drew no note";
    roll.scans.clearActiveScan ();
    roll.setHost (nullptr);
    shown.reset ();
    folder.deleteRecursively ();
}

// The tempo field is drawn in the theme's panel colour with the theme's text, light skins too.
TEST_F (ScanDialogFixture, TheTempoFieldShowsTheThemesPanelAndText)
{
    auto& theme = Theme::get ();
    // The theme is one object shared by the whole process, so the skin found here is put back at
    // the end.
    const int before = theme.skinIndex ();
    int light = -1, dark = -1;
    // Counting down leaves the lowest index of each kind in place. The conditional picks the
    // variable that is assigned, and -1 remains if a kind does not occur.
    for (int i = Theme::numSkins - 1; i >= 0; --i)
        (theme.skins ()[(size_t) i].isLight () ? light : dark) = i;
    ASSERT_GE (light, 0);
    ASSERT_GE (dark, 0);
    const auto f = twoSeconds ("Lead 128bpm.wav");
    for (const int skin : {light, dark})
    {
        SCOPED_TRACE (skin);
        // The skin is set before the dialog opens, so the field is looked at as it comes up under
        // that skin. The pointer is fetched anew each round for the same reason.
        theme.setSkinIndex (skin);
        open (f);
        auto* field = roll.scans.bpmField.get ();
        ASSERT_NE (field, nullptr);
        ASSERT_EQ (field->getText (), "128");
        const auto image = field->createComponentSnapshot (field->getLocalBounds (), true, 1.0f);
        const auto panel = LanePanelPainter::panelColour (), text = theme.textColour ();
        // A point near the corner is clear of the digits, so it shows the field's background.
        const auto corner = image.getPixelAt (1, 1);
        EXPECT_NEAR (corner.getRed (), panel.getRed (), 2);
        EXPECT_NEAR (corner.getGreen (), panel.getGreen (), 2);
        EXPECT_NEAR (corner.getBlue (), panel.getBlue (), 2);
        EXPECT_GE (corner.getAlpha (), 250);
        // Pixels at least halfway from the panel towards the text colour: the digits' strokes.
        const auto distance = [] (juce::Colour x, juce::Colour y)
        {
            // The sum of the three channel differences, from 0 for equal colours to 765 between
            // black and white.
            return std::abs (x.getRed () - y.getRed ()) + std::abs (x.getGreen () - y.getGreen ())
                   + std::abs (x.getBlue () - y.getBlue ());
        };
        int inked = 0;
        for (int y = 0; y < image.getHeight (); ++y)
            for (int x = 0; x < image.getWidth (); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                inked += distance (c, text) < distance (c, panel) ? 1 : 0;
            }
        EXPECT_GT (inked, 10) << "the digits in the theme's text colour";
    }
    theme.setSkinIndex (before);
}
