/*
 * Drives the roll's scan panel through the editor itself: layers are added to a fake host, the
 * panel is painted, and pointer or wheel events go to the rectangles that the paint left in
 * state().hits. Since those rectangles belong to the last paint, the usual order is change, paint,
 * click, check, and the fixture's tab and click helpers repaint for that reason. The open tab
 * lives in the process-wide AppSettings, so the fixture sets it before a test starts. Analyses and
 * extractions finish later, and the tests wait for them in bounded loops, mostly by running the
 * message loop in short slices. Two tests call the painters directly on a small image, and one
 * clicks in a real window on a test X display.
 */
#include "appearance/Theme.h"
#include "gui/roll/PianoRollEditor.h"
#include "gui/roll/RollScanPanel.h"
#include "gui/roll/ScanPanelPainters.h"
#include "scan/AudioLayerSet.h"
#include "scan/SpectralAnalyzer.h"
#include "settings/AppSettings.h"
#include "tests/gui/roll/FakeRollHost.h"
#include "tests/gui/roll/PointerDriver.h"
#include "tests/gui/roll/PoolGate.h"
#include "tests/gui/roll/RollPainting.h"
#include "tests/support/Snapshots.h"
#include "tests/support/Waits.h"
#include "tests/support/XScreen.h" // lenient X errors: the dialog's window meets atoms the test display lacks

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <thread>

using namespace quirkstave;

namespace
{
// The roll and the sequence belong to the base class, so they outlive the members declared here,
// the host among them. The destructor must therefore detach the host from the roll itself;
// otherwise the roll would be left with a pointer to a destroyed host.
struct ScanPanelFixture : test::RollFixture
{
    // The Uuid gives each fixture a folder of its own, so tests that run at the same time do not
    // overwrite each other's layer files.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("qs-scan-panel-" + juce::Uuid ().toString ());
    test::FakeRollHost host;
    test::PointerDriver pointer{roll};
    // The values passed to setLayerAudioOnly, oldest first. Tests read back(), which needs at
    // least one call to have happened.
    std::vector<bool> audioOnly;
    std::unique_ptr<juce::Component> opened; // what the last call-out held

    ScanPanelFixture ()
    {
        folder.createDirectory ();
        roll.setHost (&host);
        // The setting outlives a single test, so a tab chosen by an earlier one would otherwise
        // still be open here.
        AppSettings::instance ().scanPanelTab = 0;
        // Stands in for the hook that silences the instruments: it keeps a history for the tests
        // and also mirrors the value into the host, so code that asks the host sees the same
        // answer.
        state ().setLayerAudioOnly = [this] (bool on)
        {
            audioOnly.push_back (on);
            host.layerAudioOnly = on;
        };
        // The content that would have gone into a call-out window is kept here instead, and the
        // anchor rectangle is ignored. Tests reset opened before a press to tell a new call-out
        // from an old one.
        roll.launchers.calloutLauncher = [this] (std::unique_ptr<juce::Component> c, juce::Rectangle<int>)
        { opened = std::move (c); };
    }
    ~ScanPanelFixture () override
    {
        // Teardown order matters. The layers live in the host, so they are cleared through the
        // roll while the host is still attached; the host is detached after that, and the files go
        // last.
        opened.reset ();
        roll.scans.clearActiveScan ();
        roll.setHost (nullptr);
        folder.deleteRecursively ();
    }
    // The state hangs on the roll's own scans, so a second roll has a second state. It is returned
    // by reference: what a test writes here is what the next paint and the next event work with.
    ScanPanelState& state () { return scanPanelState (roll.scans); }
    void addLayers (int n)
    {
        // File names restart at layer0.wav on each call, so a second call rewrites the same file
        // and adds it as a new layer.
        for (int i = 0; i < n; ++i)
        {
            const auto f = folder.getChildFile ("layer" + juce::String (i) + ".wav");
            f.replaceWithText ("RIFF"); // the panel needs no decoded audio
            // An ASSERT in a helper leaves the helper and not the test, so after a refused layer
            // the test still runs on with fewer layers. The 120.0 is the tempo that ties beats to
            // the audio: half a second a beat.
            ASSERT_TRUE (roll.scans.addScanLayer (f.getFullPathName (), 120.0, 0.0, {}, 0, false, false, 0.0, 0, 4));
        }
    }
    // Sets the tab without pressing it, which leaves out whatever else a press on a tab does, and
    // paints so that hits describes the new tab.
    void tab (int t)
    {
        AppSettings::instance ().scanPanelTab = t;
        paintOnce ();
    }
    // Presses the centre of r, so a test that wants an exact spot passes a rectangle 1 or 2 px
    // wide around it. The repaint at the end may move or remove controls: read rectangles from
    // hits again after a click rather than reusing old ones.
    void click (juce::Rectangle<float> r)
    {
        // An empty area means the control is not drawn or is disabled. Without this check the
        // press would land at the rectangle's bare origin and the test would go on with a
        // meaningless click.
        ASSERT_FALSE (r.isEmpty ());
        pointer.press (r.getCentre ());
        pointer.release (r.getCentre ());
        paintOnce ();
    }
    // Dereferences without a check, so at least one layer must have been added and an active one
    // must exist.
    AudioLayer& active () { return *host.layers.activeLayer (); }
    /** A scan layer of the tones sox makes with `synth` (its synth effects, at 22,050 Hz), its
        analysis done; nullptr when sox or the analysis fails. */
    AudioLayer* addAnalysedLayer (const juce::String& name, const juce::StringArray& synth)
    {
        const auto file = folder.getChildFile (name);
        // The arguments go to sox as a list and through no shell, so the ":" in synth reaches it
        // unchanged. In sox it separates effect chains that run one after the other, which is how
        // a file of several tones in a row is made.
        juce::StringArray args{"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", file.getFullPathName ()};
        args.addArray (synth);
        juce::ChildProcess sox;
        // The conditions run from left to right: the layer is added after sox has ended, because
        // the scan reads the finished file. The wait is at most 30 seconds.
        if (! sox.start (args) || ! sox.waitForProcessToFinish (30000)
            || ! roll.scans.addScanLayer (file.getFullPathName (), 120.0, 0.0, {}, 0, false, false, 0.0, 0, 1))
            return nullptr;
        // The layer just added has become the active one, which is how its pointer is found.
        auto* layer = host.layers.activeLayer ();
        // At most 2000 rounds of 10 ms, about 20 seconds. Running the message loop instead of
        // sleeping lets messages posted to this thread be handled meanwhile. Both conditions are
        // needed: loading over, and a snapshot there.
        for (int i = 0; i < 2000 && (layer->analyzer->isLoading () || layer->analyzer->analysisSnapshot () == nullptr);
             ++i)
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
        // A loop that ran out of time ends here too, so the snapshot is asked for once more and a
        // missing one becomes nullptr for the caller to test.
        return layer->analyzer->analysisSnapshot () != nullptr ? layer : nullptr;
    }
};

// A software image keeps its pixels in plain memory, so getPixelAt reads exactly what was drawn.
// The true starts it out fully transparent.
juce::Image blank (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType ());
}
} // namespace

TEST (ScanPanelPainters, BarBeatTexts)
{
    struct Case
    {
        double beats;
        int num, den;
        const char* text;
    };
    // Beats are quarter notes and both numbers count from 1. 5.5 in 4/4 is one bar of 4 and 1.5
    // over, so 2:2.5; a 6/8 bar holds 3, so 3.0 opens bar 2. 1/8 would be half a beat, yet 2.0
    // gives bar 3: a bar counts as at least one beat. 7.25 in 3/4 is two bars and 1.25 over, and
    // beat 2.25 is printed as 2.2.
    for (const auto& c : {Case{5.5, 4, 4, "2:2.5"}, Case{0.0, 4, 4, "1:1.0"}, Case{3.0, 6, 8, "2:1.0"},
                          Case{2.0, 1, 8, "3:1.0"}, Case{7.25, 3, 4, "3:2.2"}})
        EXPECT_EQ (formatBarBeat (c.beats, c.num, c.den), c.text) << c.beats << " in " << c.num << "/" << c.den;
}

TEST (ScanPanelPainters, SlidersStubsButtonsAndChoices)
{
    // There is no fixture here to start JUCE, and drawing text needs its fonts set up.
    juce::ScopedJuceInitialiser_GUI gui;
    auto image = blank (300, 200);
    // On a black ground the green channel of a pixel shows how much of the green accent was drawn
    // there.
    image.clear (image.getBounds (), juce::Colours::black);
    juce::Graphics g (image);
    // The cursor stands at x 10 and y 10, 200 wide, with a row step of 34. That gives the numbers
    // below: y is 44 after one row, and the right edge is 10 + 200 = 210.
    ScanPaintCursor c{g, 1.0f, 10.0f, 200.0f, 10.0f, 34.0f};
    c.accent = juce::Colour (0xff22c55e);
    const auto slider = drawScanSliderRow (c, "Threshold", -1.0f, "-90 dB");
    EXPECT_FLOAT_EQ (c.y, 44.0f) << "the row step";
    // The returned area begins at 24, which is 7 above the line at 31 where the track is drawn, so
    // a press a little above the thin track still belongs to the slider.
    EXPECT_FLOAT_EQ (slider.getY (), 10.0f + 21.0f - 7.0f);
    // A value of 0 (here clamped from -1) still shows a 3-wide stub of the fill.
    const int trackY = 10 + 21 + 2;
    EXPECT_GT (image.getPixelAt (11, trackY).getGreen (), 100);
    EXPECT_LT (image.getPixelAt (20, trackY).getGreen (), 100) << "past the stub and the knob: the bare track";

    // The empty rectangle is what makes a disabled button unpressable: no point lies inside it.
    EXPECT_TRUE (drawScanActionButton (c, "Analyze", false, true).isEmpty ()) << "a disabled button has no area";
    EXPECT_FALSE (drawScanActionButton (c, "Analyze", true, true).isEmpty ());

    // Both rows share the left and right edges and differ in the second label alone, so any
    // difference in x comes from that label. Options are sized to their text and end flush right,
    // which pushes the earlier ones left.
    const auto shortChoice = drawScanChoiceRow (c, "Notes", {"A", "B"}, 0);
    const auto longChoice = drawScanChoiceRow (c, "Notes", {"A", "BBBBBBBB"}, 0);
    EXPECT_FLOAT_EQ (shortChoice[1].getRight (), 210.0f) << "the last option ends at the right edge";
    EXPECT_LT (longChoice[0].getX (), shortChoice[0].getX ()) << "a longer option pushes the one before it left";
    EXPECT_GT (longChoice[1].getWidth (), shortChoice[1].getWidth ());

    // A selected tab's outline is the accent darkened to two thirds, opaque, not a see-through
    // accent over the lighter fill.
    drawScanTab (g, {20.0f, 150.0f, 60.0f, 20.0f}, "", true, c.accent, 1.0f);
    // x 20 is the tab's left edge and y 160 the middle of its 150 to 170 height, well away from
    // the corners, so the pixel belongs to the outline alone.
    const auto edge = image.getPixelAt (20, 160);
    EXPECT_GT (edge.getGreen (), 115);
    EXPECT_LT (edge.getGreen (), 155) << "the accent's green is 197, two thirds of it 131";
}

TEST_F (ScanPanelFixture, TheLayerListShowsFourRowsAndCountsTheHiddenOnes)
{
    addLayers (6);
    // Set before the paint, because the paint decides from it which layers get a row in hits.
    state ().listFirst = 1;
    tab (0); // the first layer opened the panel on LOOK
    // A reference and not a copy, so rows[0] further down is the row of the latest paint.
    const auto& rows = state ().hits.rows;
    ASSERT_EQ (rows.size (), 4u);
    const auto& layers = host.layers.getLayers ();
    // Rows list the set from its last layer: rows 2..5 are layers 5..2 (index 4..1).
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (rows[(size_t) i].id, layers[(size_t) (4 - i)]->id);
    test::writePng (paintOnce (), "scan-panel-layers");
    // The wheel over the list moves it a row.
    roll.mouseWheelMove (pointer.event (rows[0].row.getCentre (), {}, false),
                         juce::MouseWheelDetails{0.0f, -1.0f, false, false, false});
    // One full turn is one row, from 1 to 2. With six layers and four rows, 6 - 4 = 2 is also the
    // last possible first row, so the paint that follows must leave it alone.
    EXPECT_EQ (state ().listFirst, 2);
    paintOnce ();
    EXPECT_EQ (state ().listFirst, 2) << "the last four";
}

TEST_F (ScanPanelFixture, ThePanelUnderThePointerTakesTheWheelBeforeAnOpenPanelButAfterTheShortcuts)
{
    addLayers (1);
    // At 330 px the roll is too short for this tab, so the body has something to scroll.
    roll.setBounds (0, 0, 1200, 330);
    tab (4);
    ASSERT_GT (state ().maxScroll, 0.5f);
    const auto body = state ().body;
    // The pointer stays over the middle of the body in both uses; what changes between them is
    // which overlay is open.
    const auto wheel = [&]
    {
        roll.mouseWheelMove (pointer.event (body.getCentre (), {}, false),
                             juce::MouseWheelDetails{0.0f, -1.0f, false, false, false});
    };
    // Just the flag is set and nothing is painted: the routing of the wheel depends on the flag,
    // not on what is on the screen.
    roll.panels.preferencesOpen = true;
    wheel ();
    // A full turn is worth 60 px, or less when the body has less than that to scroll.
    EXPECT_FLOAT_EQ (state ().scroll, juce::jmin (60.0f, state ().maxScroll)) << "before the Preferences";
    roll.panels.preferencesOpen = false;

    // The Shortcuts list is drawn over everything: it takes the wheel before the panel beneath it.
    const float before = state ().scroll;
    roll.panels.shortcutsOverlayOpen = true;
    roll.panels.shortcutListScroll = 0.0f;
    // The list's furthest scroll is filled in by hand, since no paint happens here with the list
    // open. It must be above 0, or the list would have no room to move and the check could not
    // tell who took the wheel.
    roll.painter.painted.shortcutScrollMax = 500.0f;
    wheel ();
    EXPECT_FLOAT_EQ (state ().scroll, before);
    EXPECT_GT (roll.panels.shortcutListScroll, 0.0f) << "the Shortcuts list scrolls";
    roll.panels.shortcutsOverlayOpen = false;
}

TEST_F (ScanPanelFixture, TheBodyScrollsByTheTurnAndAWheelItCannotUseGoesOnToTheRoll)
{
    addLayers (1);
    roll.setBounds (0, 0, 1200, 330);
    tab (4);
    // More than one full turn of travel is needed, so that the steps in the table are not cut
    // short by the end of the body.
    ASSERT_GT (state ().maxScroll, 60.0f);
    const auto body = state ().body;
    auto& geometry = roll.getGeometry ();
    const auto wheel = [&] (float dy)
    {
        roll.mouseWheelMove (pointer.event (body.getCentre (), {}, false),
                             juce::MouseWheelDetails{0.0f, dy, false, false, false});
    };
    // The body moves 60 px x scale per unit of turn, within 0 and its maximum.
    struct Turn
    {
        float dy, scroll;
    };
    // Remembered to show that the panel keeps the wheel even where it cannot move, as on the
    // second turn at 0 and the extra turn at the end.
    const float rollScroll = geometry.scrollY;
    // Each turn starts where the last one ended: 0 + 15 = 15, + 60 = 75, - 15 = 60, - 60 = 0, and
    // then 0 again because it is held there.
    for (const auto& t :
         {Turn{-0.25f, 15.0f}, Turn{-1.0f, 75.0f}, Turn{0.25f, 60.0f}, Turn{1.0f, 0.0f}, Turn{1.0f, 0.0f}})
    {
        wheel (t.dy);
        EXPECT_FLOAT_EQ (state ().scroll, t.scroll) << t.dy;
    }
    // Placed right at the end, where another turn would go 60 px too far if the scroll were not
    // limited.
    state ().scroll = state ().maxScroll;
    wheel (-1.0f);
    EXPECT_FLOAT_EQ (state ().scroll, state ().maxScroll) << "no further than its end";
    EXPECT_FLOAT_EQ (geometry.scrollY, rollScroll) << "the roll beneath stays";

    // Locked, or with nothing to scroll, the body leaves the wheel to the roll beneath.
    for (const bool locked : {true, false})
    {
        SCOPED_TRACE (locked ? "locked" : "not scrollable");
        // Two different reasons to pass the wheel on. First a body that could scroll but is
        // locked, at 330 px on tab 4; then an unlocked one that fits completely, at 1400 px on tab
        // 1.
        state ().locked = locked;
        roll.setBounds (0, 0, 1200, locked ? 330 : 1400);
        tab (locked ? 4 : 1);
        if (! locked)
        {
            ASSERT_LE (state ().maxScroll, 0.5f);
        }
        const float panelBefore = state ().scroll;
        // Starts the roll from a known position, after the paint, so any rise seen below comes
        // from this one wheel event.
        geometry.scrollY = 30.0f;
        const float before = geometry.scrollY;
        roll.mouseWheelMove (pointer.event (state ().body.getCentre (), {}, false),
                             juce::MouseWheelDetails{0.0f, -1.0f, false, false, false});
        EXPECT_FLOAT_EQ (state ().scroll, panelBefore);
        EXPECT_GT (geometry.scrollY, before) << "the roll scrolls";
    }
    state ().locked = false;
}

TEST_F (ScanPanelFixture, AListOfFourLayersLeavesTheWheelToTheBodyOrTheRoll)
{
    addLayers (4);
    // Four layers fill the list's four rows exactly, and at this height the body fits as well, so
    // neither has anything to move.
    roll.setBounds (0, 0, 1200, 1400);
    tab (0);
    const auto list = state ().list;
    ASSERT_FALSE (list.isEmpty ());
    // A maximum of half a pixel or less counts as nothing to scroll.
    ASSERT_LE (state ().maxScroll, 0.5f);
    auto& geometry = roll.getGeometry ();
    geometry.scrollY = 30.0f;
    const float before = geometry.scrollY;
    roll.mouseWheelMove (pointer.event (list.getCentre (), {}, false),
                         juce::MouseWheelDetails{0.0f, -1.0f, false, false, false});
    // The list is asked first, then the body, then the roll; a list that took the wheel without
    // moving would stop it from reaching the roll.
    EXPECT_EQ (state ().listFirst, 0);
    EXPECT_GT (geometry.scrollY, before) << "nothing in the panel moves, so the roll scrolls";
}

TEST_F (ScanPanelFixture, TheFftPillNamesTheSizeTheLayerIsAnalysedWith)
{
    addLayers (1);
    // The label is painted and cannot be read back, but the pill is as wide as its text. Equal
    // widths therefore stand for the same label, and the exact comparison works because the same
    // text measures the same each time.
    const auto widthFor = [this] (int detail)
    {
        active ().analyzer->fftDetail = detail;
        tab (0);
        return state ().hits.fft.getWidth ();
    };
    const float blend = widthFor (5), size2048 = widthFor (1);
    EXPECT_GT (blend, size2048) << "\"FFT BLEND\" is the wider label";
    EXPECT_EQ (widthFor (9), size2048) << "an unlisted detail analyses with 2048 and says so";
    EXPECT_EQ (widthFor (-1), size2048);
    active ().analyzer->fftDetail = 1;
}

TEST_F (ScanPanelFixture, TheFftMenuNumbersItsSizesAndBlendModesAsTheyAreListed)
{
    addLayers (1);
    auto& a = *active ().analyzer;
    a.fftDetail = 5; // blend: the blend modes are listed too
    a.blendMode = 0;
    tab (0);
    std::vector<std::pair<int, juce::String>> items;
    std::function<void (int)> pick;
    // Takes the place of showing a menu: it receives the built menu and the callback that would
    // get the chosen id, so a test can pick items without a popup. It holds this test's locals by
    // reference, so no menu may open once the test body has ended.
    roll.menus.menuShownOverride = [&] (const juce::PopupMenu& m, RollMenus::Kind, std::function<void (int)> f)
    {
        items.clear ();
        // The true makes the iterator go into submenus. JUCE gives id 0 to entries that cannot be
        // chosen, such as separators and headings, so those are left out.
        for (juce::PopupMenu::MenuItemIterator it (m, true); it.next ();)
            if (it.getItem ().itemID != 0)
                items.push_back ({it.getItem ().itemID, it.getItem ().text});
        pick = std::move (f);
    };
    const auto fft = state ().hits.fft.getCentre ();
    pointer.press (fft);
    pointer.release (fft);
    // Order and id are separate things: 512 stands first but has id 5. Code that took the position
    // in the list for the id would select the wrong size.
    const std::vector<std::pair<int, juce::String>> expected{{5, "512"},
                                                             {1, "1024"},
                                                             {2, "2048"},
                                                             {3, "4096"},
                                                             {4, "8192"},
                                                             {6, "BLEND (multi-res 1k-8k)"},
                                                             {7, "Sharp - resolutions must agree"},
                                                             {8, "Bright - union of all"},
                                                             {9, "Bands - bass long, treble short"}};
    EXPECT_EQ (items, expected);
    ASSERT_TRUE (pick);
    const struct
    {
        int id, detail, blend;
    } picks[] = {{8, 5, 1}, {9, 5, 2}, {7, 5, 0}, {3, 2, 0}, {5, 4, 0}};
    // A size item gives detail id - 1, so 3 gives 2 and 5 gives 4. Items 7 to 9 give detail 5 and
    // blend mode id - 7, so 9 gives 2. One callback serves for several picks because it sets the
    // analyzer each time it is called.
    for (const auto& c : picks)
    {
        pick (c.id);
        EXPECT_EQ (a.fftDetail, c.detail) << "item " << c.id;
        EXPECT_EQ (a.blendMode, c.blend) << "item " << c.id;
    }
    a.fftDetail = 1;
}

TEST_F (ScanPanelFixture, TheRowArrowsMoveALayerUpAndDownTheList)
{
    addLayers (3);
    tab (0);
    // Ids from the top row down, as the last paint laid them out, so the panel must have been
    // painted since the latest move.
    const auto listed = [this]
    {
        std::vector<int> ids;
        for (const auto& row : state ().hits.rows)
            ids.push_back (row.id);
        return ids;
    };
    const auto top = listed ();
    ASSERT_EQ (top.size (), 3u);
    // The active layer is kept by id, which stays with the layer while its place in the set
    // changes.
    const int active = host.layers.activeLayerId ();
    // The bottom row's up arrow lifts it over the middle one; at the top its up arrow does nothing.
    host.layers.pairA = top[0], host.layers.pairB = top[1];
    click (state ().hits.rows[2].moveUp);
    // With rows a, b, c the bottom arrow gives a, c, b. The press on the top row's up arrow
    // changes nothing, and its down arrow then gives c, a, b.
    EXPECT_EQ (listed (), (std::vector<int>{top[0], top[2], top[1]}));
    EXPECT_EQ (host.layers.pairA, -1) << "a move forgets the A|B pair";
    EXPECT_EQ (host.layers.pairB, -1);
    // Set again because the move has just cleared it: this time the pair must survive, since a
    // press that moves nothing may not touch it.
    host.layers.pairA = top[0], host.layers.pairB = top[1];
    click (state ().hits.rows[0].moveUp);
    EXPECT_EQ (listed (), (std::vector<int>{top[0], top[2], top[1]})) << "already on top";
    EXPECT_EQ (host.layers.pairA, top[0]) << "no move, the pair stays";
    click (state ().hits.rows[0].moveDown);
    EXPECT_EQ (listed (), (std::vector<int>{top[2], top[0], top[1]}));
    EXPECT_EQ (host.layers.activeLayerId (), active) << "moving a row chooses no layer";
    test::writePng (paintOnce (), "scan-panel-row-arrows");
}

namespace
{
/** The ink of a painted shape in r (pixels brighter than the panel's dark ground), cut into
    clusters of touching columns; for each, how much ink lies in the top and in the bottom third
    of its height. */
struct InkCluster
{
    // Edges are pixel positions in the image and belong to the shape, so its height is bottom -
    // top + 1. The two ink counts stay 0 until the whole shape is known.
    int left = 0, right = 0, top = 0, bottom = 0, inkTop = 0, inkBottom = 0;
};
// Works in two passes. The first walks the columns from left to right and grows a cluster as long
// as neighbouring columns hold ink; the second counts the ink at both ends, which has to wait
// because a third of the height depends on the final top and bottom. The clusters come out ordered
// from left to right.
std::vector<InkCluster> inkClusters (const juce::Image& image, juce::Rectangle<int> r)
{
    const auto inked = [&image] (int x, int y) { return image.getPixelAt (x, y).getPerceivedBrightness () > 0.3f; };
    std::vector<InkCluster> out;
    bool inside = false;
    for (int x = r.getX (); x <= r.getRight (); ++x)
    {
        int top = -1, bottom = -1;
        // Finds the highest and lowest inked pixel of one column: bottom is overwritten by each
        // hit, top is set by the first. Both stay -1 in an empty column.
        for (int y = r.getY (); y < r.getBottom () && x < r.getRight (); ++y)
            if (inked (x, y))
                bottom = y, top = top < 0 ? y : top;
        // Ink after an empty column starts a new cluster. Two shapes whose columns touch or
        // overlap are counted as one, even if they lie at different heights.
        if (top >= 0 && ! inside)
            out.push_back ({x, x, top, bottom, 0, 0});
        if (top >= 0)
        {
            auto& c = out.back ();
            c.right = x, c.top = std::min (c.top, top), c.bottom = std::max (c.bottom, bottom);
        }
        inside = top >= 0;
    }
    for (auto& c : out)
    {
        // At least one row, so that a shape under 3 px high still has a top and a bottom to
        // compare. A shape 8 px high compares 2 rows at each end.
        const int third = std::max (1, (c.bottom - c.top + 1) / 3);
        for (int x = c.left; x <= c.right; ++x)
            for (int k = 0; k < third; ++k)
            {
                c.inkTop += inked (x, c.top + k) ? 1 : 0;
                c.inkBottom += inked (x, c.bottom - k) ? 1 : 0;
            }
    }
    return out;
}

// A triangle that points up is broad at the bottom, so its lower third must hold clearly more than
// one and a half times the ink of the upper. The division is whole: 5 on top gives 7, so 8 below
// is enough. Shapes under 5 rows are refused as too small to judge.
bool pointsUp (const InkCluster& c)
{
    return c.inkBottom > c.inkTop * 3 / 2 && c.bottom - c.top >= 4;
}
// The mirror of pointsUp with the same margin. A shape with nearly equal ink at both ends, such as
// a plain bar, is neither.
bool pointsDown (const InkCluster& c)
{
    return c.inkTop > c.inkBottom * 3 / 2 && c.bottom - c.top >= 4;
}
} // namespace

TEST_F (ScanPanelFixture, TheRowArrowsAndTheHiddenRowsLineShowTheirTriangles)
{
    addLayers (6);
    state ().listFirst = 1;
    tab (0);
    // A copy, so these rectangles stay those of the normal-size layout whatever the enlarged paint
    // does to the state.
    const auto rows = state ().hits.rows;
    ASSERT_EQ (rows.size (), 4u);
    constexpr float scale = 4.0f; // the triangles are a few pixels: look at them four times as close
    const auto image = test::paintRoll (roll, scale);
    // The rectangles are in the roll's own units and the image is four times as large. Rounding
    // outwards keeps partly covered edge pixels in.
    const auto at = [scale] (juce::Rectangle<float> r) { return (r * scale).getSmallestIntegerContainer (); };
    for (const auto& row : rows)
    {
        // The 1 px trim leaves out anything drawn on the button's rim, which would otherwise join
        // the triangle into one wide cluster.
        const auto up = inkClusters (image, at (row.moveUp.reduced (1.0f)));
        const auto down = inkClusters (image, at (row.moveDown.reduced (1.0f)));
        ASSERT_EQ (up.size (), 1u) << "one shape on the up button";
        ASSERT_EQ (down.size (), 1u);
        EXPECT_TRUE (pointsUp (up[0])) << up[0].inkTop << " on top, " << up[0].inkBottom << " below";
        EXPECT_TRUE (pointsDown (down[0])) << down[0].inkTop << " on top, " << down[0].inkBottom << " below";
    }
    // One row hidden above and one below: a small up triangle, "1", a small down triangle, "1".
    const juce::Rectangle<float> line (rows[3].row.getX (), rows[3].row.getY () + 30.0f, 60.0f, 12.0f);
    const auto shapes = inkClusters (image, at (line));
    ASSERT_EQ (shapes.size (), 4u);
    // From left to right, index 0 is the up triangle and 2 the down triangle; 1 and 3 are the
    // digits, which are not tested for direction.
    EXPECT_TRUE (pointsUp (shapes[0]));
    EXPECT_TRUE (pointsDown (shapes[2]));
    // The FFT pill ends in its down triangle, 12 from the panel's edge.
    const auto fft = inkClusters (image, at (state ().hits.fft));
    ASSERT_FALSE (fft.empty ());
    // back() is the rightmost cluster, since they are found from left to right; those before it
    // belong to the label.
    EXPECT_TRUE (pointsDown (fft.back ()));
}

TEST_F (ScanPanelFixture, AGradientLayersSwatchShowsItsGradient)
{
    addLayers (1);
    tab (0);
    std::function<void (int)> pick;
    roll.menus.menuShownOverride = [&] (const juce::PopupMenu&, RollMenus::Kind, std::function<void (int)> f)
    { pick = std::move (f); };
    const auto swatch = state ().hits.rows[0].swatch;
    // The right button opens the colour menu here, while a plain click on the swatch steps to the
    // next map.
    pointer.press (swatch.getCentre (), juce::ModifierKeys::rightButtonModifier);
    pointer.release (swatch.getCentre ());
    ASSERT_TRUE (pick != nullptr);
    pick (104); // the custom gradient
    auto& a = *active ().analyzer;
    ASSERT_TRUE (a.gradientActive);
    ASSERT_GE (a.gradientStops.size (), 2u);
    // The two ends are painted over afterwards, so a swatch that showed a single colour, or ran
    // the wrong way round, would fail the checks.
    for (auto& stop : a.gradientStops)
        stop.argb = 0xff00ff00; // green between the ends
    a.gradientStops.front ().argb = 0xffff0000;
    a.gradientStops.back ().argb = 0xff0000ff;
    const auto image = paintOnce ();
    // One pixel inside the swatch at each end, to read its fill and not its edge. The last stop is
    // drawn at the top and the first at the bottom.
    const auto top = image.getPixelAt ((int) swatch.getCentreX (), (int) swatch.getY () + 1);
    const auto bottom = image.getPixelAt ((int) swatch.getCentreX (), (int) swatch.getBottom () - 2);
    EXPECT_GT (top.getBlue (), 150) << "the loudest level's stop on top";
    EXPECT_LT (top.getRed (), 100);
    EXPECT_GT (bottom.getRed (), 150) << "the quietest level's stop at the bottom";
    EXPECT_LT (bottom.getBlue (), 100);
}

TEST_F (ScanPanelFixture, LayerRowsSelectHideSoloAndRemove)
{
    addLayers (2);
    tab (0);
    auto rows = state ().hits.rows;
    ASSERT_EQ (rows.size (), 2u);
    // Rows run from the newest layer to the oldest, so row 1 is the layer added first.
    const int first = rows[1].id, second = rows[0].id;
    // Cuts away the right half and the first 50 px, which leaves a piece of the row without
    // controls: a press there selects the layer and does nothing else.
    click (rows[1].row.withTrimmedRight (rows[1].row.getWidth () * 0.5f).withTrimmedLeft (50.0f));
    EXPECT_EQ (host.layers.activeLayerId (), first);
    // The host's set and the roll's scans each hold the active id, and the two must change
    // together.
    EXPECT_EQ (roll.scans.activeLayerId, first);

    click (state ().hits.rows[1].visible);
    EXPECT_FALSE (host.layers.findLayer (first)->visible);
    {
        RollView view;
        roll.scans.fillView (view);
        // The view lists layers in the order of the set and not of the rows, so the hidden first
        // layer is index 0 here although it was row 1 in the panel.
        ASSERT_EQ (view.scanLayerPaint.size (), 2u);
        EXPECT_FALSE (view.scanLayerPaint[0].visible) << "the roll draws it hidden too";
    }
    click (state ().hits.rows[0].solo);
    EXPECT_TRUE (host.layers.findLayer (second)->soloed);
    EXPECT_EQ (host.layers.activeLayerId (), second) << "solo makes its layer current";
    // This layer was hidden a few steps earlier. One press must make it visible, make it current
    // and take the solo from the other layer, so that a soloed layer is never one that cannot be
    // seen.
    click (state ().hits.rows[1].solo);
    EXPECT_TRUE (host.layers.findLayer (first)->soloed);
    EXPECT_EQ (host.layers.activeLayerId (), first);
    EXPECT_FALSE (host.layers.findLayer (second)->soloed) << "one soloed layer";
    EXPECT_TRUE (host.layers.findLayer (first)->visible) << "soloing shows it";

    // The opacity bar follows a drag.
    const auto bar = state ().hits.rows[0].opacity;
    // The left end of the bar stands for 0 and the right end for 1, so a quarter of the width
    // gives 0.25. The value is set during the drag and not just by the press.
    pointer.press ({bar.getX (), bar.getCentreY ()});
    pointer.dragTo ({bar.getX () + bar.getWidth () * 0.25f, bar.getCentreY ()});
    pointer.release ();
    EXPECT_NEAR (host.layers.findLayer (second)->opacity, 0.25f, 0.01f);
    EXPECT_EQ (host.layers.activeLayerId (), second) << "the bar selects its layer";

    // Removing the last layer hides the panel and plays the instruments again.
    click (state ().hits.rows[0].remove);
    click (state ().hits.rows[0].remove);
    EXPECT_TRUE (host.layers.getLayers ().empty ());
    EXPECT_EQ (roll.scans.activeAnalyzer, nullptr);
    EXPECT_TRUE (state ().bounds.isEmpty ());
    ASSERT_FALSE (audioOnly.empty ());
    EXPECT_FALSE (audioOnly.back ());
}

TEST_F (ScanPanelFixture, TheMonitorChoosesWhatIsHeard)
{
    addLayers (1);
    paintOnce ();
    struct Case
    {
        int button;
        bool playAudio, alone;
    };
    // The monitor starts at BOTH, which is button 2, so this order makes each press a real change.
    // Button 1 plays the instruments alone, 0 the scan's audio alone, 2 the two together. The
    // audio is played by the analyzer, while muting the instruments goes through the hook.
    for (const auto& c : {Case{1, false, false}, Case{0, true, true}, Case{2, true, false}})
    {
        click (state ().hits.monitor[(size_t) c.button]);
        EXPECT_EQ (active ().analyzer->playAudio.load (), c.playAudio) << c.button;
        EXPECT_EQ (audioOnly.back (), c.alone) << c.button;
    }
    const auto level = state ().hits.sliders[ScanPanelState::level];
    // A rectangle 2 px wide around 80 % of the track, whose centre click presses; the gain follows
    // the position from 0 to 1.
    click ({level.getX () + level.getWidth () * 0.8f - 1.0f, level.getY (), 2.0f, level.getHeight ()});
    EXPECT_NEAR (active ().analyzer->gain.load (), 0.8f, 0.02f);
    click (state ().hits.trace);
    EXPECT_TRUE (state ().traceOn);
    click (state ().hits.clear);
    EXPECT_TRUE (host.layers.getLayers ().empty ());
    EXPECT_EQ (roll.rollView.notice.title, "Scan cleared");
    EXPECT_EQ (roll.rollView.notice.detail, "1 layer removed");
}

TEST_F (ScanPanelFixture, ClearingEveryLayerFromTheMenuPlaysTheInstrumentsAgain)
{
    // The File menu's "Clear all scan layers" and New Workspace clear through clearActiveScan, not
    // the panel's CLEAR: the monitor's AUDIO must not outlive the layers and mute the next scan's
    // instruments.
    addLayers (1);
    paintOnce ();
    click (state ().hits.monitor[0]);
    // Without the instruments muted at this point, the check after the clearing would pass for no
    // reason.
    ASSERT_TRUE (audioOnly.back ());
    roll.scans.clearActiveScan ();
    EXPECT_TRUE (host.layers.getLayers ().empty ());
    EXPECT_FALSE (audioOnly.back ()) << "the processor plays the instruments again";
    addLayers (1);
    paintOnce ();
    EXPECT_FALSE (state ().audioOnly) << "the next layer's monitor starts at BOTH";
}

TEST_F (ScanPanelFixture, TheLookTabsSlidersLeaveACustomCurve)
{
    addLayers (1);
    tab (1);
    auto& look = active ().analyzer->look;
    // Of the two buttons, 1 chooses the custom curve and 0 goes back to the sliders.
    click (state ().hits.curve[1]);
    EXPECT_TRUE (look.useCurve);
    EXPECT_GE (look.curvePoints.size (), 2u) << "seeded from the sliders";
    EXPECT_TRUE (state ().hits.sliders[ScanPanelState::threshold].isEmpty ()) << "hidden with a custom curve";
    click (state ().hits.curve[0]);
    EXPECT_FALSE (look.useCurve);
    click (state ().hits.curve[1]);
    click (state ().hits.curve[0]);
    // Read after the custom curve is off again, because the slider has an empty area while the
    // curve is in use and click would refuse it.
    const auto t = state ().hits.sliders[ScanPanelState::threshold];
    click ({t.getCentreX () - 1.0f, t.getY (), 2.0f, t.getHeight ()});
    // The middle of the track is -45 dB. Setting a slider may change its own value and nothing
    // else, so useCurve must still be off afterwards.
    EXPECT_NEAR (look.threshold, -45.0f, 1.0f);
    EXPECT_FALSE (look.useCurve);
    test::writePng (paintOnce (), "scan-panel-look");

    // The layer's file holds nothing that can be decoded, so there is no analysis, and the switch
    // answers with a notice instead of changing the view.
    click (state ().hits.fineView);
    EXPECT_EQ (roll.rollView.notice.title, "No fine view for this scan") << "no analysis yet";
    click (state ().hits.advanced);
    EXPECT_TRUE (state ().advancedOpen);
    // Exists once the advanced section is open, so it is read after that press. The click lands 1
    // px inside the right end and gives the greatest value, 3; the reset goes back to 1.
    const auto ridge = state ().hits.sliders[ScanPanelState::ridge];
    click ({ridge.getRight () - 2.0f, ridge.getY (), 2.0f, ridge.getHeight ()});
    EXPECT_EQ (look.ridgeSmoothing, 3);
    ASSERT_FALSE (state ().hits.advancedReset.isEmpty ()) << "MODIFIED shows a reset";
    click (state ().hits.advancedReset);
    EXPECT_EQ (look.ridgeSmoothing, 1);
}

TEST_F (ScanPanelFixture, VisibleRangeAsksForTheBandWithTheCurrentOneFilledInAndOkStoresIt)
{
    test::makeXErrorsLenient ();
    addLayers (1);
    tab (1);
    // Both limits are set before the press, because the dialog copies them into its fields as it
    // opens.
    roll.scans.displayMinHz = 100.0;
    roll.scans.displayMaxHz = 2500.0;
    paintOnce ();
    click (state ().hits.visibleRange);
    // The click returns while the dialog is still open, so the window can be found as the current
    // modal component and worked like any other.
    auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent ());
    ASSERT_NE (window, nullptr) << "the press opens the dialog";
    EXPECT_EQ (window->getName (), "Scan display range");
    EXPECT_EQ (window->getTextEditorContents ("min"), "100.0");
    EXPECT_EQ (window->getTextEditorContents ("max"), "2500.0");
    // Just one field is edited. The other must come back as it was filled in, which is why the
    // maximum is checked too.
    window->getTextEditor ("min")->setText ("200");
    juce::Button* ok = nullptr;
    for (auto* child : window->getChildren ())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText () == "OK")
            ok = button;
    ASSERT_NE (ok, nullptr);
    // JUCE posts a triggered click as a message, so nothing has happened yet when this returns;
    // the loop has to run before the new band is stored.
    ok->triggerClick ();
    ASSERT_TRUE (test::pumpUntil ([this] { return roll.scans.displayMinHz == 200.0; }));
    EXPECT_EQ (roll.scans.displayMaxHz, 2500.0);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent (), nullptr);
    EXPECT_TRUE (roll.rollView.notice.title.startsWith ("Scan range 200.0 Hz")) << roll.rollView.notice.title;
}

TEST_F (ScanPanelFixture, AlignRowsAndTheBpmField)
{
    addLayers (1);
    tab (3);
    auto& a = *active ().analyzer;
    // The layer has no tempo of its own yet, so there is nothing to stretch from and the press
    // answers with a notice.
    click (state ().hits.stretch);
    EXPECT_EQ (roll.rollView.notice.title, "No source BPM");
    click (state ().hits.octavePlus);
    click (state ().hits.octavePlus);
    // One octave a press, so two presses add up to 2. The tuning moves by 1 Hz a press, from 440
    // to 439.
    EXPECT_EQ (a.look.pitchOffsetOctaves, 2);
    click (state ().hits.tuneMinus);
    EXPECT_FLOAT_EQ (a.a4Hz, 439.0f);
    click (state ().hits.channel);
    EXPECT_EQ (a.channel, 1);
    // The snap choice is written to the shared settings, so the value from before is kept and put
    // back for the tests that follow.
    const bool keptSnap = AppSettings::instance ().scanAnchorSnap;
    click (state ().hits.snap);
    EXPECT_FALSE (state ().anchorSnap);
    EXPECT_FALSE (AppSettings::instance ().scanAnchorSnap) << "kept for the next start";
    AppSettings::instance ().scanAnchorSnap = keptSnap;

    click (state ().hits.bpm);
    ASSERT_NE (roll.scans.layerBpmField, nullptr);
    // A plain pointer to a field that roll.scans owns. Return takes the field away from its owner,
    // so the pointer is of no use after that call.
    auto* field = roll.scans.layerBpmField.get ();
    EXPECT_EQ (field->getText (), "");
    field->setText ("98.5");
    // The field is still running its own callback at this moment. That is why its owner lets go of
    // it at once but its deletion is posted, to happen when the callback has returned.
    field->onReturnKey ();
    EXPECT_EQ (roll.scans.layerBpmField, nullptr) << "Return commits once";
    EXPECT_DOUBLE_EQ (a.ownBpm.load (), 98.5);
    commitScanLayerBpmEditor (roll.scanPanelParts, true); // the focus loss that follows finds nothing
    EXPECT_DOUBLE_EQ (a.ownBpm.load (), 98.5);
    paintOnce ();
    // A layer with a tempo of its own is stretched from the start, so the first press switches the
    // stretching off.
    click (state ().hits.stretch);
    EXPECT_FALSE (a.useOwnBpm.load ()) << "toggled off from its default";
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20); // the field's posted deletion

    // Escape leaves the tempo, an empty commit follows the project again.
    openScanLayerBpmEditor (roll.scanPanelParts);
    roll.scans.layerBpmField->setText ("140");
    roll.scans.layerBpmField->onEscapeKey ();
    EXPECT_DOUBLE_EQ (a.ownBpm.load (), 98.5);
    openScanLayerBpmEditor (roll.scanPanelParts);
    // A lone dot holds no number and is taken like an empty field. The stored -1 means that the
    // layer has no tempo of its own.
    roll.scans.layerBpmField->setText (".");
    commitScanLayerBpmEditor (roll.scanPanelParts, true);
    EXPECT_DOUBLE_EQ (a.ownBpm.load (), -1.0);
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    // A tempo is kept as typed, however slow or fast, and the box shows it.
    for (const auto& [typed, kept] : {std::pair<const char*, double>{"5", 5.0}, {"1500", 1500.0}})
    {
        click (state ().hits.bpm);
        ASSERT_NE (roll.scans.layerBpmField, nullptr) << typed;
        roll.scans.layerBpmField->setText (typed);
        roll.scans.layerBpmField->onReturnKey ();
        EXPECT_DOUBLE_EQ (a.ownBpm.load (), kept) << typed;
        // Lets the posted deletion of the old field run before the next press opens a new one.
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
        paintOnce ();
        click (state ().hits.bpm);
        ASSERT_NE (roll.scans.layerBpmField, nullptr);
        // The text is the kept tempo with one decimal, so a typed 5 reads 5.0 when the field is
        // opened again.
        EXPECT_EQ (roll.scans.layerBpmField->getText (), juce::String (kept, 1)) << typed;
        roll.scans.layerBpmField->onEscapeKey ();
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (20);
    }
    test::writePng (paintOnce (), "scan-panel-align");
}

TEST_F (ScanPanelFixture, ATallTabInAShortRollScrollsAndATabChangeResetsIt)
{
    addLayers (1);
    roll.setBounds (0, 0, 1200, 330);
    tab (4);
    ASSERT_GT (state ().maxScroll, 0.5f);
    const auto body = state ().body;
    roll.mouseWheelMove (pointer.event (body.getCentre (), {}, false),
                         juce::MouseWheelDetails{0.0f, -1.0f, false, false, false});
    EXPECT_FLOAT_EQ (state ().scroll, juce::jmin (60.0f, state ().maxScroll));
    test::writePng (paintOnce (), "scan-panel-extract");
    // A real press this time, not the tab helper, because putting the scroll back to 0 is part of
    // what the press does.
    click (state ().hits.tabs[2]);
    EXPECT_EQ (AppSettings::instance ().scanPanelTab, 2);
    EXPECT_FLOAT_EQ (state ().scroll, 0.0f);
    // Locked: the panel's controls and its wheel do nothing.
    state ().locked = true;
    paintOnce ();
    // A locked panel still reports an area for its tabs, or click would have refused this one. The
    // press itself is what gets ignored, so the tab stays 2.
    click (state ().hits.tabs[3]);
    EXPECT_EQ (AppSettings::instance ().scanPanelTab, 2);
}

TEST_F (ScanPanelFixture, TheScrollbarsThumbIsTheBodysShareOfThePanelsWholeHeight)
{
    addLayers (1);
    // A roll tall enough for a thumb above its 12 px least, short enough for EXTRACT to scroll.
    for (int height = 560; height > 330; height -= 10)
    {
        roll.setBounds (0, 0, 1200, height);
        tab (4);
        if (state ().maxScroll > 10.0f && state ().body.getHeight () > 120.0f)
            break;
    }
    ASSERT_GT (state ().maxScroll, 10.0f);
    const auto body = state ().body;
    const auto frame = paintOnce ();
    // This column runs through the scrollbar, and the one 6 px to its left through the body beside
    // it. A row belongs to the thumb where the first is brighter by more than 0.12, so the count
    // is the thumb's length in pixels.
    const int x = (int) (body.getRight () - 3.5f);
    int lit = 0;
    for (int y = (int) body.getY (); y < (int) body.getBottom (); ++y)
        lit += frame.getPixelAt (x, y).getBrightness () > frame.getPixelAt (x - 6, y).getBrightness () + 0.12f;
    // The panel's height plus what is scrolled away is the height it would need in full. A body of
    // 150 in a total of 500, for instance, gives a thumb of 150 / 500 x 150 = 45 px.
    const float total = state ().bounds.getHeight () + state ().maxScroll;
    EXPECT_NEAR ((float) lit, body.getHeight () / total * body.getHeight (), 2.0f)
        << "body " << body.getHeight () << " of " << total;
}

TEST_F (ScanPanelFixture, TheDisplayBandIsCheckedAgainstTheNyquistFrequency)
{
    struct Case
    {
        const char *lo, *hi;
        double nyquist;
        bool applied;
        const char* title;
    };
    // The rule case by case: equal ends are refused, the maximum may be exactly the Nyquist
    // frequency but not 1 Hz more, a single empty field is refused, and so is a minimum under 1
    // Hz.
    for (const auto& c : {Case{"20", "20", 24000.0, false, "Range not applied"},
                          Case{"20", "24000", 24000.0, true, "Scan range 20.0 Hz ("},
                          Case{"100", "22051", 22050.0, false, "Range not applied"},
                          Case{"", "800", 22050.0, false, "Range not applied"},
                          Case{"0.5", "800", 22050.0, false, "Range not applied"}})
    {
        // Two zeros stand for no band. Starting from them lets a maximum above 0 show that the new
        // band was taken.
        roll.scans.displayMinHz = roll.scans.displayMaxHz = 0.0;
        roll.rollView.notice.title = {};
        applyScanDisplayRange (roll.scanPanelParts, c.lo, c.hi, c.nyquist);
        EXPECT_EQ (roll.scans.displayMaxHz > 0.0, c.applied) << c.lo << " " << c.hi;
        EXPECT_TRUE (roll.rollView.notice.title.startsWith (c.title)) << c.lo << " " << c.hi;
    }
    applyScanDisplayRange (roll.scanPanelParts, "100", "22051", 22050.0);
    EXPECT_EQ (roll.rollView.notice.detail, "Needs 1 Hz <= min < max <= 22050 Hz (the source's Nyquist)");
    applyScanDisplayRange (roll.scanPanelParts, "100", "6000", 5512.5);
    EXPECT_EQ (roll.rollView.notice.detail, "Needs 1 Hz <= min < max <= 5512 Hz (the source's Nyquist)")
        << "a whole number";
    applyScanDisplayRange (roll.scanPanelParts, "110", "880", 22050.0);
    EXPECT_EQ (scanDisplayRangeText (roll.scanPanelParts), "110-880 Hz");
    // From the examples here: 110 and 880 are shown without decimals, 2500 becomes 2.50k, and 27.5
    // keeps its fraction.
    applyScanDisplayRange (roll.scanPanelParts, "100", "2500", 22050.0);
    EXPECT_EQ (scanDisplayRangeText (roll.scanPanelParts), "100-2.50k Hz");
    EXPECT_EQ (formatHzShort (27.5), "27.5");
    applyScanDisplayRange (roll.scanPanelParts, "110", "880", 22050.0);
    // The notes follow from 69 + 12 log2 (f / 440): 110 Hz is two octaves below A4, so 69 - 24 =
    // 45, and 880 Hz is one above, so 81.
    EXPECT_EQ (roll.rollView.notice.title, "Scan range 110.0 Hz (" + roll.rollView.naming.noteName (45)
                                               + ") to 880.0 Hz (" + roll.rollView.naming.noteName (81) + ")");
    EXPECT_EQ (roll.rollView.notice.detail, "Display only - clipped on the keyboard's own pitch mapping");
    RollView view;
    roll.scans.fillView (view);
    EXPECT_EQ (view.scanBandLowHz, 110.0) << "the spectrogram pass clips to the band";
    EXPECT_EQ (view.scanBandHighHz, 880.0);
    // Two blank fields are a valid answer, unlike one: they remove the band and show the full
    // range again. A space counts as blank.
    applyScanDisplayRange (roll.scanPanelParts, " ", "", 22050.0);
    EXPECT_EQ (roll.scans.displayMaxHz, 0.0);
    EXPECT_EQ (scanDisplayRangeText (roll.scanPanelParts), "Full");
}

TEST_F (ScanPanelFixture, ClassicExtractionPutsTheTracedNotesIntoThePatternAsOneUndoStep)
{
    // sox: C4, then E4 and G4, each half a second, as the layer's audio.
    ASSERT_NE (addAnalysedLayer ("arpeggio.wav", {"synth", "0.5", "sine", "261.63", ":", "synth", "0.5", "sine",
                                                  "329.63", ":", "synth", "0.5", "sine", "392.0"}),
               nullptr);
    tab (4);
    EXPECT_FALSE (state ().hits.analyse.isEmpty ()) << "NATIVE, with an analysis";
    // Button 1 chooses CLASSIC, which puts its notes straight into the pattern, whereas NATIVE
    // shows a preview first.
    click (state ().hits.engine[1]);
    ASSERT_FALSE (state ().hits.analyse.isEmpty ()) << "CLASSIC with an analysis";
    // Counted before the run, so that the notes can be shown to arrive as one undo step however
    // many there are.
    const auto undos = sequence.getUndoPushCount ();
    click (state ().hits.analyse);
    for (int i = 0; i < 2000 && sequence.getNoteCount () == 0; ++i)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    // At least three and not exactly three, since a trace may cut one tone into several notes.
    ASSERT_GE (sequence.getNoteCount (), 3);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    EXPECT_EQ (roll.rollView.selectedNoteIds.size (), (size_t) sequence.getNoteCount ())
        << "the extracted notes are selected";
    EXPECT_EQ (roll.rollView.notice.title, juce::String (sequence.getNoteCount ()) + " notes extracted");
    EXPECT_EQ (roll.rollView.notice.detail, "Cleaned like a voice take - undo to revert");
    std::vector<int> pitches;
    for (const auto& n : sequence.getNotesCopy ())
        pitches.push_back (n.nn);
    // unique drops equal neighbours only, so the pitches are sorted first. What remains is the set
    // of notes heard: C4 is 60, E4 64 and G4 67.
    std::sort (pitches.begin (), pitches.end ());
    pitches.erase (std::unique (pitches.begin (), pitches.end ()), pitches.end ());
    for (const int want : {60, 64, 67})
        EXPECT_NE (std::find (pitches.begin (), pitches.end (), want), pitches.end ()) << want;
    EXPECT_EQ ((int) roll.rollView.selectedNoteIds.size (), sequence.getNoteCount ()) << "the new notes are selected";
    EXPECT_EQ (roll.rollView.notice.title, juce::String (sequence.getNoteCount ()) + " notes extracted");
    EXPECT_EQ (roll.rollView.notice.detail, "Cleaned like a voice take - undo to revert");
    test::writePng (paintOnce (), "scan-panel-extract-classic");
}

TEST_F (ScanPanelFixture, ClassicExtractionTracesTheScanOnScreenWhileANewerOneIsStillBeingPainted)
{
    auto* layer = addAnalysedLayer ("rescanned.wav", {"synth", "0.5", "sine", "261.63", ":", "synth", "0.5", "sine",
                                                      "329.63", ":", "synth", "0.5", "sine", "392.0"});
    ASSERT_NE (layer, nullptr);
    auto& analyzer = *layer->analyzer;
    // addAnalysedLayer waits for the analysis but not for the picture drawn from it, and this test
    // needs the picture to be on the screen.
    for (int i = 0; i < 2000 && analyzer.colourImage () == nullptr; ++i)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    ASSERT_NE (analyzer.colourImage (), nullptr);
    const int shown = analyzer.generation ();
    tab (4);
    click (state ().hits.engine[1]);
    ASSERT_FALSE (state ().hits.analyse.isEmpty ());

    // The file becomes one A4 and is scanned again; its picture is held back by a full pool.
    juce::ChildProcess sox;
    // Writes over the same file, so the rescan finds other audio under the same path: a single A4,
    // note 69, as long as the three tones were together.
    ASSERT_TRUE (sox.start (juce::StringArray{"sox", "-n", "-r", "22050", "-c", "1", "-b", "16",
                                              folder.getChildFile ("rescanned.wav").getFullPathName (), "synth", "1.5",
                                              "sine", "440"}));
    ASSERT_TRUE (sox.waitForProcessToFinish (30000));
    test::PoolGate gate;
    // With the pool's helpers held up, the new analysis can be ready while its picture waits. A
    // pool without helpers cannot be put in that state, so the test is skipped there.
    if (! gate.rescanWithThePictureHeld (analyzer))
        GTEST_SKIP () << "a pool without helpers runs its jobs at once";
    // The two generations now differ by one, which is the situation under test: the analyzer is
    // already on the new scan and the screen still shows the old one.
    ASSERT_EQ (analyzer.generation (), shown + 1);
    ASSERT_EQ (analyzer.colourImage ()->generation, shown) << "the new picture is held back";

    click (state ().hits.analyse);
    // Opened after the press, so the extraction had to choose its scan while the old picture was
    // showing.
    gate.open = true;
    for (int i = 0; i < 2000 && sequence.getNoteCount () == 0; ++i)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    std::vector<int> pitches;
    for (const auto& n : sequence.getNotesCopy ())
        pitches.push_back (n.nn);
    for (const int want : {60, 64, 67})
        EXPECT_NE (std::find (pitches.begin (), pitches.end (), want), pitches.end ()) << want;
    // 69 is found in the new file alone, so its absence shows that no note came from there.
    EXPECT_EQ (std::find (pitches.begin (), pitches.end (), 69), pitches.end ()) << "not the scan still being painted";
}

TEST_F (ScanPanelFixture, ThePanelsControlsNameThemselvesInTheStatusLineAndATipUnderThePanel)
{
    addLayers (1);
    tab (1);
    const auto& h = state ().hits;
    // Moves without a press: the hint, the tip and the cursor must follow from hovering alone.
    const auto move = [this] (juce::Point<float> at) { roll.mouseMove (pointer.event (at, {}, false)); };
    ASSERT_FALSE (h.curveBox.isEmpty ());
    move (h.curveBox.getCentre ());
    // A reference, so the later checks see the tip that belongs to the latest move.
    const auto& tip = roll.panels.headerTip;
    EXPECT_EQ (roll.gestures.contextHint, juce::String ("Level curve  |  x = dB below the frame's peak, y = how "
                                                        "strongly it draws, painted in the layer's colours."));
    EXPECT_EQ (tip.heading, "Level curve");
    EXPECT_EQ (tip.note, "TIP: Click to add a point, drag one out of the box to remove it.");
    EXPECT_GT (tip.explicitY, state ().bounds.getBottom ()) << "drawn under the panel";
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    move (h.tabs[0].getCentre ());
    EXPECT_TRUE (roll.gestures.contextHint.startsWith ("Layers  |  The scanned files: active layer"));
    EXPECT_EQ (tip.heading, "Layers");
    // Inside the panel on no control: how to hide or lock it.
    const auto b = state ().bounds;
    bool found = false;
    // Tries points 3 px apart, starting 2 px inside the edge, until one lies on no control. Both
    // loops stop at the hit, so the pointer is still resting there when the cursor is checked.
    for (float y = b.getY () + 2.0f; y < b.getBottom () && ! found; y += 3.0f)
        for (float x = b.getX () + 2.0f; x < b.getRight () && ! found; x += 3.0f)
        {
            move ({x, y});
            if (roll.gestures.contextHint == "Scan  |  Right-click: hide settings or lock the panel")
                found = true;
        }
    EXPECT_TRUE (found);
    EXPECT_TRUE (roll.getMouseCursor () == juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST_F (ScanPanelFixture, TheLevelCurveAndTheColourStripTakePointsAndStops)
{
    addLayers (1);
    tab (1);
    auto& a = *active ().analyzer;
    auto& look = a.look;
    const auto box = state ().hits.curveBox;
    ASSERT_FALSE (box.isEmpty ());
    // The curve's strength runs over the box less 4 s and 12 s below and 2 s above.
    const float s = (float) AppSettings::instance ().uiScalePercent () / 100.0f;
    // Turns a level and a strength, each from 0 to 1, into a point in the box. With s = 1 and a
    // box 100 px high, strength 0 lies 16 above the bottom edge and strength 1 lies 82 higher, 2
    // below the top edge.
    const auto pointAt = [&] (float level, float strength)
    {
        return juce::Point<float> (box.getX () + level * box.getWidth (),
                                   box.getBottom () - 16.0f * s - strength * (box.getHeight () - 18.0f * s));
    };
    // A press away from every point turns the custom curve on and adds one there.
    pointer.press (pointAt (0.3f, 0.8f));
    EXPECT_TRUE (look.useCurve);
    // Taken after the press, so the new point is already counted; once it has been removed the
    // size must be one less.
    const auto seeded = look.curvePoints.size ();
    pointer.release ();
    paintOnce ();
    // Looked up by its position because the press does not tell the index, and with a tolerance
    // because positions are rounded to pixels on the way.
    const auto added =
        std::find_if (look.curvePoints.begin (), look.curvePoints.end (),
                      [] (auto p) { return std::abs (p.x - 0.3f) < 0.02f && std::abs (p.y - 0.8f) < 0.02f; });
    ASSERT_NE (added, look.curvePoints.end ());
    // Dragged out of the box, it goes.
    const auto at = pointAt (0.3f, 0.8f);
    pointer.press (at);
    // The drag goes in four steps to 80 px under the box, far enough to count as out, where the
    // release drops the point.
    pointer.dragAlong ({at.x, box.getBottom () + 80.0f}, 4);
    pointer.release ();
    EXPECT_EQ (look.curvePoints.size (), seeded - 1);
    EXPECT_EQ (roll.notices.toastText (), "Point removed");
    // The first point is never dragged off: it stays, on the curve's left edge.
    const auto count = look.curvePoints.size ();
    const auto first = pointAt (look.curvePoints.front ().x, look.curvePoints.front ().y);
    pointer.press (first);
    pointer.dragAlong ({first.x + 40.0f, box.getBottom () + 80.0f}, 4);
    pointer.release ();
    EXPECT_EQ (look.curvePoints.size (), count);
    EXPECT_EQ (look.curvePoints.front ().x, 0.0f);
    // Sixteen points at most.
    while (look.curvePoints.size () < 16)
        look.curvePoints.push_back ({0.5f, 0.5f});
    paintOnce ();
    click ({box.getX () + box.getWidth () * 0.9f, box.getY () + 2.0f, 1.0f, 1.0f});
    EXPECT_EQ (look.curvePoints.size (), 16u);

    // The strip lies along the curve's level axis, under it: the first press makes the gradient the
    // layer's colouring.
    const auto strip = state ().hits.strip;
    ASSERT_FALSE (strip.isEmpty ());
    EXPECT_GT (strip.getWidth (), strip.getHeight ());
    EXPECT_EQ (strip.getX (), box.getX ());
    EXPECT_EQ (strip.getWidth (), box.getWidth ());
    EXPECT_FALSE (a.gradientActive);
    const auto xOf = [&] (float position) { return strip.getX () + position * strip.getWidth (); };
    const auto stops = a.gradientStops.size ();
    click ({xOf (0.25f), strip.getCentreY (), 1.0f, 1.0f});
    EXPECT_TRUE (a.gradientActive);
    // One press does two things: it turns the gradient on and adds a stop where it landed.
    ASSERT_EQ (a.gradientStops.size (), stops + 1) << "a stop where the press was";
    EXPECT_NEAR (a.gradientStops[1].position, 0.25f, 0.01f);
    while (a.gradientStops.size () < 8)
    {
        a.gradientStops.push_back ({0.1f * (float) a.gradientStops.size (), 0xff000000});
        // Stops must be in order of position, since tests and code take a neighbour in the list
        // for a neighbour on the strip; a stop pushed at the end may belong further in.
        std::sort (a.gradientStops.begin (), a.gradientStops.end (),
                   [] (auto x, auto y) { return x.position < y.position; });
    }
    paintOnce ();
    // Away from the other stops, so the press would add one if there were room; eight is the most.
    click ({xOf (0.97f), strip.getCentreY (), 1.0f, 1.0f});
    EXPECT_EQ (a.gradientStops.size (), 8u);
    // A click on a stop, without a drag, opens the picker on it.
    a.gradientStops[4].argb = 0xff445566;
    click ({xOf (a.gradientStops[4].position), strip.getCentreY (), 1.0f, 1.0f});
    auto* picker = dynamic_cast<juce::ColourSelector*> (opened.get ());
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getCurrentColour (), juce::Colour (0xff445566));
    // A press that wobbles up to 3 px along the strip is still a click: the stop stays and its
    // colour opens; past 3 px the stop follows.
    opened.reset ();
    const float held = a.gradientStops[4].position;
    const juce::Point<float> onStop (xOf (held), strip.getCentreY ());
    pointer.press (onStop);
    // 3 px along the strip and 1 across: just inside the allowance for an unsteady hand, so the
    // release still opens the picker.
    pointer.dragTo (onStop + juce::Point<float> (3.0f, 1.0f));
    pointer.release ();
    EXPECT_FLOAT_EQ (a.gradientStops[4].position, held);
    EXPECT_NE (dynamic_cast<juce::ColourSelector*> (opened.get ()), nullptr);
    opened.reset ();
    pointer.press (onStop);
    // One pixel more, and the press has become a drag: the stop moves and no picker opens.
    pointer.dragTo (onStop + juce::Point<float> (4.0f, 0.0f));
    pointer.release ();
    EXPECT_GT (a.gradientStops[4].position, held);
    EXPECT_EQ (opened, nullptr);
    paintOnce ();
    // A right press on an inner stop removes it.
    const float x = xOf (a.gradientStops[3].position);
    pointer.press ({x, strip.getCentreY ()}, juce::ModifierKeys::rightButtonModifier);
    pointer.release ({x, strip.getCentreY ()});
    EXPECT_EQ (a.gradientStops.size (), 7u);
    // A dragged inner stop stops 0.01 short of its neighbour; the first stop stays at 0.
    paintOnce ();
    // The neighbour's position is read after the removal and repaint, since the indices above the
    // removed stop have moved down by one.
    const float above = a.gradientStops[3].position;
    pointer.press ({xOf (a.gradientStops[2].position), strip.getCentreY ()});
    // The drag goes nearly to the end of the strip, far past the neighbour. The stop is held 0.01
    // before it, so two stops never share a position and their order stays.
    pointer.dragAlong ({strip.getRight () - 1.0f, strip.getCentreY ()}, 4);
    pointer.release ();
    EXPECT_NEAR (a.gradientStops[2].position, above - 0.01f, 1e-5f);
    pointer.press ({xOf (a.gradientStops[0].position), strip.getCentreY ()});
    pointer.dragAlong ({strip.getCentreX (), strip.getCentreY ()}, 4);
    pointer.release ();
    EXPECT_EQ (a.gradientStops[0].position, 0.0f);
}

// Scrolled half out of the body, the colour strip takes no press above the body's top edge: the
// press lands in the gap under the tabs, which is the panel's and does nothing.
TEST_F (ScanPanelFixture, AColourStripScrolledOutOfTheBodyTakesNoPressThere)
{
    addLayers (1);
    roll.setBounds (0, 0, 1200, 330);
    tab (1);
    auto& a = *active ().analyzer;
    // How far the strip lies below the top of the body while nothing is scrolled. Scrolling by
    // this much plus 5 puts the strip's top edge 5 px above the body.
    const float below = state ().hits.strip.getY () - state ().body.getY ();
    ASSERT_GE (state ().maxScroll, below + 5.0f) << "the LOOK tab scrolls far enough";
    state ().scroll = below + 5.0f;
    paintOnce ();
    const auto strip = state ().hits.strip, body = state ().body;
    ASSERT_LT (strip.getY (), body.getY () - 3.0f);
    ASSERT_GT (strip.getBottom (), body.getY () + 5.0f);
    const auto stops = a.gradientStops.size ();
    const float x = strip.getX () + strip.getWidth () * 0.3f; // away from the map's stops

    // This spot is inside the strip's rectangle but above the body, so testing the rectangle alone
    // would wrongly accept it; the press must also lie in the body.
    click ({x, body.getY () - 2.0f, 1.0f, 1.0f});
    EXPECT_FALSE (a.gradientActive);
    EXPECT_EQ (a.gradientStops.size (), stops);
    EXPECT_EQ (AppSettings::instance ().scanPanelTab, 1);

    // The same column a few pixels lower, now inside both: this shows that the first press failed
    // because of its height and not its x.
    click ({x, body.getY () + 3.0f, 1.0f, 1.0f});
    EXPECT_TRUE (a.gradientActive) << "inside the body the strip answers";
    EXPECT_EQ (a.gradientStops.size (), stops + 1);
}

TEST_F (ScanPanelFixture, TheColourChipsMenuPicksAMapOrTheCustomGradient)
{
    addLayers (2);
    tab (0);
    juce::StringArray items;
    std::function<void (int)> pick;
    roll.menus.menuShownOverride = [&] (const juce::PopupMenu& m, RollMenus::Kind kind, std::function<void (int)> f)
    {
        EXPECT_EQ (kind, RollMenus::Kind::scanPanel);
        items.clear ();
        for (juce::PopupMenu::MenuItemIterator it (m, true); it.next ();)
            items.add (it.getItem ().text);
        pick = std::move (f);
    };
    const auto row = state ().hits.rows[0];
    // Found through the row's id and not through active(), since the swatch belongs to its row
    // whichever layer is current.
    auto& a = *host.layers.findLayer (row.id)->analyzer;
    pointer.press (row.swatch.getCentre (), juce::ModifierKeys::rightButtonModifier);
    pointer.release (row.swatch.getCentre ());
    ASSERT_TRUE (items.contains ("Viridis")) << items.joinIntoString ("|");
    EXPECT_TRUE (items.contains ("Copy custom gradient to all layers"));
    // The map items are numbered one above the map index, so item 3 sets map 2. Item 104 switches
    // the gradient on and off and leaves that map as it was.
    pick (3);
    EXPECT_EQ (a.layerColourMap, 2);
    pick (104);
    EXPECT_TRUE (a.gradientActive);
    // Off and on again, the strip keeps the colours the user gave its stops.
    a.gradientStops[1].argb = 0xff123456;
    pick (104);
    EXPECT_FALSE (a.gradientActive);
    EXPECT_EQ (a.layerColourMap, 2);
    pick (104);
    EXPECT_TRUE (a.gradientActive);
    EXPECT_EQ (a.gradientStops[1].argb, 0xff123456u);
    // Each colour item opens the one stop picker on that stop's colour; what it picks lands there.
    a.gradientStops.back ().argb = 0xff00ff00;
    pick (103);
    auto* picker = dynamic_cast<juce::ColourSelector*> (opened.get ());
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getCurrentColour (), juce::Colour (0xff00ff00)) << "the high colour is the last stop";
    picker->setCurrentColour (juce::Colour (0xff0000ff));
    // The picker reports a new colour through a message and not within the call, so the loop must
    // run before the stop has it.
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);
    EXPECT_EQ (a.gradientStops.back ().argb, 0xff0000ffu);
    // Low, mid and high are the first three stops: of two, mid and high both edit the second; of
    // four, high edits the third.
    const struct
    {
        int stops, item, edited;
    } stopCases[] = {{2, 102, 1}, {2, 103, 1}, {2, 101, 0}, {4, 103, 2}, {4, 102, 1}};
    // The edited stop is item - 101, held to the last one there is: with two stops, item 103 wants
    // index 2 and gets 1; with four it gets 2.
    for (const auto& c : stopCases)
    {
        a.gradientStops.clear ();
        for (int i = 0; i < c.stops; ++i)
            a.gradientStops.push_back ({(float) i / (float) (c.stops - 1), 0xff000000u + (juce::uint32) i});
        // Drops the last picker, so the one found after the pick must be new.
        opened.reset ();
        pick (c.item);
        picker = dynamic_cast<juce::ColourSelector*> (opened.get ());
        ASSERT_NE (picker, nullptr);
        EXPECT_EQ (picker->getCurrentColour (), juce::Colour (0xff000000u + (juce::uint32) c.edited))
            << c.stops << " stops, item " << c.item;
        picker->setCurrentColour (juce::Colour (0xffff8800));
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);
        // Compares all stops and not just the edited one, so a colour written to a second stop as
        // well would show.
        for (int i = 0; i < c.stops; ++i)
            EXPECT_EQ (a.gradientStops[(size_t) i].argb == 0xffff8800u, i == c.edited)
                << c.stops << " stops, item " << c.item << ", stop " << i;
    }
    pick (105);
    EXPECT_TRUE (host.layers.findLayer (state ().hits.rows[1].id)->analyzer->gradientActive) << "copied to the other";
    // Elsewhere on the panel the right button opens the panel's own menu.
    pointer.press (state ().hits.header.getCentre (), juce::ModifierKeys::rightButtonModifier);
    // This press has replaced both items and pick: the ids now belong to the panel's own menu,
    // where 2 is Lock.
    pointer.release (state ().hits.header.getCentre ());
    EXPECT_EQ (items, juce::StringArray ({"Hide Settings", "Lock"}));
    pick (2);
    EXPECT_TRUE (state ().locked);
}

TEST_F (ScanPanelFixture, NativeExtractionPreviewsThenAcceptsOrIsRefusedAfterAnEdit)
{
    ASSERT_NE (addAnalysedLayer ("two.wav", {"synth", "0.6", "sine", "261.63", ":", "synth", "0.6", "sine", "392.0"}),
               nullptr);
    tab (4);
    // One complete analysis: press, wait up to about 20 seconds for the flag to fall, and paint so
    // that the Accept button of the new preview has an area.
    auto run = [&]
    {
        click (state ().hits.analyse);
        EXPECT_TRUE (state ().extractRunning);
        for (int i = 0; i < 2000 && state ().extractRunning; ++i)
            juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
        paintOnce ();
    };
    run ();
    ASSERT_FALSE (state ().previewNotes.empty ()) << state ().extractStatus;
    EXPECT_TRUE (state ().extractStatus.contains ("notes previewed")) << state ().extractStatus;
    EXPECT_EQ (sequence.getNoteCount (), 0) << "a preview only";
    test::writePng (paintOnce (), "scan-extract-preview");

    // An edit of the pattern meanwhile refuses the preview.
    sequence.addNoteAt (40, 8.0, 1.0);
    click (state ().hits.accept);
    EXPECT_EQ (state ().extractStatus, "The sketch changed since this preview - analyze again.");
    EXPECT_EQ (sequence.getNoteCount (), 1);

    // A new run takes the pattern as it is now, so its preview can be accepted. The note added
    // before stays, which is the 1 in the sum below.
    run ();
    const int previewed = (int) state ().previewNotes.size ();
    ASSERT_GT (previewed, 0);
    const auto undos = sequence.getUndoPushCount ();
    click (state ().hits.accept);
    EXPECT_EQ (sequence.getNoteCount (), 1 + previewed);
    EXPECT_EQ (sequence.getUndoPushCount (), undos + 1);
    EXPECT_EQ ((int) roll.rollView.selectedNoteIds.size (), previewed) << "the inserted notes are selected";
    EXPECT_EQ (state ().extractStatus, "Inserted " + juce::String (previewed) + " notes (Ctrl+Z undoes all of them).");
    EXPECT_TRUE (state ().previewNotes.empty ());

    // Discard during an analysis: its result is ignored when it comes.
    click (state ().hits.analyse);
    // Gives the result up while the work may still be going on. The loop that follows waits about
    // a second, long enough for a late result to show itself.
    click (state ().hits.discard);
    for (int i = 0; i < 200; ++i)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (5);
    EXPECT_FALSE (state ().extractRunning);
    EXPECT_TRUE (state ().previewNotes.empty ());
}

// The button cancels a NATIVE analysis that still runs even after CLASSIC was chosen: the
// classic trace does not start beside it and put notes in.
TEST_F (ScanPanelFixture, TheAnalyseButtonCancelsARunningAnalysisWhicheverEngineIsChosenSince)
{
    auto* layer = addAnalysedLayer ("tone.wav", {"synth", "0.6", "sine", "261.63"});
    ASSERT_NE (layer, nullptr);
    tab (4);
    click (state ().hits.analyse);
    ASSERT_TRUE (state ().extractRunning);
    // Choosing the other engine does not stop the running analysis, so the same button still has
    // that analysis to cancel.
    click (state ().hits.engine[1]);
    ASSERT_EQ (state ().extractEngine, 1);
    click (state ().hits.analyse);
    // Cancelling is a request: the status changes at once, while extractRunning stays set until
    // the work has really ended, which the next loop waits for.
    EXPECT_EQ (state ().extractStatus, "Cancelling...");
    for (int i = 0; i < 2000 && state ().extractRunning; ++i)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    // Another 200 ms or so after the end, in which notes from a trace started by mistake would
    // arrive.
    for (int i = 0; i < 40; ++i)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (5);
    EXPECT_EQ (sequence.getNoteCount (), 0) << "no classic trace ran beside it";
}

// Removing the layer an extraction reads stops it: no notes come from audio that is gone.
TEST_F (ScanPanelFixture, RemovingTheExtractedLayerStopsItsExtraction)
{
    // A second layer that stays, so removing the scanned one leaves the panel open with something
    // in its list.
    addLayers (1);
    const int kept = host.layers.activeLayerId ();
    auto* layer = addAnalysedLayer ("tone.wav", {"synth", "0.6", "sine", "261.63"});
    ASSERT_NE (layer, nullptr);
    // The id is copied because the layer is destroyed by its removal, after which the pointer may
    // not be used.
    const int scanned = layer->id;
    tab (4);
    click (state ().hits.analyse);
    ASSERT_TRUE (state ().extractRunning);

    // The rows are on tab 0. Going there leaves the extraction running, so its end can be put down
    // to the removal.
    tab (0);
    const auto& rows = state ().hits.rows;
    const auto row = std::find_if (rows.begin (), rows.end (), [scanned] (const auto& r) { return r.id == scanned; });
    ASSERT_NE (row, rows.end ());
    click (row->remove);
    // Ended within the click itself, without waiting for the work in the background to notice.
    EXPECT_FALSE (state ().extractRunning);
    for (int i = 0; i < 100; ++i)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (5);
    EXPECT_TRUE (state ().previewNotes.empty ()) << "its result is dropped when it comes";
    ASSERT_EQ (host.layers.getLayers ().size (), 1u);
    EXPECT_EQ (host.layers.getLayers ().front ()->id, kept);
}

TEST_F (ScanPanelFixture, NativeExtractionTakesTheTimeSelectionAndAPatternSwitchDropsItsPreview)
{
    // C4 for 0.6 s, then G4: at 120 BPM G4 starts at beat 1.2.
    auto* layer =
        addAnalysedLayer ("two.wav", {"synth", "0.6", "sine", "261.63", ":", "synth", "0.6", "sine", "392.0"});
    ASSERT_NE (layer, nullptr);
    // Held for the whole test: source below is a reference into the snapshot and needs it alive.
    const auto snapshot = layer->analyzer->analysisSnapshot ();
    ASSERT_NE (snapshot, nullptr);
    const auto& source = *snapshot->source;
    tab (4);

    // Beats to samples: 11,025 samples a beat; a selection is held inside the audio.
    struct Span
    {
        double start, end;
        int first, last;
    } spans[] = {{1.0, 2.0, 11025, 22050},
                 {-3.0, 0.5, 0, 5513},
                 {2.0, 9.0, 22050, 26460},
                 {-4.0, -1.0, 0, 0},
                 {1e12, 2e12, 26460, 26460}};
    // At 120 BPM and 22,050 Hz a beat is 0.5 s or 11,025 samples; half a beat is 5512.5 and rounds
    // to 5513. The audio is 1.2 s, 26,460 samples, which is where 9.0 is held. The last case is
    // far beyond what an int holds, so limiting must come before the conversion.
    for (const auto& c : spans)
    {
        const auto [first, last] = scanSelectionSamples (source, c.start, c.end);
        EXPECT_EQ (first, c.first) << c.start;
        EXPECT_EQ (last, c.last) << c.start;
    }

    // Too short or outside the audio: the message, and nothing starts.
    auto& selection = roll.ruler.selection;
    struct Refused
    {
        double start, end;
        bool starts;
    } refused[] = {{1.0, 1.08, false}, {-2.0, -0.5, false}, {1.0, 1.12, true}};
    // Beats 1.0 to 1.08 last 0.08 x 0.5 s = 40 ms and are refused; 1.0 to 1.12 last 60 ms and
    // start. The second case ends before the audio begins.
    for (const auto& c : refused)
    {
        selection = {true, c.start, c.end};
        state ().extractStatus = {};
        analyseScanSelection (roll.scanPanelParts);
        EXPECT_EQ (state ().extractRunning, c.starts) << c.start << " " << c.end;
        if (! c.starts)
        {
            EXPECT_EQ (state ().extractStatus,
                       "The time selection is outside the audio or shorter than 50 ms - clear it or select more.");
        }
        // Stops what the last case started, so that the next one, and the run after the loop,
        // begin with nothing running.
        roll.cancelExtraction ();
    }

    // Beats 1.4 to 2.4 hold the G4 only; the panel says which range it takes.
    selection = {true, 1.4, 2.4};
    paintOnce ();
    click (state ().hits.analyse);
    ASSERT_TRUE (state ().extractRunning);
    EXPECT_EQ (state ().extractStatus, "Analyzing the selection, 0.5 s...");
    for (int i = 0; i < 2000 && state ().extractRunning; ++i)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    ASSERT_FALSE (state ().previewNotes.empty ()) << state ().extractStatus;
    for (const auto& n : state ().previewNotes)
    {
        EXPECT_EQ (n.nn, 67) << "only the selection's G4";
        // Note starts are beats of the pattern and not of the selection: a G4 placed from the
        // selection's own start would lie near 0.
        EXPECT_GE (n.start, 1.3);
    }
    test::writePng (paintOnce (), "scan-extract-selection");

    // Another pattern: the preview goes and a late result is ignored.
    NoteSequence other;
    click (state ().hits.analyse);
    ASSERT_TRUE (state ().extractRunning);
    // Drops the preview and the running analysis together, so neither can be accepted into a
    // pattern it was not made for.
    roll.showSequence (other, 0.0);
    EXPECT_FALSE (state ().extractRunning);
    EXPECT_TRUE (state ().previewNotes.empty ());
    for (int i = 0; i < 100; ++i)
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (5);
    EXPECT_TRUE (state ().previewNotes.empty ());
    EXPECT_TRUE (state ().extractStatus.isEmpty ());
    // The other pattern is a local that ends with this test, so the roll must be back on the
    // fixture's sequence before that.
    roll.showSequence (sequence, 0.0);
}

TEST_F (ScanPanelFixture, TheAccentColourMapChosenOnTheSwatchDrawsInTheSkinsAccent)
{
    // One second of a 440 Hz sine: its Gaussian skirts cover every level.
    const auto file = folder.getChildFile ("tone.wav");
    {
        // The inner block destroys the writer, which completes the header and closes the file
        // before the scan reads it. The writer takes over the stream, hence the release.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w (
            wav.createWriterFor (file.createOutputStream ().release (), 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 44100);
        for (int i = 0; i < buffer.getNumSamples (); ++i)
            buffer.setSample (0, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * i / 44100.0f));
        w->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples ());
    }
    // The theme is shared by the whole process, so both the skin index and the custom skin are
    // kept and put back at the end.
    const int skinBefore = Theme::get ().skinIndex ();
    const auto customBefore = Theme::get ().customSkin ();
    auto skin = customBefore;
    skin.accent = 0xffe0409a; // far from the map's own blue-black to white
    Theme::get ().setCustomSkin (skin);
    Theme::get ().setSkinIndex (Theme::customSkinIndex ());
    ASSERT_TRUE (roll.scans.addScanLayer (file.getFullPathName (), 120.0, 0.0, {}, 0, false, false, 0.0, 0, 4));
    tab (0);
    for (int i = 0; i < 3; ++i) // the swatch steps through the maps: 0, 1, 2, then the accent map
        click (state ().hits.rows[0].swatch);
    auto& a = *active ().analyzer;
    ASSERT_EQ (a.layerColourMap, 3);

    const juce::Colour accent (0xffe0409a);
    // Looks for one opaque pixel within 10 of the accent in each channel; the margin allows for
    // rounding when the map is built and drawn.
    auto showsAccent = [&accent] (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight (); ++y)
            for (int x = 0; x < image.getWidth (); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (c.getAlpha () == 255 && std::abs (c.getRed () - accent.getRed ()) < 10
                    && std::abs (c.getGreen () - accent.getGreen ()) < 10
                    && std::abs (c.getBlue () - accent.getBlue ()) < 10)
                    return true;
            }
        return false;
    };
    bool found = false;
    // A deadline by the clock, 20 seconds at most. The picture is simply asked for again after
    // each short sleep, so no messages need to be handled here.
    const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (20);
    while (! found && std::chrono::steady_clock::now () < until)
    {
        const auto picture = a.colourImage ();
        // The pointer is tested first, because there is no picture until one has been painted, and
        // a picture seen while loading may not be the final one.
        found = picture != nullptr && ! a.isLoading () && showsAccent (picture->image);
        if (! found)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    Theme::get ().setCustomSkin (customBefore);
    Theme::get ().setSkinIndex (skinBefore);
    EXPECT_TRUE (found) << "the middle of the accent map is the skin's accent, not white";
}

// A colour-strip stop follows the pointer along the strip, and a level-curve point takes its
// strength from the curve's inner area.
TEST_F (ScanPanelFixture, AColourStripStopFollowsThePointerAlongTheStripOnly)
{
    addLayers (1);
    tab (1);
    auto& a = *active ().analyzer;
    const auto strip = state ().hits.strip;
    ASSERT_FALSE (strip.isEmpty ());
    click ({strip.getX () + strip.getWidth () * 0.3f, strip.getCentreY (), 1.0f, 1.0f});
    paintOnce ();
    // Three stops are needed for index 1 to be an inner one: the first is fixed at 0, and an inner
    // stop has room on both sides.
    ASSERT_GE (a.gradientStops.size (), 3u);
    const int inner = 1;
    const float held = a.gradientStops[(size_t) inner].position;
    const juce::Point<float> onStop (strip.getX () + held * strip.getWidth (), strip.getCentreY ());
    // Across the strip, no movement along it: the stop stays.
    pointer.press (onStop);
    // Straight down by 12 px, out over the strip's long side. A stop that took its position from
    // anything but x would move here.
    pointer.dragAlong (onStop + juce::Point<float> (0.0f, 12.0f), 3);
    pointer.release ();
    EXPECT_FLOAT_EQ (a.gradientStops[(size_t) inner].position, held);
    // Along it, the stop goes where the pointer is.
    pointer.press (onStop);
    pointer.dragAlong (onStop + juce::Point<float> (12.0f, 0.0f), 3);
    pointer.release ();
    // A move of 12 px is 12 / width of the strip's range, so a strip 240 px wide would give 0.05.
    EXPECT_NEAR (a.gradientStops[(size_t) inner].position, held + 12.0f / strip.getWidth (), 1e-4f);
}

TEST_F (ScanPanelFixture, ALevelCurvePointDraggedOntoTheInnerAreasFloorDrawsNothing)
{
    addLayers (1);
    tab (1);
    auto& look = active ().analyzer->look;
    const auto box = state ().hits.curveBox;
    ASSERT_FALSE (box.isEmpty ());
    const juce::Point<float> at (box.getX () + box.getWidth () * 0.5f, box.getY () + box.getHeight () * 0.3f);
    // Adds a point at half the level range and keeps hold of it, so the drag below moves that same
    // point.
    pointer.press (at);
    const float s = (float) AppSettings::instance ().uiScalePercent () / 100.0f;
    // The inner area ends 12 s + 4 s above the box's bottom edge.
    pointer.dragAlong ({at.x, box.getBottom () - 16.0f * s}, 3);
    // Read while the button is still down, because the strength is set during the drag and not at
    // the release. The floor still belongs to the box, so the point is kept with strength 0.
    const auto moved = std::find_if (look.curvePoints.begin (), look.curvePoints.end (),
                                     [] (auto p) { return std::abs (p.x - 0.5f) < 0.02f; });
    ASSERT_NE (moved, look.curvePoints.end ()) << look.curvePoints.size ();
    EXPECT_NEAR (moved->y, 0.0f, 1e-4f);
    pointer.release ();
}

// A double click over the Scan panel is the roll's like any other: on the selected note under it, it
// adds a pitch point there.
TEST_F (ScanPanelFixture, ADoubleClickOverThePanelReachesTheNoteUnderIt)
{
    addLayers (1);
    paintOnce ();
    const auto panel = state ().bounds;
    ASSERT_FALSE (panel.isEmpty ());
    const auto& g = roll.getGeometry ();
    const auto p = panel.getCentre ();
    ASSERT_TRUE (g.noteArea ().contains (p));
    // Starts one beat before the pointer and lasts two, so the panel's centre lies over the middle
    // of the note.
    const int id = sequence.addNoteAt (g.yToNoteNumber (p.y), g.xToBeat (p.x) - 1.0, 2.0);
    // The note was added to the model directly; the roll finds it in its own cache after this
    // call. The focus and the selection are then set by hand, since a click to select would go to
    // the panel.
    roll.syncFromModel ();
    roll.rollView.focusedNoteId = id;
    roll.rollView.selectedNoteIds = {id};
    const auto before = roll.findCachedNote (id)->PP.size ();
    roll.mouseDoubleClick (pointer.event (p, juce::ModifierKeys::leftButtonModifier, false, 2));
    EXPECT_GT (roll.findCachedNote (id)->PP.size (), before) << "a pitch point is added under the panel";
}

// While an LFO is edited, a press that misses the LFO's own controls ends the edit and nothing else,
// wherever it lands; the Scan panel's own presses come only after that.
TEST_F (ScanPanelFixture, WhileAnLfoIsEditedAPressOnAPanelTabOnlyEndsTheEdit)
{
    addLayers (1);
    tab (0);
    test::addEditedLfoNote (sequence, roll);
    paintOnce ();
    const auto target = state ().hits.tabs[2];
    ASSERT_FALSE (target.isEmpty ());
    // The tab must lie over the note area, so that the press could reach the panel or the notes
    // and the order between them is really tested.
    ASSERT_TRUE (roll.getGeometry ().noteArea ().contains (target.getCentre ()));
    click (target);
    // -1 means that no note's LFO is being edited.
    EXPECT_EQ (roll.rollView.lfo.lfoEditNoteId, -1) << "the press ends the LFO edit";
    EXPECT_EQ (AppSettings::instance ().scanPanelTab, 0) << "and goes no further: the tab stays";
}

// Under the real pointer: with an LFO edited, a click on a panel tab ends the edit and leaves the
// tab; the next click changes the tab.
TEST (RollClicksWindow, WhileAnLfoIsEditedTheFirstClickOnTheScanPanelOnlyEndsTheEdit)
{
    // Declared before JUCE's set-up so that it is also destroyed after it. Without a usable
    // display the test is skipped.
    test::XScreen screen;
    if (! screen.ready ())
        GTEST_SKIP () << screen.missing ();
    juce::ScopedJuceInitialiser_GUI juce;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("qs-scan-panel-window-" + juce::Uuid ().toString ());
    folder.createDirectory ();
    const auto file = folder.getChildFile ("layer.wav");
    file.replaceWithText ("RIFF"); // the panel needs no decoded audio
    const int tabBefore = AppSettings::instance ().scanPanelTab;
    {
        // The inner block ends the roll before the tab setting is put back and the folder removed.
        test::FakeRollHost host; // outlives the roll
        NoteSequence sequence;
        PianoRollEditor roll (sequence);
        roll.setHost (&host);
        roll.setView (0.0f, 55.0f, 2.0f, 5.12f);
        auto shown = std::make_optional (screen.show (roll, {40, 40, 1100, 800}));
        ASSERT_TRUE (roll.scans.addScanLayer (file.getFullPathName (), 120.0, 0.0, {}, 0, false, false, 0.0, 0, 4));
        ASSERT_TRUE (screen.click (roll, {20.0f, 400.0f})); // brings the window to the pointer
        AppSettings::instance ().scanPanelTab = 0;
        test::addEditedLfoNote (sequence, roll);
        roll.repaint ();
        // Gives the window time for a real paint, which fills in the hit areas read next.
        screen.turn (200);
        const auto target = scanPanelState (roll.scans).hits.tabs[2];
        ASSERT_FALSE (target.isEmpty ());
        ASSERT_TRUE (roll.getGeometry ().noteArea ().contains (target.getCentre ()));
        ASSERT_TRUE (screen.click (roll, target.getCentre ()));
        EXPECT_EQ (roll.rollView.lfo.lfoEditNoteId, -1) << "the click ends the LFO edit";
        EXPECT_EQ (AppSettings::instance ().scanPanelTab, 0) << "and goes no further";
        screen.turn (200);
        ASSERT_TRUE (screen.click (roll, target.getCentre ()));
        EXPECT_EQ (AppSettings::instance ().scanPanelTab, 2) << "the next click is the tab's";
        // The window goes first, since it shows the roll; then the layers are cleared while their
        // host is attached, and the host is detached last.
        shown.reset ();
        roll.scans.clearActiveScan ();
        roll.setHost (nullptr);
    }
    AppSettings::instance ().scanPanelTab = tabBefore;
    folder.deleteRecursively ();
}

TEST_F (ScanPanelFixture, ClassicExtractionLandsInThePatternOnShowWhenItEnds)
{
    // The trace's notes go into the pattern the roll edits when they arrive.
    ASSERT_NE (addAnalysedLayer ("switched.wav", {"synth", "0.5", "sine", "261.63", ":", "synth", "0.5", "sine",
                                                  "329.63", ":", "synth", "0.5", "sine", "392.0"}),
               nullptr);
    tab (4);
    click (state ().hits.engine[1]);
    ASSERT_FALSE (state ().hits.analyse.isEmpty ());
    click (state ().hits.analyse);
    NoteSequence other;
    // Switched while the trace is still running, so start and arrival fall on two different
    // patterns.
    roll.setSequence (other, 0.0);
    const auto undos = other.getUndoPushCount ();
    // Notes in either pattern end the wait, so a wrong landing is reported by the checks and not
    // by a time-out. If the trace has ended and over 300 rounds, some 3 seconds, have passed
    // without notes, the loop gives up early.
    for (int i = 0; i < 2000 && other.getNoteCount () == 0 && sequence.getNoteCount () == 0; ++i)
    {
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
        if (state ().classic != nullptr && ! state ().classic->isRunning () && i > 300)
            break;
    }
    EXPECT_GE (other.getNoteCount (), 3);
    EXPECT_EQ (sequence.getNoteCount (), 0);
    EXPECT_EQ (other.getUndoPushCount (), undos + 1);
    EXPECT_EQ (roll.rollView.notice.title, juce::String (other.getNoteCount ()) + " notes extracted");
    // One call must take back all the traced notes, as they came in as a single step.
    other.undo ();
    EXPECT_EQ (other.getNoteCount (), 0) << "one step takes them back";
    roll.setSequence (sequence, 0.0);
}

// The title names the notes the band reaches, also past the keyboard's last key.
TEST_F (ScanPanelFixture, TheAcceptedBandNamesTheNotesNearestToItsEnds)
{
    applyScanDisplayRange (roll.scanPanelParts, "20", "20000", 22050.0);
    ASSERT_EQ (roll.scans.displayMaxHz, 20000.0);
    // 69 + 12 log2 (20000 / 440) = 135.07: note 135.
    EXPECT_EQ (roll.rollView.notice.title, "Scan range 20.0 Hz (" + roll.rollView.naming.noteName (15)
                                               + ") to 20000.0 Hz (" + roll.rollView.naming.noteName (135) + ")");
}

// The layers live in the processor; a roll made again over them (the editor closed and opened)
// shows each layer's fine view as the user left it.
TEST_F (ScanPanelFixture, AFineViewTurnedOffStaysOffInARollMadeAgainOverTheLayers)
{
    auto* layer = addAnalysedLayer ("tone.wav", {"synth", "1", "sine", "440"});
    if (layer == nullptr)
        GTEST_SKIP () << "sox or the analysis failed";
    ASSERT_TRUE (layer->analyzer->isAnalysisComplete ());
    tab (1);
    // The fine view is on by default once an analysis is complete, so the press below switches it
    // off.
    ASSERT_TRUE (roll.scans.fineView (layer->id));
    click (state ().hits.fineView);
    ASSERT_FALSE (roll.scans.fineView (layer->id)) << "the switch turned it off";
    NoteSequence other;
    // A second roll over the same host, with its own state: what it knows about the layer can come
    // only from what the layer itself carries.
    PianoRollEditor again (other);
    again.setBounds (0, 0, 1200, 700);
    again.setHost (&host);
    test::paintRoll (again);
    EXPECT_FALSE (again.scans.fineView (layer->id)) << "the layer's own flag, not the old roll's memory";
    // Detached before it goes, as the fixture does with its own roll.
    again.setHost (nullptr);
}
