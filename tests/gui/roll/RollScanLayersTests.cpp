/*
 * Tests what the roll does with scan layers: adding and replacing them, following their analysis,
 * retiming and moving them, drawing them and stopping a scan. A layer is added through roll.scans,
 * kept in host.layers and analysed on other threads; the roll takes the outcome in when a tick or
 * a paint runs. The tests therefore wait for the analysis first, then call tickScans or paintOnce,
 * and look at the view afterwards. Tests of the bookkeeping use files without audio, and the
 * others write real tones. Times are handed to the ticks as numbers, so waiting periods pass
 * without a real clock.
 */
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollScanPanel.h"
#include "scan/AudioLayerSet.h"
#include "scan/SpectralFineView.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/Snapshots.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <set>
#include <thread>

using namespace quirkstave;

namespace
{
// Gives the base's roll a host to keep layers in and a folder for the audio. The host dies before
// the base's roll, so the destructor detaches it, after the layers in it have been cleared.
struct ScanFixture : test::RollFixture
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("qs-scans-" + juce::Uuid ().toString ());
    test::FakeRollHost host;
    ScanFixture ()
    {
        folder.createDirectory ();
        roll.setHost (&host);
    }
    ~ScanFixture () override
    {
        roll.scans.clearActiveScan ();
        roll.setHost (nullptr);
        folder.deleteRecursively ();
    }

    /** The roll tick's two scan steps, at the tempo and time given. */
    bool tickScans (double tempo, double now)
    {
        // The tempo is taken in before the scans are looked at, so both steps see the same moment.
        // The result is true while an analysis still needs the tick and false once the tick may
        // stop.
        roll.scans.followTempo (tempo, now);
        return roll.scans.finishScans ();
    }
    juce::File audio (const juce::String& name)
    {
        auto f = folder.getChildFile (name);
        f.replaceWithText ("RIFF"); // no audio: its analysis fails, which these tests do not wait for
        return f;
    }
    // Seconds of a sine at hz (one unless asked), as a 44.1 kHz WAV.
    juce::File tone (const juce::String& name, float hz, int seconds = 1)
    {
        const auto file = folder.getChildFile (name);
        juce::WavAudioFormat wav;
        // The writer takes over the stream, hence the release(). It completes the file when it is
        // destroyed at the end of this function, so the caller gets a finished WAV.
        std::unique_ptr<juce::AudioFormatWriter> w (
            wav.createWriterFor (file.createOutputStream ().release (), 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 44100 * seconds);
        // Half of full scale, so the tone is loud without reaching the limit of 16 bits.
        for (int i = 0; i < buffer.getNumSamples (); ++i)
            buffer.setSample (0, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * hz * i / 44100.0f));
        w->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples ());
        return file;
    }
    bool add (const juce::File& f, bool replace = false, bool temporary = false, double bpm = 0.0)
    {
        // After the path come the tempo, the start beat, the name, and later the flags to replace
        // and to own the file, the audio's own tempo, the channel and the detail. A tempo of 0
        // means none given, and an empty name lets the layer take the file's.
        return roll.scans.addScanLayer (f.getFullPathName (), bpm, 0.0, {}, temporary ? 1 : 0, replace, temporary, 0.0,
                                        0, 4);
    }
    // New layers go to the end of the list. There must be at least one, and the reference holds
    // until that layer is removed.
    AudioLayer& last () { return *host.layers.getLayers ().back (); }
    // Waits (up to 20 s) until the layer's analyser has its picture and is done.
    bool analysed (AudioLayer& layer)
    {
        const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (20);
        // Both conditions are needed: a picture alone does not show that the work is over, and an
        // analyser that is no longer loading may have failed. The analysis runs on its own thread,
        // so plain sleeping is enough and no messages are pumped.
        while ((layer.analyzer->colourImage () == nullptr || layer.analyzer->isLoading ())
               && std::chrono::steady_clock::now () < until)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        // Asked again after the loop, so that running out of time gives false.
        return layer.analyzer->colourImage () != nullptr && ! layer.analyzer->isLoading ();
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
    // In "song 2024 mix 96" the year is out of range and the search goes on to 96, while the 3 of
    // "take 3" is too low to be a tempo.
    for (const auto& c : {Case{"Lead 128bpm", 128.0}, Case{"loop_92.5", 92.5}, Case{"drums 140 BPM take 3", 140.0},
                          Case{"vox", 0.0}, Case{"take 3", 0.0}, Case{"song 2024 mix 96", 96.0}})
        EXPECT_DOUBLE_EQ (guessBpmFromName (c.name), c.bpm) << c.name;
}

TEST_F (ScanFixture, EightLayersFitAndANinthAsNewIsRefusedWithANotice)
{
    auto& settings = AppSettings::instance ();
    // Any value but 1 would do here, since the first layer has to be what switches the tab to 1.
    settings.scanPanelTab = 0;
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_TRUE (add (audio ("take" + juce::String (i) + ".wav")));
        if (i == 0)
        {
            EXPECT_EQ (settings.scanPanelTab, 1) << "the first layer opens the panel on its layers";
            // Moved away from 1, so that a later layer opening the panel again would show.
            settings.scanPanelTab = 3;
        }
    }
    EXPECT_EQ (settings.scanPanelTab, 3) << "later layers leave the tab alone";
    EXPECT_EQ (host.layers.getLayers ().size (), 8u);

    const auto render = audio ("render.wav");
    // The third argument marks the file as the program's own render. Nobody else would remove it,
    // so the refusal has to delete it as well as show the notice.
    EXPECT_FALSE (add (render, false, true));
    EXPECT_EQ (roll.rollView.notice.title, "Scan layers are full");
    EXPECT_EQ (roll.rollView.notice.detail, "Delete one of the 8 layers, then try again");
    EXPECT_FALSE (render.existsAsFile ()) << "a render that found no room is deleted";

    const int before = roll.scans.activeLayerId;
    // With replace set, the current layer gives up its place to the new one, so this add succeeds
    // although all eight places are taken.
    EXPECT_TRUE (add (audio ("again.wav"), true));
    EXPECT_EQ (host.layers.getLayers ().size (), 8u) << "replacing the current layer frees its place";
    EXPECT_EQ (host.layers.findLayer (before), nullptr);
    EXPECT_NE (roll.scans.activeLayerId, before);
    EXPECT_EQ (roll.scans.activeLayerId, host.layers.activeLayerId ());
    EXPECT_EQ (last ().displayName, "again.wav");
    EXPECT_TRUE (roll.scans.ui.layersChanged);

    // An empty path, a folder and a missing file are refused in turn. The folder comes with
    // replace set, and the count staying at eight shows that a refused file does not cost the
    // current layer.
    EXPECT_FALSE (roll.scans.addScanLayer ({}, 0, 0, {}, 0, false, false, 0, 0, 4));
    EXPECT_FALSE (roll.scans.addScanLayer (folder.getFullPathName (), 0, 0, {}, 0, true, false, 0, 0, 4));
    EXPECT_FALSE (add (folder.getChildFile ("gone.wav"))) << "a file that went meanwhile adds no empty layer";
    EXPECT_EQ (host.layers.getLayers ().size (), 8u);
    roll.scans.clearActiveScan ();
    // Detached after clearing, and attached again below so that the layer count can be read and
    // the destructor finds the usual state.
    roll.setHost (nullptr);
    EXPECT_FALSE (add (audio ("alone.wav"))) << "without a processor there is nowhere to scan into";
    roll.setHost (&host);
    EXPECT_TRUE (host.layers.getLayers ().empty ());
}

TEST_F (ScanFixture, TheABKeyPairsTheLastTwoVisibleLayersAgainAfterALayerIsAdded)
{
    const juce::KeyPress ab ('`', juce::ModifierKeys (), 0);
    for (const auto* name : {"one.wav", "two.wav", "three.wav"})
        ASSERT_TRUE (add (audio (name)));
    const int two = host.layers.getLayers ()[1]->id, three = host.layers.getLayers ()[2]->id;
    // With three layers visible, the pair is the last two. The first press keeps the newest and
    // hides its partner, and each further press swaps the two.
    ASSERT_TRUE (roll.keyPressed (ab));
    EXPECT_EQ (roll.scans.activeLayerId, three);
    EXPECT_FALSE (host.layers.findLayer (two)->visible);

    // The old pair was two and three. A new layer has to dissolve it, or the next press would go
    // on switching between those and leave four out.
    ASSERT_TRUE (add (audio ("four.wav")));
    const int four = last ().id;
    ASSERT_TRUE (roll.keyPressed (ab));
    EXPECT_EQ (roll.scans.activeLayerId, four) << "the new layer and the one before it form the pair";
    EXPECT_TRUE (host.layers.findLayer (four)->visible);
    EXPECT_FALSE (host.layers.findLayer (three)->visible);
    ASSERT_TRUE (roll.keyPressed (ab));
    EXPECT_EQ (roll.scans.activeLayerId, three);
    EXPECT_FALSE (host.layers.findLayer (four)->visible);
}

TEST_F (ScanFixture, ALayerIsNamedAfterItsFileAndDecodesAtTheTempoGiven)
{
    // Where the backslash is no separator this whole text is one file name, so the layer's name
    // has to be cut at the backslash by the scan code itself.
    ASSERT_TRUE (add (audio ("C:\\take\\vox.wav")));
    const auto& layer = last ();
    EXPECT_EQ (layer.displayName, "vox.wav") << "the name after the last backslash";
    ASSERT_NE (roll.scans.activeAnalyzer, nullptr);
    EXPECT_EQ (roll.scans.activeAnalyzer, layer.analyzer.get ());
    EXPECT_EQ (roll.scans.activeLayerId, layer.id);
    EXPECT_DOUBLE_EQ (layer.analyzer->scanBpm (), 120.0) << "no tempo: 120";
    EXPECT_TRUE (layer.analyzer->filePath ().endsWith ("vox.wav")) << "decoding started";
    // Each argument reaches its field: 93 BPM, start beat 4, the audio's own tempo 100 and the
    // section from 1 to 2 s. Channel 7 and detail 6 are out of range and end up at the highest
    // values, 2 and 5.
    ASSERT_TRUE (roll.scans.addScanLayer (audio ("b.wav").getFullPathName (), 93.0, 4.0, "Bass", 0, false, false, 100.0,
                                          7, 6, 1.0, 2.0));
    const auto& a = *last ().analyzer;
    EXPECT_EQ (last ().displayName, "Bass");
    EXPECT_EQ (host.layers.activeLayerId (), last ().id) << "the new layer is the current one";
    EXPECT_DOUBLE_EQ (a.scanBpm (), 93.0);
    EXPECT_DOUBLE_EQ (a.scanStartBeat (), 4.0);
    EXPECT_EQ (a.channel, 2) << "clamped to right";
    EXPECT_EQ (a.fftDetail, 5) << "clamped to the blend";
    EXPECT_DOUBLE_EQ (a.ownBpm.load (), 100.0);
    EXPECT_DOUBLE_EQ (a.sectionStartSec, 1.0);
    EXPECT_DOUBLE_EQ (a.sectionEndSec, 2.0);
    EXPECT_EQ (a.gradientStops.front ().argb, 0xff0b1020u);
    EXPECT_FLOAT_EQ (a.look.threshold, -74.0f);
    EXPECT_FLOAT_EQ (a.a4Hz, 440.0f);

    // A file marked as the program's own is deleted together with its layer, so clearing has to
    // take away both.
    const auto temp = audio ("render.wav");
    ASSERT_TRUE (add (temp, false, true));
    roll.scans.clearActiveScan ();
    EXPECT_TRUE (host.layers.getLayers ().empty ());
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
        // None of these files is ever written: the tempo comes from the name alone, so the dialog
        // opens with the field filled before any audio is read.
        roll.openScanDialogForFile (folder.getChildFile (c.file));
        EXPECT_TRUE (roll.scans.dialogOpen);
        ASSERT_NE (roll.scans.bpmField, nullptr);
        // A whole tempo shows without a fraction and 92.5 keeps its own. Without a tempo the field
        // stays empty and shows the word for the project's tempo instead.
        EXPECT_EQ (roll.scans.bpmField->getText (), juce::String (c.field)) << c.file;
        EXPECT_EQ (roll.scans.bpmFromName, c.fromName) << c.file;
        EXPECT_EQ (roll.scans.bpmField->getTextToShowWhenEmpty (), "project");
        EXPECT_TRUE (roll.scans.addAsNew);
        EXPECT_EQ (roll.scans.fftDetail, 4);
    }
}

TEST_F (ScanFixture, TheDesignPanelsFlatBackgroundReachesTheGrid)
{
    // A black-key row and the white-key row under it near the top of the view, away from the
    // grid's lines and from the lane strip along the grid's bottom.
    const auto& geo = roll.rollView.geometry;
    // Two and a half rows down is the middle of the third row, which keeps clear of the top edge.
    int black = geo.yToNoteNumber (geo.noteArea ().getY () + 2.5f * geo.pixelsPerRow ());
    while (juce::MidiMessage::isMidiNoteBlack (black) == false)
        --black;
    // No two black keys are neighbours, so the note below a black one is always white.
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

// A short sound may be analysed before the roll's tick first looks: its end still moves the view
// to the pitch it found.
TEST_F (ScanFixture, AnAnalysisDoneBeforeTheFirstTickStillCentresTheView)
{
    ASSERT_TRUE (add (tone ("quick.wav", 440.0f)));
    auto& layer = last ();
    // Put at the top so that the tick has a distance to move the view. The tick does the centring,
    // so the value holds until then even if the analysis is already over.
    roll.rollView.geometry.scrollY = 0.0f;
    ASSERT_TRUE (analysed (layer));
    // This first tick never saw the analysis at work, yet it must still notice the end. It returns
    // false because nothing is left to follow.
    EXPECT_FALSE (tickScans (0.0, 0.0));
    const auto pitch = layer.analyzer->centrePitch ();
    ASSERT_GT (pitch, 0.0);
    EXPECT_NEAR (roll.rollView.geometry.scrollY, RollScanLayers::centredScrollFor (roll.rollView.geometry, pitch),
                 1e-3);
}

TEST (ScanEndNotice, ASourceCutShortSaysHowMuchWasScanned)
{
    struct Case
    {
        double scanned, source;
        const char* title;
    };
    // Times are rounded to whole seconds, so 59.6 s reads 1:00, and an hour is written as 60
    // minutes. A rest of 0.4 s, like no rest at all, gives an empty text and so no notice.
    for (const auto& c :
         {Case{600.0, 630.0, "Scanned the first 10:00 of 10:30"}, Case{59.6, 3600.0, "Scanned the first 1:00 of 60:00"},
          Case{600.0, 600.4, ""}, Case{12.0, 12.0, ""}})
        EXPECT_EQ (RollScanLayers::endOfScanNotice (c.scanned, c.source), juce::String (c.title)) << c.source;
}

TEST_F (ScanFixture, ARealFileIsAnalysedPlayedAndDrawnWithItsGripTabAboveTheSound)
{
    ASSERT_TRUE (add (tone ("tone.wav", 440.0f)));
    auto& layer = last ();
    EXPECT_EQ (host.layers.activeLayerId (), layer.id);
    // Set before the first tick: a second of sound may be analysed by then, and that tick centres the view.
    roll.rollView.geometry.scrollY = 0.0f;
    // Then the tick may stop at once.
    const bool ticking = tickScans (0.0, 0.0);
    EXPECT_TRUE (ticking || ! layer.analyzer->isLoading ()) << "the tick follows the processor's analyser at work";
    ASSERT_TRUE (analysed (layer));
    // Its end: the view centres on the pitch it found (A4), and the tick may stop.
    EXPECT_FALSE (tickScans (0.0, 10.0));
    // 440 Hz is note 69, and the analyser may be off by up to a semitone.
    const auto pitch = layer.analyzer->centrePitch ();
    EXPECT_NEAR (pitch, 69.0, 1.0);
    EXPECT_NEAR (roll.rollView.geometry.scrollY, RollScanLayers::centredScrollFor (roll.rollView.geometry, pitch),
                 1e-3);
    EXPECT_GT (layer.analyzer->playbackLength (), 0) << "the processor's block plays it";

    RollView view;
    roll.scans.fillView (view);
    ASSERT_EQ (view.scanLayerPaint.size (), 1u);
    const auto& p = view.scanLayerPaint[0];
    EXPECT_TRUE (p.analysisComplete);
    EXPECT_EQ (p.image.getHeight (), 348);
    // The picture has one pixel for each column of the analysis; the drawing stretches it over the
    // beats.
    EXPECT_EQ (p.image.getWidth (), layer.analyzer->analysisSnapshot ()->columns);
    EXPECT_NEAR (p.endBeat, 2.0, 0.1) << "one second at 120 BPM";
    // Bins are a quarter of a semitone apart and start at note 21, so a tone at note 69 should sit
    // near bin (69 - 21) * 4 = 192.
    EXPECT_NEAR (p.topContentBin * 0.25 + 21.0, 69.0, 1.0) << "the loudest frames reach up to the tone";
    EXPECT_GT (roll.scans.contentBeats (), 1.9);

    // The grip tab sits just above the tone's row instead of at the header.
    const auto image = paintOnce ();
    test::writePng (image, "roll-scan-layer-real");
    const auto& geo = roll.rollView.geometry;
    const auto tab = roll.painter.painted.scanGripTab;
    ASSERT_FALSE (tab.isEmpty ());
    // The middle of the tone's row. The tab must end above it, but no more than three rows and 4
    // px higher.
    const float toneY = geo.noteNumberToY (69) + geo.pixelsPerRow () / 2.0f;
    EXPECT_GT (tab.getY (), geo.noteArea ().getY () + 1.0f);
    EXPECT_LT (tab.getBottom (), toneY);
    EXPECT_GT (tab.getBottom (), toneY - 3.0f * geo.pixelsPerRow () - 4.0f);
    // Beat 1 is halfway through the layer's two beats. Note 90 at the same beat lies 21 semitones
    // above the tone, where the picture should be empty.
    const auto atTone = image.getPixelAt ((int) geo.beatToX (1.0), (int) toneY);
    const auto farAbove = image.getPixelAt ((int) geo.beatToX (1.0), (int) (geo.noteNumberToY (90)));
    EXPECT_NE (atTone, farAbove) << "the tone's row is coloured";

    // Hidden, it neither draws nor counts towards the content.
    layer.visible = false;
    roll.repaint ();
    const auto hidden = paintOnce ();
    EXPECT_TRUE (roll.painter.painted.scanGripTab.isEmpty ());
    EXPECT_NE (hidden.getPixelAt ((int) geo.beatToX (1.0), (int) toneY), atTone);
    EXPECT_DOUBLE_EQ (roll.scans.contentBeats (), 0.0);
}

TEST_F (ScanFixture, TheAnalysingBoxShowsHowFarTheScanHasGot)
{
    // Long enough that the analysis is still at work at the first tick.
    ASSERT_TRUE (add (tone ("tone.wav", 440.0f, 20)));
    auto& layer = last ();
    ASSERT_TRUE (tickScans (0.0, 0.0));
    // Read before the analyser's own progress is asked again. The analyser may have moved on since
    // the tick, so the value shown can be the smaller one but never the larger.
    const float shown = roll.rollView.overlays.scanProgress;
    EXPECT_GE (shown, 0.01f) << "the analyser's progress";
    EXPECT_LE (shown, layer.analyzer->loadProgress ()) << "it only grows";
    const auto image = paintOnce ();
    const auto area = roll.getGeometry ().noteArea ();
    // The bar begins 110 px left of the area's centre; the point checked is one pixel inside it.
    const juce::Point<int> bar ((int) (area.getCentreX () - 110.0f) + 1, (int) area.getCentreY () + 6);
    EXPECT_EQ (image.getPixelAt (bar.x, bar.y), juce::Colour (0xff22d3ee)) << "the bar's first pixels are lit";
    ASSERT_TRUE (analysed (layer));
    // The view learns of the end from a tick, so the box would still be marked as showing without
    // this one.
    tickScans (0.0, 10.0);
    EXPECT_FALSE (roll.rollView.overlays.scanAnalysing);
    EXPECT_FALSE (roll.rollView.overlays.scanOutOfMemory) << "a scan that ended well reports no failure";
}

// The analysing box is the active layer's: while another layer is still analysed in the
// background and the active one is done, no box covers the notes.
TEST_F (ScanFixture, OnlyTheActiveLayersAnalysisShowsTheBox)
{
    ASSERT_TRUE (add (tone ("first.wav", 440.0f)));
    auto& first = last ();
    ASSERT_TRUE (analysed (first));
    // A longer source, so that it is still being analysed below.
    const auto file = tone ("long.wav", 330.0f, 60);
    ASSERT_TRUE (add (file));
    auto& second = last ();
    // Adding made the second layer the active one, so the first has to be chosen again before the
    // tick.
    ASSERT_TRUE (host.layers.selectLayer (first.id));
    ASSERT_TRUE (second.analyzer->isLoading ());
    tickScans (0.0, 0.0);
    // Read straight after the tick: if the second layer is still loading now, it was loading
    // during the tick too, and the missing box means something.
    const bool stillLoading = second.analyzer->isLoading ();
    EXPECT_FALSE (roll.rollView.overlays.scanAnalysing) << "the box shows for a layer that is not the active one";
    EXPECT_TRUE (stillLoading);
    // Waits for the background work to end, so the fixture is not torn down in the middle of it.
    ASSERT_TRUE (analysed (second));
}

// While a layer is being analysed the roll's tick keeps running and repaints on every tick, so
// the analysing box's percentage and bar move on.
TEST_F (ScanFixture, TheTickRunsWhileALayerIsAnalysed)
{
    const auto file = tone ("long.wav", 330.0f, 60);
    ASSERT_TRUE (add (file));
    auto& layer = last ();
    double now = 1000.0;
    // The test holds the clock, so a second passes between the ticks without any waiting.
    roll.tick.hiResMs = [&now] { return now; };
    roll.tick.step (); // the first ticks after the start, the host's tempo taken in and settled
    now += 1000.0;
    roll.tick.step ();
    now += 1000.0;
    ASSERT_TRUE (layer.analyzer->isLoading ());
    const bool keepsRunning = roll.tick.step ();
    // Read after the step. A layer still loading now was loading during the step, so that step had
    // to ask for more ticks; if it has finished meanwhile, either answer is right.
    const bool stillLoading = layer.analyzer->isLoading ();
    EXPECT_TRUE (! stillLoading || keepsRunning) << "the tick stops while the layer is still analysed";
    ASSERT_TRUE (analysed (layer));
}

TEST_F (ScanFixture, TheTickRetimesALayerThatFollowsTheTempoOnceItSettles)
{
    ASSERT_TRUE (add (tone ("loop.wav", 220.0f)));
    auto& a = *last ().analyzer;
    ASSERT_TRUE (analysed (last ()));
    // Grows when an analysis is published. Later it tells a rescan that has already ended from one
    // that never began.
    const int scansBefore = a.generation ();
    // Makes 120 the known tempo, so that the 130 below counts as a change.
    tickScans (120.0, 0.0);
    a.ownBpm = 120.0; // the audio's own tempo, which it follows
    a.useOwnBpm = true;
    // A new tempo has to hold for more than 400 ms. 130 arrives at 200; at 600 exactly 400 ms have
    // gone and the layer keeps 120; by 601.5 it has moved to 130. The 130.005 in between does not
    // start the wait again.
    tickScans (130.0, 200.0);
    tickScans (130.0, 600.0);
    EXPECT_DOUBLE_EQ (a.scanBpm (), 120.0) << "not yet 400 ms";
    tickScans (130.005, 601.0); // within 0.01: the same tempo
    tickScans (130.0, 601.5);
    EXPECT_DOUBLE_EQ (a.scanBpm (), 130.0);
    // The second of sound may already be analysed again.
    EXPECT_TRUE (a.isLoading () || a.generation () > scansBefore) << "rescanned at the new tempo";
}

TEST_F (ScanFixture, ATempoChangeReachesTheLayersWhileAPerformStrokeIsPainted)
{
    ASSERT_TRUE (add (tone ("loop.wav", 220.0f)));
    auto& a = *last ().analyzer;
    ASSERT_TRUE (analysed (last ()));
    a.ownBpm = 120.0;
    a.useOwnBpm = true;
    double now = 0.0;
    // The old clock is kept because the one set here reads a local variable, and must be gone
    // before that variable is.
    const auto clock = roll.tick.hiResMs;
    roll.tick.hiResMs = [&now] { return now; };
    roll.setTool (6, 0);
    const auto& geo = roll.getGeometry ();
    const juce::Point<float> at{geo.beatToX (1.0), geo.noteArea ().getCentreY ()};
    roll.perform.pointer = [at] { return at; };
    roll.rollView.isPlaying = true;
    roll.rollView.playheadBeat = 1.0;
    roll.perform.strokeStartRequest = true; // as a press with the Perform tool asks
    host.tempo = 120.0;
    // This first callback takes in 120 BPM at time 0 and begins the stroke that was asked for,
    // with the transport running.
    roll.timerCallback ();
    ASSERT_TRUE (roll.perform.strokeActive);

    host.tempo = 130.0;
    // The tick at 200 sees 130 for the first time and the one at 700 finds it unchanged after 500
    // ms, beyond the 400 it has to hold. Both must leave the stroke going.
    for (const double t : {200.0, 700.0})
    {
        now = t;
        // The playhead moves on by hand, as it would while the transport plays.
        roll.rollView.playheadBeat = roll.rollView.playheadBeat.load () + 0.2;
        roll.timerCallback ();
        ASSERT_TRUE (roll.perform.strokeActive);
    }
    EXPECT_DOUBLE_EQ (a.scanBpm (), 130.0) << "re-timed once the tempo held for 400 ms, stroke or not";

    // The stroke is ended and playback stopped by hand, so neither is still active when the
    // fixture takes the roll down.
    roll.perform.strokeActive = false;
    roll.perform.stroke.clear ();
    roll.rollView.isPlaying = false;
    roll.tick.hiResMs = clock;
}

TEST_F (ScanFixture, OverAnAnalysedLayerTheNotesStepBackButNotTheSelectedOne)
{
    auto& settings = AppSettings::instance ();
    // The settings are shared by the whole process, so the value found is put back at the end.
    const bool was = settings.scanGhostNotes;
    const auto& geo = roll.rollView.geometry;
    // Four rows apart, so neither note reaches into the row where the other is sampled.
    const int high = geo.yToNoteNumber (geo.noteArea ().getCentreY ()), low = high - 4;
    sequence.addNoteAt (high, 1.0, 2.0);
    const int chosen = sequence.addNoteAt (low, 1.0, 2.0);
    roll.syncFromModel ();
    roll.rollView.selectedNoteIds = {chosen};
    roll.rollView.focusedNoteId = chosen;
    const auto centre = [&geo] (const juce::Image& image, int note) {
        return image.getPixelAt ((int) geo.beatToX (2.0),
                                 (int) (geo.noteNumberToY (note) + geo.pixelsPerRow () / 2.0f));
    };

    settings.scanGhostNotes = true;
    roll.repaint ();
    // The picture without any layer, against which both later ones are compared.
    const auto plain = paintOnce ();
    // A tone far above the notes, so that its picture does not lie under them.
    ASSERT_TRUE (add (tone ("take.wav", 3520.0f)));
    ASSERT_TRUE (analysed (last ()));
    roll.repaint ();
    const auto dimmed = paintOnce ();
    EXPECT_NE (centre (dimmed, high), centre (plain, high)) << "the other note steps back";
    EXPECT_EQ (centre (dimmed, low), centre (plain, low)) << "the selected note keeps its strength";

    // The layer stays in place, so the setting alone accounts for the notes' return to full
    // strength.
    settings.scanGhostNotes = false;
    roll.repaint ();
    EXPECT_EQ (centre (paintOnce (), high), centre (plain, high)) << "the setting off, nothing dims";
    settings.scanGhostNotes = was;
}

TEST_F (ScanFixture, TheTickFreesWhatTheAudioThreadLetGoOf)
{
    ASSERT_TRUE (add (audio ("a.wav")));
    auto& set = host.layers;
    // Stands for an audio block that has begun to read the active layer. Until release() is
    // called, that layer's memory must not go away.
    ASSERT_NE (set.acquire (), nullptr) << "the block reads the active layer";
    // The layer leaves the list at once but is set aside rather than deleted, because the audio
    // thread may still be reading it. Ticks look at the set-aside layers again and free those that
    // are no longer held.
    roll.scans.clearActiveScan ();
    EXPECT_EQ (set.retiredCount (), 1u) << "kept while the block holds it";
    tickScans (0.0, 0.0);
    EXPECT_EQ (set.retiredCount (), 1u);
    set.release ();
    tickScans (0.0, 40.0);
    EXPECT_EQ (set.retiredCount (), 0u) << "freed by the next tick once the block let go";
}

TEST_F (ScanFixture, AZoomedInLayerIsDrawnFromItsFineViewAndAHiddenOneDropsIt)
{
    ASSERT_TRUE (add (tone ("tone.wav", 440.0f)));
    auto& layer = last ();
    ASSERT_TRUE (analysed (layer));
    auto& geo = roll.rollView.geometry;
    geo.zoomX = 16.0f; // 4 beats across: a coarse column is 13 px wide
    geo.scrollX = 0.0f;
    geo.scrollY = RollScanLayers::centredScrollFor (geo, 69.0);

    auto fineView = [this] () -> scan::SpectralFineView*
    {
        // Looked up anew on each call, because a paint may drop the view or make another, and a
        // pointer kept from before would then lead nowhere.
        auto& views = scanPanelState (roll.scans).fineViews;
        return views.empty () ? nullptr : views.front ().view.get ();
    };
    // Switched off first, to get the coarse picture that the fine one has to differ from.
    roll.scans.setFineView (layer.id, false);
    const auto coarse = paintOnce ();
    EXPECT_EQ (fineView (), nullptr) << "the layer's fine view is off";

    roll.scans.setFineView (layer.id, true);
    const int width = (int) geo.noteArea ().getWidth ();
    const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (20);
    auto ready = [&]
    {
        // A first picture may lack the fine data or have been made for another width, so ready
        // means both: the data is there and the width is that of the note area.
        const auto f = fineView () != nullptr ? fineView ()->fineImage () : nullptr;
        return f != nullptr && f->fine != nullptr && f->request.width == width;
    };
    while (! ready () && std::chrono::steady_clock::now () < until)
    {
        paintOnce (); // every paint asks; the analysis and the picture come from the pool
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    ASSERT_TRUE (ready ());
    // Valid for as long as the layer stays visible. The paint after hiding it destroys this view,
    // so the reference is not used from there on.
    auto& v = *fineView ();
    EXPECT_GT (v.fineAnalysesDone (), 0);
    RollView view;
    roll.scans.fillView (view);
    ASSERT_EQ (view.scanLayerPaint.size (), 1u);
    ASSERT_NE (view.scanLayerPaint[0].fine, nullptr);
    // The fine picture must stem from the same analysis as the coarse one, or the two would show
    // different states of the layer.
    EXPECT_EQ (view.scanLayerPaint[0].fine->generation, view.scanLayerPaint[0].generation);
    // Comparing two images asks whether they share the same pixels in memory, so this also shows
    // that the picture was handed on without a copy.
    EXPECT_TRUE (view.scanLayerPaint[0].fine->image == v.fineImage ()->image);

    const auto fine = paintOnce ();
    test::writePng (fine, "roll-scan-layer-fine");
    const float toneY = geo.noteNumberToY (69) + geo.pixelsPerRow () / 2.0f;
    const int x = (int) geo.beatToX (1.0);
    int differing = 0;
    // Compares every second pixel down one column at beat 1; a single difference is enough, since
    // the coarse picture would repeat exactly.
    for (int y = (int) geo.noteArea ().getY (); y < (int) geo.noteArea ().getBottom (); y += 2)
        differing += fine.getPixelAt (x, y) != coarse.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 0) << "drawn from the traces, not the cells";
    const auto lit = fine.getPixelAt (x, (int) toneY);
    const auto far = fine.getPixelAt (x, (int) geo.noteNumberToY (75));
    EXPECT_GT (lit.getBrightness (), far.getBrightness () + 0.1f) << "the tone's trace";

    // An unchanged view asks for nothing more.
    const int analyses = v.fineAnalysesDone (), images = v.fineImagesDone ();
    for (int i = 0; i < 5; ++i)
        paintOnce ();
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_EQ (v.fineAnalysesDone (), analyses);
    EXPECT_EQ (v.fineImagesDone (), images);

    layer.visible = false;
    // The view is dropped by the paint that finds the layer hidden, not by the change of the flag.
    paintOnce ();
    EXPECT_EQ (fineView (), nullptr) << "a hidden layer drops its fine view";
    layer.visible = true;
    paintOnce ();
    EXPECT_NE (fineView (), nullptr) << "shown again, it asks again";
}

TEST_F (ScanFixture, TheGripTabMovesTheLayerInTimeFreeOrWithItsStartOnTheGrid)
{
    ASSERT_TRUE (add (tone ("move.wav", 220.0f)));
    auto& layer = last ();
    ASSERT_TRUE (analysed (layer));
    // A fixed view, so that the tab is in sight and the drag distances are the same on each run.
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    test::PointerDriver pointer (roll);
    const auto& geo = roll.getGeometry ();
    struct Case
    {
        const char* name;
        bool snap, alt;
        double dragBeats;
    };
    const Case cases[] = {
        {"free", false, false, 1.37}, {"snapped", true, false, 1.37}, {"snap, Alt", true, true, 0.61}};
    // The cases run on the same layer and each drag leaves it moved, so every round measures from
    // the offset it finds.
    for (const auto& c : cases)
    {
        scanPanelState (roll.scans).anchorSnap = c.snap;
        // The last drag has moved the tab, and its rectangle is as old as the last paint.
        paintOnce ();
        const auto tab = roll.painter.painted.scanGripTab;
        ASSERT_FALSE (tab.isEmpty ()) << c.name;
        const double offsetBefore = layer.analyzer->offsetBeats.load ();
        // The place in beats where the picture begins. Snapping puts this point on the grid, not
        // the distance dragged.
        const double startBefore = layer.analyzer->scanStartBeat () + offsetBefore;
        const auto from = tab.getCentre ();
        // The 5 px downwards must make no difference, as the layer moves in time alone.
        const auto to = from.translated ((float) c.dragBeats * geo.pixelsPerBeat (), 5.0f);
        const juce::ModifierKeys mods (juce::ModifierKeys::leftButtonModifier
                                       | (c.alt ? juce::ModifierKeys::altModifier : 0));
        pointer.press (from, mods);
        EXPECT_EQ (roll.gestures.activeGesture, (int) GestureKind::scanMove) << c.name;
        EXPECT_TRUE (roll.notices.toastText ().startsWith ("Drag to move the scan")) << c.name;
        pointer.dragAlong (to, 3);
        EXPECT_TRUE (roll.rollView.scanLayerDragging) << c.name;
        // Read before the release, which ends the drag and clears the dragging flag.
        const double dragged = roll.rollView.scanLayerDragBeats;
        pointer.release (to);
        EXPECT_EQ (roll.gestures.activeGesture, 0) << c.name;
        EXPECT_FALSE (roll.rollView.scanLayerDragging) << c.name;
        const double moved = layer.analyzer->offsetBeats.load () - offsetBefore;
        EXPECT_NEAR (moved, dragged, 1e-9) << c.name << ": the release applies what the drag showed";
        if (c.snap && ! c.alt)
            EXPECT_NEAR (startBefore + moved, roll.snapBeatToGrid (startBefore + moved, false), 1e-9)
                << c.name << ": the new start lies on the grid";
        else
            EXPECT_NEAR (moved, geo.xToBeat (to.x) - geo.xToBeat (from.x), 1e-6) << c.name << ": the exact distance";
        // The toast gives the distance of this drag to two decimals, so the free case reads "Scan
        // offset 1.37 b".
        EXPECT_EQ (roll.notices.toastText (), "Scan offset " + juce::String (moved, 2) + " b") << c.name;
        // The new offset starts another scan, which has to end before the next round paints and
        // looks for the tab.
        ASSERT_TRUE (analysed (layer)) << c.name << ": scanned again at the new offset";
    }

    // A press and release in place moves nothing and says nothing.
    paintOnce ();
    const double kept = layer.analyzer->offsetBeats.load ();
    // Wipes the toast of the last case, which also began with "Scan offset" and would make the
    // check below fail.
    roll.showToast ("", 1);
    pointer.press (roll.painter.painted.scanGripTab.getCentre ());
    pointer.release (roll.painter.painted.scanGripTab.getCentre ());
    EXPECT_DOUBLE_EQ (layer.analyzer->offsetBeats.load (), kept);
    EXPECT_FALSE (roll.notices.toastText ().startsWith ("Scan offset"));
}

TEST_F (ScanFixture, TheOffsetDialogsAnswerSetsTheTypedBeatsOnOkOnly)
{
    ASSERT_TRUE (add (audio ("offset.wav")));
    auto& layer = last ();
    layer.analyzer->offsetBeats = 1.5;
    struct Case
    {
        int result;
        const char* typed;
        double offset;
    };
    // The rows build on each other, as each starts from the offset the last one left. A result of
    // 0 is a cancel and keeps 1.5. Spaces around a number are ignored, and text without one reads
    // as 0. "inf" and "1e400", too large for a double, are not finite and leave the -3 alone.
    const Case cases[] = {{0, "4", 1.5},   {1, " 2.25 ", 2.25}, {1, "soon", 0.0},
                          {1, "-3", -3.0}, {1, "inf", -3.0},    {1, "1e400", -3.0}};
    for (const auto& c : cases)
    {
        applyAudioOffsetResult (roll.scanPanelParts, c.result, c.typed, layer.id);
        EXPECT_DOUBLE_EQ (layer.analyzer->offsetBeats.load (), c.offset) << c.result << " '" << c.typed << "'";
    }
    // An answer is matched by the layer's id, so one for an id that is not in the list is dropped.
    applyAudioOffsetResult (roll.scanPanelParts, 1, "7", layer.id + 100);
    EXPECT_DOUBLE_EQ (layer.analyzer->offsetBeats.load (), -3.0) << "another layer's answer changes nothing";
}

TEST (RollTopLevel, FullScreenIsTheResizableWindowsOwnFlagOffTheDesktop)
{
    juce::ScopedJuceInitialiser_GUI gui;
    NoteSequence sequence;
    PianoRollEditor roll (sequence);
    roll.setSize (400, 300);
    EXPECT_FALSE (PianoRollEditor::isTopLevelFullScreen (roll)) << "no window";
    juce::Component plain;
    plain.addAndMakeVisible (roll);
    EXPECT_FALSE (PianoRollEditor::isTopLevelFullScreen (roll)) << "a top level that is no resizable window";
    // Taken out of the plain component first, so the window becomes the roll's top level.
    plain.removeChildComponent (&roll);
    // Not added to the desktop, so there is no native window to ask and the window's own
    // full-screen flag decides.
    juce::ResizableWindow window ("roll", false);
    window.setContentNonOwned (&roll, true);
    EXPECT_FALSE (PianoRollEditor::isTopLevelFullScreen (roll));
    window.setFullScreen (true);
    EXPECT_TRUE (PianoRollEditor::isTopLevelFullScreen (roll));
    // The window does not own the roll and lets go of it here, while both still exist.
    window.clearContentComponent ();
}

TEST_F (ScanFixture, TheAnalysingBoxCrossStopsTheScanAndDrawsNoNote)
{
    // Five minutes of sound: the scan is still at work when the cross is pressed, and for a while after.
    const auto file = folder.getChildFile ("long.wav");
    {
        // The writer lives in this inner block, so the file is completed and closed before the
        // scan opens it.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w (
            wav.createWriterFor (file.createOutputStream ().release (), 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 44100 * 300);
        for (int i = 0; i < buffer.getNumSamples (); ++i)
            buffer.setSample (0, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * i / 44100.0f));
        w->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples ());
    }
    ASSERT_TRUE (add (file));
    auto& layer = last ();
    // The tick marks the analysis in the view and the paint after it draws the box, which gives
    // the cross its rectangle.
    ASSERT_TRUE (tickScans (0.0, 0.0));
    paintOnce ();
    // A copy, because the painted rectangle changes with later paints, while press and release
    // need the same point.
    const auto cross = roll.painter.painted.scanCancelRect;
    ASSERT_FALSE (cross.isEmpty ()) << "the box and its cross are shown while the scan runs";
    ASSERT_TRUE (layer.analyzer->isLoading ());
    const int notes = sequence.getNoteCount ();
    test::PointerDriver pointer (roll);
    pointer.press (cross.getCentre ());
    pointer.release (cross.getCentre ());
    EXPECT_EQ (sequence.getNoteCount (), notes) << "a press on the cross draws no note";
    // The scan may take a moment to see the request, longer on a busy machine (half a second was
    // seen to run out under load); one that never sees it is still loading or has published its
    // analysis by the deadline, and fails either way.
    const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (20);
    // Sleeping without pumping messages is enough, since the press has already left the request
    // and the scan's own thread has to see it.
    while (layer.analyzer->isLoading () && std::chrono::steady_clock::now () < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_FALSE (layer.analyzer->isLoading ()) << "the cross asks the scan to stop";
    EXPECT_FALSE (layer.analyzer->isAnalysisComplete ()) << "the stopped scan publishes no analysis";
}

TEST_F (ScanFixture, TheGripTabYieldsToTheHoldEraserAndTheRestOfThePictureStaysTheTools)
{
    ASSERT_TRUE (add (tone ("grip.wav", 220.0f)));
    auto& layer = last ();
    ASSERT_TRUE (analysed (layer));
    roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
    // Chooses the Pencil, the tool that has to receive the presses that miss the tab.
    roll.setTool (0, 0);
    paintOnce ();
    test::PointerDriver pointer (roll);
    const auto tab = roll.painter.painted.scanGripTab;
    ASSERT_FALSE (tab.isEmpty ());
    const double offset = layer.analyzer->offsetBeats.load ();

    // The picture under the sound, away from the tab, is the Pencil's.
    const auto& geo = roll.getGeometry ();
    // Half a beat to the right of the tab and 40 px below it, where the layer's picture is but its
    // handle is not.
    const juce::Point<float> onPicture{tab.getCentreX () + geo.pixelsPerBeat () * 0.5f, tab.getBottom () + 40.0f};
    pointer.press (onPicture);
    EXPECT_NE (roll.gestures.activeGesture, (int) GestureKind::scanMove);
    pointer.release (onPicture);
    EXPECT_DOUBLE_EQ (layer.analyzer->offsetBeats.load (), offset);

    // With the erase key held, a press on the tab is an eraser stroke: that stroke is tested first.
    std::set<int> down;
    // The roll asks this function whether a key is down, so the set below plays the keyboard. It
    // reads a local set, and is replaced before the test ends.
    roll.keyDispatch.keyHeld = [&down] (int key) { return down.count (key) > 0; };
    // The key has to count as held before the press is sent, because the hold lasts for as long as
    // this check says so.
    down.insert ('X');
    ASSERT_TRUE (roll.keyPressed (juce::KeyPress ('X', {}, 'x')));
    ASSERT_TRUE (roll.keyDispatch.holdEraseActive);
    paintOnce ();
    pointer.press (roll.painter.painted.scanGripTab.getCentre ());
    EXPECT_TRUE (roll.gestures.holdEraseStrokeActive);
    EXPECT_NE (roll.gestures.activeGesture, (int) GestureKind::scanMove);
    pointer.release (roll.painter.painted.scanGripTab.getCentre ());
    down.clear ();
    // The set is emptied first, so when the roll is told of a key change it finds X released and
    // ends the hold.
    roll.keyStateChanged (false);
    roll.keyDispatch.keyHeld = [] (int) { return false; };

    // Painted again, so the next press aims at the tab where it is now, after the eraser stroke.
    paintOnce ();
    pointer.press (roll.painter.painted.scanGripTab.getCentre ());
    EXPECT_EQ (roll.gestures.activeGesture, (int) GestureKind::scanMove) << "the key let go, the tab is the layer's";
    pointer.release (roll.painter.painted.scanGripTab.getCentre ());
}
