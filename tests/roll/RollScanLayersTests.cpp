/*
 * Follows scan layers from the audio file to the painted grid: adding, replacing, clearing,
 * analysing and drawing them. Most tests use placeholder files and set the analyser's fields by
 * hand, then call tick or paint a frame to see how the roll reacts. Two tests attach a
 * FakeRollHost, whose layer set holds a layer under the same id as the roll's. There the roll must
 * let go of the host before the test ends. tick takes the project tempo and the time in
 * milliseconds, and its result tells whether an analysis is still running.
 */
#include "roll/PianoRollEditor.h"
#include "settings/AppSettings.h"
#include "tests/roll/FakeRollHost.h"
#include "tests/roll/RollPainting.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <thread>

using namespace quirkstave;

namespace
{
struct ScanFixture : test::RollFixture
{
    // The unique name keeps runs at the same time out of each other's files.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("qs-scans-" + juce::Uuid ().toString ());
    ScanFixture () { folder.createDirectory (); }
    ~ScanFixture () override { folder.deleteRecursively (); }

    juce::File audio (const juce::String& name)
    {
        auto f = folder.getChildFile (name);
        f.replaceWithText ("RIFF"); // nothing decodes it: the analyser waits for the audio scan
        return f;
    }
    // With its defaults this adds a new layer next to the others. A bpm of 0 means that no tempo
    // is given. A temporary file belongs to the program, which deletes it when it is refused or
    // its layer is cleared.
    bool add (const juce::File& f, bool replace = false, bool temporary = false, double bpm = 0.0)
    {
        return roll.scans.addScanLayer (f.getFullPathName (), bpm, 0.0, {}, temporary ? 1 : 0, replace, temporary, 0.0,
                                        0, 4);
    }
};
} // namespace

TEST (ScanTempoFromName, NumbersNextToBpmOrInTempoRange)
{
    struct Case
    {
        const char* name;
        double bpm;
    };
    // A number beside "bpm" counts, and so does a bare one in the range of tempos: 92.5 and 96 are
    // taken, 3 and 2024 are passed over. A result of 0 means that the name holds no tempo.
    for (const auto& c : {Case{"Lead 128bpm", 128.0}, Case{"loop_92.5", 92.5}, Case{"drums 140 BPM take 3", 140.0},
                          Case{"vox", 0.0}, Case{"take 3", 0.0}, Case{"song 2024 mix 96", 96.0}})
        EXPECT_DOUBLE_EQ (guessBpmFromName (c.name), c.bpm) << c.name;
}

TEST_F (ScanFixture, EightLayersFitAndANinthAsNewIsRefusedWithANotice)
{
    auto& settings = AppSettings::instance ();
    // The settings object is shared by the whole program, so the tab may hold a value from
    // elsewhere. Starting at 0 makes the switch to 1 visible.
    settings.scanPanelTab = 0;
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_TRUE (add (audio ("take" + juce::String (i) + ".wav")));
        if (i == 0)
        {
            EXPECT_EQ (settings.scanPanelTab, 1) << "the first layer opens the panel on its layers";
            // Neither 0 nor 1, so a later layer that switched the tab again would be noticed
            // below.
            settings.scanPanelTab = 3;
        }
    }
    EXPECT_EQ (settings.scanPanelTab, 3) << "later layers leave the tab alone";
    EXPECT_EQ (roll.scanLayers.size (), 8u);

    const auto render = audio ("render.wav");
    EXPECT_FALSE (add (render, false, true));
    EXPECT_EQ (roll.rollView.notice.title, "Scan layers are full");
    EXPECT_EQ (roll.rollView.notice.detail, "Delete one of the 8 layers, then try again");
    EXPECT_FALSE (render.existsAsFile ()) << "a render that found no room is deleted";

    const int before = roll.scans.currentId;
    // The list is still full here. Replacing takes the current layer out and puts the new one at
    // the end under a new id, so the count stays at 8.
    EXPECT_TRUE (add (audio ("again.wav"), true));
    EXPECT_EQ (roll.scanLayers.size (), 8u) << "replacing the current layer frees its place";
    EXPECT_NE (roll.scans.currentId, before);
    EXPECT_EQ (roll.scans.activeLayerId, roll.scans.currentId);
    EXPECT_EQ (roll.scanLayers.back ().name, "again.wav");
    EXPECT_TRUE (roll.scans.ui.layersChanged);

    EXPECT_FALSE (roll.scans.addScanLayer ({}, 0, 0, {}, 0, false, false, 0, 0, 4));
    // A folder is not a scan source. Replace is true here, so the full list cannot be what causes
    // the refusal.
    EXPECT_FALSE (roll.scans.addScanLayer (folder.getFullPathName (), 0, 0, {}, 0, true, false, 0, 0, 4));
}

TEST_F (ScanFixture, ALayerIsNamedAfterItsFileAndDecodesAtTheTempoGiven)
{
    ASSERT_TRUE (add (audio ("C:\\take\\vox.wav")));
    const auto& layer = roll.scanLayers.back ();
    EXPECT_EQ (layer.name, "vox.wav") << "the name after the last backslash";
    ASSERT_NE (roll.scans.activeAnalyzer, nullptr);
    EXPECT_EQ (roll.scans.activeAnalyzer, layer.analyzer.get ());
    EXPECT_DOUBLE_EQ (layer.analyzer->decodeBpm, 120.0) << "no tempo: 120";
    EXPECT_TRUE (layer.analyzer->isLoading ()) << "decoding started";
    // The values differ from the defaults, so that one landing in the wrong place shows up.
    // Channel 7 is out of range and becomes 2. The reference to the first layer is not used past
    // this add, which changes the list it points into.
    ASSERT_TRUE (roll.scans.addScanLayer (audio ("b.wav").getFullPathName (), 93.0, 4.0, "Bass", 0, false, false, 100.0,
                                          7, 6, 1.0, 2.0));
    const auto& a = *roll.scanLayers.back ().analyzer;
    EXPECT_EQ (roll.scanLayers.back ().name, "Bass");
    EXPECT_DOUBLE_EQ (a.decodeBpm, 93.0);
    EXPECT_DOUBLE_EQ (a.decodeStartBeat, 4.0);
    EXPECT_EQ (a.channel, 2) << "clamped to right";
    EXPECT_EQ (a.fftDetail, 6);
    EXPECT_DOUBLE_EQ (a.matchTempo, 100.0);
    EXPECT_DOUBLE_EQ (a.sectionStart, 1.0);
    EXPECT_EQ (a.colourMap.front ().second, 0xff0b1020u);
    EXPECT_FLOAT_EQ (a.floorDb, -74.0f);

    const auto temp = audio ("render.wav");
    ASSERT_TRUE (add (temp, false, true));
    // Three layers exist by now, and this clears all of them, not just the active one. Of their
    // files, the temporary render is the one that must be deleted.
    roll.scans.clearActiveScan ();
    EXPECT_TRUE (roll.scanLayers.empty ());
    EXPECT_EQ (roll.scans.activeAnalyzer, nullptr);
    EXPECT_EQ (roll.scans.activeLayerId, -1);
    EXPECT_FALSE (temp.existsAsFile ()) << "the program's own render goes with its layer";
}

TEST_F (ScanFixture, TheScanDialogTakesItsTempoFromTheFileName)
{
    struct Case
    {
        const char* file;
        const char* field;
        bool fromName;
    };
    for (const auto& c :
         {Case{"Lead 128bpm.wav", "128", true}, Case{"loop_92.5.wav", "92.5", true}, Case{"vox.wav", "", false}})
    {
        // The path is built but no file is created, so the dialog has to work from the name alone.
        // Without a tempo in the name the field stays empty and shows "project" in its place.
        roll.openScanDialogForFile (folder.getChildFile (c.file));
        EXPECT_TRUE (roll.scans.dialogOpen);
        ASSERT_NE (roll.scans.bpmField, nullptr);
        EXPECT_EQ (roll.scans.bpmField->getText (), juce::String (c.field)) << c.file;
        EXPECT_EQ (roll.scans.bpmFromName, c.fromName) << c.file;
        EXPECT_EQ (roll.scans.bpmField->getTextToShowWhenEmpty (), "project");
        EXPECT_TRUE (roll.scans.addAsNew);
        EXPECT_EQ (roll.scans.fftDetail, 4);
    }
}

TEST_F (ScanFixture, AFrameDrawsTheLayersAndAsksTheirAnalysersForTheViewsFineRender)
{
    ASSERT_TRUE (add (audio ("pad.wav")));
    auto& a = *roll.scanLayers.back ().analyzer;
    juce::Image picture (juce::Image::ARGB, 8, 348, true, juce::SoftwareImageType ());
    picture.clear (picture.getBounds (), juce::Colours::magenta);
    // Stands in for a finished analysis: a plain magenta picture that covers beats 0 to 16.
    // Magenta has strong red and blue and no green, so one pixel tells whether the layer was
    // drawn.
    a.info = {picture, 0.0, 16.0, 1};
    a.complete = true;
    const auto image = paintOnce ();
    test::writePng (image, "roll-scan-layer");
    const auto area = roll.rollView.geometry.noteArea ();
    const auto c = image.getPixelAt ((int) area.getX () + 40, (int) area.getCentreY ());
    EXPECT_GT (c.getRed (), 200);
    EXPECT_GT (c.getBlue (), 200);
    EXPECT_LT (c.getGreen (), 60);
    EXPECT_EQ (a.fineRequests, 1);
    EXPECT_GT (a.lastFineRequest.width, 0);
    // The content reaches as far as the picture's end at beat 16. Once the layer is hidden it no
    // longer counts, and the length falls to 0.
    EXPECT_GT (roll.scanLayerContentBeats (), 15.9);
    EXPECT_FALSE (roll.painter.painted.scanGripTab.isEmpty ());

    roll.scanLayers.back ().visible = false;
    paintOnce ();
    EXPECT_EQ (a.fineCancels, 1) << "a hidden layer drops its pending render";
    EXPECT_DOUBLE_EQ (roll.scanLayerContentBeats (), 0.0);
}

TEST_F (ScanFixture, TheDesignPanelsFlatBackgroundReachesTheGrid)
{
    // A black-key row and the white-key row under it near the top of the view, away from the
    // grid's lines and from the lane strip along the grid's bottom.
    const auto& geo = roll.rollView.geometry;
    int black = geo.yToNoteNumber (geo.noteArea ().getY () + 2.5f * geo.pixelsPerRow ());
    // Going down from a white key, a black one comes after two steps at most, as from F over E to
    // D sharp. The key directly below a black one is white, which makes black - 1 the right
    // partner.
    while (juce::MidiMessage::isMidiNoteBlack (black) == false)
        --black;
    const int white = black - 1;
    auto rowColour = [&geo] (const juce::Image& image, int note)
    {
        const int y = (int) (geo.noteNumberToY (note) + geo.pixelsPerRow () / 2.0f);
        // Beat 0.3 lies between grid lines, so the pixel shows the row's own colour.
        return image.getPixelAt ((int) geo.beatToX (0.3), y);
    };
    const auto shaded = paintOnce ();
    EXPECT_NE (rowColour (shaded, black), rowColour (shaded, white));
    roll.rollView.flatBackground = true;
    roll.repaint ();
    const auto flat = paintOnce ();
    EXPECT_EQ (rowColour (flat, black), rowColour (flat, white)) << "Uniform row colors";
}

TEST_F (ScanFixture, TheTickSeesAnAnalysisEndAndTheTempoSettle)
{
    ASSERT_TRUE (add (audio ("long.wav")));
    auto& a = *roll.scanLayers.back ().analyzer;
    // This tick has to see the analyser at work. The end is noticed as a change from loading to
    // not loading between two ticks.
    EXPECT_TRUE (roll.scans.tick (0.0, 0.0)) << "analysing";
    a.loading = false;
    a.sourceSeconds = 630.0, a.scannedSeconds = 600.0, a.detectedPitch = 69.0;
    EXPECT_FALSE (roll.scans.tick (0.0, 10.0));
    EXPECT_TRUE (roll.isNoticeVisible ());
    EXPECT_EQ (roll.getNoticeTitle (), "Scanned the first 10:00 of 10:30");
    EXPECT_EQ (roll.getNoticeDetail (), "Scan sources are capped at 10 minutes for memory");
    const auto& g = roll.rollView.geometry;
    const float rowsShown = 128.0f / g.zoomY;
    // Row 0 is pitch 127, so pitch 69 lies 58 rows down. Taking off half the rows in view brings
    // it to the middle: with 25 rows shown, 58 - 12.5 = 45.5.
    EXPECT_NEAR (roll.rollView.geometry.scrollY, (127.0f - 69.0f) - rowsShown / 2.0f, 1e-3) << "centred on A4";
    // Times are rounded to whole seconds, so 59.6 becomes 1:00, and minutes run on past an hour:
    // 3600 seconds read 60:00.
    EXPECT_EQ (RollScanLayers::cappedScanTitle (59.6, 3600.0), "Scanned the first 1:00 of 60:00");

    // A second end: no centring asked for, and a source within 0.5 s of the scan says nothing.
    roll.rollView.geometry.scrollY = 40.0f;
    roll.showNotice ({}, {}, 0.0f);
    a.loading = true;
    roll.scans.tick (0.0, 20.0);
    // The source is now 0.4 s longer than the 600 s scanned, which is under the limit of 0.5 s, so
    // no notice about a shortened scan appears.
    a.loading = false, a.sourceSeconds = 600.4;
    roll.scans.tick (0.0, 30.0);
    EXPECT_EQ (roll.rollView.geometry.scrollY, 40.0f);
    EXPECT_NE (roll.getNoticeTitle ().substring (0, 7), "Scanned");

    // The tempo reaches a following layer once it held for more than 400 ms.
    a.followsTempo = true, a.sourceTempo = 120.0;
    roll.scans.tick (120.0, 100.0);
    roll.scans.tick (130.0, 200.0);
    // The change to 130 came at 200 ms, so exactly 400 ms have passed, and that is not yet more
    // than 400.
    roll.scans.tick (130.0, 600.0);
    EXPECT_EQ (a.retimedTo, 0.0);
    roll.scans.tick (130.005, 601.0); // within 0.01: the same tempo
    // Had 130.005 counted as a new tempo, the wait would have begun again at 601 and be half a
    // millisecond old here. As the same tempo, it has held for 401.5 ms.
    roll.scans.tick (130.0, 601.5);
    EXPECT_DOUBLE_EQ (a.retimedTo, 130.0);
}

TEST_F (ScanFixture, ARealFileIsAnalysedAndPlayedByTheProcessorsLayerAndDrawnFromItsPicture)
{
    test::FakeRollHost host;
    // The host is a local of this test and the roll outlives it, so the roll is detached again at
    // the end.
    roll.setHost (&host);
    const auto file = folder.getChildFile ("tone.wav");
    {
        // The writer lives in its own block, so that the file is complete and closed before the
        // layer reads it. It takes over the stream that is released to it.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w (
            wav.createWriterFor (file.createOutputStream ().release (), 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> tone (1, 44100);
        // One second of 440 Hz, which is A4 or pitch 69, the pitch that the analysis must find.
        for (int i = 0; i < tone.getNumSamples (); ++i)
            tone.setSample (0, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * i / 44100.0f));
        w->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples ());
    }
    ASSERT_TRUE (add (file));
    auto* layer = host.layers.findLayer (roll.scanLayers.back ().id);
    ASSERT_NE (layer, nullptr) << "numbered as the roll's layer";
    EXPECT_EQ (host.layers.activeLayerId (), layer->id);
    EXPECT_TRUE (roll.scans.tick (0.0, 0.0)) << "the tick follows the processor's analyser at work";
    // Moved to the very top, so that the centring after the analysis shows as a change.
    roll.rollView.geometry.scrollY = 0.0f;
    const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (20);
    // The loop waits for both the picture and the end of loading, because the one does not imply
    // the other. It runs no messages, so the analysis must finish on a thread of its own. After 20
    // seconds it gives up, and the checks that follow fail instead of hanging.
    while ((layer->analyzer->colourImage () == nullptr || layer->analyzer->isLoading ())
           && std::chrono::steady_clock::now () < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    ASSERT_NE (layer->analyzer->colourImage (), nullptr);
    // Its end: the view centres on the pitch it found (A4), and the tick may stop.
    EXPECT_FALSE (roll.scans.tick (0.0, 10.0));
    const auto pitch = layer->analyzer->centrePitch ();
    EXPECT_NEAR (pitch, 69.0, 1.0);
    EXPECT_NEAR (roll.rollView.geometry.scrollY, RollScanLayers::centredScrollFor (roll.rollView.geometry, pitch),
                 1e-3);
    EXPECT_GT (layer->analyzer->playbackLength (), 0) << "the processor's block plays it";

    RollView view;
    roll.scans.fillView (view);
    ASSERT_EQ (view.scanLayerPaint.size (), 1u);
    const auto& p = view.scanLayerPaint[0];
    EXPECT_TRUE (p.analysisComplete);
    EXPECT_EQ (p.image.getHeight (), 348);
    EXPECT_EQ (p.image.getWidth (), layer->analyzer->analysisSnapshot ()->columns);
    // The layer was added without a tempo and so uses 120 BPM: one second is two beats.
    EXPECT_NEAR (p.endBeat, 2.0, 0.1) << "one second at 120 BPM";
    EXPECT_GT (roll.scanLayerContentBeats (), 1.9);
    test::writePng (paintOnce (), "roll-scan-layer-real");

    roll.scans.clearActiveScan ();
    // Clearing the roll's layers must empty the host's set as well, as the two go by the same ids.
    EXPECT_TRUE (host.layers.getLayers ().empty ());
    roll.setHost (nullptr);
}

TEST_F (ScanFixture, OverAnAnalysedLayerTheNotesStepBackButNotTheSelectedOne)
{
    auto& settings = AppSettings::instance ();
    // The setting is shared by the whole program, so its value is kept and put back at the end.
    const bool was = settings.scanGhostNotes;
    const auto& geo = roll.rollView.geometry;
    // Both notes cover beats 1 to 3, four rows apart and near the middle of the view. The sample
    // at beat 2 in a row's centre thus falls well inside the note.
    const int high = geo.yToNoteNumber (geo.noteArea ().getCentreY ()), low = high - 4;
    sequence.addNoteAt (high, 1.0, 2.0);
    const int chosen = sequence.addNoteAt (low, 1.0, 2.0);
    // Needed before painting, as the roll draws from its own copy of the notes.
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {chosen};
    roll.rollView.focusedNoteId = chosen;
    ASSERT_TRUE (add (audio ("take.wav")));
    auto& analyser = *roll.scanLayers.back ().analyzer;
    analyser.loading = false;
    const auto centre = [&geo] (const juce::Image& image, int note) {
        return image.getPixelAt ((int) geo.beatToX (2.0),
                                 (int) (geo.noteNumberToY (note) + geo.pixelsPerRow () / 2.0f));
    };

    settings.scanGhostNotes = true;
    roll.repaint ();
    const auto plain = paintOnce ();
    // Nothing else changes between the two pictures, so a difference comes from this flag. Until
    // it is set, the layer leaves the notes as they are, even with the setting on.
    analyser.complete = true; // the layer now holds an analysis
    roll.repaint ();
    const auto dimmed = paintOnce ();
    EXPECT_NE (centre (dimmed, high), centre (plain, high)) << "the other note steps back";
    EXPECT_EQ (centre (dimmed, low), centre (plain, low)) << "the selected note keeps its strength";

    settings.scanGhostNotes = false;
    roll.repaint ();
    EXPECT_EQ (centre (paintOnce (), high), centre (plain, high)) << "the setting off, nothing dims";
    settings.scanGhostNotes = was;
}

TEST_F (ScanFixture, TheTickFreesWhatTheAudioThreadLetGoOf)
{
    test::FakeRollHost host;
    roll.setHost (&host);
    ASSERT_TRUE (add (audio ("a.wav")));
    auto& set = host.layers;
    // Plays the part of an audio block that is still reading. It must be paired with the release
    // below, for as long as the hold lasts tick keeps the retired layer.
    ASSERT_NE (set.acquire (), nullptr) << "the block reads the active layer";
    roll.scans.clearActiveScan ();
    EXPECT_EQ (set.retiredCount (), 1u) << "kept while the block holds it";
    roll.scans.tick (0.0, 0.0);
    // The tick tries to clear up but has to leave the layer alone, so the count is the same before
    // and after it.
    EXPECT_EQ (set.retiredCount (), 1u);
    set.release ();
    roll.scans.tick (0.0, 40.0);
    EXPECT_EQ (set.retiredCount (), 0u) << "freed by the next tick once the block let go";
    roll.setHost (nullptr);
}
